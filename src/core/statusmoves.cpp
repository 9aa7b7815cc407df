#include "core/statusmoves.h"
#include "core/statusmovesdetail.h"

#include "core/busyscope.h"
#include "core/folderstore.h"
#include "core/folderjournal.h"
#include "core/foldertree.h"
#include "core/globals.h"
#include "core/helpers.h"
#include "core/recordcolumnkeys.h"
#include "core/recordgrids.h"
#include "core/recordkeys.h"
#include "core/windowstate.h"
#include "platform/dialogs.h"
#include "platform/eventloop.h"
#include "platform/tablefile.h"

#include <QFileInfo>

#include <algorithm>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <utility>
#include <vector>

namespace bm {
namespace statusmoves_detail {

// bulkupdating is set while rows are restamped and removed, so that the grid's selection handler
// does not total the selection row by row; whatever way the move ends it is cleared.
struct BulkUpdating {
    BulkUpdating() { g().bulkupdating = true; }
    ~BulkUpdating() { g().bulkupdating = false; }
    BulkUpdating(const BulkUpdating&) = delete;
    BulkUpdating& operator=(const BulkUpdating&) = delete;
};

// The key index of the folder togrid holds outlives a move: the next move into that folder (which
// loadtogrid finds still held) uses it instead of hashing every row of the folder again. It counts
// only while the grid has changed by nothing but the moves that kept it up to date, which the
// grid's content version tells; a new set of record grids (a start) never meets an old index.
struct KeptKeyIndex {
    std::unique_ptr<TargetKeyIndex> index;
    std::uint64_t gridSet = 0;
    std::uint64_t version = 0;
    bool current = false;
};

KeptKeyIndex& keptTargetIndex()
{
    static KeptKeyIndex kept;
    return kept;
}

TargetKeyIndex& targetKeyIndex(const Grid& grid, int keyCol, int rowsToCome)
{
    KeptKeyIndex& kept = keptTargetIndex();
    if (!kept.index || !kept.current || &kept.index->grid() != &grid || kept.index->keyCol() != keyCol
        || kept.gridSet != recordGridSetNumber() || kept.version != grid.contentVersion()
        || !kept.index->fits(rowsToCome)) {
        // Room for as many rows again, so that a run of moves does not make it anew each time.
        kept.index = std::make_unique<TargetKeyIndex>(grid, keyCol, grid.Rows() + rowsToCome);
        kept.gridSet = recordGridSetNumber();
    }
    kept.current = false;
    return *kept.index;
}

void keepTargetIndex(const Grid& grid)
{
    KeptKeyIndex& kept = keptTargetIndex();
    kept.version = grid.contentVersion();
    kept.current = kept.index && &kept.index->grid() == &grid;
}

// When a move is done with togrid: it stays loaded while it holds its folder's file as the store
// wrote it (the next move into that folder reads nothing), else it is emptied (it holds a whole
// folder, and one the store did not save).
struct ReleaseWorkGridAtEnd {
    ReleaseWorkGridAtEnd() = default;
    ReleaseWorkGridAtEnd(const ReleaseWorkGridAtEnd&) = delete;
    ReleaseWorkGridAtEnd& operator=(const ReleaseWorkGridAtEnd&) = delete;
    ~ReleaseWorkGridAtEnd()
    {
        Grid& to = togrid();
        if (to.Rows() > 1 && (!to.holdsUnchanged(to.tableFile()) || to.rowChanges().whole))
            to.setRows(1);
    }
};

// The one box of a move that stopped on `e` (`title` the move's own): a key no repair could issue
// is the key's own box, a record the copy could not take the copy's.
Failure failureOf(const std::exception& e, const QString& title, Failure::Box box = Failure::Box::ErrorBox)
{
    if (const auto* noKey = dynamic_cast<const RecordKeyError*>(&e))
        return noKey->failure();
    const auto* failure = dynamic_cast<const MoveFailure*>(&e);
    if (failure && failure->told)
        return *failure->told;
    const int number = failure ? failure->number : 5;
    return box == Failure::Box::FailureBox ? Failure::inFailureBox(number, QString::fromUtf8(e.what()), title)
                                           : Failure::inErrorBox(number, QString::fromUtf8(e.what()), title);
}

Failure failureOf(const std::exception_ptr& failure)
{
    try {
        std::rethrow_exception(failure);
    } catch (const std::exception& e) {
        return failureOf(e, QStringLiteral("Error Updating Records"));
    }
    return Failure::inErrorBox(5, QString(), QStringLiteral("Error Updating Records"));
}

// Another status whose folder is this very file ("Paid" and "paid"): the records are already where
// the target keeps them, so only their cells change and the one file is written once. Copying them
// over and saving the shown folder after would write the file twice, the second time without them.
std::optional<Failure> restampInPlace(const std::vector<int>& selected, const QString& status, const QString& shownKey)
{
    Grid& from = fromgrid();
    ProgressModel& progress = windowstate().progress;
    std::optional<Failure> told;
    try {
        Grid::UpdateGuard fromGuard(from);
        const Restamp restamp(from, status);
        ProgressCount count(progress, static_cast<int>(selected.size()));
        int done = 0;
        for (int i : selected) {
            restamp(i);
            count.tell(++done);
        }
    } catch (const std::exception& e) {
        g().bulkupdating = false;
        // The records restamped before it are saved; a save that failed is what the seller hears of.
        if (savefolder(shownKey, told))
            told = failureOf(e, QStringLiteral("Error Updating Records"));
        return told;
    }
    progress.setValue(0);
    if (savefolder(shownKey, told))
        selectfoldernode();
    return told;
}

// Copies the selected rows into togrid (loaded with the target folder) and notes which rows of
// fromgrid went; throws on the first record that cannot go, after putting that record back as it was.
void copyIntoTarget(const std::vector<int>& selected, const QString& status, const QString& shownKey,
                    std::vector<int>& moved)
{
    Grid& from = fromgrid();
    Grid& to = togrid();
    Grid::UpdateGuard fromGuard(from);
    Grid::UpdateGuard toGuard(to);
    const Restamp restamp(from, status);
    const int keyFrom = columnOf(from, col::Key);
    const int itemFrom = columnOf(from, col::ItemNumber);
    const int keyTo = columnOf(to, col::Key);
    const int itemTo = columnOf(to, col::ItemNumber);
    // Every row a record can take: one appended per record, and one new key per record at most.
    TargetKeyIndex& index = targetKeyIndex(to, keyTo, 2 * static_cast<int>(selected.size()));
    const RecordRowCopy copier(from, to);
    ProgressCount count(windowstate().progress, static_cast<int>(selected.size()));

    int done = 0;
    for (size_t n = 0; n < selected.size(); ++n) {
        const int i = selected[n];
        // The records ahead are asked of the memory while this one is restamped.
        if (n + 2 < selected.size() && selected[n + 2] >= 0 && selected[n + 2] < from.Rows())
            prefetchRowBytes(from.packedRow(selected[n + 2]), 1024);
        // The row blocks share their bytes: keeping them to put back costs no copy.
        const RowBytes sourceBefore = from.packedRow(i);
        const auto putSourceBack = [&] { from.setPackedRow(i, sourceBefore); };
        restamp(i);

        const QByteArrayView key = from.cellView(i, keyFrom);
        int target = index.firstRow(key);
        RowBytes targetBefore;
        bool appended = false;
        if (target > 0 && to.cellView(target, itemTo) == from.cellView(i, itemFrom)) {
            targetBefore = to.packedRow(target);
        } else {
            if (target > 0) {
                // Another sale holds this key in the target: it gets a new one, both stay. When no
                // key can be issued the record stays where it was, as it was.
                QString newKey;
                try {
                    newKey = QString::number(getnextkey());
                } catch (...) {
                    putSourceBack();
                    throw;
                }
                index.remove(target);
                to.setTextMatrix(target, keyTo, newKey);
                index.add(to.cellView(target, keyTo), target);
            }
            to.setRows(to.Rows() + 1);
            target = to.Rows() - 1;
            appended = true;
        }

        if (!copier.problem().isEmpty()) {
            // Nothing was copied: a half-copied record must never reach a folder file. The record
            // stays where it was, as it was; the target loses the half-made copy.
            if (appended)
                to.setRows(to.Rows() - 1);
            else
                to.setPackedRow(target, targetBefore);
            const QString item = from.TextMatrix(i, itemFrom);
            const QString keyText = from.TextMatrix(i, keyFrom);
            putSourceBack();
            const QString stays = QStringLiteral("Item # %1 (record %2) could not be copied and stays in \"%3\"")
                                      .arg(item, keyText, shownKey.mid(3));
            throw MoveFailure(9, stays,
                              Failure::inErrorBox(381, copier.problem(),
                                                  QStringLiteral("Error Transfering Data. Transfer Incomplete"))
                                  .followedBy(stays + QLatin1Char('.')));
        }
        copier.copy(target, i);
        if (appended)
            index.add(to.cellView(target, keyTo), target);
        moved.push_back(i);
        count.tell(++done);
    }
    keepTargetIndex(to);
}

// The move into another folder file, as one store transaction: the target gains the records and the
// shown folder loses them in both files or in neither. A record that cannot go stops the move there;
// the records before it still go.
std::optional<Failure> moveToOtherFolder(const std::vector<int>& selected, const QString& status,
                                         const QString& targetKey, const QString& shownKey)
{
    Grid& from = fromgrid();
    Grid& to = togrid();
    std::optional<Failure> told;
    if (!loadtogrid(targetKey, told))
        return told; // the load's failure; nothing was changed
    const ReleaseWorkGridAtEnd releaseWorkGrid;

    FolderChange move(QStringLiteral("moving records to another status"), told);
    if (!move.enlist(to, targetKey) || !move.enlist(from, shownKey))
        return told;
    std::vector<int> moved; // rows of fromgrid now copied into the target
    moved.reserve(selected.size());
    std::exception_ptr failure;
    try {
        copyIntoTarget(selected, status, shownKey, moved);
    } catch (const std::exception&) {
        failure = std::current_exception();
        g().bulkupdating = false;
    }
    if (failure && moved.empty()) {
        move.rollback(); // nothing went: nothing is written
        return failureOf(failure);
    }
    windowstate().progress.setValue(0);
    from.removeRows(moved);
    // A change that could not be written is the one failure: nothing moved, the record that
    // stopped the move included.
    if (!move.commit())
        return told;
    if (failure)
        return failureOf(failure);
    selectfoldernode();
    return std::nullopt;
}

std::optional<Failure> moveSelectedRows(const std::vector<int>& selected, const QString& targetKey, const QString& status)
{
    const QString shownKey = g().currentfolderkey;
    WindowState& ws = windowstate();
    ws.status.setText(QStringLiteral("Updating"));
    ws.pointer.setShape(PointerTarget::FromGrid, PointerShape::Hourglass);
    doevents();
    ws.progress.setColors(QColor(50, 50, 250), QColor());
    ws.progress.setMaximum(static_cast<int>(selected.size()));
    ws.progress.setValue(0);
    if (samefolderfile(targetKey, shownKey))
        return restampInPlace(selected, status, shownKey);
    if (appendToUnloadedFolder(selected, status, targetKey, shownKey))
        return std::nullopt;
    return moveToOtherFolder(selected, status, targetKey, shownKey);
}

} // namespace statusmoves_detail

std::optional<Failure> updateselectedstatus(const QString& folderkey,
                                            const std::function<bool(const QString& status)>& confirm)
{
    namespace smd = statusmoves_detail;
    Globals& gl = g();
    if (folderkey == gl.currentfolderkey)
        return std::nullopt;
    StoreOperation operation(QStringLiteral("moving records to another status"));
    if (operation.refused())
        return std::nullopt;
    Grid& from = fromgrid();
    if (from.SelectedRows() == 0)
        return std::nullopt;
    // What moves is settled before anything can run in between (the confirmation's own event loop,
    // the yield after it): a click handled there must not change it.
    const std::vector<int> selected = from.selectedRowsTopDown();
    const QString status = folderkey.mid(3);
    if (!confirm(status))
        return std::nullopt;
    std::optional<Failure> told;
    {
        BusyScope busy(BusyScope::Commands::Keep);
        busy.setExitStatusText(QString());
        smd::BulkUpdating bulk;
        told = smd::moveSelectedRows(selected, folderkey, status);
    }
    doevents();
    return told;
}

// ---- moves by record key, and the moves a run of invoices owes ------------------------------------------

namespace statusmoves_detail {

// The owed moves whose record the shown folder still holds with a status of the move's folder.
QStringList stillowed(const QString& target, const std::vector<OwedMove>& moves)
{
    const Grid& from = fromgrid();
    const int keyCol = from.ColIndex(col::Key);
    const int statusCol = from.ColIndex(col::Status);
    if (keyCol < 0 || statusCol < 0)
        return {};
    const TargetKeyIndex rows(from, keyCol, 0);
    QStringList keys;
    for (const OwedMove& move : moves) {
        if (!samefolderfile(move.folderKey, target))
            continue;
        const int row = rows.firstRow(move.key.toUtf8());
        if (row > 0 && samefolderfile(QStringLiteral("ST-") + trimBlanks(from.TextMatrix(row, statusCol)), target))
            keys.append(move.key);
    }
    return keys;
}

} // namespace statusmoves_detail

bool moverecordstofolder(const QString& shownKey, const QString& targetKey, const QStringList& keys,
                         std::optional<Failure>& told, const std::function<int(const QString& key)>& rowOfKey)
{
    namespace smd = statusmoves_detail;
    Grid& from = fromgrid();
    if (keys.isEmpty() || samefolderfile(targetKey, shownKey))
        return true;
    if (!loadtogrid(targetKey, told))
        return false;   // the load's failure; nothing was changed
    Grid& to = togrid();
    const smd::ReleaseWorkGridAtEnd releaseWorkGrid;
    // A move the journal cannot take is written whole, and its commit first brings the shown folder's
    // file up to date with the folder's journal parts (an invoice run's entries wait there): done
    // now, while the grid holds that file and exactly those parts, it is written from the grid
    // instead of the file being read again and the parts applied to it. The same file either way;
    // one that fails here is tried again by the commit, which tells it. A move that goes into the
    // journal writes neither folder whole.
    if (const QString shownPath = storedfolderfile(shownKey); !shownPath.isEmpty()
        && !folderChangesMayJournal({{&to, storedfolderfile(targetKey)}, {&from, shownPath}})) {
        try {
            checkpointFolderFile(shownPath);
        } catch (const std::exception&) {
        }
    }
    FolderChange change(QStringLiteral("moving records to their status folder"), told);
    if (!change.enlist(to, targetKey) || !change.enlist(from, shownKey))
        return false;
    const RecordRowCopy copier(from, to);
    if (!copier.problem().isEmpty()) {
        told = Failure::inFailureBox(381, copier.problem(), QStringLiteral("Error Transfering Data to Main Grid"));
        return false;   // the change puts both grids back
    }
    std::vector<int> leaving;
    try {
        const int keyFrom = smd::columnOf(from, col::Key);
        const int itemFrom = smd::columnOf(from, col::ItemNumber);
        const int keyTo = smd::columnOf(to, col::Key);
        const int itemTo = smd::columnOf(to, col::ItemNumber);
        // The shown folder's keys are indexed only for a record its caller cannot place.
        std::optional<smd::TargetKeyIndex> fromKeys;
        const auto rowOf = [&](const QString& key) {
            const QByteArray bytes = key.toUtf8();
            if (rowOfKey) {
                const int row = rowOfKey(key);
                if (row >= 1 && row < from.Rows() && !bytes.isEmpty()
                    && smd::TargetKeyIndex::sameKey(from.cellView(row, keyFrom), bytes))
                    return row;
            }
            if (!fromKeys)
                fromKeys.emplace(from, keyFrom, 0);
            return fromKeys->firstRow(bytes);
        };
        smd::TargetKeyIndex& toKeys = smd::targetKeyIndex(to, keyTo, 2 * static_cast<int>(keys.size()));
        for (const QString& key : keys) {
            const int f = rowOf(key);
            if (f < 1 || std::find(leaving.begin(), leaving.end(), f) != leaving.end())
                continue;
            int t = toKeys.firstRow(from.cellView(f, keyFrom));
            if (t > 0 && to.TextMatrix(t, itemTo).trimmed() != from.TextMatrix(f, itemFrom).trimmed()) {
                // Another sale holds this key in the target: it takes a new one, and both stay.
                toKeys.remove(t);
                to.setTextMatrix(t, keyTo, QString::number(getnextkey()));
                toKeys.add(to.cellView(t, keyTo), t);
                t = -1;
            }
            if (t < 1) {
                // The same record already there is written over, never doubled.
                to.setRows(to.Rows() + 1);
                t = to.Rows() - 1;
                copier.copy(t, f);
                toKeys.add(to.cellView(t, keyTo), t);
            } else {
                copier.copy(t, f);
            }
            leaving.push_back(f);
        }
        smd::keepTargetIndex(to);
    } catch (const std::exception& e) {
        told = smd::failureOf(e, QStringLiteral("Error Applying Info from InvoiceGrid"), Failure::Box::FailureBox);
        return false;
    }
    std::sort(leaving.begin(), leaving.end());
    from.removeRows(leaving);
    return change.commit();
}

bool moverecordstofolder(const QString& shownKey, const QString& targetKey, const QStringList& keys,
                         const std::function<int(const QString& key)>& rowOfKey)
{
    std::optional<Failure> told;
    const bool moved = moverecordstofolder(shownKey, targetKey, keys, told, rowOfKey);
    // The form for the invoice run, which has not moved onto the one with `told` yet: it goes with it.
    if (told)
        msgbox(told->shownText(), MsgButtons::OkOnly, told->title, told->icon);
    return moved;
}

std::vector<Failure> finishowedmoves()
{
    namespace smd = statusmoves_detail;
    std::vector<Failure> told;
    std::optional<OwedMoves> owed;
    try {
        owed = readowedmoves();
    } catch (const TableFileError& e) {
        const QString aside = keepDamagedFileAside(owedmovespath());
        told.push_back(Failure::inFailureBox(
            62,
            e.message()
                + (aside.isEmpty() ? QString() : QStringLiteral(" It was kept as %1.").arg(QFileInfo(aside).fileName()))
                + QStringLiteral(" Records an invoice run gave a new status may still wait in the folder "
                                 "they were invoiced from."),
            QStringLiteral("Error Finishing Status Moves")));
        return told;
    }
    if (!owed)
        return told;
    const auto forget = [&told] {
        try {
            writeowedmoves({});
        } catch (const TableFileError& e) {
            told.push_back(Failure::inFailureBox(75, e.message(), QStringLiteral("Error Finishing Status Moves")));
        }
    };
    g().currentfolderkey = owed->shownKey;
    if (std::optional<Failure> loadTold; !loadfolder(owed->shownKey, loadTold)) {
        if (loadTold)
            told.push_back(*loadTold);
        forget();   // the records stay where they are
        return told;
    } else if (loadTold) {
        told.push_back(*loadTold);   // a damaged file kept aside: the folder starts empty
    }
    // Twins ("Paid" and "paid") are one folder: one load, one write.
    std::vector<QString> targets;
    for (const OwedMove& move : owed->moves) {
        if (std::none_of(targets.begin(), targets.end(),
                         [&move](const QString& target) { return samefolderfile(target, move.folderKey); }))
            targets.push_back(move.folderKey);
    }
    // A folder that cannot take its records has told the seller; they stay where they are, with
    // their new status, and nothing is owed any more.
    for (const QString& target : targets) {
        if (std::optional<Failure> moveTold;
            !moverecordstofolder(owed->shownKey, target, smd::stillowed(target, owed->moves), moveTold) && moveTold)
            told.push_back(*moveTold);
    }
    forget();
    return told;
}

} // namespace bm
