#pragma once

#include "platform/grid.h"

#include <QString>

#include <optional>

namespace bm {

// What an edit of a poster row does, by the row's label (listing/data/posteredits.tsv): what starting
// it does (open the cell's editor, flip a check box, lay a value list over the row, open a chooser or
// dialog) and what ending a typed edit does with the text.
struct PosterEditor {
    enum class Kind {
        None,             // the row cannot be edited (headers, "Item Specifics", rows without a label)
        Typed,            // the cell takes typing
        Title,            // typing, at most 55 characters, their count in the status bar
        Check,            // the check box flips
        List,             // a value list opens (`list` names it)
        Description,      // the description editor, or typing while the program has none
        Category,         // the category selector, or a typed category number
        PicUrl,           // the picture-address choice cycles
        Template,         // the template file chooser
        Image,            // the picture chooser, or a typed picture name
        StoreCategory,    // the store-category list
        ReturnPolicy,     // the return-policy dialog
        AdvancedShipping, // the advanced-shipping dialog
        SalesTax,         // the sales-tax state list
    };
    enum class After {
        None,
        Vendor,    // the listing's inventory vendor follows the text
        Catalogue, // the listing's inventory stock number follows the text
        Title,
        SubTitle,
        LotSize,
        HostUrl,
        Price,
        Shipping, // a price; a charge above 0 replaces the advanced shipping
        Quantity,
        UnitCost,
        Stock,
        Insurance,
        Percent,
        Category, // the typed category number is the row's code
        Image,
        PicUrl,
        Gallery,
    };
    Kind kind = Kind::None;
    QString list;
    After after = After::None;
};

PosterEditor postereditor(const QString& label);

// The title rows' editor takes at most this many characters (a longer title already held is kept).
inline constexpr int kTitleLimit = 55;

// Blanks trimmed at both ends, then every CR LF pair removed and every no-break space made a blank
// (nothing is trimmed after those two steps). The result is also written back into `text`.
QString cleantext(QString& text);

// The PIC URL row's next choice: an empty row and "Use Image1 Pix" give "Riroved Ide"; "Riroved Ide"
// and an address typed give "Use Image1 Pix".
QString nextpicurl(const QString& current);

// How a typed number is written back into its row.
enum class TypedNumber {
    Money,        // "#######.00": 0 is ".00"
    MoneyOrEmpty, // the same, but 0 empties the row
    Quantity,     // a whole number, rounded; 0 empties the row
    Percent,      // "##.000": 7.25 is "7.250", 0 is ".000"
    LotSize,      // below 2 empties the row; otherwise the number in its shortest form
};
// The row text of a typed number: the text cleaned, thousands separators allowed in an amount and
// every "$" dropped from it (typedAmountText: "$1,250.50" is 1250.50, "$ 5" and "$$5" are 5.00; a
// "$" in any other number refuses it), "%" after a percentage. Empty text counts as 0; "$" alone is
// no amount. None when the text is not such a number, is negative, or is beyond what the row can
// hold: the row then keeps its value.
std::optional<QString> typednumbertext(const QString& typed, TypedNumber form);

// What the end of a typed edit did.
struct AfterEditOutcome {
    // A message for the seller: the text was no number of the row's kind and the row was put back
    // ("Invalid Amount"), or the picture host lacks its scheme ("Invalid Host URL").
    QString message;
    QString title;
};
// The end of a typed edit of `row` (its label in column 0 decides): the typed text now in column 1 is
// cleaned and brought into the row's form, and the rows that follow from it are changed. `before` is
// column 1 as the editor opened on it: an edit that changed nothing formats nothing and says nothing,
// and a number that is not one puts it back. `vendor` and `stock` are the listing's inventory link.
AfterEditOutcome aftereditrow(Grid& grid, int row, const QString& before, QString& vendor, QString& stock);

// Writes a chooser's answer into a row: the text before its first "|" into column 1, the rest into
// column 2 (an answer without "|" empties column 2, an empty answer both). `atLastBar` splits at the
// last "|" instead, for answers whose text is a name of the seller's own (which may hold a bar) and
// whose code is a number (which never does).
void splitintorow(Grid& grid, int row, const QString& answer, bool atLastBar = false);
void emptyrow(Grid& grid, int row);

} // namespace bm
