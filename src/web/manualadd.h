#pragma once

#include <QString>
#include <QStringList>

namespace bm {

// Items the seller's list does not show, added to "Current & Recent" by their eBay item numbers.
// Their records carry "1" in "Manually Added" and every refresh reads them again until they end.

// The menu command: asks for the numbers (separated by commas), signs in and adds each item, the
// folder and its lists saved after each one, before the next item's pages are read.
void manuallyaddauctions();
// Adds the item in curitem as a new record at the top of the grid (ended single items with their
// checkout details), written to the folder file before the folder shows it; a folder that cannot
// be written ends the adding (dialogcancelled), the seller told. Refused for another seller's item
// and for one the folder already holds.
void manuallyadditem();
// Whether the folder shown is the one whose manually added items every refresh reads again
// ("Current & Recent"): items added to another stay as they were added. The command asks first.
bool addedfolderisreadagain();
// Marks the item's listing row (its row for what is still for sale) "Manually Added", so every
// refresh reads the item again; nothing when it has none.
void marklistingrow(const QString& item);
// The item numbers of the answer: split at commas, blanks around each removed, empty parts dropped.
QStringList manualitemnumbers(const QString& answer);

} // namespace bm
