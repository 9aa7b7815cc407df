#include "listing/ui/listinghooks.h"

#include "core/hooks.h"
#include "listing/advancedshippingform.h"
#include "listing/categoryfields.h"
#include "listing/catselectorform.h"
#include "listing/postform.h"
#include "listing/returnpolicyform.h"
#include "listing/storecatform.h"
#include "listing/ui/ebayshipcalcform.h"
#include "listing/ui/scheduleform.h"

namespace bm {

void filllistinghooks()
{
    ListingHooks& h = hooks().listing;
    h.removeoldspecifics.fill([] { removeoldspecifics(); });
    h.unloadcatselectorform.fill([] { unloadcatselectorform(); });
    h.applyreturnpolicy.fill([] { applyreturnpolicy(); });
    h.buildadvshipfields.fill([](int quantity, const QString& current) { return buildadvshipfields(quantity, current); });
    h.buildshipcalcfields.fill([](const QString& current) { return buildshipcalcfields(current); });
    h.showstorecatlist.fill([](int row) { return showstorecatlist(row); });
    h.showstatelist.fill([](int row) { return showstatelist(row); });
    h.scheduleform.fill([] { showscheduleform(); });
}

} // namespace bm
