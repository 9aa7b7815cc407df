/*
 * Checks the conversions between twips and points, inches, pixels and decimal text, each against
 * worked values. The last test runs text through the parser and back, so the writing and the
 * reading of inches are held to each other.
 */
#include "platform/twips.h"

#include "support/valueprinters.h"

#include <gtest/gtest.h>

namespace bm::twips_test {
namespace {

TEST(Twips, NamedConstructorsAreExact)
{
    EXPECT_EQ(Twips::fromPoints(9), Twips(180));
    EXPECT_EQ(Twips::fromInches(2), Twips(2880));
    EXPECT_EQ(Twips::fromInches(*leadingDecimal(u"4.25", NumberRule::Plain)), Twips(6120));
    // -0.003125 x 1440 is -4.5, and a half goes away from zero, to -5. The next line gives
    // 14,399,998,560 twips, past a 32-bit count, and expects no value rather than a wrapped one.
    EXPECT_EQ(Twips::fromInches(*leadingDecimal(u"-0.003125", NumberRule::Plain)), Twips(-5));
    EXPECT_EQ(Twips::fromInches(*leadingDecimal(u"9999999", NumberRule::Plain)), std::nullopt);
}

TEST(Twips, PixelsAtAResolutionRoundToTheNearest)
{
    const struct {
        double dpi;
        int pixels;
        Twips twips;
    } cases[] = {
        {96, 1, Twips(15)}, {96, 100, Twips(1500)}, {120, 1, Twips(12)}, {144, 3, Twips(30)}, {96, 0, Twips(0)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.dpi);
        EXPECT_EQ(Twips::fromPixels(c.pixels, c.dpi), c.twips);
        EXPECT_EQ(c.twips.toPixels(c.dpi), c.pixels);
    }
    EXPECT_EQ(Twips(7).toPixels(96), 0); // 0.47 pixel
    EXPECT_EQ(Twips(8).toPixels(96), 1); // 0.53 pixel
}

TEST(Twips, InchesTextReadsBackAsTheSameTwips)
{
    EXPECT_EQ(Twips(6120).inchesText(), QStringLiteral("4.25"));
    EXPECT_EQ(Twips(0).inchesText(), QStringLiteral("0"));
    // 1/1440 is 0.00069..., written as 0.0007; read back, 0.0007 x 1440 = 1.008 rounds to 1 again.
    EXPECT_EQ(Twips(1).inchesText(), QStringLiteral("0.0007"));
    EXPECT_EQ(Twips(-360).inchesText(), QStringLiteral("-0.25"));
    for (int twips = -3000; twips <= 3000; ++twips) {
        const std::optional<DecimalNumber> inches = leadingDecimal(Twips(twips).inchesText(), NumberRule::Scientific);
        ASSERT_TRUE(inches);
        ASSERT_EQ(Twips::fromInches(*inches), Twips(twips)) << twips;
    }
}

} // namespace
} // namespace bm::twips_test
