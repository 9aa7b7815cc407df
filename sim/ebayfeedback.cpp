/*
 * Simulates eBay's feedback pages: a member's profile, the seller's list of sales to rate, and the
 * submission that stores a rating. The World's feedback is the shared store: submissions append to
 * it, profiles list it, and it decides which sales still await a rating. The list and the
 * submission are tied by a transaction id that is computed from item and buyer each time and
 * stored nowhere. Wording and spacing vary with the parity of the day of the month, so the same
 * data can be written in two ways. The marker rows at the end describe this markup and must change
 * along with it.
 */
#include "sim/core.h"
#include "sim/format.h"

#include <QCryptographicHash>
#include <QUrl>

#include <algorithm>

namespace bm::sim {

namespace ebayfeedback_detail {

const char* const kProfilePath = "/ws/feedbackprofile";
const char* const kLeavePath = "/ws/leavefeedback";
const char* const kSubmitPath = "/ws/leavefeedbacksubmit";
// Compared with QString::size, which counts UTF-16 units, so an emoji outside the basic plane uses
// up two of the 80.
constexpr int kMostCommentChars = 80;

QString top(const QString& title)
{
    return pageStart(title, QStringLiteral("eBay"), QStringLiteral("<A HREF=\"/myebay\">My eBay</A> | "
                                                                   "<A HREF=\"/ws/feedbackprofile\">Feedback Forum</A>"));
}

// For text that goes into a link's query: "a&b" becomes "a%26b", where a bare "&" would end the
// value.
QString encoded(const QString& text)
{
    return QString::fromLatin1(QUrl::toPercentEncoding(text));
}

// The transaction id eBay gives a sale for its feedback.
QString transactionOf(const QString& itemnumber, const QString& buyer)
{
    // Gives "FB" and 10 hex digits, 12 characters in all. The "|" keeps item 12 with buyer 3x
    // apart from item 123 with buyer x. The buyer is put in lower case because renderLeave passes
    // the sale's spelling and submitFeedback the request's, and both must arrive at the same id.
    return QStringLiteral("FB")
           + QString::fromLatin1(QCryptographicHash::hash((itemnumber + QLatin1Char('|') + buyer.toLower()).toUtf8(),
                                                          QCryptographicHash::Sha1)
                                     .toHex()
                                     .left(10));
}

// Looks for what the seller left, not what the buyer left for the seller. Feedback is told apart
// by item and buyer alone, so two sales of one item to the same buyer count as rated together.
// Callers only test the result for null.
const SimFeedback* sellerFeedbackFor(const World& w, const QString& itemnumber, const QString& buyer)
{
    for (const SimFeedback& f : w.feedback)
        if (f.from.compare(w.sellerid, Qt::CaseInsensitive) == 0 && f.itemnumber == itemnumber
            && f.to.compare(buyer, Qt::CaseInsensitive) == 0)
            return &f;
    return nullptr;
}

// How the page writes a kind of feedback: the word in one of eBay's spellings, by the day.
QString typeShown(const QString& type, bool evenDay)
{
    // For "positive" this gives "Positive" on an even day and "POSITIVE rating" on an odd one.
    const QString word = type.left(1).toUpper() + type.mid(1);
    return evenDay ? word : word.toUpper() + QStringLiteral(" rating");
}

// Buyers are looked up first, then the seller. An unknown member scores 0, which looks the same as
// a known member without feedback.
int scoreOf(const World& w, const QString& userid)
{
    if (const SimBuyer* b = w.buyer(userid))
        return b->feedback;
    return userid.compare(w.sellerid, Qt::CaseInsensitive) == 0 ? w.sellerFeedback : 0;
}

// One entry of a profile page. The other member is the one who left it (received) or the one it
// was left for (left).
QString entry(const World& w, const SimFeedback& f, bool received, bool evenDay)
{
    // For feedback from bob to the seller, the seller's received page names bob here, and bob's
    // page of feedback left names the seller.
    const QString other = received ? f.from : f.to;
    // Feedback without an item number gets "--" and no link, so such a row has nothing between the
    // fb_itemnumber markers.
    const QString item = f.itemnumber.isEmpty()
                             ? QStringLiteral("--")
                             : QStringLiteral("#<A HREF=\"/itm?item=%1\">%1</A>").arg(f.itemnumber);
    // A score of 25 reads "(25)" on even days and "( 25 )" on odd ones, so whoever reads it has to
    // allow for the blanks.
    const QString rating = evenDay ? QStringLiteral("(%1)") : QStringLiteral("( %1 )");
    // The cell classes, the ALT text, the SPAN and NOBR tags and the two fbentry comments are what
    // the marker rows below name; renaming one here means changing its row too. The stored type is
    // also part of the icon's file name, as in iconpositive.gif.
    return QStringLiteral("<!-- fbentry --><TR CLASS=\"fbrow\">"
                          "<TD CLASS=\"fbtype\"><IMG SRC=\"/img/icon%1.gif\" ALT=\"%2\"></TD>"
                          "<TD CLASS=\"fbcomment\"><SPAN>%3</SPAN></TD>"
                          "<TD CLASS=\"fbfrom\">%4 <A HREF=\"%5?userid=%6\">%7</A> %8</TD>"
                          "<TD CLASS=\"fbdate\"><NOBR>%9</NOBR></TD>")
               .arg(f.type, typeShown(f.type, evenDay), f.comment.toHtmlEscaped(),
                    received ? QStringLiteral("Buyer") : QStringLiteral("Left for"), QLatin1String(kProfilePath),
                    encoded(other), other.toHtmlEscaped(), rating.arg(scoreOf(w, other)))
               .arg(w.timeShown(f.leftAt))
           + QStringLiteral("<TD CLASS=\"fbitem\">%1</TD></TR><!-- /fbentry -->\n").arg(item);
}

// A member's feedback profile: what the member received ("which=received", also without "which")
// or left ("which=left"), newest first, at most one page.
void renderProfile(Call& call)
{
    const World& w = call.world;
    const QString member = call.param("userid").trimmed();
    // Any value other than exactly "left" shows the feedback received, so a misspelt one gives no
    // error.
    const bool received = call.param("which") != QLatin1String("left");
    const bool evenDay = w.now().date().day() % 2 == 0;
    std::vector<const SimFeedback*> listed;
    for (const SimFeedback& f : w.feedback) {
        const QString& who = received ? f.to : f.from;
        // Feedback dated later than the World's clock stays hidden until the clock reaches it, and
        // is left out of the count as well.
        if (who.compare(member, Qt::CaseInsensitive) == 0 && f.leftAt <= w.now())
            listed.push_back(&f);
    }
    // The stable sort keeps entries with the same time in the order they are stored, so the page
    // comes out the same on each request.
    std::stable_sort(listed.begin(), listed.end(),
                     [](const SimFeedback* a, const SimFeedback* b) { return a->leftAt > b->leftAt; });
    // Taken before the list is cut, so the page states the full number. If a page held 25, a
    // member with 40 entries would see "40 ratings" above 25 rows.
    const qsizetype total = static_cast<qsizetype>(listed.size());
    if (listed.size() > static_cast<size_t>(World::kFeedbackPerPage))
        listed.resize(World::kFeedbackPerPage);
    QString rows;
    for (const SimFeedback* f : listed)
        rows += entry(w, *f, received, evenDay);
    const QString count = total == 1 ? QStringLiteral("1 rating") : QStringLiteral("%1 ratings").arg(total);
    call.html(top(QStringLiteral("Feedback Profile"))
              + QStringLiteral("<H2>Feedback Profile for %1 (%2)</H2>\n<P>%3 %4.</P>\n<TABLE CLASS=\"fb\">\n%5</TABLE>\n")
                    .arg(member.toHtmlEscaped())
                    .arg(scoreOf(w, member))
                    .arg(received ? QStringLiteral("Feedback received:") : QStringLiteral("Feedback left for others:"), count,
                         total == 0 ? QStringLiteral("<TR><TD>No feedback yet.</TD></TR>\n") : rows)
              + QLatin1String(kPageEnd));
}

void refusal(Call& call, const QString& why)
{
    // The reason is escaped here, unlike the title, so callers pass plain text, even with an item
    // number or buyer name taken from the request. Escaping it beforehand would show the entities
    // to the reader.
    call.html(top(QStringLiteral("Leave Feedback"))
              + QStringLiteral("<H2>Your feedback for item #%1 was not left</H2>\n<P><FONT COLOR=\"red\">%2</FONT></P>\n")
                    .arg(call.param("item").trimmed().toHtmlEscaped(), why.toHtmlEscaped())
              + QLatin1String(kPageEnd));
}

// The seller's sales of an item to a buyer (to anyone when none is named; without an item, every sale
// awaiting feedback): each names its item and, until the seller has left feedback for it, carries
// its transaction id.
void renderLeave(Call& call)
{
    const World& w = call.world;
    const QString other = call.param("otheruserid").trimmed();
    const QString itemnumber = call.param("item").trimmed();
    QString rows;
    // Say item 7 was sold to ann, already rated, and to bob. Asking for item 7 lists both; adding
    // bob as the other user lists only him; asking without an item skips ann and lists bob among
    // all unrated sales. Without an item, the other user's name is ignored.
    for (const SimSale& sale : w.sales()) {
        // The transaction of the item with this buyer; without an item, every sale awaiting feedback.
        if (!itemnumber.isEmpty()
            && (sale.itemnumber != itemnumber || (!other.isEmpty() && sale.buyer.compare(other, Qt::CaseInsensitive) != 0)))
            continue;
        if (itemnumber.isEmpty() && sellerFeedbackFor(w, sale.itemnumber, sale.buyer))
            continue;
        // The item may no longer be found although its sale is; the row then has an empty title.
        const SimItem* it = w.item(sale.itemnumber);
        rows += QStringLiteral("<TR><TD>Item #%1 - %2, bought by %3</TD><TD>")
                    .arg(sale.itemnumber, it ? it->title.toHtmlEscaped() : QString(), sale.buyer.toHtmlEscaped());
        // The hidden transid appears only while the sale is unrated, so its absence tells a reader
        // of the page that nothing is left to submit.
        rows += sellerFeedbackFor(w, sale.itemnumber, sale.buyer)
                    ? QStringLiteral("Feedback left")
                    : QStringLiteral("<INPUT TYPE=\"hidden\" NAME=\"transid\" VALUE=\"%1\">Rate this transaction")
                          .arg(transactionOf(sale.itemnumber, sale.buyer));
        rows += QStringLiteral("</TD></TR>\n");
    }
    // No rows means different things: without an item everything has been rated, while with one no
    // sale matched.
    if (rows.isEmpty())
        rows = itemnumber.isEmpty()
                   ? QStringLiteral("<TR><TD>No transactions are awaiting your feedback.</TD></TR>\n")
                   : QStringLiteral("<TR><TD>No transaction of item #%1 with %2 was found.</TD></TR>\n")
                         .arg(itemnumber.toHtmlEscaped(), other.toHtmlEscaped());
    call.html(top(QStringLiteral("Leave Feedback"))
              + QStringLiteral("<H2>Leave Feedback</H2>\n<TABLE>\n%1</TABLE>\n").arg(rows) + QLatin1String(kPageEnd));
}

// The seller's feedback for a buyer's item: the seller's own ID and the day's pass, a sale of the item
// to the buyer with its transaction id, no feedback left for it yet, a kind and a comment.
void submitFeedback(Call& call)
{
    // The checks run from who is asking, through the sale, to the text itself, and the first
    // failure answers. Nothing is stored before all have passed, so a refused request can be
    // corrected and sent again.
    World& w = call.world;
    const QString other = call.param("otheruserid").trimmed();
    const QString itemnumber = call.param("item").trimmed();
    const QString which = call.param("which");
    const QString comment = call.param("comment").trimmed();
    if (call.param("userid").trimmed().compare(w.sellerid, Qt::CaseInsensitive) != 0)
        return refusal(call, QStringLiteral("You can only leave feedback as yourself."));
    if (call.param("pass") != w.ebayPass())
        return refusal(call, QStringLiteral("Your session has expired. Please sign in again."));
    bool sold = false;
    for (const SimSale& sale : w.sales())
        sold = sold || (sale.itemnumber == itemnumber && sale.buyer.compare(other, Qt::CaseInsensitive) == 0);
    // The id is computed again from the item and buyer in the request, so one copied from another
    // sale does not match. A missing sale and a wrong id get the same answer.
    if (!sold || call.param("transid") != transactionOf(itemnumber, other))
        return refusal(call, QStringLiteral("No transaction of item #%1 with %2.").arg(itemnumber, other));
    // Keeps the store to one rating by the seller for each item and buyer. A request sent twice is
    // refused the second time rather than stored again.
    if (sellerFeedbackFor(w, itemnumber, other))
        return refusal(call, QStringLiteral("You have already left feedback for this transaction."));
    // The words must match exactly, in lower case, because the stored word goes unchanged into the
    // icon's file name on the profile.
    if (which != QLatin1String("positive") && which != QLatin1String("neutral") && which != QLatin1String("negative"))
        return refusal(call, QStringLiteral("Please choose positive, neutral or negative."));
    if (comment.isEmpty() || comment.size() > kMostCommentChars)
        return refusal(call, QStringLiteral("Please enter a comment of up to %1 characters.").arg(kMostCommentChars));
    // A known buyer is stored under the spelling of their own record, and an unknown one as the
    // request wrote it.
    const SimBuyer* buyer = w.buyer(other);
    // Stamped with the World's clock, which renderProfile also goes by, so the new entry passes
    // its date test at once.
    w.feedback.push_back({w.sellerid, buyer ? buyer->userid : other, itemnumber, which, comment, w.now()});
    // eBay's two ways of saying so, by the day.
    const bool evenDay = w.now().date().day() % 2 == 0;
    // Even days print the fourth text of leavefeedback_3_url as the heading; odd days print the
    // second below a thank-you. A reader that knows only one of them would miss the success every
    // other day.
    call.html(top(QStringLiteral("Leave Feedback"))
              + (evenDay ? QStringLiteral("<H2>{leavefeedback_3_url:4}</H2>\n")
                         : QStringLiteral("<H2>Thank you</H2>\n<P>{leavefeedback_3_url:2}.</P>\n"))
              + QLatin1String(kPageEnd));
}

// Describes one value inside an entry: the first two markers enclose the table cell with the given
// class, and m3 and m4 enclose the value within it. For fb_date that is the fbdate cell and the
// text between <NOBR> and </NOBR>. Two rows can share a cell, as fb_userid and fb_rating do.
VarsRow entryMarkers(const char* key, const char* cell, const QString& m3, const QString& m4)
{
    VarsRow row = VarsRow::markerGroup(QString::fromLatin1(key), QStringLiteral("<TD CLASS=\"%1\">").arg(QLatin1String(cell)),
                                       QStringLiteral("</TD>"), m3, m4);
    // Set on the row itself, so that its sample is a profile page, where these cells appear.
    row.sample = QStringLiteral("%1?userid=[USERID]").arg(QLatin1String(kProfilePath));
    return row;
}

} // namespace ebayfeedback_detail

void addEbayFeedbackPages(SiteRouter& router)
{
    using namespace ebayfeedback_detail;
    const QString site = QStringLiteral("{EBAY}");
    const QString profile = site + QLatin1String(kProfilePath);
    // Covers a whole entry, where the rows made by entryMarkers each cover one value in it. An
    // entry must keep a single </TR>, just before its closing comment, or the fourth marker would
    // match too early.
    VarsRow item = VarsRow::markerGroup(QStringLiteral("fb_item"), QStringLiteral("<!-- fbentry -->"),
                                        QStringLiteral("<!-- /fbentry -->"), QStringLiteral("<TR CLASS=\"fbrow\">"),
                                        QStringLiteral("</TR>"));
    item.sample = QStringLiteral("%1?userid=[USERID]").arg(QLatin1String(kProfilePath));
    // fb_url and feedback_url start with the same two addresses. The third of feedback_url has no
    // "which", and renderProfile answers it as feedback received.
    router.add({.path = QLatin1String(kProfilePath),
                .sample = QStringLiteral("%1?userid=[USERID]").arg(QLatin1String(kProfilePath)),
                .rows = {VarsRow::address(QStringLiteral("fb_url"),
                                          {profile + QStringLiteral("?userid=[USERID]&which=received"),
                                           profile + QStringLiteral("?userid=[USERID]&which=left")},
                                          {{1, false}, {2, false}}),
                         VarsRow::address(QStringLiteral("feedback_url"),
                                          {profile + QStringLiteral("?userid=[USERID]&which=received"),
                                           profile + QStringLiteral("?userid=[USERID]&which=left"),
                                           profile + QStringLiteral("?userid=[USERID]")},
                                          {{1, false}, {2, false}, {3, false}}),
                         item,
                         entryMarkers("fb_type", "fbtype", QStringLiteral("ALT=\""), QStringLiteral("\"")),
                         entryMarkers("fb_comment", "fbcomment", QStringLiteral("<SPAN>"), QStringLiteral("</SPAN>")),
                         entryMarkers("fb_userid", "fbfrom", QStringLiteral("\">"), QStringLiteral("</A>")),
                         entryMarkers("fb_rating", "fbfrom", QStringLiteral("("), QStringLiteral(")")),
                         entryMarkers("fb_date", "fbdate", QStringLiteral("<NOBR>"), QStringLiteral("</NOBR>")),
                         entryMarkers("fb_itemnumber", "fbitem", QStringLiteral("\">"), QStringLiteral("</A>"))},
                .render = renderProfile});
    // Relies on renderLeave writing NAME before VALUE inside the input tag: the value is looked
    // for after NAME="transid" and before the closing ">".
    VarsRow transid = VarsRow::markerGroup(QStringLiteral("leavefeedback_3_transid"), QStringLiteral("NAME=\"transid\""),
                                           QStringLiteral(">"), QStringLiteral("VALUE=\""), QStringLiteral("\""));
    transid.sample = QLatin1String(kLeavePath);
    // The leavefeedback_3_url row mixes addresses, first and third, with success texts, second and
    // fourth. submitFeedback prints the texts by number, so their places are fixed.
    router.add({.path = QLatin1String(kLeavePath),
                .signIn = true,
                .sample = QStringLiteral("%1?item=[ITEMNUMBER]").arg(QLatin1String(kLeavePath)),
                .rows = {VarsRow::address(QStringLiteral("leavefeedback_3_url"),
                                          {site + QLatin1String(kLeavePath) + QStringLiteral("?otheruserid=[OTHERUSERID]&item=[ITEMNUMBER]"),
                                           QStringLiteral("Your feedback has been recorded"),
                                           site + QLatin1String(kSubmitPath)
                                               + QStringLiteral("?userid=[USERID]&otheruserid=[OTHERUSERID]&item=[ITEMNUMBER]"
                                                                "&pass=[PASS]&transid=[TRANSID]&which=[WHICH]&comment=[COMMENT]"),
                                           QStringLiteral("Your feedback has been left")},
                                          {{1, false}, {3, false}}),
                         transid},
                .render = renderLeave});
    // Takes its values from the query that the third leavefeedback_3_url address spells out. The
    // parameter names there must match those submitFeedback reads.
    router.add({.path = QLatin1String(kSubmitPath), .signIn = true, .render = submitFeedback});
}

} // namespace bm::sim
