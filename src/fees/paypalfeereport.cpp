/*
 * Turns a downloaded PayPal history into fee totals, for the selected rows or by month.
 * loadpaypalhistory fills the grid and fixpaypaldates rewrites its dates; paypalfeemonths must
 * come after that, because it reads dates by their place in "mmm-dd-yyyy". Its months then go to
 * savepaypalfeereports, which writes a file for each. Between these steps the grid holds all the
 * data, and the totals find their columns by header.
 */
#include "fees/paypalfeereport.h"

#include "core/globals.h"
#include "core/helpers.h"
#include "fees/reportperiod.h"
#include "platform/grid.h"
#include "platform/tablefile.h"

#include <QDate>

#include <map>

namespace bm {

namespace paypalfeereport_detail {

bool isblankrow(const QStringList& row)
{
    for (const QString& cell : row) {
        if (!cell.trimmed().isEmpty())
            return false;
    }
    return true;
}

Cents cellamount(const Grid& grid, int row, int col)
{
    // A missing column, index -1, counts as zero, so a history without "Net" still gives the other
    // totals.
    return col < 0 ? Cents() : Cents::ofCell(grid.TextMatrix(row, col));
}

Cents sum(Cents a, Cents b)
{
    // When the addition has no result, the running sum stays and `b` is left out.
    return a.plus(b).value_or(a);
}

// A fixed "mmm-dd-yyyy" date; invalid when the cell is no such date.
QDate dateof(const QString& fixed)
{
    // "Jan-15-2005" has its day at 4 and its year at 7. Other text, such as an unconverted
    // "1/15/2005", gives month 0 and so an invalid date.
    return QDate(fixed.mid(7, 4).toInt(), monthofdate(fixed), fixed.mid(4, 2).toInt());
}

} // namespace paypalfeereport_detail

namespace ppf = paypalfeereport_detail;

bool loadpaypalhistory(Grid& grid, const QByteArray& bytes)
{
    QByteArray text = bytes;
    // A UTF-8 byte order mark would stick to the first header, and the test for "Date" would then
    // reject the file.
    if (text.startsWith("\xEF\xBB\xBF"))
        text.remove(0, 3);
    std::vector<QStringList> rows = parseCommaText(text);
    if (!rows.empty() && ppf::isblankrow(rows.back()))
        rows.pop_back();
    grid.Clear();
    grid.setRows(0);
    grid.setCols(0);
    if (rows.empty() || rows.front().value(0).trimmed() != QLatin1String("Date"))
        return false;
    int cols = 0;
    // Rows may differ in length; the widest sets the columns so that each cell has a place.
    for (const QStringList& row : rows)
        cols = std::max(cols, static_cast<int>(row.size()));
    grid.setCols(cols);
    grid.setRows(static_cast<int>(rows.size()));
    for (size_t r = 0; r < rows.size(); ++r) {
        // Headers lose their blanks because they become the column keys: " Fee" would not be found
        // as "Fee". The other cells keep their text.
        for (int c = 0; c < rows[r].size(); ++c)
            grid.setTextMatrix(static_cast<int>(r), c, r == 0 ? rows[r][c].trimmed() : rows[r][c]);
    }
    grid.setFixedRows(1);
    grid.setColKeysFromRow0();
    grid.setColDataType(0, ColDataType::Date);
    return true;
}

QString fixpaypaldate(const QString& date)
{
    const QStringList parts = date.trimmed().split(QLatin1Char('/'));
    // A date already rewritten has no slashes and comes back unchanged, so converting a grid twice
    // does no harm.
    if (parts.size() != 3)
        return date;
    bool okMonth = false;
    bool okDay = false;
    bool okYear = false;
    const int month = parts[0].trimmed().toInt(&okMonth);
    const int day = parts[1].trimmed().toInt(&okDay);
    // Four digits, a time may follow: "05" would give the year 5 and a month file of its own.
    const QString yearText = parts[2].trimmed().section(QLatin1Char(' '), 0, 0);
    const int year = yearText.size() == 4 ? yearText.toInt(&okYear) : 0;
    const QDate d(year, month, day);
    // okYear stays false unless the year has four characters. "1/15/2005 10:30" passes with the
    // time dropped, while "2/30/2005" is no real day and stays as it is.
    if (!okMonth || !okDay || !okYear || !d.isValid())
        return date;
    return formatstatusdate(d);
}

void fixpaypaldates(Grid& grid)
{
    const int dateCol = grid.ColIndex(u"Date");
    if (dateCol < 0 || grid.Rows() < 2)
        return;
    for (int row = 1; row < grid.Rows(); ++row)
        grid.setTextMatrix(row, dateCol, fixpaypaldate(grid.TextMatrix(row, dateCol)));
    grid.setColDataType(dateCol, ColDataType::Date);
    // Sorts from row 1, so the headers stay on top.
    grid.Sort(1, grid.Rows() - 1, dateCol, SortOrder::GenericAscending);
}

std::optional<PayPalSelectionTotals> paypalselectiontotals(const Grid& grid)
{
    if (grid.SelectedRows() == 0)
        return std::nullopt;
    const int fee = grid.ColIndex(u"Fee");
    const int gross = grid.ColIndex(u"Gross");
    const int net = grid.ColIndex(u"Net");
    PayPalSelectionTotals totals;
    for (const int row : grid.selectedRowsTopDown()) {
        // The header row adds nothing. With it alone selected the totals are zero, whereas no
        // selection at all gives no totals.
        if (row < 1)
            continue;
        totals.fee = ppf::sum(totals.fee, ppf::cellamount(grid, row, fee));
        totals.gross = ppf::sum(totals.gross, ppf::cellamount(grid, row, gross));
        totals.net = ppf::sum(totals.net, ppf::cellamount(grid, row, net));
    }
    return totals;
}

QString paypalselectiontext(const PayPalSelectionTotals& totals)
{
    return QStringLiteral("Total Net: ") + formatmoney(totals.net) + QStringLiteral("  Total Fees: ")
           + formatmoney(totals.fee) + QStringLiteral("  Total Gross: ") + formatmoney(totals.gross);
}

std::vector<PayPalFeeMonth> paypalfeemonths(const Grid& grid)
{
    const int dateCol = grid.ColIndex(u"Date");
    const int feeCol = grid.ColIndex(u"Fee");
    // The year leads the key, so walking the map gives date order: December 2004 comes before
    // January 2005.
    std::map<std::pair<int, int>, std::pair<Cents, int>> byMonth; // (year, month) -> (sum, fees)
    if (dateCol < 0 || feeCol < 0)
        return {};
    for (int row = 1; row < grid.Rows(); ++row) {
        const QDate date = ppf::dateof(grid.TextMatrix(row, dateCol));
        const Cents fee = ppf::cellamount(grid, row, feeCol);
        if (!date.isValid() || fee == Cents())
            continue;
        // Fees are added with their signs and the sign is dropped only from the month's sum:
        // -1.50, -0.80 and a returned 0.30 make -2.00, reported as 2.00. Fees that cancel out
        // still leave a month of 0.00, since rows were entered for it.
        auto& [total, count] = byMonth[{date.year(), date.month()}];
        total = ppf::sum(total, fee);
        ++count;
    }
    std::vector<PayPalFeeMonth> months;
    for (const auto& [when, total] : byMonth) {
        const Cents absolute = total.first < Cents() ? Cents().minus(total.first).value_or(Cents()) : total.first;
        months.push_back({monthnameof(when.second) + QLatin1Char(' ') + QString::number(when.first), absolute});
    }
    return months;
}

QString paypalfeereportpath(const QString& label)
{
    return g().apppath + QStringLiteral("/Reports/") + safefilename(QString(label).replace(QLatin1Char(' '), QLatin1Char('_')))
           + QStringLiteral("_PayPal.txt");
}

void savepaypalfeereports(const std::vector<PayPalFeeMonth>& months)
{
    // When a file cannot be written, the exception ends the loop and the months before it stay
    // written.
    for (const PayPalFeeMonth& month : months)
        writeFileAtomically(paypalfeereportpath(month.label), formatmoney(month.fee).toUtf8() + "\r\n");
}

} // namespace bm
