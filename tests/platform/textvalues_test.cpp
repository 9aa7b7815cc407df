/*
 * Checks the conversions between text and dates, month names, decimal numbers, money and whole
 * numbers, mostly by running tables of cases through a loop. Number text goes through
 * leadingDecimal, whose rule decides which characters may take part; the digits it returns are
 * then rounded, scaled, multiplied or written out. Optionals carry two kinds of failure: no number
 * in the text, or a result that does not fit 64 bits or, for exactWhole, is not whole. The locale
 * test changes the process-wide default locale and has to put it back before it ends.
 */
#include "platform/textvalues.h"

#include "platform/money.h"

#include <QLocale>

#include <gtest/gtest.h>

#include <limits>
#include <string>

namespace {

// The day may have one digit but the minutes may not: "Jan-1-2005 00:00:01" is read while "14:3"
// refuses the whole text, rather than falling back to the date at midnight.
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
            // ASSERT stops the test here, since the next line dereferences the optional and must
            // not do so when it is empty.
            ASSERT_TRUE(when.has_value());
            EXPECT_EQ(*when, c.expected);
        } else {
            EXPECT_FALSE(when.has_value());
        }
    }
}

TEST(TextValues, WritesEnglishMonthsWhateverTheLocale)
{
    // A default-constructed QLocale copies the current default, which belongs to the whole
    // process. It is set again on the last line; the checks between are EXPECT, which carry on
    // after a failure, because an ASSERT would return early and leave later tests running in
    // German.
    const QLocale before;
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    EXPECT_EQ(bm::formatDateTimeText(QDateTime(QDate(2005, 3, 5), QTime(14, 30, 0))), QStringLiteral("Mar-05-2005 14:30:00"));
    EXPECT_EQ(bm::formatDateText(QDate(2004, 12, 1)), QStringLiteral("Dec-01-2004"));
    // An invalid date is written as empty text, not as a placeholder.
    EXPECT_EQ(bm::formatDateText(QDate()), QString());
    // The ends of the four-digit years, and a year before them padded to four.
    EXPECT_EQ(bm::formatDateTimeText(QDateTime(QDate(9999, 12, 31), QTime(23, 59, 59))), QStringLiteral("Dec-31-9999 23:59:59"));
    EXPECT_EQ(bm::formatDateTimeText(QDateTime(QDate(1000, 1, 1), QTime(0, 0, 1))), QStringLiteral("Jan-01-1000 00:00:01"));
    EXPECT_EQ(bm::formatDateTimeText(QDateTime(QDate(999, 7, 4), QTime(9, 5, 0))), QStringLiteral("Jul-04-0999 09:05:00"));
    EXPECT_EQ(bm::formatDateText(QDate(999, 7, 4)), QStringLiteral("Jul-04-0999"));
    EXPECT_EQ(bm::monthFromAbbrev(u"oct"), 10);
    // 0 stands for "no such month". The German spelling is refused even while German is the
    // default locale, so reading is as independent of the locale as writing.
    EXPECT_EQ(bm::monthFromAbbrev(u"Okt"), 0);
    EXPECT_EQ(bm::englishMonthAbbrev(13), QString());
    QLocale::setDefault(before);
}

// The match covers the whole text: "Ja" is too short and "Janu" too long, and both give 0. The
// full-width J (U+FF2A) folds to a full-width j, not to the ASCII letter, so it finds no month,
// unlike the long s.
TEST(TextValues, ReadsEveryMonthAbbreviationInAnyLetterCaseAndNothingElse)
{
    const struct {
        const char16_t* text;
        int month;
    } cases[] = {
        {u"jan", 1}, {u"FEB", 2}, {u"mAr", 3}, {u"Apr", 4}, {u"MAY", 5}, {u"jUN", 6},
        {u"Jul", 7}, {u"aug", 8}, {u"SeP", 9}, {u"oCT", 10}, {u"NOV", 11}, {u"dec", 12},
        // Letters next to the ASCII ones that folding must not bring to a month.
        {u"@ug", 0}, {u"J`n", 0}, {u"[an", 0}, {u"Ja", 0}, {u"Janu", 0}, {u"", 0},
        // Other letters are compared as the case-insensitive compare folds them: the long s is an s.
        {u"\u017Fep", 9}, {u"S\u00E9p", 0}, {u"\uFF2Aan", 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(bm::monthFromAbbrev(QStringView(c.text)), c.month) << QString::fromUtf16(c.text).toStdString();
}

// A comma that does not stand between proper groups ends the number instead of making the text
// invalid. "94,50" has two digits after the comma, so 94 is read and gives 9400 cents; "1234,567"
// has four digits before it, so 1234 is read and gives 123400.
TEST(TextValues, ReadsAmountsAsWholeCents)
{
    const struct {
        const char* text;
        // Empty for two reasons: the text starts with no number ("abc"), or the cents exceed 64
        // bits, as with "92233720368547758.08", one cent above the largest value.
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
        const std::optional<bm::DecimalNumber> number =
            bm::leadingDecimal(QString::fromUtf8(c.text), bm::NumberRule::Cell);
        EXPECT_EQ(number ? number->scaled(2, bm::Halves::AwayFromZero) : std::nullopt, c.cents);
    }
}

// Rounding has to look at each digit, however far out: 2.5 is a tie and goes to the even 2, but
// 2.5000000000000000001 is above the tie and goes to 3. A double could not tell the two apart.
TEST(TextValues, DecimalNumbersRoundOnTheirDigitsAndKeepEveryOne)
{
    const struct {
        const char* text;
        std::optional<std::int64_t> rounded;  // halves to the even neighbour
        // Holds a value when the fraction is zero, so "3.000" gives 3, while "0.001" gives none
        // although it rounds to 0.
        std::optional<std::int64_t> exactWhole;
        // Money is rounded to two places on the digits themselves, so it still works where
        // rounded() has no 64-bit answer, and a carry can lengthen the number: 99.995 becomes
        // 100.00. Below one there is no leading zero (".50"), and a negative amount that rounds to
        // nothing loses its sign (".00").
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
        const std::optional<bm::DecimalNumber> number = bm::leadingDecimal(QString::fromLatin1(c.text));
        ASSERT_TRUE(number);
        EXPECT_EQ(number->rounded(), c.rounded);
        EXPECT_EQ(number->exactWhole(), c.exactWhole);
        EXPECT_EQ(bm::moneyText(*number), QString::fromLatin1(c.money));
    }
}

TEST(TextValues, EachRuleReadsWhatItsTextsHold)
{
    using bm::NumberRule;
    const struct {
        const char* name;
        const char* text;
        NumberRule rule;
        const char* value; // plain form; nullptr: no number
        // Index just past the number, counted from the start of the text with blanks and signs
        // included: in " $1,250.50 each" the blank and the dollar take 2 places and the number 8,
        // giving 10. An exponent letter without digits is left out, so "5e" ends at 1.
        qsizetype end;
    } cases[] = {
        // cells: "$", thousands commas, blanks and tabs only
        {"cell: dollar and thousands", " $1,250.50 each", NumberRule::Cell, "1250.5", 10},
        {"cell: a sign after a sign", "+-3", NumberRule::Cell, nullptr, 0},
        {"cell: a line break is no blank", "\n5", NumberRule::Cell, nullptr, 0},
        {"cell: no exponent", "1e3", NumberRule::Cell, "1", 1},
        // typed text: digits, one point, any blank before it
        {"plain: a dollar sign holds no number", "$5", NumberRule::Plain, nullptr, 0},
        {"plain: a comma ends the number", "1,250", NumberRule::Plain, "1", 1},
        {"plain: blanks and line breaks before it", " \r\n 12.50x", NumberRule::Plain, "12.5", 9},
        {"plain: a point first", "-.5", NumberRule::Plain, "-0.5", 3},
        {"plain: no exponent", "2e2", NumberRule::Plain, "2", 1},
        // settings files: plain with an exponent, exact
        {"scientific: exponent", "1.5E3", NumberRule::Scientific, "1500", 5},
        {"scientific: negative exponent", "2e-2 rest", NumberRule::Scientific, "0.02", 4},
        {"scientific: signed", "-1.25e+1", NumberRule::Scientific, "-12.5", 8},
        {"scientific: an exponent needs digits", "5e", NumberRule::Scientific, "5", 1},
        {"scientific: a point and an exponent", "0.1e1", NumberRule::Scientific, "1", 5},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::optional<bm::DecimalNumber> number = bm::leadingDecimal(QString::fromLatin1(c.text), c.rule);
        ASSERT_EQ(number.has_value(), c.value != nullptr);
        // Rows without a number are done once their absence is confirmed; their end of 0 is not
        // compared.
        if (!number)
            continue;
        EXPECT_EQ(number->plainText(), QString::fromLatin1(c.value));
        EXPECT_EQ(number->end, c.end);
    }
}

// The result is not an optional, so an end of 0 is what marks "no number": "$5" and "-" give value
// 0 and end 0. Numbers too large for 64 bits are clamped to the nearest limit, yet the end still
// passes over all their digits, so what follows, such as the "A" after twenty nines, can be found.
TEST(TextValues, InvoiceNumbersAreASignAndDigitsAtTheVeryStart)
{
    const struct {
        const char* text;
        std::int64_t value;
        qsizetype end;
    } cases[] = {
        {"1001B", 1001, 4},
        {"1001.5", 1001, 4},
        {"-7x", -7, 2},
        {"+12", 12, 3},
        {"$5", 0, 0},
        {" 5", 0, 0},
        {"-", 0, 0},
        {"", 0, 0},
        {"99999999999999999999A", std::numeric_limits<std::int64_t>::max(), 20},
        {"-99999999999999999999A", std::numeric_limits<std::int64_t>::min(), 21},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const bm::WholeNumberAtStart number = bm::leadingWholeNumber(QString::fromLatin1(c.text));
        EXPECT_EQ(number.value, c.value);
        EXPECT_EQ(number.end, c.end);
    }
}

TEST(TextValues, AWholeTextNumberIsTheNumberAndNothingElse)
{
    // Blanks around the number are allowed; other leftovers are not. leadingDecimal would take 12
    // from "12abc" and 94 from "94,50", but here both are refused.
    EXPECT_EQ(bm::wholeDecimal(u"  1.5e2 ", bm::NumberRule::Scientific)->plainText(), QStringLiteral("150"));
    EXPECT_FALSE(bm::wholeDecimal(u"12abc", bm::NumberRule::Scientific));
    EXPECT_FALSE(bm::wholeDecimal(u"94,50", bm::NumberRule::Cell));
    EXPECT_EQ(bm::wholeDecimal(u"$1,234.50", bm::NumberRule::Cell)->plainText(), QStringLiteral("1234.5"));
    EXPECT_FALSE(bm::wholeDecimal(u"", bm::NumberRule::Plain));
}

TEST(TextValues, HugeAndTinyExponentsStayExactAndOutOfRange)
{
    const std::optional<bm::DecimalNumber> huge = bm::leadingDecimal(u"1e400", bm::NumberRule::Scientific);
    ASSERT_TRUE(huge);
    EXPECT_EQ(huge->rounded(), std::nullopt);
    // 1e400 is kept as a one and 400 zeros, hence 401 digits, though no 64-bit integer can hold
    // it.
    EXPECT_EQ(huge->whole.size(), 401u);
    const std::optional<bm::DecimalNumber> tiny = bm::leadingDecimal(u"-3e-100000", bm::NumberRule::Scientific);
    ASSERT_TRUE(tiny);
    // The value rounds to 0 but is not zero: its one digit lies 100000 places after the point and
    // must survive, or exactWhole would wrongly accept it as whole.
    EXPECT_FALSE(tiny->isZero());
    EXPECT_EQ(tiny->rounded(), 0);
    EXPECT_EQ(tiny->exactWhole(), std::nullopt);
}

// The product is formed exactly and rounded once at the end. The range is checked on the rounded
// result: 92233720368547758.075 scaled by two places is half above the 64-bit maximum, rounds past
// it and gives none. For the factor 1440, 6405119470038038 gives a product 1087 below the maximum,
// so the next whole number no longer fits.
TEST(TextValues, ScalingAndMultiplyingRoundTheExactProduct)
{
    using bm::Halves;
    const struct {
        const char* text;
        std::int64_t factor; // 0: scaled by 10^decimals instead
        int decimals;
        Halves halves;
        std::optional<std::int64_t> expected;
    } cases[] = {
        {"2.5", 0, 0, Halves::ToEven, 2},
        {"-3.5", 0, 0, Halves::ToEven, -4},
        {"2.5", 0, 0, Halves::AwayFromZero, 3},
        {"-0.005", 0, 2, Halves::AwayFromZero, -1},
        {"0.0825", 0, 6, Halves::AwayFromZero, 82500},
        {"0.0000005", 0, 6, Halves::AwayFromZero, 1},
        {"92233720368547758.07", 0, 2, Halves::AwayFromZero, 9223372036854775807},
        {"92233720368547758.075", 0, 2, Halves::AwayFromZero, std::nullopt},
        // inches to twips: 1/320 inch is exactly 4.5 twips; just below it is 4
        {"0.003125", 1440, 0, Halves::AwayFromZero, 5},
        {"0.0031249999999999999999", 1440, 0, Halves::AwayFromZero, 4},
        {"-0.003125", 1440, 0, Halves::AwayFromZero, -5},
        {"0.003125", 1440, 0, Halves::ToEven, 4},
        {"4.25", 1440, 0, Halves::AwayFromZero, 6120},
        {"6405119470038038", 1440, 0, Halves::AwayFromZero, 9223372036854774720},
        {"6405119470038039", 1440, 0, Halves::AwayFromZero, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.text) + " x " + std::to_string(c.factor));
        const std::optional<bm::DecimalNumber> number =
            bm::leadingDecimal(QString::fromLatin1(c.text), bm::NumberRule::Plain);
        ASSERT_TRUE(number);
        EXPECT_EQ(c.factor ? number->times(c.factor, c.halves) : number->scaled(c.decimals, c.halves), c.expected);
    }
}

// The halves rule matters for exact ties; other quotients go to the nearest whole number under
// either rule. -7 / 3 is about -2.33 and gives -2, where rounding down would give -3, and 4001 / 2
// is the tie 2000.5, which goes to the even 2000.
TEST(TextValues, AQuotientRoundsByItsRule)
{
    using bm::Halves;
    EXPECT_EQ(bm::divideRounded(7, 2, Halves::ToEven), 4);
    EXPECT_EQ(bm::divideRounded(5, 2, Halves::ToEven), 2);
    EXPECT_EQ(bm::divideRounded(-5, 2, Halves::ToEven), -2);
    EXPECT_EQ(bm::divideRounded(5, 2, Halves::AwayFromZero), 3);
    EXPECT_EQ(bm::divideRounded(-5, 2, Halves::AwayFromZero), -3);
    EXPECT_EQ(bm::divideRounded(4001, 2, Halves::ToEven), 2000);
    EXPECT_EQ(bm::divideRounded(-7, 3, Halves::ToEven), -2);
    EXPECT_EQ(bm::divideRounded(12000, 5, Halves::ToEven), 2400);
}

} // namespace
