#pragma once

#include "platform/money.h"

#include <QString>
#include <QStringList>

#include <cstdint>
#include <vector>

namespace bm {

class Grid;
struct ReportCriterion;

// The report tool's result grid (`reportgrid`, the window's): one fixed header row holding the 33
// column keys, one found record per row below it. Rows are copies: nothing done to them reaches a
// folder or an archive file.
// Sets a grid up as the result grid: the headings as keys, the two date columns typed as dates,
// "Description" 4000 twips wide.
void initializereportgrid(Grid& grid);

// Where the columns a search reads lie in one data file (its key row; -1 for a column it lacks).
class ReportRecordColumns
{
public:
    explicit ReportRecordColumns(const QStringList& keyRow);
    int resultColumn(int column) const { return m_result[static_cast<size_t>(column)]; }
    int endStatus() const { return m_endStatus; }
    int qty() const { return m_qty; }
    int userId() const { return m_userId; }
    int bids() const { return m_bids; }
    int column(const QString& key) const { return m_keys.indexOf(key); }

private:
    QStringList m_keys;
    std::vector<int> m_result;
    int m_endStatus;
    int m_qty;
    int m_userId;
    int m_bids;
};

// One record as the search sees it: the texts of the 33 result columns read from the record (by
// record column), the money of a record that did not sell ("ES" not 3) cleared to ".00"
// ("Commission" and "Item Cost" emptied) and a "Bids" of 0 made 1 when the record has a buyer.
// One such cell: `column` a result column, `sold` the record's "ES" 3, `hasBuyer` a UserID.
QString reportworkingcell(int column, const QString& recordCell, bool sold, bool hasBuyer);
QStringList reportworkingcells(const QStringList& recordCells, const ReportRecordColumns& columns);
// The result row of such a record: "Qty", "Starting Bid" and "Bids" as number text, and a "Bids" of
// "0" with a buyer made "1".
QStringList reportresultrow(QStringList workingCells);

// The totals line of the report tool over some result rows: entries, quantities sold (rows with a
// UserID) and unsold, the SubTotal sum in exact cents and the average sale.
struct ReportTotals {
    int entries = 0;
    std::int64_t sold = 0;
    std::int64_t unsold = 0;
    Cents subtotal;
    QString line() const;
};
ReportTotals reporttotals(const Grid& grid, const std::vector<int>& rows);
// All data rows, and the selected ones.
ReportTotals reporttotalsall(const Grid& grid);
ReportTotals reporttotalsselected(const Grid& grid);

// A header click with two or more rows selected: the rows from the first to the last selected one
// are sorted on `column`, each such sort the other way from the one before (the shared sortorder).
// Answers false with fewer than two selected rows (the grid's own header sort applies).
bool sortselectedrange(Grid& grid, int column);
// Removes the selected data rows.
void removeselectedrows(Grid& grid);
// The find: selects the rows whose cell in the column keyed `field` holds every word (letter case
// ignored) and moves them to the top, the found rows in the reverse of their order. Answers the
// number found; a field that is no column key finds nothing.
int findreportrows(Grid& grid, const QString& field, const QString& words);

} // namespace bm
