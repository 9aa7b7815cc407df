#pragma once

namespace bm {

// The hook the listing publication's windows fill for callers below the windows: the "Find & Replace"
// dialog that the inventory's mass edit opens.
void fillpublishwindowhooks();

} // namespace bm
