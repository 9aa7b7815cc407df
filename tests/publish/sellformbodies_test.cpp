/*
 * Checks the text of the sell-form requests against expected strings and fields. Each table case
 * fills a Grid through makeListing or passes plain strings, calls one body builder, and compares
 * the whole result, so a field that moves, vanishes or appears fails as surely as a wrong value.
 * The builders for steps 5 and 6 also hand back the format, prices and charges they settled on,
 * which are checked beside the body. The last part does the same for getpostitemvalues, which
 * takes its input from the shared postgrid() and leaves its results in the shared listingg() and
 * postingg(), so the grid has to be filled before the call.
 */
#include "postingkit.h"

#include "publish/sellformbodies.h"

#include <gtest/gtest.h>

namespace bm::sellformbodies_test {

using publish_test::Cell;
using publish_test::makeListing;

// postpart4body fills the bracketed places of a template and then adds SubtitleText, which is sent
// even when blank. Title and description are encoded: "Cup & Saucer + £5" becomes
// Cup%20%26%20Saucer%20%2B%20£5, with the slash and the pound sign left as they are. Blanks around
// the description are dropped, while a line break inside it is kept as %0D%0A.
TEST(SellFormBodies, TitleAndDescriptionReachEbayEncodedWithTheSubtitleAndItemSpecificsBehind)
{
    const struct {
        const char* name;
        // The specifics arrive as ready-made fields, so they go behind the subtitle without a
        // second encoding: Red%20Brass must not become Red%2520Brass. A string holding no attr
        // field, such as &x=1, is left out altogether.
        QString title, description, subtitle, specifics, expected;
    } cases[] = {
        {"plain", QStringLiteral("Brass Lamp"), QStringLiteral("<b>Nice</b>"), QString(), QString(),
         QStringLiteral("sid=S%2B1/x&cur=1&fmt=1&t=Brass%20Lamp&d=%3Cb%3ENice%3C/b%3E&SubtitleText=")},
        {"& and + escaped, pound sign kept", QStringLiteral("Cup & Saucer + £5"), QStringLiteral("a"),
         QStringLiteral("Boxed"), QString(),
         QStringLiteral("sid=S%2B1/x&cur=1&fmt=1&t=Cup%20%26%20Saucer%20%2B%20£5&d=a&SubtitleText=Boxed")},
        {"line breaks and outer blanks", QStringLiteral("Lamp"), QStringLiteral("  one\r\ntwo  "), QString(), QString(),
         QStringLiteral("sid=S%2B1/x&cur=1&fmt=1&t=Lamp&d=one%0D%0Atwo&SubtitleText=")},
        {"item specifics appended as they stand", QStringLiteral("Lamp"), QStringLiteral("d"), QString(),
         QStringLiteral("&attr1_10=3&attr_t1_11=Red%20Brass"),
         QStringLiteral("sid=S%2B1/x&cur=1&fmt=1&t=Lamp&d=d&SubtitleText=&attr1_10=3&attr_t1_11=Red%20Brass")},
        {"a string without attr fields sends nothing", QStringLiteral("Lamp"), QStringLiteral("d"), QString(),
         QStringLiteral("&x=1"), QStringLiteral("sid=S%2B1/x&cur=1&fmt=1&t=Lamp&d=d&SubtitleText=")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The session id is encoded on its way into the template too: S+1/x is sent as S%2B1/x. A
        // bare plus would be read as a blank in form data and name another session.
        EXPECT_EQ(postpart4body(QStringLiteral("sid=[SESSIONID]&cur=[CURRENCY]&fmt=[SALEFORMAT]&t=[TITLE]&d=[DESCRIPTION]"),
                                QStringLiteral("S+1/x"), QStringLiteral("1"), c.title, c.description, c.subtitle,
                                c.specifics),
                  c.expected);
    }
}

// The listing types and options as the seller sets them, and the fields step 5 sends for each.
TEST(SellFormBodies, StepFiveSendsEachListingTypesDurationQuantityPricesAndPictures)
{
    const std::vector<Cell> common = {
        {0, QStringLiteral("Brass Lamp")},   {45, QStringLiteral("Troy, NY")}, {47, QString(), QStringLiteral("1")},
        {44, QStringLiteral("http://pix.example/")}, {13, QStringLiteral("lamp1.jpg")},
    };
    // Quantity and format together decide which prices are sent. A Regular listing of 3 turns into
    // Dutch and loses its reserve of 10.00. A Fixed Price listing ignores the 1.00 in row 6 and
    // sends 19.95 from row 8 as both start price and buy-it-now price. A Store listing sends 12.00
    // from row 6 and leaves out the 15.00 in row 8.
    const struct {
        const char* name;
        QString format;
        std::vector<Cell> cells;
        // With both blank the listing starts at once and ListingScheduledOption is 1. With a day
        // and time it is 2, and the two are sent as they were passed in, without conversion.
        QString schedday, schedtime;
        QString expected;
        // What the Step5Values must hold after the call. The price is the one sent as
        // AuctionStartPrice, so 19.95 for the fixed price case, and the reserve is filled only
        // where AuctionReservePrice was sent.
        QString formatAfter, price, reserve;
    } cases[] = {
        {"auction with reserve and buy it now",
         QStringLiteral("Regular"),
         {{2, QString(), QStringLiteral("7")}, {4, QStringLiteral("1")}, {6, QStringLiteral("9.99")},
          {7, QStringLiteral("25.00")}, {8, QStringLiteral("40.00")}, {17, QStringLiteral("Use Image1 Pix")},
          {18, QStringLiteral("lamp1.jpg")}, {26, QString(), QString(), true}, {21, QString(), QStringLiteral("2")}},
         QString(), QString(),
         QStringLiteral("StoreCategory=|StoreCategory2=|ListingDuration=7|ListingScheduledOption=1|QuantityListed=1|"
                        "AuctionStartPrice=9.99|AuctionReservePrice=25.00|AuctionBINPrice=40.00|ItemCityState=Troy,%20NY|"
                        "ItemRegion=0|ItemCountry=1|PictureURL=http://pix.example/lamp1.jpg|DescriptionContainsPhoto=true|"
                        "GalleryURL=http://pix.example/lamp1.jpg|Gallery=1|SuperFeaturedOption=on|FeaturedOption=|"
                        "HighlightOption=|BoldOption=|CounterStyle=2"),
         QStringLiteral("Regular"), QStringLiteral("9.99"), QStringLiteral("25.00")},
        {"multi-quantity: Dutch, no reserve sent",
         QStringLiteral("Regular"),
         {{2, QString(), QStringLiteral("5")}, {4, QStringLiteral("3")}, {5, QStringLiteral("2 lots")},
          {6, QStringLiteral("4.00")}, {7, QStringLiteral("10.00")}},
         QString(), QString(),
         QStringLiteral("StoreCategory=|StoreCategory2=|ListingDuration=5|ListingScheduledOption=1|QuantityListed=3|LotSize=2|"
                        "AuctionStartPrice=4.00|ItemCityState=Troy,%20NY|ItemRegion=0|ItemCountry=1|PictureURL=http://|"
                        "DescriptionContainsPhoto=true|GalleryURL=|Gallery=0|SuperFeaturedOption=|FeaturedOption=|"
                        "HighlightOption=|BoldOption=|CounterStyle=0"),
         QStringLiteral("Dutch"), QStringLiteral("4.00"), QString()},
        {"fixed price: buy it now as start price, twice",
         QStringLiteral("Fixed Price"),
         {{2, QString(), QStringLiteral("10")}, {4, QStringLiteral("1")}, {6, QStringLiteral("1.00")},
          {8, QStringLiteral("19.95")}, {17, QStringLiteral("front.jpg")}, {28, QString(), QString(), true}},
         QString(), QString(),
         QStringLiteral("StoreCategory=|StoreCategory2=|ListingDuration=10|ListingScheduledOption=1|QuantityListed=1|"
                        "AuctionStartPrice=19.95|AuctionBINPrice=19.95|ItemCityState=Troy,%20NY|ItemRegion=0|ItemCountry=1|"
                        "PictureURL=http://pix.example/front.jpg|DescriptionContainsPhoto=true|GalleryURL=|Gallery=0|"
                        "SuperFeaturedOption=|FeaturedOption=|HighlightOption=on|BoldOption=|CounterStyle=0"),
         QStringLiteral("Fixed Price"), QStringLiteral("19.95"), QString()},
        {"store item: good till cancelled, store categories, no BIN",
         QStringLiteral("Store"),
         {{2, QString(), QStringLiteral("GTC")}, {4, QStringLiteral("5")}, {6, QStringLiteral("12.00")},
          {8, QStringLiteral("15.00")}, {24, QString(), QStringLiteral("3")}, {25, QString(), QStringLiteral("5")},
          {31, QString(), QString(), true}, {33, QString(), QString(), true},
          {17, QStringLiteral("http://other.example/a.jpg")}},
         QString(), QString(),
         QStringLiteral("StoreCategory=3|StoreCategory2=5|ListingDuration=2147483647|ListingScheduledOption=1|QuantityListed=5|"
                        "AuctionStartPrice=12.00|ItemCityState=Troy,%20NY|ItemRegion=0|ItemCountry=1|"
                        "PictureURL=http://other.example/a.jpg|DescriptionContainsPhoto=true|GalleryURL=|Gallery=0|"
                        "SuperFeaturedOption=|FeaturedOption=on|HighlightOption=|BoldOption=on|CounterStyle=0"),
         QStringLiteral("Store"), QStringLiteral("12.00"), QString()},
        {"scheduled: day and time as the dialog stored them",
         QStringLiteral("Regular"),
         {{2, QString(), QStringLiteral("7")}, {4, QStringLiteral("1")}, {6, QStringLiteral("1.00")}},
         QStringLiteral("2026-03-06"), QStringLiteral("18:15:00"),
         QStringLiteral("StoreCategory=|StoreCategory2=|ListingDuration=7|ListingScheduledOption=2|ListingStartDay=2026-03-06|"
                        "ListingStartTime=18:15:00|QuantityListed=1|AuctionStartPrice=1.00|ItemCityState=Troy,%20NY|"
                        "ItemRegion=0|ItemCountry=1|PictureURL=http://|DescriptionContainsPhoto=true|GalleryURL=|Gallery=0|"
                        "SuperFeaturedOption=|FeaturedOption=|HighlightOption=|BoldOption=|CounterStyle=0"),
         QStringLiteral("Regular"), QStringLiteral("1.00"), QString()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Grid grid;
        // No case uses a row that is already in the common cells, so the order of joining decides
        // nothing. A new case that repeats a common row would depend on how makeListing treats a
        // row given twice.
        std::vector<Cell> cells = common;
        cells.insert(cells.end(), c.cells.begin(), c.cells.end());
        makeListing(grid, cells);
        // The format is both input and output: the builder reads it to choose the fields and may
        // change it, as Regular to Dutch for a quantity of 3. A fresh object for each case keeps
        // one case's results out of the next.
        Step5Values values{c.format, QString(), QString(), QString()};
        const QString body = postpart5body(grid, QStringLiteral("sid=[SESSIONID]"), QStringLiteral("S1"), c.schedday,
                                           c.schedtime, values);
        // The expected lists start behind the session field, so the filled-in session id is
        // checked here on its own.
        EXPECT_EQ(body.section(QLatin1Char('&'), 0, 0), QStringLiteral("sid=S1"));
        EXPECT_EQ(publish_test::fieldsOf(body).join(QLatin1Char('|')), c.expected);
        EXPECT_EQ(values.postformat, c.formatAfter);
        EXPECT_EQ(values.postprice, c.price);
        EXPECT_EQ(values.postreserve, c.reserve);
    }
}

// A quantity has to be a number, since both the format and the prices depend on it. The builder
// throws StepValueError for "several" in row 4 and so returns no body that could be sent.
TEST(SellFormBodies, StepFiveStopsOnAQuantityThatIsNoNumber)
{
    Grid grid;
    makeListing(grid, {{4, QStringLiteral("several")}});
    Step5Values values{QStringLiteral("Regular"), QString(), QString(), QString()};
    EXPECT_THROW(postpart5body(grid, QString(), QString(), QString(), QString(), values), StepValueError);
}

// Step 6 turns ticks and codes into fields. Insurance code 0 sends NONE with .00, 2 sends REQUIRED
// and 3 INCLUDED with the charge written to two decimals, so 2 becomes 2.00; code 1 with a charge
// of 0 sends no insurance field. Ship-to code worldwide gives ShipToType 2, usacanada and europe
// give 1 with their own location, and no code gives 0 without a location.
TEST(SellFormBodies, StepSixSendsPaymentShippingInsuranceTaxAndReturnsForEachCase)
{
    const struct {
        const char* name;
        // Shipping comes from one of three places. A code in row 34 is sent as it stands and wins
        // over the 9.00 in row 35; the calculator's code in row 35 is sent the same way; otherwise
        // the text of row 35 is the flat charge. Return fields work alike: a code in row 52
        // replaces the three -10 defaults, and its text is encoded into the attr_t field.
        std::vector<Cell> cells;
        // The site changes numbers, not the layout: UK sends shipping method 310 and return fields
        // under 2183, where a blank site sends 14 and 2135.
        QString site;
        // TaxAppliesToShipping is expected only in the case that passes true, which is also the
        // one with a tax region. A region of "none" is sent as a blank TaxRegion with 0.000
        // percent.
        bool taxonshipping;
        QString expected;
        // The shipping value is filled only for a flat charge; calculated and advanced shipping
        // leave it blank even when row 35 holds an amount. The insurance value is the amount sent
        // as ShippingInsurancePerItem, and blank when that field is not sent.
        QString shipping, insurance;
    } cases[] = {
        {"methods, flat shipping, no insurance offered",
         {{56, QString(), QString(), true}, {57, QStringLiteral("pay+me&co@example.com")}, {58, QString(), QString(), true},
          {59, QString(), QString(), true}, {61, QString(), QString(), true}, {4, QStringLiteral("1")},
          {35, QStringLiteral("5.50")}, {36, QStringLiteral("1.00")}, {37, QString(), QStringLiteral("0")},
          {39, QStringLiteral("none")}, {49, QString(), QStringLiteral("worldwide")},
          {66, QStringLiteral("Pay within 7 days & smile")}},
         QString(), false,
         QStringLiteral("PaymentMethodPaypal=Paypal|PaymentMethodPaypalEmail=pay%2Bme%26co%40example.com|"
                        "PaymentMethodGenericMOCashiers=MOCashiers|PaymentMethodGenericCheck=Check|"
                        "PaymentMethodCreditCardVisaMaster=VisaMaster|ShippingCostsSpecified=1|ShippingAndHandling1=5.50|"
                        "ShippingMethod1=14|AdditionalShippingAndHandling1=1.00|ApplyShippingDiscount=1|"
                        "ShippingInsuranceAvailability=NONE|ShippingInsurancePerItem=.00|TaxRegion=|TaxPercent=0.000|"
                        "PaymentInstructions=Pay%20within%207%20days%20%26%20smile|ShipToType=2|"
                        "GlobalShipToLocation=REGION_WORLDWIDE|attr2135_3803=-10|attr2135_3804=-10|attr2135_3805=-10|"
                        "attr_t2135_3806=|AutoPayRequest=false"),
         QStringLiteral("5.50"), QStringLiteral(".00")},
        {"immediate pay: only PayPal among the methods",
         {{56, QString(), QString(), true}, {57, QStringLiteral("me@example.com")}, {58, QString(), QString(), true},
          {63, QString(), QString(), true}, {65, QString(), QString(), true}, {4, QStringLiteral("1")},
          {37, QString(), QStringLiteral("1")}, {38, QStringLiteral("0")}, {39, QStringLiteral("NY")},
          {40, QStringLiteral("8.250")}},
         QString(), true,
         QStringLiteral("PaymentMethodPaypal=Paypal|PaymentMethodPaypalEmail=me%40example.com|ShippingCostsSpecified=1|"
                        "AdditionalShippingAndHandling1=|ApplyShippingDiscount=1|TaxRegion=NY|TaxPercent=8.250|"
                        "TaxAppliesToShipping=true|PaymentInstructions=|ShipToType=0|attr2135_3803=-10|attr2135_3804=-10|"
                        "attr2135_3805=-10|attr_t2135_3806=|AutoPayRequest=true"),
         QString(), QString()},
        {"calculated shipping, multi-quantity, insurance required",
         {{4, QStringLiteral("2")}, {35, QStringLiteral("eBay Shipping Calculator"), QStringLiteral("&ShippingType=2&PackageDepth=4")},
          {37, QString(), QStringLiteral("2")}, {38, QStringLiteral("1.25")}, {49, QString(), QStringLiteral("usacanada")},
          {52, QStringLiteral("Full refund"), QStringLiteral("&attr2135_3803=1&attr2135_3804=7")}},
         QString(), false,
         QStringLiteral("AdditionalShippingAndHandling1=.00|ShippingType=2|PackageDepth=4|ApplyShippingDiscount=1|"
                        "ShippingInsuranceAvailability=REQUIRED|ShippingInsurancePerItem=1.25|TaxRegion=|TaxPercent=0.000|"
                        "PaymentInstructions=|ShipToType=1|GlobalShipToLocation=COUNTRY_CAN|attr2135_3803=1|"
                        "attr2135_3804=7|attr_t2135_3806=Full%20refund|AutoPayRequest=false"),
         QString(), QStringLiteral("1.25")},
        {"UK site: method 310 and the 2183 return fields",
         {{4, QStringLiteral("1")}, {35, QStringLiteral("3.00")}, {49, QString(), QStringLiteral("europe")},
          {34, QString()}},
         QStringLiteral("UK"), false,
         QStringLiteral("ShippingCostsSpecified=1|ShippingAndHandling1=3.00|ShippingMethod1=310|AdditionalShippingAndHandling1=|"
                        "ApplyShippingDiscount=1|ShippingInsuranceAvailability=|ShippingInsurancePerItem=.00|TaxRegion=|"
                        "TaxPercent=0.000|PaymentInstructions=|ShipToType=1|GlobalShipToLocation=CONTINENT_EUROPE|"
                        "attr2183_3803=-10|attr2183_3804=-10|attr2183_3805=-10|attr_t2183_3806=|AutoPayRequest=false"),
         QStringLiteral("3.00"), QStringLiteral(".00")},
        {"advanced shipping taken as it stands; PayPal address without @ sends nothing",
         {{56, QString(), QString(), true}, {57, QStringLiteral("nobody")}, {4, QStringLiteral("1")},
          {34, QString(), QStringLiteral("&ShippingService1=7&ShippingCost1=4.00")}, {35, QStringLiteral("9.00")},
          {37, QString(), QStringLiteral("3")}, {38, QStringLiteral("2")}},
         QString(), false,
         QStringLiteral("ShippingService1=7|ShippingCost1=4.00|AdditionalShippingAndHandling1=|ApplyShippingDiscount=1|"
                        "ShippingInsuranceAvailability=INCLUDED|ShippingInsurancePerItem=2.00|TaxRegion=|TaxPercent=0.000|"
                        "PaymentInstructions=|ShipToType=0|attr2135_3803=-10|attr2135_3804=-10|attr2135_3805=-10|"
                        "attr_t2135_3806=|AutoPayRequest=false"),
         QString(), QStringLiteral("2.00")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Grid grid;
        makeListing(grid, c.cells);
        Step6Values values;
        const QString body = postpart6body(grid, QStringLiteral("sid=[SESSIONID]"), QStringLiteral("S1"), c.site,
                                           c.taxonshipping, values);
        EXPECT_EQ(publish_test::fieldsOf(body).join(QLatin1Char('|')), c.expected);
        EXPECT_EQ(values.postshipping, c.shipping);
        EXPECT_EQ(values.postinsurance, c.insurance);
    }
}

// postpart6body writes to the grid it reads. For a quantity of 2 with row 36 blank it sends .00 as
// the additional charge and puts the same .00 into row 36, so the grid agrees with the request.
// For a single piece the field goes out blank and the cell must stay untouched, which the second
// grid checks.
TEST(SellFormBodies, AMultiPieceListingWithoutAnAdditionalChargeShowsTheZeroItSent)
{
    Grid grid;
    makeListing(grid, {{4, QStringLiteral("2")}, {35, QStringLiteral("4.00")}});
    Step6Values values;
    postpart6body(grid, QString(), QString(), QString(), false, values);
    EXPECT_EQ(grid.TextMatrix(36, kValueCol), QStringLiteral(".00"));
    Grid single;
    makeListing(single, {{4, QStringLiteral("1")}, {35, QStringLiteral("4.00")}});
    postpart6body(single, QString(), QString(), QString(), false, values);
    EXPECT_EQ(single.TextMatrix(36, kValueCol), QString());
}

// Everything up to the start marker is replaced by the opening tags passed in, and everything from
// the end marker on by closing tags. Without an end marker no closing tags are added, and without
// a start marker the page gets <HTML><BODY> in front instead of the caller's <DIV>.
TEST(SellFormBodies, ThePreviewIsCutBetweenItsMarkersWithScriptsAndFiltersRemoved)
{
    const QString note = QStringLiteral(
        "Click an 'Edit page' link to make changes. When you do, you'll be directed to a page where you can make your "
        "desired changes.");
    const struct {
        const char* name;
        QString page;
        // The two blanks before "tail" are right: one stood before the filtered onload=go() and
        // one behind the script, and removing text does not close the gap. A script that has no
        // end tag is kept, because cutting it would take the rest of the page along.
        QString expected;
    } cases[] = {
        {"note, scripts, both cuts, filter",
         QStringLiteral("<html>head ") + note
             + QStringLiteral("<script>a()</script>junk<!--start-->Lamp <b>x</b> onload=go()<script>a()</script> tail<!--end-->footer"),
         QStringLiteral("<DIV>Lamp <b>x</b>  tail<BR></BODY></HTML>")},
        {"a script without its end stays, with the rest",
         QStringLiteral("<!--start-->Lamp<script>never closed"),
         QStringLiteral("<DIV>Lamp<script>never closed")},
        {"no markers: the page behind the opening tags",
         QStringLiteral("Lamp"), QStringLiteral("<HTML><BODY>Lamp")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The third filter, Lamp, stands behind an empty one and has no effect: Lamp stays in all
        // the expected texts. The list is therefore used only up to its first empty entry.
        EXPECT_EQ(previewfromreply(c.page, QStringLiteral("<!--start-->"), QStringLiteral("<!--end-->"),
                                   QStringLiteral("<DIV>"), {QStringLiteral("onload=go()"), QString(), QStringLiteral("Lamp")}),
                  c.expected);
    }
}

TEST(SellFormBodies, TheSignInReturnAddressIsEncodedInItsFixedOrder)
{
    EXPECT_EQ(encodereturnaddress(QStringLiteral("a=b&c")), QStringLiteral("a%3Db%26c"));
    // &amp; has to end up as a single %26. If the bare & were replaced first, %26amp; would be
    // left in the address, so the order of the replacements matters.
    EXPECT_EQ(encodereturnaddress(QStringLiteral("http://x/y?s=1&amp;pass={_pass_}")),
              QStringLiteral("http%3A%2F%2Fx%2Fy%3Fs%3D1%26pass%3D%7B_pass_%7D%"));
}

} // namespace bm::sellformbodies_test

namespace bm::postingvalues_test {

using publish_test::Cell;

// The format comes from the code in row 23 and the quantity in row 4: a blank code with one piece
// is Regular, code 1 with more than one piece is Dutch, 7 is Store and 9 is Fixed Price. A
// quantity of 1.5 counts as more than one, so it must not be cut down to 1 before the comparison.
TEST(PostingValues, TheBatchReadsFormatPriceAndChargesFromThePosterGrid)
{
    const struct {
        const char* name;
        QString code, quantity;
        const char* format;
        const char* store;
        // Row 6 holds 9.99 and row 8 holds 14.00 in all the cases, so the price shows which row
        // was read: only the fixed price format takes row 8.
        const char* price;
    } cases[] = {
        {"no code, one piece", QString(), QStringLiteral("1"), "Regular", "", "9.99"},
        {"auction of two", QStringLiteral("1"), QStringLiteral("2"), "Dutch", "", "9.99"},
        {"auction of 1.5 pieces is more than one", QStringLiteral("1"), QStringLiteral("1.5"), "Dutch", "", "9.99"},
        {"store takes the starting bid", QStringLiteral("7"), QStringLiteral("5"), "Store", "1", "9.99"},
        {"fixed price takes buy it now", QStringLiteral("9"), QStringLiteral("1"), "Fixed Price", "1", "14.00"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        publish_test::makeListing(postgrid(), {{0, QStringLiteral("Lamp")}, {4, c.quantity}, {6, QStringLiteral("9.99")},
                                               {7, QStringLiteral("20.00")}, {8, QStringLiteral("14.00")},
                                               {23, QString(), c.code}, {35, QStringLiteral("5.00")},
                                               {38, QStringLiteral("1.00")}});
        // Takes no arguments and returns nothing to check: it reads postgrid() and overwrites the
        // shared values, which last from one case to the next. Each case therefore fills the grid
        // again before this call.
        getpostitemvalues();
        EXPECT_EQ(listingg().postformat, QLatin1String(c.format));
        EXPECT_EQ(postingg().poststore, QLatin1String(c.store));
        EXPECT_EQ(postingg().postprice, QLatin1String(c.price));
        EXPECT_EQ(postingg().posttitle, QStringLiteral("Lamp"));
        // The reserve is copied from row 7 whatever the format, so Dutch, Store and Fixed Price
        // show 20.00 here too. That differs from step 5, which leaves its reserve blank for those
        // formats.
        EXPECT_EQ(listingg().postreserve, QStringLiteral("20.00"));
        EXPECT_EQ(postingg().postshipping, QStringLiteral("5.00"));
        EXPECT_EQ(postingg().postinsurance, QStringLiteral("1.00"));
    }
}

} // namespace bm::postingvalues_test
