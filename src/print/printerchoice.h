#pragma once

#include "core/failure.h"

#include <QString>

#include <optional>

namespace bm {

// Makes the installed printer of that exact device name (letter case counts) the current one for
// everything printed after it; no such printer, an empty name too, leaves the current one. When the
// printers could not be asked, `told` says so ("Error Setting Printer") and the current one stays.
void setprinter(const QString& devicename, std::optional<Failure>& told);
// The same, telling the seller itself: the form the fee reports still call.
void setprinter(const QString& devicename);

} // namespace bm
