#pragma once

#include <QString>
#include <QStringList>
#include <QStringView>

#include <cstdint>
#include <functional>
#include <optional>

namespace bm {

class Grid;

// The candidates of second-chance offers: for each selected record of an auction that ended with a
// winner or with its reserve not met, the bidders eBay's bid history lets the seller make an offer
// to, once per item, with the stock the seller has of the item and how many of it run now.

// The candidate grid's column keys.
namespace offercol {
inline constexpr QStringView Description = u"Description";
inline constexpr QStringView WinningBid = u"Winning Bid";
inline constexpr QStringView UserID = u"UserID";
inline constexpr QStringView Rating = u"Rating";
inline constexpr QStringView Bid = u"Bid";
inline constexpr QStringView Item = u"Item#";
inline constexpr QStringView In = u"In";
inline constexpr QStringView Up = u"Up";
} // namespace offercol

// A header row of ten columns (the last two without key or content), widths and alignments set.
void initializeoffersgrid(Grid& offers);
// True when no row of the grid has the user ID (letter case ignored) together with the item.
bool notaddedalready(const Grid& offers, const QString& userid, const QString& item);

// The seller's stock of the item of that title: the inventory's "Qty In" of every record of the
// title added up (each sum rounded to a whole number, halves to even), or of the first record alone
// when `ignoreauctiontype` is 1. 0 for an empty title; nothing when the total leaves 32 bits.
std::optional<std::int32_t> qtyin(const QString& description);
// How many of the item run now in "Current & Recent" (`current`): the "Qty" of each running record
// of the title, a "Qty" of 0 or none counting 1; "" when it cannot be counted or the sum leaves 32 bits.
QString qtyup(const Grid& current, const QString& description);
// "Current & Recent" as the offers use it: the shown folder when it is shown, else the work copy.
Grid& currentandrecent();
bool currentandrecentshown();

// One item's bid history read into the grid. Unread: the page did not come, was not whole, or
// held no bid table that could be read; the candidates added before the fault stay.
enum class BidHistoryRead { Read, Unread };
BidHistoryRead parseunderbidders(Grid& offers, const QString& item, const QString& description, const Grid& current,
                                 const std::function<void(const QString&)>& say);

// The retrieval over the selected records of the shown folder. Its outcome: the candidates listed,
// the items whose history could not be read, and whether it ran at all (signed in, not stopped).
struct UnderbidderRun {
    bool signedin = false;
    bool stopped = false;
    QStringList unread;   // item numbers
};
UnderbidderRun downloadunderbidders(Grid& offers, const std::function<void(const QString&)>& say);
// What the status line of the window says after a retrieval.
QString underbiddersummary(const Grid& offers, const UnderbidderRun& run);

} // namespace bm
