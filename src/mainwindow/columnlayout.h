#pragma once

#include "core/columnlayoutfile.h"

#include <QString>

namespace bm {

class Grid;

// The record grid's column layout, kept per status folder in \Config\<safe status>_Set.cfg: for
// each column in display order its key, width (twips) and alignment code, one per line; then the
// frozen-column count, the first scrollable column shown at the left, and four empty lines. Lines
// end in CR LF. Columns are found by key, never by the position they had.

// The layout file of a folder; empty for a key whose status cannot have a folder file (empty, or
// named like one of the program's own files).
QString columnlayoutpath(const QString& folderKey);

// The record columns' default widths (a grid that lacks a record column keeps the widths it has).
void applydefaultwidths(Grid& grid);

// Writes the folder's layout file. A write that fails deletes the file, so that the folder opens
// with its default widths rather than a part of a layout; nothing is reported.
void savecolumnsettings(const Grid& grid, const QString& folderKey, int leftCol);

// Applies the folder's layout file to the grid: each entry moves the column of its key to the next
// position and gives it its width and alignment; then the frozen columns. Without a file, or with
// one that cannot be read whole (too few entries, a key the grid lacks, a number that does not
// fit), the columns get their default widths and two frozen columns, and a bad file is deleted;
// columns already moved by entries read before the fault stay where they are. Answers the left
// column to scroll to (0 without a usable file).
int loadcolumnsettings(Grid& grid, const QString& folderKey);

} // namespace bm
