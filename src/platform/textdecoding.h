#pragma once

#include <QByteArrayView>
#include <QString>

namespace bm {

// The text of a file that an earlier version may have written. Those versions wrote 8-bit Windows
// text; this one writes UTF-8. Bytes that are valid UTF-8 are read as UTF-8 (an initial byte-order
// mark is dropped); any other bytes are read as Windows-1252, with the transfer layer's table, so
// "é", "£" and curly quotes survive the first save.
QString decodeUtf8OrWindows1252(QByteArrayView bytes);

} // namespace bm
