#include "platform/windowplace.h"

#include <QGuiApplication>
#include <QScreen>
#include <QStyle>
#include <QWidget>

#include <algorithm>

namespace bm {

QRect fitwindowtoscreen(const QRect& wanted, const QRect& available, const QMargins& frame)
{
    if (available.isEmpty())
        return wanted;
    const int roomWidth = available.width() - frame.left() - frame.right();
    const int roomHeight = available.height() - frame.top() - frame.bottom();
    const int w = std::clamp(wanted.width(), 1, std::max(roomWidth, 1));
    const int h = std::clamp(wanted.height(), 1, std::max(roomHeight, 1));
    // The frame's top left corner, kept between the area's top left and the last place where the
    // whole frame still fits.
    const int outerWidth = w + frame.left() + frame.right();
    const int outerHeight = h + frame.top() + frame.bottom();
    const int x = std::clamp(wanted.x() - frame.left(), available.left(),
                             std::max(available.left(), available.left() + available.width() - outerWidth));
    const int y = std::clamp(wanted.y() - frame.top(), available.top(),
                             std::max(available.top(), available.top() + available.height() - outerHeight));
    return {x + frame.left(), y + frame.top(), w, h};
}

QRect screenareafor(const QRect& wanted)
{
    const QScreen* screen = QGuiApplication::screenAt(wanted.center());
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    return screen ? screen->availableGeometry() : QRect();
}

QMargins windowframe(const QWidget& window)
{
    if (window.isVisible()) {
        const QRect outer = window.frameGeometry();
        const QRect inner = window.geometry();
        return {inner.left() - outer.left(), inner.top() - outer.top(), outer.right() - inner.right(),
                outer.bottom() - inner.bottom()};
    }
    // Before the window is shown the window system has not said; the style's measures stand in.
    const QStyle* style = window.style();
    const int border = style->pixelMetric(QStyle::PM_MdiSubWindowFrameWidth, nullptr, &window);
    const int title = style->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, &window);
    return {border, title + border, border, border};
}

void placewindow(QWidget& window, const QRect& wanted)
{
    window.setGeometry(fitwindowtoscreen(wanted, screenareafor(wanted), windowframe(window)));
}

} // namespace bm
