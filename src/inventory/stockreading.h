#pragma once

#include "core/recordtotals.h"
#include "inventory/inventorygrid.h"
#include "platform/grid.h"
#include "platform/money.h"
#include "platform/rowbytes.h"
#include "platform/tableline.h"
#include "platform/textvalues.h"

#include <QByteArrayView>
#include <QString>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <optional>
#include <span>
#include <vector>

namespace bm::inventorystock_detail {

// What the inventory's stock update reads: a record's cells from its line, the inventory's rows by
// title and the cells of its items. The walk over a folder's records (inventorystock.cpp, and the
// walkers that share it, sharedstockwalk.h) reads each record through these, once a record.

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
size_t titleHash(QByteArrayView folded);

// A title folded as the index compares titles, written at `out` (room for its size and eight bytes
// more), and titleHash of what was written: its UTF-8 bytes with ASCII capitals made small, which is
// what case folding does to ASCII. Nothing when it holds any byte beyond ASCII (that title is
// folded as text). The title is copied whole first and then folded and hashed in place a word at a
// time, its last word filled up with zero bytes (which folding leaves zero): every record's title
// goes through here, and words cut to the title's end were assembled a byte at a time, twice.
inline std::optional<size_t> foldedAsciiHash(QByteArrayView title, char* out)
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
    explicit TitleIndex(const Grid& inventory);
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

ListingKind itemKindOf(QByteArrayView type);

// Whether an item of kind `item` stands for a listing of the record's kind.
inline bool typeMatches(ListingKind item, ListingKind record)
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

// The record columns the update reads and writes, found once.
struct RecordColumns {
    explicit RecordColumns(const Grid& records);
    int es, description, qty, flags, itemCost, vendorId, stockId, itemNumber, store, di;
};

// Whether a cell is the one character `c` (a status or a flag).
inline bool cellIs(QByteArrayView cell, char c)
{
    return cell.size() == 1 && cell[0] == c;
}

// A cell of a record as its line holds it, escapes and all, found from the nearer end of the line
// (the columns are the record's own, so the cell is there). Enough where the question reads the same
// of the written bytes as of the text: whether a status or the flags are or hold a letter that no
// escape is written with, where a cell of one byte holds no escape.
inline QByteArrayView writtenCell(const RowBytes& line, int cols, int col)
{
    return tableline::cellOf(line, cols, col).written();
}
inline QByteArrayView writtenCell(const Grid& records, int row, int col)
{
    return writtenCell(records.packedRow(row), records.Cols(), col);
}

// writtenCell of the record's flags, given its status as writtenCell read it: where the flags come
// a few short cells after the status (the program's own column order), they are found from the
// status onward instead of from the line's end again.
inline QByteArrayView writtenFlags(const RowBytes& line, int cols, const RecordColumns& c, QByteArrayView status)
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
inline void prefetchLineEnd(const RowBytes& line)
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

// Which part a record's status and flags give it to (read from the nearer end of its line): most
// records are neither running nor sold and not counted yet (a seller's folder is mostly sales
// counted before) and are passed over on these alone, before the other cells are looked for.
enum class RecordPart { None, Running, Sold };
inline RecordPart partOf(const RowBytes& line, int cols, const RecordColumns& c, bool countRunning, bool countSold)
{
    const QByteArrayView status = writtenCell(line, cols, c.es);
    if (countRunning && cellIs(status, '0'))
        return RecordPart::Running;
    if (countSold && cellIs(status, '3') && !writtenFlags(line, cols, c, status).contains('U'))
        return RecordPart::Sold;
    return RecordPart::None;
}

} // namespace bm::inventorystock_detail
