#pragma once

#include <QString>
#include <QStringList>

namespace bm {

// The outside label program runs beside this one in a window of its own; the program hands it a
// package by bringing that window to the front and typing its keys into it. Both go through the
// desktop's window tool xdotool, started with an argument list (never a shell line). Nothing is
// typed unless that window is then the focused one: keys typed into another window would act there.

// Brings the window titled `title` (exactly, else one whose title begins with it) to the front.
// True only when that window is then focused; false, with the reason in *why, otherwise.
bool activatelabelwindow(const QString& title, QString* why);

// Types the keys (xdotool key names, such as "ctrl+Down" or "Return") into the focused window
// without waiting for them to be handled. False, with the reason, when the tool could not run.
bool typeintofocusedwindow(const QStringList& keys, QString* why);

// Tests: the window tool to start instead of xdotool ("" puts xdotool back).
void setwindowtoolfortests(const QString& program);

} // namespace bm
