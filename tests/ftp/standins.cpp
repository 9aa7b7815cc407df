#include "support/standins.h"
#include "support/testenv.h"

#include "core/hooks.h"
#include "ftp/ftpsettings.h"
#include "listing/listingkit.h"

namespace bm::test {

// The picture host's tests run without a main window, with no settings read and no hooks filled.
const bool ftpStandIns = useStandIns(MainWindowStandIns);

const bool ftpReset = [] {
    addResetHook([] {
        listing_test::resetListingForTests();
        resetftpsettings();
    });
    return true;
}();

} // namespace bm::test
