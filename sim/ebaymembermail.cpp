/*
 * Simulates the pages on which a seller writes to other members: a form, its submission and a list
 * of what was sent. The handlers share World::memberMails, which postMail appends to, renderSent
 * lists and sentToday counts. The daily allowance is not stored anywhere but worked out from the
 * times of those messages, so it starts afresh when the date of the world's clock changes. The
 * form and its submission sit on one path, and the submission is the route registered for POST.
 */
#include "sim/core.h"
#include "sim/format.h"

#include <algorithm>

namespace bm::sim {

namespace ebaymembermail_detail {

const char* const kMailPath = "/ws/membermail";
const char* const kSentPath = "/ws/mymessages";

QString top(const QString& title)
{
    return pageStart(title, QStringLiteral("eBay"), QStringLiteral("<A HREF=\"/myebay\">My eBay</A> | "
                                                                   "<A HREF=\"/ws/mymessages\">My Messages</A>"));
}

// The seller counts as a member too, so a message to the seller's own user ID passes this check.
bool isMember(const World& w, const QString& userid)
{
    return userid.compare(w.sellerid, Qt::CaseInsensitive) == 0 || w.buyer(userid) != nullptr;
}

// Counts by calendar date and not over the last 24 hours: a message sent at 23:50 stops counting
// at midnight. Both dates come from World::now(), since postMail stamps each message with it.
int sentToday(const World& w)
{
    const QDate today = w.now().date();
    return static_cast<int>(std::count_if(w.memberMails.begin(), w.memberMails.end(),
                                          [&](const SimMemberMail& m) { return m.sentAt.date() == today; }));
}

// The reason goes into the page as HTML, so a caller must escape request text first, as postMail
// does for an unknown member.
void refusal(Call& call, const QString& why)
{
    call.html(top(QStringLiteral("Contact a Member")) + QStringLiteral("<H2>Your message was not sent</H2>\n"
                                                                       "<P><FONT COLOR=\"red\">%1</FONT></P>\n")
                                                            .arg(why)
              + QLatin1String(kPageEnd));
}

// The form eBay shows for writing to a member.
void renderForm(Call& call)
{
    // The hidden userid is the seller's own, which postMail insists on. The form has no pass
    // field, and postMail takes a missing pass as good enough. The first arg call fills %1 and %2
    // together, and the two after it fill %3 and %4; an allowance of 1 reads "1 more message", 0
    // reads "0 more messages".
    call.html(top(QStringLiteral("Contact a Member"))
              + QStringLiteral("<H2>Ask a question or contact a member</H2>\n<FORM METHOD=\"post\" ACTION=\"%1\">\n"
                               "<INPUT TYPE=\"hidden\" NAME=\"userid\" VALUE=\"%2\">\n"
                               "<P>To: <INPUT NAME=\"otheruserid\"></P>\n<P>Subject: <INPUT NAME=\"subject\"></P>\n"
                               "<P><TEXTAREA NAME=\"body\"></TEXTAREA></P>\n<INPUT TYPE=\"submit\" VALUE=\"Send\">\n"
                               "</FORM>\n<P>You can send %3 more %4 today.</P>\n")
                    .arg(QLatin1String(kMailPath), call.world.sellerid.toHtmlEscaped())
                    .arg(World::kMemberMailsPerDay - sentToday(call.world))
                    .arg(World::kMemberMailsPerDay - sentToday(call.world) == 1 ? QStringLiteral("message")
                                                                                 : QStringLiteral("messages"))
              + QLatin1String(kPageEnd));
}

// A message from the signed-in seller: the seller's own user ID, the day's pass or none (the session
// signs the seller in), a member to write to, a subject and a text, and today's allowance not used up.
void postMail(Call& call)
{
    World& w = call.world;
    // Trimming comes before the checks, so a subject or text of nothing but spaces counts as empty
    // and is refused. The pass is compared as it came.
    const QString to = call.param("otheruserid").trimmed();
    const QString subject = call.param("subject").trimmed();
    const QString body = call.param("body").trimmed();
    const QString pass = call.param("pass");
    // The checks run in a fixed order and the first to fail decides the text shown. They all come
    // before the message is stored, so a refused one uses up none of the allowance.
    if (call.param("userid").trimmed().compare(w.sellerid, Qt::CaseInsensitive) != 0)
        return refusal(call, QStringLiteral("You can only send messages as yourself."));
    if (!pass.isEmpty() && pass != w.ebayPass())
        return refusal(call, QStringLiteral("We could not verify your pass. Please sign in again."));
    if (!isMember(w, to))
        return refusal(call, QStringLiteral("No member is registered as &quot;%1&quot;.").arg(to.toHtmlEscaped()));
    if (subject.isEmpty() || body.isEmpty())
        return refusal(call, QStringLiteral("Please enter a subject and a message."));
    if (sentToday(w) >= World::kMemberMailsPerDay)
        return refusal(call, QStringLiteral("You have reached today's limit of %1 messages. Please try again tomorrow.")
                                 .arg(World::kMemberMailsPerDay));
    // The texts are stored as typed, and the pages escape them when they print them; escaping here
    // as well would show entities to the reader. The time is what sentToday counts by.
    w.memberMails.push_back({to, subject, body, w.now()});
    // Counted again after the append, so the new message is included. The check above leaves at
    // least one message free before it, so this cannot fall below 0.
    const int left = World::kMemberMailsPerDay - sentToday(w);
    const QString allowance = left == 1 ? QStringLiteral("You can send 1 more message today.")
                                        : QStringLiteral("You can send %1 more messages today.").arg(left);
    // eBay answers in two layouts, by turns; the marker is in both.
    const bool lower = w.memberMails.size() % 2 == 0;
    QString page = top(QStringLiteral("Message Sent"));
    // The count takes in the message just stored and those of earlier days: the first message ever
    // gives size 1 and the upper-case table, the second gives size 2 and this layout.
    if (lower) {
        page += QStringLiteral("<div class=\"confirm\">\n<h2>{ebayemail:3}</h2>\n<p>To: %1<br>Subject: %2</p>\n<p>%3</p>\n</div>\n")
                    .arg(to.toHtmlEscaped(), subject.toHtmlEscaped(), allowance);
    } else {
        // The allowance comes first here and last in the other layout, so the order of the
        // arguments differs between the two.
        page += QStringLiteral("<TABLE><TR><TD><B>{ebayemail:3}</B></TD></TR>\n<TR><TD>%1</TD></TR>\n"
                               "<TR><TD>Your message to %2 (&quot;%3&quot;) will arrive in the member's "
                               "messages.</TD></TR></TABLE>\n")
                    .arg(allowance, to.toHtmlEscaped(), subject.toHtmlEscaped());
    }
    call.html(page + QLatin1String(kPageEnd));
}

// The seller's sent messages, newest first.
void renderSent(Call& call)
{
    QString page = top(QStringLiteral("My Messages: Sent"));
    page += QStringLiteral("<H2>Sent messages</H2>\n<TABLE>\n<TR><TH>To</TH><TH>Subject</TH><TH>Sent</TH></TR>\n");
    // postMail appends at the end, so walking backwards gives the newest first.
    for (auto m = call.world.memberMails.rbegin(); m != call.world.memberMails.rend(); ++m) {
        QString body = m->body.toHtmlEscaped();
        // The four values go in with one arg call, so a "%1" typed in a subject or text stays as
        // it is. With chained calls a later value would replace it. The PRE element keeps the line
        // breaks of the text.
        page += QStringLiteral("<TR><TD>%1</TD><TD>%2</TD><TD>%3</TD></TR>\n<TR><TD COLSPAN=\"3\"><PRE>%4</PRE></TD></TR>\n")
                    .arg(m->to.toHtmlEscaped(), m->subject.toHtmlEscaped(), ebayDateText(m->sentAt), body);
    }
    page += QStringLiteral("</TABLE>\n<P>%1 sent.</P>\n")
                .arg(call.world.memberMails.size() == 1 ? QStringLiteral("1 message")
                                                        : QStringLiteral("%1 messages").arg(call.world.memberMails.size()));
    call.html(page + QLatin1String(kPageEnd));
}

} // namespace ebaymembermail_detail

void addEbayMemberMailPages(SiteRouter& router)
{
    using namespace ebaymembermail_detail;
    // The row declares the address with the {EBAY} prefix, while the routes use the bare path.
    const QString mail = QStringLiteral("{EBAY}") + QLatin1String(kMailPath);
    // The row's key, ebayemail, is the one in the marker that postMail writes in both layouts, so
    // the two must be renamed together.
    router.add({.path = QLatin1String(kMailPath),
                .signIn = true,
                .sample = QLatin1String(kMailPath),
                .rows = {VarsRow::address(QStringLiteral("ebayemail"),
                                          {mail,
                                           QStringLiteral("userid=[USERID]&otheruserid=[OTHERUSERID]&pass=[PASS]"
                                                          "&subject=[SUBJECT]&body=[BODY]"),
                                           QStringLiteral("Your message has been sent")},
                                          {{1, false}})},
                .render = renderForm});
    router.add({.method = "POST", .path = QLatin1String(kMailPath), .signIn = true, .render = postMail});
    router.add({.path = QLatin1String(kSentPath), .signIn = true, .sample = QLatin1String(kSentPath), .render = renderSent});
}

} // namespace bm::sim
