#pragma once

namespace bm {

class Grid;

// The record grid's own sorts. Row 0 (the key row) never moves. The decoration is worked out at
// paint time, so a sort needs no pass of its own: the grid's reset repaints the rows in view.

// Sorts the block from the topmost to the bottommost selected row (every row between them, selected
// or not) on the column, ascending and descending by turns (`sortorder` turns over first).
void sortselectedrows(Grid& grid, int col);

// Groups the records by end state ("ES"), sold first and running first by turns
// (`groupsortorder` turns over first), then orders the group that came first: sold records by
// buyer, running records by their end time. Fewer than two sold records: the leading block of
// records before the first ended-unsold one is ordered by end time.
void groupsort(Grid& grid);

// All records by the feedback given ("FGS") or received ("FRS"): positive first, then neutral,
// negative, and records without feedback last. A grid with fewer than two records is left as it is.
void sortbyfeedbackgiven(Grid& grid);
void sortbyfeedbackreceived(Grid& grid);

} // namespace bm
