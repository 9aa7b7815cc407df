#include "platform/grid.h"

#include "platform/tablefile.h"
#include "platform/tableline.h"
#include "platform/textvalues.h"

#include <QFont>

#include <algorithm>
#include <cstring>
#include <limits>
#include <numeric>
#include <stdexcept>

namespace bm {

namespace grid_detail {

// A cell's text for a moment: its bytes in the line where it has no escape, else read into
// `buffer` (grown as needed).
inline QByteArrayView cellText(const RowBytes& line, int col, std::vector<char>& buffer)
{
    const tableline::CellSpan span = tableline::cellOf(line, col);
    if (!span.escaped)
        return span.written();
    if (buffer.size() < static_cast<size_t>(span.size))
        buffer.resize(static_cast<size_t>(span.size));
    return QByteArrayView(buffer.data(), tableline::unescapeInto(buffer.data(), span));
}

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

// One row's key as the sort looks at it: the kind, the numbers, the first bytes of the text in an
// encoding that orders as the text's UTF-16 units do (each unit written as UTF-8 writes a code
// point: one byte below 0x80, up to three above), and where the whole key is. Rows that tie on the
// numbers and the first sixteen bytes look at the whole text; generated and real titles alike
// often share their first words, so a short prefix would send most comparisons there.
enum : std::uint8_t { TextNone = 0, TextUnits = 1, TextAscii = 2, TextAsciiFolded = 3 };

struct SortEntry {
    std::int64_t whole = 0;
    std::int64_t decimals = 0;
    std::uint64_t prefixHi = 0;  // bytes 0-7 of the encoded text, the first in the top bits
    std::uint64_t prefixLo = 0;  // bytes 8-15
    std::uint64_t prefix2Hi = 0; // bytes 16-23: ties on the first sixteen look here before the text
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

    // What the keys hold in memory (a plain ASCII cell's text is read in its row's line).
    std::size_t bytes() const
    {
        std::size_t held = sizeof(SortKeys) + entries.capacity() * sizeof(SortEntry)
                           + texts.units.capacity() * sizeof(char16_t) + limits.capacity() * sizeof(QString);
        for (const QString& limit : limits)
            held += static_cast<std::size_t>(limit.capacity()) * sizeof(char16_t);
        return held;
    }
};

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
    std::uint64_t word = 0;
    for (int i = 0; i < 8; ++i)
        word = (word << 8) | bytes[i];
    return word;
}

// The first thirty-two bytes of the encoded text into the entry's prefixes, and their count.
void setPrefix(SortEntry& e)
{
    unsigned char bytes[32] = {};
    e.encodedSize = static_cast<std::uint8_t>(encodedBytesAt(e, 0, bytes, 32));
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
    } else if (cell.textSize > 0) {
        e.textAt = cell.textAt;
        e.textForm = TextUnits;
    }
    keys.entries.push_back(e);
}

// Points the UTF-16 texts at their buffer, once it holds them all, and sets the prefixes.
void finishSortKeys(SortKeys& keys)
{
    for (SortEntry& e : keys.entries) {
        if (e.textForm == TextUnits)
            e.text = keys.texts.units.data() + e.textAt;
        if (e.textForm != TextNone)
            setPrefix(e);
    }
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
    if (offset == 16) {
        // Kept in the entry: the text itself is not read.
        slice.hi = e.prefix2Hi;
        slice.lo = e.prefix2Lo;
        slice.rest = e.encodedSize > 16 ? std::min<std::uint32_t>(e.encodedSize - 16u, 17u) : 0;
        return slice;
    }
    unsigned char bytes[16] = {};
    slice.rest = encodedBytesAt(e, offset, bytes, 16);
    slice.hi = bigEndianWord(bytes);
    slice.lo = bigEndianWord(bytes + 8);
    return slice;
}

// Orders rows of text keys that tie on their first sixteen encoded bytes and have more, a run at a
// time: each pass reads the next sixteen bytes of every row of a run once into a small array and
// sorts that, so that a long run of titles sharing their first words is not ordered by whole-text
// comparisons between texts far apart in memory (bytes 16 to 31 are in the entries; only texts
// tying on those are read). Rows whose texts are equal are ordered by `tie` (the later keys, then
// the rows' order). `work` is the caller's, kept between runs.
struct TextRunItem {
    std::uint64_t hi;
    std::uint64_t lo;
    std::uint32_t rest;
    std::uint32_t row;
};

template <typename Tie>
void orderTiedTexts(std::uint32_t* rows, std::uint32_t count, const SortEntry* e, bool down, const Tie& tie,
                    std::vector<TextRunItem>& work)
{
    struct Run {
        std::uint32_t begin, end, offset;
    };
    std::vector<Run> runs{{0, count, 16}};
    while (!runs.empty()) {
        const Run run = runs.back();
        runs.pop_back();
        work.clear();
        for (std::uint32_t i = run.begin; i < run.end; ++i) {
            const TextSlice slice = textSliceAt(e[rows[i]], run.offset);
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
    }
}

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
    // The encoded size up to seventeen: of two texts with the same first sixteen bytes, the one
    // that ends within them comes first, and two that both end there are equal.
    struct TextItem {
        std::uint64_t hi, lo;
        std::uint32_t index;
        std::uint8_t kind, size;
    };
    std::vector<NumberItem> numbers;
    std::vector<TextItem> texts;
    std::vector<std::uint64_t> packed;
    std::vector<std::uint32_t> order;
    std::vector<TextRunItem> runs;
    std::vector<SortEntry> entries;   // the first key's entries of the rows sorted, in their order
    std::vector<std::uint32_t> slots; // while keys are kept: each row's entry in them
    bool slotsInOrder = true;         // slots[r] == r: the kept keys are in the rows' order
};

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

bool isAsciiOnly(QByteArrayView bytes)
{
    for (char c : bytes) {
        if (static_cast<unsigned char>(c) >= 0x80)
            return false;
    }
    return true;
}

bool asciiEqualIgnoringCase(QByteArrayView a, QByteArrayView b)
{
    if (a.size() != b.size())
        return false;
    for (qsizetype i = 0; i < a.size(); ++i) {
        char x = a[i], y = b[i];
        if (x >= 'A' && x <= 'Z')
            x = static_cast<char>(x + 32);
        if (y >= 'A' && y <= 'Z')
            y = static_cast<char>(y + 32);
        if (x != y)
            return false;
    }
    return true;
}

} // namespace grid_detail

namespace grd = grid_detail;

Grid::Grid(QObject* parent)
    : QAbstractTableModel(parent)
{
}

Grid::~Grid() = default;

// ---- change notification -------------------------------------------------------------------

void Grid::addTextFollower(GridTextFollower* follower)
{
    if (std::find(m_textFollowers.begin(), m_textFollowers.end(), follower) == m_textFollowers.end())
        m_textFollowers.push_back(follower);
}

void Grid::removeTextFollower(GridTextFollower* follower)
{
    std::erase(m_textFollowers, follower);
}

void Grid::tellTextsWritten(int firstRow, int lastRow, int col) const
{
    for (GridTextFollower* follower : m_textFollowers)
        follower->textsWritten(firstRow, lastRow, col);
}

void Grid::tellTextsLeaving(int firstRow, int lastRow, int col) const
{
    for (GridTextFollower* follower : m_textFollowers)
        follower->textsLeaving(firstRow, lastRow, col);
}

void Grid::tellTextsReplaced() const
{
    for (GridTextFollower* follower : m_textFollowers)
        follower->textsReplaced();
}

// ---- undo records ----------------------------------------------------------------------------

// A change the record keeps: a row's line before it was replaced, the row count before rows were
// added at the end, or rows removed (each with its position before the removal, in rising order).
struct Grid::UndoRecord::Entry {
    enum Kind { Replaced, Grown, Removed };
    Kind kind;
    int row;
    RowBytes line;
    std::vector<std::pair<int, RowData>> rows;
};

Grid::UndoRecord::UndoRecord(Grid& grid, std::function<void()> beforeOther)
    : m_grid(grid)
    , m_beforeOther(std::move(beforeOther))
    , m_row(grid.m_row)
    , m_col(grid.m_col)
    , m_rowSel(grid.m_rowSel)
{
    if (grid.m_undo)
        throw std::logic_error("the grid has an undo record already");
    grid.m_undo = this;
}

Grid::UndoRecord::~UndoRecord()
{
    stop();
}

void Grid::UndoRecord::stop()
{
    m_recording = false;
    if (m_grid.m_undo == this)
        m_grid.m_undo = nullptr;
}

void Grid::UndoRecord::undo()
{
    stop();
    Grid& grid = m_grid;
    RowChunks<RowData>& rows = grid.m_rows;
    for (auto e = m_entries.rbegin(); e != m_entries.rend(); ++e) {
        switch (e->kind) {
        case Entry::Replaced:
            setLine(rows[static_cast<size_t>(e->row)], std::move(e->line));
            break;
        case Entry::Grown:
            for (size_t r = static_cast<size_t>(e->row); r < rows.size(); ++r) {
                if (rows[r].selSeq)
                    --grid.m_selectedCount;
            }
            rows.resize(static_cast<size_t>(e->row));
            break;
        case Entry::Removed: {
            // Top down, each row at its position between the rows that stayed: the rows above it
            // are all back already. Runs of neighbours go back together.
            auto& gone = e->rows;
            for (size_t i = 0; i < gone.size();) {
                size_t j = i + 1;
                while (j < gone.size() && gone[j].first == gone[j - 1].first + 1)
                    ++j;
                std::vector<RowData> run;
                run.reserve(j - i);
                for (size_t k = i; k < j; ++k) {
                    if (gone[k].second.selSeq)
                        ++grid.m_selectedCount;
                    run.push_back(std::move(gone[k].second));
                }
                rows.insert(static_cast<size_t>(gone[i].first), std::move(run));
                i = j;
            }
            break;
        }
        }
    }
    m_entries.clear();
    grid.m_row = m_row;
    grid.m_col = m_col;
    grid.m_rowSel = m_rowSel;
    grid.dropSortKeys();
    grid.contentChanged();
    grid.tellTextsReplaced();
    grid.structureChanged();
    grid.selectionTouched();
}

void Grid::recordOther()
{
    if (!recordingUndo())
        return;
    // Should the owner's copy fail, the change does not happen and the record goes on.
    if (m_undo->m_beforeOther)
        m_undo->m_beforeOther();
    m_undo->m_recording = false;
}

void Grid::recordLine(int row)
{
    if (recordingUndo())
        m_undo->m_entries.push_back({UndoRecord::Entry::Replaced, row, m_rows[static_cast<size_t>(row)].line, {}});
}

void Grid::beginBulk()
{
    if (m_bulkDepth++ == 0) {
        m_bulkDirty = false;
        m_bulkSelection = false;
        m_bulkLayout = false;
    }
}

void Grid::endBulk()
{
    if (--m_bulkDepth != 0)
        return;
    if (m_bulkDirty) {
        m_bulkDirty = false;
        beginResetModel();
        endResetModel();
    }
    if (m_bulkLayout) {
        m_bulkLayout = false;
        Q_EMIT layoutSettingsChanged();
    }
    if (m_bulkSelection) {
        m_bulkSelection = false;
        Q_EMIT selectionChanged();
    }
}

void Grid::selectionTouched()
{
    m_selCacheValid = false;
    if (m_bulkDepth > 0)
        m_bulkSelection = true;
    else
        Q_EMIT selectionChanged();
}

Grid::UpdateGuard::UpdateGuard(Grid& grid)
    : m_grid(grid)
{
    m_grid.beginBulk();
}

Grid::UpdateGuard::~UpdateGuard()
{
    m_grid.endBulk();
}

void Grid::changed(int row, int col)
{
    if (m_bulkDepth > 0) {
        m_bulkDirty = true;
        return;
    }
    if (row < m_fixedRows) {
        Q_EMIT headerDataChanged(Qt::Horizontal, col, col);
        return;
    }
    const QModelIndex i = index(row - m_fixedRows, col);
    Q_EMIT dataChanged(i, i);
}

void Grid::structureChanged()
{
    m_selCacheValid = false;
    if (m_bulkDepth > 0) {
        m_bulkDirty = true;
        return;
    }
    beginResetModel();
    endResetModel();
}

// ---- size ----------------------------------------------------------------------------------

void Grid::setRows(int rows)
{
    rows = std::max(rows, 0);
    const int old = Rows();
    if (rows == old)
        return;
    dropSortKeys();
    const bool notify = m_bulkDepth == 0;
    const int viewOld = std::max(old - m_fixedRows, 0);
    const int viewNew = std::max(rows - m_fixedRows, 0);
    bool droppedSelected = false;
    if (rows > old) {
        if (!m_newRowsRefused.isEmpty())
            throw std::runtime_error(m_newRowsRefused.toStdString());
        if (recordingUndo())
            m_undo->m_entries.push_back({UndoRecord::Entry::Grown, old, {}, {}});
        contentChanged();
        if (notify && viewNew > viewOld)
            beginInsertRows({}, viewOld, viewNew - 1);
        m_rows.resize(static_cast<size_t>(rows));
        if (notify && viewNew > viewOld)
            endInsertRows();
    } else {
        tellTextsLeaving(rows, old - 1, -1);
        contentChanged();
        if (rows < m_rowChanges.fileRows)
            changesWhole();
        if (notify && viewNew < viewOld)
            beginRemoveRows({}, viewNew, viewOld - 1);
        for (int r = rows; r < old; ++r) {
            if (m_rows[static_cast<size_t>(r)].selSeq) {
                --m_selectedCount;
                droppedSelected = true;
            }
        }
        if (recordingUndo()) {
            // Made whole before a row moves into it: a failed allocation leaves the rows where they are.
            UndoRecord::Entry& entry = m_undo->m_entries.emplace_back(UndoRecord::Entry{UndoRecord::Entry::Removed, 0, {}, {}});
            entry.rows.reserve(static_cast<size_t>(old - rows));
            for (int r = rows; r < old; ++r)
                entry.rows.emplace_back(r, std::move(m_rows[static_cast<size_t>(r)]));
        }
        m_rows.resize(static_cast<size_t>(rows));
        if (notify && viewNew < viewOld)
            endRemoveRows();
        if (m_row >= rows)
            m_row = rows - 1;
        if (m_rowSel >= rows)
            m_rowSel = rows - 1;
    }
    m_selCacheValid = false;
    if (!notify)
        m_bulkDirty = true;
    if (rows < m_fixedRows || old < m_fixedRows)
        structureChanged();
    if (droppedSelected)
        selectionTouched();
}

void Grid::setCols(int cols)
{
    cols = std::max(cols, 0);
    if (cols == m_cols)
        return;
    std::vector<int> from(static_cast<size_t>(cols), -1);
    for (int c = 0; c < std::min(cols, m_cols); ++c)
        from[static_cast<size_t>(c)] = c;
    rearrangeCols(from);
}

void Grid::rearrangeCols(const std::vector<int>& from)
{
    recordOther();
    dropSortKeys();
    const int oldCols = m_cols;
    const int cols = static_cast<int>(from.size());
    std::vector<int> newIndexOf(static_cast<size_t>(oldCols), -1);
    for (int c = 0; c < cols; ++c) {
        if (from[static_cast<size_t>(c)] >= 0)
            newIndexOf[static_cast<size_t>(from[static_cast<size_t>(c)])] = c;
    }
    std::vector<ColData> colData(static_cast<size_t>(cols));
    for (int c = 0; c < cols; ++c) {
        if (from[static_cast<size_t>(c)] >= 0)
            colData[static_cast<size_t>(c)] = m_colData[static_cast<size_t>(from[static_cast<size_t>(c)])];
    }
    std::vector<tableline::CellSpan> cells;
    for (auto& row : m_rows) {
        if (!row.line.isEmpty()) {
            // Cells are copied as written from the old line into the new one.
            tableline::cellsOf(row.line, oldCols, cells);
            qsizetype total = std::max(cols - 1, 0);
            bool any = false;
            for (int src : from) {
                if (src >= 0) {
                    total += cells[static_cast<size_t>(src)].size;
                    any = any || cells[static_cast<size_t>(src)].size > 0;
                }
            }
            if (!any) {
                setLine(row, RowBytes());
            } else {
                RowBlock block(total);
                char* w = block.data();
                for (int c = 0; c < cols; ++c) {
                    if (c > 0)
                        *w++ = '\t';
                    const int src = from[static_cast<size_t>(c)];
                    if (src >= 0) {
                        const tableline::CellSpan& cell = cells[static_cast<size_t>(src)];
                        std::memcpy(w, cell.begin, static_cast<size_t>(cell.size));
                        w += cell.size;
                    }
                }
                setLine(row, block.take(total));
            }
        }
        if (row.side && !row.side->extras.empty()) {
            decltype(row.side->extras) remapped;
            for (auto& [from, extra] : row.side->extras) {
                const int to = (from >= 0 && from < oldCols) ? newIndexOf[static_cast<size_t>(from)] : -1;
                if (to >= 0)
                    remapped.emplace_back(to, std::move(extra));
            }
            row.side->extras = std::move(remapped);
            if (row.side->extras.empty() && row.side->unescaped.empty())
                row.side.reset();
        }
    }
    m_colData = std::move(colData);
    m_cols = cols;
    m_keyIndexValid = false;
    if (m_col >= cols)
        m_col = std::max(cols - 1, 0);
    contentChanged();
    changesWhole();
    tellTextsReplaced();
    structureChanged();
}

void Grid::setFixedRows(int n)
{
    if (n == m_fixedRows)
        return;
    recordOther();
    m_fixedRows = std::max(n, 0);
    structureChanged();
}

void Grid::setFixedCols(int n)
{
    n = std::max(n, 0);
    if (n == m_fixedCols)
        return;
    recordOther();
    m_fixedCols = n;
    layoutChanged();
}

void Grid::layoutChanged()
{
    if (m_bulkDepth > 0)
        m_bulkLayout = true;
    else
        Q_EMIT layoutSettingsChanged();
}

void Grid::Clear()
{
    recordOther();
    dropSortKeys();
    for (auto& row : m_rows) {
        row.line = RowBytes();
        row.side.reset();
    }
    contentChanged();
    changesWhole();
    m_hasChecks = false;
    tellTextsReplaced();
    structureChanged();
}

// ---- cells ---------------------------------------------------------------------------------

void Grid::checkRow(int row) const
{
    if (row < 0 || row >= Rows())
        throw std::out_of_range("grid row " + std::to_string(row) + " is outside the grid");
}

void Grid::checkCell(int row, int col) const
{
    if (row < 0 || row >= Rows() || col < 0 || col >= m_cols)
        throw std::out_of_range("grid cell (" + std::to_string(row) + ", " + std::to_string(col)
                                + ") is outside the grid");
}

void Grid::setLine(RowData& row, RowBytes line)
{
    row.line = std::move(line);
    if (row.side) {
        row.side->unescaped.clear();
        if (row.side->extras.empty())
            row.side.reset();
    }
}

RowBytes Grid::packRow(const std::vector<QByteArray>& cells)
{
    std::vector<QByteArrayView> texts(cells.begin(), cells.end());
    return tableline::lineOf(texts, static_cast<int>(cells.size()));
}

RowBytes Grid::packRow(const QStringList& cells, int cols)
{
    std::vector<QByteArray> bytes(static_cast<size_t>(std::min<qsizetype>(cols, cells.size())));
    for (size_t c = 0; c < bytes.size(); ++c)
        bytes[c] = cells[static_cast<qsizetype>(c)].toUtf8();
    std::vector<QByteArrayView> texts(bytes.begin(), bytes.end());
    return tableline::lineOf(texts, cols);
}

QByteArray Grid::cellBytes(int row, int col) const
{
    checkCell(row, col);
    return tableline::unescaped(tableline::cellOf(m_rows[static_cast<size_t>(row)].line, col));
}

QByteArrayView Grid::cellView(int row, int col) const
{
    checkCell(row, col);
    const RowData& data = m_rows[static_cast<size_t>(row)];
    const tableline::CellSpan span = tableline::cellOf(data.line, col);
    if (!span.escaped)
        return span.written();
    // The text differs from what the line holds: read once, kept by the row until its line changes.
    auto& side = const_cast<RowData&>(data).side;
    if (!side)
        side = std::make_unique<RowSide>();
    for (const auto& [c, text] : side->unescaped) {
        if (c == col)
            return text;
    }
    side->unescaped.emplace_back(col, tableline::unescaped(span));
    return side->unescaped.back().second;
}

void Grid::setRowCells(int row, const std::vector<QByteArrayView>& cells)
{
    checkRow(row);
    setPackedRow(row, tableline::lineOf(cells, m_cols));
}

void Grid::setPackedRow(int row, const RowBytes& packed)
{
    checkRow(row);
    dropSortKeys();
    tellTextsLeaving(row, row, -1);
    rowReplacing(row);
    recordLine(row);
    setLine(m_rows[static_cast<size_t>(row)], packed);
    contentChanged();
    tellTextsWritten(row, row, -1);
    if (m_bulkDepth > 0) {
        m_bulkDirty = true;
    } else if (row < m_fixedRows) {
        Q_EMIT headerDataChanged(Qt::Horizontal, 0, std::max(m_cols - 1, 0));
    } else if (m_cols > 0) {
        Q_EMIT dataChanged(index(row - m_fixedRows, 0), index(row - m_fixedRows, m_cols - 1));
    }
}

QString Grid::TextMatrix(int row, int col) const
{
    checkCell(row, col);
    const tableline::CellSpan span = tableline::cellOf(m_rows[static_cast<size_t>(row)].line, col);
    if (!span.escaped)
        return QString::fromUtf8(span.begin, span.size);
    return QString::fromUtf8(tableline::unescaped(span));
}

void Grid::setCellBytes(int row, int col, const QByteArray& bytes)
{
    RowData& data = m_rows[static_cast<size_t>(row)];
    if (data.line.isEmpty() && bytes.isEmpty())
        return;
    dropSortKeys(col);
    setLine(data, tableline::withCell(data.line, m_cols, col, bytes));
    // The row has a new line, so the kept keys of its other cells that read their text from the
    // old one (which may now be gone) read it from the new one: the same bytes, elsewhere.
    for (auto& kept : m_sortKeys) {
        if (kept->entries.size() != m_rows.size())
            continue;
        grd::SortEntry& e = kept->entries[m_sortWork->slots[static_cast<size_t>(row)]];
        if (e.textForm == grd::TextAscii || e.textForm == grd::TextAsciiFolded)
            e.text = tableline::cellOf(data.line, kept->col).begin;
    }
}

void Grid::setTextMatrix(int row, int col, const QString& text)
{
    checkCell(row, col);
    tellTextsLeaving(row, row, col);
    rowReplacing(row);
    recordLine(row);
    setCellBytes(row, col, text.toUtf8());
    contentChanged();
    tellTextsWritten(row, row, col);
    changed(row, col);
}

QString Grid::text(int row, QStringView key) const
{
    return TextMatrix(row, colIndexOf(key));
}

void Grid::setText(int row, QStringView key, const QString& value)
{
    setTextMatrix(row, colIndexOf(key), value);
}

QStringList Grid::rowTexts(int row) const
{
    checkRow(row);
    std::vector<tableline::CellSpan> cells;
    tableline::cellsOf(m_rows[static_cast<size_t>(row)].line, m_cols, cells);
    QStringList out;
    out.reserve(m_cols);
    for (const tableline::CellSpan& cell : cells)
        out.append(cell.escaped ? QString::fromUtf8(tableline::unescaped(cell)) : QString::fromUtf8(cell.begin, cell.size));
    return out;
}

// ---- columns -------------------------------------------------------------------------------

QString Grid::ColKey(int col) const
{
    if (col < 0 || col >= m_cols)
        return {};
    return m_colData[static_cast<size_t>(col)].key;
}

void Grid::setColKey(int col, const QString& key)
{
    if (col < 0 || col >= m_cols)
        throw std::out_of_range("column " + std::to_string(col) + " is outside the grid");
    if (m_colData[static_cast<size_t>(col)].key == key)
        return;
    recordOther();
    m_colData[static_cast<size_t>(col)].key = key;
    m_keyIndexValid = false;
}

void Grid::rebuildKeyIndex() const
{
    m_keyIndex.clear();
    // The first column with a key wins, as a search from the left would find it.
    for (int c = m_cols - 1; c >= 0; --c) {
        const QString& key = m_colData[static_cast<size_t>(c)].key;
        if (!key.isEmpty())
            m_keyIndex.insert(key, c);
    }
    m_keyIndexValid = true;
}

int Grid::ColIndex(QStringView key) const
{
    if (!m_keyIndexValid)
        rebuildKeyIndex();
    // The key's own characters, not a copy: look-ups run for every row of a long folder.
    return m_keyIndex.value(QString::fromRawData(key.data(), key.size()), -1);
}

int Grid::colIndexOf(QStringView key) const
{
    const int col = ColIndex(key);
    if (col < 0)
        throw std::out_of_range("no column with the key \"" + key.toString().toStdString() + "\"");
    return col;
}

void Grid::setColKeysFromRow0()
{
    for (int c = 0; c < m_cols; ++c)
        m_colData[static_cast<size_t>(c)].key = Rows() > 0 ? TextMatrix(0, c) : QString();
    m_keyIndexValid = false;
}

Twips Grid::ColWidth(int col) const
{
    return (col >= 0 && col < m_cols) ? m_colData[static_cast<size_t>(col)].width : Twips(0);
}

void Grid::setColWidth(int col, Twips width)
{
    if (col < 0 || col >= m_cols)
        throw std::out_of_range("column " + std::to_string(col) + " is outside the grid");
    Twips& current = m_colData[static_cast<size_t>(col)].width;
    if (current == std::max(width, Twips(0)))
        return;
    recordOther();
    current = std::max(width, Twips(0));
    layoutChanged();
}

ColAlign Grid::ColAlignment(int col) const
{
    return (col >= 0 && col < m_cols) ? m_colData[static_cast<size_t>(col)].align : ColAlign::General;
}

void Grid::setColAlignment(int col, ColAlign align)
{
    if (col < 0 || col >= m_cols)
        throw std::out_of_range("column " + std::to_string(col) + " is outside the grid");
    ColAlign& current = m_colData[static_cast<size_t>(col)].align;
    if (current == align)
        return;
    recordOther();
    current = align;
    if (m_bulkDepth > 0) {
        m_bulkDirty = true;
    } else if (rowCount() > 0) {
        Q_EMIT dataChanged(index(0, col), index(rowCount() - 1, col), {Qt::TextAlignmentRole});
    }
}

ColDataType Grid::ColDataTypeOf(int col) const
{
    return (col >= 0 && col < m_cols) ? m_colData[static_cast<size_t>(col)].type : ColDataType::Text;
}

void Grid::setColDataType(int col, ColDataType type)
{
    if (col < 0 || col >= m_cols)
        throw std::out_of_range("column " + std::to_string(col) + " is outside the grid");
    if (m_colData[static_cast<size_t>(col)].type == type)
        return;
    recordOther();
    dropSortKeys(col);   // the keys were read by the old type
    m_colData[static_cast<size_t>(col)].type = type;
}

Twips Grid::RowHeight(int row) const
{
    return (row >= 0 && row < Rows()) ? m_rows[static_cast<size_t>(row)].height : kDefaultRowHeight;
}

void Grid::setRowHeight(int row, Twips height)
{
    checkRow(row);
    Twips& current = m_rows[static_cast<size_t>(row)].height;
    if (current == height)
        return;
    recordOther();
    current = height;
    layoutChanged();
}

// ---- rows ----------------------------------------------------------------------------------

void Grid::refuseNewRows(const QString& why)
{
    m_newRowsRefused = why;
}

void Grid::AddItem(const QStringList& cells, int before)
{
    AddItems({cells}, before);
}

void Grid::AddItems(const std::vector<QStringList>& rows, int before)
{
    std::vector<RowData> made(rows.size());
    for (size_t i = 0; i < rows.size(); ++i)
        made[i].line = packRow(rows[i], m_cols);
    insertRows(std::move(made), before);
}

void Grid::AddRowCells(const std::vector<std::vector<QByteArrayView>>& rows, int before)
{
    std::vector<RowData> made(rows.size());
    for (size_t i = 0; i < rows.size(); ++i)
        made[i].line = tableline::lineOf(rows[i], m_cols);
    insertRows(std::move(made), before);
}

void Grid::insertRows(std::vector<RowData> made, int before)
{
    if (made.empty())
        return;
    if (!m_newRowsRefused.isEmpty())
        throw std::runtime_error(m_newRowsRefused.toStdString());
    const int count = static_cast<int>(made.size());
    const int at = (before < 0 || before > Rows()) ? Rows() : before;
    if (at == Rows()) {
        if (recordingUndo())
            m_undo->m_entries.push_back({UndoRecord::Entry::Grown, at, {}, {}});
    } else {
        recordOther();
    }
    const int viewAt = at - m_fixedRows;
    const bool notify = m_bulkDepth == 0 && viewAt >= 0;
    if (notify)
        beginInsertRows({}, viewAt, viewAt + count - 1);
    dropSortKeys();
    m_rows.insert(static_cast<size_t>(at), std::move(made));
    m_selCacheValid = false;
    contentChanged();
    if (at < m_rowChanges.fileRows)
        changesWhole();
    tellTextsWritten(at, at + count - 1, -1);
    if (notify)
        endInsertRows();
    else
        structureChanged();
}

void Grid::RemoveItem(int row)
{
    checkRow(row);
    recordOther();
    const int viewRow = row - m_fixedRows;
    const bool notify = m_bulkDepth == 0 && viewRow >= 0;
    tellTextsLeaving(row, row, -1);
    if (notify)
        beginRemoveRows({}, viewRow, viewRow);
    const bool wasSelected = m_rows[static_cast<size_t>(row)].selSeq != 0;
    if (wasSelected)
        --m_selectedCount;
    dropSortKeys();
    rowsRemoving({row});
    m_rows.eraseSorted({row}, [](int, RowData&&) {});
    m_selCacheValid = false;
    contentChanged();
    if (m_row >= Rows())
        m_row = Rows() - 1;
    if (m_rowSel >= Rows())
        m_rowSel = Rows() - 1;
    if (notify)
        endRemoveRows();
    else
        structureChanged();
    if (wasSelected)
        selectionTouched();
}

void Grid::removeRows(const std::vector<int>& rows)
{
    if (rows.empty())
        return;
    // The rows that go, top down, each once; the followers hear of each in the order asked.
    std::vector<int> going;
    going.reserve(rows.size());
    for (int r : rows) {
        if (r >= 0 && r < Rows())
            going.push_back(r);
    }
    std::sort(going.begin(), going.end());
    going.erase(std::unique(going.begin(), going.end()), going.end());
    if (going.empty())
        return;
    std::vector<char> told(going.size(), 0);
    for (int r : rows) {
        const auto at = std::lower_bound(going.begin(), going.end(), r);
        if (at != going.end() && *at == r && !told[static_cast<size_t>(at - going.begin())]) {
            told[static_cast<size_t>(at - going.begin())] = 1;
            tellTextsLeaving(r, r, -1);
        }
    }
    rowsRemoving(going);
    // Only the chunks of the rows that go close up: a few rows leaving a large grid cost those rows.
    bool droppedSelected = false;
    UndoRecord::Entry* undone = nullptr;
    if (recordingUndo()) {
        undone = &m_undo->m_entries.emplace_back(UndoRecord::Entry{UndoRecord::Entry::Removed, 0, {}, {}});
        undone->rows.reserve(going.size());
    }
    m_rows.eraseSorted(going, [&](int r, RowData&& row) {
        if (row.selSeq) {
            --m_selectedCount;
            droppedSelected = true;
        }
        if (undone)
            undone->rows.emplace_back(r, std::move(row));
    });
    contentChanged();
    dropSortKeys();
    if (m_row >= Rows())
        m_row = Rows() - 1;
    if (m_rowSel >= Rows())
        m_rowSel = Rows() - 1;
    structureChanged();
    if (droppedSelected)
        selectionTouched();
}

void Grid::moveRow(int from, int to)
{
    checkRow(from);
    to = std::clamp(to, 0, Rows() - 1);
    if (from == to)
        return;
    recordOther();
    dropSortKeys();
    std::vector<RowData> moved(1);
    m_rows.eraseSorted({from}, [&](int, RowData&& row) { moved.front() = std::move(row); });
    m_rows.insert(static_cast<size_t>(to), std::move(moved));
    contentChanged();
    changesWhole();
    structureChanged();
}

void Grid::moveCol(int from, int to)
{
    if (from < 0 || from >= m_cols)
        throw std::out_of_range("column " + std::to_string(from) + " is outside the grid");
    to = std::clamp(to, 0, m_cols - 1);
    if (from == to)
        return;
    std::vector<int> order(static_cast<size_t>(m_cols));
    std::iota(order.begin(), order.end(), 0);
    order.erase(order.begin() + from);
    order.insert(order.begin() + to, from);
    rearrangeCols(order);
}

void Grid::insertCols(int before, int count)
{
    if (count <= 0)
        return;
    before = std::clamp(before, 0, m_cols);
    std::vector<int> order(static_cast<size_t>(m_cols));
    std::iota(order.begin(), order.end(), 0);
    order.insert(order.begin() + before, static_cast<size_t>(count), -1);
    rearrangeCols(order);
}

void Grid::removeCol(int col)
{
    if (col < 0 || col >= m_cols)
        throw std::out_of_range("column " + std::to_string(col) + " is outside the grid");
    std::vector<int> order(static_cast<size_t>(m_cols));
    std::iota(order.begin(), order.end(), 0);
    order.erase(order.begin() + col);
    rearrangeCols(order);
}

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
    const auto count = static_cast<std::uint32_t>(last - first + 1);
    // Keys kept for another set of rows are no keys of these.
    std::erase_if(m_sortKeys, [this](const auto& kept) { return kept->entries.size() != m_rows.size(); });
    if (!m_sortWork)
        m_sortWork = std::make_unique<grd::SortWork>();
    grd::SortWork& work = *m_sortWork;
    struct UsedKeys {
        const grd::SortKeys* keys;
        const grd::SortEntry* entries;   // by row from the first row sorted, or by slot
        const std::uint32_t* slots;      // the first row sorted's slot, or null
        bool descending;
        const grd::SortEntry& at(std::uint32_t i) const { return slots ? entries[slots[i]] : entries[i]; }
    };
    std::vector<UsedKeys> used;
    std::vector<std::unique_ptr<grd::SortKeys>> made(keys.size());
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
    // The first key is read over and over: its entries are gathered into the rows' order once.
    if (!used.empty() && used.front().slots) {
        UsedKeys& front = used.front();
        work.entries.resize(count);
        for (std::uint32_t i = 0; i < count; ++i)
            work.entries[i] = front.at(i);
        front.entries = work.entries.data();
        front.slots = nullptr;
    }
    // Rows the first key ties on: the later keys decide, then the rows' order (the sort is stable).
    const auto laterKeysPutFirst = [&](std::uint32_t a, std::uint32_t b) {
        for (size_t k = 1; k < used.size(); ++k) {
            if (const int cmp = grd::compareSortEntries(used[k].at(a), used[k].at(b), *used[k].keys))
                return used[k].descending ? cmp > 0 : cmp < 0;
        }
        return a < b;
    };
    std::vector<std::uint32_t>& order = work.order;
    order.resize(count);
    std::iota(order.begin(), order.end(), 0u);
    if (!used.empty()) {
        const grd::SortEntry* const e = used.front().entries;
        const bool down = used.front().descending;
        bool numbersOnly = true;
        bool textsOnly = true;
        for (std::uint32_t i = 0; i < count; ++i) {
            numbersOnly = numbersOnly && e[i].kind <= 1 && e[i].decimals == 0 && e[i].limitAt == 0 && e[i].textForm == grd::TextNone;
            textsOnly = textsOnly && e[i].kind != 1;
        }
        // Most columns hold one kind of key: dates and amounts whole numbers, titles and names
        // texts. Their sorts order a small array of just that (one compare in most steps); only
        // ties look further.
        // One key of whole numbers within 2^39 either way (every date in seconds and every
        // amount in cents a seller meets) over fewer than 2^24 rows: each row's value and its
        // place make one 64-bit number, and the rows are sorted as plain numbers are. Equal
        // values keep the rows' order, as the one key's ties do.
        constexpr std::int64_t kBias = std::int64_t(1) << 39;
        constexpr std::uint64_t kTop = std::uint64_t(1) << 40;
        constexpr int kPlaceBits = 24;
        const bool packable = numbersOnly && used.size() == 1 && count < (1u << kPlaceBits)
                              && std::all_of(e, e + count, [&](const grd::SortEntry& x) {
                                     return x.kind == 0 || (x.whole >= -kBias && x.whole <= kBias - 2);
                                 });
        if (packable) {
            std::vector<std::uint64_t>& packed = work.packed;
            packed.resize(count);
            for (std::uint32_t i = 0; i < count; ++i) {
                const auto w = static_cast<std::uint64_t>(e[i].whole + kBias);
                // Empty cells before every number going up, after them going down.
                const std::uint64_t v = e[i].kind == 0 ? (down ? kTop - 1 : 0) : (down ? kTop - 2 - w : w + 1);
                packed[i] = (v << kPlaceBits) | i;
            }
            std::sort(packed.begin(), packed.end());
            for (std::uint32_t i = 0; i < count; ++i)
                order[i] = static_cast<std::uint32_t>(packed[i] & ((1u << kPlaceBits) - 1));
        } else if (numbersOnly) {
            using Item = grd::SortWork::NumberItem;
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
            using Item = grd::SortWork::TextItem;
            std::vector<Item>& items = work.texts;
            items.resize(count);
            for (std::uint32_t i = 0; i < count; ++i)
                items[i] = {e[i].prefixHi, e[i].prefixLo, i, e[i].kind, std::min<std::uint8_t>(e[i].encodedSize, 17)};
            const auto before = [down](const Item& a, const Item& b) {
                if (a.kind != b.kind)
                    return down ? a.kind > b.kind : a.kind < b.kind;
                if (a.hi != b.hi)
                    return down ? a.hi > b.hi : a.hi < b.hi;
                if (a.lo != b.lo)
                    return down ? a.lo > b.lo : a.lo < b.lo;
                return down ? a.size > b.size : a.size < b.size;
            };
            // First by the first sixteen bytes alone; the runs that tie on them are put in order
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
                if (j - i > 1 && items[i].size > 16)
                    grd::orderTiedTexts(order.data() + i, j - i, e, down, laterKeysPutFirst, work.runs);
                else if (j - i > 1)
                    std::sort(order.begin() + i, order.begin() + j, laterKeysPutFirst);
                i = j;
            }
        } else {
            std::sort(order.begin(), order.end(), [&](std::uint32_t a, std::uint32_t b) {
                if (const int cmp = grd::compareSortEntries(e[a], e[b], *used.front().keys))
                    return down ? cmp > 0 : cmp < 0;
                return laterKeysPutFirst(a, b);
            });
        }
    }
    // Rows saved in another order are another file: a sort that moved any row is a change.
    if (!std::is_sorted(order.begin(), order.end())) {
        contentChanged();
        changesWhole();
    }
    // The rows and their slots in the kept keys are gathered into their new order: reads in sorted
    // order, writes one after the other (a walk of the permutation's cycles would miss the cache on
    // both). The rows go through a list made for the sort and freed after it.
    if (!std::is_sorted(order.begin(), order.end())) {
        m_rows.permute(static_cast<size_t>(first), order);
        if (!m_sortKeys.empty()) {
            std::vector<std::uint32_t> slots(count);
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
    keys->entries.reserve(static_cast<size_t>(last - keys->base + 1));
    char16_t buffer[256];
    QString heap;
    std::vector<char> unescaped;
    for (int r = keys->base; r <= last; ++r)
        grd::addSortEntry(*keys, m_rows[static_cast<size_t>(r)].line, order, unescaped, buffer, 256, heap);
    grd::finishSortKeys(*keys);
    if (!everyRow) {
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
        m_sortWork.reset();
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
    if (col < 0)
        m_sortKeys.clear();
    else
        std::erase_if(m_sortKeys, [col](const auto& keys) { return keys->col == col; });
    if (m_sortKeys.empty())
        m_sortWork.reset();
}

// ---- search --------------------------------------------------------------------------------

int Grid::FindRow(const QString& text, int fromRow, int col, bool caseSensitive, bool wholeCell) const
{
    if (col < 0 || col >= m_cols)
        return -1;
    const QByteArray needle = text.toUtf8();
    const bool needleAscii = grd::isAsciiOnly(needle);
    std::vector<char> unescaped;
    for (int r = std::max(fromRow, 0); r < Rows(); ++r) {
        const QByteArrayView cell = grd::cellText(m_rows[static_cast<size_t>(r)].line, col, unescaped);
        if (caseSensitive) {
            if (wholeCell ? cell == QByteArrayView(needle) : cell.startsWith(needle))
                return r;
            continue;
        }
        if (needleAscii && grd::isAsciiOnly(cell)) {
            if (wholeCell) {
                if (grd::asciiEqualIgnoringCase(cell, needle))
                    return r;
            } else if (cell.size() >= needle.size() && grd::asciiEqualIgnoringCase(cell.first(needle.size()), needle)) {
                return r;
            }
            continue;
        }
        const QString value = QString::fromUtf8(cell);
        if (wholeCell ? value.compare(text, Qt::CaseInsensitive) == 0
                      : value.startsWith(text, Qt::CaseInsensitive))
            return r;
    }
    return -1;
}

// ---- selection -----------------------------------------------------------------------------

void Grid::setRow(int row)
{
    m_row = row;
    m_rowSel = row;
}

void Grid::setCol(int col)
{
    m_col = col;
}

void Grid::setRowSel(int row)
{
    m_rowSel = row;
    std::vector<int> rows;
    if (m_row >= 0 && row >= 0) {
        const int lo = std::min(m_row, row), hi = std::min(std::max(m_row, row), Rows() - 1);
        for (int r = lo; r <= hi; ++r)
            rows.push_back(r);
    }
    setSelectedRows(rows);
}

bool Grid::IsSelected(int row) const
{
    return row >= 0 && row < Rows() && m_rows[static_cast<size_t>(row)].selSeq != 0;
}

bool Grid::markSelected(int row, bool selected)
{
    auto& seq = m_rows[static_cast<size_t>(row)].selSeq;
    if (selected == (seq != 0))
        return false;
    recordOther();
    if (selected) {
        seq = ++m_selSeq;
        ++m_selectedCount;
    } else {
        seq = 0;
        --m_selectedCount;
    }
    return true;
}

void Grid::setIsSelected(int row, bool selected)
{
    if (row < 0 || row >= Rows())
        throw std::out_of_range("row " + std::to_string(row) + " is outside the grid");
    if (markSelected(row, selected))
        selectionTouched();
}

void Grid::setSelectedRows(const std::vector<int>& rows)
{
    for (int r : rows) {
        if (r < 0 || r >= Rows())
            throw std::out_of_range("row " + std::to_string(r) + " is outside the grid");
    }
    bool touched = false;
    if (m_selectedCount > 0) {
        recordOther();
        if (m_selCacheValid) {
            for (int r : m_selCache)
                m_rows[static_cast<size_t>(r)].selSeq = 0;
            touched = true;
        } else {
            for (auto& row : m_rows) {
                if (row.selSeq) {
                    row.selSeq = 0;
                    touched = true;
                }
            }
        }
        m_selectedCount = 0;
        m_selCacheValid = false;
    }
    for (int r : rows)
        touched = markSelected(r, true) || touched;
    // The rows are known: the top-down list needs no walk over every row of a large grid.
    m_selCache = rows;
    std::sort(m_selCache.begin(), m_selCache.end());
    m_selCache.erase(std::unique(m_selCache.begin(), m_selCache.end()), m_selCache.end());
    m_selCacheValid = true;
    if (!touched)
        return;
    if (m_bulkDepth > 0)
        m_bulkSelection = true;
    else
        Q_EMIT selectionChanged();
}

std::vector<int> Grid::selectedRowsTopDown() const
{
    if (!m_selCacheValid) {
        m_selCache.clear();
        if (m_selectedCount > 0) {
            m_selCache.reserve(static_cast<size_t>(m_selectedCount));
            for (int r = 0; r < Rows(); ++r) {
                if (m_rows[static_cast<size_t>(r)].selSeq)
                    m_selCache.push_back(r);
            }
        }
        m_selCacheValid = true;
    }
    return m_selCache;
}

int Grid::SelectedRow(int index) const
{
    // Callers walk the selection with an index; the cached list keeps that linear overall.
    if (!m_selCacheValid)
        selectedRowsTopDown();
    if (index < 0 || index >= static_cast<int>(m_selCache.size()))
        throw std::out_of_range("selected row " + std::to_string(index) + " does not exist");
    return m_selCache[static_cast<size_t>(index)];
}

std::vector<int> Grid::selectionOrder() const
{
    std::vector<int> rows = selectedRowsTopDown();
    std::stable_sort(rows.begin(), rows.end(), [this](int a, int b) {
        return m_rows[static_cast<size_t>(a)].selSeq < m_rows[static_cast<size_t>(b)].selSeq;
    });
    return rows;
}

void Grid::clearSelection()
{
    if (m_selectedCount == 0)
        return;
    recordOther();
    for (auto& row : m_rows)
        row.selSeq = 0;
    m_selectedCount = 0;
    selectionTouched();
}

// ---- display state and check boxes ---------------------------------------------------------

const Grid::CellExtra* Grid::extraAt(int row, int col) const
{
    if (row < 0 || row >= Rows())
        return nullptr;
    const auto& side = m_rows[static_cast<size_t>(row)].side;
    if (!side)
        return nullptr;
    for (const auto& [c, extra] : side->extras) {
        if (c == col)
            return &extra;
    }
    return nullptr;
}

Grid::CellExtra& Grid::extraFor(int row, int col)
{
    checkCell(row, col);
    auto& side = m_rows[static_cast<size_t>(row)].side;
    if (!side)
        side = std::make_unique<RowSide>();
    for (auto& [c, extra] : side->extras) {
        if (c == col)
            return extra;
    }
    return side->extras.emplace_back(col, CellExtra()).second;
}

QColor Grid::CellForeColor(int row, int col) const
{
    const CellExtra* e = extraAt(row, col);
    return e ? e->fore : QColor();
}

void Grid::setCellForeColor(int row, int col, const QColor& color)
{
    checkCell(row, col);
    recordOther();
    extraFor(row, col).fore = color;
    changed(row, col);
}

QColor Grid::CellBackColor(int row, int col) const
{
    const CellExtra* e = extraAt(row, col);
    return e ? e->back : QColor();
}

void Grid::setCellBackColor(int row, int col, const QColor& color)
{
    // A colour the cell has already is no change: clearing a column's colours (the refresh clears
    // every changed-bid mark) then makes no record of display state for each row that had none.
    checkCell(row, col);
    if (CellBackColor(row, col) == color)
        return;
    recordOther();
    extraFor(row, col).back = color;
    changed(row, col);
}

bool Grid::CellFontBold(int row, int col) const
{
    const CellExtra* e = extraAt(row, col);
    return e && e->bold;
}

void Grid::setCellFontBold(int row, int col, bool bold)
{
    checkCell(row, col);
    recordOther();
    extraFor(row, col).bold = bold;
    changed(row, col);
}

QPixmap Grid::CellPicture(int row, int col) const
{
    const CellExtra* e = extraAt(row, col);
    return e ? e->picture : QPixmap();
}

void Grid::setCellPicture(int row, int col, const QPixmap& picture)
{
    checkCell(row, col);
    recordOther();
    extraFor(row, col).picture = picture;
    changed(row, col);
}

void Grid::clearRowDecoration(int row)
{
    checkRow(row);
    auto& side = m_rows[static_cast<size_t>(row)].side;
    if (!side)
        return;
    if (!side->extras.empty())
        recordOther();
    for (auto it = side->extras.begin(); it != side->extras.end();) {
        if (it->second.check == CellCheck::None) {
            it = side->extras.erase(it);
        } else {
            it->second.fore = QColor();
            it->second.back = QColor();
            it->second.picture = QPixmap();
            it->second.bold = false;
            ++it;
        }
    }
    structureChanged();
}

CellCheck Grid::CellChecked(int row, int col) const
{
    const CellExtra* e = extraAt(row, col);
    return e ? e->check : CellCheck::None;
}

void Grid::setCellChecked(int row, int col, CellCheck state)
{
    recordOther();
    extraFor(row, col).check = state;
    contentChanged();
    // The file says where its check boxes are by row: a row list cannot move them.
    changesWhole();
    m_hasChecks = true;
    changed(row, col);
}

// ---- files ---------------------------------------------------------------------------------

bool Grid::holdsUnchanged(const QString& path) const
{
    return !m_modified && !m_tableFile.isEmpty() && m_tableFile == path && fileStamp(path) == m_tableStamp;
}

void Grid::markUnchangedFrom(const QString& path)
{
    const FileStamp stamp = fileStamp(path);
    // A file written by other means than this grid's save: what rows changed against it is unknown.
    if (path != m_tableFile || stamp != m_tableStamp)
        changesWhole();
    m_tableFile = path;
    m_modified = false;
    m_tableStamp = stamp;
}

void Grid::resetRowChanges() const
{
    if (m_hasChecks) {
        changesWhole();
        return;
    }
    m_rowChanges = RowChanges{false, Rows(), {}, {}};
}

void Grid::rowReplacing(int row)
{
    RowChanges& c = m_rowChanges;
    if (c.whole || row >= c.fileRows)
        return;
    // A list as long as a good share of the file says no more than the file itself.
    if (c.replaced.size() > static_cast<size_t>(c.fileRows) / 4 + 4096) {
        changesWhole();
        return;
    }
    if (c.replaced.empty() || c.replaced.back().row != row)
        c.replaced.push_back({row, m_rows[static_cast<size_t>(row)].line});
}

void Grid::rowsRemoving(const std::vector<int>& rows)
{
    RowChanges& c = m_rowChanges;
    if (c.whole || rows.empty() || rows.front() >= c.fileRows)
        return;
    const auto fileEnd = std::lower_bound(rows.begin(), rows.end(), c.fileRows);
    const size_t going = static_cast<size_t>(fileEnd - rows.begin());
    if (c.removed.size() + going > static_cast<size_t>(c.fileRows) / 4 + 4096) {
        changesWhole();
        return;
    }
    // A row that was changed before it goes is named by the line its file holds: its first entry's
    // (a stable sort by row keeps it first; a move restamps its rows top down, already in order).
    std::vector<const ReplacedRow*> fileLines;
    for (const ReplacedRow& r : c.replaced) {
        if (std::binary_search(rows.begin(), fileEnd, r.row))
            fileLines.push_back(&r);
    }
    std::stable_sort(fileLines.begin(), fileLines.end(), [](const ReplacedRow* a, const ReplacedRow* b) { return a->row < b->row; });
    // Last first: each position is then one among the file's rows as they stand when it goes.
    for (auto it = std::make_reverse_iterator(fileEnd); it != rows.rend(); ++it) {
        const auto known = std::lower_bound(fileLines.begin(), fileLines.end(), *it,
                                            [](const ReplacedRow* r, int row) { return r->row < row; });
        c.removed.push_back({*it, known != fileLines.end() && (*known)->row == *it ? (*known)->before
                                                                                : m_rows[static_cast<size_t>(*it)].line});
    }
    std::vector<ReplacedRow> kept;
    kept.reserve(c.replaced.size() - fileLines.size());
    for (ReplacedRow& r : c.replaced) {
        const auto at = std::lower_bound(rows.begin(), fileEnd, r.row);
        if (at != fileEnd && *at == r.row)
            continue;
        r.row -= static_cast<int>(at - rows.begin());
        kept.push_back(std::move(r));
    }
    c.replaced = std::move(kept);
    c.fileRows -= static_cast<int>(going);
}

void Grid::setFileState(const FileState& state)
{
    m_tableFile = state.file;
    m_modified = state.modified;
    m_tableStamp = state.stamp;
    m_rowChanges = state.changes;
}

void Grid::SaveGrid(const QString& path) const
{
    saveTableFile(path, *this);
    m_tableFile = path;
    m_modified = false;
    m_tableStamp = fileStamp(path);
    resetRowChanges();
}

void Grid::LoadGrid(const QString& path)
{
    installLoaded(readTableFile(path), path);
}

void Grid::LoadGrid(const QString& path, QByteArray& sha256)
{
    installLoaded(readTableFile(path, sha256), path);
}

void Grid::installLoaded(TableData data, const QString& path)
{
    UpdateGuard guard(*this);
    replaceAll(data.rows, data.cols, std::move(data.packedRows));
    for (const auto& check : data.checks)
        setCellChecked(check.row, check.col, check.state);
    // Before the guard tells the views: a change made by one of them counts as a change.
    markUnchangedFrom(path);
    resetRowChanges();
}

void Grid::SaveGridCommaText(const QString& path) const
{
    writeFileAtomically(path, serializeCommaText(*this));
}

void Grid::LoadGridCommaText(const QString& path)
{
    const std::vector<QStringList> lines = parseCommaText(readWholeFile(path));
    int cols = 0;
    for (const auto& line : lines)
        cols = std::max(cols, static_cast<int>(line.size()));
    if (lines.empty())
        cols = m_cols;
    std::vector<RowBytes> packed;
    packed.reserve(lines.size());
    for (const auto& line : lines)
        packed.push_back(packRow(line, cols));
    UpdateGuard guard(*this);
    replaceAll(static_cast<int>(lines.size()), cols, std::move(packed));
}

std::vector<Grid::ColData> Grid::settingsForLoadedColumns(int cols, const RowBytes& keyRow) const
{
    // Old columns by key, each key's columns left to right (a key may stand twice).
    QHash<QString, std::vector<int>> oldByKey;
    for (int c = 0; c < m_cols; ++c) {
        const QString& key = m_colData[static_cast<size_t>(c)].key;
        if (!key.isEmpty())
            oldByKey[key].push_back(c);
    }
    std::vector<ColData> colData(static_cast<size_t>(cols));
    bool keyed = false;
    if (!oldByKey.isEmpty()) {
        std::vector<tableline::CellSpan> keys;
        tableline::cellsOf(keyRow, cols, keys);
        for (int c = 0; c < cols; ++c) {
            ColData& column = colData[static_cast<size_t>(c)];
            column.key = QString::fromUtf8(tableline::unescaped(keys[static_cast<size_t>(c)]));
            auto it = oldByKey.find(column.key);
            if (it == oldByKey.end() || it->empty())
                continue;
            column = m_colData[static_cast<size_t>(it->front())];
            it->erase(it->begin());
            keyed = true;
        }
    }
    if (keyed)
        return colData;
    // No key of the grid names a loaded column: the settings stay with their positions.
    colData = m_colData;
    colData.resize(static_cast<size_t>(cols));
    return colData;
}

void Grid::replaceAll(int rows, int cols, std::vector<RowBytes>&& packedRows)
{
    // Everything that can fail (allocation) happens before the grid is touched.
    RowChunks<RowData> fresh;
    fresh.resize(static_cast<size_t>(std::max(rows, 0)));
    std::vector<ColData> colData = settingsForLoadedColumns(std::max(cols, 0), rows > 0 && !packedRows.empty()
                                                                                    ? packedRows.front()
                                                                                    : RowBytes());
    for (size_t r = 0; r < fresh.size() && r < packedRows.size(); ++r)
        fresh[r].line = std::move(packedRows[r]);
    const bool hadSelection = m_selectedCount > 0;
    recordOther();
    dropSortKeys();
    std::swap(m_rows, fresh);
    m_colData.swap(colData);
    m_cols = std::max(cols, 0);
    contentChanged();
    changesWhole();
    m_hasChecks = false;
    tellTextsReplaced();
    m_keyIndexValid = false;
    m_selectedCount = 0;
    m_row = std::min(m_row, Rows() - 1);
    m_rowSel = std::min(m_rowSel, Rows() - 1);
    if (m_col >= m_cols)
        m_col = std::max(m_cols - 1, 0);
    structureChanged();
    if (hadSelection)
        selectionTouched();
}

// ---- model ---------------------------------------------------------------------------------

int Grid::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : std::max(Rows() - m_fixedRows, 0);
}

int Grid::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : m_cols;
}

QVariant Grid::data(const QModelIndex& index, int role) const
{
    if (!index.isValid())
        return {};
    const int row = index.row() + m_fixedRows;
    const int col = index.column();
    if (row >= Rows() || col >= m_cols)
        return {};
    const CellExtra* e = extraAt(row, col);
    switch (role) {
    case Qt::DisplayRole:
    case Qt::EditRole:
        return TextMatrix(row, col);
    case Qt::ForegroundRole:
        return (e && e->fore.isValid()) ? QVariant(e->fore) : QVariant();
    case Qt::BackgroundRole:
        return (e && e->back.isValid()) ? QVariant(e->back) : QVariant();
    case Qt::DecorationRole:
        return (e && !e->picture.isNull()) ? QVariant(e->picture) : QVariant();
    case Qt::FontRole:
        if (e && e->bold) {
            QFont font;
            font.setBold(true);
            return font;
        }
        return {};
    case Qt::CheckStateRole:
        if (!e || e->check == CellCheck::None)
            return {};
        return e->check == CellCheck::Checked ? Qt::Checked : Qt::Unchecked;
    case Qt::TextAlignmentRole: {
        const int code = static_cast<int>(m_colData[static_cast<size_t>(col)].align);
        if (code >= 0 && code <= 2)
            return int(Qt::AlignLeft | Qt::AlignVCenter);
        if (code >= 3 && code <= 5)
            return int(Qt::AlignCenter);
        if (code >= 6 && code <= 8)
            return int(Qt::AlignRight | Qt::AlignVCenter);
        return {};
    }
    default:
        return {};
    }
}

bool Grid::setData(const QModelIndex& index, const QVariant& value, int role)
{
    if (!index.isValid())
        return false;
    const int row = index.row() + m_fixedRows;
    if (role == Qt::EditRole) {
        setTextMatrix(row, index.column(), value.toString());
        return true;
    }
    if (role == Qt::CheckStateRole) {
        setCellChecked(row, index.column(),
                       value.toInt() == Qt::Checked ? CellCheck::Checked : CellCheck::Unchecked);
        return true;
    }
    return false;
}

QVariant Grid::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || m_fixedRows <= 0 || Rows() <= 0 || section < 0 || section >= m_cols)
        return {};
    switch (role) {
    case Qt::DisplayRole:
        // A column that shows a picture in its key row shows the picture alone: its key beside it
        // would take the narrow column's room and push the picture out of view.
        return CellPicture(0, section).isNull() ? TextMatrix(0, section) : QString();
    case Qt::DecorationRole: {
        // A key-row picture stands for a column that exists for its pictures.
        const QPixmap picture = CellPicture(0, section);
        return picture.isNull() ? QVariant() : QVariant(picture);
    }
    case Qt::ForegroundRole: {
        const QColor fore = CellForeColor(0, section);
        return fore.isValid() ? QVariant(fore) : QVariant();
    }
    default:
        return {};
    }
}

Qt::ItemFlags Grid::flags(const QModelIndex& index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    if (m_editable)
        f |= Qt::ItemIsEditable;
    if (CellChecked(index.row() + m_fixedRows, index.column()) != CellCheck::None)
        f |= Qt::ItemIsUserCheckable;
    return f;
}

} // namespace bm
