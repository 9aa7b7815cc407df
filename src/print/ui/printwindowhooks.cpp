#include "print/ui/printwindowhooks.h"

#include "core/hooks.h"
#include "invoice/ui/invoiceform.h"
#include "print/ui/customlabelform.h"
#include "print/ui/invoiceprintcommand.h"
#include "print/ui/invoicewindowprint.h"
#include "print/ui/labelcommand.h"

namespace bm {

void fillprintwindowhooks()
{
    PrintingHooks& h = hooks().printing;
    h.printlabel.fill([] { printlabel(getinvoiceform()); });
    h.sendtodazzle.fill([] { sendtodazzle(getinvoiceform()); });
    h.priorityIIprint.fill([] { priorityIIprint(getinvoiceform()); });
    h.confirmprioritylabel.fill([](const QString& address) { confirmprioritylabel(address); });
    h.printinvoice.fill([] { printinvoice(getinvoiceform()); });
    h.printcondensedinvoice.fill([] { printcondensedinvoicecommand(getinvoiceform()); });
}

} // namespace bm
