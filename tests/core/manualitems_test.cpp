#include "core/manualitems.h"

#include "core/keptrowcount.h"
#include "core/recordcolumnkeys.h"
#include "core/recordmodel.h"
#include "core/recordtotals.h"
#include "platform/tablefile.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <utility>
#include <vector>

namespace bm::manualitems_test {
namespace {

// The items a look at every row finds: each marked row's item, first rows first, each once.
std::vector<QString> searchedItems(const Grid& grid)
{
    const int manualCol = grid.colIndexOf(col::ManuallyAdded);
    const int itemCol = grid.colIndexOf(col::ItemNumber);
    std::vector<QString> items;
    for (int r = grid.FindRow(QStringLiteral("1"), 1, manualCol); r > 0;
         r = grid.FindRow(QStringLiteral("1"), r + 1, manualCol)) {
        const QString item = grid.TextMatrix(r, itemCol);
        if (!item.isEmpty() && std::find(items.begin(), items.end(), item) == items.end())
            items.push_back(item);
    }
    return items;
}

// Items "30", "10", "20", "10", "40" (rows 1 to 5); all but "40" marked as added by hand.
void fiveRecords(Grid& grid)
{
    grid.setRows(0);
    writeDefaultKeyRow(grid);
    grid.setFixedRows(1);
    const std::pair<const char*, const char*> records[] = {{"30", "1"}, {"10", "1"}, {"20", "1"}, {"10", "1"}, {"40", ""}};
    for (const auto& [item, mark] : records) {
        grid.setRows(grid.Rows() + 1);
        grid.setText(grid.Rows() - 1, col::ItemNumber, QLatin1String(item));
        grid.setText(grid.Rows() - 1, col::ManuallyAdded, QLatin1String(mark));
    }
}

// Whatever changes the grid between two refreshes, the items read again are those a look at every
// row would find, in the same order.
TEST(ManuallyAddedItems, AreWhatASearchOfTheRowsFindsAfterEveryKindOfChange)
{
    const struct {
        const char* name;
        std::function<void(Grid&)> change;
        std::vector<QString> expected;
    } cases[] = {
        {"nothing", [](Grid&) {}, {"30", "10", "20"}},
        {"a mark cleared", [](Grid& g) { g.setText(1, col::ManuallyAdded, QString()); }, {"10", "20"}},
        {"one of two marked rows of an item cleared", [](Grid& g) { g.setText(2, col::ManuallyAdded, QString()); },
         {"30", "20", "10"}},
        {"a row marked", [](Grid& g) { g.setText(5, col::ManuallyAdded, QStringLiteral("1")); }, {"30", "10", "20", "40"}},
        {"a marked row's item rewritten", [](Grid& g) { g.setText(3, col::ItemNumber, QStringLiteral("50")); },
         {"30", "10", "50"}},
        {"a marked row's item emptied", [](Grid& g) { g.setText(1, col::ItemNumber, QString()); }, {"10", "20"}},
        {"a marked row's item and mark written together",
         [](Grid& g) {
             g.setRowTexts(3, {{g.colIndexOf(col::ManuallyAdded), ""}, {g.colIndexOf(col::ItemNumber), "50"}});
         },
         {"30", "10"}},
        {"a row marked together with a cell not counted",
         [](Grid& g) {
             g.setRowTexts(5, {{g.colIndexOf(col::Description), "lamp"}, {g.colIndexOf(col::ManuallyAdded), "1"}});
         },
         {"30", "10", "20", "40"}},
        {"a marked row's uncounted cells written together",
         [](Grid& g) { g.setRowTexts(1, {{g.colIndexOf(col::Description), "lamp"}, {g.colIndexOf(col::Email), "a@b"}}); },
         {"30", "10", "20"}},
        {"a marked row removed", [](Grid& g) { g.RemoveItem(1); }, {"10", "20"}},
        {"both marked rows of an item removed", [](Grid& g) { g.removeRows({2, 4}); }, {"30", "20"}},
        {"a marked row put first",
         [](Grid& g) {
             g.AddItem({}, 1);
             g.setText(1, col::ItemNumber, QStringLiteral("60"));
             g.setText(1, col::ManuallyAdded, QStringLiteral("1"));
         },
         {"60", "30", "10", "20"}},
        {"a sort", [](Grid& g) { g.Sort(1, g.Rows() - 1, g.colIndexOf(col::ItemNumber), SortOrder::StringAscending); },
         {"10", "20", "30"}},
        {"the grid emptied", [](Grid& g) { g.setRows(1); }, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Grid grid;
        fiveRecords(grid);
        ASSERT_EQ(manuallyaddeditems(grid), searchedItems(grid));
        c.change(grid);
        EXPECT_EQ(manuallyaddeditems(grid), searchedItems(grid));
        EXPECT_EQ(searchedItems(grid), c.expected);
    }
}


// After a folder's rows are replaced whole, the first look of either kept count counts both in one
// pass over the rows: each is then counted once, and kept by the changes that follow.
TEST(ManuallyAddedItems, AreCountedOnceWhenTheBidTotalsCountTheRowsForBoth)
{
    Grid grid;
    fiveRecords(grid);
    for (int r = 1; r < grid.Rows(); ++r) {
        grid.setText(r, col::ES, QStringLiteral("0"));
        grid.setText(r, col::SubTotal, QStringLiteral("1.25"));
    }
    ASSERT_EQ(manuallyaddeditems(grid), searchedItems(grid));
    ASSERT_EQ(keptBidTotalsText(grid), bidTotalsText(grid));
    // A column moved and moved back: the grid holds its texts anew, and both counts are stale.
    grid.moveCol(0, 1);
    grid.moveCol(1, 0);
    ASSERT_EQ(keptBidTotalsText(grid), bidTotalsText(grid));
    grid.setText(1, col::ManuallyAdded, QString());
    grid.setText(5, col::ManuallyAdded, QStringLiteral("1"));
    grid.setText(2, col::ES, QStringLiteral("3"));
    EXPECT_EQ(manuallyaddeditems(grid), (std::vector<QString>{"10", "20", "40"}));
    EXPECT_EQ(manuallyaddeditems(grid), searchedItems(grid));
    EXPECT_EQ(keptBidTotalsText(grid), bidTotalsText(grid));
    // Cells of a row written together, as a refresh writes a merged row: both counted columns, one
    // of them with a column of the other count, and none of them.
    grid.setRowTexts(3, {{grid.colIndexOf(col::SubTotal), "4.75"}, {grid.colIndexOf(col::ES), "3"}});
    grid.setRowTexts(2, {{grid.colIndexOf(col::ManuallyAdded), ""}, {grid.colIndexOf(col::SubTotal), "10.00"}});
    grid.setRowTexts(5, {{grid.colIndexOf(col::Description), "lamp"}, {grid.colIndexOf(col::Email), "a@b"}});
    EXPECT_EQ(manuallyaddeditems(grid), (std::vector<QString>{"20", "10", "40"}));
    EXPECT_EQ(manuallyaddeditems(grid), searchedItems(grid));
    EXPECT_EQ(keptBidTotalsText(grid), bidTotalsText(grid));
}

// A large folder's rows are counted on a thread of their own from its load: whatever changes before
// the first look (a refresh merging its rows meanwhile) is counted on top, so the first look finds
// what a look at every row finds; a grid emptied meanwhile is counted anew.
TEST(ManuallyAddedItems, CountedAheadFromTheLoadTheyAndTheBidTotalsAreThoseOfEveryRowAfterAnyChange)
{
    // 24,000 records (a large folder): items in threes, each item again every 8,000 rows, so that one
    // item's marked rows fall in runs of rows counted apart; one row in five marked, every kind of
    // end state.
    Grid made;
    writeDefaultKeyRow(made);
    made.setFixedRows(1);
    const char* const states[] = {"0", "3", "1", "0", "3", "2"};
    for (int i = 0; i < 24000; ++i) {
        made.setRows(made.Rows() + 1);
        const int r = made.Rows() - 1;
        made.setText(r, col::ItemNumber, QString::number(1000 + i % 8000 / 3));
        made.setText(r, col::ManuallyAdded, i % 5 == 0 ? QStringLiteral("1") : QString());
        made.setText(r, col::ES, QLatin1String(states[i % 6]));
        made.setText(r, col::SubTotal, QString::number(i % 97) + QStringLiteral(".25"));
    }
    const TableData loaded = parseTable(serializeTable(made), QStringLiteral("made"));
    const struct {
        const char* name;
        std::function<void(Grid&)> change;
    } cases[] = {
        {"nothing", [](Grid&) {}},
        {"bids and end states rewritten",
         [](Grid& g) {
             g.setText(2, col::SubTotal, QStringLiteral("9.99"));
             g.setText(3, col::ES, QStringLiteral("0"));
             g.setText(4, col::ES, QStringLiteral("1"));
         }},
        {"marks set and cleared",
         [](Grid& g) {
             g.setText(1, col::ManuallyAdded, QString());
             g.setText(2, col::ManuallyAdded, QStringLiteral("1"));
         }},
        {"a marked row removed, a row added", [](Grid& g) {
             g.RemoveItem(6);
             g.AddItem({});
             g.setText(g.Rows() - 1, col::ItemNumber, QStringLiteral("77"));
             g.setText(g.Rows() - 1, col::ManuallyAdded, QStringLiteral("1"));
             g.setText(g.Rows() - 1, col::ES, QStringLiteral("0"));
             g.setText(g.Rows() - 1, col::SubTotal, QStringLiteral("1.50"));
         }},
        {"sorted", [](Grid& g) { g.Sort(1, g.Rows() - 1, g.colIndexOf(col::SubTotal), SortOrder::NumericDescending); }},
        {"emptied and a few rows written", [](Grid& g) {
             g.setRows(1);
             for (const char* item : {"5", "6"}) {
                 g.AddItem({});
                 g.setText(g.Rows() - 1, col::ItemNumber, QLatin1String(item));
                 g.setText(g.Rows() - 1, col::ManuallyAdded, QStringLiteral("1"));
                 g.setText(g.Rows() - 1, col::ES, QStringLiteral("3"));
                 g.setText(g.Rows() - 1, col::SubTotal, QStringLiteral("2.00"));
             }
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Grid grid;
        std::vector<RowBytes> rows = loaded.packedRows;
        grid.replaceAll(loaded.rows, loaded.cols, std::move(rows));
        grid.setFixedRows(1);
        grid.setColKeysFromRow0();
        // In runs of 10,000 rows, so that the runs' counts are added as a million records' are.
        KeptRowCount::countAhead(grid, 10000);
        c.change(grid);
        EXPECT_EQ(manuallyaddeditems(grid), searchedItems(grid));
        EXPECT_EQ(keptBidTotalsText(grid), bidTotalsText(grid));
        // Kept from there on by the changes, as after a count at the first look.
        grid.setText(1, col::ES, QStringLiteral("3"));
        grid.setText(1, col::ManuallyAdded, QStringLiteral("1"));
        EXPECT_EQ(manuallyaddeditems(grid), searchedItems(grid));
        EXPECT_EQ(keptBidTotalsText(grid), bidTotalsText(grid));
    }
}

} // namespace
} // namespace bm::manualitems_test
