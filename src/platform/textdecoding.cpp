#include "platform/textdecoding.h"

#include "platform/transfer.h"

#include <QStringDecoder>

namespace bm {

QString decodeUtf8OrWindows1252(QByteArrayView bytes)
{
    // Stateless: a sequence cut off at the end is an error, not something to wait for.
    QStringDecoder utf8(QStringConverter::Utf8, QStringConverter::Flag::Stateless);
    QString text = utf8.decode(bytes);
    if (!utf8.hasError())
        return text;
    return decodeWindows1252(bytes.toByteArray());
}

} // namespace bm
