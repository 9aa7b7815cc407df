/*
 * Turns the cells of a stored record into the texts the report tool tests and shows, and works on
 * the grid that holds the found rows. A record goes through reportworkingcells, which finds its
 * cells by the positions kept in ReportRecordColumns, and then through reportresultrow, which
 * settles the number cells. initializereportgrid gives the grid its column keys, and the totals
 * and the find look their columns up by those keys, so it has to run first. Range sorts share
 * their direction through g().sortorder.
 */
#include "reports/reportgrid.h"

#include "core/globals.h"
#include "core/helpers.h"
#include "platform/grid.h"
#include "platform/textvalues.h"
#include "reports/reportvalues.h"

#include <QLatin1String>

#include <algorithm>

namespace bm {

namespace reportgrid_detail {

// Gives -1 for a name reportcolumns() does not hold. The callers use the result unchecked, so the
// names written here must match that list exactly.
int indexOf(QLatin1String key)
{
    return static_cast<int>(reportcolumns().indexOf(QString(key)));
}

} // namespace reportgrid_detail

namespace rgd = reportgrid_detail;

void initializereportgrid(Grid& grid)
{
    const QStringList& columns = reportcolumns();
    Grid::UpdateGuard guard(grid);
    grid.Clear();
    grid.setCols(static_cast<int>(columns.size()));
    grid.setRows(1);
    grid.setFixedRows(1);
    grid.setFixedCols(0);
    // The loop types each column as text, so the two date columns can only be typed after it.
    for (int c = 0; c < columns.size(); ++c) {
        grid.setTextMatrix(0, c, columns[c]);
        grid.setColKey(c, columns[c]);
        grid.setColDataType(c, ColDataType::Text);
    }
    grid.setColDataType(rgd::indexOf(QLatin1String("Status Date")), ColDataType::Date);
    grid.setColDataType(rgd::indexOf(QLatin1String("Auction End")), ColDataType::Date);
    grid.setColWidth(rgd::indexOf(QLatin1String("Description")), Twips(4000));
}

// A key the file lacks leaves -1. With a key row of "ES", "Qty", the end status is at 0, the
// quantity at 1, and the user and the bids are at -1.
ReportRecordColumns::ReportRecordColumns(const QStringList& keyRow)
    : m_keys(keyRow)
    , m_endStatus(static_cast<int>(keyRow.indexOf(QStringLiteral("ES"))))
    , m_qty(static_cast<int>(keyRow.indexOf(QStringLiteral("Qty"))))
    , m_userId(static_cast<int>(keyRow.indexOf(QStringLiteral("UserID"))))
    , m_bids(static_cast<int>(keyRow.indexOf(QStringLiteral("Bids"))))
{
    // Pushed in the order of reportcolumns(), since resultColumn takes a position in that list as
    // its index.
    for (const QString& column : reportcolumns())
        m_result.push_back(static_cast<int>(keyRow.indexOf(reportrecordcolumn(column))));
}

QString reportworkingcell(int column, const QString& recordCell, bool sold, bool hasBuyer)
{
    // A sold record keeps every cell as recorded, a "Bids" of 0 included; reportresultrow deals
    // with that one later.
    if (sold)
        return recordCell;
    // Built once, on the first call, as positions in reportcolumns(); the cached numbers hold only
    // as long as that list keeps its order.
    static const std::vector<int> cleared = [] {
        std::vector<int> list;
        for (QLatin1String name : {QLatin1String("SubTotal"), QLatin1String("Shipping"), QLatin1String("Insurance"),
                                   QLatin1String("Packing"), QLatin1String("Sales Tax"), QLatin1String("Other Charge"),
                                   QLatin1String("Total Charges"), QLatin1String("Amount Paid"),
                                   QLatin1String("Amount Due"), QLatin1String("Misc Fees"), QLatin1String("Profit"),
                                   QLatin1String("Current Bid")})
            list.push_back(rgd::indexOf(name));
        return list;
    }();
    static const int commission = rgd::indexOf(QLatin1String("Commission"));
    static const int itemCost = rgd::indexOf(QLatin1String("Item Cost"));
    static const int bids = rgd::indexOf(QLatin1String("Bids"));
    if (std::find(cleared.begin(), cleared.end(), column) != cleared.end())
        return QStringLiteral(".00");
    if (column == commission || column == itemCost)
        return QString();
    if (column == bids && hasBuyer && reportnumber(recordCell).isZero())
        return QStringLiteral("1");
    return recordCell;
}

QStringList reportworkingcells(const QStringList& recordCells, const ReportRecordColumns& columns)
{
    // A column the file lacks (-1) and a row shorter than its key row both read as empty text, so
    // a file without "UserID" has no buyers.
    const auto cellAt = [&](int at) { return at >= 0 && at < recordCells.size() ? recordCells[at] : QString(); };
    const bool sold = cellExactWhole(cellAt(columns.endStatus())) == 3;
    const bool hasBuyer = !cellAt(columns.userId()).isEmpty();
    QStringList cells;
    const int count = static_cast<int>(reportcolumns().size());
    cells.reserve(count);
    for (int c = 0; c < count; ++c)
        cells.append(reportworkingcell(c, cellAt(columns.resultColumn(c)), sold, hasBuyer));
    return cells;
}

QStringList reportresultrow(QStringList cells)
{
    // Has to come before the test for "0" below, which compares the exact text. The row must hold
    // all the result columns, as its cells are taken by position.
    for (QLatin1String name : {QLatin1String("Qty"), QLatin1String("Starting Bid"), QLatin1String("Bids")}) {
        QString& cell = cells[rgd::indexOf(name)];
        cell = plainnumbertext(cell);
    }
    QString& bids = cells[rgd::indexOf(QLatin1String("Bids"))];
    if (bids == QLatin1String("0") && !cells[rgd::indexOf(QLatin1String("UserID"))].isEmpty())
        bids = QStringLiteral("1");
    return cells;
}

QString ReportTotals::line() const
{
    // Stays at its default unless something was sold for a positive sum, which also keeps the
    // division from a zero divisor. 1001 cents over 2 sold give 500.5 and so 501.
    Cents average;
    if (subtotal > Cents(0) && sold >= 1)
        average = Cents(divideRounded(subtotal.count(), sold, Halves::AwayFromZero));
    return QStringLiteral("Entries=") + reportcounttext(entries) + QStringLiteral("  Sold=") + reportcounttext(sold)
           + QStringLiteral("  UnSold=") + reportcounttext(unsold) + QStringLiteral("  SubTotal=")
           + reportmoneytextwithzero(subtotal) + QStringLiteral("  Avg Sale=") + reportmoneytext(average);
}

ReportTotals reporttotals(const Grid& grid, const std::vector<int>& rows)
{
    ReportTotals totals;
    // Counts every row passed in, also those whose quantity or subtotal cannot be read.
    totals.entries = static_cast<int>(rows.size());
    const int subtotalCol = grid.ColIndex(u"SubTotal");
    const int userCol = grid.ColIndex(u"UserID");
    const int qtyCol = grid.ColIndex(u"Qty");
    for (const int row : rows) {
        if (subtotalCol >= 0) {
            const std::optional<Cents> amount = Cents::addendOfCell(grid.TextMatrix(row, subtotalCol));
            // An amount that cannot be read, or one that would overflow the sum, leaves the
            // subtotal as it was; the row's quantity is still counted.
            if (amount) {
                if (const std::optional<Cents> sum = totals.subtotal.plus(*amount))
                    totals.subtotal = *sum;
            }
        }
        if (qtyCol < 0)
            continue;
        // The quantity is taken in millionths, so fractions take part in the addition: "1.5"
        // becomes 1500000.
        const std::optional<std::int64_t> micros =
            reportnumber(grid.TextMatrix(row, qtyCol)).scaled(6, Halves::ToEven);
        if (!micros)
            continue;
        // A reference to the counter itself, so the assignment below updates either sold or
        // unsold.
        std::int64_t& count = (userCol >= 0 && !grid.TextMatrix(row, userCol).isEmpty()) ? totals.sold : totals.unsold;
        std::int64_t sumMicros = 0;
        // On overflow the row is skipped and the count keeps its last value.
        if (__builtin_mul_overflow(count, std::int64_t(1000000), &sumMicros)
            || __builtin_add_overflow(sumMicros, *micros, &sumMicros))
            continue;
        // Rounded back to a whole number after each row, not once at the end, with halves going to
        // the even side. From 2, a quantity of 1.5 makes 3.5 and so 4; from 0, a quantity of 0.5
        // leaves 0.
        count = divideRounded(sumMicros, 1000000, Halves::ToEven);
    }
    return totals;
}

ReportTotals reporttotalsall(const Grid& grid)
{
    std::vector<int> rows;
    for (int r = grid.FixedRows(); r < grid.Rows(); ++r)
        rows.push_back(r);
    return reporttotals(grid, rows);
}

ReportTotals reporttotalsselected(const Grid& grid)
{
    return reporttotals(grid, grid.selectionOrder());
}

bool sortselectedrange(Grid& grid, int column)
{
    const std::vector<int> selected = grid.selectedRowsTopDown();
    if (selected.size() < 2)
        return false;
    // Turned only once the range is known to be sorted, so a click answered with false leaves the
    // direction alone. Any value other than 1 becomes 1, ascending.
    g().sortorder = g().sortorder == 1 ? 2 : 1;
    grid.Sort(selected.front(), selected.back(), column,
              g().sortorder == 1 ? SortOrder::GenericAscending : SortOrder::GenericDescending);
    return true;
}

void removeselectedrows(Grid& grid)
{
    const std::vector<int> selected = grid.selectedRowsTopDown();
    // Header rows are dropped from the selection, so the column keys' row stays.
    std::vector<int> rows;
    for (const int r : selected)
        if (r >= grid.FixedRows())
            rows.push_back(r);
    if (!rows.empty())
        grid.removeRows(rows);
}

int findreportrows(Grid& grid, const QString& field, const QString& words)
{
    const int column = grid.ColIndex(field);
    // Two spaces in a row, or empty words, produce an empty entry. Every text contains it, so
    // empty words find all data rows.
    const QStringList list = words.toUpper().split(QLatin1Char(' '));
    Grid::UpdateGuard guard(grid);
    // Cleared before the column is checked, so an unknown field leaves nothing selected.
    grid.clearSelection();
    if (column < 0)
        return 0;
    std::vector<int> found;
    for (int r = grid.FixedRows(); r < grid.Rows(); ++r) {
        const QString text = grid.TextMatrix(r, column).toUpper();
        if (std::all_of(list.cbegin(), list.cend(), [&](const QString& w) { return text.contains(w); }))
            found.push_back(r);
    }
    // Each found row in turn goes to the top, so they end up together in the reverse of their order.
    for (const int r : found)
        grid.moveRow(r, grid.FixedRows());
    std::vector<int> selected;
    for (int i = 0; i < static_cast<int>(found.size()); ++i)
        selected.push_back(grid.FixedRows() + i);
    grid.setSelectedRows(selected);
    return static_cast<int>(found.size());
}

} // namespace bm
