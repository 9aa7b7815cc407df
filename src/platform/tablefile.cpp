#include "platform/tablefile.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <cstring>

namespace bm {

namespace {

constexpr char kMagic[] = "BMTABLE";

bool needsEscape(const char* p, qsizetype n)
{
    for (qsizetype i = 0; i < n; ++i) {
        const char c = p[i];
        if (c == '\t' || c == '\n' || c == '\r' || c == '\\')
            return true;
    }
    return false;
}

void appendEscaped(QByteArray& out, const char* p, qsizetype n)
{
    for (qsizetype i = 0; i < n; ++i) {
        switch (p[i]) {
        case '\\': out.append("\\\\", 2); break;
        case '\t': out.append("\\t", 2); break;
        case '\n': out.append("\\n", 2); break;
        case '\r': out.append("\\r", 2); break;
        default: out.append(p[i]);
        }
    }
}

[[noreturn]] void damaged(const QString& fileName, const QString& detail)
{
    throw TableFileError(TableFileError::Kind::Damaged, fileName, detail);
}

bool parseInt(QByteArrayView text, int& out)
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
int splitTabs(QByteArrayView line, QByteArrayView* parts, int max)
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

struct Header {
    int rows = 0;
    int cols = 0;
    qsizetype bodyStart = 0;
};

Header parseHeader(const QByteArray& bytes, const QString& fileName)
{
    const qsizetype eol = bytes.indexOf('\n');
    if (eol < 0)
        damaged(fileName, QStringLiteral("it has no table signature"));
    QByteArrayView parts[5];
    const int n = splitTabs(QByteArrayView(bytes.constData(), eol), parts, 4);
    if (n != 4 || parts[0] != QByteArrayView(kMagic))
        damaged(fileName, QStringLiteral("it has no table signature"));
    int version = 0;
    Header h;
    if (!parseInt(parts[1], version) || version != kTableFileVersion)
        damaged(fileName, QStringLiteral("its table format version is not one this program reads"));
    if (!parseInt(parts[2], h.rows) || !parseInt(parts[3], h.cols))
        damaged(fileName, QStringLiteral("its row and column counts are unreadable"));
    h.bodyStart = eol + 1;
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

QByteArray serializeTable(const Grid& grid)
{
    const int rows = grid.Rows();
    const int cols = grid.Cols();
    QByteArray out;
    qsizetype estimate = 64;
    for (int r = 0; r < rows; ++r)
        estimate += grid.packedRow(r).size() + 1;
    out.reserve(estimate + estimate / 16);
    out.append(kMagic);
    out.append('\t').append(QByteArray::number(kTableFileVersion));
    out.append('\t').append(QByteArray::number(rows));
    out.append('\t').append(QByteArray::number(cols));
    out.append('\n');
    std::vector<TableCheck> checks;
    for (int r = 0; r < rows; ++r) {
        const QByteArray& data = grid.packedRow(r);
        if (!data.isEmpty()) {
            const char* text = data.constData() + static_cast<size_t>(cols) * 4;
            const qsizetype textLen = data.size() - static_cast<qsizetype>(cols) * 4;
            const bool escape = needsEscape(text, textLen);
            std::uint32_t begin = 0;
            for (int c = 0; c < cols; ++c) {
                std::uint32_t end;
                std::memcpy(&end, data.constData() + static_cast<size_t>(c) * 4, 4);
                if (c > 0)
                    out.append('\t');
                if (escape)
                    appendEscaped(out, text + begin, end - begin);
                else
                    out.append(text + begin, end - begin);
                begin = end;
            }
        } else if (cols > 1) {
            out.append(QByteArray(cols - 1, '\t'));
        }
        out.append('\n');
        for (int c = 0; c < cols; ++c) {
            const CellCheck state = grid.CellChecked(r, c);
            if (state != CellCheck::None)
                checks.push_back({r, c, state});
        }
    }
    for (const auto& check : checks) {
        out.append("C\t").append(QByteArray::number(check.row)).append('\t');
        out.append(QByteArray::number(check.col)).append('\t');
        out.append(QByteArray::number(static_cast<int>(check.state))).append('\n');
    }
    out.append("END\n");
    return out;
}

TableData parseTable(const QByteArray& bytes, const QString& fileName)
{
    const Header h = parseHeader(bytes, fileName);
    TableData table;
    table.rows = h.rows;
    table.cols = h.cols;
    table.packedRows.resize(static_cast<size_t>(h.rows));
    const char* const base = bytes.constData();
    const qsizetype size = bytes.size();
    qsizetype pos = h.bodyStart;
    const size_t headerBytes = static_cast<size_t>(h.cols) * 4;
    for (int r = 0; r < h.rows; ++r) {
        const char* eolp = static_cast<const char*>(std::memchr(base + pos, '\n', static_cast<size_t>(size - pos)));
        if (!eolp)
            damaged(fileName, QStringLiteral("it ends in the middle of row %1").arg(r));
        const qsizetype eol = eolp - base;
        const qsizetype lineLen = eol - pos;
        const char* line = base + pos;
        if (h.cols == 0) {
            if (lineLen != 0)
                damaged(fileName, QStringLiteral("row %1 has cells in a table without columns").arg(r));
            pos = eol + 1;
            continue;
        }
        // Unescaped text is never longer than the line.
        QByteArray packed(static_cast<qsizetype>(headerBytes) + lineLen, Qt::Uninitialized);
        char* out = packed.data() + headerBytes;
        std::uint32_t written = 0;
        int col = 0;
        bool anyText = false;
        for (qsizetype i = 0; i < lineLen; ++i) {
            const char c = line[i];
            if (c == '\t') {
                if (col + 1 >= h.cols)
                    damaged(fileName, QStringLiteral("row %1 has more than %2 cells").arg(r).arg(h.cols));
                std::memcpy(packed.data() + static_cast<size_t>(col) * 4, &written, 4);
                ++col;
            } else if (c == '\\') {
                if (++i >= lineLen)
                    damaged(fileName, QStringLiteral("row %1 ends in a broken escape").arg(r));
                switch (line[i]) {
                case '\\': out[written++] = '\\'; break;
                case 't': out[written++] = '\t'; break;
                case 'n': out[written++] = '\n'; break;
                case 'r': out[written++] = '\r'; break;
                default: damaged(fileName, QStringLiteral("row %1 holds an unknown escape").arg(r));
                }
                anyText = true;
            } else if (c == '\r') {
                damaged(fileName, QStringLiteral("row %1 holds a bare carriage return").arg(r));
            } else {
                out[written++] = c;
                anyText = true;
            }
        }
        if (col != h.cols - 1)
            damaged(fileName, QStringLiteral("row %1 has %2 cells instead of %3").arg(r).arg(col + 1).arg(h.cols));
        std::memcpy(packed.data() + static_cast<size_t>(col) * 4, &written, 4);
        if (anyText) {
            packed.truncate(static_cast<qsizetype>(headerBytes) + written);
            table.packedRows[static_cast<size_t>(r)] = std::move(packed);
        }
        pos = eol + 1;
    }
    // Check states, then the end marker.
    for (;;) {
        const qsizetype eol = bytes.indexOf('\n', pos);
        if (eol < 0)
            damaged(fileName, QStringLiteral("its end marker is missing"));
        const QByteArrayView line(base + pos, eol - pos);
        pos = eol + 1;
        if (line == QByteArrayView("END")) {
            if (pos != size)
                damaged(fileName, QStringLiteral("there is data after its end marker"));
            break;
        }
        QByteArrayView parts[5];
        int row = 0, col = 0, state = 0;
        if (splitTabs(line, parts, 4) != 4 || parts[0] != QByteArrayView("C") || !parseInt(parts[1], row)
            || !parseInt(parts[2], col) || !parseInt(parts[3], state) || row >= h.rows || col >= h.cols
            || state < 1 || state > 2)
            damaged(fileName, QStringLiteral("a check-box line is unreadable"));
        table.checks.push_back({row, col, static_cast<CellCheck>(state)});
    }
    return table;
}

void writeFileAtomically(const QString& path, const QByteArray& bytes)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        throw TableFileError(TableFileError::Kind::Unwritable, path, file.errorString());
    if (file.write(bytes) != bytes.size()) {
        const QString why = file.errorString();
        file.cancelWriting();
        throw TableFileError(TableFileError::Kind::Unwritable, path, why);
    }
    if (!file.commit())
        throw TableFileError(TableFileError::Kind::Unwritable, path, file.errorString());
}

void saveTableFile(const QString& path, const Grid& grid)
{
    writeFileAtomically(path, serializeTable(grid));
}

TableData readTableFile(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw TableFileError(TableFileError::Kind::Unreadable, path, file.errorString());
    const QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError)
        throw TableFileError(TableFileError::Kind::Unreadable, path, file.errorString());
    return parseTable(bytes, path);
}

std::pair<int, int> readTableFileSize(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw TableFileError(TableFileError::Kind::Unreadable, path, file.errorString());
    const QByteArray first = file.readLine(256);
    const Header h = parseHeader(first, path);
    return {h.rows, h.cols};
}

} // namespace bm
