#pragma once

namespace bm {

// Fills the archive group's network hook: the start-up's finishnetworkexport.
void fillnetworkhooks();

} // namespace bm
