#pragma once

namespace bm {

// The start-up set-up of the main window's grids, before any folder is loaded: the record grid's
// key row, widths and alignments, the work grid's own ones, and the status colour table.
void initgrids();

} // namespace bm
