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

namespace {

std::vector<KeptRowCount*>& everyCount()
{
    static std::vector<KeptRowCount*> counts;
    return counts;
}

} // namespace

KeptRowCount::KeptRowCount()
{
    everyCount().push_back(this);
}

KeptRowCount::~KeptRowCount()
{
    unfollow();
    std::erase(everyCount(), this);
}

bool KeptRowCount::follow(Grid& grid)
{
    const std::vector<int> cols = colsIn(grid);
    if (cols.empty())
        return false;
    if (m_grid == &grid && m_built && m_cols == cols)
        return true;
    if (m_grid != &grid) {
        unfollow();
        m_grid = &grid;
        grid.addTextFollower(this);
    }
    restart(cols);
    // After a load every count of the grid starts again: one walk over its rows (each row's line
    // read from memory once) counts them all, rather than one walk per count.
    std::vector<KeptRowCount*> counting{this};
    for (KeptRowCount* other : everyCount()) {
        if (other == this || other->m_grid != &grid || other->m_built)
            continue;
        const std::vector<int> otherCols = other->colsIn(grid);
        if (otherCols.empty())
            continue;
        other->restart(otherCols);
        counting.push_back(other);
    }
    for (int r = 1; r < grid.Rows(); ++r) {
        for (KeptRowCount* c : counting)
            c->countRow(r, 1);
    }
    return true;
}

void KeptRowCount::restart(const std::vector<int>& cols)
{
    m_cols = cols;
    clearCounts();
    m_built = true;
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
