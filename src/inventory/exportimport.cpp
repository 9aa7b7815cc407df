#include "inventory/exportimport.h"

#include "core/casefile.h"
#include "core/globals.h"
#include "core/helpers.h"
#include "core/storetransaction.h"
#include "inventory/inventoryfiles.h"
#include "inventory/inventorygrid.h"
#include "listing/postertable.h"
#include "listing/postfile.h"
#include "platform/eventloop.h"
#include "platform/tablefile.h"
#include "platform/ziparchive.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>

#include <algorithm>
#include <optional>

namespace bm {

namespace exportimport_detail {

const QString kItemTableMember = QStringLiteral("_invexport.dat");

// The columns the item grid shows and their widths; every other column is hidden.
const std::pair<QStringView, int> kShownColumns[] = {
    {invcol::Item, 4000}, {invcol::Category, 1000}, {invcol::Vendor, 1000},
    {invcol::MiscA, 1000}, {invcol::MiscB, 1000},   {invcol::Catalogue, 1000},
};

void applyitemgridlayout(Grid& grid)
{
    for (int c = 0; c < grid.Cols(); ++c) {
        grid.setColDataType(c, ColDataType::Text);
        grid.setColWidth(c, Twips(0));
    }
    for (const auto& [key, width] : kShownColumns) {
        const int c = grid.colIndexOf(key);
        if (c >= 0)
            grid.setColWidth(c, Twips(width));
    }
}

// An item's listing file as the export file names its member, and as two items compare to find that
// they would share one: the name without regard to letter case.
QString listingkey(const Grid& grid, int row)
{
    return inventorylistingname(invcell(grid, row, invcol::Item), invcell(grid, row, invcol::Type));
}

bool hasitem(const Grid& grid, int row)
{
    return !trimBlanks(invcell(grid, row, invcol::Item)).isEmpty();
}

QString itemnamed(const Grid& grid, int row)
{
    return QStringLiteral("\"%1\" (%2)").arg(invcell(grid, row, invcol::Item), invcell(grid, row, invcol::Type));
}

[[noreturn]] void refuseclash(const QString& title, const Grid& first, int firstRow, const Grid& second, int secondRow,
                              const QString& outcome)
{
    throw ExportImportError(title, QStringLiteral("%1 and %2 would share one listing file, %3. %4")
                                       .arg(itemnamed(first, firstRow), itemnamed(second, secondRow),
                                            postfilename(invcell(first, firstRow, invcol::Item),
                                                         inventorytypecode(invcell(first, firstRow, invcol::Type))),
                                            outcome));
}

ZipArchive openarchive(const QString& path, const QString& title, const QString& outcome)
{
    try {
        // No member of an export file is larger than a listing.
        return ZipArchive(path, kMaxListingFileBytes);
    } catch (const ZipArchiveError& e) {
        throw ExportImportError(title, e.message() + QLatin1Char(' ') + outcome);
    }
}

// The target row of an item in a keyed grid: a row that is the same item, by the rule `same`.
int findrow(const Grid& grid, const QString& item, const std::function<bool(const QString&, const QString&)>& same)
{
    if (trimBlanks(item).isEmpty())
        return -1; // an item without a name is never taken for another one
    for (int row = 1; row < grid.Rows(); ++row) {
        if (same(invcell(grid, row, invcol::Item), invcell(grid, row, invcol::Type)))
            return row;
    }
    return -1;
}

// Writes the export file's row into the inventory by key; answers the inventory row written.
int transfertoinventorygrid(Grid& inventory, const Grid& table, int tableRow)
{
    const QString item = invcell(table, tableRow, invcol::Item);
    const QString type = invcell(table, tableRow, invcol::Type);
    // The same letter case first, so that an inventory holding both "Widget" and "WIDGET" keeps each.
    int target = findrow(inventory, item, [&](const QString& i, const QString& t) { return i == item && t == type; });
    if (target < 0)
        target = findrow(inventory, item, [&](const QString& i, const QString& t) {
            return sameinventoryitem(i, t, item, type);
        });
    if (target < 0) {
        inventory.setRows(inventory.Rows() + 1);
        target = inventory.Rows() - 1;
    }
    for (const QString& key : inventorycolumnkeys()) {
        const QString text = invcell(table, tableRow, key);
        if (key == invcol::Up)
            setinvcell(inventory, target, key, QString());
        else if ((key == invcol::StartPrice || key == invcol::BinPrice) && text.isEmpty())
            continue;
        else
            setinvcell(inventory, target, key, text);
    }
    inventory.moveRow(target, 1);
    inventory.setIsSelected(1, true);
    return 1;
}

// Writes an inventory row into the item table by key, over the same item or appended.
void transfertoiogrid(const Grid& inventory, int row, Grid& table)
{
    const QString item = invcell(inventory, row, invcol::Item);
    const QString type = invcell(inventory, row, invcol::Type);
    int target = findrow(table, item, [&](const QString& i, const QString& t) {
        return sameinventoryitem(i, t, item, type);
    });
    if (target < 0) {
        table.setRows(table.Rows() + 1);
        target = table.Rows() - 1;
    }
    for (const QString& key : inventorycolumnkeys())
        setinvcell(table, target, key, key == invcol::Up ? QString() : invcell(inventory, row, key));
}

} // namespace exportimport_detail

namespace eid = exportimport_detail;

ExportImportError::ExportImportError(const QString& title, const QString& message)
    : std::runtime_error(message.toStdString())
    , m_title(title)
    , m_message(message)
{
}

QString exportfolder()
{
    return g().apppath + QStringLiteral("/Post/Export");
}

std::optional<QString> exportfilename(const QString& typed)
{
    QString name = safefilename(trimBlanks(typed));
    if (name.endsWith(QLatin1String(".dat"), Qt::CaseInsensitive))
        name.chop(4);
    if (name.isEmpty())
        return std::nullopt;
    return name + QStringLiteral(".dat");
}

std::vector<ExportFileEntry> listexportfiles()
{
    std::vector<ExportFileEntry> entries;
    const QStringList files = QDir(exportfolder()).entryList(QDir::Files | QDir::Hidden, QDir::Name);
    for (const QString& file : files) {
        // A name too short to lose its extension is listed whole rather than shown empty.
        entries.push_back({file.size() > 4 ? file.chopped(4) : file, file});
    }
    return entries;
}

std::optional<QString> listedexportfile(const QString& typed)
{
    const QString trimmed = trimBlanks(typed);
    if (trimmed.isEmpty())
        return std::nullopt;
    const QString safe = safefilename(trimmed);
    const QString file = exportfilename(typed).value_or(QString());
    for (const ExportFileEntry& entry : listexportfiles()) {
        if (entry.shown.compare(trimmed, Qt::CaseInsensitive) == 0 || entry.shown.compare(safe, Qt::CaseInsensitive) == 0
            || entry.fileName.compare(file, Qt::CaseInsensitive) == 0)
            return entry.fileName;
    }
    return std::nullopt;
}

void initializeiogrid(Grid& grid)
{
    grid.Clear();
    grid.setFixedCols(0);
    grid.setCols(inventorycolumnkeys().size());
    grid.setRows(1);
    grid.setFixedRows(1);
    for (int c = 0; c < grid.Cols(); ++c)
        grid.setTextMatrix(0, c, inventorycolumnkeys()[c]);
    grid.setColKeysFromRow0();
    eid::applyitemgridlayout(grid);
}

void upgradeitemtable(Grid& grid)
{
    if (grid.Cols() == 13) {
        grid.setCols(15);
        grid.setTextMatrix(0, 13, invcol::StartPrice.toString());
        grid.setTextMatrix(0, 14, invcol::BinPrice.toString());
    }
    if (grid.Cols() == 15) {
        grid.setCols(16);
        grid.setTextMatrix(0, 15, invcol::LF.toString());
    }
    grid.setColKeysFromRow0();
    grid.setFixedCols(0);
    grid.setFixedRows(grid.Rows() > 0 ? 1 : 0);
    eid::applyitemgridlayout(grid);
}

void readitemtable(const ZipArchive& archive, Grid& grid)
{
    const std::optional<QString> member = archive.findMember(eid::kItemTableMember);
    if (!member)
        throw ZipArchiveError(ZipArchiveError::Kind::Damaged, archive.path(), QStringLiteral("it holds no item table"));
    TableData table;
    try {
        table = parseTable(archive.read(*member), archive.path());
    } catch (const TableFileError& e) {
        throw ZipArchiveError(ZipArchiveError::Kind::Damaged, archive.path(),
                              QStringLiteral("its item table is damaged: ") + e.detail());
    }
    grid.Clear();
    grid.replaceAll(table.rows, table.cols, std::move(table.packedRows));
    grid.setColKeysFromRow0();
    // A table without the columns that name an item is no item table: showing or importing its
    // rows would put unnamed items into the inventory.
    if (grid.Rows() < 1 || grid.colIndexOf(invcol::Item) < 0 || grid.colIndexOf(invcol::Type) < 0) {
        initializeiogrid(grid);
        throw ZipArchiveError(ZipArchiveError::Kind::Damaged, archive.path(),
                              QStringLiteral("its item table has no \"Item\" and \"Type\" columns"));
    }
    upgradeitemtable(grid);
}

bool sameinventoryitem(const QString& item1, const QString& type1, const QString& item2, const QString& type2)
{
    return type1 == type2 && item1.compare(item2, Qt::CaseInsensitive) == 0;
}

int exportinventoryitems(Grid& inventory, const std::vector<int>& chosen, const QString& path,
                         const std::function<void(int)>& progress)
{
    const QString title = QStringLiteral("Export Aborted");
    const QString nothing = QStringLiteral("Nothing was exported.");
    std::vector<int> rows;
    for (const int row : chosen) {
        if (row >= 1 && row < inventory.Rows())
            rows.push_back(row);
    }
    ZipArchive archive = eid::openarchive(path, title, nothing);
    Grid table;
    if (archive.existed()) {
        try {
            readitemtable(archive, table);
        } catch (const ZipArchiveError& e) {
            throw ExportImportError(title, e.message() + QLatin1Char(' ') + nothing);
        }
    } else {
        initializeiogrid(table);
    }

    // No two items may share one listing file or member: one would be lost under the other.
    for (size_t i = 0; i < rows.size(); ++i) {
        if (!eid::hasitem(inventory, rows[i]))
            continue;
        const QString key = eid::listingkey(inventory, rows[i]);
        for (size_t j = i + 1; j < rows.size(); ++j) {
            if (eid::hasitem(inventory, rows[j]) && eid::listingkey(inventory, rows[j]) == key)
                eid::refuseclash(title, inventory, rows[i], inventory, rows[j], nothing);
        }
        for (int t = 1; t < table.Rows(); ++t) {
            if (eid::listingkey(table, t) == key
                && !sameinventoryitem(invcell(table, t, invcol::Item), invcell(table, t, invcol::Type),
                                      invcell(inventory, rows[i], invcol::Item), invcell(inventory, rows[i], invcol::Type)))
                eid::refuseclash(title, inventory, rows[i], table, t, nothing);
        }
    }

    std::vector<int> moved;
    int done = 0;
    for (const int row : rows) {
        const QString listing = inventorylistingpath(invcell(inventory, row, invcol::Item), invcell(inventory, row, invcol::Type));
        if (eid::hasitem(inventory, row) && QFileInfo(listing).isFile()) {
            try {
                archive.add(listing);
                eid::transfertoiogrid(inventory, row, table);
                moved.push_back(row);
            } catch (const ZipArchiveError&) {
                // A listing that cannot be read stays with its item in the inventory.
            }
        }
        if (progress)
            progress(++done);
        doevents();
    }
    // Rows that stay are no longer selected, so that the seller sees what did not go.
    for (const int row : rows) {
        if (std::find(moved.begin(), moved.end(), row) == moved.end())
            inventory.setIsSelected(row, false);
    }
    // An item goes only with its listing: with none to take, no file is written, and the seller is
    // told why rather than shown an export that never happened.
    if (moved.empty())
        throw ExportImportError(title, QStringLiteral("None of the %1 selected items has a saved listing file that can "
                                                      "be read, and an item is exported only with its listing. ")
                                               .arg(rows.size())
                                           + nothing);

    archive.addBytes(eid::kItemTableMember, serializeTable(table));
    try {
        archive.save();
    } catch (const ZipArchiveError& e) {
        throw ExportImportError(title, e.message() + QLatin1Char(' ') + nothing);
    }

    // The listing files that go: each only when no record that stays names it too.
    QSet<QString> kept;
    QSet<int> leaving(moved.begin(), moved.end());
    for (int row = 1; row < inventory.Rows(); ++row) {
        if (!leaving.contains(row))
            kept.insert(eid::listingkey(inventory, row));
    }
    QStringList files;
    for (const int row : moved) {
        if (!kept.contains(eid::listingkey(inventory, row)))
            files << inventorylistingpath(invcell(inventory, row, invcol::Item), invcell(inventory, row, invcol::Type));
    }
    try {
        RecordStoreTransaction change(QStringLiteral("exporting inventory items"));
        change.enlist(inventory, inventorydatafile());
        inventory.removeRows(moved);
        change.commit();
        inventory.markUnchangedFrom(inventorydatafile());
    } catch (const std::exception& e) {
        // The items are in the export file and still in the inventory: nothing is lost.
        throw ExportImportError(QStringLiteral("Error Exporting Inventory"),
                                QStringLiteral("The items were stored in the export file, but the inventory could not be saved, "
                                               "so they stay in the inventory too (%1).")
                                    .arg(QString::fromUtf8(e.what())));
    }
    saveinventorylayout();
    for (const QString& file : files)
        QFile::remove(file);
    return static_cast<int>(moved.size());
}

int importinventoryitems(Grid& inventory, const QString& path, const std::vector<ExportItem>& items,
                         const std::function<void(int)>& progress)
{
    const QString title = QStringLiteral("Import Aborted");
    const QString nothing = QStringLiteral("Nothing was imported.");
    ZipArchive archive = eid::openarchive(path, title, nothing);
    if (!archive.existed())
        throw ExportImportError(title, QStringLiteral("The export file %1 is no longer there. %2")
                                           .arg(QFileInfo(path).fileName(), nothing));
    Grid table;
    try {
        readitemtable(archive, table);
    } catch (const ZipArchiveError& e) {
        throw ExportImportError(title, e.message() + QLatin1Char(' ') + nothing);
    }

    // The file's own rows of the chosen items, in the order chosen.
    std::vector<int> rows;
    for (const ExportItem& chosen : items) {
        const int row = eid::findrow(table, chosen.item, [&](const QString& i, const QString& t) {
            return i == chosen.item && t == chosen.type;
        });
        if (row >= 0 && std::find(rows.begin(), rows.end(), row) == rows.end())
            rows.push_back(row);
    }

    for (size_t i = 0; i < rows.size(); ++i) {
        if (!eid::hasitem(table, rows[i]))
            continue;
        const QString key = eid::listingkey(table, rows[i]);
        for (size_t j = i + 1; j < rows.size(); ++j) {
            if (eid::hasitem(table, rows[j]) && eid::listingkey(table, rows[j]) == key)
                eid::refuseclash(title, table, rows[i], table, rows[j], nothing);
        }
        const QString item = invcell(table, rows[i], invcol::Item);
        const QString type = invcell(table, rows[i], invcol::Type);
        for (int row = 1; row < inventory.Rows(); ++row) {
            if (eid::listingkey(inventory, row) == key
                && !sameinventoryitem(invcell(inventory, row, invcol::Item), invcell(inventory, row, invcol::Type), item, type))
                eid::refuseclash(title, table, rows[i], inventory, row, nothing);
        }
    }

    // The listing files first: written to paths made from the item's own safe file name, never
    // from a member's name; a failure here stops the import before any record changes. Each is
    // staged, and switched with the inventory in one store change, so that an import that fails, or
    // a program killed at any moment, leaves every item with its old listing and record or its new
    // ones.
    std::optional<RecordStoreTransaction> change;
    try {
        change.emplace(QStringLiteral("importing inventory items"));
    } catch (const std::exception& e) {
        throw ExportImportError(title, QString::fromUtf8(e.what()) + QLatin1Char(' ') + nothing);
    }
    std::vector<QString> listings;
    // Where each listing is read from until the change is committed: its staged new content.
    std::vector<QString> readfrom;
    for (const int row : rows) {
        const QString item = invcell(table, row, invcol::Item);
        const QString type = invcell(table, row, invcol::Type);
        QString listing;
        if (eid::hasitem(table, row)) {
            listing = inventorylistingpath(item, type);
            const QString name = QFileInfo(listing).fileName();
            const std::optional<QString> member = archive.findMember(name);
            if (!member) {
                // Two members that differ from the name only in letter case: which one is the item's
                // listing cannot be told, and importing it without one would lose both with the file.
                QStringList twins;
                for (const QString& stored : archive.members()) {
                    if (stored.compare(name, Qt::CaseInsensitive) == 0)
                        twins << stored;
                }
                if (twins.size() > 1) {
                    throw ExportImportError(title, QStringLiteral("The export file %1 holds the listing of %2 twice, as %3. %4")
                                                       .arg(QFileInfo(path).fileName(), eid::itemnamed(table, row),
                                                            twins.join(QStringLiteral(" and ")), nothing));
                }
            }
            if (member) {
                // A member that is no listing never replaces the listing file of an item.
                QByteArray bytes;
                try {
                    bytes = archive.read(*member);
                    parseTable(bytes, *member);
                } catch (const TableFileError&) {
                    throw ExportImportError(title, QStringLiteral("The listing of %1 in the export file %2 is damaged. %3")
                                                       .arg(eid::itemnamed(table, row), QFileInfo(path).fileName(), nothing));
                }
                try {
                    change->stageFile(listing, [&bytes, &readfrom](const QString& staged) {
                        writeFileAtomically(staged, bytes);
                        readfrom.push_back(staged);
                    });
                } catch (const TableFileError& e) {
                    throw ExportImportError(title, e.message() + QLatin1Char(' ') + nothing);
                }
            }
        }
        listings.push_back(listing);
        if (readfrom.size() < listings.size())
            readfrom.push_back(listing);
    }

    int done = 0;
    try {
        change->enlist(inventory, inventorydatafile());
        for (size_t i = 0; i < rows.size(); ++i) {
            eid::transfertoinventorygrid(inventory, table, rows[i]);
            if (!listings[i].isEmpty())
                fixoldimports(inventory, invcell(table, rows[i], invcol::Item), readfrom[i]);
            if (progress)
                progress(++done);
            doevents();
        }
        change->commit();
        inventory.markUnchangedFrom(inventorydatafile());
    } catch (const std::exception& e) {
        throw ExportImportError(QStringLiteral("Error Importing Inventory"),
                                QStringLiteral("The inventory could not be saved, so nothing was imported; the export "
                                               "file keeps its items (%1).")
                                    .arg(QString::fromUtf8(e.what())));
    }
    saveinventorylayout();
    Q_EMIT inventoryview().scrollToTop();

    // The members go with their rows, each only when no row left in the file names it too.
    QSet<QString> kept;
    const QSet<int> leaving(rows.begin(), rows.end());
    for (int t = 1; t < table.Rows(); ++t) {
        if (!leaving.contains(t))
            kept.insert(eid::listingkey(table, t));
    }
    for (size_t i = 0; i < rows.size(); ++i) {
        if (!listings[i].isEmpty() && !kept.contains(eid::listingkey(table, rows[i])))
            archive.remove(QFileInfo(listings[i]).fileName());
    }
    table.removeRows(rows);
    try {
        if (inventoryrecords(table) == 0) {
            if (QFileInfo::exists(path) && !QFile::remove(path))
                throw ZipArchiveError(ZipArchiveError::Kind::Unwritable, path, QStringLiteral("it cannot be deleted"));
        } else {
            archive.addBytes(eid::kItemTableMember, serializeTable(table));
            archive.save();
        }
    } catch (const ZipArchiveError& e) {
        throw ExportImportError(QStringLiteral("Error Importing Inventory"),
                                QStringLiteral("The items are in the inventory now, but the export file could not be "
                                               "written, so it still holds them too. ")
                                    + e.message());
    }
    return static_cast<int>(rows.size());
}

void fixoldimports(Grid& inventory, const QString& item, const QString& listingpath)
{
    if (inventory.Rows() < 2 || invcell(inventory, 1, invcol::Item) != item
        || !invcell(inventory, 1, invcol::StartPrice).isEmpty() || !invcell(inventory, 1, invcol::BinPrice).isEmpty())
        return;
    try {
        Grid listing;
        initpostgrid(listing);
        loadpostfile(listing, listingpath);
        setinvcell(inventory, 1, invcol::StartPrice, listing.TextMatrix(postrow::StartingBid, kValueCol));
        setinvcell(inventory, 1, invcol::BinPrice, listing.TextMatrix(postrow::BuyItNow, kValueCol));
    } catch (const std::exception&) {
        // A listing the file did not hold, or one that cannot be read, leaves the prices empty.
    }
}

} // namespace bm
