#pragma once

namespace bm {

// Fills the hooks the archive owns: the archive tree the folder setup rebuilds and whether the
// archive view is shown. The main window calls it with its own.
void fillarchivehooks();

} // namespace bm
