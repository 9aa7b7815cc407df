// Status folders on disk: the folder file a status names, and the folders loaded into the record
// grids and saved from them.
#include "core/folderstore.h"
#include "core/folderstoredetail.h"

#include "core/appfolders.h"
#include "core/busyscope.h"
#include "core/casefile.h"
#include "core/folderjournal.h"
#include "core/folderreadahead.h"
#include "core/foldertree.h"
#include "core/globals.h"
#include "core/helpers.h"
#include "core/itemrowindex.h"
#include "core/keptrowcount.h"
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
#include "platform/rowbytes.h"
#include "platform/tablefile.h"

#include <QFile>
#include <QFileInfo>
#include <QVariant>

#include <algorithm>
#include <cstdlib>
#include <exception>
#include <utility>

namespace bm {

namespace folderstore_detail {

const QString kCurrentAndRecentKey = QStringLiteral("ST-Current & Recent");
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
void stopTransfers(const Failure& failure, const Teller* teller)
{
    if (!teller || !teller->quiet) {
        cleartransgrid();
        hooks().invoice.unloadinvoiceform();
    }
    if (teller)
        *teller->told = failure;
    else
        tellNow(failure);
}

void tellNow(const Failure& failure)
{
    // The store's forms without `told` (loadfolder(key), savefolder(key), copyrecordrow(t, s) ...)
    // still show their failure here for the callers in the feature folders that have not moved onto
    // the forms that hand it back; this is the one box they share, and it goes with the last of them.
    msgbox(failure.shownText(), MsgButtons::OkOnly, failure.title, failure.icon);
}

enum class FolderRead { Loaded, KeptAside, Failed };

// Loads an existing folder file into `grid`. A damaged file is renamed aside and the seller told;
// the grid is then emptied. Any other failure (or a damaged file that cannot be renamed) shows the
// load error box; the grid is emptied, key row included, so that nothing writes it back.
FolderRead readFolderFile(Grid& grid, const QString& path, const Teller* teller = nullptr)
{
    // The folder the grid held goes first, and the file is read into its memory: a load that fails
    // empties the grid anyway, and the rows were saved before (or are a reader's own copy).
    RowBlockReuse reuse;
    emptyGrid(grid);
    settleReadDigests();
    try {
        // A file the change journal extends loads with its parts applied; the file is written by
        // the checkpoint, not by the load.
        loadFolderFileToSave(grid, path);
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
                stopTransfers(
                    Failure::inErrorBox(fileErrorNumber(e),
                                        e.message()
                                            + QStringLiteral(" It was kept as %1 and the folder starts empty.")
                                                  .arg(QFileInfo(aside).fileName()),
                                        kLoadingTitle),
                    teller);
                return FolderRead::KeptAside;
            }
        }
        markNotLoadedWhole(grid, QFileInfo(path).fileName());
        stopTransfers(Failure::inErrorBox(fileErrorNumber(e), e.message(), kLoadingTitle), teller);
        return FolderRead::Failed;
    }
}

} // namespace folderstore_detail

struct HeldFolder::Rows {
    QString path;
    FileStamp file;
    FolderJournalMark journal;
    TableData table;
    Grid::FileState state;
    ItemRowIndex::Kept index; // the refresh's item index of the rows, when it was built for them
    std::vector<int> selection; // the rows selected, in the order they were
};

namespace folderstore_detail {

// Whether `held` still stands for the folder file at `path`: every change of a folder reaches its
// file or its parts in the change journal (a whole save, a journaled part, a move into it, a
// restore), so with its stamp and its journal mark as they were, the file and its parts are what the
// rows were held from. Parts the journal gains for other folders leave it standing: a command that
// writes several folders one after another still shows each from the rows it held.
bool heldStillCurrent(const HeldFolder& held, const QString& path)
{
    return held.rows && held.rows->path == path && fileStamp(path) == held.rows->file
           && folderJournalMark(path) == held.rows->journal;
}

// The item index of rows a load put back, kept until the grid lets its signals out (the load's
// update guard ends): good for the grid while its rows have not changed since (its content version).
struct PutBackIndex {
    ItemRowIndex::Kept index;
    std::uint64_t version = 0;
};

// Puts the held rows back into the grid as a load of the file would leave it, holding the file
// (with its journal parts) as it held it when they were held, and the rows selected then selected
// again. Rows only `held` holds are taken, and their item index into `index`.
void putHeldRowsBack(Grid& grid, HeldFolder& held, PutBackIndex& index)
{
    const bool alone = held.rows.use_count() == 1;
    TableData table = alone ? std::move(held.rows->table) : held.rows->table;
    if (alone)
        index.index = std::move(held.rows->index);
    const Grid::FileState state = held.rows->state;
    const std::vector<int> selection = held.rows->selection;
    if (alone)
        held.rows.reset();
    grid.replaceAll(table.rows, table.cols, std::move(table.packedRows));
    for (const TableCheck& check : table.checks)
        grid.setCellChecked(check.row, check.col, check.state);
    if (!selection.empty())
        grid.setSelectedRows(selection);
    grid.setFileState(state);
    markLoadedWhole(grid);
    index.version = grid.contentVersion();
}

// The folder file of a load, or empty when the status name is refused: the grid is then emptied
// and the seller told.
QString loadPathOrRefuse(Grid& grid, const QString& folderKey, const Teller* teller = nullptr)
{
    QString why;
    // The store's own loads read the file with its journal parts (readFolderFile): no checkpoint.
    const QString path = folderFileOf(folderKey, &why);
    if (path.isEmpty()) {
        emptyGrid(grid);
        markNotLoadedWhole(grid, QLatin1Char('"') + statusnameofkey(folderKey) + QLatin1Char('"'));
        stopTransfers(Failure::inErrorBox(75, why, kLoadingTitle), teller);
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

// A grid that was not loaded whole is saved nowhere: not over the file it failed on, nor as any
// other folder (it would write an empty folder over that one).
bool refuseUnloadedGrid(const Grid& grid, const Teller* teller)
{
    const QString failed = notLoadedWholeFrom(grid);
    if (failed.isEmpty())
        return false;
    stopTransfers(
        Failure::inErrorBox(
            75,
            QStringLiteral("The folder was not loaded whole from %1, so it is not saved: no file was changed.")
                .arg(failed),
            kSavingTitle),
        teller);
    return true;
}

enum class YieldFirst { No, BeforeWholeSave };

bool saveGridTo(Grid& grid, const QString& folderKey, const Teller* teller = nullptr, YieldFirst yield = YieldFirst::No)
{
    if (refuseUnloadedGrid(grid, teller))
        return false;
    QString why;
    const QString path = folderFileOf(folderKey, &why);
    if (path.isEmpty()) {
        stopTransfers(Failure::inErrorBox(75, why, kSavingTitle), teller);
        return false;
    }
    // A few rows of a large folder are saved by their journal entry; anything else whole.
    if (journalFolderChanges({{&grid, path}}))
        return true;
    // A whole save of a large folder is long enough for the window to want a paint first; a
    // journal entry (a few ms) is not, and a paint there would cost more than the save itself.
    if (yield == YieldFirst::BeforeWholeSave)
        doevents();
    try {
        saveGridToFolderFile(grid, path);
    } catch (const TableFileError& e) {
        stopTransfers(Failure::inErrorBox(fileErrorNumber(e), e.message(), kSavingTitle), teller);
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

// The folder file of a folder key in the application folder `apppath`.
QString folderFileIn(const QString& apppath, const QString& folderKey, QString* why)
{
    const QString status = statusnameofkey(folderKey);
    if (!statusnameallowed(status, {}, why))
        return {};
    return casefile(apppath, QStringLiteral("Data/") + safefilename(status) + QStringLiteral(".dat"));
}

QString folderFileOf(const QString& folderKey, QString* why)
{
    return folderFileIn(g().apppath, folderKey, why);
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
    QByteArray digest;
    grid.SaveGrid(path, digest);
    noteFolderFileWritten(path, digest);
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
    // Both files are "Data/<name>.dat" under the same folder, and the disk's spelling of a name
    // differs from it in letter case only: the names decide, without a look at the disk (asked
    // for every record of an invoice run and of a move, a look that lists the folder when the
    // file is not there yet).
    const QString a = statusnameofkey(folderKeyA);
    const QString b = statusnameofkey(folderKeyB);
    return statusnameallowed(a, {}, nullptr) && statusnameallowed(b, {}, nullptr)
           && safefilename(a).compare(safefilename(b), Qt::CaseInsensitive) == 0;
}

QString folderstatustext(const QString& status, int records)
{
    return QLatin1Char('"') + status + QStringLiteral("\"  ") + fsd::groupedCount(records) + QStringLiteral(" Records");
}

namespace folderstore_detail {

enum class IfUnchanged { Write, Skip };

bool saveShownFolder(const QString& folderKey, IfUnchanged ifUnchanged, const Teller* teller = nullptr)
{
    StoreOperation operation(QStringLiteral("saving a folder"));
    if (operation.refused()) {
        if (teller)
            *teller->told =
                Failure::inErrorBox(75, QStringLiteral("Another change of the records was under way."), kSavingTitle);
        return false;
    }
    Grid& grid = fromgrid();
    if (refuseUnloadedGrid(grid, teller))
        return false;
    if (keyRowEmpty(grid))
        return true;   // a grid without a key row is never written
    // A refused name gives no path, which no grid holds: saveGridTo then tells the seller.
    if (ifUnchanged == IfUnchanged::Write || !grid.holdsUnchanged(folderFileOf(folderKey, nullptr))) {
        if (!saveGridTo(grid, folderKey, teller, YieldFirst::BeforeWholeSave))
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

bool savefolder(const QString& folderKey, std::optional<Failure>& told)
{
    const fsd::Teller teller{&told, false};
    return fsd::saveShownFolder(folderKey, fsd::IfUnchanged::Write, &teller);
}

bool saveFolderIfChanged(QString folderKey)
{
    return fsd::saveShownFolder(folderKey, fsd::IfUnchanged::Skip);
}

bool saveFolderIfChanged(const QString& folderKey, QString& why)
{
    std::optional<Failure> told;
    const fsd::Teller teller{&told, true};
    const bool saved = fsd::saveShownFolder(folderKey, fsd::IfUnchanged::Skip, &teller);
    if (told)
        why = told->text;
    return saved;
}

bool saveFolderIfChanged(const QString& folderKey, std::optional<Failure>& told)
{
    const fsd::Teller teller{&told, false};
    return fsd::saveShownFolder(folderKey, fsd::IfUnchanged::Skip, &teller);
}

namespace folderstore_detail {

enum class FolderLoad { Loaded, Failed, FailedOfferRestore };

// How a load lets the events run (each a paint of the whole window, tens of milliseconds where the
// window holds a browser): not at all (its caller draws once it is done); as it goes, the folder
// drawn as soon as it is read and again once sorted (a load that sorts nothing draws once: a second
// yield would show the same rows again); or only before a sort, for a command that ends with the
// load and is drawn when it returns.
enum class LoadYields { Never, AsItGoes, BeforeSort };

// The load itself, inside loadfolder's busy scope.
FolderLoad loadIntoFromGrid(const QString& folderKey, BusyScope& busy, LoadYields yields, HeldFolder* held,
                            PutBackIndex& putBack, const Teller* teller)
{
    Grid& grid = fromgrid();
    WindowState& ws = windowstate();
    hooks().mainwindow.resetfromgridscroll();
    ws.pointer.setShape(PointerTarget::FolderTree, PointerShape::Hourglass);

    const QString path = loadPathOrRefuse(grid, folderKey, teller);
    if (path.isEmpty())
        return FolderLoad::Failed;
    {
        Grid::UpdateGuard guard(grid);
        if (QFileInfo::exists(path)) {
            if (held && heldStillCurrent(*held, path))
                putHeldRowsBack(grid, *held, putBack);
            else if (readFolderFile(grid, path, teller) == FolderRead::Failed)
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
    // "Current & Recent" keeps its rows in file order.
    const bool sorts = folderKey != kCurrentAndRecentKey && grid.Rows() >= 2 && defaultFolderSortSet();
    if (yields == LoadYields::AsItGoes || (yields == LoadYields::BeforeSort && sorts))
        doevents();
    bool sorted = false;
    if (sorts) {
        // The default sort is a part of the load too, unless something changed the grid in the
        // yield before it.
        const bool unchanged = grid.holdsUnchanged(path);
        sorted = applydefaultfoldersort();
        if (unchanged)
            grid.markUnchangedFrom(path);
    }
    if (yields == LoadYields::AsItGoes && sorted)
        doevents();
    setnodecaption(g().currentfolderkey, grid.Rows() - 1);
    return FolderLoad::Loaded;
}

// A file that could not be read offers the backup's restore after its box: at once, or through the
// failure handed to a teller.
void offerRestore(const Teller* teller)
{
    if (teller)
        (*teller->told)->offer = Failure::Offer::RestoreBackup;
    else
        hooks().archive.restoredata();
}

// Whether the shown folder's last load left its look-ups (the refresh's item index, the kept counts)
// to prepareShownFolderLookups: set by the start's load, dropped by any later load.
bool& lookupsLeftForLater()
{
    static bool left = false;
    return left;
}

// What a load does about the shown folder's look-ups: prepares them with the load, or leaves them
// to prepareShownFolderLookups (or to their first look).
enum class Lookups { WithTheLoad, Later };

// loadfolder, whose load yields as `yields` says.
bool loadShownFolder(const QString& folderKey, LoadYields yields, bool inPassing = false, HeldFolder* held = nullptr,
                     const Teller* teller = nullptr, Lookups lookups = Lookups::WithTheLoad)
{
    StoreOperation operation(QStringLiteral("loading a folder"));
    if (operation.refused())
        return false;
    lookupsLeftForLater() = false;
    FolderLoad result;
    PutBackIndex putBack;
    {
        BusyScope busy(BusyScope::Commands::Keep);
        result = loadIntoFromGrid(folderKey, busy, yields, held, putBack, teller);
    }
    if (result == FolderLoad::FailedOfferRestore)
        offerRestore(teller);
    // The refresh's item index is kept with the shown folder: built from its bytes with the load,
    // then kept by its changes, so no refresh reads the whole column. The seller's switch to another
    // folder than "Current & Recent" (the one the refresh merges into) leaves it to its first look-up
    // instead: most such folders are never looked up by item, and the switch does not wait for it.
    // The bid totals and manually added items are counted beside it on a thread of their own (a
    // large folder; a small one at their first look), so that neither a folder switch nor the first
    // refresh waits for them.
    // Rows put back as they were held (a search ending on its first folder) take back their index.
    // The start leaves both until its window has shown the folder (prepareShownFolderLookups).
    if (result == FolderLoad::Loaded && !inPassing && lookups == Lookups::Later) {
        lookupsLeftForLater() = true;
    } else if (result == FolderLoad::Loaded && !inPassing) {
        const bool indexBack = putBack.index.valid && fromgrid().contentVersion() == putBack.version
                               && itemrowindex().putBack(fromgrid(), std::move(putBack.index));
        if (!indexBack && (yields != LoadYields::BeforeSort || folderKey == kCurrentAndRecentKey))
            itemrowindex().rowsOf(fromgrid(), QString());
        KeptRowCount::countAhead(fromgrid());
    }
    return result == FolderLoad::Loaded;
}

} // namespace folderstore_detail

bool loadfolder(QString folderKey)
{
    return fsd::loadShownFolder(folderKey, fsd::LoadYields::AsItGoes);
}

bool loadfolder(const QString& folderKey, std::optional<Failure>& told)
{
    const fsd::Teller teller{&told, false};
    return fsd::loadShownFolder(folderKey, fsd::LoadYields::AsItGoes, false, nullptr, &teller);
}

bool loadShownFolderAtStart(const QString& folderKey, std::optional<Failure>& told)
{
    const fsd::Teller teller{&told, false};
    return fsd::loadShownFolder(folderKey, fsd::LoadYields::AsItGoes, false, nullptr, &teller, fsd::Lookups::Later);
}

void readShownFolderAheadOfStart()
{
    // The start shows "Current & Recent" of the application folder it is about to take (setapppath).
    const QString path = fsd::folderFileIn(applicationfolder(), fsd::kCurrentAndRecentKey, nullptr);
    if (!path.isEmpty())
        readFolderFileAhead(path);
}

void prepareShownFolderLookups()
{
    if (!std::exchange(fsd::lookupsLeftForLater(), false))
        return;
    // Inside another operation's yield the grid may be half changed: the first look builds them then.
    if (isBusy())
        return;
    itemrowindex().rowsOf(fromgrid(), QString());
    KeptRowCount::countAhead(fromgrid());
}

bool loadFolderDrawnOnReturn(const QString& folderKey, std::optional<Failure>& told)
{
    const fsd::Teller teller{&told, false};
    return fsd::loadShownFolder(folderKey, fsd::LoadYields::BeforeSort, false, nullptr, &teller);
}

bool loadfolderwithoutyielding(const QString& folderKey, bool inPassing)
{
    return fsd::loadShownFolder(folderKey, fsd::LoadYields::Never, inPassing);
}

bool loadfolderwithoutyielding(const QString& folderKey, std::optional<Failure>& told, bool inPassing)
{
    const fsd::Teller teller{&told, false};
    return fsd::loadShownFolder(folderKey, fsd::LoadYields::Never, inPassing, nullptr, &teller);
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
    rows->journal = folderJournalMark(path);
    rows->state = grid.fileState();
    rows->index = itemrowindex().take(grid);
    rows->selection = grid.selectionOrder();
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

namespace folderstore_detail {

// The rows of the folder file at `path` about to be read to be held: its stamp and its journal mark
// as they are before the read, which the load later compares with the file's.
std::shared_ptr<HeldFolder::Rows> rowsToHold(const QString& path)
{
    auto rows = std::make_shared<HeldFolder::Rows>();
    rows->path = path;
    rows->file = fileStamp(path);
    rows->journal = folderJournalMark(path);
    return rows;
}

// The rows read held as the load leaves a grid: holding the file, and its rows as the file's rows (a
// check box makes every later save whole).
HeldFolder heldAsLoaded(std::shared_ptr<HeldFolder::Rows> rows)
{
    rows->state.file = rows->path;
    rows->state.stamp = rows->file;
    rows->state.changes = Grid::RowChanges{!rows->table.checks.empty(), rows->table.rows, {}, {}};
    HeldFolder held;
    held.rows = std::move(rows);
    return held;
}

// The digest of a folder file read whole, kept for its first save (an invoice opened over a search's
// match) so that the save names the file without reading it again: only while the file still has
// the stamp it had before the read, so that a file written meanwhile is never named by the bytes read.
void keepReadDigest(const HeldFolder::Rows& rows, PendingDigest digest)
{
    if (fileStamp(rows.path) == rows.file)
        noteFolderFileRead(rows.path, rows.file, std::move(digest));
}

} // namespace folderstore_detail

HeldFolder holdFolderFromFile(const QString& folderKey)
{
    const QString path = fsd::folderFileOf(folderKey, nullptr);
    if (path.isEmpty())
        return {};
    std::shared_ptr<HeldFolder::Rows> rows = fsd::rowsToHold(path);
    if (!rows->file.exists)
        return {};
    try {
        // As the store's load reads it: with the journal's parts applied in memory when it has any.
        if (folderFileHasJournal(path)) {
            rows->table = readFolderFileRows(path, [](QByteArrayView) { return true; });
        } else if (folderFileDigestKept(path, rows->file)) {
            // The same file read or written before (an earlier search): its digest is kept already.
            settleReadDigests();
            rows->table = readTableFile(path);
        } else {
            // The file's digest is worked out beside the read and kept.
            settleReadDigests();
            PendingDigest digest;
            rows->table = readTableFile(path, digest);
            fsd::keepReadDigest(*rows, std::move(digest));
        }
    } catch (const TableFileError&) {
        return {};
    }
    return fsd::heldAsLoaded(std::move(rows));
}

WantedFolder holdFolderFromFileIfWanted(const QString& folderKey, const std::function<bool(int row, QByteArrayView line)>& eachRow,
                                        const std::function<bool()>& wantedAtEnd)
{
    const QString path = fsd::folderFileOf(folderKey, nullptr);
    if (path.isEmpty())
        return {true, {}};
    std::shared_ptr<HeldFolder::Rows> rows = fsd::rowsToHold(path);
    if (!rows->file.exists)
        return {false, {}};
    if (folderFileHasJournal(path)) {
        HeldFolder held = holdFolderFromFile(folderKey);
        const TableData* table = heldFolderRows(held);
        if (!table)
            return {true, {}};
        size_t r = 0;
        while (r < table->packedRows.size() && eachRow(static_cast<int>(r), table->packedRows[r].view()))
            ++r;
        return {r < table->packedRows.size() || wantedAtEnd(), std::move(held)};
    }
    // The memory of the folders read before may go to this one's block (a digest holds its block).
    settleReadDigests();
    // A file read or written before under the same stamp (the same folder in an earlier search) is
    // named by the digest kept then: its bytes are not hashed again.
    const bool hashed = !folderFileDigestKept(path, rows->file);
    PendingDigest digest;
    try {
        std::optional<TableData> table = readTableFileIfWanted(path, eachRow, wantedAtEnd, hashed ? &digest : nullptr);
        if (!table)
            return {false, {}};
        rows->table = std::move(*table);
    } catch (const TableFileError&) {
        return {true, {}};
    }
    if (hashed)
        fsd::keepReadDigest(*rows, std::move(digest));
    return {true, fsd::heldAsLoaded(std::move(rows))};
}

const TableData* heldFolderRows(const HeldFolder& held)
{
    return held.rows ? &held.rows->table : nullptr;
}

void releaseShownRows()
{
    fsd::emptyGrid(fromgrid());
}

bool loadfolderwithoutyielding(const QString& folderKey, HeldFolder held, bool inPassing)
{
    return fsd::loadShownFolder(folderKey, fsd::LoadYields::Never, inPassing, &held);
}

bool loadfolderwithoutyielding(const QString& folderKey, HeldFolder held, std::optional<Failure>& told, bool inPassing)
{
    const fsd::Teller teller{&told, false};
    return fsd::loadShownFolder(folderKey, fsd::LoadYields::Never, inPassing, &held, &teller);
}

namespace folderstore_detail {

bool loadFolderInto(Grid& grid, const QString& folderKey, bool offersRestore, const Teller* teller)
{
    StoreOperation operation(QStringLiteral("loading a folder"));
    if (operation.refused())
        return false;
    // A move into a large folder costs its records, not the folder.
    if (holdsfolder(grid, folderKey)) {
        setnodecaption(folderKey, grid.Rows() - 1);
        return true;
    }
    const QString path = loadPathOrRefuse(grid, folderKey, teller);
    if (path.isEmpty())
        return false;
    {
        Grid::UpdateGuard guard(grid);
        const bool absent = !QFileInfo::exists(path);
        if (!absent) {
            if (readFolderFile(grid, path, teller) == FolderRead::Failed) {
                if (offersRestore)
                    offerRestore(teller);
                return false;
            }
        } else {
            markLoadedWhole(grid);
            grid.setRows(1);
        }
        if (keyRowEmpty(grid))
            writeDefaultKeyRow(grid);
        grid.setColKeysFromRow0();
        applyToGridColumnTypes(grid);
        grid.markUnchangedFrom(path);
        // A folder with no file holds its key row alone, as its first file will: rows added to it
        // are a change the folder journal can name (the file written just before the entry).
        if (absent)
            grid.resetRowChanges();
    }
    setnodecaption(folderKey, grid.Rows() - 1);
    return true;
}

} // namespace folderstore_detail

bool loadtogrid(QString folderKey)
{
    return loadfolderinto(togrid(), folderKey, true);
}

bool loadtogrid(const QString& folderKey, std::optional<Failure>& told)
{
    const fsd::Teller teller{&told, false};
    return fsd::loadFolderInto(togrid(), folderKey, true, &teller);
}

bool loadfolderinto(Grid& grid, const QString& folderKey, bool offerRestore)
{
    return fsd::loadFolderInto(grid, folderKey, offerRestore, nullptr);
}

bool loadfolderinto(Grid& grid, const QString& folderKey, std::optional<Failure>& told, bool offerRestore)
{
    const fsd::Teller teller{&told, false};
    return fsd::loadFolderInto(grid, folderKey, offerRestore, &teller);
}

bool holdsfolder(const Grid& grid, const QString& folderKey)
{
    // Its file with every change the store saved of it since: a save through the other record grid
    // makes this one forget that it held the file (folderjournal.h).
    const QString held = fsd::folderFileOf(folderKey, nullptr);
    return !held.isEmpty() && grid.holdsUnchanged(held) && gridloadedwhole(grid) && !fsd::keyRowEmpty(grid)
        && !grid.rowChanges().whole;
}

namespace folderstore_detail {

bool saveWorkGrid(const QString& folderKey, const Teller* teller)
{
    StoreOperation operation(QStringLiteral("saving a folder"));
    if (operation.refused())
        return false;
    Grid& grid = togrid();
    if (!saveGridTo(grid, folderKey, teller))
        return false;
    setnodecaption(folderKey, grid.Rows() - 1);
    return true;
}

} // namespace folderstore_detail

bool savetogrid(QString folderKey)
{
    return fsd::saveWorkGrid(folderKey, nullptr);
}

bool savetogrid(const QString& folderKey, std::optional<Failure>& told)
{
    const fsd::Teller teller{&told, false};
    return fsd::saveWorkGrid(folderKey, &teller);
}

int tablefileerrornumber(const TableFileError& e)
{
    return fsd::fileErrorNumber(e);
}

} // namespace bm
