#pragma once

#include "core/failure.h"

#include <QString>

#include <functional>
#include <optional>
#include <vector>

namespace bm {

// One refresh of the seller's data from eBay, from the command to the saved folder: the checks,
// the preparation of the main window (GRID view, "Current & Recent" shown, undo copies, the Ended
// list), the sign-in, the seller's list read page by page with each row merged, and the closing
// steps (manually added items, inventory and relist follow-ups, save, sort, the window restored,
// the "done" sound). Single thread: it yields to the event loop after each row and before each page,
// and Stop (through requestrefreshstop) is honoured at those points. Each later page of the list is
// asked for before the rows of the page before it are merged, so its transfer runs meanwhile.

// What a refresh has the features above the web engine do, handed to it by the command that starts
// it (programFollowUps, refresh/ui/refreshcommand.h, fills every one); one left empty is passed over,
// as in a run without windows. Each runs in the order listed.
struct RefreshFollowUps {
    // Before the seller's list is read, each only while its settings were never set: the "eBay
    // Refresh Preferences" window, then the invoices' "Defaults Setup".
    std::function<void()> askRefreshPreferences;
    std::function<void()> askInvoiceDefaults;
    // After the list was read, with the automatic feedback download on: the download, which sets
    // `webg().feedbackidle` when it ends and `webg().feedbackproblem` to why when it did not end
    // done (the refresh then ends "Refresh Incomplete" on the status line, never with the done
    // sound); then the Feedback Data window closed and emptied.
    std::function<void()> downloadFeedback;
    std::function<void()> closeFeedbackWindow;
    // Closing steps: the inventory's counts of the items sold or relisted, then their costs, then
    // the relisted items' rows given what their relisting recorded.
    std::function<void()> updateInventory;
    std::function<void()> updateItemCosts;
    std::function<void()> applyRelistData;
};

// The refresh the Refresh Data command runs (refresh/ui/refreshcommand.h): answers what the seller must
// be told, in the order met, for the command to show once the closing steps are done. What stopped
// the sign-in is told through `tellNow` where the refresh stops, before the closing steps (without
// a teller it is answered with the rest). A refresh that ends on the status line (auto-refresh)
// tells nothing here.
std::vector<Failure> runRefresh(const RefreshFollowUps& followUps, const FailureTeller& tellNow = {});
// The preparation steps. Answers false when one failed (the seller was told, or the failure is in
// what runRefresh answers); the refresh then ends through its closing steps.
bool preparerefresh();
// Sign-in, paging and the row loop; the closing steps run the follow-ups handed in; what stopped the
// sign-in through `tellNow` (runRefresh).
void refreshsellerlist(const RefreshFollowUps& followUps, const FailureTeller& tellNow = {});
// The item count a page of the seller's list shows ("Items found: 1,250"), nothing when the page
// has none that can be read.
std::optional<int> sellerlisttotal(const QString& page);
// Pages of the seller's list to read, from the count on its first page; 0 when it cannot be read.
int sellerlistpagecount(QString& page, int& rows);
// The feedback download (when set), then the closing steps, with the follow-ups handed in.
void afterrefresh(const RefreshFollowUps& followUps);
// The closing steps, with the running refresh's follow-ups; each runs even when the one before
// failed. What they tell goes into what the running refresh answers (or requestrefreshstop, outside
// a refresh).
void finishrefresh();
// Re-reads every item marked "Manually Added" and merges it; an ended one loses its mark. One of the
// closing steps: a failure goes into what the running refresh answers.
void refreshmanualitems();

// Whether a refresh runs now (from its preparation to the end of its closing steps).
bool refreshrunning();
// Stop while a refresh runs: the running transfer is cancelled and the refresh ends at its next
// check through its own closing steps, once (what they tell goes to the refresh's command).
// Outside a refresh: the closing steps themselves, with the follow-ups handed in (a running
// refresh keeps its own), answering what they tell for the Stop command.
std::vector<Failure> requestrefreshstop(const RefreshFollowUps& followUps);

// The page of the vendor's help that explains a refresh problem; while the browser pane shows it
// the closing steps leave the view as it is.
QString refreshproblemhelpaddress();

} // namespace bm
