#pragma once

#include "platform/grid.h"

#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QStringView>

#include <memory>
#include <optional>

namespace bm {

// The inventory: one record per prepared listing (its listing file), with the stock, costs, vendor
// and prices of the item, held in one grid, `inventorygrid`, and saved whole to \Data\_inventory.dat.
// Row 0 holds the column keys; every column is found by its key, never by its place: the seller
// drags columns about, and files of earlier versions have fewer columns.

// The column keys, spelt once.
namespace invcol {
inline constexpr QStringView Item = u"Item";
inline constexpr QStringView Category = u"Category";
inline constexpr QStringView Type = u"Type";
inline constexpr QStringView QtyIn = u"Qty In";
inline constexpr QStringView Up = u"Up";
inline constexpr QStringView QtyMin = u"Qty Min";
inline constexpr QStringView UnitCost = u"Unit Cost";
inline constexpr QStringView Vendor = u"Vendor";
inline constexpr QStringView VendorPhone = u"Vendor Phone";
inline constexpr QStringView Catalogue = u"Catalogue #";
inline constexpr QStringView PostNumber = u"PostNumber";
inline constexpr QStringView MiscA = u"Misc A";
inline constexpr QStringView MiscB = u"Misc B";
inline constexpr QStringView StartPrice = u"Start Price";
inline constexpr QStringView BinPrice = u"BIN Price";
inline constexpr QStringView LF = u"LF";
} // namespace invcol

// The sixteen keys in the order of a newly set-up grid.
const QStringList& inventorycolumnkeys();

// The one inventory grid (replaced by resetInventory, before every test).
Grid& inventorygrid();

// A record's cell by key; "" when the grid has no such column (a file of an earlier version may
// lack it for the rest of the run). Writing a column the grid lacks writes nothing.
QString invcell(const Grid& grid, int row, QStringView key);
void setinvcell(Grid& grid, int row, QStringView key, const QString& text);
// Data rows: 1 .. Rows() - 1.
inline int inventoryrecords(const Grid& grid)
{
    return grid.Rows() > 1 ? grid.Rows() - 1 : 0;
}

// The grid as a new inventory: one fixed row holding the sixteen keys, keyed, no records, with the
// default widths, alignments and sort types.
void setupinventorygrid(Grid& grid);
// The default widths of eleven columns by key; the others keep theirs. Saves nothing.
void setinventorywidths(Grid& grid);
void setinventorywidths();
// The sort types: text, whole numbers for "Qty In", "Up" and "Qty Min", amounts for "Unit Cost",
// "Start Price" and "BIN Price".
void setinventorysorttypes(Grid& grid);

// A listing type as the inventory's "Type" holds it ("Regular", "Dutch", "Store", "Fixed Price"),
// and the code of its listing file: "7" store, "9" fixed price, "0" everything else.
QString inventorytypecode(const QString& type);
// The listing file of a record: \Post\Data\<safe trimmed item>__<code>.dat, found whatever the
// letter case of its name on disk.
QString inventorylistingpath(const QString& item, const QString& type);
// The same file as a name compared without regard to case, the way the file system here and the
// program's listing files find it: two records with equal names share one listing file ("Regular"
// and "Dutch" share the code, the safe-file-name rule joins titles such as "A/B" and "A:B").
QString inventorylistingname(const QString& item, const QString& type);

struct StockPlan;

// The inventory's state that its procedures share.
struct InventoryGlobals {
    // The direction of the last range sort: 0 none yet, 1 ascending, 2 descending.
    int inventorysortorder = 0;
    // Why the last load of the data file failed without keeping it aside (it could not be read):
    // the grid then holds none of the seller's records, so it takes no record and is never saved
    // over the file. Empty when the file was read (or there was none).
    QString notloadedwhole;
    // The record the poster holds (editinventoryrow) as it was opened: its listing file's name, so
    // that an update finds it again after the rows moved.
    QString editinventoryname;
    // The sales whose quantity the stock update could not count (item numbers), told once a run.
    QSet<QString> toldoversized;
    // What the refresh's count of what is up found the sold records change, for its next step
    // (updateitemcosts, inventorystock.h), which drops it.
    std::shared_ptr<StockPlan> stockPlan;
};
InventoryGlobals& inventoryg();

// Requests the main window's view of the inventory follows (the top row shown, the category colours
// changed). Whether the inventory grid is the shown grid is the work area's (windowstate().workarea).
class InventoryView : public QObject
{
    Q_OBJECT

Q_SIGNALS:
    // The first record becomes the top row in view.
    void scrollToTop();
    // A colour outside the grid changed (a category's): every row's look is worked out again.
    void looksChanged();
};
InventoryView& inventoryview();

// Back to a program that has not started: a new empty grid, no category colours, the globals as
// they start, the view hidden.
void resetInventory();

} // namespace bm
