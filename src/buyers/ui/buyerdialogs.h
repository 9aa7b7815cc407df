#pragma once

#include <QString>

namespace bm {

// The seller's editors of a buyer's stored address, notes and card, opened from the record grid's
// pictures ("AI", "UNI", "CCI") and the invoice window's card label. Each shows what the buyer files
// hold, stores what the seller applies through the magic operations and sets the flag ("AR", "UNR",
// "CCR") on the buyer's rows of the shown folder. A value that could not be read is never edited
// (the seller was told): what he typed would replace what is there.

// The address of the buyer of row `row` of the shown folder, in the multi-line window centred as it
// will stand on a label. Apply stores the text (an empty one erases the stored address).
void editaddress(int row);
// The notes of the buyer of row `row`; written only when changed.
void editusernotes(int row);
// The card of a buyer in "Credit Card Info"; written only when a field changed (a card number
// emptied erases the card whole). dialogcancelled is true afterwards once the window was shown.
void editcreditcard(const QString& userid);

} // namespace bm
