#pragma once

namespace bm {

// The start-up set-up of the main window's grids, before any folder is loaded: the record grid's
// key row, widths and alignments, the work grid's own ones, the list of store winners and the
// status colour table. (The list of ended items is read by the start-up itself.)
void initgrids();

} // namespace bm
