#include "support/standins.h"

#include "support/testenv.h"

#include "dialogs/ui/dialoghooks.h"
#include "invoice/ui/invoiceform.h"
#include "invoice/invoiceglobals.h"
#include "platform/printer.h"
#include "print/printjobs.h"

#include <QCoreApplication>

namespace bm::test {

// The printing tests run without a main window; every test starts
// without an invoice window, with an empty print queue and a fresh printer. The shared small windows
// the work asks through (the seller's address a label needs) are the real ones.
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
        // After the stand-ins' reset, which empties every hook first.
        filldialoghooks();
    });
    return true;
}();

} // namespace bm::test
