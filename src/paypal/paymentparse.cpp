/*
 * Cuts the values of one payment page into rows of the detail grid, with marker texts taken from
 * the eBay variables table rather than from the code. parsedetails leads: the status decides
 * whether the page gives rows at all, a cart page goes to parsecartpayment, and any other fills
 * one row whose index passes to parseitemstable. That method narrows the page to its item table,
 * walks it with eachtablerow and picks cells by number through rowcell. The order of the cuts
 * matters, because parsedetails changes its own copy of the page after the first three values are
 * read.
 */
#include "paypal/paymentparse.h"

#include "core/helpers.h"
#include "core/settings.h"
#include "paypal/cartparse.h"
#include "paypal/paymentdetails.h"
#include "platform/grid.h"
#include "platform/textvalues.h"
#include "web/ebaysignin.h"
#include "web/ebayvars.h"
#include "web/netform.h"
#include "web/pagetext.h"

#include <QRegularExpression>

#include <array>

namespace bm {

namespace paymentparse_detail {

// One limit serves two places: tablerowcells keeps no more cells than this, and rowcell accepts no
// higher cell number.
constexpr int kMaxCells = 15;

const QString kCrLf = QStringLiteral("\r\n");

// Chops whole CR LF pairs, so a lone CR or LF at the end stays.
QString removeTrailingLineEnds(QString value)
{
    while (value.endsWith(kCrLf))
        value.chop(kCrLf.size());
    return value;
}

// The search is case-sensitive, and a text without the marker comes back whole, so a cut that does
// not apply changes nothing.
QString beforeFirst(const QString& value, const QString& marker)
{
    const qsizetype at = value.indexOf(marker);
    return at >= 0 ? value.left(at) : value;
}

// A month as PayPal writes it: its English name or the name's first three letters.
int monthOfName(const QString& name)
{
    static const std::array<const char*, 12> full = {"January", "February", "March",     "April",   "May",      "June",
                                                     "July",    "August",   "September", "October", "November", "December"};
    // Zero means that no abbreviation matched, so the full names are tried next.
    if (const int month = monthFromAbbrev(name))
        return month;
    for (int m = 0; m < 12; ++m) {
        if (name.compare(QLatin1String(full[static_cast<size_t>(m)]), Qt::CaseInsensitive) == 0)
            return m + 1;
    }
    // Month 0 makes the QDate in paypaldate invalid, which keeps an unknown word from passing as a
    // month.
    return 0;
}

} // namespace paymentparse_detail

namespace ppd = paymentparse_detail;

// With both switches on, "1 Main St <BR>Austin<BR>United States" becomes "1 Main St", CR LF,
// "Austin": the breaks are turned first, then the country is cut off, then the line end left
// before it is chopped.
QString tidyaddresslines(QString value, bool blankBeforeBreak, bool dropCountry)
{
    value.remove(QLatin1Char('\t'));
    value = ppd::beforeFirst(value, QStringLiteral("&nbsp;"));
    // One pass: three blanks become two.
    value.replace(QStringLiteral("  "), QStringLiteral(" "));
    // This has to run before the plain "<BR>" is replaced, or the blank would stay at the end of
    // the line.
    if (blankBeforeBreak)
        value.replace(QStringLiteral(" <BR>"), ppd::kCrLf);
    value.replace(QStringLiteral("<BR>"), ppd::kCrLf);
    value = ppd::removeTrailingLineEnds(value);
    value = ppd::beforeFirst(value, QStringLiteral("<span"));
    if (dropCountry)
        value = ppd::beforeFirst(value, QStringLiteral("United States"));
    // The cuts at "<span" and at the country can leave a new CR LF at the end, so the line ends
    // are chopped a second time.
    return ppd::removeTrailingLineEnds(value);
}

QString parsetheaddress(const QString& text, bool notesmode)
{
    QString value = notesmode ? text : parsepagevalue(text, QStringLiteral("paypaladdress"));
    // tidyaddresslines cuts at the first "&nbsp;", which would lose the rest of a note, so a note
    // has them taken out beforehand.
    if (notesmode)
        value.remove(QStringLiteral("&nbsp;"));
    return tidyaddresslines(value, true, settings().pppnofilter == 0);
}

// "£3.20 GBP" loses its pound sign, is cut at the first blank to "3.20" and goes through
// formatmoney. The result replaces the caller's text as well as being returned.
QString cleanprice(QString& price)
{
    QString value = trimBlanks(price);
    value.remove(QChar(0x00A3));   // the pound sign
    const qsizetype blank = value.indexOf(QLatin1Char(' '));
    if (blank >= 0)
        value = value.left(blank);
    price = formatmoney(value);
    return price;
}

QString cleanprice(const QString& price)
{
    QString copy = price;
    // The copy is a non-const variable, so the call below picks the overload that writes to its
    // argument; passing `price` itself would call this one again without end.
    return cleanprice(copy);
}

// "Jan. 5, 2005" turns into "Jan-5-2005", which the pattern splits into month name, day and year,
// and formatDateText writes it out with a two-digit day.
QString paypaldate(const QString& text)
{
    QString value = trimBlanks(text);
    value.remove(QLatin1Char('.'));
    value.remove(QLatin1Char(','));
    value.replace(QLatin1Char(' '), QLatin1Char('-'));
    static const QRegularExpression dayMonthYear(QStringLiteral("^([A-Za-z]+)-(\\d{1,2})-(\\d{4})$"));
    const QRegularExpressionMatch m = dayMonthYear.match(value);
    if (!m.hasMatch())
        return value;
    // QDate also checks the day against the month, so "Feb-30-2005" is not reformatted and comes
    // back with its dashes.
    const QDate date(m.captured(3).toInt(), ppd::monthOfName(m.captured(1)), m.captured(2).toInt());
    return date.isValid() ? formatDateText(date) : value;
}

void removescriptblocks(QString& page)
{
    for (;;) {
        const qsizetype start = page.indexOf(QLatin1String("<script"));
        if (start < 0)
            return;
        const qsizetype end = page.indexOf(QLatin1String("/script>"), start);
        // A block that is never closed ends the loop and stays in the page; going on would find
        // the same start again.
        if (end < 0)
            return;
        const QString block = page.mid(start, end + 8 - start);
        // Removes by text, so identical blocks further down go in the same round. The 8 above is
        // the length of "/script>".
        page.remove(block);
    }
}

QString nexttablerow(QString& text, const QString& rowStart, const QString& rowEnd)
{
    // An empty marker would match everywhere and never move on.
    if (rowStart.isEmpty() || rowEnd.isEmpty())
        return QString();
    const qsizetype start = text.indexOf(rowStart);
    if (start < 0)
        return QString();
    // The end is looked for behind the start marker, so the row holds both markers whole and is
    // never empty; eachtablerow relies on that to take an empty row as the end of the table.
    const qsizetype end = text.indexOf(rowEnd, start + rowStart.size());
    if (end < 0)
        return QString();
    const qsizetype after = end + rowEnd.size();
    const QString row = text.mid(start, after - start);
    text = text.mid(after);
    return row;
}

QStringList tablerowcells(QString row)
{
    QStringList cells;
    for (;;) {
        const qsizetype start = row.indexOf(QLatin1String("<TD"));
        if (start < 0)
            break;
        const qsizetype end = row.indexOf(QLatin1String("/TD>"), start);
        if (end < 0)
            break;
        // Cells past the limit are stepped over but not kept, so the numbers of the earlier ones
        // do not shift.
        if (cells.size() < ppd::kMaxCells)
            cells.append(row.mid(start, end + 4 - start));
        row = row.mid(end + 4);
    }
    return cells;
}

void eachtablerow(QString table, const std::function<void(int place, const QStringList& cells)>& visit)
{
    const QString rowStart = getebayvar(QStringLiteral("paypal_table"), 3);
    const QString rowEnd = getebayvar(QStringLiteral("paypal_table"), 4);
    // The place counts each row found, including those the visitor then ignores. `table` is a
    // copy, because nexttablerow eats it up from the front.
    for (int place = 1;; ++place) {
        const QString line = nexttablerow(table, rowStart, rowEnd);
        if (line.isEmpty())
            return;
        visit(place, tablerowcells(line));
    }
}

int appendlinerow(Grid& details, const QString& ref, const QString& userid)
{
    const int row = appenddetailrow(details);
    details.setText(row, detailcol::REF, ref);
    details.setText(row, detailcol::UserID, userid);
    return row;
}

QString rowcell(const QStringList& cells, const QString& number)
{
    // The number comes from the variables table as text: " 3 " gives the third cell, while "0",
    // "16", "2a" or an empty text gives none.
    static const QRegularExpression oneOrTwoDigits(QStringLiteral("^ *(\\d{1,2}) *$"));
    const QRegularExpressionMatch m = oneOrTwoDigits.match(number);
    if (!m.hasMatch())
        return QString();
    const int n = m.captured(1).toInt();
    return n >= 1 && n <= ppd::kMaxCells && n <= cells.size() ? cells.at(n - 1) : QString();
}

QString rawpagevalue(const QString& page, const QString& key)
{
    QStringList groups;
    const int n = getebayvarlist(groups, key);
    // Markers come in groups of four, and the first group that matches wins, even with an empty
    // value. A last group that is incomplete is left out: with 6 texts only the first 4 are used.
    for (int i = 0; i + 3 < n; i += 4) {
        const CutResult cut = cutpagevalue(page, groups.at(i), groups.at(i + 1), groups.at(i + 2), groups.at(i + 3));
        if (cut.found)
            return cut.value;
    }
    return QString();
}

QString confirmedflag(const QString& page)
{
    return pagecarries(page, getebayvar(QStringLiteral("paypal_confirmed"), 1)) ? QStringLiteral("1") : QString();
}

bool parsedetails(Grid& details, const QString& ref, QString page)
{
    // The invoice number, the confirmed address and the address are read from the page as handed in.
    const QString invoice = parsepagevalue(page, QStringLiteral("paypal_invoicenumber"));
    const QString confirmed = confirmedflag(page);
    const QString address = parsetheaddress(page, false);
    // From here on each closing span is a cell end too, so tablerowcells also stops there; the
    // values above had to be cut before this.
    page.replace(QStringLiteral("</span>"), QStringLiteral("</TD>"));
    QString status = parsepagevalue(page, QStringLiteral("paypal_payment_status"));
    if (status == QLatin1String("Cleared"))
        status = QStringLiteral("Completed");
    if (status.isEmpty())
        return false;
    // True without a row: the page was understood, but there is no money to place.
    if (status == QLatin1String("Refunded"))
        return true;
    if (cartpayment(page)) {
        parsecartpayment(details, page, ref, address);
        return true;
    }
    const QString notes = parsetheaddress(parsepagevalue(page, QStringLiteral("paypal_notes")), true);
    const QString amount = cleanprice(parsepagevalue(page, QStringLiteral("paypal_amountpaid")));
    const QString fee = cleanprice(parsepagevalue(page, QStringLiteral("paypal_fee")));
    const QString discount = cleanprice(parsepagevalue(page, QStringLiteral("paypal_discount")));
    const QString date = paypaldate(parsepagevalue(page, QStringLiteral("paypal_date")));
    const QString shipping = cleanprice(parsepagevalue(page, QStringLiteral("paypal_shipping")));
    const QString insurance = cleanprice(parsepagevalue(page, QStringLiteral("paypal_insurance")));
    const QString tax = cleanprice(parsepagevalue(page, QStringLiteral("paypal_tax")));
    const QString userid = parsepagevalue(page, QStringLiteral("paypal_userid"));
    const QString shipvia = parsepagevalue(page, QStringLiteral("paypal_prioritymail")).isEmpty()
                                ? QString()
                                : QStringLiteral("Priority Mail");
    int row = appenddetailrow(details);
    details.setText(row, detailcol::REF, ref);
    details.setText(row, detailcol::UserID, userid);
    details.setText(row, detailcol::Tax, tax);
    details.setText(row, detailcol::Insurance, insurance);
    details.setText(row, detailcol::Shipping, shipping);
    details.setText(row, detailcol::Date, date);
    details.setText(row, detailcol::Amount, amount);
    details.setText(row, detailcol::Discount, discount);
    details.setText(row, detailcol::Notes, notes);
    details.setText(row, detailcol::Status, status);
    details.setText(row, detailcol::Address, address);
    details.setText(row, detailcol::InvoiceNumber, invoice);
    details.setText(row, detailcol::ShipVia, shipvia);
    details.setText(row, detailcol::PayPalFee, fee);
    details.setText(row, detailcol::Confirmed, confirmed);
    parseitemstable(details, row, ref, page, userid);
    return true;
}

void parseitemstable(Grid& details, int& row, const QString& ref, QString page, const QString& userid)
{
    // Scripts go first, so that a table marker inside one cannot be taken for the table itself.
    removescriptblocks(page);
    const QString tableStart = getebayvar(QStringLiteral("paypal_table"), 1);
    if (const qsizetype at = tableStart.isEmpty() ? -1 : page.indexOf(tableStart); at >= 0)
        page = page.mid(at);
    const QString tableEnd = getebayvar(QStringLiteral("paypal_table"), 2);
    // Searched in the page already cut at the table's start, so an end marker further up cannot
    // match. When a marker is empty or not found, that side stays uncut.
    if (const qsizetype at = tableEnd.isEmpty() ? -1 : page.indexOf(tableEnd); at >= 0)
        page = page.left(at + tableEnd.size());
    TroubleshootingDump(referencefilename(ref) + QStringLiteral("_table.htm"), page);

    const QString itemCell = getebayvar(QStringLiteral("paypal_table_def"), 1);
    const QString qtyCell = getebayvar(QStringLiteral("paypal_table_def"), 2);
    const QString priceCell = getebayvar(QStringLiteral("paypal_table_def"), 3);
    eachtablerow(page, [&](int place, const QStringList& cells) {
        const QString itemnumber = parsepagevalue(rowcell(cells, itemCell), QStringLiteral("paypal_itemnumber"));
        const QString qty = parsepagevalue(rowcell(cells, qtyCell), QStringLiteral("paypal_qty"));
        const QString price = cleanprice(parsepagevalue(rowcell(cells, priceCell), QStringLiteral("paypal_price")));
        // A row without an item number or a quantity is passed over, but it still counts in
        // `place`; a missing price does not matter here.
        if (itemnumber.isEmpty() || qty.isEmpty())
            return;
        // The first row of the table fills the payment's own row; any later one makes a row of its own.
        if (place > 1)
            row = appendlinerow(details, ref, userid);
        details.setText(row, detailcol::ItemNumber, itemnumber);
        details.setText(row, detailcol::Qty, qty);
        details.setText(row, detailcol::Price, price);
    });
}

} // namespace bm
