#pragma once

namespace bm {

// The hook the buyers' windows fill for callers below the windows: the form-letter editor (asked for
// by the letter list).
void fillbuyerwindowhooks();

} // namespace bm
