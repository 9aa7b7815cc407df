#include "support/standins.h"
#include "support/testenv.h"

#include "listing/catselectorform.h"
#include "listing/listingglobals.h"
#include "listing/postercommands.h"
#include "listing/postermodel.h"
#include "listing/postertable.h"
#include "listing/postform.h"

namespace bm::test {

// The listing editor's tests run without a main window; the web engine's hooks stay empty.
const bool listingStandIns = useStandIns(MainWindowStandIns);

// Every test starts without a poster window, with an empty listing and the toolbar as built.
const bool listingReset = [] {
    addResetHook([] {
        delete postformloaded();
        delete catselectorformloaded();
        resetListingGlobals();
        Grid& grid = postgrid();
        grid.Clear();
        grid.setRows(0);
        grid.setCols(0);
        postermodel().reset();
        registerpostercommands();
    });
    return true;
}();

} // namespace bm::test
