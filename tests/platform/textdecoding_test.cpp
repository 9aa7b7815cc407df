#include "platform/textdecoding.h"

#include <gtest/gtest.h>

namespace {

TEST(TextDecoding, ReadsValidUtf8AsUtf8AndEverythingElseAsWindows1252)
{
    const struct {
        const char* name;
        QByteArray bytes;
        QString text;
    } cases[] = {
        {"plain ASCII", QByteArray("Dear <BUYER>,\r\n"), QStringLiteral("Dear <BUYER>,\r\n")},
        {"nothing", QByteArray(), QString()},
        {"UTF-8 letters and quotes", QByteArray("caf\xc3\xa9 \xe2\x80\x9cok\xe2\x80\x9d \xc2\xa3"),
         QStringLiteral("caf\u00E9 \u201Cok\u201D \u00A3")},
        {"a UTF-8 byte-order mark is dropped", QByteArray("\xef\xbb\xbfhi"), QStringLiteral("hi")},
        {"Windows letters and quotes", QByteArray("caf\xe9 \x93ok\x94 \xa3 \x80 \x85"),
         QStringLiteral("caf\u00E9 \u201Cok\u201D \u00A3 \u20AC \u2026")},
        {"the five unassigned Windows bytes", QByteArray("\x81\x8d\x8f\x90\x9d"),
         QStringLiteral("\u0081\u008D\u008F\u0090\u009D")},
        {"UTF-8 cut off at the end", QByteArray("caf\xc3"), QStringLiteral("caf\u00C3")},
        {"an overlong UTF-8 form", QByteArray("a\xc0\xafz"), QStringLiteral("a\u00C0\u00AFz")},
        {"an encoded surrogate", QByteArray("\xed\xa0\x80"), QStringLiteral("\u00ED\u00A0\u20AC")},
        {"one Windows byte among UTF-8 makes it all Windows text", QByteArray("\xc3\xa9 \xe9"),
         QStringLiteral("\u00C3\u00A9 \u00E9")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(bm::decodeUtf8OrWindows1252(c.bytes), c.text);
    }
}

TEST(TextDecoding, EachLineIsReadInItsOwnEncodingAndAByteOrderMarkIsNeverText)
{
    // An earlier version that saved a file this one wrote kept the lines it did not change byte for
    // byte (UTF-8) and wrote its own in 8-bit Windows text: each line is read as what it is.
    const struct {
        const char* name;
        QByteArray bytes;
        QString text;
    } cases[] = {
        {"a UTF-8 line, then a Windows line", QByteArray("M\xc3\xbcller\r\nCaf\xe9 \x80 5\r\n"),
         QStringLiteral("M\u00FCller\r\nCaf\u00E9 \u20AC 5\r\n")},
        {"a Windows line, then a UTF-8 line without an end", QByteArray("\x93Hi\x94\n\xe2\x80\x9cHi\xe2\x80\x9d"),
         QStringLiteral("\u201CHi\u201D\n\u201CHi\u201D")},
        {"a byte-order mark before Windows text", QByteArray("\xef\xbb\xbf" "caf\xe9\r\n\xc3\xa9"),
         QStringLiteral("caf\u00E9\r\n\u00E9")},
        {"a byte-order mark alone", QByteArray("\xef\xbb\xbf"), QString()},
        {"a mark that is not the first is a character", QByteArray("\xef\xbb\xbf" "a\n\xef\xbb\xbf" "b"),
         QStringLiteral("a\n\uFEFFb")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(bm::decodeUtf8OrWindows1252(c.bytes), c.text);
    }
}

} // namespace

namespace bm::textdecoding_test {

// Every character up to U+2FFF, in lines of every kind (the code page's only, with one beyond it,
// 8-bit pairs that look like UTF-8): what is written reads back the same, a byte a character where
// the code page has the whole line.
TEST(TextDecoding, WhatIsEncodedForTheFieldsReadsBackTheSame)
{
    QString all;
    for (char16_t u = 1; u < 0x3000; ++u)
        if (!QChar::isSurrogate(u))
            all += QChar(u) + QString(u % 7 == 0 ? QStringLiteral("\r\n") : QString());
    const QStringList texts = {all, QStringLiteral("Ã©t\u00e9\r\nZo\u00eb\r\n\u65e5"), QStringLiteral("\u00c5ngstr\u00f6m \u20ac")};
    for (const QString& text : texts)
        EXPECT_EQ(decodeUtf8OrWindows1252(encodeUtf8OrWindows1252(text)), text);
    EXPECT_EQ(encodeUtf8OrWindows1252(QStringLiteral("\u00c5ngstr\u00f6m \u20ac")).size(), 10);
}

} // namespace bm::textdecoding_test
