#include "support/standins.h"
#include "support/testenv.h"

#include "listing/listingkit.h"
#include "publish/listingpreview.h"

namespace bm::test {

// The publication's tests run without a main window; the web engine's hooks stay empty.
const bool publishStandIns = useStandIns(MainWindowStandIns);

// Every test starts without a poster or preview window, with an empty listing and the poster's
// toolbar as built.
const bool publishReset = [] {
    addResetHook([] {
        delete listingpreviewformloaded();
        listing_test::resetListingForTests();
    });
    return true;
}();

} // namespace bm::test
