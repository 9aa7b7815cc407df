#pragma once

#include "platform/money.h"

#include <QByteArray>
#include <QString>

#include <vector>

namespace bm {

class Grid;

// One line of the monthly fee report: a label and its amount text (both empty for a blank line).
struct FeeReportLine {
    QString label;
    QString amount;
};

// The monthly eBay fee report of the ledger rows dated in `period`: the title line, one line per fee
// or credit type (type + "s", its sum), smallest sum first, a blank line, "Total Fees", "Total
// Credits", a blank line and "Net eBay Fees". Only the title line when no row is of the period.
// Sums are exact cents; a credit is told by iscredittype. Sorts the ledger by type, as the seller
// then sees it. Throws std::runtime_error past 100 distinct types in one month.
std::vector<FeeReportLine> buildfeereport(Grid& ledger, const QString& period);

// The lines of a report as the report files hold them: one comma-separated line per report line,
// label and amount, each cell quoted when it needs it; and read back.
QByteArray reportcommatext(const std::vector<FeeReportLine>& report);
std::vector<FeeReportLine> reportlinesofcommatext(const QByteArray& bytes);

// \Reports\Fees\<period>.txt, the period's name made safe for a file name.
QString feereportpath(const QString& period);
// Writes the report as comma-separated text (label, amount; each cell quoted when it needs it),
// atomically. Nothing is written for an invalid period or a report of its title line alone; answers
// whether the file was written. Throws TableFileError when it cannot be written.
bool savefeereport(const std::vector<FeeReportLine>& report, const QString& period);
// A saved report: its lines and the period its file name names. Throws TableFileError for a file
// that cannot be read.
struct LoadedFeeReport {
    std::vector<FeeReportLine> lines;
    QString period;
};
LoadedFeeReport loadfeereport(const QString& path);

} // namespace bm
