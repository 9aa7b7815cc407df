/*
 * Turns the gathered sales grid and two fee files into the lines of the sales report, and saves
 * and reloads that report. computesalestotals sums the grid, getebayfees and getpaypalfees each
 * read one amount from disk, and salesreportrows lays the results out in a fixed order. A sum that
 * cannot be formed throws, whereas a fee file that cannot be read travels on as a state and shows
 * up as a word in the report.
 */
#include "fees/salesreport.h"

#include "core/globals.h"
#include "core/helpers.h"
#include "core/recordcolumnkeys.h"
#include "core/recordtotals.h"
#include "platform/grid.h"
#include "platform/tablefile.h"

#include <QDir>
#include <QFileInfo>

#include <stdexcept>

namespace bm {

namespace salesreport_detail {

// Adds one cell to a total. A cell that yields no addend and a sum that does not fit both throw,
// and the total is written only after both succeeded.
void add(Cents& total, const Grid& grid, int row, QStringView key)
{
    const std::optional<Cents> value = Cents::addendOfCell(grid.text(row, key));
    const std::optional<Cents> sum = value ? total.plus(*value) : std::nullopt;
    if (!sum)
        throw std::runtime_error("Overflow");
    total = *sum;
}

void count(std::int64_t& total, std::int64_t by)
{
    // The builtin returns true when the sum does not fit. The total then holds a wrapped value,
    // but the throw discards the totals it belongs to.
    if (__builtin_add_overflow(total, by, &total))
        throw std::runtime_error("Overflow");
}

// The amount of a report file's value cell: an amount and nothing else.
FeeTotal amountof(const QString& value, const QString& path)
{
    if (const std::optional<Cents> amount = Cents::ofMoneyText(value))
        return {FeeTotal::State::Found, *amount, {}};
    // Both texts go into one arg call, so a "%1" inside the path or the value is not taken for a
    // placeholder.
    return {FeeTotal::State::Unreadable, Cents(),
            QStringLiteral("%1 holds no amount where its total belongs (\"%2\")").arg(QDir::toNativeSeparators(path), value)};
}

// A row with no cells counts as blank too.
bool blank(const QStringList& row)
{
    for (const QString& cell : row) {
        if (!cell.trimmed().isEmpty())
            return false;
    }
    return true;
}

} // namespace salesreport_detail

namespace srd = salesreport_detail;

// The marks may stand anywhere in the number and must match in case: "AZ-1042" counts, "az-1042"
// does not.
bool isnonebayitem(const QString& itemNumber)
{
    return itemNumber.contains(QLatin1String("BV")) || itemNumber.contains(QLatin1String("AZ-"))
           || itemNumber.contains(QLatin1String("N/A"));
}

// One pass over the rows below the key row. The totals are built in a local and returned at the
// end, so a throw hands the caller no half-finished sums.
SalesTotals computesalestotals(const Grid& sales)
{
    SalesTotals t;
    for (int r = 1; r < sales.Rows(); ++r) {
        srd::add(t.gross, sales, r, col::TotalCharges);
        // The subtotal, not an end status, decides what counts as sold. Records that did not sell
        // were gathered with ".00" here and so land in `unsold`.
        const Cents subtotal = Cents::ofCell(sales.text(r, col::SubTotal));
        if (subtotal > Cents()) {
            const std::optional<int> qty = cellWholeNumber(sales.text(r, col::Qty));
            if (!qty)
                throw std::runtime_error("Overflow");
            // Sold rows add their quantity and unsold rows add one each: a sold row with "Qty" 3
            // and one unsold row give 3 sold and 1 unsold.
            srd::count(t.itemssold, *qty);
        } else {
            srd::count(t.unsold, 1);
        }
        srd::add(t.collected, sales, r, col::AmountPaid);
        srd::add(t.uncollected, sales, r, col::AmountDue);
        srd::add(t.salestax, sales, r, col::SalesTax);
        srd::add(t.othertax, sales, r, col::OtherCharge);
        srd::add(t.totalsales, sales, r, col::SubTotal);
        srd::add(t.packing, sales, r, col::PackingCharge);
        srd::add(t.shipping, sales, r, col::Shipping);
        srd::add(t.insurance, sales, r, col::Insurance);
        srd::add(t.commissions, sales, r, col::Commission);
        srd::add(t.miscfees, sales, r, col::MiscFees);
        srd::add(t.costofitems, sales, r, col::ItemCost);
        // These rows are already part of the totals above; the two extra figures single them out
        // and are not to be added on top.
        if (isnonebayitem(sales.text(r, col::ItemNumber))) {
            srd::count(t.nonebayitems, 1);
            srd::add(t.nonebaysales, sales, r, col::SubTotal);
        }
    }
    return t;
}

// Looks for the labelled total first and falls back to the last row with any text. A missing file
// gives a default FeeTotal, kept apart from a file that exists but yields no amount.
FeeTotal getebayfees(const QString& period)
{
    const QString path = feereportpath(period);
    if (!QFileInfo::exists(path))
        return {};
    std::vector<QStringList> rows;
    try {
        rows = parseCommaText(readWholeFile(path));
    } catch (const TableFileError& e) {
        return {FeeTotal::State::Unreadable, Cents(), e.message()};
    }
    const QStringList* total = nullptr;
    // The loop does not stop at a match, so the last row with this label wins. `total` points into
    // `rows`, which must stay unchanged until the amount is read.
    for (const QStringList& row : rows) {
        if (row.value(0).trimmed().compare(QLatin1String("Net eBay Fees"), Qt::CaseInsensitive) == 0)
            total = &row;
    }
    for (auto it = rows.rbegin(); !total && it != rows.rend(); ++it) {
        if (!srd::blank(*it))
            total = &*it;
    }
    if (!total)
        return {FeeTotal::State::Unreadable, Cents(),
                QStringLiteral("%1 holds no total").arg(QDir::toNativeSeparators(path))};
    // A row "Net eBay Fees,12.34" gives its second cell; a row holding only "12.34" gives its
    // first.
    return srd::amountof(total->size() > 1 ? total->value(1) : total->value(0), path);
}

QString paypalfeespath(const QString& period)
{
    return g().apppath + QStringLiteral("/Reports/") + safefilename(period) + QStringLiteral("_PayPal.txt");
}

// Only the first line counts, and it has to be an amount by itself; later lines are ignored.
FeeTotal getpaypalfees(const QString& period)
{
    const QString path = paypalfeespath(period);
    if (!QFileInfo::exists(path))
        return {};
    QString text;
    try {
        text = QString::fromUtf8(readWholeFile(path));
    } catch (const TableFileError& e) {
        return {FeeTotal::State::Unreadable, Cents(), e.message()};
    }
    // A byte order mark left in front would become part of the first line and spoil the amount.
    if (text.startsWith(QChar(0xFEFF)))
        text.remove(0, 1);
    return srd::amountof(text.section(QLatin1Char('\n'), 0, 0).remove(QLatin1Char('\r')), path);
}

// A missing file prints as a zero amount, but an unreadable one prints a word, so that it does not
// pass for a month without fees.
QString feetotaltext(const FeeTotal& total)
{
    switch (total.state) {
    case FeeTotal::State::Found:
        return formatmoney(total.amount);
    case FeeTotal::State::Missing:
        return formatmoney(Cents());
    case FeeTotal::State::Unreadable:
        break;
    }
    return QStringLiteral("unreadable");
}

std::vector<FeeReportLine> salesreportrows(const SalesTotals& t, const QString& period, const FeeTotal& ebayfees,
                                           const FeeTotal& paypalfees, int skipped)
{
    std::vector<FeeReportLine> rows;
    rows.push_back({QStringLiteral("Sales Report for"), QString(period).replace(QLatin1Char('_'), QLatin1Char(' '))});
    rows.push_back({QStringLiteral("Items Sold"), QString::number(t.itemssold)});
    rows.push_back({QStringLiteral("UnSold Items"), QString::number(t.unsold)});
    // These two rows appear only when there is something to show, so the rows after them have no
    // fixed index.
    if (t.nonebayitems > 0) {
        rows.push_back({QStringLiteral("Non-eBay Items"), QString::number(t.nonebayitems)});
        rows.push_back({QStringLiteral("Non-eBay Sales"), formatmoney(t.nonebaysales)});
    }
    rows.push_back({QStringLiteral("Total Sales (includes non-eBay sales)"), formatmoney(t.totalsales)});
    rows.push_back({QStringLiteral("Sales Tax"), formatmoney(t.salestax)});
    rows.push_back({QStringLiteral("Other Tax/Fee"), formatmoney(t.othertax)});
    rows.push_back({QStringLiteral("Shipping Charges"), formatmoney(t.shipping)});
    rows.push_back({QStringLiteral("Packing Charges"), formatmoney(t.packing)});
    rows.push_back({QStringLiteral("Insurance Charges"), formatmoney(t.insurance)});
    rows.push_back({QStringLiteral("Gross Sales(includes S&H charges, tax, etc)"), formatmoney(t.gross)});
    rows.push_back({QStringLiteral("Collected"), formatmoney(t.collected)});
    rows.push_back({QStringLiteral("UnCollected"), formatmoney(t.uncollected)});
    rows.push_back({});
    rows.push_back({QStringLiteral("eBay Fees"), feetotaltext(ebayfees)});
    rows.push_back({QStringLiteral("PayPal Fees"), feetotaltext(paypalfees)});
    rows.push_back({QStringLiteral("Misc Fees"), formatmoney(t.miscfees)});
    rows.push_back({QStringLiteral("Commissions"), formatmoney(t.commissions)});
    rows.push_back({QStringLiteral("Cost of Items"), formatmoney(t.costofitems)});
    if (skipped > 0) {
        rows.push_back({});
        rows.push_back({kSkippedLabel, QString::number(skipped)});
    }
    // Between 18 and 22 rows are in the list by now, depending on the two optional blocks. The
    // resize pads with blank lines or cuts from the end, where the skipped count stands, so
    // kSalesReportRows must not drop below 22.
    rows.resize(kSalesReportRows);
    return rows;
}

QString salesreportpath(const QString& period)
{
    return g().apppath + QStringLiteral("/Reports/Sales/") + safefilename(period) + QStringLiteral(".txt");
}

void savesalesreport(const std::vector<FeeReportLine>& rows, const QString& period)
{
    writeFileAtomically(salesreportpath(period), reportcommatext(rows));
}

// A read failure passes to the caller as TableFileError, unlike in the two fee readers, which turn
// it into a state.
std::vector<FeeReportLine> loadsalesreport(const QString& path)
{
    return reportlinesofcommatext(readWholeFile(path));
}

} // namespace bm
