#pragma once

#include "core/failure.h"
#include "platform/grid.h"
#include "platform/twips.h"

#include <QByteArray>
#include <QString>

#include <optional>
#include <vector>

namespace bm {

// The inventory's three files: the records in \Data\_inventory.dat (a table file of the grid whose
// row 0 holds the keys, in the grid's column order), and the grid's layout in two small text files,
// \Config\_inventory_set.cfg (key, width, alignment per column) and \Config\Inventory_Set.cfg (key,
// width and two empty lines per column; the column order the seller dragged). At start-up the first
// is applied, then the second, so the widths of the second win; later loads apply only the first.
// Files of earlier versions have 11, 13 or 15 columns and are brought up to date as they load.

QString inventorydatafile();
QString inventorysetfile();
QString inventorycolumnsfile();

// One column's entry in a layout file. A width or alignment that is not a number of its kind (a
// whole number of twips from 0 to 32767; an alignment code from 0 to 9) is left out.
struct InventoryColumnSetting {
    QString key;
    std::optional<Twips> width;
    std::optional<int> alignment;
};
// The most a layout file can be: anything larger is no layout of the inventory and is not read.
inline constexpr qint64 kMaxInventoryLayoutBytes = 1 << 20;
// _inventory_set.cfg: three lines per column (key, width, alignment code); a last incomplete entry
// is read as far as it goes.
std::vector<InventoryColumnSetting> parseinventoryset(const QByteArray& bytes);
QByteArray inventorysettext(const Grid& grid);
// Inventory_Set.cfg: four lines per column (key, width, two empty lines).
std::vector<InventoryColumnSetting> parseinventorycolumns(const QByteArray& bytes);
QByteArray inventorycolumnstext(const Grid& grid);
// Each entry's width and alignment to the column of its key; an entry whose key names no column is
// passed over.
void applyinventoryset(Grid& grid, const std::vector<InventoryColumnSetting>& entries);
// The columns of the entries' keys moved to the front in the entries' order (entries of no column
// passed over, a key met twice placed once), with their widths: a "Type" saved 0 wide comes back
// 1000 wide. At most as many entries as the grid has columns are read.
void applyinventorycolumns(Grid& grid, const std::vector<InventoryColumnSetting>& entries);
// The widths the start-up holds to after the seller's layout: "Start Price" below 50 twips 1000,
// "Up" below 50 twips 500; and "PostNumber" hidden always.
void applyinventoryminimumwidths(Grid& grid);

// Sets the grid up (columns, keys, widths, alignments), loads the inventory with both layouts and
// brings an earlier version's file up to date (11 columns: "Misc A" and "Misc B" added; 13 columns:
// "Start Price" and "BIN Price" added, and the seller offered to fill them from the listings). Runs
// once at start-up; any failure shows "Error Initializing Inventorygrid" and the start-up goes on.
void initinventorygrid();
// Writes \Data\_inventory.dat (atomically) and then \Config\_inventory_set.cfg. Writes nothing
// while row 0's first cell is empty, or while the inventory file could not be read (the grid holds
// none of its records: a save would empty it; the seller is told). Answers whether the data file is
// now the grid; a failure shows "Error Saving Inventory Grid".
bool saveinventorygrid();
// The same with the failure handed back in `told` instead of shown.
bool saveinventorygrid(std::optional<Failure>& told);
// Whether saves of the inventory are refused now (its file could not be read); the seller is told.
bool inventorysaverefused();
// The same refusal handed back instead of shown: nothing when saves may go on.
std::optional<Failure> inventorySaveRefusal();
// Writes \Config\_inventory_set.cfg alone (after the records went with a store transaction); a
// failure is passed over, the layout being written again at the next save.
void saveinventorylayout();
// Reads \Data\_inventory.dat into the grid (the file's rows, columns and column order), adds "LF"
// to a file of 15 columns, keys the columns and applies \Config\_inventory_set.cfg. A damaged file is
// kept aside, the seller is told ("Error Loading Inventory Data") and the inventory starts empty; a
// file that cannot be read at all leaves the grid without records and refusing every save until a
// later load succeeds. Answers whether the grid now holds the file (or there is none).
bool loadinventorygrid();
// Writes \Config\Inventory_Set.cfg from the grid; reports nothing.
void saveinventorycolumns();
// Applies \Config\Inventory_Set.cfg, then the minimum widths; reports nothing.
void loadinventorycolumns();
// Offers to fill "Start Price" and "BIN Price" of every record from its listing file ("Starting
// Bid" and "Buy it Now Price", unchanged), then saves the inventory. A listing that cannot be read
// keeps its record's prices empty.
void expandinventoryfields();

} // namespace bm
