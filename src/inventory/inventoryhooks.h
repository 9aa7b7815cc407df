#pragma once

namespace bm {

// Fills the hooks through which callers below the inventory reach it: the inventory grid's set-up (for
// the archive) and loading, whether its view is shown and hiding it, the poster's "Inventory" button
// and the stock a second-chance offer may sell. The main window calls it with its own.
void fillinventoryhooks();

} // namespace bm
