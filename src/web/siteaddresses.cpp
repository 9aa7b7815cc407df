/*
 * Answers PayPal's address from the override a test has set, else from the build setting, and
 * hands a test's other addresses to their own setters.
 */
#include "web/siteaddresses.h"

#include "core/helpers.h"

namespace bm {

namespace siteaddresses_detail {

struct Overrides {
    QString paypal;
};

Overrides& overrides()
{
    static Overrides values;
    return values;
}

QString siteAddress(const QString& override, const char* built)
{
    QString address = override.isEmpty() ? QString::fromUtf8(built) : override;
    // Overrides are trimmed too: "site//" becomes "site".
    while (address.endsWith(QLatin1Char('/')))
        address.chop(1);
    return address;
}

} // namespace siteaddresses_detail

QString paypalsite()
{
    return siteaddresses_detail::siteAddress(siteaddresses_detail::overrides().paypal, BM_PAYPAL_SITE);
}

void setSiteAddressesForTests(const WebSites& sites)
{
    // Two arguments select another overload, so this is no recursion.
    setSiteAddressesForTests(sites.vendor, sites.ebayFixed);
    siteaddresses_detail::overrides().paypal = sites.paypal;
    setPostalSiteForTests(sites.postal);
    setUpsSiteForTests(sites.ups);
}

} // namespace bm
