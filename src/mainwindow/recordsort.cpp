/*
 * Sorts the rows of the record grid below its key row. The feedback sorts share one helper that
 * sorts all records on a column, while groupsort sorts twice: first by ES, then only the rows of
 * the leading group, whose end it finds by looking for the first row of the next group. The two
 * alternating sorts keep their direction in the shared globals, so it carries over from call to
 * call.
 */
#include "mainwindow/recordsort.h"

#include "core/globals.h"
#include "core/recordcolumnkeys.h"
#include "platform/grid.h"

#include <initializer_list>

namespace bm {

namespace recordsort_detail {

// The first row from row 1 whose cell is exactly one of the texts, tried in order; -1 for none.
int firstRowOf(const Grid& grid, int col, std::initializer_list<const char*> texts)
{
    for (const char* text : texts) {
        const int row = grid.FindRow(QString::fromLatin1(text), 1, col, true, true);
        if (row >= 1)
            return row;
    }
    return -1;
}

void sortRecordsOn(Grid& grid, QStringView key, SortOrder order)
{
    const int col = grid.ColIndex(key);
    if (col < 0 || grid.Rows() < 3)
        return;
    grid.Sort(1, grid.Rows() - 1, col, order);
}

} // namespace recordsort_detail

namespace rsd = recordsort_detail;

void sortselectedrows(Grid& grid, int col)
{
    // Turned over before the checks, so a call that sorts nothing still changes the next
    // direction.
    g().sortorder = g().sortorder == 1 ? 2 : 1;
    const std::vector<int> rows = grid.selectedRowsTopDown();
    if (rows.empty() || col < 0 || col >= grid.Cols())
        return;
    // Row 0 stays out even when it is selected.
    const int first = std::max(rows.front(), 1);
    const int last = rows.back();
    if (last <= first)
        return;
    grid.Sort(first, last, col, g().sortorder == 1 ? SortOrder::GenericAscending : SortOrder::GenericDescending);
}

void groupsort(Grid& grid)
{
    g().groupsortorder = g().groupsortorder == 2 ? 1 : 2;
    const int es = grid.ColIndex(col::ES);
    if (grid.Rows() < 2 || es < 0)
        return;
    const bool soldFirst = g().groupsortorder == 2;
    // Its two sorts tell the views once: each lays out every row again on being told.
    const Grid::UpdateGuard guard(grid);
    grid.Sort(1, grid.Rows() - 1, es, soldFirst ? SortOrder::GenericDescending : SortOrder::GenericAscending);
    const int last = grid.Rows() - 1;
    if (soldFirst) {
        const int found = rsd::firstRowOf(grid, es, {"2", "1", "0"});
        // States 3, 3, 2, 0 in rows 1 to 4 give found 3 and end 2. States 0, 0 give found 1 and
        // end 0, so control falls through to the end-time sort below.
        const int end = found < 0 ? last : found - 1;
        const int user = grid.ColIndex(col::UserID);
        if (end >= 2 && user >= 0) {
            grid.Sort(1, end, user, SortOrder::GenericAscending);
            return;
        }
    }
    const int found = rsd::firstRowOf(grid, es, {"1", "2", "3"});
    const int end = found < 0 ? last : found - 1;
    const int ends = grid.ColIndex(col::AuctionEnd);
    if (end >= 2 && ends >= 0)
        grid.Sort(1, end, ends, SortOrder::GenericAscending);
}

void sortbyfeedbackgiven(Grid& grid)
{
    rsd::sortRecordsOn(grid, col::FGS, SortOrder::NumericDescending);
}

void sortbyfeedbackreceived(Grid& grid)
{
    rsd::sortRecordsOn(grid, col::FRS, SortOrder::NumericDescending);
}

} // namespace bm
