// The grid and its file: saving and loading it (SaveGrid, LoadGrid and their comma-separated
// forms), and what the grid keeps of the file it holds and of the rows changed since.
#include "platform/grid.h"

#include "platform/gridsort.h"
#include "platform/tablefile.h"
#include "platform/tableline.h"

#include <algorithm>

namespace bm {

// ---- files ---------------------------------------------------------------------------------

bool Grid::holdsUnchanged(const QString& path) const
{
    return !m_modified && !m_tableFile.isEmpty() && m_tableFile == path && fileStamp(path) == m_tableStamp;
}

void Grid::markUnchangedFrom(const QString& path)
{
    const FileStamp stamp = fileStamp(path);
    // A file written by other means than this grid's save: what rows changed against it is unknown.
    if (path != m_tableFile || stamp != m_tableStamp)
        changesWhole();
    m_tableFile = path;
    m_modified = false;
    m_tableStamp = stamp;
}

void Grid::resetRowChanges() const
{
    if (m_hasChecks) {
        changesWhole();
        return;
    }
    m_rowChanges = RowChanges{false, Rows(), {}, {}};
}

void Grid::rowReplacing(int row)
{
    RowChanges& c = m_rowChanges;
    if (c.whole || row >= c.fileRows)
        return;
    // A list as long as a good share of the file says no more than the file itself.
    if (c.replaced.size() > static_cast<size_t>(c.fileRows) / 4 + 4096) {
        changesWhole();
        return;
    }
    if (c.replaced.empty() || c.replaced.back().row != row)
        c.replaced.push_back({row, m_rows[static_cast<size_t>(row)].line});
}

void Grid::rowsRemoving(const std::vector<int>& rows)
{
    RowChanges& c = m_rowChanges;
    if (c.whole || rows.empty() || rows.front() >= c.fileRows)
        return;
    const auto fileEnd = std::lower_bound(rows.begin(), rows.end(), c.fileRows);
    const size_t going = static_cast<size_t>(fileEnd - rows.begin());
    if (c.removed.size() + going > static_cast<size_t>(c.fileRows) / 4 + 4096) {
        changesWhole();
        return;
    }
    // A row that was changed before it goes is named by the line its file holds: its first entry's
    // (a stable sort by row keeps it first; a move restamps its rows top down, already in order).
    std::vector<const ReplacedRow*> fileLines;
    for (const ReplacedRow& r : c.replaced) {
        if (std::binary_search(rows.begin(), fileEnd, r.row))
            fileLines.push_back(&r);
    }
    std::stable_sort(fileLines.begin(), fileLines.end(), [](const ReplacedRow* a, const ReplacedRow* b) { return a->row < b->row; });
    // Last first: each position is then one among the file's rows as they stand when it goes.
    for (auto it = std::make_reverse_iterator(fileEnd); it != rows.rend(); ++it) {
        const auto known = std::lower_bound(fileLines.begin(), fileLines.end(), *it,
                                            [](const ReplacedRow* r, int row) { return r->row < row; });
        c.removed.push_back({*it, known != fileLines.end() && (*known)->row == *it ? (*known)->before
                                                                                : m_rows[static_cast<size_t>(*it)].line});
    }
    std::vector<ReplacedRow> kept;
    kept.reserve(c.replaced.size() - fileLines.size());
    for (ReplacedRow& r : c.replaced) {
        const auto at = std::lower_bound(rows.begin(), fileEnd, r.row);
        if (at != fileEnd && *at == r.row)
            continue;
        r.row -= static_cast<int>(at - rows.begin());
        kept.push_back(std::move(r));
    }
    c.replaced = std::move(kept);
    c.fileRows -= static_cast<int>(going);
}

void Grid::setFileState(const FileState& state)
{
    m_tableFile = state.file;
    m_modified = state.modified;
    m_tableStamp = state.stamp;
    m_rowChanges = state.changes;
}

void Grid::SaveGrid(const QString& path) const
{
    saveTableFile(path, *this);
    markSavedTo(path);
}

void Grid::SaveGrid(const QString& path, QByteArray& sha256) const
{
    saveTableFile(path, *this, sha256);
    markSavedTo(path);
}

void Grid::markSavedTo(const QString& path) const
{
    m_tableFile = path;
    m_modified = false;
    m_tableStamp = fileStamp(path);
    resetRowChanges();
}

void Grid::LoadGrid(const QString& path)
{
    installLoaded(readTableFile(path), path);
}

void Grid::LoadGrid(const QString& path, QByteArray& sha256)
{
    installLoaded(readTableFile(path, sha256), path);
}

void Grid::LoadGrid(const QString& path, PendingDigest& sha256)
{
    installLoaded(readTableFile(path, sha256), path);
}

void Grid::LoadGrid(TableData data, const QString& path)
{
    installLoaded(std::move(data), path);
}

void Grid::installLoaded(TableData data, const QString& path)
{
    UpdateGuard guard(*this);
    replaceAll(data.rows, data.cols, std::move(data.packedRows));
    for (const auto& check : data.checks)
        setCellChecked(check.row, check.col, check.state);
    // Before the guard tells the views: a change made by one of them counts as a change.
    markUnchangedFrom(path);
    resetRowChanges();
}

void Grid::SaveGridCommaText(const QString& path) const
{
    writeFileAtomically(path, serializeCommaText(*this));
}

void Grid::LoadGridCommaText(const QString& path)
{
    const std::vector<QStringList> lines = parseCommaText(readWholeFile(path));
    int cols = 0;
    for (const auto& line : lines)
        cols = std::max(cols, static_cast<int>(line.size()));
    if (lines.empty())
        cols = m_cols;
    std::vector<RowBytes> packed;
    packed.reserve(lines.size());
    for (const auto& line : lines)
        packed.push_back(packRow(line, cols));
    UpdateGuard guard(*this);
    replaceAll(static_cast<int>(lines.size()), cols, std::move(packed));
}

std::vector<Grid::ColData> Grid::settingsForLoadedColumns(int cols, const RowBytes& keyRow) const
{
    // Old columns by key, each key's columns left to right (a key may stand twice).
    QHash<QString, std::vector<int>> oldByKey;
    for (int c = 0; c < m_cols; ++c) {
        const QString& key = m_colData[static_cast<size_t>(c)].key;
        if (!key.isEmpty())
            oldByKey[key].push_back(c);
    }
    std::vector<ColData> colData(static_cast<size_t>(cols));
    bool keyed = false;
    if (!oldByKey.isEmpty()) {
        std::vector<tableline::CellSpan> keys;
        tableline::cellsOf(keyRow, cols, keys);
        for (int c = 0; c < cols; ++c) {
            ColData& column = colData[static_cast<size_t>(c)];
            column.key = QString::fromUtf8(tableline::unescaped(keys[static_cast<size_t>(c)]));
            auto it = oldByKey.find(column.key);
            if (it == oldByKey.end() || it->empty())
                continue;
            column = m_colData[static_cast<size_t>(it->front())];
            it->erase(it->begin());
            keyed = true;
        }
    }
    if (keyed)
        return colData;
    // No key of the grid names a loaded column: the settings stay with their positions.
    colData = m_colData;
    colData.resize(static_cast<size_t>(cols));
    return colData;
}

void Grid::replaceAll(int rows, int cols, std::vector<RowBytes>&& packedRows)
{
    // Everything that can fail (allocation) happens before the grid is touched.
    RowChunks<RowData> fresh;
    fresh.resize(static_cast<size_t>(std::max(rows, 0)));
    std::vector<ColData> colData = settingsForLoadedColumns(std::max(cols, 0), rows > 0 && !packedRows.empty()
                                                                                    ? packedRows.front()
                                                                                    : RowBytes());
    for (size_t r = 0; r < fresh.size() && r < packedRows.size(); ++r)
        fresh[r].line = std::move(packedRows[r]);
    const bool hadSelection = m_selectedCount > 0;
    recordOther();
    dropSortKeys();
    std::swap(m_rows, fresh);
    m_colData.swap(colData);
    m_cols = std::max(cols, 0);
    contentChanged();
    changesWhole();
    m_hasChecks = false;
    tellTextsReplaced();
    m_keyIndexValid = false;
    m_selectedCount = 0;
    m_row = std::min(m_row, Rows() - 1);
    m_rowSel = std::min(m_rowSel, Rows() - 1);
    if (m_col >= m_cols)
        m_col = std::max(m_cols - 1, 0);
    structureChanged();
    if (hadSelection)
        selectionTouched();
}

} // namespace bm
