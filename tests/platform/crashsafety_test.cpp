#include "platform/savefile.h"
#include "platform/tablefile.h"
#include "gridtestutil.h"
#include "support/childwait.h"
#include "support/testenv.h"
#include "tools/crashcontent.h"

#include <QDir>
#include <QProcess>
#include <QThread>

#include <gtest/gtest.h>

#include <random>

namespace {

// A save in another process, killed at a random moment, over and over: the file always holds the
// old content or the new one whole, and nothing beside it but the temporary files that start-up
// removes. BM_CRASH_KILLS sets the number of kills (a few dozen by default).
TEST(CrashSafety, ASaveKilledAtAnyMomentLeavesTheOldOrTheNewFileWhole)
{
    const int kills = qEnvironmentVariableIsSet("BM_CRASH_KILLS") ? qEnvironmentVariableIntValue("BM_CRASH_KILLS") : 36;
    const unsigned seed = std::random_device()();
    SCOPED_TRACE(testing::Message() << "random seed " << seed);
    std::mt19937 rng(seed);

    const QByteArray versions[2] = {bm::test::crashContent(0), bm::test::crashContent(1)};
    const QString folder = bm::test::dataHome() + QStringLiteral("/Data");
    ASSERT_TRUE(QDir().mkpath(folder));
    const QString path = folder + QStringLiteral("/Current_&_Recent.dat");
    bm::writeFileAtomically(path, versions[0]);

    int newSeen = 0;
    for (int kill = 0; kill < kills; ++kill) {
        SCOPED_TRACE(kill);
        QProcess child;
        child.start(QStringLiteral(BM_SAVE_CHILD),
                    {path, kill % 2 == 0 ? QStringLiteral("table") : QStringLiteral("bytes")});
        ASSERT_TRUE(child.waitForStarted(bm::test::kHangMs));
        ASSERT_TRUE(child.waitForReadyRead(bm::test::kHangMs)) << "the child never finished its first save";
        QThread::usleep(std::uniform_int_distribution<unsigned>(0, 20000)(rng));
        bm::test::killAndWait(child);

        const QByteArray now = bm::test::fileBytes(path);
        const bool whole = now == versions[0] || now == versions[1];
        EXPECT_TRUE(whole) << "the file holds " << now.size() << " bytes of neither version";
        newSeen += now == versions[1];
        for (const QString& name : QDir(folder).entryList(QDir::Files)) {
            EXPECT_TRUE(name == QLatin1String("Current_&_Recent.dat") || bm::isLeftoverSaveFileName(name))
                << name.toStdString();
        }
        bm::removeLeftoverSaveFiles(folder);
    }
    EXPECT_EQ(QDir(folder).entryList(QDir::Files), QStringList{QStringLiteral("Current_&_Recent.dat")});
    EXPECT_GT(newSeen, 0) << "no save ever finished before its kill: the kills came too early to test anything";
}

} // namespace
