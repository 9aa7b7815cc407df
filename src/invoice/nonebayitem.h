#pragma once

#include "core/failure.h"
#include "platform/grid.h"

#include <optional>

namespace bm {

// Turns row `row` of the invoice window's item grid (a row without an item number) into an item the
// buyer bought outside eBay: "N/A", the buyer's cells of the invoice's first item, no price, a new
// record key; and appends a copy of it to `folder` (the shown folder, saved with it before the
// invoice shows the item), so that the invoice's write-back finds it there by its key like any
// other item. The command asks "Add Non-eBay Item ?" before, unless the seller switched the question
// off (nopromptnonebay). False, with nothing changed, when the row does not fit (nonEbayItemFits),
// or, with `told`, when the record cannot be made or saved.
bool addnonebayitem(Grid& invoicegrid, int row, Grid& folder, std::optional<Failure>& told);
// Whether row `row` of the item grid can become a non-eBay item: a row of the grid, in an invoice
// whose first item has a buyer. Nothing is asked of the seller otherwise.
bool nonEbayItemFits(const Grid& invoicegrid, int row);

} // namespace bm
