#include "archive/archivekit.h"

#include "archive/addressbackup.h"
#include "archive/backup.h"
#include "archive/ui/backupcommands.h"
#include "core/appfolders.h"
#include "core/folderjournal.h"
#include "core/folderstore.h"
#include "core/hooks.h"
#include "core/storetransaction.h"
#include "platform/ziparchive.h"
#include "support/scripteddialoghost.h"
#include "support/unreadablefile.h"

#include <zip.h>

#include <QRegularExpression>

#include <cstring>
#include <map>

namespace bm::archive_test {
namespace {

using test::containing;
using test::ScriptedDialogHost;

class Backup : public ArchiveTest
{
protected:
    void SetUp() override
    {
        ArchiveTest::SetUp();
        makefolders();
        inittreeview();
        hooks().archive.buildarchivetree();
        // The seller's data: a folder, a listing, an inventory export and a month of the archive.
        saveTableFile(folderfilepath(QStringLiteral("ST-Current & Recent")),
                      *recordGrid({{"K1", "Jan-05-2024", "111"}, {"K2", "Jan-06-2024", "222"}}));
        storekit::writeBytes(app("Post/Data/Lamp__0.dat"), "lamp listing");
        storekit::writeBytes(app("Post/Export/spring.dat"), "export file");
        writeMonth(monthFile("2023", "Dec"), {{"A1", "Dec-02-2023", "900"}});
    }
    static void backUp(MsgResult answer = MsgResult::Yes)
    {
        ScriptedDialogHost host;
        host.expectMessage("Confirm Backup Data", containing("Overwriting Existing Backup ?"), answer);
        if (answer == MsgResult::Yes)
            host.expectMessage("Backup Complete", containing("Your Data is Backed Up"), MsgResult::Ok);
        EXPECT_FALSE(offerBackup(false));
    }
    // "Current & Recent" with 40 records, shown; answers its file.
    static QString writeShownFolderOf40()
    {
        const QString current = QStringLiteral("ST-Current & Recent");
        const QString file = folderfilepath(current);
        std::vector<Rec> records;
        std::vector<QByteArray> keys;
        for (int i = 0; i < 40; ++i)
            keys.push_back("K" + QByteArray::number(i));
        for (const QByteArray& key : keys)
            records.push_back({key.constData(), "Jan-05-2024", "100"});
        saveTableFile(file, *recordGrid(records));
        EXPECT_TRUE(loadfolder(current));
        return file;
    }
    static void restore()
    {
        ScriptedDialogHost host;
        host.expectMessage("Confirm Restore Backup Data", "Overwrite Current Data Files with BackUp Data ?",
                           MsgResult::Yes);
        host.expectMessage("Restore Complete", "Backup Data Restored !", MsgResult::Ok);
        offerRestore();
    }
};

TEST_F(Backup, RestoreBringsBackTheBackedUpRecordsListingsExportsAndArchiveAndNothingNewer)
{
    backUp();
    // Since the backup: a record deleted, a listing deleted and another made, a month archived
    // into a new year, the backed-up month deleted.
    saveTableFile(folderfilepath(QStringLiteral("ST-Current & Recent")), *recordGrid({{"K2", "Jan-06-2024", "222"}}));
    QFile::remove(app("Post/Data/Lamp__0.dat"));
    storekit::writeBytes(app("Post/Data/Vase__0.dat"), "vase listing");
    storekit::writeBytes(app("Post/Export/spring.dat"), "export changed");
    writeMonth(monthFile("2024", "Jan"), {{"A2", "Jan-02-2024", "901"}});
    QFile::remove(monthFile("2023", "Dec"));
    hooks().archive.buildarchivetree();
    ASSERT_TRUE(windowstate().tree.contains(QStringLiteral("ARC-2024")));

    restore();

    EXPECT_EQ(keysIn(folderfilepath(QStringLiteral("ST-Current & Recent"))), QStringList({"K1", "K2"}));
    EXPECT_EQ(storekit::columnTexts(fromgrid(), "Key"), QStringList({"K1", "K2"}));
    EXPECT_EQ(storekit::fileBytes(app("Post/Data/Lamp__0.dat")), "lamp listing");
    // A listing made since the backup has no backup namesake and stays.
    EXPECT_TRUE(QFileInfo::exists(app("Post/Data/Vase__0.dat")));
    EXPECT_EQ(storekit::fileBytes(app("Post/Export/spring.dat")), "export file");
    EXPECT_EQ(keysIn(monthFile("2023", "Dec")), QStringList({"A1"}));
    EXPECT_FALSE(QFileInfo::exists(archiveFolder() + "/2024"));
    EXPECT_TRUE(windowstate().tree.contains(QStringLiteral("ARC-2023")));
    EXPECT_FALSE(windowstate().tree.contains(QStringLiteral("ARC-2024")));
    EXPECT_EQ(g().currentfolderkey, QStringLiteral("ST-Current & Recent"));
    EXPECT_EQ(windowstate().status.text(), QStringLiteral("Restore Complete"));
}

// The restored archive holds the backed-up years and no other: a year folder made since the backup,
// one left with no month and one the backup holds empty all go, so the tree shows no year without
// months.
TEST_F(Backup, TheRestoredArchiveHoldsNoYearFolderWithoutMonths)
{
    QDir().mkpath(app("Backup/Archive/2021"));
    backUp();
    writeMonth(monthFile("2025", "Mar"), {{"A3", "Mar-02-2025", "902"}});
    QDir().mkpath(archiveFolder() + "/2022");
    QDir().mkpath(archiveFolder() + "/Backup");
    hooks().archive.buildarchivetree();
    ASSERT_TRUE(windowstate().tree.contains(QStringLiteral("ARC-2022")));

    restore();

    EXPECT_EQ(subfoldersof(archiveFolder()), QStringList({"2023"}));
    EXPECT_EQ(keysIn(monthFile("2023", "Dec")), QStringList({"A1"}));
    for (const char* year : {"ARC-2021", "ARC-2022", "ARC-2025", "ARC-Backup"})
        EXPECT_FALSE(windowstate().tree.contains(QString::fromLatin1(year))) << year;
    EXPECT_TRUE(windowstate().tree.contains(QStringLiteral("ARC-2023")));
}

// A large folder's last saves can wait in the change journal: the backup holds them, and a restore
// brings back the backed-up records, not the journal's later saves, then and after the next start.
TEST_F(Backup, TheBackupHoldsSavesTheChangeJournalHeldAndTheRestoreUndoesLaterOnes)
{
    storekit::JournalEverySave journal;
    const QString current = QStringLiteral("ST-Current & Recent");
    const QString file = writeShownFolderOf40();
    fromgrid().setText(1, QStringLiteral("Item #"), QStringLiteral("backed up"));
    ASSERT_TRUE(savefolder(current));
    ASSERT_TRUE(folderFileHasJournal(file));

    backUp();
    const QString backedUp = app("Backup/") + QFileInfo(file).fileName();
    EXPECT_EQ(storekit::columnTexts(*storekit::readFolderFile(backedUp), "Item #").value(0), "backed up");

    fromgrid().setText(2, QStringLiteral("Item #"), QStringLiteral("after the backup"));
    ASSERT_TRUE(savefolder(current));
    ASSERT_TRUE(folderFileHasJournal(file));
    restore();
    checkpointFolderFiles();
    resetFolderJournal();
    recoverFolderJournal();

    for (const QStringList& items : {storekit::columnTexts(fromgrid(), "Item #"),
                                     storekit::columnTexts(*storekit::readFolderFile(file), "Item #")}) {
        ASSERT_EQ(items.size(), 40);
        EXPECT_EQ(items[0], "backed up");
        EXPECT_EQ(items[1], "100");
    }
}

// The backup's copy of a folder can hold the very bytes that the journal's later saves extended. A
// stop after the restore, while another folder's saves still keep the journal, must not apply those
// saves to the restored copy: the seller would find the changes the restore took back again.
TEST_F(Backup, AStopAfterARestoreNeverReplaysTheSavesItTookBackOntoTheRestoredCopy)
{
    storekit::JournalEverySave journal;
    const QString current = QStringLiteral("ST-Current & Recent");
    const QString file = writeShownFolderOf40();
    backUp();
    // A folder the backup lacks, whose save keeps the journal through the restore.
    const QString paid = QStringLiteral("ST-Paid");
    const QString paidFile = storedfolderfile(paid);
    std::vector<QByteArray> paidKeys;
    for (int i = 0; i < 40; ++i)
        paidKeys.push_back("P" + QByteArray::number(i));
    std::vector<Rec> paidRecords;
    for (const QByteArray& key : paidKeys)
        paidRecords.push_back({key.constData(), "Jan-05-2024", "5"});
    saveTableFile(paidFile, *recordGrid(paidRecords));
    fromgrid().setText(2, QStringLiteral("Item #"), QStringLiteral("after the backup"));
    ASSERT_TRUE(savefolder(current));
    ASSERT_TRUE(folderFileHasJournal(file));
    ASSERT_TRUE(loadtogrid(paid));
    togrid().setText(1, QStringLiteral("Item #"), QStringLiteral("paid after the backup"));
    ASSERT_TRUE(savetogrid(paid));
    ASSERT_TRUE(folderFileHasJournal(paidFile));
    restore();
    ASSERT_EQ(storekit::columnTexts(fromgrid(), "Item #").value(1), "100");

    // Killed before the idle checkpoint; the next start.
    resetFolderJournal();
    recoverFolderJournal();
    ASSERT_TRUE(loadfolder(current));
    EXPECT_EQ(storekit::columnTexts(fromgrid(), "Item #").value(1).toStdString(), "100")
        << "a save the restore took back came back";
    checkpointFolderFiles();
    EXPECT_EQ(storekit::columnTexts(*storekit::readFolderFile(file), "Item #").value(1).toStdString(), "100");
    EXPECT_EQ(storekit::columnTexts(*storekit::readFolderFile(paidFile), "Item #").value(0).toStdString(),
              "paid after the backup");
}

// A folder whose checkpoint cannot write keeps its last saves in the journal only: a backup or the
// Sunday copy of its older file would lack them without a word, so both fail and say so instead.
TEST_F(Backup, ABackupOfAFolderWhoseCheckpointCannotWriteFailsInsteadOfCopyingTheOlderFile)
{
    storekit::JournalEverySave journal;
    clock().setNow(QDateTime(QDate(2024, 3, 3), QTime(18, 0)));   // a Sunday
    backUp();
    storekit::writeBytes(app("Safe/Current_&_Recent.dat"), "the earlier safe copy");
    const std::map<QString, QByteArray> before = filesUnder("Backup");
    const std::map<QString, QByteArray> safeBefore = filesUnder("Safe");
    const QString current = QStringLiteral("ST-Current & Recent");
    const QString file = writeShownFolderOf40();
    fromgrid().setText(1, QStringLiteral("Item #"), QStringLiteral("saved in the journal"));
    ASSERT_TRUE(savefolder(current));
    ASSERT_TRUE(folderFileHasJournal(file));
    {
        storekit::CheckpointsCannotWrite fullDisk;
        ScriptedDialogHost host;
        host.expectMessage(kDataSafeErrorTitle, containing("Current_&_Recent.dat"), MsgResult::Ok);
        backUpToDataSafe();
        host.expectMessage("Confirm Backup Data", containing(QString()), MsgResult::Yes);
        host.expectMessage(kBackupErrorTitle, containing("Current_&_Recent.dat"), MsgResult::Ok);
        EXPECT_FALSE(offerBackup(true));
    }
    EXPECT_TRUE(filesUnder("Backup") == before) << "the previous backup stays whole";
    EXPECT_TRUE(filesUnder("Safe") == safeBefore) << "the earlier safe copy stays";
    EXPECT_TRUE(folderFileHasJournal(file)) << "the change waits for the next checkpoint";
}

TEST_F(Backup, TheListingBackupHoldsExactlyTheListingsOfItsMomentAndTheArchiveFolderBackupIsNotBackedUp)
{
    storekit::writeBytes(app("Post/Backup/Gone__0.dat"), "listing deleted before this backup");
    writeMonth(archiveFolder() + "/Backup/Jan_Archive.dat", {{"B1", "Jan-01-2020"}});
    backUp();
    EXPECT_EQ(filesUnder("Post/Backup"), (std::map<QString, QByteArray>{{"Lamp__0.dat", "lamp listing"}}));
    EXPECT_TRUE(QFileInfo::exists(app("Backup/Archive/2023/Dec_Archive.dat")));
    EXPECT_FALSE(QFileInfo::exists(app("Backup/Archive/Backup")));
    EXPECT_FALSE(datfilesin(app("Data")).isEmpty());
    EXPECT_EQ(datfilesin(app("Backup")), datfilesin(app("Data")));
    EXPECT_EQ(storekit::fileBytes(app("Post/Export/Backup/spring.dat")), "export file");
}

TEST_F(Backup, TheAnswersDecideWhatIsCopiedAndWhetherTheProgramMayClose)
{
    struct Case {
        MsgResult answer;
        bool atShutdown;
        bool goesOn;
    };
    for (const Case& c : {Case{MsgResult::Cancel, true, false}, Case{MsgResult::No, true, true},
                          Case{MsgResult::No, false, false}, Case{MsgResult::Cancel, false, false}}) {
        SCOPED_TRACE(static_cast<int>(c.answer));
        ScriptedDialogHost host;
        host.expectMessage("Confirm Backup Data", containing(QString()), c.answer);
        EXPECT_EQ(offerBackup(c.atShutdown), c.goesOn);
        EXPECT_TRUE(filesUnder("Backup").empty());
        EXPECT_TRUE(filesUnder("Post/Backup").empty());
    }
}

TEST_F(Backup, ABackupThatFailsMidwayLeavesThePreviousBackupWholeAndKeepsTheProgramOpen)
{
    backUp();
    const std::map<QString, QByteArray> before = filesUnder("Backup");
    const std::map<QString, QByteArray> postBefore = filesUnder("Post/Backup");
    // New data everywhere, and one archive month that cannot be read: the last step of the run.
    saveTableFile(folderfilepath(QStringLiteral("ST-Current & Recent")), *recordGrid({}));
    storekit::writeBytes(app("Post/Data/Vase__0.dat"), "vase listing");
    QFile::remove(app("Post/Data/Lamp__0.dat"));
    writeMonth(monthFile("2024", "Jan"), {{"A2", "Jan-02-2024", "901"}});
    {
        test::UnreadableFile unreadable(monthFile("2024", "Jan"));
        ScriptedDialogHost host;
        host.expectMessage("Confirm Backup Data", containing(QString()), MsgResult::Yes);
        host.expectMessage(kBackupErrorTitle, containing("Jan_Archive.dat"), MsgResult::Ok);
        EXPECT_FALSE(offerBackup(true));
    }
    EXPECT_EQ(filesUnder("Backup"), before);
    EXPECT_EQ(filesUnder("Post/Backup"), postBefore);
}

TEST_F(Backup, ARestoreThatFailsMidwayChangesNoLiveFile)
{
    backUp();
    writeMonth(monthFile("2024", "Jan"), {{"A2", "Jan-02-2024", "901"}});
    saveTableFile(folderfilepath(QStringLiteral("ST-Current & Recent")), *recordGrid({}));
    // A backed-up year the live archive lacks: its folder, made for the restore, goes with it.
    QDir().mkpath(app("Backup/Archive/2020"));
    storekit::writeBytes(app("Backup/Archive/2020/Jun_Archive.dat"), storekit::fileBytes(monthFile("2023", "Dec")));
    const std::map<QString, QByteArray> data = filesUnder("Data");
    const std::map<QString, QByteArray> archive = filesUnder("Archive");
    {
        test::UnreadableFile unreadable(app("Backup/Archive/2023/Dec_Archive.dat"));
        ScriptedDialogHost host;
        host.expectMessage("Confirm Restore Backup Data", containing(QString()), MsgResult::Yes);
        host.expectMessage(kRestoreErrorTitle, containing("Copy files from Safe folder to Data folder."),
                           MsgResult::Ok);
        offerRestore();
    }
    EXPECT_EQ(filesUnder("Data"), data);
    EXPECT_EQ(filesUnder("Archive"), archive);
    EXPECT_FALSE(QFileInfo::exists(archiveFolder() + "/2020"));
    // No staged copy is left behind either.
    for (const QString& name : test::everythingUnder(g().apppath))
        EXPECT_FALSE(name.contains(".txn-new") || name.contains(".bmbackup-new")) << name.toStdString();
}

// The backup makes a year folder for the archive's copies: its name is on the disk (its parent
// synced) before the store's journal names a copy in it, and the journal's removal is synced too.
TEST_F(Backup, ANewYearFolderOfTheBackupIsOnTheDiskBeforeTheJournalNamesACopyInIt)
{
    storekit::FileOperationLog log;
    backUp();
    EXPECT_TRUE(log.pathsOf(FileOperation::MakeFolder).contains(QDir::cleanPath(app("Backup/Archive/2023"))));
    EXPECT_EQ(log.foldersNotLastingBeforeTheJournal(), QStringList());
    EXPECT_EQ(log.journalRemovalsNotSynced(), std::make_pair(0, 1));
}

// A power cut before the backup's commit point must find every copy its journal names on the disk:
// each copy is synced after the last one was written, then each folder holding one, once; none is
// synced on its own while the next is made.
TEST_F(Backup, EachCopyThenEachOfItsFoldersIsSyncedBeforeTheCommitPoint)
{
    std::vector<std::pair<FileOperation, QString>> done;
    setFileOperationRecorderForTests([&done](FileOperation operation, const QString& path) {
        done.emplace_back(operation, QDir::cleanPath(path));
    });
    size_t commitPoint = 0;
    setCommitProbe([&](CommitStep step, int) {
        if (step == CommitStep::CommitPoint)
            commitPoint = done.size();
    });
    backUp();
    setCommitProbe({});
    setFileOperationRecorderForTests({});
    ASSERT_GT(commitPoint, 0u);

    QStringList copies;
    QStringList folders;
    for (const char* folder : {"Backup", "Post/Backup", "Post/Export/Backup", "Backup/Archive/2023"}) {
        const QString path = app(folder);
        for (const QString& name : QDir(path).entryList({QStringLiteral("*.dat")}, QDir::Files))
            copies.append(QDir::cleanPath(stagedFilePath(path + QLatin1Char('/') + name)));
        folders.append(QDir::cleanPath(path));
    }
    ASSERT_GE(copies.size(), 4);
    // From the first copy synced (the journal, "prepare", is on the disk by then) to the commit point.
    size_t first = commitPoint;
    for (size_t i = 0; i < commitPoint; ++i) {
        if (done[i].first == FileOperation::SyncFile && copies.contains(done[i].second)) {
            first = i;
            break;
        }
    }
    QStringList syncedFiles;
    QStringList syncedFolders;
    size_t lastFile = 0;
    size_t firstFolder = commitPoint;
    for (size_t i = first; i < commitPoint; ++i) {
        if (done[i].first == FileOperation::SyncFile) {
            syncedFiles.append(done[i].second);
            lastFile = i;
        }
        if (done[i].first == FileOperation::SyncFolder) {
            syncedFolders.append(done[i].second);
            firstFolder = std::min(firstFolder, i);
        }
    }
    copies.sort();
    folders.sort();
    syncedFiles.sort();
    syncedFolders.sort();
    EXPECT_EQ(syncedFiles, copies);
    EXPECT_EQ(syncedFolders, folders);
    EXPECT_LT(lastFile, firstFolder);
}

// The restore's plan goes only once what it removed is on the disk: a power cut that kept the plan's
// removal but brought back a month newer than the backup (its year folder never synced) would leave
// that month's records beside the restored ones, and no start would take it out again.
TEST_F(Backup, WhatTheRestoreRemovedIsOnTheDiskBeforeItsPlanGoes)
{
    backUp();
    writeMonth(monthFile("2024", "Jan"), {{"A2", "Jan-02-2024", "901"}});
    writeMonth(monthFile("2023", "Nov"), {{"A3", "Nov-02-2023", "902"}});
    storekit::FileOperationLog log;
    restore();
    const QStringList removed = log.pathsOf(FileOperation::Remove);
    for (const char* gone : {"/2024/Jan_Archive.dat", "/2024", "/2023/Nov_Archive.dat"})
        EXPECT_TRUE(removed.contains(QDir::cleanPath(archiveFolder() + gone))) << gone;
    // The store's kept old contents are no part of the plan.
    const QStringList notLasting = log.removalsNotLastingBeforeRemovalOf(app("Data/restore.pending"))
                                       .filter(QRegularExpression(QStringLiteral("^(?!.*\\.txn-old$)")));
    EXPECT_EQ(notLasting.join(u'\n').toStdString(), "");
    const QStringList synced = log.pathsOf(FileOperation::SyncFolder);
    EXPECT_EQ(synced.last(), QDir::cleanPath(app("Data"))) << "the plan's removal is synced too";
}

// Years linked to folders elsewhere (moved to another disk and linked back) and a month linked to a
// file elsewhere: the restore removes links, never what they lead to, writes nothing out of the
// application folder and says which year it left; a link inside the application folder goes as the
// link too.
TEST_F(Backup, ARestoreRemovesAndWritesNothingThroughALinkOutOfTheApplicationFolder)
{
    writeMonth(monthFile("2020", "Jun"), {{"A0", "Jun-02-2020", "800"}});
    backUp();
    const QString elsewhere = test::dataHome() + QStringLiteral("/elsewhere");
    const std::vector<std::pair<QString, QByteArray>> outside = {
        {elsewhere + "/2022/Jan_Archive.dat", "a year the backup lacks"},
        {elsewhere + "/2020/Jun_Archive.dat", "a backed-up year, moved"},
        {elsewhere + "/2020/Jul_Archive.dat", "a month since"},
        {elsewhere + "/Nov.dat", "a month linked as a file"},
        {app("Moved/2021/Feb_Archive.dat"), "a year linked inside"},
    };
    for (const auto& [path, bytes] : outside) {
        QDir().mkpath(QFileInfo(path).path());
        storekit::writeBytes(path, bytes);
    }
    QFile::setPermissions(elsewhere + "/Nov.dat", QFileDevice::ReadOwner);
    const QFileDevice::Permissions novPermissions = QFile::permissions(elsewhere + "/Nov.dat");
    QDir(archiveFolder() + "/2020").removeRecursively();
    ASSERT_TRUE(QFile::link(elsewhere + "/2020", archiveFolder() + "/2020"));
    ASSERT_TRUE(QFile::link(elsewhere + "/2022", archiveFolder() + "/2022"));
    ASSERT_TRUE(QFile::link(app("Moved/2021"), archiveFolder() + "/2021"));
    ASSERT_TRUE(QFile::link(elsewhere + "/Nov.dat", monthFile("2023", "Nov")));

    {
        ScriptedDialogHost host;
        host.expectMessage("Confirm Restore Backup Data", containing(QString()), MsgResult::Yes);
        host.expectMessage("Restore Complete",
                           containing(QStringLiteral("Backup Data Restored !\r\n\r\nThe restore left ")
                                      + QDir::toNativeSeparators(QStringLiteral("Archive/2020"))
                                      + QStringLiteral(" as it is")),
                           MsgResult::Ok);
        offerRestore();
    }
    for (const auto& [path, bytes] : outside)
        EXPECT_EQ(storekit::fileBytes(path), bytes) << path.toStdString();
    EXPECT_EQ(QFile::permissions(elsewhere + "/Nov.dat"), novPermissions);
    EXPECT_TRUE(QFileInfo(archiveFolder() + "/2020").isSymLink()) << "left as it is";
    for (const char* gone : {"/2021", "/2022", "/2023/Nov_Archive.dat"})
        EXPECT_FALSE(QFileInfo(archiveFolder() + gone).isSymLink() || QFileInfo::exists(archiveFolder() + gone)) << gone;
    EXPECT_EQ(keysIn(monthFile("2023", "Dec")), QStringList({"A1"}));

    // Nor does the start's clearing of a backup's leftovers reach through a linked backup year.
    const QString staged = elsewhere + "/b2022/Jan_Archive.dat.bmbackup-new";
    QDir().mkpath(QFileInfo(staged).path());
    storekit::writeBytes(staged, "not the program's");
    ASSERT_TRUE(QFile::link(elsewhere + "/b2022", app("Backup/Archive/2022")));
    removestalebackupcopies();
    EXPECT_EQ(storekit::fileBytes(staged), "not the program's");
}

// A \Backup the seller moved to another disk and linked back: the start's clearing removes nothing
// there (staged copies, save leftovers, empty year folders may be another copy's), and the next
// backup writes through the link as before.
TEST_F(Backup, TheStartsClearingRemovesNothingInABackupFolderLinkedFromElsewhere)
{
    const QString elsewhere = test::dataHome() + QStringLiteral("/otherdisk");
    QDir(app("Backup")).removeRecursively();
    QDir().mkpath(elsewhere + "/Archive/2019");
    ASSERT_TRUE(QFile::link(elsewhere, app("Backup")));
    const QStringList strays = {elsewhere + "/Folders.dat.txn-new", elsewhere + "/Folders.dat.bmbackup-new",
                                elsewhere + "/Folders.dat.bmsave-a1B2c3",
                                elsewhere + "/Archive/2019/Jan_Archive.dat.txn-new",
                                elsewhere + "/Archive/2019/Jan_Archive.dat.bmsave-a1B2c3"};
    for (const QString& path : strays)
        storekit::writeBytes(path, "not the program's");
    QDir().mkpath(elsewhere + "/Archive/2020");

    EXPECT_EQ(recoverStoreTransaction().outcome, StoreRecovery::Outcome::Nothing);
    removestalebackupcopies();
    removeleftoversaves();

    for (const QString& path : strays)
        EXPECT_EQ(storekit::fileBytes(path), "not the program's") << path.toStdString();
    EXPECT_TRUE(QFileInfo(elsewhere + "/Archive/2020").isDir()) << "an empty year folder elsewhere stays";
    backUp();
    EXPECT_EQ(keysIn(elsewhere + "/Archive/2023/Dec_Archive.dat"), QStringList({"A1"}));
    EXPECT_TRUE(QFileInfo(app("Backup")).isSymLink());
}

TEST_F(Backup, NoToTheRestoreQuestionChangesNothing)
{
    backUp();
    saveTableFile(folderfilepath(QStringLiteral("ST-Current & Recent")), *recordGrid({}));
    const std::map<QString, QByteArray> data = filesUnder("Data");
    ScriptedDialogHost host;
    host.expectMessage("Confirm Restore Backup Data", containing(QString()), MsgResult::No);
    offerRestore();
    EXPECT_EQ(filesUnder("Data"), data);
}

// ---- the address backup ----

class AddressBackup : public Backup
{
protected:
    static void answer(const char* title, MsgResult result)
    {
        ScriptedDialogHost host;
        host.expectMessage(title, containing(QString()), result);
        if (QString::fromLatin1(title).contains("Backup"))
            offerAddressBackup();
        else
            offerAddressRestore();
    }
};

TEST_F(AddressBackup, AnAddressFileDeletedAfterABackupComesBackWithTheRestore)
{
    storekit::writeBytes(app("AddressInfo/jo.dat"), "jo's record");
    storekit::writeBytes(app("AddressInfo/J_name.idx"), "index");
    answer("Confirm Backup Address Info", MsgResult::Yes);
    EXPECT_EQ(windowstate().status.text(), QStringLiteral("Finished Backing up Address Info"));
    QFile::remove(app("AddressInfo/jo.dat"));
    storekit::writeBytes(app("AddressInfo/J_name.idx"), "index changed");
    storekit::writeBytes(app("AddressInfo/mi.dat"), "made since");
    answer("Confirm Restore Address Info", MsgResult::Yes);
    EXPECT_EQ(filesUnder("AddressInfo"), (std::map<QString, QByteArray>{
                                             {"J_name.idx", "index"}, {"jo.dat", "jo's record"}, {"mi.dat", "made since"}}));
    EXPECT_EQ(windowstate().status.text(), QStringLiteral("Finished Restoring Address Info"));
}

TEST_F(AddressBackup, AnEmptyFolderMakesNoArchiveAndARestoreWithoutOneOnlySaysItStarted)
{
    answer("Confirm Backup Address Info", MsgResult::Yes);
    EXPECT_FALSE(QFileInfo::exists(addressbackuppath()));
    answer("Confirm Restore Address Info", MsgResult::Yes);
    EXPECT_EQ(windowstate().status.text(), QStringLiteral("Restoring Address Info..."));
    windowstate().status.setText(QStringLiteral("before"));
    answer("Confirm Restore Address Info", MsgResult::No);
    answer("Confirm Backup Address Info", MsgResult::No);
    EXPECT_EQ(windowstate().status.text(), QStringLiteral("before"));
}

TEST_F(AddressBackup, TheRestoreExtractsOnlyBareAddressFileNames)
{
    // An archive from elsewhere, written by another zip tool, with hostile member names.
    int error = 0;
    zip_t* archive = zip_open(QFile::encodeName(addressbackuppath()).constData(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    ASSERT_NE(archive, nullptr);
    for (const char* name : {"ab.dat", "../escaped.dat", "/tmp/absolute.dat", "..\\back.dat", "sub\\cd.dat",
                             "C:ef.dat", "notes.txt", "..", "K_name.idx"}) {
        zip_source_t* source = zip_source_buffer(archive, name, std::strlen(name), 0);
        ASSERT_GE(zip_file_add(archive, name, source, ZIP_FL_ENC_UTF_8), 0) << name;
    }
    ASSERT_EQ(zip_close(archive), 0);

    answer("Confirm Restore Address Info", MsgResult::Yes);

    EXPECT_EQ(filesUnder("AddressInfo"),
              (std::map<QString, QByteArray>{{"K_name.idx", "K_name.idx"}, {"ab.dat", "ab.dat"}}));
    EXPECT_FALSE(QFileInfo::exists(app("escaped.dat")));
    EXPECT_FALSE(QFileInfo::exists("/tmp/absolute.dat"));
    EXPECT_EQ(windowstate().status.text(),
              QStringLiteral("Finished Restoring Address Info (7 archive members that are no address file skipped)"));
}

TEST_F(AddressBackup, ADamagedArchiveRestoresNothingAndSaysSo)
{
    storekit::writeBytes(addressbackuppath(), "PK not really a zip file");
    storekit::writeBytes(app("AddressInfo/jo.dat"), "live");
    ScriptedDialogHost host;
    host.expectMessage("Confirm Restore Address Info", containing(QString()), MsgResult::Yes);
    host.expectMessage(kAddressRestoreErrorTitle, containing("address_backup.dat"), MsgResult::Ok);
    offerAddressRestore();
    EXPECT_EQ(filesUnder("AddressInfo"), (std::map<QString, QByteArray>{{"jo.dat", "live"}}));
}

// ---- the data safe ----

TEST_F(Backup, TheDataSafeCopyIsMadeOnSundaysOnlyAndNotAfterAFolderFailedToLoad)
{
    struct Case {
        QDate day;
        bool loadFailed;
        bool copied;
    };
    for (const Case& c : {Case{QDate(2024, 3, 17), false, true}, Case{QDate(2024, 3, 18), false, false},
                          Case{QDate(2024, 3, 16), false, false}, Case{QDate(2024, 3, 17), true, false}}) {
        SCOPED_TRACE(c.day.toString(Qt::ISODate).toStdString() + (c.loadFailed ? " load failed" : ""));
        for (const QString& name : datfilesin(app("Safe")))
            QFile::remove(app("Safe/") + name);
        clock().setNow(QDateTime(c.day, QTime(18, 0)));
        g().folderloadfailed = c.loadFailed;
        windowstate().status.setText(QString());
        ScriptedDialogHost host;
        if (c.loadFailed)
            host.expectMessage(kDataSafeSkippedTitle, containing("was not made"), MsgResult::Ok);
        backUpToDataSafe();
        EXPECT_EQ(filesUnder("Safe") == filesUnder("Data"), c.copied);
        EXPECT_EQ(filesUnder("Safe").empty(), !c.copied);
        EXPECT_EQ(windowstate().status.text().isEmpty(), !c.copied);
    }
}

TEST_F(Backup, AFolderFileThatFailsToLoadSkipsTheSundayCopy)
{
    // Damaged: kept aside, and the folder starts empty; its empty file must not replace the Safe copy.
    storekit::writeBytes(folderfilepath(QStringLiteral("ST-Completed")), "no table file");
    {
        ScriptedDialogHost host;
        host.expectMessage("Error Loading Data :(", containing("kept as"), MsgResult::Ok);
        loadfolder(QStringLiteral("ST-Completed"));
    }
    clock().setNow(QDateTime(QDate(2024, 3, 17), QTime(18, 0)));
    ScriptedDialogHost host;
    host.expectMessage(kDataSafeSkippedTitle, containing(QString()), MsgResult::Ok);
    backUpToDataSafe();
    EXPECT_TRUE(filesUnder("Safe").empty());
}

TEST(AddressFileName, OnlyBareNamesOfTheAddressFileFormAreAddressFiles)
{
    for (const char* good : {"ab.dat", "AB.DAT", "a.dat", "K_name.idx", "_x.dat", "j..dat", ".x.dat", "._name.idx"})
        EXPECT_TRUE(isaddressfilename(QString::fromLatin1(good))) << good;
    for (const char* bad : {"../ab.dat", "/ab.dat", "a\\b.dat", "C:ab.dat", "c:.dat", ".dat", "..", "ab.txt",
                            "ab.dat/", "far_too_long_a_name.dat", "a b\n.dat"})
        EXPECT_FALSE(isaddressfilename(QString::fromLatin1(bad))) << bad;
}

} // namespace
} // namespace bm::archive_test
