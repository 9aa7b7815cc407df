#pragma once

namespace bm {

// The hooks the print work fills: the print queue's, the address-book queue's and the custom label's
// loading at start-up.
void fillprinthooks();

} // namespace bm
