#pragma once

#include <QString>

namespace bm {

// The toolbar's own commands. The buttons of subsystems not part of the program yet reach them
// through their hooks (registered with the menu commands, see menucommands.h).

// "AutoRefresh": switches the automatic refresh on (the toolbar and menus disabled but for
// AutoRefresh and Stop, the grid view, the countdown started) or off (all of it undone, the view
// that was shown before back). Refused with a message while the refresh is disabled in the network
// setup or another folder than "Current & Recent" is shown; cannot be switched off while a posted
// request runs. Reads the button's pressed value, which the press has set.
void autorefreshcommand();
// The status line once the automatic refresh is switched off: the countdown's text gives way to
// "Auto-Refresh Stopped" (a refresh's report that stood beside it stays).
void tellautorefreshstopped();
// "RefreshData": refused with a message while the refresh is disabled; otherwise, while the button
// is pressed, the refresh of seller data.
void refreshdatacommand();
// "View Mode": SPLIT (its grid height stored) to GRID to BROWSER to SPLIT; then applied.
void viewmodecommand();
// The drop-down's entries: "BROWSER", "SPLIT" or "GRID", applied.
void chooseviewmode(const QString& mode);
// "Print": asks for the seller's address when there is none, then the printer set-up (no label sheet
// chosen yet) or the print queue.
void printcommand();
// "Search": the inventory search while the inventory is shown, else the record search.
void searchcommand();

// The browser buttons while the grid view hides the browser ("Stop" stays usable), and back.
void disablebrowserbuttons();
void enablebrowserbuttons();

} // namespace bm
