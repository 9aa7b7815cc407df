#pragma once

#include <QString>

#include <optional>

namespace bm {

// Restocking: units bought are added to a record's "Qty In" (its fraction kept, as stocknumber reads
// it), and its "Unit Cost" becomes the average cost of the counted stock and the purchase, (stock x
// cost + paid) / (bought + stock), in exact cents rounded half away from zero. A stock below 0 (more
// sold than bought) counts as none, so it does not weigh the old cost; the new stock is still the
// bought units plus the old stock as it was.

struct RestockValues {
    QString qtyin;     // plain decimal text (stocktext)
    QString unitcost;  // money, "#######.00"
};
// The new "Qty In" and "Unit Cost" of a record holding `qtyin` and `unitcost` after `bought` units
// were bought for `paid` in total. Empty when `bought` is no whole number above 0, or when the
// amounts are beyond what whole cents in 64 bits hold.
std::optional<RestockValues> restockvalues(const QString& qtyin, const QString& unitcost, const QString& bought,
                                           const QString& paid);

// The quantity box's rule: a whole number above 0 ("3 boxes" is 3); empty otherwise.
std::optional<qint64> restockquantity(const QString& text);

} // namespace bm
