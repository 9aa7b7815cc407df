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
// Gives a top-level window its present size centred over the window `over`, fitted to the screen:
// a window opened from another one never opens past the screen's edges.
void placeover(QWidget& window, const QWidget& over);

// From now on every top-level window of the program is drawn through a colour map of its own on
// an X display (nothing elsewhere, and nothing the eye sees: on the true-colour displays of today a
// map only names the same colours). A screen reader that reads the screen by colour map, as `xwd
// -root` does, then reads each window through the window itself, not through another window of the
// same map that it covers: without this a box over one of the program's tool windows reads black.
// Called once, after the application object exists.
void giveeachwindowitsowncolormap();

} // namespace bm
