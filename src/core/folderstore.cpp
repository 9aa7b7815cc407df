#include "core/folderstore.h"

#include "core/busyscope.h"
#include "core/casefile.h"
#include "core/folderjournal.h"
#include "core/foldertree.h"
#include "core/globals.h"
#include "core/helpers.h"
#include "core/itemrowindex.h"
#include "core/hooks.h"
#include "core/recordgrids.h"
#include "core/recordcolumnkeys.h"
#include "core/recordmodel.h"
#include "core/settings.h"
#include "core/storetransaction.h"
#include "core/windowstate.h"
#include "platform/dialogs.h"
#include "platform/eventloop.h"
#include "platform/grid.h"
#include "platform/tablefile.h"

#include <QFile>
#include <QFileInfo>
#include <QVariant>

#include <algorithm>
#include <cstdlib>
#include <exception>

namespace bm {

namespace folderstore_detail {

// The folder file of a key as the store itself finds it to save it: not checkpointed.
QString folderFileOf(const QString& folderKey, QString* why);

const QString kCurrentAndRecentKey = QStringLiteral("ST-Current & Recent");
const QString kSavingTitle = QStringLiteral("Error Saving Data");
const QString kLoadingTitle = QStringLiteral("Error Loading Data :(");

// Names (as the safe file name of a status) that belong to the program's own files: the \Data
// files sit next to the folder files. (Only the column layout of a status named like the archive
// or the inventory grid would meet theirs; the layout file's name takes care of that.)
struct ReservedName {
    const char* name;
    const char* file;
};
constexpr ReservedName kReservedNames[] = {
    {"Index", "\\Data\\Index.dat"},
    {"Invoice", "\\Data\\Invoice.dat"},
    {"Ended", "\\Data\\Ended.dat"},
    {"storewin", "\\Data\\storewin.dat"},
    {"printjobs", "\\Data\\printjobs.dat"},
    {"bookmark", "\\Data\\bookmark.dat"},
    {"vendor", "\\Data\\vendor.dat"},
    {"vendor2", "\\Data\\vendor2.dat"},
    {"relistdata", "\\Data\\relistdata.dat"},
    {"_inventory", "\\Data\\_inventory.dat"},
    {"_csvaddress", "\\Data\\_csvaddress.dat"},
    {"_eBayFees", "\\Data\\_eBayFees.dat"},
    {"_ppp_lastpayment", "\\Data\\_ppp_lastpayment.dat"},
    {"_blockedbidders", "\\Data\\_blockedbidders.dat"},
    {"undocurrent", "\\Data\\undocurrent.dat"},
    {"undoinv", "\\Data\\undoinv.dat"},
    {"undoended", "\\Data\\undoended.dat"},
    {"undostorewin", "\\Data\\undostorewin.dat"},
    {"undoset", "\\Data\\undoset.dat"},
};

// A grid whose last load failed carries the name of the file it failed on. Such a grid holds
// nothing of that folder, so it takes no new rows (a refresh must never merge records into a folder
// that will not be written) and no save writes it anywhere.
const char* const kNotLoadedWholeProperty = "bmFolderNotLoadedWhole";

void markNotLoadedWhole(Grid& grid, const QString& fileName)
{
    grid.setProperty(kNotLoadedWholeProperty, fileName);
    grid.refuseNewRows(QStringLiteral("The folder was not loaded whole from %1, so no record can be added to it.")
                           .arg(fileName));
}

void markLoadedWhole(Grid& grid)
{
    grid.setProperty(kNotLoadedWholeProperty, QVariant());
    grid.refuseNewRows(QString());
}

QString notLoadedWholeFrom(const Grid& grid)
{
    return grid.property(kNotLoadedWholeProperty).toString();
}

bool keyRowEmpty(const Grid& grid)
{
    return grid.Rows() < 1 || grid.Cols() < 1 || grid.TextMatrix(0, 0).isEmpty();
}

// No key row and no records: a grid in this state is never written by savefolder.
void emptyGrid(Grid& grid)
{
    Grid::UpdateGuard guard(grid);
    if (grid.Rows() > 1)
        grid.setRows(1);
    grid.Clear();
}

int fileErrorNumber(const TableFileError& e)
{
    switch (e.kind()) {
    case TableFileError::Kind::Damaged:
        return 62;   // input past end of file
    case TableFileError::Kind::Unreadable:
        return QFileInfo::exists(e.fileName()) ? 75 : 53;
    case TableFileError::Kind::Unwritable:
        break;
    }
    return 75;       // path/file access error
}

// The failure path shared by the four load and save procedures: no half-done transfer goes on.
void stopTransfers(int number, const QString& description, const QString& title)
{
    cleartransgrid();
    hooks().invoice.unloadinvoiceform();
    showErrorBox(number, description, title);
}

enum class FolderRead { Loaded, KeptAside, Failed };

// Loads an existing folder file into `grid`. A damaged file is renamed aside and the seller told;
// the grid is then emptied. Any other failure (or a damaged file that cannot be renamed) shows the
// load error box; the grid is emptied, key row included, so that nothing writes it back.
FolderRead readFolderFile(Grid& grid, const QString& path, bool digest = true)
{
    try {
        // A file the change journal extends loads with its parts applied; the file is written by
        // the checkpoint, not by the load.
        loadFolderFileToSave(grid, path, digest);
        markLoadedWhole(grid);
        return FolderRead::Loaded;
    } catch (const TableFileError& e) {
        // The day's copy to \Safe must not replace a good copy with what this run could not read.
        g().folderloadfailed = true;
        emptyGrid(grid);
        if (e.kind() == TableFileError::Kind::Damaged) {
            const QString aside = keepDamagedFileAside(path);
            if (!aside.isEmpty()) {
                markLoadedWhole(grid);
                stopTransfers(fileErrorNumber(e),
                              e.message() + QStringLiteral(" It was kept as %1 and the folder starts empty.")
                                                     .arg(QFileInfo(aside).fileName()),
                              kLoadingTitle);
                return FolderRead::KeptAside;
            }
        }
        markNotLoadedWhole(grid, QFileInfo(path).fileName());
        stopTransfers(fileErrorNumber(e), e.message(), kLoadingTitle);
        return FolderRead::Failed;
    }
}

} // namespace folderstore_detail

struct HeldFolder::Rows {
    QString path;
    FileStamp file;
    FileStamp journal;
    TableData table;
    Grid::FileState state;
};

namespace folderstore_detail {

// Whether `held` still stands for the folder file at `path`: every change of a folder reaches its
// file or the change journal (a whole save, a journaled part, a move into it, a restore), so with
// both stamps as they were, the file and its parts are what the rows were held from.
bool heldStillCurrent(const HeldFolder& held, const QString& path)
{
    return held.rows && held.rows->path == path && fileStamp(path) == held.rows->file
           && fileStamp(folderJournalPath()) == held.rows->journal;
}

// Puts the held rows back into the grid as a load of the file would leave it, holding the file
// (with its journal parts) as it held it when they were held.
void putHeldRowsBack(Grid& grid, const HeldFolder::Rows& held)
{
    TableData table = held.table;
    grid.replaceAll(table.rows, table.cols, std::move(table.packedRows));
    for (const TableCheck& check : table.checks)
        grid.setCellChecked(check.row, check.col, check.state);
    grid.setFileState(held.state);
    markLoadedWhole(grid);
}

// The folder file of a load, or empty when the status name is refused: the grid is then emptied
// and the seller told.
QString loadPathOrRefuse(Grid& grid, const QString& folderKey)
{
    QString why;
    // The store's own loads read the file with its journal parts (readFolderFile): no checkpoint.
    const QString path = folderFileOf(folderKey, &why);
    if (path.isEmpty()) {
        emptyGrid(grid);
        markNotLoadedWhole(grid, QLatin1Char('"') + statusnameofkey(folderKey) + QLatin1Char('"'));
        stopTransfers(75, why, kLoadingTitle);
    }
    return path;
}

QString groupedCount(int count)
{
    QString digits = QString::number(std::abs(static_cast<long long>(count)));
    for (qsizetype i = digits.size() - 3; i > 0; i -= 3)
        digits.insert(i, QLatin1Char(','));
    return count < 0 ? QLatin1Char('-') + digits : digits;
}

// A failed save is told as the load and save procedures tell it (stopTransfers), or, for a caller
// that tells the seller itself, only handed to it in *quiet: no box, no window closed.
void tellSaveFailure(int number, const QString& why, QString* quiet)
{
    if (quiet)
        *quiet = why;
    else
        stopTransfers(number, why, kSavingTitle);
}

// A grid that was not loaded whole is saved nowhere: not over the file it failed on, nor as any
// other folder (it would write an empty folder over that one).
bool refuseUnloadedGrid(const Grid& grid, QString* quiet = nullptr)
{
    const QString failed = notLoadedWholeFrom(grid);
    if (failed.isEmpty())
        return false;
    tellSaveFailure(75,
                    QStringLiteral("The folder was not loaded whole from %1, so it is not saved: no file was changed.")
                        .arg(failed),
                    quiet);
    return true;
}

bool saveGridTo(Grid& grid, const QString& folderKey, QString* quiet = nullptr)
{
    if (refuseUnloadedGrid(grid, quiet))
        return false;
    QString why;
    const QString path = folderFileOf(folderKey, &why);
    if (path.isEmpty()) {
        tellSaveFailure(75, why, quiet);
        return false;
    }
    // A few rows of a large folder are saved by their journal entry; anything else whole.
    if (journalFolderChanges({{&grid, path}}))
        return true;
    try {
        saveGridToFolderFile(grid, path);
    } catch (const TableFileError& e) {
        tellSaveFailure(fileErrorNumber(e), e.message(), quiet);
        return false;
    }
    return true;
}

} // namespace folderstore_detail

namespace fsd = folderstore_detail;

QString statusnameofkey(const QString& folderKey)
{
    return folderKey.mid(3);
}

bool statusnameallowed(const QString& status, const QStringList& existingStatuses, QString* why)
{
    auto refuse = [why](const QString& reason) {
        if (why)
            *why = reason;
        return false;
    };
    const QString safe = safefilename(status);
    if (safe.isEmpty())
        return refuse(QStringLiteral("A status folder needs a name."));
    for (const auto& reserved : fsd::kReservedNames) {
        if (safe.compare(QLatin1String(reserved.name), Qt::CaseInsensitive) == 0) {
            return refuse(QStringLiteral("\"%1\" cannot be a status folder: its file would be the program's own file %2.")
                              .arg(status, QLatin1String(reserved.file)));
        }
    }
    for (const QString& other : existingStatuses) {
        if (other != status && safefilename(other).compare(safe, Qt::CaseInsensitive) == 0) {
            return refuse(QStringLiteral("\"%1\" cannot be a status folder: its file \\Data\\%2.dat would be the file of "
                                         "the status \"%3\".")
                              .arg(status, safe, other));
        }
    }
    return true;
}

namespace folderstore_detail {

QString folderFileOf(const QString& folderKey, QString* why)
{
    const QString status = statusnameofkey(folderKey);
    if (!statusnameallowed(status, {}, why))
        return {};
    return casefile(g().apppath, QStringLiteral("Data/") + safefilename(status) + QStringLiteral(".dat"));
}

} // namespace folderstore_detail

QString storedfolderfile(const QString& folderKey, QString* why)
{
    return fsd::folderFileOf(folderKey, why);
}

QString folderfilepath(const QString& folderKey, QString* why)
{
    // Whoever reads the file reads it with every change the store saved of it.
    return checkpointedPath(fsd::folderFileOf(folderKey, why));
}

namespace folderstore_detail {

// A read-only folder file is made writable before a save replaces it.
void makeWritable(const QString& path)
{
    QFile file(path);
    if (file.exists()) {
        const QFileDevice::Permissions perms = file.permissions();
        if (!(perms & QFileDevice::WriteOwner))
            file.setPermissions(perms | QFileDevice::WriteOwner | QFileDevice::WriteUser);
    }
}

} // namespace folderstore_detail

void saveGridToFolderFile(const Grid& grid, const QString& path)
{
    fsd::makeWritable(path);
    noteFolderFileReplacing(path);
    grid.SaveGrid(path);
}

QByteArray saveFolderFileAddingRows(const QString& path, int cols, const std::vector<QByteArrayView>& lines)
{
    fsd::makeWritable(path);
    return rewriteTableAddingRows(path, cols, lines, [&path] { noteFolderFileReplacing(path); });
}

bool gridloadedwhole(const Grid& grid)
{
    return fsd::notLoadedWholeFrom(grid).isEmpty();
}

bool samefolderfile(const QString& folderKeyA, const QString& folderKeyB)
{
    const QString a = fsd::folderFileOf(folderKeyA, nullptr);
    const QString b = fsd::folderFileOf(folderKeyB, nullptr);
    return !a.isEmpty() && a.compare(b, Qt::CaseInsensitive) == 0;
}

QString folderstatustext(const QString& status, int records)
{
    return QLatin1Char('"') + status + QStringLiteral("\"  ") + fsd::groupedCount(records) + QStringLiteral(" Records");
}

namespace folderstore_detail {

enum class IfUnchanged { Write, Skip };

bool saveShownFolder(const QString& folderKey, IfUnchanged ifUnchanged, QString* quiet = nullptr)
{
    StoreOperation operation(QStringLiteral("saving a folder"));
    if (operation.refused()) {
        if (quiet)
            *quiet = QStringLiteral("Another change of the records was under way.");
        return false;
    }
    Grid& grid = fromgrid();
    if (refuseUnloadedGrid(grid, quiet))
        return false;
    if (keyRowEmpty(grid))
        return true;   // a grid without a key row is never written
    // A refused name gives no path, which no grid holds: saveGridTo then tells the seller.
    if (ifUnchanged == IfUnchanged::Write || !grid.holdsUnchanged(folderFileOf(folderKey, nullptr))) {
        doevents();
        if (!saveGridTo(grid, folderKey, quiet))
            return false;
    }
    setnodecaption(folderKey, grid.Rows() - 1);
    // The layout is not in the folder file: widths and alignments changed since are written either way.
    hooks().mainwindow.savecolumnsettings(folderKey);
    return true;
}

} // namespace folderstore_detail

bool savefolder(QString folderKey)
{
    return fsd::saveShownFolder(folderKey, fsd::IfUnchanged::Write);
}

bool saveFolderIfChanged(QString folderKey)
{
    return fsd::saveShownFolder(folderKey, fsd::IfUnchanged::Skip);
}

bool saveFolderIfChanged(const QString& folderKey, QString& why)
{
    return fsd::saveShownFolder(folderKey, fsd::IfUnchanged::Skip, &why);
}

namespace folderstore_detail {

enum class FolderLoad { Loaded, Failed, FailedOfferRestore };

// The load itself, inside loadfolder's busy scope. With `yields`, the folder is drawn as soon as it
// is read and again once sorted.
FolderLoad loadIntoFromGrid(const QString& folderKey, BusyScope& busy, bool yields, bool inPassing, const HeldFolder* held)
{
    Grid& grid = fromgrid();
    WindowState& ws = windowstate();
    hooks().mainwindow.resetfromgridscroll();
    ws.pointer.setShape(PointerTarget::FolderTree, PointerShape::Hourglass);

    const QString path = loadPathOrRefuse(grid, folderKey);
    if (path.isEmpty())
        return FolderLoad::Failed;
    {
        Grid::UpdateGuard guard(grid);
        if (QFileInfo::exists(path)) {
            if (held && heldStillCurrent(*held, path))
                putHeldRowsBack(grid, *held->rows);
            else if (readFolderFile(grid, path, !inPassing) == FolderRead::Failed)
                return FolderLoad::FailedOfferRestore;
            if (keyRowEmpty(grid)) {
                hooks().mainwindow.initfromgrid();
                setfromgridheaders();
                setfromgridcolwidths();
            }
            hooks().mainwindow.loadcolumnsettings(folderKey);
            setcolkeys();
        } else {
            // A folder that was never saved is empty; it keeps the previous folder's columns.
            markLoadedWhole(grid);
            grid.setRows(1);
            if (keyRowEmpty(grid)) {
                setfromgridheaders();
                setfromgridcolwidths();
            }
        }
        grid.setColKeysFromRow0();
        grid.setRowHeight(0, Twips(450));
        setcolumntypes();
        hooks().mainwindow.setheadericons();
        const int userCol = grid.ColIndex(col::UserID);
        if (userCol >= 0 && grid.ColWidth(userCol) < Twips(100))
            grid.setColWidth(userCol, Twips(1000));   // the buyer column is never left hidden
        // The columns put in the layout's order (and a key row a file without one was given) are a
        // part of every load of this file: the grid holds the file as loaded, and a switch away from
        // it unchanged need not write it.
        grid.markUnchangedFrom(path);
    }
    ws.pointer.setShape(PointerTarget::FolderTree, PointerShape::Default);
    const QString status = folderstatustext(statusnameofkey(folderKey), grid.Rows() - 1);
    ws.status.setText(status);
    busy.setExitStatusText(status);
    selectfoldernode();
    if (yields)
        doevents();
    if (folderKey != kCurrentAndRecentKey && grid.Rows() >= 2) {
        // "Current & Recent" keeps its rows in file order. The default sort is a part of the load
        // too, unless something changed the grid in the yield before it.
        const bool unchanged = grid.holdsUnchanged(path);
        applydefaultfoldersort();
        if (unchanged)
            grid.markUnchangedFrom(path);
    }
    if (yields)
        doevents();
    setnodecaption(g().currentfolderkey, grid.Rows() - 1);
    return FolderLoad::Loaded;
}

// loadfolder, whose load yields or not (`yields`).
bool loadShownFolder(const QString& folderKey, bool yields, bool inPassing = false, const HeldFolder* held = nullptr)
{
    StoreOperation operation(QStringLiteral("loading a folder"));
    if (operation.refused())
        return false;
    FolderLoad result;
    {
        BusyScope busy(BusyScope::Commands::Keep);
        result = loadIntoFromGrid(folderKey, busy, yields, inPassing, held);
    }
    if (result == FolderLoad::FailedOfferRestore)
        hooks().archive.restoredata();
    // The refresh's item index is kept with the shown folder: built from its bytes with the load,
    // then kept by its changes, so no refresh reads the whole column. Its bid totals and manually
    // added items are counted at their first look after the load (a refresh), so that a folder
    // switch does not pay for them.
    if (result == FolderLoad::Loaded && !inPassing)
        itemrowindex().rowsOf(fromgrid(), QString());
    return result == FolderLoad::Loaded;
}

} // namespace folderstore_detail

bool loadfolder(QString folderKey)
{
    return fsd::loadShownFolder(folderKey, true);
}

bool loadfolderwithoutyielding(const QString& folderKey, bool inPassing)
{
    return fsd::loadShownFolder(folderKey, false, inPassing);
}

HeldFolder holdshownfolder()
{
    const Grid& grid = fromgrid();
    const QString path = fsd::folderFileOf(g().currentfolderkey, nullptr);
    HeldFolder held;
    if (path.isEmpty() || !fsd::notLoadedWholeFrom(grid).isEmpty() || !grid.holdsUnchanged(path))
        return held;
    auto rows = std::make_shared<HeldFolder::Rows>();
    rows->path = path;
    rows->file = fileStamp(path);
    rows->journal = fileStamp(folderJournalPath());
    rows->state = grid.fileState();
    TableData& table = rows->table;
    table.rows = grid.Rows();
    table.cols = grid.Cols();
    table.packedRows.reserve(static_cast<size_t>(grid.Rows()));
    for (int r = 0; r < grid.Rows(); ++r) {
        table.packedRows.push_back(grid.packedRow(r));
        for (int c = 0; grid.hasCellExtras(r) && c < grid.Cols(); ++c)
            if (const CellCheck state = grid.CellChecked(r, c); state != CellCheck::None)
                table.checks.push_back({r, c, state});
    }
    held.rows = std::move(rows);
    return held;
}

bool loadfolderwithoutyielding(const QString& folderKey, const HeldFolder& held)
{
    return fsd::loadShownFolder(folderKey, false, false, &held);
}

bool loadtogrid(QString folderKey)
{
    return loadfolderinto(togrid(), folderKey, true);
}

bool loadfolderinto(Grid& grid, const QString& folderKey, bool offerRestore)
{
    StoreOperation operation(QStringLiteral("loading a folder"));
    if (operation.refused())
        return false;
    // A move into a large folder costs its records, not the folder.
    if (holdsfolder(grid, folderKey)) {
        setnodecaption(folderKey, grid.Rows() - 1);
        return true;
    }
    const QString path = fsd::loadPathOrRefuse(grid, folderKey);
    if (path.isEmpty())
        return false;
    {
        Grid::UpdateGuard guard(grid);
        if (QFileInfo::exists(path)) {
            if (fsd::readFolderFile(grid, path) == fsd::FolderRead::Failed) {
                if (offerRestore)
                    hooks().archive.restoredata();
                return false;
            }
        } else {
            fsd::markLoadedWhole(grid);
            grid.setRows(1);
        }
        if (fsd::keyRowEmpty(grid))
            writeDefaultKeyRow(grid);
        grid.setColKeysFromRow0();
        applyToGridColumnTypes(grid);
        grid.markUnchangedFrom(path);
    }
    setnodecaption(folderKey, grid.Rows() - 1);
    return true;
}

bool holdsfolder(const Grid& grid, const QString& folderKey)
{
    // Its file with every change the store saved of it since: a save through the other record grid
    // makes this one forget that it held the file (folderjournal.h).
    const QString held = fsd::folderFileOf(folderKey, nullptr);
    return !held.isEmpty() && grid.holdsUnchanged(held) && gridloadedwhole(grid) && !fsd::keyRowEmpty(grid)
        && !grid.rowChanges().whole;
}

bool savetogrid(QString folderKey)
{
    StoreOperation operation(QStringLiteral("saving a folder"));
    if (operation.refused())
        return false;
    Grid& grid = togrid();
    if (!fsd::saveGridTo(grid, folderKey))
        return false;
    setnodecaption(folderKey, grid.Rows() - 1);
    return true;
}

FolderChange::FolderChange(const QString& name)
    : m_change(std::make_unique<RecordStoreTransaction>(name))
{
}

FolderChange::~FolderChange() = default;

bool FolderChange::enlist(Grid& grid, const QString& folderKey)
{
    if (fsd::refuseUnloadedGrid(grid))
        return false;
    QString why;
    const QString path = fsd::folderFileOf(folderKey, &why);
    if (path.isEmpty()) {
        fsd::stopTransfers(75, why, fsd::kSavingTitle);
        return false;
    }
    m_change->enlist(grid, path);
    m_folders.push_back({&grid, folderKey, path});
    return true;
}

void FolderChange::enlistFile(Grid& grid, const QString& path)
{
    m_change->enlist(grid, path);
    m_folders.push_back({&grid, QString(), path});
}

void FolderChange::stageFile(const QString& path, const std::function<void(const QString& staged)>& write)
{
    m_change->stageFile(path, write);
    m_stagedFiles = true;
}

bool FolderChange::commit()
{
    // A few records moved between large folders: one journal entry names both folders' rows, so
    // one append and one sync save both or neither. A whole file switched in with them (an export's
    // outbox) is not in the journal: such a change is written whole, so that both or neither land.
    std::vector<std::pair<Grid*, QString>> folders;
    for (const Folder& folder : m_folders) {
        if (!folder.folderKey.isEmpty())
            folders.emplace_back(folder.grid, folder.path);
    }
    const bool journaled = !m_stagedFiles && folders.size() == m_folders.size() && journalFolderChanges(folders);
    try {
        if (journaled)
            m_change->keep();
        else
            m_change->commit();
    } catch (const TableFileError& e) {
        fsd::stopTransfers(fsd::fileErrorNumber(e), e.message(), fsd::kSavingTitle);
        return false;
    } catch (const StoreTransactionError& e) {
        fsd::stopTransfers(75, e.message(), fsd::kSavingTitle);
        return false;
    } catch (const std::exception& e) {
        fsd::stopTransfers(75, QString::fromLocal8Bit(e.what()), fsd::kSavingTitle);
        return false;
    }
    finish(journaled);
    return true;
}

bool FolderChange::commitAdding(const AddedRows& added)
{
    std::vector<std::pair<Grid*, QString>> folders;
    for (const Folder& folder : m_folders)
        folders.emplace_back(folder.grid, folder.path);
    if (m_stagedFiles || std::any_of(m_folders.begin(), m_folders.end(), [](const Folder& f) { return f.folderKey.isEmpty(); })
        || !journalFolderChanges(folders, added))
        return false;
    m_change->keep();
    finish(true);
    return true;
}

void FolderChange::finish(bool journaled)
{
    for (const Folder& folder : m_folders) {
        // Written whole from the grid: the grid is its file row for row.
        if (!journaled) {
            folder.grid->markUnchangedFrom(folder.path);
            folder.grid->resetRowChanges();
        }
        if (folder.folderKey.isEmpty())
            continue;
        setnodecaption(folder.folderKey, folder.grid->Rows() - 1);
        if (folder.grid == &fromgrid())
            hooks().mainwindow.savecolumnsettings(folder.folderKey);
    }
}

void FolderChange::rollback()
{
    m_change->rollback();
}

RecordRowCopy::RecordRowCopy(const Grid& from, Grid& to)
    : m_from(from)
    , m_to(to)
    , m_sourceOf(static_cast<size_t>(std::max(to.Cols(), 0)), -1)
{
    for (const QString& key : SaleRecordKeys()) {
        const int t = to.ColIndex(key);
        const int s = from.ColIndex(key);
        if (t < 0 || s < 0) {
            m_problem = QStringLiteral("The %1 folder has no column \"%2\".")
                            .arg(t < 0 ? QStringLiteral("target") : QStringLiteral("shown"), key);
            return;
        }
        m_sourceOf[static_cast<size_t>(t)] = s;
    }
    m_itemTarget = to.ColIndex(col::ItemNumber);
    m_sameColumns = to.Cols() == from.Cols();
    for (size_t t = 0; m_sameColumns && t < m_sourceOf.size(); ++t)
        m_sameColumns = m_sourceOf[t] == static_cast<int>(t);
}

void RecordRowCopy::copy(int targetRow, int sourceRow) const
{
    // Two folders with the same record columns in the same places (the usual case): the row's line
    // is the target's as it is, shared and not copied, unless its "Item #" has blanks to lose.
    if (m_sameColumns) {
        const QByteArrayView item = m_itemTarget >= 0 ? m_from.cellView(sourceRow, m_itemTarget) : QByteArrayView();
        const auto plain = [](char c) { return static_cast<unsigned char>(c) > 0x20 && static_cast<unsigned char>(c) < 0x80; };
        if (item.isEmpty() || (plain(item.front()) && plain(item.back()))) {
            m_to.setPackedRow(targetRow, m_from.packedRow(sourceRow));
            return;
        }
    }
    std::vector<QByteArrayView> cells(m_sourceOf.size());
    QByteArray trimmedItem;   // keeps the bytes of a trim that needed a conversion
    for (size_t t = 0; t < cells.size(); ++t) {
        const int s = m_sourceOf[t];
        // A column that is no record column keeps what the target row holds.
        cells[t] = s < 0 ? m_to.cellView(targetRow, static_cast<int>(t)) : m_from.cellView(sourceRow, s);
        if (static_cast<int>(t) != m_itemTarget || cells[t].isEmpty())
            continue;
        // "Item #" loses its surrounding blanks as QString::trimmed takes them; for an ASCII end
        // that is the bytes' own trim, anything else goes through the text.
        const QByteArrayView item = cells[t];
        if (static_cast<unsigned char>(item.front()) < 0x80 && static_cast<unsigned char>(item.back()) < 0x80) {
            cells[t] = item.trimmed();
        } else {
            trimmedItem = QString::fromUtf8(item).trimmed().toUtf8();
            cells[t] = trimmedItem;
        }
    }
    m_to.setRowCells(targetRow, cells);
}

bool copyrecordrow(int targetRow, int sourceRow)
{
    const Grid& from = fromgrid();
    Grid& to = togrid();
    QString problem;
    if (targetRow < 1 || targetRow >= to.Rows())
        problem = QStringLiteral("Row %1 is not a record of the target folder.").arg(targetRow);
    else if (sourceRow < 1 || sourceRow >= from.Rows())
        problem = QStringLiteral("Row %1 is not a record of the shown folder.").arg(sourceRow);
    const RecordRowCopy copier(from, to);
    if (problem.isEmpty())
        problem = copier.problem();
    if (!problem.isEmpty()) {
        // Nothing was copied: a half-copied record must never reach a folder file.
        showErrorBox(381, problem, QStringLiteral("Error Transfering Data. Transfer Incomplete"));
        return false;
    }
    copier.copy(targetRow, sourceRow);
    return true;
}

bool transferrecords(const std::vector<int>& rows, const QString& targetFolderKey)
{
    StoreOperation operation(QStringLiteral("moving records"));
    if (operation.refused())
        return false;
    const QString shownKey = g().currentfolderkey;
    if (samefolderfile(shownKey, targetFolderKey))
        return false;   // the shown folder itself: moving would lose the rows
    std::vector<int> moving;
    for (int r : rows) {
        if (r >= 1 && r < fromgrid().Rows())
            moving.push_back(r);
    }
    std::sort(moving.begin(), moving.end());
    moving.erase(std::unique(moving.begin(), moving.end()), moving.end());
    if (moving.empty())
        return true;
    if (!loadtogrid(targetFolderKey))
        return false;
    Grid& to = togrid();
    // Both folders change together: the target gains the records and the shown folder loses them,
    // in both files or in neither.
    FolderChange change(QStringLiteral("moving records"));
    if (!change.enlist(to, targetFolderKey) || !change.enlist(fromgrid(), shownKey))
        return false;
    for (int r : moving) {
        to.setRows(to.Rows() + 1);
        if (!copyrecordrow(to.Rows() - 1, r))
            return false;   // the change puts both grids back
    }
    fromgrid().removeRows(moving);
    return change.commit();
}

void deleteselectedrecords()
{
    StoreOperation operation(QStringLiteral("deleting records"));
    if (operation.refused())
        return;
    Grid& grid = fromgrid();
    if (grid.SelectedRows() == 0)
        return;
    // The rows are taken before the confirmation: a click handled under its box changes nothing.
    std::vector<int> rows = grid.selectedRowsTopDown();
    rows.erase(std::remove(rows.begin(), rows.end(), 0), rows.end());   // the key row is never a record
    // No is what Enter answers: a key pressed by habit must not delete records.
    if (msgbox(QStringLiteral("Delete Selected Records ?"), MsgButtons::YesNo,
               QStringLiteral("Confirm Delete Selected Database Records"), MsgIcon::Question, kNoByDefault)
        != MsgResult::Yes)
        return;

    WindowState& ws = windowstate();
    BusyScope busy(BusyScope::Commands::Keep);
    ws.status.setText(QStringLiteral("Deleting Selected Records"));
    ws.progress.setColors(QColor(250, 50, 50), QColor());
    ws.progress.setMaximum(static_cast<int>(rows.size()));
    doevents();
    ws.pointer.setShape(PointerTarget::FromGrid, PointerShape::Hourglass);
    try {
        grid.removeRows(rows);
        ws.progress.setValue(static_cast<int>(rows.size()));
    } catch (const std::exception& e) {
        savefolder(g().currentfolderkey);
        showErrorBox(7, QString::fromLocal8Bit(e.what()), QStringLiteral("Error Deleting Records"));
        return;
    }
    ws.progress.setValue(0);
    savefolder(g().currentfolderkey);
    busy.setExitStatusText(QStringLiteral("Done"));
}

void selectfoldernode()
{
    windowstate().tree.select(g().currentfolderkey);
}

void applyfoldersort(Grid& grid, int mode)
{
    if (grid.Rows() <= 1)
        return;
    QStringView key;
    switch (mode) {
    case 1: case 2: key = col::InvoiceNumber; break;
    case 3: case 4: key = col::StatusDate; break;
    case 5: case 6: key = col::AuctionEnd; break;
    default: return;
    }
    const int col = grid.ColIndex(key);
    if (col < 0)
        return;
    grid.setCol(col);
    grid.Sort(1, grid.Rows() - 1, col, mode % 2 == 1 ? SortOrder::GenericAscending : SortOrder::GenericDescending);
}

void applydefaultfoldersort()
{
    applyfoldersort(fromgrid(), settings().defaultfoldersort);
}

void cleartransgrid()
{
    Grid& grid = transgrid();
    Grid::UpdateGuard guard(grid);
    grid.Clear();
    grid.setRows(0);
    grid.setCols(1);
    grid.setFixedRows(0);
    grid.setFixedCols(0);
}

void removetransferred()
{
    StoreOperation operation(QStringLiteral("removing transferred records"));
    if (operation.refused())
        return;
    Grid& list = transgrid();
    if (list.Rows() == 0)
        return;
    Grid& grid = fromgrid();
    const int keyCol = grid.ColIndex(col::Key);
    if (keyCol >= 0 && list.Cols() > 0) {
        Grid::UpdateGuard guard(grid);
        for (int r = 0; r < list.Rows(); ++r) {
            const QString key = list.TextMatrix(r, 0);
            if (key.isEmpty())
                continue;
            const int row = grid.FindRow(key, 1, keyCol);
            if (row >= 1)
                grid.RemoveItem(row);
        }
    }
    {
        Grid::UpdateGuard guard(list);
        list.Clear();
        list.setRows(0);
    }
    savefolder(g().currentfolderkey);
}

int tablefileerrornumber(const TableFileError& e)
{
    return fsd::fileErrorNumber(e);
}

} // namespace bm
