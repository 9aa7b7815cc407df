#pragma once

namespace bm {

// Re-posting ended items through eBay's re-post pages: each selected record of the shown folder is
// put up again as a new listing, without the relist credit rules, and marked "Re-Posted" or
// "Failed Re-Post"; the relist data (without an old item number) hands its inventory links to the
// new record at the next refresh.
void repostselecteditems();

} // namespace bm
