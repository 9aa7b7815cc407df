#pragma once

#include "platform/grid.h"

namespace bm {

struct InvoicePanel;

// The invoice's item rows back into the record store: each into its record's row of the shown folder
// (found by "Key"; a record no longer there is passed over), its totals computed again as the
// invoice window computed them (the charges of an unsold item kept). When the invoice took a new
// status of the status list (and the seller does not keep records in the same folder), each record
// is to go to the folder of its own new status, or to stay when that is the shown folder: the run of
// invoices (invoicerun.h) writes those moves when it ends; outside a run the folders are written at
// once. Answers false, after a message, when the rows could not be stored: the window keeps its
// edits to be written back when it goes. A write-back never runs inside another.
bool writeinvoiceback(Grid& invoicegrid, const InvoicePanel& panel);

} // namespace bm
