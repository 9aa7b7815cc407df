#include "core/statusmoves.h"

#include "core/busyscope.h"
#include "core/folderjournal.h"
#include "core/folderstore.h"
#include "core/foldertree.h"
#include "core/hooks.h"
#include "core/recordgrids.h"
#include "core/settings.h"
#include "core/storetransaction.h"
#include "core/windowstate.h"
#include "dialogs/recordquestions.h"
#include "platform/clock.h"
#include "platform/sha256.h"
#include "platform/tablefile.h"
#include "core/appfolders.h"
#include "core/startup.h"
#include "storekit.h"
#include "support/scripteddialoghost.h"
#include "support/standins.h"
#include "support/windowrecorder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <algorithm>
#include <numeric>

namespace bm {
namespace {

using storekit::addRecord;
using storekit::cell;
using storekit::columnTexts;

// A fresh record store whose data folder holds no file.
void emptyDataFolder()
{
    storekit::freshRecordStore();
    for (const QString& file : QDir(g().apppath + QStringLiteral("/Data")).entryList(QDir::Files))
        QFile::remove(g().apppath + QStringLiteral("/Data/") + file);
}

// The node key of a status folder.
QString statusKey(const char* status)
{
    return QStringLiteral("ST-") + QString::fromUtf8(status);
}

TEST(StatusHistory, EachStatusHasOneLineNewestFirst)
{
    const QString crlf = QStringLiteral("\r\n");
    const struct {
        const char* name;
        const char* status;
        const char* date;
        QString before;
        QString after;
    } cases[] = {
        {"a first status starts the history", "Paid", "Mar-05-2005", QString(), "Paid Mar-05-2005" + crlf},
        {"a new status goes in front", "Shipped", "Mar-06-2005", "Paid Mar-05-2005" + crlf,
         "Shipped Mar-06-2005" + crlf + "Paid Mar-05-2005" + crlf},
        {"a repeated status is re-dated in its place", "Paid", "Mar-07-2005",
         "Shipped Mar-06-2005" + crlf + "Paid Mar-01-2005" + crlf + "Noted Feb-01-2005" + crlf,
         "Shipped Mar-06-2005" + crlf + "Paid Mar-07-2005" + crlf + "Noted Feb-01-2005" + crlf},
        {"Paid leaves a Check Paid line alone", "Paid", "Mar-07-2005", "Check Paid Mar-01-2005" + crlf,
         "Paid Mar-07-2005" + crlf + "Check Paid Mar-01-2005" + crlf},
        {"Paid leaves a Paid via PayPal line alone", "Paid", "Mar-07-2005", "Paid via PayPal Mar-01-2005" + crlf,
         "Paid Mar-07-2005" + crlf + "Paid via PayPal Mar-01-2005" + crlf},
        {"letter case counts", "paid", "Mar-07-2005", "Paid Mar-01-2005" + crlf,
         "paid Mar-07-2005" + crlf + "Paid Mar-01-2005" + crlf},
        {"a status of blanks changes nothing", "   ", "Mar-07-2005", "Paid Mar-01-2005" + crlf,
         "Paid Mar-01-2005" + crlf},
        {"a last line without CR LF is still found", "Paid", "Mar-07-2005",
         "Shipped Mar-06-2005" + crlf + "Paid Mar-01-2005", "Shipped Mar-06-2005" + crlf + "Paid Mar-07-2005" + crlf},
        {"only the first line of the status is re-dated; a Paid line of another date stays", "Paid", "Mar-07-2005",
         "Paid Mar-01-2005" + crlf + "Shipped Mar-02-2005" + crlf + "Paid Feb-01-2005" + crlf,
         "Paid Mar-07-2005" + crlf + "Shipped Mar-02-2005" + crlf + "Paid Feb-01-2005" + crlf},
        {"the first matching line is found after other lines of that status text", "Paid", "Mar-07-2005",
         "Paid via PayPal Mar-03-2005" + crlf + "Paid Feb-01-2005" + crlf + "Paid Jan-01-2005" + crlf,
         "Paid via PayPal Mar-03-2005" + crlf + "Paid Mar-07-2005" + crlf + "Paid Jan-01-2005" + crlf},
        {"copies of the first matching line are all replaced", "Paid", "Mar-07-2005",
         "Paid Mar-01-2005" + crlf + "Shipped Mar-02-2005" + crlf + "Paid Mar-01-2005" + crlf,
         "Paid Mar-07-2005" + crlf + "Shipped Mar-02-2005" + crlf + "Paid Mar-07-2005" + crlf},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QString history = c.before;
        const QString result = updatestatushistory(QString::fromUtf8(c.status), QString::fromUtf8(c.date), history);
        EXPECT_EQ(result, c.after);
        EXPECT_EQ(history, c.after);
    }
}

class StatusMove : public ::testing::Test
{
protected:
    const QString current = QStringLiteral("ST-Current & Recent");
    const QString paid = QStringLiteral("ST-Paid");

    void SetUp() override
    {
        storekit::freshRecordStore();
        clock().setNow(QDateTime(QDate(2005, 3, 5), QTime(9, 0)));
        g().currentfolderkey = current;
        for (int i = 1; i <= 5; ++i) {
            const QByteArray n = QByteArray::number(i);
            int row = addRecord(fromgrid(), {{"Key", n.constData()}, {"Current Bid", "10"}, {"Qty", "1"}});
            fromgrid().setText(row, QStringLiteral("Item #"), QStringLiteral("item") + QString::number(i));
        }
        ASSERT_TRUE(savefolder(current));
    }

    // The target folder on disk, with the given records.
    void writeTarget(const QString& key, std::initializer_list<std::pair<const char*, const char*>> keyAndItem)
    {
        Grid target;
        writeDefaultKeyRow(target);
        for (const auto& [k, item] : keyAndItem)
            addRecord(target, {{"Key", k}, {"Item #", item}, {"Status", "Paid"}});
        saveTableFile(folderfilepath(key), target);
    }

    static std::unique_ptr<Grid> loadFolder(const QString& key)
    {
        return storekit::readFolderFile(folderfilepath(key));
    }

    void expectMovedRecordsRestamped(bool journaled);

    // After a move togrid holds nothing, or the target folder exactly as its file holds it (so the
    // next move into that folder reads nothing).
    void expectWorkGridAtRest() const
    {
        if (togrid().Rows() <= 1)
            return;
        EXPECT_TRUE(togrid().holdsUnchanged(folderfilepath(paid)));
        EXPECT_EQ(serializeTable(togrid()), storekit::fileBytes(folderfilepath(paid)));
    }
};

TEST_F(StatusMove, SelectedNeighboursMoveWithStatusDateAndHistory)
{
    fromgrid().setSelectedRows({2, 3});
    test::ScriptedDialogHost host;
    host.expectMessage("Confirm Status Update", "Update Selected Items to \"Paid\" ?", MsgResult::Yes);
    test::WindowRecorder window;
    EXPECT_FALSE(updateselectedstatus(paid, askStatusUpdate));
    // The bar counts every record of a short move, the last one too, and ends empty.
    EXPECT_EQ(window.progressValues, (std::vector<int>{1, 2, 0}));

    EXPECT_EQ(columnTexts(fromgrid(), "Item #"), (QStringList{"item1", "item4", "item5"}));
    EXPECT_EQ(columnTexts(*loadFolder(current), "Item #"), (QStringList{"item1", "item4", "item5"}));
    const auto target = loadFolder(paid);
    EXPECT_EQ(columnTexts(*target, "Item #"), (QStringList{"item2", "item3"}));
    EXPECT_EQ(columnTexts(*target, "Status"), (QStringList{"Paid", "Paid"}));
    EXPECT_EQ(columnTexts(*target, "Status Date"), (QStringList{"Mar-05-2005", "Mar-05-2005"}));
    EXPECT_EQ(cell(*target, 1, "Status History"), QStringLiteral("Paid Mar-05-2005\r\n"));
    expectWorkGridAtRest();
    EXPECT_FALSE(g().bulkupdating);
    // The window is back at rest: no count left running, the normal pointer, an empty status line.
    EXPECT_EQ(windowstate().progress.value(), 0);
    EXPECT_EQ(windowstate().pointer.shape(PointerTarget::FromGrid), PointerShape::Default);
    EXPECT_EQ(windowstate().status.text(), QString());
    EXPECT_FALSE(isBusy());
}

// Only the status, its date and the history change: every other cell of a moved record reaches the
// target's file byte for byte (tabs, line ends, backslashes and bytes that are no UTF-8 among them),
// and the history follows its rule whatever it holds.
// Whether the move loads the target or, through the change journal, adds the records to a folder no
// grid holds without loading it, each record reaches the target restamped the same way.
TEST_F(StatusMove, AMovedRecordGetsItsStatusDateAndHistoryAndKeepsEveryOtherCellByteForByte)
{
    for (const bool journaled : {false, true}) {
        SCOPED_TRACE(journaled ? "added to the target without loading it" : "the target loaded");
        if (journaled) {
            togrid().setRows(1);   // the target the first round loaded
            SetUp();
        }
        expectMovedRecordsRestamped(journaled);
    }
}

void StatusMove::expectMovedRecordsRestamped(bool journaled)
{
    int appends = 0;
    if (journaled)
        writeTarget(paid, {{"p1", "other"}});
    struct JournalAsUsual {
        ~JournalAsUsual()
        {
            setFolderJournalMinimumForTests(-1);
            setFolderJournalProbe({});
        }
    } journalAsUsual;
    const struct {
        const char* name;
        QByteArray status;
        QByteArray date;
        QByteArray history;
        QByteArray newHistory;
    } cases[] = {
        {"no history", "Shipped", "Mar-01-2005", "", "Paid Mar-05-2005\r\n"},
        {"a history of other statuses", "Shipped", "Mar-01-2005", "Shipped Mar-01-2005\r\n",
         "Paid Mar-05-2005\r\nShipped Mar-01-2005\r\n"},
        {"the status's own line re-dated in place", "Shipped", "Mar-02-2005",
         "Shipped Mar-02-2005\r\nPaid Mar-01-2005\r\n", "Shipped Mar-02-2005\r\nPaid Mar-05-2005\r\n"},
        {"letters beyond ASCII", "Versandt", "Mar-01-2005", "Versandt \xc3\xa4 Mar-01-2005\r\n",
         "Paid Mar-05-2005\r\nVersandt \xc3\xa4 Mar-01-2005\r\n"},
        {"a byte that is no UTF-8 reads as U+FFFD", "Shipped", "Mar-01-2005", "Shipped \xff Mar-01-2005\r\n",
         "Paid Mar-05-2005\r\nShipped \xef\xbf\xbd Mar-01-2005\r\n"},
        {"a tab and a backslash in a last line without CR LF", "Shipped", "Mar-01-2005", "Note\tone \\ Mar-01-2005",
         "Paid Mar-05-2005\r\nNote\tone \\ Mar-01-2005"},
        {"already of the target status: nothing changes", "Paid", "Feb-01-2005", "Paid Feb-01-2005\r\n",
         "Paid Feb-01-2005\r\n"},
    };
    Grid& from = fromgrid();
    const int cols = from.Cols();
    const int statusCol = from.colIndexOf(QStringLiteral("Status"));
    const int dateCol = from.colIndexOf(QStringLiteral("Status Date"));
    const int historyCol = from.colIndexOf(QStringLiteral("Status History"));
    const int keyCol = from.colIndexOf(QStringLiteral("Key"));
    std::vector<std::vector<QByteArray>> records;
    std::vector<int> rows;
    for (size_t n = 0; n < std::size(cases); ++n) {
        std::vector<QByteArray> cells(static_cast<size_t>(cols));
        for (int c = 0; c < cols; ++c)
            cells[static_cast<size_t>(c)] = "c" + QByteArray::number(c) + "\t\\\r\n\xfe" + QByteArray::number(static_cast<int>(n));
        cells[static_cast<size_t>(keyCol)] = "h" + QByteArray::number(static_cast<int>(n));
        cells[static_cast<size_t>(from.colIndexOf(QStringLiteral("Item #")))] = "hist" + QByteArray::number(static_cast<int>(n));
        cells[static_cast<size_t>(statusCol)] = cases[n].status;
        cells[static_cast<size_t>(dateCol)] = cases[n].date;
        cells[static_cast<size_t>(historyCol)] = cases[n].history;
        from.setRows(from.Rows() + 1);
        from.setRowCells(from.Rows() - 1, std::vector<QByteArrayView>(cells.begin(), cells.end()));
        rows.push_back(from.Rows() - 1);
        records.push_back(std::move(cells));
    }
    ASSERT_TRUE(savefolder(current));
    ASSERT_TRUE(loadfolder(current));
    if (journaled) {
        setFolderJournalMinimumForTests(0);
        setFolderJournalProbe([&appends](JournalStep step) { appends += step == JournalStep::Append ? 1 : 0; });
    }
    fromgrid().setSelectedRows(rows);
    test::ScriptedDialogHost host;
    host.expectMessage("Confirm Status Update", test::TextMatch(), MsgResult::Yes);
    EXPECT_FALSE(updateselectedstatus(paid, askStatusUpdate));
    if (journaled) {
        EXPECT_EQ(appends, 1);
        EXPECT_EQ(togrid().Rows(), 1) << "the target was loaded for the move";
    }

    checkpointFolderFiles();
    const auto target = loadFolder(paid);
    const int first = journaled ? 2 : 1;   // below the target's own record
    ASSERT_EQ(target->Rows() - first, static_cast<int>(std::size(cases)));
    for (size_t n = 0; n < std::size(cases); ++n) {
        SCOPED_TRACE(cases[n].name);
        std::vector<QByteArray> expected = records[n];
        const bool restamped = cases[n].status != "Paid";
        expected[static_cast<size_t>(statusCol)] = "Paid";
        expected[static_cast<size_t>(dateCol)] = restamped ? QByteArray("Mar-05-2005") : cases[n].date;
        expected[static_cast<size_t>(historyCol)] = cases[n].newHistory;
        for (int c = 0; c < cols; ++c)
            EXPECT_EQ(target->cellBytes(static_cast<int>(n) + first, c), expected[static_cast<size_t>(c)]) << "column " << c;
    }
    expectWorkGridAtRest();
}

TEST_F(StatusMove, KeepingDataInOneFolderDoesNotStopAMoveChosenOnTheTree)
{
    settings().keepsamefolder = true;
    fromgrid().setSelectedRows({1});
    test::ScriptedDialogHost host;
    host.expectMessage("Confirm Status Update", test::TextMatch(), MsgResult::Yes);
    EXPECT_FALSE(updateselectedstatus(paid, askStatusUpdate));
    EXPECT_EQ(fromgrid().Rows(), 5);
    EXPECT_EQ(columnTexts(*loadFolder(paid), "Item #"), QStringList{"item1"});
}

TEST_F(StatusMove, NothingIsAskedOrChangedWithoutSomethingToMove)
{
    const QByteArray before = storekit::fileBytes(folderfilepath(current));
    fromgrid().setSelectedRows({1});
    EXPECT_FALSE(updateselectedstatus(current, askStatusUpdate)); // the folder shown: the strict host allows no prompt
    fromgrid().clearSelection();
    EXPECT_FALSE(updateselectedstatus(paid, askStatusUpdate));
    fromgrid().setSelectedRows({1});
    {
        test::ScriptedDialogHost host;
        host.expectMessage("Confirm Status Update", test::TextMatch(), MsgResult::No);
        EXPECT_FALSE(updateselectedstatus(paid, askStatusUpdate));
    }
    EXPECT_EQ(fromgrid().Rows(), 6);
    EXPECT_EQ(storekit::fileBytes(folderfilepath(current)), before);
    EXPECT_FALSE(QFile::exists(folderfilepath(paid)));
}

TEST_F(StatusMove, AMoveBetweenStatusesSharingAFileRestampsTheRecordsAndWritesTheFileOnce)
{
    const struct {
        const char* name;
        const char* shown;
        const char* target;
    } cases[] = {
        {"letter case", "Paid", "paid"},
        {"a blank and an underscore", "Paid Out", "Paid_Out"},
        {"blanks at the ends", "Shipped", " Shipped "},
        {"the file on disk spelt another way", "PAID", "Paid"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        emptyDataFolder();
        const QString shownKey = statusKey(c.shown);
        const QString targetKey = statusKey(c.target);
        // The shown folder as it stands on disk, loaded from its file.
        Grid onDisk;
        writeDefaultKeyRow(onDisk);
        for (int i = 1; i <= 4; ++i)
            addRecord(onDisk, {{"Key", QByteArray::number(i).constData()},
                               {"Item #", ("item" + QByteArray::number(i)).constData()},
                               {"Status", c.shown}, {"Status History", "Listed Mar-01-2005\r\n"}});
        saveTableFile(folderfilepath(shownKey), onDisk);
        g().currentfolderkey = shownKey;
        ASSERT_TRUE(loadfolder(shownKey));
        ASSERT_TRUE(samefolderfile(shownKey, targetKey));
        inittreeview();
        windowstate().tree.addNode(QStringLiteral("Auction Data"), shownKey, QString::fromUtf8(c.shown));
        if (targetKey != shownKey)
            windowstate().tree.addNode(QStringLiteral("Auction Data"), targetKey, QString::fromUtf8(c.target));
        int layoutSaves = 0;
        hooks().mainwindow.savecolumnsettings.fill([&](const QString&) { ++layoutSaves; });
        fromgrid().setSelectedRows({2, 3});

        test::ScriptedDialogHost host;
        host.expectMessage("Confirm Status Update", test::TextMatch(), MsgResult::Yes);
        EXPECT_FALSE(updateselectedstatus(targetKey, askStatusUpdate));

        // Every record is still in the one file; the two chosen ones carry the target status.
        const auto file = storekit::readFolderFile(folderfilepath(shownKey));
        EXPECT_EQ(columnTexts(*file, "Key"), (QStringList{"1", "2", "3", "4"}));
        const QString target = QString::fromUtf8(c.target);
        const QString shown = QString::fromUtf8(c.shown);
        EXPECT_EQ(columnTexts(*file, "Status"), (QStringList{shown, target, target, shown}));
        EXPECT_EQ(cell(*file, 2, "Status Date"), QStringLiteral("Mar-05-2005"));
        EXPECT_EQ(cell(*file, 2, "Status History"),
                  target + QStringLiteral(" Mar-05-2005\r\nListed Mar-01-2005\r\n"));
        EXPECT_EQ(columnTexts(fromgrid(), "Key"), (QStringList{"1", "2", "3", "4"}));
        // The file is written once, as the shown folder: only its node has a count.
        EXPECT_EQ(windowstate().tree.caption(shownKey), QString::fromUtf8(c.shown) + QStringLiteral(" (4)"));
        EXPECT_EQ(windowstate().tree.caption(targetKey), QString::fromUtf8(c.target));
        EXPECT_EQ(layoutSaves, 1);
        EXPECT_EQ(QDir(g().apppath + QStringLiteral("/Data")).entryList(QDir::Files).size(), 1);
        EXPECT_FALSE(g().bulkupdating);
    }
}

TEST_F(StatusMove, KeyCollisionsReplaceTheSameSaleAndRenumberAnother)
{
    writeTarget(paid, {{"2", "item2"}, {"3", "someone else"}});
    fromgrid().setSelectedRows({2, 3});
    test::ScriptedDialogHost host;
    host.expectMessage("Confirm Status Update", test::TextMatch(), MsgResult::Yes);
    EXPECT_FALSE(updateselectedstatus(paid, askStatusUpdate));

    const auto target = loadFolder(paid);
    EXPECT_EQ(columnTexts(*target, "Item #"), (QStringList{"item2", "someone else", "item3"}));
    const QStringList keys = columnTexts(*target, "Key");
    EXPECT_EQ(keys[0], QStringLiteral("2"));
    EXPECT_EQ(keys[2], QStringLiteral("3"));             // the moved record keeps its key
    EXPECT_NE(keys[1], QStringLiteral("3"));             // the one already there gets a new one
    EXPECT_FALSE(keys[1].isEmpty());
    EXPECT_FALSE(keys.mid(0, 1).contains(keys[1]));
}

TEST_F(StatusMove, KeysAreMatchedIgnoringLetterCaseBeyondAsciiToo)
{
    // Keys as an older or hand-edited folder may hold them: in other letter cases, beyond ASCII.
    fromgrid().setText(1, QStringLiteral("Key"), QStringLiteral("k1"));
    fromgrid().setText(2, QStringLiteral("Key"), QString::fromUtf8("\xc3\xa9t\xc3\xa9"));   // "été"
    fromgrid().setText(3, QStringLiteral("Key"), QStringLiteral("d3"));
    writeTarget(paid, {{"x", "other"},
                       {"K1", "item1"},
                       {"\xc3\x89T\xc3\x89", "item2"},   // "ÉTÉ"
                       {"D3", "someone else"}});
    fromgrid().setSelectedRows({1, 2, 3});
    test::ScriptedDialogHost host;
    host.expectMessage("Confirm Status Update", test::TextMatch(), MsgResult::Yes);
    EXPECT_FALSE(updateselectedstatus(paid, askStatusUpdate));

    const auto target = loadFolder(paid);
    // The same sale under any case is replaced in place; "D3" is another sale's, so it gets a new
    // key and the moved record is added at the end with its own.
    EXPECT_EQ(columnTexts(*target, "Item #"), (QStringList{"other", "item1", "item2", "someone else", "item3"}));
    const QStringList keys = columnTexts(*target, "Key");
    EXPECT_EQ(keys[1], QStringLiteral("k1"));
    EXPECT_EQ(keys[2], QString::fromUtf8("\xc3\xa9t\xc3\xa9"));
    EXPECT_NE(keys[3].toLower(), QStringLiteral("d3"));
    EXPECT_EQ(keys[4], QStringLiteral("d3"));
    EXPECT_EQ(columnTexts(fromgrid(), "Item #"), (QStringList{"item4", "item5"}));
}

TEST_F(StatusMove, ARecordWithoutAKeyIsNeverTakenForTheTargetsRecordWithoutOne)
{
    // Found by an empty key, the target's keyless record of the same item was overwritten with the
    // moved one (and one of another item renumbered): an empty key matches nothing.
    fromgrid().setText(2, QStringLiteral("Key"), QString());
    writeTarget(paid, {{"", "item2"}, {"", "other"}});
    fromgrid().setSelectedRows({2});
    test::ScriptedDialogHost host;
    host.expectMessage("Confirm Status Update", test::TextMatch(), MsgResult::Yes);
    EXPECT_FALSE(updateselectedstatus(paid, askStatusUpdate));

    const auto after = loadFolder(paid);
    EXPECT_EQ(columnTexts(*after, "Item #"), (QStringList{"item2", "other", "item2"}));
    EXPECT_EQ(columnTexts(*after, "Key"), (QStringList{"", "", ""}));
    EXPECT_EQ(columnTexts(*after, "Status"), (QStringList{"Paid", "Paid", "Paid"}));
}

TEST_F(StatusMove, AMoveThatNeedsAKeyNoRepairCanIssueLeavesEverythingAsItWas)
{
    // The key counter is unusable and one folder the repair must read is damaged: a key rebuilt from
    // the others could be one already in use there.
    const QString counter = g().apppath + QStringLiteral("/Data/Index.dat");
    storekit::writeBytes(counter, "x");
    storekit::writeBytes(folderfilepath(QStringLiteral("ST-Shipped")), "BMTABLE\t1\t9\t56\n");
    inittreeview();
    for (const char* status : {"Paid", "Shipped"})
        windowstate().tree.addNode(QStringLiteral("Auction Data"), QStringLiteral("ST-") + QString::fromUtf8(status),
                                   QString::fromUtf8(status));
    writeTarget(paid, {{"1", "someone else"}});   // item1's key is taken in the target
    const QByteArray targetBefore = storekit::fileBytes(folderfilepath(paid));
    fromgrid().setSelectedRows({1});

    test::ScriptedDialogHost host;
    host.expectMessage("Confirm Status Update", test::TextMatch(), MsgResult::Yes);
    // One box: the key's, with why no key could be issued.
    const std::optional<Failure> told = updateselectedstatus(paid, askStatusUpdate);
    ASSERT_TRUE(told);
    EXPECT_EQ(told->title, QStringLiteral("Critical Error"));
    EXPECT_TRUE(told->shownText().startsWith(QStringLiteral("Cannot Find Keynumber ! Reboot ! No record key can be issued")))
        << told->shownText().toStdString();

    EXPECT_EQ(columnTexts(*loadFolder(current), "Item #"), (QStringList{"item1", "item2", "item3", "item4", "item5"}));
    EXPECT_EQ(cell(fromgrid(), 1, "Status"), QString());
    EXPECT_EQ(cell(fromgrid(), 1, "Status History"), QString());
    EXPECT_EQ(storekit::fileBytes(folderfilepath(paid)), targetBefore);
    EXPECT_EQ(storekit::fileBytes(counter), QByteArray("x"));
}

TEST_F(StatusMove, ARecordThatCannotGoStopsTheMoveThereAndTheOnesBeforeItGo)
{
    // item2's key is taken in the target by another sale, and no new key can be issued for it.
    storekit::writeBytes(g().apppath + QStringLiteral("/Data/Index.dat"), "x");
    storekit::writeBytes(folderfilepath(QStringLiteral("ST-Shipped")), "BMTABLE\t1\t9\t56\n");
    inittreeview();
    for (const char* status : {"Paid", "Shipped"})
        windowstate().tree.addNode(QStringLiteral("Auction Data"), QStringLiteral("ST-") + QString::fromUtf8(status),
                                   QString::fromUtf8(status));
    writeTarget(paid, {{"2", "someone else"}});
    fromgrid().setSelectedRows({1, 2, 3});

    test::ScriptedDialogHost host;
    host.expectMessage("Confirm Status Update", test::TextMatch(), MsgResult::Yes);
    // One box: the key's, with why no key could be issued.
    const std::optional<Failure> told = updateselectedstatus(paid, askStatusUpdate);
    ASSERT_TRUE(told);
    EXPECT_EQ(told->title, QStringLiteral("Critical Error"));
    EXPECT_TRUE(told->shownText().startsWith(QStringLiteral("Cannot Find Keynumber ! Reboot ! No record key can be issued")))
        << told->shownText().toStdString();

    // Both files were written together, with item1 moved and item2 and item3 where they were.
    EXPECT_EQ(columnTexts(*loadFolder(paid), "Item #"), (QStringList{"someone else", "item1"}));
    EXPECT_EQ(columnTexts(*loadFolder(current), "Item #"), (QStringList{"item2", "item3", "item4", "item5"}));
    EXPECT_EQ(columnTexts(fromgrid(), "Item #"), (QStringList{"item2", "item3", "item4", "item5"}));
    EXPECT_EQ(cell(fromgrid(), 1, "Status"), QString()) << "the record that could not go keeps its status";
    EXPECT_EQ(windowstate().tree.caption(paid), QStringLiteral("Paid (2)"));
    expectWorkGridAtRest();
    EXPECT_FALSE(g().bulkupdating);
}

TEST_F(StatusMove, BackToCurrentAndRecentClearsPaymentAndStatusAndRecalculates)
{
    g().currentfolderkey = paid;
    fromgrid().setRows(1);
    int row = addRecord(fromgrid(), {{"Key", "9"}, {"Item #", "x"}, {"Status", "Paid"}, {"Status Date", "Mar-01-2005"},
                                     {"Paid Via", "Check"}, {"Misc Fees", "1"}, {"Amount Paid", "10"},
                                     {"Item Notes", "n"}, {"Status History", "Paid Mar-01-2005\r\n"},
                                     {"Current Bid", "10"}, {"Qty", "1"}, {"Shipping", "2"}});
    fromgrid().setSelectedRows({row});
    test::ScriptedDialogHost host;
    host.expectMessage("Confirm Status Update", "Update Selected Items to \"Current & Recent\" ?", MsgResult::Yes);
    EXPECT_FALSE(updateselectedstatus(current, askStatusUpdate));

    const auto back = loadFolder(current);
    ASSERT_EQ(back->Rows(), 7);
    for (const char* key : {"Status", "Status Date", "Paid Via", "Misc Fees", "Item Notes", "Status History"})
        EXPECT_EQ(cell(*back, 6, key), QString()) << key;
    EXPECT_EQ(cell(*back, 6, "Amount Paid"), QStringLiteral(".00"));
    EXPECT_EQ(cell(*back, 6, "Amount Due"), QStringLiteral("12.00"));
    EXPECT_EQ(cell(*back, 6, "Total Charges"), QStringLiteral("12.00"));
}

TEST_F(StatusMove, ARecordThatCannotBeCopiedStaysInItsFolderUnchanged)
{
    // A target folder written by an older program: its key row lacks one of the record's columns.
    Grid target;
    writeDefaultKeyRow(target);
    target.removeCol(target.ColIndex(QStringLiteral("Manually Added")));
    saveTableFile(folderfilepath(paid), target);
    fromgrid().setSelectedRows({1, 2});

    test::ScriptedDialogHost host;
    host.expectMessage("Confirm Status Update", test::TextMatch(), MsgResult::Yes);
    // One box: the copy's, with the record that stays named in it.
    const std::optional<Failure> told = updateselectedstatus(paid, askStatusUpdate);
    ASSERT_TRUE(told);
    EXPECT_EQ(told->title, QStringLiteral("Error Transfering Data. Transfer Incomplete"));
    EXPECT_TRUE(told->text.contains(QStringLiteral("Item # item1"))) << told->text.toStdString();

    EXPECT_EQ(columnTexts(*loadFolder(current), "Item #"), (QStringList{"item1", "item2", "item3", "item4", "item5"}));
    EXPECT_EQ(cell(fromgrid(), 1, "Status"), QString());
    EXPECT_EQ(loadFolder(paid)->Rows(), 1);
    EXPECT_FALSE(g().bulkupdating);
}

TEST_F(StatusMove, AMoveWhoseFilesCannotBothBeWrittenLeavesBothFoldersAsTheyWere)
{
    writeTarget(paid, {{"7", "item7"}});
    const QByteArray currentBefore = storekit::fileBytes(folderfilepath(current));
    const QByteArray paidBefore = storekit::fileBytes(folderfilepath(paid));
    const QStringList gridBefore = columnTexts(fromgrid(), "Item #");
    fromgrid().setSelectedRows({2, 3});
    // The target is switched already when the shown folder's file cannot be.
    setCommitProbe([](CommitStep step, int index) {
        if (step == CommitStep::Switch && index == 1)
            throw TableFileError(TableFileError::Kind::Unwritable, QStringLiteral("Current_&_Recent.dat"),
                                 QStringLiteral("the disk is full"));
    });

    test::ScriptedDialogHost host;
    host.expectMessage("Confirm Status Update", test::TextMatch(), MsgResult::Yes);
    const std::optional<Failure> told = updateselectedstatus(paid, askStatusUpdate);
    ASSERT_TRUE(told);
    EXPECT_EQ(told->title, QStringLiteral("Error Saving Data"));
    EXPECT_TRUE(told->text.contains(QStringLiteral("the disk is full"))) << told->text.toStdString();

    EXPECT_EQ(storekit::fileBytes(folderfilepath(current)), currentBefore);
    EXPECT_EQ(storekit::fileBytes(folderfilepath(paid)), paidBefore);
    EXPECT_EQ(columnTexts(fromgrid(), "Item #"), gridBefore);
    EXPECT_EQ(columnTexts(fromgrid(), "Status"), QStringList(5, QString())) << "the records keep their status";
    expectWorkGridAtRest();
    EXPECT_FALSE(QFile::exists(storeJournalPath()));
    EXPECT_FALSE(isBusy());
}

// A long move's bar, whichever way the move goes: it rises once from the first record, never by
// more than a thousandth of the move at a time, reaches the records that went, and empties.
TEST_F(StatusMove, TheBarOfALongMoveRisesOnceToWhatWentAndEmptiesWhicheverWayTheMoveGoes)
{
    constexpr int kMoving = 2501; // a step of two records: the last is off the step
    const struct {
        const char* name;
        const char* shown;
        const char* target;
        const char* targetHolds; // a record the target's file holds already (key), or none
        bool noKeys;              // no new key can be issued
        int going;                // the records that go
        bool journaled;           // saves of any folder go through the journal (else only a large one's)
    } cases[] = {
        {"into a folder with no file", "Current & Recent", "Paid", nullptr, false, kMoving, false},
        {"into a folder not loaded, through the journal", "Current & Recent", "Paid", "900000", false, kMoving, true},
        {"between statuses sharing a file", "Paid", "paid", nullptr, false, kMoving, false},
        // The move that does not load the target gives way to the one that does.
        {"into a small folder not loaded", "Current & Recent", "Paid", "900000", false, kMoving, false},
        {"into a folder holding one of the records' keys for another sale", "Current & Recent", "Paid", "1700", false,
         kMoving, true},
        {"stopped where no key can be issued", "Current & Recent", "Paid", "1700", true, 1699, true},
    };
    struct JournalMinimumAtEnd {
        ~JournalMinimumAtEnd() { setFolderJournalMinimumForTests(-1); }
    } journalMinimumAtEnd;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        emptyDataFolder();
        const QString shownKey = statusKey(c.shown);
        const QString targetKey = statusKey(c.target);
        {
            Grid shown;
            writeDefaultKeyRow(shown);
            for (int i = 1; i <= kMoving; ++i)
                addRecord(shown, {{"Key", QByteArray::number(i).constData()},
                                  {"Item #", ("item" + QByteArray::number(i)).constData()}, {"Status", c.shown}});
            saveTableFile(folderfilepath(shownKey), shown);
        }
        if (c.targetHolds)
            writeTarget(targetKey, {{c.targetHolds, "someone else"}});
        if (c.noKeys) {
            storekit::writeBytes(g().apppath + QStringLiteral("/Data/Index.dat"), "x");
            storekit::writeBytes(folderfilepath(QStringLiteral("ST-Shipped")), "BMTABLE\t1\t9\t56\n");
        }
        setFolderJournalMinimumForTests(c.journaled ? 0 : -1);
        g().currentfolderkey = shownKey;
        ASSERT_TRUE(loadfolder(shownKey));
        inittreeview();
        for (const char* status : {c.shown, c.target, c.noKeys ? "Shipped" : c.shown}) {
            const QString key = QStringLiteral("ST-") + QString::fromUtf8(status);
            if (!windowstate().tree.contains(key))
                windowstate().tree.addNode(QStringLiteral("Auction Data"), key, QString::fromUtf8(status));
        }
        std::vector<int> rows(kMoving);
        std::iota(rows.begin(), rows.end(), 1);
        fromgrid().setSelectedRows(rows);

        test::ScriptedDialogHost host;
        host.expectMessage("Confirm Status Update", test::TextMatch(), MsgResult::Yes);
        test::WindowRecorder window;
        const std::optional<Failure> told = updateselectedstatus(targetKey, askStatusUpdate);
        EXPECT_EQ(told.has_value(), c.noKeys);

        const std::vector<int>& values = window.progressValues;
        ASSERT_GE(values.size(), 2u);
        EXPECT_EQ(values.front(), 1) << "the first record shows";
        EXPECT_EQ(values.back(), 0) << "the bar ends empty";
        const auto firstEmpty = std::find(values.begin(), values.end(), 0);
        EXPECT_EQ(firstEmpty, values.end() - 1) << "the bar emptied before the move ended, then rose again";
        int before = 0;
        for (auto it = values.begin(); it != firstEmpty; ++it) {
            EXPECT_GT(*it, before) << "the bar went back";
            EXPECT_LE(*it - before, 2) << "the bar jumped from " << before << " to " << *it;
            before = *it;
        }
        if (c.noKeys)
            EXPECT_GE(before, c.going - 1) << "the bar shows about the records that went";
        else
            EXPECT_EQ(before, c.going) << "the bar is full at the last record";
        EXPECT_LE(values.size(), static_cast<size_t>(kMoving / 2 + 3)) << "told once a step";
        checkpointFolderFiles();
        EXPECT_EQ(storekit::readFolderFile(folderfilepath(shownKey))->Rows(),
                  c.target == QByteArray("paid") ? 1 + kMoving : 1 + kMoving - c.going);
    }
}

// ---- a move killed while it writes its two folders ------------------------------------------------

class StatusMoveKilled : public ::testing::Test
{
protected:
    const QString current = QStringLiteral("ST-Current & Recent");
    const QString paid = QStringLiteral("ST-Paid");
    QByteArray oldCurrent;
    QByteArray oldPaid;

    void SetUp() override
    {
        ASSERT_EQ(storekit::startProgram(true), StartupResult::Ready);
        for (int i = 1; i <= 5; ++i) {
            const QByteArray n = QByteArray::number(i);
            addRecord(fromgrid(), {{"Key", n.constData()}, {"Item #", ("item" + n).constData()}});
        }
        ASSERT_TRUE(savefolder(current));
        Grid target;
        writeDefaultKeyRow(target);
        addRecord(target, {{"Key", "9"}, {"Item #", "item9"}, {"Status", "Paid"}});
        saveTableFile(folderfilepath(paid), target);
        oldCurrent = storekit::fileBytes(folderfilepath(current));
        oldPaid = storekit::fileBytes(folderfilepath(paid));
    }
    void TearDown() override { setDesktopFolderForTests(QString()); }

    // In the child: the seller moves records 2 and 4 to "Paid"; a byte goes to `steps` as each step
    // of the commit begins, and the child kills itself when the step numbered killAtStep begins.
    void moveInChild(int killAtStep, int steps)
    {
        storekit::killAtCommitStep(killAtStep, steps);
        fromgrid().setSelectedRows({2, 4});
        test::ScriptedDialogHost host;
        host.expectMessage("Confirm Status Update", test::TextMatch(), MsgResult::Yes);
        EXPECT_FALSE(updateselectedstatus(paid, askStatusUpdate));
        _exit(fromgrid().Rows() == 4 ? 0 : 3);
    }

    // The program ends (killed) and starts again.
    void restart() { ASSERT_EQ(storekit::restartProgram(), StartupResult::Ready); }

    void restoreFiles() const
    {
        const QDir data(g().apppath + QStringLiteral("/Data"));
        for (const QString& name :
             data.entryList({QStringLiteral("*.txn-*"), QStringLiteral("store.journal*")}, QDir::Files))
            QFile::remove(data.filePath(name));
        storekit::writeBytes(folderfilepath(current), oldCurrent);
        storekit::writeBytes(folderfilepath(paid), oldPaid);
    }
};

TEST_F(StatusMoveKilled, AtAnyStepEveryRecordIsInExactlyOneFolderAfterTheNextStart)
{
    int moved = 0;
    int unmoved = 0;
    // The commit's steps for two existing files: journal, two stagings, the commit point, keep and
    // switch per file, clean-up and the end; and a move that is not killed at all.
    for (int step = 0; step <= 10; ++step) {
        SCOPED_TRACE("killed at step " + std::to_string(step));
        EXPECT_TRUE(storekit::runKilledChild([&](int steps) { moveInChild(step, steps); }, 0, -1))
            << "the child hung or failed";

        restart();
        const QStringList shown = columnTexts(*storekit::readFolderFile(folderfilepath(current)), "Key");
        const QStringList target = columnTexts(*storekit::readFolderFile(folderfilepath(paid)), "Key");
        QStringList all = shown + target;
        all.sort();
        EXPECT_EQ(all, (QStringList{"1", "2", "3", "4", "5", "9"}));
        const bool wasMoved = target == QStringList{"9", "2", "4"};
        EXPECT_TRUE(wasMoved || target == QStringList{"9"}) << target.join(QLatin1Char(',')).toStdString();
        EXPECT_EQ(columnTexts(fromgrid(), "Key"), shown) << "the start shows the folder as its file holds it";
        EXPECT_EQ(QDir(g().apppath + QStringLiteral("/Data"))
                      .entryList({QStringLiteral("*.txn-*"), QStringLiteral("store.journal*")}, QDir::Files),
                  QStringList());
        (wasMoved ? moved : unmoved)++;
        restoreFiles();
        fromgrid().setRows(1);
        ASSERT_TRUE(loadfolder(current));
    }
    EXPECT_EQ(unmoved, 4) << "up to the commit point the old files stand";
    EXPECT_EQ(moved, 7);
}

} // namespace
} // namespace bm

// ---- the moves a run of invoices still owed when the program ended -----------------------------------

namespace bm {
namespace {

using storekit::addRecord;
using storekit::columnTexts;

class OwedMovesAtStart : public ::testing::Test
{
protected:
    const QString current = QStringLiteral("ST-Current & Recent");
    const QString paid = QStringLiteral("ST-Paid");
    const QString shipped = QStringLiteral("ST-Shipped");

    void SetUp() override { ASSERT_EQ(storekit::startProgram(true), StartupResult::Ready); }
    void TearDown() override { setDesktopFolderForTests(QString()); }

    static void writeFolder(const QString& key, storekit::Cells first, storekit::Cells second = {},
                            storekit::Cells third = {})
    {
        Grid folder;
        writeDefaultKeyRow(folder);
        for (const storekit::Cells& cells : {first, second, third}) {
            if (cells.size() > 0)
                addRecord(folder, cells);
        }
        saveTableFile(folderfilepath(key), folder);
    }
    static QStringList keysIn(const QString& key)
    {
        if (!QFile::exists(folderfilepath(key)))
            return {};
        return columnTexts(*storekit::readFolderFile(folderfilepath(key)), "Key");
    }
    void restart() { ASSERT_EQ(storekit::restartProgram(), StartupResult::Ready); }
};

TEST_F(OwedMovesAtStart, EachRecordSavedWithItsNewStatusGoesToItsFolderAndNoOtherMoves)
{
    // The run saved records 1 and 3 with their new statuses and was killed before it moved them;
    // record 2 was planned to move but its new status never reached the file; record 4 had moved
    // already (it is in its folder, and the shown folder no longer holds it).
    writeFolder(current, {{"Key", "1"}, {"Item #", "101"}, {"Status", "Paid"}},
                {{"Key", "2"}, {"Item #", "102"}, {"Status", "Congratulations Sent"}},
                {{"Key", "3"}, {"Item #", "103"}, {"Status", " Shipped "}});
    writeFolder(paid, {{"Key", "4"}, {"Item #", "104"}, {"Status", "Paid"}});
    writeowedmoves({current, {{"1", paid}, {"2", paid}, {"3", shipped}, {"4", paid}}});
    ASSERT_EQ(readowedmoves(), (OwedMoves{current, {{"1", paid}, {"2", paid}, {"3", shipped}, {"4", paid}}}));

    restart();
    EXPECT_EQ(keysIn(current), QStringList({"2"}));
    EXPECT_EQ(keysIn(paid), QStringList({"4", "1"}));
    EXPECT_EQ(keysIn(shipped), QStringList({"3"}));
    EXPECT_FALSE(QFile::exists(owedmovespath())) << "nothing is owed any more";
    EXPECT_EQ(g().currentfolderkey, current);
    EXPECT_EQ(columnTexts(fromgrid(), "Key"), QStringList({"2"})) << "the start shows the folder as its file holds it";

    // A next start finds nothing to do.
    restart();
    EXPECT_EQ(keysIn(paid), QStringList({"4", "1"}));
}

TEST_F(OwedMovesAtStart, EachNoteAppendsWhatChangedAndTheListReadsAsTheLastPlanOfEachRecord)
{
    const QString odd = QStringLiteral("ST-Tab\tand\\line\nfolder");
    writeowedmoves({current, {{"1", paid}, {"2", paid}, {"a", paid}}});
    const QByteArray whole = storekit::fileBytes(owedmovespath());
    // Record 1 stays after all, 2 goes elsewhere, "A" is record "a" by another spelling, 3 is new.
    appendowedmoves({{"1", QString()}, {"2", shipped}, {"A", odd}, {"3", paid}});
    const QByteArray appended = storekit::fileBytes(owedmovespath());
    EXPECT_TRUE(appended.startsWith(whole)) << "what was written stays: the change is appended";
    EXPECT_EQ(readowedmoves(), (OwedMoves{current, {{"2", shipped}, {"a", odd}, {"3", paid}}}));
    appendowedmoves({{"2", QString()}});
    EXPECT_TRUE(storekit::fileBytes(owedmovespath()).startsWith(appended));
    EXPECT_EQ(readowedmoves(), (OwedMoves{current, {{"a", odd}, {"3", paid}}}));

    // A list an earlier version wrote (a table file) is read as it was.
    Grid old;
    old.setCols(3);
    old.AddItem({"BMOWEDMOVES", "1", current});
    old.AddItem({"7", paid, QString()});
    old.AddItem({"8", shipped, QString()});
    saveTableFile(owedmovespath(), old);
    EXPECT_EQ(readowedmoves(), (OwedMoves{current, {{"7", paid}, {"8", shipped}}}));
}

TEST_F(OwedMovesAtStart, AnAppendCutShortByAKillCountsForNothingAndTheNotesBeforeItStand)
{
    writeowedmoves({current, {{"1", paid}}});
    std::vector<std::pair<qint64, OwedMoves>> noted = {{QFileInfo(owedmovespath()).size(), {current, {{"1", paid}}}}};
    appendowedmoves({{"1", shipped}, {"2", paid}});
    noted.push_back({QFileInfo(owedmovespath()).size(), {current, {{"1", shipped}, {"2", paid}}}});
    appendowedmoves({{"2", QString()}, {"3", paid}});
    noted.push_back({QFileInfo(owedmovespath()).size(), {current, {{"1", shipped}, {"3", paid}}}});
    const QByteArray bytes = storekit::fileBytes(owedmovespath());
    for (qint64 cut = noted.front().first; cut <= bytes.size(); ++cut) {
        SCOPED_TRACE("cut at byte " + std::to_string(cut));
        storekit::writeBytes(owedmovespath(), bytes.left(cut));
        // The last note whole within the cut is what the list says.
        const auto last = std::find_if(noted.rbegin(), noted.rend(), [cut](const auto& n) { return n.first <= cut; });
        ASSERT_EQ(readowedmoves(), last->second);
    }
    // A note whose bytes are whole but are no list of moves is a damaged list, not a cut one.
    storekit::writeBytes(owedmovespath(), bytes);
    QFile file(owedmovespath());
    ASSERT_TRUE(file.open(QIODevice::Append));
    const QByteArray foreign = "no move here\n";
    file.write("M\t" + QByteArray::number(foreign.size()) + '\t' + sha256hex(foreign) + '\n' + foreign);
    file.close();
    EXPECT_THROW(readowedmoves(), TableFileError);
}

TEST_F(OwedMovesAtStart, AFolderThatCannotTakeItsRecordsKeepsThemWhereTheyAreAndADamagedListIsKeptAside)
{
    writeFolder(current, {{"Key", "1"}, {"Item #", "101"}, {"Status", "Paid"}},
                {{"Key", "2"}, {"Item #", "102"}, {"Status", "Shipped"}});
    writeowedmoves({current, {{"1", paid}, {"2", shipped}}});
    // A folder where the file of "Paid" should be: it cannot be read.
    QDir().mkpath(folderfilepath(paid));
    {
        test::ScriptedDialogHost host;   // the start shows what it answers
        const std::vector<Failure> told = finishowedmoves();
        ASSERT_EQ(told.size(), 1u);
        EXPECT_EQ(told[0].title, QStringLiteral("Error Loading Data :("));
        EXPECT_EQ(told[0].offer, Failure::Offer::RestoreBackup);
    }
    EXPECT_EQ(keysIn(current), QStringList({"1"}));
    EXPECT_EQ(columnTexts(fromgrid(), "Status"), QStringList({"Paid"})) << "with its new status, as the run left it";
    EXPECT_EQ(keysIn(shipped), QStringList({"2"}));
    EXPECT_FALSE(QFile::exists(owedmovespath()));

    storekit::writeBytes(owedmovespath(), "not a list");
    {
        test::ScriptedDialogHost host;
        const std::vector<Failure> told = finishowedmoves();
        ASSERT_EQ(told.size(), 1u);
        EXPECT_EQ(told[0].title, QStringLiteral("Error Finishing Status Moves"));
        EXPECT_TRUE(told[0].text.contains(QStringLiteral("kept as owedmoves.journal.damaged-"))) << told[0].text.toStdString();
    }
    EXPECT_FALSE(QFile::exists(owedmovespath()));
    EXPECT_EQ(keysIn(current), QStringList({"1"}));
}

} // namespace
} // namespace bm
