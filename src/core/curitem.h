#pragma once

#include <QString>
#include <QStringList>

namespace bm {

// The item the web refresh has just read and is merging: the page readers fill it, the merge steps
// and the refresh bookkeeping read it. Values stay from the last item read until the next page read
// overwrites them, so a reader must not assume a field was set for the current item. Never saved.
// Money fields hold "#######.00" texts, dates "mmm-dd-yyyy hh:mm:ss", flags "1" or "".
struct CurItem {
    QString itemnumber;
    QString description;    // the item's title
    QString quantity;       // as read: "1", "2+" for a multi-quantity listing, a buyer's pieces
    QString bid;            // current bid or sale price; ".00" without a bid
    QString bids;           // the item page's bid count text; "Dutch" for a multi-quantity auction
    QString userid;         // high bidder or buyer; "(Private)" or "private" for a hidden bidder
    QString email;
    QString reserve;        // "1" while eBay shows the reserve as not met
    QString store;          // "1" for a fixed-price store item
    bool ended = false;
    QString enddate;
    QString startingbid;
    QString dutchbids;      // number of bids on a multi-quantity item
    QString lotbidders;     // the item page's count of bidders on a multi-quantity item
    // The members whose bids on an ended multi-quantity item were taken back (retracted or cancelled),
    // one entry a bid, as its bid history lists them: still counted among its bids and bidders.
    QStringList withdrawnBids;
    QString dutch;          // "1" for a multi-quantity item
    QString rating;         // the bidder's or buyer's feedback score, without parentheses
    QString transid;        // eBay's transaction id of the sale
    QString shipping;       // charges from the buyer's checkout details; empty or zero for none
    QString insurance;
    QString salestax;
    QString seller;         // the seller named on the item page
    QString itemqty;        // the item's own remaining quantity; empty until set
    QString purchasedate;   // when a store sale was made
    QString paypalid;       // the buyer's PayPal transaction id
    QString zip;            // buyer's ZIP code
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
