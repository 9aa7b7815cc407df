/*
 * Connects the inventory's set-up, loading, adding and stock lookup to the shared hooks, through
 * which other code calls them.
 */
#include "inventory/inventoryhooks.h"

#include "core/hooks.h"
#include "inventory/inventoryfiles.h"
#include "inventory/inventorygrid.h"
#include "inventory/inventoryposter.h"

namespace bm {

void fillinventoryhooks()
{
    InventoryHooks& h = hooks().inventory;
    h.initinventorygrid.fill([] { initinventorygrid(); });
    h.loadinventorygrid.fill([] { loadinventorygrid(); });
    h.addtoinventory.fill([] { return addtoinventory(); });
    h.stockofitem.fill([](const QString& title) {
        const Grid& grid = inventorygrid();
        QStringList stock;
        const int col = grid.ColIndex(invcol::Item);
        // A missing "Item" column starts row at -1 and skips the loop. Each match resumes the
        // search one row down, so two records with one title give two entries.
        for (int row = col < 0 ? -1 : grid.FindRow(title, 1, col); row >= 1; row = grid.FindRow(title, row + 1, col))
            stock.append(invcell(grid, row, invcol::QtyIn));
        return stock;
    });
}

} // namespace bm
