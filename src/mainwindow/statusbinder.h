#pragma once

#include "core/windowstate.h"

#include <QMap>
#include <QObject>
#include <QElapsedTimer>
#include <QPalette>
#include <QTimer>

#include <optional>

class QLabel;
class QLineEdit;
class QProgressBar;
class QWidget;

namespace bm {

struct WindowState;

// The widgets of the status bar and the two places that show a pointer shape.
struct StatusWidgets {
    QLineEdit* browsertext = nullptr;
    QProgressBar* progressBar = nullptr;
    QMap<int, QLabel*> panels;      // status bar panels by number
    QWidget* treePointer = nullptr; // the folder tree's viewport
    QWidget* gridPointer = nullptr; // the record grid's viewport
};

// Binds the status bar to the models: the status line `browsertext` (text, text colour, enabled;
// what the seller types is the model's text), the status panels by number, the progress bar
// (range, value, visible, bar and back colour) and the pointer over the folder tree and over the
// record grid.
class StatusBinder : public QObject
{
    Q_OBJECT

public:
    StatusBinder(const StatusWidgets& widgets, WindowState& state, QObject* parent = nullptr);

    // While the window is busy the status line changes at most once per kBusyTextRepaintMs: a long
    // operation's steps (each transfer's states, each page) would each repaint the window. The
    // latest text follows when that time is up or the busy state ends; idle, every text at once.
    static constexpr int kBusyTextRepaintMs = 200;

private:
    void stopFollowing();
    void showText(const QString& text);
    void showTextNow();
    void showTextColor(const QColor& color);
    void showPanel(int index, const QString& text);
    void showProgress();
    void showPointer(PointerTarget target, PointerShape shape);

    StatusWidgets m_widgets;
    WindowState& m_state;
    QPalette m_textPalette;     // browsertext's own palette, for the idle colour
    QPalette m_progressPalette; // the progress bar's own palette, for colours left at their default
    // What the bar shows, and since when: a value alone moves the bar at most once per
    // kProgressRepaintMs (the bar repaints at once, in the middle of the operation); the latest value
    // follows when that time is up, and a range, visibility, colour or end of the range at once.
    static constexpr int kProgressRepaintMs = 40;
    QElapsedTimer m_textShownSince;
    QTimer m_textLater;
    std::optional<ProgressModel::State> m_progressShown;
    QElapsedTimer m_progressShownSince;
    QTimer m_progressLater;
};

} // namespace bm
