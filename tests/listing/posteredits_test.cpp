/*
 * Tests how typed text is brought into the form a poster row stores. cleantext and typednumbertext
 * are checked on plain strings, then aftereditrow on a grid whose cell already holds the typed
 * text. aftereditrow also takes the row's former value, so that it can put it back when the input
 * is refused, and it may change related cells such as the code in column 2. Its outcome carries a
 * title and a message when the seller must be told something, and its two reference arguments
 * carry the vendor and the stock text for the inventory link.
 */
#include "listingkit.h"

#include "listing/posteredits.h"

#include <functional>

namespace bm::posteredits_test {

using listing_test::fillListing;

TEST(PosterEdits, CleaningTrimsThenDropsLineBreakPairsAndMakesNoBreakSpacesBlanks)
{
    const struct {
        const char* name;
        QString text;
        QString cleaned;
    } cases[] = {
        {"blanks around", QStringLiteral("  Blue Vase  "), QStringLiteral("Blue Vase")},
        {"a CR LF pair", QStringLiteral("Blue\r\nVase"), QStringLiteral("BlueVase")},
        {"a lone line feed stays", QStringLiteral("Blue\nVase"), QStringLiteral("Blue\nVase")},
        {"a no-break space", QStringLiteral("Blue\u00a0Vase"), QStringLiteral("Blue Vase")},
        // The trimming comes first: a no-break space at the end becomes a blank that stays.
        {"nothing trimmed after", QStringLiteral(" Vase\u00a0"), QStringLiteral("Vase ")},
        {"a pair at the end", QStringLiteral("Vase\r\n"), QStringLiteral("Vase")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A copy is needed, as cleantext changes its argument besides returning the result, and
        // the table is const.
        QString text = c.text;
        EXPECT_EQ(cleantext(text), c.cleaned);
        EXPECT_EQ(text, c.cleaned) << "written back into its argument";
    }
}

TEST(PosterEdits, ThePicUrlChoiceCycles)
{
    EXPECT_EQ(nextpicurl(QString()), QStringLiteral("Riroved Ide"));
    EXPECT_EQ(nextpicurl(QStringLiteral("Riroved Ide")), QStringLiteral("Use Image1 Pix"));
    EXPECT_EQ(nextpicurl(QStringLiteral("Use Image1 Pix")), QStringLiteral("Riroved Ide"));
    // A typed address is neither of the two choices, yet it moves on to the second one and not to
    // the first as an empty row does.
    EXPECT_EQ(nextpicurl(QStringLiteral("http://pix.example.com/vase.jpg")), QStringLiteral("Use Image1 Pix"));
}

TEST(PosterEdits, ATypedNumberIsWrittenInItsRowsFormOrRefused)
{
    using F = TypedNumber;
    // An empty optional means refused, which differs from an accepted value that empties the row:
    // "0" as MoneyOrEmpty gives an empty string, while "$" in the same form is refused.
    const std::optional<QString> refused;
    const struct {
        // Commas must part groups of three digits, so "1,250.50" passes while "1,25" and "1,2345"
        // don't. Dollar signs are dropped before or after the number, even doubled, but only in
        // the money forms; Quantity, Percent and LotSize refuse them. Amounts below zero are
        // refused, yet "-0" passes as zero. Exponents such as "1e3" are refused too, although
        // common number parsers accept them.
        const char* typed;
        // Money is written with two decimals and Percent with three, both without a zero before
        // the point: 0.5 gives .50 and 0.0625 gives .063. Quantity is rounded to a whole number
        // with halves going up, so 2.5 gives 3, and 0 empties it. LotSize is not rounded and only
        // loses its trailing zeros; a lot below 2 empties the row, so 1.999 gives nothing while
        // 2.00 gives 2.
        F form;
        std::optional<QString> written;
    } cases[] = {
        {"$1,250.50", F::Money, QStringLiteral("1250.50")},
        {"$1,250.5", F::Money, QStringLiteral("1250.50")},
        {"1250.5", F::Money, QStringLiteral("1250.50")},
        {" 12 ", F::Money, QStringLiteral("12.00")},
        {"", F::Money, QStringLiteral(".00")},
        {"0.5", F::Money, QStringLiteral(".50")},
        {"0.005", F::Money, QStringLiteral(".01")},
        {"-3", F::Money, refused},
        {"-$3", F::Money, refused},
        {"$ 5", F::Money, QStringLiteral("5.00")},
        {"$$5", F::Money, QStringLiteral("5.00")},
        {"5$", F::Money, QStringLiteral("5.00")},
        {"$ 1,250.50 $", F::Money, QStringLiteral("1250.50")},
        {"$ -3", F::Money, refused},
        {"$ 2", F::MoneyOrEmpty, QStringLiteral("2.00")},
        // A currency sign with no number is no amount, not an empty one.
        {"$", F::Money, refused},
        {"$$", F::Money, refused},
        {"$ ", F::Money, refused},
        {" $ $ ", F::MoneyOrEmpty, refused},
        {"$ 5", F::Percent, refused},
        {"abc", F::Money, refused},
        {"12abc", F::Money, refused},
        {"1,25", F::Money, refused},
        {"12.5.0", F::Money, refused},
        {"+-3", F::Money, refused},
        {"1,2345", F::Money, refused},
        {"007.5", F::Money, QStringLiteral("7.50")},
        {"-0", F::Money, QStringLiteral(".00")},
        {"99999999999999999999", F::Money, refused},
        {"0", F::MoneyOrEmpty, QString()},
        {"2.5", F::MoneyOrEmpty, QStringLiteral("2.50")},
        {"2.6", F::Quantity, QStringLiteral("3")},
        {"2.5", F::Quantity, QStringLiteral("3")},
        {"0", F::Quantity, QString()},
        {"1,000", F::Quantity, QStringLiteral("1000")},
        {"$3", F::Quantity, refused},
        {"-1", F::Quantity, refused},
        {"7.25", F::Percent, QStringLiteral("7.250")},
        {"7.25%", F::Percent, QStringLiteral("7.250")},
        {"0.0625", F::Percent, QStringLiteral(".063")},
        {"0", F::Percent, QStringLiteral(".000")},
        {"12", F::Percent, QStringLiteral("12.000")},
        {"1", F::LotSize, QString()},
        {"5", F::LotSize, QStringLiteral("5")},
        {"2.5", F::LotSize, QStringLiteral("2.5")},
        {"2.00", F::LotSize, QStringLiteral("2")},
        {"1.999", F::LotSize, QString()},
        {"01.5", F::LotSize, QString()},
        {"002.50", F::LotSize, QStringLiteral("2.5")},
        {"$2", F::LotSize, refused},
        {"1e3", F::Money, refused},
        {"1,250,000.5", F::Money, QStringLiteral("1250000.50")},
        {"1,250.50", F::Quantity, QStringLiteral("1251")},
    };
    for (const auto& c : cases) {
        // The form is printed as its number, as the enum has no text of its own.
        SCOPED_TRACE(std::string(c.typed) + " as form " + std::to_string(static_cast<int>(c.form)));
        EXPECT_EQ(typednumbertext(QString::fromUtf8(c.typed), c.form), c.written);
    }
}

// The end of a typed edit, row by row: what the seller typed over what the row held, and what the
// listing holds afterwards.
TEST(PosterEdits, EachRowBringsWhatWasTypedIntoItsForm)
{
    struct Cell {
        int row;
        int col;
        QString text;
    };
    // Each case is a single edit on a fresh grid. The last two fields have defaults, so a case
    // without a message or prepared cells can simply end earlier.
    const struct {
        const char* name;
        int row;
        // What the row held before the edit. A refused amount puts it back, so "-3" typed over
        // "5.00" leaves "5.00". If the typed text equals it, as with the shipping calculator
        // entry, the row and its code in column 2 stay as they are and the text is not read as an
        // amount.
        QString before;
        QString typed;
        QString value;                // column 1 afterwards
        std::vector<Cell> also;       // other cells afterwards
        const char* title = "";       // the message's title, "" for none
        std::vector<Cell> setUp = {}; // cells before the edit
    } cases[] = {
        {"title", postrow::Title, "", " Blue\u00a0Vase\r\n ", "Blue Vase", {}},
        {"title with a tab pasted", postrow::Title, "", "Blue\tVase", "Blue Vase", {}},
        {"sub-title stays as typed", postrow::SubTitle, "", " sub ", " sub ", {}},
        {"starting bid with sign and separator", postrow::StartingBid, ".00", "$1,250.5", "1250.50", {}},
        {"starting bid emptied", postrow::StartingBid, "5.00", "", ".00", {}},
        {"starting bid negative", postrow::StartingBid, "5.00", "-3", "5.00", {}, "Invalid Amount"},
        {"starting bid not an amount", postrow::StartingBid, "5.00", "five", "5.00", {}, "Invalid Amount"},
        {"starting bid of a dollar sign only", postrow::StartingBid, "5.00", "$", "5.00", {}, "Invalid Amount"},
        {"first-item charge of two dollar signs only", postrow::ShippingFirst, "4.00", "$$", "4.00", {}, "Invalid Amount"},
        {"reserve", postrow::ReservePrice, "", "20", "20.00", {}},
        {"buy it now", postrow::BuyItNow, "", "$25", "25.00", {}},
        {"reserve with a blank after its dollar sign", postrow::ReservePrice, "", "$ 5", "5.00", {}},
        {"first-item charge with two dollar signs", postrow::ShippingFirst, "", "$$5", "5.00", {}},
        {"a fixed first-item charge replaces the advanced shipping", postrow::ShippingFirst, "", "4", "4.00",
         {{postrow::AdvancedShipping, 2, ""}}, "", {{postrow::AdvancedShipping, 2, "&adv=1"}}},
        {"a zero charge leaves the advanced shipping", postrow::ShippingAdditional, "", "0", ".00",
         {{postrow::AdvancedShipping, 2, "&adv=1"}}, "", {{postrow::AdvancedShipping, 2, "&adv=1"}}},
        {"a refused charge leaves the advanced shipping", postrow::ShippingFirst, "", "-4", "",
         {{postrow::AdvancedShipping, 2, "&adv=1"}}, "Invalid Amount", {{postrow::AdvancedShipping, 2, "&adv=1"}}},
        {"shipping calculator opened and closed", postrow::ShippingFirst, "eBay Shipping Calculator",
         "eBay Shipping Calculator", "eBay Shipping Calculator", {{postrow::ShippingFirst, 2, "&calc=1"}}, "",
         {{postrow::ShippingFirst, 2, "&calc=1"}}},
        {"quantity rounded", postrow::Quantity, "1", "2.6", "3", {}},
        {"quantity of 0 empties", postrow::Quantity, "1", "0", "", {}},
        {"quantity not a number", postrow::Quantity, "1", "many", "1", {}, "Invalid Number"},
        {"lot size of 1 empties", postrow::LotSize, "", "1", "", {}},
        {"lot size of 5", postrow::LotSize, "", "5", "5", {}},
        {"insurance of 0 empties", postrow::InsurancePerItem, "1.00", "0", "", {}},
        {"insurance", postrow::InsurancePerItem, "", "2.5", "2.50", {}},
        {"sales tax percent", 40, "", "7.25", "7.250", {}},
        {"unit cost with a dollar sign", postrow::UnitCost, "", "$5", "5.00", {}},
        {"unit cost of a dollar sign and a blank", postrow::UnitCost, "7.00", "$ ", "7.00", {}, "Invalid Amount"},
        {"stock", postrow::QtyIn, "", "12.4", "12", {}},
        {"host address gets its slash", postrow::ImageHostUrl, "", "www.example.com/pix", "www.example.com/pix/", {}},
        {"host address with http", postrow::ImageHostUrl, "", "http://example.com/pix/", "http://example.com/pix/", {}},
        {"host address with https", postrow::ImageHostUrl, "", "https://example.com/pix/", "https://example.com/pix/", {}},
        {"host address without its scheme", postrow::ImageHostUrl, "", "www.example.com/pix/", "www.example.com/pix/",
         {}, "Invalid Host URL"},
        {"host address in capitals lacks it", postrow::ImageHostUrl, "", "HTTP://EXAMPLE.COM/", "HTTP://EXAMPLE.COM/",
         {}, "Invalid Host URL"},
        {"host address emptied stays empty", postrow::ImageHostUrl, "http://example.com/", " ", "", {}},
        {"category number typed", postrow::Category, "", " 4700 ", "4700", {{postrow::Category, 2, "4700"}}},
        {"second category number typed", postrow::Category2, "", "260", "260", {{postrow::Category2, 2, "260"}}},
        {"picture name typed drops the file to upload", postrow::Image1, "vase.jpg", " pot.jpg\r\n", "pot.jpg",
         {{postrow::Image1, 2, ""}}, "", {{postrow::Image1, 2, "/home/me/vase.jpg"}}},
        {"picture name kept keeps the file to upload", postrow::Image1, "vase.jpg", "vase.jpg ", "vase.jpg",
         {{postrow::Image1, 2, "/home/me/vase.jpg"}}, "", {{postrow::Image1, 2, "/home/me/vase.jpg"}}},
        {"gallery typed discards the set-aside gallery picture", postrow::Gallery, "", "pot.jpg", "pot.jpg",
         {{postrow::Gallery, 2, ""}, {postrow::TemplateFile, 2, ""}}, "",
         {{postrow::Gallery, 2, "/home/me/old.jpg"}, {postrow::TemplateFile, 2, "aside.jpg"}}},
        {"pic url typed", postrow::PicUrl, "", " http://example.com/a.jpg ", "http://example.com/a.jpg", {}},
        {"payment instructions stay as typed", 66, "", "  Pay soon  ", "  Pay soon  ", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Grid grid;
        // Comes first, so that the prepared cells and the typed text are laid over the basic
        // listing and not overwritten by it.
        fillListing(grid, {});
        for (const Cell& cell : c.setUp)
            grid.setTextMatrix(cell.row, cell.col, cell.text);
        // aftereditrow reads the typed text from the cell, as after a real edit. By then the old
        // value is gone from the grid, which is why it is passed in separately.
        grid.setTextMatrix(c.row, kValueCol, c.typed);
        QString vendor;
        QString stock;
        const AfterEditOutcome outcome = aftereditrow(grid, c.row, c.before, vendor, stock);
        EXPECT_EQ(grid.TextMatrix(c.row, kValueCol), c.value);
        // The side effects depend on the cleaned result. A first-item charge of 4 clears the
        // advanced shipping code, but a charge of 0 or a refused one leaves it. A new picture name
        // drops the path of the file to upload, while "vase.jpg " cleans to the name already there
        // and keeps it. A typed category number is copied into column 2 as its code.
        for (const Cell& cell : c.also)
            EXPECT_EQ(grid.TextMatrix(cell.row, cell.col), cell.text) << "row " << cell.row;
        EXPECT_EQ(outcome.title, QString::fromUtf8(c.title));
        // Title and message go together: either both are empty or both are filled.
        EXPECT_EQ(outcome.message.isEmpty(), QString::fromUtf8(c.title).isEmpty());
    }
}

TEST(PosterEdits, TheVendorAndCatalogueRowsCarryTheInventoryLink)
{
    Grid grid;
    fillListing(grid, {{postrow::Vendor, 1, "ACME"}, {postrow::Catalogue, 1, "A-12"}});
    // Both start with other text, so that the overwriting can be seen.
    QString vendor = QStringLiteral("old");
    QString stock = QStringLiteral("old");
    aftereditrow(grid, postrow::Vendor, QString(), vendor, stock);
    // Both calls get the same two strings, and each may write only its own. If the catalogue edit
    // also touched the vendor, "ACME" would be lost here.
    aftereditrow(grid, postrow::Catalogue, QString(), vendor, stock);
    EXPECT_EQ(vendor, QStringLiteral("ACME"));
    EXPECT_EQ(stock, QStringLiteral("A-12"));
    EXPECT_EQ(grid.TextMatrix(postrow::Vendor, 1), QStringLiteral("ACME"));
}

TEST(PosterEdits, AnAmountThatIsNoneSaysWhatWasTypedAndThatTheRowKeepsItsValue)
{
    Grid grid;
    // The cell holds the refused text, and the former value 9.00 is known only from the argument
    // below.
    fillListing(grid, {{postrow::StartingBid, 1, "-3"}});
    QString vendor;
    QString stock;
    const AfterEditOutcome outcome = aftereditrow(grid, postrow::StartingBid, QStringLiteral("9.00"), vendor, stock);
    // The message quotes what was typed, so that text has to be taken before the row gets its old
    // value back.
    EXPECT_TRUE(outcome.message.startsWith(QStringLiteral("\"-3\" is not an amount.")));
    // The row is named by its label, which tells the seller which amount was left unchanged.
    EXPECT_TRUE(outcome.message.contains(QStringLiteral("Starting Bid keeps its value")));
}

} // namespace bm::posteredits_test
