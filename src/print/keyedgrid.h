#pragma once

#include "platform/grid.h"

#include <QStringList>

namespace bm {

// A hidden grid of the main window that is a list kept in a table file (the print queue, the
// address-book queue): no fixed rows or columns, the keys in row 0 and no other row.
inline void setupkeyedgrid(Grid& grid, const QStringList& keys)
{
    grid.Clear();
    grid.setFixedRows(0);
    grid.setFixedCols(0);
    grid.setRows(1);
    grid.setCols(static_cast<int>(keys.size()));
    for (int c = 0; c < grid.Cols(); ++c)
        grid.setTextMatrix(0, c, keys[c]);
}

} // namespace bm
