#pragma once

#include "platform/printer.h"

#include <QString>

namespace bm {

// The shipping worksheet: the selected records of the shown folder, sorted by buyer, in blocks of
// eight lines (item, the buyer's address from the address book, quantity and charges, shipping and
// payment, status, e-mail and user ID), seven blocks to a page under a centred title with the page
// number, and one line of totals at the foot of the last page.

// The header of a page: the title, its " ( Page n)" replaced by this page's, centred, and a rule
// under it. Answers where the page's body begins.
Twips printworksheetheader(Printer& printer, QString& title, int page);

// The Print menu's "&Selected Items (WorkSheet)": asks, takes the title, sorts the selected range by
// "UserID" and prints. An empty money cell counts as 0; a cell that is no amount, or a printer that
// fails, abandons the document with the orientation and the grid's row order put back.
void printworksheet();

} // namespace bm
