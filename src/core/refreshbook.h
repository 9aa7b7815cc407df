#pragma once

#include "platform/grid.h"

#include <QDate>
#include <QString>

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
// copies are made as a set: when one cannot be written the seller is told and the undo copies of
// the previous refresh stay as they were, all of them.
void backupbeforerefresh();
// Copies the undo copies back after the seller confirms and shows "Current & Recent". Every copy
// is read and checked to be a whole table first; a copy that is not leaves every file as it was and
// the seller is told which copy cannot be used. Another shown folder is then saved; when it cannot
// be, nothing is restored. The files are restored all or none: a copy that cannot be written puts
// back the files restored before it, and the seller is told.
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
void resetendedrows(const QString& item);

void loadstorewin();

void checknewbid(int& row, bool& changed);
QString getreservestatus(QString& item, int& row);
void removeitemrows();
bool markstoreitem();
// Sorts fromgrid after a refresh by autosortmode; mode 0 hands over to the main window's group sort.
void autosortgrid();

} // namespace bm
