#pragma once

// For the benchmarks that talk to the simulator: the program pointed at a running simulator's
// sites, its clock set to the simulated world's, the eBay variables table installed from the
// simulator, and the world's seller signed in with, as a seller who has refreshed before would be.

#include "core/settings.h"
#include "platform/clock.h"
#include "platform/tablefile.h"
#include "sim/server.h"
#include "web/ebayvars.h"
#include "web/siteaddresses.h"

#include <QDateTime>
#include <QLocale>
#include <QTimeZone>

namespace bm::bench {

inline void useSimulatorSeller(bm::sim::Server& sim)
{
    bm::setSiteAddressesForTests(bm::WebSites{sim.baseUrl(), sim.siteUrl(bm::sim::Site::Ebay),
                                              sim.siteUrl(bm::sim::Site::PayPal), sim.siteUrl(bm::sim::Site::Postal),
                                              sim.siteUrl(bm::sim::Site::Ups)});
    const bm::sim::World w = sim.state();
    const QTimeZone utc(QByteArrayLiteral("UTC"));
    const QDateTime now = w.now().toTimeZone(utc);
    bm::clock().setLocalZone(utc);
    bm::clock().setNow(now);
    sim.setEbayTime(QDateTime(now.date(), now.time(), Qt::UTC));
    bm::writeFileAtomically(bm::ebayvarsPath(), sim.ebayvarsBytes());
    bm::loadebayvars();
    bm::Settings& s = bm::settings();
    s.ebayvarsstamp = QStringLiteral("Mar-04-2026 08:00:00");
    sim.setStamp(s.ebayvarsstamp);
    s.updatecheckdate = QLocale::c().toString(now.date(), QStringLiteral("MMM-dd-yyyy"));
    s.ebayuserid = w.sellerid;
    s.ebaypassword = w.password;
    s.ebaypasswordunknown = false;
}

} // namespace bm::bench
