/*
 * Serves the simulated eBay sign-in conversation and the pages that depend on it: selling pass,
 * account status, mature-audience check and unpaid-item disputes. addEbaySignInPages ties the
 * paths to their render functions and to the rows that describe them. A client first loads the
 * sign-in page for its cookie, then sends the answer, which leads to the welcome page, the
 * confirmation, a refusal or the image code. The failure count, the outstanding image codes and
 * the disputes live in call.world, so one request changes what later ones see. Braced texts such
 * as {signinurl:3} name a row and its one-based column, so pages and rows must change together.
 */
#include "sim/catalog.h"
#include "sim/core.h"
#include "sim/format.h"

#include <httplib.h>

#include <QBuffer>
#include <QImage>
#include <QImageWriter>
#include <QPainter>
#include <QUrl>

namespace bm::sim {

namespace ebaysignin_detail {

// The pre-sign-in cookie the sign-in page sets; a sign-in answer without it is eBay's cookie notice.
const char* const kCookieName = "ebaysignin";

const char* const kSignInPath = "/ws/signin";
const char* const kAnswerPath = "/ws/signinanswer";
const char* const kWelcomePath = "/ws/welcome";
const char* const kConfirmPath = "/ws/signinconfirm";
const char* const kImageCodePath = "/ws/imagecode";
const char* const kTokenImagePath = "/ws/tokenimage";
const char* const kTokenSignInPath = "/ws/tokensignin";
const char* const kPassPath = "/ws/pass";
const char* const kAccountPath = "/ws/accountstatus";
const char* const kAdultPath = "/ws/adultsignin";
const char* const kUnpaidPath = "/ws/unpaid";
const char* const kDisputesPath = "/ws/disputes";

QString top(const QString& title)
{
    return pageStart(title, QStringLiteral("eBay"),
                     QStringLiteral("<A HREF=\"/myebay\">My eBay</A> | <A HREF=\"/ws/signin\">Sign in</A>"));
}

QString end()
{
    return QLatin1String(kPageEnd);
}

// Splits the Cookie header at semicolons and looks for a part that begins with the name and an
// equals sign. In "a=1; ebaysignin=1" the second part has a leading space, hence the trim.
// Including the equals sign keeps "ebaysignin2=1" from matching. The value is ignored, so an empty
// one counts too.
bool hasCookie(const Call& call, const char* name)
{
    const QString header = QString::fromStdString(call.req.get_header_value("Cookie"));
    for (const QString& part : header.split(QLatin1Char(';'))) {
        if (part.trimmed().startsWith(QLatin1String(name) + QLatin1Char('=')))
            return true;
    }
    return false;
}

// The sign-in form, as eBay's sign-in page and its refusals show it: two links in the bar, then the
// user ID, the password and the button (the browser sign-in's TAB counts follow this order).
QString signInForm(const QString& problem)
{
    // The problem text goes in as markup, without escaping, so callers pass fixed text; an empty
    // one leaves out the red paragraph altogether. The form posts to the answer path, and its
    // field names are the ones credentialsRight reads.
    return QStringLiteral("<H2>{signin_good:1}</H2>\n%1"
                          "<FORM METHOD=\"post\" ACTION=\"%2\">\n"
                          "<P>User ID <INPUT TYPE=\"text\" NAME=\"userid\" SIZE=\"30\"></P>\n"
                          "<P>Password <INPUT TYPE=\"password\" NAME=\"pass\" SIZE=\"30\"></P>\n"
                          "<P><INPUT TYPE=\"submit\" VALUE=\"Sign In Securely\"></P>\n"
                          "</FORM>\n")
        .arg(problem.isEmpty() ? QString() : QStringLiteral("<P><FONT COLOR=\"red\">%1</FONT></P>\n").arg(problem),
             QLatin1String(kAnswerPath));
}

void refused(Call& call)
{
    // The counter is shared: renderPass and renderAccountStatus also refuse through here, so wrong
    // passwords on those pages bring the image code closer for the normal sign-in as well.
    ++call.world.signin.failures;
    call.html(top(QStringLiteral("Sign In")) + signInForm(QStringLiteral("{signinurl:3}")) + end());
}

bool credentialsRight(const Call& call)
{
    // Spaces around the user ID are forgiven, but the password is passed on exactly as sent.
    return call.world.acceptsSignIn(Site::Ebay, call.param("userid").trimmed(), call.param("pass"));
}

void renderSignIn(Call& call)
{
    // renderAnswer looks for this cookie before anything else, so a client that skips this page or
    // drops the cookie gets the cookie notice even with the right password.
    call.res.set_header("Set-Cookie", std::string(kCookieName) + "=1; Path=/");
    call.html(top(QStringLiteral("Sign In")) + signInForm(QString()) + end());
}

// A new image code, its digits kept in the world under a fresh token.
QString issueImageCode(World& world)
{
    // The table is bounded by emptying it whole once it is full. Tokens handed out earlier then
    // stop working: their picture answers 404 and their sign-in is refused with a new code.
    SimSignIn& s = world.signin;
    if (s.imageCodes.size() >= SimSignIn::kMaxImageCodes)
        s.imageCodes.clear();
    // Counted up before use, so the first token is built from 1. The counter is never reset here,
    // not even when the table is cleared, which keeps new tokens apart from those already handed
    // out.
    ++s.issued;
    // The counter padded to four digits, then the last five digits of the clock's seconds without
    // padding: the fifth code at a time ending in 00042 gets "T000542".
    const QString token =
        QStringLiteral("T%1%2").arg(s.issued, 4, 10, QLatin1Char('0')).arg(world.now().toSecsSinceEpoch() % 100000);
    // Derived from the counter alone, so a run can be repeated with the same codes. The first is
    // (7919 + 1234) % 10000 = 9153; the fifth is 40829 % 10000 = 829, padded to "0829" because the
    // typed code is compared as text. As 7919 shares no factor with 10000, a code comes back only
    // after 10000 issues.
    const QString digits = QStringLiteral("%1").arg((s.issued * 7919 + 1234) % 10000, 4, 10, QLatin1Char('0'));
    s.imageCodes.insert(token, digits);
    return token;
}

void renderImageCode(Call& call, const QString& problem)
{
    // A new code is issued on each call, so reloading the page gives another token while the
    // earlier one stays valid until it is used or the table is cleared.
    const QString token = issueImageCode(call.world);
    // The token appears twice, in the picture's address and in the hidden field, and both must be
    // the same for the picture to show the code that is checked. The comments around the hidden
    // field are the markers of the "tokenstring" row, so they have to match that row letter for
    // letter.
    call.html(
        top(QStringLiteral("Sign In: Verification"))
        + QStringLiteral("<H2>{signin_good:4}</H2>\n%1"
                         "<P><IMG SRC=\"%2?token=%3\" WIDTH=\"120\" HEIGHT=\"40\"></P>\n"
                         "<FORM METHOD=\"post\" ACTION=\"%4\">\n"
                         "<!-- token begin --><INPUT TYPE=\"hidden\" NAME=\"token\" VALUE=\"%3\"><!-- token end -->\n"
                         "<P>User ID <INPUT TYPE=\"text\" NAME=\"userid\"></P>\n"
                         "<P>Password <INPUT TYPE=\"password\" NAME=\"pass\"></P>\n"
                         "<P>Code <INPUT TYPE=\"text\" NAME=\"code\" SIZE=\"4\"></P>\n"
                         "<P><INPUT TYPE=\"submit\" VALUE=\"Continue\"></P>\n</FORM>\n")
              .arg(problem, QLatin1String(kTokenImagePath), token, QLatin1String(kTokenSignInPath))
        + end());
}

// The common end of a successful sign-in, with or without an image code. Callers must have checked
// the credentials already, as nothing is checked here.
void signInAndWelcome(Call& call)
{
    call.world.signin.failures = 0;
    // The session has to start before the client follows the redirect, since renderWelcome sends
    // anyone without a user back to the sign-in page. It is started under the world's own spelling
    // of the seller ID, not the one typed.
    call.signIn(call.world.sellerid);
    call.redirect(QLatin1String(kWelcomePath));
}

// The order of the checks decides the outcome: cookie, failure count, credentials, then whether a
// session exists. A missing cookie does not count as a failure. The function serves both GET and
// POST.
void renderAnswer(Call& call)
{
    if (!hasCookie(call, kCookieName)) {
        call.html(top(QStringLiteral("Sign In: Cookies"))
                  + QStringLiteral("<H2>{signin_good:3}</H2>\n"
                                   "<P>Please turn on cookies in your browser and sign in again.</P>\n")
                  + end());
        return;
    }
    // Tested before the credentials, so past the limit even the right password leads to the image
    // code. With a limit of 3, three refusals bring the count to 3 and the fourth attempt is
    // redirected whatever it contains; a limit of 0 sends the very first one there. A successful
    // image-code sign-in sets the count back to 0.
    if (call.world.signin.failures >= call.world.signin.imageCodeAfterFailures) {
        call.redirect(QLatin1String(kImageCodePath));
        return;
    }
    if (!credentialsRight(call)) {
        refused(call);
        return;
    }
    // This branch does not pass through signInAndWelcome, so it has to clear the failure count
    // itself.
    if (!call.user().isEmpty()) {
        // Signed in already: eBay confirms instead of welcoming again.
        call.world.signin.failures = 0;
        call.redirect(QLatin1String(kConfirmPath));
        return;
    }
    signInAndWelcome(call);
}

void renderWelcome(Call& call)
{
    // Without a session there is nobody to greet, so a direct visit goes back to the start of the
    // conversation.
    if (call.user().isEmpty()) {
        call.redirect(QLatin1String(kSignInPath));
        return;
    }
    call.html(top(QStringLiteral("My eBay: Welcome"))
              + QStringLiteral("<H2>{signin_good:2}</H2>\n<P>Hello, %1. Go to <A HREF=\"/myebay\">My eBay</A>.</P>\n")
                    .arg(call.user().toHtmlEscaped())
              + end());
}

void renderConfirm(Call& call)
{
    if (call.user().isEmpty()) {
        call.redirect(QLatin1String(kSignInPath));
        return;
    }
    call.html(top(QStringLiteral("Sign In: Confirmation"))
              + QStringLiteral("<H2>{signin_good:5}</H2>\n<P>as %1.</P>\n").arg(call.user().toHtmlEscaped()) + end());
}

// Seven-segment digits drawn as rectangles (no fonts needed in the server's threads).
QByteArray digitsPicture(const QString& digits)
{
    // Indexed by the digit; the letters are the segments to fill: a top, b and c upper and lower
    // right, d bottom, e and f lower and upper left, g middle. A 2, for example, is "abdeg".
    static const char* const segments[10] = {"abcdef", "bc",     "abdeg", "abcdg",   "bcfg",
                                             "acdfg",  "acdefg", "abc",   "abcdefg", "abcdfg"};
    // The same 120 by 40 as the IMG tag in renderImageCode. Digits start at x = 8, 36, 64 and 92,
    // and the last one ends at 108, so four fit; a fifth would start at 120, outside the picture.
    QImage image(120, 40, QImage::Format_RGB32);
    image.fill(QColor(235, 235, 210));
    QPainter p(&image);
    for (int i = 0; i < digits.size(); ++i) {
        const int d = digits.at(i).digitValue();
        // digitValue gives -1 for a character that is not a digit; its place stays blank instead
        // of indexing outside the table.
        if (d < 0)
            continue;
        const int x = 8 + i * 28;
        const int y = 6;
        const int w = 16;
        const int h = 13;
        const int t = 3;
        for (const char* s = segments[d]; *s; ++s) {
            QRect r;
            switch (*s) {
            case 'a':
                r = QRect(x, y, w, t);
                break;
            case 'b':
                r = QRect(x + w - t, y, t, h);
                break;
            case 'c':
                r = QRect(x + w - t, y + h, t, h);
                break;
            case 'd':
                // The two halves are 13 high, so a digit spans y 6 to 32. The bottom bar starts at
                // 6 + 26 - 3 = 29 to end flush with the lower side bars.
                r = QRect(x, y + 2 * h - t, w, t);
                break;
            case 'e':
                r = QRect(x, y + h, t, h);
                break;
            case 'f':
                r = QRect(x, y, t, h);
                break;
            case 'g':
                r = QRect(x, y + h - 1, w, t);
                break;
            default:
                break;
            }
            p.fillRect(r, QColor(60, 40, 120));
        }
    }
    // Painting must be finished before the image is encoded below.
    p.end();
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    // JPEG support comes from a Qt plugin that may be absent; PNG is the fallback. The caller
    // learns which one was used from the bytes themselves.
    const bool jpeg = QImageWriter::supportedImageFormats().contains("jpeg");
    image.save(&buffer, jpeg ? "JPEG" : "PNG");
    return bytes;
}

void renderTokenImage(Call& call)
{
    // An unknown, used or cleared token gives an empty string and thus a 404. Looking at the
    // picture does not use up the token, so it can be fetched again.
    const QString digits = call.world.signin.imageCodes.value(call.param("token"));
    if (digits.isEmpty()) {
        call.fail(404, QStringLiteral("Not Found"));
        return;
    }
    const QByteArray bytes = digitsPicture(digits);
    // The content type follows the PNG signature at the start of the data, which keeps it right
    // whichever format digitsPicture chose.
    call.text(bytes, bytes.startsWith("\x89PNG") ? "image/png" : "image/jpeg");
}

void renderTokenSignIn(Call& call)
{
    SimSignIn& s = call.world.signin;
    const QString token = call.param("token");
    const QString digits = s.imageCodes.value(token);
    // The empty test comes first because an unknown token yields empty digits, which a blank code
    // would otherwise equal. The code and the credentials are refused with one message, so the
    // page does not tell which was wrong.
    if (digits.isEmpty() || call.param("code").trimmed() != digits || !credentialsRight(call)) {
        // A token is good for one attempt. After a miss it is dropped, and the page is shown again
        // with a fresh token and picture. The failure count is left as it is.
        s.imageCodes.remove(token);
        renderImageCode(call, QStringLiteral("<P><FONT COLOR=\"red\">The verification code or password you entered is "
                                             "not correct.</FONT></P>\n"));
        return;
    }
    // Removed on success too, so the same token and code cannot be sent a second time.
    s.imageCodes.remove(token);
    signInAndWelcome(call);
}

void renderPass(Call& call)
{
    // The credentials come with the request itself; no session is needed and none is started.
    if (!credentialsRight(call)) {
        refused(call);
        return;
    }
    // Columns 3 and 4 of the "getebaypass" row surround the pass in the link: a pass of ABC gives
    // "pass=ABC&ssPageName=home". The row's first marker is the text in front of the link, and its
    // second is the quote and bracket that close the tag.
    call.html(top(QStringLiteral("My eBay: Preferences"))
              + QStringLiteral("<P>{getebaypass:1}: <A "
                               "HREF=\"/ws/selling?{getebaypass:3}%1&ssPageName={getebaypass:4}\">Selling</A></P>\n")
                    .arg(call.world.ebayPass())
              + end());
}

void renderAccountStatus(Call& call)
{
    // A refusal here adds to the shared failure count, but a success does not clear it.
    if (!credentialsRight(call)) {
        refused(call);
        return;
    }
    // The account status pages that follow need the session this sign-in starts.
    call.signIn(call.world.sellerid);
    call.html(top(QStringLiteral("My eBay: Account"))
              + QStringLiteral("<H2>{accountstatus_signin:2}</H2>\n<P>Seller: %1</P>\n")
                    .arg(call.world.sellerid.toHtmlEscaped())
              + end());
}

void renderAdult(Call& call)
{
    // The pass parameter is compared with the selling pass that renderPass hands out, not with the
    // account password. The test for an empty one keeps a request without a pass from matching
    // while the world has none. The user ID may differ in case, and a miss is not counted as a
    // failure.
    const bool right = call.param("userid").trimmed().compare(call.world.sellerid, Qt::CaseInsensitive) == 0
                       && !call.param("pass").isEmpty() && call.param("pass") == call.world.ebayPass();
    if (!right) {
        call.html(top(QStringLiteral("Mature Audiences"))
                  + QStringLiteral("<P>We could not verify your access to this "
                                   "category.</P>\n")
                  + end());
        return;
    }
    call.html(top(QStringLiteral("Mature Audiences")) + QStringLiteral("<H2>{adultsignin_url:2}</H2>\n") + end());
}

// Finds the item of the request and its buyer. On success it sets buyer and returns the item;
// otherwise it has already written the "has not sold" page and returns null, so callers must
// return without answering again. An unknown item number gets the same page as an unsold item.
const SimItem* soldItem(Call& call, QString* buyer)
{
    const SimItem* item = call.world.item(call.param("item").trimmed());
    if (item) {
        for (const SimSale& sale : call.world.sales()) {
            // The first sale of the item wins, so for a listing with several buyers the dispute is
            // about the first one in the order of sales().
            if (sale.itemnumber == item->itemnumber) {
                *buyer = sale.buyer;
                return item;
            }
        }
    }
    call.html(top(QStringLiteral("Unpaid Item Dispute"))
              + QStringLiteral("<H2>Unpaid Item Dispute</H2>\n<P>You cannot file an Unpaid Item dispute for item %1: "
                               "it has not sold.</P>\n")
                    .arg(call.param("item").toHtmlEscaped())
              + end());
    return nullptr;
}

void renderUnpaidForm(Call& call)
{
    QString buyer;
    const SimItem* item = soldItem(call, &buyer);
    if (!item)
        return;
    // The hidden field carries the item number into the POST, where soldItem looks it up again.
    // All four values go into one arg call, which fills the places in a single pass; with chained
    // calls a title containing "%3" would have the buyer's name put into it.
    call.html(
        top(QStringLiteral("Unpaid Item Dispute"))
        + QStringLiteral("<H2>Unpaid Item Dispute</H2>\n<P>Item %1: %2, bought by %3</P>\n"
                         "<FORM METHOD=\"post\" ACTION=\"%4\">\n<INPUT TYPE=\"hidden\" NAME=\"item\" VALUE=\"%1\">\n"
                         "<P>Reason <SELECT NAME=\"reason\"><OPTION>The buyer has not paid</OPTION>"
                         "<OPTION>We agreed to cancel</OPTION></SELECT></P>\n"
                         "<P><INPUT TYPE=\"submit\" VALUE=\"Send Dispute\"></P>\n</FORM>\n")
              .arg(item->itemnumber, item->title.toHtmlEscaped(), buyer.toHtmlEscaped(), QLatin1String(kUnpaidPath))
        + end());
}

void fileDispute(Call& call)
{
    QString buyer;
    const SimItem* item = soldItem(call, &buyer);
    if (!item)
        return;
    // A request without a reason falls back to the form's first option.
    const QString reason =
        call.param("reason").isEmpty() ? QStringLiteral("The buyer has not paid") : call.param("reason");
    // The reason is cut to 200 characters and stored as sent; renderDisputes escapes it for
    // display. The buyer comes from the sale, not from the request.
    call.world.disputes.push_back({item->itemnumber, buyer, reason.left(200), call.world.now()});
    // Redirecting after the POST means that reloading the console does not file the dispute again.
    call.redirect(QLatin1String(kDisputesPath));
}

void renderDisputes(Call& call)
{
    // Rows appear in the order of filing; with no disputes the table shows just its headings.
    QString rows;
    for (const SimDispute& d : call.world.disputes) {
        rows += QStringLiteral("<TR><TD>%1</TD><TD>%2</TD><TD>%3</TD><TD>%4</TD></TR>\n")
                    .arg(d.itemnumber, d.buyer.toHtmlEscaped(), d.reason.toHtmlEscaped(), ebayDateText(d.openedAt));
    }
    call.html(top(QStringLiteral("Dispute Console"))
              + QStringLiteral("<H2>Dispute Console</H2>\n<TABLE>\n<TR><TH>Item</TH><TH>Buyer</TH><TH>Reason</TH>"
                               "<TH>Opened</TH></TR>\n%1</TABLE>\n")
                    .arg(rows)
              + end());
}

QString site(const char* path, const QString& query = QString())
{
    // The path is prefixed with the {EBAY} placeholder instead of a host, so the rows do not fix
    // where the simulated site is reached.
    return QStringLiteral("{EBAY}") + QLatin1String(path) + query;
}

} // namespace ebaysignin_detail

// Registers the pages with their rows. In the address rows the trailing pairs begin with the
// one-based columns that hold a page address: "signinurl" lists 1 and 2, while its columns 3 and 4
// are plain texts, and "unpaid_url" lists 3, its only filled column.
void addEbaySignInPages(SiteRouter& router)
{
    using namespace ebaysignin_detail;
    // The sign-in page: sets the pre-sign-in cookie. Column 1 of "signinurl" is this page, column 2
    // the sign-in answer; columns 3 and 4 mark a refused password and the maintenance notice.
    router.add(
        {.path = QLatin1String(kSignInPath),
         .sample = QLatin1String(kSignInPath),
         .rows = {VarsRow::address(QStringLiteral("signinurl"),
                                   {site(kSignInPath),
                                    site(kAnswerPath, QStringLiteral("?userid=[USERID]&pass=[PASSWORD]")),
                                    QStringLiteral("The password you entered is incorrect"),
                                    QStringLiteral("We are performing scheduled maintenance")},
                                   {{1, false}, {2, false}}),
                  // TAB presses of the browser sign-in: to the password box (three links, the
                  // user ID, the password), back to the user ID, on to the password, on to the button.
                  VarsRow::value(QStringLiteral("webbrowser_signin"),
                                 {QStringLiteral("5"), QStringLiteral("1"), QStringLiteral("1"), QStringLiteral("1")})},
         .render = renderSignIn});
    // The pages refer to these texts by position: 1 heads the sign-in form, 2 the welcome, 3 the
    // cookie notice, 4 the image code and 5 the confirmation. Reordering them would make one
    // outcome look like another.
    const VarsRow good = VarsRow::value(
        QStringLiteral("signin_good"),
        {QStringLiteral("Sign in to eBay"), QStringLiteral("You are now signed in to eBay"),
         QStringLiteral("Your browser's cookie functionality is turned off"),
         QStringLiteral("Please type the verification code shown"), QStringLiteral("You are already signed in")});
    router.add({.path = QLatin1String(kAnswerPath),
                .sample = QLatin1String(kAnswerPath),
                .rows = {good},
                .render = renderAnswer});
    // The form posts its fields, while column 2 of "signinurl" carries them in the query of a GET,
    // so both methods are served. The rows are given once, with the GET entry.
    router.add({.method = "POST", .path = QLatin1String(kAnswerPath), .render = renderAnswer});
    router.add({.path = QLatin1String(kWelcomePath),
                .sample = QLatin1String(kWelcomePath),
                .rows = {VarsRow::value(QStringLiteral("browser_signin"), {QLatin1String(kWelcomePath), QString(),
                                                                           QLatin1String(kConfirmPath), QString()})},
                .render = renderWelcome});
    router.add({.path = QLatin1String(kConfirmPath), .sample = QLatin1String(kConfirmPath), .render = renderConfirm});
    // The image code: a sign-in past too many failures leads here; the token is cut from the page,
    // its picture fetched with the token appended, and the typed digits sent with it.
    VarsRow token =
        VarsRow::markerGroup(QStringLiteral("tokenstring"), QStringLiteral("<!-- token begin -->"),
                             QStringLiteral("<!-- token end -->"), QStringLiteral("VALUE=\""), QStringLiteral("\""));
    router.add({.path = QLatin1String(kImageCodePath),
                .sample = QLatin1String(kImageCodePath),
                .rows = {token},
                .render = [](Call& call) { renderImageCode(call, QString()); }});
    router.add(
        {.path = QLatin1String(kTokenImagePath), .sample = QLatin1String(kTokenImagePath), .render = renderTokenImage});
    // Column 1 ends in "token=" so that the token can simply be appended; column 2 has places for
    // the user ID, password, token and typed code.
    const auto tokenSignIn = [] {
        return VarsRow::address(
            QStringLiteral("tokensignin"),
            {site(kTokenImagePath, QStringLiteral("?token=")),
             site(kTokenSignInPath, QStringLiteral("?userid=[USERID]&pass=[PASSWORD]&token=[TOKEN]&code=[TOKENTEXT]"))},
            {{2, false}});
    };
    router.add({.path = QLatin1String(kTokenSignInPath),
                .sample = QLatin1String(kTokenSignInPath),
                .rows = {tokenSignIn()},
                .render = renderTokenSignIn});
    router.add({.method = "POST", .path = QLatin1String(kTokenSignInPath), .render = renderTokenSignIn});
    // The pass page: normalised, "&ssPageName=" becomes a quote, so the pass is cut with the quote
    // after it, which the program drops.
    VarsRow passMarkers = VarsRow::markerGroup(QStringLiteral("getebaypass"), QStringLiteral("Your selling pass"),
                                               QStringLiteral("\">"), QStringLiteral("pass="), QStringLiteral("home"));
    // The sample address carries credentials because without them the path answers with the
    // sign-in form, which has none of these markers.
    passMarkers.sample = QStringLiteral("%1?userid=[USERID]&pass=[PASSWORD]").arg(QLatin1String(kPassPath));
    router.add(
        {.path = QLatin1String(kPassPath),
         .sample = passMarkers.sample,
         .rows = {VarsRow::address(QStringLiteral("getebaypass_url"),
                                   {site(kPassPath, QStringLiteral("?userid=[USERID]&pass=[PASSWORD]"))}, {{1, false}}),
                  passMarkers},
         .render = renderPass});
    router.add({.path = QLatin1String(kAccountPath),
                .sample = QLatin1String(kAccountPath),
                .rows = {VarsRow::address(QStringLiteral("accountstatus_signin"),
                                          {site(kAccountPath, QStringLiteral("?userid=[USERID]&pass=[PASSWORD]")),
                                           QStringLiteral("Your Account Status")},
                                          {{1, false}})},
                .render = renderAccountStatus});
    // The address takes [PASS] where the others take [PASSWORD], in line with renderAdult's
    // comparison with the selling pass.
    router.add({.path = QLatin1String(kAdultPath),
                .sample = QLatin1String(kAdultPath),
                .rows = {VarsRow::address(QStringLiteral("adultsignin_url"),
                                          {site(kAdultPath, QStringLiteral("?userid=[USERID]&pass=[PASS]")),
                                           QStringLiteral("You may now view items in the Mature Audiences category")},
                                          {{1, false}})},
                .render = renderAdult});
    // The unpaid-item pages need a signed-in seller: the dispute form of a sold item, and the console.
    router.add({.path = QLatin1String(kUnpaidPath),
                .signIn = true,
                .sample = QStringLiteral("%1?item=[ITEMNUMBER]").arg(QLatin1String(kUnpaidPath)),
                .rows = {VarsRow::address(QStringLiteral("unpaid_dispute_url"),
                                          {site(kUnpaidPath, QStringLiteral("?item=[ITEMNUMBER]"))}, {{1, false}})},
                .render = renderUnpaidForm});
    // The POST is an entry of its own, so it has to ask for the signed-in session again.
    router.add({.method = "POST", .path = QLatin1String(kUnpaidPath), .signIn = true, .render = fileDispute});
    router.add({.path = QLatin1String(kDisputesPath),
                .signIn = true,
                .sample = QLatin1String(kDisputesPath),
                .rows = {VarsRow::address(QStringLiteral("unpaid_url"), {QString(), QString(), site(kDisputesPath)},
                                          {{3, false}})},
                .render = renderDisputes});
}

} // namespace bm::sim
