// The grid's shape: its size, its columns' keys, widths, alignments and data types, and rows and
// columns added, removed and moved.
#include "platform/grid.h"

#include "platform/gridsort.h"
#include "platform/tableline.h"

#include <algorithm>
#include <cstring>
#include <numeric>
#include <stdexcept>

namespace bm {

// ---- size ----------------------------------------------------------------------------------

void Grid::setRows(int rows)
{
    // A negative count is taken as 0, and an unchanged count returns before anything is dropped or
    // signalled.
    rows = std::max(rows, 0);
    const int old = Rows();
    if (rows == old)
        return;
    dropSortKeys();
    const bool notify = m_bulkDepth == 0;
    // The model's rows leave out the fixed ones. With one fixed row, growing from 1 to 4 rows
    // takes the view from 0 to 3 and announces view rows 0 to 2.
    const int viewOld = std::max(old - m_fixedRows, 0);
    const int viewNew = std::max(rows - m_fixedRows, 0);
    bool droppedSelected = false;
    if (rows > old) {
        // Thrown before the undo entry and the row change, so a refused growth adds no rows.
        if (!m_newRowsRefused.isEmpty())
            throw std::runtime_error(m_newRowsRefused.toStdString());
        // Growth at the end is described by the old row count alone; no row has to be kept for it.
        if (recordingUndo())
            m_undo->m_entries.push_back({UndoRecord::Entry::Grown, old, {}, {}});
        contentChanged();
        if (notify && viewNew > viewOld)
            beginInsertRows({}, viewOld, viewNew - 1);
        m_rows.resize(static_cast<size_t>(rows));
        if (notify && viewNew > viewOld)
            endInsertRows();
    } else {
        // Told while the rows are still in place, so their texts can still be read.
        tellTextsLeaving(rows, old - 1, -1);
        contentChanged();
        if (rows < m_rowChanges.fileRows)
            changesWhole();
        if (notify && viewNew < viewOld)
            beginRemoveRows({}, viewNew, viewOld - 1);
        // The leaving rows' marks are counted off here, because the undo step below moves the rows
        // away and the resize destroys what is left.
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
        // With no rows left, both the current row and the range's other end become -1.
        if (m_row >= rows)
            m_row = rows - 1;
        if (m_rowSel >= rows)
            m_rowSel = rows - 1;
    }
    m_selCacheValid = false;
    if (!notify)
        m_bulkDirty = true;
    // The insert and remove signals cover only the rows below the fixed ones. When the old or the
    // new count is smaller than m_fixedRows, the fixed part itself changed size, which needs the
    // wider notice.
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
    // Each new column's old index, with -1 for a new empty one: going from 3 columns to 5 gives
    // {0, 1, 2, -1, -1}, going to 2 gives {0, 1}.
    std::vector<int> from(static_cast<size_t>(cols), -1);
    for (int c = 0; c < std::min(cols, m_cols); ++c)
        from[static_cast<size_t>(c)] = c;
    rearrangeCols(from);
}

// The one place where columns change position or number; setCols, moveCol, insertCols and
// removeCol only build the list. `from` names the old column for each new one, -1 makes an empty
// column, and an old column not listed is dropped with its cells.
void Grid::rearrangeCols(const std::vector<int>& from)
{
    recordOther();
    dropSortKeys();
    const int oldCols = m_cols;
    const int cols = static_cast<int>(from.size());
    // The same mapping the other way round, for the extras, which are held by old column. With
    // three old columns and from {0, 2, -1} it is {0, -1, 1}.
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
            // The exact size of the new line: a tab between columns plus the kept cells' written
            // bytes. Cells "ab", "" and "c" under {0, 2, -1} need 2 + 2 + 1 = 5 bytes, "ab", tab,
            // "c", tab. The writing below must fill exactly this many.
            qsizetype total = std::max(cols - 1, 0);
            bool any = false;
            for (int src : from) {
                if (src >= 0) {
                    total += cells[static_cast<size_t>(src)].size;
                    any = any || cells[static_cast<size_t>(src)].size > 0;
                }
            }
            // A row whose kept cells are all empty is stored as an empty line, not as a string of
            // tabs; such lines are skipped above.
            if (!any) {
                setLine(row, RowBytes());
            } else {
                RowBlock block(total);
                char* w = block.data();
                for (int c = 0; c < cols; ++c) {
                    if (c > 0)
                        *w++ = '\t';
                    // A new column writes nothing, so only its tabs mark its place.
                    const int src = from[static_cast<size_t>(c)];
                    if (src >= 0) {
                        const tableline::CellSpan& cell = cells[static_cast<size_t>(src)];
                        std::memcpy(w, cell.begin, static_cast<size_t>(cell.size));
                        w += cell.size;
                    }
                }
                // The old line is replaced only now, because the spans in `cells` point into its
                // bytes during the copying.
                setLine(row, block.take(total));
            }
        }
        if (row.side && !row.side->extras.empty()) {
            decltype(row.side->extras) remapped;
            // Here `from` is the extra's old column and hides the parameter of that name. Extras
            // of dropped columns are not carried over.
            for (auto& [from, extra] : row.side->extras) {
                const int to = (from >= 0 && from < oldCols) ? newIndexOf[static_cast<size_t>(from)] : -1;
                if (to >= 0)
                    remapped.emplace_back(to, std::move(extra));
            }
            row.side->extras = std::move(remapped);
            // The side data goes only when it holds neither extras nor unescaped texts.
            if (row.side->extras.empty() && row.side->unescaped.empty())
                row.side.reset();
        }
    }
    m_colData = std::move(colData);
    m_cols = cols;
    m_keyIndexValid = false;
    // A current column past the new end moves to the last column, or to 0 when no column is left.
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
    // View rows are counted from m_fixedRows on, so changing it renumbers them all; fixed columns,
    // below, need only the layout notice.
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
    // Inside a bulk change only a flag is set, so that many width or height changes do not emit a
    // signal each.
    if (m_bulkDepth > 0)
        m_bulkLayout = true;
    else
        Q_EMIT layoutSettingsChanged();
}

void Grid::Clear()
{
    recordOther();
    dropSortKeys();
    // Only the lines and the side data go. The rows stay, with their heights and selection marks,
    // and so do the columns with their keys and widths.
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
    // A key another column already has is accepted; rebuildKeyIndex settles which one a look-up
    // finds.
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
        // Inserting replaces what the key held before, hence the walk from the right: with "a" at
        // columns 0 and 2, column 2 goes in first and column 0 replaces it. Columns without a key
        // are left out, so an empty key finds none.
        const QString& key = m_colData[static_cast<size_t>(c)].key;
        if (!key.isEmpty())
            m_keyIndex.insert(key, c);
    }
    m_keyIndexValid = true;
}

int Grid::ColIndex(QStringView key) const
{
    // Changes of keys or columns only mark the index stale; the next look-up rebuilds it once,
    // however many changes came before.
    if (!m_keyIndexValid)
        rebuildKeyIndex();
    // The key's own characters, not a copy: look-ups run for every row of a long folder.
    return m_keyIndex.value(QString::fromRawData(key.data(), key.size()), -1);
}

// For callers that need the column to exist: where ColIndex answers -1, this throws and names the
// key.
int Grid::colIndexOf(QStringView key) const
{
    const int col = ColIndex(key);
    if (col < 0)
        throw std::out_of_range("no column with the key \"" + key.toString().toStdString() + "\"");
    return col;
}

void Grid::setColKeysFromRow0()
{
    // In a grid without rows this empties every key.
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
    // Compared after raising a negative width to 0, so setting -5 on a column already 0 wide
    // records and signals nothing.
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
        // Views are told to redraw this column's alignment only. Without view rows the last index
        // would have row -1, hence the check before it.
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
    // While this text is not empty, growing through setRows and adding through insertRows throw
    // with it as the message; an empty text allows new rows again. Shrinking and moving rows do
    // not look at it.
    m_newRowsRefused = why;
}

void Grid::AddItem(const QStringList& cells, int before)
{
    AddItems({cells}, before);
}

void Grid::AddItems(const std::vector<QStringList>& rows, int before)
{
    std::vector<RowData> made(rows.size());
    // All lines are built before insertRows touches the grid, so a failure while packing leaves it
    // as it was.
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
    // A negative `before`, or one past the end, means append: in a grid of 10 rows, -1, 10 and 12
    // all give 10.
    const int at = (before < 0 || before > Rows()) ? Rows() : before;
    if (at == Rows()) {
        if (recordingUndo())
            m_undo->m_entries.push_back({UndoRecord::Entry::Grown, at, {}, {}});
    } else {
        recordOther();
    }
    const int viewAt = at - m_fixedRows;
    // A row put among the fixed ones has no view row: with one fixed row, inserting at 0 gives
    // viewAt -1. That case and a bulk change go through structureChanged instead of the insert
    // signals.
    const bool notify = m_bulkDepth == 0 && viewAt >= 0;
    if (notify)
        beginInsertRows({}, viewAt, viewAt + count - 1);
    dropSortKeys();
    m_rows.insert(static_cast<size_t>(at), std::move(made));
    m_selCacheValid = false;
    contentChanged();
    // Rows put in above that limit shift the ones after them, so the changes can no longer be told
    // row by row; rows added at or after it do not.
    if (at < m_rowChanges.fileRows)
        changesWhole();
    // Told once the rows are in place, the reverse of a removal, where the texts are told before
    // they go.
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
    // Read before the row is erased, because the selection is announced only at the end, after the
    // model's own signals.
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
    removeRows(rows, true);
}

void Grid::removeRowsToldOf(const std::vector<int>& rows)
{
    // The same removal without the tellTextsLeaving calls.
    removeRows(rows, false);
}

void Grid::rowsStayed(const std::vector<int>& rows) const
{
    for (int r : rows)
        tellTextsWritten(r, r, -1);
}

void Grid::removeRows(const std::vector<int>& rows, bool tellFollowers)
{
    if (rows.empty())
        return;
    // The rows that go, top down, each once; the followers hear of each in the order asked.
    std::vector<int> going;
    going.reserve(rows.size());
    // In a grid of 1600 rows, 100 or more asked rows take this way. Below 16 rows the limit is 0,
    // so small grids always do.
    if (rows.size() >= static_cast<size_t>(Rows()) / 16) {
        // Many of the grid's rows (an archiving takes nearly all of a folder, in month order): marked
        // by row, one pass each way, where sorting them and finding each again cost more than the
        // removal.
        std::vector<char> marked(static_cast<size_t>(Rows()), 0);
        for (int r : rows) {
            // Rows outside the grid are passed over, not thrown on.
            if (r >= 0 && r < Rows())
                marked[static_cast<size_t>(r)] = 1;
        }
        for (int r = 0; r < Rows(); ++r) {
            if (marked[static_cast<size_t>(r)])
                going.push_back(r);
        }
        if (going.empty())
            return;
        if (tellFollowers) {
            for (int r : rows) {
                // Going from 1 to 2 makes sure a row asked for twice is told once: for {8, 3, 8}
                // the followers hear of 8, then 3, while `going` is {3, 8}.
                if (r >= 0 && r < Rows() && marked[static_cast<size_t>(r)] == 1) {
                    marked[static_cast<size_t>(r)] = 2;
                    tellTextsLeaving(r, r, -1);
                }
            }
        }
    } else {
        for (int r : rows) {
            if (r >= 0 && r < Rows())
                going.push_back(r);
        }
        std::sort(going.begin(), going.end());
        going.erase(std::unique(going.begin(), going.end()), going.end());
        if (going.empty())
            return;
        if (tellFollowers) {
            std::vector<char> told(going.size(), 0);
            for (int r : rows) {
                // Finds the asked row's place in the sorted list, where `told` keeps its flag. A
                // row outside the grid is not in the list and is skipped.
                const auto at = std::lower_bound(going.begin(), going.end(), r);
                if (at != going.end() && *at == r && !told[static_cast<size_t>(at - going.begin())]) {
                    told[static_cast<size_t>(at - going.begin())] = 1;
                    tellTextsLeaving(r, r, -1);
                }
            }
        }
    }
    rowsRemoving(going);
    // Only the chunks of the rows that go close up: a few rows leaving a large grid cost those rows.
    bool droppedSelected = false;
    UndoRecord::Entry* undone = nullptr;
    if (recordingUndo()) {
        // The entry and its room are made before any row leaves, so that an allocation failing
        // here loses none.
        undone = &m_undo->m_entries.emplace_back(UndoRecord::Entry{UndoRecord::Entry::Removed, 0, {}, {}});
        undone->rows.reserve(going.size());
    }
    m_rows.eraseSorted(going, [&](int r, RowData&& row) {
        // The mark is looked at before the row is moved into the undo entry.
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
    // The removed rows may lie far apart, so one notice for the whole structure stands in for a
    // pair of remove signals per run.
    structureChanged();
    if (droppedSelected)
        selectionTouched();
}

void Grid::moveRow(int from, int to)
{
    checkRow(from);
    // `to` is the row's place in the finished grid, since it is put back after being taken out: in
    // A B C D E, moving 1 to 3 gives A C D B E.
    to = std::clamp(to, 0, Rows() - 1);
    if (from == to)
        return;
    recordOther();
    dropSortKeys();
    std::vector<RowData> moved(1);
    // The whole row is carried over, so its height and selection mark move with its text.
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
    // Taken out first and then put in at `to`, so that is where the column ends up: with four
    // columns, moving 0 to 2 gives {1, 2, 0, 3}.
    order.erase(order.begin() + from);
    order.insert(order.begin() + to, from);
    rearrangeCols(order);
}

void Grid::insertCols(int before, int count)
{
    if (count <= 0)
        return;
    // Any position is accepted and pulled into range, m_cols meaning after the last column. Two
    // columns before column 1 of three give {0, -1, -1, 1, 2}.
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
    // Leaving the column out of the list is what drops it: removing 1 of three gives {0, 2}.
    // Removing the only column gives an empty list, and every line becomes empty.
    order.erase(order.begin() + col);
    rearrangeCols(order);
}

} // namespace bm
