// Finding a row by a cell's text (FindRow), and the selection: the current cell, the selected rows
// and the order the seller selected them in.
#include "platform/grid.h"

#include "platform/tableline.h"

#include <algorithm>
#include <stdexcept>
#include <vector>

namespace bm {

namespace grid_detail {

// A cell's text for a moment: its bytes in the line where it has no escape, else read into
// `buffer` (grown as needed).
inline QByteArrayView cellText(const RowBytes& line, int cols, int col, std::vector<char>& buffer)
{
    const tableline::CellSpan span = tableline::cellOf(line, cols, col);
    if (!span.escaped)
        return span.written();
    // The buffer only grows, so one buffer serves a whole scan with few allocations. The view
    // returned for an escaped cell points into it and holds only until the next call that uses the
    // same buffer.
    if (buffer.size() < static_cast<size_t>(span.size))
        buffer.resize(static_cast<size_t>(span.size));
    return QByteArrayView(buffer.data(), tableline::unescapeInto(buffer.data(), span));
}

// In UTF-8 each byte of a character outside ASCII is 0x80 or above, so bytes that pass are one
// character each. Empty text passes.
bool isAsciiOnly(QByteArrayView bytes)
{
    for (char c : bytes) {
        if (static_cast<unsigned char>(c) >= 0x80)
            return false;
    }
    return true;
}

// Folds only A to Z, by adding 32 ('A' 65 becomes 'a' 97), and compares other bytes as they are.
// FindRow calls it only once both sides are known to be ASCII, since accented letters would not be
// folded.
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

// ---- search --------------------------------------------------------------------------------

int Grid::FindRow(const QString& text, int fromRow, int col, bool caseSensitive, bool wholeCell) const
{
    if (col < 0 || col >= m_cols)
        return -1;
    const QByteArray needle = text.toUtf8();
    const bool needleAscii = grd::isAsciiOnly(needle);
    std::vector<char> unescaped;
    int r = std::max(fromRow, 0);
    int begin = 0, end = 0, sortedLast = 0;
    // The kept sort keys order whole texts with their case, so only an exact whole-cell search may
    // try this short cut.
    if (caseSensitive && wholeCell && sortedRunOfText(needle, col, r, begin, end, sortedLast)) {
        // Rows just sorted by the column: a cell that is the text has the text's key, and those
        // rows lie together; the others of the sorted rows are not read.
        for (r = begin; r < end; ++r) {
            if (grd::cellText(m_rows[static_cast<size_t>(r)].line, m_cols, col, unescaped) == QByteArrayView(needle))
                return r;
        }
        // No cell of the run was the text, which rules out the sorted rows up to sortedLast; the
        // plain scan goes on below them.
        r = sortedLast + 1;
    }
    for (; r < Rows(); ++r) {
        const QByteArrayView cell = grd::cellText(m_rows[static_cast<size_t>(r)].line, m_cols, col, unescaped);
        if (caseSensitive) {
            // Both sides are UTF-8, so equal bytes are equal text and no QString is made. When
            // wholeCell is false, an empty text matches the first row looked at.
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
        // Either side has a character outside ASCII, whose case only Qt's Unicode comparison can
        // fold.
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
    // Moves both ends of the range together and leaves the rows' selection marks alone.
    m_row = row;
    m_rowSel = row;
}

void Grid::setCol(int col)
{
    m_col = col;
}

// Selects every row between the current row and `row`, both included, in place of the old
// selection. With m_row 7 and row 4 it marks 4, 5, 6, 7 in that order; a negative end leaves
// nothing selected.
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
    // A row's selSeq is both its mark and its place in the order: 0 is unselected, a higher number
    // was selected later. The caller has checked the row, and looks after the cached list and the
    // signal.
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
    // Every row is checked before any mark changes, so a bad one throws with the old selection
    // still whole.
    for (int r : rows) {
        if (r < 0 || r >= Rows())
            throw std::out_of_range("row " + std::to_string(r) + " is outside the grid");
    }
    bool touched = false;
    if (m_selectedCount > 0) {
        recordOther();
        // A valid cache lists exactly the marked rows, so only those are cleared; otherwise every
        // row has to be looked at.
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
        // Set to zero before the new rows are marked, because markSelected counts up from here.
        m_selectedCount = 0;
        m_selCacheValid = false;
    }
    // The order of `rows` becomes the selection order. For {5, 2, 5}, row 5 gets the lower number,
    // row 2 the next, and the second 5 changes nothing; the cache ends as {2, 5}.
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
    // Filled on demand even though the method is const; the rows come out ascending because the
    // walk runs from the top.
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
    // The index counts from the top of the grid, not in the order of selecting: with row 9
    // selected and then row 4, index 0 gives 4, while selectionOrder gives {9, 4}.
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
    // With nothing selected there is nothing to record or to announce.
    if (m_selectedCount == 0)
        return;
    recordOther();
    for (auto& row : m_rows)
        row.selSeq = 0;
    m_selectedCount = 0;
    selectionTouched();
}

} // namespace bm
