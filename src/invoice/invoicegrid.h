#pragma once

#include "platform/grid.h"
#include "platform/twips.h"

#include <QByteArray>
#include <QString>
#include <QStringView>

#include <array>
#include <optional>
#include <vector>

namespace bm {

// The invoice window's item grid `invoicegrid`: one sale record per row, row 0 the key row, item
// rows from row 1. Every cell is reached by its column key; only Qty, Item #, Description,
// Current Bid and SubTotal are shown, the other columns carry the rest of each record so that it can
// be written back whole.

// The column after the 56 record columns: the folder (NodeKey) a row was copied from.
inline constexpr QStringView kFromGridKey = u"FromGrid";

struct ItemGridColumn {
    QStringView key;
    Twips width;       // 0 hides the column
    ColAlign align;    // General: the grid's own
};
// ItemGridKeys: the 57 columns in grid order with their default widths and alignments.
const std::vector<ItemGridColumn>& ItemGridKeys();

// The four widths the seller's resizes keep, in the order of Invoice_Colwidths.cfg. "Item #" is not
// kept: it is 1100 again at every set-up.
inline constexpr std::array<QStringView, 4> kSavedWidthKeys = {u"Qty", u"Description", u"Current Bid", u"SubTotal"};

QString invoicecolwidthspath(); // apppath + /Config/Invoice_Colwidths.cfg

// The whole set-up: 7 rows (the key row and six free rows), 57 keyed columns, no fixed column, then
// the headers, the widths (defaults, then the saved ones) and the alignments.
void initializeinvoicegrid(Grid& grid);
void setinvoicegridcolumnheaders(Grid& grid);
void setinvoicegridcolumnwidths(Grid& grid);
void setinvoicegridcolumnalignments(Grid& grid);
// The saved widths, read into the four columns. A file that does not hold four whole numbers of
// twips is kept aside as damaged; the widths read before its first bad value stay.
void loadinvoicegridcolwidths(Grid& grid);
// Writes the four widths; a failed write leaves the old file (nothing is reported).
void saveinvoicegridcolwidths(const Grid& grid);
// The widths in the file, as far as they can be read: at most four, each a whole number of twips
// from 0 to 20000 on a line of its own (blanks around it allowed). `complete` is false when the file
// holds fewer than four or a line that is no such number.
struct SavedColumnWidths {
    std::vector<Twips> widths;
    bool complete = false;
};
SavedColumnWidths parseinvoicecolwidths(const QByteArray& bytes);
QByteArray invoicecolwidthsbytes(const std::array<Twips, 4>& widths);

// The width of the first four columns (by position: Qty, Item #, Description, Current Bid), which
// the totals grid's label column takes. Above 6200 twips the five visible columns go back to their
// defaults (and are saved) first, so the totals never stand off the window.
Twips invoicegridwidth(Grid& grid);

} // namespace bm
