#pragma once

#include "core/failure.h"
#include "platform/grid.h"
#include "platform/money.h"

#include <QString>

#include <cstdint>
#include <functional>
#include <optional>

namespace bm {

// The money cells of a record that follow from the others, the commission, the default charges of
// a refreshed record, mass edits and the bid totals. All amounts are whole cents (Cents).

// The value of a cell as a whole number: the number at its start, rounded to the nearest whole
// number with halves to the even neighbour; empty when it does not fit a 32-bit integer.
std::optional<int> cellWholeNumber(const QString& text);

// A quantity is billed as that whole number, so one whose number has a fraction ("1.5", billed 2)
// would show one number and bill another: it is refused where it is typed or read, with this text
// naming it. Empty for a whole number ("2", "2.00", "3 pcs") and for a text without a number.
QString quantityrefusal(const QString& text);
inline const QString kQuantityRefusalTitle = QStringLiteral("Not a Whole Quantity");
// True when the quantity may stand; otherwise the seller is told the refusal and then `outcome`
// (what became of the text).
// The form with `told` puts the refusal there instead of showing it.
bool quantityaccepted(const QString& text, const QString& outcome);
bool quantityaccepted(const QString& text, const QString& outcome, std::optional<Failure>& told);

// What the totals do with the shipping and insurance of an item that ended unsold ("ES" 1, no bid):
// a record of the folders owes none, so they are cleared; an invoice row keeps what the seller put
// on it, so that the stored invoice adds up to the one the invoice window showed.
enum class UnsoldCharges { Cleared, Kept };

// The computed totals of one record row from its cells as they stand, as recalcRecordRow writes
// them; each empty when a part of it is beyond 64-bit cents or the quantity beyond a 32-bit count
// (recalcRecordRow then leaves that cell as it was).
struct RecordRowTotals {
    std::optional<Cents> subTotal;
    std::optional<Cents> total;
    std::optional<Cents> due;
    std::optional<Cents> profit;
};
RecordRowTotals recordrowtotals(const Grid& grid, int row);

// Recomputes SubTotal, Total Charges, Amount Due and Profit of one record row of `grid` and writes
// its input money cells back in money form. A non-empty `zip` is noted once in "Item Notes"
// ("ZipCode=" and the code); only the refresh merge passes one. Answers true when the row's "ES"
// was turned from ended-unsold to sold, so that the caller redraws the rows. Rows outside
// 1..Rows-1 are left alone.
bool recalcRecordRow(Grid& grid, int row, const QString& zip = QString(),
                     UnsoldCharges unsold = UnsoldCharges::Cleared);

// The same on the shown folder, redrawing it when the end state changed.
void recalcrow(int& row);
// For the refresh merge: recalcrow plus the buyer's ZIP code of the item just read (curitem), which
// is emptied once used.
void recalcmergedrow(int& row);

// Commission of `qty` times `bid` at `rate`, rounded half away from zero to whole cents. Empty when
// out of range.
std::optional<Cents> commissionCents(Cents bid, int qty, Rate rate);
void calccommission(int& row);

// The money columns a mass edit writes in money form ("Qty" among them; "eBay Fees" is not).
bool isMassEditMoneyColumn(QStringView key);

// Writes `editedText` into column `column` of each of `rows` as a mass edit does (money columns in money
// form, "Status" trimmed with today's status date, other columns followed by a recalculation).
void massEditRows(Grid& grid, int column, const QString& editedText, const std::vector<int>& rows);
// After the user edited column `col` of the shown folder: the grid's current cell goes into every
// selected row, after `confirm` (askApplyMassChanges) when several rows are selected. Answers the
// failure the main window shows.
std::optional<Failure> massedit(int& col, const std::function<bool()>& confirm);

// Fills the empty charges of a refreshed record from the checkout details in curitem or the
// seller's default charges. Totals are not recomputed.
void fillDefaultCharges(Grid& grid, int row);
void applydefaultcharges(int& row);

// "Total Active Bids: ..." line of the rows of `grid`, summed row by row.
QString bidTotalsText(const Grid& grid);
// The same line from totals kept with `grid` (read whole at its first look after a load, then kept by
// the texts its cells take and lose): always equal to bidTotalsText, at the cost of the rows changed.
QString keptBidTotalsText(Grid& grid);
void showbidtotals();

} // namespace bm
