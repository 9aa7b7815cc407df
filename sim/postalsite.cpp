#include "sim/catalog.h"
#include "sim/core.h"
#include "sim/format.h"

#include <httplib.h>

namespace bm::sim {

namespace postalsite_detail {

QString pageTop(const QString& title)
{
    return pageStart(QStringLiteral("Postal Service - ") + title, QStringLiteral("Postal Service"),
                     QStringLiteral("<a href=\"/shipments\">Ship a Package</a> | <a href=\"/signout\">Sign Out</a>"));
}

// The paid sales still to ship, with the buyers' addresses, for the signed-in shipper.
void renderShipments(Call& call)
{
    const World& w = call.world;
    QString page = pageTop(QStringLiteral("Ship a Package"));
    page += QStringLiteral("<h2>Ship a Package</h2>\n<p>Signed in as %1</p>\n<table>\n"
                           "<tr><th>Item</th><th>Ship To</th><th>Address</th><th>ZIP Code</th></tr>\n")
                .arg(w.postalUserid.toHtmlEscaped());
    for (const SimPayment& p : w.payments()) {
        const SimBuyer* b = w.buyer(p.buyer);
        if (!b)
            continue;
        page += QStringLiteral("<tr><td>%1</td><td>%2</td><td>%3, %4 %5</td><td>%6</td></tr>\n")
                    .arg(p.itemnumber, b->name.toHtmlEscaped(), b->street.toHtmlEscaped(), b->city.toHtmlEscaped(),
                         b->state.toHtmlEscaped(), b->zip.toHtmlEscaped());
    }
    call.html(page + QStringLiteral("</table>\n") + QLatin1String(kPageEnd));
}

// A carrier's tracking page: a form for the number and, once one is asked for, what the carrier
// knows of it. The world ships nothing by either carrier yet, so no number is known.
void renderTracking(Call& call, const QString& carrier, const QString& page, const char* numberField)
{
    QString body = pageStart(carrier + QStringLiteral(" - Tracking"), carrier, QString())
                   + QStringLiteral("<h2>Track a Package</h2>\n<form method=\"get\" action=\"%1\">\n"
                                    "<label>Tracking number <input name=\"%2\" value=\"%3\"></label>\n"
                                    "<input type=\"submit\" value=\"Track\">\n</form>\n")
                         .arg(page, QLatin1String(numberField), call.param(numberField).toHtmlEscaped());
    const QString number = call.param(numberField).trimmed();
    if (!number.isEmpty())
        body += QStringLiteral("<p class=\"status\">No package with the tracking number %1 was found.</p>\n")
                    .arg(number.toHtmlEscaped());
    call.html(body + QLatin1String(kPageEnd));
}

} // namespace postalsite_detail

// The postal service: a landing page, the tracking page and the signed-in shipper's list of packages
// to send. Label pages extend it.
void addPostalSite(SiteRouter& router)
{
    using namespace postalsite_detail;
    router.add({.path = QStringLiteral("/"), .sample = QStringLiteral("/"), .render = [](Call& call) {
                    call.html(pageTop(QStringLiteral("Home"))
                              + QStringLiteral("<h2>Postal Service</h2>\n<p><a href=\"/signin\">Sign in</a> to print "
                                               "shipping labels.</p>\n")
                              + QLatin1String(kPageEnd));
                }});
    router.add({.path = QStringLiteral("/shipments"), .signIn = true, .sample = QStringLiteral("/shipments"), .render = renderShipments});
    router.add({.path = QStringLiteral("/shipping/trackandconfirm.htm"),
                .sample = QStringLiteral("/shipping/trackandconfirm.htm"),
                .render = [](Call& call) {
                    renderTracking(call, QStringLiteral("Postal Service"),
                                   QStringLiteral("/shipping/trackandconfirm.htm"), "label");
                }});
    addSignInPages(router, QStringLiteral("/shipments"));
}

// UPS: its home page and its tracking page.
void addUpsSite(SiteRouter& router)
{
    using namespace postalsite_detail;
    router.add({.path = QStringLiteral("/"), .sample = QStringLiteral("/"), .render = [](Call& call) {
                    call.html(pageStart(QStringLiteral("UPS"), QStringLiteral("UPS"),
                                        QStringLiteral("<a href=\"/tracking/tracking.html\">Tracking</a>"))
                              + QStringLiteral("<h2>UPS</h2>\n<p><a href=\"/tracking/tracking.html\">Track a "
                                               "package</a>.</p>\n")
                              + QLatin1String(kPageEnd));
                }});
    router.add({.path = QStringLiteral("/tracking/tracking.html"),
                .sample = QStringLiteral("/tracking/tracking.html"),
                .render = [](Call& call) {
                    renderTracking(call, QStringLiteral("UPS"), QStringLiteral("/tracking/tracking.html"),
                                   "tracknum");
                }});
}

} // namespace bm::sim
