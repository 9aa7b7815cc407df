#include "archive/archivekit.h"

#include "archive/archivehooks.h"
#include "archive/archiving.h"
#include "archive/backup.h"
#include "archive/ui/backupcommands.h"
#include "core/appfolders.h"
#include "core/storetransaction.h"
#include "support/scripteddialoghost.h"

#include <QDirIterator>

#include <functional>
#include <map>

// A power cut that kept the store's journal of a backup or an archiving but not the year folder the
// change made for its new files (the folder's parent never synced, as an earlier version left it):
// the next start recovers and the program starts. The disk as the cut left it is the application
// folder copied when a step of the real change began, without that folder.
namespace bm::archive_test::lostyearfolder {
namespace {

using test::containing;
using test::ScriptedDialogHost;

void copyTree(const QString& from, const QString& to)
{
    QDir().mkpath(to);
    for (const QString& name : test::everythingUnder(from)) {
        const QString source = from + QLatin1Char('/') + name;
        if (QFileInfo(source).isDir())
            QDir().mkpath(to + QLatin1Char('/') + name);
        else
            ASSERT_TRUE(QFile::copy(source, to + QLatin1Char('/') + name)) << name.toStdString();
    }
}

// Where the power cut falls: before the journal says "commit" (every new file staged), or after
// every file was switched, with the old contents still kept beside them or already gone.
enum class Cut { BeforeTheCommitPoint, AfterItOldContentKept, AfterItOldContentGone };

class LostYearFolder : public ::testing::Test
{
protected:
    void SetUp() override
    {
        fillhooks();
        ASSERT_EQ(storekit::startProgram(true), StartupResult::Ready);
        clock().setNow(QDateTime(QDate(2024, 3, 15), QTime(10, 0)));
    }
    void TearDown() override
    {
        setCommitProbe({});
        setDesktopFolderForTests(QString());
    }

    static void fillhooks()
    {
        fillarchivehooks();
        fillbackuphooks();
    }

    // Runs `change` whole, the disk copied aside when the cut's step begins; then the application
    // folder is that copy, without the folder `lost` (and the kept old contents, for that cut).
    static void cutDuring(Cut cut, const QString& lost, const std::function<void()>& change)
    {
        const QString disk = test::dataHome() + QStringLiteral("/disk");
        const CommitStep at = cut == Cut::BeforeTheCommitPoint ? CommitStep::CommitPoint : CommitStep::Cleanup;
        bool copied = false;
        setCommitProbe([&](CommitStep step, int) {
            if (step == at && !copied) {
                copyTree(g().apppath, disk);
                copied = true;
            }
        });
        change();
        setCommitProbe({});
        ASSERT_TRUE(copied);
        ASSERT_TRUE(QDir(g().apppath).removeRecursively());
        ASSERT_TRUE(QDir().rename(disk, g().apppath));
        ASSERT_TRUE(QFileInfo::exists(storeJournalPath()));
        ASSERT_TRUE(QDir(lost).removeRecursively());
        if (cut != Cut::AfterItOldContentGone)
            return;
        QDirIterator kept(g().apppath, {QStringLiteral("*.txn-old")}, QDir::Files, QDirIterator::Subdirectories);
        while (kept.hasNext())
            ASSERT_TRUE(QFile::remove(kept.next()));
    }

    // The start after the cut: it tells `told` in one box (nothing when empty) and the program starts.
    static void start(const QString& told)
    {
        storekit::endProgram();
        resetArchive();
        fillhooks();
        ScriptedDialogHost host;
        if (!told.isEmpty())
            host.expectMessage("Error Loading Data :(", containing(told), MsgResult::Ok);
        ASSERT_EQ(initprogram(nullptr).result, StartupResult::Ready);
        EXPECT_FALSE(QFileInfo::exists(storeJournalPath()));
        for (const QString& name : test::everythingUnder(g().apppath))
            EXPECT_FALSE(name.contains(QLatin1String(".txn-"))) << name.toStdString();
    }

    static QString lostText(const char* change, const char* file, Cut cut)
    {
        if (cut == Cut::BeforeTheCommitPoint)
            return QString();
        return QStringLiteral("(%1) when the program stopped, and its new file %2 was lost from the disk. %3")
            .arg(QLatin1String(change), QDir::toNativeSeparators(QLatin1String(file)),
                 cut == Cut::AfterItOldContentKept ? QStringLiteral("The change was undone")
                                                   : QStringLiteral("The rest of the change was finished"));
    }

    static constexpr Cut kCuts[] = {Cut::BeforeTheCommitPoint, Cut::AfterItOldContentKept, Cut::AfterItOldContentGone};
};

TEST_F(LostYearFolder, ABackupsJournalNamingACopyInALostYearFolderStillLetsTheProgramStart)
{
    saveTableFile(folderfilepath(QStringLiteral("ST-Current & Recent")), *recordGrid({{"K1", "Jan-05-2024", "111"}}));
    writeMonth(monthFile("2023", "Dec"), {{"A1", "Dec-02-2023", "900"}});
    const auto backUp = [] {
        ScriptedDialogHost host;
        host.expectMessage("Confirm Backup Data", containing("Overwriting Existing Backup ?"), MsgResult::Yes);
        host.expectMessage("Backup Complete", containing("Your Data is Backed Up"), MsgResult::Ok);
        EXPECT_FALSE(offerBackup(false));
    };
    backUp();
    const std::map<QString, QByteArray> previous = filesUnder(QStringLiteral("Backup"));
    // Since then: a record more, and a month of a year the backup has no folder for.
    saveTableFile(folderfilepath(QStringLiteral("ST-Current & Recent")),
                  *recordGrid({{"K1", "Jan-05-2024", "111"}, {"K2", "Feb-06-2024", "222"}}));
    writeMonth(monthFile("2024", "Jan"), {{"A2", "Jan-02-2024", "901"}});
    ASSERT_TRUE(loadfolder(g().currentfolderkey));
    ASSERT_FALSE(QFileInfo::exists(app("Backup/Archive/2024")));

    for (const Cut cut : kCuts) {
        SCOPED_TRACE(static_cast<int>(cut));
        std::map<QString, QByteArray> made;
        cutDuring(cut, app("Backup/Archive/2024"), [&] {
            backUp();
            made = filesUnder(QStringLiteral("Backup"));
        });
        start(lostText("backing up the data", "Backup/Archive/2024/Jan_Archive.dat", cut));
        if (cut == Cut::AfterItOldContentGone) {
            made.erase(QStringLiteral("Archive/2024/Jan_Archive.dat"));
            EXPECT_EQ(filesUnder(QStringLiteral("Backup")), made) << "the new backup without the lost year";
        } else {
            EXPECT_EQ(filesUnder(QStringLiteral("Backup")), previous) << "the previous backup, whole";
        }
        EXPECT_FALSE(QFileInfo::exists(app("Backup/Archive/2024")));
        // The next backup holds the year again.
        backUp();
        EXPECT_TRUE(QFileInfo::exists(app("Backup/Archive/2024/Jan_Archive.dat")));
        QDir(app("Backup")).removeRecursively();
        QDir().mkpath(app("Backup/Archive"));
        for (const auto& [name, bytes] : previous) {
            QDir().mkpath(QFileInfo(app("Backup/") + name).path());
            storekit::writeBytes(app("Backup/") + name, bytes);
        }
    }
}

TEST_F(LostYearFolder, AnArchivingsJournalNamingAMonthInALostYearFolderStillLetsTheProgramStart)
{
    const std::vector<Rec> completed = {{"d1", "Dec-05-2023"}, {"j1", "Jan-04-2024"}, {"m1", "Mar-01-2024"}};
    for (const Cut cut : kCuts) {
        SCOPED_TRACE(static_cast<int>(cut));
        QDir(archiveFolder()).removeRecursively();
        writeMonth(monthFile("2024", "Jan"), {{"a1", "Jan-01-2024"}});
        writeCompleted(completed);
        cutDuring(cut, archiveFolder() + QStringLiteral("/2023"),
                  [] { EXPECT_TRUE(archivecompleted(QDate(2024, 2, 14)).finished); });
        start(lostText("archiving", "Archive/2023/Dec_Archive.dat", cut));
        QStringList left = keysIn(completedFile());
        left.sort();
        if (cut == Cut::AfterItOldContentGone) {
            EXPECT_EQ(left, QStringList{"m1"});
            EXPECT_EQ(keysIn(monthFile("2024", "Jan")), (QStringList{"a1", "j1"}));
        } else {
            EXPECT_EQ(left, (QStringList{"d1", "j1", "m1"})) << "every record where it was";
            EXPECT_EQ(keysIn(monthFile("2024", "Jan")), QStringList{"a1"});
        }
        EXPECT_FALSE(QFileInfo::exists(archiveFolder() + QStringLiteral("/2023")));
    }
}

// A start stopped while its recovery undid such an archiving (a kill, or a second power cut, right
// after it put "Completed" back): the next start undoes the rest, so that the January record is in
// "Completed" alone, not in "Completed" and its month file both.
TEST_F(LostYearFolder, AnUndoThatAStoppedStartLeftHalfDoneIsUndoneWholeByTheNextStart)
{
    writeMonth(monthFile("2024", "Jan"), {{"a1", "Jan-01-2024"}});
    writeCompleted({{"d1", "Dec-05-2023"}, {"j1", "Jan-04-2024"}, {"m1", "Mar-01-2024"}});
    cutDuring(Cut::AfterItOldContentKept, archiveFolder() + QStringLiteral("/2023"),
              [] { EXPECT_TRUE(archivecompleted(QDate(2024, 2, 14)).finished); });
    ASSERT_TRUE(QFileInfo::exists(keptFilePath(monthFile("2024", "Jan"))));

    struct Stopped {};
    setFileOperationRecorderForTests([completed = QDir::cleanPath(completedFile())](FileOperation operation,
                                                                                    const QString& path) {
        if (operation == FileOperation::Rename && QDir::cleanPath(path) == completed)
            throw Stopped();
    });
    EXPECT_THROW(recoverStoreTransaction(), Stopped);
    setFileOperationRecorderForTests({});

    start(QString());
    QStringList left = keysIn(completedFile());
    left.sort();
    EXPECT_EQ(left, (QStringList{"d1", "j1", "m1"}));
    EXPECT_EQ(keysIn(monthFile("2024", "Jan")), QStringList{"a1"}) << "j1 in one place only";
}

// An archiving of two years, both new, one of whose folders the cut lost: undone, it leaves no year
// folder without months behind (the archive tree shows every year folder), as a failed run does not.
TEST_F(LostYearFolder, AnArchivingOfTwoNewYearsUndoneAtTheStartLeavesNoEmptyYear)
{
    writeCompleted({{"n1", "Nov-05-2022"}, {"d1", "Dec-05-2023"}, {"m1", "Mar-01-2024"}});
    cutDuring(Cut::AfterItOldContentKept, archiveFolder() + QStringLiteral("/2023"),
              [] { EXPECT_TRUE(archivecompleted(QDate(2024, 2, 14)).finished); });
    ASSERT_TRUE(QFileInfo::exists(monthFile("2022", "Nov")));
    start(lostText("archiving", "Archive/2023/Dec_Archive.dat", Cut::AfterItOldContentKept));
    EXPECT_EQ(keysIn(completedFile()).size(), 3);
    EXPECT_FALSE(QFileInfo::exists(archiveFolder() + QStringLiteral("/2022")));
}

// A restore of a year the live archive lacked, finished at the start without the month the cut
// lost with the folder the restore made for it: one box says so, and none says the data are the
// backed-up data.
TEST_F(LostYearFolder, ARestoreFinishedWithoutALostMonthIsToldInOneBox)
{
    saveTableFile(folderfilepath(QStringLiteral("ST-Current & Recent")), *recordGrid({{"K1", "Jan-05-2024", "111"}}));
    writeMonth(monthFile("2023", "Dec"), {{"A1", "Dec-02-2023", "900"}});
    {
        ScriptedDialogHost host;
        host.expectMessage("Confirm Backup Data", containing("Overwriting Existing Backup ?"), MsgResult::Yes);
        host.expectMessage("Backup Complete", containing("Your Data is Backed Up"), MsgResult::Ok);
        EXPECT_FALSE(offerBackup(false));
    }
    ASSERT_TRUE(QDir(archiveFolder() + QStringLiteral("/2023")).removeRecursively());
    cutDuring(Cut::AfterItOldContentGone, archiveFolder() + QStringLiteral("/2023"), [] {
        ScriptedDialogHost host;
        host.expectMessage("Confirm Restore Backup Data", containing(QString()), MsgResult::Yes);
        host.expectMessage("Restore Complete", containing("Backup Data Restored !"), MsgResult::Ok);
        offerRestore();
    });
    ASSERT_TRUE(QFileInfo::exists(app("Data/restore.pending")));
    start(lostText("restoring the backup", "Archive/2023/Dec_Archive.dat", Cut::AfterItOldContentGone));
    EXPECT_FALSE(QFileInfo::exists(app("Data/restore.pending"))) << "the restore's plan finished all the same";
}

} // namespace
} // namespace bm::archive_test::lostyearfolder
