#pragma once

namespace bm {

// Fills the archive group's network hooks: importnetworkdata, exportnetworkdata, networksetupform and
// the start-up's finishnetworkexport.
void fillnetworkhooks();

} // namespace bm
