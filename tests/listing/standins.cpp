#include "support/standins.h"
#include "support/testenv.h"

#include "listingkit.h"

namespace bm::test {

// The listing editor's tests run without a main window; the web engine's hooks stay empty.
const bool listingStandIns = useStandIns(MainWindowStandIns);

// Every test starts without a poster window, with an empty listing and the toolbar as built.
const bool listingReset = [] {
    addResetHook([] { listing_test::resetListingForTests(); });
    return true;
}();

} // namespace bm::test
