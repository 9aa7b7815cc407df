#pragma once

#include <QString>

#include <optional>

namespace bm {

// One refresh of the seller's data from eBay, from the command to the saved folder: the checks,
// the preparation of the main window (GRID view, "Current & Recent" shown, undo copies, the Ended
// list), the sign-in, the seller's list read page by page with each row merged, and the closing
// steps (manually added items, inventory and relist follow-ups, save, sort, the window restored,
// the "done" sound). Single thread: it yields to the event loop after each row and before each page,
// and Stop (through requestrefreshstop) is honoured at those points.

// The Refresh Data command (toolbar, menu and the auto-refresh countdown).
void refreshdata();
// The preparation steps. Answers false when one failed (the seller was told); the refresh then
// ends through its closing steps.
bool preparerefresh();
// Sign-in, paging and the row loop.
void refreshsellerlist();
// The item count a page of the seller's list shows ("Items found: 1,250"), nothing when the page
// has none that can be read.
std::optional<int> sellerlisttotal(const QString& page);
// Pages of the seller's list to read, from the count on its first page; 0 when it cannot be read.
int sellerlistpagecount(QString& page, int& rows);
// The feedback download (when set), then the closing steps.
void afterrefresh();
// The closing steps; each runs even when the one before failed.
void finishrefresh();
// Re-reads every item marked "Manually Added" and merges it; an ended one loses its mark.
void refreshmanualitems();

// Whether a refresh runs now (from its preparation to the end of its closing steps).
bool refreshrunning();
// Stop while a refresh runs: the running transfer is cancelled and the refresh ends at its next
// check through its own closing steps, once. Outside a refresh: the closing steps themselves.
void requestrefreshstop();

// The page of the vendor's help that explains a refresh problem; while the browser pane shows it
// the closing steps leave the view as it is.
QString refreshproblemhelpaddress();

} // namespace bm
