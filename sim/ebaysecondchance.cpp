/*
 * Simulates an auction's bid history and the steps by which a seller offers the item to another of
 * its bidders. The history links to the first step where an offer is possible; that step takes the
 * user ID and password and hands out the day's pass, which the later steps require. Nothing is
 * kept between the steps, so each of the later ones runs the same checks again through
 * checkedStep. The submission appends a fixed-price copy to World::items and a record to
 * World::secondChanceOffers, and that record turns away a second offer of the same item to the
 * same bidder.
 */
#include "sim/core.h"
#include "sim/format.h"
#include "sim/markup.h"

#include <QUrl>

#include <algorithm>

namespace bm::sim {

namespace ebaysecondchance_detail {

const char* const kBidsPath = "/bids";
const char* const kStartPath = "/ws/secondchance";
const char* const kFormPath = "/ws/secondchanceoffer";
const char* const kReviewPath = "/ws/secondchancereview";
const char* const kSubmitPath = "/ws/secondchancesubmit";
// The demo's ended auction won by camera_doc, with mid_century_max outbid.
const char* const kSampleItem = "110245770201";
const char* const kSampleBidder = "mid_century_max";
// The demo's auction whose reserve was not met: its high bidder may be offered it too.
const char* const kReserveItem = "110245760401";
// A different pair from the start page's sample, because submitting an offer records it. After
// that, renderStart answers the same pair with the refusal page, which has no pass field.
const char* const kReserveBidder = "ridge_runner_88";

QString top(const QString& title)
{
    return pageStart(title, QStringLiteral("eBay"),
                     QStringLiteral("<A HREF=\"/myebay\">My eBay</A> | <A HREF=\"/signin\">Sign in</A>"));
}

// Makes a user ID fit for a query string: "a b" becomes "a%20b", and an ampersand no longer ends
// the parameter. The result is plain ASCII, so reading it as Latin-1 loses nothing.
QString encoded(const QString& text)
{
    return QString::fromLatin1(QUrl::toPercentEncoding(text));
}

const SimBuyer* buyerOf(const World& w, const QString& userid)
{
    return w.buyer(userid);
}

// Null when no offer was made. The pointer leads into the world's own list, so use it before
// anything is appended there. The item number must match exactly, the bidder in either case.
const SimSecondChance* offerMade(const World& w, const QString& itemnumber, const QString& bidder)
{
    for (const SimSecondChance& o : w.secondChanceOffers)
        if (o.itemnumber == itemnumber && o.bidder.compare(bidder, Qt::CaseInsensitive) == 0)
            return &o;
    return nullptr;
}

// The highest bid the bidder made on the item by now; 0 when none.
std::int64_t highestBidOf(const ItemView& v, const QString& bidder)
{
    // A bidder may have several bids: 500, 900 and 700 cents give 900. The 0 for none is what
    // offerable takes to mean that the user did not bid.
    std::int64_t best = 0;
    for (const SimBid& bid : v.madeBids)
        if (bid.bidder.compare(bidder, Qt::CaseInsensitive) == 0)
            best = std::max(best, bid.amountCents);
    return best;
}

// Whether the seller may offer the item to the bidder: an ended single auction of the seller's,
// won by someone else or ended with the reserve not met, that the bidder bid on. The refusal names
// the item; the bidder's highest bid otherwise.
struct Offerable {
    // Empty when the offer may be made. Otherwise it is ready to print as HTML, with the request's
    // text escaped already.
    QString refusal;
    // Stays 0 with a refusal; callers look at the refusal first.
    std::int64_t bidCents = 0;
};
Offerable offerable(const World& w, const QString& itemnumber, const QString& bidder)
{
    // An unknown number is text from the request and gets escaped. The refusals further down print
    // the number as it is, because by then it has matched an item.
    const SimItem* item = w.item(itemnumber);
    if (!item)
        return {QStringLiteral("The item you requested (%1) is invalid, or it is no longer in our database.")
                    .arg(itemnumber.toHtmlEscaped())};
    // With more than one piece for sale there is no single winner to pass over, so only a quantity
    // of 1 is accepted.
    if (!w.owns(*item) || item->format != ListingFormat::Auction || item->quantity != 1)
        return {QStringLiteral("Second Chance Offers can be made only on your own single-item auctions (item %1).")
                    .arg(itemnumber)};
    const ItemView v = w.view(*item);
    // Of the states an item can be in, these two alone allow an offer.
    if (v.state != ItemState::Sold && v.state != ItemState::ReserveNotMet)
        return {QStringLiteral("Second Chance Offers can be made only after the auction has ended with bids (item %1).")
                    .arg(itemnumber)};
    const std::int64_t bid = highestBidOf(v, bidder);
    if (bid == 0)
        return {QStringLiteral("%1 did not bid on item %2.").arg(bidder.toHtmlEscaped(), itemnumber)};
    // Only a sold auction has a winner to leave out. With bids of 1200 by A and 1000 by B, a sale
    // refuses A and offers B the item at 1000; with the reserve not met, A may have it at 1200 and
    // B at 1000.
    if (v.state == ItemState::Sold && v.highbidder.compare(bidder, Qt::CaseInsensitive) == 0)
        return {QStringLiteral("%1 won item %2.").arg(bidder.toHtmlEscaped(), itemnumber)};
    return {QString(), bid};
}

// ---- the bid history of a single auction ----

// Every bid made by now, highest first; bids of the same amount earliest first on even days of
// eBay's clock and latest first on odd ones, as eBay's page has listed them.
std::vector<SimBid> bidsShown(const World& w, const ItemView& v)
{
    // Sorts a copy, so the view keeps its own order.
    std::vector<SimBid> bids = v.madeBids;
    const bool earliestFirst = w.now().date().day() % 2 == 0;
    // With two bids of 500 cents at 10:00 and 11:00, the 14th lists the one of 10:00 first and the
    // 15th the one of 11:00. The sort is stable, so bids equal in both amount and time stay in the
    // order they came in.
    std::stable_sort(bids.begin(), bids.end(), [earliestFirst](const SimBid& a, const SimBid& b) {
        if (a.amountCents != b.amountCents)
            return a.amountCents > b.amountCents;
        return earliestFirst ? a.at < b.at : a.at > b.at;
    });
    return bids;
}

// The content goes in as HTML. Empty content still makes a cell, which keeps the later columns at
// their numbers.
QString cell(const QString& content)
{
    return QStringLiteral("<TD>%1</TD>").arg(content);
}

// The order of the cells is fixed by the column numbers in bidHistoryRows: user ID and rating in
// 1, the bid in 2, the offer in 4, e-mail in 5 and ZIP code in 6. The extra cells of a bid go at
// the end, where they shift none of these.
QString bidRow(const World& w, const SimItem& item, const SimBid& bid)
{
    // Null for a bidder who is not among the world's buyers. Such a bidder is shown by name with a
    // rating of 0, and without e-mail or ZIP code.
    const SimBuyer* b = buyerOf(w, bid.bidder);
    const bool hidden = b && b->hidden;
    QString who;
    QString offer;
    // A hidden bidder's row gives neither name nor rating and has no offer link, as the link would
    // carry the user ID.
    if (hidden) {
        who = leafText(QStringLiteral("bidhist_userid"), QStringLiteral("Private"));
    } else {
        who = leafText(QStringLiteral("bidhist_userid"), bid.bidder) + QStringLiteral(" (")
              + leafText(QStringLiteral("bidhist_rating"), countText(b ? b->feedback : 0)) + QStringLiteral(")");
        // The link appears only where the start page would accept the offer, judged by the same
        // two functions. A bidder with several bids gets it in each of their rows.
        if (offerable(w, item.itemnumber, bid.bidder).refusal.isEmpty() && !offerMade(w, item.itemnumber, bid.bidder))
            offer = QStringLiteral("<A HREF=\"%1?item=%2&amp;bidder=%3\">%4Second Chance Offer</A>")
                        .arg(QLatin1String(kStartPath), item.itemnumber, encoded(bid.bidder),
                             leafText(QStringLiteral("bidhist_offer"), bid.bidder));
    }
    // A bidder eBay keeps no e-mail or ZIP code of shows the cells empty.
    return QStringLiteral("<TR class=\"bid\"><!--row-->") + cell(who)
           + cell(leafText(QStringLiteral("bidhist_bid"), w.price(bid.amountCents))) + cell(w.timeShown(bid.at))
           + cell(offer) + cell(hidden || !b ? QString() : leafText(QStringLiteral("bidhist_email"), b->email))
           + cell(hidden || !b ? QString() : leafText(QStringLiteral("bidhist_zip"), b->zip))
           + cell(QString()).repeated(bid.extraCells) + QStringLiteral("<!--/row--></TR>\n");
}

QString plural(std::int64_t n, const char* one, const char* many)
{
    return n == 1 ? QStringLiteral("1 ") + QLatin1String(one)
                  : countText(n) + QLatin1Char(' ') + QLatin1String(many);
}

} // namespace ebaysecondchance_detail

// Answers with the history of one auction, given by its item number. It stands outside the detail
// namespace and has no route in addEbaySecondChancePages; the rows that describe its page are
// declared there with the start page.
void renderAuctionBids(Call& call)
{
    using namespace ebaysecondchance_detail;
    const World& w = call.world;
    const SimItem* item = w.item(call.param("item").trimmed());
    if (!item) {
        call.html(top(QStringLiteral("Invalid Item"))
                  + QStringLiteral("<h2>Invalid Item</h2><p>The item you requested is invalid, or it is no longer "
                                   "in our database.</p>\n")
                  + QLatin1String(kPageEnd));
        return;
    }
    const ItemView v = w.view(*item);
    const std::vector<SimBid> bids = bidsShown(w, v);
    // Each bidder is counted once, whatever the case of the user ID, so three bids by two members
    // read "3 bids from 2 bidders".
    QStringList bidders;
    for (const SimBid& bid : bids)
        if (!bidders.contains(bid.bidder, Qt::CaseInsensitive))
            bidders.append(bid.bidder);
    QString page = top(QStringLiteral("eBay Bid History for %1 (item %2)").arg(item->title, item->itemnumber));
    page += QStringLiteral("<h2>Bid History</h2>\n<p>Item number: %1</p>\n<p>%2 from %3</p>\n")
                .arg(item->itemnumber, plural(static_cast<std::int64_t>(bids.size()), "bid", "bids"),
                     plural(bidders.size(), "bidder", "bidders"));
    QString table = QStringLiteral("<TABLE class=\"bids\">\n<TR class=\"head\"><TH>Bidder</TH><TH>Bid Amount</TH>"
                                   "<TH>Date of Bid</TH><TH>Second Chance</TH><TH>E-mail</TH><TH>ZIP</TH></TR>\n");
    for (const SimBid& bid : bids)
        table += bidRow(w, *item, bid);
    table += QStringLiteral("</TABLE>\n");
    // Only the table goes into the part named bidhistory_trim; the heading, the counts and the
    // starting bid stay outside it.
    page += partText(QStringLiteral("bidhistory_trim"), table);
    page += QStringLiteral("<p>Starting bid: %1</p>\n").arg(w.price(item->startingbidCents));
    call.html(page + QLatin1String(kPageEnd));
}

namespace ebaysecondchance_detail {

// The reason is printed as HTML, so callers escape what came from the request.
void refusal(Call& call, const QString& why)
{
    call.html(top(QStringLiteral("Second Chance Offer")) + QStringLiteral("<H2>Second Chance Offer</H2>\n<P>%1</P>\n").arg(why)
              + QLatin1String(kPageEnd));
}

// Compares the text itself, so "03" or " 3" is refused. Once this has passed, submitOffer can turn
// the duration into a number without a further check.
bool knownDuration(const QString& days)
{
    return days == QLatin1String("1") || days == QLatin1String("3") || days == QLatin1String("5")
           || days == QLatin1String("7");
}

// The first page: the seller's user ID and password in the address; the form that carries the day's
// pass, or, for a bidder the seller made an offer to already, that offer's listing.
void renderStart(Call& call)
{
    const World& w = call.world;
    const QString itemnumber = call.param("item").trimmed();
    const QString bidder = call.param("bidder").trimmed();
    // The sign-in comes before everything else, so without it the page tells nothing about offers
    // or bids.
    if (!w.acceptsSignIn(Site::Ebay, call.param("userid"), call.param("password")))
        return refusal(call, QStringLiteral("Your User ID or Password is incorrect (item %1).").arg(itemnumber.toHtmlEscaped()));
    // Asked before offerable, which knows nothing of earlier offers. The number of the offer's
    // listing is printed under the same key as in submitOffer's confirmation, so it can be read
    // from either page.
    if (const SimSecondChance* made = offerMade(w, itemnumber, bidder)) {
        return refusal(call, QStringLiteral("You have already sent a Second Chance Offer for item %1 to %2. Offer item: %3")
                                 .arg(itemnumber, bidder.toHtmlEscaped(),
                                      leafText(QStringLiteral("secondchance_confirm"), made->offerItem)));
    }
    const Offerable o = offerable(w, itemnumber, bidder);
    if (!o.refusal.isEmpty())
        return refusal(call, o.refusal);
    // The secondchance_pass row finds the pass by the text NAME="pass" and the VALUE after it, so
    // the order and the quotes of this field must match that row.
    call.html(top(QStringLiteral("Second Chance Offer"))
              + QStringLiteral("<H2>Make a Second Chance Offer</H2>\n<FORM ACTION=\"%1\">\n"
                               "<INPUT TYPE=\"hidden\" NAME=\"pass\" VALUE=\"%2\">\n"
                               "<P>Item %3 to %4 at %5</P>\n<P>Duration: <SELECT NAME=\"duration\"><OPTION>1<OPTION>3"
                               "<OPTION>5<OPTION>7</SELECT> days</P>\n</FORM>\n")
                    .arg(QLatin1String(kFormPath), w.ebayPass(), itemnumber, bidder.toHtmlEscaped(), w.price(o.bidCents))
              + QLatin1String(kPageEnd));
}

// What every later step checks: the seller, the day's pass, an offer eBay may still make. Answers
// the bidder's bid, or 0 after the refusal page.
std::int64_t checkedStep(Call& call)
{
    const World& w = call.world;
    const QString itemnumber = call.param("item").trimmed();
    const QString bidder = call.param("bidder").trimmed();
    // The user ID may differ in case, but the pass must match exactly. This is the day's pass that
    // renderStart hands out, so steps taken with an earlier day's pass end here once it has
    // changed.
    if (call.param("userid").trimmed().compare(w.sellerid, Qt::CaseInsensitive) != 0 || call.param("pass") != w.ebayPass()) {
        refusal(call, QStringLiteral("Your session has expired. Please start again (item %1).").arg(itemnumber.toHtmlEscaped()));
        return 0;
    }
    // This also stops a submission sent twice: the first one has recorded the offer, and the
    // second ends here without another listing.
    if (offerMade(w, itemnumber, bidder)) {
        refusal(call, QStringLiteral("You have already sent a Second Chance Offer for item %1 to %2.")
                          .arg(itemnumber, bidder.toHtmlEscaped()));
        return 0;
    }
    const Offerable o = offerable(w, itemnumber, bidder);
    if (!o.refusal.isEmpty()) {
        refusal(call, o.refusal);
        return 0;
    }
    if (!knownDuration(call.param("duration"))) {
        refusal(call, QStringLiteral("Please choose a duration of 1, 3, 5 or 7 days (item %1).").arg(itemnumber));
        return 0;
    }
    // Cannot be 0, because offerable refuses a bidder without a bid. That leaves 0 free to tell
    // callers that the page has been answered.
    return o.bidCents;
}

// Serves the form and the review page, which differ only in the heading. It changes nothing in the
// world, so a step may be repeated or left out before the submission.
void renderStep(Call& call, const QString& heading)
{
    const std::int64_t bid = checkedStep(call);
    if (bid == 0)
        return;
    // By now the item number has matched an item and the duration is one of four known texts, so
    // only the bidder's name is escaped.
    call.html(top(QStringLiteral("Second Chance Offer"))
              + QStringLiteral("<H2>%1</H2>\n<P>Item %2 offered to %3 at %4 for %5 days.</P>\n")
                    .arg(heading, call.param("item").trimmed(), call.param("bidder").trimmed().toHtmlEscaped(),
                         call.world.price(bid), call.param("duration"))
              + QLatin1String(kPageEnd));
}

// The offer: a listing of the item at the bidder's bid that the bidder alone may buy, for the days
// chosen. A bidder on the seller's blocked list gets none.
void submitOffer(Call& call)
{
    // On 0 the refusal page has been written already, so there is nothing more to answer.
    const std::int64_t bid = checkedStep(call);
    if (bid == 0)
        return;
    World& w = call.world;
    const QString itemnumber = call.param("item").trimmed();
    const QString bidder = call.param("bidder").trimmed();
    // The earlier steps do not look at the blocked list, so a blocked bidder gets through them and
    // is refused only here, before anything is stored.
    if (w.blockedBidders.contains(bidder, Qt::CaseInsensitive))
        return refusal(call, QStringLiteral("%1 can no longer receive a Second Chance Offer from you (item %2).")
                                 .arg(bidder.toHtmlEscaped(), itemnumber));
    const int days = call.param("duration").toInt();
    quint64 highest = 0;
    // The offer's listing gets the number after the highest in the world, so it cannot clash with
    // an existing one.
    for (const SimItem& other : w.items)
        highest = std::max(highest, other.itemnumber.toULongLong());
    // Starts from a copy of the auction, so whatever is not set below stays as it was there, such
    // as the title. The auction itself is left unchanged.
    SimItem offer = *w.item(itemnumber);
    offer.itemnumber = QString::number(highest + 1);
    // The new format also keeps the offer's own listing from being offered on, since offerable
    // accepts auctions only.
    offer.format = ListingFormat::FixedPrice;
    // All three amounts are the bidder's highest bid: for a bid of 4250 cents the listing costs
    // 4250. The reserve is dropped, or it could stand above the price in an auction that ended
    // below it.
    offer.priceCents = bid;
    offer.startingbidCents = bid;
    offer.currentbidCents = bid;
    offer.reserveCents = 0;
    offer.startsAt = w.now();
    offer.endsAt = w.now().addDays(days);
    // Bids, purchases and the high bidder belong to the old auction and would make the new listing
    // look bid on or sold.
    offer.bids = 0;
    offer.bidHistory.clear();
    offer.purchases.clear();
    offer.highbidder.clear();
    offer.highbidderEmail.clear();
    offer.relistedAs.clear();
    w.items.push_back(offer);
    // The listing does not name its bidder, so this record is what ties the two together. It is
    // filled by position: the auction's number, the bidder, the offer's number, the days, the
    // price and the time. Without it offerMade would find nothing, and the same offer could be
    // made again.
    w.secondChanceOffers.push_back({itemnumber, bidder, offer.itemnumber, days, bid, w.now()});
    call.html(top(QStringLiteral("Second Chance Offer"))
              + QStringLiteral("<H2>Your Second Chance Offer has been sent to %1</H2>\n<P>Offer item number: %2</P>\n")
                    .arg(bidder.toHtmlEscaped(), leafText(QStringLiteral("secondchance_confirm"), offer.itemnumber))
              + QLatin1String(kPageEnd));
}

// Describes the bid history's page: the part with the table, the text around a row and a cell, the
// column of each value and the leaves inside the cells. A change to bidRow's markup or columns has
// to be made here as well.
std::vector<VarsRow> bidHistoryRows()
{
    const QString sample = QStringLiteral("%1?item=%2").arg(QLatin1String(kBidsPath), QLatin1String(kSampleItem));
    // Columns are counted from 1. Number 3, the date of the bid, has no row of its own here.
    const auto cellNumber = [](const char* key, int n) {
        return VarsRow::value(QLatin1String(key), {QString::number(n)});
    };
    std::vector<VarsRow> rows = {
        part(QStringLiteral("bidhistory_trim"), sample),
        withSample(VarsRow::markerGroup(QStringLiteral("bidhist_parsetable"), QStringLiteral("<TR class=\"bid\">"),
                                        QStringLiteral("</TR>"), QStringLiteral("<!--row-->"), QStringLiteral("<!--/row-->")),
                   sample),
        VarsRow::value(QStringLiteral("bidhist_parsetr"), {QStringLiteral("<TD"), QStringLiteral("/TD>")}),
        // The rating stands beside the user ID in the same cell.
        cellNumber("bidhist_table_userid", 1),
        cellNumber("bidhist_table_rating", 1),
        cellNumber("bidhist_table_bid", 2),
        cellNumber("bidhist_table_offer", 4),
        cellNumber("bidhist_table_email", 5),
        cellNumber("bidhist_table_zip", 6),
    };
    // Builds the keys that bidRow and its leaves use, such as bidhist_userid and bidhist_zip, so a
    // new leaf there needs its name in this list.
    for (const char* field : {"userid", "rating", "bid", "offer", "email", "zip"})
        rows.push_back(leaf(QStringLiteral("bidhist_") + QLatin1String(field), sample));
    return rows;
}

} // namespace ebaysecondchance_detail

void addEbaySecondChancePages(SiteRouter& router)
{
    using namespace ebaysecondchance_detail;
    const QString site = QStringLiteral("{EBAY}");
    // The three later steps take the same parameters, because checkedStep reads all five of them
    // each time.
    const QString stepQuery =
        QStringLiteral("?userid=[USERID]&pass=[PASS]&item=[ITEMNUMBER]&duration=[DURATION]&bidder=[BIDDER]");
    VarsRow pass = VarsRow::markerGroup(QStringLiteral("secondchance_pass"), QStringLiteral("NAME=\"pass\""),
                                        QStringLiteral(">"), QStringLiteral("VALUE=\""), QStringLiteral("\""));
    // The contract test's sample: the reserve auction's high bidder, offered the item for three days.
    VarsRow confirm = leaf(QStringLiteral("secondchance_confirm"),
                           QStringLiteral("%1?userid=[USERID]&pass=[PASS]&item=%2&duration=3&bidder=%3")
                               .arg(QLatin1String(kSubmitPath), QLatin1String(kReserveItem), QLatin1String(kReserveBidder)));
    // The start page's route carries the rows of the bid history besides its own pass row. Those
    // that need a page to be tested on name the history's address as their sample.
    std::vector<VarsRow> startRows = bidHistoryRows();
    startRows.push_back(pass);
    // This route does not ask for a session, since renderStart checks the user ID and password in
    // the address itself. The later routes set signIn and rely on the pass as well.
    router.add({.path = QLatin1String(kStartPath),
                .sample = QStringLiteral("%1?userid=[USERID]&password=[PASSWORD]&item=%2&bidder=%3")
                              .arg(QLatin1String(kStartPath), QLatin1String(kSampleItem), QLatin1String(kSampleBidder)),
                .rows = startRows,
                .render = renderStart});
    // The addresses are declared on a page that needs the session, as every address after the first does.
    router.add({.path = QLatin1String(kFormPath),
                .signIn = true,
                .sample = QLatin1String(kFormPath) + stepQuery,
                .rows = {VarsRow::address(QStringLiteral("secondchance_url"),
                                          {site + QLatin1String(kStartPath)
                                               + QStringLiteral("?userid=[USERID]&password=[PASSWORD]&item=[ITEMNUMBER]"
                                                                "&bidder=[BIDDER]"),
                                           site + QLatin1String(kFormPath) + stepQuery,
                                           site + QLatin1String(kReviewPath) + stepQuery,
                                           site + QLatin1String(kSubmitPath) + stepQuery},
                                          {{1, false}, {2, false}, {3, false}, {4, false}})},
                .render = [](Call& call) { renderStep(call, QStringLiteral("Second Chance Offer - Part I")); }});
    router.add({.path = QLatin1String(kReviewPath),
                .signIn = true,
                .render = [](Call& call) { renderStep(call, QStringLiteral("Review your Second Chance Offer")); }});
    // The sample in the confirm row makes a real offer when it is requested, so a second request
    // in the same world gets the refusal for an offer already sent.
    router.add({.path = QLatin1String(kSubmitPath), .signIn = true, .rows = {confirm}, .render = submitOffer});
}

} // namespace bm::sim
