#pragma once

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <stdexcept>
#include <utility>
#include <vector>

namespace bm {

// A fixed-length record file that cannot be read or written; names the file.
class RecordFileError : public std::runtime_error
{
public:
    RecordFileError(const QString& fileName, const QString& detail, bool writeRefused);

    const QString& fileName() const { return m_fileName; }
    const QString& detail() const { return m_detail; }
    // The disk refused the file's write (full, read-only); false for a file that could not be read,
    // before a write or at it (a write never goes over a file it cannot read).
    bool writeRefused() const { return m_writeRefused; }

private:
    QString m_fileName;
    QString m_detail;
    bool m_writeRefused;
};

// What the bytes after the last whole record are. This version's puts are atomic, so such bytes
// come from elsewhere: a torn write of a program that wrote in place, or an older file whose last
// record is short.
enum class ShortLastRecord {
    NotARecord,   // not a record: the next put of record count() + 1 writes over them
    Padded,       // a record of its own, read with blanks after its bytes and written whole by any put
};

// A file of records of one fixed length, numbered from 1, with no header: record n starts at byte
// (n - 1) x length. The buyer files are small, so the file is read whole when it is opened and every
// put rewrites it atomically: an interrupted write leaves the old records whole.
class RecordFile
{
public:
    // Reads the file if it exists; a missing file holds no records. Throws RecordFileError when an
    // existing file cannot be read, std::invalid_argument for a length below 1.
    RecordFile(const QString& path, int recordLength, ShortLastRecord tail = ShortLastRecord::NotARecord);

    const QString& path() const { return m_path; }
    int recordLength() const { return m_length; }

    // Whole records, and with ShortLastRecord::Padded a short last record too.
    int count() const { return static_cast<int>(m_bytes.size() / m_length); }

    // Record n (1 .. count()) as its raw bytes; std::out_of_range otherwise.
    QByteArray get(int n) const;
    // Writes record n (1 .. count() + 1; count() + 1 appends): exactly recordLength() bytes, a
    // shorter value padded with blanks, a longer one cut. Throws std::out_of_range for other n and
    // RecordFileError when the file cannot be written (the file and this object are then unchanged).
    void put(int n, const QByteArray& bytes);
    // Several puts, in their order (one may append after an appending one before it), written with
    // one atomic write of the file: all of them or, on a throw, none.
    void putAll(const std::vector<std::pair<int, QByteArray>>& records);

    // Creates the file empty when it does not exist (the lookups create the file they search).
    void ensureExists();

private:
    void writeAll(const QByteArray& bytes);

    QString m_path;
    int m_length;
    QByteArray m_bytes;
};

// Fields inside a record buffer. The buffer grows with blanks when a field reaches past its end.
//
// Text: left-aligned, filled to `width` bytes with blanks, each line in Windows-1252 where that code
// page has all its characters and in UTF-8 where it has not (encodeUtf8OrWindows1252). A field of N
// bytes thus holds N characters as the seller types them in the Latin alphabets, as the files of
// earlier versions did (a byte a character), and a text in other scripts as far as its UTF-8 bytes
// go; both kinds of earlier file read as they were written. Read back with trailing blanks removed
// (NUL bytes of a field never written stay, for the callers that test for them).
QString readTextField(const QByteArray& record, int offset, int width);
// Writes a text that fits; one that does not throws std::length_error, so that nothing is ever cut
// without a word: the caller refuses it, tells, or stores `textFieldPrefix` where a start is its rule.
void writeTextField(QByteArray& record, int offset, int width, const QString& text);
bool fitsTextField(const QString& text, int width);
// The longest start of the text, in whole characters, that fits the field.
QString textFieldPrefix(const QString& text, int width);
// How many characters a text has as the seller counts them (a character beyond 16 bits is one).
qsizetype characterCount(const QString& text);
// A text field as the versions before this one wrote it: UTF-8, cut before the first character that
// did not fit whole, filled with blanks. A record an earlier version keyed by a text with letters
// beyond ASCII is found by it.
QByteArray earlierTextField(const QString& text, int width);

// Little-endian signed integers. Reading past the end of the buffer throws std::out_of_range.
std::int16_t readInt16Field(const QByteArray& record, int offset);
void writeInt16Field(QByteArray& record, int offset, std::int16_t value);
std::int32_t readInt32Field(const QByteArray& record, int offset);
void writeInt32Field(QByteArray& record, int offset, std::int32_t value);

} // namespace bm
