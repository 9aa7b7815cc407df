#include "paypal/paypalhooks.h"

#include "core/hooks.h"
#include "paypal/paymentrun.h"
#include "paypal/paypalsignin.h"

namespace bm {

void fillpaypalhooks()
{
    PaypalHooks& h = hooks().paypal;
    h.getpaypaladdress.fill([](const QString& paypalid) { return getpaypaladdress(paypalid); });
    // The look-up tells a stopped sign-in itself: nothing is handed back in `told` yet.
    h.getitempaypaladdress.fill(
        [](const QString& userid, const QString& itemnumber, const QString& store, std::optional<Failure>&) {
            return getitempaypaladdress(userid, itemnumber, store);
        });
}

} // namespace bm
