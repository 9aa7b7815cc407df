#include "platform/tablefile.h"

#include "platform/savefile.h"

#include <QFile>
#include <QFileInfo>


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

// Copies the short runs between tabs without a library call for each.
inline void copyTableBytes(char* w, const char* p, qsizetype n)
{
    if (n >= 8 && n <= 16) {
        std::memcpy(w, p, 8);
        std::memcpy(w + n - 8, p + n - 8, 8);
    } else if (n >= 4 && n < 8) {
        std::memcpy(w, p, 4);
        std::memcpy(w + n - 4, p + n - 4, 4);
    } else if (n < 4) {
        for (qsizetype i = 0; i < n; ++i)
            w[i] = p[i];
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

TableHeader parseTableHeader(const QByteArray& bytes, const QString& fileName, qint64 fileSize)
{
    const qsizetype eol = bytes.indexOf('\n');
    if (eol < 0)
        tableDamaged(fileName, QStringLiteral("it has no table signature"));
    QByteArrayView parts[5];
    const int n = splitTableTabs(QByteArrayView(bytes.constData(), eol), parts, 4);
    if (n != 4 || parts[0] != QByteArrayView(kTableMagic))
        tableDamaged(fileName, QStringLiteral("it has no table signature"));
    int version = 0;
    TableHeader h;
    if (!parseTableInt(parts[1], version) || version != kTableFileVersion)
        tableDamaged(fileName, QStringLiteral("its table format version is not one this program reads"));
    if (!parseTableInt(parts[2], h.rows) || !parseTableInt(parts[3], h.cols))
        tableDamaged(fileName, QStringLiteral("its row and column counts are unreadable"));
    h.bodyStart = eol + 1;
    // Every row takes at least one byte per column (its tabs and line end), so counts larger than
    // the file are a damaged or foreign header; refusing them here also keeps a bad header from
    // making the reader allocate gigabytes.
    const qint64 body = fileSize - h.bodyStart;
    if (h.cols > kMaxTableColumns || (h.rows > 0 && qint64(h.rows) * std::max(h.cols, 1) > body))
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
                    copyTableBytes(w, p, special - p);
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
                // Most cells are a few bytes: one fixed 16-byte copy (the output has room to spare)
                // beats a copy sized to each, as long as the read stays inside the row.
                const qsizetype n = cellEnd - p;
                if (n <= 16 && textEnd - p >= 16)
                    std::memcpy(w, p, 16);
                else
                    copyTableBytes(w, p, n);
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

// One row line into the packed form Grid keeps: Cols end offsets, then the unescaped cell bytes.
// Answers an empty array for a row whose cells are all empty.
QByteArray packLine(const char* line, qsizetype lineLen, int cols, int rowNo, const QString& fileName)
{
    const size_t headerBytes = static_cast<size_t>(cols) * 4;
    // Unescaped text is never longer than the line.
    QByteArray packed(static_cast<qsizetype>(headerBytes) + lineLen, Qt::Uninitialized);
    char* const offsets = packed.data();
    char* const text = packed.data() + headerBytes;
    char* w = text;
    int col = 0;
    const char* p = line;
    const char* const stop = line + lineLen;
    for (;;) {
        // Plain runs are copied whole; only tabs, escapes and stray carriage returns stop the copy.
        const char* q = findTableSpecial(p, stop);
        copyTableBytes(w, p, q - p);
        w += q - p;
        if (q == stop)
            break;
        if (*q == '\t') {
            if (col + 1 >= cols)
                tableDamaged(fileName, QStringLiteral("row %1 has more than %2 cells").arg(rowNo).arg(cols));
            const auto end = static_cast<std::uint32_t>(w - text);
            std::memcpy(offsets + static_cast<size_t>(col) * 4, &end, 4);
            ++col;
            p = q + 1;
        } else if (*q == '\\') {
            if (q + 1 >= stop)
                tableDamaged(fileName, QStringLiteral("row %1 ends in a broken escape").arg(rowNo));
            switch (q[1]) {
            case '\\': *w++ = '\\'; break;
            case 't': *w++ = '\t'; break;
            case 'n': *w++ = '\n'; break;
            case 'r': *w++ = '\r'; break;
            default: tableDamaged(fileName, QStringLiteral("row %1 holds an unknown escape").arg(rowNo));
            }
            p = q + 2;
        } else {
            tableDamaged(fileName, QStringLiteral("row %1 holds a bare carriage return").arg(rowNo));
        }
    }
    if (col != cols - 1)
        tableDamaged(fileName, QStringLiteral("row %1 has %2 cells instead of %3").arg(rowNo).arg(col + 1).arg(cols));
    const auto written = static_cast<std::uint32_t>(w - text);
    std::memcpy(offsets + static_cast<size_t>(col) * 4, &written, 4);
    if (written == 0)
        return {};
    packed.truncate(static_cast<qsizetype>(headerBytes) + written);
    return packed;
}

} // namespace tablefile_detail

TableData parseTable(const QByteArray& bytes, const QString& fileName)
{
    const TableHeader h = parseTableHeader(bytes, fileName, bytes.size());
    TableData table;
    table.rows = h.rows;
    table.cols = h.cols;
    table.packedRows.resize(static_cast<size_t>(h.rows));
    const char* const base = bytes.constData();
    const qsizetype size = bytes.size();
    qsizetype pos = h.bodyStart;
    for (int r = 0; r < h.rows; ++r) {
        const char* eolp = static_cast<const char*>(std::memchr(base + pos, '\n', static_cast<size_t>(size - pos)));
        if (!eolp)
            tableDamaged(fileName, QStringLiteral("it ends in the middle of row %1").arg(r));
        const qsizetype eol = eolp - base;
        const qsizetype lineLen = eol - pos;
        if (h.cols == 0) {
            if (lineLen != 0)
                tableDamaged(fileName, QStringLiteral("row %1 has cells in a table without columns").arg(r));
        } else {
            table.packedRows[static_cast<size_t>(r)] = tablefile_detail::packLine(base + pos, lineLen, h.cols, r, fileName);
        }
        pos = eol + 1;
    }
    // Check states, then the end marker.
    for (;;) {
        const qsizetype eol = bytes.indexOf('\n', pos);
        if (eol < 0)
            tableDamaged(fileName, QStringLiteral("its end marker is missing"));
        const QByteArrayView line(base + pos, eol - pos);
        pos = eol + 1;
        if (line == QByteArrayView("END")) {
            if (pos != size)
                tableDamaged(fileName, QStringLiteral("there is data after its end marker"));
            break;
        }
        QByteArrayView parts[5];
        int row = 0, col = 0, state = 0;
        if (splitTableTabs(line, parts, 4) != 4 || parts[0] != QByteArrayView("C") || !parseTableInt(parts[1], row)
            || !parseTableInt(parts[2], col) || !parseTableInt(parts[3], state) || row >= h.rows || col >= h.cols
            || state < 1 || state > 2)
            tableDamaged(fileName, QStringLiteral("a check-box line is unreadable"));
        table.checks.push_back({row, col, static_cast<CellCheck>(state)});
    }
    return table;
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

void saveTableFile(const QString& path, const Grid& grid)
{
    tablefile_detail::saveAtomically(path, [&](auto& put) { tablefile_detail::writeTable(grid, put); });
}

TableData readTableFile(const QString& path)
{
    return parseTable(readWholeFile(path), path);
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
