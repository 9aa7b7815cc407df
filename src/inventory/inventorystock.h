#pragma once

#include "platform/grid.h"
#include "platform/money.h"

#include <QString>
#include <QStringList>

#include <cstdint>
#include <optional>

namespace bm {

// The inventory's stock follows the sales a refresh finds. At the end of each refresh of the seller
// list the records of the shown folder ("Current & Recent") are looked at: the running ones make
// each item's "Up" (the quantity listed), the sold ones that were not counted yet are taken out of
// its "Qty In" once, get their "Item Cost" and the mark "U" in "Flags".
//
// A record finds its inventory items by title: the item's "Item" equals the record's "Description"
// without the blanks around it, the whole text, letter case ignored (an empty title finds nothing).
// Its listing type is "Store" when its "Store" cell is "1", else "Dutch" when its "DI" is "1", else
// "Regular"; an item's type matches when its "Type" is that text, or the record is a store sale and
// the item "Fixed Price". The items of each title are found through an index made once per update.

// The listing type of a record row (grid of sale records, columns by key).
QString recordlistingtype(const Grid& records, int row);

// What one update did: records counted, and the records whose quantity is too large for a whole
// number (their item numbers), which are left out.
struct StockUpdate {
    int counted = 0;
    QStringList oversized;
};

// "Up" of every item recounted from the running records ("ES" exactly "0") of `records`; a record
// whose item of its own type has a vendor or catalogue number takes it as its "Vendor ID" or "Stock
// ID". Every "Up" is emptied first, so an item with nothing running shows an empty "Up".
StockUpdate countrunningitems(Grid& inventory, Grid& records);
// Every sold record ("ES" exactly "3") without "U" in its "Flags" (case counts) counted once: the
// first item of its title with a matching type (with `ignoreType`, else the first item of its
// title) gives the record its "Item Cost" (the quantity times the item's "Unit Cost"), its "Vendor
// ID" and "Stock ID" where those are empty, and loses the quantity from its "Qty In" (which may go
// below 0; see stockaftersale); with `ignoreType` every other item of the title loses it too. A
// record no item matches is left as it is and tried again next time. A record's quantity is a whole
// number, halves to the even one.
StockUpdate countsolditems(Grid& inventory, Grid& records, bool ignoreType);
// Both counts in one walk over the records, as the refresh makes them: the grids end as after
// countrunningitems and then countsolditems.
struct StockCounts {
    StockUpdate running;
    StockUpdate sold;
};
StockCounts countStockItems(Grid& inventory, Grid& records, bool ignoreType);

// A "Qty In" as a number, exact: `units` counted in steps of 10^-decimals ("2.5" is 25 tenths), so
// a stock of parts keeps its fraction when whole units are sold or bought.
struct StockNumber {
    std::int64_t units = 0;
    int decimals = 0; // 0 to 18
    std::int64_t scale() const; // 10^decimals
};
// The number a "Qty In" begins with by the cell rule, 0 when it begins with none; nothing when it is
// beyond 64 bits with its decimals (at most 18 are kept, the rest rounded, halves to even).
std::optional<StockNumber> stocknumber(const QString& qtyin);
// Plain decimal text: "1.5", "-0.5", "12".
QString stocktext(StockNumber stock);

// A "Qty In" once `sold` whole units left it: the number its text begins with by the cell rule (0
// when it begins with none) less `sold`, its fraction kept ("2.5" less 1 is "1.5"), as plain decimal
// text ("-0.5", "12"); empty when the number is beyond what 64 bits hold with its decimals. The
// refresh's stock update, the direct sale and a shopping-cart sale all take a sale off so.
std::optional<QString> stockaftersale(const QString& qtyin, std::int64_t sold);

// The refresh's follow-up on inventorygrid() and the shown folder (fromgrid()): the counts of what
// is up and of the stock sold, in one walk, written with the folder in one store transaction (the
// folder's "U" marks and the inventory's stock both, or neither: a sale is never taken off twice);
// with nothing sold, the inventory is saved alone and the folder's links wait for its own save.
// Nothing happens while the inventory has no record or was not read whole. Failures show "Could not
// Update Inventory ShowRunning" (what is up, counted alone where no sale can be) and "Error Updating
// Item Costs".
void updateInventoryStock();

// A sale recorded outside a refresh (a shopping-cart payment): `quantity` units of the item whose
// "Catalogue #" is `catalogue` (whole text, case counts; when none has it, or it is empty, the item
// whose "Item" is `item`) leave its "Qty In" when that is above 0 (its fraction kept, as
// stockaftersale); the answer is the item's unit cost, 0 when no item was found or its stock was 0
// or less. Saves nothing.
Cents sellinventoryitem(Grid& inventory, const QString& quantity, const QString& item, const QString& catalogue);

} // namespace bm
