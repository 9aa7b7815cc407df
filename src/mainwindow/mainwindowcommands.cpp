#include "mainwindow/mainwindowcommands.h"

#include "core/busyscope.h"
#include "core/commandtable.h"
#include "core/globals.h"
#include "core/recordgrids.h"
#include "dialogs/failurebox.h"
#include "mainwindow/alignmentform.h"
#include "mainwindow/workarea.h"
#include "core/windowstate.h"
#include "mainwindow/menucommands.h"
#include "mainwindow/toolbarcommands.h"
#include "refresh/ui/refreshcommand.h"
#include "web/ui/internetsetupform.h"
#include "web/netform.h"
#include "web/refreshdriver.h"

#include <QWidget>

namespace bm {

void stopcommand()
{
    Globals& gl = g();
    const bool countingDown = gl.autorefreshon;
    if (countingDown) {
        // The countdown timer follows the button; the countdown's last text must not stay behind.
        gl.autorefreshon = false;
        windowstate().toolbar.setPressed(commandkeys::AutoRefresh, false);
        tellautorefreshstopped();
    }
    if (refreshrunning()) {
        // The flag first: the closing steps and the refresh's own checks see it.
        gl.dialogcancelled = true;
        getnetform().Inet10->Cancel();
        showFailures(requestrefreshstop(programFollowUps()));
        return;
    }
    browserstop();
    if (countingDown) {
        gl.dialogcancelled = true;
        enabletoolbar();
        gl.viewmode = gl.savedviewmode;
        setviewmode();
        return;
    }
    // A stop flag set while nothing runs would stop the next operation at its first check.
    if (isBusy())
        gl.dialogcancelled = true;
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
    registerMenuAndToolbarCommands();
}

void unregisterMainWindowCommands()
{
    commandtable().removeOwner(kMainWindowCommands);
}

} // namespace bm
