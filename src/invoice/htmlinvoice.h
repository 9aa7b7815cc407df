#pragma once

#include "platform/grid.h"

#include <QString>

#include <functional>

namespace bm {

// The invoice as an HTML page: the seller's template \Config\invoicetemplate.htm with its codes
// ("<PAIDVIA>", "<LISTOFITEMS>"...) replaced by the invoice's values, written to
// \Invoices\<invoice number>.htm. Without the template nothing is written: its presence is the switch.
// The template is the seller's own HTML and stays as it is; every value taken from the records, the
// buyer files or the window is HTML-escaped, so a buyer's "<script>" is shown, never run, and a value
// holding a code's text is not taken for the code.

// What the page shows, as the invoice window holds it.
struct HtmlInvoiceValues {
    QString paidvia, shipvia, status, statusdate, invoicenumber, address, userid;
    QString subtotal, shipping, insurance, tax, total, amountpaid, amountdue;
    QString notes, email, tracking;
};

// & < > " ' as entities; then each line end (CR LF, or a lone CR or LF) as "<BR>".
QString htmlescaped(const QString& text);

// The page's link to the carrier's tracking page, chosen by the Ship Via text ("UPS", then "MAIL" or
// "POST", then "FED"); empty without a tracking number or a carrier. `trackingaddress` answers the
// address of a carrier's key ("UPS_url", "fedex_url") with "[TRACKINGNUMBER]" in it, or "" when it
// has none.
using TrackingAddress = std::function<QString(const QString& key)>;
QString trackinglink(const QString& shipvia, const QString& tracking, const TrackingAddress& trackingaddress);

// The item table: a header line, one line per item row (a row with an item number) of the grid, and
// its end.
QString htmlitemtable(const Grid& invoicegrid);

// The page made from the template's text.
QString htmlinvoicepage(QString templ, const HtmlInvoiceValues& values, const Grid& invoicegrid,
                        const TrackingAddress& trackingaddress);

// \Invoices\<number>.htm, the number passed through the safe-file-name rule; empty for an invoice
// without a number, which has no page.
QString htmlinvoicepath(const QString& invoicenumber);

// Writes the page from the template; false (and nothing written) without a template or a number, or
// when the template cannot be read or the page written. The old page stays whole until the new one
// is complete.
bool writehtmlinvoice(const HtmlInvoiceValues& values, const Grid& invoicegrid, const TrackingAddress& trackingaddress);

} // namespace bm
