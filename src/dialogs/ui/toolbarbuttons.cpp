/*
 * Builds a toolbar from a table of button descriptions. A click on an action passes that button's
 * key to one shared callback, and the returned map lets the caller reach an action later by the
 * same key.
 */
#include "dialogs/ui/toolbarbuttons.h"

#include "dialogs/ui/imagelist.h"

#include <QAction>
#include <QToolBar>

namespace bm {

QHash<QString, QAction*> addtoolbarbuttons(QToolBar& bar, std::span<const ToolbarButton> buttons,
                                           const std::function<void(const QString&)>& click)
{
    QHash<QString, QAction*> actions;
    for (const ToolbarButton& b : buttons) {
        const QString key = QLatin1String(b.key);
        const QPixmap picture = pictureLists().ImageList3.picture(QLatin1String(b.picture));
        const QIcon icon = picture.isNull() ? bar.style()->standardIcon(b.fallback) : QIcon(picture);
        QAction* action = bar.addAction(icon, QLatin1String(b.caption));
        action->setObjectName(key);
        action->setToolTip(QLatin1String(b.tooltip));
        if (b.altkey != 0)
            action->setShortcut(QKeySequence(Qt::ALT | static_cast<Qt::Key>(b.altkey)));
        // The lambda holds its own copies of the callback and the key, since both references end
        // before a click comes; with the bar as context, the connection ends with it.
        QObject::connect(action, &QAction::triggered, &bar, [click, key] { click(key); });
        actions.insert(key, action);
    }
    return actions;
}

} // namespace bm
