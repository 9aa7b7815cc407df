#include "support/standins.h"

namespace bm::test {

// The core's tests run without a main window and without the web engine.
const bool coreStandIns = useStandIns(MainWindowStandIns | WebStandIns);

} // namespace bm::test
