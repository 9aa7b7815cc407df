#pragma once

#include "core/failure.h"

#include <QByteArray>
#include <QHash>
#include <QSet>
#include <QString>
#include <QStringList>

#include <functional>
#include <vector>

namespace bm {

class Grid;

// The inventory report: the selected inventory items as an HTML table (\Post\Inventory.htm) and a
// CSV file (\Post\Inventory.csv), one column per chosen field. A value comes from the item's
// inventory row or from its saved listing.

QString inventorypagepath();
QString inventorycsvpath();

// The 37 fields the report knows, in the chooser's order.
const QStringList& inventoryreportfields();

struct InventoryReportInput {
    const Grid* inventory = nullptr; // the inventory grid, columns by key
    std::vector<int> rows;           // the selected rows, in the grid's order
    QStringList fields;              // the columns in order (a name the report does not know is an empty column)
    bool stripReturns = false;       // CR LF pairs removed from the two description fields
    int fontSize = 2;
    // Loads the listing of an inventory row into `listing` (the 82 listing rows); false when the item
    // has no listing file. Throws TableFileError when the file cannot be read.
    std::function<bool(const QString& item, const QString& type, Grid& listing)> loadlisting;
    // Told after each row, with the number of rows done.
    std::function<void(int done)> progress;
};

struct InventoryReportOutput {
    QByteArray page;                  // UTF-8, every line ended by CR LF, well-formed markup
    std::vector<QStringList> csvRows; // the field names, then one row per selected item
    QStringList unreadable;           // listing files that could not be read (their items left empty)
};

InventoryReportOutput buildinventoryreport(const InventoryReportInput& input);

// The listings of the inventory items as the report reads them: an item's file
// (\Post\Data\<safe title>__<code>.dat, found whatever the letter case of its name on disk, as
// inventorylistingpath finds it) read as the poster would load it, nothing written and the poster's
// own listing left alone. The folder is listed once, when this is made: a report of thousands of
// items would otherwise list it again for every item whose name is not spelt as on disk.
class InventoryListings
{
public:
    InventoryListings();
    // False when the item has no listing file; throws TableFileError when it cannot be read.
    bool load(const QString& item, const QString& type, Grid& listing) const;

private:
    QString m_folder;
    QSet<QString> m_names;               // the folder's entries as spelt
    QHash<QString, QString> m_byFolded;  // case-folded name -> the first entry, in name order
};

// The report of the inventory grid's selected rows, inside a BusyScope with the progress bar.
// Nothing written while the inventory is not shown or no row is selected. Unreadable listings and
// unwritable files are answered in `told`, in that order, for the window to show before it opens
// the page (inventorypagepath), when the page was written now.
enum class InventoryReportWritten {
    Nothing,
    WithoutPage, // the page could not be written: the old one is not opened
    WithPage,
};
InventoryReportWritten writeinventoryreport(const QStringList& fields, bool stripReturns, std::vector<Failure>& told);

} // namespace bm
