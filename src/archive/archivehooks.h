#pragma once

namespace bm {

// Fills the hooks the archive owns: the archive tree at start-up and whether the archive view is
// shown. The main window calls it with its own.
void fillarchivehooks();
// Fills the backups' hooks: restoredata, and the start-up's finishrestore.
void fillbackuphooks();

} // namespace bm
