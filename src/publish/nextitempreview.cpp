#include "publish/nextitempreview.h"

#include "core/hooks.h"
#include "inventory/inventorygrid.h"
#include "inventory/inventoryposter.h"
#include "listing/listingglobals.h"
#include "listing/postercommands.h"
#include "platform/dialogs.h"
#include "publish/listingpreview.h"

namespace bm {

void previewnextitem()
{
    Grid& inventory = inventorygrid();
    const int row = inventory.Row() + 1;
    if (row < 1 || row >= inventory.Rows()) {
        dialogs().message(QStringLiteral("Last Item in Inventory"), QStringLiteral("End of List"), MsgButtons::OkOnly,
                          MsgIcon::Information);
        return;
    }
    inventory.setRow(row);
    listingg().editinventoryrow = row;
    // editinventoryitem tells the seller of its own failures; the preview then shows what the
    // poster holds, as the seller would see it from the poster's own Preview.
    editinventoryitem(row, false);
    setinventorybuttontied();
    previewlisting();
}

void fillnextitempreviewhooks()
{
    hooks().publication.previewnextitem.fill([] { previewnextitem(); });
}

} // namespace bm
