#include "platform/textdecoding.h"

#include <QStringDecoder>

#include <array>
#include <optional>

namespace bm {

namespace textdecoding_detail {

// The bytes as UTF-8, or nothing when they are not valid UTF-8. Stateless: a sequence cut off at the
// end is an error, not something to wait for. A byte-order mark is kept as a character here; only
// the one that opens the file is dropped, by the caller.
std::optional<QString> validUtf8(QByteArrayView bytes)
{
    QStringDecoder utf8(QStringConverter::Utf8, QStringConverter::Flag::Stateless
                                                    | QStringConverter::Flag::ConvertInitialBom);
    QString text = utf8.decode(bytes);
    if (utf8.hasError())
        return std::nullopt;
    return text;
}

// Bytes 0x80..0x9F of Windows-1252; the five unassigned ones map to the C1 controls of the same
// value, as browsers do.
constexpr std::array<char16_t, 32> kHighTable = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

// The Windows-1252 byte of a character; nothing for one the code page lacks.
std::optional<char> windows1252Byte(QChar c)
{
    const char16_t u = c.unicode();
    if (u < 0x80 || (u >= 0xA0 && u <= 0xFF))
        return static_cast<char>(u);
    for (std::size_t i = 0; i < kHighTable.size(); ++i)
        if (kHighTable[i] == u)
            return static_cast<char>(0x80 + i);
    return std::nullopt;
}

// One line (with its LF) as the reader takes it back: in Windows-1252 where that is shorter and
// cannot be mistaken for UTF-8.
QByteArray encodeLine(QStringView line)
{
    QByteArray bytes;
    bytes.reserve(line.size());
    bool high = false;
    for (const QChar c : line) {
        const std::optional<char> b = windows1252Byte(c);
        if (!b)
            return line.toUtf8();
        high = high || static_cast<unsigned char>(*b) >= 0x80;
        bytes.append(*b);
    }
    return high && validUtf8(bytes) ? line.toUtf8() : bytes;
}

} // namespace textdecoding_detail

QString decodeUtf8OrWindows1252(QByteArrayView bytes)
{
    namespace tdd = textdecoding_detail;
    if (bytes.startsWith("\xEF\xBB\xBF"))
        bytes = bytes.sliced(3);
    if (std::optional<QString> whole = tdd::validUtf8(bytes))
        return *whole;
    // Line by line: an earlier version that saved a file this one wrote kept the lines it did not
    // change as they were (UTF-8) and wrote its own as 8-bit text, so one file may hold both.
    QString text;
    text.reserve(bytes.size());
    for (qsizetype start = 0; start < bytes.size();) {
        const qsizetype lineFeed = bytes.indexOf('\n', start);
        const qsizetype end = lineFeed < 0 ? bytes.size() : lineFeed + 1;
        const QByteArrayView line = bytes.sliced(start, end - start);
        if (std::optional<QString> utf8 = tdd::validUtf8(line))
            text += *utf8;
        else
            text += decodeWindows1252(line.toByteArray());
        start = end;
    }
    return text;
}

QByteArray encodeUtf8OrWindows1252(const QString& text)
{
    namespace tdd = textdecoding_detail;
    QByteArray bytes;
    for (qsizetype start = 0; start < text.size();) {
        const qsizetype lineFeed = text.indexOf(QLatin1Char('\n'), start);
        const qsizetype end = lineFeed < 0 ? text.size() : lineFeed + 1;
        bytes += tdd::encodeLine(QStringView(text).sliced(start, end - start));
        start = end;
    }
    // A text the reader would take otherwise (a byte-order mark in front, a lone surrogate) goes
    // as UTF-8, the form every reader of this program knows.
    return decodeUtf8OrWindows1252(bytes) == text ? bytes : text.toUtf8();
}

QString decodeWindows1252(const QByteArray& bytes)
{
    QString out(bytes.size(), Qt::Uninitialized);
    QChar* dst = out.data();
    for (const char c : bytes) {
        const auto b = static_cast<unsigned char>(c);
        *dst++ = (b >= 0x80 && b <= 0x9F) ? QChar(textdecoding_detail::kHighTable[b - 0x80]) : QChar(b);
    }
    return out;
}

} // namespace bm
