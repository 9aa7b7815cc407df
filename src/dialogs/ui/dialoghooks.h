#pragma once

namespace bm {

// Fills the hooks through which the core opens the status folder editor and order dialog.
void filldialoghooks();

} // namespace bm
