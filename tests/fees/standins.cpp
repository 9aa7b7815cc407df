#include "support/standins.h"
#include "support/testenv.h"

#include "fees/reportperiod.h"

namespace bm::test {

// The fee tests run without a main window; the report period is the program's one shared month.
const bool feesStandIns = useStandIns(MainWindowStandIns);
const bool feesReset = (addResetHook([] { resetreportperiod(); }), true);

} // namespace bm::test
