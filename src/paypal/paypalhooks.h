#pragma once

namespace bm {

// Fills the PayPal subsystem's hooks: the buyer's address from PayPal that the refresh's checkout
// reader and the invoice window ask for, and the start-up's finish of a stopped run's payments. The
// main window calls it when it fills its hooks.
void fillpaypalhooks();

} // namespace bm
