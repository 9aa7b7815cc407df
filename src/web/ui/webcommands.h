#pragma once

#include <QString>

namespace bm {

// The web's menu and toolbar commands (Refresh Data, which hands the refresh the other features'
// parts, is refresh/ui/refreshcommand.h): each asks what it must ask before its run, runs the work and
// shows what the run told, once, after it.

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
