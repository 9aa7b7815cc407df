#pragma once

#include "platform/grid.h"

#include <QString>
#include <QStringList>

namespace bm {

// Finding records by a piece of text in one column, and sorting a block of selected rows.

// The columns the search offers, "Item" first.
const QStringList& inventorysearchkeys();

// Selects every record whose cell in the column `key` contains `text` (both upper-cased); rows that
// were selected stay selected. Answers the count of matches. Throws std::out_of_range when the grid
// has no such column.
int selectinventorymatches(Grid& grid, const QString& key, const QString& text);
// Moves every selected record to the top, one after another from the top down, so that they end up
// in the reverse of their order; the others keep theirs below them.
void moveselectedtotop(Grid& grid);

// Sorts the rows from the first to the last selected one (the unselected between them too) on the
// column, ascending and descending in turn (inventorysortorder), by the column's sort type.
void sortinventorygrid(Grid& grid, int col);
void sortinventorygrid(int col);

} // namespace bm
