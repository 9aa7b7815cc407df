#pragma once

#include <QMetaObject>
#include <QObject>

class QEvent;
class QScreen;
class QWidget;

namespace bm {

class MainWindowModel;

// Writes the main window's place and sizes into the core's MainWindowModel, which the settings and
// the geometry file read: as the window moves, is resized, minimised, maximised or restored, as its
// record grid is resized and as the screen's room for windows changes. A hidden window gets none of
// these events (its children are laid out, and its place told, once it shows): the start-up's
// steps, taken while it is hidden, write the model through update() after each step.
class PlaceBinder : public QObject
{
    Q_OBJECT

public:
    PlaceBinder(QWidget& window, QWidget& grid, MainWindowModel& model, QObject* parent = nullptr);

    // The model from the window as it is now; a hidden window's children are laid out first.
    void update();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void followScreen(QScreen* screen);

    QWidget& m_window;
    QWidget& m_grid;
    MainWindowModel& m_model;
    QMetaObject::Connection m_screenRoom;
};

} // namespace bm
