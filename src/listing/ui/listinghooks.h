#pragma once

namespace bm {

// Fills the hooks the listing editor owns: the start-up's removal of obsolete item-specifics files
// and the unloading of the category selector (a preference changed the site). The main window calls
// it with its own.
void filllistinghooks();

} // namespace bm
