/*
 * Holds a file of fixed-length records in memory, rewrites it whole at each change, and packs text
 * and numbers into the bytes of a record. RecordFile loads the file when it is constructed; get()
 * copies a record out of the loaded bytes, and putAll() edits a copy, writes it and only then
 * adopts it. The field functions know nothing of RecordFile: a caller fetches a record, changes it
 * by byte offset and puts it back. Failures of the file come out as RecordFileError, bad numbers
 * and offsets as standard exceptions.
 */
#include "platform/recordfile.h"

#include "platform/tablefile.h"
#include "platform/textdecoding.h"

#include <QFile>

#include <algorithm>
#include <string>

namespace bm {

namespace recordfile_detail {

// The end is added up in 64 bits, so an offset near the limit of int cannot wrap round and pass.
// Four bytes at offset 6 need a record of at least 10.
void requireBytes(const QByteArray& record, int offset, int size)
{
    if (offset < 0 || size < 0 || static_cast<qint64>(offset) + size > record.size())
        throw std::out_of_range("field at byte " + std::to_string(offset) + " reaches past the record");
}

// Makes room for a field, filling new bytes with blanks as an unwritten record part would be.
void growTo(QByteArray& record, qsizetype size)
{
    if (record.size() < size)
        record.append(QByteArray(size - record.size(), ' '));
}

} // namespace recordfile_detail

// what() carries name and detail joined as UTF-8. It is built from the parameters because the base
// class is initialized before the members.
RecordFileError::RecordFileError(const QString& fileName, const QString& detail, bool writeRefused)
    : std::runtime_error((fileName + QStringLiteral(": ") + detail).toStdString())
    , m_fileName(fileName)
    , m_detail(detail)
    , m_writeRefused(writeRefused)
{
}

RecordFile::RecordFile(const QString& path, int recordLength, ShortLastRecord tail)
    : m_path(path)
    , m_length(recordLength)
{
    // Checked before anything else, since count() and the padding below divide by the length.
    if (recordLength < 1)
        throw std::invalid_argument("a record file needs a record length of at least 1");
    // The file is not created here: the object starts with no records, and the first put or
    // ensureExists() writes it.
    if (!QFile::exists(path))
        return;
    try {
        m_bytes = readWholeFile(path);
    } catch (const TableFileError& e) {
        throw RecordFileError(path, e.detail(), false);
    }
    // With a length of 100, a file of 250 bytes is filled to 300 and counts 3 records. This
    // happens in memory only, until a put writes it. Without padding the count is 2 and the 50
    // bytes stay behind the last record.
    if (tail == ShortLastRecord::Padded && m_bytes.size() % m_length != 0)
        recordfile_detail::growTo(m_bytes, (m_bytes.size() / m_length + 1) * m_length);
}

QByteArray RecordFile::get(int n) const
{
    if (n < 1 || n > count())
        throw std::out_of_range("record " + std::to_string(n) + " is not in the file");
    // Widened before the multiplication, so that the byte position is not limited to int. Record 3
    // of length 100 starts at byte 200.
    return m_bytes.mid(static_cast<qsizetype>(n - 1) * m_length, m_length);
}

void RecordFile::put(int n, const QByteArray& bytes)
{
    putAll({{n, bytes}});
}

void RecordFile::putAll(const std::vector<std::pair<int, QByteArray>>& records)
{
    // All changes go into a copy, so a bad record number halfway through the list leaves the
    // object and the file as they were.
    QByteArray updated = m_bytes;
    for (const auto& [n, bytes] : records) {
        // Counted anew for each entry: a file of 5 records takes 6 and then 7 in one call, while 7
        // before 6 throws.
        const int count = static_cast<int>(updated.size() / m_length);
        if (n < 1 || n > count + 1)
            throw std::out_of_range("record " + std::to_string(n) + " cannot be written: the file has "
                                    + std::to_string(count) + " records");
        QByteArray record = bytes.left(m_length);
        recordfile_detail::growTo(record, m_length);
        if (n == count + 1) {
            // Bytes of an incomplete record may follow the last whole one. They are cut off so
            // that the new record starts on its boundary: 250 bytes at length 100 shrink to 200
            // before record 3 is added.
            updated.truncate(static_cast<qsizetype>(count) * m_length);
            updated.append(record);
        } else {
            updated.replace(static_cast<qsizetype>(n - 1) * m_length, m_length, record);
        }
    }
    // Written first and adopted after, so a failed write leaves the old records in memory too.
    writeAll(updated);
    m_bytes = std::move(updated);
}

void RecordFile::ensureExists()
{
    // Writes the loaded bytes and not an empty file, so a file removed after it was loaded comes
    // back with its records.
    if (!QFile::exists(m_path))
        writeAll(m_bytes);
}

void RecordFile::writeAll(const QByteArray& bytes)
{
    try {
        writeFileAtomically(m_path, bytes);
    } catch (const TableFileError& e) {
        throw RecordFileError(m_path, e.detail(), e.kind() == TableFileError::Kind::Unwritable);
    }
}

// A field that lies partly or wholly past the end is no error here, unlike in the number readers:
// mid() gives the bytes there are, perhaps none.
QString readTextField(const QByteArray& record, int offset, int width)
{
    if (offset < 0 || width < 0)
        throw std::out_of_range("a text field needs a position and a width of 0 or more");
    QByteArray bytes = record.mid(offset, width);
    qsizetype end = bytes.size();
    while (end > 0 && bytes[end - 1] == ' ')
        --end;
    bytes.truncate(end);
    return decodeUtf8OrWindows1252(bytes);
}

void writeTextField(QByteArray& record, int offset, int width, const QString& text)
{
    if (offset < 0 || width < 0)
        throw std::out_of_range("a text field needs a position and a width of 0 or more");
    QByteArray bytes = encodeUtf8OrWindows1252(text);
    // Tested before the record is touched, so a text that is refused leaves the record unchanged.
    if (bytes.size() > width)
        throw std::length_error("a text of " + std::to_string(characterCount(text)) + " characters does not fit a field of "
                                + std::to_string(width) + " bytes");
    recordfile_detail::growTo(bytes, width);
    recordfile_detail::growTo(record, static_cast<qsizetype>(offset) + width);
    record.replace(offset, width, bytes);
}

bool fitsTextField(const QString& text, int width)
{
    return encodeUtf8OrWindows1252(text).size() <= width;
}

QString textFieldPrefix(const QString& text, int width)
{
    // Every character takes a byte at least, so no longer start can fit.
    qsizetype length = std::min<qsizetype>(text.size(), std::max(width, 0));
    // Each shorter start is encoded anew, because dropping a character can change the encoding. In
    // a field of 3 bytes, two é and a Cyrillic letter need 6 bytes in UTF-8, but the two é alone
    // fit as 2 bytes of Windows-1252.
    for (;; --length) {
        // A start that ends in a high surrogate would keep half a character, so it is passed over.
        // Length 0 always returns, which ends the loop for a negative width too.
        if (length > 0 && text.at(length - 1).isHighSurrogate())
            continue;
        const QString start = text.left(length);
        if (length == 0 || fitsTextField(start, width))
            return start;
    }
}

// A character beyond 16 bits is a surrogate pair, and only its first half is counted. A combining
// mark counts by itself.
qsizetype characterCount(const QString& text)
{
    qsizetype count = 0;
    for (const QChar c : text)
        if (!c.isLowSurrogate())
            ++count;
    return count;
}

QByteArray earlierTextField(const QString& text, int width)
{
    QByteArray bytes = text.toUtf8();
    if (bytes.size() > width) {
        qsizetype cut = std::max(width, 0);
        // bytes[cut] is the first byte to be dropped. While it is a UTF-8 continuation byte, the
        // cut moves back to the start of that character: "aé" is 61 C3 A9, and a width of 2 keeps
        // only the a, followed by a blank.
        while (cut > 0 && (static_cast<unsigned char>(bytes[cut]) & 0xC0) == 0x80)
            --cut;
        bytes.truncate(cut);
    }
    return bytes.leftJustified(width, ' ');
}

std::int16_t readInt16Field(const QByteArray& record, int offset)
{
    recordfile_detail::requireBytes(record, offset, 2);
    const auto* p = reinterpret_cast<const unsigned char*>(record.constData() + offset);
    // The bytes are read as unsigned so that a high one does not spread its sign: FE FF gives
    // 0xFFFE, which is -2.
    return static_cast<std::int16_t>(static_cast<std::uint16_t>(p[0] | (p[1] << 8)));
}

void writeInt16Field(QByteArray& record, int offset, std::int16_t value)
{
    if (offset < 0)
        throw std::out_of_range("a field needs a position of 0 or more");
    // Growing first keeps the assignments below inside the buffer; a gap before the field is
    // filled with blanks.
    recordfile_detail::growTo(record, static_cast<qsizetype>(offset) + 2);
    const auto v = static_cast<std::uint16_t>(value);
    record[offset] = static_cast<char>(v & 0xFF);
    record[offset + 1] = static_cast<char>(v >> 8);
}

std::int32_t readInt32Field(const QByteArray& record, int offset)
{
    recordfile_detail::requireBytes(record, offset, 4);
    const auto* p = reinterpret_cast<const unsigned char*>(record.constData() + offset);
    // Each byte is widened to 32 unsigned bits before its shift, since a top byte of 128 or more
    // would not fit a signed int.
    const std::uint32_t v = std::uint32_t(p[0]) | (std::uint32_t(p[1]) << 8) | (std::uint32_t(p[2]) << 16)
        | (std::uint32_t(p[3]) << 24);
    return static_cast<std::int32_t>(v);
}

void writeInt32Field(QByteArray& record, int offset, std::int32_t value)
{
    if (offset < 0)
        throw std::out_of_range("a field needs a position of 0 or more");
    recordfile_detail::growTo(record, static_cast<qsizetype>(offset) + 4);
    // Shifting the unsigned value gives the lowest byte first, for negative numbers too: 258 is
    // stored as 02 01 00 00, and readInt32Field() turns it back.
    const auto v = static_cast<std::uint32_t>(value);
    for (int i = 0; i < 4; ++i)
        record[offset + i] = static_cast<char>((v >> (8 * i)) & 0xFF);
}

} // namespace bm
