#pragma once

#include "inventory/stockreading.h"
#include "platform/money.h"
#include "platform/rowbytes.h"

#include <cstdint>
#include <deque>
#include <vector>

namespace bm::inventorystock_detail {

// The stock update's walk over a large folder shared by walkers: the calling thread and up to three
// threads take runs of its records from a queue as each comes free.
//
// A run of a folder's records (a few thousand) looked at by one of the walkers that share a walk:
// everything a record's count reads from its line, the title index and the items' cells, and the
// new line it gets, is worked out here; what runs from record to record (the stock taken, "Up"
// summed, the order of the plan and of the records told about) is left to the calling thread,
// which takes the runs one after another in the records' order. A walker reads the lines' bytes
// (which never change while a line exists, and the grid is not written while walkers run) and the
// walk's tables, never the grid: an odd record (a line not of every cell, a cell it reads escaped,
// a quantity that is not a plain count, a cost beyond what is kept) is left to the calling thread,
// which counts it in its turn as a walk on one thread does.
//
// A walk goes in two steps: the walkers look at their records and say how long each new line is,
// the calling thread gives each line its room in blocks it allocates (memory the process holds
// from its earlier updates: a thread's own allocations came as fresh pages, which the system
// clears first, and cost more than the lines), and the walkers write the lines there.
struct StockRun {
    // A cell of a record's new line: where the line holds it, and what goes there.
    enum class Text : std::uint8_t { Cost, FlagsCounted, Vendor, Catalogue };
    struct Put {
        std::uint32_t at = 0; // from the line's start
        std::uint32_t size = 0;
        Text text = Text::Cost;
    };
    // What the walker saw of a record it did not pass over.
    struct Seen {
        int row = 0;
        RecordPart part = RecordPart::None; // None: left to the calling thread
        ListingKind kind = ListingKind::Regular;
        std::uint8_t puts = 0; // cells of its new line (none: it keeps its line)
        std::uint32_t itemCount = 0;
        const int* items = nullptr; // the rows of its title
        std::int64_t qty = 0;
        int found = -1;      // a sold record's item
        int vendorItem = -1; // the items whose links go to it
        int catalogueItem = -1;
        Cents cost{0};
        Put put[4];          // in the line's order
        qsizetype size = 0;  // of its new line
        char* out = nullptr; // where its new line goes, in blocks[block] at offset
        int block = -1;
        qsizetype offset = 0;
    };
    int first = 0; // the rows [first, last)
    int last = 0;
    std::vector<Seen> seen;
    bool failed = false; // the walker met a failure: the calling thread counts the whole run
};

// What every walker reads and never writes.
struct StockLook {
    const RecordColumns& c;
    int cols;
    const std::vector<const RowBytes*>& lines; // by row
    const TitleIndex& index;
    const InventoryItems& items;
    bool countRunning, countSold, ignoreType, takesVendor, takesCatalogue;
};

// A walk of the records [1, `rows`) of `look`, shared by `walkers` walkers (the calling thread one of
// them): its runs in the records' order, each record looked at and its new line written into
// `blocks`, which the calling thread allocated.
struct StockRuns {
    std::deque<StockRun> runs;
    std::deque<RowBlock> blocks;
};
StockRuns walkStockRuns(const StockLook& look, int rows, int walkers);

// How many walkers share a plan's walk of a folder of `rows` records: one (the calling thread)
// below some tens of thousands of records, where threads cost more than they save, else at most
// four and no more than the processors.
int stockWalkersFor(int rows);

} // namespace bm::inventorystock_detail
