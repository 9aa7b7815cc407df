#include "support/standins.h"

#include "support/testenv.h"

#include "buyers/buyerfiles.h"

namespace bm::test {

// The network exchange's tests run without a main window; every test
// starts with empty buyer buffers.
const bool netexchangeStandIns = useStandIns(MainWindowStandIns);
const bool netexchangeReset = [] {
    addResetHook([] { resetBuyerGlobals(); });
    return true;
}();

} // namespace bm::test
