#pragma once

#include "platform/money.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

namespace bm {

class Grid;

// PayPal's history file as the seller downloads it: comma-separated, quoted fields, the first line
// the headers (the first one "Date"), amounts possibly with thousands separators ("1,234.50").

// Loads the history into `grid` (row 0 the trimmed headers, also the column keys; "Date" typed as a
// date). The last line is dropped only when it is empty. A file whose first header is not "Date"
// gives the header-less empty grid; answers whether it was a history.
bool loadpaypalhistory(Grid& grid, const QByteArray& bytes);
// "1/15/2005" as "Jan-15-2005"; the text unchanged when it is no month/day/year date.
QString fixpaypaldate(const QString& date);
// Rewrites every "Date" cell with fixpaypaldate and sorts the rows by date.
void fixpaypaldates(Grid& grid);

// The signed totals of the selected rows' "Fee", "Gross" and "Net" cells.
struct PayPalSelectionTotals {
    Cents fee;
    Cents gross;
    Cents net;
};
std::optional<PayPalSelectionTotals> paypalselectiontotals(const Grid& grid);
// "Total Net: <net>  Total Fees: <fee>  Total Gross: <gross>".
QString paypalselectiontext(const PayPalSelectionTotals& totals);

// One month of the PayPal fee report: "January 2005" and the absolute value of its fees.
struct PayPalFeeMonth {
    QString label;
    Cents fee;
};
// The months that have fees, in date order, grouped by year and month; a month whose fees are all
// zero gives no line. The dates are the fixed "mmm-dd-yyyy" ones.
std::vector<PayPalFeeMonth> paypalfeemonths(const Grid& grid);
// \Reports\<Month>_<yyyy>_PayPal.txt of a month's label, made safe for a file name.
QString paypalfeereportpath(const QString& label);
// Writes one file per month (its fee as money text and CR LF), each atomically. Throws
// TableFileError at the first that cannot be written.
void savepaypalfeereports(const std::vector<PayPalFeeMonth>& months);

} // namespace bm
