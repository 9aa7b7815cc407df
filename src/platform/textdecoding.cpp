#include "platform/textdecoding.h"

#include "platform/transfer.h"

#include <QStringDecoder>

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

} // namespace bm
