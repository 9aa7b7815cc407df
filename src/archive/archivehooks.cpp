#include "archive/archivehooks.h"

#include "archive/addressbackup.h"
#include "archive/archivegrid.h"
#include "archive/backup.h"
#include "archive/archivetree.h"
#include "archive/archiveview.h"
#include "core/hooks.h"
#include "platform/grid.h"

namespace bm {

void fillarchivehooks()
{
    ArchiveHooks& h = hooks().archive;
    h.buildarchivetree.fill([] { buildarchivetree(); });
    h.archivegridvisible.fill([] { return archiveview().shown(); });
    h.hidearchivegrid.fill([] { archiveview().setShown(false); });
    h.savearchivecolumns.fill([] {
        // A month that failed to load leaves the grid with the defaults or part of a file: its
        // layout is none the seller made.
        if (archiveview().file().isEmpty())
            return;
        try {
            savearchivecolumns(archivegrid(), archiveview().leftCol());
        } catch (const std::exception&) {
            // The layout stays as the file last held it; the tree click goes on.
        }
    });
    h.openarchive.fill([](const QString& year, const QString& nodeKey) { openarchive(year, nodeKey); });
    h.archivegrid.fill([]() -> Grid* { return archiveview().shown() ? &archivegrid() : nullptr; });
    h.archivefileshown.fill([] { return archiveview().shown() ? archiveview().file() : QString(); });
    h.savearchive.fill([](const QString& path) { savearchive(archivegrid(), path); });
}

void fillbackuphooks()
{
    ArchiveHooks& h = hooks().archive;
    h.backupdata.fill([](bool atshutdown) { return backupdata(atshutdown); });
    h.restoredata.fill([] { restoredata(); });
    h.datasafebackup.fill([] { datasafebackup(); });
}

} // namespace bm
