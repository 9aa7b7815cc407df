#pragma once

namespace bm {

// The hooks the listing publication's windows and commands fill for callers below the windows: the
// poster's Post and its preview of the next inventory item, and the "Find & Replace" dialog that the
// inventory's mass edit opens.
void fillpublishwindowhooks();

} // namespace bm
