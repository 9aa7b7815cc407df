#include "platform/grid.h"

#include "platform/gridsort.h"
#include "platform/tablefile.h"
#include "platform/tableline.h"
#include "platform/textvalues.h"

#include <QFont>

#include <algorithm>
#include <cstring>
#include <limits>
#include <numeric>
#include <stdexcept>

namespace bm {

namespace grid_detail {

// A cell's text for a moment: its bytes in the line where it has no escape, else read into
// `buffer` (grown as needed).
inline QByteArrayView cellText(const RowBytes& line, int col, std::vector<char>& buffer)
{
    const tableline::CellSpan span = tableline::cellOf(line, col);
    if (!span.escaped)
        return span.written();
    if (buffer.size() < static_cast<size_t>(span.size))
        buffer.resize(static_cast<size_t>(span.size));
    return QByteArrayView(buffer.data(), tableline::unescapeInto(buffer.data(), span));
}

bool isAsciiOnly(QByteArrayView bytes)
{
    for (char c : bytes) {
        if (static_cast<unsigned char>(c) >= 0x80)
            return false;
    }
    return true;
}

bool asciiEqualIgnoringCase(QByteArrayView a, QByteArrayView b)
{
    if (a.size() != b.size())
        return false;
    for (qsizetype i = 0; i < a.size(); ++i) {
        char x = a[i], y = b[i];
        if (x >= 'A' && x <= 'Z')
            x = static_cast<char>(x + 32);
        if (y >= 'A' && y <= 'Z')
            y = static_cast<char>(y + 32);
        if (x != y)
            return false;
    }
    return true;
}

} // namespace grid_detail

namespace grd = grid_detail;

Grid::Grid(QObject* parent)
    : QAbstractTableModel(parent)
{
}

Grid::~Grid() = default;

// ---- change notification -------------------------------------------------------------------

void Grid::addTextFollower(GridTextFollower* follower)
{
    if (std::find(m_textFollowers.begin(), m_textFollowers.end(), follower) == m_textFollowers.end())
        m_textFollowers.push_back(follower);
}

void Grid::removeTextFollower(GridTextFollower* follower)
{
    std::erase(m_textFollowers, follower);
}

void Grid::tellTextsWritten(int firstRow, int lastRow, int col) const
{
    for (GridTextFollower* follower : m_textFollowers)
        follower->textsWritten(firstRow, lastRow, col);
}

void Grid::tellTextsLeaving(int firstRow, int lastRow, int col) const
{
    for (GridTextFollower* follower : m_textFollowers)
        follower->textsLeaving(firstRow, lastRow, col);
}

void Grid::tellTextsReplaced() const
{
    for (GridTextFollower* follower : m_textFollowers)
        follower->textsReplaced();
}

// ---- undo records ----------------------------------------------------------------------------

// A change the record keeps: a row's line before it was replaced, the row count before rows were
// added at the end, or rows removed (each with its position before the removal, in rising order).
struct Grid::UndoRecord::Entry {
    enum Kind { Replaced, Grown, Removed };
    Kind kind;
    int row;
    RowBytes line;
    std::vector<std::pair<int, RowData>> rows;
};

Grid::UndoRecord::UndoRecord(Grid& grid, std::function<void()> beforeOther)
    : m_grid(grid)
    , m_beforeOther(std::move(beforeOther))
    , m_row(grid.m_row)
    , m_col(grid.m_col)
    , m_rowSel(grid.m_rowSel)
{
    if (grid.m_undo)
        throw std::logic_error("the grid has an undo record already");
    grid.m_undo = this;
}

Grid::UndoRecord::~UndoRecord()
{
    stop();
}

void Grid::UndoRecord::stop()
{
    m_recording = false;
    if (m_grid.m_undo == this)
        m_grid.m_undo = nullptr;
}

void Grid::UndoRecord::undo()
{
    stop();
    Grid& grid = m_grid;
    RowChunks<RowData>& rows = grid.m_rows;
    for (auto e = m_entries.rbegin(); e != m_entries.rend(); ++e) {
        switch (e->kind) {
        case Entry::Replaced:
            setLine(rows[static_cast<size_t>(e->row)], std::move(e->line));
            break;
        case Entry::Grown:
            for (size_t r = static_cast<size_t>(e->row); r < rows.size(); ++r) {
                if (rows[r].selSeq)
                    --grid.m_selectedCount;
            }
            rows.resize(static_cast<size_t>(e->row));
            break;
        case Entry::Removed: {
            // Top down, each row at its position between the rows that stayed: the rows above it
            // are all back already. Runs of neighbours go back together.
            auto& gone = e->rows;
            for (size_t i = 0; i < gone.size();) {
                size_t j = i + 1;
                while (j < gone.size() && gone[j].first == gone[j - 1].first + 1)
                    ++j;
                std::vector<RowData> run;
                run.reserve(j - i);
                for (size_t k = i; k < j; ++k) {
                    if (gone[k].second.selSeq)
                        ++grid.m_selectedCount;
                    run.push_back(std::move(gone[k].second));
                }
                rows.insert(static_cast<size_t>(gone[i].first), std::move(run));
                i = j;
            }
            break;
        }
        }
    }
    m_entries.clear();
    grid.m_row = m_row;
    grid.m_col = m_col;
    grid.m_rowSel = m_rowSel;
    grid.dropSortKeys();
    grid.contentChanged();
    grid.tellTextsReplaced();
    grid.structureChanged();
    grid.selectionTouched();
}

void Grid::recordOther()
{
    if (!recordingUndo())
        return;
    // Should the owner's copy fail, the change does not happen and the record goes on.
    if (m_undo->m_beforeOther)
        m_undo->m_beforeOther();
    m_undo->m_recording = false;
}

void Grid::recordLine(int row)
{
    if (recordingUndo())
        m_undo->m_entries.push_back({UndoRecord::Entry::Replaced, row, m_rows[static_cast<size_t>(row)].line, {}});
}

void Grid::beginBulk()
{
    if (m_bulkDepth++ == 0) {
        m_bulkDirty = false;
        m_bulkSelection = false;
        m_bulkLayout = false;
    }
}

void Grid::endBulk()
{
    if (--m_bulkDepth != 0)
        return;
    if (m_bulkDirty) {
        m_bulkDirty = false;
        beginResetModel();
        endResetModel();
    }
    if (m_bulkLayout) {
        m_bulkLayout = false;
        Q_EMIT layoutSettingsChanged();
    }
    if (m_bulkSelection) {
        m_bulkSelection = false;
        Q_EMIT selectionChanged();
    }
}

void Grid::selectionTouched()
{
    m_selCacheValid = false;
    if (m_bulkDepth > 0)
        m_bulkSelection = true;
    else
        Q_EMIT selectionChanged();
}

Grid::UpdateGuard::UpdateGuard(Grid& grid)
    : m_grid(grid)
{
    m_grid.beginBulk();
}

Grid::UpdateGuard::~UpdateGuard()
{
    m_grid.endBulk();
}

void Grid::changed(int row, int col)
{
    if (m_bulkDepth > 0) {
        m_bulkDirty = true;
        return;
    }
    if (row < m_fixedRows) {
        Q_EMIT headerDataChanged(Qt::Horizontal, col, col);
        return;
    }
    const QModelIndex i = index(row - m_fixedRows, col);
    Q_EMIT dataChanged(i, i);
}

void Grid::structureChanged()
{
    m_selCacheValid = false;
    if (m_bulkDepth > 0) {
        m_bulkDirty = true;
        return;
    }
    beginResetModel();
    endResetModel();
}

// ---- size ----------------------------------------------------------------------------------

void Grid::setRows(int rows)
{
    rows = std::max(rows, 0);
    const int old = Rows();
    if (rows == old)
        return;
    dropSortKeys();
    const bool notify = m_bulkDepth == 0;
    const int viewOld = std::max(old - m_fixedRows, 0);
    const int viewNew = std::max(rows - m_fixedRows, 0);
    bool droppedSelected = false;
    if (rows > old) {
        if (!m_newRowsRefused.isEmpty())
            throw std::runtime_error(m_newRowsRefused.toStdString());
        if (recordingUndo())
            m_undo->m_entries.push_back({UndoRecord::Entry::Grown, old, {}, {}});
        contentChanged();
        if (notify && viewNew > viewOld)
            beginInsertRows({}, viewOld, viewNew - 1);
        m_rows.resize(static_cast<size_t>(rows));
        if (notify && viewNew > viewOld)
            endInsertRows();
    } else {
        tellTextsLeaving(rows, old - 1, -1);
        contentChanged();
        if (rows < m_rowChanges.fileRows)
            changesWhole();
        if (notify && viewNew < viewOld)
            beginRemoveRows({}, viewNew, viewOld - 1);
        for (int r = rows; r < old; ++r) {
            if (m_rows[static_cast<size_t>(r)].selSeq) {
                --m_selectedCount;
                droppedSelected = true;
            }
        }
        if (recordingUndo()) {
            // Made whole before a row moves into it: a failed allocation leaves the rows where they are.
            UndoRecord::Entry& entry = m_undo->m_entries.emplace_back(UndoRecord::Entry{UndoRecord::Entry::Removed, 0, {}, {}});
            entry.rows.reserve(static_cast<size_t>(old - rows));
            for (int r = rows; r < old; ++r)
                entry.rows.emplace_back(r, std::move(m_rows[static_cast<size_t>(r)]));
        }
        m_rows.resize(static_cast<size_t>(rows));
        if (notify && viewNew < viewOld)
            endRemoveRows();
        if (m_row >= rows)
            m_row = rows - 1;
        if (m_rowSel >= rows)
            m_rowSel = rows - 1;
    }
    m_selCacheValid = false;
    if (!notify)
        m_bulkDirty = true;
    if (rows < m_fixedRows || old < m_fixedRows)
        structureChanged();
    if (droppedSelected)
        selectionTouched();
}

void Grid::setCols(int cols)
{
    cols = std::max(cols, 0);
    if (cols == m_cols)
        return;
    std::vector<int> from(static_cast<size_t>(cols), -1);
    for (int c = 0; c < std::min(cols, m_cols); ++c)
        from[static_cast<size_t>(c)] = c;
    rearrangeCols(from);
}

void Grid::rearrangeCols(const std::vector<int>& from)
{
    recordOther();
    dropSortKeys();
    const int oldCols = m_cols;
    const int cols = static_cast<int>(from.size());
    std::vector<int> newIndexOf(static_cast<size_t>(oldCols), -1);
    for (int c = 0; c < cols; ++c) {
        if (from[static_cast<size_t>(c)] >= 0)
            newIndexOf[static_cast<size_t>(from[static_cast<size_t>(c)])] = c;
    }
    std::vector<ColData> colData(static_cast<size_t>(cols));
    for (int c = 0; c < cols; ++c) {
        if (from[static_cast<size_t>(c)] >= 0)
            colData[static_cast<size_t>(c)] = m_colData[static_cast<size_t>(from[static_cast<size_t>(c)])];
    }
    std::vector<tableline::CellSpan> cells;
    for (auto& row : m_rows) {
        if (!row.line.isEmpty()) {
            // Cells are copied as written from the old line into the new one.
            tableline::cellsOf(row.line, oldCols, cells);
            qsizetype total = std::max(cols - 1, 0);
            bool any = false;
            for (int src : from) {
                if (src >= 0) {
                    total += cells[static_cast<size_t>(src)].size;
                    any = any || cells[static_cast<size_t>(src)].size > 0;
                }
            }
            if (!any) {
                setLine(row, RowBytes());
            } else {
                RowBlock block(total);
                char* w = block.data();
                for (int c = 0; c < cols; ++c) {
                    if (c > 0)
                        *w++ = '\t';
                    const int src = from[static_cast<size_t>(c)];
                    if (src >= 0) {
                        const tableline::CellSpan& cell = cells[static_cast<size_t>(src)];
                        std::memcpy(w, cell.begin, static_cast<size_t>(cell.size));
                        w += cell.size;
                    }
                }
                setLine(row, block.take(total));
            }
        }
        if (row.side && !row.side->extras.empty()) {
            decltype(row.side->extras) remapped;
            for (auto& [from, extra] : row.side->extras) {
                const int to = (from >= 0 && from < oldCols) ? newIndexOf[static_cast<size_t>(from)] : -1;
                if (to >= 0)
                    remapped.emplace_back(to, std::move(extra));
            }
            row.side->extras = std::move(remapped);
            if (row.side->extras.empty() && row.side->unescaped.empty())
                row.side.reset();
        }
    }
    m_colData = std::move(colData);
    m_cols = cols;
    m_keyIndexValid = false;
    if (m_col >= cols)
        m_col = std::max(cols - 1, 0);
    contentChanged();
    changesWhole();
    tellTextsReplaced();
    structureChanged();
}

void Grid::setFixedRows(int n)
{
    if (n == m_fixedRows)
        return;
    recordOther();
    m_fixedRows = std::max(n, 0);
    structureChanged();
}

void Grid::setFixedCols(int n)
{
    n = std::max(n, 0);
    if (n == m_fixedCols)
        return;
    recordOther();
    m_fixedCols = n;
    layoutChanged();
}

void Grid::layoutChanged()
{
    if (m_bulkDepth > 0)
        m_bulkLayout = true;
    else
        Q_EMIT layoutSettingsChanged();
}

void Grid::Clear()
{
    recordOther();
    dropSortKeys();
    for (auto& row : m_rows) {
        row.line = RowBytes();
        row.side.reset();
    }
    contentChanged();
    changesWhole();
    m_hasChecks = false;
    tellTextsReplaced();
    structureChanged();
}

// ---- cells ---------------------------------------------------------------------------------

void Grid::checkRow(int row) const
{
    if (row < 0 || row >= Rows())
        throw std::out_of_range("grid row " + std::to_string(row) + " is outside the grid");
}

void Grid::checkCell(int row, int col) const
{
    if (row < 0 || row >= Rows() || col < 0 || col >= m_cols)
        throw std::out_of_range("grid cell (" + std::to_string(row) + ", " + std::to_string(col)
                                + ") is outside the grid");
}

void Grid::setLine(RowData& row, RowBytes line)
{
    row.line = std::move(line);
    if (row.side) {
        row.side->unescaped.clear();
        if (row.side->extras.empty())
            row.side.reset();
    }
}

RowBytes Grid::packRow(const std::vector<QByteArray>& cells)
{
    std::vector<QByteArrayView> texts(cells.begin(), cells.end());
    return tableline::lineOf(texts, static_cast<int>(cells.size()));
}

RowBytes Grid::packRow(const QStringList& cells, int cols)
{
    std::vector<QByteArray> bytes(static_cast<size_t>(std::min<qsizetype>(cols, cells.size())));
    for (size_t c = 0; c < bytes.size(); ++c)
        bytes[c] = cells[static_cast<qsizetype>(c)].toUtf8();
    std::vector<QByteArrayView> texts(bytes.begin(), bytes.end());
    return tableline::lineOf(texts, cols);
}

QByteArray Grid::cellBytes(int row, int col) const
{
    checkCell(row, col);
    return tableline::unescaped(tableline::cellOf(m_rows[static_cast<size_t>(row)].line, col));
}

QByteArrayView Grid::cellView(int row, int col) const
{
    checkCell(row, col);
    const RowData& data = m_rows[static_cast<size_t>(row)];
    const tableline::CellSpan span = tableline::cellOf(data.line, col);
    if (!span.escaped)
        return span.written();
    // The text differs from what the line holds: read once, kept by the row until its line changes.
    auto& side = const_cast<RowData&>(data).side;
    if (!side)
        side = std::make_unique<RowSide>();
    for (const auto& [c, text] : side->unescaped) {
        if (c == col)
            return text;
    }
    side->unescaped.emplace_back(col, tableline::unescaped(span));
    return side->unescaped.back().second;
}

void Grid::setRowCells(int row, const std::vector<QByteArrayView>& cells)
{
    checkRow(row);
    setPackedRow(row, tableline::lineOf(cells, m_cols));
}

void Grid::setPackedRow(int row, const RowBytes& packed)
{
    checkRow(row);
    dropSortKeys();
    tellTextsLeaving(row, row, -1);
    rowReplacing(row);
    recordLine(row);
    setLine(m_rows[static_cast<size_t>(row)], packed);
    contentChanged();
    tellTextsWritten(row, row, -1);
    if (m_bulkDepth > 0) {
        m_bulkDirty = true;
    } else if (row < m_fixedRows) {
        Q_EMIT headerDataChanged(Qt::Horizontal, 0, std::max(m_cols - 1, 0));
    } else if (m_cols > 0) {
        Q_EMIT dataChanged(index(row - m_fixedRows, 0), index(row - m_fixedRows, m_cols - 1));
    }
}

QString Grid::TextMatrix(int row, int col) const
{
    checkCell(row, col);
    const tableline::CellSpan span = tableline::cellOf(m_rows[static_cast<size_t>(row)].line, col);
    if (!span.escaped)
        return QString::fromUtf8(span.begin, span.size);
    return QString::fromUtf8(tableline::unescaped(span));
}

void Grid::setCellBytes(int row, int col, const QByteArray& bytes)
{
    RowData& data = m_rows[static_cast<size_t>(row)];
    if (data.line.isEmpty() && bytes.isEmpty())
        return;
    dropSortKeys(col);
    setLine(data, tableline::withCell(data.line, m_cols, col, bytes));
    // The row has a new line, so the kept keys of its other cells that read their text from the
    // old one (which may now be gone) read it from the new one: the same bytes, elsewhere.
    for (auto& kept : m_sortKeys) {
        if (kept->entries.size() != m_rows.size())
            continue;
        grd::SortEntry& e = kept->entries[m_sortWork->slots[static_cast<size_t>(row)]];
        if (e.textForm == grd::TextAscii || e.textForm == grd::TextAsciiFolded)
            e.text = tableline::cellOf(data.line, kept->col).begin;
    }
}

void Grid::setTextMatrix(int row, int col, const QString& text)
{
    checkCell(row, col);
    tellTextsLeaving(row, row, col);
    rowReplacing(row);
    recordLine(row);
    setCellBytes(row, col, text.toUtf8());
    contentChanged();
    tellTextsWritten(row, row, col);
    changed(row, col);
}

QString Grid::text(int row, QStringView key) const
{
    return TextMatrix(row, colIndexOf(key));
}

void Grid::setText(int row, QStringView key, const QString& value)
{
    setTextMatrix(row, colIndexOf(key), value);
}

QStringList Grid::rowTexts(int row) const
{
    checkRow(row);
    std::vector<tableline::CellSpan> cells;
    tableline::cellsOf(m_rows[static_cast<size_t>(row)].line, m_cols, cells);
    QStringList out;
    out.reserve(m_cols);
    for (const tableline::CellSpan& cell : cells)
        out.append(cell.escaped ? QString::fromUtf8(tableline::unescaped(cell)) : QString::fromUtf8(cell.begin, cell.size));
    return out;
}

// ---- columns -------------------------------------------------------------------------------

QString Grid::ColKey(int col) const
{
    if (col < 0 || col >= m_cols)
        return {};
    return m_colData[static_cast<size_t>(col)].key;
}

void Grid::setColKey(int col, const QString& key)
{
    if (col < 0 || col >= m_cols)
        throw std::out_of_range("column " + std::to_string(col) + " is outside the grid");
    if (m_colData[static_cast<size_t>(col)].key == key)
        return;
    recordOther();
    m_colData[static_cast<size_t>(col)].key = key;
    m_keyIndexValid = false;
}

void Grid::rebuildKeyIndex() const
{
    m_keyIndex.clear();
    // The first column with a key wins, as a search from the left would find it.
    for (int c = m_cols - 1; c >= 0; --c) {
        const QString& key = m_colData[static_cast<size_t>(c)].key;
        if (!key.isEmpty())
            m_keyIndex.insert(key, c);
    }
    m_keyIndexValid = true;
}

int Grid::ColIndex(QStringView key) const
{
    if (!m_keyIndexValid)
        rebuildKeyIndex();
    // The key's own characters, not a copy: look-ups run for every row of a long folder.
    return m_keyIndex.value(QString::fromRawData(key.data(), key.size()), -1);
}

int Grid::colIndexOf(QStringView key) const
{
    const int col = ColIndex(key);
    if (col < 0)
        throw std::out_of_range("no column with the key \"" + key.toString().toStdString() + "\"");
    return col;
}

void Grid::setColKeysFromRow0()
{
    for (int c = 0; c < m_cols; ++c)
        m_colData[static_cast<size_t>(c)].key = Rows() > 0 ? TextMatrix(0, c) : QString();
    m_keyIndexValid = false;
}

Twips Grid::ColWidth(int col) const
{
    return (col >= 0 && col < m_cols) ? m_colData[static_cast<size_t>(col)].width : Twips(0);
}

void Grid::setColWidth(int col, Twips width)
{
    if (col < 0 || col >= m_cols)
        throw std::out_of_range("column " + std::to_string(col) + " is outside the grid");
    Twips& current = m_colData[static_cast<size_t>(col)].width;
    if (current == std::max(width, Twips(0)))
        return;
    recordOther();
    current = std::max(width, Twips(0));
    layoutChanged();
}

ColAlign Grid::ColAlignment(int col) const
{
    return (col >= 0 && col < m_cols) ? m_colData[static_cast<size_t>(col)].align : ColAlign::General;
}

void Grid::setColAlignment(int col, ColAlign align)
{
    if (col < 0 || col >= m_cols)
        throw std::out_of_range("column " + std::to_string(col) + " is outside the grid");
    ColAlign& current = m_colData[static_cast<size_t>(col)].align;
    if (current == align)
        return;
    recordOther();
    current = align;
    if (m_bulkDepth > 0) {
        m_bulkDirty = true;
    } else if (rowCount() > 0) {
        Q_EMIT dataChanged(index(0, col), index(rowCount() - 1, col), {Qt::TextAlignmentRole});
    }
}

ColDataType Grid::ColDataTypeOf(int col) const
{
    return (col >= 0 && col < m_cols) ? m_colData[static_cast<size_t>(col)].type : ColDataType::Text;
}

void Grid::setColDataType(int col, ColDataType type)
{
    if (col < 0 || col >= m_cols)
        throw std::out_of_range("column " + std::to_string(col) + " is outside the grid");
    if (m_colData[static_cast<size_t>(col)].type == type)
        return;
    recordOther();
    dropSortKeys(col);   // the keys were read by the old type
    m_colData[static_cast<size_t>(col)].type = type;
}

Twips Grid::RowHeight(int row) const
{
    return (row >= 0 && row < Rows()) ? m_rows[static_cast<size_t>(row)].height : kDefaultRowHeight;
}

void Grid::setRowHeight(int row, Twips height)
{
    checkRow(row);
    Twips& current = m_rows[static_cast<size_t>(row)].height;
    if (current == height)
        return;
    recordOther();
    current = height;
    layoutChanged();
}

// ---- rows ----------------------------------------------------------------------------------

void Grid::refuseNewRows(const QString& why)
{
    m_newRowsRefused = why;
}

void Grid::AddItem(const QStringList& cells, int before)
{
    AddItems({cells}, before);
}

void Grid::AddItems(const std::vector<QStringList>& rows, int before)
{
    std::vector<RowData> made(rows.size());
    for (size_t i = 0; i < rows.size(); ++i)
        made[i].line = packRow(rows[i], m_cols);
    insertRows(std::move(made), before);
}

void Grid::AddRowCells(const std::vector<std::vector<QByteArrayView>>& rows, int before)
{
    std::vector<RowData> made(rows.size());
    for (size_t i = 0; i < rows.size(); ++i)
        made[i].line = tableline::lineOf(rows[i], m_cols);
    insertRows(std::move(made), before);
}

void Grid::insertRows(std::vector<RowData> made, int before)
{
    if (made.empty())
        return;
    if (!m_newRowsRefused.isEmpty())
        throw std::runtime_error(m_newRowsRefused.toStdString());
    const int count = static_cast<int>(made.size());
    const int at = (before < 0 || before > Rows()) ? Rows() : before;
    if (at == Rows()) {
        if (recordingUndo())
            m_undo->m_entries.push_back({UndoRecord::Entry::Grown, at, {}, {}});
    } else {
        recordOther();
    }
    const int viewAt = at - m_fixedRows;
    const bool notify = m_bulkDepth == 0 && viewAt >= 0;
    if (notify)
        beginInsertRows({}, viewAt, viewAt + count - 1);
    dropSortKeys();
    m_rows.insert(static_cast<size_t>(at), std::move(made));
    m_selCacheValid = false;
    contentChanged();
    if (at < m_rowChanges.fileRows)
        changesWhole();
    tellTextsWritten(at, at + count - 1, -1);
    if (notify)
        endInsertRows();
    else
        structureChanged();
}

void Grid::RemoveItem(int row)
{
    checkRow(row);
    recordOther();
    const int viewRow = row - m_fixedRows;
    const bool notify = m_bulkDepth == 0 && viewRow >= 0;
    tellTextsLeaving(row, row, -1);
    if (notify)
        beginRemoveRows({}, viewRow, viewRow);
    const bool wasSelected = m_rows[static_cast<size_t>(row)].selSeq != 0;
    if (wasSelected)
        --m_selectedCount;
    dropSortKeys();
    rowsRemoving({row});
    m_rows.eraseSorted({row}, [](int, RowData&&) {});
    m_selCacheValid = false;
    contentChanged();
    if (m_row >= Rows())
        m_row = Rows() - 1;
    if (m_rowSel >= Rows())
        m_rowSel = Rows() - 1;
    if (notify)
        endRemoveRows();
    else
        structureChanged();
    if (wasSelected)
        selectionTouched();
}

void Grid::removeRows(const std::vector<int>& rows)
{
    if (rows.empty())
        return;
    // The rows that go, top down, each once; the followers hear of each in the order asked.
    std::vector<int> going;
    going.reserve(rows.size());
    for (int r : rows) {
        if (r >= 0 && r < Rows())
            going.push_back(r);
    }
    std::sort(going.begin(), going.end());
    going.erase(std::unique(going.begin(), going.end()), going.end());
    if (going.empty())
        return;
    std::vector<char> told(going.size(), 0);
    for (int r : rows) {
        const auto at = std::lower_bound(going.begin(), going.end(), r);
        if (at != going.end() && *at == r && !told[static_cast<size_t>(at - going.begin())]) {
            told[static_cast<size_t>(at - going.begin())] = 1;
            tellTextsLeaving(r, r, -1);
        }
    }
    rowsRemoving(going);
    // Only the chunks of the rows that go close up: a few rows leaving a large grid cost those rows.
    bool droppedSelected = false;
    UndoRecord::Entry* undone = nullptr;
    if (recordingUndo()) {
        undone = &m_undo->m_entries.emplace_back(UndoRecord::Entry{UndoRecord::Entry::Removed, 0, {}, {}});
        undone->rows.reserve(going.size());
    }
    m_rows.eraseSorted(going, [&](int r, RowData&& row) {
        if (row.selSeq) {
            --m_selectedCount;
            droppedSelected = true;
        }
        if (undone)
            undone->rows.emplace_back(r, std::move(row));
    });
    contentChanged();
    dropSortKeys();
    if (m_row >= Rows())
        m_row = Rows() - 1;
    if (m_rowSel >= Rows())
        m_rowSel = Rows() - 1;
    structureChanged();
    if (droppedSelected)
        selectionTouched();
}

void Grid::moveRow(int from, int to)
{
    checkRow(from);
    to = std::clamp(to, 0, Rows() - 1);
    if (from == to)
        return;
    recordOther();
    dropSortKeys();
    std::vector<RowData> moved(1);
    m_rows.eraseSorted({from}, [&](int, RowData&& row) { moved.front() = std::move(row); });
    m_rows.insert(static_cast<size_t>(to), std::move(moved));
    contentChanged();
    changesWhole();
    structureChanged();
}

void Grid::moveCol(int from, int to)
{
    if (from < 0 || from >= m_cols)
        throw std::out_of_range("column " + std::to_string(from) + " is outside the grid");
    to = std::clamp(to, 0, m_cols - 1);
    if (from == to)
        return;
    std::vector<int> order(static_cast<size_t>(m_cols));
    std::iota(order.begin(), order.end(), 0);
    order.erase(order.begin() + from);
    order.insert(order.begin() + to, from);
    rearrangeCols(order);
}

void Grid::insertCols(int before, int count)
{
    if (count <= 0)
        return;
    before = std::clamp(before, 0, m_cols);
    std::vector<int> order(static_cast<size_t>(m_cols));
    std::iota(order.begin(), order.end(), 0);
    order.insert(order.begin() + before, static_cast<size_t>(count), -1);
    rearrangeCols(order);
}

void Grid::removeCol(int col)
{
    if (col < 0 || col >= m_cols)
        throw std::out_of_range("column " + std::to_string(col) + " is outside the grid");
    std::vector<int> order(static_cast<size_t>(m_cols));
    std::iota(order.begin(), order.end(), 0);
    order.erase(order.begin() + col);
    rearrangeCols(order);
}

// ---- search --------------------------------------------------------------------------------

int Grid::FindRow(const QString& text, int fromRow, int col, bool caseSensitive, bool wholeCell) const
{
    if (col < 0 || col >= m_cols)
        return -1;
    const QByteArray needle = text.toUtf8();
    const bool needleAscii = grd::isAsciiOnly(needle);
    std::vector<char> unescaped;
    for (int r = std::max(fromRow, 0); r < Rows(); ++r) {
        const QByteArrayView cell = grd::cellText(m_rows[static_cast<size_t>(r)].line, col, unescaped);
        if (caseSensitive) {
            if (wholeCell ? cell == QByteArrayView(needle) : cell.startsWith(needle))
                return r;
            continue;
        }
        if (needleAscii && grd::isAsciiOnly(cell)) {
            if (wholeCell) {
                if (grd::asciiEqualIgnoringCase(cell, needle))
                    return r;
            } else if (cell.size() >= needle.size() && grd::asciiEqualIgnoringCase(cell.first(needle.size()), needle)) {
                return r;
            }
            continue;
        }
        const QString value = QString::fromUtf8(cell);
        if (wholeCell ? value.compare(text, Qt::CaseInsensitive) == 0
                      : value.startsWith(text, Qt::CaseInsensitive))
            return r;
    }
    return -1;
}

// ---- selection -----------------------------------------------------------------------------

void Grid::setRow(int row)
{
    m_row = row;
    m_rowSel = row;
}

void Grid::setCol(int col)
{
    m_col = col;
}

void Grid::setRowSel(int row)
{
    m_rowSel = row;
    std::vector<int> rows;
    if (m_row >= 0 && row >= 0) {
        const int lo = std::min(m_row, row), hi = std::min(std::max(m_row, row), Rows() - 1);
        for (int r = lo; r <= hi; ++r)
            rows.push_back(r);
    }
    setSelectedRows(rows);
}

bool Grid::IsSelected(int row) const
{
    return row >= 0 && row < Rows() && m_rows[static_cast<size_t>(row)].selSeq != 0;
}

bool Grid::markSelected(int row, bool selected)
{
    auto& seq = m_rows[static_cast<size_t>(row)].selSeq;
    if (selected == (seq != 0))
        return false;
    recordOther();
    if (selected) {
        seq = ++m_selSeq;
        ++m_selectedCount;
    } else {
        seq = 0;
        --m_selectedCount;
    }
    return true;
}

void Grid::setIsSelected(int row, bool selected)
{
    if (row < 0 || row >= Rows())
        throw std::out_of_range("row " + std::to_string(row) + " is outside the grid");
    if (markSelected(row, selected))
        selectionTouched();
}

void Grid::setSelectedRows(const std::vector<int>& rows)
{
    for (int r : rows) {
        if (r < 0 || r >= Rows())
            throw std::out_of_range("row " + std::to_string(r) + " is outside the grid");
    }
    bool touched = false;
    if (m_selectedCount > 0) {
        recordOther();
        if (m_selCacheValid) {
            for (int r : m_selCache)
                m_rows[static_cast<size_t>(r)].selSeq = 0;
            touched = true;
        } else {
            for (auto& row : m_rows) {
                if (row.selSeq) {
                    row.selSeq = 0;
                    touched = true;
                }
            }
        }
        m_selectedCount = 0;
        m_selCacheValid = false;
    }
    for (int r : rows)
        touched = markSelected(r, true) || touched;
    // The rows are known: the top-down list needs no walk over every row of a large grid.
    m_selCache = rows;
    std::sort(m_selCache.begin(), m_selCache.end());
    m_selCache.erase(std::unique(m_selCache.begin(), m_selCache.end()), m_selCache.end());
    m_selCacheValid = true;
    if (!touched)
        return;
    if (m_bulkDepth > 0)
        m_bulkSelection = true;
    else
        Q_EMIT selectionChanged();
}

std::vector<int> Grid::selectedRowsTopDown() const
{
    if (!m_selCacheValid) {
        m_selCache.clear();
        if (m_selectedCount > 0) {
            m_selCache.reserve(static_cast<size_t>(m_selectedCount));
            for (int r = 0; r < Rows(); ++r) {
                if (m_rows[static_cast<size_t>(r)].selSeq)
                    m_selCache.push_back(r);
            }
        }
        m_selCacheValid = true;
    }
    return m_selCache;
}

int Grid::SelectedRow(int index) const
{
    // Callers walk the selection with an index; the cached list keeps that linear overall.
    if (!m_selCacheValid)
        selectedRowsTopDown();
    if (index < 0 || index >= static_cast<int>(m_selCache.size()))
        throw std::out_of_range("selected row " + std::to_string(index) + " does not exist");
    return m_selCache[static_cast<size_t>(index)];
}

std::vector<int> Grid::selectionOrder() const
{
    // Each row's place in the selection read once, so that no comparison looks a row up.
    std::vector<std::pair<std::uint32_t, int>> bySeq;
    for (int r : selectedRowsTopDown())
        bySeq.emplace_back(m_rows[static_cast<size_t>(r)].selSeq, r);
    std::stable_sort(bySeq.begin(), bySeq.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    std::vector<int> rows;
    rows.reserve(bySeq.size());
    for (const auto& entry : bySeq)
        rows.push_back(entry.second);
    return rows;
}

void Grid::clearSelection()
{
    if (m_selectedCount == 0)
        return;
    recordOther();
    for (auto& row : m_rows)
        row.selSeq = 0;
    m_selectedCount = 0;
    selectionTouched();
}

// ---- display state and check boxes ---------------------------------------------------------

const Grid::CellExtra* Grid::extraAt(int row, int col) const
{
    if (row < 0 || row >= Rows())
        return nullptr;
    const auto& side = m_rows[static_cast<size_t>(row)].side;
    if (!side)
        return nullptr;
    for (const auto& [c, extra] : side->extras) {
        if (c == col)
            return &extra;
    }
    return nullptr;
}

Grid::CellExtra& Grid::extraFor(int row, int col)
{
    checkCell(row, col);
    auto& side = m_rows[static_cast<size_t>(row)].side;
    if (!side)
        side = std::make_unique<RowSide>();
    for (auto& [c, extra] : side->extras) {
        if (c == col)
            return extra;
    }
    return side->extras.emplace_back(col, CellExtra()).second;
}

QColor Grid::CellForeColor(int row, int col) const
{
    const CellExtra* e = extraAt(row, col);
    return e ? e->fore : QColor();
}

void Grid::setCellForeColor(int row, int col, const QColor& color)
{
    checkCell(row, col);
    recordOther();
    extraFor(row, col).fore = color;
    changed(row, col);
}

QColor Grid::CellBackColor(int row, int col) const
{
    const CellExtra* e = extraAt(row, col);
    return e ? e->back : QColor();
}

void Grid::setCellBackColor(int row, int col, const QColor& color)
{
    // A colour the cell has already is no change: clearing a column's colours (the refresh clears
    // every changed-bid mark) then makes no record of display state for each row that had none.
    checkCell(row, col);
    if (CellBackColor(row, col) == color)
        return;
    recordOther();
    extraFor(row, col).back = color;
    changed(row, col);
}

bool Grid::CellFontBold(int row, int col) const
{
    const CellExtra* e = extraAt(row, col);
    return e && e->bold;
}

void Grid::setCellFontBold(int row, int col, bool bold)
{
    checkCell(row, col);
    recordOther();
    extraFor(row, col).bold = bold;
    changed(row, col);
}

QPixmap Grid::CellPicture(int row, int col) const
{
    const CellExtra* e = extraAt(row, col);
    return e ? e->picture : QPixmap();
}

void Grid::setCellPicture(int row, int col, const QPixmap& picture)
{
    checkCell(row, col);
    recordOther();
    extraFor(row, col).picture = picture;
    changed(row, col);
}

void Grid::clearRowDecoration(int row)
{
    checkRow(row);
    auto& side = m_rows[static_cast<size_t>(row)].side;
    if (!side)
        return;
    if (!side->extras.empty())
        recordOther();
    for (auto it = side->extras.begin(); it != side->extras.end();) {
        if (it->second.check == CellCheck::None) {
            it = side->extras.erase(it);
        } else {
            it->second.fore = QColor();
            it->second.back = QColor();
            it->second.picture = QPixmap();
            it->second.bold = false;
            ++it;
        }
    }
    structureChanged();
}

CellCheck Grid::CellChecked(int row, int col) const
{
    const CellExtra* e = extraAt(row, col);
    return e ? e->check : CellCheck::None;
}

void Grid::setCellChecked(int row, int col, CellCheck state)
{
    recordOther();
    extraFor(row, col).check = state;
    contentChanged();
    // The file says where its check boxes are by row: a row list cannot move them.
    changesWhole();
    m_hasChecks = true;
    changed(row, col);
}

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

// ---- model ---------------------------------------------------------------------------------

int Grid::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : std::max(Rows() - m_fixedRows, 0);
}

int Grid::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : m_cols;
}

QVariant Grid::data(const QModelIndex& index, int role) const
{
    if (!index.isValid())
        return {};
    const int row = index.row() + m_fixedRows;
    const int col = index.column();
    if (row >= Rows() || col >= m_cols)
        return {};
    const CellExtra* e = extraAt(row, col);
    switch (role) {
    case Qt::DisplayRole:
    case Qt::EditRole:
        return TextMatrix(row, col);
    case Qt::ForegroundRole:
        return (e && e->fore.isValid()) ? QVariant(e->fore) : QVariant();
    case Qt::BackgroundRole:
        return (e && e->back.isValid()) ? QVariant(e->back) : QVariant();
    case Qt::DecorationRole:
        return (e && !e->picture.isNull()) ? QVariant(e->picture) : QVariant();
    case Qt::FontRole:
        if (e && e->bold) {
            QFont font;
            font.setBold(true);
            return font;
        }
        return {};
    case Qt::CheckStateRole:
        if (!e || e->check == CellCheck::None)
            return {};
        return e->check == CellCheck::Checked ? Qt::Checked : Qt::Unchecked;
    case Qt::TextAlignmentRole: {
        const int code = static_cast<int>(m_colData[static_cast<size_t>(col)].align);
        if (code >= 0 && code <= 2)
            return int(Qt::AlignLeft | Qt::AlignVCenter);
        if (code >= 3 && code <= 5)
            return int(Qt::AlignCenter);
        if (code >= 6 && code <= 8)
            return int(Qt::AlignRight | Qt::AlignVCenter);
        return {};
    }
    default:
        return {};
    }
}

bool Grid::setData(const QModelIndex& index, const QVariant& value, int role)
{
    if (!index.isValid())
        return false;
    const int row = index.row() + m_fixedRows;
    if (role == Qt::EditRole) {
        setTextMatrix(row, index.column(), value.toString());
        return true;
    }
    if (role == Qt::CheckStateRole) {
        setCellChecked(row, index.column(),
                       value.toInt() == Qt::Checked ? CellCheck::Checked : CellCheck::Unchecked);
        return true;
    }
    return false;
}

QVariant Grid::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || m_fixedRows <= 0 || Rows() <= 0 || section < 0 || section >= m_cols)
        return {};
    switch (role) {
    case Qt::DisplayRole:
        // A column that shows a picture in its key row shows the picture alone: its key beside it
        // would take the narrow column's room and push the picture out of view.
        return CellPicture(0, section).isNull() ? TextMatrix(0, section) : QString();
    case Qt::DecorationRole: {
        // A key-row picture stands for a column that exists for its pictures.
        const QPixmap picture = CellPicture(0, section);
        return picture.isNull() ? QVariant() : QVariant(picture);
    }
    case Qt::ForegroundRole: {
        const QColor fore = CellForeColor(0, section);
        return fore.isValid() ? QVariant(fore) : QVariant();
    }
    default:
        return {};
    }
}

Qt::ItemFlags Grid::flags(const QModelIndex& index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    if (m_editable)
        f |= Qt::ItemIsEditable;
    if (CellChecked(index.row() + m_fixedRows, index.column()) != CellCheck::None)
        f |= Qt::ItemIsUserCheckable;
    return f;
}

} // namespace bm
