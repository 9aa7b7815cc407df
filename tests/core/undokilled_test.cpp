#include "core/refreshbook.h"

#include "core/appfolders.h"
#include "core/folderjournal.h"
#include "core/folderstore.h"
#include "core/hooks.h"
#include "core/recordgrids.h"
#include "core/settings.h"
#include "core/startup.h"
#include "core/storetransaction.h"
#include "core/windowstate.h"
#include "dialogs/failurebox.h"
#include "dialogs/recordquestions.h"
#include "platform/tablefile.h"
#include "storekit.h"
#include "support/scripteddialoghost.h"
#include "support/standins.h"

#include <QDir>
#include <QFile>
#include <QHash>

#include <random>

#include <gtest/gtest.h>

#include <unistd.h>

namespace bm::undokilled_test {
namespace {

using storekit::addRecord;
using storekit::columnTexts;

// The data files of an undo, by name, with their bytes; a file that is not there is left out.
using FileSet = QHash<QString, QByteArray>;

// The undo of a refresh, and the making of its undo copies, killed at every step: after the next
// start the data files are the set before the step or the set after it, whole, never a mix of the
// two, and nothing of the interrupted change is left beside them.
class UndoKilled : public ::testing::Test
{
protected:
    const QString current = QStringLiteral("ST-Current & Recent");

    void SetUp() override { ASSERT_EQ(storekit::startProgram(true), StartupResult::Ready); }
    void TearDown() override
    {
        setDesktopFolderForTests(QString());
        setFolderJournalMinimumForTests(-1);
        setFolderJournalProbe({});
    }

    QString data(const char* name) const { return g().apppath + QStringLiteral("/Data/") + QLatin1String(name); }

    static void writeList(const QString& path, const QString& text)
    {
        Grid list;
        list.setCols(2);
        list.AddItem({text, QStringLiteral("1100000001")});
        saveTableFile(path, list);
    }

    // "Current & Recent" with one record, and the store-winner list; before the refresh there was no
    // Ended list, the refresh made one.
    void writeState(const char* state, bool withEnded)
    {
        fromgrid().setRows(1);
        addRecord(fromgrid(), {{"Key", "1"}, {"Item #", state}});
        ASSERT_TRUE(savefolder(current));
        writeList(data("storewin.dat"), QString::fromLatin1(state));
        if (withEnded) {
            Grid ended;
            ended.setCols(2);
            ended.AddItem({QStringLiteral("Item #"), QStringLiteral("Auction End")});
            ended.AddItem({QString::fromLatin1(state), QStringLiteral("Jun-01-2005")});
            saveTableFile(data("Ended.dat"), ended);
        } else {
            QFile::remove(data("Ended.dat"));
        }
    }

    FileSet files(std::initializer_list<const char*> names) const
    {
        FileSet set;
        for (const char* name : names)
            if (QFile::exists(data(name)))
                set.insert(QLatin1String(name), storekit::fileBytes(data(name)));
        return set;
    }
    FileSet dataFiles() const { return files({"Current_&_Recent.dat", "Ended.dat", "storewin.dat", "_inventory.dat"}); }
    FileSet undoFiles() const
    {
        return files({"undocurrent.dat", "undoended.dat", "undostorewin.dat", "undoinv.dat", "undoset.dat"});
    }

    // What an interrupted change or an earlier version's undo could leave beside the files.
    QStringList leftovers() const
    {
        return QDir(g().apppath + QStringLiteral("/Data"))
            .entryList({QStringLiteral("*.txn-*"), QStringLiteral("store.journal*"), QStringLiteral("*.staged"),
                        QStringLiteral("*.previous")},
                       QDir::Files);
    }

    // The program ends (killed) and starts again.
    void restart() { ASSERT_EQ(storekit::restartProgram(), StartupResult::Ready); }

    void put(const FileSet& set, std::initializer_list<const char*> names)
    {
        for (const QString& name : leftovers())
            QFile::remove(data(name.toLatin1().constData()));
        // Each file replaced, as the store writes it: an undo copy is its data file under a second
        // name, which a write in place would change with it.
        for (const char* name : names) {
            QFile::remove(data(name));
            if (set.contains(QLatin1String(name)))
                storekit::writeBytes(data(name), set.value(QLatin1String(name)));
        }
    }
};

TEST_F(UndoKilled, AtAnyStepTheNextStartFindsTheDataAsBeforeTheUndoOrAsAfterItWhole)
{
    ASSERT_NO_FATAL_FAILURE(writeState("before the refresh", false));
    backupbeforerefresh();
    const FileSet before = dataFiles();
    ASSERT_NO_FATAL_FAILURE(writeState("after the refresh", true));
    const FileSet after = dataFiles();
    const FileSet copies = undoFiles();
    ASSERT_FALSE(before.contains(QStringLiteral("Ended.dat")));

    int undone = 0;
    int kept = 0;
    // The undo's steps: the journal, two files staged (the Ended list is removed, not staged), the
    // commit point, keep and switch for each of the three, the clean-up and the end; then an undo
    // that is not killed at all.
    for (int step = 0; step <= 12; ++step) {
        SCOPED_TRACE("killed at step " + std::to_string(step));
        EXPECT_TRUE(storekit::runKilledChild(
            [step](int steps) {
                storekit::killAtCommitStep(step, steps);
                test::ScriptedDialogHost host;
                host.expectMessage("Confirm Undo Refresh", test::TextMatch(), MsgResult::Yes);
                host.expectMessage("Refresh Undone", test::TextMatch(), MsgResult::Ok);
                showFailures(undorefresh(askUndoRefresh));
                _exit(0);
            },
            0, -1))
            << "the child hung or failed";

        restart();
        const FileSet found = dataFiles();
        EXPECT_TRUE(found == before || found == after) << "the set is whole, never a mix";
        EXPECT_EQ(leftovers(), QStringList());
        EXPECT_EQ(undoFiles(), copies) << "the undo copies are what they were";
        EXPECT_EQ(columnTexts(fromgrid(), "Item #"),
                  columnTexts(*storekit::readFolderFile(folderfilepath(current)), "Item #"))
            << "the start shows the folder as its file holds it";
        (found == before ? undone : kept)++;
        put(after, {"Current_&_Recent.dat", "Ended.dat", "storewin.dat", "_inventory.dat"});
    }
    EXPECT_EQ(kept, 4) << "up to the commit point the files after the refresh stand";
    EXPECT_EQ(undone, 9);
}

TEST_F(UndoKilled, AtAnyStepTheNextStartFindsTheUndoCopiesOfOneRefreshWhole)
{
    ASSERT_NO_FATAL_FAILURE(writeState("two refreshes ago", false));
    backupbeforerefresh();
    const FileSet previous = undoFiles();
    ASSERT_NO_FATAL_FAILURE(writeState("before this refresh", true));
    const FileSet state = dataFiles();

    int made = 0;
    int kept = 0;
    // The copies' steps: the journal, three copies and the record staged (the inventory has no data
    // file and no old copy), the commit point, keep (not for the Ended list's copy, which is new) and
    // switch for each, the clean-up and the end; then a backup that is not killed at all.
    for (int step = 0; step <= 15; ++step) {
        SCOPED_TRACE("killed at step " + std::to_string(step));
        EXPECT_TRUE(storekit::runKilledChild(
            [step](int steps) {
                storekit::killAtCommitStep(step, steps);
                backupbeforerefresh();
                _exit(0);
            },
            0, -1))
            << "the child hung or failed";

        restart();
        const FileSet copies = undoFiles();
        EXPECT_EQ(dataFiles(), state) << "the data files are not touched";
        EXPECT_EQ(leftovers(), QStringList());
        const bool madeNow =
            copies.value(QStringLiteral("undocurrent.dat")) == state.value(QStringLiteral("Current_&_Recent.dat"));
        if (madeNow) {
            EXPECT_EQ(copies.value(QStringLiteral("undoended.dat")), state.value(QStringLiteral("Ended.dat")));
            EXPECT_EQ(copies.value(QStringLiteral("undostorewin.dat")), state.value(QStringLiteral("storewin.dat")));
            EXPECT_NE(copies.value(QStringLiteral("undoset.dat")), previous.value(QStringLiteral("undoset.dat")));
            ++made;
        } else {
            EXPECT_EQ(copies, previous) << "the copies of the refresh before, every one of them";
            ++kept;
        }
        put(previous, {"undocurrent.dat", "undoended.dat", "undostorewin.dat", "undoinv.dat", "undoset.dat"});
    }
    EXPECT_EQ(kept, 6) << "up to the commit point the copies before stand";
    EXPECT_EQ(made, 10);
}

// A refresh killed at any moment, from the making of its undo copies through its saves (rows by the
// change journal, the checkpoint, the sort after it saved whole) and its lists: after the next start
// an undo gives back exactly the data before the refresh.
TEST_F(UndoKilled, ARefreshKilledAtAnyMomentIsUndoneAfterTheNextStartToExactlyTheDataBeforeIt)
{
    setFolderJournalMinimumForTests(0);
    fromgrid().setRows(1);
    for (int i = 1; i <= 30; ++i) {
        const QByteArray n = QByteArray::number(i);
        addRecord(fromgrid(), {{"Key", n.constData()}, {"Item #", ("item" + n).constData()}});
    }
    ASSERT_TRUE(savefolder(current));
    writeList(data("storewin.dat"), QStringLiteral("store before"));
    const FileSet before = dataFiles();
    ASSERT_TRUE(undoFiles().isEmpty());

    auto refresh = [this](int steps) {
        storekit::tellEveryStep(steps);
        if (!backupbeforerefresh())
            _exit(3);
        Grid& grid = fromgrid();
        grid.setText(3, QStringLiteral("Current Bid"), QStringLiteral("9.99"));
        addRecord(grid, {{"Key", "31"}, {"Item #", "item31"}});
        grid.removeRows({5});
        if (!savefolder(current) || !folderFileHasJournal(data("Current_&_Recent.dat")))
            _exit(3);
        checkpointFolderFiles();
        grid.Sort(1, grid.Rows() - 1, grid.colIndexOf(QStringLiteral("Key")), SortOrder::GenericDescending);
        if (!savefolder(current))
            _exit(3);
        Grid ended;
        ended.setCols(2);
        ended.AddItem({QStringLiteral("Item #"), QStringLiteral("Auction End")});
        ended.AddItem({QStringLiteral("item2"), QStringLiteral("Jun-01-2005")});
        saveTableFile(data("Ended.dat"), ended);
        writeList(data("storewin.dat"), QStringLiteral("store after"));
        _exit(0);
    };
    // After a start: the undo, when the refresh's copies were made, and then the data before it.
    auto undoAndCompare = [this, &before] {
        test::ScriptedDialogHost host;
        host.expectMessage("Confirm Undo Refresh", test::TextMatch(), MsgResult::Yes);
        if (QFile::exists(data("undoset.dat")))
            host.expectMessage("Refresh Undone", test::TextMatch(), MsgResult::Ok);
        showFailures(undorefresh(askUndoRefresh));
        checkpointFolderFiles();
        EXPECT_TRUE(dataFiles() == before) << "the data files are exactly as before the refresh";
        EXPECT_EQ(leftovers(), QStringList());
    };
    auto startAgainFromBefore = [this, &before] {
        put(before, {"Current_&_Recent.dat", "Ended.dat", "storewin.dat", "_inventory.dat"});
        put(FileSet(), {"undocurrent.dat", "undoended.dat", "undostorewin.dat", "undoinv.dat", "undoset.dat"});
        QFile::remove(folderJournalPath());
        restart();
    };

    EXPECT_TRUE(storekit::runKilledChild(refresh, 0, -1)) << "the refresh that is not killed failed";
    restart();
    checkpointFolderFiles();
    EXPECT_TRUE(dataFiles() != before) << "the refresh changed the files";
    undoAndCompare();
    startAgainFromBefore();

    std::mt19937 random(6304);
    int undone = 0;
    for (int run = 0; run < 50; ++run) {
        const int stepsToWait = static_cast<int>(random() % 20);
        const int delayUs = static_cast<int>(random() % 3000);
        SCOPED_TRACE("run " + std::to_string(run) + ": killed " + std::to_string(delayUs) + " us after step "
                     + std::to_string(stepsToWait));
        EXPECT_TRUE(storekit::runKilledChild(refresh, stepsToWait, delayUs)) << "the child hung or failed";
        restart();
        undone += QFile::exists(data("undoset.dat")) ? 1 : 0;
        undoAndCompare();
        startAgainFromBefore();
    }
    RecordProperty("undo copies made / not made", std::to_string(undone) + " / " + std::to_string(50 - undone));
}

} // namespace
} // namespace bm::undokilled_test
