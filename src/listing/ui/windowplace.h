#pragma once

#include "listing/posterprefs.h"

class QWidget;

namespace bm {

// Puts a window where its settings file left it: each measure given is applied to its inner area,
// and the window is then fitted to the screen it opens on as every other window is (placewindow: a
// place written on a larger screen, or by hand, still fits, title bar and borders too).
void applywindowplace(QWidget& window, const WindowPlace& place);
// The window's place now (its inner area), in twips.
WindowGeometry windowplaceof(const QWidget& window);

} // namespace bm
