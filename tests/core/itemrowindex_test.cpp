#include "core/itemrowindex.h"

#include "core/recordcolumnkeys.h"
#include "core/recordmodel.h"

#include <gtest/gtest.h>

#include <functional>
#include <optional>

namespace bm::itemrowindex_test {
namespace {

// A record grid of items "A1", "B2", "A1", "C3" (rows 1 to 4).
void fourRecords(Grid& grid)
{
    grid.setRows(0);
    writeDefaultKeyRow(grid);
    grid.setFixedRows(1);
    for (const char* item : {"A1", "B2", "A1", "C3"}) {
        grid.setRows(grid.Rows() + 1);
        grid.setText(grid.Rows() - 1, col::ItemNumber, QLatin1String(item));
    }
}

// Whatever changes the grid between two look-ups, the index answers what a search of the grid would.
TEST(ItemRowIndex, AnswersWhatTheGridHoldsAfterEveryKindOfChange)
{
    const struct {
        const char* name;
        std::function<void(Grid&)> change;
    } cases[] = {
        {"nothing", [](Grid&) {}},
        {"a cell rewritten", [](Grid& g) { g.setText(2, col::ItemNumber, QStringLiteral("a1")); }},
        {"a row appended",
         [](Grid& g) {
             g.setRows(g.Rows() + 1);
             g.setText(g.Rows() - 1, col::ItemNumber, QStringLiteral("A1"));
         }},
        {"a row removed", [](Grid& g) { g.RemoveItem(1); }},
        {"a row inserted inside", [](Grid& g) { g.AddItem({QStringLiteral("A1")}, 1); }},
        {"a sort",
         [](Grid& g) { g.Sort(1, g.Rows() - 1, g.colIndexOf(col::ItemNumber), SortOrder::GenericDescending); }},
        {"a row moved", [](Grid& g) { g.moveRow(4, 1); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Grid grid;
        fourRecords(grid);
        ItemRowIndex index;
        ASSERT_EQ(index.rowsOf(grid, QStringLiteral("A1")), (std::vector<int>{1, 3}));
        c.change(grid);
        for (const char* item : {"A1", "B2", "C3", "D4"}) {
            std::vector<int> expected;
            const int itemCol = grid.colIndexOf(col::ItemNumber);
            for (int r = grid.FindRow(QLatin1String(item), 1, itemCol); r > 0;
                 r = grid.FindRow(QLatin1String(item), r + 1, itemCol))
                expected.push_back(r);
            EXPECT_EQ(index.rowsOf(grid, QString::fromLatin1(item)), expected) << item;
        }
    }
}

// Inside a batch the grid tells its views nothing until the batch ends; the index still answers
// what the grid holds.
TEST(ItemRowIndex, AnswersRightInsideABatchThatKeepsTheGridSilent)
{
    Grid grid;
    fourRecords(grid);
    ItemRowIndex index;
    ASSERT_EQ(index.rowsOf(grid, QStringLiteral("A1")), (std::vector<int>{1, 3}));
    Grid::UpdateGuard guard(grid);
    grid.setText(2, col::ItemNumber, QStringLiteral("A1"));
    EXPECT_EQ(index.rowsOf(grid, QStringLiteral("A1")), (std::vector<int>{1, 2, 3}));
    grid.setText(1, col::ItemNumber, QStringLiteral("B2"));
    EXPECT_EQ(index.rowsOf(grid, QStringLiteral("A1")), (std::vector<int>{2, 3}));
    EXPECT_EQ(index.rowsOf(grid, QStringLiteral("B2")), (std::vector<int>{1}));
    grid.setRows(grid.Rows() + 1);
    grid.setText(grid.Rows() - 1, col::ItemNumber, QStringLiteral("C3"));
    EXPECT_EQ(index.rowsOf(grid, QStringLiteral("C3")), (std::vector<int>{4, 5}));
}

// The rows a search of the grid finds for the item (blanks around it and letter case aside).
std::vector<int> searched(const Grid& grid, const QString& item)
{
    std::vector<int> rows;
    const int itemCol = grid.colIndexOf(col::ItemNumber);
    for (int r = 1; r < grid.Rows(); ++r)
        if (grid.TextMatrix(r, itemCol).trimmed().compare(item.trimmed(), Qt::CaseInsensitive) == 0)
            rows.push_back(r);
    return rows;
}

// The index is read from the column once and then kept with the grid: rows removed one by one
// anywhere, put between others, rewritten or appended (past what its table first held) change no
// answer and make it read no cell but theirs. A sort reads the column again.
TEST(ItemRowIndex, KeepsItsAnswersThroughRemovalsInsertionsAndRewritesWithoutReadingTheColumnAgain)
{
    Grid grid;
    writeDefaultKeyRow(grid);
    grid.setFixedRows(1);
    grid.setRows(1001);
    for (int r = 1; r <= 1000; ++r)
        grid.setText(r, col::ItemNumber, QStringLiteral("I%1").arg(r % 50));
    ItemRowIndex index;
    const QStringList items{"I7", " i7 ", "I49", "I0", "X", "Ünï", "N1099", "absent"};
    const auto answersAsTheGridHolds = [&] {
        for (const QString& item : items)
            EXPECT_EQ(index.rowsOf(grid, item), searched(grid, item)) << item.toStdString();
    };
    answersAsTheGridHolds();
    const int reads = index.columnReads();

    const struct {
        const char* name;
        std::function<void()> change;
    } changes[] = {
        {"a row removed", [&] { grid.RemoveItem(10); }},
        {"rows removed in several places",
         [&] {
             for (int row : {700, 500, 3})
                 grid.RemoveItem(row);
         }},
        {"a row put between others", [&] { grid.AddItem({QStringLiteral("X")}, 5); }},
        {"a cell rewritten to another item", [&] { grid.setText(20, col::ItemNumber, QStringLiteral(" i7 ")); }},
        {"a cell rewritten in other letters", [&] { grid.setText(21, col::ItemNumber, QStringLiteral("ÜNÏ")); }},
        {"many rows appended",
         [&] {
             for (int i = 0; i < 1100; ++i) {
                 grid.setRows(grid.Rows() + 1);
                 grid.setText(grid.Rows() - 1, col::ItemNumber, QStringLiteral("N%1").arg(i));
             }
         }},
        {"the first row removed", [&] { grid.RemoveItem(1); }},
    };
    for (const auto& c : changes) {
        SCOPED_TRACE(c.name);
        c.change();
        answersAsTheGridHolds();
        EXPECT_EQ(index.columnReads(), reads) << "the column is not read again";
    }

    grid.Sort(1, grid.Rows() - 1, grid.colIndexOf(col::ItemNumber), SortOrder::GenericDescending);
    answersAsTheGridHolds();
    EXPECT_EQ(index.columnReads(), reads + 1);
}

// A folder's load builds the index, also for a file whose key row lacks "Item #": it holds no item's
// rows, before and after rows join it.
// A grid made where one that went stood (the same address) is another grid: its rows are read.
TEST(ItemRowIndex, AGridMadeWhereAnEarlierOneStoodIsReadAfresh)
{
    ItemRowIndex index;
    std::optional<Grid> grid;
    grid.emplace();
    fourRecords(*grid);
    ASSERT_EQ(index.rowsOf(*grid, QStringLiteral("A1")), (std::vector<int>{1, 3}));
    grid.emplace();
    fourRecords(*grid);
    grid->setText(4, col::ItemNumber, QStringLiteral("A1"));
    EXPECT_EQ(index.rowsOf(*grid, QStringLiteral("A1")), (std::vector<int>{1, 3, 4}));
}

TEST(ItemRowIndex, AGridWithoutTheItemColumnHoldsNoItemsRows)
{
    Grid grid;
    grid.setCols(2);
    grid.AddItem({QStringLiteral("Key"), QStringLiteral("Title")});
    grid.setFixedRows(1);
    grid.AddItem({QStringLiteral("1"), QStringLiteral("A1")});
    ItemRowIndex index;
    EXPECT_EQ(index.rowsOf(grid, QStringLiteral("A1")), std::vector<int>{});
    grid.AddItem({QStringLiteral("2"), QStringLiteral("A1")});
    grid.RemoveItem(1);
    EXPECT_EQ(index.rowsOf(grid, QStringLiteral("A1")), std::vector<int>{});
}

} // namespace
} // namespace bm::itemrowindex_test
