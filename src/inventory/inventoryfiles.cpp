#include "inventory/inventoryfiles.h"

#include "core/globals.h"
#include "core/helpers.h"
#include "inventory/inventorygrid.h"
#include "listing/listingerrors.h"
#include "listing/postertable.h"
#include "listing/postfile.h"
#include "platform/dialogs.h"
#include "platform/eventloop.h"
#include "platform/tablefile.h"
#include "platform/textvalues.h"

#include <QFile>
#include <QFileInfo>
#include <QSet>

#include <limits>

namespace bm {

namespace inventoryfiles_detail {

const QString kLoadTitle = QStringLiteral("Error Loading Inventory Data");
const QString kSaveTitle = QStringLiteral("Error Saving Inventory Grid");

// The lines of a small text file, CR LF or LF between them.
QStringList linesOf(const QByteArray& bytes)
{
    QStringList lines = QString::fromUtf8(bytes).split(QLatin1Char('\n'));
    for (QString& line : lines) {
        if (line.endsWith(QLatin1Char('\r')))
            line.chop(1);
    }
    // The line end after the last line makes no line of its own.
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    return lines;
}

// A number line: the number alone, blanks around it allowed, a whole number within the range.
std::optional<std::int64_t> wholeLine(const QString& line, std::int64_t lowest, std::int64_t highest)
{
    const std::optional<DecimalNumber> number = wholeDecimal(line, NumberRule::Plain);
    if (!number)
        return std::nullopt;
    const std::optional<std::int64_t> value = number->exactWhole();
    if (!value || *value < lowest || *value > highest)
        return std::nullopt;
    return value;
}

std::vector<InventoryColumnSetting> parseEntries(const QByteArray& bytes, int linesPerEntry, bool alignment)
{
    std::vector<InventoryColumnSetting> entries;
    const QStringList lines = linesOf(bytes);
    for (qsizetype i = 0; i < lines.size(); i += linesPerEntry) {
        InventoryColumnSetting entry;
        entry.key = lines.at(i);
        if (i + 1 < lines.size()) {
            if (const auto width = wholeLine(lines.at(i + 1), 0, std::numeric_limits<std::int16_t>::max()))
                entry.width = Twips(static_cast<int>(*width));
        }
        if (alignment && i + 2 < lines.size())
            if (const auto align = wholeLine(lines.at(i + 2), 0, 9))
                entry.alignment = static_cast<int>(*align);
        entries.push_back(std::move(entry));
    }
    return entries;
}

// The file's bytes when it exists and is no larger than a layout can be; nothing otherwise. A file
// that cannot be read is told, and no save of the layout writes over it.
std::optional<QByteArray> readLayout(const QString& path)
{
    const QFileInfo info(path);
    if (!info.exists() || info.size() > kMaxInventoryLayoutBytes)
        return std::nullopt;
    if (tellunreadablefile(path, QStringLiteral("Error Reading Inventory Layout")))
        return std::nullopt;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    return file.read(kMaxInventoryLayoutBytes);
}

void makeWritable(const QString& path)
{
    // A file that cannot be read keeps its permissions too: the write that follows refuses it.
    if (QFileInfo::exists(path) && !whyFileCannotBeRead(path))
        QFile::setPermissions(path, QFile::permissions(path) | QFileDevice::WriteOwner);
}

// The records gone, the columns and their settings as they are: what the grid holds when its file
// could not be read.
void dropRecords(Grid& grid)
{
    if (grid.Rows() > 1)
        grid.setRows(1);
}

// A table that names no "Item" or "Type" column in its row 0 holds no inventory (a folder file or a
// listing copied over it).
void checkInventoryTable(const Grid& grid, const QString& path)
{
    if (grid.Rows() < 1 || grid.ColIndex(invcol::Item) < 0 || grid.ColIndex(invcol::Type) < 0)
        throw TableFileError(TableFileError::Kind::Damaged, path,
                             QStringLiteral("its first row names no \"Item\" and \"Type\" columns"));
}

void addColumn(Grid& grid, QStringView key, Twips width)
{
    grid.setCols(grid.Cols() + 1);
    const int col = grid.Cols() - 1;
    grid.setTextMatrix(0, col, key.toString());
    grid.setColKey(col, key.toString());
    grid.setColWidth(col, width);
    grid.setColAlignment(col, ColAlign::General);
    grid.setColDataType(col, ColDataType::Text);
}

// The column "LF" a 15-column file gains, in the seller's saved column order: appended to
// Inventory_Set.cfg as it stands (its widths are the seller's own, which the grid does not hold
// before the start-up applies them), or the file written from the grid when there is none.
void addLfToColumnsFile(const Grid& grid)
{
    const QString path = inventorycolumnsfile();
    const std::optional<QByteArray> kept = readLayout(path);
    if (!kept) {
        saveinventorycolumns();
        return;
    }
    for (const InventoryColumnSetting& entry : parseinventorycolumns(*kept)) {
        if (entry.key == invcol::LF)
            return;
    }
    QByteArray bytes = *kept;
    if (!bytes.isEmpty() && !bytes.endsWith('\n'))
        bytes += "\r\n";
    const int lf = grid.ColIndex(invcol::LF);
    bytes += invcol::LF.toUtf8() + "\r\n" + QByteArray::number(grid.ColWidth(lf).count()) + "\r\n\r\n\r\n";
    try {
        makeWritable(path);
        writeFileAtomically(path, bytes);
    } catch (const std::exception&) {
        // The layout is written again at the next move or resize of a column.
    }
}

// The inventory's save shown where it failed: kept for the many callers of the forms without `told`
// (the grid's edits, the windows of the inventory), which have no command to hand it to yet; the
// batches and the delete use the forms that hand it back.
void showHere(const Failure& failure)
{
    msgbox(failure.shownText(), MsgButtons::OkOnly, failure.title, failure.icon);
}

} // namespace inventoryfiles_detail

namespace ifd = inventoryfiles_detail;

QString inventorydatafile()
{
    return g().apppath + QStringLiteral("/Data/_inventory.dat");
}

QString inventorysetfile()
{
    return g().apppath + QStringLiteral("/Config/_inventory_set.cfg");
}

QString inventorycolumnsfile()
{
    return g().apppath + QStringLiteral("/Config/Inventory_Set.cfg");
}

std::vector<InventoryColumnSetting> parseinventoryset(const QByteArray& bytes)
{
    return ifd::parseEntries(bytes, 3, true);
}

std::vector<InventoryColumnSetting> parseinventorycolumns(const QByteArray& bytes)
{
    return ifd::parseEntries(bytes, 4, false);
}

QByteArray inventorysettext(const Grid& grid)
{
    QByteArray bytes;
    for (int c = 0; c < grid.Cols(); ++c) {
        bytes += grid.ColKey(c).toUtf8() + "\r\n";
        bytes += QByteArray::number(grid.ColWidth(c).count()) + "\r\n";
        bytes += QByteArray::number(static_cast<int>(grid.ColAlignment(c))) + "\r\n";
    }
    return bytes;
}

QByteArray inventorycolumnstext(const Grid& grid)
{
    QByteArray bytes;
    for (int c = 0; c < grid.Cols(); ++c)
        bytes += grid.ColKey(c).toUtf8() + "\r\n" + QByteArray::number(grid.ColWidth(c).count()) + "\r\n\r\n\r\n";
    return bytes;
}

void applyinventoryset(Grid& grid, const std::vector<InventoryColumnSetting>& entries)
{
    for (const InventoryColumnSetting& entry : entries) {
        const int col = grid.ColIndex(entry.key);
        if (col < 0)
            continue;
        if (entry.width)
            grid.setColWidth(col, *entry.width);
        if (entry.alignment)
            grid.setColAlignment(col, static_cast<ColAlign>(*entry.alignment));
    }
}

void applyinventorycolumns(Grid& grid, const std::vector<InventoryColumnSetting>& entries)
{
    // Placed by key, one place after another: an entry of a column the grid does not have takes no
    // place of its own, so the columns after it still stand in the seller's order.
    int place = 0;
    QSet<QString> placed;
    const int cols = grid.Cols();
    for (size_t i = 0; i < entries.size() && i < static_cast<size_t>(cols); ++i) {
        const InventoryColumnSetting& entry = entries[i];
        const int col = grid.ColIndex(entry.key);
        if (col < 0 || placed.contains(entry.key))
            continue;
        placed.insert(entry.key);
        grid.moveCol(col, place);
        const int now = grid.ColIndex(entry.key);
        if (entry.width)
            grid.setColWidth(now, entry.key == invcol::Type && entry.width->count() == 0 ? Twips(1000) : *entry.width);
        ++place;
    }
}

void applyinventoryminimumwidths(Grid& grid)
{
    if (const int col = grid.ColIndex(invcol::StartPrice); col >= 0 && grid.ColWidth(col) < Twips(50))
        grid.setColWidth(col, Twips(1000));
    if (const int col = grid.ColIndex(invcol::Up); col >= 0 && grid.ColWidth(col) < Twips(50))
        grid.setColWidth(col, Twips(500));
}

bool saveinventorygrid()
{
    std::optional<Failure> told;
    const bool saved = saveinventorygrid(told);
    if (told)
        ifd::showHere(*told);
    return saved;
}

bool saveinventorygrid(std::optional<Failure>& told)
{
    Grid& grid = inventorygrid();
    if (grid.Rows() < 1 || grid.Cols() < 1 || grid.TextMatrix(0, 0).isEmpty())
        return false;
    const QString path = inventorydatafile();
    if ((told = inventorySaveRefusal()))
        return false;
    try {
        ifd::makeWritable(path);
        grid.SaveGrid(path);
    } catch (const std::exception& e) {
        told = listingFailure(e, ifd::kSaveTitle, KeepDamaged::No);
        return false;
    }
    try {
        // A layout that could not be read was told when it was read, and stays as it is.
        if (!whyFileCannotBeRead(inventorysetfile()))
            writeFileIfChanged(inventorysetfile(), inventorysettext(grid));
    } catch (const std::exception& e) {
        // The records are written; only their layout is not.
        told = listingFailure(e, ifd::kSaveTitle, KeepDamaged::No);
    }
    return true;
}

std::optional<Failure> inventorySaveRefusal()
{
    const InventoryGlobals& ig = inventoryg();
    if (ig.notloadedwhole.isEmpty())
        return std::nullopt;
    return Failure::inErrorBox(
        75, QStringLiteral("The inventory was not read from %1, so it is not saved over it: no file was changed.").arg(ig.notloadedwhole),
        ifd::kSaveTitle);
}

bool inventorysaverefused()
{
    const std::optional<Failure> refused = inventorySaveRefusal();
    if (refused)
        ifd::showHere(*refused);
    return refused.has_value();
}

void saveinventorylayout()
{
    try {
        writeFileIfChanged(inventorysetfile(), inventorysettext(inventorygrid()));
    } catch (const std::exception&) {
    }
}

bool loadinventorygrid()
{
    Grid& grid = inventorygrid();
    InventoryGlobals& ig = inventoryg();
    const QString path = inventorydatafile();
    bool whole = true;
    if (QFileInfo::exists(path)) {
        try {
            // Loaded into the inventory grid itself, so that each column keeps the settings of its key.
            // A table that is no inventory is a damaged file like any other: the grid starts anew.
            grid.LoadGrid(path);
            grid.setColKeysFromRow0();
            ifd::checkInventoryTable(grid, path);
            ig.notloadedwhole.clear();
            grid.setFixedRows(1);
            if (grid.Cols() == 15) {
                ifd::addColumn(grid, invcol::LF, Twips(1000));
                ifd::addLfToColumnsFile(grid);
            }
        } catch (const TableFileError& e) {
            whole = false;
            if (e.kind() == TableFileError::Kind::Damaged) {
                // The seller may still recover the records from it: it is kept aside before anything
                // can be saved in its place, and the inventory starts empty.
                showlistingerror(e, ifd::kLoadTitle, KeepDamaged::Aside);
                ig.notloadedwhole.clear();
                setupinventorygrid(grid);
            } else {
                showlistingerror(e, ifd::kLoadTitle, KeepDamaged::No);
                ig.notloadedwhole = QFileInfo(path).fileName();
                ifd::dropRecords(grid);
            }
        }
    } else {
        ig.notloadedwhole.clear();
    }
    grid.setColKeysFromRow0();
    if (const std::optional<QByteArray> set = ifd::readLayout(inventorysetfile()))
        applyinventoryset(grid, parseinventoryset(*set));
    grid.setRowHeight(0, Twips(450));
    if (const int col = grid.ColIndex(invcol::Category); col >= 0 && grid.ColWidth(col) < Twips(50))
        grid.setColWidth(col, Twips(1000));
    // Never shown, whatever a layout file says.
    if (const int col = grid.ColIndex(invcol::PostNumber); col >= 0)
        grid.setColWidth(col, Twips(0));
    setinventorysorttypes(grid);
    return whole;
}

void saveinventorycolumns()
{
    const QString path = inventorycolumnsfile();
    try {
        ifd::makeWritable(path);
        writeFileIfChanged(path, inventorycolumnstext(inventorygrid()));
    } catch (const std::exception&) {
        // Written again at the next move or resize of a column.
    }
}

void loadinventorycolumns()
{
    Grid& grid = inventorygrid();
    if (const std::optional<QByteArray> columns = ifd::readLayout(inventorycolumnsfile())) {
        applyinventorycolumns(grid, parseinventorycolumns(*columns));
        applyinventoryminimumwidths(grid);
    }
    if (const int col = grid.ColIndex(invcol::PostNumber); col >= 0)
        grid.setColWidth(col, Twips(0));
}

void initinventorygrid()
{
    Grid& grid = inventorygrid();
    try {
        setupinventorygrid(grid);
        const bool loaded = loadinventorygrid();
        loadinventorycolumns();
        // An earlier version's file, read whole, is brought up to date and written back at once.
        if (loaded && grid.Cols() == 11) {
            ifd::addColumn(grid, invcol::MiscA, Twips(1000));
            ifd::addColumn(grid, invcol::MiscB, Twips(1000));
            saveinventorycolumns();
            saveinventorygrid();
        }
        if (loaded && grid.Cols() == 13) {
            ifd::addColumn(grid, invcol::StartPrice, Twips(1000));
            ifd::addColumn(grid, invcol::BinPrice, Twips(1000));
            saveinventorygrid();
            saveinventorycolumns();
            expandinventoryfields();
        }
        grid.setColKeysFromRow0();
        setinventorysorttypes(grid);
    } catch (const std::exception& e) {
        showlistingerror(e, QStringLiteral("Error Initializing Inventorygrid"), KeepDamaged::No);
    }
}

void expandinventoryfields()
{
    Grid& grid = inventorygrid();
    if (inventoryrecords(grid) == 0)
        return;
    // Stays here: asked at the inventory's load, reached from the start and from a restore through
    // the archive's hook, where no command is there to ask it first.
    if (dialogs().message(QStringLiteral("Adding Two New Fields to Inventory!\nClick OK to Proceed or Cancel to Abort"),
                          QStringLiteral("Expanding Inventory DataFields"), MsgButtons::OkCancel, MsgIcon::None)
        != MsgResult::Ok)
        return;
    doevents();
    grid.setColKeysFromRow0();
    // A work table of its own: the poster's listing, if one is open, is not touched.
    Grid listing;
    int unread = 0;
    for (int row = 1; row < grid.Rows(); ++row) {
        const QString path = inventorylistingpath(invcell(grid, row, invcol::Item), invcell(grid, row, invcol::Type));
        if (!QFileInfo::exists(path))
            continue;
        try {
            initpostgrid(listing);
            loadpostfile(listing, path);
        } catch (const std::exception&) {
            ++unread;
            continue;
        }
        setinvcell(grid, row, invcol::StartPrice, listing.TextMatrix(postrow::StartingBid, kValueCol));
        setinvcell(grid, row, invcol::BinPrice, listing.TextMatrix(postrow::BuyItNow, kValueCol));
    }
    saveinventorygrid();
    if (unread > 0)
        // Stays here with the question above: the same load, the same callers.
        dialogs().message(QStringLiteral("%1 listing file(s) could not be read; their items keep empty prices.").arg(unread),
                          QStringLiteral("Expanding Inventory DataFields"), MsgButtons::OkOnly, MsgIcon::Exclamation);
}

} // namespace bm
