#pragma once

#include <QColor>
#include <QString>

namespace bm {

class Grid;
class GridDecoration;
class ImageList;

// The status colour table: five columns "Status", "Color", "Font", "Bold", "Italic" (the last three
// always empty), one row per coloured status, kept in \Config\Status_Color.cfg.
Grid& colorgrid();
// Sets up the table and reads its file; a file that cannot be read is deleted without a word and
// the table keeps its key row only.
void loadstatuscolors();
// Writes the table to its file; throws TableFileError when it cannot.
void savestatuscolors();
// The colour of a status (first row from row 1 whose "Status" matches the whole text, letter case
// ignored); invalid when it has none or its "Color" is not a whole number.
QColor statuscolor(const QString& status);
// Records the chosen colour of a status and saves the table: an empty or blank status, an invalid
// colour (the dialog was cancelled) and pure white change nothing. A status already in the table
// (letter case ignored) takes the text as given and the new colour. Answers whether it changed.
bool setstatuscolor(const QString& status, const QColor& color);

// The background of a flagged record ("Flags" holding "<").
inline const QColor kFlagColor{255, 230, 230};

// Registers the record decoration on a record grid's decoration, as three named rules:
// "indicators" (pictures of ImageList2 by key in UNI, Item #, AI, EI, CCI, Rating and UserID),
// "statuscolor" (the Status cell's text colour from the status colour table) and "flag" (the whole
// row pale red). Worked out at paint time from the row's cells, so a rule's look always follows
// the cells it reads.
void addRecordDecoration(GridDecoration& decoration, const ImageList& pictures);

// The key-row pictures of the four picture-only columns ("EI", "AI", "CCI", "UNI"), centred, their
// key text in the key row's background colour so that it does not show.
void setheadericons(Grid& grid, const ImageList& pictures, const QColor& keyRowBack);

// The picture key of a record's end state ("ES" with "RS"), empty for none.
QString endstatepicture(const QString& es, const QString& rs);
// The picture key of a feedback state ("3", "2", "1"), empty for none.
QString feedbackpicture(const QString& state);
// The picture key of the Item # cell: store, Dutch or second chance, empty for none.
QString itemkindpicture(const QString& store, const QString& dutch);

} // namespace bm
