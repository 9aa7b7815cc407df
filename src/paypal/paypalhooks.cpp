#include "paypal/paypalhooks.h"

#include "core/hooks.h"
#include "paypal/paymentrun.h"
#include "paypal/processorrun.h"
#include "paypal/paypalpaymentsform.h"
#include "paypal/paypalprefsform.h"
#include "paypal/paypalsignin.h"
#include "paypal/pppbadform.h"

namespace bm {

void fillpaypalhooks()
{
    PaypalHooks& h = hooks().paypal;
    h.paypalprefsform.fill([] { showpaypalprefsform(); });
    h.paypalpaymentsform.fill([] { showpaypalpaymentsform(); });
    h.getpaypaladdress.fill([](const QString& paypalid) { return getpaypaladdress(paypalid); });
    h.getitempaypaladdress.fill([](const QString& userid, const QString& itemnumber, const QString& store) {
        return getitempaypaladdress(userid, itemnumber, store);
    });
    h.processpayments.fill([] { runprocessor(); });
    h.finishpaymentjournal.fill([] { finishpaymentjournal(); });
}

} // namespace bm
