#pragma once

namespace bm {

// The poster's toolbar commands that open a window or end in another subsystem's windows (the
// toolbar's state is the work's: listing/postercommands.h).

// Registers every command of the poster's toolbar in its command table (again after a reset of the
// table).
void registerpostercommands();
// The seller chooses the type of a new listing in the type selector, which opens on the current
// type; unless cancelled, `auctiontype` becomes the choice, its defaults are loaded, the toolbar
// follows and the grid's cursor goes to the title. False when cancelled: the "Inventory" button
// then still tells the listing's tie to its inventory item as before.
bool selectauctiontype();
// "Create Auction": a new listing, unless the open one was never saved. A cancelled type selector
// leaves the listing shown tied to its inventory item.
void CreateAuction_Click();
// "Duplicate": the listing shown becomes a new one of the same content, tied to no inventory item,
// with the cursor on its title (unless the open one was never saved).
void Dupe_Click();
// "Save Defaults": "Save Current Settings as <type> Auction Default Settings ?", then the poster's
// listing saved as its type's defaults (postdefaults.h), its failure shown.
void savepostdefaults();

} // namespace bm
