#include "listing/listinghooks.h"

#include "core/hooks.h"
#include "listing/catselectorform.h"
#include "listing/itemspecifics.h"
#include "listing/listingglobals.h"
#include "listing/postercommands.h"
#include "listing/postform.h"

namespace bm {

void filllistinghooks()
{
    ListingHooks& h = hooks().listing;
    h.enablepostertoolbar.fill([] {
        loadpostform();
        enablepostertoolbar();
    });
    h.postform.fill([] {
        listingg().editinventoryrow = 0;
        showpostform();
    });
    h.removeoldspecifics.fill([] { removeoldspecifics(); });
    h.unloadcatselectorform.fill([] { unloadcatselectorform(); });
    // A new category file is on its way: the selector and the poster, which hold the old categories, go.
    h.unloadcategorydata.fill([] {
        unloadcatselectorform();
        unloadpostform();
    });
}

} // namespace bm
