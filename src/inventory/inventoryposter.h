#pragma once

#include "platform/grid.h"

#include <QString>

namespace bm {

// The inventory and the poster: a listing made in the poster enters the inventory with the poster's
// "Inventory" button (addtoinventory), and an inventory item's listing is opened in the poster again
// (editinventoryitem), whose button then updates that item. `editinventoryrow` (listingg()) holds the
// row of the item the poster holds, 0 for a listing of no item.

// The inventory "Type" of the listing in a poster table: "Store" for the code "7", "Fixed Price" for
// "9", otherwise "Dutch" when the quantity for sale (row 4, its leading number) is above 1, else
// "Regular". An empty code counts "0".
QString inventorytypeoflisting(const Grid& listing);

// The row of another record whose listing file is the one `item` and `type` name (letter case
// ignored, "Regular" and "Dutch" sharing one file, titles the safe-file-name rule joins), leaving out
// `except`; -1 when none. An empty title names no file.
int inventoryrowoffile(const Grid& inventory, const QString& item, const QString& type, int except);

// Writes the listing's inventory cells into row `row`: "Item" (the title trimmed), "Vendor",
// "Catalogue #", "Category", "Misc A", "Misc B", "Qty In", "Unit Cost" (each trimmed), "Start Price"
// and "BIN Price" (as they stand), "PostNumber" and "Type". "Up", "Qty Min", "Vendor Phone" and "LF"
// are not written.
void writeinventoryrecord(Grid& inventory, int row, const Grid& listing, const QString& postnumber);

// The poster's listing added to the inventory (editinventoryrow 0) or written over the item it holds:
// checked first (validatepost), refused when another item has its listing file ("Title and Auction
// Type Matches Existing Inventory Item", "Add Item Aborted" / "Update Aborted"), its listing file
// written (atomically: the old one stands until the new one is whole), the record written and the
// inventory saved. The poster's status bar tells "New Inventory Item Added" or "Inventory Updated".
void addtoinventory();

// Opens the listing of inventory row `row` in the poster: the file named by its "Item" and "Type"
// loaded, the record's stock, cost, vendor, category and (when filled) prices written over the
// listing's, the rows of its type shown, and the poster's button set to update the item. Without
// `batch` the poster is shown modally (when it is not already shown) and the call returns when it is
// closed; with `batch` nothing is shown. A row whose listing file is missing only sets
// editinventoryrow. A failure shows "Error Editing Auction".
void editinventoryitem(int row, bool batch);

} // namespace bm
