#pragma once

#include <QString>

class QWidget;

namespace bm {

// The owner name of the main window's commands in the command table.
inline const QString kMainWindowCommands = QStringLiteral("mainwindow");

// Registers the main window's own commands: the toolbar's "Close" and "Stop", and the menu items
// `fileclose` and `internetaccess`. `window` is the main window that "Close" closes.
void registerMainWindowCommands(QWidget& window);

// The "Stop" button: switches the automatic refresh off (the AutoRefresh button released) and asks
// the running long operation to stop at its next check (`dialogcancelled`). It runs while the
// window is busy, which is when it is needed.
void stopcommand();

} // namespace bm
