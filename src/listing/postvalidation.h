#pragma once

#include "core/failure.h"

#include "platform/grid.h"
#include "platform/textvalues.h"

#include <QString>

#include <optional>

namespace bm {

// The number of a listing cell: the number its text starts with by the cell rule (blanks before it,
// a "$", thousands separators between groups of three: "$1,250.50" is 1250.50, as the row editor
// reads it); 0 when it starts with none, so "GTC" and "" are 0. Exact, as written.
DecimalNumber postnumber(const QString& text);

// The first reason the listing in the grid cannot be added or posted, checked in a fixed order
// (title, PayPal address, description, duration, quantity, prices, category, the least starting
// price of a multi-quantity auction); empty when it passes every check.
std::optional<QString> listingproblem(const Grid& grid, const QString& auctiontype);
// Checks the listing in the poster: its first problem as the seller is told it ("Post Error",
// warning icon), nothing when it passes.
std::optional<Failure> posterProblem();

} // namespace bm
