/*
 * Simulates putting an ended listing up again, as a relist or as a repost, in two steps. The form
 * step finds the seller's ended item and opens a sell session that holds its number; the submit
 * step finds the session by its id and appends a copy of the item to World::items under a new
 * number. The session's itemnumber stays empty until that copy is made, which is how a repeated
 * submission is told from a first one. Both kinds run through the same functions with a relist
 * flag, and only a relist records the new number in the old item's relistedAs.
 */
#include "sim/core.h"
#include "sim/format.h"

namespace bm::sim {

namespace ebayrelist_detail {

const char* const kRelistPath = "/ws/relist";
const char* const kRelistSubmitPath = "/ws/relistsubmit";
const char* const kRepostPath = "/ws/repost";
const char* const kRepostSubmitPath = "/ws/repostsubmit";
// The session field that holds the ended item's number. openSession writes it, and renderSubmit
// compares it with the item in the request.
const char* const kSessionField = "RelistOf";

QString top(const QString& title)
{
    return pageStart(title, QStringLiteral("eBay"), QStringLiteral("<A HREF=\"/myebay\">My eBay</A>"));
}

// Takes the item number as it came in the request and escapes it here, so callers pass it raw.
QString notFound(const QString& title, const QString& item)
{
    return top(title) + QStringLiteral("<P>We could not find item %1 among your ended items.</P>\n").arg(item.toHtmlEscaped())
           + QLatin1String(kPageEnd);
}

// The seller's own listing that has ended, or null.
const SimItem* endedItemOf(const Call& call)
{
    const World& w = call.world;
    const SimItem* item = w.item(call.param("item"));
    // The null test must come first, since the others read the item. A listing without a valid end
    // time counts as not ended, and one that ends at this very moment counts as ended.
    if (!item || !w.owns(*item) || !item->endsAt.isValid() || item->endsAt > w.now())
        return nullptr;
    return item;
}

// Shared by the form and the submission. The new number stands between the relistedas markers that
// the relist_already row declares, so the two must change together.
QString alreadyRelisted(const QString& title, const SimItem& item)
{
    return top(title)
           + QStringLiteral("<H2>This item has already been relisted</H2>\n<P>Item %1 was relisted as item "
                            "<B><!--relistedas-->%2<!--/relistedas--></B>. A listing can be relisted once; relist item "
                            "%2 when it ends.</P>\n")
                 .arg(item.itemnumber, item.relistedAs)
           + QLatin1String(kPageEnd);
}

// eBay gives a relist credit for an item that ended without selling.
bool creditFor(const SimItem& item)
{
    // A single bid is enough to lose the credit, even if the auction ended without a winner.
    return item.bids == 0 && item.bidHistory.empty() && item.purchases.empty();
}

// A relist or re-post session of the sell form, tied to the item it puts up again.
QString openSession(Call& call, const SimItem& item, const char* prefix)
{
    auto& sessions = call.world.sellSessions;
    // Numbered from the last session and not from the size of the list, because the oldest
    // sessions are dropped at the limit and a size would then repeat itself. If the last is number
    // 12, the next is 13.
    const int number = sessions.empty() ? 1 : sessions.back().number + 1;
    SimSellSession s;
    // The id joins the prefix, the number and the clock's seconds modulo 9973: prefix RL, number 4
    // and 20000 seconds give "RL4x54". The number is what keeps two sessions opened in the same
    // second apart.
    s.id = QStringLiteral("%1%2x%3").arg(QLatin1String(prefix)).arg(number).arg(call.world.now().toSecsSinceEpoch() % 9973);
    s.seller = call.user();
    s.openedAt = call.world.now();
    s.number = number;
    s.step = 6;
    s.fields.emplace_back(QLatin1String(kSessionField), item.itemnumber);
    sessions.push_back(s);
    // Each call adds one session, so dropping one from the front is enough to stay within the
    // limit. The new session remains the last in the list, which renderForm relies on.
    if (sessions.size() > World::kMaxSellSessions)
        sessions.erase(sessions.begin());
    return s.id;
}

// The form page: the session id, and for a relist the credit notice when the item earns one. The
// notice's wording differs between eBay's releases; every other session shows the other one.
void renderForm(Call& call, bool relist)
{
    const QString title = relist ? QStringLiteral("Relist Your Item") : QStringLiteral("Sell a Similar Item");
    const SimItem* item = endedItemOf(call);
    if (!item) {
        call.html(notFound(title, call.param("item")));
        return;
    }
    // eBay relists a listing once: the form of one relisted already says so and hands out no session.
    if (relist && call.world.relistOnce && !item->relistedAs.isEmpty()) {
        call.html(alreadyRelisted(title, *item));
        return;
    }
    // A copy, so that the rest of the page does not hang on a pointer into the world while
    // openSession changes it.
    const SimItem copy = *item;
    const QString sid = openSession(call, copy, relist ? "RL" : "RP");
    // The last session is the one openSession has just appended.
    const int number = call.world.sellSessions.back().number;
    QString body = QStringLiteral("<H2>%1: %2</H2>\n").arg(title, copy.title.toHtmlEscaped());
    // The session's number picks the wording: session 4 shows the first notice, session 5 the
    // second. A repost gets no notice about credit or fee.
    if (relist && creditFor(copy)) {
        body += number % 2 == 0 ? QStringLiteral("<P>{relist_credit:1}: if it sells this time, the insertion fee is credited.</P>\n")
                                : QStringLiteral("<P><B>{relist_credit:3}</B> for item %1.</P>\n").arg(copy.itemnumber);
    } else if (relist) {
        body += QStringLiteral("<P>This item sold or had bids; relisting it costs the full insertion fee.</P>\n");
    }
    // The item number and the session id both go back with the submission, which accepts the id
    // only together with the item it was opened for.
    body += QStringLiteral("<FORM ACTION=\"%1\">\n<INPUT TYPE=\"hidden\" NAME=\"item\" VALUE=\"%2\">\n"
                           "<INPUT TYPE=\"hidden\" NAME=\"sid\" VALUE=\"<!--sid-->%3<!--/sid-->\">\n"
                           "<P>Item %2 will be listed again as it was.</P>\n</FORM>\n")
                .arg(QLatin1String(relist ? kRelistSubmitPath : kRepostSubmitPath), copy.itemnumber, sid);
    call.html(top(title) + body + QLatin1String(kPageEnd));
}

// The submission: the ended item listed again under a new number, from now for the same days. A
// session submitted twice shows its listing again without a second one.
void renderSubmit(Call& call, bool relist)
{
    World& w = call.world;
    const QString title = relist ? QStringLiteral("Relist Your Item") : QStringLiteral("Sell a Similar Item");
    SimSellSession* s = w.sellSession(call.param("sid"));
    const QString olditem = call.param("item");
    // An unknown session, one opened by another user and one opened for another item all get the
    // same answer. The item is compared as text, so it must be exactly the number stored by
    // openSession.
    if (!s || s->seller.compare(call.user(), Qt::CaseInsensitive) != 0 || s->field(QLatin1String(kSessionField)) != olditem) {
        call.html(top(title) + QStringLiteral("<P>Your session has expired. Please start again.</P>\n") + QLatin1String(kPageEnd));
        return;
    }
    // Each failure page uses up one of relistErrorPages and leaves the session as it was, so the
    // same submission can be tried again: with 2 set, the third try goes through. A session that
    // has its listing already skips this.
    if (s->itemnumber.isEmpty() && w.relistErrorPages > 0) {
        --w.relistErrorPages;
        call.html(top(title) + QStringLiteral("<!--SYI page id: SyiError-->\n<H2>We're sorry</H2>\n<P>The system could not "
                                              "process your request. Please try again.</P>\n")
                  + QLatin1String(kPageEnd));
        return;
    }
    // Skipped when the session has its listing; the confirmation below then shows the stored
    // number again.
    if (s->itemnumber.isEmpty()) {
        const SimItem* old = w.item(olditem);
        if (!old) {
            call.html(notFound(title, olditem));
            return;
        }
        // A second relist form of the same listing, submitted after the first put it up again.
        if (relist && w.relistOnce && !old->relistedAs.isEmpty()) {
            call.html(alreadyRelisted(title, *old));
            return;
        }
        SimItem again = *old;
        quint64 highest = 0;
        // The new number is one above the highest in the world: with 110245760401 and 110245770201
        // it is 110245770202. A number that does not parse counts as 0 and has no effect.
        for (const SimItem& other : w.items)
            highest = std::max(highest, other.itemnumber.toULongLong());
        again.itemnumber = QString::number(highest + 1);
        again.startsAt = w.now();
        // The new listing runs as long as the old one did, but at least a day: 259200 seconds stay
        // three days, while 7200 become 86400. Without a valid start time it runs seven days.
        again.endsAt = w.now().addSecs(old->startsAt.isValid() ? std::max<qint64>(old->startsAt.secsTo(old->endsAt), 86400) : 7 * 86400);
        // The copy carries over what describes the item, so whatever came out of the old auction
        // has to be reset here. A relistedAs left in place would make the new listing look
        // relisted already.
        again.bids = 0;
        again.bidHistory.clear();
        again.purchases.clear();
        again.highbidder.clear();
        again.highbidderEmail.clear();
        again.currentbidCents = again.startingbidCents;
        again.relistedAs.clear();
        again.declaredWinners.reset();
        again.winnersShownFrom = QDateTime();
        // From here on the session counts as done, and submitting it again makes no second
        // listing.
        s->itemnumber = again.itemnumber;
        s->step = 7;
        // Looked up again because old points to a const item. A repost leaves the old item
        // unmarked, so it does not use up the one relist.
        if (relist)
            w.item(olditem)->relistedAs = again.itemnumber;
        // The append comes last, after the old item has been read and marked, so no pointer into
        // the items is used once the list has grown.
        w.items.push_back(again);
    }
    const QString marker = relist ? QStringLiteral("{relist_url:3}") : QStringLiteral("{repost_url:3}");
    call.html(top(title)
              + QStringLiteral("<H2>%1</H2>\n<P>Your item number is <B><!--itemnumber-->%2<!--/itemnumber--></B>.</P>\n")
                    .arg(marker, s->itemnumber)
              + QLatin1String(kPageEnd));
}

} // namespace ebayrelist_detail

void addEbayRelistPages(SiteRouter& router)
{
    using namespace ebayrelist_detail;
    const QString ebay = QStringLiteral("{EBAY}");
    const auto path = [](const char* p) { return QLatin1String(p); };
    router.add({.path = path(kRelistPath),
                .signIn = true,
                .sample = path(kRelistPath) + QStringLiteral("?item=[ITEMNUMBER]"),
                .rows = {VarsRow::address(QStringLiteral("relist_url"),
                                          {ebay + path(kRelistPath) + QStringLiteral("?item=[ITEMNUMBER]"),
                                           ebay + path(kRelistSubmitPath) + QStringLiteral("?sid=[SESSIONID]&item=[ITEMNUMBER]"),
                                           QStringLiteral("Your item has been relisted")},
                                          {{1, false}}),
                         [] {
                             // Only a listing relisted already shows it.
                             VarsRow row = VarsRow::markerGroup(QStringLiteral("relist_already"),
                                                                QStringLiteral("has already been relisted"), QStringLiteral("</B>"),
                                                                QStringLiteral("<!--relistedas-->"),
                                                                QStringLiteral("<!--/relistedas-->"));
                             row.sample = QStringLiteral("/ws/relist?item=[RELISTEDITEM]");
                             return row;
                         }(),
                         VarsRow::value(QStringLiteral("relist_credit"),
                                        {QStringLiteral("You may qualify for a relist credit"), QStringLiteral("Relist Credit Available"),
                                         QStringLiteral("Eligible for a relist credit"), QStringLiteral("relist credit applies")})},
                .render = [](Call& call) { renderForm(call, true); }});
    // There is no sample address here, since the page needs a session id that the form has handed
    // out.
    router.add({.path = path(kRelistSubmitPath), .signIn = true, .render = [](Call& call) { renderSubmit(call, true); }});
    // The same functions with the flag off: no credit notice, no once-only check and no mark on
    // the old item.
    router.add({.path = path(kRepostPath),
                .signIn = true,
                .sample = path(kRepostPath) + QStringLiteral("?item=[ITEMNUMBER]"),
                .rows = {VarsRow::address(QStringLiteral("repost_url"),
                                          {ebay + path(kRepostPath) + QStringLiteral("?item=[ITEMNUMBER]"),
                                           ebay + path(kRepostSubmitPath) + QStringLiteral("?item=[ITEMNUMBER]&sid=[SESSIONID]"),
                                           QStringLiteral("Your item has been listed again")},
                                          {{1, false}})},
                .render = [](Call& call) { renderForm(call, false); }});
    router.add({.path = path(kRepostSubmitPath), .signIn = true, .render = [](Call& call) { renderSubmit(call, false); }});
}

} // namespace bm::sim
