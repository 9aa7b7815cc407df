#pragma once

#include "fees/feereport.h"
#include "platform/money.h"

#include <QString>

#include <cstdint>
#include <vector>

namespace bm {

class Grid;

// The monthly sales report: the sales grid summed in exact cents, the month's eBay and PayPal fee
// totals read from their report files, 23 rows of label and value saved as
// \Reports\Sales\<period>.txt.

// Non-eBay sales: an "Item #" holding "BV", "AZ-" or "N/A" anywhere, letter case counting.
bool isnonebayitem(const QString& itemNumber);

struct SalesTotals {
    std::int64_t itemssold = 0;
    std::int64_t unsold = 0;
    std::int64_t nonebayitems = 0;
    Cents nonebaysales;
    Cents totalsales;
    Cents salestax;
    Cents othertax;
    Cents shipping;
    Cents packing;
    Cents insurance;
    Cents gross;
    Cents collected;
    Cents uncollected;
    Cents commissions;
    Cents miscfees;
    Cents costofitems;
};
// Sums rows 1 on of the sales grid by key. A row is sold when its SubTotal is above 0: it adds its
// quantity (a whole number) to the items sold, any other row 1 to the unsold. Throws
// std::out_of_range for a grid without one of the keys read, std::runtime_error ("Overflow") for a
// total or quantity beyond what is kept.
SalesTotals computesalestotals(const Grid& sales);

// A month's fee total as a report file gives it.
struct FeeTotal {
    enum class State { Found, Missing, Unreadable };
    State state = State::Missing;
    Cents amount;
    QString why; // Unreadable: what is wrong with the file, for the seller
};
// \Reports\Fees\<period>.txt, the fee window's monthly report: its "Net eBay Fees" line (else its
// last line that is not blank), the amount after the label, whatever blank lines follow and however
// its cells are quoted.
FeeTotal getebayfees(const QString& period);
// \Reports\<period>_PayPal.txt: the amount on its first line.
QString paypalfeespath(const QString& period);
FeeTotal getpaypalfees(const QString& period);
// The value a fee row shows: the amount, ".00" for a missing file, "unreadable" for one that
// could not be read.
QString feetotaltext(const FeeTotal& total);

inline constexpr int kSalesReportRows = 23;
// The report's rows (label, value), exactly kSalesReportRows: the title row, the counts and sums,
// the non-eBay pair only when there were non-eBay rows, the fee rows, and, when records were
// skipped for a date that could not be read, a line counting them.
std::vector<FeeReportLine> salesreportrows(const SalesTotals& totals, const QString& period, const FeeTotal& ebayfees,
                                           const FeeTotal& paypalfees, int skipped);
inline const QString kSkippedLabel = QStringLiteral("Records Skipped (Date Unreadable)");

// \Reports\Sales\<period>.txt, the period made a safe file name.
QString salesreportpath(const QString& period);
// Writes the rows as comma-separated text (cells quoted as they need), atomically. Throws
// TableFileError.
void savesalesreport(const std::vector<FeeReportLine>& rows, const QString& period);
// A saved report's rows. Throws TableFileError for a file that cannot be read.
std::vector<FeeReportLine> loadsalesreport(const QString& path);

} // namespace bm
