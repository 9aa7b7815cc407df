#include "support/standins.h"

#include "support/testenv.h"

#include "buyers/buyerfiles.h"
#include "invoice/ui/invoiceform.h"

#include <QCoreApplication>

namespace bm::test {

// The buyer files' tests run without a main window; every test starts
// with empty buyer buffers and no invoice window.
const bool buyersStandIns = useStandIns(MainWindowStandIns);
const bool buyersReset = [] {
    addResetHook([] {
        resetBuyerGlobals();
        if (invoiceformloaded()) {
            getinvoiceform().changed = false;
            unloadinvoiceform();
        }
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    });
    return true;
}();

} // namespace bm::test
