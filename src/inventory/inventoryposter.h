#pragma once

#include "core/failure.h"
#include "platform/grid.h"

#include <QString>

#include <functional>
#include <optional>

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
// checked first (posterProblem), refused when another item has its listing file ("Title and Auction
// Type Matches Existing Inventory Item", "Add Item Aborted" / "Update Aborted"), its listing file
// written (atomically: the old one stands until the new one is whole), the record written and the
// inventory saved. The poster's status bar tells "New Inventory Item Added" or "Inventory Updated";
// what the seller must be told instead (the problem, the refusal, the failure) is answered.
std::optional<Failure> addtoinventory();

// Loads the listing of inventory row `row` into the poster grid: the file named by its "Item" and
// "Type" loaded, the record's stock, cost, vendor, category and (when filled) prices written over the
// listing's, the rows of its type shown, and the poster's button set to update the item; no window is
// shown (the poster's own command, editinventoryitem, shows it). `beforeFill` runs once the file is
// known to be there, before the grid is filled: the poster window is made there, since making it sets
// an empty listing up. A row whose listing file is missing only sets editinventoryrow. False when
// nothing was loaded; a failure shows "Error Editing Auction". `read`, when given, is the row's
// listing file as readPostFile read it just before (the batch post looks at each listing first),
// so the file is not read a second time; `readPath`, when given with it, the file it was read from,
// which is then not looked up again.
bool loadinventorylisting(int row, const std::function<void()>& beforeFill = {}, const Grid* read = nullptr,
                          const QString& readPath = {});

} // namespace bm
