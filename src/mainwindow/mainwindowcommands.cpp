#include "mainwindow/mainwindowcommands.h"

#include "core/commandtable.h"
#include "core/globals.h"
#include "core/recordgrids.h"
#include "mainwindow/alignmentform.h"
#include "mainwindow/workarea.h"
#include "core/windowstate.h"
#include "web/internetsetupform.h"

#include <QWidget>

namespace bm {

void stopcommand()
{
    if (g().autorefreshon) {
        g().autorefreshon = false;
        windowstate().toolbar.setPressed(commandkeys::AutoRefresh, false);
    }
    g().dialogcancelled = true;
    browserstop();
}

void registerMainWindowCommands(QWidget& window)
{
    CommandTable& table = commandtable();
    const QString& owner = kMainWindowCommands;
    // Closing runs the window's unload event, which saves and may still keep the window open.
    const auto closeWindow = [&window] { window.close(); };
    table.add({commandkeys::Close, QString(), QKeySequence(), closeWindow, {}, owner});
    table.add({commandkeys::Stop, QString(), QKeySequence(), stopcommand, alwaysRunsWhileBusy, owner});
    table.add({QStringLiteral("fileclose"), QStringLiteral("&Close"), QKeySequence(), closeWindow, {}, owner});
    table.add({QStringLiteral("internetaccess"),
               QStringLiteral("&Internet Access Settings"),
               QKeySequence(),
               showInternetsetupform,
               {},
               owner});
    table.add({QStringLiteral("restoredefaultcolwidths"),
               QStringLiteral("Restore Default Column &Widths"),
               QKeySequence(),
               [] { restoredefaultcolumns(fromgrid()); },
               {},
               owner});
}

} // namespace bm
