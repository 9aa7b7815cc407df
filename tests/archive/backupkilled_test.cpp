#include "archive/archivekit.h"

#include "archive/archivehooks.h"
#include "archive/backup.h"
#include "archive/ui/backupcommands.h"
#include "core/appfolders.h"
#include "core/storetransaction.h"
#include "support/scripteddialoghost.h"

#include <QDirIterator>

#include <map>

#include <unistd.h>

// The real backup killed in a child process before each step of its switch and at random moments:
// after the next start the backup is wholly the previous one or wholly the new one, with nothing of
// the run left behind, and restoring it gives every record of that one generation.
namespace bm::archive_test::backupkilled {
namespace {

using test::containing;
using test::ScriptedDialogHost;

QString app(const QString& relative)
{
    return g().apppath + QLatin1Char('/') + relative;
}

using Files = std::map<QString, QByteArray>;

// Every file under the given folders of the application folder, with its bytes, and every folder
// among them, named with a "/" at its end (an empty year folder is a year the archive tree shows).
Files filesUnder(std::initializer_list<const char*> folders)
{
    Files out;
    for (const char* folder : folders) {
        QDirIterator it(app(QLatin1String(folder)), QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden,
                        QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString path = it.next();
            const QString name = path.mid(g().apppath.size() + 1);
            if (QFileInfo(path).isDir())
                out[name + QLatin1Char('/')] = QByteArray();
            else
                out[name] = storekit::fileBytes(path);
        }
    }
    return out;
}

// Writes the files, and makes the folders, of `files` (paths as filesUnder names them).
void writeFiles(const Files& files, const std::function<QString(const QString&)>& pathOf)
{
    for (const auto& [name, bytes] : files) {
        const QString path = pathOf(name);
        if (name.endsWith(QLatin1Char('/'))) {
            QDir().mkpath(path);
            continue;
        }
        QDir().mkpath(QFileInfo(path).path());
        storekit::writeBytes(path, bytes);
    }
}

// The backup (the export files' backup is inside \Post\Export, so it is read apart from them).
Files backupFiles()
{
    return filesUnder({"Backup", "Post/Backup", "Post/Export/Backup"});
}

// The live files a restore gives back: the shown folder, the listings, the export files, the archive.
Files liveFiles()
{
    Files out = filesUnder({"Post/Data", "Archive"});
    out[QStringLiteral("Data/current")] = storekit::fileBytes(folderfilepath(QStringLiteral("ST-Current & Recent")));
    for (const QString& name : datfilesin(app(QStringLiteral("Post/Export"))))
        out[QStringLiteral("Post/Export/") + name] = storekit::fileBytes(app(QStringLiteral("Post/Export/")) + name);
    return out;
}

void replaceFiles(std::initializer_list<const char*> folders, const Files& files)
{
    for (const char* folder : folders)
        QDir(app(QLatin1String(folder))).removeRecursively();
    writeFiles(files, [](const QString& name) { return app(name); });
}

class BackupKilled : public ::testing::Test
{
protected:
    Files backupA, backupB;     // the previous backup and the one the killed run makes
    Files restoredA, restoredB; // the live files after a restore of each
    Files live;                 // the live files when the killed backup starts

    void SetUp() override
    {
        fillhooks();
        ASSERT_EQ(storekit::startProgram(true), StartupResult::Ready);
        // The first generation: two records, two listings, the export files, one archived month.
        writeLive({{"K1", "Jan-05-2024", "111"}, {"K2", "Jan-06-2024", "222"}}, "old");
        storekit::writeBytes(app("Post/Data/Vase__0.dat"), "vase listing");
        writeMonth(monthFile("2023", "Dec"), {{"A1", "Dec-02-2023", "900"}});
        backUpInProcess();
        backupA = backupFiles();
        // Since then K1 was archived in a month of a new year, K3 came, the vase was sold, the
        // listing and the exports changed (large, so that kills fall among the copies too).
        writeLive({{"K2", "Jan-06-2024", "222"}, {"K3", "Feb-01-2024", "333"}}, "new");
        QFile::remove(app("Post/Data/Vase__0.dat"));
        QDir().mkpath(archiveFolder() + QStringLiteral("/2024"));
        writeMonth(monthFile("2024", "Jan"), {{"K1", "Jan-05-2024", "111"}});
        ASSERT_TRUE(loadfolder(g().currentfolderkey));
        live = liveFiles();
        backUpInProcess();
        backupB = backupFiles();
        ASSERT_NE(backupA, backupB);
        restoredB = restoreOf(backupB);
        restoredA = restoreOf(backupA);
        ASSERT_NE(restoredA, restoredB);
        putBack();
    }
    void TearDown() override { setDesktopFolderForTests(QString()); }

    static void fillhooks()
    {
        fillarchivehooks();
        fillbackuphooks();
    }

    static void writeLive(const std::vector<Rec>& records, const char* version)
    {
        saveTableFile(folderfilepath(QStringLiteral("ST-Current & Recent")), *recordGrid(records));
        storekit::writeBytes(app("Post/Data/Lamp__0.dat"), QByteArray("lamp listing ") + version);
        for (const char* name : {"spring", "summer", "autumn"})
            storekit::writeBytes(app(QStringLiteral("Post/Export/%1.dat").arg(QLatin1String(name))),
                                 QByteArray(version) + QByteArray(1 << 20, name[0]));
    }

    static void backUpInProcess()
    {
        ScriptedDialogHost host;
        host.expectMessage("Confirm Backup Data", containing("Overwriting Existing Backup ?"), MsgResult::Yes);
        host.expectMessage("Backup Complete", containing("Your Data is Backed Up"), MsgResult::Ok);
        EXPECT_FALSE(offerBackup(false));
    }

    // The live files after restoring the given backup (the backup itself stays as it is).
    Files restoreOf(const Files& backup)
    {
        replaceFiles({"Backup", "Post/Backup", "Post/Export/Backup"}, backup);
        ScriptedDialogHost host;
        host.expectMessage("Confirm Restore Backup Data", "Overwrite Current Data Files with BackUp Data ?",
                           MsgResult::Yes);
        host.expectMessage("Restore Complete", "Backup Data Restored !", MsgResult::Ok);
        offerRestore();
        return liveFiles();
    }

    // The previous backup and the live files as the killed backup finds them.
    void putBack() const
    {
        replaceFiles({"Backup", "Post/Backup", "Post/Export/Backup"}, backupA);
        for (const char* folder : {"Post/Data", "Post/Export"})
            for (const QString& name : datfilesin(app(QLatin1String(folder))))
                QFile::remove(app(QLatin1String(folder)) + QLatin1Char('/') + name);
        QDir(archiveFolder()).removeRecursively();
        writeFiles(live, [](const QString& name) {
            return name == QLatin1String("Data/current") ? folderfilepath(QStringLiteral("ST-Current & Recent")) : app(name);
        });
    }

    static void backUpInChild(int killAtStep, int steps)
    {
        storekit::killAtCommitStep(killAtStep, steps);
        backUpInProcess();
        _exit(0);
    }

    // The program ends (killed) and starts again.
    static void restart()
    {
        resetGlobals();
        resetSettings();
        resetRecordGrids();
        resetWindowState();
        resetArchive();
        test::resetTestHooks();
        fillhooks();
        setCommitProbe({});
        ScriptedDialogHost host;
        ASSERT_EQ(initprogram(nullptr).result, StartupResult::Ready);
    }

    static QStringList leftovers()
    {
        QStringList out;
        QDirIterator all(g().apppath, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
        while (all.hasNext()) {
            const QString name = QFileInfo(all.next()).fileName();
            if (name.contains(QLatin1String(".txn-")) || name.contains(QLatin1String(".bmbackup-new"))
                || name.startsWith(QLatin1String("store.journal")))
                out << name;
        }
        return out;
    }

    // After a kill and a start: the backup of one generation, nothing left of the run, and its
    // restore gives that generation's records. Answers whether it is the new one.
    bool checkOneGeneration()
    {
        restart();
        const Files backup = backupFiles();
        EXPECT_TRUE(backup == backupA || backup == backupB) << "a backup of two generations";
        EXPECT_EQ(leftovers(), QStringList());
        const bool isNew = backup == backupB;
        EXPECT_EQ(restoreOf(backup), isNew ? restoredB : restoredA) << "the restore lost or mixed records";
        putBack();
        return isNew;
    }
};

TEST_F(BackupKilled, BeforeEachStepOfItsSwitchTheNextStartHasWhollyThePreviousOrWhollyTheNewBackup)
{
    const int steps = storekit::stepsOfWholeChild([](int pipe) { backUpInChild(-1, pipe); });
    putBack();
    ASSERT_GT(steps, 20);
    int made = 0;
    for (int step = 0; step < steps; ++step) {
        SCOPED_TRACE("killed before step " + std::to_string(step));
        EXPECT_TRUE(storekit::runKilledChild([step](int pipe) { backUpInChild(step, pipe); }, steps, -1))
            << "the child hung or failed";
        made += checkOneGeneration() ? 1 : 0;
    }
    // Kills before the commit point leave the previous backup, those after it the new one.
    EXPECT_GT(made, 0);
    EXPECT_LT(made, steps);
}

TEST_F(BackupKilled, AtRandomMomentsTheNextStartHasWhollyThePreviousOrWhollyTheNewBackup)
{
    const int steps = storekit::stepsOfWholeChild([](int pipe) { backUpInChild(-1, pipe); });
    putBack();
    storekit::forRandomKills(20261214, steps, 4000, [&](int wait, int delay) {
        EXPECT_TRUE(storekit::runKilledChild([](int pipe) { backUpInChild(-1, pipe); }, wait, delay))
            << "the child hung or failed";
        checkOneGeneration();
    });
}

// A backup of an earlier version killed while it renamed its copies left them beside the backup:
// they go at the next start, and the backup stays as it is.
TEST_F(BackupKilled, CopiesAnEarlierVersionStagedAndNeverPutInPlaceGoAtTheNextStart)
{
    for (const char* name : {"Backup/ST-Current & Recent.dat.bmbackup-new", "Post/Backup/Lamp__0.dat.bmbackup-new",
                             "Post/Export/Backup/spring.dat.bmbackup-new", "Backup/Archive/2023/Dec_Archive.dat.bmbackup-new"})
        storekit::writeBytes(app(QLatin1String(name)), "staged");
    restart();
    EXPECT_EQ(leftovers(), QStringList());
    EXPECT_EQ(backupFiles(), backupA);
}

} // namespace
} // namespace bm::archive_test::backupkilled
