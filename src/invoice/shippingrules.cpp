/*
 * Rewrites an invoice's shipping charges by at most one of two rules. After the checks that leave
 * an invoice untouched, Rule 2 is tried first, and Rule One follows only when Rule 2 did not
 * apply.
 */
#include "invoice/shippingrules.h"

#include "core/helpers.h"
#include "core/recordcolumnkeys.h"
#include "core/settings.h"
#include "invoice/invoicerows.h"
#include "invoice/invoicespread.h"
#include "invoice/invoicetotals.h"

namespace bm {

ShippingRules shippingrulesfromsettings()
{
    const Settings& s = settings();
    // The values are matched by position, so their order must follow the members of ShippingRules.
    return {s.shiprulefirstitem, s.shipruleadditem, s.shipruleminsubtotal, s.shiprulecharge, s.shiprulesenabled != 0};
}

bool amazoninvoice(const Grid& invoicegrid)
{
    for (int row : itemrows(invoicegrid)) {
        if (invoicegrid.text(row, col::ItemNumber).startsWith(QLatin1String("AZ-")))
            return true;
    }
    return false;
}

int findhighshipping(const Grid& invoicegrid)
{
    Cents high(0);
    int found = 0;
    for (int row : itemrows(invoicegrid)) {
        const Cents shipping = Cents::ofCell(invoicegrid.text(row, col::Shipping));
        // Strictly greater keeps the earliest row on a tie: 5.00, 7.00, 7.00 picks the second
        // item.
        if (shipping > high) {
            high = shipping;
            found = row;
        }
    }
    return found;
}

ShippingRuleApplied applyshippingrules(Grid& invoicegrid, const ShippingRules& rules, bool combining,
                                       const QString& invoicenumber)
{
    if (!combining && !invoicenumber.isEmpty())
        return ShippingRuleApplied::None;
    if (!rules.enabled || amazoninvoice(invoicegrid))
        return ShippingRuleApplied::None;
    const std::vector<int> rows = itemrows(invoicegrid);

    if (rules.minsubtotal > Cents(0)) {
        calculateinvoicegridtotals(invoicegrid);
        const std::optional<Cents> subtotal = suminvoicetotals(invoicegrid).subtotal;
        // A Sub Total equal to the threshold qualifies. When spreadcharge answers false, Rule One
        // still gets its turn.
        if (subtotal && *subtotal >= rules.minsubtotal && spreadcharge(invoicegrid, col::Shipping, rules.charge))
            return ShippingRuleApplied::RuleTwo;
    }

    if (rows.size() < 2)
        return ShippingRuleApplied::None;
    int high = rows.front();
    Cents first = rules.firstitem;
    // The highest charge is read before the loop overwrites the column: 4.00, 6.50, 3.00 with 1.00
    // per additional item becomes 1.00, 6.50, 1.00. If no item ships for more than 0, high is 0
    // and every item gets the additional charge.
    if (rules.firstitem == Cents(0)) {
        high = findhighshipping(invoicegrid);
        if (high > 0)
            first = Cents::ofCell(invoicegrid.text(high, col::Shipping));
    }
    for (int row : rows)
        invoicegrid.setText(row, col::Shipping, formatmoney(row == high ? first : rules.additem));
    calculateinvoicegridtotals(invoicegrid);
    return ShippingRuleApplied::RuleOne;
}

} // namespace bm
