#include "platform/tablefile.h"

#include "platform/savefile.h"

#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace bm {

namespace {

constexpr char kTableMagic[] = "BMTABLE";

// Word-at-a-time search for the bytes a cell must escape. Cells are mostly plain text, so the scan
// looks at eight bytes per step and only drops to single bytes near a hit.
constexpr std::uint64_t kEveryByte = 0x0101010101010101ULL;

inline bool wordHasByte(std::uint64_t word, unsigned char byte)
{
    const std::uint64_t x = word ^ (kEveryByte * byte);
    return ((x - kEveryByte) & ~x & (kEveryByte * 0x80)) != 0;
}

inline bool isTableSpecial(char c)
{
    return c == '\t' || c == '\n' || c == '\r' || c == '\\';
}

// Copies n bytes sixteen at a time: cells and the runs between tabs are short, and a library call
// for each costs more than the copy. The last step may read up to 15 bytes past p + n (only when
// those are before `readable`) and write up to 15 bytes past w + n (the caller leaves that room).
inline void copyInSteps(char* w, const char* p, qsizetype n, const char* readable)
{
    if (readable - p >= ((n + 15) & ~qsizetype(15))) {
        for (qsizetype i = 0; i < n; i += 16)
            std::memcpy(w + i, p + i, 16);
    } else {
        std::memcpy(w, p, static_cast<size_t>(n));
    }
}

// First tab, line feed, carriage return or backslash in [p, end), or end.
inline const char* findTableSpecial(const char* p, const char* end)
{
#if defined(__SSE2__)
    // Sixteen bytes a step where the processor has the vector compares (every x86-64 does).
    const __m128i tab = _mm_set1_epi8('\t');
    const __m128i lf = _mm_set1_epi8('\n');
    const __m128i cr = _mm_set1_epi8('\r');
    const __m128i backslash = _mm_set1_epi8('\\');
    while (end - p >= 16) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
        const __m128i hits = _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(v, tab), _mm_cmpeq_epi8(v, lf)),
                                          _mm_or_si128(_mm_cmpeq_epi8(v, cr), _mm_cmpeq_epi8(v, backslash)));
        const int mask = _mm_movemask_epi8(hits);
        if (mask != 0)
            return p + __builtin_ctz(static_cast<unsigned>(mask));
        p += 16;
    }
#endif
    while (end - p >= 8) {
        std::uint64_t word;
        std::memcpy(&word, p, 8);
        if (wordHasByte(word, '\t') || wordHasByte(word, '\n') || wordHasByte(word, '\r') || wordHasByte(word, '\\'))
            break;
        p += 8;
    }
    while (p < end && !isTableSpecial(*p))
        ++p;
    return p;
}

[[noreturn]] void tableDamaged(const QString& fileName, const QString& detail)
{
    throw TableFileError(TableFileError::Kind::Damaged, fileName, detail);
}

bool parseTableInt(QByteArrayView text, int& out)
{
    if (text.isEmpty() || text.size() > 9)
        return false;
    int v = 0;
    for (char c : text) {
        if (c < '0' || c > '9')
            return false;
        v = v * 10 + (c - '0');
    }
    out = v;
    return true;
}

// Splits a line on tabs into at most `max` parts; answers the count.
int splitTableTabs(QByteArrayView line, QByteArrayView* parts, int max)
{
    int n = 0;
    qsizetype start = 0;
    while (n < max) {
        const qsizetype tab = line.indexOf('\t', start);
        if (tab < 0) {
            parts[n++] = line.sliced(start);
            return n;
        }
        parts[n++] = line.sliced(start, tab - start);
        start = tab + 1;
    }
    return n + 1; // more parts than asked for
}

struct TableHeader {
    int rows = 0;
    int cols = 0;
    qsizetype bodyStart = 0;
};

// The first line, without its line end (anything after a line end in `bytes` is not looked at).
TableHeader parseTableHeader(QByteArrayView bytes, const QString& fileName, qint64 fileSize)
{
    const qsizetype eol = bytes.indexOf('\n');
    const QByteArrayView line = eol < 0 ? bytes : bytes.first(eol);
    QByteArrayView parts[5];
    const int n = splitTableTabs(line, parts, 4);
    if (n != 4 || parts[0] != QByteArrayView(kTableMagic))
        tableDamaged(fileName, QStringLiteral("it has no table signature"));
    int version = 0;
    TableHeader h;
    if (!parseTableInt(parts[1], version) || version != kTableFileVersion)
        tableDamaged(fileName, QStringLiteral("its table format version is not one this program reads"));
    if (!parseTableInt(parts[2], h.rows) || !parseTableInt(parts[3], h.cols))
        tableDamaged(fileName, QStringLiteral("its row and column counts are unreadable"));
    h.bodyStart = line.size() + 1;
    // Every row takes at least one byte per column (its tabs and line end), and the end marker four
    // more, so counts larger than the file are a damaged or foreign header; refusing them here
    // also keeps a bad header from making the reader allocate gigabytes.
    const qint64 body = fileSize - h.bodyStart;
    if (h.cols > kMaxTableColumns || qint64(h.rows) * std::max(h.cols, 1) + 4 > body)
        tableDamaged(fileName, QStringLiteral("its row and column counts do not fit its size"));
    return h;
}

} // namespace

TableFileError::TableFileError(Kind kind, const QString& fileName, const QString& detail)
    : std::runtime_error((fileName + QStringLiteral(": ") + detail).toStdString())
    , m_kind(kind)
    , m_fileName(fileName)
    , m_detail(detail)
{
}

QString TableFileError::message() const
{
    const QString name = QFileInfo(m_fileName).fileName();
    switch (m_kind) {
    case Kind::Damaged:
        return QStringLiteral("The file %1 is damaged: %2.").arg(name, m_detail);
    case Kind::Unreadable:
        return QStringLiteral("The file %1 could not be read: %2.").arg(name, m_detail);
    case Kind::Unwritable:
        break;
    }
    return QStringLiteral("The file %1 could not be saved: %2.").arg(name, m_detail);
}

namespace tablefile_detail {

// Writes the table in chunks of about a megabyte to `sink(const char*, qsizetype)`: a save never
// needs a second copy of the whole folder in memory.
template <typename Sink>
void writeTable(const Grid& grid, Sink&& sink)
{
    constexpr qsizetype kChunk = qsizetype(1) << 20;
    const int rows = grid.Rows();
    const int cols = grid.Cols();
    const qsizetype offsets = static_cast<qsizetype>(cols) * 4;
    std::vector<char> buffer(static_cast<size_t>(kChunk) * 2);
    qsizetype used = 0;
    auto flush = [&] {
        if (used > 0)
            sink(buffer.data(), used);
        used = 0;
    };
    // Room for `more` bytes at the end of the buffer.
    auto room = [&](qsizetype more) -> char* {
        if (used + more > static_cast<qsizetype>(buffer.size())) {
            flush();
            if (more > static_cast<qsizetype>(buffer.size()))
                buffer.resize(static_cast<size_t>(more));
        }
        return buffer.data() + used;
    };

    QByteArray header = kTableMagic;
    header.append('\t').append(QByteArray::number(kTableFileVersion));
    header.append('\t').append(QByteArray::number(rows));
    header.append('\t').append(QByteArray::number(cols));
    header.append('\n');
    std::memcpy(room(header.size()), header.constData(), static_cast<size_t>(header.size()));
    used += header.size();

    std::vector<TableCheck> checks;
    for (int r = 0; r < rows; ++r) {
        const QByteArray& data = grid.packedRow(r);
        const qsizetype textLen = data.isEmpty() ? 0 : data.size() - offsets;
        // Worst case: every byte escaped, plus the tabs and the line end (and the slack of the
        // fixed-size cell copy).
        char* const start = room(2 * textLen + cols + 1 + 16);
        char* w = start;
        if (!data.isEmpty()) {
            // One scan for escapes runs across the whole row, so it covers long stretches even
            // though cells are short; cell ends only cut the copy and add a tab.
            const char* const text = data.constData() + offsets;
            const char* const textEnd = text + textLen;
            const char* p = text;
            const char* special = findTableSpecial(p, textEnd);
            for (int c = 0; c < cols; ++c) {
                std::uint32_t endOffset;
                std::memcpy(&endOffset, data.constData() + static_cast<size_t>(c) * 4, 4);
                const char* const cellEnd = text + endOffset;
                while (special < cellEnd) {
                    copyInSteps(w, p, special - p, textEnd);
                    w += special - p;
                    *w++ = '\\';
                    switch (*special) {
                    case '\t': *w++ = 't'; break;
                    case '\n': *w++ = 'n'; break;
                    case '\r': *w++ = 'r'; break;
                    default: *w++ = '\\'; break;
                    }
                    p = special + 1;
                    special = findTableSpecial(p, textEnd);
                }
                const qsizetype n = cellEnd - p;
                copyInSteps(w, p, n, textEnd);
                w += n;
                p = cellEnd;
                if (c + 1 < cols)
                    *w++ = '\t';
            }
        } else if (cols > 1) {
            std::memset(w, '\t', static_cast<size_t>(cols - 1));
            w += cols - 1;
        }
        *w++ = '\n';
        used += w - start;
        if (grid.hasCellExtras(r)) {
            for (int c = 0; c < cols; ++c) {
                const CellCheck state = grid.CellChecked(r, c);
                if (state != CellCheck::None)
                    checks.push_back({r, c, state});
            }
        }
    }
    for (const auto& check : checks) {
        QByteArray line = "C\t";
        line.append(QByteArray::number(check.row)).append('\t');
        line.append(QByteArray::number(check.col)).append('\t');
        line.append(QByteArray::number(static_cast<int>(check.state))).append('\n');
        std::memcpy(room(line.size()), line.constData(), static_cast<size_t>(line.size()));
        used += line.size();
    }
    std::memcpy(room(4), "END\n", 4);
    used += 4;
    flush();
}

} // namespace tablefile_detail

void writeTable(const Grid& grid, QIODevice& device)
{
    bool ok = true;
    tablefile_detail::writeTable(grid, [&](const char* p, qsizetype n) {
        if (ok && device.write(p, n) != n)
            ok = false;
    });
    if (!ok) {
        const auto* file = qobject_cast<const QFileDevice*>(&device);
        throw TableFileError(TableFileError::Kind::Unwritable, file ? file->fileName() : QString(), device.errorString());
    }
}

QByteArray serializeTable(const Grid& grid)
{
    qsizetype estimate = 64;
    for (int r = 0; r < grid.Rows(); ++r)
        estimate += grid.packedRow(r).size() + 1;
    QByteArray out;
    out.reserve(estimate);
    tablefile_detail::writeTable(grid, [&](const char* p, qsizetype n) { out.append(p, n); });
    return out;
}

namespace tablefile_detail {

// Block scanners for the reader: each answers a mask of the tabs, carriage returns and backslashes
// in the kWidth bytes at p, the byte at index i standing for bit (i << kShift).
#if defined(__SSE2__)
struct VectorScan {
    static constexpr int kWidth = 16;
    static constexpr int kShift = 0;
    static std::uint64_t specials(const char* p)
    {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
        const __m128i hits = _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(v, _mm_set1_epi8('\t')),
                                                       _mm_cmpeq_epi8(v, _mm_set1_epi8('\r'))),
                                          _mm_cmpeq_epi8(v, _mm_set1_epi8('\\')));
        return static_cast<std::uint32_t>(_mm_movemask_epi8(hits));
    }
};
#endif

// Eight bytes a step in plain C++ for processors without the vector compares: the high bit of each
// byte that equals the wanted one, exactly (no false hits from neighbouring bytes).
struct WordScan {
    static constexpr int kWidth = 8;
    static constexpr int kShift = 3;
    static std::uint64_t zeroBytes(std::uint64_t x)
    {
        constexpr std::uint64_t kLow7 = 0x7F7F7F7F7F7F7F7FULL;
        return ~(((x & kLow7) + kLow7) | x | kLow7);
    }
    static std::uint64_t specials(const char* p)
    {
        std::uint64_t word;
        std::memcpy(&word, p, 8);
        if constexpr (std::endian::native == std::endian::big)
            word = __builtin_bswap64(word);   // the first byte in memory becomes the lowest
        return zeroBytes(word ^ (kEveryByte * '\t')) | zeroBytes(word ^ (kEveryByte * '\r'))
               | zeroBytes(word ^ (kEveryByte * '\\'));
    }
};

// One byte a step: the reference the block scanners are tested against.
struct ByteScan {
    static constexpr int kWidth = 1;
    static constexpr int kShift = 0;
    static std::uint64_t specials(const char* p) { return (*p == '\t' || *p == '\r' || *p == '\\') ? 1 : 0; }
};

inline int lowestBit(std::uint64_t mask)
{
    return std::countr_zero(mask);
}

// Reads a table from the bytes it is given piece by piece (the whole file, or chunks of it), so a
// load never needs a copy of the whole file beside the grid. Each row is unescaped into a scratch
// buffer and then copied into a block of exactly its size.
class TableReader
{
public:
    TableReader(const QString& fileName, qint64 fileSize, TableScan scan)
        : m_fileName(fileName)
        , m_fileSize(fileSize)
        , m_scan(scan)
    {
    }

    // Takes the complete lines at the start of [begin, end) and answers how many bytes it took. The
    // bytes after `end` up to `readable` may be read (never used) by the block copies. `atEnd`: no
    // more bytes follow, so an incomplete line is a truncated file.
    qsizetype feed(const char* begin, const char* end, const char* readable, bool atEnd);
    bool finished() const { return m_stage == Stage::Done; }
    TableData take() { return std::move(m_table); }

private:
    enum class Stage { Header, Rows, Checks, Done };
    void header(QByteArrayView line);
    void row(const char* line, const char* lineEnd, const char* readable);
    template <typename Scan>
    qsizetype packRow(const char* line, const char* lineEnd, const char* readable);
    enum class RowFault { TooManyCells, TooFewCells, BrokenEscape, UnknownEscape, BareCarriageReturn };
    [[noreturn, gnu::noinline, gnu::cold]] void rowDamaged(RowFault fault, int cells = 0);
    void check(QByteArrayView line);

    QString m_fileName;
    qint64 m_fileSize;
    TableScan m_scan;
    Stage m_stage = Stage::Header;
    TableData m_table;
    std::vector<char> m_scratch;
};

qsizetype TableReader::feed(const char* begin, const char* end, const char* readable, bool atEnd)
{
    const char* p = begin;
    while (m_stage != Stage::Done) {
        const char* eol = static_cast<const char*>(std::memchr(p, '\n', static_cast<size_t>(end - p)));
        if (!eol) {
            if (m_stage == Stage::Header && (atEnd || end - p > 256))
                tableDamaged(m_fileName, QStringLiteral("it has no table signature"));
            if (!atEnd)
                break;
            if (m_stage == Stage::Rows)
                tableDamaged(m_fileName, QStringLiteral("it ends in the middle of row %1").arg(m_table.packedRows.size()));
            tableDamaged(m_fileName, QStringLiteral("its end marker is missing"));
        }
        switch (m_stage) {
        case Stage::Header: header(QByteArrayView(p, eol - p)); break;
        case Stage::Rows: row(p, eol, readable); break;
        case Stage::Checks: check(QByteArrayView(p, eol - p)); break;
        case Stage::Done: break;
        }
        p = eol + 1;
    }
    if (m_stage == Stage::Done && p != end)
        tableDamaged(m_fileName, QStringLiteral("there is data after its end marker"));
    return p - begin;
}

void TableReader::header(QByteArrayView line)
{
    const TableHeader h = parseTableHeader(line, m_fileName, m_fileSize);
    m_table.rows = h.rows;
    m_table.cols = h.cols;
    // The counts fit the file's size, but the rows are only believed as they are read: the list
    // grows with them, so a header that lies costs nothing.
    m_table.packedRows.reserve(static_cast<size_t>(std::min(h.rows, 4096)));
    m_stage = h.rows > 0 ? Stage::Rows : Stage::Checks;
}

void TableReader::row(const char* line, const char* lineEnd, const char* readable)
{
    const int rowNo = static_cast<int>(m_table.packedRows.size());
    const int cols = m_table.cols;
    if (cols == 0) {
        if (lineEnd != line)
            tableDamaged(m_fileName, QStringLiteral("row %1 has cells in a table without columns").arg(rowNo));
        m_table.packedRows.emplace_back();
    } else {
        const size_t headerBytes = static_cast<size_t>(cols) * 4;
        // Unescaped text is never longer than the line; the block copies may write 16 bytes past it.
        const size_t need = headerBytes + static_cast<size_t>(lineEnd - line) + 16;
        if (m_scratch.size() < need)
            m_scratch.resize(std::max(need, m_scratch.size() * 2));
        qsizetype textLen = 0;
        switch (m_scan) {
#if defined(__SSE2__)
        case TableScan::Best: textLen = packRow<VectorScan>(line, lineEnd, readable); break;
#else
        case TableScan::Best:
#endif
        case TableScan::Portable: textLen = packRow<WordScan>(line, lineEnd, readable); break;
        case TableScan::ByteByByte: textLen = packRow<ByteScan>(line, lineEnd, readable); break;
        }
        if (textLen == 0) {
            m_table.packedRows.emplace_back();   // a row of empty cells takes no block at all
        } else {
            const qsizetype size = static_cast<qsizetype>(headerBytes) + textLen;
            QByteArray packed(size, Qt::Uninitialized);
            std::memcpy(packed.data(), m_scratch.data(), static_cast<size_t>(size));
            m_table.packedRows.push_back(std::move(packed));
        }
    }
    if (static_cast<int>(m_table.packedRows.size()) == m_table.rows)
        m_stage = Stage::Checks;
}

// One row line into the packed form Grid keeps, in the scratch buffer: Cols end offsets, then the
// unescaped cell bytes. Answers the length of the cell bytes. Runs between tabs and escapes are
// copied whole; the scan looks at a block of bytes at a time and visits only the special ones.
template <typename Scan>
qsizetype TableReader::packRow(const char* line, const char* lineEnd, const char* readable)
{
    const int cols = m_table.cols;
    char* const offsets = m_scratch.data();
    char* const text = offsets + static_cast<size_t>(cols) * 4;
    char* w = text;
    int col = 0;
    const char* run = line;   // the first byte not copied yet
    // Copies the bytes from `run` up to s (the scratch has room for the steps' overshoot).
    auto copyTo = [&](const char* s) {
        copyInSteps(w, run, s - run, readable);
        w += s - run;
    };
    // A tab ends a cell; anything else found is an escape, or a damaged row.
    auto tabAt = [&](const char* s) {
        if (col + 1 >= cols) [[unlikely]]
            rowDamaged(RowFault::TooManyCells);
        const auto end = static_cast<std::uint32_t>(w - text);
        std::memcpy(offsets + static_cast<size_t>(col) * 4, &end, 4);
        ++col;
        run = s + 1;
    };
    auto escapeAt = [&](const char* s) {
        if (*s != '\\')
            rowDamaged(RowFault::BareCarriageReturn);
        if (s + 1 >= lineEnd)
            rowDamaged(RowFault::BrokenEscape);
        switch (s[1]) {
        case '\\': *w++ = '\\'; break;
        case 't': *w++ = '\t'; break;
        case 'n': *w++ = '\n'; break;
        case 'r': *w++ = '\r'; break;
        default: rowDamaged(RowFault::UnknownEscape);
        }
        run = s + 2;
    };
    const char* p = line;
    while (lineEnd - p >= Scan::kWidth) {
        std::uint64_t mask = Scan::specials(p);
        while (mask != 0) {
            const char* const s = p + (lowestBit(mask) >> Scan::kShift);
            copyTo(s);
            if (*s == '\t') [[likely]] {
                tabAt(s);
                mask &= mask - 1;
            } else {
                escapeAt(s);
                // The escaped byte is handled too (an escaped backslash is not a new escape).
                const qsizetype handled = run - p;
                mask = handled >= Scan::kWidth ? 0 : mask & ~((std::uint64_t(1) << (handled << Scan::kShift)) - 1);
            }
        }
        p = std::max(p + Scan::kWidth, run);
    }
    for (; p < lineEnd; ++p) {
        if (*p == '\t' || *p == '\r' || *p == '\\') {
            copyTo(p);
            if (*p == '\t')
                tabAt(p);
            else
                escapeAt(p);
            p = run - 1;
        }
    }
    copyTo(lineEnd);
    if (col != cols - 1)
        rowDamaged(RowFault::TooFewCells, col + 1);
    const auto written = static_cast<std::uint32_t>(w - text);
    std::memcpy(offsets + static_cast<size_t>(col) * 4, &written, 4);
    return written;
}

void TableReader::rowDamaged(RowFault fault, int cells)
{
    const int rowNo = static_cast<int>(m_table.packedRows.size());
    switch (fault) {
    case RowFault::TooManyCells:
        tableDamaged(m_fileName, QStringLiteral("row %1 has more than %2 cells").arg(rowNo).arg(m_table.cols));
    case RowFault::TooFewCells:
        tableDamaged(m_fileName, QStringLiteral("row %1 has %2 cells instead of %3").arg(rowNo).arg(cells).arg(m_table.cols));
    case RowFault::BrokenEscape:
        tableDamaged(m_fileName, QStringLiteral("row %1 ends in a broken escape").arg(rowNo));
    case RowFault::UnknownEscape:
        tableDamaged(m_fileName, QStringLiteral("row %1 holds an unknown escape").arg(rowNo));
    case RowFault::BareCarriageReturn:
        break;
    }
    tableDamaged(m_fileName, QStringLiteral("row %1 holds a bare carriage return").arg(rowNo));
}

void TableReader::check(QByteArrayView line)
{
    if (line == QByteArrayView("END")) {
        m_stage = Stage::Done;
        return;
    }
    QByteArrayView parts[5];
    int row = 0, col = 0, state = 0;
    if (splitTableTabs(line, parts, 4) != 4 || parts[0] != QByteArrayView("C") || !parseTableInt(parts[1], row)
        || !parseTableInt(parts[2], col) || !parseTableInt(parts[3], state) || row >= m_table.rows
        || col >= m_table.cols || state < 1 || state > 2)
        tableDamaged(m_fileName, QStringLiteral("a check-box line is unreadable"));
    m_table.checks.push_back({row, col, static_cast<CellCheck>(state)});
}

// Reads the file in chunks of `chunkBytes` (a row longer than a chunk grows the buffer to hold it).
TableData readTableInChunks(const QString& path, qsizetype chunkBytes, TableScan scan)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw TableFileError(TableFileError::Kind::Unreadable, path, file.errorString());
    TableReader reader(path, file.size(), scan);
    // 16 bytes of slack after the data, which the block copies may read.
    std::vector<char> buffer(static_cast<size_t>(std::max<qsizetype>(chunkBytes, 1)) + 16);
    qsizetype have = 0;
    bool atEnd = false;
    while (!reader.finished() || !atEnd) {
        if (!atEnd) {
            const qsizetype room = static_cast<qsizetype>(buffer.size()) - 16 - have;
            if (room == 0) {
                // A row longer than the buffer: room for twice as much, but never more than the
                // rest of the file can fill.
                const qsizetype rest = std::max<qint64>(file.size() - file.pos(), 1);
                buffer.resize(static_cast<size_t>(have + std::min(have, rest)) + 16);
            }
            const qint64 n = file.read(buffer.data() + have, static_cast<qint64>(buffer.size()) - 16 - have);
            if (n < 0)
                throw TableFileError(TableFileError::Kind::Unreadable, path, file.errorString());
            have += n;
            atEnd = n == 0;
        }
        const qsizetype used = reader.feed(buffer.data(), buffer.data() + have, buffer.data() + have + 16, atEnd);
        std::memmove(buffer.data(), buffer.data() + used, static_cast<size_t>(have - used));
        have -= used;
        if (reader.finished() && !atEnd) {
            // Nothing may follow the end marker; one more read tells.
            if (have > 0 || file.read(buffer.data(), 1) > 0)
                tableDamaged(path, QStringLiteral("there is data after its end marker"));
            atEnd = true;
        }
    }
    return reader.take();
}

} // namespace tablefile_detail

TableData parseTable(const QByteArray& bytes, const QString& fileName, TableScan scan)
{
    tablefile_detail::TableReader reader(fileName, bytes.size(), scan);
    const char* const begin = bytes.constData();
    const char* const end = begin + bytes.size();
    reader.feed(begin, end, end, true);
    return reader.take();
}

TableData parseTable(const QByteArray& bytes, const QString& fileName)
{
    return parseTable(bytes, fileName, TableScan::Best);
}

QByteArray serializeCommaText(const Grid& grid)
{
    QByteArray out;
    for (int r = 0; r < grid.Rows(); ++r) {
        for (int c = 0; c < grid.Cols(); ++c) {
            if (c > 0)
                out.append(',');
            const QByteArray cell = grid.cellBytes(r, c);
            const bool quote = cell.contains(',') || cell.contains('"') || cell.contains('\n')
                || cell.contains('\r') || cell.startsWith(' ') || cell.endsWith(' ');
            if (!quote) {
                out.append(cell);
                continue;
            }
            out.append('"');
            for (char ch : cell) {
                if (ch == '"')
                    out.append('"');
                out.append(ch);
            }
            out.append('"');
        }
        out.append("\r\n");
    }
    return out;
}

std::vector<QStringList> parseCommaText(const QByteArray& bytes)
{
    std::vector<QStringList> rows;
    QStringList row;
    QByteArray cell;
    const qsizetype n = bytes.size();
    qsizetype i = 0;
    auto lineEndAt = [&](qsizetype at) -> int {
        if (at < n && bytes[at] == '\n')
            return 1;
        if (at + 1 < n && bytes[at] == '\r' && bytes[at + 1] == '\n')
            return 2;
        return 0;
    };
    while (i < n) {
        // One field.
        if (bytes[i] == '"') {
            ++i;
            while (i < n) {
                if (bytes[i] == '"') {
                    if (i + 1 < n && bytes[i + 1] == '"') {
                        cell.append('"');
                        i += 2;
                        continue;
                    }
                    ++i;
                    break;
                }
                cell.append(bytes[i++]);
            }
        }
        // Unquoted text, or anything that follows a closing quote, up to the next comma or line end.
        while (i < n && bytes[i] != ',' && lineEndAt(i) == 0)
            cell.append(bytes[i++]);
        row.append(QString::fromUtf8(cell));
        cell.clear();
        if (i >= n)
            break;
        if (bytes[i] == ',') {
            ++i;
            if (i >= n)
                row.append(QString()); // a line ending in a comma has an empty last field
            continue;
        }
        i += lineEndAt(i);
        rows.push_back(row);
        row.clear();
    }
    if (!row.isEmpty())
        rows.push_back(row);
    return rows;
}

QByteArray readWholeFile(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw TableFileError(TableFileError::Kind::Unreadable, path, file.errorString());
    const QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError)
        throw TableFileError(TableFileError::Kind::Unreadable, path, file.errorString());
    return bytes;
}

QByteArray readFileStart(const QString& path, qint64 maxBytes)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw TableFileError(TableFileError::Kind::Unreadable, path, file.errorString());
    const QByteArray bytes = file.read(maxBytes);
    if (file.error() != QFileDevice::NoError)
        throw TableFileError(TableFileError::Kind::Unreadable, path, file.errorString());
    return bytes;
}

namespace tablefile_detail {

// Lets `produce` write through `put` into a SaveFile and commits it. Any failure deletes the
// temporary file and throws; the old file is then untouched.
template <typename Producer>
void saveAtomically(const QString& path, Producer&& produce)
{
    SaveFile file(path);
    auto put = [&](const char* p, qsizetype n) { file.write(p, n); };
    produce(put);
    file.commit();
}

} // namespace tablefile_detail

void writeFileAtomically(const QString& path, const QByteArray& bytes)
{
    tablefile_detail::saveAtomically(path, [&](auto& put) { put(bytes.constData(), bytes.size()); });
}

bool fileHolds(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) && file.size() == bytes.size() && file.readAll() == bytes;
}

bool writeFileIfChanged(const QString& path, const QByteArray& bytes)
{
    // Compared with the disk as it is now, never with what was written last: another program may
    // have changed the file since.
    if (fileHolds(path, bytes))
        return false;
    writeFileAtomically(path, bytes);
    return true;
}

void saveTableFile(const QString& path, const Grid& grid)
{
    tablefile_detail::saveAtomically(path, [&](auto& put) { tablefile_detail::writeTable(grid, put); });
}

TableData readTableFile(const QString& path)
{
    return tablefile_detail::readTableInChunks(path, kTableReadChunk, TableScan::Best);
}

TableData readTableFile(const QString& path, qsizetype chunkBytes, TableScan scan)
{
    return tablefile_detail::readTableInChunks(path, chunkBytes, scan);
}

std::pair<int, int> readTableFileSize(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw TableFileError(TableFileError::Kind::Unreadable, path, file.errorString());
    const QByteArray first = file.readLine(256);
    const TableHeader h = parseTableHeader(first, path, file.size());
    return {h.rows, h.cols};
}

} // namespace bm
