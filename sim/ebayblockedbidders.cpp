/*
 * Serves the seller's blocked bidder list on a simulated eBay: a page that shows it in a form, a
 * submission that replaces it whole, and two query commands that lead to it through sign-in. The
 * list lives in the World, where the form reads it and a submission overwrites it. The form also
 * carries a hashed pass, and the submission computes the same hash again to compare, so both sides
 * must go through formPass. Messages and some markup are written as numbered markers whose values
 * are listed where the routes are registered.
 */
#include "sim/core.h"
#include "sim/format.h"

#include <QCryptographicHash>
#include <QUrl>

namespace bm::sim {

namespace ebayblockedbidders_detail {

const char* const kListPath = "/ws/bidderblock";
const char* const kSubmitPath = "/ws/bidderblocksubmit";

QString top(const QString& title)
{
    return pageStart(title, QStringLiteral("eBay"), QStringLiteral("<A HREF=\"/myebay\">My eBay</A>"));
}

// The value the list form carries for its submission: the day's pass in another form, with the
// characters ("+", "/", "=") that a form body must carry encoded.
QString formPass(const World& w)
{
    // A SHA-1 digest has 20 bytes, so the base64 text is 28 characters long and ends in one "=".
    return QString::fromLatin1(QCryptographicHash::hash(w.ebayPass().toUtf8(), QCryptographicHash::Sha1).toBase64());
}

// The list as eBay writes it: in the order the seller gave it, separated by ", " or by "," alone on
// alternate days.
QString listText(const World& w)
{
    // The choice goes by the day of the month: two IDs read "ann, bob" on the 14th and "ann,bob"
    // on the 15th. submitList splits at the comma and trims, so both forms read back as the same
    // list.
    const QString separator = w.now().date().day() % 2 == 0 ? QStringLiteral(", ") : QStringLiteral(",");
    QStringList escaped;
    for (const QString& id : w.blockedBidders)
        escaped << id.toHtmlEscaped();
    return escaped.join(separator);
}

void renderList(Call& call)
{
    const World& w = call.world;
    const qsizetype n = w.blockedBidders.size();
    const QString count = n == 1 ? QStringLiteral("1 bidder is") : QStringLiteral("%1 bidders are").arg(n);
    // The TEXTAREA tag is left open here: the blockedbidder_parse row below lists COLS="60"> as
    // its third value and </TEXTAREA> as its fourth, so the marker numbers must keep to that
    // order. One arg call fills all five places in a single pass, so a "%1" inside a user ID stays
    // as it is.
    call.html(top(QStringLiteral("Buyer/Bidder Management"))
              + QStringLiteral("<H2>Blocked Bidder/Buyer List</H2>\n<P>%1 blocked from your listings.</P>\n"
                               "<FORM METHOD=\"post\" ACTION=\"%2\">\n"
                               "<INPUT TYPE=hidden name=pass value=%3><INPUT TYPE=hidden name=userid value=\"%4\">\n"
                               "<!-- blockedbidder_parse begin --><P>Separate user IDs with a comma.</P>\n"
                               "<TEXTAREA NAME=\"bidderlist\" ROWS=\"8\" {blockedbidder_parse:3}%5{blockedbidder_parse:4}\n<!-- blockedbidder_parse end -->\n"
                               "<INPUT TYPE=\"submit\" VALUE=\"Submit\">\n</FORM>\n")
                    .arg(count, QLatin1String(kSubmitPath), formPass(w), w.sellerid.toHtmlEscaped(), listText(w))
              + QLatin1String(kPageEnd));
}

// The reason goes into the page as given, so a caller that puts request text into it must escape
// it first.
void refusal(Call& call, const QString& why)
{
    call.html(top(QStringLiteral("Buyer/Bidder Management"))
              + QStringLiteral("<H2>Your list was not updated</H2>\n<P><FONT COLOR=\"red\">%1</FONT></P>\n").arg(why)
              + QLatin1String(kPageEnd));
}

// The seller's list replaced with what was sent: each user ID once (letter case ignored), blanks
// around it dropped, in the order sent.
void submitList(Call& call)
{
    World& w = call.world;
    if (call.param("userid").trimmed().compare(w.sellerid, Qt::CaseInsensitive) != 0)
        return refusal(call, QStringLiteral("You can only change your own list."));
    if (call.param("pass") != formPass(w))
        return refusal(call, QStringLiteral("Your session has expired. Please sign in again."));
    // Built apart from the stored list, so that a refusal further down leaves the old list
    // untouched. Sending "Ann, bob,,ANN" gives Ann and bob: the empty piece is skipped and the
    // first spelling of a repeated ID stays. An empty text yields an empty list, which clears the
    // seller's list.
    QStringList list;
    for (const QString& piece : call.param("bidderlist").split(QLatin1Char(','))) {
        const QString id = piece.trimmed();
        if (id.isEmpty())
            continue;
        bool listed = false;
        for (const QString& have : list)
            listed = listed || have.compare(id, Qt::CaseInsensitive) == 0;
        if (!listed)
            list << id;
    }
    // The limit counts what is left after blanks and repeats are dropped, not the pieces sent.
    if (list.size() > World::kMostBlockedBidders)
        return refusal(call, QStringLiteral("Your list can hold at most %1 user IDs.").arg(World::kMostBlockedBidders));
    w.blockedBidders = list;
    // Goes up on each accepted submission, even when the new list equals the old one.
    ++w.blockedListUpdates;
    call.html(top(QStringLiteral("Buyer/Bidder Management"))
              + QStringLiteral("<H2>{blockbidderurl:3}</H2>\n<P>%1</P>\n")
                    .arg(list.size() == 1 ? QStringLiteral("1 user ID is on your list.")
                                          : QStringLiteral("%1 user IDs are on your list.").arg(list.size()))
              + QLatin1String(kPageEnd));
}

// eBay's sign-in that leads on to a page of the seller's: the seller's user ID and password sign in
// and go on to the return address (a page of this site only); anything else is refused.
void renderSignInWelcome(Call& call)
{
    World& w = call.world;
    if (!w.acceptsSignIn(Site::Ebay, call.param("userid"), call.param("pass"))) {
        call.html(top(QStringLiteral("Sign In"))
                  + QStringLiteral("<H2>Sign In</H2>\n<P><FONT COLOR=\"red\">{signinurl:3}.</FONT></P>\n")
                  + QLatin1String(kPageEnd));
        return;
    }
    call.signIn(w.sellerid);
    // The return address only picks between two fixed pages and is never itself the target. A
    // query that starts with BidderBlockLogin, in exactly that case, leads to the list; anything
    // else, an empty address included, leads to /myebay.
    const QUrl back(call.param("ru"));
    if (back.isValid() && back.query(QUrl::FullyDecoded).startsWith(QLatin1String("BidderBlockLogin")))
        return call.redirect(QLatin1String(kListPath));
    call.redirect(QStringLiteral("/myebay"));
}

} // namespace ebayblockedbidders_detail

// Returns true when the request was answered here and false when nothing was written, so the
// caller can go on to something else. SignInWelcome is tested first, so a request that carries
// both commands is treated as a sign-in.
bool renderBlockedBidderIsapi(Call& call)
{
    using namespace ebayblockedbidders_detail;
    if (call.param("MfcISAPICommand") == QLatin1String("SignInWelcome")) {
        renderSignInWelcome(call);
        return true;
    }
    if (call.hasParam("BidderBlockLogin")) {
        // Without a user the list's path travels as the sign-in's return address, percent-encoded
        // to %2Fws%2Fbidderblock so that its slashes stay part of the value.
        if (call.user().isEmpty())
            call.redirect(QStringLiteral("/signin?ru=") + QString::fromLatin1(QUrl::toPercentEncoding(QLatin1String(kListPath))));
        else
            call.redirect(QLatin1String(kListPath));
        return true;
    }
    return false;
}

void addEbayBlockedBidderPages(SiteRouter& router)
{
    using namespace ebayblockedbidders_detail;
    const QString site = QStringLiteral("{EBAY}");
    // submitList prints the third blockbidderurl value as its heading, so a value inserted before
    // it would change that page.
    router.add({.path = QLatin1String(kListPath),
                .signIn = true,
                .sample = QLatin1String(kListPath),
                .rows = {VarsRow::address(QStringLiteral("blockbidderurl"),
                                          {site + QLatin1String(kListPath), site + QLatin1String(kSubmitPath),
                                           QStringLiteral("Your Blocked Bidder List has been updated"),
                                           QStringLiteral("userid=[USERID]&pass=[PASS]&bidderlist=[LIST]")},
                                          {{1, false}, {2, false}}),
                         VarsRow::markerGroup(QStringLiteral("blockedbidder_parse"),
                                              QStringLiteral("<!-- blockedbidder_parse begin -->"),
                                              QStringLiteral("<!-- blockedbidder_parse end -->"),
                                              QStringLiteral("COLS=\"60\">"), QStringLiteral("</TEXTAREA>"))},
                .render = renderList});
    // The submit path has two routes: this one shows the form and changes nothing, while the POST
    // route below replaces the list.
    router.add({.path = QLatin1String(kSubmitPath), .signIn = true, .sample = QLatin1String(kSubmitPath), .render = renderList});
    router.add({.method = "POST", .path = QLatin1String(kSubmitPath), .signIn = true, .render = submitList});
}

} // namespace bm::sim
