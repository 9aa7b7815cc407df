#pragma once

#include "platform/grid.h"

#include <QString>
#include <QStringList>

namespace bm {

// The status update of an invoice: which status texts it takes, what it asks for, and what it writes
// into the item rows itself (the rest of the panel reaches the rows through the invoice records'
// applyinfotoinvoicegrid). Item rows are those of invoicerows.h.

// The statuses that mean something to the update, compared exactly (letter case counts) unless said.
inline const QString kCompletedStatus = QStringLiteral("Completed");
inline const QString kPaymentReceivedStatus = QStringLiteral("Payment Received");
inline const QString kItemShippedStatus = QStringLiteral("Item Shipped");

// A status as the update uses it: without the blanks around it.
QString cleanstatus(const QString& typed);
// True when the status, without the blanks around it, is an entry of the status list (letter case and
// the blanks inside count). An empty status is never one.
bool isliststatus(const QStringList& statuses, const QString& status);
// "Payment Received", or "Paid via PayPal" in any letter case: the statuses that need an amount paid
// and a payment method.
bool ispaidstatus(const QString& status);

// Marks every item sold ("ES" "3"), except under the status "Completed", which keeps the items as
// they are.
void updatetowinningstatus(Grid& invoicegrid, const QString& status);
// The same history text in every row below the key row, the free rows after the items included.
void setstatushistory(Grid& invoicegrid, const QString& history);
// A new status date for every item: "Status Date" and the date of the status's line in its history.
void setstatusdate(Grid& invoicegrid, const QString& status, const QString& date);
// One text into the cell `key` of every item.
void setitemcells(Grid& invoicegrid, QStringView key, const QString& text);
// True when a row holds an item that still runs ("ES" exactly "0"): the invoice can have no status,
// letter, printout or feedback yet.
bool hasrunningitem(const Grid& invoicegrid);

} // namespace bm
