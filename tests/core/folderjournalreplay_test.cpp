// A start's replay of the journal: in memory, over copies of the data folder, and journals that do not fit.

#include "folderjournalkit.h"

#include "core/foldertree.h"
#include "core/refreshbook.h"
#include "core/statustable.h"
#include "core/windowstate.h"
#include "dialogs/failurebox.h"

namespace bm::folderjournal_test {
namespace {

// A start after a move reads the folder that lost records; the folder that gained them (rows added
// at its end, which fit any file of its columns) is read by its first load. So its file, damaged in
// place behind the program's back, is found by that load, which keeps the moved records waiting.
TEST_F(FolderJournal, AStartAfterAMoveReadsOnlyTheShownFolderAndTheTargetsLoadKeepsItsRows)
{
    const QStringList paidKeys = writePaid(400);
    moveToPaid({2, 6});
    const QByteArray current = serializeTable(fromgrid());
    const QString paidPath = fjRawPath(kPaid);
    const QByteArray paid = fileBytes(paidPath);
    fjForget();

    // Its last line spoilt in place: same file, size and time written, so the journal's parts still
    // name it by its stamp.
    spoilKeepingStamp(paidPath);
    const QByteArray spoilt = fileBytes(paidPath);

    {
        test::ScriptedDialogHost quiet;   // nothing to tell: the shown folder's part fits it
        EXPECT_EQ(recoverFolderJournal().files.size(), 2);
        ASSERT_TRUE(loadfolder(kCurrent));
    }
    EXPECT_EQ(serializeTable(fromgrid()), current);
    {
        test::ScriptedDialogHost host;
        host.expectMessage("Error Loading Data :(", test::containing("kept in the change journal"), MsgResult::Ok);
        EXPECT_FALSE(loadtogrid(kPaid));
    }
    EXPECT_EQ(fileBytes(paidPath), spoilt) << "not put aside, nor started empty";
    EXPECT_THROW(checkpointFolderFiles(), TableFileError);
    EXPECT_EQ(fileBytes(fjRawPath(kCurrent)), current) << "the folder that can be checkpointed is";
    ASSERT_TRUE(QFileInfo::exists(folderJournalPath())) << "the moved records wait for their folder";

    // Its file put back whole (another file by its stamp, the same by its content): the next start
    // finds the moved records for it.
    writeBytes(paidPath, paid);
    fjForget();
    recoverFolderJournal();
    ASSERT_TRUE(loadtogrid(kPaid));
    EXPECT_EQ(columnTexts(togrid(), "Key"), paidKeys + QStringList({"2", "6"}));
}

// A start after a crash in a move names and counts the folders (the status table's look for
// statuses sharing a file, the tidying of leftover undo files, the folder tree) without writing
// one: the checkpoint waits for the seller's first idle moment, and each folder's count holds the
// rows the journal adds to it or removes, also after a move of this run.
TEST_F(FolderJournal, AStartCountsTheJournalsRowsInTheFolderTreeAndWritesNoFolder)
{
    writePaid(400);
    moveToPaid({2, 6});
    fjForget();
    // The seller's statuses: the default ones and "Paid".
    Grid table;
    table.setCols(static_cast<int>(defaultStatusTableRows().front().size()));
    table.setRows(0);
    for (const QStringList& row : defaultStatusTableRows())
        table.AddItem(row);
    QStringList paidRow = defaultStatusTableRows().back();
    paidRow[1] = statusnameofkey(kPaid);
    table.AddItem(paidRow);
    saveTableFile(statustablepath(), table);
    const FileStamp current = fileStamp(fjRawPath(kCurrent));
    const FileStamp paid = fileStamp(fjRawPath(kPaid));
    const auto counted = [](const QString& key) { return windowstate().tree.caption(key); };
    {
        test::ScriptedDialogHost quiet;
        recoverFolderJournal();
        inittreeview();
        initformletters();
        removeleftoverundofiles();
        ASSERT_TRUE(loadfolder(kCurrent));
        refreshfoldernodes();
    }
    EXPECT_EQ(fileStamp(fjRawPath(kCurrent)), current);
    EXPECT_EQ(fileStamp(fjRawPath(kPaid)), paid);
    EXPECT_EQ(counted(kCurrent), nodecaption(kCurrent, kRecords - 2));
    EXPECT_EQ(counted(kPaid), nodecaption(kPaid, 402));

    moveToPaid({3});
    refreshfoldernodes();
    EXPECT_EQ(counted(kCurrent), nodecaption(kCurrent, kRecords - 3));
    EXPECT_EQ(counted(kPaid), nodecaption(kPaid, 403));
    checkpointFolderFiles();
    ASSERT_FALSE(QFileInfo::exists(folderJournalPath()));
    refreshfoldernodes();
    EXPECT_EQ(counted(kCurrent), nodecaption(kCurrent, kRecords - 3));
    EXPECT_EQ(counted(kPaid), nodecaption(kPaid, 403));
}

TEST_F(FolderJournal, AStartReplaysInMemoryAndAStopBeforeTheCheckpointLosesNothing)
{
    const QByteArray file = fileBytes(fjRawPath(kCurrent));
    fromgrid().setText(3, QStringLiteral("Status"), QStringLiteral("first"));
    fromgrid().removeRows({5});
    ASSERT_TRUE(savefolder(kCurrent));
    const QByteArray first = serializeTable(fromgrid());

    // A start: the folder is shown with its change, and its file is not written.
    fjForget();
    ASSERT_EQ(recoverFolderJournal().files, QStringList{fjRawPath(kCurrent)});
    ASSERT_TRUE(loadfolder(kCurrent));
    EXPECT_EQ(serializeTable(fromgrid()), first);
    EXPECT_EQ(fileBytes(fjRawPath(kCurrent)), file);
    EXPECT_TRUE(folderFileHasJournal(fjRawPath(kCurrent)));

    // A change saved after the start follows the replayed ones in the same journal.
    addRecord(fromgrid(), {{"Key", "90"}, {"Item #", "item90"}});
    ASSERT_TRUE(savefolder(kCurrent));
    const QByteArray second = serializeTable(fromgrid());
    EXPECT_EQ(fjEntries(), 2);

    // Stopped again before the checkpoint: the next start still finds both changes.
    fjForget();
    recoverFolderJournal();
    ASSERT_TRUE(loadfolder(kCurrent));
    EXPECT_EQ(serializeTable(fromgrid()), second);
    // A reader from outside the store finds the file up to date.
    EXPECT_EQ(fileBytes(folderfilepath(kCurrent)), second);
    EXPECT_FALSE(QFileInfo::exists(folderJournalPath()));
}

TEST_F(FolderJournal, AReplayFindsTheLastRecordsOfTheFileWhenRecordsWereBothRemovedAndAdded)
{
    // The rows a replay counts live reach past the file's end by the rows the journal adds; a record
    // near the file's end is found among them only if both are counted right.
    const QByteArray file = fileBytes(fjRawPath(kCurrent));
    for (const int adds : {1, 3, 8}) {
        for (int fromEnd = 1; fromEnd <= 8; ++fromEnd) {
            SCOPED_TRACE(std::to_string(adds) + " added, record " + std::to_string(fromEnd) + " from the end edited");
            fjForget();
            QFile::remove(folderJournalPath());
            writeBytes(fjRawPath(kCurrent), file);
            ASSERT_TRUE(loadfolder(kCurrent));
            Grid& grid = fromgrid();
            grid.removeRows({2});
            grid.setText(grid.Rows() - fromEnd, QStringLiteral("Status"), QStringLiteral("edited"));
            for (int i = 0; i < adds; ++i)
                addRecord(grid, {{"Key", QByteArray::number(500 + i).constData()}});
            const QByteArray whole = serializeTable(grid);
            const int before = appends;
            ASSERT_TRUE(savefolder(kCurrent));
            ASSERT_EQ(appends - before, 1);

            fjForget();
            ASSERT_EQ(recoverFolderJournal().files, QStringList{fjRawPath(kCurrent)});
            ASSERT_TRUE(loadfolder(kCurrent));
            EXPECT_EQ(serializeTable(fromgrid()), whole) << "replayed";
            checkpointFolderFiles();
            EXPECT_EQ(fileBytes(fjRawPath(kCurrent)), whole) << "replayed and checkpointed";
        }
    }
}

// The shown folder's file of `rows` sold records, each with notes `notesLength` long: changes to
// thousands of its rows stay within a quarter of the file, so they are replayed, not checkpointed.
void writeLongRecords(int rows, int notesLength)
{
    Grid big;
    writeDefaultKeyRow(big);
    const QByteArray notes(notesLength, 'n');
    for (int i = 1; i <= rows; ++i) {
        const QByteArray n = QByteArray::number(i);
        addRecord(big, {{"Key", n.constData()}, {"Item #", ("item" + n).constData()}, {"Status", "Sold"},
                        {"Item Notes", notes.constData()}});
    }
    saveTableFile(fjRawPath(kCurrent), big);
}

// A start on the shown folder's journal shows the folder as `whole`, and its checkpoint writes it.
// (Compared as one truth value: a difference of a 3 MB text is no help printed.)
void expectReplayedAndCheckpointedAs(const QByteArray& whole)
{
    fjForget();
    recoverFolderJournal();
    ASSERT_TRUE(loadfolder(kCurrent));
    EXPECT_TRUE(serializeTable(fromgrid()) == whole) << "replayed as the grid saved it";
    checkpointFolderFiles();
    EXPECT_TRUE(fileBytes(fjRawPath(kCurrent)) == whole) << "checkpointed as a whole save writes it";
}

TEST_F(FolderJournal, ALargeFolderReplaysThousandsOfChangesOverSeveralEntriesAsTheGridSavedThem)
{
    // Thousands of rows and thousands of changes of every kind over several entries; the rows are
    // long so that the changes stay within a quarter of the file and are replayed, not checkpointed.
    constexpr int kRows = 8000;
    writeLongRecords(kRows, 400);
    ASSERT_TRUE(loadfolder(kCurrent));
    appends = 0;
    Grid& grid = fromgrid();
    // Three saves: removals spread over the file; edits and records added; edits again (some of the
    // same rows, now elsewhere) and removals among the last rows.
    std::vector<int> going;
    for (int r = 5; r < grid.Rows(); r += 5)
        going.push_back(r);
    grid.removeRows(going);
    ASSERT_TRUE(savefolder(kCurrent));
    for (int r = 3; r < grid.Rows(); r += 9)
        grid.setText(r, QStringLiteral("Status"), QStringLiteral("first\tedit"));
    for (int i = 0; i < 50; ++i)
        addRecord(grid, {{"Key", QByteArray::number(kRows + 1 + i).constData()}, {"Status", "added"}});
    ASSERT_TRUE(savefolder(kCurrent));
    for (int r = 3; r < grid.Rows(); r += 15)
        grid.setText(r, QStringLiteral("Status"), QStringLiteral("second"));
    going.clear();
    for (int r = grid.Rows() - 400; r < grid.Rows(); r += 2)
        going.push_back(r);
    grid.removeRows(going);
    ASSERT_TRUE(savefolder(kCurrent));
    ASSERT_EQ(appends, 3) << "each save journaled, none checkpointed";
    const QByteArray whole = serializeTable(grid);

    expectReplayedAndCheckpointedAs(whole);
}

// Many records removed at once in no order (some named twice, some outside the folder), after some
// of them were edited: the journal's entry, replayed by a start, and its checkpoint give the file a
// whole save writes.
TEST_F(FolderJournal, ManyRecordsRemovedAtOnceInNoOrderReplayAsTheGridSavedThem)
{
    constexpr int kRows = 3000;
    writeLongRecords(kRows, 300);
    ASSERT_TRUE(loadfolder(kCurrent));
    appends = 0;
    Grid& grid = fromgrid();
    std::vector<int> going = {-1, kRows + 1, kRows + 5};
    for (int i = 0; i < 400; ++i)
        going.push_back(1 + i * 1031 % kRows);
    going.insert(going.end(), {17, 17, kRows, 1});
    ASSERT_GE(going.size(), static_cast<size_t>(grid.Rows()) / 16) << "as many as take the way of many";
    for (int r : {17, 18, 1032, 2999})
        grid.setText(r, QStringLiteral("Status"), QStringLiteral("edited\tfirst"));
    grid.removeRows(going);
    ASSERT_TRUE(savefolder(kCurrent));
    ASSERT_EQ(appends, 1) << "journaled, not saved whole";
    const QByteArray whole = serializeTable(grid);

    expectReplayedAndCheckpointedAs(whole);
}

TEST_F(FolderJournal, PartsACheckpointTookInAreNeverAppliedAgain)
{
    fromgrid().setText(1, QStringLiteral("Status"), QStringLiteral("edited"));
    fromgrid().removeRows({3});
    addRecord(fromgrid(), {{"Key", "50"}});
    ASSERT_TRUE(savefolder(kCurrent));
    // The journal as the checkpoint leaves it just before it is removed.
    QByteArray journal;
    setFolderJournalProbe([&journal](JournalStep step) {
        if (step == JournalStep::Remove)
            journal = fileBytes(folderJournalPath());
    });
    checkpointFolderFiles();
    const QByteArray checkpointed = fileBytes(fjRawPath(kCurrent));
    ASSERT_EQ(checkpointed, serializeTable(fromgrid()));

    // Stopped between the checkpoint's rename and the journal's removal.
    ASSERT_FALSE(journal.isEmpty());
    writeBytes(folderJournalPath(), journal);
    fjForget();
    const FolderJournalRecovery recovery = recoverFolderJournal();
    EXPECT_TRUE(recovery.files.isEmpty());
    EXPECT_EQ(fileBytes(fjRawPath(kCurrent)), checkpointed) << "the record added once, the removed one gone once";
    EXPECT_FALSE(QFileInfo::exists(folderJournalPath()));
}

// The refresh's undo puts back the folder file its undo copy names, the very file (its second name)
// that the refresh's journaled saves extended. A stop before the journal goes (another folder's parts
// keep it) must not replay those saves onto the file put back: the seller would find the refresh's
// changes again after taking them back.
TEST_F(FolderJournal, AStopAfterARefreshIsUndoneNeverReplaysTheRefreshOntoTheFilePutBack)
{
    QByteArray beforeRefresh;
    ASSERT_NO_FATAL_FAILURE(refreshSavedByTheJournal(beforeRefresh));

    {
        test::ScriptedDialogHost host;
        host.expectMessage("Confirm Undo Refresh", test::TextMatch(), MsgResult::Yes);
        host.expectMessage("Refresh Undone", test::TextMatch(), MsgResult::Ok);
        showFailures(undorefresh(askUndoRefresh));
    }
    ASSERT_EQ(fileBytes(fjRawPath(kCurrent)), beforeRefresh);
    ASSERT_TRUE(QFileInfo::exists(folderJournalPath())) << "the other folder's parts wait in it";

    // Killed (or the power cut) before the idle checkpoint; the next start.
    fjForget();
    fromgrid().setRows(1);
    recoverFolderJournal();
    ASSERT_TRUE(loadfolder(kCurrent));
    EXPECT_EQ(columnTexts(fromgrid(), "Current Bid").count(QStringLiteral("99.99")), 0) << "the undone refresh came back";
    EXPECT_TRUE(serializeTable(fromgrid()) == beforeRefresh);
    checkpointFolderFiles();
    EXPECT_TRUE(fileBytes(fjRawPath(kCurrent)) == beforeRefresh);
}

// A power cut at any step of the refresh's undo (the checkpoint of the folder, the marker that ends
// its parts, the undo copy put back) leaves the folder as the refresh left it or as the undo put it
// back, never the refresh's saves applied to the file put back; and the other folder's saves count.
TEST_F(FolderJournal, APowerCutAtAnyStepOfARefreshsUndoLeavesTheRefreshOrItsUndoWhole)
{
    QByteArray beforeRefresh;
    ASSERT_NO_FATAL_FAILURE(refreshSavedByTheJournal(beforeRefresh));
    const QByteArray refreshed = serializeTable(fromgrid());

    const QString data = g().apppath + QStringLiteral("/Data");
    std::vector<QHash<QString, QByteArray>> disks;
    {
        const storekit::DataFolderSyncs syncs(data);
        // At each step of every save: the names changed since \Data was last synced all kept, or none.
        const auto cut = [&] {
            disks.push_back(syncs.disk([](const QString&) { return true; }));
            disks.push_back(syncs.disk([](const QString&) { return false; }));
        };
        setSaveStepFailureForTests([&cut](SaveStep) {
            cut();
            return 0;
        });
        test::ScriptedDialogHost host;
        host.expectMessage("Confirm Undo Refresh", test::TextMatch(), MsgResult::Yes);
        host.expectMessage("Refresh Undone", test::TextMatch(), MsgResult::Ok);
        showFailures(undorefresh(askUndoRefresh));
        setSaveStepFailureForTests({});
        cut();
    }
    ASSERT_EQ(fileBytes(fjRawPath(kCurrent)), beforeRefresh);
    ASSERT_GT(disks.size(), 2u);

    for (size_t i = 0; i < disks.size(); ++i) {
        SCOPED_TRACE("cut " + std::to_string(i));
        ASSERT_NO_FATAL_FAILURE(storekit::DataFolderSyncs(data).putInPlace(disks[i]));
        fjForget();
        fromgrid().setRows(1);
        togrid().setRows(1);
        recoverStoreTransaction();
        recoverFolderJournal();
        ASSERT_TRUE(loadfolder(kCurrent));
        // Past the commit point (the store's journal in place) the undo is finished by the start.
        const bool undone = i + 1 == disks.size() || disks[i].contains(QStringLiteral("store.journal"));
        const QByteArray current = serializeTable(fromgrid());
        if (undone)
            EXPECT_TRUE(current == beforeRefresh) << "the undone refresh came back";
        else
            EXPECT_TRUE(current == refreshed || current == beforeRefresh)
                << "neither the refresh nor its undo: " << QByteArray(current).replace('\n', ' ').toStdString();
        ASSERT_TRUE(loadtogrid(kPaid));
        EXPECT_TRUE(columnTexts(togrid(), "Key").contains(QStringLiteral("5"))) << "the move to \"Paid\" was lost";
        checkpointFolderFiles();
        EXPECT_TRUE(fileBytes(fjRawPath(kCurrent)) == current);
    }
}

// Records moved from a large folder into a small one: the small folder's part outgrows its share and
// is written into its file at once, while the large folder's part keeps the journal. Taking those
// records out again (deleted, or moved on to another small folder) writes the small folder whole,
// back to the very bytes its part extended. A stop before the journal goes must not add them to it
// a second time.
TEST_F(FolderJournal, AStopAfterAWholeWriteBackToTheBytesACheckpointExtendedNeverReplaysItsParts)
{
    const QString completed = QStringLiteral("ST-Completed");
    for (const bool movedOn : {false, true}) {
        SCOPED_TRACE(movedOn ? "moved on" : "deleted");
        storekit::freshRecordStore();
        g().currentfolderkey = kCurrent;
        setFolderJournalMinimumForTests(-1);
        writeLongRecords(3000, 300);
        ASSERT_TRUE(loadfolder(kCurrent));
        writePaid();
        const QString paid = fjRawPath(kPaid);
        const QByteArray paidBefore = fileBytes(paid);
        std::vector<int> moved;
        for (int r = 1; r <= 600; ++r)
            moved.push_back(r);
        moveToPaid(moved);
        ASSERT_TRUE(folderFileHasJournal(fjRawPath(kCurrent)));
        ASSERT_FALSE(folderFileHasJournal(paid)) << "its part was written into its file at once";

        Grid& grid = movedOn ? fromgrid() : togrid();
        if (movedOn) {
            g().currentfolderkey = kPaid;
            ASSERT_TRUE(loadfolder(kPaid));
        } else {
            ASSERT_TRUE(loadtogrid(kPaid));
        }
        std::vector<int> gone;
        for (int r = 1; r < grid.Rows(); ++r)
            if (!grid.TextMatrix(r, grid.ColIndex(QStringLiteral("Key"))).startsWith(QLatin1Char('p')))
                gone.push_back(r);
        ASSERT_EQ(gone.size(), moved.size());
        if (movedOn) {
            grid.setSelectedRows(gone);
            test::ScriptedDialogHost host;
            host.expectMessage("Confirm Status Update", test::TextMatch(), MsgResult::Yes);
            EXPECT_FALSE(updateselectedstatus(completed, askStatusUpdate));
        } else {
            grid.removeRows(gone);
            ASSERT_TRUE(savetogrid(kPaid));
        }
        ASSERT_TRUE(fileBytes(paid) == paidBefore);
        ASSERT_TRUE(QFileInfo::exists(folderJournalPath())) << "the large folder's part waits in it";

        // Killed (or the power cut) before the idle checkpoint; the next start.
        fjForget();
        fromgrid().setRows(1);
        togrid().setRows(1);
        g().currentfolderkey = kCurrent;
        recoverFolderJournal();
        ASSERT_TRUE(loadtogrid(kPaid));
        EXPECT_EQ(togrid().Rows(), kRecords + 1) << "the records taken out came back";
        checkpointFolderFiles();
        EXPECT_TRUE(fileBytes(paid) == paidBefore);
    }
}

// A copy of the data folder (a backup tool, a move to another computer) gives every file a new inode
// and time; the journal's parts still extend those files by their content.
TEST_F(FolderJournal, ADataFolderCopiedWithAPendingJournalReplaysItWholeOnTheCopy)
{
    const QStringList paidKeys = writePaid(3);
    fromgrid().setText(4, QStringLiteral("Status"), QStringLiteral("edited before the copy"));
    ASSERT_TRUE(savefolder(kCurrent));
    moveToPaid({2, 6});
    const QByteArray current = serializeTable(fromgrid());
    // One folder checkpointed, the other still waiting in the journal (a checkpoint's marker passed).
    checkpointFolderFile(fjRawPath(kPaid));
    ASSERT_TRUE(QFileInfo::exists(folderJournalPath()));

    const QString copy = test::dataHome() + QStringLiteral("/copied");
    QDir().mkpath(copy + QStringLiteral("/Data"));
    for (const QString& name : QDir(g().apppath + QStringLiteral("/Data")).entryList(QDir::Files))
        writeBytes(copy + QStringLiteral("/Data/") + name, fileBytes(g().apppath + QStringLiteral("/Data/") + name));
    fjForget();
    g().apppath = copy;
    resetRecordGrids();
    writeDefaultKeyRow(fromgrid());
    fromgrid().setFixedRows(1);

    ASSERT_EQ(recoverFolderJournal().files, QStringList{fjRawPath(kCurrent)});
    ASSERT_TRUE(loadfolder(kCurrent));
    EXPECT_EQ(serializeTable(fromgrid()), current);
    EXPECT_EQ(cell(fromgrid(), 3, "Status"), QStringLiteral("edited before the copy"));
    // Every record once: the moved ones in "Paid" only, and "Paid" not given them a second time.
    checkpointFolderFiles();
    EXPECT_EQ(columnTexts(*storekit::readFolderFile(fjRawPath(kPaid)), "Key"), paidKeys + QStringList({"2", "6"}));
    EXPECT_FALSE(columnTexts(*storekit::readFolderFile(fjRawPath(kCurrent)), "Key").contains(QStringLiteral("6")));
    EXPECT_EQ(storekit::readFolderFile(fjRawPath(kCurrent))->Rows() + storekit::readFolderFile(fjRawPath(kPaid))->Rows(),
              2 + kRecords + 3);
}

TEST_F(FolderJournal, AJournalThatExtendsAnotherFileThanTheFolderHoldsIsKeptAsideAndSaid)
{
    fromgrid().setText(4, QStringLiteral("Status"), QStringLiteral("saved to the journal"));
    ASSERT_TRUE(savefolder(kCurrent));
    // The folder file replaced by other means behind the program's back (an older copy put back by
    // hand): the journal's rows no longer extend it, whatever their keys say.
    const std::unique_ptr<Grid> other = storekit::readFolderFile(fjRawPath(kCurrent));
    other->setText(9, QStringLiteral("Status"), QStringLiteral("another file"));
    saveTableFile(fjRawPath(kCurrent), *other);
    const QByteArray file = fileBytes(fjRawPath(kCurrent));
    const QByteArray journal = fileBytes(folderJournalPath());
    fjForget();

    FolderJournalRecovery recovery;
    {
        test::ScriptedDialogHost host;
        recovery = recoverFolderJournal();
    }
    ASSERT_EQ(recovery.told.size(), 1u);
    EXPECT_EQ(recovery.told[0].title, QStringLiteral("Error Loading Data :("));
    EXPECT_TRUE(recovery.told[0].text.contains(QStringLiteral("do not fit"))) << recovery.told[0].text.toStdString();
    EXPECT_TRUE(recovery.files.isEmpty());
    EXPECT_EQ(fileBytes(fjRawPath(kCurrent)), file) << "no folder changed";
    EXPECT_FALSE(QFileInfo::exists(folderJournalPath()));
    ASSERT_FALSE(recovery.keptAs.isEmpty());
    EXPECT_EQ(fileBytes(recovery.keptAs), journal);
}

// A journal left by the version that named each part's file by its stamp (device, inode, size,
// time written) is still replayed, and written into its files at once.
TEST_F(FolderJournal, AJournalOfTheVersionThatNamedFilesByTheirStampIsStillReplayed)
{
    fromgrid().setText(4, QStringLiteral("Status"), QStringLiteral("saved by the older version"));
    ASSERT_TRUE(savefolder(kCurrent));
    const QByteArray expected = serializeTable(fromgrid());
    const QByteArray journal = fileBytes(folderJournalPath());
    const qsizetype headEnd = journal.indexOf('\n');
    QByteArray payload = journal.mid(headEnd + 1, journal.size() - headEnd - 2);
    const qsizetype partEnd = payload.indexOf('\n');
    QList<QByteArray> part = payload.left(partEnd).split('\t');
    // "F", the file, its digest and stamp, the columns, the key column, the rows' bytes: the older
    // version had no digest.
    ASSERT_EQ(part.size(), 10);
    ASSERT_EQ(part[2], sha256hex(fileBytes(fjRawPath(kCurrent))));
    part.removeAt(2);
    payload = part.join('\t') + payload.mid(partEnd);
    writeBytes(folderJournalPath(),
               "BMCHG\t1\t" + QByteArray::number(payload.size()) + '\t' + sha256hex(payload) + '\n' + payload + '\n');
    fjForget();

    EXPECT_EQ(recoverFolderJournal().files, QStringList{fjRawPath(kCurrent)});
    EXPECT_EQ(fileBytes(fjRawPath(kCurrent)), expected);
    EXPECT_FALSE(QFileInfo::exists(folderJournalPath()));
}

} // namespace
} // namespace bm::folderjournal_test
