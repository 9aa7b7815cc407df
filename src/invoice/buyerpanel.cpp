/*
 * Applies the buyer panel's rules to plain texts and to the invoice grid, without changing the
 * grid. The address functions work on the text handed in and return a new one; the item functions
 * walk the rows that itemrows lists.
 */
#include "invoice/buyerpanel.h"

#include "core/helpers.h"
#include "core/recordcolumnkeys.h"
#include "invoice/invoicerows.h"
#include "platform/recordfile.h"

namespace bm {
namespace buyerpanel_detail {

bool isebaysale(const QString& itemnumber)
{
    return !itemnumber.isEmpty() && itemnumber != QLatin1String("N/A") && !itemnumber.contains(QLatin1String("BV"));
}

} // namespace buyerpanel_detail

namespace bpd = buyerpanel_detail;

QString trimnul(const QString& text)
{
    const qsizetype nul = text.indexOf(QChar(0));
    return nul < 0 ? text : text.left(nul);
}

AddressEdit cleanaddresstext(const QString& address)
{
    AddressEdit edit{address};
    // One pass only halves a run of blanks (four become two), so it repeats until no pair is left.
    while (edit.text.contains(QLatin1String("  ")))
        edit.text.replace(QLatin1String("  "), QLatin1String(" "));
    const QString stored = trimBlanks(edit.text);
    if (stored.size() > kAddressLength || !fitsTextField(stored, kAddressLength)) {
        const QString first = trimnul(edit.text).left(kAddressLength);
        edit.text = textFieldPrefix(first, kAddressLength);
        // Compared before a trailing CR is dropped, so kept changes only when the field's bytes,
        // not the limit of 105 characters, shortened the text.
        const bool fewer = edit.text.size() < first.size();
        if (edit.text.endsWith(QLatin1Char('\r')))
            edit.text.chop(1);
        edit.cut = true;
        if (fewer)
            edit.kept = characterCount(trimBlanks(edit.text));
    }
    return edit;
}

QString storedaddress(const QString& address)
{
    // The second trim removes white space that the cut at the NUL leaves at the end.
    const QString text = trimnul(address.trimmed()).trimmed();
    return text.size() < 10 ? QString() : text;
}

QString invoicetrackingcarrier(const QString& shipvia)
{
    // FEDEX is tested first, which lets it win when both names are present.
    const QString upper = shipvia.toUpper();
    if (upper.contains(QLatin1String("FEDEX")))
        return QStringLiteral("FEDEX");
    if (upper.contains(QLatin1String("UPS")))
        return QStringLiteral("UPS");
    return {};
}

std::optional<PayPalItem> paypaladdressitem(const Grid& invoicegrid)
{
    // Each row overwrites the candidate, so without a break the last item remains; the test after
    // the loop then decides whether it counts.
    std::optional<PayPalItem> kept;
    for (int r : itemrows(invoicegrid)) {
        kept = PayPalItem{invoicegrid.text(r, col::ItemNumber).trimmed(), invoicegrid.text(r, col::Store).trimmed()};
        if (kept->store.isEmpty() && bpd::isebaysale(kept->itemnumber))
            break;
    }
    if (!kept || !bpd::isebaysale(kept->itemnumber))
        return std::nullopt;
    return kept;
}

QString addressqueuedescription(const Grid& invoicegrid)
{
    const std::vector<int> rows = itemrows(invoicegrid);
    if (rows.size() == 1)
        return invoicegrid.text(rows.front(), col::Description);
    return QStringLiteral("Multiple Items");
}

} // namespace bm
