// The store's transactions: a record store transaction over enlisted grids and staged files, which
// commits through the journal or puts every grid back, and a set of whole data files written as one.
#include "core/storetransaction.h"
#include "core/storetransactiondetail.h"

#include "core/folderjournal.h"
#include "core/folderstore.h"
#include "core/globals.h"
#include "platform/grid.h"
#include "platform/savefile.h"
#include "platform/sha256.h"
#include "platform/tablefile.h"
#include "platform/writtendigests.h"

#include <QDir>

#include <algorithm>
#include <utility>

namespace bm {

namespace storetransaction_detail {

// A grid copied whole: what a member's undo record puts back first when the change did more to the
// grid than replace, add at the end and remove rows. The row blocks share their bytes with the
// grid's, so the copy costs a pointer per row.
struct GridSnapshot {
    struct Column {
        QString key;
        Twips width;
        ColAlign align = ColAlign::General;
        ColDataType type = ColDataType::Text;
    };
    int cols = 0;
    int fixedRows = 0;
    int fixedCols = 0;
    std::vector<RowBytes> rows;
    std::vector<Column> columns;
    std::vector<TableCheck> checks;
    struct Decoration {
        int row;
        int col;
        QColor fore;
        QColor back;
        bool bold;
        QPixmap picture;
    };
    std::vector<Decoration> decorations;        // cells with a colour, bold text or a picture
    std::vector<std::pair<int, Twips>> heights; // rows whose height is not the default
    std::vector<int> selection;               // in the order the rows were selected
    int row = -1;
    int col = 0;
    int rowSel = -1;
    Grid::FileState fileState;                // whether it held its file unchanged

    explicit GridSnapshot(const Grid& grid)
        : cols(grid.Cols())
        , fixedRows(grid.FixedRows())
        , fixedCols(grid.FixedCols())
        , selection(grid.selectionOrder())
        , row(grid.Row())
        , col(grid.Col())
        , rowSel(grid.RowSel())
        , fileState(grid.fileState())
    {
        rows.reserve(static_cast<size_t>(grid.Rows()));
        for (int r = 0; r < grid.Rows(); ++r) {
            rows.push_back(grid.packedRow(r));
            if (grid.RowHeight(r) != Grid::kDefaultRowHeight)
                heights.emplace_back(r, grid.RowHeight(r));
            if (!grid.hasCellExtras(r))
                continue;
            for (int c = 0; c < cols; ++c) {
                if (grid.CellChecked(r, c) != CellCheck::None)
                    checks.push_back({r, c, grid.CellChecked(r, c)});
                Decoration d{r, c, grid.CellForeColor(r, c), grid.CellBackColor(r, c), grid.CellFontBold(r, c),
                             grid.CellPicture(r, c)};
                if (d.fore.isValid() || d.back.isValid() || d.bold || !d.picture.isNull())
                    decorations.push_back(std::move(d));
            }
        }
        for (int c = 0; c < cols; ++c)
            columns.push_back({grid.ColKey(c), grid.ColWidth(c), grid.ColAlignment(c), grid.ColDataTypeOf(c)});
    }

    void restore(Grid& grid) const
    {
        Grid::UpdateGuard guard(grid);
        std::vector<RowBytes> copy = rows;
        grid.replaceAll(static_cast<int>(copy.size()), cols, std::move(copy));
        grid.setFixedRows(fixedRows);
        grid.setFixedCols(fixedCols);
        for (int c = 0; c < cols; ++c) {
            const Column& column = columns[static_cast<size_t>(c)];
            grid.setColKey(c, column.key);
            grid.setColWidth(c, column.width);
            grid.setColAlignment(c, column.align);
            grid.setColDataType(c, column.type);
        }
        for (const TableCheck& check : checks)
            grid.setCellChecked(check.row, check.col, check.state);
        for (const Decoration& d : decorations) {
            if (d.fore.isValid())
                grid.setCellForeColor(d.row, d.col, d.fore);
            if (d.back.isValid())
                grid.setCellBackColor(d.row, d.col, d.back);
            if (d.bold)
                grid.setCellFontBold(d.row, d.col, true);
            if (!d.picture.isNull())
                grid.setCellPicture(d.row, d.col, d.picture);
        }
        for (const auto& [r, height] : heights)
            grid.setRowHeight(r, height);
        grid.setRow(row);
        grid.setCol(col);
        if (rowSel != row && row >= 0 && rowSel >= 0)
            grid.setRowSel(rowSel);
        grid.setSelectedRows(selection);
        grid.setFileState(fileState);
    }
};

} // namespace storetransaction_detail

namespace stx = storetransaction_detail;

StoreTransactionError::StoreTransactionError(const QString& message)
    : std::runtime_error(message.toStdString())
    , m_message(message)
{
}

// ---- the transaction --------------------------------------------------------------------------

// An enlisted grid. Its undo record keeps only what the change does to it (the rows it replaces,
// adds or removes), so a change of a few records of a large folder costs those records; a change
// of another kind copies the grid whole just before it (`whole`), and the undo puts that back first.
struct RecordStoreTransaction::Member {
    Member(Grid& g, const QString& p, const QString& relative)
        : grid(g)
        , path(p)
        , relativePath(relative)
        , enlistedRows(g.Rows())
        , fileState(g.fileState())
        , undo(g, [this] { whole.emplace(grid); })
    {
        guard.emplace(g);
    }
    // The grid as it was when enlisted.
    void restore()
    {
        undo.stop();
        if (whole)
            whole->restore(grid);
        undo.undo();
        grid.setFileState(fileState);
    }
    Grid& grid;
    QString path;
    QString relativePath;
    int enlistedRows;
    Grid::FileState fileState;
    std::optional<stx::GridSnapshot> whole;
    Grid::UndoRecord undo;
    std::optional<Grid::UpdateGuard> guard;
};

RecordStoreTransaction::RecordStoreTransaction(const QString& name)
    : m_operation(name)
{
    m_operation.throwIfRefused();
}

RecordStoreTransaction::~RecordStoreTransaction()
{
    if (m_finished || m_operation.refused())
        return;
    try {
        restoreGrids();
    } catch (...) {
        // Nothing was written; a grid that could not be restored is reloaded by its folder.
    }
    discardStagedFiles();
    release();
}

void RecordStoreTransaction::enlist(Grid& grid, const QString& path)
{
    if (m_finished)
        throw std::logic_error("the transaction has ended");
    const QString relative = stx::relativeToApp(path);
    if (!stx::isDataFilePath(relative))
        throw std::invalid_argument("the file " + path.toStdString() + " is not in the data folder");
    for (const auto& member : m_members) {
        if (&member->grid == &grid)
            throw std::invalid_argument("the grid is already part of the transaction");
        if (member->relativePath == relative)
            throw std::invalid_argument("the file " + path.toStdString() + " is already part of the transaction");
    }
    for (const StagedFile& file : m_staged) {
        if (file.relativePath == relative)
            throw std::invalid_argument("the file " + path.toStdString() + " is already part of the transaction");
    }
    // A grid whose folder failed to load holds none of its records: written, it would empty the file.
    if (!gridloadedwhole(grid))
        throw StoreTransactionError(QStringLiteral("The folder %1 was not loaded whole, so it is not saved: no file "
                                                   "was changed.")
                                        .arg(QDir::toNativeSeparators(relative)));
    m_members.push_back(std::make_unique<Member>(grid, stx::absolutePath(relative), relative));
}

void RecordStoreTransaction::stageFile(const QString& path, const std::function<void(const QString& staged)>& write)
{
    stage(path, write, QByteArray(), false);
}

void RecordStoreTransaction::stageBytes(const QString& path, const QByteArray& bytes)
{
    // The checksum is worked out here, right after the write, while the bytes are still in the
    // cache: a thread of its own for each file cost more than the hash (a busy machine is slow to
    // give it a processor while the change waits for it).
    QByteArray sha256;
    stage(
        path,
        [&](const QString& staged) {
            writeFileUnsynced(staged, bytes);
            sha256 = sha256hex(bytes);
        },
        sha256, true);
}

void RecordStoreTransaction::stageTable(const QString& path, const Grid& grid)
{
    // Only a file the change creates is named by its digest in the journal. Should one appear by
    // the commit (or go), the commit works the digest out itself from the staged file.
    if (stx::exists(stx::absolutePath(stagedRelative(path)))) {
        stage(path, [&](const QString& staged) { writeTableFileUnsynced(staged, grid); }, QByteArray(), true);
        return;
    }
    // Hashed behind: the months of an archiving are hashed while the next ones are written and
    // while the change is synced, by one thread for all of them.
    if (!m_digests)
        m_digests = std::make_unique<WrittenFileDigests>();
    std::optional<std::size_t> digest;
    stage(
        path,
        [&](const QString& staged) {
            writeTableFileUnsynced(staged, grid);
            digest = m_digests->add(staged);
        },
        QByteArray(), true, digest);
}

void RecordStoreTransaction::stageCopy(const QString& path, const QString& source)
{
    stage(path, [&source](const QString& staged) { copyFileUnsynced(staged, source); }, QByteArray(), true);
}

QString RecordStoreTransaction::stagedRelative(const QString& path) const
{
    if (m_finished)
        throw std::logic_error("the transaction has ended");
    const QString relative = stx::relativeToApp(path);
    if (!stx::isJournalFilePath(relative))
        throw std::invalid_argument("the file " + path.toStdString() + " is not a file a change may write");
    for (const auto& member : m_members) {
        if (member->relativePath == relative)
            throw std::invalid_argument("the file " + path.toStdString() + " is a grid's file of the transaction");
    }
    return relative;
}

void RecordStoreTransaction::stageRemoval(const QString& path)
{
    const QString relative = stagedRelative(path);
    std::erase_if(m_staged, [&relative](const StagedFile& file) { return file.relativePath == relative; });
    m_staged.push_back({stx::absolutePath(relative), relative, {}, false, true});
}

void RecordStoreTransaction::stage(const QString& path, const std::function<void(const QString& staged)>& write,
                                   const QByteArray& sha256, bool unsynced, const std::optional<std::size_t>& digestBehind)
{
    const QString relative = stagedRelative(path);
    const QString absolute = stx::absolutePath(relative);
    const QString staged = stagedFilePath(absolute);
    const auto known = std::find_if(m_staged.begin(), m_staged.end(),
                                    [&relative](const StagedFile& file) { return file.relativePath == relative; });
    stx::step(CommitStep::Stage);
    try {
        write(staged);
        stx::keepPermissions(absolute, staged);
    } catch (...) {
        stx::removeQuietly(staged);
        if (known != m_staged.end())
            m_staged.erase(known);
        throw;
    }
    if (known == m_staged.end())
        m_staged.push_back({absolute, relative, sha256, unsynced, false, digestBehind});
    else
        *known = {absolute, relative, sha256, unsynced, false, digestBehind};
}

void RecordStoreTransaction::restoreGrids()
{
    for (const auto& member : m_members)
        member->restore();
}

void RecordStoreTransaction::discardStagedFiles()
{
    // The thread hashing behind reads them no more.
    m_digests.reset();
    for (const StagedFile& file : m_staged)
        stx::removeQuietly(stagedFilePath(file.path));
    m_staged.clear();
}

// The views hear of everything now, once.
void RecordStoreTransaction::release()
{
    m_finished = true;
    for (const auto& member : m_members) {
        member->undo.stop();
        member->guard.reset();
    }
}

void RecordStoreTransaction::rollback()
{
    if (m_finished)
        return;
    restoreGrids();
    discardStagedFiles();
    release();
}

void RecordStoreTransaction::keep()
{
    if (m_finished)
        throw std::logic_error("the transaction has ended");
    discardStagedFiles();
    release();
}

void RecordStoreTransaction::commit()
{
    if (m_finished)
        throw std::logic_error("the transaction has ended");
    if (m_members.empty() && m_staged.empty()) {
        release();
        return;
    }
    // A file that the change journal extends is brought up to date first: the old content the
    // commit keeps to put back on failure must be the folder as it stood. Its grid is then written
    // whole, which can be the very bytes the parts taken in extended (the records they added gone
    // again): they are ended first.
    for (const auto& member : m_members) {
        checkpointFolderFile(member->path);
        noteFolderFileSuperseding(member->path);
    }
    for (const StagedFile& file : m_staged) {
        checkpointFolderFile(file.path);
        noteFolderFileSuperseding(file.path);
    }
    // Grids that gained records are switched first, so that no record is ever only in memory.
    std::vector<Member*> order;
    for (const auto& member : m_members)
        order.push_back(member.get());
    std::stable_sort(order.begin(), order.end(), [](const Member* a, const Member* b) {
        return a->grid.Rows() - a->enlistedRows > b->grid.Rows() - b->enlistedRows;
    });

    // When staged files wait to be synced together, the grids' files are written the same way and
    // synced among them: a save of their own would wait for the disk twice more (the file and its
    // folder) for nothing the commit point needs.
    const bool syncedTogether =
        std::any_of(m_staged.begin(), m_staged.end(), [](const StagedFile& file) { return file.unsynced; });
    std::vector<stx::ChangedFile> files;
    // The SHA-256 of each grid's file as written (worked out beside the writing), for the folder
    // journal's next save of it.
    std::vector<QByteArray> digests(order.size());
    for (size_t i = 0; i < order.size(); ++i) {
        const Member* member = order[i];
        const Grid& grid = member->grid;
        QByteArray& digest = digests[i];
        if (syncedTogether) {
            files.push_back({member->path, member->relativePath, false,
                             [&grid, &digest, path = member->path](const QString& staged) {
                                 // A piece at a time: a folder of a million records is never made
                                 // whole in memory beside the grid.
                                 writeTableFileUnsynced(staged, grid, digest);
                                 stx::keepPermissions(path, staged);
                             },
                             {}, true});
        } else {
            files.push_back({member->path, member->relativePath, false,
                             [&grid, &digest](const QString& staged) { saveTableFile(staged, grid, digest); }, {}, false});
        }
    }
    for (const StagedFile& file : m_staged) {
        // Removing a file that is not there changes nothing.
        if (!file.remove || stx::exists(file.path)) {
            files.push_back({file.path, file.relativePath, file.remove, {}, file.sha256, file.unsynced});
            if (file.digestBehind)
                files.back().digestLater = [this, index = *file.digestBehind] { return m_digests->digest(index); };
        }
    }
    stx::commitJournaled(files, [this] { rollback(); }, [this] { release(); });
    // Its thread has ended once the journal named the new files; without one new, it stops here.
    m_digests.reset();
    // Before the grids' views hear of the change (release), which might save a grid again.
    for (size_t i = 0; i < order.size(); ++i)
        noteFolderFileWritten(order[i]->path, digests[i]);
    release();
    stx::finishCommit(files);
}

// ---- a set of whole data files ----------------------------------------------------------------

struct DataFileSet::Member {
    QString path;
    QString relativePath;
    bool remove = false;
    QByteArray bytes;
    QString source; // copy: the file whose content is written, read when the change is staged
};

DataFileSet::DataFileSet(const QString& name)
    : m_operation(name)
{
    m_operation.throwIfRefused();
}

DataFileSet::~DataFileSet() = default;

void DataFileSet::add(Member member)
{
    const QString relative = stx::relativeToApp(member.path);
    if (!stx::isDataFilePath(relative))
        throw std::invalid_argument("the file " + member.path.toStdString() + " is not in the data folder");
    for (const Member& other : m_members)
        if (other.relativePath == relative)
            throw std::invalid_argument("the file " + member.path.toStdString() + " is already part of the change");
    member.relativePath = relative;
    member.path = stx::absolutePath(relative);
    m_members.push_back(std::move(member));
}

void DataFileSet::write(const QString& path, const QByteArray& bytes)
{
    add({path, QString(), false, bytes, QString()});
}

void DataFileSet::copy(const QString& path, const QString& source)
{
    add({path, QString(), false, QByteArray(), source});
}

void DataFileSet::remove(const QString& path)
{
    add({path, QString(), true, QByteArray(), QString()});
}

void DataFileSet::commit()
{
    // A folder file copied (an undo copy) is read with every change saved of it; one replaced or
    // removed keeps no journal part that its kept old content would lack if the change is undone.
    for (const Member& member : m_members) {
        checkpointFolderFile(member.path);
        noteFolderFileSuperseding(member.path);
        if (!member.source.isEmpty())
            checkpointFolderFile(member.source);
    }
    std::vector<stx::ChangedFile> files;
    for (const Member& member : m_members) {
        // Removing a file that is not there changes nothing.
        if (member.remove && !stx::exists(member.path))
            continue;
        const QByteArray& bytes = member.bytes;
        const QString& source = member.source;
        const QString& path = member.path;
        // A copy holds its source's bytes: the digest the store kept of a folder file it read or
        // wrote whole (while the file keeps that stamp) names a new copy without reading it again.
        // Only a file the change creates is named by its digest in the journal: for one that exists
        // (an undo copy made again) it is not asked for, so that a copy made right after a load does
        // not wait for the load's hashing of the whole file.
        const bool creates = !source.isEmpty() && !stx::exists(path);
        const QByteArray sourceDigest = creates ? writtenFolderFileDigest(source) : QByteArray();
        files.push_back({member.path, member.relativePath, member.remove,
                         [&bytes, &source, &path](const QString& staged) {
                             try {
                                 if (source.isEmpty())
                                     writeFileAtomically(staged, bytes);
                                 else
                                     stx::stageSecondName(staged, source);
                             } catch (const TableFileError& e) {
                                 // A source that cannot be read is named as it is; a write is named as
                                 // the file it was to become: the staged name means nothing to the seller.
                                 if (e.kind() == TableFileError::Kind::Unreadable)
                                     throw;
                                 throw TableFileError(TableFileError::Kind::Unwritable, path, e.detail());
                             }
                         },
                         sourceDigest,
                         // A second name has no save of its own that syncs \Data: it is brought to the
                         // disk before the "commit" journal is renamed into place, whose name could
                         // otherwise reach the disk without it (the start would switch in some copies
                         // and not the others).
                         !source.isEmpty()});
    }
    if (files.empty())
        return;
    // Every file of the set is in \Data, beside the journal: it needs no "prepare" of its own.
    stx::commitJournaled(files, [] {}, [] {}, stx::PrepareRecord::Skipped);
    stx::finishCommit(files);
}

} // namespace bm
