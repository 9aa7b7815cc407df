#pragma once

#include <QString>

namespace bm {

struct RefreshFollowUps;

// The web's menu and toolbar commands: each asks what it must ask before its run, runs the work and
// shows what the run told, once, after it.

// What a refresh has the other features do, every one filled: the refresh preferences' and the
// invoice defaults' windows, the feedback download and its window's closing, the inventory's stock
// and cost updates, the relisted items' data (RefreshFollowUps, web/refreshdriver.h).
RefreshFollowUps programFollowUps();
// Refresh Data (toolbar, menu and the auto-refresh countdown): runs the refresh (runRefresh,
// web/refreshdriver.h) with programFollowUps() and shows what it told after its closing steps; why
// the sign-in stopped it is shown where it stopped, before them.
void refreshdata();
// Refresh Selected Items: with rows selected, asks "Refresh Selected Items ?" and on Yes reads them
// again (refreshSelected, web/refreshselected.h).
void refreshselecteditems();
// Manually Add Auctions: asks for the item numbers (separated by commas) in the one-line window, then
// adds what was typed (addTypedAuctions).
void manuallyaddauctions();
// The item numbers typed for Manually Add Auctions (separated by commas; nothing for none): when the
// folder shown is not the one every refresh reads again, asks whether to add them there anyway; then
// adds them (addManualItems, web/manualadd.h), a failed sign-in shown before the items are read.
void addTypedAuctions(const QString& typed);
// End Auction and Cancel All Bids for Selected Auctions: asks "End Auction and Cancel All Bids for n
// Selected Auctions ?" (Help opens the vendor's page about it), then ends them (endAuctions,
// web/enditems.h).
void endselectedauctions();
// Cancel High Bidder's Bid on Selected Auctions: asks as Ending does, then for the reason, then
// cancels the bids (cancelBids).
void cancelselectedbids();

} // namespace bm
