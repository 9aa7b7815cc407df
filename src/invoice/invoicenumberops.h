#pragma once

#include "platform/grid.h"

#include <QString>
#include <vector>

namespace bm {

// Commands that change which records share an invoice number, on the rows of the shown folder
// (fromgrid). None of them issues a new number. The commands that ask for the number first are in
// ui/invoicecommands.h.

// The number Void Invoice offers: the cursor row's "Invoice #" while rows are selected, else "".
QString voidinvoicepreset();
// Blanks "Invoice #" on every row of the shown folder whose number equals `number` (letter case
// ignored), after a confirmation, and saves the folder when a row was blanked. An empty number does
// nothing; an unexpected error throws.
void voidinvoicenumber(const QString& number);
// Blanks "Invoice #" of the selected rows after a confirmation and saves the shown folder.
void clearinvoicenumbers();
// Gives every selected row (all of one buyer) the lowest number among them, saves the shown folder
// and opens the combined invoice.
void combineinvoices();
// Joins the selected rows, after a confirmation, to the invoice `number` found in the shown folder
// or, failing that, in the first other status folder that holds it, and opens that invoice. Rows that
// join an invoice of another folder move there: that folder and the shown folder are written
// together (the folder gaining the rows first), and when that fails nothing has moved. An empty
// number does nothing; an unexpected error throws.
void addselectedtoinvoice(const QString& number);

// True, after telling the seller, when the selected rows are not all of one "UserID" (exact).
bool differentbuyersselected(const Grid& grid);
// The lowest non-empty "Invoice #" of the rows, compared as text (character codes, not numbers):
// 10000 before 9999, 1001 before 1001B. Empty when none has one.
QString lowestinvoice(const Grid& grid, const std::vector<int>& rows);
QString lowestselectedinvoice();

} // namespace bm
