#pragma once

#include "platform/grid.h"

#include <QColor>
#include <QString>

namespace bm {

// The marks of an inventory row, worked out from its cells whenever the row is painted (so a mark
// follows its cell at once and no procedure has to ask for them again): the background of the
// whole row by its pre-post number, a picture in the "Item" cell by its type, and the text colour
// of the "Category" cell that the seller chose for the category.

// The background of a row by its "PostNumber": none (invalid) when it is empty, light red when the
// number it starts with is -1 or less (a failed pre-post), light green otherwise (a pre-posted
// listing; a text that starts with no number counts 0).
QColor inventoryrowcolor(const QString& postnumber);
inline const QColor kPrepostFailedColor{255, 225, 225};
inline const QColor kPrepostedColor{225, 255, 225};

// The picture key of the "Item" cell by "Type": "stores", "fixed", "dutchs", or none ("").
QString inventorypicturekey(const QString& type);

// ---- the category colours: \Post\Config\category_color.cfg ----
// A table of two keyed columns, "Category" and "Color" (red + 256 x green + 65536 x blue), one row
// per category from row 1; a category is found by its whole text without regard to letter case.
Grid& invcolorgrid();
QString categorycolorfile();
// Sets the table up and reads its file; a file that cannot be read leaves the table empty (the
// colours are only a matter of looks) and is kept aside rather than lost to the next save.
void loadcategorycolors();
// The colour of a category; invalid when it has none.
QColor categorycolor(const QString& category);
// Records a colour for a category and saves the table: a blank category, an invalid colour and
// pure white change nothing (so a colour cannot be taken back to white); a known category takes
// the new colour. Answers whether it changed; throws TableFileError when the file cannot be written
// (the table keeps the colour for this run).
bool setcategorycolor(const QString& category, const QColor& color);
// The colour the seller chose for a category (ui/inventorycommands.h asks it): the rows in view show
// it at once; a failure to save ends silently.
void keepCategoryColor(const QString& category, const QColor& color);
// An empty table (before every test).
void resetcategorycolors();

} // namespace bm
