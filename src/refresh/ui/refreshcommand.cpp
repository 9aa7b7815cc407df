/*
 * Joins the refresh to the features that act on its results: programFollowUps fills the table of
 * functions, and refreshdata passes it to runRefresh.
 */
#include "refresh/ui/refreshcommand.h"

#include "buyers/ui/feedbackdownload.h"
#include "buyers/ui/feedbackforms.h"
#include "dialogs/failurebox.h"
#include "inventory/inventorystock.h"
#include "invoice/ui/defaultsform.h"
#include "publish/relistdata.h"
#include "refresh/ui/ebayprefsform.h"
#include "web/refreshdriver.h"

namespace bm {

RefreshFollowUps programFollowUps()
{
    RefreshFollowUps followUps;
    followUps.askRefreshPreferences = showebayprefsform;
    followUps.askInvoiceDefaults = showdefaultsform;
    followUps.downloadFeedback = downloadfeedbackreceived;
    followUps.closeFeedbackWindow = unloadfeedbackform;
    followUps.updateInventory = updateinventoryup;
    followUps.updateItemCosts = updateitemcosts;
    followUps.applyRelistData = applyrelistdata;
    return followUps;
}

void refreshdata()
{
    // showFailure is handed in for what must be told during the run; showFailures gets what
    // runRefresh returns at its end.
    showFailures(runRefresh(programFollowUps(), showFailure));
}

} // namespace bm
