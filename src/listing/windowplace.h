#pragma once

#include "listing/posterprefs.h"

class QWidget;

namespace bm {

// Puts a window where its settings file left it: each measure given is applied, and the window is
// then kept whole on its screen (a place written on a larger screen, or by hand, still fits).
void applywindowplace(QWidget& window, const WindowPlace& place);
// The window's place now, in twips.
WindowGeometry windowplaceof(const QWidget& window);

} // namespace bm
