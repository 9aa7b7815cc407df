#pragma once

#include "core/failure.h"

#include <QString>

#include <exception>

namespace bm {

// Whether a damaged file named by the error is renamed aside before the message: for a file that
// the program itself would write anew (a defaults file), so that what the seller may still recover
// from it is not replaced.
enum class KeepDamaged { No, Aside };

// The listing editor's failure: "Error #", the number, " | " and the description, warning icon, the
// operation's title. A table file that cannot be read or written gives the number the program has
// always shown for it (53 not found, 62 damaged, 75 no access); any other failure 5.
Failure listingFailure(const std::exception& error, const QString& title, KeepDamaged keep);
// The same shown at once, for the callers that have no command to hand it to yet.
void showlistingerror(const std::exception& error, const QString& title, KeepDamaged keep);

} // namespace bm
