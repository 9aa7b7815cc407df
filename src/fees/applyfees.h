#pragma once

#include "platform/money.h"

#include <QString>

#include <map>

namespace bm {

class Grid;

// Every item's fees less its credits over the whole ledger, whatever the dates; rows whose Item #
// has four characters or fewer ("***") belong to no item. Sorts the ledger by Item #, as the seller
// then sees it.
std::map<QString, Cents> itemfeetotals(Grid& ledger);
// Writes each item's total into the "eBay Fees" cell of the records of that item (whole cell,
// letter case counts), shared as every spread of money is (`spreadamount`), and recalculates
// each changed record. Records of items not in the totals keep their cell. Answers the records
// changed.
int applyfeetotals(Grid& records, const std::map<QString, Cents>& totals);
// Applies the ledger's fees to a folder: the folder loaded into the records grid, every item's total
// written, the folder saved whole in one atomic write, so a run cut off anywhere leaves the folder as
// it was or with every fee, and a second run writes the same totals again. False when the folder
// could not be loaded or saved (the seller was told).
bool applyfeestofolder(Grid& ledger, const QString& folderKey);

} // namespace bm
