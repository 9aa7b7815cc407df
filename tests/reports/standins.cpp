#include "support/standins.h"
#include "support/testenv.h"

#include "archive/archiveview.h"
#include "reports/ui/reportsearchform.h"

namespace bm::test {

// The report tool's tests run without a main window; every test starts
// with no field of an earlier find remembered.
const bool reportsStandIns = useStandIns(MainWindowStandIns);
const bool reportsReset = [] {
    addResetHook([] {
        resetArchive();
        reportsearchfield().clear();
    });
    return true;
}();

} // namespace bm::test
