/*
 * Escapes text for web addresses, HTML and comma-separated files. The functions keep nothing
 * between calls except a lookup table built on first use. Single cells are quoted only when one
 * shared test asks for it, whether they are bytes or QString, while whole lines skip that test and
 * quote each value.
 */
#include "platform/escapes.h"

#include <QUrl>

#include <array>
#include <string_view>

namespace bm {

namespace {

// Only blanks: a tab or a line break at either end is part of what the seller wrote.
QString withoutEdgeBlanks(const QString& text)
{
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && text.at(begin) == u' ')
        ++begin;
    while (end > begin && text.at(end - 1) == u' ')
        --end;
    return text.mid(begin, end - begin);
}

// One test serves QString and UTF-8 bytes alike: the bytes of a character beyond ASCII are 0x80 or
// above, so none is mistaken for a comma, quote or line break.
template <typename Text>
bool needsQuotes(const Text& cell)
{
    // front() and back() need at least one character, so an empty cell leaves here, unquoted.
    if (cell.isEmpty())
        return false;
    if (cell.front() == u' ' || cell.back() == u' ')
        return true;
    for (const auto ch : cell) {
        if (ch == u',' || ch == u'"' || ch == u'\n' || ch == u'\r')
            return true;
    }
    return false;
}

// Taken by value because replace() edits in place; a"b becomes "a""b".
QString quoted(QString text)
{
    return u'"' + text.replace(u'"', QLatin1String("\"\"")) + u'"';
}

} // namespace

QString urlencode(QString& text)
{
    // eBay's set is ASCII: looked up by the character's code, each written as three characters
    // (a batch post encodes every value of every step of the sell form).
    static const std::array<bool, 128> encoded = [] {
        std::array<bool, 128> table{};
        for (const char c : std::string_view("\"#@!&$`~^()+[]{}*?%;<>|\\' "))
            table[static_cast<unsigned char>(c)] = true;
        return table;
    }();
    static constexpr char kHex[] = "0123456789ABCDEF";
    text = withoutEdgeBlanks(text);
    QString out;
    // Three characters for each one read is the largest growth possible, so the appends below
    // never reallocate.
    out.reserve(text.size() * 3);
    const QChar* in = text.constData();
    const qsizetype size = text.size();
    for (qsizetype i = 0; i < size; ++i) {
        const char16_t c = in[i].unicode();
        // The range check comes first: c can reach 65535, the table ends at 127.
        if (c < encoded.size() && encoded[c]) {
            // For "&", 0x26, the high digit is 2 and the low one 6, giving "%26".
            const QChar percent[3] = {u'%', QLatin1Char(kHex[c >> 4]), QLatin1Char(kHex[c & 0xF])};
            out.append(percent, 3);
        } else if (c == u'\r' && i + 1 < size && in[i + 1] == u'\n') {
            out.append(QLatin1String("%0D%0A"));
            // Skips the LF already written with its CR.
            ++i;
        } else {
            out.append(in[i]);
        }
    }
    return out;
}

QString urlencode(const QString& text)
{
    QString copy = text;
    return urlencode(copy);
}

QString percentEncoded(const QString& text, const QByteArray& keep)
{
    return QString::fromLatin1(QUrl::toPercentEncoding(text, keep));
}

QString htmlText(const QString& text)
{
    return text.toHtmlEscaped();
}

QString htmlAttribute(const QString& text)
{
    // The apostrophe goes last; replaced earlier, the "&" of its "&#39;" would itself be escaped.
    return htmlText(text).replace(u'\'', QLatin1String("&#39;"));
}

void appendCommaCell(QByteArray& out, QByteArrayView cell)
{
    if (!needsQuotes(cell)) {
        out.append(cell);
        return;
    }
    out.append('"');
    for (const char ch : cell) {
        if (ch == '"')
            out.append('"');
        out.append(ch);
    }
    out.append('"');
}

QString commaCell(const QString& cell)
{
    return needsQuotes(cell) ? quoted(cell) : cell;
}

QString quotedCommaLine(const QStringList& values)
{
    QStringList cells;
    cells.reserve(values.size());
    for (const QString& value : values)
        cells << quoted(value);
    return cells.join(u',') + QLatin1String("\r\n");
}

} // namespace bm
