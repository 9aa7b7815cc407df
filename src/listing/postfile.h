#pragma once

#include "platform/grid.h"
#include "platform/tablefile.h"

#include <QString>

namespace bm {

// A saved listing, the `PostFile`: the whole listing record (every cell, the labels included, and
// the check states of column 1) as one table file \Post\Data\<safe title>__<type code>.dat. The
// per-type defaults files have the same form. Files of earlier versions carry old labels on rows
// 51 to 54 and 65, and may have fewer rows; loading brings them to the current record.

// A title as a listing keeps it: a CR LF pair is removed, and every other control character (a
// tab, a lone CR or LF) becomes a blank, so no title carries one into a page or a file name.
QString cleanlistingtitle(const QString& title);
// "<safe title>__<code>.dat": the title trimmed and made safe (every character a file name cannot
// hold, a blank and a control character become "_"), two underscores, the type code ("0", "7",
// "9" unchanged; anything else made safe the same way).
QString postfilename(const QString& title, const QString& code);
// The listing file under \Post\Data, found whatever the letter case of its name on disk (so that
// "Blue Vase" finds the file an earlier save named "blue vase"); the name itself when none exists.
QString postfilepath(const QString& title, const QString& code);
// The file of the listing the grid holds: its title (row 0) and its type code (row 23, column 2).
QString postfilepath(const Grid& grid);

// The most a listing file can hold: a file beyond it is not a listing and is refused as damaged
// before it is read.
inline constexpr qint64 kMaxListingFileBytes = qint64(32) << 20;
inline constexpr int kMaxListingRows = 4096;
inline constexpr int kMaxListingCols = 64;

// The table of a listing file as it is on disk. Throws TableFileError: Unreadable, or Damaged for
// anything that is not a whole table file or is larger than any listing.
TableData readlistingtable(const QString& path);
// The correction written back at once: an older file's row 65 "Other" becomes "Immediate Payment
// Req" with an unticked box. True when it was made. The table has at least 66 rows and 3 columns.
bool correctimmediatepayment(Grid& table);
// The rest of the migration on a loaded table: rows 51, 53, 54 lose their old labels and check
// boxes, row 52's "Buyer Pays Shipping" becomes "Return Policy" and loses its check box, the table
// gets 82 rows and 3 columns, and every label and header text is written anew (the spacer rows keep
// what the file holds). A table of fewer than 66 rows is first extended to 82.
void migratelisting(Grid& table);
// Makes the table at least 66 rows and 3 columns, so every row the migration reads exists.
void extendlistingtable(Grid& table);

// Loads a listing file (or a defaults file) into the grid and brings it to the current record:
// values and check states replace the grid's; row heights and formats stay, apart from rows 50, 51,
// 53 and 54, which are hidden, and rows 34 and 52, which become 400 twips high. Then `postvendorid`
// and `poststockid` take rows 75 and 76 and the item-specifics file of the category is chosen.
// Throws TableFileError when the file cannot be read or is damaged, and then leaves the grid as it
// was: a caller that loads listings one after another skips the one that failed, rather than going
// on with the previous listing's values.
void loadpostfile(Grid& grid, const QString& path);
void loadpostfile(const QString& path);
// loadpostfile in its two steps, for a caller that looks at a listing before it loads it and so
// reads the file once: the file read into `table` and brought to the current record (the
// immediate-payment correction written back to the file), throwing as loadpostfile does; then the
// grid filled from that table, with the global state loadpostfile sets.
void readPostFile(Grid& table, const QString& path);
void fillPostGrid(Grid& grid, const Grid& table);
// The listing file's record brought to the current record as loadpostfile brings it, in memory only:
// nothing is written back and no global changes, for readers that only report the listing (the
// poster's listing and its vendor stay as they are). Throws like loadpostfile.
void readpostrecord(Grid& table, const QString& path);
// Saves the grid whole (cells, labels and check states) atomically; throws TableFileError.
void savepostfile(const Grid& grid, const QString& path);

} // namespace bm
