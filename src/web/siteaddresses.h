#pragma once

#include "core/helpers.h"

#include <QString>

namespace bm {

// PayPal's site, without a trailing slash: a build setting (BM_PAYPAL_SITE) that defaults to the
// simulator; tests override it. The vendor's site, eBay's fixed pages and the carriers' sites are
// the core's vendorsite(), ebayfixedsite(), postalsite() and upssite(), since the invoice window,
// which sits beside the web engine, opens the postal service's calculator.
QString paypalsite();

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
