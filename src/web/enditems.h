#pragma once

#include "core/failure.h"

#include <QString>

#include <vector>

namespace bm {

// Ending the selected items early on eBay, and cancelling the high bid on each selected item, as
// their menu commands (web/ui/webcommands.h) run them once the seller confirmed: both sign in (the
// general sign-in, then one of their own), send each item's requests, change the rows eBay
// accepted, save the shown folder and answer what the seller must be told: how many succeeded, or
// why they stopped (a folder that could not be saved: its failure, with the count after it; the
// Ended list End Selected Auctions could not save, with the folder saved, likewise).

// The records the commands work on: the selected ones in the order the grid reports them; none
// while the archive or inventory grid is shown or no record is selected.
std::vector<int> selectedAuctionRows();
std::vector<Failure> endAuctions(const std::vector<int>& rows);
bool endauctionsignin();
bool endauction(const QString& itemnumber);

// Nothing is done for a reason of blanks alone.
std::vector<Failure> cancelBids(const std::vector<int>& rows, const QString& reason);
bool cancelbidsignin();
bool cancelbid(const QString& itemnumber, const QString& buyerid, const QString& reason);

} // namespace bm
