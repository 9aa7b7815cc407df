#pragma once

#include <QByteArrayView>
#include <QString>

namespace bm {

// The text of a file that an earlier version may have written. Those versions wrote 8-bit Windows
// text; this one writes UTF-8. Bytes that are valid UTF-8 are read as UTF-8; otherwise each line (up
// to and with its LF) is read as UTF-8 when it is valid UTF-8 and as Windows-1252, with the transfer
// layer's table, when it is not, so "é", "£" and curly quotes survive the first save even in a file
// an earlier version saved over one of this version's. A byte-order mark that opens the file is
// dropped, whatever follows it.
QString decodeUtf8OrWindows1252(QByteArrayView bytes);

} // namespace bm
