#pragma once

#include "platform/grid.h"

#include <vector>

namespace bm {

// Which rows of the item grid are items. One rule for the whole invoice window and everything that
// reads or writes its rows (totals, counts, spreads, letters, printing, the write-back): an item row
// is a row below the key row whose "Key" holds a record key; a row whose "Key" is empty (or only
// blanks) is a free row, whatever else it holds. Items are kept together from row 1, but the rule
// does not rely on it: a row below a free row is as much an item as any other.

bool isitemrow(const Grid& invoicegrid, int row);
// The item rows, top to bottom.
std::vector<int> itemrows(const Grid& invoicegrid);
// How many items the invoice holds.
int itemsininvoice(const Grid& invoicegrid);
// The first item row and the last, 0 when there is none.
int firstitemrow(const Grid& invoicegrid);
int lastitemrow(const Grid& invoicegrid);
// The first free row below the key row; the grid gets one more row when it has none. So an item
// put there never lies below a gap.
int firstfreeitemrow(Grid& invoicegrid);
// At least the key row and six rows, and always a free row after the last row, where the seller can
// start a further item.
void keepfreerowafteritems(Grid& invoicegrid);

} // namespace bm
