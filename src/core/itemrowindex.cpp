#include "core/itemrowindex.h"

#include "core/recordcolumnkeys.h"

#include <algorithm>

namespace bm {
namespace itemrowindex_detail {

QString indexKey(const QString& item)
{
    return item.trimmed().toLower();
}

// indexKey of a cell's bytes. A refresh indexes every row of the folder: an ASCII cell (item numbers
// are digits) is trimmed and lower-cased as it is copied, one allocation instead of three.
QString indexKeyOfCell(QByteArrayView cell)
{
    const auto ascii = std::all_of(cell.begin(), cell.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
    if (!ascii)
        return indexKey(QString::fromUtf8(cell));
    const auto blank = [](char c) { return c == ' ' || (c >= '\t' && c <= '\r'); };
    qsizetype from = 0;
    qsizetype to = cell.size();
    while (from < to && blank(cell[from]))
        ++from;
    while (to > from && blank(cell[to - 1]))
        --to;
    QString key(to - from, Qt::Uninitialized);
    QChar* out = key.data();
    for (qsizetype i = from; i < to; ++i) {
        const char c = cell[i];
        *out++ = QLatin1Char(c >= 'A' && c <= 'Z' ? static_cast<char>(c + ('a' - 'A')) : c);
    }
    return key;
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
    QObject::connect(&grid, &QAbstractItemModel::rowsRemoved, &m_context, rebuildLater);
    QObject::connect(&grid, &QAbstractItemModel::headerDataChanged, &m_context, rebuildLater);
    QObject::connect(&grid, &QAbstractItemModel::rowsInserted, &m_context,
                     [this](const QModelIndex&, int first, int last) {
                         rowsAppended(first + m_grid->FixedRows(), last + m_grid->FixedRows());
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
    m_rows.clear();
    m_keyOfRow.assign(static_cast<size_t>(grid.Rows()), QString());
    m_itemCol = grid.colIndexOf(col::ItemNumber);
    m_rows.reserve(grid.Rows());
    for (int r = 1; r < grid.Rows(); ++r) {
        QString key = ird::indexKeyOfCell(grid.cellView(r, m_itemCol));
        m_rows[key].push_back(r);
        m_keyOfRow[static_cast<size_t>(r)] = std::move(key);
    }
    m_valid = true;
}

void ItemRowIndex::rowsAppended(int firstRow, int lastRow)
{
    if (!m_valid)
        return;
    // Rows inserted inside the grid move every row below them: only an append keeps the index.
    if (firstRow != static_cast<int>(m_keyOfRow.size())) {
        m_valid = false;
        return;
    }
    for (int r = firstRow; r <= lastRow; ++r) {
        QString key = ird::indexKeyOfCell(m_grid->cellView(r, m_itemCol));
        m_rows[key].push_back(r);
        m_keyOfRow.push_back(std::move(key));
    }
}

void ItemRowIndex::cellsChanged(int firstRow, int lastRow)
{
    for (int r = std::max(firstRow, 1); r <= lastRow && r < static_cast<int>(m_keyOfRow.size()); ++r) {
        QString key = ird::indexKeyOfCell(m_grid->cellView(r, m_itemCol));
        QString& old = m_keyOfRow[static_cast<size_t>(r)];
        if (key == old)
            continue;
        std::vector<int>& was = m_rows[old];
        was.erase(std::remove(was.begin(), was.end(), r), was.end());
        std::vector<int>& now = m_rows[key];
        now.insert(std::upper_bound(now.begin(), now.end(), r), r);
        old = std::move(key);
    }
}

std::vector<int> ItemRowIndex::rowsOf(const Grid& grid, const QString& item)
{
    const QString key = ird::indexKey(item);
    // Inside a Grid::UpdateGuard the grid tells nothing until the guard ends, so nothing it says
    // can keep the index: the rows are searched, and the index is built afresh afterwards.
    if (grid.updatesHeld()) {
        m_valid = false;
        std::vector<int> rows;
        const int itemCol = grid.colIndexOf(col::ItemNumber);
        for (int r = 1; r < grid.Rows(); ++r)
            if (ird::indexKeyOfCell(grid.cellView(r, itemCol)) == key)
                rows.push_back(r);
        return rows;
    }
    if (!m_valid || m_grid != &grid || static_cast<int>(m_keyOfRow.size()) != grid.Rows()
        || grid.ColIndex(col::ItemNumber) != m_itemCol)
        build(grid);
    return m_rows.value(key);
}

} // namespace bm
