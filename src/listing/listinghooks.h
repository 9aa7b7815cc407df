#pragma once

namespace bm {

// Fills the hooks the listing editor owns: the poster window the folder tree's "Create / Post
// Auction" opens, the start-up's removal of obsolete item-specifics files, and the unloading of the
// category selector (a preference changed the site) and of the category data with the poster (a
// new category file is downloaded). The main window
// calls it with its own.
void filllistinghooks();

} // namespace bm
