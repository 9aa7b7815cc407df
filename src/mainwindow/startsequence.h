#pragma once

#include "core/startup.h"

namespace bm {

class mainform;

// The program's one start-up procedure, run by the main window's load event while the window is
// still hidden: the core's steps and each feature's own, in the order the journals' recovery needs
// (every interrupted change put right before any folder is read). Without a window (the test
// programs of the features below it) the window's own steps are left out.
StartupResult initprogram(mainform* window);

} // namespace bm
