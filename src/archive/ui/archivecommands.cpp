#include "archive/ui/archivecommands.h"

#include "archive/archivetree.h"
#include "dialogs/failurebox.h"

namespace bm {

void openarchive(const QString& year, const QString& nodeKey)
{
    // Shown once the load's busy state has ended.
    if (const std::optional<Failure> told = loadArchiveMonth(year, nodeKey))
        showFailure(*told);
}

} // namespace bm
