#pragma once

namespace bm {

// The main window's Print menu: "&Avery Label for Selected Items" and "&Invoice for Selected Items".
// The selected records of the shown folder are taken, the seller asked ("Add Selected Items to …
// Queue ?"), and on Yes their jobs are queued (printjobs.h's queueAveryJobs, queueInvoiceJobs); a
// queue that could not be written is told once. No question without a selection.
void queueselectedavery();
void queueselectedinvoices();

} // namespace bm
