#include "listing/ui/windowplace.h"

#include "platform/gridview.h"
#include "platform/windowplace.h"

#include <QWidget>

namespace bm {

void applywindowplace(QWidget& window, const WindowPlace& place)
{
    QRect wanted = window.geometry();
    if (place.top)
        wanted.moveTop(twipsToPixels(*place.top));
    if (place.left)
        wanted.moveLeft(twipsToPixels(*place.left));
    if (place.height)
        wanted.setHeight(twipsToPixels(*place.height));
    if (place.width)
        wanted.setWidth(twipsToPixels(*place.width));
    placewindow(window, wanted);
}

WindowGeometry windowplaceof(const QWidget& window)
{
    // The inner area, as placewindow takes it back: a place read from the frame's corner would move
    // the window by its title bar at every opening.
    const QRect inner = window.geometry();
    return {pixelsToTwips(inner.x()), pixelsToTwips(inner.y()), pixelsToTwips(inner.width()),
            pixelsToTwips(inner.height())};
}

} // namespace bm
