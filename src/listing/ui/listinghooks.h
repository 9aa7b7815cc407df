#pragma once

namespace bm {

// Fills the hooks the listing editor owns: the unloading of the category selector (a preference changed the site), and the shipping
// calculator and the scheduled post, which the poster, still below the windows, reaches through them.
// The main window calls it with its own.
void filllistinghooks();

} // namespace bm
