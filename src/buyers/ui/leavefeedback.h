#pragma once

#include "buyers/feedbackleft.h"

namespace bm {

// The two commands: the selected rows of the shown folder, and the invoice window's items. Each
// asks the seller's choice (the "Feedback Selector") and yes first, then leaves the feedback and
// tells how it went.
void leavefeedbackselected();
void leavefeedbackfrominvoice();

} // namespace bm
