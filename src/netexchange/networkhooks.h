#pragma once

namespace bm {

// Fills the archive group's network hooks: importnetworkdata, exportnetworkdata, networksetupform.
void fillnetworkhooks();

} // namespace bm
