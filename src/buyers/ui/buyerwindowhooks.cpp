/*
 * Puts showformletterform into the shared hook table, so callers can open that window without
 * including its header.
 */
#include "buyers/ui/buyerwindowhooks.h"

#include "buyers/ui/buyerdialogs.h"
#include "buyers/ui/formletterform.h"
#include "buyers/ui/leavefeedback.h"
#include "core/hooks.h"

namespace bm {

void fillbuyerwindowhooks()
{
    BuyersHooks& h = hooks().buyers;
    h.showformletterform.fill(showformletterform);
}

} // namespace bm
