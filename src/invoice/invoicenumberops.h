#pragma once

#include "core/failure.h"
#include "platform/grid.h"

#include <QString>

#include <optional>
#include <vector>

namespace bm {

// Commands that change which records share an invoice number, on the rows of the shown folder
// (fromgrid). None of them issues a new number. The commands that ask the number and the seller's
// yes first, and show what these answer, are in ui/invoicecommands.h.

// The number Void Invoice offers: the cursor row's "Invoice #" while rows are selected, else "".
QString voidinvoicepreset();
// Blanks "Invoice #" on every row of the shown folder whose number equals `number` (letter case
// ignored), and saves the folder when a row was blanked. Answers the one box: the number not found,
// the save's failure, or, once the folder holds it, "Invoice Voided". An empty number does nothing;
// an unexpected error throws.
std::optional<Failure> voidinvoicenumber(const QString& number);
// Blanks "Invoice #" of the selected rows and saves the shown folder; the save's failure answered.
std::optional<Failure> clearSelectedInvoiceNumbers();
// Gives every selected row (all of one buyer) the lowest number among them and saves the shown
// folder; the save's failure answered. The command then opens the combined invoice.
std::optional<Failure> combineSelectedInvoices();
void openCombinedInvoice();
// Joins the selected rows to the invoice `number` found in the shown folder or, failing that, in the
// first other status folder that holds it, that folder shown with the invoice's first row selected
// for the command to open it. Rows that join an invoice of another folder move there: that folder
// and the shown folder are written together (the folder gaining the rows first), and when that fails
// nothing has moved. An empty number does nothing; an unexpected error throws.
struct AddedToInvoice {
    // In order: a damaged folder kept aside on the way, and why nothing was joined (the number found
    // nowhere, a folder that could not be read or written).
    std::vector<Failure> told;
    bool joined = false;   // the invoice is to open
};
AddedToInvoice addselectedtoinvoice(const QString& number);

// Why the selected rows cannot be combined: they are not all of one "UserID" (exact).
std::optional<Failure> differentbuyersselected(const Grid& grid);
// The lowest non-empty "Invoice #" of the rows, compared as text (character codes, not numbers):
// 10000 before 9999, 1001 before 1001B. Empty when none has one.
QString lowestinvoice(const Grid& grid, const std::vector<int>& rows);
QString lowestselectedinvoice();

} // namespace bm
