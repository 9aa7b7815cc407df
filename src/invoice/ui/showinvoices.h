#pragma once

#include <QString>
#include <QStringList>

namespace bm {

// Opening invoices: the rows selected in the shown folder (fromgrid), top to bottom, become invoices
// one after another. Consecutive selected rows with the same "UserID" and the same "Invoice #" (both
// exact; a row without a user ID opens an invoice of its own) are one invoice, completed with the
// folder's other records of its number; each is put into the invoice window, shown, and waited for
// until the seller leaves it (Next: the next invoice; Close or the close box: the run ends, and says
// how many of its invoices were not opened). The
// window is shown modally when the menu's "Show Invoice Form Modally" is ticked. An invoice number
// that already had its turn in this run is, when the window is not modal, loaded and passed over
// (its records were in the earlier window). The invoices' write-backs store their rows in the shown
// folder as they go; the records whose new status moves them leave it when the run ends
// (invoicerun.h). The folder tree, the record grid and the commands stay disabled meanwhile.
void showinvoices();
// The run's question after a failed save of the shown folder (`why`, the save's sentence), asked
// while the invoice window is up: "Stop the run of invoices now?" (InvoiceRun::StopAsker).
bool askStopAfterFailedSave(const QString& why);

// The numbers of the invoices that had their turn in the run under way. An empty number is not
// noted; a number noted already ends the window's turn at once (invoicedone).
void addinvoiceonce(const QString& number);
const QStringList& shownnumbers();

// The hooks the invoice records fill: opening invoices and the Default Charges window.
void fillinvoicerecordshooks();

} // namespace bm
