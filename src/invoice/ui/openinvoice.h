#pragma once

#include "platform/grid.h"

namespace bm {

// The invoice work on the open invoice window (its item grid and panel), for the commands that drive
// it; each does nothing while the window is not loaded where it says so.

// A record of the shown folder (fromgrid), a record of togrid ("Item #" as it is) into the window's
// item grid, and the invoice completed from the shown folder (invoicetransfer.h). A transfer answers
// false when it told the seller why nothing was copied: the folder lacks a record column, so no other
// record of it can be copied either.
bool transfertoinvoicegrid(int row);
bool transfertogridtoinvoicegrid(int row);
void searchmatchinginvoices();

// The window's panel into its item rows (invoiceapply.h), with the status date the seller picked in
// it, else today (kept for the invoice's later applications).
void applyinfotoinvoicewindow();

// The HTML invoice page (htmlinvoice.h) of the invoice the window shows.
void writehtmlinvoice();

// The window's item rows written back into the record store (invoicewriteback.h); `changed` is
// cleared once every row is stored (a failed write-back leaves it set, so that it is tried again).
void applyinfofrominvoicegrid();

// A non-eBay item put into row `row` of the window's item grid after asking the seller
// (nonebayitem.h); true when the row now holds one.
bool addnonebayitem(int row);
// The same for the item grid `invoicegrid` and the folder grid `folder`: the question "Add Non-eBay
// Item ?" (unless switched off) before the work, and what went wrong shown after it.
bool addNonEbayItemAsked(Grid& invoicegrid, int row, Grid& folder);

} // namespace bm
