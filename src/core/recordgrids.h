#pragma once

#include "platform/grid.h"

namespace bm {

// The record store's grids. The main window shows fromgrid; the others stay hidden.
Grid& fromgrid();    // the shown status folder
Grid& togrid();      // any other folder a procedure works on
Grid& transgrid();   // list of texts: keys handed to another window, or a scratch list

// Fresh, empty grids (tests and start-up).
void resetRecordGrids();

} // namespace bm
