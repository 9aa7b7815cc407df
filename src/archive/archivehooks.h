#pragma once

namespace bm {

// Fills the hooks the archive owns: the archive tree the folder setup rebuilds and whether the
// archive view is shown. The main window calls it with its own.
void fillarchivehooks();
// Fills the backups' hook: restoredata, which a damaged folder's load offers.
void fillbackuphooks();

} // namespace bm
