#pragma once

#include "platform/grid.h"

#include <QHash>
#include <QObject>
#include <QString>

#include <vector>

namespace bm {

// Where the refresh finds an item's rows: an index of a record grid's "Item #" column (fromgrid's),
// built once per refresh and then kept by the grid's own change signals: a cell of "Item #"
// written moves its row in the index, rows appended at the end join it, and anything else that
// moves rows (a removal, an insertion inside, a sort, a load) makes it rebuild at the next look-up.
// So an edit, a sort or another folder loaded between two refreshes never leaves it answering rows
// that are not the item's, nor missing rows that are. While an UpdateGuard holds the grid's signals
// back it searches the grid instead.
class ItemRowIndex
{
public:
    ItemRowIndex() = default;
    ItemRowIndex(const ItemRowIndex&) = delete;
    ItemRowIndex& operator=(const ItemRowIndex&) = delete;

    // Rows of the item from row 1, in grid order (item numbers compared without letter case).
    std::vector<int> rowsOf(const Grid& grid, const QString& item);
    void invalidate() { m_valid = false; }
    bool valid() const { return m_valid; }

private:
    void build(const Grid& grid);
    void follow(const Grid& grid);
    void cellsChanged(int firstRow, int lastRow);
    void rowsAppended(int firstRow, int lastRow);

    const Grid* m_grid = nullptr;
    QObject m_context; // the connections to the grid's signals live as long as the index
    QHash<QString, std::vector<int>> m_rows;
    std::vector<QString> m_keyOfRow; // the index key of every row, so that a rewritten cell can move
    int m_itemCol = -1;
    bool m_valid = false;
};
ItemRowIndex& itemrowindex();

} // namespace bm
