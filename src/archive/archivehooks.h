#pragma once

namespace bm {

// Fills the hooks the archive owns: the archive tree the folder setup rebuilds, the archive view the folder tree
// opens and the other views hide (its grid, the month it holds, its column layout and default
// widths, the save of a month after a deletion) and the menu command "&Archive Data". The main
// window calls it with its own.
void fillarchivehooks();
// Fills the backups' hooks: backupdata, restoredata and datasafebackup.
void fillbackuphooks();

} // namespace bm
