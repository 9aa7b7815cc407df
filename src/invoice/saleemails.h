#pragma once

#include "core/failure.h"
#include "invoice/invoicenumbers.h"
#include "platform/grid.h"

#include <QString>

#include <functional>
#include <optional>
#include <stdexcept>

namespace bm {

// Sale e-mails that the seller copies to the clipboard, turned into sale records. The marketplace
// notices (Bidville, Overstock, Amazon Marketplace) become rows of "Current & Recent" under one new
// invoice number, and their invoice opens; eBay's end-of-item notice becomes one row of the shown
// folder, without a number. Texts are expected with CR LF line ends (nonebaysale.h normalises them).

// Which reader a clipboard text belongs to, tested in this order: "Amazon Marketplace sale" (exact
// case), then the Bidville and Overstock markers in any letter case.
enum class SaleEmailKind { None, Amazon, Bidville, Overstock };
SaleEmailKind saleemailkind(const QString& text);

// What a reader asks of the seller on its way, filled by the command that started it: his yes to the
// invoice the notice makes (the question and its title; No reads no further), and the first invoice
// number of all.
struct SaleEmailAsker {
    std::function<bool(const QString& question, const QString& title)> confirm;
    StartingNumberAsker startingNumber;
};

// Hands a recognised marketplace notice to its reader, what it could not do in `told`; false for any
// other text.
bool readsaleemail(const QString& text, const SaleEmailAsker& ask, std::optional<Failure>& told);

// Each reader answers what the seller must be told when the notice made no invoice (a notice that
// could not be read, no invoice number, a folder that could not be saved); nothing when it made one,
// or the seller said No or cancelled the first number.
std::optional<Failure> amazonsaleinvoice(const QString& text, const SaleEmailAsker& ask);
std::optional<Failure> bidvilleinvoice(const QString& text, const SaleEmailAsker& ask);
std::optional<Failure> overstockinvoice(const QString& text, const SaleEmailAsker& ask);
// eBay's end-of-item notice from the clipboard, from the menu's "Create &eBay Invoice"
// (ui/invoicecommands.h).
std::optional<Failure> ebayemailinvoice(const SaleEmailAsker& ask);

// ---- the reading rules the readers share ----

// A value cut from a notice: the text after the first occurrence of a label (exact case) up to the
// next CR LF, without the spaces around it. Nothing when the label is missing. Without a CR LF after
// it the value is the rest of the text as it stands (`wholeline` false), and a strict reading then
// throws SaleEmailError.
class SaleEmailError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};
struct NoticeValue {
    QString text;
    bool wholeline = true;
};
std::optional<NoticeValue> noticevalue(const QString& source, const QString& label, bool strict = false);

// The conversions of a value read on a whole line: an e-mail cut before " <mailto:"; a date and time
// as "mmm-dd-yyyy hh:mm:ss" (unchanged when it reads as none, a year with a sign too); money as "#######.00" from its exact
// decimal text (unchanged when it is no amount).
QString noticeemail(const QString& value);
QString noticedate(const QString& value);
QString noticemoney(const QString& value);

// The Overstock notice gives the address on one line, parts separated by commas, the country last:
// the second comma from the end is dropped (state and ZIP code join), the address is split into two
// lines at the third, and ", United States" goes unless `keepcountry`. `address` keeps the result;
// the answer is the name, CR LF and the result.
QString fixcountryline(const QString& name, QString& address, bool keepcountry);

} // namespace bm
