#include "platform/tableline.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
#endif

namespace bm::tableline {

namespace {

// Tabs and backslashes of the sixteen bytes at p (bit i for p[i]). Reads sixteen bytes whatever
// the line's end: callers mask off what lies past it (the row's block has slack there).
struct Marks {
    std::uint32_t tabs;
    std::uint32_t backslashes;
};

inline Marks marksAt(const char* p)
{
#if defined(__SSE2__)
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    return {static_cast<std::uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(v, _mm_set1_epi8('\t')))),
            static_cast<std::uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(v, _mm_set1_epi8('\\'))))};
#else
    Marks m{0, 0};
    for (int i = 0; i < 16; ++i) {
        m.tabs |= std::uint32_t(p[i] == '\t') << i;
        m.backslashes |= std::uint32_t(p[i] == '\\') << i;
    }
    return m;
#endif
}

inline std::uint32_t bytesBefore(qsizetype n)
{
    return n >= 16 ? 0xFFFFu : (std::uint32_t(1) << n) - 1;
}

// The same for the 64 bytes at p (the read slack of a row's block), four vectors at once: a row
// line splits into all its cells in a few blocks.
constexpr qsizetype kWideBlock = 64;
static_assert(kWideBlock <= RowBytes::kReadSlack);

struct WideMarks {
    std::uint64_t tabs;
    std::uint64_t backslashes;
};

inline WideMarks wideMarksAt(const char* p)
{
    WideMarks m{0, 0};
    for (int i = 0; i < 4; ++i) {
        const Marks part = marksAt(p + 16 * i);
        m.tabs |= std::uint64_t(part.tabs) << (16 * i);
        m.backslashes |= std::uint64_t(part.backslashes) << (16 * i);
    }
    return m;
}

inline std::uint64_t wideBytesBefore(qsizetype n)
{
    return n >= kWideBlock ? ~std::uint64_t(0) : (std::uint64_t(1) << n) - 1;
}

// How many bits are set (the tabs of a block), without the instruction the build does not assume.
inline int bitCount(std::uint64_t bits)
{
    bits = bits - ((bits >> 1) & 0x5555555555555555ULL);
    bits = (bits & 0x3333333333333333ULL) + ((bits >> 2) & 0x3333333333333333ULL);
    bits = (bits + (bits >> 4)) & 0x0F0F0F0F0F0F0F0FULL;
    return static_cast<int>((bits * 0x0101010101010101ULL) >> 56);
}

// The byte after the `count`-th tab from p, or end when the line has fewer. A block of 64 bytes
// whose tabs do not reach the count is passed over whole: a cell late in a record's line is found
// in a few steps.
const char* afterTabs(const char* p, const char* end, int count)
{
    for (; p < end; p += kWideBlock) {
        std::uint64_t tabs = wideMarksAt(p).tabs & wideBytesBefore(end - p);
        const int here = bitCount(tabs);
        if (here < count) {
            count -= here;
            continue;
        }
        while (--count > 0)
            tabs &= tabs - 1;
        return p + std::countr_zero(tabs) + 1;
    }
    return end;
}

// The cell that ends at the `count`-th tab before `end` (count >= 1): `cellEnd` that tab, and
// `cellBegin` past the tab before it where that lies in the same block of the walk back (a short
// cell's mostly does), else left as it is; false when there are fewer tabs. Whole blocks are read
// only where they lie inside the line: a row's block has slack after its end, not before its start.
bool cellBeforeTabs(const char* begin, const char* end, int count, const char*& cellBegin, const char*& cellEnd)
{
    const char* q = end;
    for (; q - begin >= kWideBlock; q -= kWideBlock) {
        std::uint64_t tabs = wideMarksAt(q - kWideBlock).tabs;
        const int here = bitCount(tabs);
        if (here < count) {
            count -= here;
            continue;
        }
        while (--count > 0)
            tabs &= ~(std::uint64_t(1) << (63 - std::countl_zero(tabs)));
        const int top = 63 - std::countl_zero(tabs);
        cellEnd = q - kWideBlock + top;
        if (const std::uint64_t below = tabs & ((std::uint64_t(1) << top) - 1))
            cellBegin = q - kWideBlock + (63 - std::countl_zero(below)) + 1;
        return true;
    }
    while (q > begin) {
        if (*--q == '\t' && --count == 0) {
            cellEnd = q;
            return true;
        }
    }
    return false;
}

// The `count`-th tab before `end`, looking back no further than `begin`; null when there are fewer.
const char* tabBefore(const char* begin, const char* end, int count)
{
    const char* cellBegin = nullptr;
    const char* tab = nullptr;
    return cellBeforeTabs(begin, end, count, cellBegin, tab) ? tab : nullptr;
}

// The cell that starts at p: up to the next tab or the line's end. Always inlined: findCells takes
// several cells of each line of a folder, and a span handed back through memory made it wait for the
// stores of each.
Q_ALWAYS_INLINE CellSpan cellFrom(const char* p, const char* end)
{
    bool escaped = false;
    for (const char* q = p; q < end; q += 16) {
        const Marks m = marksAt(q);
        const std::uint32_t inLine = bytesBefore(end - q);
        const std::uint32_t tabs = m.tabs & inLine;
        if (tabs) {
            const int t = std::countr_zero(tabs);
            escaped = escaped || (m.backslashes & ((std::uint32_t(1) << t) - 1)) != 0;
            return {p, q + t - p, escaped};
        }
        escaped = escaped || (m.backslashes & inLine) != 0;
    }
    return {p, end - p, escaped};
}

inline bool isSpecial(char c)
{
    return c == '\t' || c == '\n' || c == '\r' || c == '\\';
}

// Whether any of the eight bytes of `word` is `c`.
inline bool hasByte(std::uint64_t word, char c)
{
    const std::uint64_t x = word ^ (0x0101010101010101ULL * static_cast<unsigned char>(c));
    return ((x - 0x0101010101010101ULL) & ~x & 0x8080808080808080ULL) != 0;
}

} // namespace

CellSpan cellOf(const RowBytes& line, int col)
{
    const char* p = line.data();
    const char* const end = p + line.size();
    if (col > 0)
        p = afterTabs(p, end, col);
    return cellFrom(p, end);
}

CellSpan cellOf(const RowBytes& line, int cols, int col)
{
    const int tabsAfter = cols - 1 - col;
    if (line.isEmpty() || tabsAfter >= col)
        return cellOf(line, col);
    const char* const begin = line.data();
    const char* const end = begin + line.size();
    const char* cellBegin = nullptr;
    const char* cellEnd = end;
    if (tabsAfter > 0 && !cellBeforeTabs(begin, end, tabsAfter, cellBegin, cellEnd))
        return cellOf(line, col);
    if (!cellBegin) {
        const char* const tab = tabBefore(begin, cellEnd, 1);
        cellBegin = tab ? tab + 1 : begin;
    }
    const qsizetype size = cellEnd - cellBegin;
    return {cellBegin, size, std::memchr(cellBegin, '\\', static_cast<size_t>(size)) != nullptr};
}

void cellsOf(const RowBytes& line, int cols, std::vector<CellSpan>& cells)
{
    cells.clear();
    if (cols <= 0)
        return;
    // Written in place rather than appended: a whole folder's rows go through here (a sort, an
    // archiving), and the spans are most of the work once the line is in the cache.
    cells.resize(static_cast<size_t>(cols));
    CellSpan* const out = cells.data();
    const int tabsWanted = cols - 1;
    int found = 0;
    const char* const end = line.data() + line.size();
    const char* start = line.data(); // of the cell being read
    bool escaped = false;            // a backslash in the cell being read, before the block at p
    for (const char* p = line.data(); p < end && found < tabsWanted; p += kWideBlock) {
        const WideMarks m = wideMarksAt(p);
        const std::uint64_t inLine = wideBytesBefore(end - p);
        std::uint64_t tabs = m.tabs & inLine;
        std::uint64_t backslashes = m.backslashes & inLine;
        while (tabs && found < tabsWanted) {
            const int t = std::countr_zero(tabs);
            const std::uint64_t beforeTab = (std::uint64_t(1) << t) - 1;
            out[found++] = {start, p + t - start, escaped || (backslashes & beforeTab) != 0};
            start = p + t + 1;
            escaped = false;
            backslashes &= ~beforeTab;
            tabs &= tabs - 1;
        }
        escaped = escaped || backslashes != 0;
    }
    if (found == tabsWanted) {
        // The last cell runs to the line's end.
        out[found++] = {start, end - start, std::memchr(start, '\\', static_cast<size_t>(end - start)) != nullptr};
    }
    // A line with fewer tabs (never one the grid keeps): the rest are empty cells at its end.
    for (; found < cols; ++found)
        out[found] = {end, 0, false};
}

qsizetype unescapeInto(char* buffer, const CellSpan& span)
{
    if (!span.escaped) {
        std::memcpy(buffer, span.begin, static_cast<size_t>(span.size));
        return span.size;
    }
    char* w = buffer;
    const char* const end = span.begin + span.size;
    for (const char* p = span.begin; p < end;) {
        // The bytes up to the next backslash go as they are.
        const void* found = std::memchr(p, '\\', static_cast<size_t>(end - p));
        const char* const slash = found ? static_cast<const char*>(found) : end;
        std::memcpy(w, p, static_cast<size_t>(slash - p));
        w += slash - p;
        if (slash == end)
            break;
        if (slash + 1 >= end) {
            *w++ = '\\';
            break;
        }
        switch (slash[1]) {
        case 't': *w++ = '\t'; break;
        case 'n': *w++ = '\n'; break;
        case 'r': *w++ = '\r'; break;
        default: *w++ = slash[1]; break;   // "\\"; a line the grid keeps has no other escape
        }
        p = slash + 2;
    }
    return w - buffer;
}

QByteArray unescaped(const CellSpan& span)
{
    if (!span.escaped)
        return QByteArray(span.begin, span.size);
    QByteArray out(span.size, Qt::Uninitialized);
    out.truncate(unescapeInto(out.data(), span));
    return out;
}

qsizetype escapedSize(QByteArrayView text)
{
    qsizetype n = text.size();
    const char* p = text.data();
    const char* const end = p + text.size();
    // Eight bytes at a time: most cells have nothing to escape.
    for (; end - p >= 8; p += 8) {
        std::uint64_t word;
        std::memcpy(&word, p, sizeof word);
        if (!hasByte(word, '\t') && !hasByte(word, '\n') && !hasByte(word, '\r') && !hasByte(word, '\\'))
            continue;
        for (int i = 0; i < 8; ++i)
            n += isSpecial(p[i]) ? 1 : 0;
    }
    for (; p < end; ++p)
        n += isSpecial(*p) ? 1 : 0;
    return n;
}

char* writeEscaped(char* out, QByteArrayView text)
{
    const char* p = text.data();
    const char* const end = p + text.size();
    while (p < end) {
        // The bytes up to the next one to escape go as they are, eight at a time where they can.
        const char* plain = p;
        for (; end - plain >= 8; plain += 8) {
            std::uint64_t word;
            std::memcpy(&word, plain, sizeof word);
            if (hasByte(word, '\t') || hasByte(word, '\n') || hasByte(word, '\r') || hasByte(word, '\\'))
                break;
        }
        while (plain < end && !isSpecial(*plain))
            ++plain;
        std::memcpy(out, p, static_cast<size_t>(plain - p));
        out += plain - p;
        if (plain == end)
            break;
        *out++ = '\\';
        switch (*plain) {
        case '\t': *out++ = 't'; break;
        case '\n': *out++ = 'n'; break;
        case '\r': *out++ = 'r'; break;
        default: *out++ = '\\'; break;
        }
        p = plain + 1;
    }
    return out;
}

RowBytes lineOf(const std::vector<QByteArrayView>& texts, int cols)
{
    qsizetype size = 0;
    bool empty = true;
    for (int c = 0; c < cols && c < static_cast<int>(texts.size()); ++c) {
        size += escapedSize(texts[static_cast<size_t>(c)]);
        empty = empty && texts[static_cast<size_t>(c)].isEmpty();
    }
    if (empty)
        return {};
    size += cols - 1;
    RowBlock block(size);
    char* w = block.data();
    for (int c = 0; c < cols; ++c) {
        if (c > 0)
            *w++ = '\t';
        if (c < static_cast<int>(texts.size()))
            w = writeEscaped(w, texts[static_cast<size_t>(c)]);
    }
    return block.take(size);
}

RowBytes withCell(const RowBytes& line, int cols, int col, QByteArrayView text)
{
    if (line.isEmpty()) {
        std::vector<QByteArrayView> texts(static_cast<size_t>(col) + 1);
        texts[static_cast<size_t>(col)] = text;
        return lineOf(texts, cols);
    }
    const CellSpan old = cellOf(line, col);
    const qsizetype before = old.begin - line.data();
    const qsizetype after = line.size() - before - old.size;
    const qsizetype size = before + escapedSize(text) + after;
    // A line of nothing but tabs is a row of empty cells: kept as the empty line.
    bool onlyTabs = text.isEmpty();
    for (qsizetype i = 0; onlyTabs && i < line.size(); ++i) {
        const char* const c = line.data() + i;
        onlyTabs = *c == '\t' || (c >= old.begin && c < old.begin + old.size);
    }
    if (onlyTabs)
        return {};
    RowBlock block(size);
    char* w = block.data();
    std::memcpy(w, line.data(), static_cast<size_t>(before));
    w = writeEscaped(w + before, text);
    std::memcpy(w, old.begin + old.size, static_cast<size_t>(after));
    return block.take(size);
}

namespace {

// The walk of findCells over a line, a block of 64 bytes at a time (`Scan::marks`: its tabs, bit i
// for p[i]; `Scan::count`: how many bits are set): its tabs are counted block by block (the whole
// line's count tells a line the grid keeps), and a wanted cell starts after a tab of the block in
// hand. Counting first and then walking to the cells read most of a record's line twice.
template <typename Scan>
Q_ALWAYS_INLINE bool walkToCells(const char* begin, const char* end, int count, const std::vector<int>& cols,
                                 std::vector<CellSpan>& spans)
{
    size_t next = 0;
    if (!cols.empty() && cols.front() == 0) {
        spans.push_back(cellFrom(begin, end));
        ++next;
    }
    int tabs = 0; // before the block at p
    for (const char* p = begin; p < end; p += kWideBlock) {
        const std::uint64_t marks = Scan::marks(p) & wideBytesBefore(end - p);
        const int here = Scan::count(marks);
        while (next < cols.size() && cols[next] <= tabs + here) {
            // Cell c starts after the c-th tab of the line: here, the (c - tabs)-th of the block.
            std::uint64_t left = marks;
            for (int skip = cols[next] - tabs; --skip > 0;)
                left &= left - 1;
            spans.push_back(cellFrom(p + std::countr_zero(left) + 1, end));
            ++next;
        }
        tabs += here;
    }
    return tabs == count - 1 && next == cols.size();
}

struct SixteenScan {
    static std::uint64_t marks(const char* p) { return wideMarksAt(p).tabs; }
    static int count(std::uint64_t bits) { return bitCount(bits); }
};

#if defined(__x86_64__) && defined(__GNUC__)
// Thirty-two bytes a compare and the processor's own count of bits, where it has them (asked once
// at run time), as the table file's reader does: the block's tabs in two compares instead of four,
// their count in one instruction instead of twelve.
struct WideScan {
    __attribute__((target("avx2"))) static std::uint64_t marks(const char* p)
    {
        const __m256i tab = _mm256_set1_epi8('\t');
        const __m256i low = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
        const __m256i high = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + 32));
        return static_cast<std::uint32_t>(_mm256_movemask_epi8(_mm256_cmpeq_epi8(low, tab)))
               | std::uint64_t(static_cast<std::uint32_t>(_mm256_movemask_epi8(_mm256_cmpeq_epi8(high, tab)))) << 32;
    }
    __attribute__((target("popcnt"))) static int count(std::uint64_t bits) { return std::popcount(bits); }
};

__attribute__((target("avx2,popcnt,bmi"))) bool findCellsWide(const char* begin, const char* end, int count,
                                                              const std::vector<int>& cols,
                                                              std::vector<CellSpan>& spans)
{
    return walkToCells<WideScan>(begin, end, count, cols, spans);
}

bool hasWideCompares()
{
    static const bool wide =
        __builtin_cpu_supports("avx2") && __builtin_cpu_supports("popcnt") && __builtin_cpu_supports("bmi");
    return wide;
}
#endif

} // namespace

bool findCells(const RowBytes& line, int count, const std::vector<int>& cols, std::vector<CellSpan>& spans)
{
    return findCells(line, count, cols, spans, LineScan::Best);
}

bool findCells(const RowBytes& line, int count, const std::vector<int>& cols, std::vector<CellSpan>& spans,
               LineScan scan)
{
    spans.clear();
    for (size_t k = 0; k < cols.size(); ++k) {
        if (cols[k] < 0 || cols[k] >= count || (k > 0 && cols[k] <= cols[k - 1]))
            return false;
    }
    const char* const begin = line.data();
    const char* const end = begin + line.size();
#if defined(__x86_64__) && defined(__GNUC__)
    if (scan == LineScan::Best && hasWideCompares())
        return findCellsWide(begin, end, count, cols, spans);
#else
    Q_UNUSED(scan);
#endif
    return walkToCells<SixteenScan>(begin, end, count, cols, spans);
}

qsizetype withCellsSize(const RowBytes& line, const std::vector<CellSpan>& spans, const std::vector<QByteArrayView>& texts)
{
    qsizetype size = line.size();
    for (size_t k = 0; k < spans.size(); ++k)
        size += escapedSize(texts[k]) - spans[k].size;
    return size;
}

char* writeWithCells(char* out, const RowBytes& line, const std::vector<CellSpan>& spans,
                     const std::vector<QByteArrayView>& texts)
{
    const char* from = line.data();
    for (size_t k = 0; k < spans.size(); ++k) {
        std::memcpy(out, from, static_cast<size_t>(spans[k].begin - from));
        out = writeEscaped(out + (spans[k].begin - from), texts[k]);
        from = spans[k].begin + spans[k].size;
    }
    const qsizetype rest = line.data() + line.size() - from;
    std::memcpy(out, from, static_cast<size_t>(rest));
    return out + rest;
}

namespace {

// Whether the line with the cells `spans` replaced by `texts` is nothing but tabs: a row of empty
// cells, kept as the empty line.
bool onlyTabsWithCells(const RowBytes& line, const std::vector<CellSpan>& spans, const std::vector<QByteArrayView>& texts)
{
    if (!std::all_of(texts.begin(), texts.begin() + static_cast<qsizetype>(spans.size()),
                     [](QByteArrayView text) { return text.isEmpty(); }))
        return false;
    const char* from = line.data();
    for (size_t k = 0; k <= spans.size(); ++k) {
        const char* const to = k < spans.size() ? spans[k].begin : line.data() + line.size();
        for (const char* q = from; q < to; ++q) {
            if (*q != '\t')
                return false;
        }
        if (k < spans.size())
            from = spans[k].begin + spans[k].size;
    }
    return true;
}

} // namespace

RowBytes withCells(const RowBytes& line, const std::vector<CellSpan>& spans, const std::vector<QByteArrayView>& texts)
{
    if (onlyTabsWithCells(line, spans, texts))
        return {};
    const qsizetype size = withCellsSize(line, spans, texts);
    RowBlock block(size);
    writeWithCells(block.data(), line, spans, texts);
    return block.take(size);
}

RowBytes LineBlocks::withCells(const RowBytes& line, const std::vector<CellSpan>& spans, const std::vector<QByteArrayView>& texts)
{
    if (onlyTabsWithCells(line, spans, texts))
        return {};
    const qsizetype size = withCellsSize(line, spans, texts);
    if (!m_block || m_used + size > m_block->capacity()) {
        m_block.emplace(std::max(kBlockBytes, size));
        m_used = 0;
    }
    // Written past every slice handed out of the block: those keep their bytes.
    writeWithCells(m_block->data() + m_used, line, spans, texts);
    RowBytes made = m_block->slice(m_used, size);
    m_used += size;
    return made;
}

} // namespace bm::tableline
