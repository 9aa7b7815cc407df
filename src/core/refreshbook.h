#pragma once

#include "core/failure.h"
#include "platform/grid.h"

#include <QDate>
#include <QString>

#include <functional>
#include <optional>
#include <stdexcept>
#include <vector>

namespace bm {

// The record store's side of a refresh: undo copies of the data files, the list of ended items
// already handled (\Data\Ended.dat), the list of store sales already recorded (\Data\storewin.dat),
// the bid and gavel signals, the row look-ups of the merge and the sort after a refresh.

Grid& endedgrid();             // key row "Item #", "Auction End" (date), then one row per ended item
Grid& newstorewinnersgrid();   // winner key, item number, sale identity; no key row
void resetRefreshBook();

// Today in eBay's time: the clock moved by ebayhouroffset hours.
QDate ebaydate();

// Gives each undo copy the content of its data file, unless the automatic refresh is running: the
// copy is the data file under a second name (DataFileSet::copy), which keeps what the file held now
// through every save after it, since a save gives the data file a new file. The copies are made as one set through the store journal (core/storetransaction.h) together with a
// record of which data files existed (\Data\undoset.dat): all of them or none, also when the program
// is killed meanwhile (the next start finishes or undoes the set). A data file that does not exist
// removes its old copy. When the set cannot be made the seller is told and the undo copies of the
// previous refresh stay as they were, all of them.
// "Current & Recent", when shown with records its file does not hold yet (items just added by hand),
// is saved first: the copies are to be what the seller had when the refresh began. False when that
// save failed, or when the disk refused the copies (the seller was told either way): the refresh is
// not to go on. `copyFailed` (when given) tells whether the set could not be made for another reason
// (the store busy): the refresh then goes on without a copy of its own, and must not end as one
// that can be taken back.
// The form with `told` puts what the seller must be told there (the save's failure, or the copies
// not made) instead of showing it; the form without it shows it (for callers still to move).
bool backupbeforerefresh(std::optional<Failure>& told, bool* copyFailed = nullptr);
bool backupbeforerefresh(bool* copyFailed = nullptr);
// Puts the data back as it was before the last refresh after the seller confirms, and shows
// "Current & Recent". Every copy is read and checked to be a whole table first; a copy that is not
// whole, or missing, leaves every file as it was and the seller is told which. Another shown folder
// is then saved; when it cannot be, nothing is restored. Then the files are restored as one set
// through the store journal: a data file that did not exist before the refresh is removed.
// `confirm` is "Restore Data to Prior to last Refresh?" (askUndoRefresh), asked inside the store
// operation before anything is read. Answers what the seller must be told, in order: the failure
// that stopped it, the lists kept aside as they were read again, and "Current & Recent Data
// Restored" once it went through. The main menu's "Undo Last Refresh" shows them.
std::vector<Failure> undorefresh(const std::function<bool()>& confirm);
// Removes what an earlier version's undo, killed between its renames, left beside the data files
// and their copies ("<file>.staged", "<file>.previous"). For the start-up, after the journal's recovery.
void removeleftoverundofiles();

// A list file that cannot be read is kept aside under a new name and the seller told (with `told`:
// what to tell put there); the list then starts empty.
void loadendedgrid();
void loadendedgrid(std::optional<Failure>& told);
// Writes the list (not when it is empty: Ended.dat keeps its last entries, nor when the file holds it
// already: unchanged since it was read from it or written to it). False when it could not be
// written, with the reason for the seller in `why`; the list stays in memory.
bool saveendedgrid(QString* why = nullptr);
// Sorts the list newest first and drops every entry dated on or before `ebayDate` minus 35 days.
void cleanEndedList(Grid& ended, const QDate& ebayDate);
// Cleans and saves the list; false when the cleaning or the save failed (`why` as for saveendedgrid).
bool cleanendedgrid(QString* why = nullptr);
// True when the item in curitem still needs merging; registers newly ended items.
bool noteendeditem();
bool endedrowisrunning();
void removefromended(QString& item);
// "ES" 0 on the item's rows, except its sales (a buyer and "ES" 3), which an item listed again keeps.
void resetendedrows(const QString& item);

// As loadendedgrid, for \Data\storewin.dat.
void loadstorewin();
void loadstorewin(std::optional<Failure>& told);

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
// Has the keys of the columns autosortgrid will sort fromgrid by (the group sort: "ES", then the
// sold records by "User ID" or the running ones by "Auction End") prepared on threads while the
// refresh reads its pages; a folder of a few thousand records is left to the sort itself.
void prepareAutoSortKeys();

} // namespace bm
