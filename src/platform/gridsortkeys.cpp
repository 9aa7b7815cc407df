// The sort engine's keys (gridsort.h): what a sort prepares from each row's cell (Grid::prepareSortKeys,
// Grid::sortKeysFor), kept between sorts within their budget and dropped when their cells change.
#include "platform/gridsort.h"
#include "platform/gridsortdetail.h"

#include "platform/freshpages.h"
#include "platform/tableline.h"
#include "platform/textvalues.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <numeric>

namespace bm {

namespace gridsortkeys_detail {

using namespace grid_detail;
using gridsort_detail::bigEndianWord;
using gridsort_detail::encodedBytesAt;
using gridsort_detail::isDescendingOrder;
using gridsort_detail::kPackBias;
using gridsort_detail::sortOrderClass;

struct GridSortCell {
    int kind = 0;
    std::int64_t whole = 0;
    std::int64_t decimals = 0; // the first 18 decimals of a plain number, with its sign
    QString limitKey;          // numbers at a 64-bit limit (beyond it or on it): their order there
    std::uint32_t textAt = 0;  // the text in the sort's SortTexts
    std::uint32_t textSize = 0;
    const char* ascii = nullptr; // or the cell's ASCII bytes in the row's line (textSize of them)
};

bool isCaseSensitiveOrder(SortOrder order)
{
    return order == SortOrder::StringAscending || order == SortOrder::StringDescending;
}

// Puts the key's text into `texts`: as it is, or folded where letter case does not count (ASCII
// letters folded here; other text as Unicode folds it).
void putSortText(GridSortCell& cell, QStringView text, SortOrder order, SortTexts& texts)
{
    cell.textAt = static_cast<std::uint32_t>(texts.units.size());
    if (isCaseSensitiveOrder(order)) {
        texts.units.append(reinterpret_cast<const char16_t*>(text.utf16()), static_cast<size_t>(text.size()));
    } else if (std::all_of(text.begin(), text.end(), [](QChar c) { return c.unicode() < 0x80; })) {
        for (QChar c : text) {
            const char16_t u = c.unicode();
            texts.units.push_back(u >= u'A' && u <= u'Z' ? static_cast<char16_t>(u + (u'a' - u'A')) : u);
        }
    } else {
        const QString folded = text.toString().toCaseFolded();
        texts.units.append(reinterpret_cast<const char16_t*>(folded.utf16()), static_cast<size_t>(folded.size()));
    }
    cell.textSize = static_cast<std::uint32_t>(texts.units.size() - cell.textAt);
}

// `ascii` is the cell's bytes when they are plain ASCII with no escape (the same text as `text`).
GridSortCell textGridSortCell(QStringView text, QByteArrayView ascii, SortOrder order, SortTexts& texts)
{
    GridSortCell cell;
    cell.kind = 2;
    if (ascii.data()) {
        cell.ascii = ascii.data();
        cell.textSize = static_cast<std::uint32_t>(ascii.size());
    } else {
        putSortText(cell, text, order, texts);
    }
    return cell;
}

// A number as an exact ordering: the whole part and the first 18 decimals, both with the number's
// sign, compared in that order. A whole part at either 64-bit limit (held there when longer) is
// ordered by its key instead, which counts every digit.
GridSortCell numberGridSortCell(const DecimalNumber& number)
{
    GridSortCell cell;
    cell.kind = 1;
    constexpr std::int64_t kMin = std::numeric_limits<std::int64_t>::min();
    constexpr std::int64_t kMax = std::numeric_limits<std::int64_t>::max();
    DecimalNumber whole = number;
    whole.fraction.clear();
    cell.whole = whole.rounded().value_or(number.negative ? kMin : kMax);
    if (cell.whole == kMin || cell.whole == kMax) {
        cell.limitKey = number.limitOrderKey();
        return cell;
    }
    std::int64_t decimals = 0;
    for (size_t i = 0; i < 18; ++i)
        decimals = decimals * 10 + (i < number.fraction.size() ? number.fraction[i] - '0' : 0);
    cell.decimals = number.negative ? -decimals : decimals;
    return cell;
}

GridSortCell makeGridSortCell(QStringView text, QByteArrayView ascii, ColDataType type, SortOrder order,
                              SortTexts& texts)
{
    GridSortCell cell;
    switch (order) {
    case SortOrder::NumericAscending:
    case SortOrder::NumericDescending:
        // The number at the start of the cell by the cell rule; 0 when there is none.
        if (const auto number = leadingDecimal(text, NumberRule::Cell))
            return numberGridSortCell(*number);
        cell.kind = 1;
        return cell;
    case SortOrder::StringAscending:
    case SortOrder::StringDescending:
    case SortOrder::StringNoCaseAscending:
    case SortOrder::StringNoCaseDescending:
        return textGridSortCell(text, ascii, order, texts);
    default:
        break;
    }
    const QStringView trimmed = text.trimmed();
    if (trimmed.isEmpty())
        return cell;
    switch (type) {
    case ColDataType::Date:
        // Counted from the date and clock time as written, with no time zone: a local-time
        // conversion would misplace the repeated hour when summer time ends.
        if (const auto seconds = dateTimeTextSeconds(trimmed)) {
            cell.kind = 1;
            cell.whole = *seconds;
            return cell;
        }
        break;
    case ColDataType::Currency:
        if (const auto number = leadingDecimal(trimmed, NumberRule::Cell)) {
            // An amount too long for 64-bit cents sorts past every other one, and by value among them.
            constexpr std::int64_t kMin = std::numeric_limits<std::int64_t>::min();
            constexpr std::int64_t kMax = std::numeric_limits<std::int64_t>::max();
            cell.kind = 1;
            cell.whole = number->scaled(2, Halves::AwayFromZero).value_or(number->negative ? kMin : kMax);
            if (cell.whole == kMin || cell.whole == kMax)
                cell.limitKey = number->limitOrderKey();
            return cell;
        }
        break;
    case ColDataType::WholeNumber: {
        // An invoice number with its per-copy letter ("1001B") sorts by the number, then the letter;
        // text without a number in front counts as 0 followed by that text.
        const WholeNumberAtStart number = leadingWholeNumber(trimmed);
        cell.kind = 1;
        cell.whole = number.value;
        cell.limitKey = number.limitKey;
        const QStringView rest = trimmed.sliced(number.end);
        if (!rest.isEmpty())
            putSortText(cell, rest, order, texts);
        return cell;
    }
    case ColDataType::Text:
        // A plain-text cell that is wholly a number sorts by its value, before all text.
        if (const auto number = wholeDecimal(trimmed, NumberRule::Scientific))
            return numberGridSortCell(*number);
        break;
    }
    return textGridSortCell(text, ascii, order, texts);
}

// The cell's text for its sort key. Most cells are short ASCII: they are widened into the caller's
// buffer, so that only a long or non-ASCII cell costs an allocation. `ascii` tells whether it was
// plain ASCII.
QStringView sortKeyText(QByteArrayView bytes, char16_t* buffer, qsizetype capacity, QString& heap, bool& ascii)
{
    ascii = false;
    if (bytes.size() <= capacity) {
        qsizetype i = 0;
        for (; i < bytes.size(); ++i) {
            const auto c = static_cast<unsigned char>(bytes[i]);
            if (c >= 0x80)
                break;
            buffer[i] = c;
        }
        if (i == bytes.size()) {
            ascii = true;
            return QStringView(buffer, i);
        }
    }
    heap = QString::fromUtf8(bytes);
    ascii = std::all_of(bytes.begin(), bytes.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
    return heap;
}

// The first thirty-two bytes of the encoded text into the entry's prefixes, and their count.
void setPrefix(SortEntry& e)
{
    unsigned char bytes[32] = {};
    if (e.textForm == TextAscii || e.textForm == TextAsciiFolded) {
        // Most keys: plain ASCII, its own encoding, copied and folded in one short loop.
        const std::uint32_t n = std::min<std::uint32_t>(e.textSize, 32);
        std::memcpy(bytes, e.text, n);
        if (e.textForm == TextAsciiFolded) {
            for (std::uint32_t i = 0; i < 32; ++i)
                bytes[i] = static_cast<unsigned char>(bytes[i] + (static_cast<unsigned>(bytes[i] - 'A') < 26u ? 'a' - 'A' : 0));
        }
        e.encodedSize = static_cast<std::uint8_t>(std::min<std::uint32_t>(e.textSize, 33));
    } else {
        e.encodedSize = static_cast<std::uint8_t>(encodedBytesAt(e, 0, bytes, 32));
    }
    e.prefixHi = bigEndianWord(bytes);
    e.prefixLo = bigEndianWord(bytes + 8);
    e.prefix2Hi = bigEndianWord(bytes + 16);
    e.prefix2Lo = bigEndianWord(bytes + 24);
}

// The key of one cell's text (`bytes`, unescaped) under `keys` (a text it needs apart from its
// line, or a number's limit key, put into them); `bytesStay` tells whether the bytes outlive the key
// (a line's own bytes, not an unescaped copy), so that an ASCII key may point at them. A text in
// keys.texts is not pointed at yet: finishSortKeys does it once they all are there.
SortEntry makeSortEntryOf(SortKeys& keys, QByteArrayView bytes, bool bytesStay, SortOrder order, char16_t* buffer,
                          qsizetype capacity, QString& heap)
{
    bool ascii = false;
    const QStringView text = sortKeyText(bytes, buffer, capacity, heap, ascii);
    const QByteArrayView asciiBytes = ascii && bytesStay ? bytes : QByteArrayView();
    GridSortCell cell = makeGridSortCell(text, asciiBytes, keys.type, order, keys.texts);
    SortEntry e;
    e.kind = static_cast<std::uint8_t>(cell.kind);
    e.whole = cell.whole;
    e.decimals = cell.decimals;
    e.textSize = cell.textSize;
    if (!cell.limitKey.isEmpty()) {
        keys.limits.push_back(std::move(cell.limitKey));
        e.limitAt = static_cast<std::uint32_t>(keys.limits.size());
    }
    if (cell.ascii) {
        e.text = cell.ascii;
        e.textForm = isCaseSensitiveOrder(order) ? TextAscii : TextAsciiFolded;
        // Now, while the row's line is in the processor's cache: a pass after the last row would
        // wait for each line again.
        setPrefix(e);
    } else if (cell.textSize > 0) {
        e.textAt = cell.textAt;
        e.textForm = TextUnits;
    }
    return e;
}

// The key of the cell of `line` in the keys' column.
SortEntry makeSortEntry(SortKeys& keys, const RowBytes& line, SortOrder order, std::vector<char>& unescaped,
                        char16_t* buffer, qsizetype capacity, QString& heap)
{
    const tableline::CellSpan span = tableline::cellOf(line, keys.col);
    QByteArrayView bytes = span.written();
    if (span.escaped) {
        if (unescaped.size() < static_cast<size_t>(span.size))
            unescaped.resize(static_cast<size_t>(span.size));
        bytes = QByteArrayView(unescaped.data(), tableline::unescapeInto(unescaped.data(), span));
    }
    // Only bytes the line holds as they are may stand for the text: an unescaped copy goes.
    return makeSortEntryOf(keys, bytes, !span.escaped, order, buffer, capacity, heap);
}

// Points the UTF-16 texts at their buffer, once it holds them all, and sets their prefixes (an
// ASCII text's were set as its entry was made).
void finishSortKeys(SortKeys& keys)
{
    for (SortEntry& e : keys.entries) {
        if (e.textForm == TextUnits) {
            e.text = keys.texts.units.data() + e.textAt;
            setPrefix(e);
        }
    }
}

// What a sort looks at before the entries, once they are in their places: whether any is a number,
// and the keys' packed values (SortKeys::packed), none when more entries than a few fixed rows' are
// not whole numbers.
// An entry's packed value (SortKeys::packed): empty cells before every number going up.
std::uint64_t packedValueOf(const SortEntry& e)
{
    const bool whole = e.kind == 0
                       || (e.kind == 1 && e.decimals == 0 && e.limitAt == 0 && e.textForm == TextNone
                           && e.whole >= -kPackBias && e.whole <= kPackBias - 2);
    return !whole ? SortKeys::kPackedNone : e.kind == 0 ? 0 : static_cast<std::uint64_t>(e.whole + kPackBias) + 1;
}

void summariseSortKeys(SortKeys& keys)
{
    keys.anyNumber = std::any_of(keys.entries.begin(), keys.entries.end(), [](const SortEntry& e) { return e.kind == 1; });
    constexpr std::size_t kOthersAllowed = 8;
    std::size_t others = 0;
    reserveWithPages(keys.packed, keys.entries.size());
    keys.packed.resize(keys.entries.size());
    for (std::size_t i = 0; i < keys.entries.size(); ++i) {
        keys.packed[i] = packedValueOf(keys.entries[i]);
        if (keys.packed[i] == SortKeys::kPackedNone && ++others > kOthersAllowed) {
            keys.packed.clear();
            keys.packed.shrink_to_fit();
            return;
        }
    }
}

// An order of the class: the keys of one class are the same whatever their direction.
SortOrder orderOfClass(int orderClass)
{
    switch (orderClass) {
    case 1:
        return SortOrder::NumericAscending;
    case 2:
        return SortOrder::StringAscending;
    case 3:
        return SortOrder::StringNoCaseAscending;
    default:
        return SortOrder::GenericAscending;
    }
}

// Entry `at` (in the entries' order) made again from `line`, its cell written since the keys were
// made. A text of its own goes at the end of the keys' texts; where that moved them, every entry
// reading one follows. The places a sort noted stay true only while the key is an equal one.
void remakeSortEntry(SortKeys& keys, std::size_t at, const RowBytes& line)
{
    char16_t buffer[256];
    QString heap;
    std::vector<char> unescaped;
    const char16_t* const textsWere = keys.texts.units.data();
    SortEntry made = makeSortEntry(keys, line, orderOfClass(keys.orderClass), unescaped, buffer, 256, heap);
    if (keys.texts.units.data() != textsWere) {
        for (SortEntry& other : keys.entries) {
            if (other.textForm == TextUnits)
                other.text = keys.texts.units.data() + other.textAt;
        }
    }
    if (made.textForm == TextUnits) {
        made.text = keys.texts.units.data() + made.textAt;
        setPrefix(made);
    }
    SortEntry& e = keys.entries[at];
    if (keys.ranked && compareSortEntries(e, made, keys) != 0) {
        keys.ranked = false;
        keys.rankCount = 0;
    }
    e = made;
    keys.anyNumber = keys.anyNumber || e.kind == 1;
    if (!keys.packed.empty()) {
        const std::uint64_t packed = packedValueOf(e);
        if (packed == SortKeys::kPackedNone)
            keys.packed.clear();
        else
            keys.packed[at] = packed;
    }
}

// The thread of Grid::prepareSortKeysAhead: the keys of every line held, as sortKeysFor makes them.
void prepareKeysAhead(SortKeysAhead& ahead);

void prepareAhead(SortKeysAhead& ahead)
{
    // Nothing may leave the thread: without the memory for the keys (or any other failure) none are
    // handed over, and the first sort prepares its own.
    try {
        prepareKeysAhead(ahead);
    } catch (...) {
        ahead.keys.reset();
    }
}

void prepareKeysAhead(SortKeysAhead& ahead)
{
    auto keys = std::make_unique<SortKeys>();
    keys->col = ahead.col;
    keys->type = ahead.type;
    keys->orderClass = ahead.orderClass;
    // Its pages taken in one call: faulted in one by one they were a quarter of the thread's time.
    reserveWithPages(keys->entries, ahead.lines->size());
    const SortOrder order = orderOfClass(ahead.orderClass);
    char16_t buffer[256];
    QString heap;
    std::vector<char> unescaped;
    constexpr size_t kAhead = 16;
    constexpr size_t kRowsBetweenLooks = 4096;   // how often it looks whether it is still wanted
    const std::vector<RowBytes>& lines = *ahead.lines;
    for (size_t i = 0; i < lines.size(); ++i) {
        if (i % kRowsBetweenLooks == 0 && ahead.cancelled.load(std::memory_order_relaxed))
            return;
        if (i + kAhead < lines.size()) {
            __builtin_prefetch(lines[i + kAhead].data());
            __builtin_prefetch(lines[i + kAhead].data() + 64);
        }
        keys->entries.push_back(makeSortEntry(*keys, lines[i], order, unescaped, buffer, 256, heap));
    }
    finishSortKeys(*keys);
    summariseSortKeys(*keys);
    ahead.keys = std::move(keys);
}

// Values made in the rows' order put at the rows' slots in the kept keys (`scratch` the caller's).
template <typename T>
void placeAtSlots(std::vector<T>& values, const std::vector<std::uint32_t>& slots, std::vector<T>& scratch)
{
    reserveWithPages(scratch, values.size());
    scratch.resize(values.size());
    for (size_t r = 0; r < values.size(); ++r)
        scratch[slots[r]] = values[r];
    values.swap(scratch);
}

// Keys of every row made in the rows' order, put at the rows' slots: the first keys kept give every
// row the slot of its place.
void putAtSlots(SortKeys& keys, bool firstKept, SortWork& work)
{
    if (firstKept) {
        reserveWithPages(work.slots, keys.entries.size());
        work.slots.resize(keys.entries.size());
        std::iota(work.slots.begin(), work.slots.end(), 0u);
        work.slotsInOrder = true;
    } else if (!work.slotsInOrder) {
        placeAtSlots(keys.entries, work.slots, work.entries);
        std::vector<std::uint64_t> scratch;
        if (!keys.packed.empty())
            placeAtSlots(keys.packed, work.slots, scratch);
    }
}

} // namespace gridsortkeys_detail

namespace gridsort_detail {

// Up to `count` bytes of the encoded text from byte `offset` on into `bytes` (left as they are past
// the end); answers the encoded bytes from `offset` on, counted up to `count` + 1.
std::uint32_t encodedBytesAt(const SortEntry& e, std::uint32_t offset, unsigned char* bytes, std::uint32_t count)
{
    if (e.textForm == TextAscii || e.textForm == TextAsciiFolded) {
        const auto* text = static_cast<const unsigned char*>(e.text);
        const std::uint32_t end = std::min(e.textSize, offset + count);
        for (std::uint32_t i = offset; i < end; ++i)
            bytes[i - offset] = e.textForm == TextAsciiFolded ? static_cast<unsigned char>(foldAscii(text[i])) : text[i];
        return e.textSize > offset ? std::min(e.textSize - offset, count + 1) : 0;
    }
    std::uint32_t at = 0;   // the encoded byte being written
    const auto put = [&](unsigned char b) {
        if (at >= offset && at < offset + count)
            bytes[at - offset] = b;
        ++at;
    };
    for (std::uint32_t i = 0; i < e.textSize && at <= offset + count; ++i) {
        const char16_t u = textUnit(e, i);
        if (u < 0x80) {
            put(static_cast<unsigned char>(u));
        } else if (u < 0x800) {
            put(static_cast<unsigned char>(0xC0 | (u >> 6)));
            put(static_cast<unsigned char>(0x80 | (u & 0x3F)));
        } else {
            put(static_cast<unsigned char>(0xE0 | (u >> 12)));
            put(static_cast<unsigned char>(0x80 | ((u >> 6) & 0x3F)));
            put(static_cast<unsigned char>(0x80 | (u & 0x3F)));
        }
    }
    return at > offset ? std::min(at - offset, count + 1) : 0;
}

} // namespace gridsort_detail

namespace grd = grid_detail;
namespace gkd = gridsortkeys_detail;

std::vector<grd::UsedKeys> Grid::prepareSortKeys(int first, int last, const std::vector<SortKey>& keys,
                                                 std::vector<std::unique_ptr<grd::SortKeys>>& made)
{
    grd::SortWork& work = *m_sortWork;
    std::vector<grd::UsedKeys> used;
    for (size_t k = 0; k < keys.size(); ++k) {
        if (keys[k].order == SortOrder::None)
            continue;
        const grd::SortKeys& prepared = sortKeysFor(keys[k].col, keys[k].order, first, last, made[k]);
        const bool descending = gkd::isDescendingOrder(keys[k].order);
        if (&prepared == made[k].get())
            used.push_back({&prepared, prepared.entries.data() + (first - prepared.base), nullptr, descending});
        else if (work.slotsInOrder)
            used.push_back({&prepared, prepared.entries.data() + first, nullptr, descending});
        else
            used.push_back({&prepared, prepared.entries.data(), work.slots.data() + first, descending});
    }
    return used;
}

const grd::SortKeys& Grid::sortKeysFor(int col, SortOrder order, int first, int last,
                                       std::unique_ptr<grd::SortKeys>& made)
{
    const ColDataType type = m_colData[static_cast<size_t>(col)].type;
    const int orderClass = gkd::sortOrderClass(order);
    for (auto it = m_sortKeys.begin(); it != m_sortKeys.end(); ++it) {
        const grd::SortKeys& kept = **it;
        if (kept.col == col && kept.type == type && kept.orderClass == orderClass) {
            std::rotate(it, it + 1, m_sortKeys.end());   // the most recently used last
            return *m_sortKeys.back();
        }
    }
    // Keys for every row are kept for the next sort; a sort of a block prepares only its rows.
    const bool everyRow = first <= m_fixedRows && last == Rows() - 1;
    auto keys = std::make_unique<grd::SortKeys>();
    keys->col = col;
    keys->type = type;
    keys->orderClass = orderClass;
    keys->base = everyRow ? 0 : first;
    if (everyRow) {
        // Kept keys take the memory of a column's keys dropped before, if any.
        keys->entries.swap(m_sortWork->spareEntries);
        keys->entries.clear();
        keys->packed.swap(m_sortWork->sparePacked);
        keys->packed.clear();
    }
    reserveWithPages(keys->entries, static_cast<size_t>(last - keys->base + 1));
    char16_t buffer[256];
    QString heap;
    std::vector<char> unescaped;
    // The rows' lines lie far apart in memory (rows made one at a time, or put in another order by
    // an earlier sort): the start of the line a few rows ahead is fetched while this one is read,
    // where waiting for each line in turn took most of a first sort.
    std::vector<RowData*>& rows = m_sortRowsAt;
    m_rows.pointersTo(static_cast<size_t>(keys->base), static_cast<size_t>(last - keys->base + 1), rows);
    constexpr size_t kAhead = 16;
    for (size_t i = 0; i < rows.size(); ++i) {
        if (i + kAhead < rows.size()) {
            const char* ahead = rows[i + kAhead]->line.data();
            __builtin_prefetch(ahead);
            __builtin_prefetch(ahead + 64);
        }
        keys->entries.push_back(gkd::makeSortEntry(*keys, rows[i]->line, order, unescaped, buffer, 256, heap));
    }
    gkd::finishSortKeys(*keys);
    if (!everyRow) {
        gkd::summariseSortKeys(*keys);
        made = std::move(keys);
        return *made;
    }
    // Kept, each row's entry at its slot: the first keys kept give every row the slot of its place.
    gkd::putAtSlots(*keys, m_sortKeys.empty(), *m_sortWork);
    gkd::summariseSortKeys(*keys);
    m_sortKeys.push_back(std::move(keys));
    return *m_sortKeys.back();
}

bool Grid::sortedRunOfText(QByteArrayView needle, int col, int from, int& begin, int& end, int& sortedLast) const
{
    if (!m_sortWork || !m_sortWork->lastSort)
        return false;
    const grd::SortWork::LastSort& sorted = *m_sortWork->lastSort;
    if (sorted.version != m_contentVersion || sorted.col != col || from < sorted.first || from > sorted.last
        || sorted.last >= Rows())
        return false;
    const ColDataType type = m_colData[static_cast<size_t>(col)].type;
    if (type != sorted.type)
        return false;
    const grd::SortKeys* keys = nullptr;
    for (const auto& kept : m_sortKeys) {
        if (kept->col == col && kept->type == type && kept->orderClass == sorted.orderClass
            && kept->entries.size() == m_rows.size())
            keys = kept.get();
    }
    if (!keys)
        return false;
    // The text's key, made as a cell holding it would have it made.
    grd::SortKeys probe;
    probe.col = col;
    probe.type = type;
    probe.orderClass = sorted.orderClass;
    char16_t buffer[256];
    QString heap;
    grd::SortEntry key = gkd::makeSortEntryOf(probe, needle, true, gkd::orderOfClass(sorted.orderClass), buffer, 256, heap);
    if (key.limitAt != 0)
        return false;   // its limit key is the probe's, which the kept keys' entries cannot be compared with
    if (key.textForm == grd::TextUnits) {
        key.text = probe.texts.units.data() + key.textAt;
        gkd::setPrefix(key);
    }
    const grd::SortWork& work = *m_sortWork;
    const auto entryOf = [&](int row) -> const grd::SortEntry& {
        return keys->entries[work.slotsInOrder ? static_cast<size_t>(row) : work.slots[static_cast<size_t>(row)]];
    };
    // The rows are in the order of their keys: those before the text's key come first, then those
    // with it; each end found by halving.
    const auto firstNot = [&](int lo, int hi, const auto& holds) {
        while (lo < hi) {
            const int mid = lo + (hi - lo) / 2;
            if (holds(mid))
                lo = mid + 1;
            else
                hi = mid;
        }
        return lo;
    };
    const auto cmpAt = [&](int row) {
        const int cmp = grd::compareSortEntries(entryOf(row), key, *keys);
        const int sign = (cmp > 0) - (cmp < 0);
        return sorted.descending ? -sign : sign;
    };
    begin = firstNot(from, sorted.last + 1, [&](int row) { return cmpAt(row) < 0; });
    end = firstNot(begin, sorted.last + 1, [&](int row) { return cmpAt(row) == 0; });
    sortedLast = sorted.last;
    return true;
}

void Grid::sortKeysFollowCell(int row, int col)
{
    const RowBytes& line = m_rows[static_cast<size_t>(row)].line;
    for (auto& kept : m_sortKeys) {
        grd::SortKeys& keys = *kept;
        if (keys.entries.size() != m_rows.size())
            continue;
        const std::uint32_t slot = m_sortWork->slots[static_cast<size_t>(row)];
        if (keys.col == col) {
            gkd::remakeSortEntry(keys, slot, line);
            continue;
        }
        // The row has a new line: a key of another cell that read its text from the old one (which
        // may now be gone) reads it from the new one, the same bytes elsewhere.
        grd::SortEntry& e = keys.entries[slot];
        if (e.textForm == grd::TextAscii || e.textForm == grd::TextAsciiFolded)
            e.text = tableline::cellOf(line, keys.col).begin;
    }
}

void Grid::prepareSortKeysAhead(int col, SortOrder order)
{
    if (col < 0 || col >= m_cols || order == SortOrder::None)
        return;
    const ColDataType type = m_colData[static_cast<size_t>(col)].type;
    const int orderClass = gkd::sortOrderClass(order);
    for (const auto& kept : m_sortKeys) {
        if (kept->col == col && kept->type == type && kept->orderClass == orderClass && kept->entries.size() == m_rows.size())
            return;
    }
    for (const auto& ahead : m_sortKeysAhead) {
        if (ahead->col == col && ahead->orderClass == orderClass)
            return;
    }
    auto ahead = std::make_unique<grd::SortKeysAhead>();
    ahead->col = col;
    ahead->type = type;
    ahead->orderClass = orderClass;
    if (!m_sortKeysAhead.empty()) {
        // The lines another column's thread holds: the rows are the same ones (a change of their
        // number or order drops every thread), and a line written since is made again at the sort
        // as for that column.
        ahead->lines = m_sortKeysAhead.front()->lines;
    } else {
        auto lines = std::make_shared<std::vector<RowBytes>>();
        reserveWithPages(*lines, m_rows.size());
        for (const RowData& row : m_rows)
            lines->push_back(row.line);
        ahead->lines = std::move(lines);
    }
    grd::SortKeysAhead* const held = ahead.get();
    try {
        held->thread = OwnThread([held] { gkd::prepareAhead(*held); });
    } catch (const std::system_error&) {
        return;   // the first sort prepares them, as without
    }
    m_sortKeysAhead.push_back(std::move(ahead));
}

void Grid::takeSortKeysAhead()
{
    std::vector<std::unique_ptr<grd::SortKeysAhead>> aheads;
    aheads.swap(m_sortKeysAhead);
    grd::SortWork& work = *m_sortWork;
    for (auto& ahead : aheads) {
        ahead->thread.waitUntilEnded();
        std::unique_ptr<grd::SortKeys> keys = std::move(ahead->keys);
        // Rows added or removed, or the column read otherwise, would have dropped them; checked
        // again here, as a sort must never read keys of other rows.
        const std::vector<RowBytes>& held = *ahead->lines;
        if (!keys || held.size() != m_rows.size() || ahead->col >= m_cols
            || m_colData[static_cast<size_t>(ahead->col)].type != ahead->type)
            continue;
        const bool keptAlready = std::any_of(m_sortKeys.begin(), m_sortKeys.end(), [&](const auto& kept) {
            return kept->col == keys->col && kept->type == keys->type && kept->orderClass == keys->orderClass;
        });
        if (keptAlready)
            continue;
        // A row whose line is still the one held has the key made from it (the held line keeps its
        // bytes, so another line cannot have come to the same place); any other was written since.
        size_t r = 0;
        for (const RowData& row : m_rows) {
            const RowBytes& then = held[r];
            if (row.line.data() != then.data() || row.line.size() != then.size())
                gkd::remakeSortEntry(*keys, r, row.line);
            ++r;
        }
        gkd::putAtSlots(*keys, m_sortKeys.empty(), work);
        m_sortKeys.insert(m_sortKeys.begin(), std::move(keys));
    }
}

void Grid::keepSortKeysWithinBudget()
{
    std::size_t held = keptSortKeyBytes();
    auto keep = m_sortKeys.begin();
    for (; held > m_sortKeyBudget && m_sortKeys.end() - keep > 1; ++keep)
        held -= (*keep)->bytes();
    m_sortKeys.erase(m_sortKeys.begin(), keep);
    if (m_sortKeys.empty())
        releaseSortWork();
}

void Grid::releaseSortWork()
{
    m_sortWork.reset();
    std::vector<RowData*>().swap(m_sortRowsAt);
    std::vector<RowData>().swap(m_sortRowsMoved);
}

void Grid::setSortKeyBudget(std::size_t bytes)
{
    m_sortKeyBudget = bytes;
    keepSortKeysWithinBudget();
}

std::vector<int> Grid::keptSortKeyColumns() const
{
    std::vector<int> cols;
    for (auto it = m_sortKeys.rbegin(); it != m_sortKeys.rend(); ++it)
        cols.push_back((*it)->col);
    return cols;
}

std::size_t Grid::keptSortKeyBytes() const
{
    std::size_t held = 0;
    for (const auto& keys : m_sortKeys)
        held += keys->bytes();
    return held;
}

void Grid::dropSortKeys(int col)
{
    // Keys being prepared ahead go too (their threads stopped): they were read from rows that are
    // no longer these, or by the column's old data type.
    std::erase_if(m_sortKeysAhead, [col](const auto& ahead) { return col < 0 || ahead->col == col; });
    if (col < 0) {
        m_sortKeys.clear();
    } else {
        for (auto it = m_sortKeys.begin(); it != m_sortKeys.end();) {
            if ((*it)->col != col) {
                ++it;
                continue;
            }
            // Kept for the next keys prepared: only keys of every row have entries at slots.
            if (m_sortWork && (*it)->entries.size() == m_sortWork->slots.size()) {
                m_sortWork->spareEntries.swap((*it)->entries);
                m_sortWork->sparePacked.swap((*it)->packed);
            }
            it = m_sortKeys.erase(it);
        }
    }
    if (m_sortKeys.empty())
        releaseSortWork();
}

} // namespace bm
