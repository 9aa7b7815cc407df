#pragma once

#include "core/failure.h"
#include "listing/listingtypes.h"
#include "platform/grid.h"

#include <QString>
#include <QStringList>

#include <optional>

namespace bm {

// The per-type defaults: each listing type has a defaults file of the listing file's form
// (\Post\Config\post_store_defaults.cfg, post_regular_defaults.cfg, post_fixed_defaults.cfg), which
// a new listing of the type starts from and the seller may overwrite with the listing on screen.

// Writes the built-in defaults of the type into the grid: only the cells the type's defaults name;
// every other cell keeps what the grid holds (listing/data/postdefaults.tsv).
void writebuiltindefaults(Grid& grid, const ListingType& type);
// For Store, Regular and Fixed Price in this order, a missing defaults file is made from the
// built-in values written into the grid (which is not emptied between them) and saved. Throws
// TableFileError when one cannot be written.
void createpostdefaults(Grid& grid);
void createpostdefaults();

// Shows and hides the rows of a listing type (a row shown takes the normal height unless the
// seller hides it by its own label; "kept" rows are left alone), writes the store rows' labels
// again for a store item, and hides rows 19, 51 and 54.
void showrowsfortype(Grid& grid, const QString& auctiontype, const QStringList& hidden);

// Loads the defaults of `auctiontype` into the poster (when its file exists) and shows the rows of
// the type; "<type> Auction Defaults Loaded" in the status bar either way. A failure shows "Error
// Loading Post Defaults" and answers false; a damaged defaults file is then kept aside, so that the
// next opening of the poster makes it anew from the built-in values.
bool loadpostdefaults();
// Saves the poster's listing as the defaults of `auctiontype` (a store item's Buy It Now price
// emptied first), after the toolbar's "Save Current Settings as <type> Auction Default Settings ?".
// A failure answers "Error Saving Post Defaults".
std::optional<Failure> savePostDefaults();

} // namespace bm
