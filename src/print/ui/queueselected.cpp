/*
 * Runs both print commands through one helper, which gets the question, the title and the matching
 * queue function as arguments. It copies the selected row numbers, leaves if there are none, asks,
 * and hands the rows over on Yes.
 */
#include "print/ui/queueselected.h"

#include "core/recordgrids.h"
#include "dialogs/failurebox.h"
#include "platform/dialogs.h"
#include "print/printjobs.h"

#include <vector>

namespace bm {

namespace queueselected_detail {

// The selected records of the shown folder, top to bottom, taken before the question.
std::vector<int> selectedrecords()
{
    const Grid& grid = fromgrid();
    std::vector<int> rows;
    for (int i = 0; i < grid.SelectedRows(); ++i)
        rows.push_back(grid.SelectedRow(i));
    return rows;
}

void queueAfterYes(const QString& question, const QString& title,
                   std::optional<Failure> (*queue)(const std::vector<int>& rows))
{
    // The copy keeps the answer tied to the rows that were selected when the question was put.
    const std::vector<int> rows = selectedrecords();
    if (rows.empty())
        return;
    if (msgbox(question, MsgButtons::YesNo, title, MsgIcon::Question) != MsgResult::Yes)
        return;
    // An empty optional means the queue function reported no failure, so nothing is shown.
    if (const std::optional<Failure> failure = queue(rows))
        showFailure(*failure);
}

} // namespace queueselected_detail

void queueselectedavery()
{
    queueselected_detail::queueAfterYes(QStringLiteral("Add Selected Items to Avery Queue ?"),
                                        QStringLiteral("Confirm Print Selected Avery"), queueAveryJobs);
}

void queueselectedinvoices()
{
    queueselected_detail::queueAfterYes(QStringLiteral("Add Selected Items to Invoice Print Queue ?"),
                                        QStringLiteral("Confirm Print Selected Invoices"), queueInvoiceJobs);
}

} // namespace bm
