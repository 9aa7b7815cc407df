/*
 * Runs the simulator as a separate process and checks what its caller gets: the address it prints,
 * the pages it serves, its messages and its exit codes. Tests that need it serving start it with
 * startSimProgram, send their requests to the address that returns, then ask it to end and wait
 * until it has. Tests of a refused start run it directly and wait for it to end by itself.
 */
#include "platform/tablefile.h"
#include "support/childwait.h"
#include "platform/transfer.h"

#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QUrl>

#include <gtest/gtest.h>

using namespace bm;

namespace {

// Starts brindlemark-sim with `args` and answers the address its first line names, or nothing when it
// printed none.
QString startSimProgram(QProcess& process, const QStringList& args)
{
    process.start(QStringLiteral(BM_SIM_PROGRAM), args);
    if (!process.waitForStarted(test::kHangMs))
        return QString();
    // One wait may bring only part of a line, so it repeats until a whole line is there. A program
    // that ends or stays silent makes the wait fail, and the caller gets an empty address.
    while (!process.canReadLine()) {
        if (!process.waitForReadyRead(test::kHangMs))
            return QString();
    }
    static const QRegularExpression serving(QStringLiteral("^brindlemark-sim: serving on (http://127\\.0\\.0\\.1:\\d+)$"));
    // readLine keeps the line end, which trimmed() removes before the match. Only the first line
    // is taken; later output stays in `process` for the caller.
    const QRegularExpressionMatch m = serving.match(QString::fromUtf8(process.readLine()).trimmed());
    return m.hasMatch() ? m.captured(1) : QString();
}

TEST(SimProgram, RunsAsAProgramOfItsOwnAndServesTheVendorsPagesOnItsPort)
{
    QProcess process;
    // Asked for port 0, the program serves on a port the test cannot know beforehand, so the
    // printed address is the only way to it.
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
    // The port is taken from the first copy's address, and that copy is still serving on it.
    second.start(QStringLiteral(BM_SIM_PROGRAM), {QString::number(QUrl(base).port())});
    ASSERT_TRUE(second.waitForFinished(test::kHangMs));
    // 1 stands for a start that failed; an argument that is no port gives 2, as the last test
    // checks.
    EXPECT_EQ(second.exitCode(), 1);
    EXPECT_TRUE(second.readAllStandardError().contains("is not free"));

    // terminate() asks the program to end where kill() would force it. A normal exit with code 0
    // shows that it handled the request and finished by itself.
    process.terminate();
    ASSERT_TRUE(process.waitForFinished(test::kHangMs));
    EXPECT_EQ(process.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(process.exitCode(), 0);
    EXPECT_THROW(control.getText(QUrl(base + QStringLiteral("/needvars.cfg"))), TransferError);
}

TEST(SimProgram, RunsFromAnyFolderWithItsPagesBuiltInAndNamesEverySiteAndTheSellersSignIns)
{
    // Run from an empty folder, the program cannot find its pages by a path relative to where it
    // was started. The folder is declared before the process, so it is removed after it.
    QTemporaryDir elsewhere;
    ASSERT_TRUE(elsewhere.isValid());
    QProcess process;
    process.setWorkingDirectory(elsewhere.path());
    const QString base = startSimProgram(process, {QStringLiteral("--scenario"), QStringLiteral("demo"), QStringLiteral("0")});
    ASSERT_FALSE(base.isEmpty()) << process.readAllStandardError().toStdString();
    QString told = QString::fromUtf8(process.readAll());
    // The text may come in pieces, so it is gathered until the control route is named. What the
    // checks below look for has to be printed by then. If the program ends or falls silent first,
    // they fail and show what came.
    while (!told.contains(QStringLiteral("control route")) && process.waitForReadyRead(test::kHangMs))
        told += QString::fromUtf8(process.readAll());
    EXPECT_TRUE(told.contains(QStringLiteral("the seller's user ID is \"harborlight_finds\", password \"demo-pass-2468\"")))
        << told.toStdString();
    EXPECT_TRUE(told.contains(
        QStringLiteral("the seller's PayPal e-mail address is \"harborlight.finds@example.com\", password \"demo-pass-2468\"")))
        << told.toStdString();
    static const QRegularExpression ebayLine(QStringLiteral("eBay +(http://127\\.0\\.0\\.2:\\d+)"));
    const QRegularExpressionMatch ebay = ebayLine.match(told);
    ASSERT_TRUE(ebay.hasMatch()) << told.toStdString();

    Transfer control(QStringLiteral("SimProgram"));
    control.setRequestTimeout(10);
    EXPECT_TRUE(control.getText(QUrl(base + QStringLiteral("/Help/Internetsettings.htm"))).contains(QStringLiteral("<html>")));
    EXPECT_TRUE(control.getText(QUrl(ebay.captured(1) + QStringLiteral("/aw-cgi/eBayISAPI.dll?TimeShow")))
                    .contains(QStringLiteral("The official eBay Time is:")));
    process.terminate();
    // Waiting for the end keeps QProcess from being destroyed while its program still runs.
    ASSERT_TRUE(process.waitForFinished(test::kHangMs));
}

TEST(SimProgram, AMissingOrDamagedScenarioOrATakenAddressEndsItWithItsReason)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString damaged = dir.filePath(QStringLiteral("damaged.json"));
    QFile file(damaged);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // The text stops after the item, with the list and the outer object still open, so it is not
    // valid JSON.
    file.write(R"({"items": [{"itemnumber": "12", "title": "x", "starts": "-1d", "ends": "+1d"})");
    file.close();
    // eBay's address taken on the port the simulator is asked for.
    QTcpServer taken;
    // The system picks a free port on eBay's address alone, and `taken` holds it until the test
    // ends. The simulator is then asked for that same port.
    ASSERT_TRUE(taken.listen(QHostAddress(QStringLiteral("127.0.0.2")), 0));
    const QString port = QString::number(taken.serverPort());

    const struct {
        const char* name;
        QStringList args;
        QString message;
    } cases[] = {
        {"no such scenario", {QStringLiteral("--scenario"), QStringLiteral("nosuch"), QStringLiteral("0")},
         QStringLiteral("brindlemark-sim: there is no scenario \"nosuch\" (built in: demo, varied; generated:SEED; or give a .json file)")},
        {"no such file", {QStringLiteral("--scenario"), dir.filePath(QStringLiteral("gone.json")), QStringLiteral("0")},
         QStringLiteral("brindlemark-sim: cannot read the scenario file ") + dir.filePath(QStringLiteral("gone.json"))},
        {"damaged file", {QStringLiteral("--scenario"), damaged, QStringLiteral("0")},
         QStringLiteral("brindlemark-sim: scenario %1 is damaged: not JSON").arg(damaged)},
        {"eBay's address taken", {port}, QStringLiteral("brindlemark-sim: port %1 on 127.0.0.2 is not free").arg(port)},
        {"no scenario named", {QStringLiteral("--scenario")}, QStringLiteral("usage: brindlemark-sim")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QProcess process;
        process.start(QStringLiteral(BM_SIM_PROGRAM), c.args);
        ASSERT_TRUE(process.waitForFinished(test::kHangMs));
        EXPECT_NE(process.exitCode(), 0);
        // A start that fails must not print an address first, since a caller such as
        // startSimProgram would take it for a running simulator.
        EXPECT_TRUE(process.readAllStandardOutput().isEmpty());
        const QString err = QString::fromUtf8(process.readAllStandardError());
        // Only the beginning is compared, so the reason has to come first and more text may follow
        // it.
        EXPECT_TRUE(err.startsWith(c.message)) << err.toStdString();
    }
}

TEST(SimProgram, RefusesAnArgumentThatIsNotAPort)
{
    // A word, a number above the highest port, 65535, and one below zero.
    for (const char* arg : {"http", "70000", "-1"}) {
        SCOPED_TRACE(arg);
        QProcess process;
        process.start(QStringLiteral(BM_SIM_PROGRAM), {QLatin1String(arg)});
        ASSERT_TRUE(process.waitForFinished(test::kHangMs));
        EXPECT_EQ(process.exitCode(), 2);
    }
}

} // namespace
