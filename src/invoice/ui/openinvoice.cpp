/*
 * Connects the invoice operations that work on plain grids and panels to the invoice window: the
 * functions here fetch the window's item grid, panel or totals, pass them on and show a returned
 * Failure once the call is over. Records enter the item rows by the two transfer functions, panel
 * entries by applyinfotoinvoicewindow, and applyinfofrominvoicegrid carries the rows back to the
 * store. The status date is shared through g().calendardate. Several functions have the name of
 * the operation they call, and the argument list picks the overload.
 */
#include "invoice/ui/openinvoice.h"

#include "core/globals.h"
#include "core/helpers.h"
#include "core/recordgrids.h"
#include "core/settings.h"
#include "dialogs/failurebox.h"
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
#include "platform/dialogs.h"
#include "web/ebayvars.h"

#include <QPointer>

namespace bm {

bool transfertoinvoicegrid(int row)
{
    std::optional<Failure> told;
    copyrecordtoinvoicegrid(getinvoiceform().items(), fromgrid(), row, g().currentfolderkey, true,
                            QStringLiteral("Error Transfering Data to Invoice Grid"), told);
    if (told) {
        // The boxes are emptied before the message opens, so the window is already cleared while
        // the seller reads it.
        getinvoiceform().emptyHeldBoxes();
        showFailure(*told);
    }
    // False makes the run of invoices stop at this record.
    return !told;
}

bool transfertogridtoinvoicegrid(int row)
{
    std::optional<Failure> told;
    // The false marks a togrid record, whose "Item #" is taken as it is.
    copyrecordtoinvoicegrid(getinvoiceform().items(), togrid(), row, g().currentfolderkey, false,
                            QStringLiteral("Error Transfering Data to InvoiceGrid"), told);
    if (told)
        showFailure(*told);
    return !told;
}

void searchmatchinginvoices()
{
    if (const std::optional<Failure> told = searchmatchinginvoices(getinvoiceform().items(), fromgrid(), g().currentfolderkey))
        showFailure(*told);
}

void writehtmlinvoice()
{
    if (!invoiceformloaded())
        return;
    const invoiceform& form = getinvoiceform();
    const InvoicePanel panel = form.panel();
    const Grid& totals = form.totals();
    // Column 1 of the totals grid is read as text, so the page repeats the amounts on the screen
    // and nothing is recalculated here.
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
            // A stop is caught for each key: that value stays empty and the page goes on.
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
    // A QPointer becomes null if the window is destroyed during the write-back or the failure box,
    // hence the second test of form below.
    const QPointer<invoiceform> form = &getinvoiceform();
    std::optional<Failure> told;
    const bool stored = writeinvoiceback(form->items(), form->panel(), told);
    if (told)
        showFailure(*told);
    if (stored && form) {
        form->changed = false;
        letterswrittenback(form->items());
    }
}

bool addNonEbayItemAsked(Grid& items, int row, Grid& folder)
{
    // Tested before the question, so the seller is not asked about a row that cannot take the
    // item.
    if (!nonEbayItemFits(items, row))
        return false;
    if (settings().nopromptnonebay == 0
        && msgbox(QStringLiteral("Add Non-eBay Item ?"), MsgButtons::YesNo, QStringLiteral("Confirm Add Non eBay Item"),
                  MsgIcon::Question)
               != MsgResult::Yes)
        return false;
    std::optional<Failure> told;
    const bool added = addnonebayitem(items, row, folder, told);
    if (told)
        showFailure(*told);
    return added;
}

bool addnonebayitem(int row)
{
    return invoiceformloaded() && addNonEbayItemAsked(getinvoiceform().items(), row, fromgrid());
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
    // An invoice first applied before midnight and again after it keeps the first date.
    applyinfotoinvoicegrid(form.items(), form.panel(), g().calendardate);
}

} // namespace bm
