#pragma once

#include <QHash>
#include <QString>

namespace bm {

// The start-up set-up of the main window's grids, before any folder is loaded: the record grid's
// key row, widths and alignments, the work grid's own ones, the list of store winners and the
// status colour table. (The list of ended items is read by the start-up itself.)
void initgrids();

class GridView;

// The measures of the record grid's columns on this screen (GridView::setColumnScales). The default
// widths were written for a smaller face than today's desktops show: a column whose default width
// cannot hold what its header section needs (the caption in bold, as the header shows the column of
// the cell cursor, or a picture column's picture), or "Item #" a whole twelve-digit item number in
// the cells' font, "UserID" a user ID of ordinary length beside the feedback face, "Email" an address
// of ordinary length, "Auction End" a date with its time of day, is given the scale that makes it just wide enough; every other column keeps its
// width. Measured while no sort arrow shows (at start-up, and again once the header pictures are in);
// a column hidden now keeps the scale it has.
QHash<QString, double> recordcolumnscales(const GridView& view);
// The same for the archive view's columns, measured against the archive's default widths.
QHash<QString, double> archivecolumnscales(const GridView& view);

} // namespace bm
