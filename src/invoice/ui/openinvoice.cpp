#include "invoice/ui/openinvoice.h"

#include "core/globals.h"
#include "core/helpers.h"
#include "core/recordgrids.h"
#include "invoice/htmlinvoice.h"
#include "invoice/invoiceapply.h"
#include "invoice/invoicerows.h"
#include "invoice/invoicetotals.h"
#include "invoice/invoicetransfer.h"
#include "invoice/invoicewriteback.h"
#include "invoice/nonebayitem.h"
#include "invoice/ui/invoiceform.h"
#include "invoice/ui/lettersend.h"
#include "platform/clock.h"
#include "web/ebayvars.h"

#include <QPointer>

namespace bm {

void transfertoinvoicegrid(int row)
{
    copyrecordtoinvoicegrid(getinvoiceform().items(), fromgrid(), row, g().currentfolderkey, true,
                            QStringLiteral("Error Transfering Data to Invoice Grid"));
}

void transfertogridtoinvoicegrid(int row)
{
    copyrecordtoinvoicegrid(getinvoiceform().items(), togrid(), row, g().currentfolderkey, false,
                            QStringLiteral("Error Transfering Data to InvoiceGrid"));
}

void searchmatchinginvoices()
{
    searchmatchinginvoices(getinvoiceform().items(), fromgrid(), g().currentfolderkey);
}

void writehtmlinvoice()
{
    if (!invoiceformloaded())
        return;
    const invoiceform& form = getinvoiceform();
    const InvoicePanel panel = form.panel();
    const Grid& totals = form.totals();
    const auto total = [&totals](int row) { return totals.TextMatrix(row, 1); };
    HtmlInvoiceValues v;
    v.paidvia = panel.paidvia;
    v.shipvia = panel.shipvia;
    v.status = panel.status;
    v.statusdate = panel.statusdate;
    v.invoicenumber = form.invoicenumber;
    v.address = panel.address;
    v.userid = form.shownuserid();
    v.subtotal = total(subtotalrow);
    v.shipping = total(shippingrow);
    v.insurance = total(insurancerow);
    v.tax = total(salestaxrow);
    v.total = total(totalchargesrow);
    v.amountpaid = total(amountpaidrow);
    v.amountdue = total(amountduerow);
    v.notes = panel.notes;
    v.email = panel.email;
    v.tracking = panel.tracking;
    // The page is a by-product of the update: a failure to write it stops nothing.
    writehtmlinvoice(v, form.items(), [](const QString& key) {
        try {
            return getebayvar(key, 1);
        } catch (const EbayVarsStop&) {
            return QString(); // the seller has been told
        }
    });
}

void applyinfofrominvoicegrid()
{
    if (!invoiceformloaded())
        return;
    const QPointer<invoiceform> form = &getinvoiceform();
    const bool stored = writeinvoiceback(form->items(), form->panel());
    if (stored && form) {
        form->changed = false;
        letterswrittenback(form->items());
    }
}

bool addnonebayitem(int row)
{
    return invoiceformloaded() && addnonebayitem(getinvoiceform().items(), row, fromgrid());
}

void applyinfotoinvoicewindow()
{
    if (!invoiceformloaded())
        return;
    // The status date of this invoice: the one picked in the window, else today, kept for the
    // invoice's later applications.
    if (g().calendardate.isEmpty())
        g().calendardate = formatstatusdate(clock().today());
    invoiceform& form = getinvoiceform();
    applyinfotoinvoicegrid(form.items(), form.panel(), g().calendardate);
}

} // namespace bm
