#include "fees/feeshooks.h"

#include "core/hooks.h"
#include "fees/ebayfeesform.h"
#include "fees/paypalform.h"
#include "fees/salesform.h"
#include "fees/summaryform.h"

namespace bm {

void fillfeeshooks(std::function<bool(const QString&)> showfolder)
{
    FeesHooks& h = hooks().fees;
    h.ebayfeesform.fill([] { showebayfeesform(); });
    h.salesform.fill([] { showsalesform(); });
    h.summaryform.fill([showfolder] { showsummaryform(showfolder); });
    // The PayPal fee window is PayPal's hook; its history file and reports are accounting's work.
    hooks().paypal.paypalform.fill([] { showpaypalfeeform(); });
}

} // namespace bm
