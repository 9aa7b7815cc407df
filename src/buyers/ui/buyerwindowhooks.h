#pragma once

namespace bm {

// The hooks the buyers' windows and commands fill for callers below the windows: the form-letter
// editor (asked for by the letter list), the feedback download the refresh starts and its window's
// unloading.
void fillbuyerwindowhooks();

} // namespace bm
