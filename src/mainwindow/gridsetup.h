#pragma once

namespace bm {

// The start-up set-up of the main window's grids, before any folder is loaded: the record grid's
// key row, widths and alignments, the work grid's own ones, the list of store winners and the
// status colour table. (The list of ended items is read by the start-up itself.)
void initgrids();

class GridView;

// The measure of the record grid's column widths on this screen (GridView::setColumnScale). The
// default widths were written for a smaller face than today's desktops show: the scale is the
// smallest that lets each shown column's default width hold what its header section needs (the
// caption in bold, as the header shows the column of the cell cursor, or a picture column's
// picture) and "Item #" a whole twelve-digit item number in the cells' font; never below 1. Measured
// while no sort arrow shows (at start-up, and again once the header pictures are in); 0 while the
// grid holds no key row to measure (a folder file loaded without one), whose view keeps its measure.
double recordcolumnscale(const GridView& view);

} // namespace bm
