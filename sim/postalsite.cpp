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

} // namespace postalsite_detail

// The postal service: a landing page and the signed-in shipper's list of packages to send. Label
// and tracking pages extend it.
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
    addSignInPages(router, QStringLiteral("/shipments"));
}

} // namespace bm::sim
