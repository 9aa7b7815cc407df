/*
 * Carries out the seller's web commands, each as a question, then the work, then showFailures for
 * what the work returned. Ending and cancelling share confirmedRows, whose empty list covers
 * nothing selected, No and Help alike, so callers test only for that. Adding by hand is split into
 * asking for the numbers and addTypedAuctions, which works on whatever text it is given.
 */
#include "web/ui/webcommands.h"

#include "core/globals.h"
#include "core/recordgrids.h"
#include "dialogs/failurebox.h"
#include "dialogs/ui/modaldialogs.h"
#include "platform/dialogs.h"
#include "web/enditems.h"
#include "web/manualadd.h"
#include "web/refreshselected.h"
#include "web/webhooks.h"

#include <vector>

namespace bm {

namespace webcommands_detail {

// The selected records, once the seller answered Yes to the question of ending or cancelling
// (`before` the count, " Selected Auctions ?" after it; Yes, No, Help); none for No, or with
// nothing selected. Help opens the vendor's page about it.
std::vector<int> confirmedRows(const QString& before, const QString& caption, const QString& helppath)
{
    // The rows are read once, before the question, so the count shown and the rows returned agree:
    // three rows give "... for 3 Selected Auctions ?".
    const std::vector<int> rows = selectedAuctionRows();
    if (rows.empty())
        return rows;
    const int answer = askquestion(before + QString::number(rows.size()) + QStringLiteral(" Selected Auctions ?"), caption);
    if (answer == 3)
        webOpenVendorPage(helppath);
    // Only answer 1 goes on; after Help (3) the command stops too, and the seller has to start it
    // again.
    return answer == 1 ? rows : std::vector<int>();
}

} // namespace webcommands_detail

void refreshselecteditems()
{
    if (fromgrid().SelectedRows() == 0)
        return;
    if (msgbox(QStringLiteral("Refresh Selected Items ?"), MsgButtons::YesNo, QStringLiteral("Confirm Refresh Selected"),
               MsgIcon::Question)
        != MsgResult::Yes)
        return;
    showFailures(refreshSelected());
}

void manuallyaddauctions()
{
    addTypedAuctions(inputdialog(false, QStringLiteral("Enter Item Numbers Separated by Comma"),
                                 QStringLiteral("Manually Add Auctions"), QString()));
}

void addTypedAuctions(const QString& typed)
{
    const QStringList numbers = manualitemnumbers(typed);
    if (numbers.isEmpty())
        return;
    // Reached only with at least one number, so input without item numbers never raises the folder
    // question.
    if (!addedfolderisreadagain()) {
        const QString shown = g().currentfolderkey.mid(3); // the status after "ST-"
        // One arg() fills both %1 marks, so the folder name appears in the warning and in the
        // question.
        if (msgbox(QStringLiteral("The items are added to \"%1\", the folder shown. Refresh Data reads again only the "
                                  "items added to \"Current & Recent\", so these will not be brought up to date "
                                  "there.\nAdd them to \"%1\" anyway?")
                       .arg(shown),
                   MsgButtons::YesNo, QStringLiteral("Manually Add Auctions"), MsgIcon::Question)
            != MsgResult::Yes)
            return;
    }
    // showFailure goes in as a callback for what must be told during the run; showFailures shows
    // what the run returns at its end.
    showFailures(addManualItems(numbers, showFailure));
}

void endselectedauctions()
{
    const std::vector<int> rows =
        webcommands_detail::confirmedRows(QStringLiteral("End Auction and Cancel All Bids for "),
                                          QStringLiteral("Confirm End Auction(s)"), QStringLiteral("/Help/endauctions.htm"));
    if (!rows.empty())
        showFailures(endAuctions(rows));
}

void cancelselectedbids()
{
    const std::vector<int> rows =
        webcommands_detail::confirmedRows(QStringLiteral("Cancel Current Bidder's Bid for "),
                                          QStringLiteral("Confirm Cancel Bid(s)"), QStringLiteral("/Help/cancelbid.htm"));
    if (rows.empty())
        return;
    // Asked once, so every selected row gets the same reason.
    const QString reason = inputdialog(false, QStringLiteral("Enter Reason for Canceling Bid (80 Chars Max)"),
                                       QStringLiteral("Canceling Bid"), QStringLiteral("Mistaken Bid"));
    showFailures(cancelBids(rows, reason));
}

} // namespace bm
