#include "listing/posterwindow.h"
#include "postingkit.h"

#include "core/hooks.h"
#include "core/settings.h"
#include "inventory/inventorygrid.h"
#include "inventory/inventoryhooks.h"
#include "inventory/inventoryposter.h"
#include "inventory/ui/editinventoryitem.h"
#include "listing/ui/postertoolbar.h"
#include "listing/postfile.h"
#include "publish/ui/listingpreviewform.h"

#include <QStatusBar>

namespace bm::nextiteminput_test {

using test::ScriptedDialogHost;

// The seller steps through the inventory from the poster: the menu of its "Post Preview" button,
// "Preview Next Item Locally", clicked with the mouse.
class NextItemInput : public listing_test::PosterWindowTest
{
protected:
    void SetUp() override
    {
        publish_test::resetPublishForTests();
        resetInventory();
        settings().promotead = false;
        // The assembled program's inventory and preview: the menu entry is live and the poster's
        // "Inventory" button updates the item it shows. Filled before the poster loads, as the
        // program does, since its toolbar is built from the hooks filled then.
        fillinventoryhooks();
        registerpostercommands();
        listing_test::ListingTest::SetUp();
        setupinventorygrid(inventorygrid());
        for (const char* title : {"Alpha Lantern", "Beta Lantern", "Gamma Lantern"})
            addItem(QString::fromLatin1(title));
        PosterWindowTest::SetUp();
        // The first item open in the poster, as a double-click on its title leaves it: the poster's
        // posting buttons, and the menu with them, wait for a listing.
        inventorygrid().setRow(1);
        editinventoryitem(1);
    }
    void TearDown() override
    {
        delete listingpreviewformloaded();
        PosterWindowTest::TearDown();
        resetInventory();
        resetHooks();
        publish_test::resetPublishForTests();
    }
    static void addItem(const QString& title)
    {
        Grid& inventory = inventorygrid();
        const int row = inventory.Rows();
        inventory.setRows(row + 1);
        setinvcell(inventory, row, invcol::Item, title);
        setinvcell(inventory, row, invcol::Type, QStringLiteral("Regular"));
        setinvcell(inventory, row, invcol::QtyIn, QStringLiteral("1"));
        Grid listing;
        publish_test::makeListing(listing, {{0, title},
                                            {1, title + QStringLiteral(" with its hook.")},
                                            {23, QStringLiteral("Regular Auction"), QStringLiteral("1")}});
        savepostfile(listing, inventorylistingpath(title, QStringLiteral("Regular")));
    }
    QString shownTitle() { return cell(0); }
};

// Each click on the entry moves the inventory's cursor a row down, loads that item into the poster
// as the item its "Update Inventory" button saves, and shows its preview; at the last row the seller
// is told and neither the poster nor the cursor moves.
TEST_F(NextItemInput, TheMenuEntryWalksTheInventoryAndStopsAtItsEnd)
{
    ASSERT_EQ(shownTitle(), QStringLiteral("Alpha Lantern"));
    ASSERT_TRUE(button("PostAuction").isEnabled());
    ASSERT_TRUE(action("previewnext").isEnabled());

    for (const auto& [row, title] : {std::pair{2, "Beta Lantern"}, std::pair{3, "Gamma Lantern"}}) {
        chooseFromMenu("PostAuction", "previewnext");
        EXPECT_EQ(inventorygrid().Row(), row);
        EXPECT_EQ(listingg().editinventoryrow, row);
        EXPECT_EQ(shownTitle(), QString::fromLatin1(title));
        EXPECT_EQ(cell(1), QString::fromLatin1(title) + QStringLiteral(" with its hook."));
        EXPECT_EQ(button("Inventory").text(), QStringLiteral("Update Inventory"));
        listingpreviewform* preview = listingpreviewformloaded();
        ASSERT_NE(preview, nullptr);
        EXPECT_TRUE(preview->isVisible());
        EXPECT_TRUE(test::control<QStatusBar>(*preview, "StatusBar1").currentMessage().startsWith(
            QStringLiteral("Local Preview")));
    }

    // The message is answered by the dialog host as the menu's entry runs: a real message box
    // there would wait inside the menu's own click for a seller who never comes.
    ScriptedDialogHost host;
    host.expectMessage("End of List", "Last Item in Inventory", MsgResult::Ok);
    chooseFromMenu("PostAuction", "previewnext");
    EXPECT_EQ(host.log().size(), 1u);
    EXPECT_EQ(inventorygrid().Row(), 3);
    EXPECT_EQ(listingg().editinventoryrow, 3);
    EXPECT_EQ(shownTitle(), QStringLiteral("Gamma Lantern"));
}

} // namespace bm::nextiteminput_test
