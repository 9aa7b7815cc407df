#pragma once

namespace bm {

// The hooks printing fills: the print queue's loading at start-up and its commands in the main
// window's Print menu, the invoice set-up, and the invoice window's Print Invoice, its condensed
// sheet and the jobs its label commands queue.
void fillprinthooks();

} // namespace bm
