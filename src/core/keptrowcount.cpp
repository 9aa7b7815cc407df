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

std::vector<KeptRowCount*>& keptRowCounts()
{
    static std::vector<KeptRowCount*> all;
    return all;
}

} // namespace

KeptRowCount::KeptRowCount()
{
    keptRowCounts().push_back(this);
}

KeptRowCount::~KeptRowCount()
{
    unfollow();
    std::erase(keptRowCounts(), this);
}

bool KeptRowCount::follow(Grid& grid)
{
    std::vector<int> cols = columnsIn(grid);
    if (cols.empty())
        return false;
    if (m_grid == &grid && m_built && m_cols == cols)
        return true;
    std::vector<KeptRowCount*> counting;
    for (KeptRowCount* kept : keptRowCounts()) {
        if (kept != this && kept->m_grid != &grid)
            continue;
        std::vector<int> keptCols = kept == this ? cols : kept->columnsIn(grid);
        if (keptCols.empty() || (kept->m_grid == &grid && kept->m_built && kept->m_cols == keptCols))
            continue;
        kept->startCount(grid, std::move(keptCols));
        counting.push_back(kept);
    }
    for (int r = 1; r < grid.Rows(); ++r) {
        for (KeptRowCount* kept : counting)
            kept->countRow(r, 1);
    }
    return true;
}

void KeptRowCount::startCount(Grid& grid, std::vector<int> cols)
{
    if (m_grid != &grid) {
        unfollow();
        m_grid = &grid;
        grid.addTextFollower(this);
    }
    m_cols = std::move(cols);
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
