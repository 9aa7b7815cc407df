#include "core/keptrowcount.h"

#include <algorithm>

namespace bm {

void KeptRowCount::textsLeaving(int firstRow, int lastRow, int col)
{
    // Many rows at once (a folder emptied): counted whole at the next look instead.
    if (m_built && lastRow - firstRow > std::max(m_grid->Rows() / 4, 1000)) {
        m_built = false;
        return;
    }
    count(firstRow, lastRow, col, -1);
}

void KeptRowCount::follow(Grid& grid, const std::vector<int>& cols)
{
    if (m_grid == &grid && m_built && m_cols == cols)
        return;
    if (m_grid != &grid) {
        unfollow();
        m_grid = &grid;
        grid.addTextFollower(this);
    }
    m_cols = cols;
    clearCounts();
    m_built = true;
    for (int r = 1; r < grid.Rows(); ++r)
        countRow(r, 1);
}

void KeptRowCount::count(int firstRow, int lastRow, int col, int sign)
{
    if (!m_built || (col != -1 && std::find(m_cols.begin(), m_cols.end(), col) == m_cols.end()))
        return;
    for (int r = std::max(firstRow, 1); r <= lastRow && r < m_grid->Rows(); ++r)
        countRow(r, sign);
}

void KeptRowCount::unfollow()
{
    if (m_grid)
        m_grid->removeTextFollower(this);
    m_grid = nullptr;
    m_built = false;
}

} // namespace bm
