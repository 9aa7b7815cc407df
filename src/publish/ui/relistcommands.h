#pragma once

namespace bm {

// The main window's relist and re-post commands: each asks the seller before its run (relist.h,
// repost.h) and shows what the run hands back, once, after it.

// "Relist Selected Items ?", then "Are You Sure …" with the count, then the relist.
void relistselecteditems();
// The relist form of the one selected record in the browser pane.
void relistwithchanges();
// "Re-Post Selected Items?", then the re-post.
void repostselecteditems();

} // namespace bm
