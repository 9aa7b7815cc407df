#pragma once

#include <QMargins>
#include <QRect>

class QWidget;

namespace bm {

// A window's inner area placed on a screen's available area: the window with its frame (title bar
// and borders, `frame` around the inner area) made no larger than the area and moved inside it, so
// that a window saved on a larger screen, at another scale or on a screen no longer there never
// opens past the edges. A window that fits keeps its place and size.
QRect fitwindowtoscreen(const QRect& wanted, const QRect& available, const QMargins& frame);
// The available area of the screen under the centre of `wanted`, else of the primary screen.
QRect screenareafor(const QRect& wanted);
// The frame the window system puts around the window: measured once the window was shown, else the
// style's title bar and borders.
QMargins windowframe(const QWidget& window);
// Gives a top-level window the place `wanted` (its inner area), fitted to the screen it opens on.
void placewindow(QWidget& window, const QRect& wanted);

} // namespace bm
