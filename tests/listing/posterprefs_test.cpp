/*
 * Feeds literal bytes to parseposterprefs and checks the two flags and four measures that come
 * out, then writes a place with posterprefsbytes and reads it back through the same parser. A
 * measure comes back as an optional, so one that is not applied stays distinct from a number. The
 * last test needs no bytes: it probes posterplacekept on either side of its limits.
 */
#include "listingkit.h"

#include "listing/posterprefs.h"

namespace bm::posterprefs_test {

TEST(PosterPrefs, ReadsTheFlagsAndOnlyTheMeasuresAboveZero)
{
    const struct {
        const char* name;
        QByteArray bytes;
        bool flag1, flag2;
        // Top, left, height, width is the order of the lines in the file. WindowGeometry in the
        // tests below is filled as left, top, width, height, so the two must not be mixed up.
        std::optional<int> top, left, height, width;
    } cases[] = {
        {"as written", "True\r\nFalse\r\n1200\r\n900\r\n9000\r\n8000\r\nFalse\r\n", true, false, 1200, 900, 9000, 8000},
        {"a top of 0 is not applied", "false\r\nTRUE\r\n0\r\n 300 \r\n4500\r\n6000\r\n", false, true, std::nullopt, 300,
         4500, 6000},
        {"flags as numbers, measures with text after them", "-1\n0\n15twips\n-20\nabc\n7000.6\n", true, false, 15,
         std::nullopt, std::nullopt, 7001},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const PosterPrefs prefs = parseposterprefs(c.bytes);
        EXPECT_EQ(prefs.flag1, c.flag1);
        EXPECT_EQ(prefs.flag2, c.flag2);
        const auto twips = [](std::optional<int> v) { return v ? std::optional<Twips>(Twips(*v)) : std::nullopt; };
        EXPECT_EQ(prefs.top, twips(c.top));
        EXPECT_EQ(prefs.left, twips(c.left));
        EXPECT_EQ(prefs.height, twips(c.height));
        EXPECT_EQ(prefs.width, twips(c.width));
    }
}

TEST(PosterPrefs, RefusesAFileItCannotRead)
{
    // Six lines are enough to be read, five are not. A flag has to be readable, while an
    // unreadable measure such as "abc" above is merely left unset.
    const struct {
        const char* name;
        QByteArray bytes;
    } cases[] = {
        {"empty", ""},
        {"five lines", "True\r\nTrue\r\n1\r\n2\r\n3\r\n"},
        {"a flag that is no yes or no", "Maybe\r\nTrue\r\n1\r\n2\r\n3\r\n4\r\n"},
        {"binary", QByteArray("\x00\xff\x01\n\n\n\n\n\n", 10)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_THROW(parseposterprefs(c.bytes), PosterPrefsError);
    }
}

TEST(PosterPrefs, WritesSixteenLinesThatReadBack)
{
    const WindowGeometry place{Twips(1500), Twips(600), Twips(9600), Twips(10500)};
    const QByteArray bytes = posterprefsbytes(true, false, place);
    const QList<QByteArray> lines = bytes.split('\n');
    ASSERT_EQ(lines.size(), 17);   // sixteen lines, each ended
    EXPECT_EQ(lines[0], "True\r");
    EXPECT_EQ(lines[2], "600\r");
    EXPECT_EQ(lines[3], "1500\r");
    for (int i = 6; i < 16; ++i)
        EXPECT_EQ(lines[i], "False\r") << i;
    const PosterPrefs prefs = parseposterprefs(bytes);
    EXPECT_EQ(prefs.top, Twips(600));
    EXPECT_EQ(prefs.left, Twips(1500));
    EXPECT_EQ(prefs.height, Twips(10500));
    EXPECT_EQ(prefs.width, Twips(9600));
}

TEST(PosterPrefs, OnlyAPlaceNearTheCornerOfAWindowOfSizeIsKept)
{
    // Left and top may reach 3000, and width and height must be at least 3000, so 3001 and 2999
    // are the first values refused. The maximised case has a good place and is refused for its
    // state alone.
    const struct {
        const char* name;
        WindowGeometry place;
        bool normal;
        bool kept;
    } cases[] = {
        {"left 3000", {Twips(3000), Twips(0), Twips(9000), Twips(9000)}, true, true},
        {"left 3001", {Twips(3001), Twips(0), Twips(9000), Twips(9000)}, true, false},
        {"top 3001", {Twips(0), Twips(3001), Twips(9000), Twips(9000)}, true, false},
        {"width 3000", {Twips(0), Twips(0), Twips(3000), Twips(3000)}, true, true},
        {"height 2999", {Twips(0), Twips(0), Twips(9000), Twips(2999)}, true, false},
        {"maximised", {Twips(0), Twips(0), Twips(9000), Twips(9000)}, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(posterplacekept(c.place, c.normal), c.kept);
    }
}

} // namespace bm::posterprefs_test
