#pragma once

#include <QString>

namespace bm {

struct BuyerRecordFlags;

// The checkout details eBay shows the seller for one sale: the buyer's charges, ZIP code, PayPal
// transaction id and shipping address.

// Reads the checkout page of the sale in curitem (its item number, transaction id and buyer). The
// charges, the ZIP code and the PayPal id are taken only from a page of that buyer (a buyer the
// list hides as "(Private)" is the member the item page names); another buyer's page shows
// "eBay Error", changes nothing and counts as unread. eBay's sign-in page met on the way signs in
// again and starts over, twice at most. Stores the address when the buyer has none, then refreshes
// the buyer's address, notes and card flags on every row of the buyer. False when the page was asked
// for and not read (it failed, timed out, or is not a checkout page): curitem's charges tell nothing
// then, the page is noted as unread (web/pagereads.h) and the item leaves the Ended list, so the
// caller leaves the sale's charge cells as they are and the next refresh fills them.
bool getcheckoutdetails();
// What became of a checkout page read by readcheckoutdetails.
enum class CheckoutRead {
    Read,        // read, or none asked for: curitem holds what the sale goes on with
    Unread,      // asked for and not read: noted as unread, the item left for the next refresh
    OtherMember, // a page naming another member: "eBay Error", nothing taken from it, nothing noted
};
// getcheckoutdetails for a caller that records the sale without its page when the page names
// another member (a lot's winner, whose lot is recorded whole or read again): such a page is then
// the caller's to answer, neither noted as unread nor leaving the item for the next refresh.
CheckoutRead readcheckoutdetails();
// While one lives, the sales handed to getcheckoutdetails are among several of their item (the rows
// of a purchase table): the item number alone does not tell eBay which one's checkout to show, so a
// purchase listed without its transaction id has no checkout page the program can ask for. Such a
// sale is noted as unread (its charges stay empty, waiting) instead of being read from a page of
// another sale or of none. A sale that is its item's only one (an auction, a piece sold at a best
// offer) is addressed by its item number alone when the page gives no transaction id.
class SalesOfOneItem
{
public:
    SalesOfOneItem();
    ~SalesOfOneItem();
    SalesOfOneItem(const SalesOfOneItem&) = delete;
    SalesOfOneItem& operator=(const SalesOfOneItem&) = delete;

private:
    bool m_before;
};
// Writes the buyer's address flag, notes flag and card flag into every record row of the buyer.
void refreshbuyerflags(const QString& userid, const BuyerRecordFlags& flags);
// For an auction row just marked sold: the checkout details when "Retrieve on Auction End" is on,
// then the row's empty charges from them or from the defaults. False when the checkout page was not
// read: the row's charges are left alone.
bool autocheckoutdetails(int& row);
// The address text of a checkout page made plain; "" when it cannot be used.
QString cleanaddress(QString& address);
// A US address of exactly three lines in its fixed form (names in proper case, "CITY, ST ZIP").
QString formatusaddress(const QString& address);

} // namespace bm
