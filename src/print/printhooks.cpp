#include "print/printhooks.h"

#include "core/hooks.h"
#include "invoice/invoiceform.h"
#include "platform/dialogs.h"
#include "platform/tablefile.h"
#include "print/invoiceprintcommand.h"
#include "print/browserpageprint.h"
#include "print/customlabel.h"
#include "print/invoicesetupform.h"
#include "print/printersetupform.h"
#include "print/printjobs.h"
#include "print/addressqueue.h"
#include "print/queueform.h"
#include "print/worksheet.h"
#include "print/shippinglist.h"
#include "print/labelcommand.h"
#include "print/dazzle.h"
#include "print/uspslabel.h"
#include "print/quicklabels.h"

namespace bm {

void fillprinthooks()
{
    PrintingHooks& h = hooks().printing;
    h.loadprintjobs.fill([] { loadprintjobs(); });
    h.loadcsvaddressqueue.fill([] { loadcsvaddressqueue(); });
    h.queueform.fill([] { showqueueform(); });
    h.printworksheet.fill([] { printworksheet(); });
    h.createshippinglist.fill([] { createshippinglist(); });
    h.printlabel.fill([] { printlabel(getinvoiceform()); });
    h.sendtodazzle.fill([] { sendtodazzle(getinvoiceform()); });
    h.priorityIIprint.fill([] { priorityIIprint(getinvoiceform()); });
    h.checkdazzleop.fill([] {
        if (invoiceformloaded())
            checkdazzleop(getinvoiceform());
    });
    h.queuebuyeraddress.fill([](const QString& userid, const QString& invoicenumber, const QString& shipvia,
                                const QString& email, const QString& description) {
        queuebuyeraddress(userid, invoicenumber, shipvia, email, description);
    });
    h.queueselectedavery.fill([] { queueselectedavery(); });
    h.queueselectedinvoices.fill([] { queueselectedinvoices(); });
    h.invoicesetupform.fill([] { showinvoicesetupform(); });
    h.loadcustomlabel.fill([] { loadcustomlabel(); });
    h.printersetupform.fill([] { showprintersetupform(); });
    h.printreturnaddresssheet.fill([] { printreturnaddresssheet(); });
    h.quickaverylabel.fill([] { quickaverylabel(); });
    h.quickprioritylabel.fill([](const QString& preset) { quickprioritylabel(preset); });
    h.printbrowserpage.fill([] { printbrowserpage(); });
    h.confirmprioritylabel.fill([](const QString& address) { confirmprioritylabel(address); });
    h.printinvoice.fill([] { printinvoice(getinvoiceform()); });
    h.printcondensedinvoice.fill([] { printcondensedinvoicecommand(getinvoiceform()); });
    // The invoice window's label commands queue through here: a queue that could not be written is
    // told, and holds what its file holds.
    h.addprintjob.fill([](const QString& kind, const QString& text, bool quiet) {
        try {
            addprintjob(kind, text, quiet);
        } catch (const TableFileError& e) {
            showFailureBox(75, e.message(), QStringLiteral("Error Adding Print Job"));
        }
    });
}

} // namespace bm
