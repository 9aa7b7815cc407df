#pragma once

namespace bm {

// Opens the listing of inventory row `row` in the poster (loadinventorylisting, the window made
// before the listing is filled in, since making it sets an empty listing up) and shows the poster
// modally when it is not shown already: the call then returns when the seller closes it, the
// "Inventory" button offering to add the listing again. A failure shows "Error Editing Auction".
void editinventoryitem(int row);

} // namespace bm
