/*
 * Puts the questions, the colour dialog and the failure message around inventory work that other
 * functions do.
 */
#include "inventory/ui/inventorycommands.h"

#include "dialogs/failurebox.h"
#include "inventory/inventorycolors.h"
#include "inventory/inventorydelete.h"
#include "inventory/inventoryedit.h"
#include "inventory/inventorygrid.h"
#include "platform/dialogs.h"

#include <optional>

namespace bm {

void savecategorycolor(const QString& category)
{
    if (category.trimmed().isEmpty())
        return;
    if (const std::optional<QColor> chosen = dialogs().color(QColor(), QString()))
        keepCategoryColor(category, *chosen);
}

void inventoryafteredit(Grid& grid, int row, int col)
{
    // The question is passed as a callback, so it appears only if finishInventoryEdit calls it;
    // any answer other than Yes counts as no.
    finishInventoryEdit(grid, row, col, [] {
        return dialogs().message(QStringLiteral("Apply Changes to selected Inventory Items?"),
                                 QStringLiteral("Confirm Apply Changes"), MsgButtons::YesNo, MsgIcon::Question)
               == MsgResult::Yes;
    });
}

void deleteinventoryitems()
{
    const Grid& grid = inventorygrid();
    if (inventoryrecords(grid) == 0 || grid.SelectedRows() == 0)
        return;
    // The rows as the seller selected them, before the question.
    std::vector<int> rows = grid.selectedRowsTopDown();
    if (dialogs().message(QStringLiteral("Delete Selected Items from Inventory ?"),
                          QStringLiteral("Confirm Delete Inventory"), MsgButtons::YesNo, MsgIcon::Question)
        != MsgResult::Yes)
        return;
    // The row list is moved in and must not be used afterwards. An empty result means there is no
    // failure to show.
    if (const std::optional<Failure> failed = deleteInventoryRows(std::move(rows)))
        showFailure(*failed);
}

} // namespace bm
