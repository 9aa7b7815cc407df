#pragma once

#include "core/failure.h"
#include "platform/grid.h"

#include <optional>

namespace bm {

struct InvoicePanel;

// The invoice's item rows back into the record store: each into its record's row of the shown folder
// (found by "Key"; a record no longer there is passed over), its totals computed again as the
// invoice window computed them (the charges of an unsold item kept). When the invoice took a new
// status of the status list (and the seller does not keep records in the same folder), each record
// is to go to the folder of its own new status, or to stay when that is the shown folder: the run of
// invoices (invoicerun.h) writes those moves when it ends; outside a run the folders are written at
// once. Answers false, with `told`, when the rows could not be stored (the shown folder not written
// included): the window keeps its edits to be written back when it goes. Within a run a failed save of the shown folder is the run's to ask
// about (InvoiceRun::savefailed), and the write-back answers true. A write-back never runs inside
// another. `told` also says when the folders were written but the list of owed moves could not be
// emptied.
bool writeinvoiceback(Grid& invoicegrid, const InvoicePanel& panel, std::optional<Failure>& told);

} // namespace bm
