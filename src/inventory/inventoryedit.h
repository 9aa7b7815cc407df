#pragma once

#include "platform/grid.h"

#include <QStringView>

#include <functional>

namespace bm {

// Typing into the inventory grid: what starting an edit of a cell does, and what the typed value
// does to the record (and to the other selected records) when the edit ends.

// What starting an edit of a column does.
enum class InventoryEditStart {
    InPlace,   // the cell is typed into
    Poster,    // "Item": the item's listing opens in the poster, the cell is not typed into
    Vendor,    // "Vendor", "Vendor Phone" with one row selected: the vendor window, no typing
    Restock,   // "Qty In", "Unit Cost" with one row selected: the restock window, then typing
    Refused,   // "PostNumber", "Type": never typed into
};
InventoryEditStart inventoryeditstart(QStringView key, int selectedRows);

// What the end of an edit does with the typed text.
enum class InventoryEditEnd {
    Keep,             // the typed text stays as it is, nothing else changes
    ClearPostNumber,  // the record is no longer pre-posted
    Money,            // the cell becomes money ("#######.00") and the record is no longer pre-posted
    AskApplyText,     // several rows: asked, then the text goes into every selected record
    AskApplyMoney,    // several rows: asked, then the money goes into every selected record
};
InventoryEditEnd inventoryeditend(QStringView key, int selectedRows);

// The end of an edit of cell (row, col) of the inventory grid: the rule above applied (`applyAll`
// asked where it asks, the window's "Apply Changes to selected Inventory Items?" in
// ui/inventorycommands.h; on No only the typed cell keeps its text as typed), then the inventory
// saved. Each selected record that takes the value is no longer pre-posted.
void finishInventoryEdit(Grid& grid, int row, int col, const std::function<bool()>& applyAll);

} // namespace bm
