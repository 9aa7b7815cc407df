#include "platform/tablefile.h"
#include "platform/transfer.h"

#include <QProcess>
#include <QRegularExpression>
#include <QUrl>

#include <gtest/gtest.h>

using namespace bm;

namespace {

// Starts brindlemark-sim with `args` and answers the address its first line names, or nothing when it
// printed none.
QString startSimProgram(QProcess& process, const QStringList& args)
{
    process.start(QStringLiteral(BM_SIM_PROGRAM), args);
    if (!process.waitForStarted(10000))
        return QString();
    while (!process.canReadLine()) {
        if (!process.waitForReadyRead(10000))
            return QString();
    }
    static const QRegularExpression serving(QStringLiteral("^brindlemark-sim: serving on (http://127\\.0\\.0\\.1:\\d+)$"));
    const QRegularExpressionMatch m = serving.match(QString::fromUtf8(process.readLine()).trimmed());
    return m.hasMatch() ? m.captured(1) : QString();
}

TEST(SimProgram, RunsAsAProgramOfItsOwnAndServesTheVendorsPagesOnItsPort)
{
    QProcess process;
    const QString base = startSimProgram(process, {QStringLiteral("0")});
    ASSERT_FALSE(base.isEmpty()) << process.readAllStandardError().toStdString();

    Transfer control(QStringLiteral("SimProgram"));
    control.setRequestTimeout(10);
    EXPECT_EQ(control.getText(QUrl(base + QStringLiteral("/needvars.cfg"))), QStringLiteral("Jan-01-2024 00:00:00\r\n"));
    const QByteArray table = control.getBytes(QUrl(base + QStringLiteral("/ebayvars3.dat")));
    EXPECT_GE(table.size(), 10002);
    EXPECT_NO_THROW(parseTable(table));

    // A second copy cannot have the same port, and says so.
    QProcess second;
    second.start(QStringLiteral(BM_SIM_PROGRAM), {QString::number(QUrl(base).port())});
    ASSERT_TRUE(second.waitForFinished(10000));
    EXPECT_EQ(second.exitCode(), 1);
    EXPECT_TRUE(second.readAllStandardError().contains("is not free"));

    process.terminate();
    ASSERT_TRUE(process.waitForFinished(10000));
    EXPECT_EQ(process.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(process.exitCode(), 0);
    EXPECT_THROW(control.getText(QUrl(base + QStringLiteral("/needvars.cfg"))), TransferError);
}

TEST(SimProgram, RefusesAnArgumentThatIsNotAPort)
{
    for (const char* arg : {"http", "70000", "-1"}) {
        SCOPED_TRACE(arg);
        QProcess process;
        process.start(QStringLiteral(BM_SIM_PROGRAM), {QLatin1String(arg)});
        ASSERT_TRUE(process.waitForFinished(10000));
        EXPECT_EQ(process.exitCode(), 2);
    }
}

} // namespace
