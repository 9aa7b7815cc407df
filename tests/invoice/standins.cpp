#include "support/standins.h"

#include "support/testenv.h"

#include "invoice/ui/invoiceform.h"
#include "invoice/invoiceglobals.h"

#include <QCoreApplication>

namespace bm::test {

// The invoice tests run without a main window; every test starts
// without an invoice window and with the invoice globals at their starting values.
const bool invoiceStandIns = useStandIns(MainWindowStandIns);
const bool invoiceReset = [] {
    addResetHook([] {
        if (invoiceformloaded()) {
            getinvoiceform().changed = false;
            unloadinvoiceform();
        }
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        resetInvoiceGlobals();
    });
    return true;
}();

} // namespace bm::test
