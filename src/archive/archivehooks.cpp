/*
 * Connects the archive tree's entry in the shared hooks to its builder.
 */
#include "archive/archivehooks.h"

#include "archive/archivetree.h"
#include "archive/archiveview.h"
#include "core/hooks.h"

namespace bm {

void fillarchivehooks()
{
    ArchiveHooks& h = hooks().archive;
    h.buildarchivetree.fill([] { buildarchivetree(); });
}

} // namespace bm
