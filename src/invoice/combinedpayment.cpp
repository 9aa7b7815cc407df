/*
 * Reads a combined payment's amounts out of the item notes and books them on the invoice's item
 * rows. readcombinedpaymentnote gathers the labelled values, and applycombinedpayment spreads the
 * charges, pays the items and then marks their history. combinedpaymentapplied looks for that
 * mark; applycombinedpayment does not check it, so a caller has to ask first or the note is booked
 * twice.
 */
#include "invoice/combinedpayment.h"

#include "core/recordcolumnkeys.h"
#include "invoice/invoicerows.h"
#include "invoice/invoicespread.h"

#include <QStringView>

#include <vector>

namespace bm {
namespace combinedpayment_detail {

// A missing label and an amount too large are kept apart: the first only leaves its part out, the
// second makes the whole note unreadable.
struct LabelValue {
    bool found = false;
    std::optional<Cents> amount; // empty: beyond 64-bit cents
};

// The value that follows the first `label` on its line.
LabelValue valueAfter(const QString& notes, QLatin1StringView label)
{
    const qsizetype at = notes.indexOf(label);
    if (at < 0)
        return {};
    QStringView rest = QStringView(notes).mid(at + label.size());
    // The value ends at the first CR or LF, so a label with nothing after it does not take its
    // number from the next line.
    for (qsizetype i = 0; i < rest.size(); ++i) {
        if (rest[i] == QLatin1Char('\r') || rest[i] == QLatin1Char('\n')) {
            rest = rest.left(i);
            break;
        }
    }
    return {true, Cents::addendOfCell(rest)};
}

} // namespace combinedpayment_detail

namespace cpd = combinedpayment_detail;

std::optional<CombinedPaymentNote> readcombinedpaymentnote(const QString& notes)
{
    const cpd::LabelValue paid = cpd::valueAfter(notes, QLatin1StringView("Buyer Combined Payment:"));
    const cpd::LabelValue shipping = cpd::valueAfter(notes, QLatin1StringView("Shipping:"));
    const cpd::LabelValue discount = cpd::valueAfter(notes, QLatin1StringView("Discount:"));
    const cpd::LabelValue insurance = cpd::valueAfter(notes, QLatin1StringView("Insurance:"));
    if (!paid.found)
        return std::nullopt;
    // Past this loop every label found has an amount, which the dereferences below rely on.
    for (const cpd::LabelValue* value : {&paid, &shipping, &discount, &insurance}) {
        if (value->found && !value->amount)
            return std::nullopt;
    }
    CombinedPaymentNote note;
    note.paid = *paid.amount;
    if (shipping.found)
        note.shipping = *shipping.amount;
    note.discount = discount.found ? *discount.amount : Cents(0);
    if (insurance.found)
        note.insurance = *insurance.amount;
    return note;
}

bool combinedpaymentapplied(const Grid& invoicegrid)
{
    const int first = firstitemrow(invoicegrid);
    return first > 0 && invoicegrid.text(first, col::StatusHistory).contains(QLatin1String("Buyer Combined"));
}

bool applycombinedpayment(Grid& invoicegrid, const CombinedPaymentNote& note)
{
    const std::vector<int> rows = itemrows(invoicegrid);
    if (rows.empty())
        return false;
    // The discount's sign picks the charge it changes. A discount of 0.50 turns an insurance of
    // 2.00 into 2.50; one of -1.00 turns a shipping of 5.00 into 4.00.
    std::optional<Cents> insurance = note.insurance;
    if (insurance && note.discount > Cents(0))
        insurance = insurance->plus(note.discount);
    std::optional<Cents> shipping = note.shipping;
    if (shipping && note.discount < Cents(0))
        shipping = shipping->plus(note.discount);
    // A charge the note names but that is now empty has overflowed in the addition. This is tested
    // before the grid is touched, so there is nothing to put back.
    if ((note.insurance && !insurance) || (note.shipping && !shipping))
        return false;

    // The rows as they were, so that an amount beyond 64 bits part way leaves nothing half applied.
    std::vector<QStringList> before;
    for (int row : rows)
        before.push_back(invoicegrid.rowTexts(row));
    // Returns false so that the failing step can restore the rows and report in one statement.
    const auto putBack = [&] {
        for (size_t i = 0; i < rows.size(); ++i) {
            for (int c = 0; c < invoicegrid.Cols() && c < before[i].size(); ++c)
                invoicegrid.setTextMatrix(rows[i], c, before[i][c]);
        }
        return false;
    };
    if (insurance)
        spreadcharge(invoicegrid, col::Insurance, *insurance);
    if (shipping)
        spreadcharge(invoicegrid, col::Shipping, *shipping);
    // Paying comes after the charges are spread, and a failure here undoes them too.
    if (!payitems(invoicegrid, note.paid))
        return putBack();
    // The mark is added last, so only a note applied in full carries it.
    for (int row : rows)
        invoicegrid.setText(row, col::StatusHistory,
                            invoicegrid.text(row, col::StatusHistory) + kCombinedPaymentHistoryLine + QStringLiteral("\r\n"));
    return true;
}

} // namespace bm
