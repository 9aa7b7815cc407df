#pragma once

namespace bm {

// The hook PayPal's windows fill for the work below them: a buyer's address from PayPal asked by the
// web refresh (a checkout read), whose stopped sign-in is shown here, once per look-up.
void fillPayPalWindowHooks();

} // namespace bm
