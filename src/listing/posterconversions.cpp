/*
 * Converts the poster's listing from one type to another. convertPoster guards the step: it
 * refuses a listing already of the target type, asks for confirmation, and then lets
 * convertlisting rewrite the grid before it updates the shared listing state and the status bar.
 * convertlisting itself changes nothing but the grid it is given and asks no question.
 */
#include "listing/posterconversions.h"

#include "core/settings.h"
#include "listing/listingglobals.h"
#include "listing/postermodel.h"
#include "listing/postertable.h"
#include "platform/money.h"

namespace bm {

namespace posterconversions_detail {

// What each conversion says and writes besides the prices.
struct Conversion {
    const char* type;    // the `auctiontype` text of the target
    const char* already; // "This is already a ..."
    const char* question;
    const char* title;
    const char* duration; // row 2, column 1; column 2 is its part before the blank
    const char* done;     // the status bar afterwards
};

const Conversion kConversions[] = {
    {"Store", "This is already a Store Item", "Convert this item to a Store Item?", "Confirm Convert to Store",
     "30 Days", "Converted to Store Item"},
    {"Regular", "This is already a Regular Auction", "Convert this item to a Regular Auction Item?",
     "Confirm Convert to Regular Auction", "7 Days", "Converted to Regular Auction"},
    {"Fixed Price", "This is already a Fixed Price Item", "Convert this item to a Fixed Price Item?",
     "Confirm Convert to Fixed Price", "7 Days", "Converted to Fixed Price Item"},
};

const Conversion& conversionTo(const QString& type)
{
    for (const Conversion& c : kConversions) {
        if (type == QLatin1String(c.type))
            return c;
    }
    // A text that matches no entry gets the Regular entry, so the caller has messages and a
    // duration in every case.
    return kConversions[1];
}

void showRow(Grid& grid, int row, bool shown, const QStringList& hidden)
{
    if (shown)
        showposterrow(grid, row, hidden);
    else
        hideposterrow(grid, row);
}

} // namespace posterconversions_detail

namespace pcv = posterconversions_detail;

std::optional<Failure> convertPoster(const QString& type, const ConversionConfirm& confirm)
{
    const ListingType target = *listingtypeoftext(type);
    const pcv::Conversion& conversion = pcv::conversionTo(type);
    Grid& grid = postgrid();
    // A grid without the poster's full set of rows is left alone, and no question is asked about
    // it.
    if (grid.Rows() < kPosterRows)
        return std::nullopt;
    // An empty code is no regular auction here: a listing without one can become one.
    if (grid.TextMatrix(postrow::AuctionType, kCodeCol) == target.code)
        return Failure::inMessageBox(QString::fromLatin1(conversion.already), QStringLiteral("Oooops"), MsgIcon::Information);
    if (!confirm(QString::fromLatin1(conversion.question), QString::fromLatin1(conversion.title)))
        return std::nullopt;
    convertlisting(grid, target, settings().convertusebin == 1, readhiddenrowlabels().value_or(QStringList()));
    ListingGlobals& lg = listingg();
    lg.auctiontype = target.text;
    // What was pre-posted is not this listing any more.
    lg.prepostsessionid.clear();
    postermodel().setStatusText(QString::fromLatin1(conversion.done));
    return std::nullopt;
}

void convertlisting(Grid& grid, const ListingType& target, bool usebin, const QStringList& hidden)
{
    // Both prices are read before any cell is written, since either may be carried into the
    // other's row.
    Cents start = Cents::ofCell(grid.TextMatrix(postrow::StartingBid, kValueCol));
    Cents buyItNow = Cents::ofCell(grid.TextMatrix(postrow::BuyItNow, kValueCol));
    const bool store = target.text == QLatin1String("Store");
    const bool fixed = target.text == QLatin1String("Fixed Price");
    if (store) {
        // With a starting bid of 5.00 and a Buy It Now price of 20.00, the store price becomes
        // 20.00 with usebin and stays 5.00 without it; the Buy It Now cell is emptied either way.
        if (buyItNow > Cents(0) && usebin)
            start = buyItNow;
    } else if (fixed) {
        // A bid of 9.99 with no Buy It Now price sells at 9.99; a Buy It Now price already there
        // wins and the bid is dropped.
        if (buyItNow == Cents(0))
            buyItNow = start;
    } else if (start == Cents(0)) {
        // The price moves rather than being copied: no bid and a Buy It Now price of 15.00 give a
        // bid of 15.00 and a Buy It Now price of 0.
        start = buyItNow;
        buyItNow = Cents(0);
    }
    const QString duration = QString::fromLatin1(pcv::conversionTo(target.text).duration);
    grid.setTextMatrix(postrow::AuctionType, kValueCol, target.caption);
    grid.setTextMatrix(postrow::AuctionType, kCodeCol, target.code);
    grid.setTextMatrix(postrow::Duration, kValueCol, duration);
    grid.setTextMatrix(postrow::Duration, kCodeCol, duration.left(duration.indexOf(QLatin1Char(' '))));
    grid.setTextMatrix(postrow::StartingBid, kValueCol, fixed ? QString() : start.text());
    grid.setTextMatrix(postrow::BuyItNow, kValueCol, store ? QString() : buyItNow.text());
    pcv::showRow(grid, postrow::StartingBid, !fixed, hidden);
    pcv::showRow(grid, postrow::BuyItNow, !store, hidden);
    // The reserve row shows for a regular auction only.
    pcv::showRow(grid, postrow::ReservePrice, !store && !fixed, hidden);
}

} // namespace bm
