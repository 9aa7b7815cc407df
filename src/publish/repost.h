#pragma once

#include "core/failure.h"

#include <vector>

namespace bm {

// Re-posting ended items through eBay's re-post pages: each selected record of the shown folder is
// put up again as a new listing, without the relist credit rules, and marked "Re-Posted" or
// "Failed Re-Post"; the relist data (without an old item number) hands its inventory links to the
// new record at the next refresh. The command asks first (ui/relistcommands.h); the run does nothing
// unless `canRelistSelected` and answers what the seller must be told, in order: the count re-posted
// ("Items RePosted", or after the folder's save that failed), the items not re-posted and why, or
// the error the run stopped on.
std::vector<Failure> repostSelected();

} // namespace bm
