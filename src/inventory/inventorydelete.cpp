/*
 * Takes records out of the inventory and then removes the listing files that no remaining record
 * needs. The file paths are worked out while the rows are still in the grid, the shortened
 * inventory is committed as a transaction, and only then are files deleted. A failure up to the
 * commit comes back to the caller as a Failure; trouble after it is not reported.
 */
#include "inventory/inventorydelete.h"

#include "core/helpers.h"
#include "core/storetransaction.h"
#include "inventory/inventoryfiles.h"
#include "inventory/inventorygrid.h"
#include "listing/listingerrors.h"
#include "listing/postfile.h"
#include "platform/tablefile.h"

#include <QFile>
#include <QFileInfo>
#include <QSet>

namespace bm {

// The type picks the code that postfilepath builds the name from. The match is exact, and a title
// of blanks alone counts as empty.
std::optional<QString> deletedlistingpath(const QString& item, const QString& type)
{
    QString code;
    if (type == QLatin1String("Regular") || type == QLatin1String("Dutch"))
        code = QStringLiteral("0");
    else if (type == QLatin1String("Store"))
        code = QStringLiteral("7");
    else if (type == QLatin1String("Fixed Price"))
        code = QStringLiteral("9");
    if (code.isEmpty() || trimBlanks(item).isEmpty())
        return std::nullopt;
    return postfilepath(item, code);
}

QStringList listingfilestodelete(const Grid& inventory, const std::vector<int>& rows)
{
    const QSet<int> leaving(rows.begin(), rows.end());
    // Names of the records that stay, built by the same function as the names compared below. If
    // "Lamp" as "Regular" leaves while "Lamp" as "Dutch" stays, both give one name and the file is
    // spared.
    QSet<QString> kept;
    for (int row = 1; row < inventory.Rows(); ++row) {
        if (!leaving.contains(row))
            kept.insert(inventorylistingname(invcell(inventory, row, invcol::Item), invcell(inventory, row, invcol::Type)));
    }
    QStringList files;
    QSet<QString> named;
    for (const int row : rows) {
        const QString item = invcell(inventory, row, invcol::Item);
        const QString type = invcell(inventory, row, invcol::Type);
        const std::optional<QString> path = deletedlistingpath(item, type);
        const QString name = inventorylistingname(item, type);
        if (!path || kept.contains(name) || named.contains(name))
            continue;
        named.insert(name);
        files << *path;
    }
    return files;
}

std::optional<Failure> deleteInventoryRows(std::vector<int> rows)
{
    Grid& grid = inventorygrid();
    if (std::optional<Failure> refused = inventorySaveRefusal())
        return refused;
    // Drops the heading row and numbers past the end: in a grid of 5 rows only 1 to 4 remain.
    std::erase_if(rows, [&](int row) { return row < 1 || row >= grid.Rows(); });
    QStringList files;
    try {
        // Must come before removeRows, since the row numbers no longer point at the same records
        // afterwards.
        files = listingfilestodelete(grid, rows);
        // The records leave the saved inventory before their listings leave the disk: a save that
        // fails puts every row back and deletes nothing.
        RecordStoreTransaction change(QStringLiteral("deleting inventory items"));
        // The grid is enlisted before its rows go, so that the transaction can bring them back.
        change.enlist(grid, inventorydatafile());
        grid.removeRows(rows);
        change.commit();
        grid.markUnchangedFrom(inventorydatafile());
    } catch (const std::exception& e) {
        return listingFailure(e, QStringLiteral("Error Deleting Inventory"), KeepDamaged::No);
    }
    // This swallows its own errors, so a layout that cannot be written does not turn a finished
    // delete into a failure.
    saveinventorylayout();
    // Write permission is added first because Windows does not delete a read-only file.
    for (const QString& path : files) {
        // A file another program holds, or one already gone, is passed over.
        if (QFileInfo::exists(path))
            QFile::setPermissions(path, QFile::permissions(path) | QFileDevice::WriteOwner);
        QFile::remove(path);
    }
    return std::nullopt;
}

} // namespace bm
