#pragma once

#include "core/failure.h"

#include <QHash>
#include <QString>
#include <QStringList>

#include <optional>
#include <stdexcept>
#include <vector>

namespace bm {

// Store and multi-quantity sales: every buyer a bid-history page lists becomes a record row of its
// own in the shown folder (fromgrid, "Current & Recent" during a refresh), and each store sale
// becomes one exactly once: the store-winner list (newstorewinnersgrid, \Data\storewin.dat) holds
// the sales already recorded, as (winner key, item number, identity). The identity ("t:<transaction
// id>;q:<quantity> p:<price>") tells apart the purchases of one buyer in one minute, which share a
// winner key, whatever order the page lists them in; entries without one (written by an earlier
// version, which numbered such purchases "~2", "~3" by their place on the page) are matched to what
// the page shows and take its identity.

// The winner key of the sale in curitem: the buyer's user id as read, then the purchase date as
// "mmddyyhhmm" (moved by siteoffsethours when viewonselectedserver is 1).
QString storewinnerkey();

// The store sales whose records this copy got from elsewhere (another copy's network data), each
// entered in the store-winner list as a refresh enters it: by the buyer, the purchase time, the
// quantity and the price (the record keeps no transaction id). A later refresh then meets each sale
// as recorded, wherever its record stands. A sale an entry answers for already adds nothing; each
// entry answers for one sale of the run, so two alike purchases keep two entries. The list's entries
// are gathered by item once, not searched per sale.
class ImportedStoreSales
{
public:
    ImportedStoreSales();
    // True when the sale got an entry of its own.
    bool note(const QString& userid, const QString& purchasedate, const QString& itemnumber, const QString& quantity,
              const QString& price);

private:
    QHash<QString, std::vector<int>> m_entries;   // by item number: the entries not yet answering for a sale
};

// Takes every entry of the item off the store-winner list.
void forgetstorewinners(QString& itemnumber);
// The purchase table of a store item's bid history (consumed from the front): the whole table is
// read, then each purchase the list does not record yet is recorded, and a recorded one whose row
// still waits for its charges (its checkout page was not read) gets them. curitem holds the item's
// own fields before the call.
void parsestorewinners(QString& page);
// The winners of an ended multi-quantity auction: the item's rows are replaced by one row per
// winner. A table without a winner who bought a piece leaves the item's rows as they are, and so
// does a winner's checkout page that cannot be read (dutchwinnersadded() is then -1). A winner whose
// checkout page names another member is recorded with the table's fields and the default charges.
// The bids curitem.withdrawnBids names (taken back, as the bid history lists them) count among the
// lot's bids and bidders but win nothing: the table is whole without their bidders, or, where such a
// bidder may have another bid standing, once the lot ended longer ago than eBay takes to list a
// winner late (the lot waits until then, named as not every winner listed yet).
void parsedutchwinners(QString& page);
// How many winner rows the last parsedutchwinners added; -1 when its table or a winner's checkout
// could not be read.
int dutchwinnersadded();
// A record key for a row the page readers add. A key that cannot be issued (the counter refused by
// the disk, or not rebuilt) would be refused to every row after it too: the first refusal is kept,
// with `title`, for the command to tell once (takeRecordKeyRefusal), the run is stopped as Stop
// stops it (dialogcancelled), and RecordKeyRefused is thrown: the row is not added, and the sale
// waits for the next refresh.
QString recordKeyForRow(const QString& title);
struct RecordKeyRefused : std::runtime_error {
    RecordKeyRefused()
        : std::runtime_error("no record key could be issued")
    {
    }
};
// The refusal recordKeyForRow kept since the last call, emptied.
std::optional<Failure> takeRecordKeyRefusal();
// The same, appended to `told`: true when there was one.
bool tellRecordKeyRefusal(std::vector<Failure>& told);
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
// The list's file, and the list cut to its newest 9,999 entries when it holds more than 10,000 (for
// a caller that writes the file with other files in one change of the store).
QString storewinnerspath();
void trimstorewinners();
// Keeps the newest 9,999 entries when the list holds more than 10,000, then writes it, unless the file
// holds it already (unchanged since it was read from it or written to it). False when it could not
// be written, with the reason for the seller in `why`; the list stays in memory.
bool savestorewinners(QString* why = nullptr);
// The lists a command that read items (a refresh, Refresh Selected Items, Manual Add) ends by
// writing: the Ended list cleaned and saved, the store-winner list saved. A list that cannot be
// written is answered in `told` for the seller ("Error Saving Data"), as the folder saved with the
// sales it lists would otherwise have the next refresh record them again; false then.
bool saveitemlists(std::optional<Failure>& told);
// What the seller is told of item lists that could not be written (the reasons in `whys`): the
// lists stay in memory and are written again at the next refresh.
Failure itemListsUnsaved(const QStringList& whys);
// The end of a command that read items into the shown folder outside a refresh (Refresh Selected
// Items, Manual Add): the folder is saved when it changed, then the lists (saveitemlists). The lists
// name the sales recorded and the items ended; written while the folder waits in memory, a program
// stopped before the folder's next save would have the next refresh take those sales and ends for
// recorded and never write them. False when either could not be saved: what the seller must be
// told is appended to `told`: the folder's failure, or the lists' when the folder was saved (both
// refused, the folder's one box covers them).
bool savefolderanditemlists(std::vector<Failure>& told);

} // namespace bm
