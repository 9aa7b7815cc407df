#include "invoice/invoicewriteback.h"

#include "core/folderstore.h"
#include "core/recordcolumnkeys.h"
#include "core/recordgrids.h"
#include "core/recordtotals.h"
#include "core/settings.h"
#include "core/windowstate.h"
#include "invoice/invoicepanelvalues.h"
#include "invoice/invoicerows.h"
#include "invoice/invoicerun.h"
#include "invoice/invoicestatus.h"

#include <QScopedValueRollback>

#include <optional>

namespace bm {

bool writeinvoiceback(Grid& invoicegrid, const InvoicePanel& panel, std::optional<Failure>& told)
{
    // A failure inside (a folder that cannot be saved closes the invoice window, whose going writes
    // a changed invoice back) must not start a second write-back over the first.
    static bool running = false;
    if (running)
        return false;
    const QScopedValueRollback guard(running, true);

    WindowState& ws = windowstate();
    ws.status.setText(QStringLiteral("Updating Database..."));
    std::optional<InvoiceRun> ownRun;
    InvoiceRun* run = InvoiceRun::current();
    if (!run)
        run = &ownRun.emplace();
    Grid& from = fromgrid();
    const RecordRowCopy copier(invoicegrid, from);
    if (!copier.problem().isEmpty()) {
        told = Failure::inFailureBox(381, copier.problem(), QStringLiteral("Error Transfering Data to Main Grid"));
        return false;
    }
    // Records move only when the invoice took a new status of the list, and the seller keeps them apart.
    const bool moves = !settings().keepsamefolder && panel.statusvalid && panel.oldstatus != panel.status;
    for (int r : itemrows(invoicegrid)) {
        const QString key = invoicegrid.text(r, col::Key);
        const int f = run->rowofkey(key);
        if (f < 1)
            continue;
        copier.copy(f, r);
        recalcRecordRow(from, f, QString(), UnsoldCharges::Kept);
        run->rowchanged(f);
        if (!moves)
            continue;
        // Each record by its own status (as the panel left it, or as it stood when the window goes
        // without the panel applied); a status of no folder moves nothing.
        const QString status = cleanstatus(from.text(f, col::Status));
        if (!isliststatus(panel.statuslist, status))
            continue;
        const QString target = QStringLiteral("ST-") + status;
        run->plan(key, samefolderfile(target, run->shownkey()) ? QString() : target);
    }
    if (ownRun) {
        told = ownRun->commit();
        if (ownRun->shownUnsaved())
            return false;
    } else {
        // Within a run the shown folder is written at each invoice, so that a program that dies on a
        // later invoice loses none the seller already left; the moves wait for the run's end, until
        // which the moved records stay in the shown folder with their new status, and are owed (on
        // disk before that status is) so that the next start finishes them after a kill.
        QString why;
        if (!run->noteowedmoves(why) || !saveFolderIfChanged(run->shownkey(), why)) {
            // The rows stay in the shown folder's grid, and the run's end tries again.
            ws.status.setText(QStringLiteral("Database Not Saved"));
            run->savefailed(why);
            return true;
        }
    }
    ws.status.setText(QStringLiteral("Database Updated"));
    return true;
}

} // namespace bm
