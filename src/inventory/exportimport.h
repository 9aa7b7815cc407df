#pragma once

#include "platform/grid.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <optional>
#include <stdexcept>
#include <vector>

namespace bm {

class ZipArchive;

// Inventory items moved out to an export file and back in, in this or another copy of the program.
// An export file is \Post\Export\<name>.dat: a standard zip archive holding each exported item's
// listing file under its own file name and the item table "_invexport.dat", a table file of the
// sixteen inventory columns (row 0 the keys). Items that are exported leave the inventory and
// \Post\Data; items that are imported leave the export file, which goes when its last item does.

// One export takes at most this many items (a file may grow past it through repeated exports).
inline constexpr int kMaxExportItems = 500;

QString exportfolder();
// The export file of a typed name: trimmed, the safe-file-name rule, one final ".dat" in any letter
// case cut, then ".dat". None when nothing is left before the ".dat".
std::optional<QString> exportfilename(const QString& typed);
// The export file list: every file of \Post\Export sorted by name, each shown without its last four
// characters (a name of four characters or fewer is shown whole).
struct ExportFileEntry {
    QString shown;
    QString fileName;
};
std::vector<ExportFileEntry> listexportfiles();
// The export file the list shows under a typed name, compared without regard to letter case as it is
// typed or as the safe-file-name rule makes it: a listed name always means its own file, even one
// whose name the typed rule would not give (a file "Stock.DAT" typed as "stock", or "old.dat.dat" listed as "old.dat").
// None when no listed name is typed.
std::optional<QString> listedexportfile(const QString& typed);

// The item table: 16 text columns keyed by their header texts, all hidden but "Item" 4000 twips and
// "Category", "Vendor", "Misc A", "Misc B" and "Catalogue #" 1000 twips each; header row only.
void initializeiogrid(Grid& grid);
// Keys from the header row after a table of an earlier version got its missing columns: 13 columns
// get "Start Price" and "BIN Price", then 15 columns get "LF"; then the set-up's types and widths.
void upgradeitemtable(Grid& grid);
// The item table of an opened export file into `grid` (Damaged when it has none or it is no table).
void readitemtable(const ZipArchive& archive, Grid& grid);

// A refusal or failure of an export or import, with the sentence and title the seller is shown.
class ExportImportError : public std::runtime_error
{
public:
    ExportImportError(const QString& title, const QString& message);
    const QString& title() const { return m_title; }
    const QString& message() const { return m_message; }

private:
    QString m_title;
    QString m_message;
};

// The same item: "Item" equal without regard to letter case, "Type" exactly.
bool sameinventoryitem(const QString& item1, const QString& type1, const QString& item2, const QString& type2);

// Moves the inventory rows `rows` into the export file `path` (created when missing, else its items
// kept and an item it holds already overwritten in its row): the rows' values into its item table
// ("Up" empty), their listing files into the archive; then the rows leave the inventory (one store
// transaction) and their listing files \Post\Data. A row whose listing file is missing or unreadable
// stays in the inventory, unselected. `progress` hears the count after each item. Refused with
// nothing changed (ExportImportError) when two items would share one listing file or archive member,
// or the export file is damaged; refused too when no row has a listing file that can be read (no
// file is written; the message says why). Answers the number of items moved.
int exportinventoryitems(Grid& inventory, const std::vector<int>& rows, const QString& path,
                         const std::function<void(int)>& progress);

// An item as the export file's item table names it.
struct ExportItem {
    QString item;
    QString type;
};
// Moves the items `items` of the export file `path` (found in its item table as the same item; one
// no longer there is passed over) into the inventory: each written over the inventory item that is
// the same item or appended, moved to the first data row and selected; its listing file written
// into \Post\Data and its member removed; prices of an old file's row filled from its listing. The
// listing files and the inventory are saved in one store transaction (after a kill at any moment
// every item has its old listing and record or its new ones), then the export file is stored
// without them, or deleted when no item is left. Refused with nothing changed when two items would share one listing file, or
// the file is damaged. Answers the number of items moved.
int importinventoryitems(Grid& inventory, const QString& path, const std::vector<ExportItem>& items,
                         const std::function<void(int)>& progress);

// Fills an imported row's empty "Start Price" and "BIN Price" from its listing ("Starting Bid" and
// "Buy it Now Price") when the first data row of the inventory is that item; any failure leaves them.
void fixoldimports(Grid& inventory, const QString& item, const QString& listingpath);

} // namespace bm
