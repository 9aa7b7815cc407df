#include "inventory/inventorystock.h"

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
#include "platform/dialogs.h"
#include "platform/eventloop.h"
#include "platform/ownthread.h"
#include "platform/tablefile.h"
#include "platform/tableline.h"
#include "platform/textvalues.h"

#include <QSet>

#include <algorithm>
#include <atomic>
#include <bit>
#include <charconv>
#include <condition_variable>
#include <cstdint>
#include <cstring>
#include <deque>
#include <functional>
#include <initializer_list>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace bm {

namespace inventorystock_detail {

constexpr std::uint64_t kHashSeed = 0x9E3779B97F4A7C15ULL;

inline std::uint64_t hashStep(std::uint64_t hash, std::uint64_t word)
{
    hash = (hash ^ word) * 0xFF51AFD7ED558CCDULL;
    return hash ^ (hash >> 29);
}

inline size_t hashEnd(std::uint64_t hash)
{
    hash *= 0xC4CEB9FE1A85EC53ULL;
    return static_cast<size_t>(hash ^ (hash >> 32));
}

// The hash of a folded title, eight bytes a step (the last word filled up with zero bytes).
size_t titleHash(QByteArrayView folded)
{
    std::uint64_t hash = kHashSeed ^ static_cast<std::uint64_t>(folded.size());
    for (qsizetype at = 0; at < folded.size(); at += 8) {
        std::uint64_t word = 0;
        std::memcpy(&word, folded.data() + at, static_cast<size_t>(std::min<qsizetype>(8, folded.size() - at)));
        hash = hashStep(hash, word);
    }
    return hashEnd(hash);
}

// A title folded as the index compares titles, written at `out` (room for its size and eight bytes
// more), and titleHash of what was written: its UTF-8 bytes with ASCII capitals made small, which is
// what case folding does to ASCII. Nothing when it holds any byte beyond ASCII (that title is
// folded as text). The title is copied whole first and then folded and hashed in place a word at a
// time, its last word filled up with zero bytes (which folding leaves zero): every record's title
// goes through here, and words cut to the title's end were assembled a byte at a time, twice.
std::optional<size_t> foldedAsciiHash(QByteArrayView title, char* out)
{
    constexpr std::uint64_t kOnes = 0x0101010101010101ULL;
    constexpr std::uint64_t kHigh = 0x8080808080808080ULL;
    const qsizetype size = title.size();
    std::memcpy(out, title.data(), static_cast<size_t>(size));
    std::memset(out + size, 0, 8);
    std::uint64_t beyond = 0;
    std::uint64_t hash = kHashSeed ^ static_cast<std::uint64_t>(size);
    for (qsizetype at = 0; at < size; at += 8) {
        std::uint64_t word;
        std::memcpy(&word, out + at, 8);
        beyond |= word;
        // Per byte below 0x80: the high bit of `fromA` is set from 'A' on, that of `pastZ` past 'Z'.
        const std::uint64_t fromA = word + kOnes * (0x80 - 'A');
        const std::uint64_t pastZ = word + kOnes * (0x80 - 'Z' - 1);
        word |= ((fromA & ~pastZ) & kHigh) >> 2;
        std::memcpy(out + at, &word, 8);
        hash = hashStep(hash, word);
    }
    if ((beyond & kHigh) != 0)
        return std::nullopt;
    return hashEnd(hash);
}

// The inventory's rows by title (the "Item" cell, letter case folded, as UTF-8), top to bottom: a
// record finds its items with one look-up instead of a search of the inventory per record. A
// title of plain ASCII (most of them, the records' and the items' alike) is folded from its cell's
// bytes eight bytes at a time, so a million records make no text of their own.
//
// The table is laid out for a pass that streams a whole folder's lines past it, which pushes it
// out of the cache between two records of one title: a slot holds the top half of its title's hash
// beside where the title lies, so that a look-up passes the slots of other titles without reading
// them, and each title's rows lie beside its folded text in one block of words, so that the one
// title a look-up compares is read with its rows.
class TitleIndex
{
public:
    explicit TitleIndex(const Grid& inventory)
    {
        const int item = inventory.ColIndex(invcol::Item);
        if (item < 0)
            return;
        // Every folded title with its row, then grouped (equal titles together, rows rising) and
        // laid out one group after another.
        struct Entry {
            size_t hash;
            size_t at;
            qsizetype size;
            int row;
        };
        std::vector<Entry> entries;
        std::vector<char> texts;
        for (int row = 1; row < inventory.Rows(); ++row) {
            const QByteArrayView title = inventory.cellView(row, item);
            if (title.isEmpty())
                continue;
            const size_t at = texts.size();
            texts.resize(at + static_cast<size_t>(title.size()) + 8);
            qsizetype size = title.size();
            std::optional<size_t> hash = foldedAsciiHash(title, texts.data() + at);
            if (!hash) {
                const QByteArray wide = QString::fromUtf8(title).toCaseFolded().toUtf8();
                size = wide.size();
                texts.resize(at + static_cast<size_t>(size));
                std::memcpy(texts.data() + at, wide.constData(), static_cast<size_t>(size));
                hash = titleHash(wide);
            } else {
                texts.resize(at + static_cast<size_t>(size));
            }
            entries.push_back({*hash, at, size, row});
        }
        const auto textOf = [&texts](const Entry& e) { return QByteArrayView(texts.data() + e.at, e.size); };
        std::sort(entries.begin(), entries.end(), [&textOf](const Entry& a, const Entry& b) {
            if (a.hash != b.hash)
                return a.hash < b.hash;
            if (const int order = textOf(a).compare(textOf(b)); order != 0)
                return order < 0;
            return a.row < b.row;
        });
        // Kept at most half full, so that a look-up meets few others.
        m_slots.assign(std::bit_ceil(std::max<size_t>(64, 2 * entries.size())), Slot{0, kFree});
        const size_t mask = m_slots.size() - 1;
        for (size_t first = 0; first < entries.size();) {
            size_t last = first + 1;
            while (last < entries.size() && entries[last].hash == entries[first].hash
                   && textOf(entries[last]) == textOf(entries[first]))
                ++last;
            // The group's words: the title's size, its row count, the rows, then the title's bytes.
            const size_t at = m_words.size();
            const qsizetype size = entries[first].size;
            m_words.resize(at + 2 + (last - first) + (static_cast<size_t>(size) + 3) / 4);
            m_words[at] = static_cast<std::uint32_t>(size);
            m_words[at + 1] = static_cast<std::uint32_t>(last - first);
            for (size_t k = first; k < last; ++k)
                m_words[at + 2 + (k - first)] = static_cast<std::uint32_t>(entries[k].row);
            std::memcpy(&m_words[at + 2 + (last - first)], texts.data() + entries[first].at, static_cast<size_t>(size));
            size_t slot = entries[first].hash & mask;
            while (m_slots[slot].at != kFree)
                slot = (slot + 1) & mask;
            m_slots[slot] = {tagOf(entries[first].hash), static_cast<std::uint32_t>(at)};
            first = last;
        }
    }
    // The rows whose "Item" is the record's title (its cell's bytes) without the blanks around it;
    // none for an empty title.
    std::span<const int> rowsOf(QByteArrayView description) { return rowsOf(description, m_folded); }
    // The same, the title folded into `room` (each walker of the records has its own).
    std::span<const int> rowsOf(QByteArrayView description, std::vector<char>& room) const
    {
        if (m_words.empty())
            return {};
        qsizetype begin = 0;
        qsizetype end = description.size();
        while (begin < end && description[begin] == ' ')
            ++begin;
        while (end > begin && description[end - 1] == ' ')
            --end;
        if (begin == end)
            return {};
        const QByteArrayView title = description.sliced(begin, end - begin);
        if (room.size() < static_cast<size_t>(title.size()) + 8)
            room.resize(static_cast<size_t>(title.size()) + 8);
        QByteArrayView folded(room.data(), title.size());
        QByteArray wide;
        std::optional<size_t> hashed = foldedAsciiHash(title, room.data());
        if (!hashed) {
            wide = QString::fromUtf8(title).toCaseFolded().toUtf8();
            folded = wide;
            hashed = titleHash(folded);
        }
        const size_t hash = *hashed;
        const std::uint32_t tag = tagOf(hash);
        const size_t mask = m_slots.size() - 1;
        for (size_t slot = hash & mask;; slot = (slot + 1) & mask) {
            const Slot s = m_slots[slot];
            if (s.at == kFree)
                return {};
            if (s.tag != tag)
                continue;
            const std::uint32_t* const group = &m_words[s.at];
            const std::uint32_t rows = group[1];
            if (group[0] == static_cast<std::uint32_t>(folded.size())
                && std::memcmp(group + 2 + rows, folded.data(), static_cast<size_t>(folded.size())) == 0)
                return {reinterpret_cast<const int*>(group + 2), rows};
        }
    }

private:
    struct Slot {
        std::uint32_t tag;
        std::uint32_t at; // the group's first word, kFree for a free slot
    };
    static constexpr std::uint32_t kFree = 0xFFFFFFFFu;
    static std::uint32_t tagOf(size_t hash) { return static_cast<std::uint32_t>(static_cast<std::uint64_t>(hash) >> 32); }

    std::vector<Slot> m_slots;          // a power of two of them
    std::vector<std::uint32_t> m_words; // the groups, one after another
    std::vector<char> m_folded;         // the title looked up last, folded
};

// A listing type as the update compares it: an item's "Type" is one of these texts exactly (case
// counts) or none of them; a record's is one of the first three.
enum class ListingKind : std::uint8_t { Other, Regular, Dutch, Store, FixedPrice };

ListingKind itemKindOf(QByteArrayView type)
{
    if (type == "Regular")
        return ListingKind::Regular;
    if (type == "Dutch")
        return ListingKind::Dutch;
    if (type == "Store")
        return ListingKind::Store;
    if (type == "Fixed Price")
        return ListingKind::FixedPrice;
    return ListingKind::Other;
}

// Whether an item of kind `item` stands for a listing of the record's kind.
bool typeMatches(ListingKind item, ListingKind record)
{
    return item != ListingKind::Other && (item == record || (record == ListingKind::Store && item == ListingKind::FixedPrice));
}

// The cells of an inventory row the update reads, each read once however many records name the
// item: a hundred thousand sales of five thousand items would otherwise make a text of the same
// few cells for every sale.
class InventoryItems
{
public:
    struct Item {
        std::optional<Cents> unitCost;
        // UTF-8, as a record's cell takes it: the grid's own bytes, which stay while the update
        // runs (it writes the inventory's cells only once it has read the last record).
        QByteArrayView vendor;
        QByteArrayView catalogue;
    };
    explicit InventoryItems(const Grid& inventory)
        : m_grid(inventory)
        , m_typeCol(inventory.ColIndex(invcol::Type))
        , m_costCol(inventory.ColIndex(invcol::UnitCost))
        , m_vendorCol(inventory.ColIndex(invcol::Vendor))
        , m_catalogueCol(inventory.ColIndex(invcol::Catalogue))
        , m_kinds(static_cast<size_t>(std::max(inventory.Rows(), 0)), ListingKind::Other)
        , m_items(m_kinds.size())
    {
        // Every type at once, a byte each: the records of a title try its items' types one by one.
        for (int row = 1; m_typeCol >= 0 && row < inventory.Rows(); ++row)
            m_kinds[static_cast<size_t>(row)] = itemKindOf(inventory.cellView(row, m_typeCol));
    }
    // The row's type (Other for a column the inventory lacks).
    ListingKind kind(int row) const { return m_kinds[static_cast<size_t>(row)]; }
    // Every row's cells read now, for walkers on other threads, which read them through at().
    void readAll()
    {
        for (int row = 1; row < static_cast<int>(m_items.size()); ++row)
            (*this)[row];
    }
    const Item& at(int row) const { return *m_items[static_cast<size_t>(row)]; }
    // The cost, vendor and catalogue cells of the row (empty texts for a column the inventory lacks).
    const Item& operator[](int row)
    {
        auto& slot = m_items[static_cast<size_t>(row)];
        if (!slot) {
            Item item;
            // No "Unit Cost" column costs nothing.
            item.unitCost = m_costCol < 0 ? std::optional<Cents>(Cents(0))
                                          : Cents::addendOfCell(m_grid.cellView(row, m_costCol));
            if (m_vendorCol >= 0)
                item.vendor = m_grid.cellView(row, m_vendorCol);
            if (m_catalogueCol >= 0)
                item.catalogue = m_grid.cellView(row, m_catalogueCol);
            slot = std::move(item);
        }
        return *slot;
    }

private:
    const Grid& m_grid;
    int m_typeCol, m_costCol, m_vendorCol, m_catalogueCol;
    std::vector<ListingKind> m_kinds;
    std::vector<std::optional<Item>> m_items;
};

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

// The record columns the update reads and writes, found once.
struct RecordColumns {
    explicit RecordColumns(const Grid& records)
        : es(records.colIndexOf(col::ES))
        , description(records.colIndexOf(col::Description))
        , qty(records.colIndexOf(col::Qty))
        , flags(records.colIndexOf(col::Flags))
        , itemCost(records.colIndexOf(col::ItemCost))
        , vendorId(records.colIndexOf(col::VendorID))
        , stockId(records.colIndexOf(col::StockID))
        , itemNumber(records.colIndexOf(col::ItemNumber))
        , store(records.colIndexOf(col::Store))
        , di(records.colIndexOf(col::DI))
    {
    }
    int es, description, qty, flags, itemCost, vendorId, stockId, itemNumber, store, di;
};

// Whether a cell is the one character `c` (a status or a flag).
bool cellIs(QByteArrayView cell, char c)
{
    return cell.size() == 1 && cell[0] == c;
}

// A cell of a record as its line holds it, escapes and all, found from the nearer end of the line
// (the columns are the record's own, so the cell is there). Enough where the question reads the same
// of the written bytes as of the text: whether a status or the flags are or hold a letter that no
// escape is written with, where a cell of one byte holds no escape.
QByteArrayView writtenCell(const RowBytes& line, int cols, int col)
{
    return tableline::cellOf(line, cols, col).written();
}
QByteArrayView writtenCell(const Grid& records, int row, int col)
{
    return writtenCell(records.packedRow(row), records.Cols(), col);
}

// writtenCell of the record's flags, given its status as writtenCell read it: where the flags come
// a few short cells after the status (the program's own column order), they are found from the
// status onward instead of from the line's end again.
QByteArrayView writtenFlags(const RowBytes& line, int cols, const RecordColumns& c, QByteArrayView status)
{
    if (c.flags <= c.es)
        return writtenCell(line, cols, c.flags);
    const char* const end = line.data() + line.size();
    const char* p = status.data() + status.size();
    for (int tabs = c.flags - c.es; tabs > 0; ++p) {
        if (p == end)
            return {}; // an empty line: every cell empty
        if (*p == '\t')
            --tabs;
    }
    const char* q = p;
    while (q < end && *q != '\t')
        ++q;
    return {p, q - p};
}

// How far ahead of the record being read the update asks for the lines of those to come: a pass
// over a whole folder otherwise waits for the memory at every record.
constexpr int kRowsAhead = 16;

// Asks for the last bytes of a record's line ahead of their reading: its status and flags are among
// its last cells, read first from that end.
void prefetchLineEnd(const RowBytes& line)
{
#if defined(__GNUC__)
    constexpr qsizetype kTail = 128;
    if (line.isEmpty())
        return;
    const char* const end = line.data() + line.size();
    for (const char* at = line.size() > kTail ? end - kTail : line.data(); at < end; at += 64)
        __builtin_prefetch(at);
    __builtin_prefetch(end - 1);
#else
    Q_UNUSED(line);
#endif
}

// The cells of a record the update reads and writes, found in one pass over its line rather than by
// a search of the line for each: an update reads eight cells of most of a folder's records, and
// writes four of them into one new line made from the same pass.
class RecordCells
{
public:
    explicit RecordCells(const Grid& records, const RecordColumns& c)
        : RecordCells(&records, records.Cols(), c)
    {
    }
    // For a walker that reads lines handed to it (of `count` cells) and no grid: it reads a cell only
    // where plain() says so.
    RecordCells(int count, const RecordColumns& c)
        : RecordCells(nullptr, count, c)
    {
    }
    // The row whose cells the views answer, until the row next changes.
    void read(int row) { read(row, m_grid->packedRow(row)); }
    // The same from the row's line, handed over (a walker on another thread never asks the grid).
    void read(int row, const RowBytes& line)
    {
        m_row = row;
        m_found = tableline::findCells(line, m_count, m_cols, m_spans);
    }
    int row() const { return m_row; }
    // Whether the row's line holds every cell, each found (else it is an empty line, read and written
    // through the grid).
    bool found() const { return m_found; }
    const tableline::CellSpan& span(int col) const { return m_spans[static_cast<size_t>(m_slot[static_cast<size_t>(col)])]; }
    // Whether the line held every cell and each of `cols` as it is, no escape in it: then the cells
    // are read from the line alone, never through the grid.
    bool plain(std::initializer_list<int> cols) const
    {
        return m_found && std::none_of(cols.begin(), cols.end(), [this](int col) { return span(col).escaped; });
    }
    // A cell of the row read last, one of the columns above: as its line holds it, or through the
    // grid where the line holds it escaped or the line is not one of every cell (an empty row).
    QByteArrayView operator()(int col) const
    {
        if (m_found && !span(col).escaped)
            return span(col).written();
        return m_grid->cellView(m_row, col);
    }
    // recordlistingtype of the row.
    ListingKind kind(const RecordColumns& c) const
    {
        if (cellIs((*this)(c.store), '1'))
            return ListingKind::Store;
        if (cellIs((*this)(c.di), '1'))
            return ListingKind::Dutch;
        return ListingKind::Regular;
    }
    // Its quantity as a whole number, halves to the even one; nothing when it is too large.
    std::optional<std::int64_t> quantity(const RecordColumns& c) const
    {
        const QByteArrayView cell = (*this)(c.qty);
        if (const std::optional<std::int64_t> count = plainCount(cell))
            return count;
        const std::optional<int> qty = cellWholeNumber(QString::fromUtf8(cell));
        return qty ? std::optional<std::int64_t>(*qty) : std::nullopt;
    }

    // A plain count (nearly every record's quantity): up to nine digits, nothing else. The rest is
    // read by the cell rule.
    static std::optional<std::int64_t> plainCount(QByteArrayView cell)
    {
        if (cell.isEmpty() || cell.size() > 9
            || !std::all_of(cell.begin(), cell.end(), [](char d) { return d >= '0' && d <= '9'; }))
            return std::nullopt;
        std::int64_t qty = 0;
        for (const char d : cell)
            qty = qty * 10 + (d - '0');
        return qty;
    }

private:
    RecordCells(const Grid* records, int count, const RecordColumns& c)
        : m_grid(records)
        , m_count(count)
        , m_cols{c.es, c.description, c.qty, c.flags, c.itemCost, c.vendorId, c.stockId, c.store, c.di}
        , m_slot(static_cast<size_t>(std::max(count, 0)), -1)
    {
        std::sort(m_cols.begin(), m_cols.end());
        m_cols.erase(std::unique(m_cols.begin(), m_cols.end()), m_cols.end());
        for (size_t i = 0; i < m_cols.size(); ++i)
            m_slot[static_cast<size_t>(m_cols[i])] = static_cast<int>(i);
    }

    const Grid* m_grid;
    int m_count;
    std::vector<int> m_cols;
    std::vector<int> m_slot; // by column: its place in m_cols, -1 for one not read
    std::vector<tableline::CellSpan> m_spans;
    int m_row = -1;
    bool m_found = false;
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

// Which part a record's status and flags give it to (read from the nearer end of its line): most
// records are neither running nor sold and not counted yet (a seller's folder is mostly sales
// counted before) and are passed over on these alone, before the other cells are looked for.
enum class RecordPart { None, Running, Sold };
RecordPart partOf(const RowBytes& line, int cols, const RecordColumns& c, bool countRunning, bool countSold)
{
    const QByteArrayView status = writtenCell(line, cols, c.es);
    if (countRunning && cellIs(status, '0'))
        return RecordPart::Running;
    if (countSold && cellIs(status, '3') && !writtenFlags(line, cols, c, status).contains('U'))
        return RecordPart::Sold;
    return RecordPart::None;
}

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

// How many walkers share a plan's walk of a folder of `rows` records: one (the calling thread)
// below some tens of thousands of records, where threads cost more than they save, else at most
// four and no more than the processors.
int stockWalkersFor(int rows)
{
    constexpr int kRowsPerWalker = 20000;
    constexpr int kMostWalkers = 4;
    const int processors = static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
    return std::clamp(rows / kRowsPerWalker, 1, std::min(kMostWalkers, processors));
}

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
        std::deque<StockRun> stockRuns;
        for (int first = 1; first < records.Rows(); first += kRowsPerRun) {
            StockRun& run = stockRuns.emplace_back();
            run.first = first;
            run.last = std::min(first + kRowsPerRun, records.Rows());
            // Allocated here, for the reason the lines' blocks are (see StockRun).
            run.seen.reserve(static_cast<size_t>(run.last - run.first));
        }
        RunQueue::step(stockRuns, walkers, [&look](StockRun& run) { lookAtRun(look, run); });
        std::deque<RowBlock> blocks = placeRunLines(stockRuns);
        RunQueue::step(stockRuns, walkers, [&look](StockRun& run) { writeRunLines(look, run); });
        for (StockRun& run : stockRuns) {
            if (run.failed) {
                for (int row = run.first; row < run.last; ++row)
                    countRow(row);
                continue;
            }
            for (const StockRun::Seen& seen : run.seen) {
                const std::span<const int> rows(seen.items, seen.itemCount);
                RowBytes line;
                if (seen.block >= 0)
                    line = blocks[static_cast<size_t>(seen.block)].slice(seen.offset, seen.size);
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
