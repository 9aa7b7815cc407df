#pragma once

#include "platform/grid.h"

#include <QString>

namespace bm {

// "Convert Auction Format": the saved listings of the selected inventory items turned into regular
// auctions, fixed-price items or store items. Each listing is saved under the file name of its new
// format (the old file stays beside it, as it does for any item until the item is deleted), and its
// record takes the new Type and prices. An item whose title already has a record of the target
// format (the item itself among them) is left as it is.

// The choices of the "Convert Auction Format" dialog.
struct FormatConversion {
    QString type;          // "Regular", "Fixed Price" or "Store"
    QString code;          // "0", "9", "7"
    QString duration;      // as listed: "7 Days", "GTC "
    QString factor;        // the price factor as typed: the number it starts with, 0 without one
    QString storecategory; // a store target's "name|number", or "UNCHANGED"
};

// The new prices of the converted listing, from its starting bid and Buy It Now price: the factor is
// applied only where the new format's price is made from the other price.
struct ConvertedPrices {
    QString start;
    QString binprice;
};
ConvertedPrices convertedprices(const FormatConversion& to, const QString& start, const QString& binprice);

// One listing converted, `startprice` and `binprice` being its record's prices; answers the record's
// new Type (regular with more than one for sale becomes "Dutch") and prices in `prices`.
QString convertlistingformat(Grid& listing, const FormatConversion& to, const QString& startprice,
                             const QString& binprice, ConvertedPrices& prices);


} // namespace bm
