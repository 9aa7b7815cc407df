// Records changed in several folders as one change (FolderChange), copied from row to row
// (RecordRowCopy, copyrecordrow), moved to another folder (transferrecords) and deleted
// (deleteselectedrecords); the transfer grid, and the sort a folder is shown in.
#include "core/folderstore.h"
#include "core/folderstoredetail.h"

#include "core/busyscope.h"
#include "core/folderjournal.h"
#include "core/foldertree.h"
#include "core/globals.h"
#include "core/helpers.h"
#include "core/hooks.h"
#include "core/recordcolumnmap.h"
#include "core/recordgrids.h"
#include "core/recordcolumnkeys.h"
#include "core/recordmodel.h"
#include "core/settings.h"
#include "core/storetransaction.h"
#include "core/windowstate.h"
#include "platform/eventloop.h"
#include "platform/grid.h"

#include <algorithm>
#include <exception>

namespace bm {

namespace fsd = folderstore_detail;

FolderChange::FolderChange(const QString& name)
    : m_change(std::make_unique<RecordStoreTransaction>(name))
{
}

FolderChange::FolderChange(const QString& name, std::optional<Failure>& told)
    : m_change(std::make_unique<RecordStoreTransaction>(name))
    , m_told(&told)
{
}

FolderChange::~FolderChange() = default;

bool FolderChange::enlist(Grid& grid, const QString& folderKey)
{
    const fsd::Teller teller{m_told, false};
    const fsd::Teller* tells = m_told ? &teller : nullptr;
    if (fsd::refuseUnloadedGrid(grid, tells))
        return false;
    QString why;
    const QString path = fsd::folderFileOf(folderKey, &why);
    if (path.isEmpty()) {
        fsd::stopTransfers(Failure::inErrorBox(75, why, fsd::kSavingTitle), tells);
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

void FolderChange::stageTable(const QString& path, const Grid& grid)
{
    m_change->stageTable(path, grid);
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
    const fsd::Teller teller{m_told, false};
    const fsd::Teller* tells = m_told ? &teller : nullptr;
    try {
        if (journaled)
            m_change->keep();
        else
            m_change->commit();
    } catch (const TableFileError& e) {
        fsd::stopTransfers(Failure::inErrorBox(fsd::fileErrorNumber(e), e.message(), fsd::kSavingTitle), tells);
        return false;
    } catch (const StoreTransactionError& e) {
        fsd::stopTransfers(Failure::inErrorBox(75, e.message(), fsd::kSavingTitle), tells);
        return false;
    } catch (const std::exception& e) {
        fsd::stopTransfers(Failure::inErrorBox(75, QString::fromLocal8Bit(e.what()), fsd::kSavingTitle), tells);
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
{
    const RecordColumnMap map(from, to, QStringLiteral("shown folder"), QStringLiteral("target folder"));
    m_sourceOf = map.sourceOf();
    m_problem = map.problem();
    if (!m_problem.isEmpty())
        return;
    m_itemTarget = to.ColIndex(col::ItemNumber);
    m_sameColumns = map.sameColumns();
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

bool copyrecordrow(int targetRow, int sourceRow, std::optional<Failure>& told)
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
        told = Failure::inErrorBox(381, problem, QStringLiteral("Error Transfering Data. Transfer Incomplete"));
        return false;
    }
    copier.copy(targetRow, sourceRow);
    return true;
}

bool copyrecordrow(int targetRow, int sourceRow)
{
    std::optional<Failure> told;
    const bool copied = copyrecordrow(targetRow, sourceRow, told);
    if (told)
        fsd::tellNow(*told);
    return copied;
}

bool transferrecords(const std::vector<int>& rows, const QString& targetFolderKey, std::optional<Failure>& told)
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
    if (!loadtogrid(targetFolderKey, told))
        return false;
    Grid& to = togrid();
    // Both folders change together: the target gains the records and the shown folder loses them,
    // in both files or in neither.
    FolderChange change(QStringLiteral("moving records"), told);
    if (!change.enlist(to, targetFolderKey) || !change.enlist(fromgrid(), shownKey))
        return false;
    for (int r : moving) {
        to.setRows(to.Rows() + 1);
        if (!copyrecordrow(to.Rows() - 1, r, told))
            return false;   // the change puts both grids back
    }
    fromgrid().removeRows(moving);
    return change.commit();
}

std::optional<Failure> deleteselectedrecords(const std::function<bool()>& confirmDelete)
{
    StoreOperation operation(QStringLiteral("deleting records"));
    if (operation.refused())
        return std::nullopt;
    Grid& grid = fromgrid();
    if (grid.SelectedRows() == 0)
        return std::nullopt;
    // The rows are taken before the confirmation: a click handled under its box changes nothing.
    std::vector<int> rows = grid.selectedRowsTopDown();
    rows.erase(std::remove(rows.begin(), rows.end(), 0), rows.end());   // the key row is never a record
    if (!confirmDelete())
        return std::nullopt;

    WindowState& ws = windowstate();
    BusyScope busy(BusyScope::Commands::Keep);
    ws.status.setText(QStringLiteral("Deleting Selected Records"));
    ws.progress.setColors(QColor(250, 50, 50), QColor());
    ws.progress.setMaximum(static_cast<int>(rows.size()));
    doevents();
    ws.pointer.setShape(PointerTarget::FromGrid, PointerShape::Hourglass);
    std::optional<Failure> told;
    try {
        grid.removeRows(rows);
        ws.progress.setValue(static_cast<int>(rows.size()));
    } catch (const std::exception& e) {
        // What was removed is saved; a save that failed too is the one failure the seller hears of.
        if (savefolder(g().currentfolderkey, told))
            told = Failure::inErrorBox(7, QString::fromLocal8Bit(e.what()), QStringLiteral("Error Deleting Records"));
        return told;
    }
    ws.progress.setValue(0);
    if (savefolder(g().currentfolderkey, told))
        busy.setExitStatusText(QStringLiteral("Done"));
    return told;
}

void selectfoldernode()
{
    windowstate().tree.select(g().currentfolderkey);
}

bool applyfoldersort(Grid& grid, int mode)
{
    if (grid.Rows() <= 1)
        return false;
    QStringView key;
    switch (mode) {
    case 1: case 2: key = col::InvoiceNumber; break;
    case 3: case 4: key = col::StatusDate; break;
    case 5: case 6: key = col::AuctionEnd; break;
    default: return false;
    }
    const int col = grid.ColIndex(key);
    if (col < 0)
        return false;
    grid.setCol(col);
    grid.Sort(1, grid.Rows() - 1, col, mode % 2 == 1 ? SortOrder::GenericAscending : SortOrder::GenericDescending);
    return true;
}

bool applydefaultfoldersort()
{
    return applyfoldersort(fromgrid(), settings().defaultfoldersort);
}

bool defaultFolderSortSet()
{
    return settings().defaultfoldersort >= 1 && settings().defaultfoldersort <= 6;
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
    if (gridloadedwhole(fromgrid()))
        savefolder(g().currentfolderkey);
}

} // namespace bm
