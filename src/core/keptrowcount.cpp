#include "core/keptrowcount.h"

#include "platform/ownthread.h"
#include "platform/rowbytes.h"
#include "platform/tableline.h"

#include <QByteArray>

#include <algorithm>
#include <atomic>
#include <system_error>
#include <thread>

namespace bm {

namespace keptrowcount_detail {

std::vector<KeptRowCount*>& keptRowCounts()
{
    static std::vector<KeptRowCount*> all;
    return all;
}

// Below this many rows the first look counts them at once (a few milliseconds): no thread is started.
constexpr int kRowsCountedAhead = 20000;
// No more threads than this (nor than the cores) count one load's rows.
constexpr int kThreadsAhead = 4;

int runsFor(size_t rows, int rowsPerRun)
{
    const int cores = static_cast<int>(std::max(std::thread::hardware_concurrency(), 1u));
    const int wanted = static_cast<int>(std::min<size_t>(rows / static_cast<size_t>(std::max(rowsPerRun, 1)), kThreadsAhead));
    return std::max(std::min(wanted, cores), 1);
}

} // namespace keptrowcount_detail

namespace krd = keptrowcount_detail;

// The rows of a grid as a load left them, counted on threads of their own for each kept count that
// follows the grid: each thread counts a run of the rows into counts of its own, and the first look
// adds them all. The copies of the rows keep their bytes alive; they are made and released on the
// window thread, which alone changes the blocks' counts: the threads read only the bytes.
struct KeptRowCount::Ahead {
    struct Part {
        KeptRowCount* kept = nullptr;
        std::vector<int> cols;
        std::vector<std::unique_ptr<Counts>> counts;   // one for each run of rows
    };
    std::vector<RowBytes> rows;   // rows 1.. of the grid
    int gridCols = 0;
    std::vector<Part> parts;
    std::atomic<bool> cancelled{false};
    std::atomic<bool> failed{false};   // a thread met an error: the first look counts the rows itself
    std::vector<OwnThread> threads;

    ~Ahead() { stop(); }

    void stop()
    {
        cancelled = true;
        waitForAll();
    }

    void waitForAll()
    {
        for (OwnThread& thread : threads)
            thread.waitUntilEnded();
    }

    // Rows [first, last) into each part's counts of run `run`.
    void countRows(size_t first, size_t last, size_t run)
    {
        std::vector<QByteArrayView> cells;
        std::vector<QByteArray> unescaped;
        for (size_t i = first; i < last; ++i) {
            if ((i - first) % 4096 == 0 && cancelled)
                return;
            for (Part& part : parts) {
                cells.clear();
                unescaped.resize(part.cols.size());
                for (size_t c = 0; c < part.cols.size(); ++c) {
                    const tableline::CellSpan span = tableline::cellOf(rows[i], gridCols, part.cols[c]);
                    if (span.escaped) {
                        unescaped[c] = tableline::unescaped(span);
                        cells.emplace_back(unescaped[c]);
                    } else {
                        cells.push_back(span.written());
                    }
                }
                part.counts[run]->countCells(cells, 1);
            }
        }
    }

    // Every run started; false (none left running) when a thread could not be had.
    bool start(int rowsPerRun)
    {
        const size_t runs = static_cast<size_t>(krd::runsFor(rows.size(), rowsPerRun));
        for (Part& part : parts) {
            part.counts.resize(runs);
            for (auto& counts : part.counts)
                counts = part.kept->newCounts();
        }
        const size_t step = (rows.size() + runs - 1) / runs;
        threads.reserve(runs);
        try {
            for (size_t run = 0; run < runs; ++run) {
                const size_t first = std::min(run * step, rows.size());
                const size_t last = std::min(first + step, rows.size());
                threads.emplace_back([this, first, last, run] {
                    try {
                        countRows(first, last, run);
                    } catch (...) {
                        failed = true;
                    }
                });
            }
        } catch (const std::system_error&) {
            stop();
            return false;
        }
        return true;
    }
};

KeptRowCount::KeptRowCount()
{
    krd::keptRowCounts().push_back(this);
}

KeptRowCount::~KeptRowCount()
{
    unfollow();
    std::erase(krd::keptRowCounts(), this);
}

void KeptRowCount::textsLeaving(int firstRow, int lastRow, int col)
{
    // Many rows at once (a folder emptied): counted whole at the next look instead.
    if (m_built && lastRow - firstRow > std::max(m_grid->Rows() / 4, 1000)) {
        m_built = false;
        dropAhead();
        return;
    }
    count(firstRow, lastRow, col, -1);
}

void KeptRowCount::textsReplaced()
{
    m_built = false;
    dropAhead();
}

void KeptRowCount::countAhead(Grid& grid, int rowsPerRun)
{
    if (grid.Rows() - 1 < krd::kRowsCountedAhead)
        return;
    auto ahead = std::make_shared<Ahead>();
    for (KeptRowCount* kept : krd::keptRowCounts()) {
        std::vector<int> cols = kept->columnsIn(grid);
        if (!cols.empty())
            ahead->parts.push_back({kept, std::move(cols), {}});
    }
    if (ahead->parts.empty())
        return;
    ahead->gridCols = grid.Cols();
    ahead->rows.reserve(static_cast<size_t>(grid.Rows() - 1));
    for (int r = 1; r < grid.Rows(); ++r)
        ahead->rows.push_back(grid.packedRow(r));
    if (!ahead->start(rowsPerRun))
        return;   // no thread: the first look counts the rows
    // From here each change of the rows is counted as it comes, on top of what the thread counts.
    for (Ahead::Part& part : ahead->parts) {
        part.kept->startCount(grid, part.cols);
        part.kept->m_ahead = ahead;
    }
}

bool KeptRowCount::follow(Grid& grid)
{
    std::vector<int> cols = columnsIn(grid);
    if (cols.empty())
        return false;
    if (m_grid == &grid && m_built && m_cols == cols) {
        takeAhead();
        if (m_built)
            return true;
    }
    std::vector<KeptRowCount*> counting;
    for (KeptRowCount* kept : krd::keptRowCounts()) {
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

void KeptRowCount::takeAhead()
{
    if (!m_ahead)
        return;
    m_ahead->waitForAll();
    if (m_ahead->failed) {
        m_built = false;   // follow() counts the rows whole, as with no thread
        m_ahead.reset();
        return;
    }
    for (const Ahead::Part& part : m_ahead->parts) {
        if (part.kept != this)
            continue;
        for (const auto& counts : part.counts)
            m_counts->add(*counts);
    }
    m_ahead.reset();
}

void KeptRowCount::dropAhead()
{
    // The last count to let go of rows counted ahead stops the thread: no one would add its counts.
    if (m_ahead && m_ahead.use_count() == 1)
        m_ahead->cancelled = true;
    m_ahead.reset();
}

void KeptRowCount::startCount(Grid& grid, std::vector<int> cols)
{
    if (m_grid != &grid) {
        unfollow();
        m_grid = &grid;
        grid.addTextFollower(this);
    }
    dropAhead();
    m_cols = std::move(cols);
    m_counts = newCounts();
    m_built = true;
}

void KeptRowCount::count(int firstRow, int lastRow, int col, int sign)
{
    if (!m_built || (col != -1 && std::find(m_cols.begin(), m_cols.end(), col) == m_cols.end()))
        return;
    for (int r = std::max(firstRow, 1); r <= lastRow && r < m_grid->Rows(); ++r)
        countRow(r, sign);
}

void KeptRowCount::countCells(int row, const std::vector<int>& cols, int sign)
{
    if (!m_built || row < 1 || row >= m_grid->Rows())
        return;
    for (int col : cols) {
        if (std::find(m_cols.begin(), m_cols.end(), col) != m_cols.end()) {
            countRow(row, sign);
            return;
        }
    }
}

void KeptRowCount::countRow(int row, int sign)
{
    m_cells.clear();
    for (int col : m_cols)
        m_cells.push_back(m_grid->cellView(row, col));
    m_counts->countCells(m_cells, sign);
}

void KeptRowCount::unfollow()
{
    if (m_grid)
        m_grid->removeTextFollower(this);
    m_grid = nullptr;
    m_built = false;
    dropAhead();
}

} // namespace bm
