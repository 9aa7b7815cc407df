#pragma once

#include "platform/grid.h"
#include "platform/money.h"

#include <QString>
#include <QStringList>

#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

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

// What countsolditems changes, worked out without writing it: each sold record's new line and
// each item's stock after, and the result. Made over two grids as they stood at its end; it holds
// only while neither has changed since (their content versions and rows).
struct StockPlan {
    struct Record {
        int row = 0;
        RowBytes line;
        // For a record kept as an empty line, which has no cells to splice: its cells' texts.
        std::vector<std::pair<int, QString>> cells;
    };
    const Grid* inventory = nullptr;
    const Grid* records = nullptr;
    std::uint64_t inventoryVersion = 0;
    std::uint64_t recordsVersion = 0;
    int inventoryRows = 0;
    int recordsRows = 0;
    bool ignoreType = false;
    int stockCol = -1;
    std::vector<Record> changed;
    std::vector<std::pair<int, StockNumber>> stock;
    StockUpdate sold;
};
// countrunningitems, and in the same walk over the records the plan of countsolditems (`plan`,
// replaced): the records' lines are read once for both counts. The walk of a folder of some tens
// of thousands of records is shared by a few walkers, the calling thread and threads that read the
// lines' bytes and never the grids, each taking runs of a few thousand records as it comes free;
// the calling thread then takes the runs in the records' order, so the grids, the plan and what is
// told end the same as after a walk on one thread.
StockUpdate planStockItems(Grid& inventory, Grid& records, bool ignoreType, StockPlan& plan);
// The same with `walkers` walkers (1: the calling thread alone).
StockUpdate planStockItems(Grid& inventory, Grid& records, bool ignoreType, StockPlan& plan, int walkers);
// Puts in a plan made over these very grids, unchanged since, with the same `ignoreType`: the grids
// end as countsolditems leaves them, and its result comes back. A plan that no longer holds writes
// nothing and gives nothing back (the caller counts the sold records itself).
std::optional<StockUpdate> applyStockPlan(const StockPlan& plan, Grid& inventory, Grid& records, bool ignoreType);

// The refresh's two follow-ups on inventorygrid() and the shown folder (fromgrid()): the count of
// what is up, then the sold stock taken off, written with the folder in one store transaction (the
// folder's "U" marks and the inventory's stock both, or neither: a sale is never taken off twice).
// The first also works out what the sold records change (inventoryg().stockPlan), which the second
// puts in where the grids have not changed between them, and otherwise counts again; either drops
// it. Nothing happens while the inventory has no record or was not read whole. Failures show "Could
// not Update Inventory ShowRunning" and "Error Updating Item Costs".
void updateinventoryup();
void updateitemcosts();

// A sale recorded outside a refresh (a shopping-cart payment): `quantity` units of the item whose
// "Catalogue #" is `catalogue` (whole text, case counts; when none has it, or it is empty, the item
// whose "Item" is `item`) leave its "Qty In" when that is above 0 (its fraction kept, as
// stockaftersale); the answer is the item's unit cost, 0 when no item was found or its stock was 0
// or less. Saves nothing.
Cents sellinventoryitem(Grid& inventory, const QString& quantity, const QString& item, const QString& catalogue);

} // namespace bm
