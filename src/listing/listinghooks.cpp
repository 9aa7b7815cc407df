#include "listing/listinghooks.h"

#include "core/hooks.h"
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
}

} // namespace bm
