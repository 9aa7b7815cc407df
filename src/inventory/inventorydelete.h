#pragma once

#include "core/failure.h"
#include "platform/grid.h"

#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

namespace bm {

// Removing inventory items with their listing files.

// The listing file a record's deletion removes, by its own type: "Regular" and "Dutch" "__0.dat",
// "Store" "__7.dat", "Fixed Price" "__9.dat"; none for any other type (or an empty title).
std::optional<QString> deletedlistingpath(const QString& item, const QString& type);
// The listing files that go with the records `rows`: each row's own file, unless a record that
// stays names the same file (two records can share one: "Regular" and "Dutch", titles the
// safe-file-name rule joins). Each file once.
QStringList listingfilestodelete(const Grid& inventory, const std::vector<int>& rows);

// The main window's delete command while a posting node is selected (ui/inventorycommands.h asks
// "Delete Selected Items from Inventory ?" first, with the rows selected before it): the records
// `rows` leave the inventory, which is saved, and then their listing files go (a file that cannot be
// deleted is passed over). A failure answers "Error Deleting Inventory" (or the inventory's refusal
// to be saved over a file it did not read); then no record and no file is gone.
std::optional<Failure> deleteInventoryRows(std::vector<int> rows);

} // namespace bm
