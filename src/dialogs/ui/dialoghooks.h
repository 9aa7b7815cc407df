#pragma once

namespace bm {

// Fills the hooks through which the work opens the shared small windows (a question, one line or a
// choice, the seller's address) and the status folder editor.
void filldialoghooks();

} // namespace bm
