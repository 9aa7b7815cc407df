#pragma once

#include "platform/grid.h"

#include <QString>

#include <cstdint>

namespace bm {

// What the seller is told of a buyer's other sales when the buyer's invoice opens, and when the
// invoice's feedback can be left. Both only read.

// Whether the number at the start of a cell (blanks before it skipped, none counting 0) is above
// `limit`, read exactly: "1000.01" is above 1000, "12abc" is 12, a number of any length counts.
bool cellnumberabove(const QString& text, std::int64_t limit);

// The "Winning Bidder Notice" for an invoice without a number opened from "Current & Recent"
// (`folderKey`, the shown folder's node key): the buyer's other rows of the shown folder that belong
// to no invoice and are not among the invoice's items (told by their record keys), running ("ES" 0 or
// empty) or sold ("ES" 3). A buyer is the same whatever the letter case of the user ID; an invoice
// without a user ID has no buyer, so nothing of the folder is his. Empty when there is nothing to tell.
QString winningbiddernotice(const Grid& invoicegrid, const Grid& folder, const QString& folderKey);

// Whether feedback can be left from the invoice: an item of eBay (a number above 1000) that ended
// sold or with the reserve not met ("ES" above 1) and has no feedback given yet ("FGS" empty).
bool feedbackdue(const Grid& invoicegrid);

} // namespace bm
