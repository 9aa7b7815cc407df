#include "archive/archivekit.h"

#include "archive/archivehooks.h"
#include "archive/archiveview.h"
#include "archive/backup.h"
#include "archive/ui/backupcommands.h"
#include "core/appfolders.h"
#include "core/storetransaction.h"
#include "support/scripteddialoghost.h"

#include <QDirIterator>

#include <map>
#include <string>

#include <unistd.h>

// The real restore killed in a child process at random moments (while it stages the backed-up
// files, switches them in, or copies the export files and prunes the archive after the switch):
// after the next start the live data are wholly the ones before the restore or wholly the
// backed-up ones, never a mix.
namespace bm::archive_test::restorekilled {
namespace {

using test::containing;
using test::ScriptedDialogHost;

QString app(const QString& relative)
{
    return g().apppath + QLatin1Char('/') + relative;
}

using Files = std::map<QString, QByteArray>;

// The live files a restore replaces: the shown folder's file, the listings, the export files and
// the archive, each with its bytes.
Files liveFiles()
{
    Files out;
    out[QStringLiteral("Data/current")] = storekit::fileBytes(folderfilepath(QStringLiteral("ST-Current & Recent")));
    for (const char* folder : {"Post/Data", "Post/Export"})
        for (const QString& name : datfilesin(app(QLatin1String(folder))))
            out[QLatin1String(folder) + QLatin1Char('/') + name] =
                storekit::fileBytes(app(QLatin1String(folder)) + QLatin1Char('/') + name);
    QDirIterator it(app(QStringLiteral("Archive")), QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        out[path.mid(g().apppath.size() + 1)] = storekit::fileBytes(path);
    }
    return out;
}

class RestoreKilled : public ::testing::Test
{
protected:
    Files before;   // the live files when the restore starts
    Files restored; // the same after a whole restore

    void SetUp() override
    {
        fillhooks();
        ASSERT_EQ(storekit::startProgram(true), StartupResult::Ready);
        // What is backed up: a folder of two records, a listing, two export files and a month.
        writeLive({{"K1", "Jan-05-2024", "111"}, {"K2", "Jan-06-2024", "222"}}, "lamp listing", "old");
        writeMonth(monthFile("2023", "Dec"), {{"A1", "Dec-02-2023", "900"}});
        {
            ScriptedDialogHost host;
            host.expectMessage("Confirm Backup Data", containing("Overwriting Existing Backup ?"), MsgResult::Yes);
            host.expectMessage("Backup Complete", containing("Your Data is Backed Up"), MsgResult::Ok);
            ASSERT_FALSE(offerBackup(false));
        }
        // Since then: a record deleted and one added, the listing and the exports changed, the
        // backed-up month changed and a month of a new year archived. Large export files keep the
        // copies after the switch long enough for kills to fall among them.
        writeLive({{"K2", "Jan-06-2024", "222"}, {"K3", "Feb-01-2024", "333"}}, "lamp listing, new price", "new");
        writeMonth(monthFile("2023", "Dec"), {{"A1", "Dec-02-2023", "900"}, {"A2", "Dec-09-2023", "901"}});
        QDir().mkpath(archiveFolder() + QStringLiteral("/2024"));
        writeMonth(monthFile("2024", "Jan"), {{"B1", "Jan-03-2024", "950"}});
        ASSERT_TRUE(loadfolder(g().currentfolderkey));
        before = liveFiles();
        restoreInProcess();
        restored = liveFiles();
        ASSERT_NE(restored, before);
        ASSERT_FALSE(restored.contains(QStringLiteral("Archive/2024/Jan_Archive.dat")));
        putBack();
    }
    void TearDown() override { setDesktopFolderForTests(QString()); }

    static void fillhooks()
    {
        fillarchivehooks();
        fillbackuphooks();
    }

    static void writeLive(const std::vector<Rec>& records, const char* listing, const char* exports)
    {
        saveTableFile(folderfilepath(QStringLiteral("ST-Current & Recent")), *recordGrid(records));
        storekit::writeBytes(app("Post/Data/Lamp__0.dat"), listing);
        for (const char* name : {"spring", "summer", "autumn"})
            storekit::writeBytes(app(QStringLiteral("Post/Export/%1.dat").arg(QLatin1String(name))),
                                 QByteArray(exports) + QByteArray(1 << 20, name[0]));
    }

    static void restoreInProcess()
    {
        ScriptedDialogHost host;
        host.expectMessage("Confirm Restore Backup Data", "Overwrite Current Data Files with BackUp Data ?",
                           MsgResult::Yes);
        host.expectMessage("Restore Complete", "Backup Data Restored !", MsgResult::Ok);
        offerRestore();
    }

    // Back to the live files before the restore, nothing else left.
    void putBack() const
    {
        QDir(archiveFolder()).removeRecursively();
        QDir().mkpath(archiveFolder());
        for (const char* folder : {"Post/Data", "Post/Export"})
            for (const QString& name : datfilesin(app(QLatin1String(folder))))
                QFile::remove(app(QLatin1String(folder)) + QLatin1Char('/') + name);
        for (const auto& [name, bytes] : before) {
            const QString path = name == QLatin1String("Data/current")
                                     ? folderfilepath(QStringLiteral("ST-Current & Recent"))
                                     : app(name);
            QDir().mkpath(QFileInfo(path).path());
            storekit::writeBytes(path, bytes);
        }
    }

    // In the child: the seller restores the backup; a byte goes to `steps` as each step of the
    // store change begins.
    static void restoreInChild(int steps)
    {
        storekit::killAtCommitStep(-1, steps);
        restoreInProcess();
        _exit(0);
    }

    // The program ends (killed) and starts again; a restore its kill left after the switch is
    // finished and the seller told.
    void restart()
    {
        const std::optional<StoreJournal> journal = readStoreJournal();
        const bool switched = QFile::exists(app("Data/restore.pending"))
                              || (journal && journal->state == JournalState::Commit);
        resetGlobals();
        resetSettings();
        resetRecordGrids();
        resetWindowState();
        resetArchive();
        test::resetTestHooks();
        fillhooks();
        setCommitProbe({});
        ScriptedDialogHost host;
        if (switched)
            host.expectMessage("Restore Complete", containing("stopped before its end has been finished"),
                               MsgResult::Ok);
        ASSERT_EQ(initprogram(nullptr).result, StartupResult::Ready);
    }

    static QStringList leftovers()
    {
        QStringList out;
        QDirIterator all(g().apppath, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
        while (all.hasNext()) {
            const QString name = QFileInfo(all.next()).fileName();
            if (name.contains(QLatin1String(".txn-")) || name.contains(QLatin1String(".bmbackup-new"))
                || name.startsWith(QLatin1String("store.journal")) || name == QLatin1String("restore.pending")
                || name == QLatin1String("restore.years"))
                out << name;
        }
        return out;
    }
};

TEST_F(RestoreKilled, AtRandomMomentsTheNextStartHasWhollyTheOldDataOrWhollyTheRestoredData)
{
    int whole = 0;
    storekit::forRandomKills(20241214, 16, 6000, [&](int wait, int delay) {
        EXPECT_TRUE(storekit::runKilledChild([](int steps) { restoreInChild(steps); }, wait, delay))
            << "the child hung or failed";
        restart();
        const Files now = liveFiles();
        EXPECT_TRUE(now == before || now == restored) << "a mix of the old and the restored data";
        // The year folders too: the year the backup does not hold goes with its months.
        const QStringList years = now == restored ? QStringList{QStringLiteral("2023")}
                                                  : QStringList{QStringLiteral("2023"), QStringLiteral("2024")};
        EXPECT_EQ(subfoldersof(archiveFolder()), years);
        whole += now == restored ? 1 : 0;
        EXPECT_EQ(leftovers(), QStringList());
        putBack();
    });
    // The kills fall on both sides of the switch.
    EXPECT_GT(whole, 0);
    EXPECT_LT(whole, 50);
}

// A backed-up year the live archive lacks gets its folder made for the restore: killed before the
// switch at any step, the next start takes it away again with the staged months, so the archive
// keeps its years as before (and the tree shows no year without months); killed after, the restore
// is finished, the year the backup does not hold gone.
TEST_F(RestoreKilled, KilledAtEachStepTheArchiveHoldsTheYearFoldersOfBeforeOrOfTheBackup)
{
    QDir().mkpath(app("Backup/Archive/2022"));
    writeMonth(app("Backup/Archive/2022/Jun_Archive.dat"), {{"C1", "Jun-02-2022", "700"}});
    const QStringList yearsBefore{QStringLiteral("2023"), QStringLiteral("2024")};
    const QStringList yearsRestored{QStringLiteral("2022"), QStringLiteral("2023")};
    ASSERT_EQ(subfoldersof(archiveFolder()), yearsBefore);
    const int steps = storekit::stepsOfWholeChild([](int pipe) { restoreInChild(pipe); });
    ASSERT_GT(steps, 0);
    putBack();
    int whole = 0;
    for (int killAt = 0; killAt <= steps; ++killAt) {
        SCOPED_TRACE("killed as step " + std::to_string(killAt) + " of " + std::to_string(steps) + " began");
        EXPECT_TRUE(storekit::runKilledChild(
            [killAt](int pipe) {
                storekit::killAtCommitStep(killAt, pipe);
                restoreInProcess();
                _exit(0);
            },
            steps + 1, -1))
            << "the child hung or failed";
        restart();
        const QStringList years = subfoldersof(archiveFolder());
        EXPECT_TRUE(years == yearsBefore || years == yearsRestored) << years.join(QLatin1Char(' ')).toStdString();
        whole += years == yearsRestored ? 1 : 0;
        EXPECT_EQ(leftovers(), QStringList());
        putBack();
    }
    // The kills fall on both sides of the switch.
    EXPECT_GT(whole, 0);
    EXPECT_LT(whole, steps + 1);
}

} // namespace
} // namespace bm::archive_test::restorekilled
