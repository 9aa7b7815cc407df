#include "support/standins.h"

#include "support/testenv.h"

#include "dialogs/ui/dialoghooks.h"
#include "invoice/ui/invoiceform.h"
#include "invoice/invoiceglobals.h"

#include <QCoreApplication>

namespace bm::test {

// The invoice tests run without a main window; every test starts
// without an invoice window and with the invoice globals at their starting values. The shared small
// windows the work asks through (the first invoice number) are the real ones.
const bool invoiceStandIns = useStandIns(MainWindowStandIns);
const bool invoiceReset = [] {
    addResetHook([] {
        if (invoiceformloaded()) {
            getinvoiceform().changed = false;
            unloadinvoiceform();
        }
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        resetInvoiceGlobals();
        // After the stand-ins' reset, which empties every hook first.
        filldialoghooks();
    });
    return true;
}();

} // namespace bm::test
