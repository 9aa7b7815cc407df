#include "support/standins.h"
#include "support/testenv.h"

#include "archive/archiveview.h"

namespace bm::test {

// The archive's tests run without a main window and without the web engine; every test starts with
// the archive view hidden and an empty archive grid.
const bool archiveStandIns = useStandIns(MainWindowStandIns | WebStandIns);
const bool archiveReset = [] {
    addResetHook([] { resetArchive(); });
    return true;
}();

} // namespace bm::test
