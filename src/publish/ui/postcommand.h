#pragma once

namespace bm {

// The poster's Post command (its "PostAuction" button and the "Scheduled Post" dialog's Preview):
// asks for a local preview or a posting, signs in and posts the listing in the poster, eBay's review
// shown in the confirm window before it goes live; the page a step gave up on is shown at the end.
void postcurrentitem();

} // namespace bm
