#pragma once

#include "core/failure.h"
#include "platform/printer.h"

#include <QString>

#include <functional>
#include <optional>

namespace bm {

// The shipping worksheet: the selected records of the shown folder, sorted by buyer, in blocks of
// eight lines (item, the buyer's address from the address book, quantity and charges, shipping and
// payment, status, e-mail and user ID), seven blocks to a page under a centred title with the page
// number, and one line of totals at the foot of the last page. Every line of the address is printed:
// one too long for the address column is wrapped, and lines past the fifth (a sixth, the wrapped
// ones) stand on lines of their own before the block's last, which makes the block taller.

// The header of a page: the title, its " ( Page n)" replaced by this page's, centred, and a rule
// under it. Answers where the page's body begins.
Twips printworksheetheader(Printer& printer, QString& title, int page);

// The title the seller gives the worksheet, offered `offered` (the user ID, the folder and the day).
using WorksheetTitle = std::function<QString(const QString& offered)>;

// Whether the work area shows a folder with records selected: the worksheet has something to print.
bool worksheetHasSelection();
// The Print menu's "&Selected Items (WorkSheet)" once its command has asked (ui/worksheetcommand.h):
// takes the title from `asktitle` once the printer is chosen, sorts the selected range by "UserID"
// and prints. An empty money cell counts as 0; a cell that is no amount, or a printer that fails,
// abandons the document with the orientation and the grid's row order put back, and answers what the
// seller must hear ("Error Printing WorkSheet").
[[nodiscard]] std::optional<Failure> printselectedworksheet(const WorksheetTitle& asktitle);

} // namespace bm
