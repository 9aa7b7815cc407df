#pragma once

#include <QByteArray>

#include <stdexcept>

namespace bm {

class Grid;

// The full column layout file of a record-style grid (the record grid's per status folder, the
// archive grid's one file): for each column in display order its key, width (twips) and alignment
// code, one per line; then the frozen-column count, the first scrollable column shown at the left,
// and four empty lines. Lines end in CR LF. Columns are found by key, never by the position they had.

// The file's text for the grid as it stands.
QByteArray columnlayouttext(const Grid& grid, int leftCol);

// A layout file that cannot be read whole.
class ColumnLayoutError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

// Applies a layout file's text to the grid: each entry, for as many entries as the grid has
// columns, moves the column of its key (in its key row) to the next position and gives it its width
// and alignment; then the frozen columns. Answers the left column to scroll to. Throws
// ColumnLayoutError for a text that cannot be read whole (too few entries, a key the grid lacks, a
// number that does not fit); columns already moved by entries read before the fault stay where they are.
int applycolumnlayouttext(Grid& grid, const QByteArray& text);

} // namespace bm
