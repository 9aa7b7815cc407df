#include "sim/catalog.h"
#include "sim/core.h"
#include "sim/format.h"

#include <httplib.h>

namespace bm::sim {

namespace paypalsite_detail {

QString pageTop(const QString& title)
{
    return pageStart(QStringLiteral("PayPal - ") + title, QStringLiteral("PayPal"),
                     QStringLiteral("<a href=\"/summary\">My Account</a> | <a href=\"/signout\">Log Out</a>"));
}

QString buyerName(const World& w, const QString& userid)
{
    const SimBuyer* b = w.buyer(userid);
    return (b ? b->name : userid).toHtmlEscaped();
}

void renderSummary(Call& call)
{
    const World& w = call.world;
    QString page = pageTop(QStringLiteral("My Account Overview"));
    page += QStringLiteral("<h2>My Account Overview</h2>\n<p>Email: %1</p>\n<h3>Recent Activity</h3>\n<table>\n"
                           "<tr><th>Date</th><th>Type</th><th>Name</th><th>Status</th><th>Details</th>"
                           "<th>Gross</th><th>Fee</th><th>Net Amount</th></tr>\n")
                .arg(w.paypalEmail.toHtmlEscaped());
    for (const SimPayment& p : w.payments()) {
        page += QStringLiteral("<tr><td>%1</td><td>Payment From</td><td>%2</td><td>%3</td>"
                               "<td><a href=\"/payment?id=%4\">Details</a></td><td>$%5 USD</td><td>-$%6 USD</td>"
                               "<td>$%7 USD</td></tr>\n")
                    .arg(ebayDateText(p.at), buyerName(w, p.buyer), p.status, p.transid, moneyText(p.grossCents),
                         moneyText(p.feeCents), moneyText(p.grossCents - p.feeCents));
    }
    call.html(page + QStringLiteral("</table>\n") + QLatin1String(kPageEnd));
}

void renderPayment(Call& call)
{
    const World& w = call.world;
    const QString id = call.param("id").trimmed();
    for (const SimPayment& p : w.payments()) {
        if (p.transid != id)
            continue;
        const SimBuyer* b = w.buyer(p.buyer);
        const SimItem* item = w.item(p.itemnumber);
        QString page = pageTop(QStringLiteral("Transaction Details"));
        page += QStringLiteral("<h2>Transaction Details</h2>\n<table>\n"
                               "<tr><td>Transaction ID:</td><td>%1</td></tr>\n"
                               "<tr><td>Payment Status:</td><td>%2</td></tr>\n"
                               "<tr><td>Date:</td><td>%3</td></tr>\n"
                               "<tr><td>Buyer:</td><td>%4<br>%5<br>eBay user ID: %6</td></tr>\n"
                               "<tr><td>Shipping Address:</td><td>%4<br>%7<br>%8, %9</td></tr>\n")
                    .arg(p.transid, p.status, ebayDateText(p.at), buyerName(w, p.buyer),
                         (b ? b->email : QString()).toHtmlEscaped(), p.buyer.toHtmlEscaped(),
                         (b ? b->street : QString()).toHtmlEscaped(),
                         (b ? b->city + QLatin1Char(' ') + b->state + QLatin1Char(' ') + b->zip : QString()).toHtmlEscaped(),
                         (b ? b->country : QString()).toHtmlEscaped());
        page += QStringLiteral("<tr><td>Item:</td><td>%1 (item %2) x %3</td></tr>\n"
                               "<tr><td>Item amount:</td><td>$%4 USD</td></tr>\n"
                               "<tr><td>Shipping:</td><td>$%5 USD</td></tr>\n"
                               "<tr><td>Insurance:</td><td>$%6 USD</td></tr>\n"
                               "<tr><td>Sales tax:</td><td>$%7 USD</td></tr>\n"
                               "<tr><td>Gross amount:</td><td>$%8 USD</td></tr>\n"
                               "<tr><td>Fee amount:</td><td>-$%9 USD</td></tr>\n</table>\n")
                    .arg((item ? item->title : QString()).toHtmlEscaped(), p.itemnumber, QString::number(p.quantity),
                         moneyText(p.itemCents), moneyText(p.shippingCents), moneyText(p.insuranceCents),
                         moneyText(p.taxCents), moneyText(p.grossCents), moneyText(p.feeCents));
        call.html(page + QLatin1String(kPageEnd));
        return;
    }
    call.html(pageTop(QStringLiteral("Transaction Details"))
              + QStringLiteral("<p>This transaction could not be found.</p>\n") + QLatin1String(kPageEnd));
}

} // namespace paypalsite_detail

// PayPal: the seller's account overview with the payments received, and each payment's details.
void addPayPalSite(SiteRouter& router)
{
    using namespace paypalsite_detail;
    router.add({.path = QStringLiteral("/"), .sample = QStringLiteral("/"), .render = [](Call& call) {
                    call.html(pageTop(QStringLiteral("Welcome"))
                              + QStringLiteral("<h2>Welcome to PayPal</h2>\n<p><a href=\"/signin\">Log in</a> to your "
                                               "account.</p>\n")
                              + QLatin1String(kPageEnd));
                }});
    router.add({.path = QStringLiteral("/summary"), .signIn = true, .sample = QStringLiteral("/summary"), .render = renderSummary});
    router.add({.path = QStringLiteral("/payment"), .signIn = true, .render = renderPayment});
    addSignInPages(router, QStringLiteral("/summary"));
}

} // namespace bm::sim
