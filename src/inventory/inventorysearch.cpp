#include "inventory/inventorysearch.h"

#include "inventory/inventorygrid.h"

namespace bm {

const QStringList& inventorysearchkeys()
{
    static const QStringList keys{invcol::Item.toString(),  invcol::Category.toString(), invcol::Vendor.toString(),
                                  invcol::Catalogue.toString(), invcol::MiscA.toString(), invcol::MiscB.toString(),
                                  invcol::LF.toString()};
    return keys;
}

int selectinventorymatches(Grid& grid, const QString& key, const QString& text)
{
    const int col = grid.colIndexOf(key);
    const QString wanted = text.toUpper();
    int count = 0;
    Grid::UpdateGuard guard(grid);
    for (int row = 1; row < grid.Rows(); ++row) {
        if (grid.TextMatrix(row, col).toUpper().contains(wanted)) {
            grid.setIsSelected(row, true);
            ++count;
        }
    }
    return count;
}

void moveselectedtotop(Grid& grid)
{
    // Each selected row, taken from the top down, goes to the first place: the rows above it that
    // were selected are already among the first places, so it still stands where it was listed.
    const std::vector<int> rows = grid.selectedRowsTopDown();
    Grid::UpdateGuard guard(grid);
    for (const int row : rows) {
        if (row >= 1 && row < grid.Rows())
            grid.moveRow(row, 1);
    }
}

void sortinventorygrid(Grid& grid, int col)
{
    int& order = inventoryg().inventorysortorder;
    order = order == 1 ? 2 : 1;
    const std::vector<int> rows = grid.selectedRowsTopDown();
    if (rows.empty() || col < 0 || col >= grid.Cols())
        return;
    grid.Sort(rows.front(), rows.back(), col, order == 1 ? SortOrder::GenericAscending : SortOrder::GenericDescending);
    // The selection stays on its places, not on the records sorted away from them: the next click on
    // a header sorts the same block again.
    grid.setSelectedRows(rows);
}

void sortinventorygrid(int col)
{
    sortinventorygrid(inventorygrid(), col);
}

} // namespace bm
