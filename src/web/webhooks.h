#pragma once

#include <QString>

namespace bm {

// Shorthands of the web engine for its calls into the main window (through core's hooks()).
void webProgress(int value);
void webProgressStart();                 // maximum 6, light green
void webStatus(const QString& text);     // browsertext
void webOpenVendorPage(const QString& path);
// Saves what must be saved, then ends the program.
void webEndProgram();

// Fills the start-up hooks the web engine answers for (updateebayclock, applyinetsettings,
// loadebayvars), so that initprogram runs them; the main window calls it with its own hooks.
void fillwebhooks();

} // namespace bm
