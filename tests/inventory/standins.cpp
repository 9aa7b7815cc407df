#include "support/standins.h"
#include "support/testenv.h"

#include "listing/listingkit.h"

#include "inventory/inventorygrid.h"
#include "inventory/inventoryhooks.h"

namespace bm::test {

// The inventory's tests run without a main window; the web engine's hooks stay empty.
const bool inventoryStandIns = useStandIns(MainWindowStandIns);

// Every test starts without a poster window, with an empty listing, an inventory that was never
// loaded, no category colours, and the inventory's hooks filled as the program fills them (the
// poster's "Inventory" button adds to the inventory).
const bool inventoryReset = [] {
    addResetHook([] {
        listing_test::resetListingForTests();
        resetInventory();
        fillinventoryhooks();
    });
    return true;
}();

} // namespace bm::test
