/*
 * Serves the simulated eBay's official time page, home page and the seller's My eBay overview, and
 * puts the whole eBay site together. addEbaySite is the entry point: it adds these pages to the
 * router and then calls the functions that add the other groups, sign-in among them. The pages are
 * built anew from call.world on each request and hold no state of their own, so what they show
 * follows the world's clock and records.
 */
#include "sim/catalog.h"
#include "sim/core.h"
#include "sim/format.h"

#include <httplib.h>

namespace bm::sim {

namespace ebaysite_detail {

// One path answers several kinds of request, told apart by their parameters; see the handler in
// addEbaySite.
const char* const kTimePath = "/aw-cgi/eBayISAPI.dll";
const char* const kItemPath = "/itm";
const char* const kMyEbayPath = "/myebay";

// Gives the user ID with its feedback count, already escaped, so callers put it into the page as
// it is. The seller is matched without regard to case and tested before the buyers. An ID that is
// neither shows a feedback of zero, and an empty ID gives an empty text.
QString memberText(const World& world, const QString& userid)
{
    if (userid.isEmpty())
        return QString();
    int feedback = 0;
    if (userid.compare(world.sellerid, Qt::CaseInsensitive) == 0)
        feedback = world.sellerFeedback;
    else if (const SimBuyer* b = world.buyer(userid))
        feedback = b->feedback;
    return QStringLiteral("%1 (%2)").arg(userid.toHtmlEscaped(), countText(feedback));
}

QString stateText(ItemState state)
{
    switch (state) {
    case ItemState::Scheduled:
        return QStringLiteral("Scheduled");
    case ItemState::Running:
        return QStringLiteral("Active");
    case ItemState::Sold:
        return QStringLiteral("Sold");
    case ItemState::Unsold:
        return QStringLiteral("Unsold");
    case ItemState::ReserveNotMet:
        return QStringLiteral("Reserve not met");
    }
    // Reached only by a value outside the listed states. As the switch has no default, a compiler
    // can warn when a new state is added without a text.
    return QString();
}

QString pageTop(const QString& title)
{
    return pageStart(title, QStringLiteral("eBay"), QStringLiteral("<a href=\"/myebay\">My eBay</a> | <a href=\"/signin\">Sign in</a>"));
}

// eBay's official time, and the local times of the sites abroad.
void renderTime(Call& call)
{
    // The presence of the parameter is enough; its value is not read.
    if (!call.hasParam("TimeShow")) {
        call.fail(404, QStringLiteral("Not Found"));
        return;
    }
    const QDateTime ebay = call.world.now();
    QString page = QString::fromUtf8(fixture(QStringLiteral("ebay/timeshow.htm")));
    page.replace(QStringLiteral("{EBAYDAY}"), dayName(ebay.date()));
    page.replace(QStringLiteral("{EBAYTIME}"), dateTimeText(ebay));
    for (const char* site : {"CA", "UK", "AU"}) {
        // Offsets are whole hours from eBay time, and a site without one shows eBay's own time.
        // The day name is taken from the shifted time because it can differ: at 22:30 on Monday an
        // offset of 3 gives 01:30 on Tuesday.
        const QDateTime local = ebay.addSecs(qint64(call.world.siteOffsets.value(QLatin1String(site))) * 3600);
        // The site code becomes part of the placeholder, so for "CA" the fixture needs {CADAY} and
        // {CATIME}. A site added to the loop needs its own pair there.
        page.replace(QStringLiteral("{%1DAY}").arg(QLatin1String(site)), dayName(local.date()));
        page.replace(QStringLiteral("{%1TIME}").arg(QLatin1String(site)), dateTimeText(local));
    }
    call.html(page);
}

// The title is escaped here, so callers must not escape the link again.
QString itemLink(const SimItem& item)
{
    return QStringLiteral("<a href=\"%1?item=%2\">%3</a>").arg(QLatin1String(kItemPath), item.itemnumber, item.title.toHtmlEscaped());
}

// The signed-in seller's overview: what runs, what sold and to whom, what did not sell.
void renderMyEbay(Call& call)
{
    const World& w = call.world;
    QString page = pageTop(QStringLiteral("My eBay: Selling"));
    page += QStringLiteral("<h2>Hello, %1</h2>\n").arg(memberText(w, w.sellerid));
    QString running;
    QString unsold;
    // Sorts the items by their state at this moment. Scheduled and sold ones match neither branch;
    // sales are listed from w.sales() below, so a listing that still runs after selling some
    // pieces appears in both tables.
    for (const SimItem& item : w.items) {
        const ItemView v = w.view(item);
        if (v.state == ItemState::Running) {
            running += QStringLiteral("<tr><td>%1</td><td>%2</td><td>US $%3</td><td>%4</td><td>%5</td></tr>\n")
                           .arg(item.itemnumber, itemLink(item), moneyText(v.currentCents),
                                QString::number(item.format == ListingFormat::Auction ? v.bids : v.sold),
                                timeLeftText(w.now(), item.endsAt));
        } else if (v.state == ItemState::Unsold || v.state == ItemState::ReserveNotMet) {
            unsold += QStringLiteral("<tr><td>%1</td><td>%2</td><td>%3</td><td>%4</td></tr>\n")
                          .arg(item.itemnumber, itemLink(item), stateText(v.state), ebayDateText(v.endedAt));
        }
    }
    QString sold;
    for (const SimSale& sale : w.sales()) {
        const SimItem* item = w.item(sale.itemnumber);
        const SimCheckout* c = w.checkout(sale.itemnumber, sale.buyer);
        // A checkout may hold times that still lie ahead of the world's clock, and these count as
        // not yet happened. With completion at 10:00 and payment at 12:00, the status is "Awaiting
        // checkout" at 9:00, "Awaiting payment" at 11:00 and "Paid" from 12:00 on. No checkout at
        // all also means "Awaiting checkout".
        const QString status = !c || !c->completedAt.isValid() || c->completedAt > w.now()
                                   ? QStringLiteral("Awaiting checkout")
                                   : (c->paidAt.isValid() && c->paidAt <= w.now() ? QStringLiteral("Paid") : QStringLiteral("Awaiting payment"));
        sold += QStringLiteral("<tr><td>%1</td><td>%2</td><td>%3</td><td>%4</td><td>US $%5</td><td>%6</td><td>%7</td></tr>\n")
                    .arg(sale.itemnumber, itemLink(*item), memberText(w, sale.buyer), QString::number(sale.quantity),
                         moneyText(sale.priceCents * sale.quantity), ebayDateText(sale.at), status);
    }
    page += QStringLiteral("<h3>Items I'm Selling</h3>\n<table>\n<tr><th>Item</th><th>Title</th><th>Price</th>"
                           "<th>Bids/Sold</th><th>Time Left</th></tr>\n%1</table>\n")
                .arg(running);
    page += QStringLiteral("<h3>Items I've Sold</h3>\n<table>\n<tr><th>Item</th><th>Title</th><th>Buyer</th><th>Qty</th>"
                           "<th>Sale Price</th><th>Sale Date</th><th>Status</th></tr>\n%1</table>\n")
                .arg(sold);
    page += QStringLiteral("<h3>Unsold Items</h3>\n<table>\n<tr><th>Item</th><th>Title</th><th>Result</th>"
                           "<th>Ended</th></tr>\n%1</table>\n")
                .arg(unsold);
    QString fees;
    // Summed in whole cents and formatted once at the end, so the total has no rounding error.
    std::int64_t feeTotal = 0;
    for (const SimFee& fee : w.fees()) {
        fees += QStringLiteral("<tr><td>%1</td><td>%2</td><td>%3</td><td>US $%4</td></tr>\n")
                    .arg(ebayDateText(fee.at), fee.itemnumber, fee.type, moneyText(fee.cents));
        feeTotal += fee.cents;
    }
    page += QStringLiteral("<h3>Seller Fees</h3>\n<table>\n<tr><th>Date</th><th>Item</th><th>Fee Type</th><th>Amount</th></tr>\n"
                           "%1<tr><td colspan=\"3\">Total fees</td><td>US $%2</td></tr>\n</table>\n")
                .arg(fees, moneyText(feeTotal));
    call.html(page + QLatin1String(kPageEnd));
}

} // namespace ebaysite_detail

// eBay: the official time page, item pages, bid and purchase histories, and the signed-in seller's
// own pages. The sign-in conversation of the program and the seller's list pages extend it.
void addEbaySite(SiteRouter& router)
{
    using namespace ebaysite_detail;
    // The time page's address is fixed (eBay's fixed pages); the table gives only its markers.
    router.add({.path = QLatin1String(kTimePath),
                .sample = QStringLiteral("/aw-cgi/eBayISAPI.dll?TimeShow"),
                .rows = {VarsRow::markerGroup(QStringLiteral("time_ebay"), QStringLiteral("The official eBay Time is:"),
                                              QStringLiteral("</TD></TR>"), QStringLiteral("<B>"), QStringLiteral("</B>")),
                         VarsRow::markerGroup(QStringLiteral("time_canada"), QStringLiteral("Canada time:"),
                                              QStringLiteral("</TD></TR>"), QStringLiteral("<B>"), QStringLiteral("</B>")),
                         VarsRow::markerGroup(QStringLiteral("time_uk"), QStringLiteral("UK time:"), QStringLiteral("</TD></TR>"),
                                              QStringLiteral("<B>"), QStringLiteral("</B>")),
                         VarsRow::markerGroup(QStringLiteral("time_au"), QStringLiteral("Australia time:"),
                                              QStringLiteral("</TD></TR>"), QStringLiteral("<B>"), QStringLiteral("</B>"))},
                .render = [](Call& call) {
                    // The blocked-bidder handler shares this path and gets the first look; a false
                    // result means the request is left for the time page. The order matters,
                    // because renderTime answers 404 to anything without TimeShow and would turn
                    // the other requests away.
                    if (!renderBlockedBidderIsapi(call))
                        renderTime(call);
                }});
    addEbayItemPages(router, renderAuctionBids);
    // The router entry asks for a signed-in session; renderMyEbay itself does not check for one
    // and always shows the world's seller.
    router.add({.path = QLatin1String(kMyEbayPath), .signIn = true, .sample = QLatin1String(kMyEbayPath), .render = renderMyEbay});
    router.add({.path = QStringLiteral("/"), .sample = QStringLiteral("/"), .render = [](Call& call) {
                    call.html(pageTop(QStringLiteral("eBay - New & used electronics, cars, apparel, collectibles"))
                              + QStringLiteral("<h2>Welcome to eBay</h2>\n<p><a href=\"/signin\">Sign in</a> to see your "
                                               "selling activity in <a href=\"/myebay\">My eBay</a>.</p>\n")
                              + QLatin1String(kPageEnd));
                }});
    // The page bar and the home page link to /signin, which is not among the paths
    // addEbaySignInPages adds; those lie under /ws/.
    addSignInPages(router, QLatin1String(kMyEbayPath));
    addEbaySignInPages(router);
    addEbayEndItemPages(router);
    addEbaySellFormPages(router);
    addEbayRelistPages(router);
    addEbayMemberMailPages(router);
    addEbayBlockedBidderPages(router);
    addEbayAccountStatusPages(router);
    addEbayFeedbackPages(router);
    addEbaySecondChancePages(router);
}

} // namespace bm::sim
