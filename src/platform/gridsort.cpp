// The sort engine's ordering (gridsort.h): the rows' new order worked out from the keys alone
// (orderRows; by one kept column sorted before, orderRowsByRanks), the places a first sort notes
// for the next, and the rows put in that order (Grid::Sort, Grid::applySortOrder). The keys are
// made in gridsortkeys.cpp.
#include "platform/gridsort.h"
#include "platform/gridsortdetail.h"

#include "platform/freshpages.h"

#include <algorithm>
#include <cstring>
#include <numeric>
#include <stdexcept>

namespace bm {

namespace gsd = gridsort_detail;

namespace grid_detail {

namespace {

// The order of `count` rows by one key of packed whole numbers into `work.order`; false (nothing
// done) when a row's entry is not one.
bool orderRowsPacked(const UsedKeys& key, std::uint32_t count, SortWork& work)
{
    const std::vector<std::uint64_t>& values = key.keys->packed;
    if (values.empty() || count >= (1u << gsd::kPlaceBits))
        return false;
    std::vector<std::uint64_t>& packed = work.packed;
    reserveWithPages(packed, count);
    packed.resize(count);
    // An empty cell's place (0 going up, the last going down) stands apart from the numbers'.
    const std::uint64_t emptyPlace = key.descending ? gsd::kPackTop - 1 : 0;
    std::uint64_t low = ~std::uint64_t(0), high = 0;
    for (std::uint32_t i = 0; i < count; ++i) {
        const std::uint64_t v = values[key.slotOf(i)];
        if (v == SortKeys::kPackedNone)
            return false;
        // Going down, the same places mirrored: empty cells after every number.
        const std::uint64_t place = key.descending ? gsd::kPackTop - 1 - v : v;
        if (place != emptyPlace) {
            low = std::min(low, place);
            high = std::max(high, place);
        }
        packed[i] = (place << gsd::kPlaceBits) | i;
    }
    const std::uint64_t mask = (std::uint64_t(1) << gsd::kPlaceBits) - 1;
    if (low > high)
        low = high = 0;   // every cell empty
    if (high - low < gsd::kCountedValues && high - low < count) {
        // A column of a few values (an end state, a flag, a quantity; empty cells or not) is put in
        // order by counting: each value's rows in their order, as the sort of the packed numbers
        // leaves them, in two passes instead of a sort of every row. Places 1 .. span + 1 are the
        // numbers', 0 the empty cells' going up, span + 2 going down.
        const std::uint64_t span = high - low;
        const auto bucketOf = [&](std::uint64_t entry) -> size_t {
            const std::uint64_t place = entry >> gsd::kPlaceBits;
            if (place == emptyPlace)
                return key.descending ? static_cast<size_t>(span) + 2 : 0;
            return static_cast<size_t>(place - low) + 1;
        };
        std::vector<std::uint32_t>& starts = work.rankStarts;
        starts.assign(static_cast<size_t>(span) + 4, 0);
        for (std::uint32_t i = 0; i < count; ++i)
            ++starts[bucketOf(packed[i]) + 1];
        for (size_t b = 1; b < starts.size(); ++b)
            starts[b] += starts[b - 1];
        std::vector<std::uint64_t>& sorted = work.countedPacked;
        reserveWithPages(sorted, count);
        sorted.resize(count);
        for (std::uint32_t i = 0; i < count; ++i)
            sorted[starts[bucketOf(packed[i])]++] = packed[i];
        packed.swap(sorted);
    } else {
        std::sort(packed.begin(), packed.end());
    }
    for (std::uint32_t i = 0; i < count; ++i)
        work.order[i] = static_cast<std::uint32_t>(packed[i] & mask);
    return true;
}

int compareTexts(const SortEntry& a, const SortEntry& b)
{
    const std::uint32_t n = std::min(a.textSize, b.textSize);
    std::uint32_t i = 0;
    if (a.textForm == b.textForm && (a.textForm == TextAscii || a.textForm == TextAsciiFolded)) {
        // Two cells of plain ASCII: eight bytes at a time while they are the same (folded or not,
        // equal bytes are equal letters); the bytes that differ are compared one by one.
        const auto* x = static_cast<const char*>(a.text);
        const auto* y = static_cast<const char*>(b.text);
        for (; i + 8 <= n; i += 8) {
            std::uint64_t u, v;
            std::memcpy(&u, x + i, 8);
            std::memcpy(&v, y + i, 8);
            if (u != v)
                break;
        }
        const bool fold = a.textForm == TextAsciiFolded;
        for (; i < n; ++i) {
            char16_t p = static_cast<unsigned char>(x[i]), q = static_cast<unsigned char>(y[i]);
            if (p != q && fold) {
                p = gsd::foldAscii(p);
                q = gsd::foldAscii(q);
            }
            if (p != q)
                return p < q ? -1 : 1;
        }
        return a.textSize == b.textSize ? 0 : (a.textSize < b.textSize ? -1 : 1);
    }
    for (; i < n; ++i) {
        const char16_t x = gsd::textUnit(a, i), y = gsd::textUnit(b, i);
        if (x != y)
            return x < y ? -1 : 1;
    }
    return a.textSize == b.textSize ? 0 : (a.textSize < b.textSize ? -1 : 1);
}

// Sixteen bytes of an entry's encoded text (setPrefix's encoding) from byte `offset` on, as two
// numbers that order as the bytes do, and how many encoded bytes it has from there (17 standing for
// "more than sixteen": the rest decides). Past the end the bytes are zero: a text and a longer one
// holding it tie on the bytes and are told apart by the count.
struct TextSlice {
    std::uint64_t hi = 0;
    std::uint64_t lo = 0;
    std::uint32_t rest = 0;
};

TextSlice textSliceAt(const SortEntry& e, std::uint32_t offset)
{
    TextSlice slice;
    unsigned char bytes[16] = {};
    slice.rest = gsd::encodedBytesAt(e, offset, bytes, 16);
    slice.hi = gsd::bigEndianWord(bytes);
    slice.lo = gsd::bigEndianWord(bytes + 8);
    return slice;
}

// Orders rows of text keys that tie on their first `offset` encoded bytes and have more, a run at
// a time: each pass reads the next sixteen bytes of every row of a run once into a small array and
// sorts that, so that a long run of titles sharing their first words is not ordered by whole-text
// comparisons between texts far apart in memory. Rows whose texts are equal are ordered by `tie`
// (the later keys, then the rows' order). `work` is the caller's, kept between runs.
template <typename Tie>
void orderTiedTexts(std::uint32_t* rows, std::uint32_t count, std::uint32_t offset, const UsedKeys& key, bool down,
                    const Tie& tie, std::vector<TextRunItem>& work)
{
    struct Run {
        std::uint32_t begin, end, offset;
    };
    // Most runs are a few titles told apart by their next sixteen bytes: the list of runs still to
    // order (which allocates) is only made for those that tie on those too.
    std::vector<Run> runs;
    for (Run run{0, count, offset};; run = runs.back(), runs.pop_back()) {
        work.clear();
        for (std::uint32_t i = run.begin; i < run.end; ++i) {
            const TextSlice slice = textSliceAt(key.at(rows[i]), run.offset);
            work.push_back({slice.hi, slice.lo, slice.rest, rows[i]});
        }
        const auto before = [down](const TextRunItem& a, const TextRunItem& b) {
            if (a.hi != b.hi)
                return down ? a.hi > b.hi : a.hi < b.hi;
            if (a.lo != b.lo)
                return down ? a.lo > b.lo : a.lo < b.lo;
            return down ? a.rest > b.rest : a.rest < b.rest;
        };
        std::sort(work.begin(), work.end(), [&](const TextRunItem& a, const TextRunItem& b) {
            if (before(a, b))
                return true;
            if (before(b, a))
                return false;
            // The same bytes: equal texts are put by `tie`; longer ones wait for the next pass.
            return a.rest <= 16 ? tie(a.row, b.row) : a.row < b.row;
        });
        for (std::uint32_t i = 0; i < work.size(); ++i)
            rows[run.begin + i] = work[i].row;
        for (std::uint32_t i = 0; i < work.size();) {
            std::uint32_t j = i + 1;
            while (j < work.size() && work[j].hi == work[i].hi && work[j].lo == work[i].lo && work[j].rest == work[i].rest)
                ++j;
            if (j - i > 1 && work[i].rest > 16)
                runs.push_back({run.begin + i, run.begin + j, run.offset + 16});
            i = j;
        }
        if (runs.empty())
            return;
    }
}

} // namespace

// The whole order of two keys of one column (ascending).
int compareSortEntries(const SortEntry& a, const SortEntry& b, const SortKeys& keys)
{
    if (a.kind != b.kind)
        return a.kind < b.kind ? -1 : 1;
    if (a.kind == 1) {
        if (a.whole != b.whole)
            return a.whole < b.whole ? -1 : 1;
        if (a.decimals != b.decimals)
            return a.decimals < b.decimals ? -1 : 1;
        if (a.limitAt != 0 || b.limitAt != 0) {
            const QString none;
            const QString& la = a.limitAt ? keys.limits[a.limitAt - 1] : none;
            const QString& lb = b.limitAt ? keys.limits[b.limitAt - 1] : none;
            if (const int limit = la.compare(lb, Qt::CaseSensitive))
                return limit;
        }
    } else if (a.kind != 2) {
        return 0;
    }
    // The text: a word's or what follows a whole number ("1001B").
    if (a.prefixHi != b.prefixHi)
        return a.prefixHi < b.prefixHi ? -1 : 1;
    if (a.prefixLo != b.prefixLo)
        return a.prefixLo < b.prefixLo ? -1 : 1;
    return compareTexts(a, b);
}

void orderRows(std::vector<UsedKeys> used, std::uint32_t count, SortWork& work)
{
    // How many rows ahead an entry read through the slots is fetched.
    constexpr std::uint32_t kFetchAhead = 16;
    // Rows the first key ties on: the later keys decide, then the rows' order (the sort is stable).
    const auto laterKeysPutFirst = [&](std::uint32_t a, std::uint32_t b) {
        for (size_t k = 1; k < used.size(); ++k) {
            if (const int cmp = compareSortEntries(used[k].at(a), used[k].at(b), *used[k].keys))
                return used[k].descending ? cmp > 0 : cmp < 0;
        }
        return a < b;
    };
    std::vector<std::uint32_t>& order = work.order;
    reserveWithPages(order, count);
    order.resize(count);
    work.orderedBy = SortWork::ByEntries;
    if (used.size() == 1 && orderRowsPacked(used.front(), count, work)) {
        work.orderedBy = SortWork::ByPacked;
        return;
    }
    std::iota(order.begin(), order.end(), 0u);
    if (!used.empty()) {
        const bool down = used.front().descending;
        using TextItem = SortWork::TextItem;
        std::vector<TextItem>& textItems = work.texts;
        const auto textItemOf = [](const SortEntry& x, std::uint32_t i) {
            return TextItem{x.prefixHi, x.prefixLo, x.prefix2Hi, x.prefix2Lo, i, x.kind, x.encodedSize};
        };
        bool numbersOnly = false;
        bool textsOnly = !used.front().keys->anyNumber;
        if (textsOnly) {
            // A column of texts is sorted by the first thirty-two bytes of each: they are read once,
            // through the slots, and the entries are not gathered.
            reserveWithPages(textItems, count);
            textItems.resize(count);
            for (std::uint32_t i = 0; i < count; ++i) {
                if (i + kFetchAhead < count)
                    used.front().fetchAhead(i + kFetchAhead);
                textItems[i] = textItemOf(used.front().at(i), i);
            }
        } else {
            // Other sorts read the first key over and over: its entries are gathered into the
            // rows' order once.
            if (used.front().slots) {
                UsedKeys& front = used.front();
                reserveWithPages(work.entries, count);
                work.entries.resize(count);
                for (std::uint32_t i = 0; i < count; ++i) {
                    if (i + kFetchAhead < count)
                        front.fetchAhead(i + kFetchAhead);
                    work.entries[i] = front.at(i);
                }
                front.entries = work.entries.data();
                front.slots = nullptr;
            }
            const SortEntry* const g = used.front().entries;
            numbersOnly = textsOnly = true;
            for (std::uint32_t i = 0; i < count; ++i) {
                numbersOnly = numbersOnly && g[i].kind <= 1 && g[i].decimals == 0 && g[i].limitAt == 0 && g[i].textForm == TextNone;
                textsOnly = textsOnly && g[i].kind != 1;
            }
            if (textsOnly && !numbersOnly) {
                reserveWithPages(textItems, count);
                textItems.resize(count);
                for (std::uint32_t i = 0; i < count; ++i)
                    textItems[i] = textItemOf(g[i], i);
            }
        }
        const SortEntry* const e = used.front().entries;
        // Most columns hold one kind of key: dates and amounts whole numbers, titles and names
        // texts. Their sorts order a small array of just that (one compare in most steps); only
        // ties look further.
        if (numbersOnly) {
            work.orderedBy = SortWork::ByNumbers;
            using Item = SortWork::NumberItem;
            std::vector<Item>& items = work.numbers;
            reserveWithPages(items, count);
            items.resize(count);
            for (std::uint32_t i = 0; i < count; ++i)
                items[i] = {e[i].whole, i, e[i].kind};
            std::sort(items.begin(), items.end(), [&](const Item& a, const Item& b) {
                if (a.kind != b.kind)
                    return down ? a.kind > b.kind : a.kind < b.kind;
                if (a.whole != b.whole)
                    return down ? a.whole > b.whole : a.whole < b.whole;
                return laterKeysPutFirst(a.index, b.index);
            });
            for (std::uint32_t i = 0; i < count; ++i)
                order[i] = items[i].index;
        } else if (textsOnly) {
            work.orderedBy = SortWork::ByTexts;
            using Item = TextItem;
            std::vector<Item>& items = textItems;
            const auto before = [down](const Item& a, const Item& b) {
                if (a.kind != b.kind)
                    return down ? a.kind > b.kind : a.kind < b.kind;
                if (a.hi != b.hi)
                    return down ? a.hi > b.hi : a.hi < b.hi;
                if (a.lo != b.lo)
                    return down ? a.lo > b.lo : a.lo < b.lo;
                if (a.hi2 != b.hi2)
                    return down ? a.hi2 > b.hi2 : a.hi2 < b.hi2;
                if (a.lo2 != b.lo2)
                    return down ? a.lo2 > b.lo2 : a.lo2 < b.lo2;
                return down ? a.size > b.size : a.size < b.size;
            };
            // First by the first thirty-two bytes alone; the runs that tie on them are put in order
            // afterwards: equal texts by the later keys, longer ones by the rest of their texts.
            std::sort(items.begin(), items.end(), [&](const Item& a, const Item& b) {
                if (before(a, b))
                    return true;
                if (before(b, a))
                    return false;
                return a.index < b.index;
            });
            for (std::uint32_t i = 0; i < count; ++i)
                order[i] = items[i].index;
            for (std::uint32_t i = 0; i < count;) {
                std::uint32_t j = i + 1;
                while (j < count && !before(items[i], items[j]))
                    ++j;
                if (j - i > 1 && items[i].size > 32)
                    orderTiedTexts(order.data() + i, j - i, 32, used.front(), down, laterKeysPutFirst, work.runs);
                else if (j - i > 1)
                    std::sort(order.begin() + i, order.begin() + j, laterKeysPutFirst);
                i = j;
            }
        } else {
            std::sort(order.begin(), order.end(), [&](std::uint32_t a, std::uint32_t b) {
                if (const int cmp = compareSortEntries(e[a], e[b], *used.front().keys))
                    return down ? cmp > 0 : cmp < 0;
                return laterKeysPutFirst(a, b);
            });
        }
    }
}

void noteRanks(const UsedKeys& key, std::uint32_t count, const SortWork& work, SortKeys& keys)
{
    const std::vector<std::uint32_t>& order = work.order;
    std::vector<std::uint32_t>& ranks = keys.ranks;
    reserveWithPages(ranks, keys.entries.size());
    ranks.assign(keys.entries.size(), SortKeys::kUnranked);
    keys.rankCount = 0;
    keys.ranked = true;
    if (count == 0)
        return;
    // Equal keys lie side by side in the order the sort left: each row's place is counted along
    // it, from what the sort ordered (read in turn) where that tells equal keys apart, and from the
    // entries (read far apart) only where it does not.
    std::uint32_t place = 0;
    const auto entriesEqual = [&](std::uint32_t a, std::uint32_t b) {
        const SortEntry& x = key.at(a);
        const SortEntry& y = key.at(b);
        // Texts whose first thirty-two bytes (or their count) differ differ: only the others are
        // compared whole, which reads them in their rows' lines.
        if (x.kind == 2 && y.kind == 2
            && (x.prefix2Hi != y.prefix2Hi || x.prefix2Lo != y.prefix2Lo || x.encodedSize != y.encodedSize))
            return false;
        return compareSortEntries(x, y, keys) == 0;
    };
    switch (work.orderedBy) {
    case SortWork::ByPacked: {
        const std::uint64_t mask = (std::uint64_t(1) << gsd::kPlaceBits) - 1;
        for (std::uint32_t i = 0; i < count; ++i) {
            place += i > 0 && (work.packed[i] >> gsd::kPlaceBits) != (work.packed[i - 1] >> gsd::kPlaceBits);
            ranks[key.slotOf(static_cast<std::uint32_t>(work.packed[i] & mask))] = place;
        }
        break;
    }
    case SortWork::ByNumbers:
        for (std::uint32_t i = 0; i < count; ++i) {
            const SortWork::NumberItem& n = work.numbers[i];
            place += i > 0 && (n.kind != work.numbers[i - 1].kind || n.whole != work.numbers[i - 1].whole);
            ranks[key.slotOf(n.index)] = place;
        }
        break;
    case SortWork::ByTexts: {
        // The items stay in the order of the first thirty-two bytes; the rows of a run tying on
        // them and longer were put in order afterwards, and are told apart by their whole texts.
        const std::vector<SortWork::TextItem>& items = work.texts;
        const auto same32 = [&](const SortWork::TextItem& a, const SortWork::TextItem& b) {
            return a.kind == b.kind && a.hi == b.hi && a.lo == b.lo && a.hi2 == b.hi2 && a.lo2 == b.lo2 && a.size == b.size;
        };
        for (std::uint32_t i = 0; i < count;) {
            std::uint32_t j = i + 1;
            while (j < count && same32(items[i], items[j]))
                ++j;
            place += i > 0;
            ranks[key.slotOf(order[i])] = place;
            for (std::uint32_t k = i + 1; k < j; ++k) {
                if (items[i].size > 32) {
                    if (k + 8 < j)
                        __builtin_prefetch(&key.at(order[k + 8]));
                    place += !entriesEqual(order[k - 1], order[k]);
                }
                ranks[key.slotOf(order[k])] = place;
            }
            i = j;
        }
        break;
    }
    case SortWork::ByEntries: {
        constexpr std::uint32_t kFetchAhead = 16;
        ranks[key.slotOf(order[0])] = 0;
        for (std::uint32_t i = 1; i < count; ++i) {
            if (i + kFetchAhead < count)
                __builtin_prefetch(&key.at(order[i + kFetchAhead]));
            place += !entriesEqual(order[i - 1], order[i]);
            ranks[key.slotOf(order[i])] = place;
        }
        break;
    }
    }
    keys.rankCount = place + 1;
    // Counted along the order the sort left: going down, the places are turned about so that they
    // count up with the keys.
    if (key.descending) {
        for (std::uint32_t i = 0; i < count; ++i) {
            std::uint32_t& rank = ranks[key.slotOf(i)];
            rank = place - rank;
        }
    }
}

bool orderRowsByRanks(const UsedKeys& key, std::uint32_t count, SortWork& work)
{
    const std::vector<std::uint32_t>& ranks = key.keys->ranks;
    const std::uint32_t places = key.keys->rankCount;
    std::vector<std::uint32_t>& starts = work.rankStarts;
    std::vector<std::uint32_t>& rowRanks = work.rowRanks;
    starts.assign(static_cast<size_t>(places) + 1, 0);
    reserveWithPages(rowRanks, count);
    rowRanks.resize(count);
    for (std::uint32_t i = 0; i < count; ++i) {
        const std::uint32_t rank = ranks[key.slotOf(i)];
        if (rank == SortKeys::kUnranked)
            return false;
        const std::uint32_t place = key.descending ? places - 1 - rank : rank;
        rowRanks[i] = place;
        ++starts[place + 1];
    }
    for (std::uint32_t p = 1; p <= places; ++p)
        starts[p] += starts[p - 1];
    // Rows taken in their order: equal keys keep it, as the stable sort does.
    std::vector<std::uint32_t>& order = work.order;
    order.resize(count);
    for (std::uint32_t i = 0; i < count; ++i)
        order[starts[rowRanks[i]]++] = i;
    return true;
}

} // namespace grid_detail

namespace grd = grid_detail;

// ---- sort ----------------------------------------------------------------------------------

void Grid::Sort(int col, SortOrder order)
{
    Sort(m_fixedRows, Rows() - 1, col, order);
}

void Grid::Sort(int first, int last, int col, SortOrder order)
{
    Sort(first, last, std::vector<SortKey>{{col, order}});
}

void Grid::Sort(int first, int last, const std::vector<SortKey>& keys)
{
    recordOther();
    first = std::max(first, 0);
    last = std::min(last, Rows() - 1);
    if (last <= first || keys.empty())
        return;
    for (const auto& key : keys) {
        if (key.col < 0 || key.col >= m_cols)
            throw std::out_of_range("sort column " + std::to_string(key.col) + " is outside the grid");
    }
    // Keys kept for another set of rows are no keys of these.
    std::erase_if(m_sortKeys, [this](const auto& kept) { return kept->entries.size() != m_rows.size(); });
    if (!m_sortWork)
        m_sortWork = std::make_unique<grd::SortWork>();
    // Forgotten before any keys are taken or made: a sort that fails after that (no memory for a
    // later column's keys) leaves kept keys the last sort did not order the rows by.
    m_sortWork->lastSort.reset();
    // Before any row moves: keys prepared ahead hold their entries in the rows' order then.
    if (!m_sortKeysAhead.empty())
        takeSortKeysAhead();
    std::vector<std::unique_ptr<grd::SortKeys>> made(keys.size());
    const std::vector<grd::UsedKeys> used = prepareSortKeys(first, last, keys, made);
    const auto count = static_cast<std::uint32_t>(last - first + 1);
    // A sort by one kept column alone: the second and later ones order the rows by the places the
    // first noted (a seller clicking a header again, or going back to a column sorted before).
    grd::SortKeys* const kept = used.size() == 1 && !m_sortKeys.empty() && used.front().keys == m_sortKeys.back().get()
                                    ? m_sortKeys.back().get()
                                    : nullptr;
    if (!kept || !kept->ranked || !grd::orderRowsByRanks(used.front(), count, *m_sortWork)) {
        grd::orderRows(used, count, *m_sortWork);
        if (kept)
            grd::noteRanks(used.front(), count, *m_sortWork, *kept);
    }
    applySortOrder(first, m_sortWork->order);
    // Kept with the keys (the work goes when they all do): what a look-up by them may rely on.
    const auto firstKey = std::find_if(keys.begin(), keys.end(), [](const SortKey& k) { return k.order != SortOrder::None; });
    if (m_sortWork && firstKey != keys.end())
        m_sortWork->lastSort = grd::SortWork::LastSort{first,
                                                       last,
                                                       firstKey->col,
                                                       m_colData[static_cast<size_t>(firstKey->col)].type,
                                                       gsd::sortOrderClass(firstKey->order),
                                                       gsd::isDescendingOrder(firstKey->order),
                                                       m_contentVersion};
}

void Grid::applySortOrder(int first, const std::vector<std::uint32_t>& order)
{
    grd::SortWork& work = *m_sortWork;
    const auto count = static_cast<std::uint32_t>(order.size());
    // Rows saved in another order are another file: a sort that moved any row is a change.
    // The rows and their slots in the kept keys are gathered into their new order: reads in sorted
    // order, writes one after the other (a walk of the permutation's cycles would miss the cache on
    // both). They go through lists kept between sorts, so that only the first sort takes their
    // memory.
    if (!std::is_sorted(order.begin(), order.end())) {
        contentChanged();
        changesWhole();
        reserveWithPages(m_sortRowsAt, count);
        reserveWithPages(m_sortRowsMoved, count);
        m_rows.permute(static_cast<size_t>(first), order, m_sortRowsAt, m_sortRowsMoved);
        if (!m_sortKeys.empty()) {
            std::vector<std::uint32_t>& slots = work.movedSlots;
            reserveWithPages(slots, count);
            slots.resize(count);
            for (std::uint32_t i = 0; i < count; ++i)
                slots[i] = work.slots[first + order[i]];
            std::copy(slots.begin(), slots.end(), work.slots.begin() + first);
            work.slotsInOrder = false;
        }
    }
    keepSortKeysWithinBudget();
    structureChanged();
}

} // namespace bm
