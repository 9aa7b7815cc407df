#include "support/standins.h"
#include "support/testenv.h"

#include "ftp/ftpsettings.h"
#include "listing/listingkit.h"

namespace bm::test {

// The editors' tests run without a main window; the web engine's hooks stay empty.
const bool editorsStandIns = useStandIns(MainWindowStandIns);

// Every test starts without a poster window, with an empty listing and the picture host's defaults.
const bool editorsReset = [] {
    addResetHook([] {
        listing_test::resetListingForTests();
        resetftpsettings();
    });
    return true;
}();

} // namespace bm::test
