/*
 * Connects the listing editor's functions to the hook slots in core, through which code can call
 * them without including the listing headers. Each slot gets a small lambda that passes its
 * arguments on and, where there is a result, returns it. The lambdas capture nothing, so they stay
 * usable after this function has returned.
 */
#include "listing/listinghooks.h"

#include "core/hooks.h"
#include "listing/advancedshippingform.h"
#include "listing/categoryfields.h"
#include "listing/categoryfieldsform.h"
#include "listing/catselectorform.h"
#include "listing/ebayshipcalcform.h"
#include "listing/listingglobals.h"
#include "listing/postercommands.h"
#include "listing/posterprefsform.h"
#include "listing/postform.h"
#include "listing/postingdialogs.h"
#include "listing/returnpolicyform.h"
#include "listing/storecatform.h"

namespace bm {

void filllistinghooks()
{
    // Taken by reference so that the slots filled are those of the shared hooks object and not of
    // a copy.
    ListingHooks& h = hooks().listing;
    h.removeoldspecifics.fill([] { removeoldspecifics(); });
    h.unloadcatselectorform.fill([] { unloadcatselectorform(); });
    // A new category file is on its way: the selector and the poster, which hold the old categories, go.
    h.unloadcategorydata.fill([] {
        unloadcatselectorform();
        unloadpostform();
    });
    h.applyreturnpolicy.fill([] { applyreturnpolicy(); });
    h.buildadvshipfields.fill([](int quantity, const QString& current) { return buildadvshipfields(quantity, current); });
    h.buildshipcalcfields.fill([](const QString& current) { return buildshipcalcfields(current); });
    h.showstorecatlist.fill([](int row) { return showstorecatlist(row); });
    h.showstatelist.fill([](int row) { return showstatelist(row); });
    h.scheduleform.fill([] { showscheduleform(); });
}

} // namespace bm
