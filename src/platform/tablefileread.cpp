// The reader's check of a table file's lines: block scanners for the row lines (SSE2, AVX2 where the
// processor has it, else a word or a byte at a time), the check-box lines, a whole file's bytes
// read into rows (readBlock), and a file read a chunk at a time keeping only the rows asked for
// (readTableFileRows) or only looked at (scanTableFileRows).
#include "platform/tablefile.h"
#include "platform/tablefiledetail.h"

#include "platform/sha256.h"

#include <QFile>

#include <unistd.h>

#include <algorithm>
#include <bit>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <future>
#include <optional>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
#endif

namespace bm {

namespace tablefile_detail {

// Eight bytes at once, for the word scanner below.
constexpr std::uint64_t kEveryByte = 0x0101010101010101ULL;

// Block scanners for the reader's check of a row line: each answers the tabs, and the bytes that
// need a look of their own (backslashes and carriage returns), of the kWidth bytes at p, the byte
// at index i standing for bit (i << kShift). They may read past the line: the block has slack.
#if defined(__SSE2__)
struct VectorScan {
    static constexpr int kWidth = 16;
    static constexpr int kShift = 0;
    static std::pair<std::uint64_t, std::uint64_t> masks(const char* p)
    {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
        const __m128i special = _mm_or_si128(_mm_cmpeq_epi8(v, _mm_set1_epi8('\r')), _mm_cmpeq_epi8(v, _mm_set1_epi8('\\')));
        return {static_cast<std::uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(v, _mm_set1_epi8('\t')))),
                static_cast<std::uint32_t>(_mm_movemask_epi8(special))};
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
    static std::pair<std::uint64_t, std::uint64_t> masks(const char* p)
    {
        std::uint64_t word;
        std::memcpy(&word, p, 8);
        if constexpr (std::endian::native == std::endian::big)
            word = __builtin_bswap64(word);   // the first byte in memory becomes the lowest
        return {zeroBytes(word ^ (kEveryByte * '\t')),
                zeroBytes(word ^ (kEveryByte * '\r')) | zeroBytes(word ^ (kEveryByte * '\\'))};
    }
};

// One byte a step: the reference the block scanners are tested against.
struct ByteScan {
    static constexpr int kWidth = 1;
    static constexpr int kShift = 0;
    static std::pair<std::uint64_t, std::uint64_t> masks(const char* p)
    {
        return {*p == '\t' ? 1u : 0u, (*p == '\r' || *p == '\\') ? 1u : 0u};
    }
};

// What the check of one line knows between blocks.
struct LineCheck {
    int tabs = 0;
    bool skipFirst = false;   // the block's first byte is a backslash that an escape used up
};

// One block of a line's check: false when the line is not a whole row (a bare carriage return, an
// escape that is broken or unknown; the tabs are counted by the caller's end).
inline bool checkBlock(LineCheck& check, const char* s, const char* end, std::uint64_t tabs, std::uint64_t specials,
                       int width, int shift)
{
    const qsizetype left = end - s;
    if (left < width) {
        const std::uint64_t inLine = (std::uint64_t(1) << (left << shift)) - 1;
        tabs &= inLine;
        specials &= inLine;
    }
    if (check.skipFirst) {
        specials &= ~(std::uint64_t(1) << ((1 << shift) - 1));
        check.skipFirst = false;
    }
    while (specials) {
        const int i = std::countr_zero(specials) >> shift;
        specials &= specials - 1;
        if (s[i] == '\r')
            return false;
        const char* const next = s + i + 1;
        if (next >= end)
            return false;
        if (*next == '\\') {
            if (i + 1 < width)
                specials &= ~(std::uint64_t(1) << (((i + 1) << shift) + (1 << shift) - 1));
            else
                check.skipFirst = true;
        } else if (*next != 't' && *next != 'n' && *next != 'r') {
            return false;
        }
    }
    check.tabs += std::popcount(tabs);
    return true;
}

// Whether [p, end) is a whole row of `cols` cells: cols - 1 tabs and nothing a row may not hold.
template <typename Scan>
bool lineIsWholeRow(const char* p, const char* end, int cols)
{
    LineCheck check;
    for (const char* s = p; s < end; s += Scan::kWidth) {
        const auto [tabs, specials] = Scan::masks(s);
        if (!checkBlock(check, s, end, tabs, specials, Scan::kWidth, Scan::kShift))
            return false;
    }
    return check.tabs == cols - 1;
}

#if defined(__x86_64__) && defined(__GNUC__)
// Thirty-two bytes a step where the processor has them (asked once at run time).
__attribute__((target("avx2,popcnt,bmi"))) bool lineIsWholeRowWide(const char* p, const char* end, int cols)
{
    LineCheck check;
    const __m256i tab = _mm256_set1_epi8('\t');
    const __m256i cr = _mm256_set1_epi8('\r');
    const __m256i backslash = _mm256_set1_epi8('\\');
    for (const char* s = p; s < end; s += 32) {
        const __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(s));
        const auto tabs = static_cast<std::uint32_t>(_mm256_movemask_epi8(_mm256_cmpeq_epi8(v, tab)));
        const auto specials = static_cast<std::uint32_t>(
            _mm256_movemask_epi8(_mm256_or_si256(_mm256_cmpeq_epi8(v, cr), _mm256_cmpeq_epi8(v, backslash))));
        if (!checkBlock(check, s, end, tabs, specials, 32, 0))
            return false;
    }
    return check.tabs == cols - 1;
}

bool hasWideScan()
{
    static const bool wide = __builtin_cpu_supports("avx2") && __builtin_cpu_supports("popcnt");
    return wide;
}
#endif

enum class RowFault { TooManyCells, TooFewCells, BrokenEscape, UnknownEscape, BareCarriageReturn, CellsWithoutColumns };

[[noreturn, gnu::noinline, gnu::cold]] void rowDamaged(const QString& fileName, int rowNo, int cols, RowFault fault,
                                                      int cells = 0)
{
    switch (fault) {
    case RowFault::TooManyCells:
        tableDamaged(fileName, QStringLiteral("row %1 has more than %2 cells").arg(rowNo).arg(cols));
    case RowFault::TooFewCells:
        tableDamaged(fileName, QStringLiteral("row %1 has %2 cells instead of %3").arg(rowNo).arg(cells).arg(cols));
    case RowFault::BrokenEscape:
        tableDamaged(fileName, QStringLiteral("row %1 ends in a broken escape").arg(rowNo));
    case RowFault::UnknownEscape:
        tableDamaged(fileName, QStringLiteral("row %1 holds an unknown escape").arg(rowNo));
    case RowFault::CellsWithoutColumns:
        tableDamaged(fileName, QStringLiteral("row %1 has cells in a table without columns").arg(rowNo));
    case RowFault::BareCarriageReturn:
        break;
    }
    tableDamaged(fileName, QStringLiteral("row %1 holds a bare carriage return").arg(rowNo));
}

// A line the quick check refused, read byte by byte from its start: the first fault met, named as
// the seller is told it.
[[noreturn, gnu::noinline, gnu::cold]] void refuseRow(const QString& fileName, int rowNo, int cols, const char* p,
                                                     const char* end)
{
    int col = 0;
    for (; p < end; ++p) {
        if (*p == '\t') {
            if (col + 1 >= cols)
                rowDamaged(fileName, rowNo, cols, RowFault::TooManyCells);
            ++col;
        } else if (*p == '\r') {
            rowDamaged(fileName, rowNo, cols, RowFault::BareCarriageReturn);
        } else if (*p == '\\') {
            if (p + 1 >= end)
                rowDamaged(fileName, rowNo, cols, RowFault::BrokenEscape);
            ++p;
            if (*p != '\\' && *p != 't' && *p != 'n' && *p != 'r')
                rowDamaged(fileName, rowNo, cols, RowFault::UnknownEscape);
        }
    }
    rowDamaged(fileName, rowNo, cols, RowFault::TooFewCells, col + 1);
}

using RowCheck = bool (*)(const char* p, const char* end, int cols);

RowCheck rowCheckFor(TableScan scan)
{
    switch (scan) {
    case TableScan::Best:
#if defined(__x86_64__) && defined(__GNUC__)
        if (hasWideScan())
            return &lineIsWholeRowWide;
#endif
        [[fallthrough]];
    case TableScan::Sixteen:
#if defined(__SSE2__)
        return &lineIsWholeRow<VectorScan>;
#else
        [[fallthrough]];
#endif
    case TableScan::Portable:
        return &lineIsWholeRow<WordScan>;
    case TableScan::ByteByByte:
        break;
    }
    return &lineIsWholeRow<ByteScan>;
}

// A check-box line after the rows of a table of that header.
TableCheck checkLine(QByteArrayView line, const TableHeader& h, const QString& fileName)
{
    QByteArrayView parts[5];
    int row = 0, col = 0, state = 0;
    if (splitTableTabs(line, parts, 4) != 4 || parts[0] != QByteArrayView("C") || !parseTableInt(parts[1], row)
        || !parseTableInt(parts[2], col) || !parseTableInt(parts[3], state) || row >= h.rows || col >= h.cols
        || state < 1 || state > 2)
        tableDamaged(fileName, QStringLiteral("a check-box line is unreadable"));
    return {row, col, static_cast<CellCheck>(state)};
}

// Every row line of [p, eol) checked as a row of `h`; throws naming row `r`.
void checkRowLine(const char* p, const char* eol, const TableHeader& h, int r, RowCheck wholeRow, const QString& fileName)
{
    if (h.cols == 0) {
        if (eol != p)
            rowDamaged(fileName, r, 0, RowFault::CellsWithoutColumns);
    } else if (!wholeRow(p, eol, h.cols)) {
        refuseRow(fileName, r, h.cols, p, eol);
    }
}

// The rows of a table of header `h` from row `first` on, its line starting at `p` in `block`, which
// holds the file's `size` bytes, then the check-box lines and the end marker after them, added to
// `table` (whose rows before `first` are there already). Throws TableFileError(Damaged) naming
// `fileName` for anything that is not the rest of a whole table file.
void readRowsFrom(const RowBlock& block, qsizetype size, const char* p, int first, const TableHeader& h, TableData& table,
                  RowCheck wholeRow, const QString& fileName)
{
    const char* const begin = block.data();
    const char* const end = begin + size;
    const char* eol = nullptr;
    for (int r = first; r < h.rows; ++r) {
        eol = static_cast<const char*>(std::memchr(p, '\n', static_cast<size_t>(end - p)));
        if (!eol)
            tableDamaged(fileName, QStringLiteral("it ends in the middle of row %1").arg(r));
        checkRowLine(p, eol, h, r, wholeRow, fileName);
        table.packedRows.push_back(block.slice(p - begin, eol - p));
        p = eol + 1;
    }
    for (;;) {
        eol = static_cast<const char*>(std::memchr(p, '\n', static_cast<size_t>(end - p)));
        if (!eol)
            tableDamaged(fileName, QStringLiteral("its end marker is missing"));
        const QByteArrayView line(p, eol - p);
        p = eol + 1;
        if (line == QByteArrayView("END"))
            break;
        table.checks.push_back(checkLine(line, h, fileName));
    }
    if (p != end)
        tableDamaged(fileName, QStringLiteral("there is data after its end marker"));
    // Rows of nothing but tabs are rows of empty cells: kept as empty lines, like the grid's own.
    const QByteArray emptyRow(std::max(h.cols - 1, 0), '\t');
    if (h.cols > 1) {
        for (RowBytes& line : table.packedRows) {
            if (line.size() == emptyRow.size() && line.view() == QByteArrayView(emptyRow))
                line = RowBytes();
        }
    }
}

// Reads a whole table from `block`, which holds the file's `size` bytes: the rows become slices of
// the block, so the grid keeps the file's own bytes. Throws TableFileError(Damaged) naming
// `fileName` for anything that is not a whole table file.
TableData readBlock(RowBlock& block, qsizetype size, const QString& fileName, TableScan scan)
{
    const char* const begin = block.data();
    // A header is a few dozen bytes: a first line longer than this is no table's.
    constexpr qsizetype kLongestHeader = 256;
    const char* eol = static_cast<const char*>(std::memchr(begin, '\n', static_cast<size_t>(std::min(size, kLongestHeader + 1))));
    if (!eol)
        tableDamaged(fileName, QStringLiteral("it has no table signature"));
    const TableHeader h = parseTableHeader(QByteArrayView(begin, eol - begin), fileName, size);
    TableData table;
    table.rows = h.rows;
    table.cols = h.cols;
    // The counts fit the file's size, but the rows are only believed as they are read: the list
    // grows with them, so a header that lies costs nothing.
    table.packedRows.reserve(static_cast<size_t>(std::min(h.rows, 4096)));
    readRowsFrom(block, size, eol + 1, 0, h, table, rowCheckFor(scan), fileName);
    return table;
}

// The buffer a streaming scan reads a file into, a chunk at a time, used again and again: it keeps
// the file's bytes from its start while it has room, then lets go of the lines looked at to make room
// (its first byte is the file's byte `dropped`), keeping the line begun.
struct ScanBuffer {
    explicit ScanBuffer(qsizetype chunkBytes)
        : chunk(std::max<qsizetype>(chunkBytes, 1))
        , bytes(std::max<qsizetype>(2 * chunk, 4096))
    {
    }
    // The file's offset of a byte in the buffer.
    qsizetype offsetOf(const char* p) const { return dropped + (p - bytes.data()); }

    qsizetype chunk;
    RowBlock bytes;
    qsizetype dropped = 0;
    qsizetype have = 0;
    qsizetype start = 0;     // the first byte not looked at yet
    qsizetype rowsEnd = 0;   // the file's offset after the last row line looked at
};

// readBlock's checks on a file read a chunk at a time into `buffer`: each row's line goes to
// `eachRow` (its index, the line; answering false ends the scan there) and only what it keeps is
// copied out, so a look at a large file costs no block of the file's size (whose fresh pages the
// system must clear first) and stays in the processor's cache. Answers the header's counts and
// whether check-box lines follow the rows; `file` is open for reading at its start.
template <typename EachRow>
TableRowsScanned scanRowsStreaming(QFile& file, const QString& path, ScanBuffer& buffer, EachRow&& eachRow)
{
    const qint64 fileSize = file.size();
    bool atEnd = false;
    // The next whole line (without its line feed), or an empty optional at the end of the file.
    const auto nextLine = [&]() -> std::optional<QByteArrayView> {
        for (;;) {
            char* const data = buffer.bytes.data();
            if (const void* eol = std::memchr(data + buffer.start, '\n', static_cast<size_t>(buffer.have - buffer.start))) {
                const QByteArrayView line(data + buffer.start, static_cast<const char*>(eol) - (data + buffer.start));
                buffer.start += line.size() + 1;
                return line;
            }
            if (atEnd)
                return std::nullopt;
            // Room for a chunk more: the lines looked at go only when the buffer is full.
            if (buffer.bytes.capacity() - buffer.have < buffer.chunk && buffer.start > 0) {
                std::memmove(data, data + buffer.start, static_cast<size_t>(buffer.have - buffer.start));
                buffer.dropped += buffer.start;
                buffer.have -= buffer.start;
                buffer.start = 0;
            }
            if (buffer.bytes.capacity() - buffer.have < buffer.chunk)
                buffer.bytes.grow(buffer.have + 2 * buffer.chunk);
            const qint64 n = file.read(buffer.bytes.data() + buffer.have, buffer.chunk);
            if (n < 0)
                throw TableFileError(TableFileError::Kind::Unreadable, path, file.errorString());
            atEnd = n == 0;
            buffer.have += n;
        }
    };
    const std::optional<QByteArrayView> first = nextLine();
    if (!first || first->size() > 256)
        tableDamaged(path, QStringLiteral("it has no table signature"));
    const TableHeader h = parseTableHeader(*first, path, fileSize);
    TableRowsScanned scanned{h.rows, h.cols, false};
    const RowCheck wholeRow = rowCheckFor(TableScan::Best);
    for (int r = 0; r < h.rows; ++r) {
        const std::optional<QByteArrayView> line = nextLine();
        if (!line)
            tableDamaged(path, QStringLiteral("it ends in the middle of row %1").arg(r));
        checkRowLine(line->data(), line->data() + line->size(), h, r, wholeRow, path);
        if (!eachRow(r, *line)) {
            scanned.stopped = true;
            buffer.rowsEnd = buffer.dropped + buffer.start;
            return scanned;
        }
    }
    buffer.rowsEnd = buffer.dropped + buffer.start;
    for (;;) {
        const std::optional<QByteArrayView> line = nextLine();
        if (!line)
            tableDamaged(path, QStringLiteral("its end marker is missing"));
        if (*line == QByteArrayView("END"))
            break;
        checkLine(*line, h, path);
        scanned.checks = true;
    }
    char after = 0;
    if (buffer.start != buffer.have || file.read(&after, 1) != 0)
        tableDamaged(path, QStringLiteral("there is data after its end marker"));
    return scanned;
}

QFile& openForReading(QFile& file, const QString& path)
{
    if (!file.open(QIODevice::ReadOnly | QIODevice::Unbuffered))
        throw TableFileError(TableFileError::Kind::Unreadable, path, file.errorString());
    return file;
}

// The SHA-256 (hex) of an open file's bytes from its start, read through its descriptor at offsets
// of its own (the reader beside it moves the file's position), a chunk at a time into a buffer of
// its own; empty when a read fails.
QByteArray sha256OfOpenFile(int descriptor)
{
    Sha256 hash;
    std::vector<char> chunk(std::size_t(1) << 20);
    for (off_t at = 0;;) {
        const ssize_t n = ::pread(descriptor, chunk.data(), chunk.size(), at);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return {};
        }
        if (n == 0)
            return hash.hex();
        hash.add(QByteArrayView(chunk.data(), n));
        at += n;
    }
}

} // namespace tablefile_detail

TableData readTableFileRows(const QString& path, const RowLineFilter& keep, qsizetype chunkBytes)
{
    namespace tfd = tablefile_detail;
    QFile file(path);
    TableData table;
    tfd::ScanBuffer buffer(chunkBytes);
    table.cols = tfd::scanRowsStreaming(tfd::openForReading(file, path), path, buffer, [&](int r, QByteArrayView line) {
                     if (r == 0 || keep(line))
                         table.packedRows.push_back(RowBytes::copyOf(line));
                     return true;
                 }).cols;
    table.rows = static_cast<int>(table.packedRows.size());
    // Rows of nothing but tabs are rows of empty cells, as readBlock keeps them.
    for (RowBytes& line : table.packedRows)
        if (table.cols > 1 && line.size() == table.cols - 1 && std::all_of(line.data(), line.data() + line.size(), [](char c) { return c == '\t'; }))
            line = RowBytes();
    return table;
}

TableRowsScanned scanTableFileRows(const QString& path, const std::function<bool(int row, QByteArrayView line)>& eachRow,
                                   QByteArray* sha256, qsizetype chunkBytes)
{
    namespace tfd = tablefile_detail;
    QFile file(path);
    tfd::openForReading(file, path);
    std::future<QByteArray> digest;
    if (sha256)
        digest = std::async(std::launch::async | std::launch::deferred, [descriptor = file.handle()] { return tfd::sha256OfOpenFile(descriptor); });
    // The hash reads the file through its descriptor: it is waited for before the file closes,
    // whatever the scan throws.
    struct WaitForDigest {
        std::future<QByteArray>& digest;
        ~WaitForDigest()
        {
            if (digest.valid())
                digest.wait();
        }
    } wait{digest};
    tfd::ScanBuffer buffer(chunkBytes);
    const TableRowsScanned scanned = tfd::scanRowsStreaming(file, path, buffer, eachRow);
    if (sha256 && !scanned.stopped) {
        *sha256 = digest.get();
        if (sha256->isEmpty())
            throw TableFileError(TableFileError::Kind::Unreadable, path, QStringLiteral("it could not be read whole"));
    }
    return scanned;
}

std::optional<TableData> readTableFileIfWanted(const QString& path,
                                               const std::function<bool(int row, QByteArrayView line)>& eachRow,
                                               const std::function<bool()>& wantedAtEnd, PendingDigest* sha256,
                                               qsizetype chunkBytes)
{
    namespace tfd = tablefile_detail;
    QFile file(path);
    tfd::openForReading(file, path);
    const qint64 fileSize = file.size();
    // The rows are looked at as a scan looks at them: a file not wanted costs no block of its size
    // (whose fresh pages cost a search more than the reading saved) and stays in the processor's
    // cache. The scan's buffer keeps the file's start while it has room, so that a file wanted within
    // its first pieces (a buyer's first sale, most often) has its block filled from the buffer, not
    // read again; only bytes the buffer let go before the table was wanted are.
    tfd::ScanBuffer buffer(chunkBytes);
    // The rows looked at, as offsets into the file, which become offsets into its block.
    std::vector<std::pair<qsizetype, qsizetype>> looked;
    const TableRowsScanned scanned = tfd::scanRowsStreaming(file, path, buffer, [&](int row, QByteArrayView line) {
        looked.emplace_back(buffer.offsetOf(line.data()), line.size());
        return eachRow(row, line);
    });
    if (!scanned.stopped && !wantedAtEnd())
        return std::nullopt;
    // The table's block: the bytes the buffer let go read again through the same open file (the
    // same bytes, whatever was written to the path since), then those it holds, then the rest read on.
    qsizetype inBlock = buffer.dropped + buffer.have;
    RowBlock block(std::max<qint64>(fileSize, inBlock) + 1);
    for (qsizetype at = 0; at < buffer.dropped;) {
        const ssize_t n = ::pread(file.handle(), block.data() + at, static_cast<size_t>(buffer.dropped - at), at);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            throw TableFileError(TableFileError::Kind::Unreadable, path, QStringLiteral("it could not be read whole"));
        at += n;
    }
    std::memcpy(block.data() + buffer.dropped, buffer.bytes.data(), static_cast<size_t>(buffer.have));
    // Declared after the block: whatever the reader throws, the hash's end stops its thread before
    // the block goes.
    std::shared_ptr<PendingDigest::Work> digest;
    if (sha256)
        digest = tfd::readRestOfFileHashed(file, path, block, inBlock);
    else
        tfd::readRestOfFile(file, path, block, inBlock);
    TableData table;
    const tfd::TableHeader h{scanned.rows, scanned.cols, 0};
    table.rows = h.rows;
    table.cols = h.cols;
    table.packedRows.reserve(std::max(looked.size(), static_cast<size_t>(std::min(h.rows, 4096))));
    for (const auto& [at, size] : looked)
        table.packedRows.push_back(block.slice(at, size));
    tfd::readRowsFrom(block, inBlock, block.data() + buffer.rowsEnd, static_cast<int>(looked.size()), h, table,
                      tfd::rowCheckFor(TableScan::Best), path);
    if (sha256)
        *sha256 = PendingDigest(std::move(digest), block.slice(0, inBlock));
    return table;
}

} // namespace bm
