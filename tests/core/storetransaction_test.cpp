#include "core/storetransaction.h"

#include "core/folderstore.h"
#include "core/globals.h"
#include "core/recordgrids.h"
#include "platform/eventloop.h"
#include "platform/grid.h"
#include "platform/ownthread.h"
#include "platform/savefile.h"
#include "platform/tablefile.h"
#include "storekit.h"
#include "support/filesizelimit.h"
#include "support/scripteddialoghost.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSignalSpy>

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <functional>
#include <map>
#include <optional>
#include <random>
#include <sys/wait.h>
#include <unistd.h>

namespace bm::storetransaction_test {

using storekit::addRecord;
using storekit::columnTexts;
using storekit::fileBytes;
using storekit::writeBytes;

namespace {

struct InjectedFailure : std::runtime_error {
    InjectedFailure()
        : std::runtime_error("injected failure")
    {
    }
};

// Every row's cells, and the selection: what a rollback must give back.
QStringList gridState(const Grid& grid)
{
    QStringList out;
    for (int r = 0; r < grid.Rows(); ++r)
        out.append(grid.rowTexts(r).join(QLatin1Char('|')));
    QStringList selection;
    for (int r : grid.selectionOrder())
        selection.append(QString::number(r));
    out.append(QStringLiteral("selected ") + selection.join(QLatin1Char(',')));
    return out;
}

QByteArray sha256Hex(const QByteArray& bytes)
{
    return QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex();
}

class StoreTransaction : public ::testing::Test
{
protected:
    QString shownPath;
    QString targetPath;
    QByteArray oldShown, oldTarget, newShown, newTarget;
    const QStringList moving = {QStringLiteral("2"), QStringLiteral("4")};

    void SetUp() override
    {
        storekit::freshRecordStore();
        shownPath = g().apppath + QStringLiteral("/Data/Current_&_Recent.dat");
        targetPath = g().apppath + QStringLiteral("/Data/Paid.dat");
        // The records that stay carry long descriptions, so the shown folder's file is the larger one.
        const QString longText(2000, QLatin1Char('d'));
        for (int i = 1; i <= 8; ++i) {
            const int row = addRecord(fromgrid(), {{"Item #", "item"}});
            fromgrid().setText(row, QStringLiteral("Key"), QString::number(i));
            if (!moving.contains(QString::number(i)))
                fromgrid().setText(row, QStringLiteral("Description"), longText);
        }
        for (const char* key : {"101", "102"})
            addRecord(togrid(), {{"Key", key}, {"Item #", "other"}});
        saveTableFile(shownPath, fromgrid());
        saveTableFile(targetPath, togrid());
        oldShown = fileBytes(shownPath);
        oldTarget = fileBytes(targetPath);
        // What the files hold once the records moved.
        Grid shown, target;
        shown.LoadGrid(shownPath);
        shown.setColKeysFromRow0();
        target.LoadGrid(targetPath);
        target.setColKeysFromRow0();
        moveRecords(shown, target);
        newShown = serializeTable(shown);
        newTarget = serializeTable(target);
        fromgrid().setSelectedRows({4, 2});
    }

    // The status move's shape: the records with the moving keys go to the end of the target.
    void moveRecords(Grid& from, Grid& to) const
    {
        const int keyCol = from.ColIndex(QStringLiteral("Key"));
        std::vector<int> rows;
        for (const QString& key : moving) {
            const int row = from.FindRow(key, 1, keyCol);
            rows.push_back(row);
            to.AddItem(from.rowTexts(row));
        }
        from.removeRows(rows);
    }

    void moveInTransaction()
    {
        RecordStoreTransaction move(QStringLiteral("status move"));
        move.enlist(fromgrid(), shownPath);
        move.enlist(togrid(), targetPath);
        moveRecords(fromgrid(), togrid());
        move.commit();
    }

    // Staged and kept files and the journal. (A program killed inside a write may also leave the
    // temporary file of that write, as any save does; it holds no folder's records.)
    QStringList leftovers() const
    {
        return QDir(g().apppath + QStringLiteral("/Data"))
            .entryList({QStringLiteral("*.txn-new"), QStringLiteral("*.txn-old"), QStringLiteral("store.journal")},
                       QDir::Files);
    }

    // Every record is in exactly one of the two folder files, and the files are both as they were
    // or both as the move makes them. Answers true for the moved state.
    bool expectWholeState(const char* when) const
    {
        SCOPED_TRACE(when);
        QStringList keys = columnTexts(*storekit::readFolderFile(shownPath), "Key")
                           + columnTexts(*storekit::readFolderFile(targetPath), "Key");
        keys.sort();
        EXPECT_EQ(keys, (QStringList{"1", "101", "102", "2", "3", "4", "5", "6", "7", "8"}));
        const QByteArray shown = fileBytes(shownPath);
        const QByteArray target = fileBytes(targetPath);
        const bool moved = shown == newShown && target == newTarget;
        EXPECT_TRUE(moved || (shown == oldShown && target == oldTarget)) << "a file of each state";
        EXPECT_EQ(leftovers(), QStringList());
        return moved;
    }

    void restoreFiles()
    {
        const QDir data(g().apppath + QStringLiteral("/Data"));
        for (const QString& name :
             data.entryList({QStringLiteral("*.txn-*"), QStringLiteral("store.journal*")}, QDir::Files))
            QFile::remove(data.filePath(name));
        writeBytes(shownPath, oldShown);
        writeBytes(targetPath, oldTarget);
    }
};

TEST_F(StoreTransaction, ACommitMovesTheRecordsAndTheViewsHearOfItOnce)
{
    QSignalSpy resets(&fromgrid(), &QAbstractItemModel::modelReset);
    QSignalSpy cells(&fromgrid(), &QAbstractItemModel::dataChanged);
    QSignalSpy removed(&fromgrid(), &QAbstractItemModel::rowsRemoved);
    {
        RecordStoreTransaction move(QStringLiteral("status move"));
        move.enlist(fromgrid(), shownPath);
        move.enlist(togrid(), targetPath);
        moveRecords(fromgrid(), togrid());
        fromgrid().setText(1, QStringLiteral("Status"), QStringLiteral("Noted"));
        EXPECT_EQ(resets.count() + cells.count() + removed.count(), 0);
        move.commit();
    }
    EXPECT_EQ(resets.count(), 1);
    EXPECT_EQ(cells.count() + removed.count(), 0);
    EXPECT_EQ(columnTexts(*storekit::readFolderFile(targetPath), "Key"), (QStringList{"101", "102", "2", "4"}));
    EXPECT_EQ(columnTexts(*storekit::readFolderFile(shownPath), "Status").first(), QStringLiteral("Noted"));
    EXPECT_EQ(leftovers(), QStringList());
}

TEST_F(StoreTransaction, AFailedStepLeavesEveryGridAndEveryFileAsItWas)
{
    // A step that fails (its index, -1 for steps without one), or none: the disk is full instead
    // when the shown folder's new file is staged, a real failure of a real write.
    const struct {
        const char* name;
        std::optional<std::pair<CommitStep, int>> failing;
    } cases[] = {
        {"the journal cannot be written", {{CommitStep::Journal, -1}}},
        {"the receiving folder cannot be staged", {{CommitStep::Stage, 0}}},
        {"the disk is full when the shown folder is staged", std::nullopt},
        {"the journal cannot say commit", {{CommitStep::CommitPoint, -1}}},
        {"the receiving folder cannot be kept aside", {{CommitStep::Keep, 0}}},
        {"the shown folder cannot be kept aside", {{CommitStep::Keep, 1}}},
        {"the shown folder cannot be switched after the receiver was", {{CommitStep::Switch, 1}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        const QStringList shownBefore = gridState(fromgrid());
        const QStringList targetBefore = gridState(togrid());
        const bool diskFull = !c.failing;
        setCommitProbe([&c](CommitStep step, int index) {
            if (c.failing && *c.failing == std::make_pair(step, index))
                throw InjectedFailure();
        });
        QSignalSpy resets(&fromgrid(), &QAbstractItemModel::modelReset);
        {
            std::optional<test::FileSizeLimit> full;
            if (diskFull)
                full.emplace(oldTarget.size() + 3000);
            RecordStoreTransaction move(QStringLiteral("status move"));
            move.enlist(togrid(), targetPath);
            move.enlist(fromgrid(), shownPath);
            moveRecords(fromgrid(), togrid());
            if (diskFull)
                EXPECT_THROW(move.commit(), TableFileError);
            else
                EXPECT_THROW(move.commit(), InjectedFailure);
        }
        setCommitProbe({});
        EXPECT_EQ(gridState(fromgrid()), shownBefore);
        EXPECT_EQ(gridState(togrid()), targetBefore);
        EXPECT_EQ(resets.count(), 1);
        EXPECT_EQ(fileBytes(shownPath), oldShown);
        EXPECT_EQ(fileBytes(targetPath), oldTarget);
        EXPECT_EQ(leftovers(), QStringList());
    }
}

// gridState with each row's height, colours and check box.
QStringList decoratedState(const Grid& grid)
{
    QStringList out = gridState(grid);
    for (int r = 0; r < grid.Rows(); ++r)
        out.append(QStringLiteral("%1: h%2 %3 %4 c%5")
                       .arg(r)
                       .arg(grid.RowHeight(r).count())
                       .arg(grid.CellForeColor(r, 1).name(), grid.CellBackColor(r, 1).name())
                       .arg(static_cast<int>(grid.CellChecked(r, 0))));
    return out;
}

TEST_F(StoreTransaction, AFailedCommitGivesBackTheGridsExactlyWhateverTheChangeDidToThem)
{
    // The move's rows alone, or with changes no row list can undo made before or after them.
    const struct {
        const char* name;
        std::function<void()> change;
    } cases[] = {
        {"the records moved", [this] { moveRecords(fromgrid(), togrid()); }},
        {"a sort, then the records moved, then a column added",
         [this] {
             fromgrid().Sort(1, fromgrid().Rows() - 1, fromgrid().ColIndex(QStringLiteral("Key")),
                             SortOrder::NumericDescending);
             moveRecords(fromgrid(), togrid());
             togrid().insertCols(1, 1);
         }},
        {"the records moved, then a row height, a check box and the selection",
         [this] {
             moveRecords(fromgrid(), togrid());
             fromgrid().setRowHeight(1, Twips(900));
             fromgrid().setCellChecked(2, 0, CellCheck::Checked);
             fromgrid().setSelectedRows({1, 3});
             togrid().removeRows({1});
         }},
        {"the records moved, then a bid colour painted, one cleared and a row's decoration taken off",
         [this] {
             moveRecords(fromgrid(), togrid());
             fromgrid().setCellBackColor(1, 1, QColor());
             fromgrid().setCellForeColor(2, 1, Qt::blue);
             togrid().clearRowDecoration(2);
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        // Bid colours and a tall row on records that stay and on one that moves.
        fromgrid().setCellBackColor(1, 1, Qt::yellow);
        fromgrid().setCellForeColor(2, 1, Qt::red);
        fromgrid().setRowHeight(4, Twips(400));
        togrid().setCellBackColor(2, 1, Qt::green);
        const QStringList shownBefore = decoratedState(fromgrid());
        const QStringList targetBefore = decoratedState(togrid());
        setCommitProbe([](CommitStep step, int index) {
            if (step == CommitStep::Switch && index == 1)
                throw InjectedFailure();
        });
        {
            RecordStoreTransaction move(QStringLiteral("status move"));
            move.enlist(togrid(), targetPath);
            move.enlist(fromgrid(), shownPath);
            c.change();
            EXPECT_THROW(move.commit(), InjectedFailure);
        }
        setCommitProbe({});
        EXPECT_EQ(decoratedState(fromgrid()), shownBefore);
        EXPECT_EQ(decoratedState(togrid()), targetBefore);
        EXPECT_EQ(fileBytes(shownPath), oldShown);
        EXPECT_EQ(fileBytes(targetPath), oldTarget);
    }
}

TEST_F(StoreTransaction, WithoutACommitTheGridsGoBackAndNothingIsWritten)
{
    const QStringList before = gridState(fromgrid());
    {
        RecordStoreTransaction move(QStringLiteral("status move"));
        move.enlist(fromgrid(), shownPath);
        move.enlist(togrid(), targetPath);
        moveRecords(fromgrid(), togrid());
        fromgrid().setRows(1);
    }
    EXPECT_EQ(gridState(fromgrid()), before);
    EXPECT_EQ(togrid().Rows(), 3);
    EXPECT_EQ(fileBytes(shownPath), oldShown);
    EXPECT_EQ(leftovers(), QStringList());
}

TEST_F(StoreTransaction, AFolderFileTheChangeCreatedGoesAgainWhenItIsUndone)
{
    QFile::remove(targetPath);
    setCommitProbe([](CommitStep step, int index) {
        if (step == CommitStep::Switch && index == 1)
            throw InjectedFailure();
    });
    EXPECT_THROW(moveInTransaction(), InjectedFailure);
    EXPECT_FALSE(QFileInfo::exists(targetPath));
    EXPECT_EQ(fileBytes(shownPath), oldShown);
    EXPECT_EQ(leftovers(), QStringList());

    setCommitProbe({});
    moveInTransaction();
    EXPECT_EQ(columnTexts(*storekit::readFolderFile(targetPath), "Key"), (QStringList{"101", "102", "2", "4"}));
}

TEST_F(StoreTransaction, EnlistRefusesAFileOutsideTheDataFolderAndDoubles)
{
    RecordStoreTransaction move(QStringLiteral("status move"));
    EXPECT_THROW(move.enlist(fromgrid(), test::dataHome() + QStringLiteral("/elsewhere.dat")), std::invalid_argument);
    EXPECT_THROW(move.enlist(fromgrid(), g().apppath + QStringLiteral("/../app2/Data/x.dat")), std::invalid_argument);
    // The recovery acts only on files directly in \Data, so a change may write no other.
    EXPECT_THROW(move.enlist(fromgrid(), g().apppath + QStringLiteral("/Config/x.dat")), std::invalid_argument);
    EXPECT_THROW(move.enlist(fromgrid(), g().apppath + QStringLiteral("/Data/sub/x.dat")), std::invalid_argument);
    move.enlist(fromgrid(), shownPath);
    EXPECT_THROW(move.enlist(fromgrid(), targetPath), std::invalid_argument);
    EXPECT_THROW(move.enlist(togrid(), g().apppath + QStringLiteral("/Data/../Data/Current_&_Recent.dat")),
                 std::invalid_argument);
}

TEST_F(StoreTransaction, AGridThatWasNotLoadedWholeIsNeverWrittenOverItsFile)
{
    // The folder could not be read when it was shown (a directory stood in its place, as a drive that
    // was away would); by the time a change enlists it, its file is back with its records.
    g().currentfolderkey = QStringLiteral("ST-Paid");
    ASSERT_TRUE(QFile::rename(targetPath, targetPath + QStringLiteral(".away")));
    ASSERT_TRUE(QDir().mkpath(targetPath));
    {
        test::ScriptedDialogHost dialogs;
        dialogs.expectMessage("Error Loading Data :(", test::TextMatch(), MsgResult::Ok);
        ASSERT_FALSE(loadfolder(g().currentfolderkey));
    }
    ASSERT_TRUE(QDir().rmdir(targetPath));
    ASSERT_TRUE(QFile::rename(targetPath + QStringLiteral(".away"), targetPath));

    bool refused = false;
    try {
        RecordStoreTransaction change(QStringLiteral("status move"));
        change.enlist(fromgrid(), targetPath);
        change.commit();
    } catch (const StoreTransactionError&) {
        refused = true;
    }
    EXPECT_TRUE(refused);
    EXPECT_EQ(fileBytes(targetPath), oldTarget);
    EXPECT_TRUE(leftovers().isEmpty());
}

TEST_F(StoreTransaction, ASecondChangeArrivingThroughAYieldIsRefused)
{
    RecordStoreTransaction move(QStringLiteral("status move"));
    bool refused = false;
    setYieldProbe([&] {
        try {
            RecordStoreTransaction other(QStringLiteral("invoice"));
        } catch (const StoreBusyError&) {
            refused = true;
        }
    });
    doevents();
    EXPECT_TRUE(refused);
}

TEST_F(StoreTransaction, ACommitWaitsForAnInterruptedChangeToBeFinishedFirst)
{
    writeStoreJournal({JournalState::Prepare, {}});
    const QStringList before = gridState(fromgrid());
    EXPECT_THROW(moveInTransaction(), StoreTransactionError);
    EXPECT_EQ(gridState(fromgrid()), before);
    EXPECT_EQ(fileBytes(shownPath), oldShown);
    EXPECT_TRUE(QFileInfo::exists(storeJournalPath()));
}

// ---- the journal and the recovery at start-up --------------------------------------------------

TEST_F(StoreTransaction, TheRecoveryFinishesOrUndoesWhatAKilledProgramLeft)
{
    const JournalFile target{QStringLiteral("Data/Paid.dat"), true, sha256Hex(newTarget)};
    const JournalFile shown{QStringLiteral("Data/Current_&_Recent.dat"), true, sha256Hex(newShown)};
    const struct {
        const char* name;
        JournalState state;
        bool targetSwitched; // else staged
        bool shownStaged;
        StoreRecovery::Outcome outcome;
        bool moved;
    } cases[] = {
        {"killed between the two saves", JournalState::Commit, true, true, StoreRecovery::Outcome::Finished, true},
        {"killed at the commit point", JournalState::Commit, false, true, StoreRecovery::Outcome::Finished, true},
        {"killed while the change was undone", JournalState::Undo, true, true, StoreRecovery::Outcome::Undone, false},
        {"killed while staging", JournalState::Prepare, false, false, StoreRecovery::Outcome::Undone, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        restoreFiles();
        if (c.targetSwitched) {
            writeBytes(keptFilePath(targetPath), oldTarget);
            writeBytes(targetPath, newTarget);
        } else {
            writeBytes(stagedFilePath(targetPath), newTarget);
        }
        if (c.shownStaged)
            writeBytes(stagedFilePath(shownPath), newShown);
        writeStoreJournal({c.state, {target, shown}});

        const StoreRecovery result = recoverStoreTransaction();
        EXPECT_EQ(result.outcome, c.outcome);
        EXPECT_EQ(result.files, (QStringList{targetPath, shownPath}));
        EXPECT_EQ(expectWholeState(c.name), c.moved);
    }
    EXPECT_EQ(recoverStoreTransaction().outcome, StoreRecovery::Outcome::Nothing);
}

TEST_F(StoreTransaction, AJournalThatCannotBeReadIsKeptAsideAndNotActedOn)
{
    auto journalTable = [](std::initializer_list<QStringList> rows) {
        Grid table;
        table.setCols(3);
        for (const QStringList& row : rows)
            table.AddItem(row);
        return serializeTable(table);
    };
    const struct {
        const char* name;
        QByteArray bytes;
    } cases[] = {
        {"not a table file", "commit\nData/Paid.dat\n"},
        {"another table", journalTable({{"BMTABLE", "1", "commit"}})},
        {"an unknown state", journalTable({{"BMJOURNAL", "1", "maybe"}})},
        {"a file outside the folder", journalTable({{"BMJOURNAL", "1", "commit"}, {"../Paid.dat", "1", ""}})},
        {"a file outside the folder, in steps",
         journalTable({{"BMJOURNAL", "1", "commit"}, {"Data/../../Paid.dat", "1", ""}})},
        {"an unknown existed flag", journalTable({{"BMJOURNAL", "1", "commit"}, {"Data/Paid.dat", "yes", ""}})},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        writeBytes(storeJournalPath(), c.bytes);
        writeBytes(stagedFilePath(shownPath), newShown);
        EXPECT_THROW(readStoreJournal(), TableFileError);
        const StoreRecovery result = recoverStoreTransaction();
        EXPECT_EQ(result.outcome, StoreRecovery::Outcome::KeptAside);
        EXPECT_EQ(fileBytes(result.keptAs), c.bytes);
        EXPECT_FALSE(QFileInfo::exists(storeJournalPath()));
        EXPECT_EQ(fileBytes(shownPath), oldShown) << "nothing is switched on a journal half understood";
        EXPECT_EQ(fileBytes(stagedFilePath(shownPath)), newShown) << "nor is its staged file removed";
        QFile::remove(result.keptAs);
    }
    const StoreJournal journal{
        JournalState::Undo,
        {{QStringLiteral("Data/Paid.dat"), true, "ab12"}, {QStringLiteral("Data/x\ty.dat"), false, {}}},
        QStringLiteral("status move")};
    writeStoreJournal(journal);
    EXPECT_EQ(readStoreJournal(), journal);
}

// The journal is read at start-up before anything else: a journal that names a file the record
// store does not keep (settings, the agreement, a folder of its own below \Data) is not the
// program's own, however it got there. Recovery must not rename or delete anything it names.
TEST_F(StoreTransaction, AJournalNamingAFileOutsideTheDataFolderIsKeptAsideAndNotActedOn)
{
    const QString victim = g().apppath + QStringLiteral("/Config/victim.cfg");
    const QByteArray victimBytes = "the seller's settings\n";
    const QByteArray sha = sha256Hex(victimBytes);
    const struct {
        const char* name;
        JournalState state;
        QString path;
        bool existed;
    } cases[] = {
        {"a new file undone, in another folder", JournalState::Undo, QStringLiteral("Config/victim.cfg"), false},
        {"a staged file finished, in another folder", JournalState::Commit, QStringLiteral("Config/victim.cfg"), true},
        {"a new file undone, through the data folder", JournalState::Undo, QStringLiteral("Data/../Config/victim.cfg"),
         false},
        {"a kept file put back, through the data folder", JournalState::Undo,
         QStringLiteral("Data/../Config/victim.cfg"), true},
        {"a staged file finished, through the listing folder", JournalState::Commit,
         QStringLiteral("Post/Data/../../Config/victim.cfg"), true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        writeBytes(victim, victimBytes);
        writeBytes(stagedFilePath(victim), "staged by someone else\n");
        writeBytes(keptFilePath(victim), "kept by someone else\n");
        writeStoreJournal({c.state, {{c.path, c.existed, c.existed ? QByteArray() : sha}}});
        const StoreRecovery result = recoverStoreTransaction();
        EXPECT_EQ(result.outcome, StoreRecovery::Outcome::KeptAside);
        EXPECT_EQ(fileBytes(victim), victimBytes);
        EXPECT_TRUE(QFileInfo::exists(stagedFilePath(victim)));
        EXPECT_TRUE(QFileInfo::exists(keptFilePath(victim)));
        EXPECT_FALSE(QFileInfo::exists(storeJournalPath()));
        QFile::remove(result.keptAs);
    }
}

// A rename lasts through a power cut only once its folder is on the disk. The journal goes only
// after the folder files are switched (or put back) and their folder synced: a journal removed
// first could outlast a switch that did not, leaving one folder old and the other new. A folder
// that cannot be synced after the switch undoes the change like any failed step.
TEST_F(StoreTransaction, TheSwitchedFilesAreOnTheDiskBeforeTheJournalGoes)
{
    // Asked at every folder sync: were the folder files as the change leaves them, with the journal
    // still there?
    QByteArray finalShown = newShown, finalTarget = newTarget;
    bool syncedFinalState = false;
    int syncFailures = 1;
    setSaveStepFailureForTests([&](SaveStep step) {
        if (step != SaveStep::SyncFolder || !QFileInfo::exists(storeJournalPath()) || fileBytes(shownPath) != finalShown
            || fileBytes(targetPath) != finalTarget)
            return 0;
        syncedFinalState = true;
        return syncFailures-- > 0 ? EIO : 0;
    });

    const QStringList shownBefore = gridState(fromgrid());
    EXPECT_THROW(moveInTransaction(), TableFileError) << "a folder that cannot be synced after the switch";
    EXPECT_EQ(gridState(fromgrid()), shownBefore);
    EXPECT_FALSE(expectWholeState("a failed sync after the switch"));

    syncedFinalState = false;
    moveInTransaction();
    EXPECT_TRUE(syncedFinalState) << "the commit";
    EXPECT_TRUE(expectWholeState("the commit"));

    const JournalFile target{QStringLiteral("Data/Paid.dat"), true, sha256Hex(newTarget)};
    const JournalFile shown{QStringLiteral("Data/Current_&_Recent.dat"), true, sha256Hex(newShown)};
    for (const JournalState state : {JournalState::Commit, JournalState::Undo}) {
        SCOPED_TRACE(state == JournalState::Commit ? "the recovery finishes" : "the recovery undoes");
        restoreFiles();
        writeBytes(keptFilePath(targetPath), oldTarget);
        writeBytes(targetPath, newTarget);
        writeBytes(stagedFilePath(shownPath), newShown);
        writeStoreJournal({state, {target, shown}});
        finalShown = state == JournalState::Commit ? newShown : oldShown;
        finalTarget = state == JournalState::Commit ? newTarget : oldTarget;
        syncedFinalState = false;
        recoverStoreTransaction();
        EXPECT_TRUE(syncedFinalState);
        EXPECT_EQ(expectWholeState("recovered"), state == JournalState::Commit);
    }
    setSaveStepFailureForTests({});
}

// The journal's removal lasts through a power cut only once \Data is synced: a journal that came
// back would have a later start act again on a change long done.
TEST_F(StoreTransaction, TheJournalsRemovalReachesTheDiskAfterACommitAFailureAndARecovery)
{
    storekit::FileOperationLog log;
    setCommitProbe([](CommitStep step, int) {
        if (step == CommitStep::CommitPoint)
            throw InjectedFailure();
    });
    EXPECT_THROW(moveInTransaction(), InjectedFailure);
    setCommitProbe({});
    moveInTransaction();
    writeBytes(stagedFilePath(targetPath), newTarget);
    writeStoreJournal({JournalState::Prepare, {{QStringLiteral("Data/Paid.dat"), true, {}}}});
    EXPECT_EQ(recoverStoreTransaction().outcome, StoreRecovery::Outcome::Undone);
    EXPECT_EQ(log.journalRemovalsNotSynced(), std::make_pair(0, 3));
}

// ---- whole files staged ahead ------------------------------------------------------------------

// Listings that follow their records: one rewritten, one made under a new name, staged while the
// change is worked out and switched with the folder files by the commit.
class StagedAhead : public StoreTransaction
{
protected:
    QString listingPath;
    QString newListingPath;
    const QByteArray oldListing = "the old listing\n";
    const QByteArray newListing = "the new listing\n";
    const QByteArray renamedListing = "the listing under its new title\n";

    void SetUp() override
    {
        StoreTransaction::SetUp();
        QDir().mkpath(g().apppath + QStringLiteral("/Post/Data"));
        listingPath = g().apppath + QStringLiteral("/Post/Data/Lamp__0.dat");
        newListingPath = g().apppath + QStringLiteral("/Post/Data/Torch__0.dat");
        writeBytes(listingPath, oldListing);
        // Only its owner may read it; its new content must not widen that.
        QFile::setPermissions(listingPath, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    }

    static void stage(RecordStoreTransaction& change, const QString& path, const QByteArray& bytes)
    {
        change.stageFile(path, [&bytes](const QString& staged) { writeFileAtomically(staged, bytes); });
    }

    // The move of the records with both listings; `ending` commits it or not.
    void changeWithListings(const std::function<void(RecordStoreTransaction&)>& ending)
    {
        RecordStoreTransaction change(QStringLiteral("status move"));
        change.enlist(fromgrid(), shownPath);
        change.enlist(togrid(), targetPath);
        stage(change, listingPath, "a first try\n");
        stage(change, newListingPath, renamedListing);
        moveRecords(fromgrid(), togrid());
        stage(change, listingPath, newListing); // staged again: the newer content counts
        ending(change);
    }

    QStringList listingLeftovers() const
    {
        return QDir(g().apppath + QStringLiteral("/Post/Data"))
            .entryList({QStringLiteral("*.txn-*"), QStringLiteral("*.tmp*")}, QDir::Files);
    }
};

TEST_F(StagedAhead, AFileStagedAheadChangesWithTheFolderFilesOrNotAtAll)
{
    const struct {
        const char* name;
        std::function<void(RecordStoreTransaction&)> ending;
        bool changed;
    } cases[] = {
        {"committed", [](RecordStoreTransaction& change) { change.commit(); }, true},
        {"a switch after the commit point fails",
         [](RecordStoreTransaction& change) {
             setCommitProbe([](CommitStep step, int index) {
                 if (step == CommitStep::Switch && index == 3)
                     throw InjectedFailure();
             });
             EXPECT_THROW(change.commit(), InjectedFailure);
             setCommitProbe({});
         },
         false},
        {"an earlier change waits for the next start",
         [this](RecordStoreTransaction& change) {
             writeStoreJournal({JournalState::Prepare, {}});
             EXPECT_THROW(change.commit(), StoreTransactionError);
             QFile::remove(storeJournalPath());
         },
         false},
        {"never committed", [](RecordStoreTransaction&) {}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        resetRecordGrids();
        SetUp();
        changeWithListings(c.ending);
        EXPECT_EQ(expectWholeState(c.name), c.changed);
        EXPECT_EQ(fileBytes(listingPath), c.changed ? newListing : oldListing);
        EXPECT_EQ(QFileInfo::exists(newListingPath), c.changed);
        if (c.changed) {
            EXPECT_EQ(fileBytes(newListingPath), renamedListing);
            EXPECT_EQ(QFile::permissions(listingPath) & (QFileDevice::ReadGroup | QFileDevice::ReadOther),
                      QFileDevice::Permissions());
        }
        EXPECT_EQ(listingLeftovers(), QStringList());
        QFile::remove(newListingPath);
    }
}

TEST_F(StagedAhead, AFileThatCannotBeStagedIsNoPartOfTheChange)
{
    RecordStoreTransaction change(QStringLiteral("status move"));
    change.enlist(fromgrid(), shownPath);
    change.enlist(togrid(), targetPath);
    stage(change, listingPath, newListing);
    EXPECT_THROW(change.stageFile(listingPath, [](const QString& staged) {
        writeFileAtomically(staged, "half");
        throw InjectedFailure();
    }),
                 InjectedFailure);
    stage(change, newListingPath, renamedListing);
    moveRecords(fromgrid(), togrid());
    change.commit();
    EXPECT_TRUE(expectWholeState("committed"));
    EXPECT_EQ(fileBytes(listingPath), oldListing) << "its earlier staged content went with the failure";
    EXPECT_EQ(fileBytes(newListingPath), renamedListing);
    EXPECT_EQ(listingLeftovers(), QStringList());
}

// The recovery acts only on the folders a change may write: \Data and \Post\Data.
TEST_F(StagedAhead, OnlyFilesDirectlyInTheDataOrListingFolderCanBeStaged)
{
    RecordStoreTransaction change(QStringLiteral("status move"));
    change.enlist(fromgrid(), shownPath);
    const QString app = g().apppath;
    for (const QString& path : {app + QStringLiteral("/Config/x.dat"), app + QStringLiteral("/Post/x.dat"),
                                app + QStringLiteral("/Post/Data/sub/x.dat"), app + QStringLiteral("/Post/Data"),
                                app + QStringLiteral("/Post/Data/../../Config/x.dat"),
                                test::dataHome() + QStringLiteral("/Post/Data/x.dat"), shownPath}) {
        SCOPED_TRACE(path.toStdString());
        bool written = false;
        EXPECT_THROW(change.stageFile(path, [&written](const QString&) { written = true; }), std::invalid_argument);
        EXPECT_FALSE(written);
    }
    EXPECT_THROW(change.enlist(togrid(), listingPath), std::invalid_argument) << "a folder file is in \\Data";
}

// A program stopped after it staged a file ahead but before its commit wrote the journal leaves the
// old files standing and a staged file no journal names: the start removes it, from the change's
// folders only, and finishes a journal that names a listing like any other.
TEST_F(StagedAhead, TheStartFinishesAJournalNamingAListingAndRemovesStagedFilesNoJournalNames)
{
    writeBytes(stagedFilePath(listingPath), newListing);
    writeBytes(stagedFilePath(newListingPath), renamedListing);
    writeStoreJournal({JournalState::Commit,
                       {{QStringLiteral("Post/Data/Lamp__0.dat"), true, {}},
                        {QStringLiteral("Post/Data/Torch__0.dat"), false, sha256Hex(renamedListing)}}});
    EXPECT_EQ(recoverStoreTransaction().outcome, StoreRecovery::Outcome::Finished);
    EXPECT_EQ(fileBytes(listingPath), newListing);
    EXPECT_EQ(fileBytes(newListingPath), renamedListing);

    const QString app = g().apppath;
    const QStringList strays{stagedFilePath(listingPath), stagedFilePath(shownPath)};
    const QStringList others{app + QStringLiteral("/Config/x.cfg.txn-new"), app + QStringLiteral("/Post/x.dat.txn-new"),
                             app + QStringLiteral("/Post/Data/Lamp__0.dat.txn-old")};
    QDir().mkpath(app + QStringLiteral("/Post"));
    for (const QString& path : strays + others)
        writeBytes(path, "staged by a stopped program\n");
    EXPECT_EQ(recoverStoreTransaction().outcome, StoreRecovery::Outcome::Nothing);
    for (const QString& path : strays)
        EXPECT_FALSE(QFileInfo::exists(path)) << path.toStdString();
    for (const QString& path : others)
        EXPECT_TRUE(QFileInfo::exists(path)) << path.toStdString();
    EXPECT_EQ(fileBytes(listingPath), newListing);
}

// The archive's month files are written with "Completed" as one change: besides \Data and
// \Post\Data a change may name a month file of a four-digit year folder of \Archive, nothing else
// there, and the start acts on those alone.
class ArchiveMonths : public StagedAhead
{
protected:
    QString month(const char* relative) const
    {
        return g().apppath + QStringLiteral("/Archive/") + QLatin1String(relative);
    }
};

TEST_F(ArchiveMonths, OnlyAMonthFileOfAYearFolderCanBeStagedThere)
{
    QDir().mkpath(month("2024"));
    QDir().mkpath(month("24"));
    QDir().mkpath(month("2024/sub"));
    RecordStoreTransaction change(QStringLiteral("archiving"));
    change.enlist(fromgrid(), shownPath);
    change.stageBytes(month("2024/Jan_Archive.dat"), "a month\n");
    for (const char* refused :
         {"2024/notes.dat", "2024/jan_Archive.dat", "2024/January_Archive.dat", "24/Jan_Archive.dat",
          "2024/sub/Jan_Archive.dat", "Jan_Archive.dat", "2024/../../Config/Jan_Archive.dat",
          "2024/Jan_Archive.dat.txn-new"}) {
        SCOPED_TRACE(refused);
        EXPECT_THROW(change.stageBytes(month(refused), "x"), std::invalid_argument);
        EXPECT_FALSE(QFileInfo::exists(stagedFilePath(month(refused))));
    }
    change.commit();
    EXPECT_EQ(fileBytes(month("2024/Jan_Archive.dat")), "a month\n");
    EXPECT_EQ(QDir(month("2024")).entryList(QDir::Files), QStringList{"Jan_Archive.dat"});
}

TEST_F(ArchiveMonths, BytesStagedUnsyncedCountOnlyOnceTheirSyncSucceeded)
{
    QDir().mkpath(month("2024"));
    const QByteArray bytes = "the new month\n";
    // The journal, once it says "commit", names the new month by the SHA-256 of its bytes.
    QByteArray named;
    setCommitProbe([&named](CommitStep step, int) {
        if (step == CommitStep::Switch && named.isEmpty())
            named = readStoreJournal()->files.back().sha256;
    });
    {
        RecordStoreTransaction change(QStringLiteral("archiving"));
        change.enlist(fromgrid(), shownPath);
        change.stageBytes(month("2024/Feb_Archive.dat"), bytes);
        change.commit();
    }
    EXPECT_EQ(named, sha256Hex(bytes));
    setCommitProbe({});

    // A sync that fails before the commit point leaves everything as it was.
    const QByteArray shownBefore = fileBytes(shownPath);
    setSaveStepFailureForTests([](SaveStep step) { return step == SaveStep::SyncData ? EIO : 0; });
    {
        RecordStoreTransaction change(QStringLiteral("archiving"));
        change.enlist(fromgrid(), shownPath);
        change.stageBytes(month("2024/Mar_Archive.dat"), bytes);
        fromgrid().setRows(1);
        EXPECT_THROW(change.commit(), TableFileError);
    }
    setSaveStepFailureForTests({});
    EXPECT_FALSE(QFileInfo::exists(month("2024/Mar_Archive.dat")));
    EXPECT_EQ(fileBytes(shownPath), shownBefore);
    EXPECT_EQ(QDir(month("2024")).entryList(QDir::Files), QStringList{"Feb_Archive.dat"});
    EXPECT_FALSE(QFileInfo::exists(storeJournalPath()));
}

// A month staged from its grid is hashed behind the writing: the journal that says "commit" names
// each new month by the SHA-256 of its bytes on the disk (a month staged twice by its newer bytes),
// a month that replaces a file by none. A switch failing after the commit point is undone by those
// digests: the new months switched in go again, the old one is back, nothing else moved.
TEST_F(ArchiveMonths, AMonthStagedFromItsGridIsNamedByItsBytesOnTheDiskAndUndoneByThem)
{
    QDir().mkpath(month("2024"));
    const QByteArray oldFebruary = "the old february\n";
    writeBytes(month("2024/Feb_Archive.dat"), oldFebruary);
    const QByteArray shownBefore = fileBytes(shownPath);
    // Each larger than a step of the hash, and each its own bytes.
    Grid first, second, third;
    for (Grid* grid : {&first, &second, &third})
        for (int r = 0; r < 60; ++r)
            grid->AddItem(QStringList{QString::number(r), QString(3000, QLatin1Char(grid == &first ? 'a' : grid == &second ? 'b' : 'c'))});
    std::optional<StoreJournal> named;
    setCommitProbe([&named](CommitStep step, int index) {
        if (step == CommitStep::Switch && !named)
            named = readStoreJournal();
        // The last file: March and January are switched in by then, both new.
        if (step == CommitStep::Switch && index == 3)
            throw InjectedFailure();
    });
    {
        RecordStoreTransaction change(QStringLiteral("archiving"));
        change.enlist(fromgrid(), shownPath);
        change.stageTable(month("2024/Mar_Archive.dat"), first);
        change.stageTable(month("2024/Jan_Archive.dat"), first);
        change.stageTable(month("2024/Mar_Archive.dat"), third);
        change.stageTable(month("2024/Feb_Archive.dat"), second);
        fromgrid().setRows(1);
        EXPECT_THROW(change.commit(), InjectedFailure);
    }
    setCommitProbe({});
    ASSERT_TRUE(named);
    EXPECT_EQ(named->state, JournalState::Commit);
    std::map<QString, QByteArray> digests;
    for (const JournalFile& file : named->files)
        digests[file.path] = file.sha256;
    EXPECT_EQ(digests[QStringLiteral("Archive/2024/Mar_Archive.dat")], sha256Hex(serializeTable(third)));
    EXPECT_EQ(digests[QStringLiteral("Archive/2024/Jan_Archive.dat")], sha256Hex(serializeTable(first)));
    EXPECT_EQ(digests[QStringLiteral("Archive/2024/Feb_Archive.dat")], QByteArray()) << "it replaces a file";
    EXPECT_EQ(QDir(month("2024")).entryList(QDir::Files), QStringList{"Feb_Archive.dat"});
    EXPECT_EQ(fileBytes(month("2024/Feb_Archive.dat")), oldFebruary);
    EXPECT_EQ(fileBytes(shownPath), shownBefore);
    EXPECT_FALSE(QFileInfo::exists(storeJournalPath()));

    // Committed, each month holds the bytes its digest was of.
    {
        RecordStoreTransaction change(QStringLiteral("archiving"));
        change.enlist(fromgrid(), shownPath);
        change.stageTable(month("2024/Mar_Archive.dat"), third);
        change.stageTable(month("2024/Jan_Archive.dat"), first);
        change.commit();
    }
    EXPECT_EQ(fileBytes(month("2024/Mar_Archive.dat")), serializeTable(third));
    EXPECT_EQ(fileBytes(month("2024/Jan_Archive.dat")), serializeTable(first));
}

// A month's file that goes between its staging and the commit is new to the change: the journal
// names it by the SHA-256 of its staged bytes, and a switch failing after the commit point takes it
// back by them. One that appears meanwhile is replaced, and put back as it was.
TEST_F(ArchiveMonths, AMonthWhoseFileGoesOrAppearsBeforeTheCommitIsUndoneAsTheCommitFoundIt)
{
    QDir().mkpath(month("2024"));
    const QString january = month("2024/Jan_Archive.dat");
    const QString february = month("2024/Feb_Archive.dat");
    Grid grid;
    for (int r = 0; r < 60; ++r)
        grid.AddItem(QStringList{QString::number(r), QString(3000, QLatin1Char('j'))});
    const QByteArray shownBefore = fileBytes(shownPath);
    struct Case {
        const char* name;
        bool thereWhenStaged;
        bool thereAtCommit;
    };
    for (const Case& c : {Case{"goes", true, false}, Case{"appears", false, true}}) {
        SCOPED_TRACE(c.name);
        QFile::remove(january);
        if (c.thereWhenStaged)
            writeBytes(january, "the january staged over\n");
        std::optional<StoreJournal> named;
        setCommitProbe([&named](CommitStep step, int index) {
            if (step == CommitStep::Switch && !named)
                named = readStoreJournal();
            // January (file 1) is switched in by then.
            if (step == CommitStep::Switch && index == 2)
                throw InjectedFailure();
        });
        {
            RecordStoreTransaction change(QStringLiteral("archiving"));
            change.enlist(fromgrid(), shownPath);
            change.stageTable(january, grid);
            change.stageBytes(february, "a new february\n");
            if (c.thereAtCommit)
                writeBytes(january, "a january from elsewhere\n");
            else
                QFile::remove(january);
            EXPECT_THROW(change.commit(), InjectedFailure);
        }
        setCommitProbe({});
        ASSERT_TRUE(named);
        EXPECT_EQ(named->state, JournalState::Commit);
        const auto file = std::find_if(named->files.begin(), named->files.end(), [](const JournalFile& f) {
            return f.path == QStringLiteral("Archive/2024/Jan_Archive.dat");
        });
        ASSERT_NE(file, named->files.end());
        EXPECT_EQ(file->existed, c.thereAtCommit);
        EXPECT_EQ(file->sha256, c.thereAtCommit ? QByteArray() : sha256Hex(serializeTable(grid)));
        EXPECT_EQ(QDir(month("2024")).entryList(QDir::Files),
                  c.thereAtCommit ? QStringList{"Jan_Archive.dat"} : QStringList());
        if (c.thereAtCommit) {
            EXPECT_EQ(fileBytes(january), "a january from elsewhere\n");
        }
        EXPECT_EQ(fileBytes(shownPath), shownBefore);
        EXPECT_FALSE(QFileInfo::exists(storeJournalPath()));
    }
}

// A disk that fills on a later month, while the months before it are read back for their digests:
// the change is dropped whole, no staged month left and no thread; the next change of the same
// months goes through.
TEST_F(ArchiveMonths, AMonthThatCannotBeWrittenDropsTheChangeAndItsHashingWithIt)
{
    QDir().mkpath(month("2024"));
    const QByteArray shownBefore = fileBytes(shownPath);
    const int threadsBefore = ownThreadsAlive();
    Grid grid;
    for (int r = 0; r < 200; ++r)
        grid.AddItem(QStringList{QString::number(r), QString(3000, QLatin1Char('m'))});
    const QStringList months{month("2024/Jan_Archive.dat"), month("2024/Feb_Archive.dat"), month("2024/Mar_Archive.dat")};
    {
        RecordStoreTransaction change(QStringLiteral("archiving"));
        change.enlist(fromgrid(), shownPath);
        change.stageTable(months[0], grid);
        change.stageTable(months[1], grid);
        setSaveStepFailureForTests([](SaveStep step) { return step == SaveStep::Write ? ENOSPC : 0; });
        EXPECT_THROW(change.stageTable(months[2], grid), TableFileError);
        setSaveStepFailureForTests({});
        fromgrid().setRows(1);
    }
    EXPECT_EQ(ownThreadsAlive(), threadsBefore);
    EXPECT_EQ(QDir(month("2024")).entryList(QDir::Files | QDir::Hidden), QStringList());
    EXPECT_EQ(fileBytes(shownPath), shownBefore);
    EXPECT_FALSE(QFileInfo::exists(storeJournalPath()));

    {
        RecordStoreTransaction change(QStringLiteral("archiving"));
        change.enlist(fromgrid(), shownPath);
        for (const QString& path : months)
            change.stageTable(path, grid);
        change.commit();
    }
    EXPECT_EQ(ownThreadsAlive(), threadsBefore);
    for (const QString& path : months)
        EXPECT_EQ(fileBytes(path), serializeTable(grid));
    EXPECT_FALSE(QFileInfo::exists(storeJournalPath()));
}

// A folder of the staged files that cannot be synced before the commit point (their names would not
// last a power cut) stops the change as a failed file sync does: nothing switched, no journal left.
TEST_F(ArchiveMonths, AFolderOfTheStagedMonthsThatCannotBeSyncedStopsTheChange)
{
    QDir().mkpath(month("2024"));
    const QByteArray shownBefore = fileBytes(shownPath);
    bool armed = false;
    int failed = 0;
    setCommitProbe([&armed](CommitStep step, int) {
        if (step == CommitStep::Stage)
            armed = true;
        if (step == CommitStep::CommitPoint)
            ADD_FAILURE() << "the change reached its commit point";
    });
    setSaveStepFailureForTests([&](SaveStep step) {
        if (!armed || step != SaveStep::SyncFolder)
            return 0;
        armed = false;
        ++failed;
        return EIO;
    });
    {
        RecordStoreTransaction change(QStringLiteral("archiving"));
        change.enlist(fromgrid(), shownPath);
        change.stageBytes(month("2024/Mar_Archive.dat"), "the new month\n");
        armed = false;
        fromgrid().setRows(1);
        EXPECT_THROW(change.commit(), TableFileError);
    }
    setSaveStepFailureForTests({});
    setCommitProbe({});
    EXPECT_EQ(failed, 1);
    EXPECT_FALSE(QFileInfo::exists(month("2024/Mar_Archive.dat")));
    EXPECT_FALSE(QFileInfo::exists(stagedFilePath(month("2024/Mar_Archive.dat"))));
    EXPECT_EQ(fileBytes(shownPath), shownBefore);
    EXPECT_FALSE(QFileInfo::exists(storeJournalPath()));
}

// With months staged unsynced, the grid's file too is synced among them instead of in a save of its
// own, each folder of theirs once before the commit point (the grid's and the year's), and the file
// keeps who may read it.
TEST_F(ArchiveMonths, TheGridsFileReachesTheDiskWithTheMonths)
{
    QDir().mkpath(month("2024"));
    QFile::setPermissions(shownPath, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    bool gridStaged = false;
    bool committed = false;
    int folderSyncsBeforeCommitPoint = 0;
    storekit::FileOperationLog log;
    setCommitProbe([&](CommitStep step, int index) {
        gridStaged = gridStaged || (step == CommitStep::Stage && index == 0);
        committed = committed || step == CommitStep::CommitPoint;
    });
    setSaveStepFailureForTests([&](SaveStep step) {
        if (step == SaveStep::SyncFolder && gridStaged && !committed)
            ++folderSyncsBeforeCommitPoint;
        return 0;
    });
    RecordStoreTransaction change(QStringLiteral("archiving"));
    change.enlist(fromgrid(), shownPath);
    change.stageBytes(month("2024/May_Archive.dat"), "the new month\n");
    fromgrid().removeRows({1});
    change.commit();
    setSaveStepFailureForTests({});
    setCommitProbe({});
    EXPECT_TRUE(gridStaged && committed);
    EXPECT_EQ(folderSyncsBeforeCommitPoint, 2);
    const QStringList syncedFiles = log.pathsOf(FileOperation::SyncFile);
    EXPECT_TRUE(syncedFiles.contains(QDir::cleanPath(stagedFilePath(shownPath)))) << syncedFiles.join(' ').toStdString();
    EXPECT_TRUE(syncedFiles.contains(QDir::cleanPath(stagedFilePath(month("2024/May_Archive.dat")))))
        << syncedFiles.join(' ').toStdString();
    EXPECT_EQ(fileBytes(shownPath), serializeTable(fromgrid()));
    EXPECT_EQ(fileBytes(month("2024/May_Archive.dat")), "the new month\n");
    EXPECT_EQ(QFile::permissions(shownPath), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadUser
                                                 | QFileDevice::WriteUser);
}

// Months in two year folders beside the grid's file: before the journal says "commit", every staged
// file is synced after the last was written, then each of the three folders holding them once (the
// staged names); after the switch each folder again, once, before the journal goes.
// Staged as bytes, as a table or as a copy of a file, alike.
TEST_F(ArchiveMonths, EachStagedFileThenEachOfItsFoldersIsSyncedBeforeTheCommitPoint)
{
    QDir().mkpath(month("2023"));
    QDir().mkpath(month("2024"));
    const QStringList months{month("2023/Dec_Archive.dat"), month("2024/Jan_Archive.dat"), month("2024/Feb_Archive.dat")};
    Grid monthGrid;
    monthGrid.AddItem(QStringList{QStringLiteral("a"), QStringLiteral("month")});
    const QString source = g().apppath + QStringLiteral("/month.source");
    writeBytes(source, "a month\n");
    const std::vector<std::pair<const char*, std::function<void(RecordStoreTransaction&, const QString&)>>> ways{
        {"bytes", [](RecordStoreTransaction& change, const QString& path) { change.stageBytes(path, "a month\n"); }},
        {"table", [&monthGrid](RecordStoreTransaction& change, const QString& path) { change.stageTable(path, monthGrid); }},
        {"copy", [&source](RecordStoreTransaction& change, const QString& path) { change.stageCopy(path, source); }},
    };
    for (const auto& [way, stage] : ways) {
        SCOPED_TRACE(way);
        for (const QString& path : months)
            QFile::remove(path);
        std::vector<std::pair<FileOperation, QString>> done;
        setFileOperationRecorderForTests([&done](FileOperation operation, const QString& path) {
            done.emplace_back(operation, QDir::cleanPath(path));
        });
        size_t staged = 0;
        size_t commitPoint = 0;
        setCommitProbe([&](CommitStep step, int) {
            if (step == CommitStep::Stage)
                staged = done.size();
            if (step == CommitStep::CommitPoint)
                commitPoint = done.size();
        });
        RecordStoreTransaction change(QStringLiteral("archiving"));
        change.enlist(fromgrid(), shownPath);
        for (const QString& path : months)
            stage(change, path);
        fromgrid().setRows(1);
        change.commit();
        setCommitProbe({});
        setFileOperationRecorderForTests({});

        const auto before = [&](FileOperation operation) {
            QStringList paths;
            for (size_t i = staged; i < commitPoint; ++i)
                if (done[i].first == operation)
                    paths.append(done[i].second);
            return paths;
        };
        QStringList files{QDir::cleanPath(stagedFilePath(shownPath))};
        for (const QString& path : months)
            files.append(QDir::cleanPath(stagedFilePath(path)));
        QStringList folders{QDir::cleanPath(QFileInfo(shownPath).absolutePath()), QDir::cleanPath(month("2023")),
                            QDir::cleanPath(month("2024"))};
        QStringList syncedFiles = before(FileOperation::SyncFile);
        QStringList syncedFolders = before(FileOperation::SyncFolder);
        syncedFiles.sort();
        syncedFolders.sort();
        files.sort();
        folders.sort();
        EXPECT_EQ(syncedFiles, files);
        EXPECT_EQ(syncedFolders, folders);
        // No folder synced before the last file: a name synced ahead of its file's bytes could last
        // through a power cut that the bytes did not.
        size_t lastFile = 0;
        size_t firstFolder = done.size();
        for (size_t i = staged; i < commitPoint; ++i) {
            if (done[i].first == FileOperation::SyncFile)
                lastFile = i;
            if (done[i].first == FileOperation::SyncFolder)
                firstFolder = std::min(firstFolder, i);
        }
        EXPECT_LT(lastFile, firstFolder);

        // After the switch: the last rename, then each folder once, then the journal goes.
        const QString journal = QDir::cleanPath(storeJournalPath());
        size_t lastRename = 0;
        size_t journalGone = done.size();
        for (size_t i = commitPoint; i < done.size(); ++i) {
            if (done[i].first == FileOperation::Rename && done[i].second != journal)
                lastRename = i;
            if (done[i].first == FileOperation::Remove && done[i].second == journal)
                journalGone = std::min(journalGone, i);
        }
        QStringList switchedFolders;
        for (size_t i = lastRename; i < journalGone; ++i)
            if (done[i].first == FileOperation::SyncFolder)
                switchedFolders.append(done[i].second);
        switchedFolders.sort();
        EXPECT_EQ(switchedFolders, folders);
        for (const QString& path : months)
            EXPECT_EQ(fileBytes(path), std::string(way) == "table" ? serializeTable(monthGrid) : QByteArray("a month\n"));
    }
}

// The months' renames reach the disk, their folders synced, before the journal goes; a sync that
// fails there undoes the change like any failed step after the switch.
TEST_F(ArchiveMonths, TheSwitchedMonthsAreOnTheDiskBeforeTheJournalGoes)
{
    QDir().mkpath(month("2024"));
    const QByteArray bytes = "the new month\n";
    const QString path = month("2024/Apr_Archive.dat");
    bool syncedSwitched = false;
    int syncFailures = 1;
    setSaveStepFailureForTests([&](SaveStep step) {
        if (step != SaveStep::SyncFolder || !QFileInfo::exists(storeJournalPath()) || fileBytes(path) != bytes)
            return 0;
        syncedSwitched = true;
        return syncFailures-- > 0 ? EIO : 0;
    });
    const QByteArray shownBefore = fileBytes(shownPath);
    for (const bool fails : {true, false}) {
        SCOPED_TRACE(fails ? "the sync fails" : "the sync succeeds");
        syncedSwitched = false;
        RecordStoreTransaction change(QStringLiteral("archiving"));
        change.enlist(fromgrid(), shownPath);
        change.stageBytes(path, bytes);
        fromgrid().setRows(1);
        if (fails)
            EXPECT_THROW(change.commit(), TableFileError);
        else
            change.commit();
        EXPECT_TRUE(syncedSwitched);
        EXPECT_EQ(QFileInfo::exists(path), !fails);
        EXPECT_EQ(fileBytes(shownPath) == shownBefore, fails);
        EXPECT_FALSE(QFileInfo::exists(storeJournalPath()));
    }
    setSaveStepFailureForTests({});
}

TEST_F(ArchiveMonths, TheStartFinishesAJournalNamingAMonthAndTouchesNoOtherFileThere)
{
    QDir().mkpath(month("2023"));
    const QByteArray december = "december\n";
    writeBytes(stagedFilePath(month("2023/Dec_Archive.dat")), december);
    writeStoreJournal(
        {JournalState::Commit, {{QStringLiteral("Archive/2023/Dec_Archive.dat"), false, sha256Hex(december)}}});
    EXPECT_EQ(recoverStoreTransaction().outcome, StoreRecovery::Outcome::Finished);
    EXPECT_EQ(fileBytes(month("2023/Dec_Archive.dat")), december);

    // A journal naming another file of a year folder is no journal of the program's.
    writeBytes(month("2023/notes.dat"), "the seller's notes\n");
    writeStoreJournal({JournalState::Undo,
                       {{QStringLiteral("Archive/2023/notes.dat"), false, sha256Hex("the seller's notes\n")}}});
    const StoreRecovery refused = recoverStoreTransaction();
    EXPECT_EQ(refused.outcome, StoreRecovery::Outcome::KeptAside);
    EXPECT_EQ(fileBytes(month("2023/notes.dat")), "the seller's notes\n");
    QFile::remove(refused.keptAs);

    // Without a journal, a month staged by a stopped run goes; what is not a month's stays.
    QDir().mkpath(month("old"));
    const QStringList strays{stagedFilePath(month("2023/Jan_Archive.dat"))};
    const QStringList others{stagedFilePath(month("2023/notes.dat")), stagedFilePath(month("old/Jan_Archive.dat"))};
    for (const QString& path : strays + others)
        writeBytes(path, "staged by a stopped program\n");
    EXPECT_EQ(recoverStoreTransaction().outcome, StoreRecovery::Outcome::Nothing);
    for (const QString& path : strays)
        EXPECT_FALSE(QFileInfo::exists(path)) << path.toStdString();
    for (const QString& path : others)
        EXPECT_TRUE(QFileInfo::exists(path)) << path.toStdString();
}

// A power cut that kept the journal but not the year folder made for a new month (its parent never
// synced, as an earlier version left it): the start recovers all the same. Before the commit point
// the change is discarded; after it, it is undone while the old content is still kept beside the
// switched file, so that no record ends in neither file, else the rest is finished; either way the
// lost file is named.
TEST_F(ArchiveMonths, AStartWhoseJournalNamesAMonthOfALostYearFolderRecoversAndNamesTheLostFile)
{
    const QString lost = QStringLiteral("Archive/2024/Jan_Archive.dat");
    const struct {
        const char* name;
        JournalState state;
        bool switched; // the shown folder's file switched (else staged)
        bool kept;     // its old content kept beside it
        StoreRecovery::Outcome outcome;
        bool named;
    } cases[] = {
        {"before the commit point", JournalState::Prepare, false, false, StoreRecovery::Outcome::Undone, false},
        {"after it, the old content kept", JournalState::Commit, true, true, StoreRecovery::Outcome::Undone, true},
        {"after it, not switched yet", JournalState::Commit, false, false, StoreRecovery::Outcome::Undone, true},
        {"after it, the old content gone", JournalState::Commit, true, false, StoreRecovery::Outcome::Finished, true},
        {"while it was undone", JournalState::Undo, true, true, StoreRecovery::Outcome::Undone, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        restoreFiles();
        QDir(month("2024")).removeRecursively();
        if (c.switched)
            writeBytes(shownPath, newShown);
        else
            writeBytes(stagedFilePath(shownPath), newShown);
        if (c.kept)
            writeBytes(keptFilePath(shownPath), oldShown);
        writeStoreJournal({c.state,
                           {{QStringLiteral("Data/Current_&_Recent.dat"), true, {}}, {lost, false, sha256Hex("jan\n")}},
                           QStringLiteral("archiving")});

        const StoreRecovery result = recoverStoreTransaction();
        EXPECT_EQ(result.outcome, c.outcome);
        EXPECT_EQ(result.lost, c.named ? QStringList{lost} : QStringList());
        const QString text = storeRecoveryText(result);
        EXPECT_EQ(text.contains(QStringLiteral("(archiving)")) && text.contains(QDir::toNativeSeparators(lost)), c.named)
            << text.toStdString();
        EXPECT_EQ(fileBytes(shownPath), c.outcome == StoreRecovery::Outcome::Finished ? newShown : oldShown);
        EXPECT_EQ(leftovers(), QStringList());
        EXPECT_FALSE(QFileInfo::exists(month("2024")));
    }
    EXPECT_NE(storeRecoveryText({StoreRecovery::Outcome::Undone, {}, {}, {}, {lost}}),
              storeRecoveryText({StoreRecovery::Outcome::Finished, {}, {}, {}, {lost}}))
        << "an undone change and a finished one are told apart";
}

// ---- killed for real ----------------------------------------------------------------------------

class StoreTransactionKill : public StoreTransaction
{
public:
    // In the child: commits the move, writing a byte to `steps` as each step of the commit begins,
    // and kills itself when the step numbered killAtStep begins (-1: never).
    void moveInChild(int killAtStep, int steps)
    {
        storekit::killAtCommitStep(killAtStep, steps);
        try {
            moveInTransaction();
        } catch (...) {
            _exit(3);
        }
        _exit(0);
    }

};

TEST_F(StoreTransactionKill, KilledAtAnyStepOrMomentEveryRecordIsInExactlyOneFolderAfterTheNextStart)
{
    int movedSeen = 0, unmovedSeen = 0;
    auto trial = [&](const std::string& what, int killAtStep, int stepsToWait, int delayUs) {
        SCOPED_TRACE(what);
        EXPECT_TRUE(storekit::runKilledChild([&](int steps) { moveInChild(killAtStep, steps); }, stepsToWait,
                                             delayUs))
            << "the child hung or failed";
        recoverStoreTransaction();
        (expectWholeState(what.c_str()) ? movedSeen : unmovedSeen)++;
        restoreFiles();
    };

    // At every step: journal, two stagings, the commit point, keep and switch per file, clean-up,
    // the end, and not at all.
    for (int step = 0; step <= 10; ++step)
        trial("killed at step " + std::to_string(step), step, 0, -1);
    EXPECT_EQ(unmovedSeen, 4) << "up to the commit point the old files stand";
    EXPECT_EQ(movedSeen, 7);

    // At moments the test does not choose: after a random number of steps began, a random pause,
    // so that kills land inside writes and renames too (a fixed seed, so a failure can be run again).
    std::mt19937 random(20050305);
    std::uniform_int_distribution<int> stepsToWait(1, 10);
    std::uniform_int_distribution<int> pause(0, 1500);
    for (int i = 0; i < 30; ++i)
        trial("random kill " + std::to_string(i), -1, stepsToWait(random), pause(random));
    RecordProperty("random kills: old files / new files",
                   std::to_string(unmovedSeen - 4) + " / " + std::to_string(movedSeen - 7));
}

} // namespace
} // namespace bm::storetransaction_test
