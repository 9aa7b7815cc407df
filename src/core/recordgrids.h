#pragma once

#include "platform/grid.h"

#include <cstdint>

namespace bm {

// The record store's grids. The main window shows fromgrid; the others stay hidden.
Grid& fromgrid();    // the shown status folder
Grid& togrid();      // any other folder a procedure works on
Grid& transgrid();   // list of texts: keys handed to another window, or a scratch list

// Fresh, empty grids (tests and start-up).
void resetRecordGrids();
// Grows with each resetRecordGrids: what is kept about a record grid (an index of its cells) holds
// only for the set of grids it was made for.
std::uint64_t recordGridSetNumber();

} // namespace bm
