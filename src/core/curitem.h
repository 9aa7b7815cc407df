#pragma once

#include <QString>

namespace bm {

// The item the web refresh has just read and is merging: the page readers fill it, the merge steps
// and the refresh bookkeeping read it. Values stay from the last item read until the next page read
// overwrites them, so a reader must not assume a field was set for the current item.
struct CurItem {
    QString itemnumber;
    bool ended = false;
    QString enddate;        // "mmm-dd-yyyy hh:mm:ss"
    QString bid;            // money text: current bid or sale price
    QString reserve;        // "1" while eBay shows the reserve as not met
    QString store;          // "1" for a fixed-price store item
    QString dutch;          // "1" for a multi-quantity item
    QString dutchbids;      // number of bids on a multi-quantity item
    QString quantity;       // quantity as read
    QString itemqty;        // the item's own remaining quantity; empty until set
    QString startingbid;    // money text
    QString zip;            // buyer's ZIP code
    QString shipping;       // money texts from the buyer's checkout details; empty or zero for none
    QString insurance;
    QString salestax;
};

inline CurItem& curitem()
{
    static CurItem item;
    return item;
}

inline void resetCurItem()
{
    curitem() = CurItem{};
}

} // namespace bm
