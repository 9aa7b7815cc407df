#pragma once

#include <QString>

namespace bm {

// Makes the installed printer of that exact device name (letter case counts) the current one for
// everything printed after it; no such printer, an empty name too, leaves the current one.
void setprinter(const QString& devicename);

} // namespace bm
