#pragma once

#include "platform/grid.h"

#include <QPointer>

#include <vector>

namespace bm {

// What a look at every row of a record grid would count (a sum, the items of marked rows), kept
// beside the grid instead: every row counted once at the first look after a load or a change of
// its columns, then each row again as the texts of the watched columns leave it (counted out) and
// arrive (counted in). The grid tells of those whether or not an UpdateGuard holds its signals back;
// rows moved or sorted change no count. A derived class says what a row adds.
class KeptRowCount : public GridTextFollower
{
public:
    KeptRowCount();
    KeptRowCount(const KeptRowCount&) = delete;
    KeptRowCount& operator=(const KeptRowCount&) = delete;
    ~KeptRowCount() override;

    void textsWritten(int firstRow, int lastRow, int col) override { count(firstRow, lastRow, col, 1); }
    void textsLeaving(int firstRow, int lastRow, int col) override;
    void textsReplaced() override { m_built = false; }

protected:
    // Makes the count one of `grid` over the columns columnsIn gives, counting every row when it is
    // not that already; false (nothing counted) when the grid lacks one of them. Every other kept
    // count that follows the grid and must be counted whole is counted in the same pass over the
    // rows: at a million records the rows are read from memory once, not once per count.
    bool follow(Grid& grid);
    const Grid& grid() const { return *m_grid; }
    const std::vector<int>& cols() const { return m_cols; }

    // The columns counted in `grid`; empty when it lacks one.
    virtual std::vector<int> columnsIn(const Grid& grid) const = 0;
    // Forget every count: a recount follows.
    virtual void clearCounts() = 0;
    // Row `row` counted in (sign 1) or out (sign -1) as its texts stand.
    virtual void countRow(int row, int sign) = 0;

private:
    void count(int firstRow, int lastRow, int col, int sign);
    void startCount(Grid& grid, std::vector<int> cols);
    void unfollow();

    QPointer<Grid> m_grid;
    std::vector<int> m_cols;
    bool m_built = false;
};

} // namespace bm
