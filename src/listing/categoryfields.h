#pragma once

#include "platform/grid.h"
#include "platform/tablefile.h"

#include <QString>
#include <QStringList>

#include <memory>
#include <vector>

namespace bm {

// Item specifics: the values of the attributes eBay's sell form offers for a category, kept in
// the listing as one string (row 19, column 2) and sent with it when it is posted. What a category
// offers comes from the vendor's item-specifics files, one table file per category, named after a
// piece of the category path with "-" between its levels ("Cameras & Photo-Digital Cameras.dat").

// The folder of the site listings go to: \Post\Item Specifics, or its UK folder when `postsite` is
// "UK"; found whatever the letter case of its name on disk.
QString itemspecsfolder();
// The *.dat files of a folder (".DAT" too) in name order, letter case ignored as the desktop lists
// them; while a CaseFileBatch lives, the folder as the batch first listed it.
QStringList itemspecsfilenames(const QString& folder);
// The file among `fileNames` for a category path (levels joined by "\"): the one whose name without
// ".dat" occurs in the path with "-" for "\", letter case counting; of several, the longest name
// (the most particular category), of equally long ones the first. A file named ".dat" alone matches
// nothing. "" when none matches.
QString matchitemspecsfile(const QString& categoryPath, const QStringList& fileNames);
// Chooses `itemspecsfile` for the category of the listing in the grid (row 10). The listing's item
// specifics stay as they are when no file matches: the file may come later, and the posting leaves
// them out meanwhile (postableitemspecifics).
void finditemspecsfile(const Grid& grid);
void finditemspecsfile();
// What the posting sends as the listing's item specifics: its string, or "" when no item-specifics
// file of the site matches its category.
QString postableitemspecifics(const Grid& grid);
// Deletes three files of earlier versions from the US folder (read-only ones too); every failure
// is passed over.
void removeoldspecifics();

// ---- the string ----
// "&name=value&name=value": an entry per attribute whose value was chosen, then one per free text.
struct ItemSpecificsEntry {
    QString name;
    QString value;
    bool operator==(const ItemSpecificsEntry&) const = default;
};
inline constexpr int kMaxItemSpecificsEntries = 10;
QString joinitemspecifics(const std::vector<ItemSpecificsEntry>& entries);
// The first ten entries of a string (nothing when it holds no "&"); each entry is split at its first
// "=" (an entry without one has an empty value).
std::vector<ItemSpecificsEntry> splititemspecifics(const QString& text);
// A free text typed by the seller, as it goes into the string: "%", "&", "=" and "+" percent-encoded,
// so that it stays one value of the sell form (an "&" would start a field of its own, a "+" would
// arrive as a blank). A text without them is unchanged.
QString encodeitemspecificstext(const QString& text);
// The inverse: "%25", "%26", "%3D" and "%2B" (either letter case) back to their characters; any
// other text is unchanged.
QString decodeitemspecificstext(const QString& text);

// ---- the files ----
inline constexpr qint64 kMaxItemSpecificsFileBytes = qint64(4) << 20;
inline constexpr int kMaxItemSpecificsRows = 10000;
inline constexpr int kMaxItemSpecificsCols = 512;
// Reads an item-specifics file into a table. Throws TableFileError: Unreadable, or Damaged for a
// file that is not a table file, is larger than any, or names a field of the sell form with a
// character that would break the string ("&", "=", a blank or a control character), naming the row.
std::unique_ptr<Grid> readitemspecstable(const QString& path);
// The same checks on a table already read (`name` names it in the error).
std::unique_ptr<Grid> itemspecstablefromdata(TableData&& data, const QString& name);

} // namespace bm
