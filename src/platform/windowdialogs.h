#pragma once

#include "platform/dialogs.h"

class QWidget;

namespace bm {

// The host of the windows: Qt's message boxes, input boxes and choosers, and the program's own
// windows made modal, over whatever window is in front. The application puts it in place at its
// start (useWindowDialogs); the work reaches it through dialogs() only.
void useWindowDialogs();
DialogHost& windowDialogHost();
// Shows a top-level window over the others and asks the window system to make it active. The
// prompts that come before the seller turns to another window belong to it, even those that come
// before the window system has made it active.
void bringToFront(QWidget& window);

} // namespace bm
