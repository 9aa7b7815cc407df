#pragma once

#include "platform/grid.h"
#include "platform/money.h"

#include <QStringView>

#include <vector>

namespace bm {

// Charges and payments entered for the whole invoice and stored per item: a charge is split into
// equal shares, each the total divided by the number of items rounded half away from zero to whole
// cents, and the last item takes the total less the other shares, so the parts always add up to the
// total (negative totals and totals below one cent an item too). A payment pays the items in row
// order, each up to its Total Charges; what is left goes onto the last item.

// The n parts of `total`, in order; empty for n below 1.
std::vector<Cents> spreadamount(Cents total, int n);

// Spreads `total` over the item rows' cell `key` ("Shipping", "Packing Charge", "Insurance",
// "Other Charge"), then computes every row's totals. False (nothing written) when the invoice has
// no item.
bool spreadcharge(Grid& invoicegrid, QStringView key, Cents total);

// Pays the item rows from `paid` against their Total Charges, the rest onto the last item, then
// computes every row's totals. False (nothing written) when the invoice has no item, or when an
// amount is beyond 64-bit cents.
bool payitems(Grid& invoicegrid, Cents paid);

} // namespace bm
