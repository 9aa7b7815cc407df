#include "archive/archivehooks.h"

#include "archive/backup.h"
#include "archive/archivetree.h"
#include "archive/archiveview.h"
#include "core/hooks.h"

namespace bm {

void fillarchivehooks()
{
    ArchiveHooks& h = hooks().archive;
    h.buildarchivetree.fill([] { buildarchivetree(); });
}

void fillbackuphooks()
{
    ArchiveHooks& h = hooks().archive;
    h.restoredata.fill([] { restoredata(); });
}

} // namespace bm
