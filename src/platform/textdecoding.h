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

// The bytes that decodeUtf8OrWindows1252 reads back as the text, as few as it takes: each line in
// Windows-1252 when that code page has every character of the line (a byte a character, as the
// earlier versions wrote), in UTF-8 when it has not (or when its 8-bit bytes would read as UTF-8).
// For the fixed-width fields, where a byte more or less decides what fits.
QByteArray encodeUtf8OrWindows1252(const QString& text);

// Windows-1252 text; the five bytes it leaves unassigned are the C1 controls of the same value, as
// browsers read them.
QString decodeWindows1252(const QByteArray& bytes);

} // namespace bm
