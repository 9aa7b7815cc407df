#include "inventory/sharedstockwalk.h"

#include "platform/ownthread.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <thread>

namespace bm::inventorystock_detail {

namespace {

// The texts of a record's new line (one a Put, into `flags` and `cost` for those two).
void putTexts(const StockLook& look, const StockRun::Seen& seen, const char* line, std::string& flags, char* cost,
              std::vector<tableline::CellSpan>& spans, std::vector<QByteArrayView>& texts)
{
    spans.clear();
    texts.clear();
    for (int k = 0; k < seen.puts; ++k) {
        const StockRun::Put& put = seen.put[k];
        spans.push_back({line + put.at, put.size, false});
        switch (put.text) {
        case StockRun::Text::Cost:
            texts.emplace_back(cost, seen.cost.writeText(cost));
            break;
        case StockRun::Text::FlagsCounted:
            flags.assign(line + put.at, put.size);
            flags += 'U';
            texts.emplace_back(flags.data(), static_cast<qsizetype>(flags.size()));
            break;
        case StockRun::Text::Vendor:
            texts.push_back(look.items.at(seen.vendorItem).vendor);
            break;
        case StockRun::Text::Catalogue:
            texts.push_back(look.items.at(seen.catalogueItem).catalogue);
            break;
        }
    }
}

// The first step of a walker: what each record of the run is, and the size of its new line.
void lookAtRun(const StockLook& look, StockRun& run)
{
    const RecordColumns& c = look.c;
    RecordCells cells(look.cols, c);
    std::vector<char> folded;
    std::vector<tableline::CellSpan> spans;
    std::vector<QByteArrayView> texts;
    std::string flags;
    char cost[Cents::kTextRoom];
    // Adds a cell to the record's new line, in the line's order.
    const auto put = [&cells](StockRun::Seen& seen, const char* line, int col, StockRun::Text text) {
        const tableline::CellSpan& span = cells.span(col);
        StockRun::Put p{static_cast<std::uint32_t>(span.begin - line), static_cast<std::uint32_t>(span.size), text};
        int k = seen.puts++;
        for (; k > 0 && seen.put[k - 1].at > p.at; --k)
            seen.put[k] = seen.put[k - 1];
        seen.put[k] = p;
    };
    for (int row = run.first; row < run.last; ++row) {
        if (row + kRowsAhead < run.last)
            prefetchLineEnd(*look.lines[static_cast<size_t>(row + kRowsAhead)]);
        const RowBytes& line = *look.lines[static_cast<size_t>(row)];
        const RecordPart part = partOf(line, look.cols, c, look.countRunning, look.countSold);
        if (part == RecordPart::None)
            continue;
        StockRun::Seen seen;
        seen.row = row;
        cells.read(row, line);
        if (!cells.plain({c.description, c.qty, c.store, c.di, c.flags, c.itemCost, c.vendorId, c.stockId})) {
            run.seen.push_back(seen); // counted by the calling thread
            continue;
        }
        const std::span<const int> rows = look.index.rowsOf(cells(c.description), folded);
        if (rows.empty())
            continue;
        const std::optional<std::int64_t> qty = RecordCells::plainCount(cells(c.qty));
        if (!qty) {
            run.seen.push_back(seen);
            continue;
        }
        seen.qty = *qty;
        seen.kind = cells.kind(c);
        seen.items = rows.data();
        seen.itemCount = static_cast<std::uint32_t>(rows.size());
        if (part == RecordPart::Running) {
            // As RunningPart::count: the links of the last item of the record's own type that has one.
            for (const int itemRow : rows) {
                if (look.items.kind(itemRow) != seen.kind)
                    continue;
                const InventoryItems::Item& item = look.items.at(itemRow);
                if (!item.vendor.isEmpty())
                    seen.vendorItem = itemRow;
                if (!item.catalogue.isEmpty())
                    seen.catalogueItem = itemRow;
            }
            if (seen.vendorItem >= 0 && cells(c.vendorId) != look.items.at(seen.vendorItem).vendor)
                put(seen, line.data(), c.vendorId, StockRun::Text::Vendor);
            if (seen.catalogueItem >= 0 && cells(c.stockId) != look.items.at(seen.catalogueItem).catalogue)
                put(seen, line.data(), c.stockId, StockRun::Text::Catalogue);
        } else {
            // As SoldPart::count, all but the stock.
            for (const int item : rows) {
                if (typeMatches(look.items.kind(item), seen.kind)) {
                    seen.found = item;
                    break;
                }
            }
            if (seen.found < 0 && look.ignoreType)
                seen.found = rows.front();
            if (seen.found < 0)
                continue;
            const InventoryItems::Item& item = look.items.at(seen.found);
            const std::optional<Cents> total = item.unitCost ? item.unitCost->times(*qty) : std::nullopt;
            if (!total) {
                run.seen.push_back(seen);
                continue;
            }
            seen.cost = *total;
            put(seen, line.data(), c.itemCost, StockRun::Text::Cost);
            put(seen, line.data(), c.flags, StockRun::Text::FlagsCounted);
            if (cells(c.vendorId).isEmpty() && look.takesVendor) {
                seen.vendorItem = seen.found;
                put(seen, line.data(), c.vendorId, StockRun::Text::Vendor);
            }
            if (cells(c.stockId).isEmpty() && look.takesCatalogue) {
                seen.catalogueItem = seen.found;
                put(seen, line.data(), c.stockId, StockRun::Text::Catalogue);
            }
        }
        if (seen.puts > 0) {
            putTexts(look, seen, line.data(), flags, cost, spans, texts);
            seen.size = tableline::withCellsSize(line, spans, texts);
        }
        seen.part = part;
        run.seen.push_back(seen);
    }
}

// The second step of a walker: each new line written into the room the calling thread gave it.
void writeRunLines(const StockLook& look, StockRun& run)
{
    std::vector<tableline::CellSpan> spans;
    std::vector<QByteArrayView> texts;
    std::string flags;
    char cost[Cents::kTextRoom];
    for (const StockRun::Seen& seen : run.seen) {
        if (!seen.out)
            continue;
        const RowBytes& line = *look.lines[static_cast<size_t>(seen.row)];
        putTexts(look, seen, line.data(), flags, cost, spans, texts);
        tableline::writeWithCells(seen.out, line, spans, texts);
    }
}

// The runs of one step of a walk, taken one at a time by whichever walker asks next: the calling
// thread asks too, from the start, so that a walker the machine gives no processor to for a while
// costs the walk nothing but the run in its hands. A walker that only starts once every run was
// taken finds none and ends without reading anything else (the state is its own to hold; the
// runs and what they read are the caller's, which waits until every run taken has ended).
class RunQueue
{
public:
    template <typename Step>
    static void step(std::deque<StockRun>& runs, int walkers, const Step& step)
    {
        auto queue = std::make_shared<RunQueue>();
        queue->m_total = static_cast<int>(runs.size());
        queue->m_step = [&runs, &step](int k) {
            StockRun& run = runs[static_cast<size_t>(k)];
            if (run.failed)
                return;
            try {
                step(run);
            } catch (...) {
                // Counted again on the calling thread, which meets the failure there.
                run.failed = true;
            }
        };
        for (int w = 1; w < walkers; ++w) {
            try {
                runUnwaited([queue] { queue->takeRuns(); });
            } catch (...) {
                break; // the walkers started, and this thread, take every run
            }
        }
        queue->takeRuns();
        std::unique_lock lock(queue->m_mutex);
        queue->m_ended.wait(lock, [&queue] { return queue->m_done == queue->m_total; });
        queue->m_step = nullptr;
    }

private:
    void takeRuns()
    {
        for (int k = m_next.fetch_add(1); k < m_total; k = m_next.fetch_add(1)) {
            m_step(k);
            std::lock_guard lock(m_mutex);
            if (++m_done == m_total)
                m_ended.notify_all();
        }
    }

    std::atomic<int> m_next{0};
    int m_total = 0;
    std::function<void(int)> m_step; // called only for a run taken, so never once all have ended
    std::mutex m_mutex;
    std::condition_variable m_ended;
    int m_done = 0; // under m_mutex
};

// How many records a run holds: a walker takes a few milliseconds' work at a time.
constexpr int kRowsPerRun = 2048;

// Room for every new line of the runs, one after another in blocks of kBlockBytes (as PlanLines).
std::deque<RowBlock> placeRunLines(std::deque<StockRun>& runs)
{
    constexpr qsizetype kBlockBytes = 256 * 1024;
    std::deque<RowBlock> blocks;
    qsizetype used = 0;
    for (StockRun& run : runs) {
        if (run.failed)
            continue;
        for (StockRun::Seen& seen : run.seen) {
            if (seen.puts == 0 || seen.part == RecordPart::None)
                continue;
            if (blocks.empty() || used + seen.size + 1 > blocks.back().capacity()) {
                blocks.emplace_back(std::max(kBlockBytes, seen.size + 1));
                used = 0;
            }
            seen.block = static_cast<int>(blocks.size()) - 1;
            seen.offset = used;
            seen.out = blocks.back().data() + used;
            seen.out[seen.size] = '\n';
            used += seen.size + 1;
        }
    }
    return blocks;
}

} // namespace

StockRuns walkStockRuns(const StockLook& look, int rows, int walkers)
{
    StockRuns walk;
    for (int first = 1; first < rows; first += kRowsPerRun) {
        StockRun& run = walk.runs.emplace_back();
        run.first = first;
        run.last = std::min(first + kRowsPerRun, rows);
        // Allocated here, for the reason the lines' blocks are (see StockRun).
        run.seen.reserve(static_cast<size_t>(run.last - run.first));
    }
    RunQueue::step(walk.runs, walkers, [&look](StockRun& run) { lookAtRun(look, run); });
    walk.blocks = placeRunLines(walk.runs);
    RunQueue::step(walk.runs, walkers, [&look](StockRun& run) { writeRunLines(look, run); });
    return walk;
}

int stockWalkersFor(int rows)
{
    constexpr int kRowsPerWalker = 20000;
    constexpr int kMostWalkers = 4;
    const int processors = static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
    return std::clamp(rows / kRowsPerWalker, 1, std::min(kMostWalkers, processors));
}

} // namespace bm::inventorystock_detail
