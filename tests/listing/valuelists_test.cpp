/*
 * Checks the value lists of the poster's rows from both ends. posterlist() builds the entries for
 * a list from its context (auction type, site, server, images, current value) and picks the one to
 * open on; applylistresult() takes the result string of an entry and splits it over columns 1 and
 * 2 of the row. That string, mostly "value|code", is the contract between the two, so the tests
 * compare it exactly, blanks included.
 */
#include "listingkit.h"

#include "listing/valuelists.h"

namespace bm::valuelists_test {

using listing_test::fillListing;

namespace {

// The text is what an entry shows, the result what is handed on to the row; the two can differ, as
// "Use Image 3" and "vase3.jpg|" do in the gallery list.
QStringList texts(const PosterListChoice& choice)
{
    QStringList out;
    for (const PosterListEntry& entry : choice.entries)
        out << entry.text;
    return out;
}

QStringList results(const PosterListChoice& choice)
{
    QStringList out;
    for (const PosterListEntry& entry : choice.entries)
        out << entry.result;
    return out;
}

} // namespace

TEST(ValueLists, EachListHasItsEntriesAndCodesInOrder)
{
    PosterListContext regular;
    regular.auctiontype = QStringLiteral("Regular");
    PosterListContext store = regular;
    store.auctiontype = QStringLiteral("Store");
    // The durations carry no bar and "GTC " ends in a blank, while an auction item's code is a
    // single blank. These odd shapes are part of the result and are tidied when it is written into
    // a row, so they must not be trimmed here.
    const struct {
        const char* name;
        PosterList list;
        PosterListContext context;
        QStringList results;
    } cases[] = {
        {"duration of a store item", PosterList::Duration, store,
         {"30 Days", "60 Days", "90 Days", "120 Days", "GTC "}},
        {"duration of others", PosterList::Duration, regular, {"1 Day", "3 Days", "5 Days", "7 Days", "10 Days"}},
        {"counter", PosterList::Counter, regular, {"None|0", "Andale Style|1", "Green LED|2", "Hidden|3"}},
        {"listing type", PosterList::AuctionType, regular, {"Auction Item| ", "Store Item|7"}},
        {"insurance", PosterList::Insurance, regular,
         {"Not offered|0", "Optional|1", "Required|2", "Included in S&H|3"}},
        {"escrow", PosterList::Escrow, regular,
         {"I Won't Accept Escrow|0", "Buyer pays Escrow Fees|1", "Seller pays Escrow Fees|2"}},
        {"country", PosterList::Country, regular,
         {"United States|1", "Canada|2", "United Kingdom|3", "Germany|77", "Australia|15", "New Zealand|149",
          "Israel|100"}},
        {"ship-to", PosterList::ShipTo, regular, {"USA Only|siteonly", "WorldWide|worldwide", "USA & Canada|usacanada"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(results(posterlist(c.list, c.context)), c.results);
    }
    // The posting site changes the ship-to list: "Europe" takes the place of "USA & Canada", and
    // comes before "WorldWide" rather than after it.
    PosterListContext uk = regular;
    uk.postsite = QStringLiteral("UK");
    EXPECT_EQ(results(posterlist(PosterList::ShipTo, uk)),
              (QStringList{"UK Only|siteonly", "Europe|europe", "WorldWide|worldwide"}));
}

TEST(ValueLists, TheGiftIconCodesSkipTwo)
{
    // Sixteen entries cover the codes 0 to 16 without 2, so from the third entry on the code is
    // the index plus one: index 2 has code 3 and index 15 has code 16. An index must not be used
    // as a code.
    const PosterListChoice gifts = posterlist(PosterList::GiftIcon, {});
    ASSERT_EQ(gifts.entries.size(), 16u);
    EXPECT_EQ(gifts.entries[0].result, QStringLiteral("None|0"));
    EXPECT_EQ(gifts.entries[1].result, QStringLiteral("Father's Day|1"));
    EXPECT_EQ(gifts.entries[2].result, QStringLiteral("Anniversary|3"));
    EXPECT_EQ(gifts.entries[15].result, QStringLiteral("Wedding|16"));
    for (const PosterListEntry& entry : gifts.entries)
        EXPECT_FALSE(entry.result.endsWith(QLatin1String("|2"))) << entry.text.toStdString();
}

TEST(ValueLists, TheRegionListIsTheSelectedSitesWhileListingsGoThere)
{
    // A site's own regions need both its server and a selected value of 1; with "UK" and 0 the
    // list is the 61 entries of the US. The first entry is the choice not to list regionally, so
    // 61 entries hold 60 regions and San Jose stands at index 60 with code 60.
    const struct {
        const char* name;
        const char* server;
        int selected;
        size_t count;
        int entry;
        const char* result;
    } cases[] = {
        {"UK site used", "UK", 1, 14, 2, "Manchester|110002"},
        {"UK site used, not listed regionally", "UK", 1, 14, 0, "Do Not List Regionally|0"},
        {"UK site not used for listing", "UK", 0, 61, 2, "Atlanta, GA|2"},
        {"Australia's last", "AU", 1, 20, 19, "Country SA|120019"},
        {"Canada's first region", "CA", 1, 13, 1, "Vancouver (GVR)|130001"},
        {"the US", "", 1, 61, 60, "San Jose, CA|60"},
        {"Los Angeles", "", 0, 61, 1, "Los Angeles, CA|1"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        PosterListContext context;
        context.ebayserver = QString::fromUtf8(c.server);
        context.postselectedserver = c.selected;
        const PosterListChoice regions = posterlist(PosterList::Region, context);
        // The count is asserted because the next line indexes the entries, and a shorter list
        // would be read past its end.
        ASSERT_EQ(regions.entries.size(), c.count);
        EXPECT_EQ(regions.entries[static_cast<size_t>(c.entry)].result, QString::fromUtf8(c.result));
    }
}

TEST(ValueLists, AListOpensOnTheRowsValueOrOnItsFirstEntry)
{
    PosterListContext context;
    // The current value is compared with the entry's text without its code: "Required" is the
    // third insurance entry, index 2. Another case or an unknown text falls back to index 0.
    context.current = QStringLiteral("Required");
    EXPECT_EQ(posterlist(PosterList::Insurance, context).selected, 2);
    context.current = QStringLiteral("required");
    EXPECT_EQ(posterlist(PosterList::Insurance, context).selected, 0) << "exact text only";
    context.current = QStringLiteral("Anything");
    EXPECT_EQ(posterlist(PosterList::Country, context).selected, 0);
}

TEST(ValueLists, TheGalleryListOffersTheFilledImages)
{
    PosterListContext context;
    // The filled image is in the third of four places, and the entry is named after that place,
    // not after its rank among the filled ones. The current value equals the text of the last
    // entry, yet the list opens on index 0, unlike the insurance list above.
    context.images = {QString(), QString(), QStringLiteral("vase3.jpg"), QString()};
    context.current = QStringLiteral("No Gallery Image");
    const PosterListChoice gallery = posterlist(PosterList::Gallery, context);
    EXPECT_EQ(texts(gallery), (QStringList{"Use Image 3", "Select Gallery Image", "No Gallery Image"}));
    EXPECT_EQ(gallery.selected, 0) << "no pre-selection";
    EXPECT_EQ(gallery.entries[0].result, QStringLiteral("vase3.jpg|"));
    EXPECT_TRUE(gallery.entries[1].choosesPicture);
    EXPECT_EQ(gallery.entries[2].result, QString());
}

TEST(ValueLists, AResultIsWrittenIntoTheRowAsThePosterDoes)
{
    // The result is cut at its first bar, so "Leeds|110005|x" gives the code "110005|x". The
    // durations have no bar and get their code from the text: "120 Days" gives "120", and "GTC "
    // gives "GTC" in both columns. The blank code of an auction item ends up empty.
    const struct {
        const char* name;
        int row;
        PosterList list;
        const char* result;
        const char* value;
        const char* code;
    } cases[] = {
        {"a country", 47, PosterList::Country, "Israel|100", "Israel", "100"},
        {"a regular auction's type", 23, PosterList::AuctionType, "Auction Item| ", "Auction Item", ""},
        {"a store item's type", 23, PosterList::AuctionType, "Store Item|7", "Store Item", "7"},
        {"good 'til cancelled", 2, PosterList::Duration, "GTC ", "GTC", "GTC"},
        {"120 days", 2, PosterList::Duration, "120 Days", "120 Days", "120"},
        {"an image for the gallery", 18, PosterList::Gallery, "vase3.jpg|", "vase3.jpg", ""},
        {"a chosen picture", 18, PosterList::Gallery, "pic.jpg|/home/me/pic.jpg", "pic.jpg", "/home/me/pic.jpg"},
        {"a code with a bar in it", 46, PosterList::Region, "Leeds|110005|x", "Leeds", "110005|x"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Grid grid;
        // Both cells start with "old", so a case with an empty code shows that the former code is
        // cleared and not left standing.
        fillListing(grid, {{c.row, 1, "old"}, {c.row, 2, "old"}});
        applylistresult(grid, c.row, c.list, QString::fromUtf8(c.result));
        EXPECT_EQ(grid.TextMatrix(c.row, 1), QString::fromUtf8(c.value));
        EXPECT_EQ(grid.TextMatrix(c.row, 2), QString::fromUtf8(c.code));
    }
}

} // namespace bm::valuelists_test
