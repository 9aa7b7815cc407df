#pragma once

namespace bm {

// The hooks the print work fills: the print queue's loading at start-up and its commands in the main
// window's Print menu, the invoice set-up and the jobs the invoice window's label commands queue.
// The print windows and the invoice window's print commands fill theirs in ui/printwindowhooks.h.
void fillprinthooks();

} // namespace bm
