/*
 * Loads one inventory item into the poster, shows the window unless it is already visible, and
 * then resets the inventory button; a refused load ends the call, an exception becomes an error
 * box.
 */
#include "inventory/ui/editinventoryitem.h"

#include "inventory/inventoryposter.h"
#include "listing/listingerrors.h"
#include "listing/postercommands.h"
#include "listing/ui/postform.h"

namespace bm {

void editinventoryitem(int row)
{
    if (!loadinventorylisting(row, [] { loadpostform(); }))
        return;
    try {
        const postform* shown = postformloaded();
        if (!shown || !shown->isVisible())
            showpostform();
        setinventorybuttonuntied();
    } catch (const std::exception& e) {
        showlistingerror(e, QStringLiteral("Error Editing Auction"), KeepDamaged::No);
    }
}

} // namespace bm
