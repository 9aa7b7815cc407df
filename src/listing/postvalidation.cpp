#include "listing/postvalidation.h"

#include "listing/listingglobals.h"
#include "listing/postertable.h"

namespace bm {

namespace postvalidation_detail {

DecimalNumber numberOf(const Grid& grid, int row, int col)
{
    return postnumber(grid.TextMatrix(row, col));
}

DecimalNumber numberFrom(const char* text)
{
    return postnumber(QString::fromLatin1(text));
}

// The money rows a listing may not hold a negative amount in.
const int kPriceRows[] = {postrow::StartingBid,   postrow::ReservePrice,       postrow::BuyItNow,
                          postrow::ShippingFirst, postrow::ShippingAdditional, postrow::InsurancePerItem};

} // namespace postvalidation_detail

namespace pvd = postvalidation_detail;

DecimalNumber postnumber(const QString& text)
{
    // The rule the row editor reads a typed amount with and the conversions read the prices with:
    // a listing from a file or the inventory that holds "$5" or "1,250.50" is checked as the amount
    // it shows.
    return leadingDecimal(text, NumberRule::Cell).value_or(DecimalNumber{});
}

std::optional<QString> listingproblem(const Grid& grid, const QString& auctiontype)
{
    const DecimalNumber zero;
    const auto value = [&grid](int row) { return grid.TextMatrix(row, kValueCol); };
    // A title of blanks (a typed no-break space turns into one) names no listing: its file would be
    // "__<code>.dat", one for every such title.
    if (value(postrow::Title).trimmed().isEmpty())
        return QStringLiteral("Title Missing !");
    if (postchecked(grid, postrow::PayPal) && !value(postrow::PayPalEmail).contains(QLatin1Char('@')))
        return QStringLiteral("PayPal Email Address Missing !");
    if (value(postrow::Description).isEmpty())
        return QStringLiteral("Description Missing !");
    const QString duration = grid.TextMatrix(postrow::Duration, kCodeCol);
    if (pvd::numberOf(grid, postrow::Duration, kCodeCol).isZero() && duration.trimmed() != QLatin1String("GTC"))
        return QStringLiteral("Duration Not Set !");
    const DecimalNumber quantity = pvd::numberOf(grid, postrow::Quantity, kValueCol);
    if (quantity.isZero())
        return QStringLiteral("Quantity Missing !");
    if (comparenumbers(quantity, pvd::numberFrom("1")) < 0)
        return QStringLiteral("Quantity for Sale must be 1 or more !");
    for (const int row : pvd::kPriceRows) {
        if (comparenumbers(pvd::numberOf(grid, row, kValueCol), zero) < 0)
            return grid.TextMatrix(row, kLabelCol) + QStringLiteral(" Cannot be Negative !");
    }
    const DecimalNumber start = pvd::numberOf(grid, postrow::StartingBid, kValueCol);
    const DecimalNumber buyItNow = pvd::numberOf(grid, postrow::BuyItNow, kValueCol);
    const bool regular = auctiontype == QLatin1String("Regular");
    const bool fixedPrice = auctiontype == QLatin1String("Fixed Price");
    if (start.isZero() && !fixedPrice)
        return QStringLiteral("Starting Bid Missing !");
    if (regular && comparenumbers(buyItNow, zero) > 0 && comparenumbers(start, buyItNow) > 0)
        return QStringLiteral("Buy it Now Price Less than Starting Bid!");
    if (fixedPrice && buyItNow.isZero())
        return QStringLiteral("Buy it Now Price Missing !");
    if (pvd::numberOf(grid, postrow::Category, kCodeCol).isZero())
        return QStringLiteral("Category Missing !");
    if (regular && comparenumbers(quantity, pvd::numberFrom("1")) > 0
        && comparenumbers(start, pvd::numberFrom("0.99")) < 0)
        return QStringLiteral("Minimum Starting Price for Dutch Auctions is 99 cents !");
    return std::nullopt;
}

std::optional<Failure> posterProblem()
{
    std::optional<QString> problem;
    try {
        problem = listingproblem(postgrid(), listingg().auctiontype);
    } catch (const std::exception&) {
        problem = QStringLiteral("Unknown Error !");
    }
    if (!problem)
        return std::nullopt;
    return Failure::inMessageBox(*problem, QStringLiteral("Post Error"), MsgIcon::Exclamation);
}

} // namespace bm
