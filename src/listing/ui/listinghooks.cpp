#include "listing/ui/listinghooks.h"

#include "core/hooks.h"
#include "listing/categoryfields.h"
#include "listing/ui/catselectorform.h"

namespace bm {

void filllistinghooks()
{
    ListingHooks& h = hooks().listing;
    h.removeoldspecifics.fill([] { removeoldspecifics(); });
    h.unloadcatselectorform.fill([] { unloadcatselectorform(); });
}

} // namespace bm
