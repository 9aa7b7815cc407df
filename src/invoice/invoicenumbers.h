#pragma once

#include "core/failure.h"

#include <QByteArray>
#include <QString>

#include <functional>

#include <cstdint>
#include <optional>

namespace bm {

// Invoice numbers: the "Invoice #" text that binds the records of one invoice is a number from the
// counter file \Data\Invoice.dat in plain decimal digits, followed by this copy's invoice letter (the
// network set-up's "Append Invoice #s with Letter", the setting invoiceprefix; usually empty):
// 1001, or 1001B. The counter holds the last number issued as one signed 32-bit little-endian
// integer and nothing else. Numbers run up to 100000 and go on at 1000, passing over every number
// still in use (getnextinvoicenumber).

inline constexpr std::int64_t kLastInvoiceNumber = 100000;
inline constexpr std::int64_t kInvoiceNumberAfterLast = 1000;

QString invoicecounterpath();

// What the counter file's bytes say: the last number issued, or why they hold none (a file of
// another length, a number below 1).
struct InvoiceCounter {
    std::optional<std::int32_t> last;
    QString problem;   // for the seller, when there is no number
};
InvoiceCounter invoicecounterof(const QByteArray& bytes);
QByteArray invoicecounterbytes(std::int32_t number);

// The number issued after `last`: the next one, or 1000 after 100000 (also after a start number
// above 100000).
std::int32_t nextinvoicenumber(std::int32_t last);
// The number as the "Invoice #" cells hold it: its digits, then the letter.
QString invoicenumbertext(std::int64_t number, const QString& letter);
// The number of this copy's invoice numbers that a cell holds: its leading digits when the rest is
// the letter (letter case ignored, as invoices are found), else nothing.
std::optional<std::int64_t> invoicenumberofcell(const QString& cell, const QString& letter);
// A starting number as the seller types it: one number and nothing else, at least 1, rounded to a
// whole number (halves to the even neighbour) that fits the counter; nothing otherwise.
std::optional<std::int32_t> startinginvoicenumber(const QString& typed);
// The largest of this copy's invoice numbers in use: in the shown folder as it is now and in every
// other table file of \Data (the other folders, the undo copies). 0 when there is none.
std::int64_t highestinvoicenumber(const QString& letter);

// Asks the seller for the first invoice number of all: the highest number in use comes in (a number
// at or below it is not taken), and what he must be told before he is asked (a damaged counter kept
// aside), shown first; the number given goes out, nothing when cancelled. A command hands its
// window's question (askStartingInvoiceNumber, invoice/ui/startingnumber.h) to the run that may
// issue the first number.
using StartingNumberAsker =
    std::function<std::optional<std::int32_t>(std::int64_t highest, const std::optional<Failure>& toldFirst)>;

// The first number's conversation apart from its windows: `input` asks one line (prompt, title, the
// number proposed, one above `highest`) and answers "" when cancelled; `refuse` says why a number at
// or below `highest` is not taken. Asks until the seller gives a number above `highest`, or none.
using StartingNumberInput = std::function<QString(const QString& prompt, const QString& title, const QString& preset)>;
using StartingNumberRefusal = std::function<void(const QString& text, const QString& title)>;
std::optional<std::int32_t> askstartingnumber(std::int64_t highest, const StartingNumberInput& input,
                                              const StartingNumberRefusal& refuse);

// An invoice number issued, or why none was: `number` empty when the seller cancelled the first
// number (nothing told) or, with `told`, when the counter could not be read, kept aside or written,
// or every number is in use.
struct IssuedInvoiceNumber {
    QString number;
    std::optional<Failure> told;
    bool saveRefused = false; // `told` is the disk refusing the counter's write
};

// The next invoice number. A missing counter asks the seller for the first number through `ask`,
// proposing one above the highest number in use and taking none at or below it; a damaged counter
// is kept aside and handed to `ask` to be told before he is asked. No number in use is given again:
// the highest number in use is gathered once a session (as for a missing counter), and a number at
// or below it (after the last number the counter goes on at 1000) is passed over while a folder
// uses it. While the invoice window is shown, each of its items takes the number.
IssuedInvoiceNumber getnextinvoicenumber(const StartingNumberAsker& ask);

// Who is told each number getnextinvoicenumber issues: the invoice window sets it when it is made
// (the work here knows no window), and shows the number in its items while it is shown.
void setinvoicenumberwatcher(std::function<void(const QString& number)> watcher);

} // namespace bm
