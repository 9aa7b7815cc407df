#pragma once

#include <QString>

namespace bm {

// The Quick Print menu: labels printed at once, without the print queue, on whichever printer is
// current (the Priority Mail label chooses its own).

// "&Sheet of Return Address Labels": a whole 5167 or 5160 sheet of the seller's own address, from
// the top-left label to the last.
void printreturnaddresssheet();
// "&Avery Label": one label of the current Avery sheet for a typed address, at the position the
// seller picks on the sheet's picture.
void quickaverylabel();
// "&Priority Mail Label": one Priority Mail label for a typed address (the box starts with `preset`).
void quickprioritylabel(const QString& preset);

} // namespace bm
