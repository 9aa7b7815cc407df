#include "paypal/paypalhooks.h"

#include "core/hooks.h"
#include "paypal/paypalsignin.h"

namespace bm {

void fillpaypalhooks()
{
    // getpaypaladdress, whose caller below shows nothing, is filled by PayPal's windows
    // (paypal/ui/paypalwindowhooks.h): they show a stopped sign-in.
    hooks().paypal.getitempaypaladdress.fill(
        [](const QString& userid, const QString& itemnumber, const QString& store, std::optional<Failure>& told) {
            return getitempaypaladdress(userid, itemnumber, store, told);
        });
}

} // namespace bm
