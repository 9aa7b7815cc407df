#pragma once

namespace bm {

// Fills the hooks the inventory owns: its start-up steps, the inventory view the folder tree shows,
// the search, deletion and default widths, the refresh's stock updates, the poster's "Inventory"
// button and the sale of an item's stock outside a refresh. The main window calls it with its own.
void fillinventoryhooks();

} // namespace bm
