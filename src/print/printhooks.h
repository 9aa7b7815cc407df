#pragma once

namespace bm {

// The hooks the print work fills: the jobs the invoice window's label commands queue. The invoice window's
// print commands fill theirs in ui/printwindowhooks.h.
void fillprinthooks();

} // namespace bm
