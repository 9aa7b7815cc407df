#pragma once

#include <QHash>
#include <QString>
#include <QStyle>

#include <functional>
#include <span>

class QAction;
class QToolBar;

namespace bm {

// One picture button of a window's toolbar: its key (the action's object name, what a click hands
// on), caption, picture key in the main window's ImageList3, tool tip, the style's picture where the
// image list has none, and the key that with Alt presses it (0: none).
struct ToolbarButton {
    const char* key;
    const char* caption;
    const char* picture;
    const char* tooltip;
    QStyle::StandardPixmap fallback;
    int altkey = 0;
};

// Adds the buttons to `bar` in order; a click calls `click` with the button's key. Answers the
// actions by key.
QHash<QString, QAction*> addtoolbarbuttons(QToolBar& bar, std::span<const ToolbarButton> buttons,
                                           const std::function<void(const QString&)>& click);

} // namespace bm
