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
#include <stdexcept>
#include <system_error>

namespace bm {
namespace refreshbook_detail {

const QString kCurrentAndRecentKey = QStringLiteral("ST-Current & Recent");

struct UndoPair {
    QString data;
    QString undo;
};

// Data file and its undo copy, in the order they are copied.
std::vector<UndoPair> undoTable()
{
    const QString dataDir = g().apppath + QStringLiteral("/Data/");
    return {
        {folderfilepath(kCurrentAndRecentKey), dataDir + QStringLiteral("undocurrent.dat")},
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

// Files replaced as a set: each new content is first written next to its file ("<file>.staged"),
// and only when every one is written are they moved into place, one rename each. A failure while
// staging (a full disk, a source that is not a whole table) leaves every file as it was; staged
// files never outlive the set.
class StagedFiles
{
public:
    StagedFiles() = default;
    StagedFiles(const StagedFiles&) = delete;
    StagedFiles& operator=(const StagedFiles&) = delete;
    ~StagedFiles() { discard(); }

    // Stages a byte copy of `source` for `target`; with `wholeTable` the source must be a whole table
    // file. Throws TableFileError: Damaged or Unreadable naming the source, Unwritable the target.
    void stage(const QString& source, const QString& target, bool wholeTable)
    {
        const QByteArray bytes = readWholeFile(source);
        if (wholeTable)
            parseTable(bytes, source);
        const QString staged = target + QStringLiteral(".staged");
        try {
            writeFileAtomically(staged, bytes);
        } catch (const TableFileError& e) {
            throw TableFileError(TableFileError::Kind::Unwritable, target, e.detail());
        }
        m_files.push_back({staged, target});
    }

    // Moves every staged file over its target (a read-only target too), all of them or none: each
    // target is kept beside itself until the last one is in place, and when a move fails the
    // targets moved before it get their kept content back. Throws TableFileError(Unwritable) naming
    // the target that failed.
    void commit()
    {
        size_t next = 0;
        std::vector<bool> kept(m_files.size(), false);
        try {
            for (; next < m_files.size(); ++next) {
                const QString target = m_files[next].second;
                if (QFileInfo::exists(target)) {
                    if (!keepBeside(target, keptPath(target)))
                        throw TableFileError(TableFileError::Kind::Unwritable, target,
                                             QStringLiteral("its content could not be kept while it is replaced"));
                    kept[next] = true;
                }
                if (!renameOver(m_files[next].first, target))
                    throw TableFileError(TableFileError::Kind::Unwritable, target,
                                         QString::fromLocal8Bit(std::strerror(errno)));
            }
            // The set counts as in place only once its renames are on the disk; a failed sync puts
            // every file back like a failed rename.
            QSet<QString> folders;
            for (const auto& file : m_files)
                folders.insert(QFileInfo(file.second).absolutePath());
            for (const QString& folder : folders)
                syncFolder(folder);
        } catch (const TableFileError&) {
            putBack(next, kept);
            throw;
        }
        for (size_t i = 0; i < m_files.size(); ++i)
            if (kept[i])
                QFile::remove(keptPath(m_files[i].second));
        m_moved = static_cast<int>(m_files.size());
        m_files.clear();
    }

    // How many staged files commit() left in place: all of them after a commit, none after a failed
    // one unless a target could not be given its content back.
    int moved() const { return m_moved; }

    void discard()
    {
        for (const auto& file : m_files)
            QFile::remove(file.first);
        m_files.clear();
    }

private:
    static QString keptPath(const QString& target) { return target + QStringLiteral(".previous"); }

    // rename(2): `to` is replaced in one step, whatever its read-only mark. False with errno set.
    static bool renameOver(const QString& from, const QString& to)
    {
        return std::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) == 0;
    }

    // `path` under a second name as well: a hard link, or a copy where the file system has none.
    static bool keepBeside(const QString& path, const QString& kept)
    {
        QFile::remove(kept);
        std::error_code error;
        std::filesystem::create_hard_link(QFile::encodeName(path).toStdString(), QFile::encodeName(kept).toStdString(),
                                          error);
        return !error || QFile::copy(path, kept);
    }

    // After the move of file `failed` failed: the targets before it get their old content back (or
    // go, when they did not exist), and nothing staged or kept is left behind.
    void putBack(size_t failed, const std::vector<bool>& kept)
    {
        int left = 0;
        for (size_t i = failed; i-- > 0;) {
            const QString& target = m_files[i].second;
            const bool back = kept[i] ? renameOver(keptPath(target), target) : QFile::remove(target);
            if (!back)
                ++left;
        }
        if (failed < m_files.size() && kept[failed])
            QFile::remove(keptPath(m_files[failed].second));
        m_moved = left;
        discard();
    }

    std::vector<std::pair<QString, QString>> m_files;   // staged file, its target
    int m_moved = 0;
};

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
void keepUnreadableListAside(const TableFileError& e, const QString& path, const QString& title)
{
    const QString aside = keepDamagedFileAside(path);
    const int number = e.kind() == TableFileError::Kind::Damaged ? 62 : 75;
    QString text = QStringLiteral("Error #%1 | ").arg(number) + e.message() + QLatin1Char(' ');
    text += aside.isEmpty() ? QStringLiteral("It could not be kept aside and is left as it is.")
                            : QStringLiteral("It was kept as %1 and the program goes on without it.")
                                  .arg(QFileInfo(aside).fileName());
    msgbox(text, MsgButtons::OkOnly, title, MsgIcon::Exclamation);
}

// The undo copies as a set: each existing data file over its undo copy. A data file that is
// missing leaves its old undo copy in place.
void makeUndoCopies()
{
    StagedFiles set;
    for (const UndoPair& pair : undoTable()) {
        if (QFile::exists(pair.data))
            set.stage(pair.data, pair.undo, false);
    }
    set.commit();
}

// Stages every existing undo copy for its data file, each checked to be a whole table.
void stageUndoRestore(StagedFiles& set)
{
    for (const UndoPair& pair : undoTable()) {
        if (QFile::exists(pair.undo))
            set.stage(pair.undo, pair.data, true);
    }
}

// Each list is one grid for the program's life, set up when first used and reset in place.
struct EndedListGrid : Grid {
    EndedListGrid() { setupEndedGrid(*this); }
};

struct StoreWinnersGrid : Grid {
    StoreWinnersGrid() { setCols(2); }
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
    newstorewinnersgrid().setCols(2);
}

QDate ebaydate()
{
    return clock().now().addSecs(static_cast<qint64>(g().ebayhouroffset) * 3600).date();
}

void backupbeforerefresh()
{
    if (g().autorefreshon)
        return;
    windowstate().status.setText(QStringLiteral("Backing Up Current & Recent Data..."));
    // Without its undo copy this refresh could not be taken back: the seller must know.
    try {
        refreshbook_detail::makeUndoCopies();
    } catch (const TableFileError& e) {
        showErrorBox(75, e.message() + QStringLiteral(" The undo copies of the previous refresh were kept."),
                     QStringLiteral("Error Backing Up Data"));
        return;
    }
    windowstate().status.setText(QString());
}

void undorefresh()
{
    StoreOperation operation(QStringLiteral("undoing the refresh"));
    if (operation.refused())
        return;
    if (msgbox(QStringLiteral("Restore Data to Prior to last Refresh?"), MsgButtons::YesNo,
               QStringLiteral("Confirm Undo Refresh"), MsgIcon::Question, kNoByDefault)
        == MsgResult::No)
        return;
    if (!QFile::exists(refreshbook_detail::undoTable().front().undo))
        return;
    // Every copy is read, checked and staged before anything changes: a damaged copy restored over a
    // good file would leave an empty folder behind a message saying the data was restored.
    refreshbook_detail::StagedFiles restore;
    try {
        refreshbook_detail::stageUndoRestore(restore);
    } catch (const TableFileError& e) {
        const bool copyUnusable = e.kind() != TableFileError::Kind::Unwritable;
        showErrorBox(e.kind() == TableFileError::Kind::Damaged ? 62 : 75,
                     e.message()
                         + (copyUnusable ? QStringLiteral(" The undo copy %1 cannot be used, so no file was restored.")
                                               .arg(QFileInfo(e.fileName()).fileName())
                                         : QStringLiteral(" No file was restored.")),
                     QStringLiteral("Error Undoing Refresh"));
        return;
    }
    Globals& gl = g();
    const bool otherFolderShown = gl.currentfolderkey != refreshbook_detail::kCurrentAndRecentKey;
    // The shown folder is replaced below, so it is saved before any file is restored: when it
    // cannot be (the seller was told), nothing is restored either. Restored files under lists still
    // held in memory would be overwritten by the next refresh with what the undo took back.
    if (otherFolderShown && !savefolder(gl.currentfolderkey))
        return;
    try {
        restore.commit();
    } catch (const TableFileError& e) {
        showErrorBox(75,
                     e.message()
                         + (restore.moved() == 0
                                ? QStringLiteral(" No file was restored.")
                                : QStringLiteral(" Some files restored before it could not be put back as they were.")),
                     QStringLiteral("Error Undoing Refresh"));
        return;
    }
    if (otherFolderShown) {
        windowstate().tree.select(refreshbook_detail::kCurrentAndRecentKey);
        gl.currentfolderkey = refreshbook_detail::kCurrentAndRecentKey;
    }
    if (QFile::exists(folderfilepath(refreshbook_detail::kCurrentAndRecentKey)) && !loadfolder(gl.currentfolderkey))
        return;
    hooks().inventory.loadinventorygrid();
    loadendedgrid();
    loadstorewin();
    msgbox(QStringLiteral("Current & Recent Data Restored"), MsgButtons::OkOnly, QStringLiteral("Refresh Undone"),
           MsgIcon::Exclamation);
}

void loadendedgrid()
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
        refreshbook_detail::keepUnreadableListAside(e, path, QStringLiteral("Error Loading Ended Grid"));
    }
}

void saveendedgrid()
{
    const Grid& ended = endedgrid();
    // An empty list is never written: Ended.dat keeps its last entries.
    if (ended.Rows() < 2 || ended.TextMatrix(1, 0).isEmpty())
        return;
    try {
        saveTableFile(refreshbook_detail::endedPath(), ended);
    } catch (const TableFileError&) {
        // The list is written again at the end of the next refresh.
    }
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

void cleanendedgrid()
{
    try {
        if (endedgrid().Rows() <= 1)
            return;
        cleanEndedList(endedgrid(), ebaydate());
        saveendedgrid();
    } catch (const std::exception& e) {
        showErrorBox(5, QString::fromUtf8(e.what()), QStringLiteral("Error Cleaning Out Ended Grid"));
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
    Grid& list = newstorewinnersgrid();
    list.setRows(0);
    list.setCols(2);
    list.setFixedRows(0);
    list.setFixedCols(0);
    const QString path = refreshbook_detail::storewinPath();
    if (!QFile::exists(path))
        return;
    try {
        list.LoadGrid(path);
        // A narrower file (keys alone) is read as it is; its entries name no item and match no sale,
        // but the list keeps its two columns, which every look-up of an item number reads.
        if (list.Cols() < 2)
            list.setCols(2);
    } catch (const TableFileError& e) {
        refreshbook_detail::keepUnreadableListAside(e, path, QStringLiteral("Error Loading Store Winners"));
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
