#include "platform/gridsort.h"

#include "platform/tableline.h"
#include "platform/textvalues.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <limits>
#include <numeric>
#include <stdexcept>

namespace bm {

namespace grid_detail {

namespace {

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

// Orders that prepare the same keys (they differ only in direction).
int sortOrderClass(SortOrder order)
{
    switch (order) {
    case SortOrder::NumericAscending:
    case SortOrder::NumericDescending:
        return 1;
    case SortOrder::StringAscending:
    case SortOrder::StringDescending:
        return 2;
    case SortOrder::StringNoCaseAscending:
    case SortOrder::StringNoCaseDescending:
        return 3;
    default:
        return 0;
    }
}

inline char16_t foldAscii(char16_t u)
{
    return u >= u'A' && u <= u'Z' ? static_cast<char16_t>(u + (u'a' - u'A')) : u;
}

// Unit i of an entry's whole text (i < textSize).
inline char16_t textUnit(const SortEntry& e, std::uint32_t i)
{
    switch (e.textForm) {
    case TextAscii:
        return static_cast<unsigned char>(static_cast<const char*>(e.text)[i]);
    case TextAsciiFolded:
        return foldAscii(static_cast<unsigned char>(static_cast<const char*>(e.text)[i]));
    default:
        return static_cast<const char16_t*>(e.text)[i];
    }
}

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

std::uint64_t bigEndianWord(const unsigned char* bytes)
{
    std::uint64_t word;
    std::memcpy(&word, bytes, 8);
    if constexpr (std::endian::native == std::endian::little)
        word = __builtin_bswap64(word);
    return word;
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

// The key of one cell, added to `keys`.
void addSortEntry(SortKeys& keys, const RowBytes& line, SortOrder order, std::vector<char>& unescaped,
                  char16_t* buffer, qsizetype capacity, QString& heap)
{
    const tableline::CellSpan span = tableline::cellOf(line, keys.col);
    QByteArrayView bytes = span.written();
    if (span.escaped) {
        if (unescaped.size() < static_cast<size_t>(span.size))
            unescaped.resize(static_cast<size_t>(span.size));
        bytes = QByteArrayView(unescaped.data(), tableline::unescapeInto(unescaped.data(), span));
    }
    bool ascii = false;
    const QStringView text = sortKeyText(bytes, buffer, capacity, heap, ascii);
    // Only bytes the line holds as they are may stand for the text: an unescaped copy goes.
    const QByteArrayView asciiBytes = ascii && !span.escaped ? bytes : QByteArrayView();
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
    keys.entries.push_back(e);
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

// One key of whole numbers packs into the top 40 bits of a 64-bit number, the row's place into the
// low 24: the rows are then sorted as plain numbers are, equal values keeping the rows' order as
// the one key's ties do.
constexpr std::int64_t kPackBias = std::int64_t(1) << 39;
constexpr std::uint64_t kPackTop = std::uint64_t(1) << 40;
constexpr int kPlaceBits = 24;

// What a sort looks at before the entries, once they are in their places: whether any is a number,
// and the keys' packed values (SortKeys::packed), none when more entries than a few fixed rows' are
// not whole numbers.
void summariseSortKeys(SortKeys& keys)
{
    keys.anyNumber = std::any_of(keys.entries.begin(), keys.entries.end(), [](const SortEntry& e) { return e.kind == 1; });
    constexpr std::size_t kOthersAllowed = 8;
    std::size_t others = 0;
    keys.packed.resize(keys.entries.size());
    for (std::size_t i = 0; i < keys.entries.size(); ++i) {
        const SortEntry& e = keys.entries[i];
        const bool whole = e.kind == 0
                           || (e.kind == 1 && e.decimals == 0 && e.limitAt == 0 && e.textForm == TextNone
                               && e.whole >= -kPackBias && e.whole <= kPackBias - 2);
        // Empty cells before every number going up.
        keys.packed[i] = !whole ? SortKeys::kPackedNone : e.kind == 0 ? 0 : static_cast<std::uint64_t>(e.whole + kPackBias) + 1;
        if (!whole && ++others > kOthersAllowed) {
            keys.packed.clear();
            keys.packed.shrink_to_fit();
            return;
        }
    }
}

// The order of `count` rows by one key of packed whole numbers into `work.order`; false (nothing
// done) when a row's entry is not one.
bool orderRowsPacked(const UsedKeys& key, std::uint32_t count, SortWork& work)
{
    const std::vector<std::uint64_t>& values = key.keys->packed;
    if (values.empty() || count >= (1u << kPlaceBits))
        return false;
    std::vector<std::uint64_t>& packed = work.packed;
    packed.resize(count);
    for (std::uint32_t i = 0; i < count; ++i) {
        const std::uint64_t v = values[key.slotOf(i)];
        if (v == SortKeys::kPackedNone)
            return false;
        // Going down, the same places mirrored: empty cells after every number.
        packed[i] = ((key.descending ? kPackTop - 1 - v : v) << kPlaceBits) | i;
    }
    std::sort(packed.begin(), packed.end());
    for (std::uint32_t i = 0; i < count; ++i)
        work.order[i] = static_cast<std::uint32_t>(packed[i] & ((1u << kPlaceBits) - 1));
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
                p = foldAscii(p);
                q = foldAscii(q);
            }
            if (p != q)
                return p < q ? -1 : 1;
        }
        return a.textSize == b.textSize ? 0 : (a.textSize < b.textSize ? -1 : 1);
    }
    for (; i < n; ++i) {
        const char16_t x = textUnit(a, i), y = textUnit(b, i);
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
    slice.rest = encodedBytesAt(e, offset, bytes, 16);
    slice.hi = bigEndianWord(bytes);
    slice.lo = bigEndianWord(bytes + 8);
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

bool isDescendingOrder(SortOrder order)
{
    return order == SortOrder::GenericDescending || order == SortOrder::NumericDescending
        || order == SortOrder::StringNoCaseDescending || order == SortOrder::StringDescending;
}

} // namespace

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

void noteRanks(const UsedKeys& key, std::uint32_t count, int first, const SortWork& work, SortKeys& keys)
{
    const std::vector<std::uint32_t>& order = work.order;
    std::vector<std::uint32_t>& ranks = keys.ranks;
    ranks.resize(keys.entries.size());
    keys.rankCount = 0;
    keys.rankedFrom = first;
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
        const std::uint64_t mask = (std::uint64_t(1) << kPlaceBits) - 1;
        for (std::uint32_t i = 0; i < count; ++i) {
            place += i > 0 && (work.packed[i] >> kPlaceBits) != (work.packed[i - 1] >> kPlaceBits);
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

void orderRowsByRanks(const UsedKeys& key, std::uint32_t count, SortWork& work)
{
    const std::vector<std::uint32_t>& ranks = key.keys->ranks;
    const std::uint32_t places = key.keys->rankCount;
    std::vector<std::uint32_t>& starts = work.rankStarts;
    std::vector<std::uint32_t>& rowRanks = work.rowRanks;
    starts.assign(static_cast<size_t>(places) + 1, 0);
    rowRanks.resize(count);
    for (std::uint32_t i = 0; i < count; ++i) {
        const std::uint32_t rank = ranks[key.slotOf(i)];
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
    std::vector<std::unique_ptr<grd::SortKeys>> made(keys.size());
    const std::vector<grd::UsedKeys> used = prepareSortKeys(first, last, keys, made);
    const auto count = static_cast<std::uint32_t>(last - first + 1);
    // A sort by one kept column alone: the second and later ones order the rows by the places the
    // first noted (a seller clicking a header again, or going back to a column sorted before).
    grd::SortKeys* const kept = used.size() == 1 && !m_sortKeys.empty() && used.front().keys == m_sortKeys.back().get()
                                    ? m_sortKeys.back().get()
                                    : nullptr;
    if (kept && kept->rankedFrom == first) {
        grd::orderRowsByRanks(used.front(), count, *m_sortWork);
    } else {
        grd::orderRows(used, count, *m_sortWork);
        if (kept)
            grd::noteRanks(used.front(), count, first, *m_sortWork, *kept);
    }
    applySortOrder(first, m_sortWork->order);
}

std::vector<grd::UsedKeys> Grid::prepareSortKeys(int first, int last, const std::vector<SortKey>& keys,
                                                 std::vector<std::unique_ptr<grd::SortKeys>>& made)
{
    grd::SortWork& work = *m_sortWork;
    std::vector<grd::UsedKeys> used;
    for (size_t k = 0; k < keys.size(); ++k) {
        if (keys[k].order == SortOrder::None)
            continue;
        const grd::SortKeys& prepared = sortKeysFor(keys[k].col, keys[k].order, first, last, made[k]);
        const bool descending = grd::isDescendingOrder(keys[k].order);
        if (&prepared == made[k].get())
            used.push_back({&prepared, prepared.entries.data() + (first - prepared.base), nullptr, descending});
        else if (work.slotsInOrder)
            used.push_back({&prepared, prepared.entries.data() + first, nullptr, descending});
        else
            used.push_back({&prepared, prepared.entries.data(), work.slots.data() + first, descending});
    }
    return used;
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
        m_rows.permute(static_cast<size_t>(first), order, m_sortRowsAt, m_sortRowsMoved);
        if (!m_sortKeys.empty()) {
            std::vector<std::uint32_t>& slots = work.movedSlots;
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

const grd::SortKeys& Grid::sortKeysFor(int col, SortOrder order, int first, int last,
                                       std::unique_ptr<grd::SortKeys>& made)
{
    const ColDataType type = m_colData[static_cast<size_t>(col)].type;
    const int orderClass = grd::sortOrderClass(order);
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
    keys->entries.reserve(static_cast<size_t>(last - keys->base + 1));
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
        grd::addSortEntry(*keys, rows[i]->line, order, unescaped, buffer, 256, heap);
    }
    grd::finishSortKeys(*keys);
    if (!everyRow) {
        grd::summariseSortKeys(*keys);
        made = std::move(keys);
        return *made;
    }
    // Kept, each row's entry at its slot: the first keys kept give every row the slot of its place.
    grd::SortWork& work = *m_sortWork;
    if (m_sortKeys.empty()) {
        work.slots.resize(m_rows.size());
        std::iota(work.slots.begin(), work.slots.end(), 0u);
        work.slotsInOrder = true;
    } else if (!work.slotsInOrder) {
        std::vector<grd::SortEntry>& bySlot = work.entries;
        bySlot.resize(keys->entries.size());
        for (size_t r = 0; r < keys->entries.size(); ++r)
            bySlot[work.slots[r]] = keys->entries[r];
        keys->entries.swap(bySlot);
    }
    grd::summariseSortKeys(*keys);
    m_sortKeys.push_back(std::move(keys));
    return *m_sortKeys.back();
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
