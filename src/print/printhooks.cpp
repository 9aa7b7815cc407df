#include "print/printhooks.h"

#include "core/hooks.h"
#include "platform/dialogs.h"
#include "platform/tablefile.h"
#include "print/browserpageprint.h"
#include "print/customlabel.h"
#include "print/invoicesetupform.h"
#include "print/printersetupform.h"
#include "print/printjobs.h"
#include "print/addressqueue.h"
#include "print/worksheet.h"
#include "print/quicklabels.h"

namespace bm {

void fillprinthooks()
{
    PrintingHooks& h = hooks().printing;
    h.loadprintjobs.fill([] { loadprintjobs(); });
    h.loadcsvaddressqueue.fill([] { loadcsvaddressqueue(); });
    h.printworksheet.fill([] { printworksheet(); });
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
