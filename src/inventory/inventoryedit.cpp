/*
 * Decides by column key and number of selected rows what an edit does, and carries out its end.
 * The two rule functions only answer an enum value and change nothing. finishInventoryEdit runs
 * once the typed text is already in the cell: it asks the end rule, rewrites cells and clears
 * "PostNumber" where the rule says so, then saves the inventory.
 */
#include "inventory/inventoryedit.h"

#include "inventory/inventoryfiles.h"
#include "inventory/inventorygrid.h"
#include "platform/money.h"

#include <QString>

namespace bm {

namespace {

// An exact comparison, letter case included; the keys are views and are used only during the call.
bool isOneOf(QStringView key, std::initializer_list<QStringView> keys)
{
    for (const QStringView k : keys) {
        if (key == k)
            return true;
    }
    return false;
}

bool isMoneyColumn(QStringView key)
{
    return isOneOf(key, {invcol::UnitCost, invcol::StartPrice, invcol::BinPrice});
}

} // namespace

// "Item", "PostNumber" and "Type" are settled before the selection is looked at, so their answer
// is the same for one row or many.
InventoryEditStart inventoryeditstart(QStringView key, int selectedRows)
{
    if (key == invcol::Item)
        return InventoryEditStart::Poster;
    if (isOneOf(key, {invcol::PostNumber, invcol::Type}))
        return InventoryEditStart::Refused;
    // With several rows selected these cells are typed in place, so that one value can be applied to
    // all of them.
    if (selectedRows == 1 && isOneOf(key, {invcol::Vendor, invcol::VendorPhone}))
        return InventoryEditStart::Vendor;
    if (selectedRows == 1 && isOneOf(key, {invcol::QtyIn, invcol::UnitCost}))
        return InventoryEditStart::Restock;
    return InventoryEditStart::InPlace;
}

// A count of 0 is treated like a single row. "Up" is not among the columns applied to several
// rows: it clears the pre-post number with one row selected and answers Keep with more.
InventoryEditEnd inventoryeditend(QStringView key, int selectedRows)
{
    if (selectedRows > 1) {
        if (isMoneyColumn(key))
            return InventoryEditEnd::AskApplyMoney;
        if (isOneOf(key, {invcol::Category, invcol::Catalogue, invcol::MiscA, invcol::MiscB, invcol::QtyIn,
                          invcol::QtyMin, invcol::Vendor, invcol::VendorPhone, invcol::LF}))
            return InventoryEditEnd::AskApplyText;
        return InventoryEditEnd::Keep;
    }
    if (isMoneyColumn(key))
        return InventoryEditEnd::Money;
    if (isOneOf(key, {invcol::Up, invcol::QtyIn}))
        return InventoryEditEnd::ClearPostNumber;
    return InventoryEditEnd::Keep;
}

void finishInventoryEdit(Grid& grid, int row, int col, const std::function<bool()>& applyAll)
{
    // Row 0 holds the headings and is no record; a cell outside the grid ends here without a save.
    if (row < 1 || row >= grid.Rows() || col < 0 || col >= grid.Cols())
        return;
    const QString key = grid.ColKey(col);
    // A copy taken before any cell is rewritten, so each selected row gets its value from the text
    // as typed.
    const QString typed = grid.TextMatrix(row, col);
    switch (inventoryeditend(key, grid.SelectedRows())) {
    case InventoryEditEnd::Keep:
        break;
    case InventoryEditEnd::ClearPostNumber:
        setinvcell(grid, row, invcol::PostNumber, QString());
        break;
    case InventoryEditEnd::Money:
        grid.setTextMatrix(row, col, cellMoneyText(typedAmountText(typed)));
        setinvcell(grid, row, invcol::PostNumber, QString());
        break;
    case InventoryEditEnd::AskApplyText:
    case InventoryEditEnd::AskApplyMoney: {
        // After a No the code still reaches the save below, so the typed cell is stored
        // unconverted and its "PostNumber" is left alone.
        if (!applyAll())
            break;
        const QString value = inventoryeditend(key, grid.SelectedRows()) == InventoryEditEnd::AskApplyMoney
                                  ? cellMoneyText(typedAmountText(typed))
                                  : typed;
        // Lives to the end of this case, so it is released before the inventory is saved.
        Grid::UpdateGuard guard(grid);
        // The value goes to the selected rows, not to `row` as such: the edited cell is converted
        // only if its own row is selected.
        for (const int selected : grid.selectedRowsTopDown()) {
            if (selected < 1 || selected >= grid.Rows())
                continue;
            grid.setTextMatrix(selected, col, value);
            setinvcell(grid, selected, invcol::PostNumber, QString());
        }
        break;
    }
    }
    // Runs for Keep as well, since the typed text is already in the grid. A failed save shows its
    // own message, and the grid keeps the edit.
    saveinventorygrid();
}

} // namespace bm
