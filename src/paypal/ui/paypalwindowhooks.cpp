#include "paypal/ui/paypalwindowhooks.h"

#include "core/hooks.h"
#include "dialogs/failurebox.h"
#include "paypal/paypalsignin.h"

namespace bm {

void fillPayPalWindowHooks()
{
    hooks().paypal.getpaypaladdress.fill([](const QString& paypalid) {
        // The refresh goes on without the address: a sign-in PayPal stopped (maintenance, a refused
        // address) is the one thing the seller hears of it.
        std::optional<Failure> told;
        const QString address = getpaypaladdress(paypalid, told);
        if (told)
            showFailure(*told);
        return address;
    });
}

} // namespace bm
