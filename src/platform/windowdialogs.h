#pragma once

#include "platform/dialogs.h"

namespace bm {

// The host of the windows: Qt's message boxes, input boxes and choosers, and the program's own
// windows made modal, over whatever window is in front. The application puts it in place at its
// start (useWindowDialogs); the work reaches it through dialogs() only.
void useWindowDialogs();
DialogHost& windowDialogHost();

} // namespace bm
