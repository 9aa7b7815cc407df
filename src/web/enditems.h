#pragma once

#include <QString>

namespace bm {

// Ending the selected items early on eBay, and cancelling the high bid on each selected item. Both
// confirm, sign in (the general sign-in, then one of their own), send each item's requests, change
// the rows eBay accepted, save the shown folder and report how many succeeded. They do nothing
// while the archive or inventory grid is shown or no record is selected.
void endselectedauctions();
bool endauctionsignin();
bool endauction(const QString& itemnumber);

void cancelselectedbids();
bool cancelbidsignin();
bool cancelbid(const QString& itemnumber, const QString& buyerid, const QString& reason);

} // namespace bm
