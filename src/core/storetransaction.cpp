#include "core/storetransaction.h"

#include "core/folderstore.h"
#include "core/globals.h"
#include "core/helpers.h"
#include "platform/grid.h"
#include "platform/savefile.h"
#include "platform/tablefile.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <filesystem>
#include <numeric>
#include <system_error>
#include <utility>

namespace bm {

namespace storetransaction_detail {

namespace fs = std::filesystem;

const QString kJournalSignature = QStringLiteral("BMJOURNAL");
const QString kJournalVersion = QStringLiteral("1");

std::function<void(CommitStep, int)>& probe()
{
    static std::function<void(CommitStep, int)> fn;
    return fn;
}

void step(CommitStep s, int index = -1)
{
    if (probe())
        probe()(s, index);
}

fs::path nativePath(const QString& path)
{
    return fs::path(QFile::encodeName(path).toStdString());
}

bool exists(const QString& path)
{
    std::error_code ec;
    return fs::exists(nativePath(path), ec);
}

// Removing a file that is not there is no failure.
void removeFile(const QString& path)
{
    std::error_code ec;
    fs::remove(nativePath(path), ec);
    if (ec)
        throw StoreTransactionError(QStringLiteral("The file %1 could not be removed (%2).")
                                        .arg(QDir::toNativeSeparators(path), QString::fromStdString(ec.message())));
}

void removeQuietly(const QString& path)
{
    std::error_code ec;
    fs::remove(nativePath(path), ec);
}

// rename(2): the new name is replaced in one step, so the name always has one whole content.
void replaceFile(const QString& from, const QString& to)
{
    std::error_code ec;
    fs::rename(nativePath(from), nativePath(to), ec);
    if (ec)
        throw StoreTransactionError(QStringLiteral("The file %1 could not be replaced (%2).")
                                        .arg(QDir::toNativeSeparators(to), QString::fromStdString(ec.message())));
}

// The old content under a second name, without copying it where the file system allows.
void keepOldContent(const QString& path, const QString& kept)
{
    removeFile(kept);
    std::error_code ec;
    fs::create_hard_link(nativePath(path), nativePath(kept), ec);
    if (!ec)
        return;
    ec.clear();
    fs::copy_file(nativePath(path), nativePath(kept), ec);
    if (ec)
        throw StoreTransactionError(QStringLiteral("The file %1 could not be kept while it is replaced (%2).")
                                        .arg(QDir::toNativeSeparators(path), QString::fromStdString(ec.message())));
}

QByteArray sha256Of(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw TableFileError(TableFileError::Kind::Unreadable, path, file.errorString());
    QCryptographicHash hash(QCryptographicHash::Sha256);
    if (!hash.addData(&file))
        throw TableFileError(TableFileError::Kind::Unreadable, path, file.errorString());
    return hash.result().toHex();
}

// Only files directly in \Data take part in a change: a journal naming any other (settings, the
// agreement, a path that climbs out) is not the program's own and recovery must not act on it.
bool isDataFilePath(const QString& relative)
{
    const QString prefix = QStringLiteral("Data/");
    // cleanPath leaves no "." or ".." part, so the name after the prefix is a file directly in \Data.
    return relative.startsWith(prefix) && QDir::cleanPath(relative) == relative
           && !relative.mid(prefix.size()).contains(QLatin1Char('/'));
}

QString absolutePath(const JournalFile& file)
{
    return g().apppath + QLatin1Char('/') + file.path;
}

QString stateWord(JournalState state)
{
    switch (state) {
    case JournalState::Prepare:
        return QStringLiteral("prepare");
    case JournalState::Commit:
        return QStringLiteral("commit");
    case JournalState::Undo:
        break;
    }
    return QStringLiteral("undo");
}

std::optional<JournalState> stateOfWord(const QString& word)
{
    for (JournalState s : {JournalState::Prepare, JournalState::Commit, JournalState::Undo}) {
        if (stateWord(s) == word)
            return s;
    }
    return std::nullopt;
}

// The new contents were staged but nothing was switched: the old files stand.
void discardStaged(const StoreJournal& journal)
{
    for (const JournalFile& file : journal.files)
        removeFile(stagedFilePath(absolutePath(file)));
}

// After the commit point: every file still staged takes its folder file's place.
void finishSwitching(const StoreJournal& journal)
{
    for (const JournalFile& file : journal.files) {
        const QString path = absolutePath(file);
        if (exists(stagedFilePath(path)))
            replaceFile(stagedFilePath(path), path);
    }
    for (const JournalFile& file : journal.files)
        removeFile(keptFilePath(absolutePath(file)));
}

// Every folder file back to its old content: the kept one where it was switched, none where the
// file is new (only when it is the content this change made).
void undoSwitching(const StoreJournal& journal)
{
    for (const JournalFile& file : journal.files) {
        const QString path = absolutePath(file);
        const QString kept = keptFilePath(path);
        if (file.existed) {
            if (exists(kept))
                replaceFile(kept, path);
            removeFile(kept); // still there when it was a second name of the unswitched file
        } else if (exists(path) && !exists(stagedFilePath(path)) && sha256Of(path) == file.sha256) {
            removeFile(path);
        }
        removeFile(stagedFilePath(path));
    }
}

// The folders of the journal's files on the disk, so that their renames and removals last through a
// power cut: only then may the journal go. Throws TableFileError(Unwritable).
void syncFolders(const StoreJournal& journal)
{
    QStringList folders;
    for (const JournalFile& file : journal.files) {
        const QString folder = QFileInfo(absolutePath(file)).absolutePath();
        if (!folders.contains(folder))
            folders.append(folder);
    }
    for (const QString& folder : folders)
        syncFolder(folder);
}

// A grid as it was when enlisted. The row blocks share their bytes with the grid's, so the copy
// costs a pointer per row until the change writes a row.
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
    std::vector<QByteArray> rows;
    std::vector<Column> columns;
    std::vector<TableCheck> checks;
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
            }
        }
        for (int c = 0; c < cols; ++c)
            columns.push_back({grid.ColKey(c), grid.ColWidth(c), grid.ColAlignment(c), grid.ColDataTypeOf(c)});
    }

    void restore(Grid& grid) const
    {
        Grid::UpdateGuard guard(grid);
        std::vector<QByteArray> copy = rows;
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

// ---- the journal ------------------------------------------------------------------------------

QString storeJournalPath()
{
    return g().apppath + QStringLiteral("/Data/store.journal");
}

QString stagedFilePath(const QString& path)
{
    return path + QStringLiteral(".txn-new");
}

QString keptFilePath(const QString& path)
{
    return path + QStringLiteral(".txn-old");
}

void writeStoreJournal(const StoreJournal& journal)
{
    Grid table;
    table.setCols(3);
    table.AddItem({stx::kJournalSignature, stx::kJournalVersion, stx::stateWord(journal.state)});
    for (const JournalFile& file : journal.files)
        table.AddItem(
            {file.path, file.existed ? QStringLiteral("1") : QStringLiteral("0"), QString::fromLatin1(file.sha256)});
    saveTableFile(storeJournalPath(), table);
}

std::optional<StoreJournal> readStoreJournal()
{
    const QString path = storeJournalPath();
    if (!QFileInfo::exists(path))
        return std::nullopt;
    Grid table;
    table.LoadGrid(path);
    auto damaged = [&path](const char* detail) {
        return TableFileError(TableFileError::Kind::Damaged, path, QString::fromLatin1(detail));
    };
    if (table.Rows() < 1 || table.Cols() != 3 || table.TextMatrix(0, 0) != stx::kJournalSignature
        || table.TextMatrix(0, 1) != stx::kJournalVersion)
        throw damaged("not a store journal");
    const std::optional<JournalState> state = stx::stateOfWord(table.TextMatrix(0, 2));
    if (!state)
        throw damaged("unknown journal state");
    StoreJournal journal;
    journal.state = *state;
    for (int r = 1; r < table.Rows(); ++r) {
        JournalFile file;
        file.path = table.TextMatrix(r, 0);
        const QString existed = table.TextMatrix(r, 1);
        if (!stx::isDataFilePath(file.path)
            || (existed != QLatin1String("0") && existed != QLatin1String("1")))
            throw damaged("a file line of the journal is damaged");
        file.existed = existed == QLatin1String("1");
        file.sha256 = table.TextMatrix(r, 2).toLatin1();
        journal.files.push_back(file);
    }
    return journal;
}

StoreRecovery recoverStoreTransaction()
{
    StoreRecovery result;
    if (g().apppath.isEmpty())
        return result; // no application folder yet: nothing of it can be put right
    std::optional<StoreJournal> journal;
    try {
        journal = readStoreJournal();
    } catch (const TableFileError&) {
        result.outcome = StoreRecovery::Outcome::KeptAside;
        result.keptAs = keepDamagedFileAside(storeJournalPath());
        return result;
    }
    if (!journal)
        return result;
    for (const JournalFile& file : journal->files)
        result.files.append(stx::absolutePath(file));
    switch (journal->state) {
    case JournalState::Prepare:
        stx::discardStaged(*journal);
        result.outcome = StoreRecovery::Outcome::Undone;
        break;
    case JournalState::Commit:
        stx::finishSwitching(*journal);
        result.outcome = StoreRecovery::Outcome::Finished;
        break;
    case JournalState::Undo:
        stx::undoSwitching(*journal);
        result.outcome = StoreRecovery::Outcome::Undone;
        break;
    }
    stx::syncFolders(*journal);
    stx::removeFile(storeJournalPath());
    return result;
}

void setCommitProbe(std::function<void(CommitStep, int)> probe)
{
    stx::probe() = std::move(probe);
}

// ---- the transaction --------------------------------------------------------------------------

struct RecordStoreTransaction::Member {
    Member(Grid& g, const QString& p, const QString& relative)
        : grid(g)
        , path(p)
        , relativePath(relative)
        , snapshot(g)
    {
        guard.emplace(g);
    }
    Grid& grid;
    QString path;
    QString relativePath;
    stx::GridSnapshot snapshot;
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
    release();
}

void RecordStoreTransaction::enlist(Grid& grid, const QString& path)
{
    if (m_finished)
        throw std::logic_error("the transaction has ended");
    const QString relative = QDir(g().apppath).relativeFilePath(QDir::cleanPath(QFileInfo(path).absoluteFilePath()));
    if (g().apppath.isEmpty() || !stx::isDataFilePath(relative))
        throw std::invalid_argument("the file " + path.toStdString() + " is not in the data folder");
    for (const auto& member : m_members) {
        if (&member->grid == &grid)
            throw std::invalid_argument("the grid is already part of the transaction");
        if (member->relativePath == relative)
            throw std::invalid_argument("the file " + path.toStdString() + " is already part of the transaction");
    }
    // A grid whose folder failed to load holds none of its records: written, it would empty the file.
    if (!gridloadedwhole(grid))
        throw StoreTransactionError(QStringLiteral("The folder %1 was not loaded whole, so it is not saved: no file "
                                                   "was changed.")
                                        .arg(QDir::toNativeSeparators(relative)));
    m_members.push_back(std::make_unique<Member>(grid, stx::absolutePath({relative, false, {}}), relative));
}

void RecordStoreTransaction::restoreGrids()
{
    for (const auto& member : m_members)
        member->snapshot.restore(member->grid);
}

// The views hear of everything now, once.
void RecordStoreTransaction::release()
{
    m_finished = true;
    for (const auto& member : m_members)
        member->guard.reset();
}

void RecordStoreTransaction::rollback()
{
    if (m_finished)
        return;
    restoreGrids();
    release();
}

void RecordStoreTransaction::commit()
{
    if (m_finished)
        throw std::logic_error("the transaction has ended");
    if (m_members.empty()) {
        release();
        return;
    }
    // Grids that gained records are switched first, so that no record is ever only in memory.
    std::vector<Member*> order;
    for (const auto& member : m_members)
        order.push_back(member.get());
    std::stable_sort(order.begin(), order.end(), [](const Member* a, const Member* b) {
        return a->grid.Rows() - static_cast<int>(a->snapshot.rows.size())
               > b->grid.Rows() - static_cast<int>(b->snapshot.rows.size());
    });

    if (QFileInfo::exists(storeJournalPath())) {
        rollback();
        throw StoreTransactionError(QStringLiteral("An earlier change of the records was interrupted and is finished "
                                                   "when the program starts again; nothing was changed now."));
    }

    StoreJournal journal;
    for (const Member* member : order)
        journal.files.push_back({member->relativePath, QFileInfo::exists(member->path), {}});

    // Before the commit point: the old files stand; a failure discards what was staged.
    try {
        stx::step(CommitStep::Journal);
        writeStoreJournal(journal);
        for (size_t i = 0; i < order.size(); ++i) {
            stx::step(CommitStep::Stage, static_cast<int>(i));
            saveTableFile(stagedFilePath(order[i]->path), order[i]->grid);
            // Only a file the change creates is told apart by its content (an undo removes it only
            // when it is this change's); the others are put back from their kept old content.
            if (!journal.files[i].existed)
                journal.files[i].sha256 = stx::sha256Of(stagedFilePath(order[i]->path));
        }
        stx::step(CommitStep::CommitPoint);
        journal.state = JournalState::Commit;
        writeStoreJournal(journal);
    } catch (...) {
        try {
            stx::discardStaged(journal);
            stx::removeFile(storeJournalPath());
        } catch (const StoreTransactionError&) {
            // The journal still says "prepare": the next start discards what is left.
        }
        rollback();
        throw;
    }

    // After it: the change is made, now or by the next start.
    try {
        for (size_t i = 0; i < order.size(); ++i) {
            const int index = static_cast<int>(i);
            if (journal.files[i].existed) {
                stx::step(CommitStep::Keep, index);
                stx::keepOldContent(order[i]->path, keptFilePath(order[i]->path));
            }
            stx::step(CommitStep::Switch, index);
            stx::replaceFile(stagedFilePath(order[i]->path), order[i]->path);
        }
        stx::syncFolders(journal);
    } catch (...) {
        journal.state = JournalState::Undo;
        bool undoRecorded = false;
        try {
            writeStoreJournal(journal);
            undoRecorded = true;
            stx::undoSwitching(journal);
            stx::syncFolders(journal);
            stx::removeFile(storeJournalPath());
        } catch (const std::exception&) {
            // The journal says what is left to do and the next start does it; until then the grids
            // show what the files will hold.
            if (undoRecorded) {
                rollback();
                throw StoreTransactionError(QStringLiteral("The records could not all be saved; the change is undone "
                                                           "when the program starts again."));
            }
            release();
            throw StoreTransactionError(QStringLiteral("The records could not all be saved; the change is completed "
                                                       "when the program starts again."));
        }
        rollback();
        throw;
    }
    release();

    // What is left is tidying: a start after a stop here finds every file switched.
    stx::step(CommitStep::Cleanup);
    for (const Member* member : order)
        stx::removeQuietly(keptFilePath(member->path));
    stx::removeQuietly(storeJournalPath());
    stx::step(CommitStep::Done);
}

} // namespace bm
