#pragma once

#include "buyers/feedbackpages.h"

#include <QString>

namespace bm {

// The download of one page of feedback into the "Feedback Data" window and from there into every
// status folder and the feedback record files. Ends with webg().feedbackidle true whatever happens,
// and webg().feedbackproblem saying why when it does not end done (empty when it does).
enum class FeedbackDownload { Done, PageFailed, Failed };
FeedbackDownload downloadfeedback(FeedbackMode mode);
void downloadfeedbackreceived();
void downloadfeedbackleft();

// Shows a member's feedback page in the browser pane (the split view from the grid view).
void openfeedbackpage(const QString& userid);

} // namespace bm
