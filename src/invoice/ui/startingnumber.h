#pragma once

#include <cstdint>
#include <optional>

namespace bm {

// The first invoice number of all, asked in the input window ("Enter Starting Invoice #", one above
// the highest number in use proposed; a number at or below it refused in a box and asked again): the
// question a command hands to a run that may issue the first number (StartingNumberAsker).
std::optional<std::int32_t> askStartingInvoiceNumber(std::int64_t highest);

} // namespace bm
