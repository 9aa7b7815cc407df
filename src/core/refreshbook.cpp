#include "core/refreshbook.h"

#include "core/busyscope.h"
#include "core/curitem.h"
#include "core/folderstore.h"
#include "core/globals.h"
#include "core/helpers.h"
#include "core/hooks.h"
#include "core/itemrowindex.h"
#include "core/recordcolumnkeys.h"
#include "core/recordgrids.h"
#include "core/settings.h"
#include "core/statustable.h"
#include "core/storetransaction.h"
#include "core/windowstate.h"
#include "platform/clock.h"
#include "platform/dialogs.h"
#include "platform/savefile.h"
#include "platform/tablefile.h"
#include "platform/textvalues.h"

#include <QFile>
#include <QFileInfo>
#include <QSet>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <exception>
#include <filesystem>
#include <functional>
#include <optional>
#include <stdexcept>
#include <system_error>
#include <utility>
#include <vector>

namespace bm {
namespace refreshbook_detail {

const QString kCurrentAndRecentKey = QStringLiteral("ST-Current & Recent");

struct UndoPair {
    QString data;
    QString undo;
};

// Data file and its undo copy, in the order they are copied. The folder file is named without its
// checkpoint: the set that copies or restores it checkpoints it first (DataFileSet::commit), and the
// start's tidying of leftovers reads nothing of it.
std::vector<UndoPair> undoTable()
{
    const QString dataDir = g().apppath + QStringLiteral("/Data/");
    return {
        {storedfolderfile(kCurrentAndRecentKey), dataDir + QStringLiteral("undocurrent.dat")},
        {dataDir + QStringLiteral("_inventory.dat"), dataDir + QStringLiteral("undoinv.dat")},
        {dataDir + QStringLiteral("Ended.dat"), dataDir + QStringLiteral("undoended.dat")},
        {dataDir + QStringLiteral("storewin.dat"), dataDir + QStringLiteral("undostorewin.dat")},
    };
}

QString endedPath()
{
    return g().apppath + QStringLiteral("/Data/Ended.dat");
}

QString storewinPath()
{
    return g().apppath + QStringLiteral("/Data/storewin.dat");
}

void setupEndedGrid(Grid& ended)
{
    ended.setRows(0);
    ended.setRows(1);
    ended.setCols(2);
    ended.setFixedRows(1);
    ended.setFixedCols(0);
    ended.setTextMatrix(0, 0, col::ItemNumber.toString());
    ended.setTextMatrix(0, 1, col::AuctionEnd.toString());
    ended.setColKeysFromRow0();
    ended.setColDataType(1, ColDataType::Date);
}

// A list that cannot be read is kept aside (and the seller told) before the program goes on with an
// empty one, so that the list's next save cannot replace it.
Failure keepUnreadableListAside(const TableFileError& e, const QString& path, const QString& title)
{
    const QString aside = keepDamagedFileAside(path);
    const int number = e.kind() == TableFileError::Kind::Damaged ? 62 : 75;
    QString text = QStringLiteral("Error #%1 | ").arg(number) + e.message() + QLatin1Char(' ');
    text += aside.isEmpty() ? QStringLiteral("It could not be kept aside and is left as it is.")
                            : QStringLiteral("It was kept as %1 and the program goes on without it.")
                                  .arg(QFileInfo(aside).fileName());
    return Failure::inMessageBox(text, title, MsgIcon::Exclamation);
}

// The box of the forms without `told`, kept for the callers in the feature folders (the refresh,
// the network import, the restore) that have not moved onto the forms with it; it goes with them.
void tellNowIfAny(const std::optional<Failure>& told)
{
    if (told)
        msgbox(told->shownText(), MsgButtons::OkOnly, told->title, told->icon);
}

// The undo set's own record, \Data\undoset.dat, made with the copies: for each data file of the
// undo table whether it existed before the refresh. An undo removes a file the refresh made from
// nothing (an Ended list the refresh started would otherwise keep its sold items from coming back).
// Copies an earlier version made have no record: their copies are restored and nothing is removed.
const QString kUndoSetSignature = QStringLiteral("BMUNDOSET");
const QString kUndoSetVersion = QStringLiteral("1");

QString undoSetPath()
{
    return g().apppath + QStringLiteral("/Data/undoset.dat");
}

QString fileNameOf(const QString& path)
{
    return QFileInfo(path).fileName();
}

// The data files that existed before the refresh, by name; nothing when there is no record. Throws
// TableFileError(Damaged) for a record that is not whole or names another set.
std::optional<QSet<QString>> readUndoSet()
{
    const QString path = undoSetPath();
    if (!QFileInfo::exists(path))
        return std::nullopt;
    Grid record;
    record.LoadGrid(path);
    if (record.Rows() < 1 || record.Cols() != 2 || record.TextMatrix(0, 0) != kUndoSetSignature
        || record.TextMatrix(0, 1) != kUndoSetVersion)
        throw TableFileError(TableFileError::Kind::Damaged, path, QStringLiteral("it is not the record of an undo set"));
    QSet<QString> existed;
    QSet<QString> named;
    for (int r = 1; r < record.Rows(); ++r) {
        const QString flag = record.TextMatrix(r, 1);
        if (flag != QLatin1String("0") && flag != QLatin1String("1"))
            throw TableFileError(TableFileError::Kind::Damaged, path, QStringLiteral("a line of the record is damaged"));
        named.insert(record.TextMatrix(r, 0));
        if (flag == QLatin1String("1"))
            existed.insert(record.TextMatrix(r, 0));
    }
    for (const UndoPair& pair : undoTable())
        if (!named.contains(fileNameOf(pair.data)))
            throw TableFileError(TableFileError::Kind::Damaged, path,
                                 QStringLiteral("it does not name %1").arg(fileNameOf(pair.data)));
    return existed;
}

// Whether `path` holds `bytes` already, byte for byte (a file of another size is not read); a file
// that cannot be read does not.
bool holdsAlready(const QString& path, const QByteArray& bytes)
{
    try {
        const QFileInfo file(path);
        return file.exists() && file.size() == bytes.size() && readWholeFile(path) == bytes;
    } catch (const TableFileError&) {
        return false;
    }
}

// The undo copies as one set, through the store journal: each data file's copy, a data file that
// does not exist removes its old copy (so no copy of an earlier refresh can come back), and the
// record of which existed. All of it or nothing, also when the program is killed meanwhile. A
// record that says what the last set's said already (the same data files existed) stays as it is:
// written again, it cost the set two syncs of its own (the file's and its folder's) for nothing.
void makeUndoCopies()
{
    DataFileSet set(QStringLiteral("making the undo copies"));
    Grid record;
    record.setCols(2);
    record.AddItem({kUndoSetSignature, kUndoSetVersion});
    for (const UndoPair& pair : undoTable()) {
        const bool existed = QFileInfo::exists(pair.data);
        if (existed)
            set.copy(pair.undo, pair.data);
        else
            set.remove(pair.undo);
        record.AddItem({fileNameOf(pair.data), existed ? QStringLiteral("1") : QStringLiteral("0")});
    }
    const QByteArray recordBytes = serializeTable(record);
    if (!holdsAlready(undoSetPath(), recordBytes))
        set.write(undoSetPath(), recordBytes);
    set.commit();
}

// The restore of the undo set: every copy read and checked to be a whole table before anything
// changes. Throws TableFileError naming the copy that cannot be used.
void stageUndoRestore(DataFileSet& set, const std::optional<QSet<QString>>& existed)
{
    for (const UndoPair& pair : undoTable()) {
        if (existed && !existed->contains(fileNameOf(pair.data))) {
            set.remove(pair.data);
            continue;
        }
        if (!QFileInfo::exists(pair.undo)) {
            if (existed)
                throw TableFileError(TableFileError::Kind::Unreadable, pair.undo, QStringLiteral("it is missing"));
            continue; // an earlier version's set: a copy it never made restores nothing
        }
        const QByteArray bytes = readWholeFile(pair.undo);
        parseTable(bytes, pair.undo);
        set.write(pair.data, bytes);
    }
}

// Each list is one grid for the program's life, set up when first used and reset in place.
struct EndedListGrid : Grid {
    EndedListGrid() { setupEndedGrid(*this); }
};

// Three columns: the winner key, the item number and the sale's identity (web/storewinners.h).
constexpr int kStoreWinnerCols = 3;

struct StoreWinnersGrid : Grid {
    StoreWinnersGrid() { setCols(kStoreWinnerCols); }
};

// The item's rows come from the item index: a refresh asks for every item of the seller's list,
// and a search of the whole folder for each would grow with list rows times records.
int rowOfRunningItem(const Grid& grid, const QString& item)
{
    const int esCol = grid.colIndexOf(col::ES);
    for (int r : itemrowindex().rowsOf(grid, item))
        if (cellExactWhole(grid.TextMatrix(r, esCol)) == 0)
            return r;
    return -1;
}

void sortRecords(Grid& grid, QStringView key, SortOrder order)
{
    const int column = grid.colIndexOf(key);
    if (grid.Rows() < 3)
        return;
    grid.Sort(1, grid.Rows() - 1, column, order);
}

} // namespace refreshbook_detail

Grid& endedgrid()
{
    static refreshbook_detail::EndedListGrid ended;
    return ended;
}

Grid& newstorewinnersgrid()
{
    static refreshbook_detail::StoreWinnersGrid winners;
    return winners;
}

void resetRefreshBook()
{
    refreshbook_detail::setupEndedGrid(endedgrid());
    newstorewinnersgrid().setRows(0);
    newstorewinnersgrid().setCols(refreshbook_detail::kStoreWinnerCols);
}

QDate ebaydate()
{
    return clock().now().addSecs(static_cast<qint64>(g().ebayhouroffset) * 3600).date();
}

bool backupbeforerefresh(bool* copyFailed)
{
    std::optional<Failure> told;
    const bool goOn = backupbeforerefresh(told, copyFailed);
    refreshbook_detail::tellNowIfAny(told);
    return goOn;
}

bool backupbeforerefresh(std::optional<Failure>& told, bool* copyFailed)
{
    if (copyFailed)
        *copyFailed = false;
    if (g().autorefreshon)
        return true;
    // The shown grid changed since it was loaded from (or saved to) the folder's file. A folder
    // without a file and without records is the empty folder it would be saved as.
    const Grid& shown = fromgrid();
    const QString currentPath = folderfilepath(refreshbook_detail::kCurrentAndRecentKey);
    const bool unsaved = samefolderfile(g().currentfolderkey, refreshbook_detail::kCurrentAndRecentKey)
                         && shown.tableFile() == currentPath && shown.fileState().modified
                         && (shown.Rows() > 1 || QFileInfo::exists(currentPath));
    if (unsaved && !savefolder(g().currentfolderkey, told))
        return false;
    windowstate().status.setText(QStringLiteral("Backing Up Current & Recent Data..."));
    // Without its undo copy this refresh could not be taken back: the seller must know. A copy the
    // disk refuses (full, a file in the way) ends the refresh here: it would change the seller's
    // records with no way back, and its own saves would meet the same disk. A store busy with
    // another operation refuses nothing on the disk: that refresh goes on without a copy of its own.
    QString failed;
    bool diskRefused = false;
    try {
        refreshbook_detail::makeUndoCopies();
    } catch (const TableFileError& e) {
        failed = e.message();
        diskRefused = true;
    } catch (const StoreTransactionError& e) {
        failed = e.message();
        diskRefused = true;
    } catch (const StoreBusyError& e) {
        failed = e.message();
    }
    if (!failed.isEmpty()) {
        told = Failure::inErrorBox(75, failed + QStringLiteral(" The undo copies of the previous refresh were kept."),
                                   QStringLiteral("Error Backing Up Data"));
        if (diskRefused)
            return false;
        if (copyFailed)
            *copyFailed = true;
        return true;
    }
    windowstate().status.setText(QString());
    return true;
}

std::vector<Failure> undorefresh(const std::function<bool()>& confirm)
{
    std::vector<Failure> told;
    StoreOperation operation(QStringLiteral("undoing the refresh"));
    if (operation.refused())
        return told;
    if (!confirm())
        return told;
    // Every copy is read, checked and staged before anything changes: a damaged copy restored over a
    // good file would leave an empty folder behind a message saying the data was restored.
    std::optional<DataFileSet> restore;
    try {
        const std::optional<QSet<QString>> existed = refreshbook_detail::readUndoSet();
        if (!existed && !QFile::exists(refreshbook_detail::undoTable().front().undo))
            return told;
        restore.emplace(QStringLiteral("undoing the refresh"));
        refreshbook_detail::stageUndoRestore(*restore, existed);
    } catch (const TableFileError& e) {
        told.push_back(Failure::inErrorBox(e.kind() == TableFileError::Kind::Damaged ? 62 : 75,
                                           e.message()
                                               + QStringLiteral(" The undo copy %1 cannot be used, so no file was restored.")
                                                     .arg(QFileInfo(e.fileName()).fileName()),
                                           QStringLiteral("Error Undoing Refresh")));
        return told;
    }
    std::optional<Failure> step;
    const auto keep = [&told, &step] {
        if (step)
            told.push_back(*std::exchange(step, std::nullopt));
    };
    Globals& gl = g();
    const bool otherFolderShown = gl.currentfolderkey != refreshbook_detail::kCurrentAndRecentKey;
    // The shown folder is replaced below, so it is saved before any file is restored: when it
    // cannot be (its failure is the one told), nothing is restored either. Restored files under
    // lists still held in memory would be overwritten by the next refresh with what the undo took back.
    if (otherFolderShown && !savefolder(gl.currentfolderkey, step)) {
        keep();
        return told;
    }
    try {
        restore->commit();
    } catch (const TableFileError& e) {
        told.push_back(Failure::inErrorBox(75, e.message() + QStringLiteral(" No file was restored."),
                                           QStringLiteral("Error Undoing Refresh")));
        return told;
    } catch (const StoreTransactionError& e) {
        told.push_back(Failure::inErrorBox(75, e.message(), QStringLiteral("Error Undoing Refresh")));
        return told;
    }
    if (otherFolderShown) {
        windowstate().tree.select(refreshbook_detail::kCurrentAndRecentKey);
        gl.currentfolderkey = refreshbook_detail::kCurrentAndRecentKey;
    }
    // Loaded also when the refresh had made the folder from nothing and the undo removed it: the
    // grid must not keep the refreshed records, which its next save would write back.
    if (!loadfolder(gl.currentfolderkey, step)) {
        keep();
        return told;
    }
    keep();   // a damaged file kept aside: the folder starts empty
    hooks().inventory.loadinventorygrid();
    loadendedgrid(step);
    keep();
    loadstorewin(step);
    keep();
    told.push_back(Failure::inMessageBox(QStringLiteral("Current & Recent Data Restored"), QStringLiteral("Refresh Undone"),
                                         MsgIcon::Exclamation));
    return told;
}

void removeleftoverundofiles()
{
    // An earlier version staged the undo set as "<file>.staged" and kept each replaced file as
    // "<file>.previous" until the set was in place; killed meanwhile, it left them. Each file
    // itself is always whole (renamed in one step), so they are leftovers only.
    for (const refreshbook_detail::UndoPair& pair : refreshbook_detail::undoTable()) {
        for (const QString& file : {pair.data, pair.undo}) {
            QFile::remove(file + QStringLiteral(".staged"));
            QFile::remove(file + QStringLiteral(".previous"));
        }
    }
}

void loadendedgrid()
{
    std::optional<Failure> told;
    loadendedgrid(told);
    refreshbook_detail::tellNowIfAny(told);
}

void loadendedgrid(std::optional<Failure>& told)
{
    Grid& ended = endedgrid();
    refreshbook_detail::setupEndedGrid(ended);
    const QString path = refreshbook_detail::endedPath();
    if (!QFile::exists(path))
        return;
    try {
        ended.LoadGrid(path);
        ended.setFixedRows(1);
        ended.setColKeysFromRow0();
        if (ended.ColIndex(col::ItemNumber) < 0 || ended.ColIndex(col::AuctionEnd) < 0)
            throw TableFileError(TableFileError::Kind::Damaged, path, QStringLiteral("the ended list has no key row"));
        ended.setColDataType(ended.ColIndex(col::AuctionEnd), ColDataType::Date);
    } catch (const TableFileError& e) {
        refreshbook_detail::setupEndedGrid(ended);
        told = refreshbook_detail::keepUnreadableListAside(e, path, QStringLiteral("Error Loading Ended Grid"));
    }
}

bool saveendedgrid(QString* why)
{
    const Grid& ended = endedgrid();
    // An empty list is never written: Ended.dat keeps its last entries.
    if (ended.Rows() < 2 || ended.TextMatrix(1, 0).isEmpty())
        return true;
    const QString path = refreshbook_detail::endedPath();
    // Unchanged since it was read from the file or written to it: the file holds it already.
    if (ended.holdsUnchanged(path))
        return true;
    try {
        ended.SaveGrid(path);
    } catch (const TableFileError& e) {
        if (why)
            *why = e.message();
        return false;
    }
    return true;
}

void cleanEndedList(Grid& ended, const QDate& ebayDate)
{
    if (ended.Rows() <= 1)
        return;
    const int dateCol = ended.colIndexOf(col::AuctionEnd);
    ended.Sort(1, ended.Rows() - 1, dateCol, SortOrder::GenericDescending);
    const QDate cutoff = ebayDate.addDays(-35);
    std::vector<int> old;
    for (int r = 1; r < ended.Rows(); ++r) {
        const std::optional<QDate> date = parseDateText(ended.TextMatrix(r, dateCol).left(11));
        if (date && *date <= cutoff)
            old.push_back(r);
    }
    ended.removeRows(old);
}

bool cleanendedgrid(QString* why)
{
    try {
        if (endedgrid().Rows() <= 1)
            return true;
        cleanEndedList(endedgrid(), ebaydate());
        return saveendedgrid(why);
    } catch (const std::exception& e) {
        // Not cleaned, so not saved: the caller tells the seller, as of a save that failed.
        if (why)
            *why = QString::fromUtf8(e.what());
        return false;
    }
}

bool endedrowisrunning()
{
    const Grid& from = fromgrid();
    const std::vector<int> rows = itemrowindex().rowsOf(from, curitem().itemnumber);
    return !rows.empty() && cellExactWhole(from.TextMatrix(rows.front(), from.colIndexOf(col::ES))) == 0;
}

bool noteendeditem()
{
    CurItem& item = curitem();
    if (!item.ended) {
        QString number = item.itemnumber;
        removefromended(number);
        return true;
    }
    Grid& ended = endedgrid();
    const int row = ended.FindRow(item.itemnumber, 1, ended.colIndexOf(col::ItemNumber));
    if (row < 0) {
        ended.AddItem({item.itemnumber, item.enddate.left(11)});
        playsound(QStringLiteral("gavel"));
        return true;
    }
    if (endedrowisrunning()) {
        playsound(QStringLiteral("gavel"));
        return true;
    }
    return false;
}

void removefromended(QString& item)
{
    item = item.trimmed();
    if (item.isEmpty())
        return;
    Grid& ended = endedgrid();
    const int row = ended.FindRow(item, 1, ended.colIndexOf(col::ItemNumber));
    if (row < 1)
        return;
    ended.RemoveItem(row);
    saveendedgrid();
    resetendedrows(item);
}

void resetendedrows(const QString& item)
{
    Grid& from = fromgrid();
    const int itemCol = from.colIndexOf(col::ItemNumber);
    const int esCol = from.colIndexOf(col::ES);
    const int buyerCol = from.colIndexOf(col::UserID);
    // A sale (a buyer and "ES" 3) stays a sale: an item listed again under its number would
    // otherwise take the sale's row as its running one and write over it.
    for (int r = from.FindRow(item, 1, itemCol); r > 0; r = from.FindRow(item, r + 1, itemCol))
        if (from.TextMatrix(r, buyerCol).isEmpty() || cellExactWhole(from.TextMatrix(r, esCol)) != 3)
            from.setTextMatrix(r, esCol, QStringLiteral("0"));
}

void loadstorewin()
{
    std::optional<Failure> told;
    loadstorewin(told);
    refreshbook_detail::tellNowIfAny(told);
}

void loadstorewin(std::optional<Failure>& told)
{
    Grid& list = newstorewinnersgrid();
    list.setRows(0);
    list.setCols(refreshbook_detail::kStoreWinnerCols);
    list.setFixedRows(0);
    list.setFixedCols(0);
    const QString path = refreshbook_detail::storewinPath();
    if (!QFile::exists(path))
        return;
    try {
        list.LoadGrid(path);
        // A narrower file (keys alone, or keys and items as earlier versions wrote it) is read as it
        // is; the list keeps its three columns, which the look-ups read.
        if (list.Cols() < refreshbook_detail::kStoreWinnerCols)
            list.setCols(refreshbook_detail::kStoreWinnerCols);
    } catch (const TableFileError& e) {
        told = refreshbook_detail::keepUnreadableListAside(e, path, QStringLiteral("Error Loading Store Winners"));
    }
}

void checknewbid(int& row, bool& changed)
{
    if (!changed)
        return;
    Grid& from = fromgrid();
    if (row >= 0 && row < from.Rows())
        from.setCellBackColor(row, from.colIndexOf(col::CurrentBid), QColor(200, 250, 200));
    playsound(QStringLiteral("bid"));
}

QString getreservestatus(QString& item, int& row)
{
    CurItem& cur = curitem();
    if (cur.dutch == QLatin1String("1") || cur.store == QLatin1String("1"))
        return QString();
    if (!cur.reserve.isEmpty())
        return cur.reserve;
    const std::optional<DecimalNumber> dutchBids = leadingDecimal(cur.dutchbids, NumberRule::Cell);
    if ((dutchBids && !dutchBids->negative && !dutchBids->isZero()) || row == 0)
        return QString();
    const Grid& from = fromgrid();
    if (row < 1 || row >= from.Rows())
        return QString();
    const Cents reserve = Cents::ofCell(from.text(row, col::ReserveAmount));
    const Cents bid = Cents::ofCell(cur.bid);
    if (reserve > Cents(0)) {
        cur.reserve = bid < reserve ? QStringLiteral("1") : QString();
        return cur.reserve;
    }
    switch (settings().reservepriceinfo) {
    case 1:
        if (bid > Cents(0) && cur.ended) {
            if (!hooks().web.readitempage(item))
                throw ItemPageUnread("the item page that holds the reserve status could not be read");
            return curitem().reserve;
        }
        break;
    case 2:
        if (Cents::ofCell(from.text(row, col::CurrentBid)) < bid) {
            if (!hooks().web.readitempage(item))
                throw ItemPageUnread("the item page that holds the reserve status could not be read");
            return curitem().reserve;
        }
        break;
    default:
        break;
    }
    return from.text(row, col::RS);
}

void removeitemrows()
{
    Grid& from = fromgrid();
    const int row = refreshbook_detail::rowOfRunningItem(from, curitem().itemnumber);
    if (row > 0)
        from.RemoveItem(row);
}

bool markstoreitem()
{
    Grid& from = fromgrid();
    CurItem& cur = curitem();
    const int row = refreshbook_detail::rowOfRunningItem(from, cur.itemnumber);
    if (row < 1)
        return true;
    if (cur.itemqty.isEmpty())
        cur.itemqty = cur.quantity;
    from.setText(row, col::Qty, cur.itemqty);
    from.setText(row, col::StartingBid, cur.startingbid);
    from.setText(row, col::AuctionEnd, cur.enddate);
    from.setText(row, col::Store, QStringLiteral("1"));
    return false;
}

void prepareAutoSortKeys()
{
    // Below this many records the keys are read in a few milliseconds by the sort itself.
    constexpr int kRecordsSortedAhead = 20000;
    Grid& from = fromgrid();
    if (from.Rows() - 1 < kRecordsSortedAhead)
        return;
    const auto ahead = [&from](QStringView key) {
        const int column = from.ColIndex(key);
        if (column >= 0)
            from.prepareSortKeysAhead(column, SortOrder::GenericAscending);
    };
    switch (settings().autosortmode) {
    case 0:
        if (!hooks().mainwindow.groupsort.filled())
            return;
        // autosortgrid's group sort puts the sold first: it sorts every row by "ES" and the sold
        // ones by user ID. "Auction End" orders the rows only when fewer than two are sold (every
        // row when none is), and that sort then reads its own keys; read ahead at each refresh, its
        // walk of every line held back the sort that waits for all of them.
        ahead(col::ES);
        ahead(col::UserID);
        break;
    case 1:
    case 4:
        ahead(col::AuctionEnd);
        break;
    case 2:
        ahead(col::CurrentBid);
        break;
    default:
        break;
    }
}

void autosortgrid()
{
    Grid& from = fromgrid();
    switch (settings().autosortmode) {
    case 0:
        // The group sort turns the order over before it sorts: 1 here sorts in order 2.
        g().groupsortorder = 1;
        hooks().mainwindow.groupsort();
        break;
    case 1:
        refreshbook_detail::sortRecords(from, col::AuctionEnd, SortOrder::GenericAscending);
        break;
    case 2:
        refreshbook_detail::sortRecords(from, col::CurrentBid, SortOrder::GenericDescending);
        break;
    case 4:
        refreshbook_detail::sortRecords(from, col::AuctionEnd, SortOrder::GenericDescending);
        break;
    default:
        break;   // 3 turns the sort off; other values sort nothing
    }
}

} // namespace bm
