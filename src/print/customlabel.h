#pragma once

#include "core/failure.h"
#include "platform/twips.h"
#include "print/averylabels.h"

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <optional>

namespace bm {

class Printer;

// The seller's own Priority Mail label: one page per label, a return-address block (the seller)
// and a destination block (the buyer), each in its own font at its own place, on a printer chosen
// for this label alone. Positions count from the paper's corner and take no print offsets.
struct CustomLabelLayout {
    QString printername;
    std::int16_t highquality = 0;
    std::int16_t landscape = 0;
    std::int16_t noreturnaddress = 0;
    QString returnfontname = QStringLiteral("Tahoma");
    std::int16_t returnfontsize = 8; // points
    std::int16_t returnbold = 0;
    std::int16_t returnitalic = 0;
    Twips returnleft = Twips(1080); // 0.75 in
    Twips returntop = Twips(1800);  // 1.25 in
    QString shiptofontname = QStringLiteral("Tahoma");
    std::int16_t shiptofontsize = 12;
    std::int16_t shiptobold = 1;
    std::int16_t shiptoitalic = 0;
    Twips shiptoleft = Twips(1800); // 1.25 in
    Twips shiptotop = Twips(3600);  // 2.5 in
    // False until the seller saved the layout once: labels are refused until then.
    bool layoutsaved = false;

    bool operator==(const CustomLabelLayout&) const = default;
};

// The layout in use: read at start-up, changed by the set-up window's Save Settings.
CustomLabelLayout& customlabellayout();
// \Config\customlabel.cfg
QString customlabelpath();

// customlabel.cfg: 17 lines, each ended by CR LF, in the file's own order; numbers as the program
// always wrote them (" .75 ", " 12 ", "-.5 "), flags as the numbers 0 and 1, texts as they stand.
// A numeric line is read by the number it starts with (0 when none; whole fields rounded, halves to
// even); a line the file lacks keeps its value in `defaults`.
CustomLabelLayout customlabeloftext(const QString& text, const CustomLabelLayout& defaults);
QByteArray customlabeltext(const CustomLabelLayout& layout);

// At start-up: the file, or the defaults with the current printer's name when there is none.
void loadcustomlabel();
// Writes the layout (atomically). What the seller must hear when the file could not be written
// ("Error Saving Custom Label Setup").
[[nodiscard]] std::optional<Failure> savecustomlabel();

// When the layout prints a return block and the seller's address is empty: that the seller must
// supply it ("Seller Address Not Present"). The commands ask for the address before they print.
std::optional<Failure> missingReturnAddress();

// One label to `address` (CR LF between its lines, the name first): refused, nothing said, while the
// layout was never saved (the windows offer the set-up first: printlabelorsetup); refused, with what
// the seller must hear in `told`, when the return block needs the seller's address and it is empty
// (missingReturnAddress), when the address has nothing to see (the return block alone is no label) or
// a block does not stand on the paper (a line wider than the room before the paper's printable edge is
// wrapped at its blanks onto the next; a word too wide, a last line past the printable foot, or a
// destination line that would print over a return-address line, is told), or when the printer failed.
// Ends its own document. True when it went out.
bool printcustomlabel(Printer& printer, const QString& address, std::optional<Failure>& told);

// Whether the label to `address` stands on the paper of the layout's printer; when it does not,
// `told` says so as printcustomlabel does. A run checks all its addresses with it before it prints
// any. Fits while the layout was never saved or the return block lacks the seller's address (printing
// tells).
LabelFit customLabelFits(const Printer& printer, const QString& address, std::optional<Failure>& told);

// The address the set-up window's test label goes to.
QString samplelabeladdress();

} // namespace bm
