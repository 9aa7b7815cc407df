#include "mainwindow/placebinder.h"

#include "core/windowstate.h"
#include "platform/gridview.h"

#include <QEvent>
#include <QGuiApplication>
#include <QLayout>
#include <QRect>
#include <QScreen>
#include <QWidget>

namespace bm {

PlaceBinder::PlaceBinder(QWidget& window, QWidget& grid, MainWindowModel& model, QObject* parent)
    : QObject(parent)
    , m_window(window)
    , m_grid(grid)
    , m_model(model)
{
    m_window.installEventFilter(this);
    m_grid.installEventFilter(this);
    followScreen(QGuiApplication::primaryScreen());
    connect(qGuiApp, &QGuiApplication::primaryScreenChanged, this, [this](QScreen* screen) {
        followScreen(screen);
        update();
    });
    update();
}

void PlaceBinder::followScreen(QScreen* screen)
{
    disconnect(m_screenRoom);
    if (screen)
        m_screenRoom = connect(screen, &QScreen::availableGeometryChanged, this, [this] { update(); });
}

void PlaceBinder::update()
{
    // A hidden window lays its children out only when asked.
    if (!m_window.isVisible()) {
        if (QLayout* layout = m_window.layout())
            layout->activate();
    }
    MainWindowModel::State state;
    const QScreen* screen = QGuiApplication::primaryScreen();
    const QSize room = screen ? screen->availableGeometry().size() : QSize();
    state.screenTwips = QSize(pixelsToTwips(room.width()).count(), pixelsToTwips(room.height()).count());
    const QRect r = m_window.geometry();
    state.placement.geometry = {pixelsToTwips(r.x()), pixelsToTwips(r.y()), pixelsToTwips(r.width()),
                                pixelsToTwips(r.height())};
    state.placement.normalState = !m_window.isMinimized() && !m_window.isMaximized();
    state.minimised = m_window.isMinimized();
    // The client area holds its size as soon as it is set, before its children are laid out.
    state.innerWidth = pixelsToTwips(m_window.width());
    state.gridHeight = pixelsToTwips(m_grid.height());
    m_model.setState(state);
}

bool PlaceBinder::eventFilter(QObject* watched, QEvent* event)
{
    // The widget's geometry and state are already the new ones when these reach a filter.
    switch (event->type()) {
    case QEvent::Move:
    case QEvent::Resize:
    case QEvent::WindowStateChange:
        update();
        break;
    default:
        break;
    }
    return QObject::eventFilter(watched, event);
}

} // namespace bm
