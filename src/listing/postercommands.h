#pragma once

#include "core/commandtable.h"
#include "core/failure.h"

#include <QString>

#include <optional>

namespace bm {

// The poster's commands: its toolbar's buttons and menu entries run through a command table of
// their own (the poster is a window of its own, not part of the main window's menus), so the busy
// rules hold for them as for the main window's. The window fills it (listing/ui/postertoolbar.h).
CommandTable& postercommands();

// The toolbar as built: the captions and tooltips of its data, every button enabled.
void initpostertoolbar();
// "SaveDefaults", "PostAuction", "Inventory", "ScheduledPost" and "Dupe" enabled exactly while a
// listing type is chosen; "CreateAuction" always.
void enablepostertoolbar();
// Whether the listing in the poster may be replaced by another: false while a listing of a chosen
// type was never saved (the "Inventory" button enabled and still offering to add it).
bool checkadd();

// The "Inventory" button. It adds the listing to the inventory (or updates the inventory item it
// came from); a saved listing is opened again from the inventory.
void setinventorybuttonuntied();
void setinventorybuttontied();
// The "Inventory" button: the poster's listing added to the inventory or written over its item
// (inventory/inventoryposter.h, through its hook); what the seller must be told instead is answered.
std::optional<Failure> Inventory_Click();

} // namespace bm
