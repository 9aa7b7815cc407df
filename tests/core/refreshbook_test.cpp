#include "core/refreshbook.h"

#include "core/curitem.h"
#include "core/folderjournal.h"
#include "core/folderstore.h"
#include "core/storetransaction.h"
#include "core/helpers.h"
#include "core/foldertree.h"
#include "core/hooks.h"
#include "core/recordgrids.h"
#include "core/settings.h"
#include "core/windowstate.h"
#include "dialogs/failurebox.h"
#include "dialogs/recordquestions.h"
#include "platform/savefile.h"
#include "platform/clock.h"
#include "platform/tablefile.h"
#include "storekit.h"
#include "support/filesizelimit.h"
#include "support/scripteddialoghost.h"
#include "support/unreadablefile.h"

#include <QDir>
#include <QHash>
#include <QSet>
#include <QFile>

#include <gtest/gtest.h>

#include <optional>

namespace bm {
namespace {

using storekit::addRecord;
using storekit::DataFolderSyncs;
using storekit::cell;

// A fresh record store whose \Data holds nothing yet.
void freshEmptyStore(const QString& dataDir)
{
    storekit::freshRecordStore();
    QDir(dataDir).removeRecursively();
    QDir().mkpath(dataDir);
}

class RefreshBook : public ::testing::Test
{
protected:
    QStringList played;
    QString dataDir;

    void SetUp() override
    {
        storekit::freshRecordStore();
        dataDir = g().apppath + QStringLiteral("/Data/");
        clock().setNow(QDateTime(QDate(2005, 6, 30), QTime(12, 0)));
        settings().soundenabled = true;
        for (const char* name : {"bid", "gavel"})
            storekit::writeBytes(g().apppath + QStringLiteral("/Sounds/") + QLatin1String(name) + QStringLiteral(".wav"), "RIFF");
        setSoundPlayerForTests([this](const QString& path) { played << QFileInfo(path).baseName(); });
    }
    void TearDown() override
    {
        setSoundPlayerForTests({});
        setFolderJournalMinimumForTests(-1);
    }

    QString path(const char* name) const { return dataDir + QLatin1String(name); }

    // A store just after a refresh: one record shown in "Current & Recent", the other data files
    // changed by it, and a whole set of undo copies from before it.
    void storeAfterARefresh()
    {
        freshEmptyStore(dataDir);
        g().currentfolderkey = QStringLiteral("ST-Current & Recent");
        addRecord(fromgrid(), {{"Item #", "after"}, {"Key", "1"}});
        ASSERT_TRUE(savefolder(g().currentfolderkey));
        for (const char* file : {"_inventory.dat", "Ended.dat", "storewin.dat"})
            writeTable(path(file), {"after the refresh"});
        for (const char* copy : {"undocurrent.dat", "undoinv.dat", "undoended.dat", "undostorewin.dat"})
            writeTable(path(copy), {"before the refresh"});
    }

    // Every file of \Data with its bytes.
    QHash<QString, QByteArray> dataFiles() const
    {
        QHash<QString, QByteArray> files;
        for (const QString& file : QDir(dataDir).entryList(QDir::Files))
            files.insert(file, storekit::fileBytes(dataDir + file));
        return files;
    }

    // An Ended list of one item.
    void writeEnded(const char* item) const
    {
        Grid ended;
        ended.setCols(2);
        ended.AddItem({QStringLiteral("Item #"), QStringLiteral("Auction End")});
        ended.AddItem({QLatin1String(item), QStringLiteral("Jun-01-2005")});
        saveTableFile(path("Ended.dat"), ended);
    }

    // A whole table file of one column, one row per text.
    static void writeTable(const QString& file, std::initializer_list<QString> rows)
    {
        Grid grid;
        grid.setCols(1);
        for (const QString& row : rows)
            grid.AddItem({row});
        saveTableFile(file, grid);
    }
};

TEST_F(RefreshBook, BackupCopiesTheDataFilesThatExist)
{
    storekit::writeBytes(folderfilepath(QStringLiteral("ST-Current & Recent")), "current");
    storekit::writeBytes(path("_inventory.dat"), "inventory");
    storekit::writeBytes(path("Ended.dat"), "ended");
    storekit::writeBytes(path("undostorewin.dat"), "older store winners");
    storekit::writeBytes(path("undocurrent.dat"), "stale");
    QFile::setPermissions(path("undocurrent.dat"), QFileDevice::ReadOwner);   // read-only undo copy

    backupbeforerefresh();
    EXPECT_EQ(storekit::fileBytes(path("undocurrent.dat")), QByteArray("current"));
    EXPECT_EQ(storekit::fileBytes(path("undoinv.dat")), QByteArray("inventory"));
    EXPECT_EQ(storekit::fileBytes(path("undoended.dat")), QByteArray("ended"));
    // No store-winner list before this refresh: an older copy would bring back another refresh's
    // list at an undo, so it goes, and the set records that the list did not exist.
    EXPECT_FALSE(QFile::exists(path("undostorewin.dat")));
    Grid record;
    record.LoadGrid(path("undoset.dat"));
    ASSERT_EQ(record.Rows(), 5);
    EXPECT_EQ(record.rowTexts(4), (QStringList{"storewin.dat", "0"}));
    EXPECT_EQ(record.rowTexts(1), (QStringList{"Current_&_Recent.dat", "1"}));
}

// The record of which data files existed is written again only when it says something else: one
// that says the same stays (its syncs are a refresh's for nothing), one that changed or was damaged
// is replaced with the set.
TEST_F(RefreshBook, TheUndoSetsRecordIsWrittenAgainOnlyWhenItChanges)
{
    storekit::writeBytes(folderfilepath(QStringLiteral("ST-Current & Recent")), "current");
    storekit::writeBytes(path("_inventory.dat"), "inventory");
    ASSERT_TRUE(backupbeforerefresh());
    const QByteArray record = storekit::fileBytes(path("undoset.dat"));
    const FileStamp written = fileStamp(path("undoset.dat"));

    storekit::writeBytes(folderfilepath(QStringLiteral("ST-Current & Recent")), "current, refreshed");
    ASSERT_TRUE(backupbeforerefresh());
    EXPECT_EQ(storekit::fileBytes(path("undocurrent.dat")), QByteArray("current, refreshed"));
    EXPECT_EQ(fileStamp(path("undoset.dat")), written) << "the same files existed: the record stays";

    storekit::writeBytes(path("Ended.dat"), "ended");
    ASSERT_TRUE(backupbeforerefresh());
    Grid changed;
    changed.LoadGrid(path("undoset.dat"));
    ASSERT_EQ(changed.Rows(), 5);
    EXPECT_EQ(changed.rowTexts(3), (QStringList{"Ended.dat", "1"}));
    EXPECT_EQ(storekit::fileBytes(path("undoended.dat")), QByteArray("ended"));

    QByteArray damaged = storekit::fileBytes(path("undoset.dat"));
    damaged.replace("Ended.dat\t1", "Ended.dat\t0");
    ASSERT_NE(damaged, storekit::fileBytes(path("undoset.dat")));
    storekit::writeBytes(path("undoset.dat"), damaged);
    ASSERT_TRUE(backupbeforerefresh());
    EXPECT_EQ(storekit::fileBytes(path("undoset.dat")), serializeTable(changed)) << "a record that says otherwise";
    EXPECT_NE(record, serializeTable(changed));
}

// The undo copies are the data files themselves under a second name: making them copies and hashes
// nothing, and since every save replaces a file by renaming a new one over it, the copies keep what
// the files held before the refresh through its journaled saves, the checkpoint and a whole save.
TEST_F(RefreshBook, TheUndoCopiesShareTheDataFilesAndKeepWhatTheyHeldThroughEverySaveAfter)
{
    const QString current = QStringLiteral("ST-Current & Recent");
    setFolderJournalMinimumForTests(0);
    g().currentfolderkey = current;
    // Enough records for the refresh's rows to stay below the share of the file that is
    // checkpointed with the save.
    QStringList keys;
    for (int i = 1; i <= 40; ++i) {
        const QByteArray n = QByteArray::number(i);
        addRecord(fromgrid(), {{"Key", n.constData()}, {"Item #", ("item" + n).constData()}});
        keys << QString::number(i);
    }
    ASSERT_TRUE(savefolder(current));
    writeTable(path("_inventory.dat"), {"inventory before"});
    writeEnded("ended before");
    writeTable(path("storewin.dat"), {"store before"});
    const QStringList dataNames{"Current_&_Recent.dat", "_inventory.dat", "Ended.dat", "storewin.dat"};
    const QHash<QString, QByteArray> before = dataFiles();

    ASSERT_TRUE(backupbeforerefresh());
    const std::pair<const char*, const char*> pairs[] = {{"Current_&_Recent.dat", "undocurrent.dat"},
                                                         {"_inventory.dat", "undoinv.dat"},
                                                         {"Ended.dat", "undoended.dat"},
                                                         {"storewin.dat", "undostorewin.dat"}};
    for (const auto& [data, copy] : pairs) {
        const FileStamp file = fileStamp(path(data));
        const FileStamp undo = fileStamp(path(copy));
        EXPECT_TRUE(undo.exists && undo.device == file.device && undo.inode == file.inode) << copy;
    }

    // The refresh: rows changed, added and removed, saved by the change journal; the checkpoint;
    // the sort after it saved whole; the lists written.
    fromgrid().setText(2, QStringLiteral("Current Bid"), QStringLiteral("12.50"));
    addRecord(fromgrid(), {{"Key", "41"}, {"Item #", "item41"}});
    fromgrid().removeRows({4});
    ASSERT_TRUE(savefolder(current));
    ASSERT_TRUE(folderFileHasJournal(path("Current_&_Recent.dat")));
    checkpointFolderFiles();
    fromgrid().Sort(1, fromgrid().Rows() - 1, fromgrid().colIndexOf(QStringLiteral("Key")), SortOrder::GenericDescending);
    ASSERT_TRUE(savefolder(current));
    writeTable(path("_inventory.dat"), {"inventory after"});
    writeEnded("ended after");
    writeTable(path("storewin.dat"), {"store after"});
    for (const QString& name : dataNames)
        ASSERT_NE(storekit::fileBytes(dataDir + name), before.value(name)) << name.toStdString();

    test::ScriptedDialogHost host;
    host.expectMessage("Confirm Undo Refresh", test::TextMatch(), MsgResult::Yes);
    host.expectMessage("Refresh Undone", test::TextMatch(), MsgResult::Ok);
    showFailures(undorefresh(askUndoRefresh));
    for (const QString& name : dataNames)
        EXPECT_EQ(storekit::fileBytes(dataDir + name), before.value(name)) << name.toStdString();
    EXPECT_EQ(storekit::columnTexts(fromgrid(), "Key"), keys);
}

TEST_F(RefreshBook, AutomaticRefreshesNeverReplaceTheUndoCopy)
{
    storekit::writeBytes(folderfilepath(QStringLiteral("ST-Current & Recent")), "current");
    g().autorefreshon = true;
    backupbeforerefresh();
    EXPECT_FALSE(QFile::exists(path("undocurrent.dat")));
}

TEST_F(RefreshBook, AFailedBackupIsReported)
{
    storekit::writeBytes(folderfilepath(QStringLiteral("ST-Current & Recent")), "current");
    QDir().mkpath(path("undocurrent.dat"));   // a folder where the copy must go
    test::ScriptedDialogHost host;
    host.expectMessage("Error Backing Up Data", test::containing("Error #"), MsgResult::Ok);
    backupbeforerefresh();
}

TEST_F(RefreshBook, UndoWithoutAnUndoCopyDoesNothingAfterYes)
{
    test::ScriptedDialogHost host;
    host.expectMessage("Confirm Undo Refresh", "Restore Data to Prior to last Refresh?", MsgResult::Yes);
    showFailures(undorefresh(askUndoRefresh));
    EXPECT_EQ(g().currentfolderkey, QStringLiteral("ST-Current & Recent"));
}

TEST_F(RefreshBook, UndoAfterARefreshRestoresAndShowsCurrentAndRecent)
{
    const QString current = QStringLiteral("ST-Current & Recent");
    g().currentfolderkey = current;
    addRecord(fromgrid(), {{"Item #", "before"}, {"Key", "1"}});
    ASSERT_TRUE(savefolder(current));
    backupbeforerefresh();

    // The refresh changes the folder, then the seller looks at another one and undoes.
    fromgrid().setText(1, QStringLiteral("Item #"), QStringLiteral("after"));
    ASSERT_TRUE(savefolder(current));
    g().currentfolderkey = QStringLiteral("ST-Paid");
    fromgrid().setRows(1);
    addRecord(fromgrid(), {{"Item #", "paid one"}, {"Key", "2"}});
    inittreeview();
    windowstate().tree.addNode(QStringLiteral("Auction Data"), QStringLiteral("ST-Paid"), QStringLiteral("Paid"));
    windowstate().tree.select(QStringLiteral("ST-Paid"));
    int inventoryLoads = 0;
    hooks().inventory.loadinventorygrid.fill([&] { ++inventoryLoads; });

    test::ScriptedDialogHost host;
    host.expectMessage("Confirm Undo Refresh", test::TextMatch(), MsgResult::Yes);
    host.expectMessage("Refresh Undone", "Current & Recent Data Restored", MsgResult::Ok);
    showFailures(undorefresh(askUndoRefresh));

    EXPECT_EQ(g().currentfolderkey, current);
    EXPECT_EQ(cell(fromgrid(), 1, "Item #"), QStringLiteral("before"));
    EXPECT_TRUE(QFile::exists(folderfilepath(QStringLiteral("ST-Paid"))));   // the shown folder was saved first
    EXPECT_EQ(windowstate().tree.selectedKey(), current);
    EXPECT_EQ(inventoryLoads, 1);
}

TEST_F(RefreshBook, AnUndoThatCannotRestoreOrSaveTheShownFolderStopsAndSaysSo)
{
    const QString current = QStringLiteral("ST-Current & Recent");
    writeTable(path("undocurrent.dat"), {"copy"});
    QDir().mkpath(folderfilepath(current));   // a folder where the restored file must go
    {
        test::ScriptedDialogHost host;
        host.expectMessage("Confirm Undo Refresh", test::TextMatch(), MsgResult::Yes);
        host.expectMessage("Error Undoing Refresh", test::containing("Error #"), MsgResult::Ok);
        showFailures(undorefresh(askUndoRefresh));
    }
    QDir().rmdir(folderfilepath(current));

    // The shown folder cannot be saved: it keeps its records on screen instead of being replaced.
    g().currentfolderkey = QStringLiteral("ST-Paid");
    addRecord(fromgrid(), {{"Item #", "unsaved"}, {"Key", "2"}});
    QDir().mkpath(folderfilepath(QStringLiteral("ST-Paid")));
    test::ScriptedDialogHost host;
    host.expectMessage("Confirm Undo Refresh", test::TextMatch(), MsgResult::Yes);
    host.expectMessage(test::TextMatch(), test::TextMatch(), MsgResult::Ok);   // the save's own report
    storekit::writeBytes(folderfilepath(current), "after the refresh");
    showFailures(undorefresh(askUndoRefresh));
    EXPECT_EQ(g().currentfolderkey, QStringLiteral("ST-Paid"));
    EXPECT_EQ(cell(fromgrid(), 1, "Item #"), QStringLiteral("unsaved"));
    // Nothing was restored under the lists still in memory.
    EXPECT_EQ(storekit::fileBytes(folderfilepath(current)), QByteArray("after the refresh"));
}

TEST_F(RefreshBook, AnUndoCopyThatDoesNotLoadWholeRestoresNothing)
{
    const struct { const char* name; const char* copy; QByteArray bytes; } cases[] = {
        {"an empty folder copy", "undocurrent.dat", QByteArray()},
        {"a folder copy cut short", "undocurrent.dat", QByteArray("BMTABLE\t1\t3\t56\nKey\t")},
        {"an inventory copy that is no table", "undoinv.dat", QByteArray("Item,Qty\r\n")},
        {"a store-sale copy without its end", "undostorewin.dat", QByteArray("BMTABLE\t1\t1\t2\na\tb\n")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        storekit::freshRecordStore();
        for (const QString& file : QDir(dataDir).entryList(QDir::Files))
            QFile::remove(dataDir + file);
        // The refresh's results, and the undo copies taken before it.
        const QString current = QStringLiteral("ST-Current & Recent");
        g().currentfolderkey = current;
        addRecord(fromgrid(), {{"Item #", "after"}, {"Key", "1"}});
        ASSERT_TRUE(savefolder(current));
        writeTable(path("_inventory.dat"), {"inventory after"});
        writeTable(path("Ended.dat"), {"ended after"});
        writeTable(path("storewin.dat"), {"store after"});
        for (const char* copy : {"undocurrent.dat", "undoinv.dat", "undoended.dat", "undostorewin.dat"})
            writeTable(path(copy), {"before"});
        storekit::writeBytes(path(c.copy), c.bytes);
        const QHash<QString, QByteArray> before = dataFiles();

        test::ScriptedDialogHost host;
        host.expectMessage("Confirm Undo Refresh", test::TextMatch(), MsgResult::Yes);
        host.expectMessage("Error Undoing Refresh",
                           test::containing(QStringLiteral("The undo copy %1 cannot be used, so no file was restored.")
                                                .arg(QString::fromUtf8(c.copy))),
                           MsgResult::Ok);
        showFailures(undorefresh(askUndoRefresh));

        EXPECT_TRUE(dataFiles() == before) << "every file of \\Data as it was, none added";
        EXPECT_EQ(cell(fromgrid(), 1, "Item #"), QStringLiteral("after"));
    }
}

TEST_F(RefreshBook, UndoRestoresEveryFileOrNone)
{
    writeTable(folderfilepath(QStringLiteral("ST-Current & Recent")), {"current after"});
    writeTable(path("_inventory.dat"), {"inventory after"});
    writeTable(path("undocurrent.dat"), {"current before"});
    writeTable(path("undoinv.dat"), {"inventory before"});
    // The third copy is too large for the disk to take.
    writeTable(path("undoended.dat"), {QString(8192, QLatin1Char('e'))});
    const QHash<QString, QByteArray> before = dataFiles();

    test::ScriptedDialogHost host;
    host.expectMessage("Confirm Undo Refresh", test::TextMatch(), MsgResult::Yes);
    host.expectMessage("Error Undoing Refresh", test::containing("Ended.dat could not be saved"), MsgResult::Ok);
    {
        const test::FileSizeLimit limit(4096);
        showFailures(undorefresh(askUndoRefresh));
    }
    EXPECT_TRUE(dataFiles() == before) << "every file of \\Data as it was, none added";
}

TEST_F(RefreshBook, UndoCopiesAreMadeAsASet)
{
    for (const char* copy : {"undocurrent.dat", "undoinv.dat", "undoended.dat", "undostorewin.dat"})
        writeTable(path(copy), {"previous refresh"});
    writeTable(folderfilepath(QStringLiteral("ST-Current & Recent")), {"current"});
    writeTable(path("_inventory.dat"), {"inventory"});
    writeTable(path("Ended.dat"), {QString(8192, QLatin1Char('e'))});
    writeTable(path("storewin.dat"), {"store"});
    const QHash<QString, QByteArray> before = dataFiles();

    test::ScriptedDialogHost host;
    host.expectMessage("Error Backing Up Data", test::containing("previous refresh were kept"), MsgResult::Ok);
    // The Ended list's copy, the third of the set, cannot be made.
    setCommitProbe([this](CommitStep step, int index) {
        if (step == CommitStep::Stage && index == 2)
            throw TableFileError(TableFileError::Kind::Unwritable, path("undoended.dat"), QStringLiteral("no room"));
    });
    backupbeforerefresh();
    setCommitProbe({});
    EXPECT_TRUE(dataFiles() == before) << "every file of \\Data as it was, none added";

    // With room on the disk the whole set is made.
    backupbeforerefresh();
    EXPECT_EQ(storekit::fileBytes(path("undocurrent.dat")), before.value(QStringLiteral("Current_&_Recent.dat")));
    EXPECT_EQ(storekit::fileBytes(path("undoended.dat")), before.value(QStringLiteral("Ended.dat")));
}

// A data file no save changed since the last refresh is already its undo copy's file: the next set
// leaves nothing staged beside the copies (a rename between two names of one file does nothing).
TEST_F(RefreshBook, UndoCopiesMadeAgainOfUnchangedFilesLeaveNothingStagedBehind)
{
    writeTable(folderfilepath(QStringLiteral("ST-Current & Recent")), {"current"});
    writeTable(path("_inventory.dat"), {"inventory"});
    writeTable(path("storewin.dat"), {"store"});
    ASSERT_TRUE(backupbeforerefresh());
    writeTable(path("_inventory.dat"), {"inventory changed"});
    ASSERT_TRUE(backupbeforerefresh());

    const QStringList left = QDir(dataDir).entryList({QStringLiteral("*.txn-*"), QStringLiteral("store.journal")}, QDir::Files);
    EXPECT_TRUE(left.isEmpty()) << left.join(QLatin1Char(' ')).toStdString();
    EXPECT_EQ(storekit::fileBytes(path("undostorewin.dat")), storekit::fileBytes(path("storewin.dat")));
    EXPECT_EQ(storekit::fileBytes(path("undoinv.dat")), storekit::fileBytes(path("_inventory.dat")));
}

// The set's files all lie in \Data beside its journal: the journal is written once, as "commit",
// after the copies are staged and their names synced with \Data (the journal's name could reach
// the disk without them otherwise); that is followed by the switch, \Data synced again, and the
// journal's removal, synced. A kill before the "commit" leaves no journal, and the start removes
// what was staged (the kill tests of the set).
TEST_F(RefreshBook, UndoCopiesMadeAgainWriteTheJournalOnceAndSyncEachStepTheSetReliesOn)
{
    writeTable(folderfilepath(QStringLiteral("ST-Current & Recent")), {"current"});
    writeTable(path("_inventory.dat"), {"inventory"});
    writeTable(path("storewin.dat"), {"store"});
    ASSERT_TRUE(backupbeforerefresh());
    writeTable(folderfilepath(QStringLiteral("ST-Current & Recent")), {"current, refreshed"});
    writeTable(path("_inventory.dat"), {"inventory changed"});

    storekit::FileOperationLog log;
    ASSERT_TRUE(backupbeforerefresh());
    const QString journal = QDir::cleanPath(storeJournalPath());
    const QString data = QDir::cleanPath(dataDir);
    const QStringList renamed = log.pathsOf(FileOperation::Rename);
    ASSERT_EQ(renamed.count(journal), 1) << renamed.join(QLatin1Char(' ')).toStdString();
    const QString copy = QDir::cleanPath(path("undocurrent.dat"));
    ASSERT_TRUE(renamed.contains(copy));

    // In order: the staged copies and their names with \Data, the journal's content, its name with
    // \Data, then the switch of the copies, \Data again, and the journal's removal, synced.
    for (const QString& synced : log.pathsOf(FileOperation::SyncFile))
        EXPECT_TRUE(synced.startsWith(journal) || synced.endsWith(QStringLiteral(".txn-new")))
            << "only the journal's content and the staged copies are synced: " << synced.toStdString();
    const auto at = [&renamed](const QString& name) { return renamed.indexOf(name); };
    EXPECT_LT(at(journal), at(copy));
    EXPECT_EQ(log.journalRemovalsNotSynced(), (std::pair<int, int>{0, 1}));
    EXPECT_EQ(log.pathsOf(FileOperation::SyncFolder), (QStringList{data, data, data, data}))
        << "the staged names, the journal's name, the switch, the journal's removal";
    EXPECT_EQ(storekit::fileBytes(path("undocurrent.dat")),
              storekit::fileBytes(folderfilepath(QStringLiteral("ST-Current & Recent"))));
    EXPECT_EQ(storekit::fileBytes(path("undoinv.dat")), storekit::fileBytes(path("_inventory.dat")));
}

TEST_F(RefreshBook, CleaningDropsEveryEntryOnOrBeforeTheCutOff)
{
    const QDate today = ebaydate();
    const auto dated = [&](int daysAgo) { return formatstatusdate(today.addDays(-daysAgo)) + QStringLiteral(" 10:00:00"); };
    const struct {
        const char* name;
        std::vector<int> daysAgo;
        QStringList kept;
    } cases[] = {
        {"40, 35 and 20 days keep 20", {40, 35, 20}, {"d20"}},
        {"40 and 20 days keep 20, although none is of exactly 35", {40, 20}, {"d20"}},
        {"recent ones are kept newest first", {2, 34, 10}, {"d2", "d10", "d34"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        resetRefreshBook();
        for (int days : c.daysAgo)
            endedgrid().AddItem({QStringLiteral("d%1").arg(days), dated(days).left(11)});
        cleanendedgrid();
        QStringList kept;
        for (int r = 1; r < endedgrid().Rows(); ++r)
            kept << endedgrid().TextMatrix(r, 0);
        EXPECT_EQ(kept, c.kept);
    }
    loadendedgrid();
    ASSERT_EQ(endedgrid().Rows(), 4);
    EXPECT_EQ(endedgrid().TextMatrix(1, 0), QStringLiteral("d2"));
}

TEST_F(RefreshBook, AnItemEndedForTheFirstTimeIsRegisteredWithOneGavel)
{
    int row = addRecord(fromgrid(), {{"Item #", "555"}, {"ES", "0"}});
    curitem().itemnumber = QStringLiteral("555");
    curitem().ended = true;
    curitem().enddate = QStringLiteral("Jun-29-2005 18:30:00");
    EXPECT_TRUE(noteendeditem());
    ASSERT_EQ(endedgrid().Rows(), 2);
    EXPECT_EQ(endedgrid().rowTexts(1), (QStringList{"555", "Jun-29-2005"}));
    EXPECT_EQ(played, QStringList{"gavel"});

    // The merge marks it ended; the next refresh skips it silently.
    fromgrid().setText(row, QStringLiteral("ES"), QStringLiteral("3"));
    EXPECT_FALSE(noteendeditem());
    EXPECT_EQ(played, QStringList{"gavel"});
    EXPECT_EQ(endedgrid().Rows(), 2);
}

TEST_F(RefreshBook, ARelistedItemLeavesTheEndedListAndRunsAgain)
{
    endedgrid().AddItem({"777", "Jun-01-2005"});
    endedgrid().AddItem({"888", "Jun-02-2005"});
    const int a = addRecord(fromgrid(), {{"Item #", "777"}, {"ES", "3"}});
    const int b = addRecord(fromgrid(), {{"Item #", "777"}, {"ES", "1"}});
    curitem().itemnumber = QStringLiteral(" 777 ");
    curitem().ended = false;
    EXPECT_TRUE(noteendeditem());
    EXPECT_EQ(endedgrid().Rows(), 2);
    EXPECT_EQ(cell(fromgrid(), a, "ES"), QStringLiteral("0"));
    EXPECT_EQ(cell(fromgrid(), b, "ES"), QStringLiteral("0"));
    Grid saved;
    saved.LoadGrid(path("Ended.dat"));
    EXPECT_EQ(saved.Rows(), 2);
    EXPECT_EQ(saved.TextMatrix(1, 0), QStringLiteral("888"));

    QString blanks = QStringLiteral("   ");
    removefromended(blanks);
    EXPECT_EQ(blanks, QString());
    EXPECT_EQ(endedgrid().Rows(), 2);
}

TEST_F(RefreshBook, DamagedListsAreKeptAsideAndTheSellerTold)
{
    storekit::writeBytes(path("Ended.dat"), "garbage");
    storekit::writeBytes(path("storewin.dat"), "more garbage");
    test::ScriptedDialogHost host;
    host.expectMessage("Error Loading Ended Grid", test::containing("Ended.dat.damaged-"), MsgResult::Ok);
    host.expectMessage("Error Loading Store Winners", test::containing("storewin.dat.damaged-"), MsgResult::Ok);
    loadendedgrid();
    loadstorewin();
    EXPECT_EQ(endedgrid().Rows(), 1);
    EXPECT_EQ(endedgrid().TextMatrix(0, 1), QStringLiteral("Auction End"));
    EXPECT_EQ(newstorewinnersgrid().Rows(), 0);
    EXPECT_EQ(QDir(dataDir).entryList({"*.damaged-*"}).size(), 2);
}

TEST_F(RefreshBook, AnUnreadableEndedListIsKeptAsideSoTheNextSaveCannotReplaceIt)
{
    QDir().mkpath(path("Ended.dat") + QStringLiteral("/inside"));   // cannot be opened as a file
    {
        test::ScriptedDialogHost host;
        host.expectMessage("Error Loading Ended Grid", test::containing("Ended.dat.damaged-"), MsgResult::Ok);
        loadendedgrid();
    }
    curitem().itemnumber = QStringLiteral("1");
    curitem().ended = true;
    curitem().enddate = formatstatusdate(ebaydate()) + QStringLiteral(" 10:00:00");
    noteendeditem();
    cleanendedgrid();
    EXPECT_EQ(QDir(dataDir).entryList({"Ended.dat.damaged-*"}, QDir::Dirs).size(), 1);
    Grid saved;
    saved.LoadGrid(path("Ended.dat"));
    EXPECT_EQ(saved.TextMatrix(1, 0), QStringLiteral("1"));
}

TEST_F(RefreshBook, AnEndedListThatCannotBeReadForItsPermissionsIsLeftAsItIsAndNeverSavedOver)
{
    endedgrid().AddItem({QStringLiteral("777"), QStringLiteral("Mar-01-2005 10:00:00")});
    ASSERT_TRUE(saveendedgrid(nullptr));
    const QByteArray before = storekit::fileBytes(path("Ended.dat"));
    {
        const test::UnreadableFile unreadable(path("Ended.dat"));
        test::ScriptedDialogHost host;
        host.expectMessage("Error Loading Ended Grid", test::containing("Ended.dat could not be read: Permission denied."),
                           MsgResult::Ok);
        loadendedgrid();
        curitem().itemnumber = QStringLiteral("1");
        curitem().ended = true;
        curitem().enddate = formatstatusdate(ebaydate()) + QStringLiteral(" 10:00:00");
        noteendeditem();
        EXPECT_FALSE(saveendedgrid(nullptr));
    }
    EXPECT_EQ(QDir(dataDir).entryList({"Ended.dat*"}), QStringList{"Ended.dat"});
    EXPECT_EQ(storekit::fileBytes(path("Ended.dat")), before);
}

TEST_F(RefreshBook, ReserveStatusComesFromThePageTheRecordOrTheSetting)
{
    const int withReserve = addRecord(fromgrid(), {{"Item #", "1"}, {"Reserve Amount", "50"}, {"RS", "old"}});
    const int without = addRecord(fromgrid(), {{"Item #", "2"}, {"Current Bid", "30"}, {"RS", "old"}});
    int pageReads = 0;
    hooks().web.readitempage.fill([&](QString&) {
        ++pageReads;
        curitem().reserve = QStringLiteral("1");
        return true;
    });
    // The item just read: its bid, whether it ended, and the page's reserve, store, multi-quantity
    // and bid-count fields.
    const struct {
        const char* name;
        int row;
        int setting;
        const char* bid;
        bool ended;
        const char* reserve;
        const char* store;
        const char* dutch;
        const char* dutchbids;
        const char* expected;
        int reads;
    } cases[] = {
        {"a bid below the record's reserve", withReserve, 0, "40", false, "", "", "", "", "1", 0},
        {"a bid at the record's reserve", withReserve, 0, "50", false, "", "", "", "", "", 0},
        {"a store item has no reserve", withReserve, 0, "40", false, "", "1", "", "", "", 0},
        {"a multi-quantity item has no reserve", withReserve, 0, "40", false, "", "", "1", "", "", 0},
        {"what the page said wins", withReserve, 0, "60", false, "1", "", "", "", "1", 0},
        {"bids on several units mean no reserve", withReserve, 0, "40", false, "", "", "", "2", "", 0},
        {"the key row has none", 0, 2, "40", false, "", "", "", "", "", 0},
        {"never read: the row keeps its mark", without, 0, "40", true, "", "", "", "", "old", 0},
        {"read at the end: a running item keeps its mark", without, 1, "40", false, "", "", "", "", "old", 0},
        {"read at the end: an ended item with a bid is read", without, 1, "40", true, "", "", "", "", "1", 1},
        {"read on each bid: no new bid keeps the mark", without, 2, "30", false, "", "", "", "", "old", 0},
        {"read on each bid: a new bid is read", without, 2, "35", false, "", "", "", "", "1", 1},
        {"an unknown setting keeps the mark", without, 7, "40", true, "", "", "", "", "old", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        resetCurItem();
        curitem().bid = QString::fromUtf8(c.bid);
        curitem().ended = c.ended;
        curitem().reserve = QString::fromUtf8(c.reserve);
        curitem().store = QString::fromUtf8(c.store);
        curitem().dutch = QString::fromUtf8(c.dutch);
        curitem().dutchbids = QString::fromUtf8(c.dutchbids);
        settings().reservepriceinfo = static_cast<decltype(settings().reservepriceinfo)>(c.setting);
        pageReads = 0;
        QString item = QStringLiteral("1");
        int row = c.row;
        EXPECT_EQ(getreservestatus(item, row), QString::fromUtf8(c.expected));
        EXPECT_EQ(pageReads, c.reads);
    }
}

TEST_F(RefreshBook, ANewBidIsPaintedAndSounded)
{
    int row = addRecord(fromgrid(), {{"Current Bid", "5"}});
    bool changed = false;
    checknewbid(row, changed);
    EXPECT_TRUE(played.isEmpty());
    changed = true;
    checknewbid(row, changed);
    EXPECT_EQ(fromgrid().CellBackColor(row, fromgrid().ColIndex(QStringLiteral("Current Bid"))), QColor(200, 250, 200));
    EXPECT_EQ(played, QStringList{"bid"});
}

TEST_F(RefreshBook, StoreItemsUpdateTheirRunningRowOnly)
{
    addRecord(fromgrid(), {{"Item #", "42"}, {"ES", "3"}, {"Qty", "1"}});
    const int running = addRecord(fromgrid(), {{"Item #", "42"}, {"ES", "0"}, {"Qty", "1"}});
    curitem().itemnumber = QStringLiteral("42");
    curitem().quantity = QStringLiteral("7");
    curitem().startingbid = QStringLiteral("9.99");
    curitem().enddate = QStringLiteral("Jul-01-2005 10:00:00");
    EXPECT_FALSE(markstoreitem());
    EXPECT_EQ(cell(fromgrid(), running, "Qty"), QStringLiteral("7"));
    EXPECT_EQ(cell(fromgrid(), running, "Store"), QStringLiteral("1"));
    EXPECT_EQ(cell(fromgrid(), 1, "Qty"), QStringLiteral("1"));
    removeitemrows();
    ASSERT_EQ(fromgrid().Rows(), 2);
    EXPECT_EQ(cell(fromgrid(), 1, "ES"), QStringLiteral("3"));
    EXPECT_TRUE(markstoreitem());   // no running row left
}

TEST_F(RefreshBook, ARunningRowIsOneWhoseEndStateIsExactlyZero)
{
    const int almost = addRecord(fromgrid(), {{"Item #", "42"}, {"ES", "0.001"}, {"Qty", "1"}});
    curitem().itemnumber = QStringLiteral("42");
    curitem().quantity = QStringLiteral("7");
    EXPECT_FALSE(endedrowisrunning());
    EXPECT_TRUE(markstoreitem()) << "no running row of the item";
    EXPECT_EQ(cell(fromgrid(), almost, "Qty"), QStringLiteral("1"));

    const int running = addRecord(fromgrid(), {{"Item #", "42"}, {"ES", "0.00"}, {"Qty", "1"}});
    EXPECT_FALSE(markstoreitem());
    EXPECT_EQ(cell(fromgrid(), running, "Qty"), QStringLiteral("7"));
    EXPECT_EQ(cell(fromgrid(), almost, "Qty"), QStringLiteral("1"));
    removeitemrows();
    ASSERT_EQ(fromgrid().Rows(), 2);
    EXPECT_EQ(cell(fromgrid(), 1, "ES"), QStringLiteral("0.001"));
}

TEST_F(RefreshBook, SortAfterARefreshFollowsTheAutoSortMode)
{
    for (const char* end : {"Mar-05-2005 10:00:00", "Jan-20-2005 10:00:00", "Feb-01-2005 10:00:00"})
        addRecord(fromgrid(), {{"Auction End", end}, {"Item #", end}});
    const auto order = [] {
        QStringList months;
        for (int r = 1; r < fromgrid().Rows(); ++r)
            months << cell(fromgrid(), r, "Auction End").left(3);
        return months;
    };
    int groupSorts = 0;
    hooks().mainwindow.groupsort.fill([&] {
        ++groupSorts;
        EXPECT_EQ(g().groupsortorder, 1);
    });
    for (int mode : {3, 7}) {
        settings().autosortmode = static_cast<std::int16_t>(mode);
        autosortgrid();
        EXPECT_EQ(order(), (QStringList{"Mar", "Jan", "Feb"}));
    }
    settings().autosortmode = 1;
    autosortgrid();
    EXPECT_EQ(order(), (QStringList{"Jan", "Feb", "Mar"}));
    settings().autosortmode = 4;
    autosortgrid();
    EXPECT_EQ(order(), (QStringList{"Mar", "Feb", "Jan"}));
    EXPECT_EQ(cell(fromgrid(), 0, "Auction End"), QStringLiteral("Auction End"));

    g().groupsortorder = 2;
    settings().autosortmode = 0;
    autosortgrid();
    EXPECT_EQ(groupSorts, 1);
}

// Every file of \Data, folders included (a folder stands where a file must be replaced).
QHash<QString, QByteArray> dataEntries(const QString& dataDir)
{
    QHash<QString, QByteArray> entries;
    const QDir dir(dataDir);
    for (const QFileInfo& entry : dir.entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden)) {
        const QByteArray content = entry.isDir() ? QByteArray("<folder>") : storekit::fileBytes(entry.filePath());
        entries.insert(entry.fileName(), content);
    }
    return entries;
}

TEST_F(RefreshBook, AnUndoThatCannotMoveACopyIntoPlaceRestoresNoneOfThem)
{
    // Each copy stages whole; the one data file that cannot be replaced is the last, second or third
    // of the set, so the ones before it were already moved into place when it fails.
    for (const char* blocked : {"_inventory.dat", "Ended.dat", "storewin.dat"}) {
        SCOPED_TRACE(blocked);
        ASSERT_NO_FATAL_FAILURE(storeAfterARefresh());
        QFile::remove(path(blocked));
        ASSERT_TRUE(QDir().mkpath(path(blocked)));
        const QHash<QString, QByteArray> before = dataEntries(dataDir);

        test::ScriptedDialogHost host;
        host.expectMessage("Confirm Undo Refresh", test::TextMatch(), MsgResult::Yes);
        host.expectMessage("Error Undoing Refresh",
                           test::containing(QStringLiteral("%1").arg(QString::fromUtf8(blocked))), MsgResult::Ok);
        showFailures(undorefresh(askUndoRefresh));

        EXPECT_TRUE(dataEntries(dataDir) == before) << "every file of \\Data as it was, none added";
        EXPECT_EQ(cell(fromgrid(), 1, "Item #"), QStringLiteral("after"));
    }
}

TEST_F(RefreshBook, AnUndoWhoseRenamesCannotReachTheDiskRestoresNoneOfThem)
{
    ASSERT_NO_FATAL_FAILURE(storeAfterARefresh());
    const QHash<QString, QByteArray> before = dataEntries(dataDir);
    // The folder sync that follows the renames fails: it is the one made while the replaced files
    // are still kept beside their new content. (The journal that records the undo is then written.)
    bool failed = false;
    setSaveStepFailureForTests([this, &failed](SaveStep step) {
        const bool renamed = !QDir(dataDir).entryList({QStringLiteral("*.txn-old")}, QDir::Files).isEmpty();
        if (step != SaveStep::SyncFolder || !renamed || failed)
            return 0;
        failed = true;
        return EIO;
    });

    test::ScriptedDialogHost host;
    host.expectMessage("Confirm Undo Refresh", test::TextMatch(), MsgResult::Yes);
    host.expectMessage("Error Undoing Refresh", test::TextMatch(), MsgResult::Ok);
    showFailures(undorefresh(askUndoRefresh));
    setSaveStepFailureForTests({});

    EXPECT_TRUE(dataEntries(dataDir) == before) << "every file of \\Data as it was, none added";
    EXPECT_EQ(cell(fromgrid(), 1, "Item #"), QStringLiteral("after"));
}

TEST_F(RefreshBook, ABackupThatCannotMoveACopyIntoPlaceKeepsThePreviousSetWhole)
{
    for (const char* blocked : {"undoinv.dat", "undoended.dat", "undostorewin.dat"}) {
        SCOPED_TRACE(blocked);
        freshEmptyStore(dataDir);
        writeTable(folderfilepath(QStringLiteral("ST-Current & Recent")), {"current"});
        for (const char* file : {"_inventory.dat", "Ended.dat", "storewin.dat"})
            writeTable(path(file), {"now"});
        for (const char* copy : {"undocurrent.dat", "undoinv.dat", "undoended.dat", "undostorewin.dat"})
            writeTable(path(copy), {"previous refresh"});
        QFile::remove(path(blocked));
        ASSERT_TRUE(QDir().mkpath(path(blocked)));
        const QHash<QString, QByteArray> before = dataEntries(dataDir);

        test::ScriptedDialogHost host;
        host.expectMessage("Error Backing Up Data", test::containing("previous refresh were kept"), MsgResult::Ok);
        backupbeforerefresh();

        EXPECT_TRUE(dataEntries(dataDir) == before) << "every file of \\Data as it was, none added";
    }
}

// An earlier version staged undo sets as "<file>.staged" and kept replaced files as
// "<file>.previous"; stopped meanwhile, it left them. They block nothing, leak into nothing, and the
// start-up removes them.
TEST_F(RefreshBook, StagedFilesLeftByAnEarlierStopNeitherBlockNorLeakIntoAnUndo)
{
    const QString current = folderfilepath(QStringLiteral("ST-Current & Recent"));
    g().currentfolderkey = QStringLiteral("ST-Current & Recent");
    addRecord(fromgrid(), {{"Item #", "before"}, {"Key", "1"}});
    ASSERT_TRUE(savefolder(g().currentfolderkey));
    // A stop during an earlier backup left a staged copy behind, read-only, holding something else.
    storekit::writeBytes(path("undocurrent.dat.staged"), "left over");
    QFile::setPermissions(path("undocurrent.dat.staged"), QFileDevice::ReadOwner);
    storekit::writeBytes(current + QStringLiteral(".staged"), "left over too");
    storekit::writeBytes(path("Ended.dat.previous"), "kept by a stopped undo");
    backupbeforerefresh();
    EXPECT_EQ(storekit::fileBytes(path("undocurrent.dat")), storekit::fileBytes(current));

    fromgrid().setText(1, QStringLiteral("Item #"), QStringLiteral("after"));
    ASSERT_TRUE(savefolder(g().currentfolderkey));
    test::ScriptedDialogHost host;
    host.expectMessage("Confirm Undo Refresh", test::TextMatch(), MsgResult::Yes);
    host.expectMessage("Refresh Undone", "Current & Recent Data Restored", MsgResult::Ok);
    showFailures(undorefresh(askUndoRefresh));
    EXPECT_EQ(cell(fromgrid(), 1, "Item #"), QStringLiteral("before"));

    removeleftoverundofiles();
    for (const char* left : {"undocurrent.dat.staged", "Ended.dat.previous"})
        EXPECT_FALSE(QFile::exists(path(left))) << left;
    EXPECT_FALSE(QFile::exists(current + QStringLiteral(".staged")));
    EXPECT_EQ(cell(*storekit::readFolderFile(current), 1, "Item #"), QStringLiteral("before"));
}

// A data file may be a symbolic link to where the seller keeps it (another disk): its undo copy
// holds what the file held at the refresh, not a name of the link that follows every later save.
TEST_F(RefreshBook, TheUndoCopyOfALinkedDataFileKeepsWhatTheFileHeldThroughASaveAfter)
{
    const QString current = folderfilepath(QStringLiteral("ST-Current & Recent"));
    const QString elsewhere = g().apppath + QStringLiteral("/Elsewhere/");
    ASSERT_TRUE(QDir().mkpath(elsewhere));
    writeTable(elsewhere + QStringLiteral("current.dat"), {"before the refresh"});
    QFile::remove(current);
    ASSERT_TRUE(QFile::link(elsewhere + QStringLiteral("current.dat"), current));
    const QByteArray before = storekit::fileBytes(current);

    ASSERT_TRUE(backupbeforerefresh());
    writeTable(current, {"after the refresh"});
    ASSERT_TRUE(QFileInfo(current).isSymLink()) << "a save keeps the link";

    EXPECT_EQ(storekit::fileBytes(path("undocurrent.dat")), before);
    EXPECT_FALSE(QFileInfo(path("undocurrent.dat")).isSymLink());
}

// ---- power cuts ---------------------------------------------------------------------------------

// A power cut while the undo copies are made again leaves the previous set or the new one, whole,
// and nothing staged: never some copies of each (an undo would put back the seller's records of two
// different moments). The cut falls just after the "commit" journal was renamed into place, before
// its save synced \Data: its name reached the disk, and of the copies staged as second names the
// first did, the others did not.
TEST_F(RefreshBook, APowerCutWhileTheUndoCopiesAreMadeAgainLeavesOneWholeSet)
{
    const QString current = folderfilepath(QStringLiteral("ST-Current & Recent"));
    const auto writeData = [&](const QString& when) {
        writeTable(current, {when});
        for (const char* file : {"_inventory.dat", "Ended.dat", "storewin.dat"})
            writeTable(path(file), {when});
    };
    const auto undoSet = [&] {
        QList<QByteArray> set;
        for (const char* copy : {"undocurrent.dat", "undoinv.dat", "undoended.dat", "undostorewin.dat"})
            set.append(storekit::fileBytes(path(copy)));
        return set;
    };
    writeData(QStringLiteral("before the last refresh"));
    ASSERT_TRUE(backupbeforerefresh());
    const QList<QByteArray> previous = undoSet();
    writeData(QStringLiteral("before this refresh"));

    const DataFolderSyncs syncs(dataDir);
    std::optional<QHash<QString, QByteArray>> disk;
    bool committed = false;
    setCommitProbe([&committed](CommitStep step, int) { committed = committed || step == CommitStep::CommitPoint; });
    setSaveStepFailureForTests([&](SaveStep step) {
        if (committed && step == SaveStep::SyncFolder && !disk)
            disk = syncs.disk([](const QString& name) {
                return name == QLatin1String("store.journal") || name == QLatin1String("undocurrent.dat.txn-new");
            });
        return 0;
    });
    const bool made = backupbeforerefresh();
    setCommitProbe({});
    setSaveStepFailureForTests({});
    ASSERT_TRUE(made);
    ASSERT_TRUE(disk.has_value());
    const QList<QByteArray> next = undoSet();
    ASSERT_NE(next, previous);

    ASSERT_NO_FATAL_FAILURE(syncs.putInPlace(*disk));
    recoverStoreTransaction();
    const QList<QByteArray> recovered = undoSet();
    EXPECT_TRUE(recovered == previous || recovered == next)
        << "undo copies after the start: " << QByteArray(recovered.join("|")).replace('\n', ' ').toStdString();
    const QStringList left = QDir(dataDir).entryList({QStringLiteral("*.txn-*"), QStringLiteral("store.journal")}, QDir::Files);
    EXPECT_TRUE(left.isEmpty()) << left.join(QLatin1Char(' ')).toStdString();
}

} // namespace
} // namespace bm
