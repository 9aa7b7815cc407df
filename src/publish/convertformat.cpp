/*
 * Converts a listing held in a grid to another selling format and works out the prices that go
 * with it. The record's own prices go into the grid first, then the format, duration and store
 * category. The two price cells are then read back, turned into the new format's pair by a rule
 * per format code, and written again. The caller gets that pair through `prices` and the inventory
 * type as the result.
 */
#include "publish/convertformat.h"

#include "core/helpers.h"
#include "inventory/inventorygrid.h"
#include "inventory/inventoryposter.h"
#include "inventory/massedit.h"
#include "listing/postertable.h"
#include "platform/dialogs.h"
#include "platform/money.h"
#include "platform/textvalues.h"
#include "publish/massedits.h"

namespace bm {
namespace {

bool positiveprice(const QString& text)
{
    return Cents::ofCell(text) > Cents(0);
}

// `price` times the factor, as money; "" when the product is beyond any amount.
QString timesfactor(Cents price, const QString& factor)
{
    const std::optional<DecimalNumber> number = leadingDecimal(factor, NumberRule::Cell);
    // A factor without a leading number goes on with a default Rate; only a failed conversion or
    // product gives "".
    const std::optional<Rate> rate = number ? Rate::fromDecimal(*number) : Rate();
    const std::optional<Cents> product = rate ? price.at(*rate) : std::nullopt;
    return product ? product->text() : QString();
}

// The price made from another one that must be wholly a number: "" when it is not, so that no
// listing takes a price it never had.
QString wholetimesfactor(const QString& price, const QString& factor)
{
    const std::optional<Cents> amount = Cents::ofMoneyText(price);
    return amount ? timesfactor(*amount, factor) : QString();
}

} // namespace

// A price already there wins over a computed one. With factor 1.5 and only a start of 10.00, code
// "9" gives 10.00 and 15.00, while code "7" gives a single price of 15.00.
ConvertedPrices convertedprices(const FormatConversion& to, const QString& start, const QString& binprice)
{
    if (to.code == QLatin1String("9"))
        return {start, binprice.isEmpty() ? timesfactor(Cents::ofCell(start), to.factor) : binprice};
    if (to.code == QLatin1String("7"))
        return {binprice.isEmpty() ? wholetimesfactor(start, to.factor) : binprice, QString()};
    return {start.isEmpty() ? wholetimesfactor(binprice, to.factor) : start, QString()};
}

QString convertlistingformat(Grid& listing, const FormatConversion& to, const QString& startprice,
                             const QString& binprice, ConvertedPrices& prices)
{
    using namespace postrow;
    const bool store = to.code == QLatin1String("7");
    // The record's prices are the item's own: they go into the listing before it is converted.
    if (positiveprice(startprice))
        listing.setTextMatrix(StartingBid, kValueCol, startprice);
    if (positiveprice(binprice))
        listing.setTextMatrix(BuyItNow, kValueCol, binprice);
    // Must follow the line that writes `binprice`: an empty cell here makes convertedprices take
    // the store price from the start price times the factor.
    if (store && positiveprice(startprice))
        listing.setTextMatrix(BuyItNow, kValueCol, QString());
    listing.setTextMatrix(AuctionType, kCodeCol, to.code);
    const qsizetype blank = to.duration.indexOf(QLatin1Char(' '));
    listing.setTextMatrix(Duration, kValueCol, to.duration);
    // The code is the text before the first blank, so "7 Days" gives "7".
    listing.setTextMatrix(Duration, kCodeCol, blank < 0 ? to.duration : to.duration.left(blank));
    if (store && to.storecategory != QLatin1String("UNCHANGED")) {
        const qsizetype bar = to.storecategory.indexOf(QLatin1Char('|'));
        listing.setTextMatrix(StoreCategory, kValueCol, bar < 0 ? to.storecategory : to.storecategory.left(bar));
        // "Books|12" gives the value "Books" and the code "12"; without a bar the old code is
        // cleared.
        listing.setTextMatrix(StoreCategory, kCodeCol, bar < 0 ? QString() : to.storecategory.mid(bar + 1));
    }
    prices = convertedprices(to, listing.TextMatrix(StartingBid, kValueCol).trimmed(),
                             listing.TextMatrix(BuyItNow, kValueCol).trimmed());
    listing.setTextMatrix(StartingBid, kValueCol, prices.start);
    listing.setTextMatrix(BuyItNow, kValueCol, prices.binprice);
    return inventorytypeoflisting(listing);
}

} // namespace bm
