#pragma once

#include "core/failure.h"

#include <QString>

#include <cstdint>
#include <optional>

namespace bm {

// The first invoice number of all, asked in the input window ("Enter Starting Invoice #", one above
// the highest number in use proposed; a number at or below it refused in a box and asked again),
// after the box of `toldFirst` when there is one: the question a command hands to a run that may
// issue the first number (StartingNumberAsker).
std::optional<std::int32_t> askStartingInvoiceNumber(std::int64_t highest, const std::optional<Failure>& toldFirst);

// The next invoice number as a window's command takes it (getnextinvoicenumber): the first asked in
// the window, and why none was given shown; empty then, or when the seller cancelled.
QString takeInvoiceNumber();

} // namespace bm
