#pragma once

#include "platform/grid.h"

#include <QString>

namespace bm {

// Whether a buyer still has records in "Congratulations Sent": the opener of invoices loads a copy of
// that folder (\Data\Congratulations_Sent.dat) when it opens invoices from "Current & Recent" or
// "Paid via PayPal", and empties the copy for any other folder, so that nobody counts as
// congratulated there. The invoice window asks it for an invoice without a number.

Grid& checkcongratsgrid();
// Loads the copy; without the file (or with one that cannot be read) the copy stays as it was.
void loadcongratssent();
void emptycongratsgrid();
// True when the copy holds a record of the user ID (trimmed; whole cell, letter case ignored). An
// empty user ID is nobody's.
bool wascongratulated(const QString& userid);

} // namespace bm
