#pragma once

#include "platform/grid.h"
#include "platform/money.h"

#include "ui_inventorysaleform.h"

#include <QDialog>
#include <QString>

#include <optional>
#include <vector>

namespace bm {

// A direct sale: inventory items sold outside eBay to one buyer known only by e-mail address. Each
// line with a quantity above 0 takes its units out of the item's "Qty In" and becomes one sold
// record in "Current & Recent", all under one new invoice number, and the invoice window opens for
// them. The records carry "U" in "Flags": their units already left the stock, so the refresh's
// stock update does not take them off again. The records and the stock are written together in one
// store change, before the invoice window opens: a sale is never half on disk.

// The columns of the sale window's grid, by key.
namespace salecol {
inline constexpr QStringView Qty = u"Qty";
inline constexpr QStringView Description = u"Description";
inline constexpr QStringView Price = u"Price";
inline constexpr QStringView InvRow = u"InvRow";
inline constexpr QStringView VendorID = u"Vendor ID";
inline constexpr QStringView StockID = u"Stock ID";
inline constexpr QStringView UnitCost = u"Unit Cost";
} // namespace salecol

// One line of the sale as its cells read: the quantity rounded to a whole number (halves to even,
// none is 0), the price and unit cost in cents, the inventory row.
struct SaleLine {
    qint64 quantity = 0;
    Cents price;
    Cents unitcost;
    int invrow = 0;
    QString vendor;
    QString stock;
    QString description;   // blanks at both ends removed
};
// Empty when an amount of the line is beyond what 64-bit cents hold.
std::optional<SaleLine> readsaleline(const Grid& lines, int row);

// The sale grid's cell after the seller typed into it: "Price" as money ("#######.00"), "Qty" as a
// whole number without leading zeros (empty for 0); any other column as typed.
QString saleedittext(QStringView key, const QString& typed);

// The "Direct Sale of Inventory" window for the rows selected in the inventory grid, opened by the
// tree's "Create Invoice" while the inventory is shown with a selection.
void showinventorysaleform();

// "Direct Sale of Inventory": one line per selected inventory row in `salegrid` (quantity, item,
// price to be typed, hidden: inventory row, vendor, catalogue number, unit cost), the buyer's e-mail
// (Text1), "Create Invoice" (Command1), "Cancel" (Command2), "Help" (Command3, no action).
class inventorysaleform : public QDialog, private Ui::inventorysaleform
{
    Q_OBJECT

public:
    explicit inventorysaleform(QWidget* parent = nullptr);

    // Makes "Current & Recent" the shown folder (the one shown before is saved) and fills the lines
    // from the inventory's selected rows. False when the window has nothing to sell or the folder
    // could not be shown (the seller was told).
    bool initialize();
    void transferfrominventory();
    void salegrid_AfterEdit(int row, int col);
    void Command1_Click();
    void Command2_Click();
    // The sale itself (after the question): true when it was written and the invoice window opened.
    bool createinvoicesale();

    Grid& lines() { return m_lines; }

protected:
    // The description takes the room the window gives the grid (at least its own width), so long
    // titles show whole in a larger window.
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void fitdescription();

    Grid m_lines;
};

} // namespace bm
