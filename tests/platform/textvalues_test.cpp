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
        {"9999999999999999.99", 999999999999999999}, {"12345678901234567", std::nullopt}, {"abc", std::nullopt},
        {"", std::nullopt}, {".", std::nullopt}, {",5", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(bm::leadingCents(QString::fromUtf8(c.text)), c.cents);
    }
}

TEST(TextValues, ReadsTheNumberAtTheStartOfATextOrZero)
{
    EXPECT_DOUBLE_EQ(bm::leadingNumber(u"  12.5 lbs"), 12.5);
    EXPECT_DOUBLE_EQ(bm::leadingNumber(u"-3x"), -3);
    EXPECT_DOUBLE_EQ(bm::leadingNumber(u"x3"), 0);
    EXPECT_DOUBLE_EQ(bm::leadingNumber(u""), 0);
}

} // namespace
