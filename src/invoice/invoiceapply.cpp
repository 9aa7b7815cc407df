/*
 * Copies what the invoice panel holds into the item rows of the invoice grid, in memory only.
 * applyinfotoinvoicegrid goes through the rows that itemrows answers, writes the plain fields
 * first and the status next, and passes each row's own flag letters through invoiceflags, so rows
 * of one invoice can keep different other letters.
 */
#include "invoice/invoiceapply.h"

#include "core/recordcolumnkeys.h"
#include "core/statusmoves.h"
#include "invoice/invoicepanelvalues.h"
#include "invoice/invoicerows.h"

namespace bm {
namespace invoiceapply_detail {

void addletter(QString& flags, QChar letter)
{
    if (!flags.contains(letter))
        flags.append(letter);
}

} // namespace invoiceapply_detail

namespace iad = invoiceapply_detail;

QString invoiceflags(const QString& flags, Qt::CheckState verified, Qt::CheckState selfinsured, Qt::CheckState flagged)
{
    QString result = flags;
    if (verified == Qt::Checked)
        iad::addletter(result, QLatin1Char('V'));
    else if (verified == Qt::Unchecked)
        result.remove(QLatin1Char('V'));
    if (selfinsured == Qt::Checked) {
        result.remove(QLatin1Char('I'));
        iad::addletter(result, QLatin1Char('S'));
    } else if (selfinsured == Qt::Unchecked) {
        result.remove(QLatin1Char('S'));
        iad::addletter(result, QLatin1Char('I'));
    }
    if (flagged == Qt::Checked)
        iad::addletter(result, QLatin1Char('<'));
    else
        result.remove(QLatin1Char('<'));
    return result;
}

void applyinfotoinvoicegrid(Grid& invoicegrid, const InvoicePanel& panel, const QString& statusdate)
{
    // Measured once against the status the invoice opened with, not against each row's own, so all
    // rows get the same treatment.
    const bool newstatus = panel.oldstatus != panel.status;
    for (int r : itemrows(invoicegrid)) {
        invoicegrid.setText(r, col::ItemNotes, panel.notes);
        invoicegrid.setText(r, col::InvoiceNumber, panel.invoicenumber);
        invoicegrid.setText(r, col::PaidVia, panel.paidvia);
        invoicegrid.setText(r, col::ShipVia, panel.shipvia);
        invoicegrid.setText(r, col::TrackingNumber, panel.tracking);
        invoicegrid.setText(r, col::Email, panel.email);
        if (panel.statusvalid) {
            invoicegrid.setText(r, col::Status, panel.status);
            if (newstatus) {
                invoicegrid.setText(r, col::StatusDate, statusdate);
                // Read from the row itself, so each row's history grows on its own.
                QString history = invoicegrid.text(r, col::StatusHistory);
                invoicegrid.setText(r, col::StatusHistory, updatestatushistory(panel.status, statusdate, history));
            }
        } else if (newstatus) {
            // A text of no status of the list (an emptied box too) is written, but makes no history.
            invoicegrid.setText(r, col::Status, panel.status);
            invoicegrid.setText(r, col::StatusDate, panel.status.trimmed().isEmpty() ? QString() : statusdate);
        }
        if (panel.addressknown)
            invoicegrid.setText(r, col::AR, panel.address.trimmed().isEmpty() ? QString() : QStringLiteral("1"));
        invoicegrid.setText(r, col::Flags,
                            invoiceflags(invoicegrid.text(r, col::Flags), panel.verified, panel.selfinsured, panel.flagged));
    }
}

} // namespace bm
