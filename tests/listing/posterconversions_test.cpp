/*
 * Tests turning a listing of one type into another, and the poster commands around it:
 * duplicating, choosing a type and scheduling. The plain tests call convertlisting on a local Grid
 * with the target type, the choice of using the Buy It Now price, and the labels of rows the
 * seller hides. The window tests go through the buttons and menus and check the grid, listingg()
 * and the button or status texts together, because these have to agree.
 * listingg().editinventoryrow ties the listing to its inventory item; 0 means there is none, and
 * the Inventory button then adds instead of updating.
 */
#include "posterwindow.h"

#include "core/hooks.h"
#include "core/settings.h"
#include "listing/listingglobals.h"
#include "listing/listingtypes.h"
#include "listing/postercommands.h"
#include "listing/posterconversions.h"
#include "listing/postermodel.h"

#include <QLabel>

namespace bm::posterconversions_test {

using listing_test::chooseType;
using listing_test::fillListing;
using listing_test::PosterWindowTest;
using listing_test::writeBytes;
using test::ScriptedDialogHost;

namespace {

// A listing of a type with its prices, its rows as that type shows them.
void typedListing(Grid& grid, const char* code, const char* start, const char* buyItNow)
{
    // The code must be one of the known ones, as the optional is dereferenced unchecked.
    const ListingType type = *listingtypeofcode(QString::fromLatin1(code));
    // Row 31 plays no part in a conversion; it is filled so that the tests can see it left alone.
    fillListing(grid, {{0, 1, "Blue Vase"},
                       {postrow::AuctionType, 1, type.caption},
                       {postrow::AuctionType, 2, type.code},
                       {postrow::StartingBid, 1, start},
                       {postrow::ReservePrice, 1, "30.00"},
                       {postrow::BuyItNow, 1, buyItNow},
                       {31, 1, "kept"}});
    // All three price rows are shown here whatever the type, so a price row found hidden after a
    // conversion was hidden by that conversion.
    for (const int row : {postrow::StartingBid, postrow::ReservePrice, postrow::BuyItNow})
        showposterrow(grid, row, {});
}

} // namespace

TEST(PosterConversions, EachConversionMovesThePricesItsTypeNeedsAndShowsItsPriceRows)
{
    const struct {
        const char* name;
        const char* from;
        const char* start;
        const char* buyItNow;
        const char* to;
        // Decides the start price on the way to Store. With 10.00 and a Buy It Now price of 25.00,
        // true gives 25.00 and false keeps 10.00. Without a Buy It Now price there is nothing to
        // take over, so 10.00 stays even with true.
        bool usebin;
        // Fixed Price has no start price, so the row is emptied. An empty start price kept on the
        // way to Store is written as .00.
        const char* newStart;
        // Fixed Price keeps an existing Buy It Now price and otherwise takes the start price, so a
        // store item at 12.00 becomes a fixed price of 12.00. Store empties this row, while
        // Regular sets it to .00.
        const char* newBuyItNow;
        // The duration follows the target and not the old listing: 30 days for Store, 7 for the
        // other two. The text and the number of days sit in two columns and must change together.
        const char* duration;
        const char* days;
        // Store shows only the start price, Fixed Price only the Buy It Now price, and Regular all
        // three rows.
        bool startShown;
        bool reserveShown;
        bool buyItNowShown;
    } cases[] = {
        {"regular to store at the Buy It Now price", "0", "10.00", "25.00", "Store", true, "25.00", "", "30 Days", "30",
         true, false, false},
        {"regular to store keeping the start price", "0", "10.00", "25.00", "Store", false, "10.00", "", "30 Days",
         "30", true, false, false},
        {"regular to store without a Buy It Now price", "0", "10.00", "", "Store", true, "10.00", "", "30 Days", "30",
         true, false, false},
        {"store to fixed price", "7", "12.00", "", "Fixed Price", true, "", "12.00", "7 Days", "7", false, false, true},
        {"regular to fixed price keeps its Buy It Now price", "0", "10.00", "25.00", "Fixed Price", true, "", "25.00",
         "7 Days", "7", false, false, true},
        {"fixed price to regular starts at the Buy It Now price", "9", "", "15.00", "Regular", true, "15.00", ".00",
         "7 Days", "7", true, true, true},
        {"store to regular", "7", "12.00", "", "Regular", true, "12.00", ".00", "7 Days", "7", true, true, true},
        {"fixed price to store", "9", "", "15.00", "Store", true, "15.00", "", "30 Days", "30", true, false, false},
        {"fixed price to store keeping the empty start price", "9", "", "15.00", "Store", false, ".00", "", "30 Days",
         "30", true, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Grid grid;
        typedListing(grid, c.from, c.start, c.buyItNow);
        const ListingType target = *listingtypeoftext(QString::fromLatin1(c.to));
        // The empty list means that the seller hides nothing, so the visibility checked below
        // comes from the type alone.
        convertlisting(grid, target, c.usebin, {});
        EXPECT_EQ(grid.TextMatrix(postrow::StartingBid, 1), QString::fromLatin1(c.newStart));
        EXPECT_EQ(grid.TextMatrix(postrow::BuyItNow, 1), QString::fromLatin1(c.newBuyItNow));
        // The reserve is only hidden for types that don't use it. Its amount survives, so it is
        // there again if the listing later becomes Regular.
        EXPECT_EQ(grid.TextMatrix(postrow::ReservePrice, 1), QStringLiteral("30.00")) << "the reserve keeps its value";
        EXPECT_EQ(grid.TextMatrix(postrow::Duration, 1), QString::fromLatin1(c.duration));
        EXPECT_EQ(grid.TextMatrix(postrow::Duration, 2), QString::fromLatin1(c.days));
        EXPECT_EQ(grid.TextMatrix(postrow::AuctionType, 2), target.code);
        EXPECT_EQ(grid.TextMatrix(postrow::AuctionType, 1), target.caption) << "the type shown follows its code";
        EXPECT_EQ(!posterrowhidden(grid, postrow::StartingBid), c.startShown);
        EXPECT_EQ(!posterrowhidden(grid, postrow::ReservePrice), c.reserveShown);
        EXPECT_EQ(!posterrowhidden(grid, postrow::BuyItNow), c.buyItNowShown);
        EXPECT_EQ(grid.TextMatrix(31, 1), QStringLiteral("kept")) << "other rows keep their content";
        EXPECT_EQ(grid.TextMatrix(0, 1), QStringLiteral("Blue Vase"));
    }
}

TEST(PosterConversions, APriceRowTheSellerHidesStaysHiddenWhenItsTypeShowsIt)
{
    Grid grid;
    typedListing(grid, "7", "12.00", "");
    // typedListing has just shown the row, so it must be hidden again before the conversion can be
    // seen to leave it so.
    hideposterrow(grid, postrow::ReservePrice);
    // Hidden rows are passed by label, here in lower case. The Buy It Now row is not in the list,
    // so Regular shows it.
    convertlisting(grid, *listingtypeoftext(QStringLiteral("Regular")), true, {QStringLiteral("reserve price")});
    EXPECT_TRUE(posterrowhidden(grid, postrow::ReservePrice));
    EXPECT_FALSE(posterrowhidden(grid, postrow::BuyItNow));
}

// The conversions as the seller reaches them: the "Duplicate" button's menu.
TEST_F(PosterWindowTest, AConversionFromTheDuplicateMenuAsksFirstAndTheTypeAndStatusFollow)
{
    // Makes the menu conversion to Store start at the Buy It Now price, so 25.00 and not 10.00 is
    // expected below.
    settings().convertusebin = 1;
    ScriptedDialogHost host;
    host.expectDialog(QStringLiteral("auctiontypeselectorform"), chooseType("Option1"));
    press("CreateAuction");
    typeInto(postrow::StartingBid, QStringLiteral("10"), QStringLiteral("10.00"));
    typeInto(postrow::BuyItNow, QStringLiteral("25"), QStringLiteral("25.00"));
    // Set so that its clearing can be seen; a session left in place would tie the converted
    // listing to the one that was pre-posted before.
    listingg().prepostsessionid = QStringLiteral("PRE-1");

    host.expectMessage("Confirm Convert to Store", "Convert this item to a Store Item?", MsgResult::No);
    chooseFromMenu("Dupe", "Convertstore");
    EXPECT_EQ(host.pending(), 0);
    EXPECT_EQ(cell(postrow::AuctionType, 2), QStringLiteral("0")) << "No changes nothing";
    EXPECT_EQ(cell(postrow::StartingBid), QStringLiteral("10.00"));

    host.expectMessage("Confirm Convert to Store", "Convert this item to a Store Item?", MsgResult::Yes);
    chooseFromMenu("Dupe", "Convertstore");
    EXPECT_EQ(host.pending(), 0);
    EXPECT_EQ(listingg().auctiontype, QStringLiteral("Store"));
    EXPECT_EQ(cell(postrow::StartingBid), QStringLiteral("25.00"));
    EXPECT_EQ(cell(postrow::AuctionType), QStringLiteral("Store Item"));
    EXPECT_TRUE(grid().isRowHidden(postrow::BuyItNow));
    EXPECT_TRUE(grid().isRowHidden(postrow::ReservePrice));
    EXPECT_EQ(test::control<QLabel>(*window, "Panel2").text(), QStringLiteral("Converted to Store Item"));
    EXPECT_EQ(listingg().prepostsessionid, QString()) << "what was pre-posted is another listing now";

    // The type is compared before anything is asked, so this brings only the notice and no
    // confirmation.
    host.expectMessage("Oooops", "This is already a Store Item", MsgResult::Ok);
    chooseFromMenu("Dupe", "Convertstore");
    EXPECT_EQ(host.pending(), 0);

    // The conversions build on each other, so one price travels through all of them: 25.00 became
    // the store start price, moves to Buy It Now for Fixed Price, and returns as the regular start
    // price with Buy It Now at .00.
    host.expectMessage("Confirm Convert to Fixed Price", "Convert this item to a Fixed Price Item?", MsgResult::Yes);
    chooseFromMenu("Dupe", "Convertfixed");
    EXPECT_EQ(listingg().auctiontype, QStringLiteral("Fixed Price"));
    EXPECT_EQ(cell(postrow::BuyItNow), QStringLiteral("25.00"));
    EXPECT_TRUE(grid().isRowHidden(postrow::StartingBid));
    EXPECT_FALSE(grid().isRowHidden(postrow::BuyItNow));

    host.expectMessage("Confirm Convert to Regular Auction", "Convert this item to a Regular Auction Item?",
                       MsgResult::Yes);
    chooseFromMenu("Dupe", "Convertreg");
    EXPECT_EQ(host.pending(), 0);
    EXPECT_EQ(listingg().auctiontype, QStringLiteral("Regular"));
    EXPECT_EQ(cell(postrow::StartingBid), QStringLiteral("25.00"));
    EXPECT_EQ(cell(postrow::BuyItNow), QStringLiteral(".00"));
    EXPECT_EQ(cell(postrow::AuctionType), QStringLiteral("Auction Item"));
    EXPECT_EQ(test::control<QLabel>(*window, "Panel2").text(), QStringLiteral("Converted to Regular Auction"));
}

TEST_F(PosterWindowTest, DuplicateUntiesTheListingFromItsInventoryItemAndPutsTheCursorOnTheTitle)
{
    int added = 0;
    // Takes the place of the real inventory: it counts the calls, sets a nonzero row as the tie to
    // an item, and reports success with an empty optional.
    hooks().inventory.addtoinventory.fill([&] {
        ++added;
        listingg().editinventoryrow = 4;
        return std::optional<Failure>();
    });
    ScriptedDialogHost host;
    host.expectDialog(QStringLiteral("auctiontypeselectorform"), chooseType("Option1"));
    press("CreateAuction");
    typeInto(0, QStringLiteral("Blue Vase"));

    // The listing has no inventory row yet. Duplicating it would turn the poster into a copy whose
    // original was never kept, so the command refuses.
    host.expectMessage("Operation Aborted", "You forgot to save current Auction!", MsgResult::Ok);
    press("Dupe");
    EXPECT_EQ(host.pending(), 0) << "a listing never added cannot be duplicated";

    press("Inventory");
    EXPECT_EQ(action("Inventory").text(), QStringLiteral("Update Inventory"));
    listingg().prepostsessionid = QStringLiteral("PRE-2");
    // Moves the cursor off the title, so that its return to row 0 can be seen.
    grid().setCurrentIndex(postgrid().index(45, 1));
    press("Dupe");
    // The content stays, but row and session are cleared, so the next press of Inventory adds a
    // new item instead of updating the original.
    EXPECT_EQ(listingg().editinventoryrow, 0);
    EXPECT_EQ(listingg().prepostsessionid, QString());
    EXPECT_EQ(action("Inventory").text(), QStringLiteral("  Add to Inventory"));
    EXPECT_EQ(action("Inventory").toolTip(), QStringLiteral("Add Current Item Inventory"));
    EXPECT_EQ(grid().currentIndex().row(), 0);
    EXPECT_EQ(window->focusWidget(), &grid());
    EXPECT_EQ(cell(0), QStringLiteral("Blue Vase")) << "the copy keeps the content";

    // The first duplicate set the row back to 0, so the same refusal applies again. The count of 1
    // below shows that Duplicate never adds by itself.
    host.expectMessage("Operation Aborted", "You forgot to save current Auction!", MsgResult::Ok);
    press("Dupe");
    EXPECT_EQ(host.pending(), 0) << "a second duplicate before adding the first";
    EXPECT_EQ(added, 1);
}

TEST_F(PosterWindowTest, CancellingTheTypeSelectorKeepsTheListingTiedToItsInventoryItem)
{
    hooks().inventory.addtoinventory.fill([] {
        listingg().editinventoryrow = 7;
        return std::optional<Failure>();
    });
    ScriptedDialogHost host;
    host.expectDialog(QStringLiteral("auctiontypeselectorform"), chooseType("Option2"));
    press("CreateAuction");
    press("Inventory");
    ASSERT_EQ(action("Inventory").text(), QStringLiteral("Update Inventory"));
    // The second opening is cancelled. The selector is shown first because a simulated mouse click
    // needs a visible button.
    host.expectDialog(QStringLiteral("auctiontypeselectorform"), [](QDialog& selector) {
        selector.show();
        QTest::mouseClick(&test::control<QPushButton>(selector, "Command2"), Qt::LeftButton);
        return selector.result();
    });
    press("CreateAuction");
    EXPECT_EQ(host.pending(), 0);
    // The tie to item 7 may be dropped only once a new type has been chosen; dropping it when the
    // selector opens would turn a later update into a second item.
    EXPECT_EQ(listingg().editinventoryrow, 7);
    EXPECT_EQ(action("Inventory").text(), QStringLiteral("Update Inventory"));
    EXPECT_EQ(action("Inventory").toolTip(), QStringLiteral("Save Changes to Inventory Database"));
    EXPECT_EQ(listingg().auctiontype, QStringLiteral("Store"));
}

TEST_F(PosterWindowTest, ScheduledPostOpensTheSchedulingDialog)
{
    ScriptedDialogHost host;
    host.expectDialog(QStringLiteral("auctiontypeselectorform"), chooseType("Option1"));
    press("CreateAuction");
    // Asserted, because pressing a disabled action does nothing and the scripted dialog would
    // never come.
    ASSERT_TRUE(action("ScheduledPost").isEnabled());
    host.expectDialog(QStringLiteral("scheduleform"), [](QDialog& d) {
        EXPECT_EQ(d.windowTitle(), QStringLiteral("Scheduled Post"));
        d.reject();
        return d.result();
    });
    press("ScheduledPost");
    EXPECT_EQ(host.pending(), 0);
    EXPECT_TRUE(listingg().schedstartday.isEmpty()) << "cancelled, nothing is scheduled";
}

} // namespace bm::posterconversions_test
