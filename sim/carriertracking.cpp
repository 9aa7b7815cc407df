/*
 * Simulates the tracking pages of three parcel carriers. No parcel is stored: a tracking number is
 * a carrier's fixed prefix followed by an item number, and looking it up means finding a paid
 * checkout for that item. A page renderer takes the number from the request, has findPackage turn
 * it into a package, and packageStatus words the status from the payment time and the world's
 * clock. The routes for the postal and FedEx pages are added here, while the UPS renderer is a
 * plain function for a router to use.
 */
#include "sim/carriertracking.h"

#include "sim/core.h"
#include "sim/format.h"

namespace bm::sim {

namespace carriertracking_detail {

// Used for the routes, the sample address and the form's action, which have to agree.
const char* const kUspsPath = "/netdata-cgi/db2www/cbd_243.d2w/output";

// packageNumber puts this in front and findPackage strips it again, so a changed prefix makes
// numbers handed out earlier unfindable.
QString prefix(Carrier carrier)
{
    switch (carrier) {
    case Carrier::Usps:
        return QStringLiteral("9400111");
    case Carrier::Ups:
        return QStringLiteral("1Z999AA1");
    case Carrier::FedEx:
        return QStringLiteral("7712");
    }
    return QString();
}

QString place(const SimBuyer& to)
{
    return QStringLiteral("%1, %2 %3").arg(to.city.toUpper(), to.state.toUpper(), to.zip);
}

// The postal service's page of a number: the status in its hidden field, written as the service's
// pages come (upper-case tags, lower-case ones with single quotes, or mixed) by turns.
void renderUsps(Call& call)
{
    const QString number = call.param("strOrigTrackNum").trimmed();
    QString page = pageStart(QStringLiteral("USPS - Track & Confirm"), QStringLiteral("Postal Service"), QString())
                   + QStringLiteral("<h2>Track &amp; Confirm</h2>\n<p>Label/Receipt Number: %1</p>\n")
                         .arg(number.toHtmlEscaped());
    // A number with another carrier's prefix, or for an unpaid item, also ends in the error page,
    // which has no hidden status field.
    const std::optional<SimPackage> package = findPackage(call.world, Carrier::Usps, number);
    if (!package) {
        page += QStringLiteral("<p class=\"error\">The Postal Service could not locate the tracking information for "
                               "your request. Please verify your label number and try again later.</p>\n");
        call.html(page + QLatin1String(kPageEnd));
        return;
    }
    const QString status = packageStatus(*package, call.world.now());
    page += QStringLiteral("<form name=\"getTrackNum\" method=\"post\" action=\"%1\">\n").arg(QLatin1String(kUspsPath));
    // The item number's last digit picks the style, so one package keeps its style on every visit:
    // 7 % 3 = 1 gives single quotes. A last character that is no digit converts to 0 and takes the
    // first style.
    switch (package->itemnumber.right(1).toInt() % 3) {
    case 0:
        page += QStringLiteral("<INPUT TYPE=HIDDEN NAME=hidLvl1Msg VALUE=\"%1\">\n").arg(status.toHtmlEscaped());
        break;
    case 1:
        // An apostrophe, as in COEUR D'ALENE, would end the single-quoted value early, so it
        // becomes a backtick here; the visible status line below keeps it.
        page += QStringLiteral("<input type=hidden name=hidLvl1Msg value='%1'>\n").arg(QString(status).replace(u'\'', u'`'));
        break;
    default:
        page += QStringLiteral("<Input Type=Hidden Name=hidLvl1Msg Value=\"%1\">\n").arg(status.toHtmlEscaped());
        break;
    }
    page += QStringLiteral("</form>\n<p class=\"status\"><b>Status:</b> %1</p>\n").arg(status.toHtmlEscaped());
    call.html(page + QLatin1String(kPageEnd));
}

// A private carrier's tracking page (UPS, FedEx): a form for the number and what is known of it.
void renderCarrier(Call& call, Carrier carrier, const QString& name, const QString& path, const char* field)
{
    const QString number = call.param(field).trimmed();
    // The input is named after the same field the number was read from, so submitting the form
    // leads back to this lookup.
    QString body = pageStart(name + QStringLiteral(" - Tracking"), name, QString())
                   + QStringLiteral("<h2>Track a Package</h2>\n<form method=\"get\" action=\"%1\">\n"
                                    "<label>Tracking number <input name=\"%2\" value=\"%3\"></label>\n"
                                    "<input type=\"submit\" value=\"Track\">\n</form>\n")
                         .arg(path, QLatin1String(field), number.toHtmlEscaped());
    // Without a number only the form is shown, not a failed search.
    if (!number.isEmpty()) {
        const std::optional<SimPackage> package = findPackage(call.world, carrier, number);
        body += package ? QStringLiteral("<p class=\"status\">%1: %2</p>\n")
                              .arg(number.toHtmlEscaped(), packageStatus(*package, call.world.now()).toHtmlEscaped())
                        : QStringLiteral("<p class=\"status\">No package with the tracking number %1 was found.</p>\n")
                              .arg(number.toHtmlEscaped());
    }
    call.html(body + QLatin1String(kPageEnd));
}

} // namespace carriertracking_detail

QString packageNumber(Carrier carrier, const QString& itemnumber)
{
    return carriertracking_detail::prefix(carrier) + itemnumber;
}

// The prefix matches in either case, but the rest must equal the item number exactly. For USPS,
// 940011112345 looks for item 12345.
std::optional<SimPackage> findPackage(const World& w, Carrier carrier, const QString& number)
{
    const QString start = carriertracking_detail::prefix(carrier);
    if (!number.startsWith(start, Qt::CaseInsensitive))
        return std::nullopt;
    const QString item = number.mid(start.size());
    for (const SimCheckout& c : w.checkouts) {
        // The payment time doubles as the shipping time, so an unpaid checkout has no package.
        if (!c.paidAt.isValid() || c.itemnumber != item)
            continue;
        // A checkout whose buyer is unknown gives no destination; the search goes on to later
        // ones.
        if (const SimBuyer* to = w.buyer(c.buyer))
            return SimPackage{number.toUpper(), item, *to, c.paidAt};
    }
    return std::nullopt;
}

QString packageStatus(const SimPackage& package, const QDateTime& now)
{
    // Counts calendar days, not spans of 24 hours: paid at 11 pm, a package is in transit from
    // midnight.
    const qint64 days = package.shipped.daysTo(now);
    // Holding the days between 0 and 3 fixes the delivery date: shipped March 1 and viewed March
    // 9, 8 becomes 3 and the page says March 4, as on any later visit. On the first day, or with a
    // clock before shipping, it is the shipping time itself.
    const QString when = package.shipped.addDays(std::min<qint64>(std::max<qint64>(days, 0), 3)).toString(QStringLiteral("h:mm ap 'on' MMMM d, yyyy"));
    const QString where = carriertracking_detail::place(package.to);
    if (days >= 3)
        return QStringLiteral("Your item was delivered at %1 in %2.").arg(when, where);
    if (days >= 1)
        return QStringLiteral("Your item is in transit to %1, %2 after it was accepted.")
            .arg(where, days == 1 ? QStringLiteral("1 day") : QStringLiteral("%1 days").arg(days));
    return QStringLiteral("Your item was accepted at %1 and is on its way to %2.").arg(when, where);
}

void addCarrierTrackingPages(SiteRouter& router)
{
    using namespace carriertracking_detail;
    router.add({.path = QLatin1String(kUspsPath),
                .sample = QStringLiteral("%1?CAMEFROM=OK&strOrigTrackNum=9400111000").arg(QLatin1String(kUspsPath)),
                .render = renderUsps});
    // The form on the postal page posts to its own path, so that path needs a POST route too.
    router.add({.method = "POST", .path = QLatin1String(kUspsPath), .render = renderUsps});
}

void addFedExSite(SiteRouter& router)
{
    using namespace carriertracking_detail;
    router.add({.path = QStringLiteral("/"), .sample = QStringLiteral("/"), .render = [](Call& call) {
                    call.html(pageStart(QStringLiteral("FedEx"), QStringLiteral("FedEx"),
                                        QStringLiteral("<a href=\"/fedextrack/\">Tracking</a>"))
                              + QStringLiteral("<h2>FedEx</h2>\n<p><a href=\"/fedextrack/\">Track a shipment</a>.</p>\n")
                              + QLatin1String(kPageEnd));
                }});
    // The parameter name tracknumbers must be the same in the sample, the address row and the
    // renderer, or the number is not found in the request.
    router.add({.path = QStringLiteral("/fedextrack/"),
                .sample = QStringLiteral("/fedextrack/?tracknumbers=[TRACKINGNUMBER]"),
                .rows = {VarsRow::address(QStringLiteral("fedex_url"),
                                          {QStringLiteral("{FEDEX}/fedextrack/?tracknumbers=[TRACKINGNUMBER]")}, {{1, false}})},
                .render = [](Call& call) {
                    renderCarrier(call, Carrier::FedEx, QStringLiteral("FedEx"), QStringLiteral("/fedextrack/"),
                                  "tracknumbers");
                }});
}

// UPS's tracking page, from the number the address carries or its form.
void renderUpsTracking(Call& call)
{
    // The path is only the form's action here and has to match the route this renderer is given.
    carriertracking_detail::renderCarrier(call, Carrier::Ups, QStringLiteral("UPS"),
                                          QStringLiteral("/tracking/tracking.html"), "tracknum");
}

} // namespace bm::sim
