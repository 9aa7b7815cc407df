#pragma once

#include "core/failure.h"

#include <QString>

#include <optional>

namespace bm {

// The carrier's tracking page of a number: UPS and FedEx from their "UPS_url" / "fedex_url" rows
// of the eBay variables table with the number in place of "[TRACKINGNUMBER]"; the postal
// service's track-and-confirm page on postalsite(). Numbers go percent-encoded.
QString carriertrackingaddress(const QString& carrier, const QString& trackingnumber);

// The status line of a track-and-confirm page (what follows "HIDDEN NAME=hidLvl1Msg VALUE=" up to
// the next ">", without quotes of either kind); empty when the page has none.
struct UspsStatus {
    bool found = false;   // the page holds the marker
    bool ended = false;   // a ">" follows it: `text` is the status
    QString text;
};
UspsStatus uspsstatus(const QString& page);

// Where a package is: "UPS" and "FEDEX" (exactly so) open the carrier's page in the browser; any
// other carrier word looks the trimmed number up on the postal service's page, shows its status
// line or, without one, the page as saved in \Troubleshooting\Tracking.htm. A blank number or a
// transfer control still busy does nothing. Answers the box the command shows ("USPS Tracking"):
// the status line, or why the page could not be fetched.
std::optional<Failure> trackpackage(const QString& trackingnumber, const QString& carrier);

} // namespace bm
