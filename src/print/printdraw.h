#pragma once

#include "core/failure.h"
#include "platform/printer.h"

#include <QString>

#include <functional>
#include <optional>
#include <vector>

namespace bm {

// The drawing steps every printed layout shares.

// The print offsets as whole twips: down (v) and right (h).
struct PrintOffsets {
    Twips v;
    Twips h;
};
PrintOffsets printoffsets();

// The text with its top-left corner at (x, y); the position ends on the next line.
void drawtext(Printer& printer, Twips x, Twips y, const QString& text);
// The text centred on x (it starts half its width before x, halves rounded to the even twip).
void drawcentred(Printer& printer, Twips x, Twips y, const QString& text);
// The text ending at x.
void drawrightaligned(Printer& printer, Twips x, Twips y, const QString& text);
// The text as it fits into `width` in the printer's font: whole, or cut with an ellipsis ("" when
// not even the ellipsis fits).
QString elided(const Printer& printer, const QString& text, Twips width);
// The text at (x, y), cut with an ellipsis where it would pass `right`.
void drawclipped(Printer& printer, Twips x, Twips y, const QString& text, Twips right);
// The text broken into lines that each fit `width` in the printer's font, at its blanks (a comma
// stays at the end of its line); the blanks where it breaks are dropped. A word wider than a line
// alone is broken between its characters when `splitwords` is set; otherwise the answer is none, and
// *toolong (when given) holds that word. A text that fits is one line, as it stands.
std::optional<std::vector<QString>> wrappedLines(const Printer& printer, const QString& text, Twips width,
                                                 bool splitwords, QString* toolong = nullptr);
// The right edge of what a layout from the printable area may draw in.
Twips printableright(const Printer& printer);
// The height of "A" in the printer's font: a block's line step.
Twips lineheight(const Printer& printer);
// A colour as the settings keep it (red in the low byte, then green, blue) for the printer.
QRgb settingscolor(std::int32_t colorref);

// Runs a block of a printed layout: a failure inside it ends the block only and is added to `told`
// under the block's title ("Error #" number " | " text, the exclamation icon).
void printblock(const QString& title, std::vector<Failure>& told, const std::function<void()>& draw);

// Draws one document named `name` and sends it: a failure anywhere abandons it whole (KillDoc)
// and is handed to `failed` with its "Error #" number and description.
void senddocument(const QString& name, const std::function<void(Printer&)>& draw,
                  const std::function<void(int number, const QString& description)>& failed);

} // namespace bm
