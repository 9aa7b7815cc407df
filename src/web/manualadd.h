#pragma once

#include "core/failure.h"

#include <QString>
#include <QStringList>

#include <vector>

namespace bm {

// Items the seller's list does not show, added to "Current & Recent" by their eBay item numbers.
// Their records carry "1" in "Manually Added" and every refresh reads them again until they end.

// What the menu command (web/ui/webcommands.h) runs with the numbers the seller typed, once the
// folder it adds to was agreed: signs in and adds each item, the folder and its lists saved after
// each one, before the next item's pages are read. A sign-in that failed is told through `tellNow`
// when it fails, before the items are read anyway (without a teller it comes first in the answer).
// Answers what else the seller must be told, in the order met (items refused, why the adding
// stopped, items skipped, pages unread).
std::vector<Failure> addManualItems(const QStringList& numbers, const FailureTeller& tellNow = {});
// Adds the item in curitem as a new record at the top of the grid (ended single items with their
// checkout details), written to the folder file before the folder shows it; a folder that cannot
// be written ends the adding (dialogcancelled), and so does a record key that cannot be issued
// (told in `told`: every item after it would meet it too). Refused for another seller's item and
// for one the folder already holds, with what the seller is told in `told`. Answers whether it
// stopped on a save refused (the key counter or the folder could not be written, or the folder
// takes no record): the saves after it in the run meet the same refusal, told once.
bool manuallyadditem(std::vector<Failure>& told);
// Whether the folder shown is the one whose manually added items every refresh reads again
// ("Current & Recent"): items added to another stay as they were added. The command asks first.
bool addedfolderisreadagain();
// Marks the item's listing row (its row for what is still for sale) "Manually Added", so every
// refresh reads the item again; nothing when it has none.
void marklistingrow(const QString& item);
// The item numbers of the answer: split at commas, blanks around each removed, empty parts dropped.
QStringList manualitemnumbers(const QString& answer);

} // namespace bm
