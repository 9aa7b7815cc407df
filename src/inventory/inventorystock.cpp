#include "inventory/inventorystock.h"

#include "core/busyscope.h"
#include "core/folderstore.h"
#include "core/globals.h"
#include "core/helpers.h"
#include "core/recordcolumnkeys.h"
#include "core/recordgrids.h"
#include "core/recordtotals.h"
#include "core/settings.h"
#include "core/windowstate.h"
#include "inventory/inventoryfiles.h"
#include "inventory/inventorygrid.h"
#include "inventory/sharedstockwalk.h"
#include "inventory/stockreading.h"
#include "platform/dialogs.h"
#include "platform/eventloop.h"
#include "platform/tablefile.h"
#include "platform/tableline.h"
#include "platform/textvalues.h"

#include <QSet>

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

namespace bm {

namespace inventorystock_detail {

// stocknumber of the number a "Qty In" begins with (none: 0); the cell's bytes are read as its
// text is.
std::optional<StockNumber> stockNumberOf(const std::optional<DecimalNumber>& number);

// The stock less `sold` whole units; nothing beyond 64 bits.
std::optional<StockNumber> stockLess(StockNumber stock, std::int64_t sold)
{
    std::int64_t soldUnits = 0;
    std::int64_t after = 0;
    if (__builtin_mul_overflow(sold, stock.scale(), &soldUnits) || __builtin_sub_overflow(stock.units, soldUnits, &after))
        return std::nullopt;
    return StockNumber{after, stock.decimals};
}

// The stock of the inventory's rows as numbers while an update runs, written back once at its end.
class StockColumn
{
public:
    StockColumn(Grid& inventory, QStringView key)
        : m_grid(inventory)
        , m_col(inventory.ColIndex(key))
        , m_values(static_cast<size_t>(std::max(inventory.Rows(), 0)))
        , m_changed(m_values.size(), false)
    {
    }
    bool exists() const { return m_col >= 0; }
    // Every row's number read now, top to bottom (each is otherwise read as a sale first asks for
    // it, from a line the records streamed past since pushed out of the cache).
    void readAll()
    {
        for (int row = 1; exists() && row < static_cast<int>(m_values.size()); ++row)
            value(row);
    }
    // The row's number now; nothing when the cell holds one beyond 64 bits.
    std::optional<StockNumber> value(int row)
    {
        auto& slot = m_values[static_cast<size_t>(row)];
        if (!slot)
            slot = stockNumberOf(leadingDecimal(m_grid.cellView(row, m_col), NumberRule::Cell)).value_or(kBeyond);
        return slot->decimals == kBeyond.decimals ? std::nullopt : slot;
    }
    void set(int row, StockNumber value)
    {
        m_values[static_cast<size_t>(row)] = value;
        m_changed[static_cast<size_t>(row)] = true;
    }
    void writeBack()
    {
        for (size_t row = 0; row < m_values.size(); ++row) {
            if (m_changed[row])
                m_grid.setTextMatrix(static_cast<int>(row), m_col, stocktext(*m_values[row]));
        }
    }
    // What writeBack would write, kept in `plan` instead.
    void planTo(StockPlan& plan) const
    {
        plan.stockCol = m_col;
        for (size_t row = 0; row < m_values.size(); ++row) {
            if (m_changed[row])
                plan.stock.emplace_back(static_cast<int>(row), *m_values[row]);
        }
    }

private:
    // Stands for a cell beyond 64 bits.
    static constexpr StockNumber kBeyond{0, -1};
    Grid& m_grid;
    int m_col;
    std::vector<std::optional<StockNumber>> m_values;
    std::vector<bool> m_changed;
};

// The new lines of a plan, written one after another into blocks that many share (a line feed
// between two, as the lines of a file read lie) rather than into a block each. Putting the plan in
// then counts each line's reference in a block written moments before, where tens of thousands of
// blocks of their own had each left the cache by then, and a save writes the lines of neighbouring
// records in one piece. A block's lines go to their records once it is full or the walk ended: no
// line of a block is shared out while the block is written.
class PlanLines
{
public:
    // Room for the new line of the plan's last record, `size` bytes.
    char* room(std::vector<StockPlan::Record>& changed, qsizetype size)
    {
        if (!m_block || m_used + size + 1 > m_block->capacity()) {
            handOut(changed);
            m_block.emplace(std::max(kBlockBytes, size + 1));
            m_used = 0;
        }
        m_lines.push_back({changed.size() - 1, m_used, size});
        char* const at = m_block->data() + m_used;
        at[size] = '\n';
        m_used += size + 1;
        return at;
    }
    // Every line written so far given to its record.
    void handOut(std::vector<StockPlan::Record>& changed)
    {
        for (const Line& line : m_lines)
            changed[line.record].line = m_block->slice(line.offset, line.size);
        m_lines.clear();
        m_block.reset();
    }

private:
    // Below the size whose pages a block asks of the system up front, and large enough that putting
    // a plan in meets a new block once in some hundreds of records.
    static constexpr qsizetype kBlockBytes = 256 * 1024;
    struct Line {
        size_t record;
        qsizetype offset;
        qsizetype size;
    };
    std::optional<RowBlock> m_block;
    qsizetype m_used = 0;
    std::vector<Line> m_lines;
};

// Writes several cells of the record `read` read last (rising, distinct columns among those it
// reads; UTF-8 texts) as one change: spliced into one new line from the cells' places found by that
// read, the rest of its bytes copied as they are. The row must not have changed since it was read.
class RecordWrite
{
public:
    void clear() { m_cells.clear(); }
    void add(int col, QByteArrayView text) { m_cells.emplace_back(col, text); }
    bool isEmpty() const { return m_cells.empty(); }
    void writeTo(Grid& records, const RecordCells& read)
    {
        if (m_cells.empty())
            return;
        if (!read.found()) {
            // A row of empty cells is kept as an empty line, which has no cells to splice.
            for (const auto& [col, text] : m_cells)
                records.setTextMatrix(read.row(), col, QString::fromUtf8(text));
            return;
        }
        records.setPackedRow(read.row(), splicedLine(records, read));
    }
    // What writeTo would do, kept in `plan` to be done later, the texts copied; the new line is
    // written into `lines` (which gives it to the record).
    void planTo(StockPlan& plan, PlanLines& lines, const Grid& records, const RecordCells& read)
    {
        if (m_cells.empty())
            return;
        StockPlan::Record& record = plan.changed.emplace_back();
        record.row = read.row();
        if (!read.found()) {
            for (const auto& [col, text] : m_cells)
                record.cells.emplace_back(col, QString::fromUtf8(text));
            return;
        }
        prepareSplice(read);
        const RowBytes& line = records.packedRow(read.row());
        if (std::all_of(m_texts.begin(), m_texts.end(), [](QByteArrayView text) { return text.isEmpty(); })) {
            // The line may become one of nothing but tabs, which the grid keeps as the empty line.
            record.line = tableline::withCells(line, m_spans, m_texts);
            return;
        }
        const qsizetype size = tableline::withCellsSize(line, m_spans, m_texts);
        tableline::writeWithCells(lines.room(plan.changed, size), line, m_spans, m_texts);
    }

private:
    // The cells to write in the order of the line, with their places in it.
    void prepareSplice(const RecordCells& read)
    {
        std::sort(m_cells.begin(), m_cells.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
        m_spans.clear();
        m_texts.clear();
        for (const auto& [col, text] : m_cells) {
            m_spans.push_back(read.span(col));
            m_texts.push_back(text);
        }
    }
    // The record's new line, spliced from its start to its end.
    RowBytes splicedLine(const Grid& records, const RecordCells& read)
    {
        prepareSplice(read);
        return tableline::withCells(records.packedRow(read.row()), m_spans, m_texts);
    }

    std::vector<std::pair<int, QByteArrayView>> m_cells;
    std::vector<tableline::CellSpan> m_spans;
    std::vector<QByteArrayView> m_texts;
};

// Tells the seller once in this run about each record left out for its quantity.
void tellOversized(const QStringList& items)
{
    QSet<QString>& told = inventoryg().toldoversized;
    QStringList fresh;
    for (const QString& item : items) {
        if (!told.contains(item)) {
            told.insert(item);
            fresh << item;
        }
    }
    if (fresh.isEmpty())
        return;
    // Stays here: the stock update runs as the refresh's follow-up through the inventory's hooks,
    // whose caller has no result to carry a failure yet.
    showErrorBox(6,
                 QStringLiteral("Overflow: the quantity of the sale of item %1 is too large for a whole number, so the "
                                "inventory does not count it.")
                     .arg(fresh.join(QStringLiteral(", "))),
                 QStringLiteral("Error Updating Item Cost"));
}

// The error number a failure is shown with.
int errorNumber(const std::exception& e)
{
    if (const auto* file = dynamic_cast<const TableFileError*>(&e))
        return file->kind() == TableFileError::Kind::Damaged ? 62 : 75;
    return 5;
}

bool inventoryReady()
{
    return inventoryrecords(inventorygrid()) > 0 && inventoryg().notloadedwhole.isEmpty();
}

// The cells and index one walk over the records shares between its parts.
struct StockWalk {
    StockWalk(Grid& inventory, Grid& records)
        : c(records)
        , index(inventory)
        , items(inventory)
        , cells(records, c)
    {
    }
    const RecordColumns c;
    TitleIndex index;
    InventoryItems items;
    RecordCells cells;
    RecordWrite write;

    // The record's cells read, and the inventory rows of its title (none: nothing to count).
    std::span<const int> itemRowsOf(int row)
    {
        cells.read(row);
        return index.rowsOf(cells(c.description));
    }
};

// countrunningitems, a running record at a time; "Up" is written once the last record was read.
class RunningPart
{
public:
    RunningPart(Grid& inventory, Grid& records)
        : m_inventory(inventory)
        , m_records(records)
        , m_upCol(inventory.ColIndex(invcol::Up))
        , m_up(static_cast<size_t>(std::max(inventory.Rows(), 0)))
    {
    }
    bool canCount() const { return m_upCol >= 0 && m_inventory.ColIndex(invcol::Type) >= 0; }
    void count(int row, StockWalk& w, StockUpdate& result)
    {
        const RecordColumns& c = w.c;
        const std::span<const int> rows = w.itemRowsOf(row);
        if (rows.empty())
            return;
        const std::optional<std::int64_t> qty = w.cells.quantity(c);
        if (!qty) {
            result.oversized << m_records.TextMatrix(row, c.itemNumber);
            return;
        }
        const ListingKind kind = w.cells.kind(c);
        // The link goes to the record from an item of its own type only, the last such item's
        // number where several have one.
        const QByteArrayView* vendor = nullptr;
        const QByteArrayView* catalogue = nullptr;
        for (const int itemRow : rows) {
            const ListingKind itemKind = w.items.kind(itemRow);
            if (!typeMatches(itemKind, kind))
                continue;
            auto& sum = m_up[static_cast<size_t>(itemRow)];
            sum = sum.value_or(0) + *qty;
            ++result.counted;
            if (itemKind != kind)
                continue;
            const InventoryItems::Item& item = w.items[itemRow];
            if (!item.vendor.isEmpty())
                vendor = &item.vendor;
            if (!item.catalogue.isEmpty())
                catalogue = &item.catalogue;
        }
        // A link the record holds already is left as it is.
        w.write.clear();
        if (vendor && w.cells(c.vendorId) != *vendor)
            w.write.add(c.vendorId, *vendor);
        if (catalogue && w.cells(c.stockId) != *catalogue)
            w.write.add(c.stockId, *catalogue);
        w.write.writeTo(m_records, w.cells);
    }
    // The count of a running record a walker looked at (its quantity and listing type, the items of
    // its title, and its new line when it takes links), as count() counts it.
    void take(int row, std::int64_t qty, ListingKind kind, std::span<const int> rows, const InventoryItems& items,
              const RowBytes* line, StockUpdate& result)
    {
        for (const int itemRow : rows) {
            if (!typeMatches(items.kind(itemRow), kind))
                continue;
            auto& sum = m_up[static_cast<size_t>(itemRow)];
            sum = sum.value_or(0) + qty;
            ++result.counted;
        }
        if (line)
            m_records.setPackedRow(row, *line);
    }
    // Counted in numbers, written once: a row without a running record keeps an empty "Up".
    void writeBack()
    {
        for (int item = 1; item < m_inventory.Rows(); ++item) {
            const auto& sum = m_up[static_cast<size_t>(item)];
            // Compared as bytes, a text made only for a cell that changes.
            char digits[24];
            const char* const end = sum ? std::to_chars(digits, digits + sizeof digits, *sum).ptr : digits;
            const QByteArrayView text(digits, end - digits);
            if (m_inventory.cellView(item, m_upCol) != text)
                m_inventory.setTextMatrix(item, m_upCol, QString::fromLatin1(text));
        }
    }

private:
    Grid& m_inventory;
    Grid& m_records;
    int m_upCol;
    std::vector<std::optional<std::int64_t>> m_up;
};

// countsolditems, a sold record at a time; "Qty In" is written once the last record was read. With
// a plan, nothing is written: each record's change and the stock after go into the plan.
class SoldPart
{
public:
    SoldPart(Grid& inventory, Grid& records, bool ignoreType, StockPlan* plan)
        : m_records(records)
        , m_plan(plan)
        , m_ignoreType(ignoreType)
        , m_typeCol(inventory.ColIndex(invcol::Type))
        , m_vendorCol(inventory.ColIndex(invcol::Vendor))
        , m_catalogueCol(inventory.ColIndex(invcol::Catalogue))
        , m_itemNumberCol(records.colIndexOf(col::ItemNumber))
        , m_stock(inventory, invcol::QtyIn)
    {
    }
    bool canCount() const { return m_typeCol >= 0 && m_stock.exists(); }
    void count(int row, StockWalk& w, StockUpdate& result)
    {
        const RecordColumns& c = w.c;
        const std::span<const int> rows = w.itemRowsOf(row);
        if (rows.empty())
            return;
        const ListingKind kind = w.cells.kind(c);
        int found = -1;
        for (const int item : rows) {
            if (typeMatches(w.items.kind(item), kind)) {
                found = item;
                break;
            }
        }
        if (found < 0 && m_ignoreType)
            found = rows.front();
        if (found < 0)
            return;
        // Everything the record changes is worked out before anything is written: a record that
        // cannot be counted whole is not counted at all, and is told about once.
        const std::optional<std::int64_t> qty = w.cells.quantity(c);
        const std::optional<Cents>& unit = w.items[found].unitCost;
        const std::optional<Cents> cost = qty && unit ? unit->times(*qty) : std::nullopt;
        m_stockAfter.clear();
        bool fits = cost.has_value();
        for (const int item : rows) {
            if (!fits || (item != found && !m_ignoreType))
                continue;
            const std::optional<StockNumber> before = m_stock.value(item);
            const std::optional<StockNumber> after = before ? stockLess(*before, *qty) : std::nullopt;
            if (!after)
                fits = false;
            else
                m_stockAfter.emplace_back(item, *after);
        }
        if (!fits) {
            result.oversized << m_records.TextMatrix(row, c.itemNumber);
            return;
        }
        for (const auto& [item, after] : m_stockAfter)
            m_stock.set(item, after);
        char costText[Cents::kTextRoom];
        const qsizetype costSize = cost->writeText(costText);
        const QByteArrayView flags = w.cells(c.flags);
        m_flagsText.assign(flags.data(), static_cast<size_t>(flags.size()));
        m_flagsText += 'U';
        w.write.clear();
        w.write.add(c.itemCost, QByteArrayView(costText, costSize));
        w.write.add(c.flags, QByteArrayView(m_flagsText.data(), static_cast<qsizetype>(m_flagsText.size())));
        if (w.cells(c.vendorId).isEmpty() && m_vendorCol >= 0)
            w.write.add(c.vendorId, w.items[found].vendor);
        if (w.cells(c.stockId).isEmpty() && m_catalogueCol >= 0)
            w.write.add(c.stockId, w.items[found].catalogue);
        if (m_plan)
            w.write.planTo(*m_plan, m_lines, m_records, w.cells);
        else
            w.write.writeTo(m_records, w.cells);
        ++result.counted;
    }
    // The count of a sold record a walker looked at (its quantity, the items of its title, the one
    // found and the record's new line as it is once counted), into the plan, as count() plans it:
    // the stock is taken here, record after record, so that a record that cannot be counted whole is
    // left out as before.
    void take(int row, std::int64_t qty, std::span<const int> rows, int found, RowBytes line, StockUpdate& result)
    {
        m_stockAfter.clear();
        for (const int item : rows) {
            if (item != found && !m_ignoreType)
                continue;
            const std::optional<StockNumber> before = m_stock.value(item);
            const std::optional<StockNumber> after = before ? stockLess(*before, qty) : std::nullopt;
            if (!after) {
                result.oversized << m_records.TextMatrix(row, m_itemNumberCol);
                return;
            }
            m_stockAfter.emplace_back(item, *after);
        }
        for (const auto& [item, after] : m_stockAfter)
            m_stock.set(item, after);
        StockPlan::Record& record = m_plan->changed.emplace_back();
        record.row = row;
        record.line = std::move(line);
        ++result.counted;
    }
    void readStock() { m_stock.readAll(); }
    bool takesVendor() const { return m_vendorCol >= 0; }
    bool takesCatalogue() const { return m_catalogueCol >= 0; }
    void writeBack()
    {
        if (m_plan) {
            m_lines.handOut(m_plan->changed);
            m_stock.planTo(*m_plan);
        } else {
            m_stock.writeBack();
        }
    }

private:
    Grid& m_records;
    StockPlan* m_plan;
    bool m_ignoreType;
    int m_typeCol, m_vendorCol, m_catalogueCol, m_itemNumberCol;
    StockColumn m_stock;
    std::vector<std::pair<int, StockNumber>> m_stockAfter;
    std::string m_flagsText; // of the record in hand, its room kept from one record to the next
    PlanLines m_lines;       // with a plan: the records' new lines
};

// What a walk counts: the running records, the sold ones, or both.
enum class StockParts { Running, Sold, Both };

// The count of what is up and of what was sold, in one walk over the records where both are asked
// for. A record is running or sold by its status, never both, and each part writes only its own
// records' cells and, once the last record was read, its own column of the inventory ("Up", "Qty
// In"), which the other never reads: one walk leaves the grids as the one count and then the other
// would, and reads each record's line once instead of twice. With a plan, the sold part is planned
// and not written (see SoldPart), and the walk may be shared by `walkerCount` walkers (StockRun):
// the grids end the same whatever their number.
struct StockCounts {
    StockUpdate running;
    StockUpdate sold;
};
StockCounts countStock(Grid& inventory, Grid& records, StockParts parts, bool ignoreType, StockPlan* plan = nullptr,
                       int walkerCount = 1)
{
    StockCounts result;
    RunningPart running(inventory, records);
    SoldPart sold(inventory, records, ignoreType, plan);
    const bool countRunning = parts != StockParts::Sold && running.canCount();
    const bool countSold = parts != StockParts::Running && sold.canCount();
    if (!countRunning && !countSold)
        return result;
    StockWalk walk(inventory, records);
    const RecordColumns& c = walk.c;
    // The folder's views hear of the walk once, at its end, as they do when a store transaction
    // holds the grid (the refresh's): a change told for each of its sales costs more than the sale.
    const Grid::UpdateGuard recordsHeld(records);
    const auto countRow = [&](int row) {
        switch (partOf(records.packedRow(row), records.Cols(), c, countRunning, countSold)) {
        case RecordPart::Running:
            running.count(row, walk, result.running);
            break;
        case RecordPart::Sold:
            sold.count(row, walk, result.sold);
            break;
        case RecordPart::None:
            break;
        }
    };
    const int walkers = plan ? std::max(walkerCount, 1) : 1;
    if (walkers == 1) {
        for (int row = 1; row < records.Rows(); ++row) {
            if (row + kRowsAhead < records.Rows())
                prefetchLineEnd(records.packedRow(row + kRowsAhead));
            countRow(row);
        }
    } else {
        std::vector<const RowBytes*> lines(static_cast<size_t>(records.Rows()), nullptr);
        for (int row = 1; row < records.Rows(); ++row)
            lines[static_cast<size_t>(row)] = &records.packedRow(row);
        walk.items.readAll();
        if (countSold)
            sold.readStock();
        const StockLook look{c, records.Cols(), lines, walk.index, walk.items, countRunning, countSold, ignoreType,
                             sold.takesVendor(), sold.takesCatalogue()};
        StockRuns walked = walkStockRuns(look, records.Rows(), walkers);
        for (StockRun& run : walked.runs) {
            if (run.failed) {
                for (int row = run.first; row < run.last; ++row)
                    countRow(row);
                continue;
            }
            for (const StockRun::Seen& seen : run.seen) {
                const std::span<const int> rows(seen.items, seen.itemCount);
                RowBytes line;
                if (seen.block >= 0)
                    line = walked.blocks[static_cast<size_t>(seen.block)].slice(seen.offset, seen.size);
                switch (seen.part) {
                case RecordPart::Running:
                    running.take(seen.row, seen.qty, seen.kind, rows, walk.items, seen.block >= 0 ? &line : nullptr,
                                 result.running);
                    break;
                case RecordPart::Sold:
                    sold.take(seen.row, seen.qty, rows, seen.found, std::move(line), result.sold);
                    break;
                case RecordPart::None:
                    countRow(seen.row);
                    break;
                }
            }
            run.seen = {};
        }
    }
    if (countRunning)
        running.writeBack();
    if (countSold)
        sold.writeBack();
    return result;
}

} // namespace inventorystock_detail

namespace isd = inventorystock_detail;

QString recordlistingtype(const Grid& records, int row)
{
    const isd::RecordColumns c(records);
    isd::RecordCells cells(records, c);
    cells.read(row);
    switch (cells.kind(c)) {
    case isd::ListingKind::Store:
        return QStringLiteral("Store");
    case isd::ListingKind::Dutch:
        return QStringLiteral("Dutch");
    default:
        return QStringLiteral("Regular");
    }
}

StockUpdate countrunningitems(Grid& inventory, Grid& records)
{
    return isd::countStock(inventory, records, isd::StockParts::Running, false).running;
}

StockUpdate countsolditems(Grid& inventory, Grid& records, bool ignoreType)
{
    return isd::countStock(inventory, records, isd::StockParts::Sold, ignoreType).sold;
}

StockUpdate planStockItems(Grid& inventory, Grid& records, bool ignoreType, StockPlan& plan)
{
    return planStockItems(inventory, records, ignoreType, plan, isd::stockWalkersFor(records.Rows() - 1));
}

StockUpdate planStockItems(Grid& inventory, Grid& records, bool ignoreType, StockPlan& plan, int walkers)
{
    plan = StockPlan{};
    plan.ignoreType = ignoreType;
    const isd::StockCounts counts =
        isd::countStock(inventory, records, isd::StockParts::Both, ignoreType, &plan, walkers);
    plan.sold = counts.sold;
    // The grids as the walk left them, "Up" and the running records' links written.
    plan.inventory = &inventory;
    plan.records = &records;
    plan.inventoryVersion = inventory.contentVersion();
    plan.recordsVersion = records.contentVersion();
    plan.inventoryRows = inventory.Rows();
    plan.recordsRows = records.Rows();
    return counts.running;
}

std::optional<StockUpdate> applyStockPlan(const StockPlan& plan, Grid& inventory, Grid& records, bool ignoreType)
{
    if (plan.inventory != &inventory || plan.records != &records || plan.ignoreType != ignoreType
        || plan.inventoryVersion != inventory.contentVersion() || plan.recordsVersion != records.contentVersion()
        || plan.inventoryRows != inventory.Rows() || plan.recordsRows != records.Rows())
        return std::nullopt;
    {
        const Grid::UpdateGuard recordsHeld(records);
        for (const StockPlan::Record& record : plan.changed) {
            if (record.cells.empty())
                records.setPackedRow(record.row, record.line);
            for (const auto& [col, text] : record.cells)
                records.setTextMatrix(record.row, col, text);
        }
    }
    for (const auto& [row, stock] : plan.stock)
        inventory.setTextMatrix(row, plan.stockCol, stocktext(stock));
    return plan.sold;
}

void updateinventoryup()
{
    // A plan of an earlier refresh is never put in by this one.
    inventoryg().stockPlan.reset();
    if (!isd::inventoryReady())
        return;
    doevents();
    if (!isd::inventoryReady())
        return;
    try {
        Grid& inventory = inventorygrid();
        Grid& records = fromgrid();
        // Where the next step counts sales (a folder read whole, see updateitemcosts), what they
        // change is worked out in the same walk.
        if (gridloadedwhole(records) && records.Rows() > 1) {
            auto plan = std::make_shared<StockPlan>();
            const StockUpdate update = planStockItems(inventory, records, settings().ignoreauctiontype == 1, *plan);
            inventoryg().stockPlan = std::move(plan);
            isd::tellOversized(update.oversized);
        } else {
            isd::tellOversized(countrunningitems(inventory, records).oversized);
        }
    } catch (const std::exception& e) {
        // Stays here: the stock update runs as the refresh's follow-up through the inventory's hooks,
        // whose caller has no result to carry a failure yet.
        dialogs().message(QStringLiteral("Error ") + QString::number(isd::errorNumber(e)) + QStringLiteral(" | ")
                              + QString::fromUtf8(e.what()),
                          QStringLiteral("Could not Update Inventory ShowRunning"), MsgButtons::OkOnly,
                          MsgIcon::Exclamation);
    }
}

void updateitemcosts()
{
    // Taken whatever happens: a plan is put in by the step right after the one that made it, or never.
    std::shared_ptr<StockPlan> plan = std::exchange(inventoryg().stockPlan, nullptr);
    if (!isd::inventoryReady())
        return;
    StatusLineModel& status = windowstate().status;
    status.setText(QStringLiteral("Updating Inventory..."));
    doevents();
    if (!isd::inventoryReady())
        return;
    Grid& inventory = inventorygrid();
    Grid& records = fromgrid();
    const Globals& gl = g();
    try {
        // A folder that was not read whole holds no record to count, and is never written.
        if (gridloadedwhole(records) && records.Rows() > 1) {
            FolderChange change(QStringLiteral("the inventory's stock update"));
            if (!change.enlist(records, gl.currentfolderkey))
                return;
            change.enlistFile(inventory, inventorydatafile());
            const bool ignoreType = settings().ignoreauctiontype == 1;
            // The plan of the count of what is up where it still holds (nothing changed the grids
            // since), else the sold records counted now.
            std::optional<StockUpdate> planned = plan ? applyStockPlan(*plan, inventory, records, ignoreType)
                                                      : std::nullopt;
            plan.reset();
            const StockUpdate update = planned ? std::move(*planned) : countsolditems(inventory, records, ignoreType);
            isd::tellOversized(update.oversized);
            if (update.counted > 0) {
                // The records' marks and the stock they took, in one change: neither without the other.
                if (!change.commit())
                    return;
                saveinventorylayout();
                status.setText(QString());
                return;
            }
        }
        // Nothing was sold since: the counts of what is up are saved alone.
        if (saveinventorygrid())
            status.setText(QString());
    } catch (const StoreBusyError& e) {
        // Stays here: the stock update runs as the refresh's follow-up through the inventory's hooks,
        // whose caller has no result to carry a failure yet.
        dialogs().message(QStringLiteral("Error #5 | ") + e.message(), QStringLiteral("Error Updating Item Costs"),
                          MsgButtons::OkOnly, MsgIcon::Exclamation);
    } catch (const std::exception& e) {
        // Stays here: the stock update runs as the refresh's follow-up through the inventory's hooks,
        // whose caller has no result to carry a failure yet.
        dialogs().message(QStringLiteral("Error #") + QString::number(isd::errorNumber(e)) + QStringLiteral(" | ")
                              + QString::fromUtf8(e.what()),
                          QStringLiteral("Error Updating Item Costs"), MsgButtons::OkOnly, MsgIcon::Exclamation);
    }
}

Cents sellinventoryitem(Grid& inventory, const QString& quantity, const QString& item, const QString& catalogue)
{
    const std::optional<int> sold = cellWholeNumber(quantity);
    int row = -1;
    if (!catalogue.isEmpty()) {
        if (const int col = inventory.ColIndex(invcol::Catalogue); col >= 0)
            row = inventory.FindRow(catalogue, 1, col, true, true);
    }
    if (row < 0) {
        if (const int col = inventory.ColIndex(invcol::Item); col >= 0 && !item.isEmpty())
            row = inventory.FindRow(item, 1, col, true, true);
    }
    const int qtyCol = inventory.ColIndex(invcol::QtyIn);
    if (row < 0 || qtyCol < 0 || !sold)
        return Cents(0);
    const std::optional<StockNumber> stock = stocknumber(inventory.TextMatrix(row, qtyCol));
    const std::optional<StockNumber> after = stock ? isd::stockLess(*stock, *sold) : std::nullopt;
    if (!stock || stock->units <= 0 || !after)
        return Cents(0);
    inventory.setTextMatrix(row, qtyCol, stocktext(*after));
    return Cents::addendOfCell(invcell(inventory, row, invcol::UnitCost)).value_or(Cents(0));
}

std::int64_t StockNumber::scale() const
{
    std::int64_t scale = 1;
    for (int i = 0; i < decimals; ++i)
        scale *= 10;
    return scale;
}

std::optional<StockNumber> stocknumber(const QString& qtyin)
{
    return isd::stockNumberOf(leadingDecimal(qtyin, NumberRule::Cell));
}

namespace inventorystock_detail {

std::optional<StockNumber> stockNumberOf(const std::optional<DecimalNumber>& number)
{
    if (!number)
        return StockNumber{};
    const size_t last = number->fraction.find_last_not_of('0');
    const int decimals = last == std::string::npos ? 0 : static_cast<int>(std::min<size_t>(last + 1, 18));
    const std::optional<std::int64_t> units = number->scaled(decimals, Halves::ToEven);
    if (!units)
        return std::nullopt;
    return StockNumber{*units, decimals};
}

} // namespace inventorystock_detail

QString stocktext(StockNumber stock)
{
    const std::uint64_t magnitude =
        stock.units < 0 ? 0 - static_cast<std::uint64_t>(stock.units) : static_cast<std::uint64_t>(stock.units);
    std::string digits = std::to_string(magnitude);
    const size_t decimals = static_cast<size_t>(stock.decimals);
    if (digits.size() <= decimals)
        digits.insert(0, decimals + 1 - digits.size(), '0');
    DecimalNumber number;
    number.negative = stock.units < 0;
    number.whole = digits.substr(0, digits.size() - decimals);
    number.whole.erase(0, std::min(number.whole.find_first_not_of('0'), number.whole.size()));
    number.fraction = digits.substr(digits.size() - decimals);
    return number.plainText();
}

std::optional<QString> stockaftersale(const QString& qtyin, std::int64_t sold)
{
    const std::optional<StockNumber> stock = stocknumber(qtyin);
    const std::optional<StockNumber> after = stock ? isd::stockLess(*stock, sold) : std::nullopt;
    return after ? std::optional<QString>(stocktext(*after)) : std::nullopt;
}

} // namespace bm
