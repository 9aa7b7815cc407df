#pragma once

#include "core/failure.h"
#include "platform/printer.h"
#include "print/labelsheets.h"

#include <QString>

#include <optional>
#include <vector>

namespace bm {

// Address labels on Avery sheets fed through the printer. A label is placed by the sheet's geometry
// (labelsheets.h) at settings().labelposition, counted row by row from the top-left label, plus the
// print offsets; every label printed advances the position by one, so a part-used sheet can be fed
// again and filled from where it stopped. A position past the sheet's last label starts a new sheet
// first (a new page; none when nothing is drawn yet, so no blank sheet goes through). No routine here
// ends the document: its caller does, once (a Priority Mail label excepted, which is a document of
// its own).

// The text "Priority Mail": the seller's own label layout (customlabel.h), not a sheet.
extern const QString kPriorityMailLabel;

// One label for `address` (lines separated by CR LF, the name first) on a sheet of `labeltype`; a
// "Priority Mail" label goes to printcustomlabel and leaves the position. True when the label was
// drawn (a priority label: printed); false when it failed or was refused (a type that is no sheet, an
// address whose lines on the label hold nothing to see, a priority label whose layout was never
// saved), with what the seller must hear in `told` ("Print Label Error"; nothing for the layout never
// saved): the position stays, and a queued job stays queued.
bool printaverylabel(Printer& printer, const QString& labeltype, const QString& address, std::optional<Failure>& told);

// Whether a label of `sheet` shows anything of `address`: the lines it prints hold more than blanks
// and line breaks.
bool labelshowsaddress(const LabelSheet& sheet, const QString& address);
// Whether an address fits its label: in the sheet's type or smaller, down to the smallest, its lines
// whole or, where one is too wide even in the smallest type, wrapped at its blanks onto further lines.
enum class LabelFit {
    Fits,
    AddressTooLarge,      // this address: more lines than the label holds, or a word wider than a line
    ReturnAddressTooLarge // the seller's return address beside it: no label of the kind holds it
};
// Whether `address` fits a label of `labeltype`; when it does not, `told` says whose address no label
// holds and what can be done ("Print Label Error"). A run checks all its addresses with it before
// anything is printed (a return address too large for every label is told once: the run stops).
// Fits for a type that is no sheet (printing tells).
LabelFit averylabelfits(const Printer& printer, const QString& labeltype, const QString& address,
                        std::optional<Failure>& told);

// That `labeltype` is no Avery sheet, and where to choose one ("Print Label Error").
Failure noLabelSheet(const QString& labeltype);
// That a label's address has nothing to print ("Print Label Error").
Failure nothingToPrint();

// The seller's return address in "Small Fonts" 6 pt (smaller, or its long lines wrapped, where it
// would not fit), its lines starting at x and centred in `height` from `top`, each within `width`: the
// return block of a 5161 or 5162 label. Answers the width of its widest line.
Twips printreturnaddress(Printer& printer, Twips x, Twips top, Twips height, Twips width);

// A 5163 parcel label whose top-left corner (offsets included) is `origin`: the logo and return
// address in its top-left corner (when settings().labelreturnaddress is 1) and the address below
// them in 12 pt, smaller (or its long lines wrapped) where its lines would pass the label's edges.
void printspeciallabel(Printer& printer, TwipsPoint origin, Twips labelwidth, Twips labelheight, const QString& address);

} // namespace bm
