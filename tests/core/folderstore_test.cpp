/*
 * Drives the folder store through real .dat files in a temporary data folder and compares grids,
 * files, window state and message boxes. Files are usually written and read back by the fs helpers
 * with grids of their own, so a test can set up or inspect the disk without going through the load
 * or save it checks. In between, the store works on shared globals: fromgrid() for the shown
 * folder, togrid() for the work folder, transgrid() for the transfer list, and
 * g().currentfolderkey. Because these outlive a test, those that touch the store begin with
 * fsFreshStore(), and table-driven ones usually repeat it for each case.
 */
#include "core/folderstore.h"
#include "dialogs/recordquestions.h"

#include "core/busyscope.h"
#include "core/foldertree.h"
#include "core/globals.h"
#include "core/hooks.h"
#include "core/itemrowindex.h"
#include "core/manualitems.h"
#include "core/recordcolumnkeys.h"
#include "core/recordgrids.h"
#include "core/recordmodel.h"
#include "core/recordtotals.h"
#include "core/settings.h"
#include "core/windowstate.h"
#include "platform/clock.h"
#include "platform/eventloop.h"
#include "platform/grid.h"
#include "platform/savefile.h"
#include "platform/tablefile.h"
#include "storekit.h"
#include "support/scripteddialoghost.h"
#include "support/unreadablefile.h"
#include "support/testenv.h"
#include "support/valueprinters.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace bm::folderstore_test {

using storekit::addRecord;
using storekit::cell;
using storekit::columnTexts;
using test::containing;
using storekit::fileBytes;
using test::TextMatch;
using storekit::writeBytes;

namespace {

// The 56 keys back to front: a folder saved by a grid whose columns the seller rearranged.
QStringList fsReversedKeys()
{
    // "Key" stands last in the default order, so reversing puts it in column 0. That makes column
    // 0 a quick probe in the tests below: "Key" there means that the file's own column order
    // survived, anything else that the default order took over.
    QStringList keys = SaleRecordKeys();
    std::reverse(keys.begin(), keys.end());
    return keys;
}

// Leaves the grid with a key row and no records. The texts have to be in row 0 before
// setColKeysFromRow0() runs, since that call takes the column keys from them, and later look-ups
// by key such as addRecord() depend on those keys.
void fsKeyRow(Grid& grid, const QStringList& keys)
{
    grid.setCols(static_cast<int>(keys.size()));
    grid.setRows(1);
    for (int c = 0; c < keys.size(); ++c)
        grid.setTextMatrix(0, c, keys[c]);
    grid.setColKeysFromRow0();
}

// Takes the name as it stands on disk, without the "ST-" prefix and without turning blanks into
// underscores, so callers pass "Current_&_Recent" and not "Current & Recent". It does not ask
// folderfilepath(), which lets the tests use it as an independent expectation for that function.
QString fsPath(const QString& file)
{
    return g().apppath + QStringLiteral("/Data/") + file + QStringLiteral(".dat");
}

// Saves a folder file of the given records with its columns back to front.
void fsWriteFolder(const QString& file, std::initializer_list<bm::storekit::Cells> records)
{
    // A local grid saved straight to the path leaves fromgrid() and togrid() as they are. Tests
    // use this to change a file while the store holds older rows of it; calling it again for the
    // same name replaces the earlier records.
    Grid grid;
    fsKeyRow(grid, fsReversedKeys());
    for (const auto& r : records)
        addRecord(grid, r);
    grid.SaveGrid(fsPath(file));
}

// Reads into a grid owned by the caller, so checking what a save wrote does not disturb the shown
// folder or the work grid. The name is the one on disk, as for fsPath().
std::unique_ptr<Grid> fsReadFolder(const QString& file)
{
    return storekit::readFolderFile(fsPath(file));
}

// What the other windows were told.
struct FsSeen {
    // Counts runs of the restore hook, which tells a failed read that leads to a restore from
    // failures that must not, such as a damaged file kept aside or a refused name.
    int restores = 0;
    int invoiceUnloads = 0;
};

// The hooks installed by fsFreshStore() stay in place after a test returns, so they count into a
// static object and not into a local of the test, which would be gone by then.
FsSeen& fsSeen()
{
    static FsSeen seen;
    return seen;
}

// Brings grids, disk, counters, hooks and tree back to a known start. It is called inside loops as
// well, so that a case does not see files or rows of the one before. The counters are zeroed here
// too: a test that expects one restore or one invoice unload counts from its latest call of this
// function.
void fsFreshStore()
{
    resetRecordGrids();
    QDir(test::dataHome() + QStringLiteral("/app")).removeRecursively();
    storekit::freshRecordStore();
    fsSeen() = FsSeen{};
    // Both hooks are replaced by counters, so a load that fails under test records the request and
    // goes on without a real restore or invoice window.
    hooks().archive.restoredata.fill([] { ++fsSeen().restores; });
    hooks().invoice.unloadinvoiceform.fill([] { ++fsSeen().invoiceUnloads; });
    // The tree with the folders these tests show, so that their captions can be read.
    inittreeview();
    // Only these two statuses are added by hand. A test that wants to read the caption of another
    // one has to add its node first, as the test of "Inventory" and "Archive" does.
    for (const char* status : {"Completed", "Shipped"})
        windowstate().tree.addNode(QStringLiteral("Auction Data"), QStringLiteral("ST-") + QString::fromUtf8(status),
                                   QString::fromUtf8(status));
}

// The caption is the bare status until the folder has been counted, then the status with its
// count, for example "Completed" and later "Completed (2)".
QString fsCaption(const char* status)
{
    return windowstate().tree.caption(QStringLiteral("ST-") + QString::fromUtf8(status));
}

QString fsStatusLine()
{
    return windowstate().status.text();
}

// The current folder key is set before the load because loadfolder() is meant here to load the
// shown folder. The ASSERT ends only this helper, not the test that called it, so a failed load
// shows up as a failure here and the caller's next lines still run. Tests that expect the load to
// fail set the key themselves and call loadfolder() directly.
void fsShow(const QString& folderKey)
{
    g().currentfolderkey = folderKey;
    ASSERT_TRUE(loadfolder(folderKey));
}

} // namespace

// Goes once round the whole path: write a file with reversed columns, load it, edit by key, save,
// read back, then load and save again. The last step guards against a save that rewrites an
// untouched folder differently, which the byte comparison would catch even if the cells still
// matched.
TEST(FolderStore, LoadsAndSavesAFolderWhoseColumnsStandInAnotherOrder)
{
    fsFreshStore();
    fsWriteFolder(QStringLiteral("Completed"),
                  {{{"Item #", "111"}, {"Description", "Blue Vase"}, {"Key", "7"}},
                   {{"Item #", "222"}, {"Description", "Red Cup"}, {"Key", "8"}}});

    fsShow(QStringLiteral("ST-Completed"));
    Grid& grid = fromgrid();
    // Rows() counts the key row as well, so two records make three rows. The status line and the
    // tree caption give the records alone, hence 2 in both.
    ASSERT_EQ(grid.Rows(), 3);
    EXPECT_EQ(grid.ColIndex(QStringLiteral("Key")), 0);   // the file's order is kept
    EXPECT_EQ(columnTexts(grid, "Description"), (QStringList{QStringLiteral("Blue Vase"), QStringLiteral("Red Cup")}));
    EXPECT_EQ(fsStatusLine(), QStringLiteral("\"Completed\"  2 Records"));
    EXPECT_EQ(fsCaption("Completed"), QStringLiteral("Completed (2)"));
    EXPECT_EQ(windowstate().tree.selectedKey(), QStringLiteral("ST-Completed"));
    EXPECT_EQ(windowstate().pointer.shape(PointerTarget::FolderTree), PointerShape::Default);
    EXPECT_FALSE(isBusy());

    grid.setText(2, QStringLiteral("Description"), QStringLiteral("Red Cup, chipped"));
    ASSERT_TRUE(savefolder(QStringLiteral("ST-Completed")));
    const auto saved = fsReadFolder(QStringLiteral("Completed"));
    EXPECT_EQ(saved->TextMatrix(0, 0), QStringLiteral("Key"));
    EXPECT_EQ(cell(*saved, 2, "Description"), QStringLiteral("Red Cup, chipped"));

    // Loading and saving again changes no byte.
    const QByteArray bytes = fileBytes(fsPath(QStringLiteral("Completed")));
    fsShow(QStringLiteral("ST-Completed"));
    ASSERT_TRUE(savefolder(QStringLiteral("ST-Completed")));
    EXPECT_EQ(fileBytes(fsPath(QStringLiteral("Completed"))), bytes);
}

// The path is built from the status behind "ST-". For "ST- Paid: Now? " the outer blanks go,
// leaving "Paid: Now?", and the colon, the inner blank and the question mark each become an
// underscore, which gives Paid__Now_.dat. The ampersand in "Current & Recent" stays as it is.
TEST(FolderStore, FolderFileNamesFollowTheSafeNameAndIgnoreLetterCaseOnDisk)
{
    fsFreshStore();
    EXPECT_EQ(folderfilepath(QStringLiteral("ST-Current & Recent")), fsPath(QStringLiteral("Current_&_Recent")));
    EXPECT_EQ(folderfilepath(QStringLiteral("ST- Paid: Now? ")), fsPath(QStringLiteral("Paid__Now_")));

    // A file written under another letter case is the folder's file, for loading and for saving.
    fsWriteFolder(QStringLiteral("completed"), {{{"Item #", "1"}}});
    fsShow(QStringLiteral("ST-Completed"));
    EXPECT_EQ(fromgrid().Rows(), 2);
    // Saving after an added record shows which file is written. The directory listing must hold
    // completed.dat alone: a second file spelt Completed.dat would split the folder in two. The
    // three rows read back are the key row, the record from the file and the new one.
    addRecord(fromgrid(), {{"Item #", "2"}});
    ASSERT_TRUE(savefolder(QStringLiteral("ST-Completed")));
    EXPECT_EQ(QDir(g().apppath + QStringLiteral("/Data")).entryList(QDir::Files),
              QStringList{QStringLiteral("completed.dat")});
    EXPECT_EQ(fsReadFolder(QStringLiteral("completed"))->Rows(), 3);
}

// Two statuses are the same folder when they lead to the same file, not when their texts are
// equal: "Not Paid?" and "not paid_" both end at one name once letter case is ignored. Refused
// names match nothing, not even themselves, so the empty pair is false. Each pair is asked both
// ways round to keep the answer symmetric.
TEST(FolderStore, AFolderIsItsFileWhateverTheStatusText)
{
    fsFreshStore();
    const struct { const char* a; const char* b; bool same; } cases[] = {
        {"Paid", "Paid", true},
        {"Paid", "paid", true},
        {"Paid Out", "Paid_Out", true},
        {"Paid", " Paid ", true},
        {"Not Paid?", "not paid_", true},
        {"Current & Recent", "current_&_recent", true},
        {"Paid", "Paid2", false},
        {"Paid", "Unpaid", false},
        {"Index", "index", false},      // a refused name is no folder at all
        {"", "", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.a) + " / " + c.b);
        const QString a = QStringLiteral("ST-") + QString::fromUtf8(c.a);
        const QString b = QStringLiteral("ST-") + QString::fromUtf8(c.b);
        EXPECT_EQ(samefolderfile(a, b), c.same);
        EXPECT_EQ(samefolderfile(b, a), c.same);
    }
    // Spelt another way on disk, the file is still the one both statuses use.
    fsWriteFolder(QStringLiteral("PAID"), {{{"Item #", "1"}}});
    EXPECT_TRUE(samefolderfile(QStringLiteral("ST-Paid"), QStringLiteral("ST-paid")));
    // With PAID.dat present, the answer takes the spelling found on disk and not the one in the
    // key, so later reads and writes stay with the existing file.
    EXPECT_EQ(folderfilepath(QStringLiteral("ST-paid")), fsPath(QStringLiteral("PAID")));
}

// A missing file counts as an empty folder and not as a failure: the load returns true, shows 0
// records and creates nothing on disk. "Key" in column 0 proves that the columns came from the
// reversed "Completed" file shown before, because the default order would put another key there.
TEST(FolderStore, AFolderWithoutAFileIsEmptyAndKeepsThePreviousColumns)
{
    fsFreshStore();
    fsWriteFolder(QStringLiteral("Completed"), {{{"Item #", "1"}}});
    fsShow(QStringLiteral("ST-Completed"));

    fsShow(QStringLiteral("ST-Shipped"));
    EXPECT_EQ(fromgrid().Rows(), 1);
    EXPECT_EQ(fromgrid().TextMatrix(0, 0), QStringLiteral("Key"));
    EXPECT_EQ(fsCaption("Shipped"), QStringLiteral("Shipped (0)"));
    EXPECT_FALSE(QFileInfo::exists(fsPath(QStringLiteral("Shipped"))));

    // The work grid follows the same rule for a status that has no tree node and no file. It must
    // still come out with its key columns, since records are later copied into it by key.
    ASSERT_TRUE(loadtogrid(QStringLiteral("ST-Nowhere")));
    EXPECT_EQ(togrid().Rows(), 1);
    EXPECT_GE(togrid().ColIndex(QStringLiteral("Key")), 0);
}

// Without a key row there is nothing that names the columns, so the save is skipped, yet it
// reports success. A true result from savefolder() therefore does not prove that a file exists;
// the missing file and the caption without a count are what show the skip.
TEST(FolderStore, AGridWithoutAKeyRowIsNeverWritten)
{
    fsFreshStore();
    fromgrid().Clear();
    EXPECT_TRUE(savefolder(QStringLiteral("ST-Completed")));
    EXPECT_FALSE(QFileInfo::exists(fsPath(QStringLiteral("Completed"))));
    EXPECT_EQ(fsCaption("Completed"), QStringLiteral("Completed")) << "no count for a folder not written";
}

// Works on the text function alone and needs no store. The counts sit on both sides of the first
// separator: 999 has none, 1234 becomes 1,234, and 1234567 needs two.
TEST(FolderStore, TheStatusLineCountsRecordsWithThousandsSeparators)
{
    const struct { int count; const char* expected; } cases[] = {
        {0, "\"Completed\"  0 Records"},
        {999, "\"Completed\"  999 Records"},
        {1234, "\"Completed\"  1,234 Records"},
        {1234567, "\"Completed\"  1,234,567 Records"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.count);
        EXPECT_EQ(folderstatustext(QStringLiteral("Completed"), c.count), QString::fromUtf8(c.expected));
    }
}

// The rows are drawn once read and again once sorted: a load that sorts nothing draws them once.
TEST(FolderStore, LoadingSortsEveryFolderButCurrentAndRecentByTheDefaultSortAndDrawsTheSortedRows)
{
    // The records are chosen so that sorting as text would give another result. Invoices 9, 10 and
    // 100 would come out as 10, 100, 9, and the status dates would put Jan-10-2006 before
    // Mar-05-2005. Two auction ends share a day, so the time of day has to decide between 08:00
    // and 09:00.
    const struct { const char* name; const char* folder; int mode; const char* key; QStringList expected; int yields; } cases[] = {
        {"invoice ascending, as numbers", "Completed", 1, "Invoice #", {"9", "10", "100"}, 2},
        {"invoice descending", "Completed", 2, "Invoice #", {"100", "10", "9"}, 2},
        {"status date ascending, by date", "Completed", 3, "Status Date", {"Dec-31-2004", "Mar-05-2005", "Jan-10-2006"}, 2},
        {"status date descending", "Completed", 4, "Status Date", {"Jan-10-2006", "Mar-05-2005", "Dec-31-2004"}, 2},
        {"auction end ascending", "Completed", 5, "Auction End",
         {"Feb-01-2005 08:00:00", "Feb-01-2005 09:00:00", "Jan-02-2006 00:00:00"}, 2},
        {"auction end descending", "Completed", 6, "Auction End",
         {"Jan-02-2006 00:00:00", "Feb-01-2005 09:00:00", "Feb-01-2005 08:00:00"}, 2},
        {"sorting off keeps file order", "Completed", 0, "Invoice #", {"10", "9", "100"}, 1},
        {"Current & Recent keeps file order", "Current_&_Recent", 1, "Invoice #", {"10", "9", "100"}, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        fsFreshStore();
        settings().defaultfoldersort = static_cast<std::int16_t>(c.mode);
        fsWriteFolder(QString::fromUtf8(c.folder),
                      {{{"Invoice #", "10"}, {"Status Date", "Mar-05-2005"}, {"Auction End", "Feb-01-2005 09:00:00"}},
                       {{"Invoice #", "9"}, {"Status Date", "Jan-10-2006"}, {"Auction End", "Jan-02-2006 00:00:00"}},
                       {{"Invoice #", "100"}, {"Status Date", "Dec-31-2004"}, {"Auction End", "Feb-01-2005 08:00:00"}}});
        // The table holds file names. For most cases the status is spelt the same, but
        // "Current_&_Recent" is only the file's spelling, so its key is written out with blanks to
        // name the real folder, the one left unsorted.
        const QString key = QString::fromUtf8(c.folder) == QStringLiteral("Current_&_Recent")
                                ? QStringLiteral("ST-Current & Recent")
                                : QStringLiteral("ST-") + QString::fromUtf8(c.folder);
        int yields = 0;
        // The probe is set right before the load and removed right after it, for two reasons: only
        // this load's yields are to be counted, and the lambda refers to a local of the loop body
        // that must not be used once the case is over.
        setYieldProbe([&yields] { ++yields; });
        fsShow(key);
        setYieldProbe({});
        EXPECT_EQ(columnTexts(fromgrid(), c.key), c.expected);
        EXPECT_EQ(yields, c.yields);
    }
}

// A folder shown again from the rows held of it when another took its place (a search's walk) takes
// back the refresh's item index those rows had, unless they changed: the column is not read again.
TEST(FolderStore, AFolderShownAgainFromItsHeldRowsTakesBackTheirItemIndex)
{
    // Item numbers match without regard to letter case, so "A1" and "a1" both count. In file order
    // they are rows 1 and 3. Sorted by invoice the order becomes B2 (1), a1 (5), A1 (9), which
    // makes them rows 2 and 3. The file written meanwhile holds B2 and then A1, which leaves row 2
    // alone.
    const struct {
        const char* name;
        int sortMode;
        bool fileWritten;
        std::vector<int> rowsOfA1;
        std::optional<int> readsAgain; // unset: either way is right
    } cases[] = {
        {"held as it was", 0, false, {1, 3}, 0},
        {"held as it was, sorted again on its load", 1, false, {2, 3}, std::nullopt},
        {"its file written meanwhile", 0, true, {2}, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        fsFreshStore();
        settings().defaultfoldersort = static_cast<std::int16_t>(c.sortMode);
        fsWriteFolder(QStringLiteral("Completed"), {{{"Item #", "A1"}, {"Invoice #", "9"}},
                                                    {{"Item #", "B2"}, {"Invoice #", "1"}},
                                                    {{"Item #", "a1"}, {"Invoice #", "5"}}});
        fsWriteFolder(QStringLiteral("Shipped"), {{{"Item #", "C3"}}});
        const QString completed = QStringLiteral("ST-Completed");
        fsShow(completed);
        // columnReads() is a running total, so it is noted once "Completed" is shown and compared
        // later. The span takes in the load of "Shipped" too: an expected difference of 0 means
        // that neither that load nor the return read the item column.
        const int reads = itemrowindex().columnReads();
        // The rows have to be held while "Completed" is still the shown folder, before the key
        // changes and "Shipped" is loaded. The hold is later moved into the load that brings the
        // folder back, so it serves once.
        HeldFolder held = holdshownfolder();
        ASSERT_NE(heldFolderRows(held), nullptr);
        g().currentfolderkey = QStringLiteral("ST-Shipped");
        ASSERT_TRUE(loadfolderwithoutyielding(g().currentfolderkey, true));
        if (c.fileWritten)
            fsWriteFolder(QStringLiteral("Completed"), {{{"Item #", "B2"}}, {{"Item #", "A1"}}});
        releaseShownRows();
        g().currentfolderkey = completed;
        ASSERT_TRUE(loadfolderwithoutyielding(completed, std::move(held)));
        if (c.readsAgain) {
            EXPECT_EQ(itemrowindex().columnReads(), reads + *c.readsAgain);
        }
        EXPECT_EQ(itemrowindex().rowsOf(fromgrid(), QStringLiteral("A1")), c.rowsOfA1);
        // The index taken back follows the grid's changes as a built one does.
        fromgrid().setText(1, QStringLiteral("Item #"), QStringLiteral("A1"));
        // Row 1 has just been given the item A1, so it must now be among the rows found. {1, 3}
        // already has it, {2, 3} becomes {1, 2, 3} and {2} becomes {1, 2}. It goes in at the front
        // because the rows are compared in ascending order.
        std::vector<int> after = c.rowsOfA1;
        if (std::find(after.begin(), after.end(), 1) == after.end())
            after.insert(after.begin(), 1);
        EXPECT_EQ(itemrowindex().rowsOf(fromgrid(), QStringLiteral("A1")), after);
    }
    // Leaves file order behind for whatever runs next, whichever case happens to stand last in the
    // table.
    settings().defaultfoldersort = 0;
}

// The start's load of "Current & Recent" leaves the refresh's item index to the window, which asks
// for it once the records have painted; a load that came between, or another operation running when
// the window asks, leaves it to the first look-up, which finds the shown folder's rows.
TEST(FolderStore, TheStartsLoadLeavesTheItemIndexUntilTheWindowAsksForIt)
{
    const QString current = QStringLiteral("ST-Current & Recent");
    const QString completed = QStringLiteral("ST-Completed");
    const auto ask = [] { prepareShownFolderLookups(); };
    // readsByTheAsk is 1 only where the ask itself builds the index. In the other cases it must do
    // nothing, and the look-up at the end of the loop still has to find the right rows, so
    // skipping the preparation may cost time but never gives a wrong answer.
    const struct {
        const char* name;
        std::function<void()> between;
        std::function<void()> ask;
        int readsByTheAsk;
        const char* item;
        std::vector<int> rows;
    } cases[] = {
        {"asked with nothing between", [] {}, ask, 1, "A1", {1, 3}},
        {"another folder shown before the ask",
         [&] {
             // Showing "Completed" here makes the start's load out of date. The ask that follows
             // must not build an index for it, and the look-up must answer from the folder now
             // shown, where C3 is row 1.
             g().currentfolderkey = completed;
             std::optional<Failure> told;
             ASSERT_TRUE(loadFolderDrawnOnReturn(completed, told));
         },
         ask, 0, "C3", {1}},
        {"asked inside another store operation", [] {},
         [] {
             // The operation has to be alive while the ask is made. It ends with the lambda, so
             // the look-up afterwards runs without it and can build the index itself.
             StoreOperation other(QStringLiteral("another"));
             prepareShownFolderLookups();
         },
         0, "A1", {1, 3}},
        {"asked while a busy command runs", [] {},
         [] {
             BusyScope busy(BusyScope::Commands::Keep);
             prepareShownFolderLookups();
         },
         0, "A1", {1, 3}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        fsFreshStore();
        fsWriteFolder(QStringLiteral("Current_&_Recent"), {{{"Item #", "A1"}}, {{"Item #", "B2"}}, {{"Item #", "A1"}}});
        fsWriteFolder(QStringLiteral("Completed"), {{{"Item #", "C3"}}});
        g().currentfolderkey = current;
        const int before = itemrowindex().columnReads();
        std::optional<Failure> told;
        ASSERT_TRUE(loadShownFolderAtStart(current, told));
        EXPECT_FALSE(told.has_value());
        EXPECT_EQ(itemrowindex().columnReads(), before) << "built with the start's load";
        c.between();
        // Taken after the step in between, since showing another folder may read the column by
        // itself. The check of the ask must also come before rowsOf(), because a look-up that
        // finds no index reads the column and would raise the total.
        const int reads = itemrowindex().columnReads();
        c.ask();
        EXPECT_EQ(itemrowindex().columnReads(), reads + c.readsByTheAsk);
        EXPECT_EQ(itemrowindex().rowsOf(fromgrid(), QString::fromLatin1(c.item)), c.rows);
    }
}

// What the start's load left is prepared from the rows as the window finds them when it asks, not
// as the load read them: rows edited before the ask, bid totals and manual items already counted at
// a first look, or an edit still held back by an update guard. A large folder, so that the counts are
// made on threads; each change after the ask is kept on top of them, never counted twice.
TEST(FolderStore, WhatTheStartLeftIsPreparedFromTheRowsAsTheyStandWhenTheWindowAsks)
{
    const QString current = QStringLiteral("ST-Current & Recent");
    constexpr int kRecords = 20500;
    // The edits touch what each of the three look-ups depends on: bid totals, manual items and
    // item rows. Rows 5 and 6 are changed before row 7 goes, so their numbers still hold. The
    // removal leaves 20499 records and the new one becomes row 20500, which is why its row is
    // taken from addRecord() and not assumed.
    const auto edit = [](Grid& grid) {
        grid.setText(5, col::SubTotal, QStringLiteral("700.25"));
        grid.setText(6, col::ES, QStringLiteral("3"));
        grid.RemoveItem(7);
        const int row = addRecord(grid, {{"Item #", "N1"}, {"ES", "0"}, {"SubTotal", "3.50"}, {"Manually Added", "1"}});
        ASSERT_EQ(grid.text(row, col::ManuallyAdded), QStringLiteral("1"));
        grid.setText(2, col::ItemNumber, QStringLiteral("I9"));
    };
    // Makes each of the three look-ups once, so that the later ask meets results that already
    // exist and must not count the same rows a second time. Each one is also checked for being
    // filled, since an empty result would make the case prove nothing.
    const auto look = [](Grid& grid) {
        EXPECT_FALSE(keptBidTotalsText(grid).isEmpty());
        EXPECT_FALSE(manuallyaddeditems(grid).empty());
        EXPECT_FALSE(itemrowindex().rowsOf(grid, QStringLiteral("I3")).empty());
    };
    const struct {
        const char* name;
        std::function<void(Grid&)> beforeTheAsk;
    } cases[] = {
        {"edited before the ask", edit},
        {"looked up, then edited before the ask",
         [&](Grid& grid) {
             look(grid);
             edit(grid);
         }},
        {"asked inside an update guard that holds an edit",
         [&](Grid& grid) {
             // The guard stays open across both the edit and the ask, so the ask meets a grid
             // whose changes are not yet passed on. They come through when the guard ends with the
             // lambda, and the loop then asks once more in the ordinary way.
             Grid::UpdateGuard guard(grid);
             edit(grid);
             prepareShownFolderLookups();
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        fsFreshStore();
        {
            Grid folder;
            fsKeyRow(folder, fsReversedKeys());
            // The remainder of 997 repeats the item numbers: I3 falls on records 3, 1000, 1997 and
            // so on, 21 of them in 20500, so the index has long row lists to keep. Every third
            // record gets ES "3", and every fiftieth is marked as added by hand, 410 in all.
            for (int i = 1; i <= kRecords; ++i)
                addRecord(folder, {{"Item #", QByteArray("I" + QByteArray::number(i % 997)).constData()},
                                   {"ES", i % 3 ? "0" : "3"},
                                   {"SubTotal", QByteArray(QByteArray::number(i) + ".10").constData()},
                                   {"Manually Added", i % 50 == 0 ? "1" : ""}});
            folder.SaveGrid(fsPath(QStringLiteral("Current_&_Recent")));
        }
        g().currentfolderkey = current;
        std::optional<Failure> told;
        ASSERT_TRUE(loadShownFolderAtStart(current, told));
        Grid& grid = fromgrid();
        ASSERT_EQ(grid.Rows() - 1, kRecords);
        c.beforeTheAsk(grid);
        prepareShownFolderLookups();
        // These changes come after the ask and have to be added to counts already made. The edit
        // before has moved record 9, an I9, up to row 8, so removing row 8 takes it out again. N1
        // ends on rows 3 and 20499: the renamed row and the record added last, moved up by one.
        grid.setText(1, col::ES, QStringLiteral("3"));
        grid.setText(1, col::ManuallyAdded, QStringLiteral("1"));
        grid.setText(3, col::ItemNumber, QStringLiteral("N1"));
        grid.RemoveItem(8);

        EXPECT_EQ(keptBidTotalsText(grid), bidTotalsText(grid));
        // The expected list is worked out from the rows by hand: the item numbers of marked
        // records in row order, each taken once and blank ones left out. Order matters, because
        // the two lists are compared element by element.
        std::vector<QString> marked;
        for (int r = 1; r < grid.Rows(); ++r) {
            const QString item = grid.text(r, col::ItemNumber);
            if (grid.text(r, col::ManuallyAdded) == QStringLiteral("1") && !item.isEmpty()
                && std::find(marked.begin(), marked.end(), item) == marked.end())
                marked.push_back(item);
        }
        EXPECT_EQ(manuallyaddeditems(grid), marked);
        // I3 has lost a row to the renaming, I9 has gained row 2 and lost row 8, and N1 exists
        // only through the edits. I0 was never edited itself, so it shows whether rows further
        // down were shifted by the removals.
        for (const char* item : {"I3", "I9", "N1", "I0"}) {
            std::vector<int> rows;
            for (int r = 1; r < grid.Rows(); ++r)
                if (grid.text(r, col::ItemNumber) == QLatin1String(item))
                    rows.push_back(r);
            EXPECT_EQ(itemrowindex().rowsOf(grid, QLatin1String(item)), rows) << item;
        }
    }
}

TEST(FolderStore, SavesOverAReadOnlyFolderFile)
{
    fsFreshStore();
    fsWriteFolder(QStringLiteral("Completed"), {{{"Item #", "1"}}});
    fsWriteFolder(QStringLiteral("Shipped"), {{{"Item #", "2"}}});
    // Only read permission is left on both files. Both ways of saving are then tried, savefolder()
    // for the shown folder and savetogrid() for the work grid, and each must still get its added
    // record to disk.
    for (const char* file : {"Completed", "Shipped"})
        QFile::setPermissions(fsPath(QString::fromUtf8(file)), QFileDevice::ReadOwner | QFileDevice::ReadUser);

    fsShow(QStringLiteral("ST-Completed"));
    addRecord(fromgrid(), {{"Item #", "3"}});
    EXPECT_TRUE(savefolder(QStringLiteral("ST-Completed")));
    ASSERT_TRUE(loadtogrid(QStringLiteral("ST-Shipped")));
    addRecord(togrid(), {{"Item #", "4"}});
    EXPECT_TRUE(savetogrid(QStringLiteral("ST-Shipped")));

    EXPECT_EQ(columnTexts(*fsReadFolder(QStringLiteral("Completed")), "Item #"), (QStringList{"1", "3"}));
    EXPECT_EQ(columnTexts(*fsReadFolder(QStringLiteral("Shipped")), "Item #"), (QStringList{"2", "4"}));
}

TEST(FolderStore, ADamagedFolderFileIsKeptAsideAndTheFolderStartsEmpty)
{
    fsFreshStore();
    // The name of the file kept aside carries the day, so the clock is fixed to make Mar-05-2005
    // predictable here and again for the second damaged file further down.
    clock().setNow(QDateTime(QDate(2005, 3, 5), QTime(14, 30)));
    const QByteArray junk("this is not a folder file\n");
    writeBytes(fsPath(QStringLiteral("Completed")), junk);
    // A transfer list with rows in it makes its clearing visible: the load of a damaged folder has
    // to empty it, and with no rows at the start the later check for 0 would prove nothing.
    transgrid().setRows(2);

    {
        bm::test::ScriptedDialogHost dialogs;
        // The blank at the end of the expected text belongs to the check. Without it, a name with
        // a number added, such as the "-2" of the second file, would match as well.
        dialogs.expectMessage("Error Loading Data :(", containing("kept as Completed.dat.damaged-Mar-05-2005 "),
                              MsgResult::Ok);
        fsShow(QStringLiteral("ST-Completed"));
    }
    const QString aside = fsPath(QStringLiteral("Completed")) + QStringLiteral(".damaged-Mar-05-2005");
    EXPECT_EQ(fileBytes(aside), junk);
    EXPECT_FALSE(QFileInfo::exists(fsPath(QStringLiteral("Completed"))));
    EXPECT_EQ(fromgrid().Rows(), 1);
    // The damaged file gave no usable columns, so the grid falls back to the default keys. It
    // needs them for the next step, where a record is added and the folder saved as a new file.
    EXPECT_EQ(fromgrid().rowTexts(0), SaleRecordKeys());   // the default key row
    EXPECT_EQ(fsSeen().restores, 0);
    EXPECT_EQ(transgrid().Rows(), 0);
    EXPECT_EQ(fsSeen().invoiceUnloads, 1);

    // The empty folder can be saved: the damaged file is no longer in its way.
    addRecord(fromgrid(), {{"Item #", "5"}});
    ASSERT_TRUE(savefolder(QStringLiteral("ST-Completed")));
    EXPECT_EQ(fileBytes(aside), junk);

    // A second damaged file the same day gets the next free name.
    writeBytes(fsPath(QStringLiteral("Completed")), "BMTABLE\t1\t5\t56\ntruncated");
    {
        bm::test::ScriptedDialogHost dialogs;
        dialogs.expectMessage("Error Loading Data :(", containing("Completed.dat.damaged-Mar-05-2005-2 "),
                              MsgResult::Ok);
        ASSERT_TRUE(loadtogrid(QStringLiteral("ST-Completed")));
    }
    EXPECT_TRUE(QFileInfo::exists(aside + QStringLiteral("-2")));
    EXPECT_EQ(togrid().Rows(), 1);
}

// Unlike a damaged file, one that cannot be opened is left where it is, the load returns false and
// the restore hook runs once. The grid then remembers that it does not hold the folder whole, and
// that state, not the state of the file, decides whether a save is allowed.
TEST(FolderStore, AFolderThatCouldNotBeReadIsNeverSavedOver)
{
    fsFreshStore();
    // A folder file that cannot be opened: a directory stands in its place.
    const QString path = fsPath(QStringLiteral("Completed"));
    ASSERT_TRUE(QDir().mkpath(path));
    {
        bm::test::ScriptedDialogHost dialogs;
        dialogs.expectMessage("Error Loading Data :(", containing("Completed.dat could not be read"), MsgResult::Ok);
        EXPECT_FALSE(loadtogrid(QStringLiteral("ST-Completed")));
    }
    EXPECT_EQ(fsSeen().restores, 1);

    // The file is readable again, but togrid never held it: saving it now would lose its records.
    ASSERT_TRUE(QDir().rmdir(path));
    // The path now holds a good file with one record, so a save would succeed technically. It must
    // be refused all the same, and the bytes compared afterwards prove that the record the grid
    // never saw is still there.
    fsWriteFolder(QStringLiteral("Completed"), {{{"Item #", "1"}}});
    const QByteArray before = fileBytes(path);
    {
        bm::test::ScriptedDialogHost dialogs;
        dialogs.expectMessage("Error Saving Data", containing("not loaded whole"), MsgResult::Ok);
        EXPECT_FALSE(savetogrid(QStringLiteral("ST-Completed")));
    }
    EXPECT_EQ(fileBytes(path), before);

    // A later load that succeeds makes the grid saveable again.
    ASSERT_TRUE(loadtogrid(QStringLiteral("ST-Completed")));
    EXPECT_TRUE(savetogrid(QStringLiteral("ST-Completed")));
}

TEST(FolderStore, AFolderFileThatCannotBeReadForItsPermissionsIsToldAndLeftAsItIs)
{
    fsFreshStore();
    fsWriteFolder(QStringLiteral("Completed"), {{{"Item #", "1"}, {"Key", "1"}}});
    const QString path = fsPath(QStringLiteral("Completed"));
    const QByteArray before = fileBytes(path);
    {
        const test::UnreadableFile unreadable(path);
        // The key is set by hand because fsShow() asserts a load that succeeds, and this one must
        // fail. The save after it uses the same key, which makes it the most tempting one to let
        // through.
        g().currentfolderkey = QStringLiteral("ST-Completed");
        bm::test::ScriptedDialogHost dialogs;
        dialogs.expectMessage("Error Loading Data :(",
                              containing("The file Completed.dat could not be read: Permission denied."), MsgResult::Ok);
        EXPECT_FALSE(loadfolder(g().currentfolderkey));
        dialogs.expectMessage("Error Saving Data", containing("not loaded whole"), MsgResult::Ok);
        EXPECT_FALSE(savefolder(g().currentfolderkey));
    }
    // The wildcard would also list a file ending in ".damaged-" and a date. Finding Completed.dat
    // alone shows that a refused permission is not treated as damage, which would have moved a
    // good file aside.
    EXPECT_EQ(QDir(g().apppath + QStringLiteral("/Data")).entryList({"Completed.dat*"}), QStringList{"Completed.dat"});
    EXPECT_EQ(fileBytes(path), before);
}

// The forms for a command that tells the seller itself: the same loads and saves, the transfers
// stopped and the invoice window closed as before, and the box handed back instead of shown (the
// strict host fails on any box); a read that failed carries the restore as its offer instead of
// asking it, and a damaged file kept aside is handed back from a load that went on.
TEST(FolderStore, AFailureOfAFormThatTellsItsCallerIsHandedBackAndNothingIsShown)
{
    fsFreshStore();
    clock().setNow(QDateTime(QDate(2005, 3, 5), QTime(14, 30)));
    fsWriteFolder(QStringLiteral("Completed"), {{{"Item #", "1"}, {"Key", "1"}}});
    writeBytes(fsPath(QStringLiteral("Shipped")), "this is not a folder file\n");
    transgrid().setRows(2);
    std::optional<Failure> told;
    {
        const test::UnreadableFile unreadable(fsPath(QStringLiteral("Completed")));
        EXPECT_FALSE(loadfolder(QStringLiteral("ST-Completed"), told));
    }
    // The failure now carries what the box would have shown, along with the offer to restore. The
    // side effects of a failed load still happen, so the transfer list is emptied and the invoice
    // window closed, but the restore hook is left for the caller and its count stays 0.
    ASSERT_TRUE(told);
    EXPECT_EQ(told->title, QStringLiteral("Error Loading Data :("));
    EXPECT_EQ(told->shownText(),
              QStringLiteral("Error #75 | The file Completed.dat could not be read: Permission denied."));
    EXPECT_EQ(told->offer, Failure::Offer::RestoreBackup);
    EXPECT_EQ(fsSeen().restores, 0) << "the restore is the caller's to offer";
    EXPECT_EQ(transgrid().Rows(), 0);
    EXPECT_EQ(fsSeen().invoiceUnloads, 1);

    // The grid that did not load is saved nowhere, and its save says so to the caller.
    told.reset();
    EXPECT_FALSE(saveFolderIfChanged(QStringLiteral("ST-Completed"), told));
    ASSERT_TRUE(told);
    EXPECT_EQ(told->title, QStringLiteral("Error Saving Data"));
    EXPECT_TRUE(told->text.contains(QStringLiteral("not loaded whole"))) << told->text.toStdString();
    told.reset();
    {
        // A change started with the caller's failure object reports into it. Enlisting must refuse
        // a grid that was not loaded whole, before any record is touched, or a later commit would
        // write its few rows over the folder's file.
        FolderChange change(QStringLiteral("a test"), told);
        EXPECT_FALSE(change.enlist(fromgrid(), QStringLiteral("ST-Completed")));
    }
    ASSERT_TRUE(told);
    EXPECT_EQ(told->title, QStringLiteral("Error Saving Data"));

    // A damaged folder is kept aside, the load goes on, and what the seller must hear comes back.
    told.reset();
    // Success and a message come together here: the load returns true because the folder goes on
    // empty, while told holds the news of the file kept aside. A caller that looks only at the
    // return value would lose it.
    EXPECT_TRUE(loadtogrid(QStringLiteral("ST-Shipped"), told));
    ASSERT_TRUE(told);
    EXPECT_TRUE(told->text.contains(QStringLiteral("kept as Shipped.dat.damaged-Mar-05-2005")))
        << told->text.toStdString();
    EXPECT_EQ(told->offer, Failure::Offer::Nothing);

    // A commit that fails puts the grids back and hands its failure over.
    ASSERT_TRUE(loadfolder(QStringLiteral("ST-Shipped"), told));
    told.reset();
    // The callback returns an error number for the step that is to fail and 0 for the others, so
    // the save gets as far as the rename and stops there as if the disk were full. It stays
    // installed until replaced, hence the empty one set after the block.
    setSaveStepFailureForTests([](SaveStep step) { return step == SaveStep::Rename ? ENOSPC : 0; });
    {
        FolderChange change(QStringLiteral("a test"), told);
        ASSERT_TRUE(change.enlist(fromgrid(), QStringLiteral("ST-Shipped")));
        addRecord(fromgrid(), {{"Item #", "9"}});
        EXPECT_FALSE(change.commit());
    }
    setSaveStepFailureForTests({});
    ASSERT_TRUE(told);
    EXPECT_EQ(told->title, QStringLiteral("Error Saving Data"));
    // Record 9 was added inside the change. One row, the key row, means that the failed commit
    // took it out again and that the grid does not show a record which is in no file.
    EXPECT_EQ(fromgrid().Rows(), 1);
}

TEST(FolderStore, AShownFolderThatFailedToLoadTakesNoRecordsAndEverySaveOfItFails)
{
    fsFreshStore();
    fsWriteFolder(QStringLiteral("Completed"), {{{"Item #", "1"}, {"Key", "1"}}});
    fsWriteFolder(QStringLiteral("Shipped"), {{{"Item #", "2"}, {"Key", "2"}}});
    // The folder file cannot be opened (not damaged: a directory stands in its place).
    const QString path = fsPath(QStringLiteral("Current_&_Recent"));
    ASSERT_TRUE(QDir().mkpath(path));
    g().currentfolderkey = QStringLiteral("ST-Current & Recent");
    {
        bm::test::ScriptedDialogHost dialogs;
        dialogs.expectMessage("Error Loading Data :(", containing("could not be read"), MsgResult::Ok);
        EXPECT_FALSE(loadfolder(g().currentfolderkey));
    }
    EXPECT_FALSE(gridloadedwhole(fromgrid()));

    // A refresh (or anything else) cannot add a record to it.
    EXPECT_THROW(addRecord(fromgrid(), {{"Item #", "3"}}), std::runtime_error);
    EXPECT_THROW(fromgrid().AddItem({QStringLiteral("3")}), std::runtime_error);
    EXPECT_EQ(fromgrid().Rows(), 1);

    // Every save of it says so and writes nothing, whatever folder it names.
    const QByteArray completed = fileBytes(fsPath(QStringLiteral("Completed")));
    // The three keys are the folder that failed, another one with a file and one without. The box
    // names Current_&_Recent.dat each time, because the refusal depends on where the grid's rows
    // should have come from and not on where they are to go.
    for (const char* key : {"ST-Current & Recent", "ST-Completed", "ST-Never Saved"}) {
        SCOPED_TRACE(key);
        bm::test::ScriptedDialogHost dialogs;
        dialogs.expectMessage("Error Saving Data", containing("not loaded whole from Current_&_Recent.dat"), MsgResult::Ok);
        EXPECT_FALSE(savefolder(QString::fromUtf8(key)));
    }
    EXPECT_TRUE(QFileInfo(path).isDir());
    EXPECT_EQ(fileBytes(fsPath(QStringLiteral("Completed"))), completed);
    EXPECT_FALSE(QFileInfo::exists(fsPath(QStringLiteral("Never_Saved"))));

    // The work grid likewise: a failed load of it is saved nowhere either.
    {
        bm::test::ScriptedDialogHost dialogs;
        dialogs.expectMessage("Error Loading Data :(", TextMatch(), MsgResult::Ok);
        dialogs.expectMessage("Error Saving Data", containing("not loaded whole"), MsgResult::Ok);
        EXPECT_FALSE(loadtogrid(QStringLiteral("ST-Current & Recent")));
        EXPECT_FALSE(savetogrid(QStringLiteral("ST-Shipped")));
    }
    EXPECT_EQ(columnTexts(*fsReadFolder(QStringLiteral("Shipped")), "Key"), QStringList{"2"});

    // Another folder that loads makes the grid an ordinary one again.
    fsShow(QStringLiteral("ST-Completed"));
    EXPECT_TRUE(gridloadedwhole(fromgrid()));
    addRecord(fromgrid(), {{"Item #", "3"}, {"Key", "3"}});
    ASSERT_TRUE(savefolder(QStringLiteral("ST-Completed")));
    EXPECT_EQ(columnTexts(*fsReadFolder(QStringLiteral("Completed")), "Key"), (QStringList{"1", "3"}));
}

TEST(FolderStore, ColumnWidthsAlignmentsAndHiddenColumnsFollowTheirKeysAcrossLoads)
{
    fsFreshStore();
    Grid& grid = fromgrid();
    setfromgridcolwidths();
    setfromgridalignment();
    // The seller widened "Description" and dragged it to the front; "Reserve Amount" went to the end.
    QStringList dragged = SaleRecordKeys();
    // The second move looks up its index after the first one has shifted the list, so both land
    // where intended. "Reserve Amount" ends up behind the columns that are hidden by default,
    // where a width kept by position would go to the wrong column.
    dragged.move(dragged.indexOf(QStringLiteral("Description")), 0);
    dragged.move(dragged.indexOf(QStringLiteral("Reserve Amount")), dragged.size() - 1);
    Grid file;
    fsKeyRow(file, dragged);
    addRecord(file, {{"Item #", "1"}, {"Description", "Vase"}});
    file.SaveGrid(fsPath(QStringLiteral("Completed")));
    // The width is set on the shown grid while it still has its old column order. The load then
    // brings "Description" to column 0, and the 5000 has to arrive there with it.
    grid.setColWidth(grid.ColIndex(QStringLiteral("Description")), Twips(5000));

    // The first pass checks the load of the prepared file. Its save at the end of the loop writes
    // the file anew, and the second pass checks that the round trip changed no width, alignment or
    // visibility. A width of 0 in the table stands for a hidden column.
    for (int pass = 0; pass < 2; ++pass) {
        SCOPED_TRACE(pass == 0 ? "loaded" : "saved and loaded again");
        fsShow(QStringLiteral("ST-Completed"));
        ASSERT_EQ(grid.ColIndex(QStringLiteral("Description")), 0);
        const struct { const char* key; int width; ColAlign align; } expected[] = {
            {"Description", 5000, ColAlign::Center},
            {"EI", 250, ColAlign::Center},
            {"Current Bid", 850, ColAlign::Right},
            {"Tracking #", 1000, ColAlign::Left},
            {"Reserve Amount", 800, ColAlign::Right},   // past the hidden columns, still shown
            {"Key", 0, ColAlign::General},              // hidden by default, still hidden
            {"Item Notes", 0, ColAlign::Center},
        };
        for (const auto& e : expected) {
            SCOPED_TRACE(e.key);
            const int col = grid.ColIndex(QString::fromUtf8(e.key));
            EXPECT_EQ(grid.ColWidth(col), Twips(e.width));
            EXPECT_EQ(grid.ColAlignment(col), e.align);
        }
        EXPECT_EQ(grid.ColDataTypeOf(grid.ColIndex(QStringLiteral("Auction End"))), ColDataType::Date);
        ASSERT_TRUE(savefolder(QStringLiteral("ST-Completed")));
    }

    // A folder in yet another order: the columns take their widths with them again.
    fsWriteFolder(QStringLiteral("Shipped"), {{{"Item #", "2"}}});
    fsShow(QStringLiteral("ST-Shipped"));
    EXPECT_EQ(grid.ColWidth(grid.ColIndex(QStringLiteral("Description"))), Twips(5000));
    EXPECT_EQ(grid.ColWidth(grid.ColIndex(QStringLiteral("Reserve Amount"))), Twips(800));
    EXPECT_EQ(grid.ColWidth(grid.ColIndex(QStringLiteral("EI"))), Twips(250));
}

TEST(FolderStore, CopiesARecordByKeyBetweenGridsWithDifferentColumnOrders)
{
    fsFreshStore();
    fsKeyRow(togrid(), fsReversedKeys());
    const int source = addRecord(fromgrid(), {{"Item #", "  4711  "}, {"Description", "  Vase  "}, {"Key", "12"},
                                              {"Amount Paid", "5.00"}, {"Status History", "a\tb\nc"}});
    // Row 1 must exist before the copy, since copyrecordrow() fills a row and does not add one.
    // The target comes first in its arguments and the source second. Cells are matched by key,
    // which the reversed columns of togrid() put to the test.
    togrid().setRows(2);
    ASSERT_TRUE(copyrecordrow(1, source));
    EXPECT_EQ(cell(togrid(), 1, "Item #"), QStringLiteral("4711"));
    EXPECT_EQ(cell(togrid(), 1, "Description"), QStringLiteral("  Vase  "));
    EXPECT_EQ(cell(togrid(), 1, "Key"), QStringLiteral("12"));
    EXPECT_EQ(cell(togrid(), 1, "Amount Paid"), QStringLiteral("5.00"));
    EXPECT_EQ(cell(togrid(), 1, "Status History"), QStringLiteral("a\tb\nc"));
    for (const QString& key : SaleRecordKeys()) {
        // "Item #" is left out because the copy trims it, from "  4711  " to "4711". The other
        // cells must match exactly, including the blanks around "Vase" and the tab and line break
        // in the history.
        if (key != QLatin1String("Item #")) {
            EXPECT_EQ(togrid().text(1, key), fromgrid().text(source, key)) << key.toStdString();
        }
    }
}

// Folders with the same columns in the same places share a moved row's line: the copy still loses
// the blanks around "Item #" (ASCII or not), keeps every other cell and escape as it was, and stays
// as it was when the source row changes afterwards.
TEST(FolderStore, CopiesARecordBetweenGridsOfTheSameColumnsWithItsItemNumberTrimmed)
{
    fsFreshStore();
    // The keys are read from the shown grid as it stands, so both grids get the same columns in
    // the same places. With another order the copy would go by the path that the test before this
    // one covers.
    QStringList keys;
    for (int c = 0; c < fromgrid().Cols(); ++c)
        keys << fromgrid().ColKey(c);
    fsKeyRow(togrid(), keys);
    const struct {
        const char* item;
        const char* stored;
    } cases[] = {{"4711", "4711"}, {"  4711  ", "4711"}, {"\t4711\r", "4711"}, {"", ""}, {"\xc2\xa0" "4711", "4711"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.item);
        const int source = addRecord(fromgrid(), {{"Item #", c.item}, {"Description", "  Vase  "}, {"Key", "12"},
                                                  {"Status History", "a\tb\nc"}});
        togrid().setRows(togrid().Rows() + 1);
        const int target = togrid().Rows() - 1;
        ASSERT_TRUE(copyrecordrow(target, source));
        EXPECT_EQ(cell(togrid(), target, "Item #"), QString::fromUtf8(c.stored));
        for (const QString& key : SaleRecordKeys()) {
            if (key != QLatin1String("Item #")) {
                EXPECT_EQ(togrid().text(target, key), fromgrid().text(source, key)) << key.toStdString();
            }
        }
        // Changing the source after the copy shows whether the target row stands on its own. If
        // the two still shared the text, the target would now read "changed".
        fromgrid().setText(source, QStringLiteral("Description"), QStringLiteral("changed"));
        EXPECT_EQ(cell(togrid(), target, "Description"), QStringLiteral("  Vase  "));
        EXPECT_EQ(cell(togrid(), target, "Status History"), QStringLiteral("a\tb\nc"));
    }
}

TEST(FolderStore, ACopyThatCannotBeCompletedCopiesNothing)
{
    // togrid() has a single record row and fromgrid() a single record, so target 3 and source 5
    // lie past the end, and target 0 is the key row. In the first case both rows exist but one key
    // has no column to go to.
    const struct { const char* name; int target; int source; bool dropKey; } cases[] = {
        {"the target lacks a key", 1, 1, true},
        {"no such source row", 1, 5, false},
        {"no such target row", 3, 1, false},
        {"the key row is not a record", 0, 1, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        fsFreshStore();
        addRecord(fromgrid(), {{"Item #", "1"}, {"Key", "3"}});
        togrid().setRows(2);
        if (c.dropKey)
            togrid().removeCol(togrid().ColIndex(QStringLiteral("Key")));
        // Taken after the column has been dropped, so the comparison has the same width on both
        // sides. The row must be unchanged as a whole: a copy that filled some cells before
        // finding the missing key would fail here.
        const QStringList before = togrid().rowTexts(1);
        bm::test::ScriptedDialogHost dialogs;
        dialogs.expectMessage("Error Transfering Data. Transfer Incomplete", TextMatch(), MsgResult::Ok);
        EXPECT_FALSE(copyrecordrow(c.target, c.source));
        EXPECT_EQ(togrid().rowTexts(1), before);
    }
}

// "Current & Recent" shown with the records 1, 2 and 3; "Shipped" holds record 9.
void fsShowThreeRecordsBesideShipped()
{
    fsFreshStore();
    fsWriteFolder(QStringLiteral("Current_&_Recent"),
                  {{{"Item #", "1"}, {"Key", "1"}}, {{"Item #", "2"}, {"Key", "2"}}, {{"Item #", "3"}, {"Key", "3"}}});
    fsWriteFolder(QStringLiteral("Shipped"), {{{"Item #", "9"}, {"Key", "9"}}});
    fsShow(QStringLiteral("ST-Current & Recent"));
}

TEST(FolderStore, TransfersRecordsAndSavesTheTargetBeforeTheShownFolder)
{
    fsShowThreeRecordsBesideShipped();

    std::optional<Failure> told;
    // Rows 3 and 1 are given in reverse, yet the records arrive as 1 and then 3, behind the 9
    // already there. The order of the selection does not matter, and row 1 leaving does not make
    // the move pick a wrong record for row 3.
    ASSERT_TRUE(transferrecords({3, 1}, QStringLiteral("ST-Shipped"), told));
    EXPECT_FALSE(told);
    EXPECT_EQ(columnTexts(fromgrid(), "Key"), QStringList{"2"});
    EXPECT_EQ(columnTexts(*fsReadFolder(QStringLiteral("Current_&_Recent")), "Key"), QStringList{"2"});
    const auto shipped = fsReadFolder(QStringLiteral("Shipped"));
    EXPECT_EQ(shipped->TextMatrix(0, 0), QStringLiteral("Key"));   // its own column order stays
    EXPECT_EQ(columnTexts(*shipped, "Key"), (QStringList{"9", "1", "3"}));
}

TEST(FolderStore, AfterAMoveEachGridHoldsItsFileUnchangedAndAFailedMovePutsTheirStateBack)
{
    fsShowThreeRecordsBesideShipped();
    const QString shown = folderfilepath(QStringLiteral("ST-Current & Recent"));
    const QString shipped = folderfilepath(QStringLiteral("ST-Shipped"));
    ASSERT_TRUE(fromgrid().holdsUnchanged(shown));

    // An edit not saved yet goes into the file with the move: both grids then hold their files.
    fromgrid().setText(2, QStringLiteral("Description"), QStringLiteral("edited"));
    std::optional<Failure> told;
    ASSERT_TRUE(transferrecords({1}, QStringLiteral("ST-Shipped"), told));
    EXPECT_TRUE(fromgrid().holdsUnchanged(shown));
    EXPECT_TRUE(togrid().holdsUnchanged(shipped));
    EXPECT_EQ(cell(*fsReadFolder(QStringLiteral("Current_&_Recent")), 1, "Description"), QStringLiteral("edited"));

    // A move that cannot be written puts the grids back as they were, their state with them: the
    // unchanged folder stays unchanged, and an edited one stays edited, so a switch still saves it.
    setSaveStepFailureForTests([](SaveStep step) { return step == SaveStep::Write ? ENOSPC : 0; });
    // The unchanged case has to run first, as the edit of the second stays in the grid. Three rows
    // are the key row and records 2 and 3, so record 1 left earlier and nothing else did. Losing
    // the modified mark here would let a later folder switch skip the save and drop the edit.
    for (const bool editedFirst : {false, true}) {
        SCOPED_TRACE(editedFirst ? "edited first" : "unchanged");
        if (editedFirst)
            fromgrid().setText(1, QStringLiteral("Description"), QStringLiteral("again"));
        bm::test::ScriptedDialogHost dialogs;   // the failure is handed back: no box
        told.reset();
        EXPECT_FALSE(transferrecords({1}, QStringLiteral("ST-Shipped"), told));
        ASSERT_TRUE(told);
        EXPECT_EQ(told->title, QStringLiteral("Error Saving Data"));
        EXPECT_EQ(fromgrid().Rows(), 3);
        EXPECT_EQ(fromgrid().isModified(), editedFirst);
        EXPECT_EQ(fromgrid().holdsUnchanged(shown), !editedFirst);
    }
    setSaveStepFailureForTests({});
}

TEST(FolderStore, ATransferWhoseTargetCannotBeLoadedLeavesTheShownFolderAlone)
{
    fsFreshStore();
    fsWriteFolder(QStringLiteral("Current_&_Recent"), {{{"Item #", "1"}, {"Key", "1"}}});
    fsShow(QStringLiteral("ST-Current & Recent"));
    const QByteArray before = fileBytes(fsPath(QStringLiteral("Current_&_Recent")));
    // A directory at the target's path makes the load of "Shipped" fail before any record is taken
    // out of the shown folder, so both the grid and the file bytes must be as they were.
    ASSERT_TRUE(QDir().mkpath(fsPath(QStringLiteral("Shipped"))));

    {
        bm::test::ScriptedDialogHost dialogs;   // the failure is handed back: no box
        std::optional<Failure> told;
        EXPECT_FALSE(transferrecords({1}, QStringLiteral("ST-Shipped"), told));
        ASSERT_TRUE(told);
        EXPECT_EQ(told->title, QStringLiteral("Error Loading Data :("));
        EXPECT_EQ(told->offer, Failure::Offer::RestoreBackup);
    }
    EXPECT_EQ(columnTexts(fromgrid(), "Key"), QStringList{"1"});
    EXPECT_EQ(fileBytes(fsPath(QStringLiteral("Current_&_Recent"))), before);

    // A refused target name is refused before anything moves.
    {
        bm::test::ScriptedDialogHost dialogs;
        std::optional<Failure> told;
        // "Index" names a file the program keeps for itself, so it is refused as a target. The
        // checks after the block make sure that no record left the grid and that no Index.dat was
        // created by the attempt.
        EXPECT_FALSE(transferrecords({1}, QStringLiteral("ST-Index"), told));
        ASSERT_TRUE(told);
        EXPECT_EQ(told->title, QStringLiteral("Error Loading Data :("));
        EXPECT_TRUE(told->text.contains(QStringLiteral("Index.dat"))) << told->text.toStdString();
    }
    EXPECT_EQ(fromgrid().Rows(), 2);
    EXPECT_FALSE(QFileInfo::exists(fsPath(QStringLiteral("Index"))));
}

TEST(FolderStore, DeletesExactlyTheSelectedRecordsAfterConfirmation)
{
    const struct { const char* name; std::vector<int> selected; MsgResult answer; bool asked; QStringList left; } cases[] = {
        {"rows 2 and 3 of five, Yes", {2, 3}, MsgResult::Yes, true, {"1", "4", "5"}},
        {"answered No", {2, 3}, MsgResult::No, true, {"1", "2", "3", "4", "5"}},
        {"nothing selected", {}, MsgResult::Yes, false, {"1", "2", "3", "4", "5"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        fsFreshStore();
        // The folder is named but never loaded, and the records go straight into the grid. No file
        // exists at this point, so finding one later means that the deletion saved the folder.
        g().currentfolderkey = QStringLiteral("ST-Completed");
        for (const char* item : {"1", "2", "3", "4", "5"})
            addRecord(fromgrid(), {{"Item #", item}});
        fromgrid().setSelectedRows(c.selected);
        windowstate().status.setText(QStringLiteral("before"));
        {
            bm::test::ScriptedDialogHost dialogs;
            if (c.asked)
                dialogs.expectMessage("Confirm Delete Selected Database Records", "Delete Selected Records ?", c.answer);
            // The result is false in each of the three cases, the completed deletion included, so
            // it does not tell whether records went. The test reads that from the grid and the
            // file. With nothing selected no question may come up, hence no message is expected.
            EXPECT_FALSE(deleteselectedrecords(askDeleteSelectedRecords));
        }
        EXPECT_EQ(columnTexts(fromgrid(), "Item #"), c.left);
        const bool deleted = c.asked && c.answer == MsgResult::Yes;
        EXPECT_EQ(QFileInfo::exists(fsPath(QStringLiteral("Completed"))), deleted);
        // The window is back as it was: progress, pointer, and the status line ("Done" after a deletion).
        EXPECT_EQ(windowstate().progress.state(), ProgressModel::State{});
        EXPECT_EQ(windowstate().pointer.shape(PointerTarget::FromGrid), PointerShape::Default);
        EXPECT_EQ(fsStatusLine(), deleted ? QStringLiteral("Done") : QStringLiteral("before"));
        EXPECT_FALSE(isBusy());
        if (deleted) {
            EXPECT_EQ(columnTexts(*fsReadFolder(QStringLiteral("Completed")), "Item #"), c.left);
        }
    }
}

TEST(FolderStore, RemovesTransferredRecordsByKeyAndSavesOnlyWhenTheListHeldSome)
{
    fsFreshStore();
    g().currentfolderkey = QStringLiteral("ST-Completed");
    for (const char* key : {"10", "11", "12"})
        addRecord(fromgrid(), {{"Key", key}});
    cleartransgrid();
    // With an empty list there is nothing to remove, and the folder must not be saved: a file
    // appearing here would be a needless write on each call.
    removetransferred();
    EXPECT_FALSE(QFileInfo::exists(fsPath(QStringLiteral("Completed"))));

    // The keys come out of order and with two that match nothing, a blank one and 99. Records 12
    // and 10 go, 11 stays, and the list is emptied, so a second call could not remove anything
    // again.
    for (const char* key : {"12", "", "99", "10"})
        transgrid().AddItem({QString::fromUtf8(key)});
    removetransferred();
    EXPECT_EQ(columnTexts(fromgrid(), "Key"), QStringList{"11"});
    EXPECT_EQ(transgrid().Rows(), 0);
    EXPECT_EQ(columnTexts(*fsReadFolder(QStringLiteral("Completed")), "Key"), QStringList{"11"});
}

TEST(FolderStore, RefusesStatusNamesWhoseFileWouldBeAnotherFile)
{
    const QStringList existing = {QStringLiteral("Paid Out"), QStringLiteral("Completed")};
    // Names are refused for two reasons. Either the file would be one the program keeps for
    // itself, which is checked without regard to case or outer blanks, or it would be the file of
    // another status: "Paid_Out" and "Paid Out" both lead to Paid_Out.dat. "Completed" passes
    // although it exists, because it is spelt exactly as the entry it matches.
    const struct { const char* status; bool allowed; const char* why; } cases[] = {
        {"Shipped", true, ""},
        {"Completed", true, ""},                       // itself
        {"Index", false, "\\Data\\Index.dat"},         // the key counter
        {"index", false, "\\Data\\Index.dat"},
        {"Invoice", false, "\\Data\\Invoice.dat"},
        {"undocurrent", false, "\\Data\\undocurrent.dat"},
        {" _inventory ", false, "\\Data\\_inventory.dat"},
        {"Inventory", true, ""},                       // only a layout file was named so
        {"archive", true, ""},
        {"paid out", false, "\"Paid Out\""},           // differs only by letter case
        {"Paid_Out", false, "\"Paid Out\""},           // the same safe name
        {"   ", false, "needs a name"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.status);
        QString why;
        EXPECT_EQ(statusnameallowed(QString::fromUtf8(c.status), existing, &why), c.allowed);
        EXPECT_TRUE(why.contains(QString::fromUtf8(c.why))) << why.toStdString();
    }
}

// A status table restored, imported or edited by hand may name a status "Inventory" or "Archive": only
// the grids' layout files carry those names, so its folder loads, counts and is saved as any other.
TEST(FolderStore, AStatusNamedLikeTheInventoryOrArchiveGridHasAFolderLikeAnyOther)
{
    fsFreshStore();
    for (const char* status : {"Inventory", "Archive"}) {
        SCOPED_TRACE(status);
        const QString name = QString::fromUtf8(status);
        const QString key = QStringLiteral("ST-") + name;
        // The node is added before the load because the load writes the count into the caption,
        // and a fresh store has nodes only for "Completed" and "Shipped".
        windowstate().tree.addNode(QStringLiteral("Auction Data"), key, name);
        fsWriteFolder(name, {{{"Item #", "111"}, {"Key", "7"}}, {{"Item #", "222"}, {"Key", "8"}}});
        fsShow(key);
        EXPECT_EQ(fromgrid().Rows(), 3);
        EXPECT_EQ(fsCaption(status), name + QStringLiteral(" (2)"));
        fromgrid().setText(1, QStringLiteral("Description"), QStringLiteral("kept"));
        ASSERT_TRUE(savefolder(key));
        EXPECT_EQ(cell(*fsReadFolder(name), 1, "Description"), QStringLiteral("kept"));
    }
    // Every folder after them is counted too.
    fsWriteFolder(QStringLiteral("Shipped"), {{{"Item #", "333"}, {"Key", "9"}}});
    // "Shipped" has only been written to disk and never shown, so its count of 1 must come from
    // this refresh. A refresh that stopped at one of the two unusual names would leave it without
    // a count.
    refreshfoldernodes();
    EXPECT_EQ(fsCaption("Inventory"), QStringLiteral("Inventory (2)"));
    EXPECT_EQ(fsCaption("Shipped"), QStringLiteral("Shipped (1)"));
}

TEST(FolderStore, NeverWritesAFolderOverTheProgramsOwnFiles)
{
    fsFreshStore();
    // The length is passed because the bytes include zeros: taken as a plain C string, the array
    // would end at the first of them and the comparison later would cover less than the file.
    const QByteArray counter("\x05\x00\x00\x00", 4);
    writeBytes(fsPath(QStringLiteral("Index")), counter);
    addRecord(togrid(), {{"Key", "1"}});
    addRecord(fromgrid(), {{"Key", "1"}});
    {
        // The boxes are listed in the order of the calls below: two refused saves, then a refused
        // load. "ST-index" is tried next to "ST-Index" since the file on disk is found whatever
        // the letter case. A refused name is not a failed read, so the restore hook must not run.
        bm::test::ScriptedDialogHost dialogs;
        dialogs.expectMessage("Error Saving Data", containing("Index.dat"), MsgResult::Ok);
        dialogs.expectMessage("Error Saving Data", containing("Index.dat"), MsgResult::Ok);
        dialogs.expectMessage("Error Loading Data :(", containing("Index.dat"), MsgResult::Ok);
        EXPECT_FALSE(savetogrid(QStringLiteral("ST-index")));
        EXPECT_FALSE(savefolder(QStringLiteral("ST-Index")));
        EXPECT_FALSE(loadtogrid(QStringLiteral("ST-Index")));
    }
    EXPECT_EQ(fileBytes(fsPath(QStringLiteral("Index"))), counter);
    EXPECT_EQ(fsSeen().restores, 0);
}

} // namespace bm::folderstore_test
