#pragma once

#include "platform/grid.h"

#include <QByteArrayView>
#include <QPointer>

#include <memory>
#include <vector>

namespace bm {

// What a look at every row of a record grid would count (a sum, the items of marked rows), kept
// beside the grid instead: every row counted once at the first look after a load or a change of
// its columns, then each row again as the texts of the watched columns leave it (counted out) and
// arrive (counted in). The grid tells of those whether or not an UpdateGuard holds its signals back;
// rows moved or sorted change no count. A derived class says what a row adds.
//
// A load of a large folder can have the rows counted on threads of their own while the seller goes
// on (countAhead): each thread reads a run of the rows' bytes as the load left them, the changes
// made meanwhile are counted as they come, and the first look adds them all. So neither the load nor
// the first refresh after it waits for a pass over a million rows.
class KeptRowCount : public GridTextFollower
{
public:
    KeptRowCount();
    KeptRowCount(const KeptRowCount&) = delete;
    KeptRowCount& operator=(const KeptRowCount&) = delete;
    ~KeptRowCount() override;

    void textsWritten(int firstRow, int lastRow, int col) override { count(firstRow, lastRow, col, 1); }
    void textsLeaving(int firstRow, int lastRow, int col) override;
    // Some cells of a row written together: the row counted out and in once, when a counted
    // column is among them.
    void cellsLeaving(int row, const std::vector<int>& cols) override { countCells(row, cols, -1); }
    void cellsWritten(int row, const std::vector<int>& cols) override { countCells(row, cols, 1); }
    void textsReplaced() override;

    // Starts every kept count's count of `grid` (just loaded) on threads of their own; without
    // them, or for a grid of a few rows, the first look counts as before. Each thread counts a run
    // of at least `rowsPerRun` rows: a folder of a few hundred thousand records is counted by one
    // thread well before a refresh's first look, while at a million one thread alone outlasted the
    // refresh's first steps (some 500 MB of rows read from memory) and the look waited for it.
    static constexpr int kRowsPerRun = 250000;
    static void countAhead(Grid& grid, int rowsPerRun = kRowsPerRun);

protected:
    // What a derived count keeps apart from the grid: counted into from cell texts, and the counts of
    // another (a run of the rows counted ahead) added. Each thread that counts ahead has one of its
    // own, so a count must not depend on the order of the rows: counting the rows in runs and adding
    // the runs' counts gives what counting them all at once gives.
    class Counts
    {
    public:
        virtual ~Counts() = default;
        // A row's cells of the counted columns (in columnsIn's order), counted in (1) or out (-1).
        virtual void countCells(const std::vector<QByteArrayView>& cells, int sign) = 0;
        virtual void add(const Counts& other) = 0;
    };

    // Makes the count one of `grid` over the columns columnsIn gives, counting every row when it is
    // not that already; false (nothing counted) when the grid lacks one of them. Every other kept
    // count that follows the grid and must be counted whole is counted in the same pass over the
    // rows: at a million records the rows are read from memory once, not once per count.
    bool follow(Grid& grid);
    // The counts of the grid followed (valid after follow answered true).
    const Counts& counts() const { return *m_counts; }

    // The columns counted in `grid`; empty when it lacks one.
    virtual std::vector<int> columnsIn(const Grid& grid) const = 0;
    // Empty counts.
    virtual std::unique_ptr<Counts> newCounts() const = 0;

private:
    struct Ahead;

    void count(int firstRow, int lastRow, int col, int sign);
    void countRow(int row, int sign);
    void countCells(int row, const std::vector<int>& cols, int sign);
    void startCount(Grid& grid, std::vector<int> cols);
    void takeAhead();
    void dropAhead();
    void unfollow();

    QPointer<Grid> m_grid;
    std::vector<int> m_cols;
    std::unique_ptr<Counts> m_counts;
    bool m_built = false;
    std::shared_ptr<Ahead> m_ahead;   // the rows counted ahead, not added yet
    std::vector<QByteArrayView> m_cells;
};

} // namespace bm
