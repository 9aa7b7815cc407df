#pragma once

namespace bm {

// The invoice menu's commands that ask the seller before the work (invoicenumberops.h,
// nonebaysale.h) changes the records; an unexpected error is told under the command's title.

// "&Void Invoice": asks the number ("Enter Invoice Number", offering the cursor row's), then
// voidinvoicenumber.
void voidinvoice();
// "Add Selected Items to &Existing Invoice": with records selected and no archive month shown, asks
// the number ("Enter Invoice Number to Add Items to"), then addselectedtoinvoice.
void addtoexistinginvoice();
// "Remove Selected Items from Invoice": with records selected, after a confirmation,
// clearSelectedInvoiceNumbers.
void clearinvoicenumbers();
// "Combine Selected Invoices into One Invoice": with records selected, all of one buyer, after a
// confirmation, combineSelectedInvoices, and the combined invoice opens (not when the folder could
// not be written: its box alone).
void combineinvoices();
// "Create I&nvoice for Non-eBay Sale", only in the "Current & Recent" folder: a sale e-mail of
// another marketplace copied to the clipboard goes to its reader (saleemails.h); any other clipboard
// text makes a manual sale after a confirmation, for the e-mail address the seller types
// (addmanualsale), whose invoice opens at once for the seller to fill in the items.
void createnonebayinvoice();

// "Create &eBay Invoice": eBay's end-of-item notice on the clipboard made a record of the shown
// folder after the seller's yes (ebayemailinvoice, saleemails.h).
void createEbayInvoice();

} // namespace bm
