/*
 * Divides one amount entered for the whole invoice over its item rows and writes the parts into
 * their cells. A charge is split by spreadamount, while a payment is used up row by row against
 * each Total Charges. Both finish by recomputing the row totals, because the cells they write feed
 * those totals.
 */
#include "invoice/invoicespread.h"

#include "core/helpers.h"
#include "core/recordcolumnkeys.h"
#include "invoice/invoicerows.h"
#include "invoice/invoicetotals.h"
#include "platform/textvalues.h"

namespace bm {

bool spreadcharge(Grid& invoicegrid, QStringView key, Cents total)
{
    const std::vector<int> rows = itemrows(invoicegrid);
    if (rows.empty())
        return false;
    // One part for each item row, in the same order, so parts[i] belongs to rows[i].
    const std::vector<Cents> parts = spreadamount(total, static_cast<int>(rows.size()));
    for (size_t i = 0; i < rows.size(); ++i)
        invoicegrid.setText(rows[i], key, formatmoney(parts[i]));
    calculateinvoicegridtotals(invoicegrid);
    return true;
}

bool payitems(Grid& invoicegrid, Cents paid)
{
    const std::vector<int> rows = itemrows(invoicegrid);
    if (rows.empty())
        return false;
    // The rows' Total Charges as they stand now.
    calculateinvoicegridtotals(invoicegrid);
    // Payments are collected here first, so an amount that cannot be computed returns before any
    // Amount Paid cell changes. With charges of 10.00 and 5.00, paying 12.00 gives 10.00 and 2.00.
    std::vector<Cents> payments;
    Cents remaining = paid;
    for (int row : rows) {
        const std::optional<Cents> charges = Cents::addendOfCell(invoicegrid.text(row, col::TotalCharges));
        if (!charges)
            return false;
        if (remaining >= *charges) {
            payments.push_back(*charges);
            const std::optional<Cents> rest = remaining.minus(*charges);
            if (!rest)
                return false;
            remaining = *rest;
        } else {
            payments.push_back(remaining);
            remaining = Cents(0);
        }
    }
    // What is left after the last row is an overpayment: 20.00 against charges of 10.00 and 5.00
    // leaves 5.00, and the last item gets 10.00.
    const std::optional<Cents> last = payments.back().plus(remaining);
    if (!last)
        return false;
    payments.back() = *last;
    for (size_t i = 0; i < rows.size(); ++i)
        invoicegrid.setText(rows[i], col::AmountPaid, formatmoney(payments[i]));
    calculateinvoicegridtotals(invoicegrid);
    return true;
}

} // namespace bm
