/*
 * Checks files of fixed-length records and the fields inside them, by comparing exact bytes on
 * disk and in memory. Records are numbered from one and read or written whole; text and integers
 * are placed into a record at byte offsets by free functions, and that record is then put into the
 * file. The tests start with whole records, go on to torn files and failed writes, then to the
 * encoding of single fields, and end with fields carried through a file and back.
 */
#include "platform/recordfile.h"

#include "gridtestutil.h"
#include "support/testenv.h"

#include <QFile>

#include <gtest/gtest.h>

namespace {

using bm::test::fileBytes;
using bm::test::pathIn;
using bm::test::writeBytes;
using bm::RecordFile;

TEST(RecordFile, PutsAndGetsRecordsNumberedFromOne)
{
    const QString path = pathIn(QStringLiteral("jo.dat"));
    {
        RecordFile file(path, 8);
        EXPECT_EQ(file.count(), 0) << "a missing file holds no records";
        EXPECT_FALSE(QFile::exists(path));
        file.put(1, "first");                   // padded
        file.put(2, "second record, too long"); // cut
        file.put(1, "FIRST!!!");                // overwritten in place
        EXPECT_EQ(file.count(), 2);
        EXPECT_EQ(file.get(1), QByteArray("FIRST!!!"));
        EXPECT_EQ(file.get(2), QByteArray("second r"));
        EXPECT_THROW(file.get(0), std::out_of_range);
        EXPECT_THROW(file.get(3), std::out_of_range);
        // With two records held, 3 is the next number to append; 4 would leave a gap and is
        // refused.
        EXPECT_THROW(file.put(4, "gap"), std::out_of_range);
    }
    EXPECT_EQ(fileBytes(path), QByteArray("FIRST!!!second r"));
    RecordFile reopened(path, 8);
    EXPECT_EQ(reopened.count(), 2);
    EXPECT_EQ(reopened.get(2), QByteArray("second r"));
    reopened.put(3, "abc");
    EXPECT_EQ(fileBytes(path), QByteArray("FIRST!!!second rabc     "));
}

// Here 23 bytes at 10 a record make two records and a tail of 3; record 3 starts at byte 20, so
// putting it overwrites the tail and the file ends at 30 bytes.
TEST(RecordFile, ReadsAFileOfTheWrongLengthAsFarAsWholeRecordsGo)
{
    const QString path = pathIn(QStringLiteral("torn.dat"));
    writeBytes(path, QByteArray("0123456789") + QByteArray("abcdefghij") + QByteArray("xyz"));
    RecordFile file(path, 10);
    EXPECT_EQ(file.count(), 2);
    EXPECT_EQ(file.get(2), QByteArray("abcdefghij"));
    EXPECT_THROW(file.get(3), std::out_of_range);
    // The torn tail is no record: the next append takes its place.
    file.put(3, "klmnopqrst");
    EXPECT_EQ(fileBytes(path), QByteArray("0123456789abcdefghijklmnopqrst"));
    EXPECT_EQ(RecordFile(pathIn(QStringLiteral("short.dat")), 4).count(), 0);
}

// A put into a folder that does not exist throws and leaves the count at 0, so a caller that
// catches the error still sees the records as they were.
TEST(RecordFile, AFailedPutChangesNeitherTheFileNorTheRecords)
{
    RecordFile file(pathIn(QStringLiteral("no such folder/jo.dat")), 4);
    EXPECT_THROW(file.put(1, "abcd"), bm::RecordFileError);
    EXPECT_EQ(file.count(), 0);
    EXPECT_THROW(file.ensureExists(), bm::RecordFileError);
    EXPECT_THROW(RecordFile(pathIn(QStringLiteral("x.dat")), 0), std::invalid_argument);

    const QString path = pathIn(QStringLiteral("Index.dat"));
    RecordFile counter(path, 4);
    counter.ensureExists();
    EXPECT_TRUE(QFile::exists(path));
    EXPECT_EQ(fileBytes(path), QByteArray());
}

TEST(RecordFile, TextFieldsHoldACharacterAByteInTheLatinAlphabetsAndRefuseWhatDoesNotFit)
{
    const struct {
        const char* name;
        QString text;
        int width;
        // The whole field as stored, its padding blanks included, so its size equals the width.
        QByteArray bytes;
    } cases[] = {
        {"short text padded", "JohnDoe", 10, "JohnDoe   "},
        {"exact width", "abcde", 5, "abcde"},
        {"accented letters a byte each", "Zoë Ångström", 12, "Zo\xeb \xc5ngstr\xf6m"},
        {"euro sign and curly quotes of the code page", "\u20ac5 \u201cok\u201d", 7, "\x80" "5 \x93ok\x94"},
        {"letters beyond the code page in UTF-8", "ab日", 5, "ab\xe6\x97\xa5"},
        {"each line by itself", "Zoë\r\n日", 8, "Zo\xeb\r\n\xe6\x97\xa5"},
        {"8-bit bytes that would read as UTF-8 go as UTF-8", "Ã©", 4, "\xc3\x83\xc2\xa9"},
        {"four-byte character", "a🎉", 5, "a\xf0\x9f\x8e\x89"},
        {"line breaks kept", "Ann\r\nMain St", 12, "Ann\r\nMain St"},
        {"blanks in front kept", "  x", 4, "  x "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Two marker bytes on either side of the field show a write that strays outside its width.
        QByteArray record(2 + c.width + 2, '#');
        ASSERT_TRUE(bm::fitsTextField(c.text, c.width));
        // No case has more than 3 bytes to spare (7 of 10 used in the first), so a further
        // four-byte character never fits.
        EXPECT_FALSE(bm::fitsTextField(c.text + QStringLiteral("🎉"), c.width));
        bm::writeTextField(record, 2, c.width, c.text);
        EXPECT_EQ(record, QByteArray("##") + c.bytes + QByteArray("##"));
        // The padding is dropped on reading, while blanks in front of the text stay.
        EXPECT_EQ(bm::readTextField(record, 2, c.width), c.text);
    }
    // A text that does not fit is refused whole, never cut: the caller decides.
    QByteArray record(8, '#');
    EXPECT_THROW(bm::writeTextField(record, 0, 5, QStringLiteral("abcdef")), std::length_error);
    EXPECT_THROW(bm::writeTextField(record, 0, 4, QStringLiteral("ab日")), std::length_error);
    // The length is checked before anything is written, so a refused text leaves the record
    // untouched.
    EXPECT_EQ(record, QByteArray(8, '#'));
    // Where a start of the text is the rule, it is the longest one in whole characters.
    EXPECT_EQ(bm::textFieldPrefix(QStringLiteral("abcdefgh"), 5), QStringLiteral("abcde"));
    EXPECT_EQ(bm::textFieldPrefix(QStringLiteral("Zoë Ångström"), 5), QStringLiteral("Zoë Å"));
    // The first three characters take 2 + 3 = 5 bytes; the fourth would need 8 of the 6, so it is
    // left out whole.
    EXPECT_EQ(bm::textFieldPrefix(QStringLiteral("ab日本"), 6), QStringLiteral("ab日"));
    EXPECT_EQ(bm::textFieldPrefix(QStringLiteral("a🎉"), 4), QStringLiteral("a"));
    // QString holds the emoji as two UTF-16 units, so its size would be 4 here.
    EXPECT_EQ(bm::characterCount(QStringLiteral("a🎉é")), 3);
    // Fields of earlier versions: UTF-8 ones, and 8-bit ones of the first, read as written.
    EXPECT_EQ(bm::readTextField(QByteArray("Zo\xc3\xab  "), 0, 6), QStringLiteral("Zoë"));
    // A lone EB followed by a blank is not valid UTF-8, so the field is read as 8-bit text.
    EXPECT_EQ(bm::readTextField(QByteArray("Zo\xeb   "), 0, 6), QStringLiteral("Zoë"));
    // A field never written (NUL bytes) reads back as NULs for the callers that test for them.
    const QByteArray empty(6, '\0');
    EXPECT_EQ(bm::readTextField(empty, 0, 6), QString(6, QChar(0)));
    // Writing past the end grows the record with blanks.
    QByteArray grown;
    bm::writeTextField(grown, 3, 2, QStringLiteral("ok"));
    EXPECT_EQ(grown, QByteArray("   ok"));
}

TEST(RecordFile, IntegersAreLittleEndian)
{
    QByteArray record(8, '\0');
    bm::writeInt32Field(record, 0, 900001);
    bm::writeInt16Field(record, 4, -2);
    // 900001 is 0x000DBBA1, stored lowest byte first; the explicit length keeps the zero byte from
    // ending the literal.
    EXPECT_EQ(record.left(6), QByteArray("\xa1\xbb\x0d\x00\xfe\xff", 6));
    EXPECT_EQ(bm::readInt32Field(record, 0), 900001);
    EXPECT_EQ(bm::readInt16Field(record, 4), -2);
    bm::writeInt32Field(record, 4, -1);
    EXPECT_EQ(bm::readInt32Field(record, 4), -1);
    // Four bytes from offset 5 would end at 9, past the record's 8.
    EXPECT_THROW(bm::readInt32Field(record, 5), std::out_of_range);
    EXPECT_THROW(bm::readInt16Field(record, -1), std::out_of_range);
}

TEST(RecordFile, RecordsCarryTheirFieldsThroughTheFile)
{
    const QString path = pathIn(QStringLiteral("jo_address.dat"));
    QByteArray record;
    bm::writeTextField(record, 0, 35, QStringLiteral("johndoe"));
    // The record is 35 bytes long after the first field; this one grows it to 35 + 105 = 140, the
    // file's record length.
    bm::writeTextField(record, 35, 105, QStringLiteral("John Doe\r\n1 Main St\r\nSpringfield, IL 62701"));
    RecordFile(path, 140).put(1, record);
    const QByteArray back = RecordFile(path, 140).get(1);
    EXPECT_EQ(back.size(), 140);
    EXPECT_EQ(bm::readTextField(back, 0, 35), QStringLiteral("johndoe"));
    EXPECT_EQ(bm::readTextField(back, 35, 105), QStringLiteral("John Doe\r\n1 Main St\r\nSpringfield, IL 62701"));
}

} // namespace
