#pragma once

#include "platform/grid.h"

#include <QString>

namespace bm {

// The inventory grid's commands that ask the seller before their work (inventorycolors.h,
// inventoryedit.h, inventorydelete.h) and show what it hands back.

// A right click on a category's cell: the colour dialog, then the colour kept (Cancel and a blank
// category change nothing).
void savecategorycolor(const QString& category);
// The end of an edit of cell (row, col): "Apply Changes to selected Inventory Items?" where the
// edit's rule asks it, then the edit finished and the inventory saved.
void inventoryafteredit(Grid& grid, int row, int col);
// The main window's delete while a posting node is selected: "Delete Selected Items from Inventory
// ?", then the selected records and their listing files gone. Nothing without records or a selection.
void deleteinventoryitems();

} // namespace bm
