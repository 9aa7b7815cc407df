#pragma once

#include "platform/grid.h"

#include <QString>
#include <QStringList>

#include <array>
#include <optional>
#include <vector>

namespace bm {

// The poster's value lists: the rows whose value is a fixed choice (duration, gallery picture,
// counter style, listing type, insurance, escrow, region, country, ship-to area, and the gift icon
// of older listings). A list is laid over the grid; the seller picks one entry; the list's result
// is one text, the entry and its code joined by "|" ("Canada|2"), which is written into the row's
// columns 1 and 2. The entries and codes are data (listing/data/valuelists.tsv).
enum class PosterList { Duration, Gallery, Counter, AuctionType, Insurance, Escrow, Region, Country, ShipTo, GiftIcon };

// By the name the poster's edit table uses ("duration", "gallery", ...).
std::optional<PosterList> posterlistnamed(const QString& name);

struct PosterListEntry {
    QString text;
    QString result;             // what choosing it answers
    bool choosesPicture = false; // "Select Gallery Image": the answer is the picture chooser's
};

// What a list is filled from: read anew each time a list opens.
struct PosterListContext {
    QString auctiontype;
    QString postsite;              // the poster's site ("UK" or "")
    QString ebayserver;            // the eBay site of the refresh ("", "CA", "UK", "AU")
    int postselectedserver = 0;    // 1: listings go to that site
    std::array<QString, 4> images; // column 1 of the Image rows 13 to 16
    QString current;               // column 1 of the edited row
};

struct PosterListChoice {
    std::vector<PosterListEntry> entries;
    int selected = 0; // the entry selected when the list opens
};

// The entries of a list in the order shown, each with its result, and the entry that opens
// selected: the first whose text equals the row's value exactly, else the first (the gallery list
// always opens on its first).
PosterListChoice posterlist(PosterList list, const PosterListContext& context);
// The region list of a site: the selected eBay site's ("UK", "CA", "AU") while listings go to it,
// else the US list.
QString regionlistname(const QString& ebayserver, int postselectedserver);
// A named list of the data, in order (tests read the codes through it).
std::vector<std::pair<QString, QString>> valuelistentries(const QString& name);
// The entries' texts alone, in order.
QStringList valuelisttexts(const QString& name);

// Writes a list's result into the row as the poster does: the text before the first "|" into
// column 1 and the rest into column 2; the listing type's code without blanks around it; the
// duration as the entry without blanks around it and, in column 2, its part before the first blank
// ("7 Days" gives 7, "GTC " gives GTC); an empty gallery result empties both columns.
void applylistresult(Grid& grid, int row, PosterList list, const QString& result);

} // namespace bm
