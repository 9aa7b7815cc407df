#pragma once

#include "platform/grid.h"

#include <QDate>
#include <QString>

#include <stdexcept>

namespace bm {

// The record store's side of a refresh: undo copies of the data files, the list of ended items
// already handled (\Data\Ended.dat), the list of store sales already recorded (\Data\storewin.dat),
// the bid and gavel signals, the row look-ups of the merge and the sort after a refresh.

Grid& endedgrid();             // key row "Item #", "Auction End" (date), then one row per ended item
Grid& newstorewinnersgrid();   // two columns, no key row
void resetRefreshBook();

// Today in eBay's time: the clock moved by ebayhouroffset hours.
QDate ebaydate();

// Copies the four data files over their undo copies, unless the automatic refresh is running. The
// copies are made as a set: each is written beside its undo copy ("<file>.staged") and all are then
// renamed into place (all or none, as for undorefresh), so when one cannot be written or moved the
// seller is told and the undo copies of the previous refresh stay as they were, all of them.
void backupbeforerefresh();
// Copies the undo copies back after the seller confirms and shows "Current & Recent". Every copy
// is read, checked to be a whole table and staged beside its data file first; a copy that is not
// whole, or cannot be staged, leaves every file as it was and the seller is told which. Another
// shown folder is then saved; when it cannot be, nothing is restored. Then the staged files are
// renamed into place, all or none: each replaced file is kept beside itself ("<file>.previous")
// until the last one is in place, and a rename that fails puts the earlier ones back.
void undorefresh();

// A list file that cannot be read is kept aside under a new name and the seller told; the list
// then starts empty.
void loadendedgrid();
void saveendedgrid();
// Sorts the list newest first and drops every entry dated on or before `ebayDate` minus 35 days.
void cleanEndedList(Grid& ended, const QDate& ebayDate);
void cleanendedgrid();
// True when the item in curitem still needs merging; registers newly ended items.
bool noteendeditem();
bool endedrowisrunning();
void removefromended(QString& item);
// "ES" 0 on the item's rows, except its sales (a buyer and "ES" 3), which an item listed again keeps.
void resetendedrows(const QString& item);

void loadstorewin();

void checknewbid(int& row, bool& changed);
// The item page that getreservestatus had to read could not be read: the reserve status is unknown,
// and the row is to be left as it was.
class ItemPageUnread : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};
// "1" while the reserve is not met, else ""; throws ItemPageUnread when the page it needed failed.
QString getreservestatus(QString& item, int& row);
void removeitemrows();
bool markstoreitem();
// Sorts fromgrid after a refresh by autosortmode; mode 0 hands over to the main window's group sort.
void autosortgrid();

} // namespace bm
