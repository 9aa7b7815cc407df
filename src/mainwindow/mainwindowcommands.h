#pragma once

#include <QString>

class QWidget;

namespace bm {

// The owner name of the main window's commands in the command table.
inline const QString kMainWindowCommands = QStringLiteral("mainwindow");

// Registers the main window's commands: the toolbar's "Close" and "Stop", the menu items
// `fileclose` and `internetaccess`, and every other command of the menu bar and the toolbar
// (menucommands.h). `window` is the main window that "Close" closes.
void registerMainWindowCommands(QWidget& window);
// Takes back every command registerMainWindowCommands registered, whatever its owner.
void unregisterMainWindowCommands();

// The "Stop" button. While a refresh of seller data runs: the stop flag (`dialogcancelled`) set,
// then the refresh's closing steps. Otherwise the browser pane stops loading; during the
// auto-refresh countdown auto-refresh goes off (its button released), the stop flag is set, the
// busy state ends and the view shown before comes back; while another long operation runs, the
// stop flag asks it to stop at its next check. It runs while the window is busy, which is when it
// is needed.
void stopcommand();

} // namespace bm
