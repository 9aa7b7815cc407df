/*
 * Stands between the accounting windows' print commands and the print layouts: it checks that
 * there is something to print, asks the seller, and shows a failure if the layout returns one. The
 * windows pass in their grids and period, and nothing is kept between calls.
 */
#include "fees/ui/reportprintcommands.h"

#include "dialogs/failurebox.h"
#include "platform/dialogs.h"
#include "platform/grid.h"

namespace bm {

void printreport(const Grid& report, bool shown, const QString& period, const ReportPrintTwin& twin)
{
    if (!shown || report.Rows() <= 1)
        return;
    if (dialogs().message(QStringLiteral("Print Report for ") + reportPeriodText(period) + QStringLiteral(" ?"),
                          QStringLiteral("Confirm Print Report"), MsgButtons::YesNo, MsgIcon::Question)
        != MsgResult::Yes)
        return;
    if (const std::optional<Failure> told = printReportLayout(report, period, twin))
        showFailure(*told);
}

void printselected(const Grid& sales, const QString& period)
{
    if (sales.Rows() <= 1)
        return;
    // The chosen rows are fixed before the title is asked for, and the same list is what gets
    // printed.
    const std::vector<int> rows = selectedSalesRows(sales);
    if (rows.empty()) {
        dialogs().message(QStringLiteral("Select Items to Print"), QStringLiteral("Nothing Selected"), MsgButtons::OkOnly,
                          MsgIcon::Exclamation);
        return;
    }
    const std::optional<QString> title =
        dialogs().input(QStringLiteral("Enter Title for this Printout"), QStringLiteral("Print Selected Items"),
                        QStringLiteral("Selected Items for ") + reportPeriodText(period));
    // A cancelled box gives no title and a cleared one gives an empty title; both end here. The
    // order matters, since the text may be read only when there is one.
    if (!title || title->isEmpty())
        return;
    if (const std::optional<Failure> told = printSelectedSales(sales, rows, *title))
        showFailure(*told);
}

} // namespace bm
