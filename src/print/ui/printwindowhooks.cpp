/*
 * Connects the printing hooks to the functions that carry them out, so callers can reach them
 * through hooks() alone.
 */
#include "print/ui/printwindowhooks.h"

#include "core/hooks.h"
#include "invoice/ui/invoiceform.h"
#include "print/ui/invoiceprintcommand.h"
#include "print/ui/invoicewindowprint.h"
#include "print/ui/labelcommand.h"
#include "print/ui/queueform.h"
#include "print/ui/shippinglist.h"

namespace bm {

void fillprintwindowhooks()
{
    PrintingHooks& h = hooks().printing;
    h.queueform.fill([] { showqueueform(); });
    h.createshippinglist.fill([] { createshippinglist(); });
    // The window is looked up when the hook runs, not when it is filled.
    h.printlabel.fill([] { printlabel(getinvoiceform()); });
    h.sendtodazzle.fill([] { sendtodazzle(getinvoiceform()); });
    h.priorityIIprint.fill([] { priorityIIprint(getinvoiceform()); });
    // Does nothing while no invoice window is loaded, unlike the other invoice hooks, which ask
    // for the window outright.
    h.checkdazzleop.fill([] {
        if (invoiceformloaded())
            checkdazzleop(getinvoiceform());
    });
    h.printinvoice.fill([] { printinvoice(getinvoiceform()); });
    h.printcondensedinvoice.fill([] { printcondensedinvoicecommand(getinvoiceform()); });
}

} // namespace bm
