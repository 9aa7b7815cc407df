#include "support/standins.h"

namespace bm::test {

// The web engine's tests run without a main window; the web engine fills its own hooks.
const bool webStandIns = useStandIns(MainWindowStandIns);

} // namespace bm::test
