#pragma once

#include "platform/grid.h"
#include "platform/ownthread.h"

#include <QString>

#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

// The grid's sort engine: the keys a sort prepares from the cells, keeps between sorts and orders
// the rows by. A sort goes in three steps: Grid::prepareSortKeys (the keys each sort key reads,
// kept or made now), grid_detail::orderRows (the rows' new order from those keys alone; by one kept
// column sorted before, grid_detail::orderRowsByRanks from the places its first sort noted) and
// Grid::applySortOrder (the rows, and the kept keys' slots, put in that order).
namespace bm::grid_detail {

// Sort keys, computed once per row: a kind (empty < number < text), then the value of that kind.
// Every number is read by the text-value readers and kept as exact integers: dates as seconds,
// amounts as cents, invoice numbers as the number itself, and the numbers of plain text as their
// whole part and their first 18 decimals (so "0.1" and "0.10" tie and nothing passes through a
// double). Texts compared without regard to letter case are folded once instead of in every
// comparison, except plain ASCII cells: their key is the cell's own bytes in the row's line, folded
// as they are compared, so preparing them copies nothing. Other texts go one after another into one
// buffer (SortTexts), so that preparing a key makes no allocation of its own.
struct SortTexts {
    std::u16string units;
    QStringView at(std::uint32_t offset, std::uint32_t size) const { return {units.data() + offset, size}; }
};

// One row's key as the sort looks at it: the kind, the numbers, the first bytes of the text in an
// encoding that orders as the text's UTF-16 units do (each unit written as UTF-8 writes a code
// point: one byte below 0x80, up to three above), and where the whole key is. Rows that tie on the
// numbers and the first sixteen bytes look at the whole text (a column of texts alone is ordered by
// the first thirty-two first); generated and real titles alike often share their first words, so a
// short prefix would send most comparisons there.
enum : std::uint8_t { TextNone = 0, TextUnits = 1, TextAscii = 2, TextAsciiFolded = 3 };

struct SortEntry {
    std::int64_t whole = 0;
    std::int64_t decimals = 0;
    std::uint64_t prefixHi = 0;  // bytes 0-7 of the encoded text, the first in the top bits
    std::uint64_t prefixLo = 0;  // bytes 8-15
    std::uint64_t prefix2Hi = 0; // bytes 16-23: a column of texts is ordered by these too
    std::uint64_t prefix2Lo = 0; // bytes 24-31
    const void* text = nullptr;  // the whole text: ASCII bytes in the row's line, or UTF-16 units
    std::uint32_t textSize = 0;
    std::uint32_t limitAt = 0;   // 1 + the index of the number's limit key, 0 when it has none
    std::uint32_t textAt = 0;    // UTF-16 units: their offset in the keys' SortTexts
    std::uint8_t kind = 0;
    std::uint8_t textForm = TextNone;
    std::uint8_t encodedSize = 0; // the encoded text's bytes, 33 standing for more than 32
};

// The keys of one column under one order. Keys kept between sorts hold an entry for every row, at
// the row's slot (SortWork::slots); keys made for one sort of a block of rows hold them by row,
// `base` being the first row held.
struct SortKeys {
    int col = 0;
    ColDataType type = ColDataType::Text;
    int orderClass = 0;
    int base = 0;
    std::vector<SortEntry> entries;
    SortTexts texts;
    std::vector<QString> limits;
    // Where (nearly) every entry is an empty cell or a whole number within 2^39 either way (every
    // date in seconds and every amount in cents a seller meets): each entry's ascending place among
    // them as one number, kPackedNone for an entry that is neither (a header row's text), in the
    // entries' order. A sort by this key alone reads these eight bytes a row instead of the entry.
    static constexpr std::uint64_t kPackedNone = ~std::uint64_t(0);
    std::vector<std::uint64_t> packed;
    bool anyNumber = true;   // false: every entry is empty or a text, whatever rows a sort takes
    // Each entry's place among the distinct keys of the rows a sort by these keys alone took (equal
    // keys share one), at the entries' slots, kUnranked for the rows it did not take; noted by the
    // first such sort (empty until then, `ranked` false): a sort again by them alone of rows that
    // all have a place puts them in order by these places in two passes, comparing nothing. The
    // places are of the rows that sort took: a row of another block (a group sorted apart) has none
    // and sends the sort back to comparing. An entry written with another key leaves no place true.
    static constexpr std::uint32_t kUnranked = ~std::uint32_t(0);
    std::vector<std::uint32_t> ranks;
    std::uint32_t rankCount = 0;
    bool ranked = false;

    // What the keys hold in memory (a plain ASCII cell's text is read in its row's line).
    std::size_t bytes() const
    {
        std::size_t held = sizeof(SortKeys) + entries.capacity() * sizeof(SortEntry)
                           + texts.units.capacity() * sizeof(char16_t) + limits.capacity() * sizeof(QString)
                           + packed.capacity() * sizeof(std::uint64_t) + ranks.capacity() * sizeof(std::uint32_t);
        for (const QString& limit : limits)
            held += static_cast<std::size_t>(limit.capacity()) * sizeof(char16_t);
        return held;
    }
};

// Keys of every row prepared on a thread of their own (Grid::prepareSortKeysAhead) from the rows'
// lines as they were when it started: the lines are held here, so that the bytes it reads (and its
// ASCII keys point into) stay while rows are written. The next sort takes the keys, each row whose
// line is no longer the one held made again from its line then. The columns prepared ahead together
// share one copy of the lines (a million rows' copy is tens of milliseconds of fresh memory on the
// window thread); the last of them to go releases it there, as the counts of RowBytes want.
struct SortKeysAhead {
    int col = 0;
    ColDataType type = ColDataType::Text;
    int orderClass = 0;
    std::shared_ptr<const std::vector<RowBytes>> lines;
    std::unique_ptr<SortKeys> keys;   // set by the thread as it ends, read once it was joined
    std::atomic<bool> cancelled{false};
    OwnThread thread;

    ~SortKeysAhead()
    {
        cancelled = true;
        thread.waitUntilEnded();
    }
};

struct TextRunItem {
    std::uint64_t hi;
    std::uint64_t lo;
    std::uint32_t rest;
    std::uint32_t row;
};

// What a sort works in, kept with the kept keys: sorting a folder back and forth allocates (and
// faults in) none of it again. It goes when the last kept keys go.
//
// The kept keys stay where they were prepared; `slots` says, for each row, where its entry is in
// each of them, and only it follows the rows through a sort (four bytes a row, however many
// columns' keys are kept). A sort reads its first key's entries gathered into the rows' order
// (`entries`) and a later key's through the slots.
struct SortWork {
    struct NumberItem {
        std::int64_t whole;
        std::uint32_t index;
        std::uint8_t kind;
    };
    // The first thirty-two bytes of the encoded text, read once, so that texts sharing their first
    // words (most titles share a few) are told apart without a second pass over the entries. The
    // encoded size up to thirty-three: of two texts with the same first thirty-two bytes, the one
    // that ends within them comes first, and two that both end there are equal.
    struct TextItem {
        std::uint64_t hi, lo, hi2, lo2;
        std::uint32_t index;
        std::uint8_t kind, size;
    };
    std::vector<NumberItem> numbers;
    std::vector<TextItem> texts;
    std::vector<std::uint64_t> packed;
    std::vector<std::uint64_t> countedPacked; // `packed` put in order by counting, then swapped with it
    std::vector<std::uint32_t> order;
    std::vector<TextRunItem> runs;
    std::vector<SortEntry> entries;   // the first key's entries of the rows sorted, in their order
    std::vector<std::uint32_t> slots; // while keys are kept: each row's entry in them
    std::vector<std::uint32_t> movedSlots; // a sort's slots gathered into the rows' new order
    std::vector<std::uint32_t> rankStarts; // a sort by ranks: where each place's rows begin
    std::vector<std::uint32_t> rowRanks;   // a sort by ranks: each row's place, in the rows' order
    // The entries and packed values of a column's keys dropped while others stay kept (a cell of
    // it written): the next keys prepared fill this memory instead of taking fresh memory.
    std::vector<SortEntry> spareEntries;
    std::vector<std::uint64_t> sparePacked;
    bool slotsInOrder = true;         // slots[r] == r: the kept keys are in the rows' order
    // The last sort: its rows, its first key's column and the type it read the column by, kind of
    // order and direction, and the grid's content version it left (Grid::contentVersion); any change
    // since tells that the rows may be in another order (a change of the column's type moves no
    // version: the type tells it).
    struct LastSort {
        int first = -1;
        int last = -1;
        int col = -1;
        ColDataType type = ColDataType::Text;
        int orderClass = 0;
        bool descending = false;
        std::uint64_t version = 0;
    };
    std::optional<LastSort> lastSort;
    // What the last orderRows sorted (and left in its order): `packed`, `numbers`, `texts` (the
    // first thirty-two bytes, runs tying on them then put in order in `order` alone) or the rows
    // compared by their entries.
    enum OrderedBy : std::uint8_t { ByPacked, ByNumbers, ByTexts, ByEntries };
    OrderedBy orderedBy = ByEntries;
};

// One sort key as a sort reads it: its entries by row from the first row sorted, or through the
// kept keys' slots.
struct UsedKeys {
    const SortKeys* keys;
    const SortEntry* entries;   // by row from the first row sorted, or by slot
    const std::uint32_t* slots; // the first row sorted's slot, or null
    bool descending;
    const SortEntry& at(std::uint32_t i) const { return slots ? entries[slots[i]] : entries[i]; }
    // Row i's entry fetched ahead of its read: through the slots the entries are read far apart.
    void fetchAhead(std::uint32_t i) const
    {
        if (slots)
            __builtin_prefetch(&entries[slots[i]]);
    }
    // Where row i's entry is in keys->entries (and keys->packed).
    std::size_t slotOf(std::uint32_t i) const
    {
        return slots ? slots[i] : static_cast<std::size_t>(entries - keys->entries.data()) + i;
    }
};

// The whole order of two entries of the keys `keys` (ascending): below 0, 0 (equal keys) or above.
int compareSortEntries(const SortEntry& a, const SortEntry& b, const SortKeys& keys);

// The order of `count` rows under the keys `used` (the first decides, later ones break ties, then
// the rows' order: the sort is stable) into work.order: work.order[i] is the row (counted from the
// first row sorted) that goes to place i. Reads only the keys; the grid is not touched.
void orderRows(std::vector<UsedKeys> used, std::uint32_t count, SortWork& work);

// Notes in `keys` (the keys `key` reads) each sorted row's place among the distinct keys, from
// work.order as orderRows left it for `count` rows by `key` alone; every other row has none.
void noteRanks(const UsedKeys& key, std::uint32_t count, const SortWork& work, SortKeys& keys);

// orderRows by one key whose ranks were noted (SortKeys::ranks): the same order, equal keys in the
// rows' order, by a counting sort of the places. False, with nothing ordered, when a row has no place.
bool orderRowsByRanks(const UsedKeys& key, std::uint32_t count, SortWork& work);

} // namespace bm::grid_detail
