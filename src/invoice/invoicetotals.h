#pragma once

#include "platform/grid.h"
#include "platform/money.h"

#include <QColor>
#include <QString>
#include <QStringList>

#include <optional>

namespace bm {

// The arithmetic of one invoice: every item row's own totals, and the nine totals of the totals
// grid `totalsgrid` under the item grid (labels in column 0, amounts in column 1, no key row). All
// amounts are whole cents; the totals come from the item rows alone, so whatever was typed into a
// totals cell is replaced by the next computation.

// The row of each total in the totals grid.
inline constexpr int subtotalrow = 0;
inline constexpr int salestaxrow = 1;
inline constexpr int shippingrow = 2;
inline constexpr int packingrow = 3;
inline constexpr int insurancerow = 4;
inline constexpr int othertaxrow = 5;
inline constexpr int totalchargesrow = 6;
inline constexpr int amountpaidrow = 7;
inline constexpr int amountduerow = 8;
inline constexpr int kTotalsRows = 9;

// The labels a fresh totals grid shows, row by row. The seller may rename "Shipping Charge" and
// "Other Charge/Tax"; \Config\Invoice.cfg keeps those two from one run to the next.
const QStringList& totalsgridlabels();
QString invoicetotalspath(); // apppath + /Config/Invoice.cfg

inline const QColor kTotalsBackColor(235, 245, 235);
inline const QColor kTotalsLabelColor(235, 250, 235);
inline const QColor kTotalsAmountColor(255, 255, 255);

// Every item row's SubTotal, Total Charges, Amount Due and Profit, and its money cells in money form,
// computed as the record itself computes them: the same quantity rule (a whole number, halves to
// the even neighbour), and the shipping and insurance the seller spread onto an item kept even when
// the item ended unsold. So the amounts shown are the amounts the write-back stores.
void calculateinvoicegridtotals(Grid& invoicegrid);

// The invoice's totals, each empty when a part of it is beyond 64-bit cents.
struct InvoiceTotals {
    std::optional<Cents> subtotal;
    std::optional<Cents> salestax;
    std::optional<Cents> shipping;
    std::optional<Cents> packing;
    std::optional<Cents> insurance;
    std::optional<Cents> other;
    std::optional<Cents> total;
    std::optional<Cents> paid;
    std::optional<Cents> due;
};
InvoiceTotals suminvoicetotals(const Grid& invoicegrid);
// Whether every total of the rows as calculateinvoicegridtotals left them can be computed, each
// row's own and the invoice's: no amount, product or sum beyond 64-bit cents and no quantity beyond
// a 32-bit count. Where one cannot, its cell still shows what it was before.
bool invoicetotalsfit(const Grid& invoicegrid);
// The sums into column 1 of the totals grid; a total that cannot be computed keeps its cell.
void calculatetotalsgridtotals(const Grid& invoicegrid, Grid& totalsgrid);

// Nine rows of two columns, the labels (the two the seller renamed from Invoice.cfg), empty amounts,
// the label cells and amount cells in their colours.
void initializetotalsgrid(Grid& totalsgrid);
// The two labels the seller may rename, from a totals grid saved as Invoice.cfg; a label that is
// missing or empty stays as it was. Answers false when the bytes are no table file.
bool readsavedtotalslabels(const QString& path, Grid& totalsgrid);
// Writes the labels (with the amounts shown, which a later set-up discards) to Invoice.cfg. Throws
// TableFileError when the file cannot be written.
void savetotalsgrid(const Grid& totalsgrid);

// The amount a totals cell holds: its leading number by the cell rule, 0 for none; empty beyond
// 64-bit cents.
std::optional<Cents> totalsamount(const Grid& totalsgrid, int row);

} // namespace bm
