/*
 * Carries out toolbar commands by reading and changing state shared through g(), windowstate() and
 * settings(). The two refresh commands find the button's pressed value already set, act on it, and
 * set it back when they refuse. A change of view takes one path: the mode's name goes into
 * g().viewmode, then setviewmode() applies it. Printing and searching only choose which form or
 * search to open.
 */
#include "mainwindow/toolbarcommands.h"

#include "archive/archiveview.h"
#include "core/busyscope.h"
#include "core/globals.h"
#include "core/hooks.h"
#include "core/settings.h"
#include "core/windowstate.h"
#include "dialogs/ui/modaldialogs.h"
#include "inventory/ui/inventorysearchform.h"
#include "mainwindow/workarea.h"
#include "platform/dialogs.h"
#include "platform/eventloop.h"
#include "print/ui/printersetupform.h"
#include "print/ui/queueform.h"
#include "refresh/ui/refreshcommand.h"
#include "web/refreshdriver.h"
#include "web/webglobals.h"

namespace bm {

namespace toolbarcommands_detail {

// setviewmode() takes no argument, so the mode has to be stored first.
void applyviewmode(const QString& mode)
{
    g().viewmode = mode;
    setviewmode();
}

void refusedMessage(const QString& text, const QString& title)
{
    dialogs().message(text, title, MsgButtons::OkOnly, MsgIcon::Exclamation);
}

const QString kRefreshDisabled = QStringLiteral("Refresh Disabled in Network Setup");

} // namespace toolbarcommands_detail

namespace tbc = toolbarcommands_detail;

void autorefreshcommand()
{
    Globals& gl = g();
    CommandModel& toolbar = windowstate().toolbar;
    const QString& key = commandkeys::AutoRefresh;
    // Done ahead of the checks, so even a refused press leaves the archive.
    if (windowstate().workarea.shows(WorkAreaGrid::Archive))
        hidearchivegrid();
    if (settings().refreshdisabled == 1) {
        toolbar.setPressed(key, false);
        tbc::refusedMessage(tbc::kRefreshDisabled, QStringLiteral("Refresh Aborted"));
        return;
    }
    if (gl.currentfolderkey != QLatin1String("ST-Current & Recent")) {
        toolbar.setPressed(key, false);
        tbc::refusedMessage(QStringLiteral("You must be viewing Current & Recent Data to Auto-refresh"),
                            QStringLiteral("Auto-Refresh Aborted"));
        return;
    }
    if (!gl.inetdone) {
        // A posted request runs: the automatic refresh cannot be switched off now.
        toolbar.setPressed(key, true);
        return;
    }
    if (toolbar.isPressed(key)) {
        // A repeated switch-on must stop here: a second pass would save "GRID" over the view to
        // restore, say "SPLIT", and switching off would then stay in the grid.
        if (gl.autorefreshon)
            return;
        gl.autorefreshon = true;
        disabletoolbar();
        // Saved before applyviewmode() overwrites viewmode.
        gl.savedviewmode = gl.viewmode;
        tbc::applyviewmode(QStringLiteral("GRID"));
        // Flag, toolbar and view are all changed before this yield, so an event handled in it
        // meets the new state whole.
        doevents();
    } else {
        if (!gl.autorefreshon)
            return;
        gl.autorefreshon = false;
        tellautorefreshstopped();
        enabletoolbar();
        tbc::applyviewmode(gl.savedviewmode);
        doevents();
    }
}

void tellautorefreshstopped()
{
    // Only the countdown's own text is replaced: a refresh's report beside it stays to be read.
    StatusLineModel& status = windowstate().status;
    // With a problem "X" the line becomes "Auto-Refresh Stopped  |  X"; with none, the separator
    // is left out too.
    const QString problem = webg().refreshproblem;
    if (status.text().startsWith(QLatin1String("Auto-Refresh Starts in")))
        status.setText(QStringLiteral("Auto-Refresh Stopped")
                       + (problem.isEmpty() ? QString() : QStringLiteral("  |  ") + problem));
}

void refreshdatacommand()
{
    CommandModel& toolbar = windowstate().toolbar;
    if (settings().refreshdisabled == 1) {
        tbc::refusedMessage(tbc::kRefreshDisabled, QStringLiteral("Refresh Aborted"));
        toolbar.setPressed(commandkeys::RefreshData, false);
        return;
    }
    if (windowstate().workarea.shows(WorkAreaGrid::Archive))
        hidearchivegrid();
    // A press that releases the button starts nothing.
    if (toolbar.isPressed(commandkeys::RefreshData))
        refreshdata();
}

void viewmodecommand()
{
    Globals& gl = g();
    if (gl.viewmode == QLatin1String("SPLIT")) {
        // The height is read while the split is still the current mode; the other two modes have
        // none to store.
        gl.splitposition = Twips(fromgridheight());
        gl.viewmode = QStringLiteral("GRID");
    } else if (gl.viewmode == QLatin1String("GRID")) {
        gl.viewmode = QStringLiteral("BROWSER");
    } else if (gl.viewmode == QLatin1String("BROWSER")) {
        gl.viewmode = QStringLiteral("SPLIT");
    }
    // A mode that is none of the three is left as it is and applied again.
    setviewmode();
}

void chooseviewmode(const QString& mode)
{
    tbc::applyviewmode(mode);
}

void printcommand()
{
    if (g().selleraddress.isEmpty())
        editselleraddress();
    if (settings().averylabeltype.isEmpty())
        showprintersetupform();
    else
        showqueueform();
}

void searchcommand()
{
    // Comes before the test below, which then goes by the grid shown once the archive is hidden.
    hidearchivegrid();
    if (windowstate().workarea.shows(WorkAreaGrid::Inventory))
        searchinventory();
    else
        searchentry();
}

void disablebrowserbuttons()
{
    CommandModel& toolbar = windowstate().toolbar;
    namespace k = commandkeys;
    for (const QString& key : {k::Back, k::Forward, k::Refresh, k::Bookmark, k::Signin})
        toolbar.setEnabled(key, false);
}

void enablebrowserbuttons()
{
    CommandModel& toolbar = windowstate().toolbar;
    namespace k = commandkeys;
    // Stop is listed here though disablebrowserbuttons() leaves it alone, so it ends enabled
    // whatever had disabled it.
    for (const QString& key : {k::Back, k::Forward, k::Stop, k::Refresh, k::Bookmark, k::Signin})
        toolbar.setEnabled(key, true);
}

} // namespace bm
