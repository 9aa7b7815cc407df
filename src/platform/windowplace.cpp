/*
 * Keeps windows inside the usable area of a screen and, on X11, gives top-level windows colormaps
 * of their own. For placing, the wanted inner rectangle picks the screen, the frame is measured or
 * estimated, and the fitted rectangle becomes the window's geometry. The colormaps are handled by
 * an event filter on the application, which follows native surfaces as they come and go and
 * records the colormap made for each window.
 */
#include "platform/windowplace.h"

#include <QGuiApplication>
#include <QHash>
#include <QPlatformSurfaceEvent>
#include <QScreen>
#include <QStyle>
#include <QWidget>
#include <QWindow>

#include <xcb/xcb.h>

#include <algorithm>
#include <cstdlib>

namespace bm {

QRect fitwindowtoscreen(const QRect& wanted, const QRect& available, const QMargins& frame)
{
    // With no screen known there is nothing to fit to.
    if (available.isEmpty())
        return wanted;
    const int roomWidth = available.width() - frame.left() - frame.right();
    const int roomHeight = available.height() - frame.top() - frame.bottom();
    // The upper bound is held at 1 or more because std::clamp is undefined when its bounds cross,
    // as they would with a frame wider than the area.
    const int w = std::clamp(wanted.width(), 1, std::max(roomWidth, 1));
    const int h = std::clamp(wanted.height(), 1, std::max(roomHeight, 1));
    // The frame's top left corner, kept between the area's top left and the last place where the
    // whole frame still fits.
    const int outerWidth = w + frame.left() + frame.right();
    const int outerHeight = h + frame.top() + frame.bottom();
    // On an area from 0 to 1920 with 4-pixel borders, a 400-wide window wanted at 1800 has its
    // frame at 1796; the last fitting place is 1920 - 408 = 1512, so the inner area starts at
    // 1516. If the frame cannot fit, the area's left edge wins.
    const int x = std::clamp(wanted.x() - frame.left(), available.left(),
                             std::max(available.left(), available.left() + available.width() - outerWidth));
    const int y = std::clamp(wanted.y() - frame.top(), available.top(),
                             std::max(available.top(), available.top() + available.height() - outerHeight));
    return {x + frame.left(), y + frame.top(), w, h};
}

QRect screenareafor(const QRect& wanted)
{
    // No screen is found when the centre lies outside them all, as with a place saved on a monitor
    // since unplugged.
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
        // QRect's right() and bottom() lie one pixel inside the true edge, but in both rectangles
        // alike, so the differences are exact.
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

void placeover(QWidget& window, const QWidget& over)
{
    // Only the size counts here; moveCenter then sets the position.
    QRect wanted(QPoint(), window.size());
    wanted.moveCenter(over.frameGeometry().center());
    placewindow(window, wanted);
}

namespace {

// Watches every window of the application: a top-level one gets its own map as soon as the window
// system made it (before it is mapped), and the map goes with the window.
class OwnColormaps : public QObject
{
public:
    OwnColormaps(QObject* parent, xcb_connection_t* connection)
        : QObject(parent)
        , m_connection(connection)
    {
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::PlatformSurface) {
            auto* window = qobject_cast<QWindow*>(watched);
            if (window && window->isTopLevel()) {
                switch (static_cast<QPlatformSurfaceEvent*>(event)->surfaceEventType()) {
                case QPlatformSurfaceEvent::SurfaceCreated:
                    // The native window exists by now, so its id can be asked for.
                    give(*window);
                    break;
                case QPlatformSurfaceEvent::SurfaceAboutToBeDestroyed:
                    takeBack(*window);
                    break;
                }
            }
        }
        // The base class returns false, so the event still reaches its window.
        return QObject::eventFilter(watched, event);
    }

private:
    void give(QWindow& window)
    {
        // A window whose surface is made anew must not leave its earlier colormap behind on the
        // server.
        takeBack(window);
        const auto id = static_cast<xcb_window_t>(window.winId());
        xcb_get_window_attributes_reply_t* attributes =
            xcb_get_window_attributes_reply(m_connection, xcb_get_window_attributes(m_connection, id), nullptr);
        if (!attributes)
            return;
        // A colormap must have the same visual as its window, or the X server refuses it.
        const xcb_visualid_t visual = attributes->visual;
        std::free(attributes);
        const xcb_colormap_t map = xcb_generate_id(m_connection);
        xcb_create_colormap(m_connection, XCB_COLORMAP_ALLOC_NONE, map, id, visual);
        const uint32_t value = map;
        xcb_change_window_attributes(m_connection, id, XCB_CW_COLORMAP, &value);
        // xcb only queues requests; the flush sends them now.
        xcb_flush(m_connection);
        m_maps.insert(&window, map);
    }
    void takeBack(QWindow& window)
    {
        const auto found = m_maps.constFind(&window);
        if (found == m_maps.cend())
            return;
        xcb_free_colormap(m_connection, found.value());
        m_maps.erase(found);
    }

    xcb_connection_t* m_connection;
    // The pointers serve as keys only and are not followed.
    QHash<const QWindow*, xcb_colormap_t> m_maps;
};

} // namespace

void giveeachwindowitsowncolormap()
{
    auto* x11 = qApp ? qApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    xcb_connection_t* connection = x11 ? x11->connection() : nullptr;
    if (!connection)
        return;
    // The application owns the filter as its child; the connection stays Qt's and is not closed
    // here.
    qApp->installEventFilter(new OwnColormaps(qApp, connection));
}

} // namespace bm
