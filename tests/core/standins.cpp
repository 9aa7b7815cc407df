#include "support/standins.h"

namespace bm::test {

// The core's tests run without a main window.
const bool coreStandIns = useStandIns(MainWindowStandIns);

} // namespace bm::test
