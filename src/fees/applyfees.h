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
// letter case counts), shared in whole cents with the rest on the last record, and recalculates
// each changed record. Records of items not in the totals keep their cell. Answers the records
// changed.
int applyfeetotals(Grid& records, const std::map<QString, Cents>& totals);

} // namespace bm
