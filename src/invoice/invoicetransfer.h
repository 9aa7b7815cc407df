#pragma once

#include "core/failure.h"
#include "platform/grid.h"

#include <QString>

#include <optional>

namespace bm {

// Records of the record store into the invoice window's item grid: one sale record per item row, in
// the first free row (invoicerows.h), every record cell copied by its column key, unchanged, and the
// folder shown at the time in "FromGrid". A source that lacks a record column copies nothing (`told`
// says so, under `title`): a half-copied record must never be written back. Answers the item row, 0
// when nothing was copied. `trimItemNumber`: "Item #" without the blanks around it.
int copyrecordtoinvoicegrid(Grid& invoicegrid, const Grid& source, int row, const QString& folderKey,
                            bool trimItemNumber, const QString& title, std::optional<Failure>& told);

// The invoice completed from the shown folder: the folder's records with the invoice's number (its
// first item's "Invoice #"; whole cell, letter case ignored; any buyer), in the folder's order,
// except those already in the item grid (same "Key"). An invoice without a number gathers nothing.
// During a run of invoices the folder's rows come from the run's index, not from a scan. A folder that
// lacks a record column gathers nothing and answers why.
std::optional<Failure> searchmatchinginvoices(Grid& invoicegrid, const Grid& folder, const QString& folderKey);

} // namespace bm
