#pragma once

#include "platform/grid.h"

namespace bm {

// Turns row `row` of the invoice window's item grid (a row without an item number) into an item the
// buyer bought outside eBay: "N/A", the buyer's cells of the invoice's first item, no price, a new
// record key; and appends a copy of it to `folder` (the shown folder, saved with it before the
// invoice shows the item), so that the invoice's write-back finds it there by its key like any
// other item. Asks first unless the seller switched
// the question off (nopromptnonebay). False, with nothing changed, when the invoice has no buyer,
// the seller says No, or the record cannot be made or saved (the seller is told).
bool addnonebayitem(Grid& invoicegrid, int row, Grid& folder);

} // namespace bm
