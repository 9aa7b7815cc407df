/*
 * Tests money held as whole cents in 64 bits and rates held as whole millionths: writing,
 * arithmetic, rounding and reading. Most tests walk a table of inputs and expected results, and
 * the last one derives one written form from the other over some 200,000 amounts. A result that
 * does not fit gives an empty optional, except in ofCell, which gives the largest amount instead.
 */
#include "platform/money.h"

#include "support/valueprinters.h"

#include <gtest/gtest.h>

#include <limits>

namespace bm::money_test {
namespace {

TEST(Cents, WritesRecordMoneyAndSettingsMoneyFromOneWriter)
{
    // The forms differ only below one dollar, where record money drops the zero: -50 cents is
    // "-.50" there and "-0.50" in the settings. The smallest amount is listed because its
    // magnitude is one more than the largest, so it cannot simply be negated for writing.
    const struct {
        std::int64_t cents;
        const char* record;
        const char* settings;
    } cases[] = {
        {0, ".00", "0.00"},
        {5, ".05", "0.05"},
        {-50, "-.50", "-0.50"},
        {123457, "1234.57", "1234.57"},
        {-300, "-3.00", "-3.00"},
        {99, ".99", "0.99"},
        {100, "1.00", "1.00"},
        {-5, "-.05", "-0.05"},
        {100000, "1000.00", "1000.00"},
        {std::numeric_limits<std::int64_t>::max(), "92233720368547758.07", "92233720368547758.07"},
        {std::numeric_limits<std::int64_t>::min(), "-92233720368547758.08", "-92233720368547758.08"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.cents);
        EXPECT_EQ(Cents(c.cents).text(), QString::fromLatin1(c.record));
        // Has to hold the longest text, the 21 characters of the smallest amount.
        char bytes[Cents::kTextRoom];
        // writeText returns the number of bytes written, and that gives the view its length, not a
        // terminating zero.
        EXPECT_EQ(QByteArrayView(bytes, Cents(c.cents).writeText(bytes)), QByteArrayView(c.record));
        EXPECT_EQ(Cents(c.cents).settingsText(), QString::fromLatin1(c.settings));
        // What is written reads back as the same amount.
        EXPECT_EQ(Cents::ofMoneyText(Cents(c.cents).text()), Cents(c.cents));
        EXPECT_EQ(Cents::ofMoneyText(Cents(c.cents).settingsText()), Cents(c.cents));
    }
}

TEST(Cents, ArithmeticBeyondSixtyFourBitsGivesNoAmount)
{
    // One cent beyond either end of the range already gives no amount; the sum must not wrap
    // round.
    const Cents largest(std::numeric_limits<std::int64_t>::max());
    EXPECT_EQ(Cents(150).plus(Cents(-200)), Cents(-50));
    EXPECT_EQ(largest.plus(Cents(1)), std::nullopt);
    EXPECT_EQ(Cents(std::numeric_limits<std::int64_t>::min()).minus(Cents(1)), std::nullopt);
    EXPECT_EQ(Cents(250).times(3), Cents(750));
    EXPECT_EQ(largest.times(2), std::nullopt);
}

TEST(Cents, AnAmountAtARateRoundsHalfAwayFromZero)
{
    // The result is cents * millionths / 1,000,000: 10 * 75,000 / 1,000,000 = 0.75, rounded to 1.
    // The last row doubles the largest amount, which no longer fits.
    const struct {
        std::int64_t cents;
        std::int64_t millionths;
        std::optional<std::int64_t> expected;
    } cases[] = {
        {3000, 50000, 150}, // 5 % of 30.00
        {10, 75000, 1},     // 0.75 cent is one cent
        {10, 50000, 1},     // exactly half a cent goes up
        {-10, 50000, -1},   // and down when negative
        {9, 50000, 0},      // 0.45 cent
        {std::numeric_limits<std::int64_t>::max(), 2000000, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.cents);
        const std::optional<Cents> at = Cents(c.cents).at(Rate::fromMillionths(c.millionths));
        EXPECT_EQ(at ? std::optional<std::int64_t>(at->count()) : std::nullopt, c.expected);
    }
}

TEST(Cents, ReadsCellsAndMoneyTextsByTheCellRule)
{
    // A cell is read up to where its number ends, and 12.345 rounds to 1235 cents.
    EXPECT_EQ(Cents::addendOfCell(u"12.345 USD"), Cents(1235));
    EXPECT_EQ(Cents::addendOfCell(u"none"), Cents(0));
    EXPECT_EQ(Cents::addendOfCell(u"123456789012345678901"), std::nullopt);
    // The same cell that has no addend above is capped at the largest amount here.
    EXPECT_EQ(Cents::ofCell(u"123456789012345678901"), Cents(std::numeric_limits<std::int64_t>::max()));
    EXPECT_EQ(Cents::ofMoneyText(u" $1,234.50 "), Cents(123450));
    // A money text has to be a number as a whole, unlike a cell, where trailing text is passed
    // over.
    EXPECT_EQ(Cents::ofMoneyText(u"12abc"), std::nullopt);
    // Leading zeros do not count towards the size, so this long number still fits.
    EXPECT_EQ(cellMoneyText(u"0000000000000000000012.345 each"), QStringLiteral("12.35"));
    // Rounds to zero, and zero is written without a sign.
    EXPECT_EQ(cellMoneyText(u"-0.004"), QStringLiteral(".00"));
    EXPECT_EQ(cellMoneyText(u"abc"), QStringLiteral(".00"));
}

TEST(Cents, ReadsACellFromItsBytesAsFromItsText)
{
    constexpr std::int64_t kMax = std::numeric_limits<std::int64_t>::max();
    // A comma counts only before exactly three digits: "94,50" stops at 94 and "1,2345" at 1. The
    // sign may stand on either side of the dollar sign, and -5.005 rounds away from zero to -501.
    // 92233720368547758.08 is one cent too many, but with a minus it is the smallest amount.
    const struct {
        const char* utf8;
        std::optional<std::int64_t> cents;
    } cases[] = {
        {"12.50", 1250},
        {"-$5", -500},
        {"$-5.005", -501},
        {"+3", 300},
        {"  \t7.1", 710},
        {"\n7", 0}, // line breaks are no blanks of a cell
        {"1,250.50", 125050},
        {"1,234,567.891", 123456789},
        {"94,50", 9400},
        {"1,2345", 100},
        {".5", 50},
        {"0.004", 0},
        {"0.005", 1},
        {"-0.00", 0},
        {"", 0},
        {"abc", 0},
        {"+-3", 0},
        {"$", 0},
        {"5\xe2\x82\xac", 500},
        {"\xe2\x82\xac" "5", 0},
        {"12\xc3\xa9.5", 1200},
        {"\xff\xfe" "1", 0},
        {"92233720368547758.07", kMax},
        {"92233720368547758.08", std::nullopt},
        {"-92233720368547758.08", -kMax - 1},
        {"123456789012345678901", std::nullopt},
        {"0000000000000000000012.345", 1235},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.utf8);
        const QByteArrayView bytes(c.utf8);
        const std::optional<Cents> expected = c.cents ? std::optional<Cents>(Cents(*c.cents)) : std::nullopt;
        EXPECT_EQ(Cents::addendOfCell(bytes), expected);
        // The same cell as decoded text, where invalid bytes have become replacement characters,
        // must give the same answer.
        EXPECT_EQ(Cents::addendOfCell(QString::fromUtf8(bytes)), expected);
    }
}

TEST(Rate, ReadsMillionthsAndWritesTheShortestDecimal)
{
    // Rates round to the nearest millionth, half upwards here: 0.0000005 is half a millionth and
    // becomes 1, while 0.00000049 becomes 0. 1e20 would need 1e26 millionths, which 64 bits cannot
    // hold.
    const struct {
        const char* text;
        std::optional<std::int64_t> millionths;
        const char* written;
    } cases[] = {
        {"0.0825", 82500, "0.0825"}, {"16.25", 16250000, "16.25"}, {"0", 0, "0"},
        {"-0.5", -500000, "-0.5"},   {"0.0000005", 1, "0.000001"}, {"0.00000049", 0, "0"},
        {"1e20", std::nullopt, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const std::optional<DecimalNumber> number = leadingDecimal(QString::fromLatin1(c.text), NumberRule::Scientific);
        // Holds for 1e20 too: the text is a valid number, and only the step to a rate fails.
        ASSERT_TRUE(number);
        const std::optional<Rate> rate = Rate::fromDecimal(*number);
        ASSERT_EQ(rate.has_value(), c.millionths.has_value());
        if (!rate)
            continue;
        EXPECT_EQ(rate->millionths(), *c.millionths);
        EXPECT_EQ(rate->text(), QString::fromLatin1(c.written));
    }
}

// Record money is the settings' money without its zero before the point, for every amount of a few
// dollars either side of zero and at each power of ten, and reads back as the same amount.
TEST(Cents, RecordMoneyIsSettingsMoneyWithoutTheLeadingZeroForEveryAmount)
{
    std::vector<std::int64_t> amounts;
    // From -1001.00 to 1001.00 in steps of one cent, 200,201 amounts.
    for (std::int64_t cents = -100100; cents <= 100100; ++cents)
        amounts.push_back(cents);
    // The bound keeps power * 10 within 64 bits: the last round has a power of 10^17 and still
    // adds 10^18 - 1.
    for (std::int64_t power = 1; power <= std::numeric_limits<std::int64_t>::max() / 10; power *= 10) {
        for (const std::int64_t near : {power - 1, power, power + 1, 10 * power - 1})
            amounts.insert(amounts.end(), {near, -near});
    }
    amounts.push_back(std::numeric_limits<std::int64_t>::max());
    // Added by itself, since its negative does not fit in 64 bits.
    amounts.push_back(std::numeric_limits<std::int64_t>::min());
    amounts.push_back(std::numeric_limits<std::int64_t>::min() + 1);
    for (const std::int64_t cents : amounts) {
        const Cents amount(cents);
        QString expected = amount.settingsText();
        const qsizetype zero = expected.startsWith(QLatin1Char('-')) ? 1 : 0;
        // "-0.05" has its zero at index 1 and becomes "-.05"; "10.00" starts with "10", not "0.",
        // and stays.
        if (expected.mid(zero, 2) == QStringLiteral("0."))
            expected.remove(zero, 1);
        char bytes[Cents::kTextRoom];
        const qsizetype size = amount.writeText(bytes);
        // Fatal, so a broken writer stops at the first wrong amount instead of reporting
        // thousands.
        ASSERT_EQ(QString::fromLatin1(bytes, size), expected) << cents;
        ASSERT_EQ(amount.text(), expected) << cents;
        ASSERT_EQ(Cents::ofMoneyText(amount.text()), amount) << cents;
    }
}

} // namespace
} // namespace bm::money_test
