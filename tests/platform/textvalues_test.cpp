#include "platform/textvalues.h"

#include <QLocale>

#include <gtest/gtest.h>

namespace {

TEST(TextValues, ReadsDatesWithAndWithoutTime)
{
    const struct {
        const char* name;
        QString text;
        QDateTime expected; // invalid: refused
    } cases[] = {
        {"date and time", "Mar-05-2005 14:30:00", QDateTime(QDate(2005, 3, 5), QTime(14, 30, 0))},
        {"date alone is midnight", "Dec-31-2004", QDateTime(QDate(2004, 12, 31), QTime(0, 0))},
        {"one-digit day", "Jan-1-2005 00:00:01", QDateTime(QDate(2005, 1, 1), QTime(0, 0, 1))},
        {"month in any letter case, blanks around", "  dEC-31-2004 23:59:59 ", QDateTime(QDate(2004, 12, 31), QTime(23, 59, 59))},
        {"hours and minutes only", "Jul-04-2006 09:15", QDateTime(QDate(2006, 7, 4), QTime(9, 15))},
        {"no such day", "Feb-30-2005", {}},
        {"no such month", "Foo-01-2005", {}},
        {"no such hour", "Mar-05-2005 25:00:00", {}},
        {"numeric month", "03-05-2005", {}},
        {"half a time", "Mar-05-2005 14:3", {}},
        {"empty", "", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto when = bm::parseDateTimeText(c.text);
        if (c.expected.isValid()) {
            ASSERT_TRUE(when.has_value());
            EXPECT_EQ(*when, c.expected);
        } else {
            EXPECT_FALSE(when.has_value());
        }
    }
}

TEST(TextValues, WritesEnglishMonthsWhateverTheLocale)
{
    const QLocale before;
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    EXPECT_EQ(bm::formatDateTimeText(QDateTime(QDate(2005, 3, 5), QTime(14, 30, 0))), QStringLiteral("Mar-05-2005 14:30:00"));
    EXPECT_EQ(bm::formatDateText(QDate(2004, 12, 1)), QStringLiteral("Dec-01-2004"));
    EXPECT_EQ(bm::formatDateText(QDate()), QString());
    EXPECT_EQ(bm::monthFromAbbrev(u"oct"), 10);
    EXPECT_EQ(bm::monthFromAbbrev(u"Okt"), 0);
    EXPECT_EQ(bm::englishMonthAbbrev(13), QString());
    QLocale::setDefault(before);
}

TEST(TextValues, ReadsAmountsAsWholeCents)
{
    const struct {
        const char* text;
        std::optional<std::int64_t> cents;
    } cases[] = {
        {"12.34", 1234}, {".50", 50}, {".5", 50}, {"7", 700}, {"  1,234.00 each", 123400}, {"$99.99", 9999},
        {"-$5.00", -500}, {"$-5.00", -500}, {"0.005", 1}, {"-0.005", -1}, {"0.0049", 0},
        {"9999999999999999.99", 999999999999999999}, {"abc", std::nullopt},
        {"", std::nullopt}, {".", std::nullopt}, {",5", std::nullopt},
        // a sign after a sign ends the number
        {"+-3", std::nullopt}, {"-+3", std::nullopt}, {"--3", std::nullopt}, {"-$-3", std::nullopt},
        {"$+3", 300},
        // thousands commas only between groups of three
        {"1,250.50", 125050}, {"12,345,678.9", 1234567890}, {"94,50", 9400}, {"1,2345", 100},
        {"1234,567", 123400}, {"1,234,56", 123400}, {"1,23", 100},
        // long digit strings keep every digit as far as 64-bit cents go
        {"12345678901234567", 1234567890123456700}, {"00000000000000001.50", 150},
        {"0000000000000000000000000012.345", 1235}, {"92233720368547758.07", 9223372036854775807},
        {"92233720368547758.08", std::nullopt}, {"123456789012345678901", std::nullopt},
        // the third decimal decides, whatever follows it
        {"2.0049999999999999999", 200}, {"2.005000000000000000000001", 201},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(bm::leadingCents(QString::fromUtf8(c.text)), c.cents);
    }
}

TEST(TextValues, LeadingDecimalsRoundOnTheirDigitsAndKeepEveryOne)
{
    const struct {
        const char* text;
        std::optional<std::int64_t> rounded;  // halves to the even neighbour
        std::optional<std::int64_t> exactWhole;
        const char* money;
    } cases[] = {
        {"2.5", 2, std::nullopt, "2.50"},
        {"3.5", 4, std::nullopt, "3.50"},
        {"2.5000000000000000001", 3, std::nullopt, "2.50"},
        {"2.4999999999999999999", 2, std::nullopt, "2.50"},
        {"-2.5000000000000000001", -3, std::nullopt, "-2.50"},
        {"0.5", 0, std::nullopt, ".50"},
        {"3.000", 3, 3, "3.00"},
        {"0.001", 0, std::nullopt, ".00"},
        {"-0.004", 0, std::nullopt, ".00"},
        {"2.999", 3, std::nullopt, "3.00"},
        {"99.995", 100, std::nullopt, "100.00"},
        {"00000000000000001.50", 2, std::nullopt, "1.50"},
        {"123456789012345678901.555", std::nullopt, std::nullopt, "123456789012345678901.56"},
        {"-999999999999999999999.995", std::nullopt, std::nullopt, "-1000000000000000000000.00"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const std::optional<bm::LeadingDecimal> number = bm::leadingDecimal(QString::fromLatin1(c.text));
        ASSERT_TRUE(number);
        EXPECT_EQ(number->rounded(), c.rounded);
        EXPECT_EQ(number->exactWhole(), c.exactWhole);
        EXPECT_EQ(number->moneyText(), QString::fromLatin1(c.money));
    }
}

TEST(TextValues, ReadsTheNumberAtTheStartOfATextOrZero)
{
    EXPECT_DOUBLE_EQ(bm::leadingNumber(u"+-3"), 0);
    EXPECT_DOUBLE_EQ(bm::leadingNumber(u"1,250.5"), 1250.5);
    EXPECT_DOUBLE_EQ(bm::leadingNumber(u"  12.5 lbs"), 12.5);
    EXPECT_DOUBLE_EQ(bm::leadingNumber(u"-3x"), -3);
    EXPECT_DOUBLE_EQ(bm::leadingNumber(u"x3"), 0);
    EXPECT_DOUBLE_EQ(bm::leadingNumber(u""), 0);
}

} // namespace
