/*
 * Restores a window's position and size from optional twip measures and reads them back in the
 * same unit. Measures not given keep the window's present value, and the result is fitted to the
 * screen's available area.
 */
#include "listing/windowplace.h"

#include "platform/gridview.h"

#include <QScreen>
#include <QWidget>

#include <algorithm>

namespace bm {

void applywindowplace(QWidget& window, const WindowPlace& place)
{
    QPoint corner = window.pos();
    QSize size = window.size();
    if (place.top)
        corner.setY(twipsToPixels(*place.top));
    if (place.left)
        corner.setX(twipsToPixels(*place.left));
    if (place.height)
        size.setHeight(twipsToPixels(*place.height));
    if (place.width)
        size.setWidth(twipsToPixels(*place.width));
    if (const QScreen* screen = window.screen()) {
        const QRect available = screen->availableGeometry();
        // The size is cut first because the corner's limits depend on it. At 1920 pixels wide,
        // right() is 1919, so a full-width window would get limit -1; std::max raises it to 0, as
        // std::clamp needs ordered bounds.
        size = size.boundedTo(available.size());
        corner.setX(
            std::clamp(corner.x(), available.left(), std::max(available.left(), available.right() - size.width())));
        corner.setY(
            std::clamp(corner.y(), available.top(), std::max(available.top(), available.bottom() - size.height())));
    }
    window.move(corner);
    window.resize(size);
}

WindowGeometry windowplaceof(const QWidget& window)
{
    return {pixelsToTwips(window.pos().x()), pixelsToTwips(window.pos().y()), pixelsToTwips(window.width()),
            pixelsToTwips(window.height())};
}

} // namespace bm
