#include "support/standins.h"

namespace bm::test {

// The dialogs' tests run without a main window and without the web engine.
const bool dialogsStandIns = useStandIns(MainWindowStandIns | WebStandIns);

} // namespace bm::test
