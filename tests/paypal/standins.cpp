#include "support/standins.h"

namespace bm::test {

// The PayPal tests run without a main window; the web engine fills its own hooks where a test needs them.
const bool paypalStandIns = useStandIns(MainWindowStandIns);

} // namespace bm::test
