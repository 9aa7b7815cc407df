#pragma once

#include <QString>

namespace bm {

class invoiceform;

// The invoice window's Print Invoice (its button and Alt+I): refused without an invoice number;
// asks for the seller's address while it holds fewer than 10 characters; queues the invoice when
// invoices are queued; else, after the question, prints settings().invoicecopies copies of the full
// layout (a copy count below 1 counts as 1, and the setting keeps 1), or one condensed sheet, as one
// job on the default printer. A failure abandons the whole document (nothing half printed goes out)
// and is told in "Error Adding Print Job".
void printinvoice(invoiceform& window);

// The window's "Condensed Invoice" entry, after its own question: one condensed sheet on the current
// printer in its current quality, upright, as one job.
void printcondensedinvoicecommand(invoiceform& window);

// The seller's address as the print command keeps it: blanks at its ends and everything from a NUL
// on removed.
QString trimmedselleraddress(const QString& address);

} // namespace bm
