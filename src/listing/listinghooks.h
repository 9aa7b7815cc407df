#pragma once

namespace bm {

// Fills the hooks the listing editor owns: the poster window the folder tree's "Create / Post
// Auction" opens, and the start-up's removal of obsolete item-specifics files. The main window
// calls it with its own.
void filllistinghooks();

} // namespace bm
