#include "core/itemrowindex.h"

#include "core/recordcolumnkeys.h"

#include <algorithm>
#include <bit>

namespace bm {
namespace itemrowindex_detail {

QString indexKey(const QString& item)
{
    return item.trimmed().toLower();
}

bool isBlank(char c)
{
    return c == ' ' || (c >= '\t' && c <= '\r');
}

char lowerAscii(char c)
{
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c + ('a' - 'A')) : c;
}

// FNV-1a of the bytes added.
struct KeyHash {
    std::uint64_t value = 14695981039346656037ull;
    void add(char c)
    {
        value ^= static_cast<unsigned char>(c);
        value *= 1099511628211ull;
    }
};

// A cell's bytes as the index compares them: the UTF-8 of indexKey of the cell. An ASCII cell (item
// numbers are digits) is trimmed and lower-cased byte by byte with no text made; any other goes
// through indexKey. `each` hears every byte.
template <typename Each>
void eachKeyByte(QByteArrayView cell, Each&& each)
{
    const bool ascii = std::all_of(cell.begin(), cell.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
    if (!ascii) {
        const QByteArray key = indexKey(QString::fromUtf8(cell)).toUtf8();
        for (char c : key)
            each(c);
        return;
    }
    qsizetype from = 0;
    qsizetype to = cell.size();
    while (from < to && isBlank(cell[from]))
        ++from;
    while (to > from && isBlank(cell[to - 1]))
        --to;
    for (qsizetype i = from; i < to; ++i)
        each(lowerAscii(cell[i]));
}

// Folded to 32 bits: a hash only says where to look, every row found is compared whole.
std::uint32_t folded(std::uint64_t hash)
{
    return static_cast<std::uint32_t>(hash ^ (hash >> 32));
}

std::uint32_t hashOfCell(QByteArrayView cell)
{
    KeyHash hash;
    eachKeyByte(cell, [&hash](char c) { hash.add(c); });
    return folded(hash.value);
}

// Whether the cell is the item `key` (the UTF-8 of its indexKey): the hash only says it may be.
bool cellIsKey(QByteArrayView cell, QByteArrayView key)
{
    qsizetype at = 0;
    bool same = true;
    eachKeyByte(cell, [&](char c) {
        same = same && at < key.size() && key[at] == c;
        ++at;
    });
    return same && at == key.size();
}

} // namespace itemrowindex_detail

namespace ird = itemrowindex_detail;

ItemRowIndex& itemrowindex()
{
    static ItemRowIndex index;
    return index;
}

void ItemRowIndex::follow(const Grid& grid)
{
    if (m_grid == &grid)
        return;
    QObject::disconnect(&m_context, nullptr, nullptr, nullptr);
    m_grid = &grid;
    const auto rebuildLater = [this] { m_valid = false; };
    QObject::connect(&grid, &QAbstractItemModel::modelReset, &m_context, rebuildLater);
    QObject::connect(&grid, &QAbstractItemModel::layoutChanged, &m_context, rebuildLater);
    QObject::connect(&grid, &QAbstractItemModel::rowsMoved, &m_context, rebuildLater);
    QObject::connect(&grid, &QAbstractItemModel::headerDataChanged, &m_context, rebuildLater);
    QObject::connect(&grid, &QAbstractItemModel::rowsRemoved, &m_context,
                     [this](const QModelIndex&, int first, int last) {
                         rowsRemoved(first + m_grid->FixedRows(), last + m_grid->FixedRows());
                     });
    QObject::connect(&grid, &QAbstractItemModel::rowsInserted, &m_context,
                     [this](const QModelIndex&, int first, int last) {
                         rowsInserted(first + m_grid->FixedRows(), last + m_grid->FixedRows());
                     });
    QObject::connect(&grid, &QAbstractItemModel::dataChanged, &m_context,
                     [this](const QModelIndex& topLeft, const QModelIndex& bottomRight) {
                         if (m_valid && topLeft.column() <= m_itemCol && m_itemCol <= bottomRight.column())
                             cellsChanged(topLeft.row() + m_grid->FixedRows(), bottomRight.row() + m_grid->FixedRows());
                     });
}

void ItemRowIndex::build(const Grid& grid)
{
    follow(grid);
    ++m_columnReads;
    m_itemCol = grid.ColIndex(col::ItemNumber);
    m_hashOfRow.assign(static_cast<size_t>(std::max(grid.Rows(), 1)), 0);
    // A folder without the column (a file whose key row lacks it) holds no item's rows.
    for (int r = 1; r < grid.Rows() && m_itemCol >= 0; ++r)
        m_hashOfRow[static_cast<size_t>(r)] = ird::hashOfCell(grid.cellView(r, m_itemCol));
    buildTable();
    m_valid = true;
}

void ItemRowIndex::buildTable()
{
    const size_t rows = m_hashOfRow.size();
    m_slots.assign(std::bit_ceil(std::max<size_t>(rows * 2, 16)), Slot{});
    m_used = 0;
    m_next.assign(rows, -1);
    // From the last row up, each row becomes its hash's first: every chain ends in grid order.
    for (size_t r = rows; r-- > 1;) {
        Slot& slot = slotOf(m_hashOfRow[r]);
        m_next[r] = slot.head;
        slot.head = static_cast<int>(r);
    }
}

ItemRowIndex::Slot& ItemRowIndex::slotOf(std::uint32_t hash)
{
    const size_t mask = m_slots.size() - 1;
    for (size_t i = static_cast<size_t>(hash) & mask;; i = (i + 1) & mask) {
        Slot& slot = m_slots[i];
        if (slot.head == kFree) {
            slot.hash = hash;
            slot.head = -1;
            ++m_used;
            return slot;
        }
        if (slot.hash == hash)
            return slot;
    }
}

int ItemRowIndex::firstRowOf(std::uint32_t hash) const
{
    const size_t mask = m_slots.size() - 1;
    for (size_t i = static_cast<size_t>(hash) & mask;; i = (i + 1) & mask) {
        const Slot& slot = m_slots[i];
        if (slot.head == kFree)
            return -1;
        if (slot.hash == hash)
            return slot.head;
    }
}

bool ItemRowIndex::roomFor(size_t hashes) const
{
    return 2 * (m_used + hashes) <= m_slots.size();
}

void ItemRowIndex::link(int row)
{
    Slot& slot = slotOf(m_hashOfRow[static_cast<size_t>(row)]);
    int* at = &slot.head;
    while (*at >= 0 && *at < row)
        at = &m_next[static_cast<size_t>(*at)];
    m_next[static_cast<size_t>(row)] = *at;
    *at = row;
}

void ItemRowIndex::unlink(int row)
{
    Slot& slot = slotOf(m_hashOfRow[static_cast<size_t>(row)]);
    for (int* at = &slot.head; *at >= 0; at = &m_next[static_cast<size_t>(*at)]) {
        if (*at == row) {
            *at = m_next[static_cast<size_t>(row)];
            return;
        }
    }
}

void ItemRowIndex::rowsInserted(int firstRow, int lastRow)
{
    if (!m_valid)
        return;
    const auto at = static_cast<size_t>(firstRow);
    if (at > m_hashOfRow.size()) {
        m_valid = false;
        return;
    }
    std::vector<std::uint32_t> added;
    for (int r = firstRow; r <= lastRow; ++r)
        added.push_back(m_itemCol >= 0 ? ird::hashOfCell(m_grid->cellView(r, m_itemCol)) : 0);
    const bool appended = at == m_hashOfRow.size();
    m_hashOfRow.insert(m_hashOfRow.begin() + static_cast<std::ptrdiff_t>(at), added.begin(), added.end());
    if (!appended) {
        // Every row below moved down: renumbered from the kept hashes.
        buildTable();
        return;
    }
    if (!roomFor(added.size())) {
        buildTable(); // a larger table, the new rows' hashes taken in with the others
        return;
    }
    m_next.resize(m_hashOfRow.size(), -1);
    for (int r = firstRow; r <= lastRow; ++r)
        link(r);
}

void ItemRowIndex::rowsRemoved(int firstRow, int lastRow)
{
    if (!m_valid)
        return;
    if (firstRow < 1 || static_cast<size_t>(lastRow) >= m_hashOfRow.size()) {
        m_valid = false;
        return;
    }
    m_hashOfRow.erase(m_hashOfRow.begin() + firstRow, m_hashOfRow.begin() + lastRow + 1);
    // The rows below moved up: renumbered from the kept hashes, no cell read again.
    buildTable();
}

void ItemRowIndex::cellsChanged(int firstRow, int lastRow)
{
    for (int r = std::max(firstRow, 1); r <= lastRow && r < static_cast<int>(m_hashOfRow.size()); ++r) {
        const std::uint32_t hash = ird::hashOfCell(m_grid->cellView(r, m_itemCol));
        if (hash == m_hashOfRow[static_cast<size_t>(r)])
            continue;
        unlink(r);
        m_hashOfRow[static_cast<size_t>(r)] = hash;
        if (roomFor(1))
            link(r);
        else
            buildTable();
    }
}

ItemRowIndex::Kept ItemRowIndex::take(const Grid& grid)
{
    Kept kept;
    if (!m_valid || m_grid != &grid || grid.updatesHeld() || static_cast<int>(m_hashOfRow.size()) != std::max(grid.Rows(), 1)
        || grid.ColIndex(col::ItemNumber) != m_itemCol)
        return kept;
    kept.hashOfRow = std::move(m_hashOfRow);
    kept.next = std::move(m_next);
    kept.slots = std::move(m_slots);
    kept.used = m_used;
    kept.itemCol = m_itemCol;
    kept.valid = true;
    m_hashOfRow.clear();
    m_next.clear();
    m_slots.clear();
    m_used = 0;
    m_valid = false;
    return kept;
}

bool ItemRowIndex::putBack(const Grid& grid, Kept kept)
{
    if (!kept.valid || grid.updatesHeld() || static_cast<int>(kept.hashOfRow.size()) != std::max(grid.Rows(), 1)
        || grid.ColIndex(col::ItemNumber) != kept.itemCol)
        return false;
    follow(grid);
    m_hashOfRow = std::move(kept.hashOfRow);
    m_next = std::move(kept.next);
    m_slots = std::move(kept.slots);
    m_used = kept.used;
    m_itemCol = kept.itemCol;
    m_valid = true;
    return true;
}

std::vector<int> ItemRowIndex::rowsOf(const Grid& grid, const QString& item)
{
    const QByteArray key = ird::indexKey(item).toUtf8();
    // Inside a Grid::UpdateGuard the grid tells nothing until the guard ends, so nothing it says
    // can keep the index: the rows are searched, and the index is built afresh afterwards.
    if (grid.updatesHeld()) {
        m_valid = false;
        std::vector<int> rows;
        const int itemCol = grid.ColIndex(col::ItemNumber);
        for (int r = 1; r < grid.Rows() && itemCol >= 0; ++r)
            if (ird::cellIsKey(grid.cellView(r, itemCol), key))
                rows.push_back(r);
        return rows;
    }
    if (!m_valid || m_grid != &grid || static_cast<int>(m_hashOfRow.size()) != std::max(grid.Rows(), 1)
        || grid.ColIndex(col::ItemNumber) != m_itemCol)
        build(grid);
    std::vector<int> rows;
    if (m_itemCol < 0)
        return rows;
    ird::KeyHash hash;
    for (char c : key)
        hash.add(c);
    for (int r = firstRowOf(ird::folded(hash.value)); r >= 0; r = m_next[static_cast<size_t>(r)])
        if (ird::cellIsKey(grid.cellView(r, m_itemCol), key))
            rows.push_back(r);
    return rows;
}

} // namespace bm
