#pragma once

#include "core/windowgeometry.h"
#include "listing/categoryfile.h"
#include "listing/posterprefs.h"
#include "platform/grid.h"

#include <QByteArray>
#include <QSet>
#include <QString>

#include <optional>
#include <vector>

namespace bm {

// What the category selector works with apart from its window: the category file of the site, the
// check of a chosen node, the text a choice hands back, the favourites and the window's place.
//
// A choice (`CategoryChoice`) is the category's path of names joined by "\", "|" and its number:
// "Antiques\Silver\Flatware|10496"; the poster shows the part before the "|" and sends the number.

// \Post\Config\ebaycats.dat, or ebaycats_UK.dat while listings go to the UK site (`postsite` "UK").
QString categoryfilepath(const QString& postsite);
// \Post\Data\ebayfavs.dat: the favourites, a table file without a key row.
QString favoritesfilepath();
// \Post\Config\CatSelector.cfg: the window's top, left, height and width in twips, then four empty lines.
QString catselectorconfigpath();

// Every Parent of the table, letter case folded: a node named in one is no leaf.
QSet<QString> foldedparentkeys(const CategoryTable& table);
// Why a node cannot be chosen: "This isn't a Category, just a Header" (its key has no number),
// "This isn't a Leaf Category" (an entry names it as its parent, letter case ignored); empty when it
// can be.
QString categoryproblem(const QString& nodeKey, const QSet<QString>& foldedParents);
// The choice of a table entry: its path, "|" and its number.
QString categorychoice(const CategoryTable& table, int entry);

// ---- favourites: a grid of two columns, the path shown in column 0, the number in column 1 ----
void initfavoritesgrid(Grid& favorites);
// Loads the favourites file when it exists (its first two columns). Throws TableFileError when it
// cannot be read, is no table file or is larger than any list of favourites; the list is then empty.
inline constexpr qint64 kMaxFavoritesFileBytes = qint64(4) << 20;
void loadfavorites(Grid& favorites, const QString& path);
// Adds the entry unless a favourite has its number already, keeping the list in ascending order of
// the paths (letter case counting: "Zip" before "apple"); false when it was there already or is a
// header.
bool addfavorite(Grid& favorites, const CategoryTable& table, int entry);
// Removes the rows given (any order).
void removefavorites(Grid& favorites, const std::vector<int>& rows);
// A favourite's choice: its path, "|" and its number.
QString favoritechoice(const Grid& favorites, int row);

// ---- the window's place ----
// Lines 1 to 4: top, left, height, width; a line missing, not a number or not above 0 leaves that
// measure to the window.
WindowPlace parsecatselectorconfig(const QByteArray& bytes);
QByteArray catselectorconfigbytes(const WindowGeometry& place);

} // namespace bm
