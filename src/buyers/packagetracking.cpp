/*
 * Shows the seller where a package is, by one of two ways. For UPS and FEDEX an address is built
 * from the variables table and opened outside the program. Any other carrier is treated as postal:
 * the page is fetched over the shared Inet9 transfer, saved, and searched for a status text to
 * show in a box.
 */
#include "buyers/packagetracking.h"

#include "core/globals.h"
#include "core/helpers.h"
#include "core/windowstate.h"
#include "platform/escapes.h"
#include "platform/transfer.h"
#include "web/ebayvars.h"
#include "web/netform.h"
#include "web/pagetext.h"

namespace bm {
namespace packagetracking_detail {

const QLatin1StringView kStatusMarker("HIDDEN NAME=hidLvl1Msg VALUE=");
const QLatin1StringView kUspsPath("/netdata-cgi/db2www/cbd_243.d2w/output?CAMEFROM=OK&strOrigTrackNum=");
const QLatin1StringView kSavedPage("Tracking.htm");

std::optional<Failure> trackusps(const QString& trackingnumber)
{
    const QString number = trimBlanks(trackingnumber);
    ProgressModel& progress = windowstate().progress;
    progress.setColors(QColor(150, 255, 150), QColor());
    progress.setMaximum(6);
    Transfer& inet9 = *getnetform().Inet9;
    // Inet9 is shared, so a transfer still running on it is not disturbed; that case and a blank
    // number both end quietly without a box.
    if (inet9.StillExecuting() || number.isEmpty())
        return std::nullopt;
    QString page;
    try {
        // The empty carrier selects the postal address in carriertrackingaddress.
        page = inetGetText(inet9, carriertrackingaddress(QString(), number));
    } catch (const TransferError& e) {
        progress.setValue(0);
        return Failure::inMessageBox(QStringLiteral("The tracking page of ") + number
                                         + QStringLiteral(" could not be read: ") + e.description(),
                                     QStringLiteral("USPS Tracking"), MsgIcon::Exclamation);
    }
    // Saved before it is searched, because the page without a marker is opened from this file.
    TroubleshootingDump(kSavedPage, page);
    const UspsStatus status = uspsstatus(page);
    progress.setValue(0);
    // Three outcomes: no marker opens the saved page, a marker with a closing '>' shows its text,
    // and a marker without one shows nothing.
    if (!status.found)
        shellx(troubleshootingPath(kSavedPage), QStringLiteral("open"));
    else if (status.ended)
        return Failure::inMessageBox(status.text, QStringLiteral("USPS Tracking"), MsgIcon::Information);
    return std::nullopt;
}

} // namespace packagetracking_detail

namespace ptd = packagetracking_detail;

QString carriertrackingaddress(const QString& carrier, const QString& trackingnumber)
{
    // The match is exact, letter case included: "ups" would get the postal address.
    if (carrier == QLatin1String("UPS") || carrier == QLatin1String("FEDEX")) {
        QString address = getebayvar(carrier == QLatin1String("UPS") ? QStringLiteral("UPS_url") : QStringLiteral("fedex_url"), 1);
        return address.replace(QStringLiteral("[TRACKINGNUMBER]"), urlencode(trackingnumber));
    }
    return postalsite() + ptd::kUspsPath + urlencode(trimBlanks(trackingnumber));
}

// Takes what stands between the marker and the next '>', without quotes: a marker followed by
// "Delivered"> gives Delivered. The marker is found in any letter case. If no '>' follows, found
// is true but ended stays false and text empty.
UspsStatus uspsstatus(const QString& page)
{
    UspsStatus status;
    const qsizetype at = page.indexOf(ptd::kStatusMarker, 0, Qt::CaseInsensitive);
    if (at < 0)
        return status;
    status.found = true;
    const QString rest = page.mid(at + ptd::kStatusMarker.size());
    const qsizetype end = rest.indexOf(QLatin1Char('>'));
    if (end < 0)
        return status;
    status.ended = true;
    status.text = rest.left(end);
    status.text.remove(QLatin1Char('\''));
    status.text.remove(QLatin1Char('"'));
    return status;
}

std::optional<Failure> trackpackage(const QString& trackingnumber, const QString& carrier)
{
    // Must name the same carriers as carriertrackingaddress; one added only there would still go
    // to trackusps, which asks for the postal address.
    if (carrier == QLatin1String("UPS") || carrier == QLatin1String("FEDEX")) {
        try {
            shellx(carriertrackingaddress(carrier, trackingnumber), QStringLiteral("open"));
        } catch (const EbayVarsStop&) {
            // The seller has been told that the table lacks the carrier's address.
        }
        return std::nullopt;
    }
    return ptd::trackusps(trackingnumber);
}

} // namespace bm
