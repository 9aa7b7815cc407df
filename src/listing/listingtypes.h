#pragma once

#include <QString>

#include <optional>
#include <vector>

namespace bm {

// A listing's type in its three forms, which always correspond: the text of `auctiontype` (and of
// the inventory's Type column), what row 23 shows, and the code kept in row 23's column 2 and at
// the end of a listing file's name; each type has its defaults file.
struct ListingType {
    QString text;         // "Regular", "Store", "Fixed Price"
    QString caption;      // row 23, column 1: "Auction Item", "Store Item", "Fixed Price Item"
    QString code;         // "0", "7", "9"
    QString defaultsFile; // under \Post\Config
};

// Store, Regular, Fixed Price: the order in which missing defaults files are made.
const std::vector<ListingType>& listingtypes();
// By `auctiontype` text (exactly); none for "" or anything else.
std::optional<ListingType> listingtypeoftext(const QString& text);
// By code; an empty code is taken as "0"; none for another code.
std::optional<ListingType> listingtypeofcode(const QString& code);
// The type a listing file's code stands for when it is opened: "7" store, "9" fixed price, any
// other code (an empty one too) regular.
const ListingType& listingtypeforopening(const QString& code);
// The defaults file of the type: the application folder and \Post\Config\<file>, found whatever
// the letter case of its name on disk.
QString defaultsfilepath(const ListingType& type);

} // namespace bm
