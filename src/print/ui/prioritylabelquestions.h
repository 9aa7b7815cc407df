#pragma once

#include "print/uspslabel.h"

#include <QString>

namespace bm {

// The window's side of the postal service's label (uspslabel.h).

// Before a label is asked for: the seller's return address when there is none (its editor opens;
// false when it stays empty).
bool readyForPriorityLabel();
// The window's questions for a label asked for before for the same job and address, and, with the
// UPS label sheet set, "Be sure UPS Label Sheet is in Default Printer and Click OK" (Cancel: no
// label is made).
PriorityLabelAsker windowPriorityLabelAsker();
// Shows what came of a label, once: each failure told, then the page it leads to. Its number.
QString showPriorityLabel(const PriorityLabel& label);

} // namespace bm
