#pragma once

namespace bm {

// The hooks the print work fills: the print queue's, the address-book queue's and the custom label's
// loading at start-up, and the jobs the invoice window's label commands queue. The invoice window's
// print commands fill theirs in ui/printwindowhooks.h.
void fillprinthooks();

} // namespace bm
