/*
 * Serves the simulated PayPal site: addPayPalSite registers a render function for each path, which
 * builds the whole page as a string and hands it to call.html. The pages show the world's payments
 * and change none of them. Beside the pages stand VarsRow entries that describe the markers around
 * the values, so the code that writes a page and the rows have to agree on class names and marker
 * texts. A placeholder such as {paypal_cart:1} in a page stands for that numbered text of the row
 * with that key. A visit runs from the sign-in through the history, page by page, to each
 * payment's details.
 */
#include "sim/catalog.h"
#include "sim/core.h"
#include "sim/format.h"

#include <httplib.h>

#include <QRegularExpression>
#include <QUrl>

#include <algorithm>

namespace bm::sim {

namespace paypalsite_detail {

// These paths serve both as routes and inside the links and row addresses, so a change here moves
// all of them together.
const char* const kLoginPath = "/cgi-bin/login";
const char* const kHistoryPath = "/cgi-bin/history";
const char* const kDetailsPath = "/cgi-bin/details";

// Payments of the demo whose pages show what most do not: a payment that quotes an invoice number,
// with a note, a discount, insurance, tax and Priority Mail, and a shopping cart.
const char* const kInvoicePayment = "4KD31990X72018503";
// detailsRows puts both IDs into sample addresses. If the world has no payment with such an ID,
// its sample address shows the text for an unknown transaction and none of the markers.
const char* const kCartPayment = "8VN22751HG4458320";

// Takes a plain title, which pageStart escapes. It leaves the body open, so a page that starts
// with this has to end with kPageEnd.
QString pageTop(const QString& title)
{
    return pageStart(QStringLiteral("PayPal - ") + title, QStringLiteral("PayPal"),
                     QStringLiteral("<a href=\"/summary\">My Account</a> | <a href=\"/signout\">Log Out</a>"));
}

// The sign has to stand before the dollar sign, so moneyText gets the amount without it: -250
// gives "-$2.50 USD", where passing it on as it is would give "$-2.50 USD". A fee of 0 stays
// "$0.00 USD" when negated.
QString dollars(std::int64_t cents)
{
    return (cents < 0 ? QStringLiteral("-$") : QStringLiteral("$")) + moneyText(cents < 0 ? -cents : cents)
           + QStringLiteral(" USD");
}

// "Mar. 4, 2026", "May 5, 2026": PayPal's dates, the month abbreviated with a period.
QString paypalDate(const QDateTime& at)
{
    // May is the whole name of its month, so it takes no period.
    const QString month = monthAbbrev(at.date().month());
    return QStringLiteral("%1%2 %3, %4")
        .arg(month, month == QLatin1String("May") ? QString() : QStringLiteral("."))
        .arg(at.date().day())
        .arg(at.date().year());
}

// A payment's transaction ID as an address carries it.
QString encodedId(const QString& transid)
{
    return QString::fromLatin1(QUrl::toPercentEncoding(transid));
}

// A value the program cuts: <td class="pp-..."><b>value</b></td>.
VarsRow valueCell(const QString& key, const QString& cls, const QString& sample = QString())
{
    // The cell is the outer pair of markers and the bold tag the inner one, which is the shape
    // valueRow writes. The sample names a page that shows the value, for values that many payments
    // lack.
    VarsRow row = VarsRow::markerGroup(key, QStringLiteral("<TD class=\"%1\">").arg(cls), QStringLiteral("</TD>"),
                                       QStringLiteral("<B>"), QStringLiteral("</B>"));
    row.sample = sample;
    return row;
}

// The value goes in as it is: callers escape any text from the world first. The class has to be
// one that a valueCell row in detailsRows names, or the value has no marker to be found by.
QString valueRow(const QString& label, const QString& cls, const QString& value)
{
    return QStringLiteral("<tr><td class=\"label\">%1</td><td class=\"%2\"><b>%3</b></td></tr>\n")
        .arg(label, cls, value);
}

// For lines that no row describes: the value's cell has no class and no bold tag. Like valueRow,
// it leaves escaping to the caller.
QString plainRow(const QString& label, const QString& value)
{
    return QStringLiteral("<tr><td class=\"label\">%1</td><td>%2</td></tr>\n").arg(label, value);
}

// The sign-in form PayPal shows a visitor without a session.
QString loginForm(const QString& problem)
{
    // The form uses GET, so its fields make up the same address as the paypal_signin row: cmd,
    // login_email and login_password. The cmd has to be a hidden field because a browser replaces
    // the query of a GET form's action with the fields. An empty problem leaves out the red line.
    return pageTop(QStringLiteral("Member Log In"))
           + QStringLiteral("<h2>Member Log In</h2>\n%1"
                            "<form method=\"get\" action=\"%2\">\n"
                            "<input type=\"hidden\" name=\"cmd\" value=\"_login-submit\">\n"
                            "<p>Email Address <input type=\"text\" name=\"login_email\" size=\"30\"></p>\n"
                            "<p>Password <input type=\"password\" name=\"login_password\" size=\"30\"></p>\n"
                            "<p><input type=\"submit\" value=\"Log In\"></p>\n</form>\n")
                 .arg(problem.isEmpty() ? QString()
                                        : QStringLiteral("<p><font color=\"red\">%1</font></p>\n").arg(problem.toHtmlEscaped()),
                      QLatin1String(kLoginPath))
           + QLatin1String(kPageEnd);
}

// Checks the address and password against the world and begins a session only when they match;
// otherwise the form comes back with a message and no session. Blanks around the e-mail address
// are dropped, but the password is compared as it was sent.
void renderLogin(Call& call)
{
    const QString email = call.param("login_email").trimmed();
    if (!call.world.acceptsSignIn(Site::PayPal, email, call.param("login_password"))) {
        call.html(loginForm(QStringLiteral("Please check your email address and password and try again.")));
        return;
    }
    call.signIn(email);
    call.html(pageTop(QStringLiteral("Logging In"))
              + QStringLiteral("<form method=\"post\" action=\"/summary\">\n"
                               "<input type=\"hidden\" name=\"cmd\" value=\"_login-done\">\n</form>\n"
                               "<p>You are logged in. <a href=\"/summary\">Go to My Account</a></p>\n")
              + QLatin1String(kPageEnd));
}

// ---- the history of payments received ----

// The periods of the history: 1 the past day, 2 the past week, 3 the past month.
int periodDays(const QString& span)
{
    // 0 means an unknown period, which renderHistory answers with its error page.
    return span == QLatin1String("1") ? 1 : span == QLatin1String("2") ? 7 : span == QLatin1String("3") ? 30 : 0;
}

// The paging token of a further page: the period and the first payment it shows. PayPal's are opaque;
// a token that is not one of these gets the history's error page.
QString pageToken(int span, int first)
{
    // The first payment is counted from 0. With paypalListRows at 20, the first page of the past
    // month shows payments 0 to 19 and links to "c3o20", and that page starts with the 21st
    // payment. The pattern in renderHistory has to accept whatever is written here.
    return QStringLiteral("c%1o%2").arg(span).arg(first);
}

// Works out the period and the first row from the address, keeps the payments of that period, and
// writes one page of them with a link to the next. A cache parameter takes precedence over span:
// when it is present but unreadable, span stays 0 and the error page follows, even if the address
// names a valid period as well.
void renderHistory(Call& call)
{
    const World& w = call.world;
    int span = 0;
    int first = 0;
    if (call.hasParam("cache")) {
        // The six-digit limit keeps the captured number within an int. The anchors turn down a
        // token with anything before or after it.
        static const QRegularExpression token(QStringLiteral("^c([123])o(\\d{1,6})$"));
        const QRegularExpressionMatch m = token.match(call.param("cache"));
        if (m.hasMatch()) {
            span = m.captured(1).toInt();
            first = m.captured(2).toInt();
        }
    } else {
        span = call.param("span").toInt();
    }
    // A span that is not a number became 0 above, so missing, malformed and unknown periods all
    // end in the same check.
    const int days = periodDays(QString::number(span));
    if (days == 0) {
        call.html(pageTop(QStringLiteral("History"))
                  + QStringLiteral("<h2>History</h2>\n<p>This page is no longer available. Please choose a period "
                                   "again.</p>\n")
                  + QLatin1String(kPageEnd));
        return;
    }
    std::vector<SimPayment> shown;
    // The limit is set anew from the world's clock for each request. As the token holds a position
    // and not a payment, first counts within the list as it stands now.
    const QDateTime since = w.now().addDays(-days);
    for (const SimPayment& p : w.payments()) {
        if (p.at >= since)
            shown.push_back(p);
    }
    const int total = static_cast<int>(shown.size());
    // A first beyond the end makes last equal total: the loop then writes no rows and no further
    // link follows. paypalListRows has to be above 0, or the link would lead back to the same
    // page.
    const int last = std::min(total, first + w.paypalListRows);
    QString page = pageTop(QStringLiteral("History"));
    page += QStringLiteral("<h2>History</h2>\n<p>Payments received in the past %1</p>\n{paypal_payments_trim:1}\n")
                .arg(days == 1 ? QStringLiteral("day") : days == 7 ? QStringLiteral("week") : QStringLiteral("month"));
    // The number is that of the whole period and stays the same on its further pages, not the
    // number of rows shown on this one.
    page += QStringLiteral("<p>Showing %1 %2</p>\n")
                .arg(countText(total), total == 1 ? QStringLiteral("payment") : QStringLiteral("payments"));
    page += QStringLiteral("<table class=\"history\">\n<tr><th>Date</th><th>Type</th><th>Name/Email</th><th>Payment "
                           "status</th><th>Details</th><th>Gross</th><th>Fee</th><th>Net amount</th></tr>\n");
    for (int i = first; i < last; ++i) {
        const SimPayment& p = shown[static_cast<size_t>(i)];
        // The class "txn" and the text "Details" are what the paypal_payment_details row looks
        // for, with the transaction ID between "id=" and the closing quote. The ID is encoded
        // first for the address and then for the attribute. The fee is negated because the list
        // shows it as a deduction.
        page += QStringLiteral("<tr><td>%1</td><td>Payment From</td><td>%2</td><td>%3</td><td><a class=\"txn\" "
                               "href=\"%4?cmd=_view-a-trans&amp;id=%5\">Details</a></td><td>%6</td><td>%7</td>"
                               "<td>%8</td></tr>\n")
                    .arg(paypalDate(p.at), p.payer.name.toHtmlEscaped(), p.status.toHtmlEscaped(),
                         QLatin1String(kDetailsPath), encodedId(p.transid).toHtmlEscaped(), dollars(p.grossCents),
                         dollars(-p.feeCents), dollars(p.grossCents - p.feeCents));
    }
    page += QStringLiteral("</table>\n");
    // The last page has no such link, which is how a reader knows to stop. renderHistory does not
    // read next_page; it closes off the token, since the paypal_payments_cache row cuts from
    // "cache=" up to it.
    if (last < total)
        page += QStringLiteral("<p><a class=\"next\" href=\"%1?cmd=_history-next&amp;cache=%2&amp;next_page=1\">Next"
                               "</a></p>\n")
                    .arg(QLatin1String(kHistoryPath), pageToken(span, last));
    call.html(page + QLatin1String(kPageEnd));
}

// ---- the details of one payment ----

QString addressLines(const SimBuyer& b)
{
    // Name, city line and country are written for every buyer, while empty street lines are
    // dropped so that no blank line appears. The state brings its own comma: "Salem, OR 97301"
    // with one, "Salem 97301" without.
    QStringList lines{b.name.toHtmlEscaped()};
    if (!b.street.isEmpty())
        lines.append(b.street.toHtmlEscaped());
    if (!b.street2.isEmpty())
        lines.append(b.street2.toHtmlEscaped());
    lines.append((b.city + (b.state.isEmpty() ? QString() : QStringLiteral(", ") + b.state) + QLatin1Char(' ') + b.zip)
                     .toHtmlEscaped());
    lines.append(b.country.toHtmlEscaped());
    return lines.join(QStringLiteral("<br>")) + QStringLiteral("<br>");
}

QString addressRow(const SimPayment& p)
{
    // Only the address is bold. The word after it stands outside the bold tag, so a cut between
    // the inner markers of the paypaladdress row leaves it out. renderSoldAddress uses the same
    // row.
    return QStringLiteral("<tr><td class=\"label\">Shipping Address:</td><td class=\"pp-address\"><b>%1</b>"
                          "<span class=\"small\">%2</span></td></tr>\n")
        .arg(addressLines(p.payer), p.confirmed ? QStringLiteral("Confirmed") : QStringLiteral("Unconfirmed"));
}

// An item line of an ordinary payment: the item number, title, quantity and the price of one.
QString itemLine(const SimPaymentLine& line)
{
    // The test avoids a division by zero. The division drops the remainder: 1000 cents for 3
    // pieces show as $3.33 each, while the last cell still shows the line's $10.00.
    const std::int64_t each = line.quantity > 0 ? line.cents / line.quantity : line.cents;
    // The order of the cells matters: paypal_table_def names cells 1, 3 and 4, counted from 1, for
    // the item number, quantity and price. A new cell in front of them would shift those numbers.
    // Without an item number the first cell has no bold tag, so there is no value to cut.
    return QStringLiteral("<tr class=\"item\"><td class=\"pp-itemnum\">%1</td><td><span class=\"title\">%2</span></td>"
                          "<td class=\"pp-qty\"><b>%3</b></td><td class=\"pp-price\"><b>%4</b></td><td>%5</td></tr>\n")
        .arg(line.itemnumber.isEmpty() ? QStringLiteral("&nbsp;")
                                       : QStringLiteral("Item # <b>%1</b>").arg(line.itemnumber),
             line.title.toHtmlEscaped(), countText(line.quantity), dollars(each), dollars(line.cents));
}

// A line of a shopping cart: quantity, the title with the item number, options and the line's amount.
QString cartLine(const SimPaymentLine& line)
{
    // The placeholder stands for the " Item #" of the paypal_cart_itemnumber row, so title and
    // number can be told apart within one cell: a lamp numbered 123 reads "Lamp Item #123".
    // Without a number the separator is left out too.
    const QString title = line.itemnumber.isEmpty()
                              ? line.title.toHtmlEscaped()
                              : QStringLiteral("%1{paypal_cart_itemnumber:1}%2").arg(line.title.toHtmlEscaped(), line.itemnumber);
    // Each cell has a class of its own, unlike those of itemLine, where the title and the amount
    // of the line have none for a row to name. Empty options leave the cell in place without a
    // bold tag.
    return QStringLiteral("<tr class=\"item\"><td class=\"pp-cartqty\"><b>%1</b></td><td class=\"pp-cartdesc\"><b>%2</b>"
                          "</td><td class=\"pp-cartoptions\">%3</td><td class=\"pp-cartprice\"><b>%4</b></td></tr>\n")
        .arg(countText(line.quantity), title,
             line.options.isEmpty() ? QString() : QStringLiteral("<b>%1</b>").arg(line.options.toHtmlEscaped()),
             dollars(line.cents));
}

QString detailsPage(const SimPayment& p)
{
    // Writes three stretches: the payment's facts, its items as a cart or an ordinary table, and
    // the totals. A fact the payment lacks loses its whole line, so a reader has to take a missing
    // marker as no value.
    QString page = pageTop(QStringLiteral("Transaction Details"));
    // The div's tag is closed by the placeholder, whose text begins with ">". Adding one here
    // would put a stray character on the page.
    page += QStringLiteral("<div id=\"txnDetails\"{paypal_details_trim:1}\n<table class=\"pp-details\">\n");
    page += plainRow(QStringLiteral("Payment From:"), p.payer.name.toHtmlEscaped());
    page += valueRow(QStringLiteral("Payer's Email:"), QStringLiteral("pp-payeremail"), p.payer.email.toHtmlEscaped());
    if (!p.buyer.isEmpty())
        page += valueRow(QStringLiteral("Buyer's eBay User ID:"), QStringLiteral("pp-buyerid"), p.buyer.toHtmlEscaped());
    page += valueRow(QStringLiteral("Date:"), QStringLiteral("pp-date"), paypalDate(p.at));
    page += plainRow(QStringLiteral("Time:"), p.at.time().toString(QStringLiteral("HH:mm:ss")) + QStringLiteral(" PST"));
    page += valueRow(QStringLiteral("Status:"), QStringLiteral("pp-status"), p.status.toHtmlEscaped());
    page += plainRow(QStringLiteral("Transaction ID:"), p.transid.toHtmlEscaped());
    if (!p.invoice.isEmpty())
        page += valueRow(QStringLiteral("Invoice ID:"), QStringLiteral("pp-invoice"), p.invoice.toHtmlEscaped());
    page += addressRow(p);
    // The placeholder stands for the alt attribute inside the img tag, so the marker text is on
    // the page only for a confirmed address. The word written by addressRow is separate from it.
    if (p.confirmed)
        page += QStringLiteral("<tr><td></td><td><img src=\"/images/icon_confirmed.gif\" {paypal_confirmed:1}></td></tr>\n");
    if (p.priorityMail)
        page += valueRow(QStringLiteral("Shipping Method:"), QStringLiteral("pp-shipmethod"), QStringLiteral("USPS Priority Mail"));
    if (!p.note.isEmpty())
        page += valueRow(QStringLiteral("Note:"), QStringLiteral("pp-note"), p.note.toHtmlEscaped());
    page += QStringLiteral("</table>\n");
    // Both branches end by opening the pp-totals table, which the shared lines below fill and
    // close. A change to one branch has to keep that.
    if (p.cart) {
        // The heading is the text that marks a cart's page, and an ordinary payment must not
        // contain it. The comments around the table are the markers of the paypal_cart_table row,
        // so they have to match its texts letter for letter.
        page += QStringLiteral("<h3>{paypal_cart:1}</h3>\n<div class=\"pp-cart\"><!--cart--><table class=\"pp-cartitems\">\n"
                               "<tr class=\"head\"><td>Qty</td><td>Item</td><td>Options</td><td class=\"pp-amount\">"
                               "Amount</td></tr>\n");
        for (const SimPaymentLine& line : p.lines)
            page += cartLine(line);
        page += QStringLiteral("</table><!--cart end--><!--/cart--></div>\n<table class=\"pp-totals\">\n");
        // The class differs from the one for an ordinary payment's shipping because the rows have
        // a key for each: paypal_cart_shipping and paypal_shipping.
        page += valueRow(QStringLiteral("Shipping and handling:"), QStringLiteral("pp-cartshipping"), dollars(p.shippingCents));
    } else {
        page += QStringLiteral("<table class=\"pp-items\">\n<tr class=\"head\"><td>Item #</td><td>Item Title</td>"
                               "<td>Qty</td><td>Price</td><td>Subtotal</td></tr>\n");
        for (const SimPaymentLine& line : p.lines)
            page += itemLine(line);
        page += QStringLiteral("</table>\n<table class=\"pp-totals\">\n");
        page += plainRow(QStringLiteral("Item amount:"), dollars(p.itemsCents()));
        page += valueRow(QStringLiteral("Shipping:"), QStringLiteral("pp-shipping"), dollars(p.shippingCents));
    }
    // PayPal leaves out the charges that are nothing.
    if (p.insuranceCents != 0)
        page += valueRow(QStringLiteral("Insurance:"), QStringLiteral("pp-insurance"), dollars(p.insuranceCents));
    if (p.taxCents != 0)
        page += valueRow(QStringLiteral("Sales tax:"), QStringLiteral("pp-tax"), dollars(p.taxCents));
    if (p.discountCents != 0)
        page += valueRow(QStringLiteral("Discount:"), QStringLiteral("pp-discount"), dollars(p.discountCents));
    // The gross amount is the payment's own figure and is not added up from the lines above.
    page += valueRow(QStringLiteral("Gross amount:"), QStringLiteral("pp-amount"), dollars(p.grossCents));
    // feeCents is subtracted, so it is negated for display: a gross of 1000 with a fee of 59 shows
    // "-$0.59 USD" here and "$9.41 USD" as the net amount.
    page += valueRow(QStringLiteral("Fee amount:"), QStringLiteral("pp-fee"), dollars(-p.feeCents));
    page += plainRow(QStringLiteral("Net amount:"), dollars(p.grossCents - p.feeCents));
    // The second trim marker has to come after the last value, as it ends the kept part. The
    // footer's opening tag and the closing body tag are further texts of the same row, so they
    // need to stay as they are written.
    page += QStringLiteral("</table>\n{paypal_details_trim:2}\n</div>\n<div id=\"footer\"><p>Copyright PayPal. All rights "
                           "reserved.</p></div>\n");
    return page + QLatin1String(kPageEnd);
}

std::optional<SimPayment> paymentOf(const World& w, const QString& transid)
{
    // Looks through the payments of the whole world, not only those of a history period, so a
    // payment older than a month still opens. The ID has to match exactly, letter case included,
    // and the result is empty when none does.
    for (const SimPayment& p : w.payments()) {
        if (p.transid == transid)
            return p;
    }
    return std::nullopt;
}

void renderDetails(Call& call)
{
    // Only the ID decides the page; cmd is part of the address but is not read. An ID from the
    // request goes back onto the page escaped.
    const QString id = call.param("id");
    if (const std::optional<SimPayment> p = paymentOf(call.world, id)) {
        call.html(detailsPage(*p));
        return;
    }
    call.html(pageTop(QStringLiteral("Transaction Details"))
              + QStringLiteral("<h2>Transaction Details</h2>\n<p>The transaction %1 could not be found.</p>\n")
                    .arg(id.toHtmlEscaped())
              + QLatin1String(kPageEnd));
}

// The shipping address of a sale paid through PayPal, by its transaction ID.
void renderSoldAddress(Call& call)
{
    // matches[1] is the group in the route's pattern "/sold/id=(.*)", so the pattern has to keep
    // that group first.
    const QString id = QUrl::fromPercentEncoding(QByteArray::fromStdString(call.req.matches[1]));
    QString page = pageTop(QStringLiteral("Shipping Address"));
    if (const std::optional<SimPayment> p = paymentOf(call.world, id)) {
        page += QStringLiteral("<h2>Ship to</h2>\n<table>\n") + addressRow(*p) + QStringLiteral("</table>\n");
    } else {
        page += QStringLiteral("<p>No sale was found for the transaction %1.</p>\n").arg(id.toHtmlEscaped());
    }
    call.html(page + QLatin1String(kPageEnd));
}

void renderSummary(Call& call)
{
    const World& w = call.world;
    QString page = pageTop(QStringLiteral("My Account Overview"));
    page += QStringLiteral("<h2>My Account Overview</h2>\n<p>Email: %1</p>\n<h3>Recent Activity</h3>\n<table>\n"
                           "<tr><th>Date</th><th>Type</th><th>Name</th><th>Status</th><th>Details</th>"
                           "<th>Gross</th><th>Fee</th><th>Net Amount</th></tr>\n")
                .arg(w.paypalEmail.toHtmlEscaped());
    // Lists the payments without a period or further pages. The links lack the class "txn", so the
    // markers of the paypal_payment_details row fit the history's links and not these.
    for (const SimPayment& p : w.payments()) {
        page += QStringLiteral("<tr><td>%1</td><td>Payment From</td><td>%2</td><td>%3</td>"
                               "<td><a href=\"%4?cmd=_view-a-trans&amp;id=%5\">Details</a></td><td>$%6 USD</td>"
                               "<td>-$%7 USD</td><td>$%8 USD</td></tr>\n")
                    .arg(ebayDateText(p.at), p.payer.name.toHtmlEscaped(), p.status.toHtmlEscaped(),
                         QLatin1String(kDetailsPath), encodedId(p.transid).toHtmlEscaped(), moneyText(p.grossCents),
                         moneyText(p.feeCents), moneyText(p.grossCents - p.feeCents));
    }
    call.html(page + QStringLiteral("</table>\n") + QLatin1String(kPageEnd));
}

std::vector<VarsRow> detailsRows()
{
    // The invoice payment is the sample for the values detailsPage leaves out when a payment has
    // none, such as the note, tax or discount; the cart payment is the sample for cells that only
    // a cart has.
    const QString invoiceSample = QStringLiteral("%1?cmd=_view-a-trans&id=%2").arg(QLatin1String(kDetailsPath), QLatin1String(kInvoicePayment));
    const QString cartSample = QStringLiteral("%1?cmd=_view-a-trans&id=%2").arg(QLatin1String(kDetailsPath), QLatin1String(kCartPayment));
    // The class in each valueCell has to be the one detailsPage or its helpers write, so rename
    // both together. Values count by position, as {paypal_cart:1} shows, and the empty strings in
    // paypal_cart keep "cmd=_cart" in fifth place.
    return {
        VarsRow::address(QStringLiteral("paypal_payment_details_url"),
                         {QStringLiteral("{PAYPAL}%1?cmd=_view-a-trans&id=").arg(QLatin1String(kDetailsPath))}, {{1}}),
        // Where the kept part of a details page starts (from the marker's second character) and ends.
        VarsRow::value(QStringLiteral("paypal_details_trim"),
                       {QStringLiteral("><h2>Transaction Details</h2>"), QStringLiteral("<!--details end-->"),
                        QStringLiteral("<div id=\"footer\">"), QStringLiteral("</body>")}),
        valueCell(QStringLiteral("paypal_invoicenumber"), QStringLiteral("pp-invoice"), invoiceSample),
        VarsRow::value(QStringLiteral("paypal_confirmed"), {QStringLiteral("alt=\"Confirmed address\"")}),
        valueCell(QStringLiteral("paypaladdress"), QStringLiteral("pp-address")),
        valueCell(QStringLiteral("paypal_payment_status"), QStringLiteral("pp-status")),
        valueCell(QStringLiteral("paypal_notes"), QStringLiteral("pp-note"), invoiceSample),
        valueCell(QStringLiteral("paypal_amountpaid"), QStringLiteral("pp-amount")),
        valueCell(QStringLiteral("paypal_fee"), QStringLiteral("pp-fee")),
        valueCell(QStringLiteral("paypal_discount"), QStringLiteral("pp-discount"), invoiceSample),
        valueCell(QStringLiteral("paypal_date"), QStringLiteral("pp-date")),
        valueCell(QStringLiteral("paypal_shipping"), QStringLiteral("pp-shipping")),
        valueCell(QStringLiteral("paypal_insurance"), QStringLiteral("pp-insurance"), invoiceSample),
        valueCell(QStringLiteral("paypal_tax"), QStringLiteral("pp-tax"), invoiceSample),
        valueCell(QStringLiteral("paypal_userid"), QStringLiteral("pp-buyerid")),
        valueCell(QStringLiteral("paypal_prioritymail"), QStringLiteral("pp-shipmethod"), invoiceSample),
        // The item table, a line of it (the cart's lines too) and the cells of a line that hold the
        // item number, the quantity and the price.
        VarsRow::value(QStringLiteral("paypal_table"), {QStringLiteral("<table class=\"pp-items\">"), QStringLiteral("</table>"),
                                                        QStringLiteral("<TR class=\"item\">"), QStringLiteral("</TR>")}),
        VarsRow::value(QStringLiteral("paypal_table_def"), {QStringLiteral("1"), QStringLiteral("3"), QStringLiteral("4")}),
        valueCell(QStringLiteral("paypal_itemnumber"), QStringLiteral("pp-itemnum")),
        valueCell(QStringLiteral("paypal_qty"), QStringLiteral("pp-qty")),
        valueCell(QStringLiteral("paypal_price"), QStringLiteral("pp-price")),
        // A shopping cart: the texts that mark its page, its table and the cells of its lines.
        VarsRow::value(QStringLiteral("paypal_cart"), {QStringLiteral("Shopping Cart Contents"), QString(), QString(),
                                                       QString(), QStringLiteral("cmd=_cart")}),
        valueCell(QStringLiteral("paypal_cart_shipping"), QStringLiteral("pp-cartshipping"), cartSample),
        valueCell(QStringLiteral("paypal_cart_email"), QStringLiteral("pp-payeremail")),
        [&] {
            // valueCell cannot build this row, because the cart is enclosed by a div and comments
            // instead of a cell and a bold tag. The function runs on the spot so that the sample
            // can be set before the row joins the list.
            VarsRow row = VarsRow::markerGroup(QStringLiteral("paypal_cart_table"), QStringLiteral("<div class=\"pp-cart\">"),
                                               QStringLiteral("<!--/cart-->"), QStringLiteral("<!--cart-->"),
                                               QStringLiteral("<!--cart end-->"));
            row.sample = cartSample;
            return row;
        }(),
        valueCell(QStringLiteral("paypal_cart_qty"), QStringLiteral("pp-cartqty"), cartSample),
        valueCell(QStringLiteral("paypal_cart_description"), QStringLiteral("pp-cartdesc"), cartSample),
        VarsRow::value(QStringLiteral("paypal_cart_itemnumber"), {QStringLiteral(" Item #")}),
        valueCell(QStringLiteral("paypal_cart_options"), QStringLiteral("pp-cartoptions"), cartSample),
        valueCell(QStringLiteral("paypal_cart_price"), QStringLiteral("pp-cartprice"), cartSample),
    };
}

} // namespace paypalsite_detail

// PayPal: its sign-in, the history of payments received page by page, each payment's details (an
// ordinary payment with its item lines, or a shopping cart), the shipping address of a sale by its
// transaction ID, and the account overview.
void addPayPalSite(SiteRouter& router)
{
    using namespace paypalsite_detail;
    // This page and the login are added without signIn, as a visitor needs both before a session
    // exists; the routes that show the account's data set it.
    router.add({.path = QStringLiteral("/"), .sample = QStringLiteral("/"), .render = [](Call& call) {
                    call.html(pageTop(QStringLiteral("Welcome"))
                              + QStringLiteral("<h2>Welcome to PayPal</h2>\n<p><a href=\"/signin\">Log in</a> to your "
                                               "account.</p>\n")
                              + QLatin1String(kPageEnd));
                }});
    router.add({.path = QStringLiteral("/summary"), .signIn = true, .sample = QStringLiteral("/summary"), .render = renderSummary});
    // The parameter names in this address are the ones renderLogin reads and loginForm sends, so
    // all three change together.
    router.add({.path = QLatin1String(kLoginPath),
                .sample = QLatin1String(kLoginPath),
                .rows = {VarsRow::address(QStringLiteral("paypal_signin"),
                                          {QStringLiteral("{PAYPAL}%1?cmd=_login-submit&login_email=[EMAIL]&login_password="
                                                          "[PASSWORD]")
                                               .arg(QLatin1String(kLoginPath)),
                                           // PayPal's notice while it is down for maintenance.
                                           QStringLiteral("is temporarily unavailable")},
                                          {{1}})},
                .render = renderLogin});
    // [FOR] takes the place of the numbers periodDays knows, 1 to 3, and the sample asks for the
    // longest period. The second address ends in "cache=" so that the token cut from the Next link
    // can be put straight after it.
    router.add({.path = QLatin1String(kHistoryPath),
                .signIn = true,
                .sample = QStringLiteral("%1?cmd=_history&span=3").arg(QLatin1String(kHistoryPath)),
                .rows = {VarsRow::address(QStringLiteral("paypal_payments_link"),
                                          {QStringLiteral("{PAYPAL}%1?cmd=_history&span=[FOR]").arg(QLatin1String(kHistoryPath)),
                                           QStringLiteral("{PAYPAL}%1?cmd=_history-next&cache=").arg(QLatin1String(kHistoryPath))},
                                          {{1}, {2}}),
                         VarsRow::value(QStringLiteral("paypal_payments_trim"), {QStringLiteral("<!--history list-->")}),
                         VarsRow::markerGroup(QStringLiteral("paypal_payments_cache"), QStringLiteral("<A class=\"next\""),
                                              QStringLiteral(">Next</A>"), QStringLiteral("cache="),
                                              QStringLiteral("&next_page")),
                         VarsRow::markerGroup(QStringLiteral("paypal_payment_details"), QStringLiteral("<A class=\"txn\" href=\""),
                                              QStringLiteral(">Details</A>"), QStringLiteral("&id="), QStringLiteral("\""))},
                .render = renderHistory});
    // An ID cut from a history link goes after the "id=" that ends the first of these rows'
    // addresses, which leads back to this route.
    router.add({.path = QLatin1String(kDetailsPath),
                .signIn = true,
                .sample = QStringLiteral("%1?cmd=_view-a-trans&id=%2").arg(QLatin1String(kDetailsPath), QLatin1String(kInvoicePayment)),
                .rows = detailsRows(),
                .render = renderDetails});
    // The path is a pattern and not a fixed text: its group takes everything after "id=", and
    // renderSoldAddress looks that up as the transaction ID.
    router.add({.path = QStringLiteral("/sold/id=(.*)"),
                .signIn = true,
                .sample = QStringLiteral("/sold/id=%1").arg(QLatin1String(kInvoicePayment)),
                .render = renderSoldAddress});
    // The pages link to /signin and /signout, and none of the routes added above has those paths.
    addSignInPages(router, QStringLiteral("/summary"));
}

} // namespace bm::sim
