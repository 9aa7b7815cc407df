#include "support/standins.h"

#include "support/testenv.h"

#include "invoice/ui/invoiceform.h"
#include "invoice/invoiceglobals.h"
#include "platform/printer.h"
#include "print/printjobs.h"

#include <QCoreApplication>

namespace bm::test {

// The printing tests run without a main window; every test starts
// without an invoice window, with an empty print queue and a fresh printer.
const bool printStandIns = useStandIns(MainWindowStandIns);
const bool printReset = [] {
    addResetHook([] {
        if (invoiceformloaded()) {
            getinvoiceform().changed = false;
            unloadinvoiceform();
        }
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        resetInvoiceGlobals();
        jobsgrid().Clear();
        resetPrinter();
    });
    return true;
}();

} // namespace bm::test
