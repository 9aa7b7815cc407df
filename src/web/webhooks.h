#pragma once

#include <QString>

namespace bm {

// Shorthands of the web engine for the main window: the progress bar and the status line are the
// window-state models, the rest goes through core's hooks().
void webProgress(int value);
void webProgressStart();                 // maximum 6, light green
void webStatus(const QString& text);     // browsertext
void webOpenVendorPage(const QString& path);
// Saves what must be saved, then ends the program.
void webEndProgram();

// Fills the web engine's own hooks (hooks().web); the main window calls it when it fills its hooks.
void fillwebhooks();

} // namespace bm
