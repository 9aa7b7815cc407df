#include "support/standins.h"
#include "support/testenv.h"

#include "archive/archiveview.h"

namespace bm::test {

// The archive's tests run without a main window; every test starts with
// the archive view hidden and an empty archive grid.
const bool archiveStandIns = useStandIns(MainWindowStandIns);
const bool archiveReset = [] {
    addResetHook([] { resetArchive(); });
    return true;
}();

} // namespace bm::test
