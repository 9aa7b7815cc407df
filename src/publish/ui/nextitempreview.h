#pragma once

namespace bm {

// The poster's "Preview Next Item Locally": the inventory's next row (after the cursor row, in the
// grid's current order) loaded into the poster as the inventory item it edits, and its listing shown
// in the local preview. On the last row the seller is told and the poster keeps its listing; an item
// whose listing cannot be loaded is not previewed (the seller is told), the cursor stays on it.
void previewnextitem();

} // namespace bm
