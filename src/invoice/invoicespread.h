#pragma once

#include "platform/grid.h"
#include "platform/money.h"

#include <QStringView>

#include <vector>

namespace bm {

// Charges and payments entered for the whole invoice and stored per item: a charge is split by
// `spreadamount` (platform/money.h), the rule every spread of money over records follows. A payment
// pays the items in row order, each up to its Total Charges; what is left goes onto the last item.

// Spreads `total` over the item rows' cell `key` ("Shipping", "Packing Charge", "Insurance",
// "Other Charge"), then computes every row's totals. False (nothing written) when the invoice has
// no item.
bool spreadcharge(Grid& invoicegrid, QStringView key, Cents total);

// Pays the item rows from `paid` against their Total Charges, the rest onto the last item, then
// computes every row's totals. False (nothing written) when the invoice has no item, or when an
// amount is beyond 64-bit cents.
bool payitems(Grid& invoicegrid, Cents paid);

} // namespace bm
