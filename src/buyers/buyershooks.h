#pragma once

namespace bm {

// The hooks the buyer files fill: what the record refresh and the invoice window ask of the address
// book, the buyer notes and the card records (buyers.*), the name search, the default letters at
// start-up and the package tracking (letters.*), the start-up's protection of card files written in
// the clear, and the address CSV and mailing list (communication.*). The buyers' windows fill theirs
// in ui/buyerwindowhooks.h.
void fillbuyershooks();

} // namespace bm
