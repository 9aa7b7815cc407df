/*
 * Connects three listing functions to the shared hooks, so that code knowing only the hooks can
 * call them; the calculator's hook also hands back its text.
 */
#include "listing/ui/listinghooks.h"

#include "core/hooks.h"
#include "listing/categoryfields.h"
#include "listing/catselectorform.h"
#include "listing/ui/ebayshipcalcform.h"
#include "listing/ui/scheduleform.h"

namespace bm {

void filllistinghooks()
{
    ListingHooks& h = hooks().listing;
    h.removeoldspecifics.fill([] { removeoldspecifics(); });
    h.buildshipcalcfields.fill([](const QString& current) { return buildshipcalcfields(current); });
    h.scheduleform.fill([] { showscheduleform(); });
}

} // namespace bm
