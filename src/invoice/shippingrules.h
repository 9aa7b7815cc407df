#pragma once

#include "platform/grid.h"
#include "platform/money.h"

#include <QString>

namespace bm {

// The seller's two shipping charge rules, applied to invoices still being prepared:
// - Rule 2, for every invoice: a Sub Total at or above a threshold ships the whole invoice for a
//   fixed amount, spread over the items;
// - Rule One, for invoices of two or more items: the first item ships for a fixed charge (or, with
//   that charge 0, the item with the highest shipping keeps its own) and every other item for a
//   fixed additional charge.

struct ShippingRules {
    Cents firstitem;     // Rule One; 0: the item with the highest shipping keeps it
    Cents additem;       // Rule One: every other item
    Cents minsubtotal;   // Rule 2's threshold; 0 switches Rule 2 off
    Cents charge;        // Rule 2: the whole invoice's shipping
    bool enabled = false;
};
// The rules as the settings hold them.
ShippingRules shippingrulesfromsettings();

// True when an item's number begins with "AZ-" (a marketplace sale, letter case counts): such an
// invoice is never touched.
bool amazoninvoice(const Grid& invoicegrid);
// The first item row holding the largest "Shipping" above 0; 0 when no item ships for more than 0.
int findhighshipping(const Grid& invoicegrid);

enum class ShippingRuleApplied { None, RuleTwo, RuleOne };
// Applies the rules to the item rows and computes every row's totals; nothing when the rules are
// off, the invoice has a number (unless it is the result of combining invoices), or it holds a
// marketplace sale. Rule 2 compares the Sub Total the window shows: the rows' own totals computed
// first.
ShippingRuleApplied applyshippingrules(Grid& invoicegrid, const ShippingRules& rules, bool combining,
                                       const QString& invoicenumber);

} // namespace bm
