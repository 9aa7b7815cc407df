#pragma once

#include <QString>

namespace bm {

// PayPal's site, the postal service's and UPS's, without a trailing slash: build settings
// (BM_PAYPAL_SITE, BM_POSTAL_SITE, BM_UPS_SITE) that default to the simulator; tests override them.
// The vendor's site and eBay's fixed pages are vendorsite() and ebayfixedsite().
QString paypalsite();
QString postalsite();
QString upssite();

// The address of every site the program talks to, as a test sets them.
struct WebSites {
    QString vendor;
    QString ebayFixed;
    QString paypal;
    QString postal;
    QString ups;
};
// Sets every site's address at once; empty texts put the build settings back.
void setSiteAddressesForTests(const WebSites& sites);

} // namespace bm
