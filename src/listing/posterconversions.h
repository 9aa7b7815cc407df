#pragma once

#include "core/failure.h"
#include "listing/listingtypes.h"
#include "platform/grid.h"

#include <QStringList>

#include <functional>
#include <optional>

namespace bm {

// The poster's conversions of a listing into another listing type (the "Duplicate" button's menu).
// Only the rows a type needs change: the prices (the Buy It Now price becomes a store item's price
// when `usebin`, a regular auction without a starting bid starts at the Buy It Now price, a
// fixed-price item without a Buy It Now price sells at the starting bid), the duration of the new type,
// the type's code and caption in row 23, and which price rows show (a row listed in `hidden`, the
// seller's hidden rows, stays hidden). The reserve price keeps its value; every other row keeps its
// content and height.
void convertlisting(Grid& grid, const ListingType& target, bool usebin, const QStringList& hidden);

// The poster's conversion to `type` ("Store", "Regular", "Fixed Price"), the menu entries'
// (ui/postertoolbar.cpp): "This is already a ..." (title "Oooops") handed back when the listing is
// of the type already, otherwise the conversion after `confirm` (question, title) answers yes; then
// the poster's type follows and the status bar says "Converted to ...".
using ConversionConfirm = std::function<bool(const QString& question, const QString& title)>;
std::optional<Failure> convertPoster(const QString& type, const ConversionConfirm& confirm);

} // namespace bm
