// The grid's cells and their storage: each row kept as its table-file line, the change notices the
// views and followers hear, the undo records a transaction keeps, and the cells read and written.
#include "platform/grid.h"

#include "platform/gridsort.h"
#include "platform/tableline.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>

namespace bm {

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

void Grid::tellCellsWritten(int row, const std::vector<int>& cols) const
{
    for (GridTextFollower* follower : m_textFollowers)
        follower->cellsWritten(row, cols);
}

void Grid::tellCellsLeaving(int row, const std::vector<int>& cols) const
{
    for (GridTextFollower* follower : m_textFollowers)
        follower->cellsLeaving(row, cols);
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
        m_bulkShape = shape();
        if (m_refillsKeepViews && m_fixedRows > 0 && Rows() > 0) {
            m_bulkKeyRow = packedRow(0).view().toByteArray();
            m_bulkKeyRowExtras = hasCellExtras(0);
        }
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
        if (m_refillsKeepViews && m_bulkShape == shape()) {
            // The keys are told only when their row changed: its line, or any picture or colour in it.
            // A grid without rows has no key row (the same shape: it had none when the guard began).
            if (m_fixedRows > 0 && m_cols > 0 && Rows() > 0
                && (m_bulkKeyRowExtras || hasCellExtras(0) || packedRow(0).view() != QByteArrayView(m_bulkKeyRow)))
                Q_EMIT headerDataChanged(Qt::Horizontal, 0, m_cols - 1);
            if (rowCount() > 0 && m_cols > 0)
                Q_EMIT dataChanged(index(0, 0), index(rowCount() - 1, m_cols - 1));
        } else {
            beginResetModel();
            endResetModel();
        }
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
    return tableline::unescaped(tableline::cellOf(m_rows[static_cast<size_t>(row)].line, m_cols, col));
}

QByteArrayView Grid::cellView(int row, int col) const
{
    checkCell(row, col);
    const RowData& data = m_rows[static_cast<size_t>(row)];
    const tableline::CellSpan span = tableline::cellOf(data.line, m_cols, col);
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
    const tableline::CellSpan span = tableline::cellOf(m_rows[static_cast<size_t>(row)].line, m_cols, col);
    if (!span.escaped)
        return QString::fromUtf8(span.begin, span.size);
    return QString::fromUtf8(tableline::unescaped(span));
}

void Grid::setCellBytes(int row, int col, const QByteArray& bytes)
{
    RowData& data = m_rows[static_cast<size_t>(row)];
    if (data.line.isEmpty() && bytes.isEmpty())
        return;
    // The old line stays until the kept keys have left it: the written cell's key may read its text
    // there, and is compared with the new one.
    const RowBytes old = data.line;
    setLine(data, tableline::withCell(data.line, m_cols, col, bytes));
    sortKeysFollowCell(row, col);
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

void Grid::setRowTexts(int row, std::vector<std::pair<int, QByteArray>> cells)
{
    for (const auto& cell : cells)
        checkCell(row, cell.first);
    if (cells.empty())
        return;
    std::sort(cells.begin(), cells.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    if (std::adjacent_find(cells.begin(), cells.end(), [](const auto& a, const auto& b) { return a.first == b.first; })
        != cells.end())
        throw std::logic_error("a cell is written twice in one change of its row");
    std::vector<int> cols;
    std::vector<QByteArrayView> texts;
    cols.reserve(cells.size());
    texts.reserve(cells.size());
    for (const auto& [col, bytes] : cells) {
        cols.push_back(col);
        texts.push_back(bytes);
    }
    tellCellsLeaving(row, cols);
    rowReplacing(row);
    recordLine(row);
    RowData& data = m_rows[static_cast<size_t>(row)];
    // The old line stays until the kept keys have left it (as for one cell).
    const RowBytes old = data.line;
    std::vector<tableline::CellSpan> spans;
    if (tableline::findCells(old, m_cols, cols, spans)) {
        setLine(data, tableline::withCells(old, spans, texts));
    } else if (old.isEmpty()) {
        // A line the grid keeps empty (a row of empty cells): made whole in one go, as writing its
        // cells one by one would leave it, without a line made anew for each cell (a record put into
        // a fresh row of an invoice writes some seventy).
        std::vector<QByteArrayView> line(static_cast<size_t>(m_cols));
        for (size_t k = 0; k < cols.size(); ++k)
            line[static_cast<size_t>(cols[k])] = texts[k];
        setLine(data, tableline::lineOf(line, m_cols));
    } else {
        // A line that is not one of this grid's cells (findCells refused it): cell by cell.
        RowBytes line = old;
        for (size_t k = 0; k < cols.size(); ++k)
            line = tableline::withCell(line, m_cols, cols[k], texts[k]);
        setLine(data, std::move(line));
    }
    for (int col : cols)
        sortKeysFollowCell(row, col);
    contentChanged();
    tellCellsWritten(row, cols);
    if (m_bulkDepth > 0) {
        m_bulkDirty = true;
    } else if (row < m_fixedRows) {
        Q_EMIT headerDataChanged(Qt::Horizontal, cols.front(), cols.back());
    } else {
        Q_EMIT dataChanged(index(row - m_fixedRows, cols.front()), index(row - m_fixedRows, cols.back()));
    }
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

} // namespace bm
