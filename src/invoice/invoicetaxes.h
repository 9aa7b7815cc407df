#pragma once

#include "platform/grid.h"
#include "platform/money.h"
#include "platform/textvalues.h"

#include <QString>
#include <QStringView>

#include <optional>

namespace bm {

// The invoice's two taxes, computed per item row: the sales tax in "Sales Tax" and the second
// ("other") tax in "Other Charge". A rate is a fraction (0.0825 for 8.25 %) kept with every digit
// the seller wrote: the tax of a row is the base times the rate, exactly, rounded half away from
// zero to whole cents, and the invoice's tax is the sum of the rounded row taxes.

// The tax on `base`; empty when the rate has more than 18 significant digits or the tax is beyond
// 64-bit cents.
std::optional<Cents> taxof(Cents base, const DecimalNumber& rate);
// The stored setting as a rate.
DecimalNumber ratedecimal(Rate rate);
// A rate as the rate dialog shows it: the fraction with every digit and no zero before the point
// (".0825", ".08125", "8.25", "0").
QString ratepresettext(const DecimalNumber& rate);
// A rate typed into the rate dialog: the whole text must be a number (blanks around it allowed)
// that taxof can use; empty otherwise.
std::optional<DecimalNumber> typedrate(const QString& text);

// Every item row's tax cell `taxKey` := the rate times the row's SubTotal, or with
// `onShippingAndPacking` times SubTotal + Packing Charge + Shipping; then every row's totals. A row
// whose tax cannot be computed keeps its cell.
void applytax(Grid& invoicegrid, QStringView taxKey, const DecimalNumber& rate, bool onShippingAndPacking);
// Every item row's tax cell `taxKey` := ".00"; then every row's totals.
void cleartax(Grid& invoicegrid, QStringView taxKey);

} // namespace bm
