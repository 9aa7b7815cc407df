#pragma once

#include "platform/grid.h"
#include "platform/money.h"

#include <QString>

#include <optional>

namespace bm {

// The note the PayPal payment processor writes into the "Item Notes" of the records one combined
// payment paid: a line "Buyer Combined Payment:" with the amount paid for all of the buyer's items,
// and lines "Shipping:", "Discount:" and "Insurance:" with theirs. The labels may stand anywhere
// in the notes (letter case counts); the first of each counts, and its value is the number at the
// start of the rest of its line (blanks skipped; no number is 0). The invoice window applies the
// note once: the line "Buyer Combined Payment" in the items' status history marks it applied.

struct CombinedPaymentNote {
    Cents paid;
    std::optional<Cents> shipping;   // empty: the note has no "Shipping:" line
    Cents discount;                  // 0 without a "Discount:" line
    std::optional<Cents> insurance;  // empty: the note has no "Insurance:" line
};

// Empty when the notes hold no "Buyer Combined Payment:", or an amount of it beyond 64-bit cents.
std::optional<CombinedPaymentNote> readcombinedpaymentnote(const QString& notes);

// The status history's mark of an applied note.
inline const QString kCombinedPaymentHistoryLine = QStringLiteral("Buyer Combined Payment");
// True when the first item's status history says the note was applied ("Buyer Combined").
bool combinedpaymentapplied(const Grid& invoicegrid);

// Applies the note to the item rows: the insurance (with a positive discount added) and the
// shipping (with a negative discount added) spread over the items when the note names them, then
// the payment paid against the items' Total Charges; every item's own status history gains the
// line "Buyer Combined Payment". False, and nothing changed, when the invoice has no item or an
// amount of the result is beyond 64-bit cents.
bool applycombinedpayment(Grid& invoicegrid, const CombinedPaymentNote& note);

} // namespace bm
