#include "publish/ui/nextitempreview.h"

#include "inventory/inventorygrid.h"
#include "inventory/ui/editinventoryitem.h"
#include "listing/listingglobals.h"
#include "listing/postercommands.h"
#include "platform/dialogs.h"
#include "publish/ui/listingpreviewform.h"

#include <QFileInfo>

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
    editinventoryitem(row);
    setinventorybuttontied();
    // Only this item's own listing is previewed. When it could not be loaded (none saved, or a
    // damaged one, which editinventoryitem told of) the poster still holds the item before, and its
    // preview shown now would pass another listing off as this one.
    const QString item = invcell(inventory, row, invcol::Item);
    const QString path = inventorylistingpath(item, invcell(inventory, row, invcol::Type));
    if (listingg().listingfile != path) {
        if (!QFileInfo::exists(path))
            dialogs().message(QStringLiteral("\"%1\" has no saved listing to preview.").arg(item), QStringLiteral("No Listing"),
                              MsgButtons::OkOnly, MsgIcon::Information);
        return;
    }
    previewlisting();
}

} // namespace bm
