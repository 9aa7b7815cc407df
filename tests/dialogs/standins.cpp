#include "support/standins.h"

namespace bm::test {

// The dialogs' tests run without a main window.
const bool dialogsStandIns = useStandIns(MainWindowStandIns);

} // namespace bm::test
