#pragma once

#include "core/failure.h"

#include <QString>
#include <QStringList>

#include <utility>
#include <vector>

namespace bm {

// Brings the selected records up to date from their items' eBay pages without a full refresh.

// What the menu command (web/ui/webcommands.h) runs once the seller confirmed: signs in and reads
// every selected eBay item again. A store or multi-quantity item whose sales the seller has already
// worked on (an invoice, a status or a payment on one of its rows, or a sale of it in another
// folder; KeptSales) keeps its rows as they are: rebuilding them would lose that work or record the
// sale twice. Answers what the seller must be told, in the order met: why it stopped, the pages
// that could not be read, the items that were skipped.
std::vector<Failure> refreshSelected();
// Removes every row of the item whose "Store" is "1"; the last removed row's inventory link is left
// in postvendorid and poststockid. Answers the rows removed (place and cells, top to bottom).
std::vector<std::pair<int, QStringList>> removestorerows(QString& itemnumber);
// Whether a selected row's item number is an eBay one (a number above 100000, without "BA").
bool isebayitemnumber(const QString& item);

} // namespace bm
