#include "inventory/inventoryhooks.h"

#include "core/hooks.h"
#include "inventory/directsale.h"
#include "inventory/inventorycolors.h"
#include "inventory/inventorydelete.h"
#include "inventory/inventoryfiles.h"
#include "inventory/inventorygrid.h"
#include "inventory/inventoryioform.h"
#include "inventory/massedit.h"
#include "inventory/inventoryposter.h"
#include "inventory/inventorysearch.h"
#include "inventory/inventorystock.h"
#include "inventory/vendors.h"

namespace bm {

void fillinventoryhooks()
{
    InventoryHooks& h = hooks().inventory;
    h.initinventorygrid.fill([] { initinventorygrid(); });
    h.loadinventorygrid.fill([] { loadinventorygrid(); });
    h.loadcategorycolors.fill([] { loadcategorycolors(); });
    h.inventorygridvisible.fill([] { return inventoryview().shown(); });
    h.showinventorygrid.fill([] { inventoryview().setShown(true); });
    h.hideinventorygrid.fill([] { inventoryview().setShown(false); });
    h.searchinventory.fill([] { searchinventory(); });
    h.inventorysaleform.fill([] { showinventorysaleform(); });
    h.vendorform.fill([](const QString& vendor) { showvendorform(vendor); });
    h.deleteinventoryitems.fill([] { deleteinventoryitems(); });
    h.setinventorywidths.fill([] { setinventorywidths(); });
    h.updateinventoryup.fill([] { updateinventoryup(); });
    h.updateitemcosts.fill([] { updateitemcosts(); });
    h.addtoinventory.fill([] { addtoinventory(); });
    h.Inventoryioform.fill([] { showinventoryioform(); });
    h.sellinventoryitem.fill([](const QString& quantity, const QString& item, const QString& catalogue) {
        return sellinventoryitem(quantity, item, catalogue);
    });
    h.stockofitem.fill([](const QString& title) {
        const Grid& grid = inventorygrid();
        QStringList stock;
        const int col = grid.ColIndex(invcol::Item);
        for (int row = col < 0 ? -1 : grid.FindRow(title, 1, col); row >= 1; row = grid.FindRow(title, row + 1, col))
            stock.append(invcell(grid, row, invcol::QtyIn));
        return stock;
    });
    // The mass edit of the selected items' listings belongs to the inventory's dialog.
    hooks().publication.massedititems.fill([] { massedititems(); });
}

} // namespace bm
