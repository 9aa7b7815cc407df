#pragma once

namespace bm {

// Fills the PayPal subsystem's hooks: its windows (the payment processor, the PayPal preferences,
// the unprocessed payments window's unload) and the buyer's address from PayPal that the refresh's
// checkout reader and the invoice window ask for. The main window calls it when it fills its hooks.
void fillpaypalhooks();

} // namespace bm
