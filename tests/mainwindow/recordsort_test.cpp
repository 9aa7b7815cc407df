/*
 * Exercises the sorts of the record grid and checks each result by reading the item numbers back
 * from top to bottom. A test fills the grid below its heading row, calls a sort, and compares the
 * joined numbers with a fixed string or with a second grid sorted step by step. The block and
 * group sorts keep their direction in g() and turn it over on each call, so the calls within a
 * test depend on their order.
 */
#include "core/storekit.h"

#include "mainwindow/recordsort.h"
#include "platform/grid.h"

#include <gtest/gtest.h>

#include <iterator>
#include <random>
#include <tuple>

namespace bm::recordsort_test {
namespace {

// Records of (Item #, ES, UserID, Auction End, FGS), in this order in the grid.
struct Rec {
    const char* item;
    const char* es;
    const char* user;
    const char* end;
    const char* fgs;
};

// Rewrites the heading row and cuts the grid back to it before adding records, so a test can call
// this again on a grid already in use. An empty list leaves the heading row alone.
void fill(Grid& grid, std::initializer_list<Rec> records)
{
    writeDefaultKeyRow(grid);
    grid.setFixedRows(1);
    applyFromGridColumnTypes(grid);
    grid.setRows(1);
    for (const Rec& r : records) {
        // The row count before growing is the index of the new row: with only the heading present,
        // the first record lands in row 1.
        const int row = grid.Rows();
        grid.setRows(row + 1);
        grid.setText(row, QStringLiteral("Item #"), QString::fromLatin1(r.item));
        grid.setText(row, QStringLiteral("ES"), QString::fromLatin1(r.es));
        grid.setText(row, QStringLiteral("UserID"), QString::fromLatin1(r.user));
        grid.setText(row, QStringLiteral("Auction End"), QString::fromLatin1(r.end));
        grid.setText(row, QStringLiteral("FGS"), QString::fromLatin1(r.fgs));
    }
}

QString items(const Grid& grid)
{
    QStringList out;
    for (int r = 1; r < grid.Rows(); ++r)
        out.append(grid.text(r, QStringLiteral("Item #")));
    return out.join(QLatin1Char(' '));
}

// Googletest builds a new fixture for each test, so grid starts unused, while the sort directions
// live in g(), outside the fixture.
class RecordSort : public ::testing::Test
{
protected:
    void SetUp() override { storekit::freshRecordStore(); }
    Grid grid;
};

TEST_F(RecordSort, ABlockSortOrdersOnlyTheRowsFromTheFirstToTheLastSelectedAscendingThenDescending)
{
    fill(grid, {{"9", "", "", "", ""},
                {"8", "", "", "", ""},
                {"7", "", "", "", ""},
                {"6", "", "", "", ""},
                {"5", "", "", "", ""},
                {"40", "", "", "", ""},
                {"3", "", "", "", ""}});
    grid.setSelectedRows({2, 4, 6});
    const int item = grid.ColIndex(QStringLiteral("Item #"));
    sortselectedrows(grid, item);
    EXPECT_EQ(items(grid), QStringLiteral("9 5 6 7 8 40 3")) << "rows 2 to 6, unselected ones too, by number";
    EXPECT_EQ(g().sortorder, 1);
    // Rows 1 to 3 now hold 9 5 6, and the second call runs descending, giving 9 6 5; rows 4 to 7
    // stay put.
    grid.setSelectedRows({1, 3});
    sortselectedrows(grid, item);
    EXPECT_EQ(items(grid), QStringLiteral("9 6 5 7 8 40 3"));
    EXPECT_EQ(g().sortorder, 2);
}

TEST_F(RecordSort, TheGroupSortPutsSoldFirstByBuyerThenRunningFirstByEndTime)
{
    fill(grid, {{"1", "0", "zed", "Mar-05-2026 10:00:00", ""},
                {"2", "3", "mia", "Jan-01-2026 10:00:00", ""},
                {"3", "1", "kim", "Jan-01-2026 10:00:00", ""},
                {"4", "0", "amy", "Feb-01-2026 10:00:00", ""},
                {"5", "3", "bob", "Jan-01-2026 10:00:00", ""},
                {"6", "2", "cal", "Jan-01-2026 10:00:00", ""}});
    // ES 3 is sold and 0 is running. Sorting by ES descending gives 2 5 6 3 1 4, then the two sold
    // rows are ordered by UserID, bob before mia. The running rows 1 and 4 keep their order,
    // though 4 ends earlier.
    groupsort(grid);
    EXPECT_EQ(g().groupsortorder, 2);
    EXPECT_EQ(items(grid), QStringLiteral("5 2 6 3 1 4")) << "sold by buyer, then ended unsold, then running";
    groupsort(grid);
    EXPECT_EQ(g().groupsortorder, 1);
    EXPECT_EQ(items(grid), QStringLiteral("4 1 3 6 5 2")) << "running by Auction End first";
}

TEST_F(RecordSort, TheGroupSortOrdersTheWholeGridWhenEveryRecordIsInTheFirstGroup)
{
    fill(grid, {{"1", "3", "zed", "", ""}, {"2", "3", "amy", "", ""}, {"3", "3", "kim", "", ""}});
    groupsort(grid);
    EXPECT_EQ(items(grid), QStringLiteral("2 3 1")) << "the last row included";
    // The call above turned the direction over, so this one sorts running first and the rows go by
    // Auction End.
    fill(grid, {{"1", "0", "", "Mar-05-2026 10:00:00", ""}, {"2", "0", "", "Jan-05-2026 10:00:00", ""}});
    groupsort(grid);
    EXPECT_EQ(items(grid), QStringLiteral("2 1"));
    // No record: only the direction turns over.
    fill(grid, {});
    groupsort(grid);
    EXPECT_EQ(g().groupsortorder, 2);
}

// The group sort of a large folder after a refresh: its keys read ahead while rows were written,
// added and removed, a sort by another column between. Each of its orders is the one the same rows
// get from sorts of a grid made afresh, each group's end found by reading every row's end state:
// ties, empty cells and end states written otherwise (" 2", "2.0") among them.
TEST_F(RecordSort, TheGroupSortOfRowsWrittenSinceTheirKeysWereReadOrdersAsAFreshGridDoes)
{
    const char* const states[] = {"0", "1", "2", "3", "3", "", " 2", "2.0", "x"};
    const char* const users[] = {"amy", "Amy", "bob", "", "cal", "zed"};
    // A fixed seed makes the generator give the same numbers on every run, so a failure can be
    // repeated.
    std::mt19937 rng(85);
    const auto pick = [&](const auto& among) { return QString::fromLatin1(among[rng() % std::size(among)]); };
    const auto record = [&](int n) {
        // Braces evaluate the elements from left to right, which fixes the order of the random
        // draws. The day runs from 1 to 28 and is padded to two digits, as in Mar-05-2026.
        return std::tuple{QString::number(n), pick(states), pick(users),
                          QStringLiteral("Mar-%1-2026 10:00:00").arg(1 + rng() % 28, 2, 10, QLatin1Char('0'))};
    };
    const auto put = [](Grid& g, int row, const auto& rec) {
        const auto& [item, es, user, end] = rec;
        g.setText(row, QStringLiteral("Item #"), item);
        g.setText(row, QStringLiteral("ES"), es);
        g.setText(row, QStringLiteral("UserID"), user);
        g.setText(row, QStringLiteral("Auction End"), end);
    };
    // What the group sort does, each group's end found by a look at every row.
    const auto byPlainSteps = [](Grid& g, bool soldFirst) {
        const int es = g.ColIndex(QStringLiteral("ES"));
        const int last = g.Rows() - 1;
        g.Sort(1, last, es, soldFirst ? SortOrder::GenericDescending : SortOrder::GenericAscending);
        // Tries the texts in the order given, not the rows: a "2" far down wins over a "1" above
        // it. The match is exact, so " 2" and "2.0" are passed over.
        const auto firstOf = [&](std::initializer_list<const char*> texts) {
            for (const char* text : texts) {
                for (int r = 1; r <= last; ++r) {
                    if (g.TextMatrix(r, es) == QLatin1String(text))
                        return r;
                }
            }
            return -1;
        };
        if (soldFirst) {
            const int found = firstOf({"2", "1", "0"});
            // The group ends just above the row found: a first "2" in row 3 gives rows 1 to 2.
            // With none found, the group is the whole grid.
            const int end = found < 0 ? last : found - 1;
            // A group of fewer than two rows does not return here but goes on to the search below.
            if (end >= 2) {
                g.Sort(1, end, g.ColIndex(QStringLiteral("UserID")), SortOrder::GenericAscending);
                return;
            }
        }
        const int found = firstOf({"1", "2", "3"});
        const int end = found < 0 ? last : found - 1;
        if (end >= 2)
            g.Sort(1, end, g.ColIndex(QStringLiteral("Auction End")), SortOrder::GenericAscending);
    };
    fill(grid, {});
    for (int n = 1; n <= 400; ++n) {
        grid.setRows(grid.Rows() + 1);
        put(grid, grid.Rows() - 1, record(n));
    }
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE(round);
        // Keys are read before the writes below, so the later sorts meet rows that changed after
        // their keys were prepared.
        for (const char* key : {"ES", "UserID", "Auction End"})
            grid.prepareSortKeysAhead(grid.ColIndex(QString::fromLatin1(key)), SortOrder::GenericAscending);
        // With 400 records the row falls in 1 to 400, never on the heading.
        for (int i = 0; i < 40; ++i)
            put(grid, 1 + static_cast<int>(rng() % static_cast<unsigned>(grid.Rows() - 1)), record(1000 * round + i));
        if (round == 1) {
            grid.RemoveItem(7);   // an item gone, another come
            grid.setRows(grid.Rows() + 1);
            put(grid, grid.Rows() - 1, record(999));
        }
        if (round == 2)
            grid.Sort(1, grid.Rows() - 1, grid.ColIndex(QStringLiteral("Item #")), SortOrder::GenericDescending);
        for (const bool soldFirst : {true, false}) {
            // Copied after the writes and before the sort, so both grids start from the same row
            // order and ties have the same starting point. In the second pass that order is the
            // one the first pass left.
            Grid fresh;
            fill(fresh, {});
            fresh.setRows(grid.Rows());
            for (int r = 1; r < grid.Rows(); ++r)
                for (int c = 0; c < grid.Cols(); ++c)
                    fresh.setTextMatrix(r, c, grid.TextMatrix(r, c));
            // Set outright for each pass, because groupsort turns it over: 1 makes the next call
            // sort sold first, 2 running first.
            g().groupsortorder = soldFirst ? 1 : 2;
            groupsort(grid);
            byPlainSteps(fresh, soldFirst);
            // Stops the test at the first difference, since later passes build on the order this
            // grid is left in.
            ASSERT_EQ(items(grid), items(fresh)) << (soldFirst ? "sold first" : "running first");
        }
    }
}

TEST_F(RecordSort, FeedbackSortsPutPositiveFirstAndRecordsWithoutFeedbackLast)
{
    // FGS 3, 2, 1 and empty belong to items 3, 4, 2 and 1, which is the order expected below.
    fill(grid, {{"1", "", "", "", ""}, {"2", "", "", "", "1"}, {"3", "", "", "", "3"}, {"4", "", "", "", "2"}});
    sortbyfeedbackgiven(grid);
    EXPECT_EQ(items(grid), QStringLiteral("3 4 2 1"));
    fill(grid, {{"1", "", "", "", "1"}});
    sortbyfeedbackgiven(grid);
    EXPECT_EQ(items(grid), QStringLiteral("1"));
}

} // namespace
} // namespace bm::recordsort_test
