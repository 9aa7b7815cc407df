/*
 * Reads the invoice's item grid and the shown folder to decide what the seller is told about a
 * buyer, changing neither. For the notice, the keys of the invoice's own items are gathered first,
 * then one pass over the folder notes whether the buyer has other running or ended rows, and the
 * two flags choose the wording. The feedback check needs just one suitable item and relies on the
 * exact number comparison.
 */
#include "invoice/otheritems.h"

#include "core/helpers.h"
#include "core/recordcolumnkeys.h"
#include "invoice/invoicerows.h"
#include "platform/textvalues.h"

#include <QSet>

namespace bm {
namespace otheritems_detail {

// A record key as one value: "0501" and "501" are one key. Empty for a cell that holds none, which
// matches no other.
QString recordkey(const QString& cell)
{
    const QString text = cell.trimmed();
    if (text.isEmpty())
        return {};
    const std::optional<std::int64_t> value = cellExactWhole(text);
    // A key that is no whole number is compared as its trimmed text.
    return value ? QString::number(*value) : text;
}

} // namespace otheritems_detail

namespace oid = otheritems_detail;

bool cellnumberabove(const QString& text, std::int64_t limit)
{
    const std::optional<DecimalNumber> number = leadingDecimal(text, NumberRule::Cell);
    // Text without a number counts as zero, which is above the limit just when the limit is
    // negative.
    if (!number || number->isZero())
        return 0 > limit;
    if (number->negative) {
        // Only a negative limit can lie below a negative number; the magnitudes compare the other way.
        if (limit >= 0)
            return false;
        const std::optional<std::int64_t> value = number->scaled(0, Halves::AwayFromZero);
        return value && *value > limit;
    }
    if (limit < 0)
        return true;
    // More digits than 64 bits hold is above any limit.
    if (number->whole.size() > 18)
        return true;
    // At most 18 digits are left here, which fit in 64 bits, so the conversion cannot overflow. A
    // number such as ".5" has no whole digits and counts as 0.
    const std::int64_t whole = number->whole.empty() ? 0 : std::stoll(number->whole);
    if (whole != limit)
        return whole > limit;
    // With equal whole parts the fraction decides: against 1000, "1000.00" is not above, as it has
    // no digit other than 0.
    return number->fraction.find_first_not_of('0') != std::string::npos;
}

QString winningbiddernotice(const Grid& invoicegrid, const Grid& folder, const QString& folderKey)
{
    const int first = firstitemrow(invoicegrid);
    if (folderKey != QLatin1String("ST-Current & Recent") || first == 0
        || !invoicegrid.text(first, col::InvoiceNumber).isEmpty())
        return {};
    const QString userid = invoicegrid.text(first, col::UserID);
    if (trimBlanks(userid).isEmpty())
        return {};
    QSet<QString> ownKeys;
    for (int r : itemrows(invoicegrid)) {
        // Blank keys stay out of the set, so a folder row without a key is not mistaken for one of
        // the invoice's items.
        if (const QString key = oid::recordkey(invoicegrid.text(r, col::Key)); !key.isEmpty())
            ownKeys.insert(key);
    }
    const int userCol = folder.colIndexOf(col::UserID);
    const int invoiceCol = folder.colIndexOf(col::InvoiceNumber);
    const int keyCol = folder.colIndexOf(col::Key);
    const int esCol = folder.colIndexOf(col::ES);
    bool running = false;
    bool ended = false;
    for (int r = 1; r < folder.Rows(); ++r) {
        if (folder.TextMatrix(r, userCol).compare(userid, Qt::CaseInsensitive) != 0
            || !folder.TextMatrix(r, invoiceCol).isEmpty())
            continue;
        if (const QString key = oid::recordkey(folder.TextMatrix(r, keyCol)); !key.isEmpty() && ownKeys.contains(key))
            continue;
        const std::optional<std::int64_t> state = cellExactWhole(folder.TextMatrix(r, esCol));
        // One row of a kind is enough to set its flag. A state other than 0 or 3, or one that
        // cannot be read, equals neither and leaves both flags alone.
        if (state == 3)
            ended = true;
        else if (state == 0)
            running = true;
    }
    const QString quoted = QLatin1Char('"') + userid + QLatin1Char('"');
    if (running && ended)
        return quoted + QStringLiteral(" is Winning Bidder on Other Running & Ended Auctions");
    if (ended)
        return quoted + QStringLiteral(" is Winning Bidder on Other Ended Auctions");
    if (running)
        return quoted + QStringLiteral(" is Winning Bidder on Other Running Auctions");
    return {};
}

bool feedbackdue(const Grid& invoicegrid)
{
    for (int r : itemrows(invoicegrid)) {
        // All three conditions must hold on the same item. An item numbered "N/A" counts as 0 and
        // so does not ask for feedback.
        if (cellnumberabove(invoicegrid.text(r, col::ItemNumber), 1000) && cellnumberabove(invoicegrid.text(r, col::ES), 1)
            && invoicegrid.text(r, col::FGS).isEmpty())
            return true;
    }
    return false;
}

} // namespace bm
