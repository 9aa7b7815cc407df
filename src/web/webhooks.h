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

} // namespace bm
