#pragma once

#include "core/commandtable.h"

#include <QString>

namespace bm {

// The poster's commands: its toolbar's buttons and menu entries run through a command table of
// their own (the poster is a window of its own, not part of the main window's menus), so the busy
// rules hold for them as for the main window's.
CommandTable& postercommands();
// Registers every command of the poster's toolbar (again after a reset of the table).
void registerpostercommands();

// The toolbar as built: the captions and tooltips of its data, every button enabled.
void initpostertoolbar();
// "SaveDefaults", "PostAuction", "Inventory", "ScheduledPost" and "Dupe" enabled exactly while a
// listing type is chosen; "CreateAuction" always.
void enablepostertoolbar();
// The seller chooses the type of a new listing in the type selector, which opens on the current
// type; unless cancelled, `auctiontype` becomes the choice, its defaults are loaded, the toolbar
// follows and the grid's cursor goes to the title. False when cancelled: the "Inventory" button
// then still tells the listing's tie to its inventory item as before.
bool selectauctiontype();
// Whether the listing in the poster may be replaced by another: false while a listing of a chosen
// type was never saved (the "Inventory" button enabled and still offering to add it).
bool checkadd();

// The "Inventory" button. It adds the listing to the inventory (or updates the inventory item it
// came from); a saved listing is opened again from the inventory.
void setinventorybuttonuntied();
void setinventorybuttontied();
void Inventory_Click();
// "Create Auction": a new listing, unless the open one was never saved. A cancelled type selector
// leaves the listing shown tied to its inventory item.
void CreateAuction_Click();
// "Duplicate": the listing shown becomes a new one of the same content, tied to no inventory item,
// with the cursor on its title (unless the open one was never saved).
void Dupe_Click();
// The file dialog "Choose Template File" on \Post\Templates: the chosen template's full path, ""
// when cancelled.
QString choosetemplatefile();

} // namespace bm
