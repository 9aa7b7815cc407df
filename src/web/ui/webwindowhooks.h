#pragma once

namespace bm {

// The hooks the web engine's windows fill for the work below them: the eBay user ID and password
// that a refresh or a sign-in asks for, and eBay's image code at the sign-in.
void fillwebwindowhooks();

} // namespace bm
