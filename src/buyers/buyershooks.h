#pragma once

namespace bm {

// The hooks the buyer files fill: what the record refresh asks of the address book, the buyer notes
// and the card records (buyers.addressmagic … buyers.applycreditcard). The buyers' windows fill the
// group's others in ui/buyerwindowhooks.h.
void fillbuyershooks();

} // namespace bm
