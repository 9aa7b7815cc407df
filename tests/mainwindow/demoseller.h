#pragma once

#include "core/settings.h"
#include "platform/clock.h"
#include "platform/tablefile.h"
#include "sim/server.h"
#include "web/ebayvars.h"
#include "web/siteaddresses.h"

#include <QDateTime>
#include <QLocale>
#include <QTimeZone>

namespace bm::test {

// The program pointed at the started simulator's demo seller, whom a refresh signs in by itself:
// the site's addresses, its eBay variables, the seller's name and password, and the two windows a
// first refresh would ask set already.
inline void pointAtDemoSeller(sim::Server& site)
{
    site.loadScenario(QStringLiteral("demo"));
    setSiteAddressesForTests(WebSites{site.baseUrl(), site.siteUrl(sim::Site::Ebay), site.siteUrl(sim::Site::PayPal),
                                      site.siteUrl(sim::Site::Postal), site.siteUrl(sim::Site::Ups)});
    // The program's clock is the world's, so the demo's listings are as recent to it as to eBay.
    const sim::World w = site.state();
    const QTimeZone utc(QByteArrayLiteral("UTC"));
    const QDateTime now = w.now().toTimeZone(utc);
    bm::clock().setLocalZone(utc);
    bm::clock().setNow(now);
    site.setEbayTime(QDateTime(now.date(), now.time(), Qt::UTC));
    writeFileAtomically(ebayvarsPath(), site.ebayvarsBytes());
    loadebayvars();
    settings().ebayvarsstamp = QStringLiteral("Mar-04-2026 08:00:00");
    site.setStamp(settings().ebayvarsstamp);
    settings().updatecheckdate = QLocale::c().toString(now.date(), QStringLiteral("MMM-dd-yyyy"));
    settings().ebayuserid = w.sellerid;
    settings().ebaypassword = w.password;
    settings().ebaypasswordunknown = false;
    settings().refreshprefsset = true;
    settings().defaultsset = true;
}

} // namespace bm::test
