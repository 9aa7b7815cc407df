#pragma once

#include "platform/printer.h"

#include <QByteArray>
#include <QString>

#include <stdexcept>
#include <vector>

namespace bm {

// The label sheets as data: each sheet's paper, label size, grid of labels, first origin and pitch,
// read from resources/labelsheets.txt (built into the program), where every length carries its unit.
// Lengths become whole twips once, here, so every later sum is exact.

struct TwipsPoint {
    Twips x;
    Twips y;
    bool operator==(const TwipsPoint&) const = default;
};

// How an address is laid out on a label of the sheet.
enum class LabelLayout {
    Centred, // the lines centred in the label
    ShipTo,  // centred, or with the seller's return address a "Ship to: " block at the right
    Parcel   // logo and return address at the top left, a "Ship to: " block below them
};

struct LabelSheet {
    QString code;   // "5160"
    QString type;   // the name the seller chooses it by, "5160 - 30 Per Sheet 2-5/8 * 1"
    PaperSize page;
    PaperSize label;
    int across = 0;
    int down = 0;
    TwipsPoint origin; // the top-left label's corner, from the paper's corner
    TwipsPoint pitch;  // from one label's corner to the next one's
    QString fontname;
    Twips fontsize;
    int lines = 0;     // the address lines a label holds in the sheet's own size
    LabelLayout layout = LabelLayout::Centred;

    int count() const { return across * down; }
};

// A table that does not read: what is wrong and on which line.
class LabelSheetError : public std::runtime_error
{
public:
    LabelSheetError(int line, const QString& what);
    int line() const { return m_line; }

private:
    int m_line;
};

// Reads a table in the form of resources/labelsheets.txt. Throws LabelSheetError for a length
// without its unit, a missing or unknown key, a number that is not one, two sheets of one type.
std::vector<LabelSheet> parselabelsheets(const QByteArray& text);

// The program's sheets, in the order the printer set-up offers them.
const std::vector<LabelSheet>& labelsheets();
// The sheet of that type text (exact), or none: "Priority Mail" and any other text are no sheet.
const LabelSheet* labelsheet(const QString& labeltype);
// The top-left corner of the label at `position` (1 the top-left label, then row by row), from the
// paper's corner.
TwipsPoint labelorigin(const LabelSheet& sheet, int position);

} // namespace bm
