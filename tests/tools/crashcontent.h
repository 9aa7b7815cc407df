#pragma once

// The two contents the crash-safety test's child saves in turn, made the same way on both sides.

#include "platform/grid.h"
#include "platform/tablefile.h"

#include <QByteArray>
#include <QString>

namespace bm::test {

// Version 0 or 1 of a folder of a few thousand rows; the two differ in every row and in length,
// so any mixture or cut of them is told from both.
inline void fillCrashGrid(Grid& grid, int version)
{
    grid.setRows(0);
    grid.setCols(8);
    const int rows = version == 0 ? 3000 : 3400;
    for (int r = 0; r < rows; ++r) {
        QStringList cells;
        for (int c = 0; c < 8; ++c)
            cells.append(QStringLiteral("v%1 r%2 c%3 \u00e9\t\\").arg(version).arg(r).arg(c));
        grid.AddItem(cells);
    }
}

inline QByteArray crashContent(int version)
{
    Grid grid;
    fillCrashGrid(grid, version);
    return serializeTable(grid);
}

} // namespace bm::test
