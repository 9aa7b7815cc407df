#include "platform/grid.h"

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

// Sort keys, computed once per row: a kind (empty < number < text), then the value of that kind.
// Every number is read by the text-value readers and kept as exact integers: dates as seconds,
// amounts as cents, invoice numbers as the number itself, and the numbers of plain text as their
// whole part and their first 18 decimals (so "0.1" and "0.10" tie and nothing passes through a
// double). Texts compared without regard to letter case are folded here once instead of in every
// comparison. The texts of all rows go one after another into one buffer (SortTexts), so that
// preparing a key makes no allocation of its own.
struct SortTexts {
    std::u16string units;
    QStringView at(std::uint32_t offset, std::uint32_t size) const { return {units.data() + offset, size}; }
};

struct GridSortCell {
    int kind = 0;
    std::int64_t whole = 0;
    std::int64_t decimals = 0; // the first 18 decimals of a plain number, with its sign
    QString limitKey;          // numbers at a 64-bit limit (beyond it or on it): their order there
    std::uint32_t textAt = 0;  // the text in the sort's SortTexts
    std::uint32_t textSize = 0;
};

bool isCaseSensitiveOrder(SortOrder order)
{
    return order == SortOrder::StringAscending || order == SortOrder::StringDescending;
}

// Puts the key's text into `texts`: as it is, or folded where letter case does not count (ASCII
// letters folded here; other text as Unicode folds it).
void putSortText(GridSortCell& cell, QStringView text, SortOrder order, SortTexts& texts)
{
    cell.textAt = static_cast<std::uint32_t>(texts.units.size());
    if (isCaseSensitiveOrder(order)) {
        texts.units.append(reinterpret_cast<const char16_t*>(text.utf16()), static_cast<size_t>(text.size()));
    } else if (std::all_of(text.begin(), text.end(), [](QChar c) { return c.unicode() < 0x80; })) {
        for (QChar c : text) {
            const char16_t u = c.unicode();
            texts.units.push_back(u >= u'A' && u <= u'Z' ? static_cast<char16_t>(u + (u'a' - u'A')) : u);
        }
    } else {
        const QString folded = text.toString().toCaseFolded();
        texts.units.append(reinterpret_cast<const char16_t*>(folded.utf16()), static_cast<size_t>(folded.size()));
    }
    cell.textSize = static_cast<std::uint32_t>(texts.units.size() - cell.textAt);
}

GridSortCell textGridSortCell(QStringView text, SortOrder order, SortTexts& texts)
{
    GridSortCell cell;
    cell.kind = 2;
    putSortText(cell, text, order, texts);
    return cell;
}

// A number as an exact ordering: the whole part and the first 18 decimals, both with the number's
// sign, compared in that order. A whole part at either 64-bit limit (held there when longer) is
// ordered by its key instead, which counts every digit.
GridSortCell numberGridSortCell(const DecimalNumber& number)
{
    GridSortCell cell;
    cell.kind = 1;
    constexpr std::int64_t kMin = std::numeric_limits<std::int64_t>::min();
    constexpr std::int64_t kMax = std::numeric_limits<std::int64_t>::max();
    DecimalNumber whole = number;
    whole.fraction.clear();
    cell.whole = whole.rounded().value_or(number.negative ? kMin : kMax);
    if (cell.whole == kMin || cell.whole == kMax) {
        cell.limitKey = number.limitOrderKey();
        return cell;
    }
    std::int64_t decimals = 0;
    for (size_t i = 0; i < 18; ++i)
        decimals = decimals * 10 + (i < number.fraction.size() ? number.fraction[i] - '0' : 0);
    cell.decimals = number.negative ? -decimals : decimals;
    return cell;
}

GridSortCell makeGridSortCell(QStringView text, ColDataType type, SortOrder order, SortTexts& texts)
{
    GridSortCell cell;
    switch (order) {
    case SortOrder::NumericAscending:
    case SortOrder::NumericDescending:
        // The number at the start of the cell by the cell rule; 0 when there is none.
        if (const auto number = leadingDecimal(text, NumberRule::Cell))
            return numberGridSortCell(*number);
        cell.kind = 1;
        return cell;
    case SortOrder::StringAscending:
    case SortOrder::StringDescending:
    case SortOrder::StringNoCaseAscending:
    case SortOrder::StringNoCaseDescending:
        return textGridSortCell(text, order, texts);
    default:
        break;
    }
    const QStringView trimmed = text.trimmed();
    if (trimmed.isEmpty())
        return cell;
    switch (type) {
    case ColDataType::Date:
        // Counted from the date and clock time as written, with no time zone: a local-time
        // conversion would misplace the repeated hour when summer time ends.
        if (const auto seconds = dateTimeTextSeconds(trimmed)) {
            cell.kind = 1;
            cell.whole = *seconds;
            return cell;
        }
        break;
    case ColDataType::Currency:
        if (const auto number = leadingDecimal(trimmed, NumberRule::Cell)) {
            // An amount too long for 64-bit cents sorts past every other one, and by value among them.
            constexpr std::int64_t kMin = std::numeric_limits<std::int64_t>::min();
            constexpr std::int64_t kMax = std::numeric_limits<std::int64_t>::max();
            cell.kind = 1;
            cell.whole = number->scaled(2, Halves::AwayFromZero).value_or(number->negative ? kMin : kMax);
            if (cell.whole == kMin || cell.whole == kMax)
                cell.limitKey = number->limitOrderKey();
            return cell;
        }
        break;
    case ColDataType::WholeNumber: {
        // An invoice number with its per-copy letter ("1001B") sorts by the number, then the letter;
        // text without a number in front counts as 0 followed by that text.
        const WholeNumberAtStart number = leadingWholeNumber(trimmed);
        cell.kind = 1;
        cell.whole = number.value;
        cell.limitKey = number.limitKey;
        const QStringView rest = trimmed.sliced(number.end);
        if (!rest.isEmpty())
            putSortText(cell, rest, order, texts);
        return cell;
    }
    case ColDataType::Text:
        // A plain-text cell that is wholly a number sorts by its value, before all text.
        if (const auto number = wholeDecimal(trimmed, NumberRule::Scientific))
            return numberGridSortCell(*number);
        break;
    }
    return textGridSortCell(text, order, texts);
}

// The cell's text for its sort key. Most cells are short ASCII: they are widened into the caller's
// buffer, so that only a cell whose key keeps text (or a long or non-ASCII cell) costs an allocation.
QStringView sortKeyText(QByteArrayView bytes, char16_t* buffer, qsizetype capacity, QString& heap)
{
    if (bytes.size() <= capacity) {
        qsizetype i = 0;
        for (; i < bytes.size(); ++i) {
            const auto c = static_cast<unsigned char>(bytes[i]);
            if (c >= 0x80)
                break;
            buffer[i] = c;
        }
        if (i == bytes.size())
            return QStringView(buffer, i);
    }
    heap = QString::fromUtf8(bytes);
    return heap;
}

// What the comparisons of a sort look at first, in one small block per row: the kind, the numbers
// and the first four UTF-16 units of the text. Only rows that tie on all of it look at the whole
// key, so a sort walks a compact array instead of chasing every row's strings.
struct SortEntry {
    std::int64_t whole;
    std::int64_t decimals;
    std::uint64_t prefix;   // text units 0-3, the first in the top bits: orders as the text does
    std::uint32_t index;    // the row, counted from the first row sorted
    std::uint8_t kind;
    bool tieNeedsWholeKey;  // a limit key or a text follows the numbers
};

SortEntry sortEntryOf(const GridSortCell& cell, std::uint32_t index, const SortTexts& texts)
{
    SortEntry e{cell.whole, cell.decimals, 0, index, static_cast<std::uint8_t>(cell.kind),
                !cell.limitKey.isEmpty() || cell.textSize > 0};
    const char16_t* text = texts.units.data() + cell.textAt;
    for (std::uint32_t i = 0; i < 4; ++i)
        e.prefix = (e.prefix << 16) | (i < cell.textSize ? text[i] : 0u);
    return e;
}

// compareGridSortCells on the compact parts: the same order where they differ, 0 where the whole
// keys must decide.
int compareSortEntries(const SortEntry& a, const SortEntry& b)
{
    if (a.kind != b.kind)
        return a.kind < b.kind ? -1 : 1;
    if (a.whole != b.whole)
        return a.whole < b.whole ? -1 : 1;
    if (a.decimals != b.decimals)
        return a.decimals < b.decimals ? -1 : 1;
    if (a.kind == 1 && (a.tieNeedsWholeKey || b.tieNeedsWholeKey))
        return 0;   // a limit key comes before the text in the whole key
    if (a.prefix != b.prefix)
        return a.prefix < b.prefix ? -1 : 1;
    return 0;
}

bool isDescendingOrder(SortOrder order)
{
    return order == SortOrder::GenericDescending || order == SortOrder::NumericDescending
        || order == SortOrder::StringNoCaseDescending || order == SortOrder::StringDescending;
}

int compareGridSortCells(const GridSortCell& a, const GridSortCell& b, const SortTexts& texts)
{
    const auto text = [&](const GridSortCell& cell) { return texts.at(cell.textAt, cell.textSize); };
    if (a.kind != b.kind)
        return a.kind < b.kind ? -1 : 1;
    if (a.kind == 1) {
        if (a.whole != b.whole)
            return a.whole < b.whole ? -1 : 1;
        if (a.decimals != b.decimals)
            return a.decimals < b.decimals ? -1 : 1;
        if (const int limit = a.limitKey.compare(b.limitKey, Qt::CaseSensitive))
            return limit;
        return text(a).compare(text(b), Qt::CaseSensitive); // what follows a whole number ("1001B")
    }
    if (a.kind == 2)
        return text(a).compare(text(b), Qt::CaseSensitive);
    return 0;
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
    const bool notify = m_bulkDepth == 0;
    const int viewOld = std::max(old - m_fixedRows, 0);
    const int viewNew = std::max(rows - m_fixedRows, 0);
    bool droppedSelected = false;
    if (rows > old) {
        if (!m_newRowsRefused.isEmpty())
            throw std::runtime_error(m_newRowsRefused.toStdString());
        contentChanged();
        if (notify && viewNew > viewOld)
            beginInsertRows({}, viewOld, viewNew - 1);
        m_rows.resize(static_cast<size_t>(rows));
        if (notify && viewNew > viewOld)
            endInsertRows();
    } else {
        contentChanged();
        if (notify && viewNew < viewOld)
            beginRemoveRows({}, viewNew, viewOld - 1);
        for (int r = rows; r < old; ++r) {
            if (m_rows[static_cast<size_t>(r)].selSeq) {
                --m_selectedCount;
                droppedSelected = true;
            }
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
        if (row.side && !row.side->extras.isEmpty()) {
            QHash<int, CellExtra> remapped;
            for (auto it = row.side->extras.begin(); it != row.side->extras.end(); ++it) {
                const int to = (it.key() >= 0 && it.key() < oldCols) ? newIndexOf[static_cast<size_t>(it.key())] : -1;
                if (to >= 0)
                    remapped.insert(to, it.value());
            }
            row.side->extras = std::move(remapped);
            if (row.side->extras.isEmpty() && row.side->unescaped.empty())
                row.side.reset();
        }
    }
    m_colData = std::move(colData);
    m_cols = cols;
    m_keyIndexValid = false;
    if (m_col >= cols)
        m_col = std::max(cols - 1, 0);
    contentChanged();
    structureChanged();
}

void Grid::setFixedRows(int n)
{
    if (n == m_fixedRows)
        return;
    m_fixedRows = std::max(n, 0);
    structureChanged();
}

void Grid::setFixedCols(int n)
{
    n = std::max(n, 0);
    if (n == m_fixedCols)
        return;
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
    for (auto& row : m_rows) {
        row.line = RowBytes();
        row.side.reset();
    }
    contentChanged();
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
        if (row.side->extras.isEmpty())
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
    setLine(m_rows[static_cast<size_t>(row)], packed);
    contentChanged();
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
    setLine(data, tableline::withCell(data.line, m_cols, col, bytes));
}

void Grid::setTextMatrix(int row, int col, const QString& text)
{
    checkCell(row, col);
    setCellBytes(row, col, text.toUtf8());
    contentChanged();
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
    if (!m_newRowsRefused.isEmpty())
        throw std::runtime_error(m_newRowsRefused.toStdString());
    RowData row;
    row.line = packRow(cells, m_cols);
    const int at = (before < 0 || before > Rows()) ? Rows() : before;
    const int viewAt = at - m_fixedRows;
    const bool notify = m_bulkDepth == 0 && viewAt >= 0;
    if (notify)
        beginInsertRows({}, viewAt, viewAt);
    m_rows.insert(m_rows.begin() + at, std::move(row));
    m_selCacheValid = false;
    contentChanged();
    if (notify)
        endInsertRows();
    else
        structureChanged();
}

void Grid::RemoveItem(int row)
{
    checkRow(row);
    const int viewRow = row - m_fixedRows;
    const bool notify = m_bulkDepth == 0 && viewRow >= 0;
    if (notify)
        beginRemoveRows({}, viewRow, viewRow);
    const bool wasSelected = m_rows[static_cast<size_t>(row)].selSeq != 0;
    if (wasSelected)
        --m_selectedCount;
    m_rows.erase(m_rows.begin() + row);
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
    std::vector<char> drop(m_rows.size(), 0);
    for (int r : rows) {
        if (r >= 0 && r < Rows())
            drop[static_cast<size_t>(r)] = 1;
    }
    std::vector<RowData> kept;
    kept.reserve(m_rows.size());
    bool droppedSelected = false;
    for (size_t r = 0; r < m_rows.size(); ++r) {
        if (drop[r]) {
            if (m_rows[r].selSeq) {
                --m_selectedCount;
                droppedSelected = true;
            }
        } else {
            kept.push_back(std::move(m_rows[r]));
        }
    }
    if (kept.size() != m_rows.size())
        contentChanged();
    m_rows = std::move(kept);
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
    RowData row = std::move(m_rows[static_cast<size_t>(from)]);
    m_rows.erase(m_rows.begin() + from);
    m_rows.insert(m_rows.begin() + to, std::move(row));
    contentChanged();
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

// ---- sort ----------------------------------------------------------------------------------

void Grid::Sort(int col, SortOrder order)
{
    Sort(m_fixedRows, Rows() - 1, col, order);
}

void Grid::Sort(int first, int last, int col, SortOrder order)
{
    Sort(first, last, std::vector<SortKey>{{col, order}});
}

void Grid::Sort(int first, int last, const std::vector<SortKey>& keys)
{
    first = std::max(first, 0);
    last = std::min(last, Rows() - 1);
    if (last <= first || keys.empty())
        return;
    for (const auto& key : keys) {
        if (key.col < 0 || key.col >= m_cols)
            throw std::out_of_range("sort column " + std::to_string(key.col) + " is outside the grid");
    }
    const int count = last - first + 1;
    std::vector<std::vector<grd::GridSortCell>> cells(keys.size());
    char16_t buffer[256];
    QString heap;
    std::vector<char> unescaped;
    grd::SortTexts texts;
    for (size_t k = 0; k < keys.size(); ++k) {
        cells[k].reserve(static_cast<size_t>(count));
        const ColDataType type = m_colData[static_cast<size_t>(keys[k].col)].type;
        for (int r = first; r <= last; ++r) {
            const QByteArrayView bytes = grd::cellText(m_rows[static_cast<size_t>(r)].line, keys[k].col, unescaped);
            cells[k].push_back(grd::makeGridSortCell(grd::sortKeyText(bytes, buffer, 256, heap), type, keys[k].order, texts));
        }
    }
    // The first key that orders anything decides most comparisons on its compact entries.
    size_t lead = 0;
    while (lead < keys.size() && keys[lead].order == SortOrder::None)
        ++lead;
    std::vector<grd::SortEntry> entries;
    entries.reserve(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i) {
        entries.push_back(lead < keys.size() ? grd::sortEntryOf(cells[lead][static_cast<size_t>(i)], static_cast<std::uint32_t>(i), texts)
                                             : grd::SortEntry{0, 0, 0, static_cast<std::uint32_t>(i), 0, false});
    }
    const bool leadDescending = lead < keys.size() && grd::isDescendingOrder(keys[lead].order);
    std::stable_sort(entries.begin(), entries.end(), [&](const grd::SortEntry& ea, const grd::SortEntry& eb) {
        if (lead < keys.size()) {
            if (int cmp = grd::compareSortEntries(ea, eb)) {
                return leadDescending ? cmp > 0 : cmp < 0;
            }
        }
        const size_t a = ea.index, b = eb.index;
        for (size_t k = lead; k < keys.size(); ++k) {
            if (keys[k].order == SortOrder::None)
                continue;
            if (k == lead && !ea.tieNeedsWholeKey && !eb.tieNeedsWholeKey)
                continue;   // the compact entries were the whole keys, and they tie
            int cmp = grd::compareGridSortCells(cells[k][a], cells[k][b], texts);
            if (grd::isDescendingOrder(keys[k].order))
                cmp = -cmp;
            if (cmp != 0)
                return cmp < 0;
        }
        return false;
    });
    std::vector<int> order(static_cast<size_t>(count));
    for (size_t i = 0; i < entries.size(); ++i)
        order[i] = static_cast<int>(entries[i].index);
    // Rows saved in another order are another file: a sort that moved any row is a change.
    if (!std::is_sorted(order.begin(), order.end()))
        contentChanged();
    // The rows are permuted in place, cycle by cycle (no second list of all rows).
    std::vector<bool> placed(static_cast<size_t>(count));
    for (int start = 0; start < count; ++start) {
        if (placed[static_cast<size_t>(start)] || order[static_cast<size_t>(start)] == start)
            continue;
        RowData held = std::move(m_rows[static_cast<size_t>(first + start)]);
        int at = start;
        for (int from = order[static_cast<size_t>(at)]; from != start; from = order[static_cast<size_t>(at)]) {
            m_rows[static_cast<size_t>(first + at)] = std::move(m_rows[static_cast<size_t>(first + from)]);
            placed[static_cast<size_t>(at)] = true;
            at = from;
        }
        m_rows[static_cast<size_t>(first + at)] = std::move(held);
        placed[static_cast<size_t>(at)] = true;
    }
    structureChanged();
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
        for (auto& row : m_rows) {
            if (row.selSeq) {
                row.selSeq = 0;
                touched = true;
            }
        }
        m_selectedCount = 0;
    }
    for (int r : rows)
        touched = markSelected(r, true) || touched;
    if (touched)
        selectionTouched();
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
    std::vector<int> rows = selectedRowsTopDown();
    std::stable_sort(rows.begin(), rows.end(), [this](int a, int b) {
        return m_rows[static_cast<size_t>(a)].selSeq < m_rows[static_cast<size_t>(b)].selSeq;
    });
    return rows;
}

void Grid::clearSelection()
{
    if (m_selectedCount == 0)
        return;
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
    const auto it = side->extras.constFind(col);
    return it == side->extras.constEnd() ? nullptr : &it.value();
}

Grid::CellExtra& Grid::extraFor(int row, int col)
{
    checkCell(row, col);
    auto& side = m_rows[static_cast<size_t>(row)].side;
    if (!side)
        side = std::make_unique<RowSide>();
    return side->extras[col];
}

QColor Grid::CellForeColor(int row, int col) const
{
    const CellExtra* e = extraAt(row, col);
    return e ? e->fore : QColor();
}

void Grid::setCellForeColor(int row, int col, const QColor& color)
{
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
    extraFor(row, col).picture = picture;
    changed(row, col);
}

void Grid::clearRowDecoration(int row)
{
    checkRow(row);
    auto& side = m_rows[static_cast<size_t>(row)].side;
    if (!side)
        return;
    for (auto it = side->extras.begin(); it != side->extras.end();) {
        if (it->check == CellCheck::None) {
            it = side->extras.erase(it);
        } else {
            it->fore = QColor();
            it->back = QColor();
            it->picture = QPixmap();
            it->bold = false;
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
    extraFor(row, col).check = state;
    contentChanged();
    changed(row, col);
}

// ---- files ---------------------------------------------------------------------------------

bool Grid::holdsUnchanged(const QString& path) const
{
    return !m_modified && !m_tableFile.isEmpty() && m_tableFile == path && fileStamp(path) == m_tableStamp;
}

void Grid::markUnchangedFrom(const QString& path)
{
    m_tableFile = path;
    m_modified = false;
    m_tableStamp = fileStamp(path);
}

void Grid::setFileState(const FileState& state)
{
    m_tableFile = state.file;
    m_modified = state.modified;
    m_tableStamp = state.stamp;
}

void Grid::SaveGrid(const QString& path) const
{
    saveTableFile(path, *this);
    m_tableFile = path;
    m_modified = false;
    m_tableStamp = fileStamp(path);
}

void Grid::LoadGrid(const QString& path)
{
    TableData data = readTableFile(path);
    UpdateGuard guard(*this);
    replaceAll(data.rows, data.cols, std::move(data.packedRows));
    for (const auto& check : data.checks)
        setCellChecked(check.row, check.col, check.state);
    // Before the guard tells the views: a change made by one of them counts as a change.
    markUnchangedFrom(path);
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
    std::vector<RowData> fresh(static_cast<size_t>(std::max(rows, 0)));
    std::vector<ColData> colData = settingsForLoadedColumns(std::max(cols, 0), rows > 0 && !packedRows.empty()
                                                                                    ? packedRows.front()
                                                                                    : RowBytes());
    for (size_t r = 0; r < fresh.size() && r < packedRows.size(); ++r)
        fresh[r].line = std::move(packedRows[r]);
    const bool hadSelection = m_selectedCount > 0;
    m_rows.swap(fresh);
    m_colData.swap(colData);
    m_cols = std::max(cols, 0);
    contentChanged();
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
