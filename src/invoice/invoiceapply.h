#pragma once

#include "platform/grid.h"

#include <QString>

namespace bm {

struct InvoicePanel;

// The invoice window's panel copied into every item row of its item grid (nothing else is written:
// the rows reach the folders through the write-back). Each row takes the notes, the invoice number,
// Paid Via, Ship Via, the tracking number and the e-mail address as the panel holds them; the status
// (a status of the list always, another text only when it differs from the status the invoice
// opened with), with `statusdate` and a line of the status history when it is a new status of the
// list; "AR" from the address box (left as it is while the address book could not be read); and the
// flag letters of the three check boxes ("V" verified, "S" or "I" self-insured or not, "<" flagged),
// letters of other meaning left alone. A box greyed leaves its letters as they are, except the flag
// box, which clears "<".
void applyinfotoinvoicegrid(Grid& invoicegrid, const InvoicePanel& panel, const QString& statusdate);

// The "Flags" letters after the three boxes: each letter is added at the end when missing and
// removed wherever it stands.
QString invoiceflags(const QString& flags, Qt::CheckState verified, Qt::CheckState selfinsured, Qt::CheckState flagged);

} // namespace bm
