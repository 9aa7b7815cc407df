#include "support/standins.h"
#include "support/testenv.h"

#include "postingkit.h"
#include "publish/ui/listingpreviewform.h"

namespace bm::test {

// The publication's tests run without a main window; the web engine's hooks stay empty.
const bool publishStandIns = useStandIns(MainWindowStandIns);

// Every test starts without a poster or preview window, with an empty listing and no posting
// under way.
const bool publishReset = [] {
    addResetHook([] {
        delete listingpreviewformloaded();
        publish_test::resetPublishForTests();
    });
    return true;
}();

} // namespace bm::test
