#include "dialogs/dialoghooks.h"

#include "core/hooks.h"
#include "dialogs/statusconfigform.h"
#include "dialogs/statusform.h"

namespace bm {

void filldialoghooks()
{
    hooks().statuseditor.showstatusform.fill([](int row) { showstatusform(row); });
    hooks().statuseditor.showstatusconfigform.fill([] { showstatusconfigform(); });
}

} // namespace bm
