#include "paypal/paypalhooks.h"

#include "core/hooks.h"
#include "paypal/paymentrun.h"
#include "paypal/paypalsignin.h"

namespace bm {

void fillpaypalhooks()
{
    PaypalHooks& h = hooks().paypal;
    h.getpaypaladdress.fill([](const QString& paypalid) { return getpaypaladdress(paypalid); });
    h.getitempaypaladdress.fill([](const QString& userid, const QString& itemnumber, const QString& store) {
        return getitempaypaladdress(userid, itemnumber, store);
    });
}

} // namespace bm
