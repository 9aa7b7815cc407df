#pragma once

namespace bm {

// The hooks the buyers' windows and commands fill for callers below the windows: the editors the
// record grid's pictures and the invoice window's card label open, the form-letter editor (asked for
// by the letter list), leaving feedback from the invoice window, the feedback download the refresh
// starts and its window's unloading, and the buyer's feedback page the record grid's "Rating" opens.
void fillbuyerwindowhooks();

} // namespace bm
