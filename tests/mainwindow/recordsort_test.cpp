#include "core/storekit.h"

#include "mainwindow/recordsort.h"
#include "platform/grid.h"

#include <gtest/gtest.h>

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

void fill(Grid& grid, std::initializer_list<Rec> records)
{
    writeDefaultKeyRow(grid);
    grid.setFixedRows(1);
    applyFromGridColumnTypes(grid);
    grid.setRows(1);
    for (const Rec& r : records) {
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
    fill(grid, {{"1", "0", "", "Mar-05-2026 10:00:00", ""}, {"2", "0", "", "Jan-05-2026 10:00:00", ""}});
    groupsort(grid);
    EXPECT_EQ(items(grid), QStringLiteral("2 1"));
    // No record: only the direction turns over.
    fill(grid, {});
    groupsort(grid);
    EXPECT_EQ(g().groupsortorder, 2);
}

TEST_F(RecordSort, FeedbackSortsPutPositiveFirstAndRecordsWithoutFeedbackLast)
{
    fill(grid, {{"1", "", "", "", ""}, {"2", "", "", "", "1"}, {"3", "", "", "", "3"}, {"4", "", "", "", "2"}});
    sortbyfeedbackgiven(grid);
    EXPECT_EQ(items(grid), QStringLiteral("3 4 2 1"));
    fill(grid, {{"1", "", "", "", "1"}});
    sortbyfeedbackgiven(grid);
    EXPECT_EQ(items(grid), QStringLiteral("1"));
}

} // namespace
} // namespace bm::recordsort_test
