#pragma once

#include <QString>

namespace bm {

// Store and multi-quantity sales: every buyer a bid-history page lists becomes a record row of its
// own in the shown folder (fromgrid, "Current & Recent" during a refresh), and each store sale
// becomes one exactly once: the store-winner list (newstorewinnersgrid, \Data\storewin.dat) holds
// the sales already recorded, as (winner key, item number).

// The winner key of the sale in curitem: the buyer's user id as read, then the purchase date as
// "mmddyyhhmm" (moved by siteoffsethours when viewonselectedserver is 1). A buyer's second purchase
// of the item in the same minute, met on the same page, gets "~2" after it (the third "~3"...),
// so that it is a sale of its own and the page read again finds each one recorded.
QString storewinnerkey();

// Takes every entry of the item off the store-winner list.
void forgetstorewinners(QString& itemnumber);
// The purchase table of a store item's bid history (consumed from the front): each new sale is
// recorded through newstorewinnerkey. curitem holds the item's own fields before the call.
void parsestorewinners(QString& page);
// The winners of an ended multi-quantity auction: the item's rows are replaced by one row per
// winner. A table without a winner who bought a piece leaves the item's rows as they are.
void parsedutchwinners(QString& page);
// How many winner rows the last parsedutchwinners added.
int dutchwinnersadded();
// Records the sale in curitem unless the store-winner list holds it already.
void newstorewinnerkey();
// isnew: record the sale in curitem (list entry, record row with its checkout details); otherwise
// put the item's running listing row back at the end of the grid.
void addstorewinner(bool& isnew);
// The ended store item without a recorded sale: its listing row (never a sale's row) ends unsold.
void markunsolditem();
bool isnewstorewinner();
// Removes every row of curitem's item, keeping its inventory link in postvendorid/poststockid.
void getinventorylink();
void adddutchwinnerrow();
// Keeps the newest 9,999 entries when the list holds more than 10,000, then writes it.
void savestorewinners();

} // namespace bm
