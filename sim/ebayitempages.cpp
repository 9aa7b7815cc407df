/*
 * Draws the item-centred pages of a simulated eBay: the item page, the bid, purchase and offer
 * histories, the seller's list, the bidder contact page and the checkout details. addEbayItemPages
 * ties a renderer, a sample address and, where given, a set of VarsRow entries to a path of the
 * router. A renderer reads the World through its Call, builds the page as one string between
 * pageTop and kPageEnd, and hands it to call.html. The rows describe where the values stand in
 * that markup, so marker names, row classes, fixed wording and column numbers must change together
 * in the renderer and in its rows function. Pages about one item go through requestedItem first,
 * which answers the request itself when the item is unknown.
 */
#include "sim/core.h"
#include "sim/format.h"
#include "sim/markup.h"

#include <httplib.h>

#include <QUrl>

#include <algorithm>
#include <optional>

namespace bm::sim {

namespace ebayitempages_detail {

// These constants serve the routes, the links in the pages and the address rows alike. Several
// sample addresses spell the path out as text, so a changed path has to be changed there too.
const char* const kItemPath = "/itm";
const char* const kViewItemPath = "/ws/eBayISAPI.dll";
const char* const kBidsPath = "/bids";
const char* const kSellerListPath = "/sellerlist";
const char* const kPrivatePath = "/privateemail";
const char* const kCheckoutPath = "/checkout";

// Items of the demo seller whose pages show what the first item's do not.
const char* const kReserveNotMetItem = "110245760401";
// Sample for userid_private and for the contact page. That page's sample also names the user
// quiet_collector, who must stand in this item's bid history for the page to show an address.
const char* const kHiddenBidderItem = "110245780111";
// Has to be a sold auction of one piece: the page_transid row of the item page and a checkout
// addressed with transaction 0 both depend on that.
const char* const kSoldAuctionItem = "110245770201";
// Sample for the purchase table, so it must be a fixed-price listing that was not a single piece
// sold at a best offer; that one would get the offer history instead.
const char* const kStoreItem = "110245750501";
// Sample for the winners table, which an auction gets when its quantity is above 1.
const char* const kLotItem = "110245740601";

// Opens the HTML that callers later close with kPageEnd; the two halves belong together on every
// page built here.
QString pageTop(const QString& title)
{
    return pageStart(title, QStringLiteral("eBay"),
                     QStringLiteral("<a href=\"/myebay\">My eBay</a> | <a href=\"/signin\">Sign in</a>"));
}

// Both texts go in as they stand, so a caller escapes plain text itself and may pass ready markup.
// The two-argument form of arg fills both places in one pass: a value that happens to contain %1
// or %2 is left alone.
QString tableRow(const QString& label, const QString& value)
{
    return QStringLiteral("<tr><td>%1</td><td>%2</td></tr>\n").arg(label, value);
}

// A null result means the "Invalid Item" page has already been sent, so the caller must return at
// once without writing another answer.
const SimItem* requestedItem(Call& call)
{
    // The lookup uses the trimmed number, while the error page repeats the number as it was typed,
    // escaped for HTML.
    const SimItem* item = call.world.item(call.param("item").trimmed());
    if (!item) {
        // eBay answers an unknown item number with a page of its own, not with an error status.
        call.html(pageTop(QStringLiteral("Invalid Item"))
                  + QStringLiteral("<h2>Invalid Item</h2><p>The item you requested (%1) is invalid, or it is no longer "
                                   "in our database.</p>\n")
                        .arg(call.param("item").toHtmlEscaped())
                  + QLatin1String(kPageEnd));
    }
    return item;
}

// A lot is an auction of several pieces, such as quantity 5. A fixed-price listing of 5 pieces is
// not one: its buyers come from the sales, not from winning bids.
bool isLot(const SimItem& item)
{
    return item.format == ListingFormat::Auction && item.quantity > 1;
}

// A member the world has no record of counts as not hidden, and so is shown by name.
bool isHidden(const World& w, const QString& userid)
{
    const SimBuyer* b = w.buyer(userid);
    return b && b->hidden;
}

// An unknown member gets 0, which the pages print as an ordinary rating, "(0)".
int feedbackOf(const World& w, const QString& userid)
{
    const SimBuyer* b = w.buyer(userid);
    return b ? b->feedback : 0;
}

// Empty for a member without a record. The marked e-mail cells then stay in place with nothing in
// them, which keeps the column numbers steady.
QString emailOf(const World& w, const QString& userid)
{
    const SimBuyer* b = w.buyer(userid);
    return b ? b->email : QString();
}

// A scheduled item counts as open too, so its item page shows "Time left" and no "Ended" mark. The
// seller's list leaves out items that have not started before it gets this far.
bool running(const ItemView& v)
{
    return v.state == ItemState::Running || v.state == ItemState::Scheduled;
}

// ---- the item page ----

QString memberText(const World& w, const QString& userid)
{
    // Gives plain markup without markers, for places where the member is not a value to be read
    // out, such as the banner of an ended auction or the list of watched items.
    return QStringLiteral("%1 (%2)").arg(userid.toHtmlEscaped(), countText(feedbackOf(w, userid)));
}

// The number of bids as eBay words it: "1 bid", "2 bids"; of a multi-quantity auction the bidders,
// "1 Bidder", "3 Bidders". Some of eBay's pages put the word first: "Bids: 2", "Bidders: 3".
QString bidCountText(const World& w, const SimItem& item, const ItemView& v)
{
    // For a single piece the number is the count of bids, so one member bidding three times gives
    // "3 bids". None gives "0 bids", since the singular is kept for exactly 1.
    if (!isLot(item)) {
        if (w.bidsWordFirst)
            return QStringLiteral("Bids: %1").arg(countText(v.bids));
        return v.bids == 1 ? QStringLiteral("1 bid") : QStringLiteral("%1 bids").arg(countText(v.bids));
    }
    // A lot counts different bidders, without regard to letter case: bids by anna, bob and ANNA
    // give "2 Bidders". Bids taken back are still in madeBids, so their bidders count as well.
    QStringList bidders;
    for (const SimBid& bid : v.madeBids)
        if (!bidders.contains(bid.bidder, Qt::CaseInsensitive))
            bidders.append(bid.bidder);
    if (w.bidsWordFirst)
        return QStringLiteral("Bidders: %1").arg(countText(bidders.size()));
    return bidders.size() == 1 ? QStringLiteral("1 Bidder") : QStringLiteral("%1 Bidders").arg(countText(bidders.size()));
}

// Writes the bidder of a one-piece sale, either as ID, rating and e-mail or as "Private". The
// label is the caller's, since the same row serves a high bidder, a winner and a buyer.
QString bidderRow(const World& w, const QString& bidder, const QString& label)
{
    // A hidden bidder has "Private" where the ID would stand, and no rating or e-mail marker. The
    // real ID goes in a second row under userid_private, which is the ID that the address of the
    // contact page takes as its user.
    if (isHidden(w, bidder)) {
        return tableRow(label, partText(QStringLiteral("parsebidder"),
                                        leafText(QStringLiteral("userid"), QStringLiteral("Private"))))
               + tableRow(QStringLiteral("Contact the bidder:"), leafText(QStringLiteral("userid_private"), bidder));
    }
    return tableRow(label, partText(QStringLiteral("parsebidder"),
                                    QStringLiteral("%1 (%2) %3")
                                        .arg(leafText(QStringLiteral("userid"), bidder),
                                             leafText(QStringLiteral("rating"), countText(feedbackOf(w, bidder))),
                                             leafText(QStringLiteral("email"), emailOf(w, bidder)))));
}

// The sale that ended a fixed-price item of one piece (bought, or a best offer accepted), if any.
std::optional<SimSale> singleSale(const World& w, const SimItem& item, const ItemView& v)
{
    // Leaves out auctions, whose winner comes from the view, and listings of several pieces, which
    // may have many buyers. With nothing sold yet there is no need to fetch the sales.
    if (item.format == ListingFormat::Auction || item.quantity != 1 || v.sold == 0)
        return std::nullopt;
    const std::vector<SimSale> sales = w.salesOf(item);
    if (sales.empty())
        return std::nullopt;
    // One piece sells once, so the first sale is taken as the sale. It is returned by value
    // because the vector ends with this function.
    return sales.front();
}

// The demo seller's own items take the ID from the world, not from the item, so they follow a
// change of w.sellerid.
QString sellerOf(const World& w, const SimItem& item)
{
    return w.owns(item) ? w.sellerid : item.seller;
}

// Takes one view of the item and derives the page from it: a banner if the listing is over, a
// table whose rows differ for auctions and fixed prices, then the seller and the description. It
// also answers the ViewItem address.
void renderItem(Call& call)
{
    const SimItem* item = requestedItem(call);
    if (!item)
        return;
    const World& w = call.world;
    const ItemView v = w.view(*item);
    const bool auction = item->format == ListingFormat::Auction;
    const bool open = running(v);
    // The view's own end time wins when it is valid; otherwise the planned end is shown. The title
    // and the "Ends" or "End time" row both use this value.
    const QDateTime end = v.endedAt.isValid() ? v.endedAt : item->endsAt;
    // Stays empty for every auction, so the tests on it below concern fixed-price items of one
    // piece.
    const std::optional<SimSale> sold = singleSale(w, *item, v);
    QString page = pageTop(
        QStringLiteral("%1 - eBay (item %2 end time %3)").arg(item->title, item->itemnumber, w.timeShown(end)));
    page += QStringLiteral("<h1>%1</h1>\n").arg(item->title.toHtmlEscaped());
    // The cases go from the particular to the general. A sold lot falls through to the plain
    // auction sentence, because it can have several winners and the first case names just one.
    if (!open) {
        QString said;
        if (v.state == ItemState::Sold && auction && !isLot(*item))
            said = QStringLiteral("<b>Bidding has ended for this item.</b> Winning bidder: %1")
                       .arg(isHidden(w, v.highbidder) ? QStringLiteral("Private") : memberText(w, v.highbidder));
        else if (v.state == ItemState::ReserveNotMet)
            said = QStringLiteral("<b>Bidding has ended for this item.</b> The reserve price was not met.");
        else if (sold && sold->bestOffer)
            said = QStringLiteral("<b>This listing has ended.</b> The seller accepted a best offer of %1.")
                       .arg(w.price(sold->priceCents));
        else
            said = auction ? QStringLiteral("<b>Bidding has ended for this item.</b>")
                           : QStringLiteral("<b>This listing has ended.</b>");
        // The "ended" marker is written on closed listings alone, so its presence tells a reader
        // that the listing is over.
        page += QStringLiteral("<p>%1 %2</p>\n").arg(said, leafText(QStringLiteral("ended"), QStringLiteral("Ended")));
    }
    page += QStringLiteral("<table>\n");
    // The marker called description holds the title. The description text itself stands at the
    // foot of the page without a marker.
    page += tableRow(QStringLiteral("Title:"), leafText(QStringLiteral("description"), item->title));
    page += tableRow(QStringLiteral("Item number:"), item->itemnumber);
    if (auction) {
        // One amount, currentCents, serves both labels: the current bid while the auction is open
        // and the winning bid after it.
        page += tableRow(open ? QStringLiteral("Current bid:") : QStringLiteral("Winning bid:"),
                         QStringLiteral("<b>%1</b>").arg(leafText(QStringLiteral("bid"), w.price(v.currentCents))));
        page += tableRow(QStringLiteral("Starting bid:"),
                         leafText(QStringLiteral("startingbid"), w.price(item->startingbidCents)));
        page += tableRow(QStringLiteral("Quantity:"), leafText(QStringLiteral("quantity"), countText(item->quantity)));
        // The reserve marker is written only while the reserve is unmet. A met reserve gives a row
        // without the marker, and an auction without a reserve gives no row at all.
        if (item->reserveCents > 0) {
            page += tableRow(QStringLiteral("Reserve:"),
                             v.reserveMet ? QStringLiteral("Reserve met")
                                          : leafText(QStringLiteral("reserve"), QStringLiteral("Reserve not met")));
        }
        // The marker sits inside the link text, so what it encloses is just the wording of
        // bidCountText, for example "2 bids".
        page += tableRow(QStringLiteral("History:"),
                         QStringLiteral("<a href=\"%1?item=%2\">%3</a>")
                             .arg(QLatin1String(kBidsPath), item->itemnumber,
                                  leafText(QStringLiteral("bids"), bidCountText(w, *item, v))));
        // A lot has no single high bidder, so it gets the format row instead, in the exact words
        // the dutchitem row looks for. An auction without bids gets neither row.
        if (isLot(*item))
            page += tableRow(QStringLiteral("Format:"), QStringLiteral("Multiple Item Auction"));
        else if (v.bids > 0)
            page += bidderRow(w, v.highbidder, open ? QStringLiteral("High bidder:") : QStringLiteral("Winning bidder:"));
        // An auction of one piece has no transaction number of its own; it shows "0". The checkout
        // page takes 0 to mean "find the sale by its item number", see saleOf.
        if (v.state == ItemState::Sold && !isLot(*item))
            page +=
                tableRow(QStringLiteral("Transaction:"), leafText(QStringLiteral("page_transid"), QStringLiteral("0")));
    } else {
        // A piece sold at a best offer shows the price it sold at; the listing's own price stays beside it.
        page += tableRow(sold ? QStringLiteral("Sold for:") : QStringLiteral("Price:"),
                         QStringLiteral("<b>%1</b>").arg(leafText(QStringLiteral("bid"),
                                                                  w.price(sold ? sold->priceCents : item->priceCents))));
        // Stays at the listing's price after a best offer: listed at 5000 cents and sold at 4200,
        // the page has 4200 under bid and 5000 under startingbid.
        page += tableRow(QStringLiteral("Starting price:"),
                         leafText(QStringLiteral("startingbid"), w.price(item->priceCents)));
        // Here the quantity marker holds the pieces left, while on an auction it holds the pieces
        // offered. A listing of 10 with 3 sold shows 7 in the marker and "3 sold" in the link.
        page += tableRow(QStringLiteral("Quantity:"),
                         QStringLiteral("%1 available, <a href=\"%2?item=%3\">%4 sold</a>")
                             .arg(leafText(QStringLiteral("quantity"), countText(v.left)), QLatin1String(kBidsPath),
                                  item->itemnumber, countText(v.sold)));
        // Both wordings are listed in the storeitem row, by which a fixed-price item is
        // recognised, so they must stay the same in the two places.
        page += tableRow(QStringLiteral("Format:"),
                         item->store ? QStringLiteral("Store Inventory") : QStringLiteral("Buy It Now"));
        // A listing of several pieces names no buyer here; its buyers are in the purchase history.
        if (sold)
            page += bidderRow(w, sold->buyer, QStringLiteral("Bought by:"));
    }
    page += tableRow(open ? QStringLiteral("Time left:") : QStringLiteral("Ended:"),
                     open ? timeLeftText(w.now(), item->endsAt) : w.timeShown(v.endedAt));
    // The enddate marker is on open and closed listings alike, which is why this row exists beside
    // the "Ended" row that carries none.
    page += tableRow(open ? QStringLiteral("Ends:") : QStringLiteral("End time:"),
                     leafText(QStringLiteral("enddate"), w.timeShown(end)));
    page += tableRow(QStringLiteral("Start time:"), w.timeShown(item->startsAt));
    page += tableRow(QStringLiteral("Shipping:"), w.price(item->shippingCents));
    page += QStringLiteral("</table>\n");
    const QString seller = sellerOf(w, *item);
    // The demo seller's rating is a value of the world. Other sellers are looked up among the
    // buyers, with 0 for one who is not there.
    page += partText(QStringLiteral("parseseller"),
                     QStringLiteral("Seller: %1 (%2)")
                         .arg(leafText(QStringLiteral("seller"), seller),
                              countText(w.owns(*item) ? w.sellerFeedback : feedbackOf(w, seller))));
    // Escaped, so markup in a description appears as text and cannot add rows or markers' tags to
    // the page around it.
    page += QStringLiteral("<h2>Description</h2>\n<div>%1</div>\n").arg(item->description.toHtmlEscaped());
    call.html(page + QLatin1String(kPageEnd));
}

// Names the markers renderItem writes. A leaf with a sample of its own is one that the renderer
// writes in certain states only, such as a closed listing, an unmet reserve or a hidden bidder.
std::vector<VarsRow> itemRows()
{
    const QString reserveSample = QStringLiteral("/itm?item=%1").arg(QLatin1String(kReserveNotMetItem));
    const QString hiddenSample = QStringLiteral("/itm?item=%1").arg(QLatin1String(kHiddenBidderItem));
    const QString soldSample = QStringLiteral("/itm?item=%1").arg(QLatin1String(kSoldAuctionItem));
    // Column 1: the item page, the item number appended; column 2: its bid (or purchase) history.
    return {
        VarsRow::address(QStringLiteral("pageurl"),
                         {QStringLiteral("{EBAY}%1?item=").arg(QLatin1String(kItemPath)),
                          QStringLiteral("{EBAY}%1?item=[ITEMNUMBER]").arg(QLatin1String(kBidsPath))},
                         {{1, true}, {2, false}}),
        leaf(QStringLiteral("description")), leaf(QStringLiteral("enddate")), leaf(QStringLiteral("ended"), soldSample),
        leaf(QStringLiteral("reserve"), reserveSample), leaf(QStringLiteral("bids")), leaf(QStringLiteral("quantity")),
        leaf(QStringLiteral("bid")), leaf(QStringLiteral("startingbid")), part(QStringLiteral("parsebidder")),
        leaf(QStringLiteral("userid")), leaf(QStringLiteral("email")), leaf(QStringLiteral("rating")),
        leaf(QStringLiteral("page_transid"), soldSample), part(QStringLiteral("parseseller")),
        leaf(QStringLiteral("seller")), leaf(QStringLiteral("userid_private"), hiddenSample),
        // Texts whose presence marks a store (fixed-price) item, and a multi-quantity auction.
        VarsRow::value(QStringLiteral("storeitem"), {QStringLiteral("Store Inventory"), QStringLiteral("Buy It Now")}),
        VarsRow::value(QStringLiteral("dutchitem"), {QStringLiteral("Multiple Item Auction")})};
}

// ---- the bid and purchase history ----

QString cell(const QString& content)
{
    // Upper-case TD is what the store_parsetr and dutch_parsetr rows split a line by. Header cells
    // are TH, so they do not count as columns.
    return QStringLiteral("<TD>%1</TD>").arg(content);
}

// The class tells the kinds of line apart, and the row comments enclose the cells. The markerGroup
// entries of historyRows repeat both texts, so a change here has to be made there as well.
QString tableLine(const QString& cls, const QString& cells)
{
    return QStringLiteral("<TR class=\"%1\"><!--row-->%2<!--/row--></TR>\n").arg(cls, cells);
}

// Serves fixed-price listings, apart from a single piece sold at a best offer. One line is written
// per sale, with nine cells whose order is fixed by the store_table numbers in historyRows.
void renderPurchases(Call& call, const SimItem& item, const ItemView& v)
{
    const World& w = call.world;
    QString page = pageTop(QStringLiteral("eBay Purchase History for %1 (item %2)").arg(item.title, item.itemnumber));
    // The pieces left are outside the table, and so outside the part store_trimbuyers.
    page += QStringLiteral("<h2>Purchase History</h2>\n<p>Item number: %1</p>\n<p>Quantity left: %2</p>\n")
                .arg(item.itemnumber, leafText(QStringLiteral("quantityleft"), countText(v.left)));
    QString table = QStringLiteral(
        "<TABLE>\n<TR><TH>User ID</TH><TH>E-mail</TH><TH>Price</TH><TH>Quantity</TH><TH>Date of Purchase</TH>"
        "<TH>Transaction</TH><TH>PayPal</TH><TH>Feedback</TH><TH>ZIP</TH></TR>\n");
    // A copy of its own, because the next step may reverse it in place.
    std::vector<SimSale> sales = w.salesOf(item);
    if (w.purchasesNewestFirst)
        std::reverse(sales.begin(), sales.end());
    // The extra cells of a sale are empty and go on at the right end, after the ZIP, so columns 1
    // to 9 keep their numbers whatever extraCells says.
    for (const SimSale& sale : sales) {
        const SimCheckout* c = w.checkout(sale.itemnumber, sale.buyer);
        // A payment counts once the world's clock has reached paidAt. A later date, another method
        // or no checkout record leaves the PayPal cell empty unless the sale brings an ID of its
        // own.
        const bool paidByPayPal =
            c && c->paidAt.isValid() && c->paidAt <= w.now() && c->method == QLatin1String("PayPal");
        // A record without an ID gets one from paypalTransidFor, by item number and buyer. The
        // checkout page falls back in the same way, so the two pages agree for such a record.
        QString paypal =
            paidByPayPal ? (c->paypalTransid.isEmpty() ? paypalTransidFor(c->itemnumber, c->buyer) : c->paypalTransid)
                         : QString();
        // An ID on the sale itself replaces the one from the checkout and is shown even when no
        // payment is on record. The checkout is looked up by item and buyer, so this lets two
        // purchases by one buyer differ.
        if (!sale.paypalTransid.isEmpty())
            paypal = sale.paypalTransid;
        // Each purchase at its own price (a best offer below the listing's) and to its own ZIP.
        table += tableLine(
            QStringLiteral("sale"),
            cell(leafText(QStringLiteral("store_userid"), sale.buyer))
                + cell(leafText(QStringLiteral("store_email"), emailOf(w, sale.buyer)))
                + cell(leafText(QStringLiteral("store_bid"), w.price(sale.priceCents))
                       + (sale.bestOffer ? QStringLiteral(" (Best Offer)") : QString()))
                + cell(leafText(QStringLiteral("store_quantity"), countText(sale.quantity)))
                + cell(leafText(QStringLiteral("store_purchasedate"), w.timeShown(sale.at)))
                + cell(leafText(QStringLiteral("store_transid"), sale.transid))
                + cell(leafText(QStringLiteral("store_paypalid"), paypal))
                + cell(leafText(QStringLiteral("store_ratingnew"), countText(feedbackOf(w, sale.buyer))))
                + cell(leafText(QStringLiteral("store_zip"), sale.zip)) + cell(QString()).repeated(sale.extraCells));
    }
    table += QStringLiteral("</TABLE>\n");
    // The part takes in the whole table, header line included; the header has no "sale" class and
    // so is not taken for a purchase.
    page += partText(QStringLiteral("store_trimbuyers"), table);
    call.html(page + QLatin1String(kPageEnd));
}

// A piece sold at a best offer: eBay shows the offers made in place of a purchase table; the buyer
// and the price are on the item page.
void renderOffers(Call& call, const SimItem& item, const SimSale& sale)
{
    // The caller has made sure that this is a one-piece listing sold at a best offer, so no
    // further check is made here.
    const World& w = call.world;
    QString page = pageTop(QStringLiteral("eBay Offer History for %1 (item %2)").arg(item.title, item.itemnumber));
    // The heading is a placeholder that names the "offer history" row of historyRows. The quantity
    // left is a plain 0 because the one piece is gone.
    page += QStringLiteral("<h2>{offer history:1}</h2>\n<p>Item number: %1</p>\n<p>Quantity left: %2</p>\n")
                .arg(item.itemnumber, leafText(QStringLiteral("quantityleft"), countText(0)));
    page += QStringLiteral("<table>\n<tr><th>Buyer</th><th>Offer</th><th>Quantity</th><th>Date of Offer</th>"
                           "<th>Status</th></tr>\n");
    // This line has neither the "sale" class nor store markers, so a reader looking for purchases
    // finds none and has to take buyer and price from the item page or the seller's list.
    page += QStringLiteral("<tr><td>%1</td><td>%2</td><td>%3</td><td>%4</td><td>Accepted</td></tr>\n")
                .arg(isHidden(w, sale.buyer) ? QStringLiteral("Private") : memberText(w, sale.buyer),
                     w.price(sale.priceCents), countText(sale.quantity), w.timeShown(sale.at));
    page += QStringLiteral("</table>\n");
    // The link is left out for a hidden buyer, whose address must not show here, and for one
    // without a known address, where it would point nowhere.
    if (!isHidden(w, sale.buyer) && !emailOf(w, sale.buyer).isEmpty())
        page += QStringLiteral("<p><a href=\"mailto:%1\">Contact the buyer</a></p>\n").arg(emailOf(w, sale.buyer).toHtmlEscaped());
    call.html(page + QLatin1String(kPageEnd));
}

// The ZIP the winners table shows for a winner: that of the winner's sale (the table's own, its
// checkout's address, or the winner's own); a winner without a piece shows the table's own or the
// winner's.
QString zipOfWinner(const World& w, const SimItem& item, const SimLotWinner& winner)
{
    // IDs are compared without regard to case, as a bid and a sale may write the same member
    // differently. The first matching sale decides, even if its ZIP is empty.
    for (const SimSale& sale : w.salesOf(item))
        if (sale.buyer.compare(winner.bidder, Qt::CaseInsensitive) == 0)
            return sale.zip;
    // A ZIP set on the table entry counts even when it is empty, which allows a winner with a
    // blank ZIP; an unset one goes on to the member's record.
    if (winner.zip)
        return *winner.zip;
    const SimBuyer* b = w.buyer(winner.bidder);
    return b ? b->zip : QString();
}

// Writes two tables: the winners, then the bids taken back. They are kept in separate parts so
// that a withdrawn bid is not read as a win.
void renderLotWinners(Call& call, const SimItem& item)
{
    const World& w = call.world;
    QString page = pageTop(QStringLiteral("eBay Bid History for %1 (item %2)").arg(item.title, item.itemnumber));
    page += QStringLiteral("<h2>Winning Bidders</h2>\n<p>Item number: %1</p>\n").arg(item.itemnumber);
    QString table =
        QStringLiteral("<TABLE>\n<TR><TH>User ID</TH><TH>E-mail</TH><TH>Quantity won</TH><TH>Transaction</TH>"
                       "<TH>Feedback</TH><TH>ZIP</TH></TR>\n");
    // The list may hold bidders who won nothing. They keep their line with quantity 0 and an empty
    // transaction cell, so the columns still match the dutch_table numbers; extra cells again go
    // at the right end.
    for (const SimLotWinner& winner : w.winnersShown(item)) {
        table += tableLine(
            QStringLiteral("winner"),
            cell(leafText(QStringLiteral("dutch_userid"), winner.bidder))
                + cell(leafText(QStringLiteral("dutch_email"), emailOf(w, winner.bidder)))
                + cell(leafText(QStringLiteral("dutch_qty"), countText(winner.won)))
                + cell(leafText(QStringLiteral("store_transid"), winner.won > 0 ? winner.transid : QString()))
                + cell(leafText(QStringLiteral("dutch_rating"), countText(feedbackOf(w, winner.bidder))))
                + cell(leafText(QStringLiteral("dutch_zip"), zipOfWinner(w, item, winner)))
                + cell(QString()).repeated(winner.extraCells));
    }
    table += QStringLiteral("</TABLE>\n");
    page += partText(QStringLiteral("trimdutch"), table);
    // Bids taken back, under the table as eBay lists them: only when there are any.
    QString withdrawn;
    // Goes through the bids made and keeps those with a withdrawal. A member who took back two
    // bids gets two lines.
    for (const SimBid& bid : w.view(item).madeBids) {
        if (bid.withdrawal == Withdrawal::None)
            continue;
        // Written without tableLine: these lines have the class "retraction" and no row comments,
        // so the winner pattern does not match them.
        withdrawn += QStringLiteral("<TR class=\"retraction\">") + cell(leafText(QStringLiteral("dutch_retracted"), bid.bidder))
                     + cell(w.timeShown(bid.at))
                     + cell(bid.withdrawal == Withdrawal::Retracted ? QStringLiteral("Retracted by the bidder")
                                                                    : QStringLiteral("Cancelled by the seller"))
                     + QStringLiteral("</TR>\n");
    }
    // With nothing taken back, both the heading and the dutch_retractions part are missing, rather
    // than present and empty.
    if (!withdrawn.isEmpty()) {
        page += QStringLiteral("<h3>Bid Retractions and Cancellations</h3>\n")
                + partText(QStringLiteral("dutch_retractions"),
                           QStringLiteral("<TABLE>\n<TR><TH>User ID</TH><TH>Date</TH><TH>Explanation</TH></TR>\n")
                               + withdrawn + QStringLiteral("</TABLE>\n"));
    }
    call.html(page + QLatin1String(kPageEnd));
}

// Covers three layouts served under one path: purchases, offers and the winners of a lot. The
// column numbers count from 1 and follow the order of the cell calls in renderPurchases and
// renderLotWinners; a cell put in the middle shifts every number after it.
std::vector<VarsRow> historyRows()
{
    const QString storeSample = QStringLiteral("/bids?item=%1").arg(QLatin1String(kStoreItem));
    const QString lotSample = QStringLiteral("/bids?item=%1").arg(QLatin1String(kLotItem));
    // Uses a placeholder instead of a fixed item number, since the sample has to be a lot with at
    // least one bid taken back.
    const QString withdrawnSample = QStringLiteral("/bids?item=[WITHDRAWNLOT]");
    // Turns a column number into the text value a row holds, so cellNumber("store_table_zip", 9)
    // gives a row with the value "9".
    const auto cellNumber = [](const char* key, int n) {
        return VarsRow::value(QLatin1String(key), {QString::number(n)});
    };
    // The store_transid leaf stands for both tables: the winners table writes the same marker in
    // its fourth cell. The store and dutch patterns differ in the row class alone.
    std::vector<VarsRow> rows = {
        leaf(QStringLiteral("quantityleft"), storeSample),
        part(QStringLiteral("store_trimbuyers"), storeSample),
        // The page of a store item that shows offers in place of a purchase table; this site has none.
        VarsRow::value(QStringLiteral("offer history"), {QStringLiteral("Offer History")}),
        withSample(VarsRow::markerGroup(QStringLiteral("store_parsetable"), QStringLiteral("<TR class=\"sale\">"),
                                        QStringLiteral("</TR>"), QStringLiteral("<!--row-->"),
                                        QStringLiteral("<!--/row-->")),
                   storeSample),
        VarsRow::value(QStringLiteral("store_parsetr"), {QStringLiteral("<TD"), QStringLiteral("/TD>")}),
        // A buyer's row of the purchase table, for the PayPal address of one buyer's purchase.
        withSample(VarsRow::markerGroup(QStringLiteral("store_parseitem"), QStringLiteral("<TR class=\"sale\">"),
                                        QStringLiteral("</TR>"), QStringLiteral("<!--row-->"),
                                        QStringLiteral("<!--/row-->")),
                   storeSample),
        cellNumber("store_table_userid", 1),
        cellNumber("store_table_email", 2),
        cellNumber("store_table_bid", 3),
        cellNumber("store_table_qty", 4),
        cellNumber("store_table_pdate", 5),
        // The transaction id; the table has no second cell that may hold it (the PayPal id is no
        // transaction: the checkout finds no sale under it).
        cellNumber("store_table_transid", 6),
        cellNumber("store_table_paypalid", 7),
        cellNumber("store_table_rating", 8),
        cellNumber("store_table_zip", 9),
        leaf(QStringLiteral("store_userid"), storeSample),
        leaf(QStringLiteral("store_email"), storeSample),
        leaf(QStringLiteral("store_bid"), storeSample),
        leaf(QStringLiteral("store_quantity"), storeSample),
        leaf(QStringLiteral("store_purchasedate"), storeSample),
        leaf(QStringLiteral("store_transid"), storeSample),
        leaf(QStringLiteral("store_paypalid"), storeSample),
        leaf(QStringLiteral("store_ratingnew"), storeSample),
        leaf(QStringLiteral("store_zip"), storeSample),
        part(QStringLiteral("trimdutch"), lotSample),
        withSample(VarsRow::markerGroup(QStringLiteral("dutch_parsetable"), QStringLiteral("<TR class=\"winner\">"),
                                        QStringLiteral("</TR>"), QStringLiteral("<!--row-->"),
                                        QStringLiteral("<!--/row-->")),
                   lotSample),
        VarsRow::value(QStringLiteral("dutch_parsetr"), {QStringLiteral("<TD"), QStringLiteral("/TD>")}),
        cellNumber("dutch_table_userid", 1),
        cellNumber("dutch_table_email", 2),
        cellNumber("dutch_table_qty", 3),
        cellNumber("dutch_table_transid", 4),
        cellNumber("dutch_table_rating", 5),
        cellNumber("dutch_table_zip", 6),
        leaf(QStringLiteral("dutch_userid"), lotSample),
        leaf(QStringLiteral("dutch_email"), lotSample),
        leaf(QStringLiteral("dutch_qty"), lotSample),
        leaf(QStringLiteral("dutch_rating"), lotSample),
        leaf(QStringLiteral("dutch_zip"), lotSample),
        // The bids of a lot taken back, and each one's member.
        part(QStringLiteral("dutch_retractions"), withdrawnSample),
        leaf(QStringLiteral("dutch_retracted"), withdrawnSample),
    };
    return rows;
}

// ---- the seller's list ----

QString sellerRow(const World& w, const SimItem& item)
{
    // Builds one line of ten data cells plus a link. Cells that do not apply are left empty, not
    // dropped, because sellerListRows finds the values by position.
    const ItemView v = w.view(item);
    const bool auction = item.format == ListingFormat::Auction;
    const bool lot = isLot(item);
    QString bid;
    QString bidder;
    // Every listing shows a price: a fixed price, the current bid, or the starting price of an auction
    // nobody has bid on (a multi-quantity one too).
    // A piece sold at a best offer shows its buyer and the price agreed, as a won auction shows its
    // winner and the winning bid: its offer history has no purchase table to read them from.
    const std::optional<SimSale> sold = singleSale(w, item, v);
    // Tests the optional before reading it; for an auction, an unsold item or several pieces it is
    // empty and this is false.
    const bool byOffer = sold && sold->bestOffer;
    // The best offer has to be tested first, since such an item is also a fixed-price one: listed
    // at 5000 cents and sold at 4200, it must show 4200.
    if (byOffer)
        bid = w.price(sold->priceCents);
    else if (!auction)
        bid = w.price(item.priceCents);
    else
        bid = w.price(v.currentCents);
    // Left empty for a lot, an auction without bids and an ordinary fixed-price purchase; the
    // bidder and e-mail cells are then empty too. Buyers of ordinary purchases are read from the
    // purchase history.
    QString buyer;
    if (auction && !lot && v.bids > 0)
        buyer = v.highbidder;
    else if (byOffer)
        buyer = sold->buyer;
    if (!buyer.isEmpty()) {
        // The hidden case writes no rating, and the e-mail below is held back as well, so the line
        // gives nothing away beyond the fact that there is a bidder.
        if (isHidden(w, buyer)) {
            // The list shows a hidden bidder as "Private" with the tag eBay sets inside the word.
            bidder = QStringLiteral("{sell_userid:1}Pr{sell_userid:3}ivate{sell_userid:4}{sell_userid:2}");
        } else {
            // ID and rating share one cell, which is why sell_table_userid and sell_table_rating
            // both say 5.
            bidder = leafText(QStringLiteral("sell_userid"), buyer)
                     + QStringLiteral(" (%1)").arg(leafText(QStringLiteral("sell_rating"), countText(feedbackOf(w, buyer))));
        }
    }
    // New means started less than 172800 seconds ago: at 47 hours the note is there, at exactly 48
    // it is gone. A listing without a valid start is not marked.
    const bool newListing = item.startsAt.isValid() && item.startsAt.secsTo(w.now()) < 2 * 86400;
    // The note becomes part of the marked title, so a reader has to cut it off; sell_desc_trim
    // holds its words in capitals.
    const QString title = item.title + (newListing ? QStringLiteral(" New listing!") : QString());
    QString email;
    if (!buyer.isEmpty() && !isHidden(w, buyer))
        email = leafText(QStringLiteral("sell_email"), emailOf(w, buyer));
    const QDateTime end = v.endedAt.isValid() ? v.endedAt : item.endsAt;
    // The empty cell after the bidder is the sixth column and keeps the e-mail at 7. The "(*)"
    // behind the date marks an ended listing, so sell_table_ended is 10 like the date. The link
    // comes after the row-end comment named by sellerlist_trim. Only the last literal goes through
    // arg, so percent signs in a title are not touched.
    return QStringLiteral("<TR class=\"listing\">") + cell(leafText(QStringLiteral("sell_itemnumber"), item.itemnumber))
           + cell(leafText(QStringLiteral("sell_description"), title)) + cell(leafText(QStringLiteral("sell_bid"), bid))
           + cell(
               leafText(QStringLiteral("sell_startingbid"), w.price(auction ? item.startingbidCents : item.priceCents)))
           + cell(bidder) + cell(QString()) + cell(email)
           + cell(lot ? leafText(QStringLiteral("sell_dutchbids"), countText(v.bids)) : QString())
           + cell(auction ? QString() : leafText(QStringLiteral("sell_isstore"), QStringLiteral("Store")))
           + cell(leafText(QStringLiteral("sell_enddate"), w.timeShown(end))
                  + (running(v) ? QString() : QStringLiteral(" (*)")))
           + QStringLiteral("<!--row end--><TD><a href=\"%1?item=%2\">View</a></TD></TR>\n")
                 .arg(QLatin1String(kItemPath), item.itemnumber);
}

// Shows the listings of the world's own seller; the user in the address is not read. Items are
// sorted into listed and watched first, since the count above the table needs the full number
// before any line is written.
void renderSellerList(Call& call)
{
    const World& w = call.world;
    QString page = pageTop(QStringLiteral("My eBay: All Selling"));
    // The ID is percent-encoded because it stands in a query string, where a character such as an
    // ampersand would begin another parameter.
    page += QStringLiteral("<A href=\"%1?ViewFeedback&amp;userid=%2\">Feedback</A>\n")
                .arg(QLatin1String(kItemPath), QString::fromUtf8(QUrl::toPercentEncoding(w.sellerid)));
    // The score sits in parentheses inside an element of class "score"; the page_rating row uses
    // exactly these surroundings to find the number.
    page +=
        partText(QStringLiteral("getrating"),
                 QStringLiteral("%1 <U class=\"score\">(%2)</U>").arg(w.sellerid, countText(w.sellerFeedback)));
    // The list pages: "period" days of listings (a listing that ended before them is left out),
    // "rows" to a page, page "page". Without them (or with values eBay would not take) the whole list
    // on one page.
    bool periodOk = false;
    // A missing or unreadable number leaves periodOk false. Together with the test for a positive
    // value below, this turns the filter off.
    const int period = call.param("period").toInt(&periodOk);
    bool rowsOk = false;
    int rows = call.param("rows").toInt(&rowsOk);
    // From here on, 0 rows means no paging. 200 is still taken, while 201 puts the whole list on
    // one page instead of being cut down to 200.
    if (!rowsOk || rows < 1 || rows > 200)
        rows = 0;
    bool pageOk = false;
    int pageNumber = call.param("page").toInt(&pageOk);
    if (!pageOk || pageNumber < 1)
        pageNumber = 1;
    // Both lists point into w.items and own nothing, so the world's items must stay put until the
    // page is built.
    std::vector<const SimItem*> listed;
    std::vector<const SimItem*> watched;
    for (const SimItem& item : w.items) {
        // Items that have not started are left out of both tables and out of the count.
        if (item.startsAt.isValid() && item.startsAt > w.now())
            continue;
        // Sorted out before the period test, so a watched item stays on the page however long ago
        // it ended.
        if (!w.owns(item)) {
            watched.push_back(&item);
            continue;
        }
        if (periodOk && period > 0) {
            const ItemView v = w.view(item);
            const QDateTime end = v.endedAt.isValid() ? v.endedAt : item.endsAt;
            // The 64-bit product matters: 30000 days are 2592000000 seconds, more than a 32-bit
            // int holds. An item that ended exactly the given number of days ago stays, and one
            // still to end gives a negative distance and stays too.
            if (end.isValid() && end.secsTo(w.now()) > qint64(period) * 86400)
                continue;
        }
        listed.push_back(&item);
    }
    // Counts the listings on all pages, after the period filter, without the watched items. The
    // number must stay close after "found:" and just before the placeholder, because the
    // sellerlist_pagecount row looks for it between the two.
    page += QStringLiteral("<DIV class=\"count\">Items found: %1 {sellerlist_pagecount:1}</DIV>\n")
                .arg(countText(static_cast<std::int64_t>(listed.size())));
    page += QStringLiteral(
        "<TABLE>\n<TR><TH>Item</TH><TH>Title</TH><TH>Price</TH><TH>Start</TH><TH>High Bidder</TH><TH></TH>"
        "<TH>E-mail</TH><TH>Bids</TH><TH>Store</TH><TH>End Date</TH></TR>\n");
    // With 50 rows, page 3 starts at index 100; of 120 listings the end is the smaller of 120 and
    // 150, so 20 lines are written. Page 4 starts at 150, past the end, and gives an empty table.
    // The factors are widened before they are multiplied.
    const size_t first = rows > 0 ? size_t(pageNumber - 1) * size_t(rows) : 0;
    const size_t last = rows > 0 ? std::min(listed.size(), first + size_t(rows)) : listed.size();
    for (size_t i = first; i < last; ++i)
        page += sellerRow(w, *listed[i]);
    page += QStringLiteral("</TABLE>\n");
    // Other members' items the seller watches stand on every page of the list, in a table of their
    // own: the same cells, another row class, the seller named.
    if (!watched.empty()) {
        page += QStringLiteral("<h3>Items I'm Watching</h3>\n<TABLE>\n<TR><TH>Item</TH><TH>Title</TH><TH>Price</TH>"
                               "<TH>Seller</TH><TH>End Date</TH></TR>\n");
        // These lines have the class "watching" and no markers, so the sellerlist_getdata pattern,
        // which asks for "listing", passes them over.
        for (const SimItem* item : watched) {
            const ItemView v = w.view(*item);
            const QDateTime end = v.endedAt.isValid() ? v.endedAt : item->endsAt;
            page += QStringLiteral("<TR class=\"watching\">") + cell(item->itemnumber) + cell(item->title.toHtmlEscaped())
                    + cell(w.price(v.currentCents)) + cell(memberText(w, item->seller))
                    + cell(w.timeShown(end) + (running(v) ? QString() : QStringLiteral(" (*)")))
                    + QStringLiteral("<TD><a href=\"%1?item=%2\">View</a></TD></TR>\n")
                          .arg(QLatin1String(kItemPath), item->itemnumber);
        }
        page += QStringLiteral("</TABLE>\n");
    }
    call.html(page + QLatin1String(kPageEnd));
}

// Ties the values to the layout of sellerRow. The address passes period, rows and page under the
// names renderSellerList reads, and its column numbers count from 1 like those of the histories.
std::vector<VarsRow> sellerListRows()
{
    const auto cellNumber = [](const char* key, int n) {
        return VarsRow::value(QLatin1String(key), {QString::number(n)});
    };
    return {
        VarsRow::address(QStringLiteral("sellerlist_url_chunks"),
                         {QStringLiteral("{EBAY}%1?user=[USERID]&period=[PERIOD]&rows=[ROWS]&page=[PAGE]")
                              .arg(QLatin1String(kSellerListPath))},
                         {{1, false}}),
        VarsRow::value(QStringLiteral("sellerlist_getdata"),
                       {QStringLiteral("<TR class=\"listing\">"), QStringLiteral("</TR>")}),
        // The count stands in the 30 characters before column 1, after column 2.
        VarsRow::value(QStringLiteral("sellerlist_pagecount"), {QStringLiteral("<!--count-->"), QStringLiteral("found:")}),
        VarsRow::value(QStringLiteral("sellerlist_trim"), {QStringLiteral("<!--row end-->")}),
        VarsRow::value(QStringLiteral("sell_desc_trim"), {QStringLiteral("NEW LISTING!")}),
        cellNumber("sell_table_itemnumber", 1), cellNumber("sell_table_description", 2),
        cellNumber("sell_table_bid", 3), cellNumber("sell_table_startingbid", 4), cellNumber("sell_table_userid", 5),
        // The bidder's rating stands beside the bidder in the same cell.
        cellNumber("sell_table_rating", 5), cellNumber("sell_table_email", 7), cellNumber("sell_table_dutchbids", 8),
        cellNumber("sell_table_isstore", 9), cellNumber("sell_table_enddate", 10), cellNumber("sell_table_ended", 10),
        leaf(QStringLiteral("sell_itemnumber")), leaf(QStringLiteral("sell_description")),
        leaf(QStringLiteral("sell_bid")), leaf(QStringLiteral("sell_startingbid")), leaf(QStringLiteral("sell_userid")),
        leaf(QStringLiteral("sell_rating")), leaf(QStringLiteral("sell_email")), leaf(QStringLiteral("sell_dutchbids")),
        leaf(QStringLiteral("sell_isstore")), leaf(QStringLiteral("sell_enddate")), part(QStringLiteral("getrating")),
        VarsRow::markerGroup(QStringLiteral("page_rating"), QStringLiteral("<U class=\"score\">"),
                             QStringLiteral("</U>"), QStringLiteral("("), QStringLiteral(")"))};
}

// ---- a hidden bidder's e-mail ----

void renderPrivateEmail(Call& call)
{
    // Gives out the address of a member who has bid on the item, hidden or not; for anyone else it
    // says so and shows no address.
    const SimItem* item = requestedItem(call);
    if (!item)
        return;
    const World& w = call.world;
    const QString userid = call.param("user").trimmed();
    QString page = pageTop(QStringLiteral("Contact a bidder (item %1)").arg(item->itemnumber));
    // The comparison ignores case, so the ID may be typed in other letters than the bid has. A
    // member with no bid on this item is refused even if the world knows the address.
    const bool bidOnIt = std::any_of(item->bidHistory.begin(), item->bidHistory.end(), [&](const SimBid& b) {
        return b.bidder.compare(userid, Qt::CaseInsensitive) == 0;
    });
    if (bidOnIt)
        page += QStringLiteral("<p>The e-mail address of the bidder on item %1: %2</p>\n")
                    .arg(item->itemnumber, leafText(QStringLiteral("email_private"), emailOf(w, userid)));
    else
        page += QStringLiteral("<p>%1 has not bid on item %2.</p>\n").arg(userid.toHtmlEscaped(), item->itemnumber);
    call.html(page + QLatin1String(kPageEnd));
}

// ---- the checkout details of a sale ----

// The address as eBay writes it: upper case (now and then as the buyer typed it), a line-break tag
// after every line, two to four lines (the name, the street's lines if any, the city's line) and the
// country; a US address ends in "USA".
QString shipToText(const SimAddress& a, bool asTyped)
{
    // eBay has no address of a member who never gave one.
    if (!a.known())
        return QStringLiteral("Ship to: Address not available");
    // The lines are collected as plain text first and changed to page form in one place at the
    // end. Empty street lines are skipped, so no blank line appears in the middle.
    QStringList lines{a.name};
    for (const QString& street : {a.street, a.street2})
        if (!street.isEmpty())
            lines.append(street);
    // Joined with single spaces from the parts that exist: Austin, TX and 78701 give "Austin TX
    // 78701", and without a state "Austin 78701".
    QStringList city;
    for (const QString& part : {a.city, a.state, a.zip})
        if (!part.isEmpty())
            city.append(part);
    // Lines the buyer typed take the place of the city line. If there are none, the append below
    // adds nothing.
    if (a.typedLines.isEmpty())
        lines.append(city.join(QLatin1Char(' ')));
    lines.append(a.typedLines);
    const bool us = a.country == QLatin1String("United States");
    lines.append(us ? QStringLiteral("USA") : a.country);
    QStringList written;
    // Upper case has to come before the escaping. The other way round it would also change the
    // letters of the entities that escaping puts in, such as the one for an ampersand.
    for (const QString& line : lines)
        written.append((asTyped ? line : line.toUpper()).toHtmlEscaped());
    // The words in front are the value of the cleanaddress row, by which a reader can strip them,
    // so the two must stay alike.
    return QStringLiteral("Ship to: ") + written.join(QStringLiteral("<BR>"));
}

// The sale a checkout address names. An item of one piece sells once, so its item number alone
// (no transaction, or an auction's "0") names its sale; a purchase of an item of several pieces is
// found by its own transaction only, and one listed without a transaction by none, unless eBay
// finds the item's one sale by its number alone.
const SimSale* saleOf(const std::vector<SimSale>& sales, const SimItem& item, const QString& transid)
{
    // The result points into the vector passed in, so the caller has to keep that vector for as
    // long as it uses the sale.
    const SimSale* only = nullptr;
    int count = 0;
    // The vector covers all items, hence the test of the item number. An exact transaction match
    // ends the search at once, whatever the quantity.
    for (const SimSale& s : sales) {
        if (s.itemnumber != item.itemnumber)
            continue;
        ++count;
        only = &s;
        if (!transid.isEmpty() && s.transid == transid)
            return &s;
    }
    const bool byItem = transid.isEmpty() || transid == QLatin1String("0");
    // The remembered sale is used only if it was the single one. One sale out of a listing of 5,
    // asked for with transaction 0, gives null unless checkoutByItem is set; with two sales it
    // gives null in either case.
    return byItem && count == 1 && (item.quantity == 1 || item.checkoutByItem) ? only : nullptr;
}

// The record eBay keeps of an auction that sold to nobody, when one stands on its checkout list
// (addressed as an auction's one sale is, by its item number).
const SimCheckout* unsoldRecord(const World& w, const SimItem& item, const QString& transid)
{
    // Accepts the same addresses as a one-piece auction's sale: no transaction or 0. Any other
    // transaction number, a fixed-price item or a lot has no such record.
    if (item.format != ListingFormat::Auction || item.quantity != 1 || (!transid.isEmpty() && transid != QLatin1String("0")))
        return nullptr;
    for (const SimCheckout& c : w.checkouts)
        if (c.itemnumber == item.itemnumber)
            return &c;
    return nullptr;
}

// Ends in one of three ways: no sale and no record, a sale whose buyer has not gone through
// checkout, or the full details. Sale and record can each be missing alone, so the later lines
// test which of them is there.
void renderCheckout(Call& call)
{
    const SimItem* item = requestedItem(call);
    if (!item)
        return;
    const World& w = call.world;
    // Kept in a local for the whole function because sale points into it.
    const std::vector<SimSale> sales = w.sales();
    const QString transid = call.param("transid").trimmed();
    const SimSale* sale = saleOf(sales, *item, transid);
    QString page = pageTop(QStringLiteral("Checkout details (item %1)").arg(item->itemnumber));
    // With a sale the record is that of its buyer and may be null. The unsold record is looked for
    // only when there is no sale.
    const SimCheckout* c = sale ? w.checkout(sale->itemnumber, sale->buyer) : unsoldRecord(w, *item, transid);
    // After this return at least one of sale and c is set; the expressions below that fall back
    // from one to the other depend on it.
    if (!sale && !c) {
        page += QStringLiteral("<p>There is no sale of item %1 under this transaction.</p>\n").arg(item->itemnumber);
        call.html(page + QLatin1String(kPageEnd));
        return;
    }
    // A record can exist just to say that there was no checkout. This page has the "Checkout
    // Details" heading as well, unlike the one for an unknown sale, whose title writes "details"
    // with a small d.
    if (c && !c->record) {
        page += QStringLiteral("<h2>Checkout Details</h2>\n<p>There is no checkout record for this sale: the buyer has "
                               "not gone through checkout, so no shipping, insurance or tax was chosen.</p>\n");
        call.html(page + QLatin1String(kPageEnd));
        return;
    }
    // The buyer as the sale writes the ID, unless the record names someone else (or writes the ID
    // in letters of its own).
    const QString buyer = c && !c->buyerShown.isEmpty() ? c->buyerShown : sale ? sale->buyer : c->buyer;
    SimAddress to;
    // A sale's address comes from the world. Without a sale c cannot be null here, and its own
    // address goes before the one in the member's record.
    if (sale) {
        to = w.shipTo(*sale);
    } else if (c->shipTo) {
        to = *c->shipTo;
    } else if (const SimBuyer* b = w.buyer(c->buyer)) {
        to = b->address();
    }
    // Until the world's clock reaches completedAt, the page shows the item's own shipping with
    // insurance and tax at 0. With 500 cents on the item and 750 in the record, it changes from
    // 500 to 750 at that moment.
    const bool done = c && c->completedAt.isValid() && c->completedAt <= w.now();
    // Builds on done, so c is known to be set, and a payment does not show before the checkout is
    // complete.
    const bool paidByPayPal =
        done && c->paidAt.isValid() && c->paidAt <= w.now() && c->method == QLatin1String("PayPal");
    page += QStringLiteral("<h2>Checkout Details</h2>\n<table>\n");
    page += tableRow(QStringLiteral("Item number:"), item->itemnumber);
    page += tableRow(QStringLiteral("Buyer:"), leafText(QStringLiteral("store_additional_buyer"), buyer));
    page += tableRow(QStringLiteral("Shipping:"), leafText(QStringLiteral("store_additional_shipping"),
                                                           w.price(done ? c->shippingCents : item->shippingCents)));
    page += tableRow(QStringLiteral("Insurance:"),
                     leafText(QStringLiteral("store_additional_insurance"), w.price(done ? c->insuranceCents : 0)));
    page += tableRow(QStringLiteral("Sales tax:"),
                     leafText(QStringLiteral("store_additional_tax"), w.price(done ? c->taxCents : 0)));
    // Without a PayPal payment the row and its paypaltransid marker are missing altogether.
    if (paidByPayPal) {
        page += tableRow(QStringLiteral("PayPal transaction:"),
                         leafText(QStringLiteral("paypaltransid"), c->paypalTransid.isEmpty()
                                                                       ? paypalTransidFor(c->itemnumber, c->buyer)
                                                                       : c->paypalTransid));
    }
    // Looks up the ID in the record or sale, not the one displayed, since buyerShown may name
    // someone else. For a member the world does not know, the ZIP and address rows are left out.
    if (w.buyer(c ? c->buyer : sale->buyer)) {
        // A page of the buyer alone writes the buyer's name where the address would be.
        const bool buyerOnly = c && c->buyerOnly;
        page += tableRow(QStringLiteral("ZIP code:"),
                         leafText(QStringLiteral("store_additional_zip"), buyerOnly ? QString() : to.zip));
        // The marks are written out here and the text goes in as it stands, because shipToText has
        // already escaped its lines and put break tags between them. A page of the buyer alone has
        // just the name, in capitals, and an empty ZIP.
        page += tableRow(QStringLiteral("Address:"),
                         QStringLiteral("{store_additional_address:1}{store_additional_address:3}%1"
                                        "{store_additional_address:4}{store_additional_address:2}")
                             .arg(buyerOnly ? QStringLiteral("Ship to: ") + to.name.toUpper().toHtmlEscaped()
                                            : shipToText(to, c && c->asTyped)));
    }
    page += QStringLiteral("</table>\n");
    call.html(page + QLatin1String(kPageEnd));
}

// One sample serves these leaves. For paypaltransid to be on it, the sold auction's checkout must
// be complete and paid by PayPal, since renderCheckout omits that row otherwise.
std::vector<VarsRow> checkoutRows()
{
    const QString sample = QStringLiteral("/checkout?item=%1&transid=0").arg(QLatin1String(kSoldAuctionItem));
    return {VarsRow::address(
                QStringLiteral("store_additional_url"),
                {QStringLiteral("{EBAY}%1?item=[ITEMNUMBER]&transid=[TRANSID]").arg(QLatin1String(kCheckoutPath)),
                 QStringLiteral("Checkout Details"), QStringLiteral("action=\"/signin\"")},
                {{1, false}}),
            VarsRow::value(QStringLiteral("cleanaddress"), {QStringLiteral("Ship to: ")}),
            VarsRow::value(QStringLiteral("store_additional_cleanaddress"), {QStringLiteral("Address not available")}),
            leaf(QStringLiteral("store_additional_buyer"), sample),
            leaf(QStringLiteral("store_additional_shipping"), sample),
            leaf(QStringLiteral("store_additional_insurance"), sample),
            leaf(QStringLiteral("store_additional_tax"), sample),
            leaf(QStringLiteral("paypaltransid"), sample),
            leaf(QStringLiteral("store_additional_zip"), sample),
            leaf(QStringLiteral("store_additional_address"), sample)};
}

} // namespace ebayitempages_detail

// The history of an ordinary one-piece auction is drawn by the function passed in. The route keeps
// a copy, so the caller's object may go away, but it must hold a callable: calling an empty
// std::function throws.
void addEbayItemPages(SiteRouter& router, const std::function<void(Call&)>& auctionHistory)
{
    using namespace ebayitempages_detail;
    router.add({.path = QLatin1String(kItemPath),
                .sample = QStringLiteral("/itm?item=[ITEMNUMBER]"),
                .rows = itemRows(),
                .render = renderItem});
    // The item page as the address line opens a typed item number.
    router.add({.path = QLatin1String(kViewItemPath),
                .sample = QStringLiteral("/ws/eBayISAPI.dll?ViewItem&item=[ITEMNUMBER]"),
                .render = [](Call& call) {
                    // ViewItem is a bare word in the query, so its presence is tested, not its
                    // value. Other requests to this path get a 404.
                    if (!call.hasParam("ViewItem")) {
                        call.fail(404, QStringLiteral("Not Found"));
                        return;
                    }
                    renderItem(call);
                }});
    // One path serves four kinds of history, and the render function picks the one that fits the
    // item's format, quantity and sale.
    router.add({.path = QLatin1String(kBidsPath),
                .sample = QStringLiteral("/bids?item=[ITEMNUMBER]"),
                .rows = historyRows(),
                .render = [auctionHistory](Call& call) {
                    // Looked up here so that an unknown item is answered before one of the
                    // histories is chosen.
                    const SimItem* item = requestedItem(call);
                    if (!item)
                        return;
                    const ItemView v = call.world.view(*item);
                    // The order matters: a piece sold at a best offer is also a fixed-price item
                    // and would otherwise get the purchase table. The same piece bought outright
                    // goes on to renderPurchases, a lot to the winners table, and what remains is
                    // an auction of one piece.
                    if (const auto sold = singleSale(call.world, *item, v); sold && sold->bestOffer)
                        renderOffers(call, *item, *sold);
                    else if (item->format != ListingFormat::Auction)
                        renderPurchases(call, *item, v);
                    else if (isLot(*item))
                        renderLotWinners(call, *item);
                    else
                        auctionHistory(call);
                }});
    router.add({.path = QLatin1String(kSellerListPath),
                .signIn = true,
                .sample = QLatin1String(kSellerListPath),
                .rows = sellerListRows(),
                .render = renderSellerList});
    // The rows are written in place, as this page has a single marked value besides its address.
    // The address passes item and user, the two parameters renderPrivateEmail reads.
    router.add(
        {.path = QLatin1String(kPrivatePath),
         .signIn = true,
         .sample = QStringLiteral("/privateemail?item=%1&user=quiet_collector").arg(QLatin1String(kHiddenBidderItem)),
         .rows = {VarsRow::address(
                      QStringLiteral("email_private_url"),
                      {QStringLiteral("{EBAY}%1?item=[ITEMNUMBER]&user=[USERID]").arg(QLatin1String(kPrivatePath))},
                      {{1, false}}),
                  leaf(QStringLiteral("email_private"))},
         .render = renderPrivateEmail});
    // The sample uses transaction 0, which finds a sale by item number, so its item must be a
    // one-piece item that sold once or one with checkoutByItem set.
    router.add({.path = QLatin1String(kCheckoutPath),
                .signIn = true,
                .sample = QStringLiteral("/checkout?item=[ITEMNUMBER]&transid=0"),
                .rows = checkoutRows(),
                .render = renderCheckout});
}

} // namespace bm::sim
