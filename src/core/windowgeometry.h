#pragma once

#include "platform/twips.h"

namespace bm {

// A window's place on the screen, in twips.
struct WindowGeometry {
    Twips left;
    Twips top;
    Twips width;
    Twips height;
    bool operator==(const WindowGeometry&) const = default;
};

// The main window as the geometry file sees it: where it is, and whether it is in its normal state
// (neither minimised nor maximised).
struct MainWindowPlacement {
    WindowGeometry geometry;
    bool normalState = true;
    bool operator==(const MainWindowPlacement&) const = default;
};

} // namespace bm
