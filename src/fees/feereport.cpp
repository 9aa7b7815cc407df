/*
 * Builds the fee report of one period from the ledger and stores it as comma text. The ledger is
 * sorted by type so that rows of a kind lie together, each run is summed, and the sums are then
 * ordered by amount. A report is a plain list of label and amount lines, so loading a saved one
 * gives those lines back without going to the ledger.
 */
#include "fees/feereport.h"

#include "core/globals.h"
#include "core/helpers.h"
#include "fees/feeledger.h"
#include "fees/reportperiod.h"
#include "platform/grid.h"
#include "platform/tablefile.h"

#include <algorithm>
#include <stdexcept>

namespace bm {

namespace feereport_detail {

constexpr int kMaxTypes = 100;

// The sum of a credit type is kept as its cells give it, without a change of sign; credits are
// taken off only in the net line.
struct TypeSum {
    QString type;
    bool credit = false;
    Cents sum;
};

// Throws when the sum does not fit, so that no report is built with an amount left out of its
// totals.
Cents add(Cents a, Cents b)
{
    const std::optional<Cents> sum = a.plus(b);
    if (!sum)
        throw std::runtime_error("Overflow");
    return *sum;
}

} // namespace feereport_detail

namespace frp = feereport_detail;

std::vector<FeeReportLine> buildfeereport(Grid& ledger, const QString& period)
{
    std::vector<FeeReportLine> report;
    report.push_back({QStringLiteral("eBay Fees Report for "), QString(period).replace(QLatin1Char('_'), QLatin1Char(' '))});
    if (ledger.Rows() < 2)
        return report;
    const int typeCol = ledger.colIndexOf(feecol::FeeCreditType);
    // Grouping below relies on this order. The caller's grid stays sorted by type afterwards.
    ledger.Sort(1, ledger.Rows() - 1, typeCol, SortOrder::StringAscending);
    std::vector<frp::TypeSum> sums;
    for (int row = 1; row < ledger.Rows(); ++row) {
        if (!dateinperiod(ledger.text(row, feecol::ReferenceDate), period))
            continue;
        const QString type = ledger.TextMatrix(row, typeCol);
        // Comparing with the last sum is enough, because after the sort equal types follow one
        // another.
        if (sums.empty() || sums.back().type != type) {
            // Tested before the new sum is added: 100 kinds pass and the 101st throws.
            if (static_cast<int>(sums.size()) == frp::kMaxTypes)
                throw std::runtime_error("More than 100 kinds of fees in one month");
            sums.push_back({type, iscredittype(type), Cents()});
        }
        sums.back().sum = frp::add(sums.back().sum, Cents::ofCell(ledger.text(row, feecol::Amount)));
    }
    // Rows with a blank type are dropped here, before the totals, so they count neither in a line
    // nor in the net.
    std::erase_if(sums, [](const frp::TypeSum& s) { return s.type.trimmed().isEmpty(); });
    if (sums.empty())
        return report;
    // Smallest sum first; being stable, the sort leaves equal sums in the order of their types.
    std::stable_sort(sums.begin(), sums.end(), [](const frp::TypeSum& a, const frp::TypeSum& b) { return a.sum < b.sum; });
    Cents fees;
    Cents credits;
    for (const frp::TypeSum& s : sums) {
        // The label is the type in the plural: "Insertion Fee" becomes "Insertion Fees".
        report.push_back({s.type + QLatin1Char('s'), formatmoney(s.sum)});
        (s.credit ? credits : fees) = frp::add(s.credit ? credits : fees, s.sum);
    }
    // Fees of 12.00 and credits of 2.50 give a net of 9.50; it goes below zero when the credits
    // are larger.
    const std::optional<Cents> net = fees.minus(credits);
    if (!net)
        throw std::runtime_error("Overflow");
    // A line with neither label nor amount serves as a spacer before the totals.
    report.push_back({});
    report.push_back({QStringLiteral("Total Fees"), formatmoney(fees)});
    report.push_back({QStringLiteral("Total Credits"), formatmoney(credits)});
    report.push_back({});
    report.push_back({QStringLiteral("Net eBay Fees"), formatmoney(*net)});
    return report;
}

QByteArray reportcommatext(const std::vector<FeeReportLine>& report)
{
    Grid grid;
    grid.setCols(2);
    grid.setRows(static_cast<int>(report.size()));
    for (size_t i = 0; i < report.size(); ++i) {
        grid.setTextMatrix(static_cast<int>(i), 0, report[i].label);
        grid.setTextMatrix(static_cast<int>(i), 1, report[i].amount);
    }
    return serializeCommaText(grid);
}

std::vector<FeeReportLine> reportlinesofcommatext(const QByteArray& bytes)
{
    std::vector<FeeReportLine> lines;
    // value() answers an empty string for a missing cell, so a short row still gives a line.
    for (const QStringList& row : parseCommaText(bytes))
        lines.push_back({row.value(0), row.value(1)});
    return lines;
}

QString feereportpath(const QString& period)
{
    return g().apppath + QStringLiteral("/Reports/Fees/") + safefilename(period) + QStringLiteral(".txt");
}

bool savefeereport(const std::vector<FeeReportLine>& report, const QString& period)
{
    // A report of one line has only its title, which is what buildfeereport gives for a period
    // without fees, and it is not written.
    if (!isperiodvalid(period) || report.size() < 2)
        return false;
    writeFileAtomically(feereportpath(period), reportcommatext(report));
    return true;
}

LoadedFeeReport loadfeereport(const QString& path)
{
    LoadedFeeReport loaded;
    loaded.lines = reportlinesofcommatext(readWholeFile(path));
    // The period is taken from the file's name, not from the title line, so renaming a report
    // changes the period it loads with.
    loaded.period = periodoffilename(path);
    return loaded;
}

} // namespace bm
