#pragma once

namespace bm {

// The hooks the buyer files fill: what the record refresh asks of the address book, the buyer notes
// and the card records (buyers.*), the default letters at start-up (letters.*) and the start-up's
// protection of card files written in the clear. The buyers' windows fill theirs in
// ui/buyerwindowhooks.h.
void fillbuyershooks();

} // namespace bm
