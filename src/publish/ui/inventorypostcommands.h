#pragma once

namespace bm {

// The inventory's batch commands: each asks the seller before its batch (inventoryposting.h) and
// shows what the batch hands back, once, after it.

// "Post Selected Items?", then the batch post.
void postselecteditems();
// "Pre-Post Selected Items?", then the batch pre-post.
void prepostselecteditems();
// "Clear Pre-Posting for Selected Items ?", then the marks cleared.
void clearprepost();

} // namespace bm
