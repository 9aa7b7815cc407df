/*
 * Plays two seller tasks on a simulated eBay: ending a listing early and cancelling the high
 * bidder's bids. Each starts with a plain page and a sign-in of its own; ending then goes through
 * a confirmation, while cancelling is done in one step. The steps meet only in the World, so each
 * one looks up the item again and checks that it is still running. A completed task changes the
 * item in place and adds a record to endedItems or cancelledBids. Success texts are markers whose
 * values are listed with the routes.
 */
#include "sim/core.h"
#include "sim/format.h"

#include <algorithm>

namespace bm::sim {

namespace ebayenditems_detail {

const char* const kEndPath = "/ws/enditem";
const char* const kEndSignInPath = "/ws/enditemsignin";
const char* const kEndConfirmPath = "/ws/enditemconfirm";
const char* const kEndDonePath = "/ws/enditemdone";
const char* const kCancelPath = "/ws/cancelbid";
const char* const kCancelSignInPath = "/ws/cancelbidsignin";
const char* const kCancelDonePath = "/ws/cancelbiddone";

QString top(const QString& title)
{
    return pageStart(title, QStringLiteral("eBay"), QStringLiteral("<A HREF=\"/myebay\">My eBay</A>"));
}

QString end()
{
    return QLatin1String(kPageEnd);
}

// Makes the full addresses for the marker rows, starting with the literal {EBAY}; the samples use
// the bare path instead. The query is appended as it stands, so it must bring its own question
// mark.
QString site(const char* path, const QString& query = QString())
{
    return QStringLiteral("{EBAY}") + QLatin1String(path) + query;
}

bool isSeller(const Call& call)
{
    return call.param("userid").trimmed().compare(call.world.sellerid, Qt::CaseInsensitive) == 0;
}

// The title serves as both page title and heading. The reason is not escaped here, so callers
// escape any request text they put into it.
void refusal(Call& call, const QString& title, const QString& why)
{
    call.html(top(title) + QStringLiteral("<H2>%1</H2>\n<P><FONT COLOR=\"red\">%2</FONT></P>\n").arg(title, why)
              + end());
}

// The seller's own running item named by the request, or null after a refusal page.
SimItem* runningItem(Call& call, const QString& title)
{
    // The result points at the World's own item, so what a caller writes through it changes the
    // listing. On null the refusal page is already written and the caller has to return without
    // writing another.
    const QString number = call.param("item").trimmed();
    SimItem* item = call.world.item(number);
    if (!item) {
        refusal(call, title, QStringLiteral("Item %1 is not one of your listings.").arg(number.toHtmlEscaped()));
        return nullptr;
    }
    // The state comes from the World's view of the item, and every state other than Running is
    // answered as already ended.
    if (call.world.view(*item).state != ItemState::Running) {
        refusal(call, title, QStringLiteral("Item %1 has already ended.").arg(number));
        return nullptr;
    }
    return item;
}

// A sign-in of its own: the seller's user ID and password, answered with the page's good marker.
void signInPage(Call& call, const QString& title, const QString& good)
{
    // The user ID is trimmed but the password is compared as sent. Both tasks share one failure
    // counter: two wrong tries bring it from 0 to 2, and the next success sets it back to 0.
    if (!call.world.acceptsSignIn(Site::Ebay, call.param("userid").trimmed(), call.param("pass"))) {
        ++call.world.signin.failures;
        refusal(call, title, QStringLiteral("The password you entered is incorrect."));
        return;
    }
    call.world.signin.failures = 0;
    call.signIn(call.world.sellerid);
    call.html(top(title) + QStringLiteral("<H2>%1</H2>\n<P>Seller: %2</P>\n").arg(good, call.world.sellerid.toHtmlEscaped())
              + end());
}

// Ending needs the seller's user ID and the day's pass on both steps.
bool passRight(const Call& call)
{
    // The routes for the confirmation and the ending do not ask for a signed-in session, so this
    // check stands in for it. The test for an empty pass keeps a request without one from matching
    // should the World's pass be empty too.
    return isSeller(call) && !call.param("pass").isEmpty() && call.param("pass") == call.world.ebayPass();
}

// Only shows what would be ended and changes nothing. The pass is checked before the item, so a
// wrong pass gets the same answer whatever item number came with it.
void renderEndConfirm(Call& call)
{
    const QString title = QStringLiteral("End Your Listing Early");
    if (!passRight(call)) {
        refusal(call, title, QStringLiteral("We could not verify your selling pass."));
        return;
    }
    const SimItem* item = runningItem(call, title);
    if (!item)
        return;
    // All four values go in with one arg call, so an item title that contains "%4" is printed as
    // it is rather than filled with the bid count.
    call.html(top(title)
              + QStringLiteral("<H2>%1</H2>\n<P>Item %2: %3 (%4 bids)</P>\n<P>Ending this listing cancels every bid "
                               "on it.</P>\n")
                    .arg(title, item->itemnumber, item->title.toHtmlEscaped(), QString::number(call.world.view(*item).bids))
              + end());
}

// Repeats both checks of the confirmation, because a request can come straight here without having
// passed through that page.
void renderEndDone(Call& call)
{
    const QString title = QStringLiteral("End Your Listing Early");
    if (!passRight(call)) {
        refusal(call, title, QStringLiteral("We could not verify your selling pass."));
        return;
    }
    SimItem* item = runningItem(call, title);
    if (!item)
        return;
    // Read once, so that the item's end, the record in endedItems and the time on the page agree.
    const QDateTime now = call.world.now();
    item->endsAt = now;
    // Every trace of bidding goes, so the listing ends unsold. An item that started at 999 cents
    // and stood at 1500 after three bids is left with no bids, no high bidder and a price of 999.
    // Clearing only some of these fields would leave a price or a bidder without a bid behind it.
    item->bidHistory.clear();
    item->bids = 0;
    item->highbidder.clear();
    item->highbidderEmail.clear();
    item->currentbidCents = item->startingbidCents;
    call.world.endedItems.push_back({item->itemnumber, now});
    call.html(top(title) + QStringLiteral("<H2>{endauction_good:2}</H2>\n<P>Item %1 ended at %2.</P>\n")
                               .arg(item->itemnumber, ebayDateText(now))
              + end());
}

// Checks neither user ID nor pass itself and relies on its route's signIn setting. The checks run
// in the order item, reason, bidder, so a request that lacks both reason and bidder is told about
// the reason.
void renderCancelDone(Call& call)
{
    const QString title = QStringLiteral("Cancel Bids on My Item");
    SimItem* item = runningItem(call, title);
    if (!item)
        return;
    // Kept in the request's spelling for the record and the page; the comparisons below ignore
    // letter case.
    const QString bidder = call.param("buyer").trimmed();
    const QString reason = call.param("reason").trimmed();
    if (reason.isEmpty()) {
        refusal(call, title, QStringLiteral("Please enter a reason for cancelling the bid."));
        return;
    }
    const ItemView view = call.world.view(*item);
    // Only the current high bidder can be cancelled. The test for an empty name is needed because
    // an item without bids can have an empty high bidder, which an empty name would match.
    if (bidder.isEmpty() || view.highbidder.compare(bidder, Qt::CaseInsensitive) != 0) {
        refusal(call, title,
                QStringLiteral("%1 is not the high bidder on item %2.").arg(bidder.toHtmlEscaped(), item->itemnumber));
        return;
    }
    if (item->bidHistory.empty()) {
        // Without a history only the high bidder is known: the bids left would belong to nobody and
        // end as a sale without a buyer.
        item->highbidder.clear();
        item->highbidderEmail.clear();
        item->bids = 0;
        item->currentbidCents = item->startingbidCents;
    } else {
        // Takes out every bid of this bidder, not just the highest. With ann at 500, bob at 700
        // and ann at 900, cancelling ann leaves bob's 700 alone. The history is all this branch
        // changes; the item's own bids, highbidder and currentbidCents fields keep their values.
        std::erase_if(item->bidHistory,
                      [&](const SimBid& b) { return b.bidder.compare(bidder, Qt::CaseInsensitive) == 0; });
    }
    // eBay keeps the reason short; the page shows what it kept.
    call.world.cancelledBids.push_back({item->itemnumber, bidder, reason.left(200), call.world.now()});
    // The reason is cut to 200 characters before it is escaped; the other way round, the cut could
    // fall inside an entity such as &amp;.
    call.html(top(title) + QStringLiteral("<H2>{cancelbid_good:2}</H2>\n<P>Item %1: the bid of %2 was cancelled (%3).</P>\n")
                               .arg(item->itemnumber, bidder.toHtmlEscaped(), reason.left(200).toHtmlEscaped())
              + end());
}

} // namespace ebayenditems_detail

void addEbayEndItemPages(SiteRouter& router)
{
    using namespace ebayenditems_detail;
    // Both tasks use this query for their sign-in pages, so a change here reaches the two
    // addresses and the two samples.
    const QString endSignIn = QStringLiteral("?userid=[USERID]&pass=[PASSWORD]");
    const QString endItem = QStringLiteral("?userid=[USERID]&pass=[PASS]&item=[ITEMNUMBER]");
    // Ending early: a page before the sign-in, a sign-in of its own, then a confirmation and the end
    // itself, both carrying the day's pass.
    router.add({.path = QLatin1String(kEndPath),
                .sample = QLatin1String(kEndPath),
                .rows = {VarsRow::address(QStringLiteral("endauction_url"),
                                          {site(kEndPath), site(kEndSignInPath, endSignIn),
                                           site(kEndConfirmPath, endItem), site(kEndDonePath, endItem)},
                                          {{1, false}})},
                .render = [](Call& call) {
                    call.html(top(QStringLiteral("End Your Listing Early"))
                              + QStringLiteral("<P>Sign in to end a listing early.</P>\n") + end());
                }});
    // The order matters: the sign-in page prints {endauction_good:1} and renderEndDone prints
    // {endauction_good:2}, so swapping the texts would announce an ended listing at sign-in.
    const VarsRow endGood = VarsRow::value(QStringLiteral("endauction_good"),
                                           {QStringLiteral("Sign in to end your listing: you are signed in"),
                                            QStringLiteral("Your listing has been ended")});
    router.add({.path = QLatin1String(kEndSignInPath),
                .sample = QLatin1String(kEndSignInPath) + endSignIn,
                .rows = {endGood},
                .render = [](Call& call) {
                    signInPage(call, QStringLiteral("End Your Listing Early"), QStringLiteral("{endauction_good:1}"));
                }});
    router.add({.path = QLatin1String(kEndConfirmPath),
                .sample = QLatin1String(kEndConfirmPath) + endItem,
                .render = renderEndConfirm});
    router.add({.path = QLatin1String(kEndDonePath),
                .sample = QLatin1String(kEndDonePath) + endItem,
                .render = renderEndDone});
    // Cancelling a high bid: a page before the sign-in, a sign-in of its own, then the cancel, which
    // needs the session that sign-in started.
    router.add({.path = QLatin1String(kCancelPath),
                .sample = QLatin1String(kCancelPath),
                .rows = {VarsRow::address(
                    QStringLiteral("cancelbid_url"),
                    {site(kCancelPath), site(kCancelSignInPath, endSignIn),
                     site(kCancelDonePath,
                          QStringLiteral("?userid=[USERID]&item=[ITEMNUMBER]&buyer=[BUYERID]&reason=[REASON]"))},
                    {{1, false}})},
                .render = [](Call& call) {
                    call.html(top(QStringLiteral("Cancel Bids on My Item"))
                              + QStringLiteral("<P>Sign in to cancel a bid.</P>\n") + end());
                }});
    // Numbered like the row for ending: the first text belongs to the sign-in page, the second to
    // renderCancelDone.
    const VarsRow cancelGood = VarsRow::value(
        QStringLiteral("cancelbid_good"),
        {QStringLiteral("Sign in to cancel bids: you are signed in"), QStringLiteral("The bid has been cancelled")});
    router.add({.path = QLatin1String(kCancelSignInPath),
                .sample = QLatin1String(kCancelSignInPath) + endSignIn,
                .rows = {cancelGood},
                .render = [](Call& call) {
                    signInPage(call, QStringLiteral("Cancel Bids on My Item"), QStringLiteral("{cancelbid_good:1}"));
                }});
    // signIn has to stay on this route, since it is the only thing here that ties a cancellation
    // to a signed-in user. The userid in the address above is not read by renderCancelDone.
    router.add({.path = QLatin1String(kCancelDonePath),
                .signIn = true,
                .sample = QStringLiteral("%1?item=[ITEMNUMBER]").arg(QLatin1String(kCancelDonePath)),
                .render = renderCancelDone});
}

} // namespace bm::sim
