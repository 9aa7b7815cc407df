#pragma once

namespace bm {

// The hooks the buyer files fill: what the record refresh and the invoice window ask of the address
// book, the buyer notes and the card records (buyers.*), the editors the record grid's pictures and
// the invoice window's card label open, the name search (letters.*), and the start-up's protection
// of card files written in the clear; and those of the letters: the default letters at start-up,
// the form-letter editor, sending a letter from the invoice window (and what its write-back tells
// them), and the e-mail set-up dialog (communication.emailsetupform).
void fillbuyershooks();

} // namespace bm
