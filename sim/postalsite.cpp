/*
 * Builds the pages of two carrier sites, the postal service and UPS. addPostalSite puts the
 * landing page, shipments list, tracking page and postage calculator on a router and then lets the
 * sign-in, label and carrier tracking pages join the same one; addUpsSite does the smaller job for
 * UPS. The render functions read the request's parameters and the world, write one whole page and
 * change nothing in the world. Both add functions register a page at "/", so each needs a router
 * of its own.
 */
#include "sim/catalog.h"
#include "sim/core.h"
#include "sim/format.h"

#include <httplib.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>

namespace bm::sim {

namespace postalsite_detail {

// The head shared by the postal pages, with the links a shipper uses. The caller has to close the
// page with kPageEnd.
QString pageTop(const QString& title)
{
    return pageStart(QStringLiteral("Postal Service - ") + title, QStringLiteral("Postal Service"),
                     QStringLiteral("<a href=\"/shipments\">Ship a Package</a> | <a href=\"/signout\">Sign Out</a>"));
}

// The paid sales still to ship, with the buyers' addresses, for the signed-in shipper.
void renderShipments(Call& call)
{
    // Makes no check of its own that someone is signed in; the signIn flag on the "/shipments"
    // route stands for that.
    const World& w = call.world;
    QString page = pageTop(QStringLiteral("Ship a Package"));
    page += QStringLiteral("<h2>Ship a Package</h2>\n<p>Signed in as %1</p>\n<table>\n"
                           "<tr><th>Item</th><th>Ship To</th><th>Address</th><th>ZIP Code</th></tr>\n")
                .arg(w.postalUserid.toHtmlEscaped());
    for (const SimPayment& p : w.payments()) {
        const SimBuyer& b = p.payer;
        // A refunded payment has nothing left to ship, so all its lines are left out.
        if (p.status == QLatin1String("Refunded"))
            continue;
        // One row for each line paid, so a payment for three items repeats the buyer's address
        // three times. A line without an item number names nothing to list and is passed over.
        for (const SimPaymentLine& line : p.lines) {
            if (line.itemnumber.isEmpty())
                continue;
            page += QStringLiteral("<tr><td>%1</td><td>%2</td><td>%3, %4 %5</td><td>%6</td></tr>\n")
                        .arg(line.itemnumber, b.name.toHtmlEscaped(), b.street.toHtmlEscaped(), b.city.toHtmlEscaped(),
                             b.state.toHtmlEscaped(), b.zip.toHtmlEscaped());
        }
    }
    call.html(page + QStringLiteral("</table>\n") + QLatin1String(kPageEnd));
}

// A carrier's tracking page: a form for the number and, once one is asked for, what the carrier
// knows of it. The world ships nothing by either carrier yet, so no number is known.
void renderTracking(Call& call, const QString& carrier, const QString& page, const char* numberField)
{
    // numberField is both the name of the form's input and the parameter read back, and page is
    // the form's target, so sending the form returns to this same function. The input shows the
    // number as it was typed, blanks included.
    QString body = pageStart(carrier + QStringLiteral(" - Tracking"), carrier, QString())
                   + QStringLiteral("<h2>Track a Package</h2>\n<form method=\"get\" action=\"%1\">\n"
                                    "<label>Tracking number <input name=\"%2\" value=\"%3\"></label>\n"
                                    "<input type=\"submit\" value=\"Track\">\n</form>\n")
                         .arg(page, QLatin1String(numberField), call.param(numberField).toHtmlEscaped());
    // Trimmed before the test, so a number of blanks shows the bare form and no answer.
    const QString number = call.param(numberField).trimmed();
    if (!number.isEmpty())
        body += QStringLiteral("<p class=\"status\">No package with the tracking number %1 was found.</p>\n")
                    .arg(number.toHtmlEscaped());
    call.html(body + QLatin1String(kPageEnd));
}

// The domestic postage calculator: the answer to a query of origin and destination ZIP codes, a
// weight in pounds and ounces and a package size (MT 2 normal, 3 large, 7 extra large). Its rates are
// the simulator's own: a base per service, a charge per started pound, a zone from how far apart the
// first digits of the two ZIP codes lie, and a surcharge for the larger sizes.
struct Service {
    // An entry with maxPounds 0 is not priced by the pound: renderCalculator takes that value as
    // the mark of the service charged by the ounce, whose baseCents covers the first ounce.
    const char* name;
    std::int64_t baseCents;
    std::int64_t perPoundCents;
    int maxPounds;
};
constexpr Service kServices[] = {
    {"Priority Mail", 385, 110, 70},
    {"Parcel Post", 410, 75, 70},
    {"Media Mail", 213, 42, 70},
    {"First-Class Mail", 63, 0, 0},
};

bool isZip(const QString& text)
{
    if (text.size() != 5)
        return false;
    for (QChar c : text) {
        if (!c.isDigit())
            return false;
    }
    return true;
}

void renderCalculator(Call& call)
{
    QString page = pageTop(QStringLiteral("Domestic Postage Calculator"));
    page += QStringLiteral("<h2>Domestic Postage Calculator</h2>\n");
    const QString origin = call.param("OZ").trimmed();
    const QString destination = call.param("DZ").trimmed();
    bool poundsOk = false;
    bool ouncesOk = false;
    // A blank field counts as 0. toInt also returns 0 for a text such as "abc", so only the flag
    // tells the two apart; a blank field never reaches toInt and has its flag set below.
    const int pounds = call.param("P").trimmed().isEmpty() ? 0 : call.param("P").trimmed().toInt(&poundsOk);
    const int ounces = call.param("O").trimmed().isEmpty() ? 0 : call.param("O").trimmed().toInt(&ouncesOk);
    poundsOk = poundsOk || call.param("P").trimmed().isEmpty();
    ouncesOk = ouncesOk || call.param("O").trimmed().isEmpty();
    const QString size = call.param("MT");
    QStringList problems;
    if (!isZip(origin))
        problems << QStringLiteral("Please enter a valid 5-digit origin ZIP Code.");
    if (!isZip(destination))
        problems << QStringLiteral("Please enter a valid 5-digit destination ZIP Code.");
    // Whole pounds belong in the pounds field, so 16 ounces are refused, and so is a weight of
    // nothing at all.
    if (!poundsOk || !ouncesOk || pounds < 0 || ounces < 0 || ounces > 15 || pounds * 16 + ounces == 0)
        problems << QStringLiteral("Please enter a weight of whole pounds and ounces (0 to 15).");
    if (size != QLatin1String("2") && size != QLatin1String("3") && size != QLatin1String("7"))
        problems << QStringLiteral("Please choose a package size.");
    // All faults are gathered first, so that one answer names each of them. Below this point both
    // ZIP codes are known to have five digits, which the zone relies on.
    if (!problems.isEmpty()) {
        page += QStringLiteral("<p class=\"error\">") + problems.join(QStringLiteral("<br>\n")) + QStringLiteral("</p>\n");
        call.html(page + QLatin1String(kPageEnd));
        return;
    }
    // The zone runs from 1 to 10: 10001 to 90012 gives 1 + |1 - 9| = 9.
    const int zone = 1 + std::abs(origin.at(0).digitValue() - destination.at(0).digitValue());
    // Any ounces start another pound: 1 lb 4 oz is charged as 2 pounds.
    const int startedPounds = pounds + (ounces > 0 ? 1 : 0);
    const std::int64_t sizeCents = size == QLatin1String("3") ? 750 : size == QLatin1String("7") ? 2250 : 0;
    page += QStringLiteral("<p>From ZIP Code %1 to ZIP Code %2, %3 lb %4 oz, zone %5</p>\n<table>\n"
                           "<tr><th>Service</th><th>Postage</th></tr>\n")
                .arg(origin, destination)
                .arg(pounds)
                .arg(ounces)
                .arg(zone);
    for (const Service& service : kServices) {
        const bool firstClass = service.maxPounds == 0;
        // First-Class takes only less than a pound in the normal size. The others compare the
        // started pounds, so 70 lb passes and 70 lb 1 oz does not. At 71 pounds no service is left
        // and the table has only its heading.
        if (firstClass ? (pounds > 0 || size != QLatin1String("2")) : startedPounds > service.maxPounds)
            continue;
        // First-Class adds 17 cents for each ounce after the first, whatever the zone: 3 oz cost
        // 63 + 34 = 97 cents. For the others the zone multiplies the weight charge but not the
        // base: Priority Mail for 1 lb 4 oz in zone 9 is 385 + 110 * 2 * 9 = 2365 cents.
        const std::int64_t cents = firstClass
                                       ? service.baseCents + 17 * std::max(0, ounces - 1)
                                       : service.baseCents + service.perPoundCents * startedPounds * zone + sizeCents;
        page += QStringLiteral("<tr><td>%1</td><td>$%2</td></tr>\n").arg(QString::fromUtf8(service.name), moneyText(cents));
    }
    call.html(page + QStringLiteral("</table>\n") + QLatin1String(kPageEnd));
}

} // namespace postalsite_detail

// The postal service: a landing page, the tracking page, the signed-in shipper's list of packages to
// send and the postage calculator. Label pages extend it.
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
    // The sample passes every check of renderCalculator, so it shows a table of rates and not the
    // error text.
    router.add({.path = QStringLiteral("/speed.asp"),
                .sample = QStringLiteral("/speed.asp?length=&height=&width=&MT=2&M=0&P=1&O=4&OZ=10001&DZ=90012&x=28&y=8"),
                .render = renderCalculator});
    addSignInPages(router, QStringLiteral("/shipments"));
    // The label pages join this router because renderLabel writes its image address under the
    // postal site.
    addPostalLabelPages(router);
    addCarrierTrackingPages(router);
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
    // The address in the row ends in this route's own path, so the two have to change together.
    router.add({.path = QStringLiteral("/tracking/tracking.html"),
                .sample = QStringLiteral("/tracking/tracking.html"),
                .rows = {VarsRow::address(QStringLiteral("UPS_url"),
                                          {QStringLiteral("{UPS}/tracking/tracking.html?tracknum=[TRACKINGNUMBER]")},
                                          {{1, false}})},
                .render = renderUpsTracking});
}

} // namespace bm::sim
