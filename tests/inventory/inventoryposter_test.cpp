/*
 * Exercises the way between the poster, where one listing is edited in postgrid(), and the
 * inventory, where each item is a row of inventorygrid() with a listing file of its own.
 * addtoinventory carries the poster's cells into a record and writes both files;
 * loadinventorylisting and editinventoryitem bring an item back. The two sides are tied by
 * listingg().editinventoryrow: 0 makes the next click add a record, and a row number makes it
 * update one. Since these are shared globals, a test has to set the row to 0 itself when it wants
 * a second item.
 */
#include "inventorykit.h"

#include "core/hooks.h"
#include "inventory/inventoryposter.h"
#include "inventory/ui/editinventoryitem.h"
#include "listing/listingglobals.h"
#include "listing/postercommands.h"
#include "listing/postermodel.h"
#include "listing/ui/postform.h"

#include <QDialog>
#include <QFileInfo>

#include <functional>

namespace bm::inventoryposter_test {

using namespace inventory_test;
using test::ScriptedDialogHost;

namespace {

using Cells = std::vector<std::tuple<int, int, QString>>;

// The helpers work on the shared grids and folder. pose fills the poster, while column and
// listingFiles give the inventory and its files as plain lists that a test can compare in one
// step.
class InventoryPosterTest : public InventoryTest
{
protected:
    // A regular listing that passes the listing check, in the poster's table; `changes` over it.
    static void pose(const Cells& changes = {})
    {
        Grid& grid = postgrid();
        initpostgrid(grid);
        // The cells the tests vary are row 0 for the title, row 4 for the quantity, rows 6 and 8
        // for the prices, and row 23 for the auction type, with its code in column 2.
        const Cells whole{{0, 1, "Blue Vase"}, {1, 1, "A vase."}, {2, 1, "7 Days"}, {2, 2, "7"}, {4, 1, "1"},
                          {6, 1, "10.00"},     {8, 1, "25.00"},  {10, 1, "Glass"}, {10, 2, "12345"},
                          {23, 1, "Regular Auction"}, {23, 2, "0"}};
        for (const auto& [row, col, text] : whole)
            grid.setTextMatrix(row, col, text);
        // Changes are written last so that they win. {23, 2, "7"} changes only the code; the text
        // beside it in column 1 stays "Regular Auction".
        for (const auto& [row, col, text] : changes)
            grid.setTextMatrix(row, col, text);
        // Worked out after the changes, so that the type agrees with the final code: "7" gives
        // Store, "9" Fixed Price, anything else Regular. Dutch is not set here, as it follows from
        // the quantity when the item is added.
        listingg().auctiontype = grid.TextMatrix(23, 2) == QLatin1String("7")   ? QStringLiteral("Store")
                                 : grid.TextMatrix(23, 2) == QLatin1String("9") ? QStringLiteral("Fixed Price")
                                                                                : QStringLiteral("Regular");
    }
    static Grid& inv() { return inventorygrid(); }
    static QStringList column(QStringView key)
    {
        // Row 0 is the header, so the list starts with row 1 and an empty inventory gives an empty
        // list.
        QStringList texts;
        for (int r = 1; r < inv().Rows(); ++r)
            texts << invcell(inv(), r, key);
        return texts;
    }
    static QStringList listingFiles()
    {
        // Sorted by name, so that a comparison does not hang on the order in which the files were
        // written.
        return QDir(g().apppath + QStringLiteral("/Post/Data")).entryList(QDir::Files, QDir::Name);
    }
};

TEST_F(InventoryPosterTest, AddingWritesTheRecordAndItsListingFileAndASecondClickUpdatesIt)
{
    // The blanks around title and vendor must be gone in the record, and the empty row 80 must
    // come out as a quantity of 1.
    pose({{0, 1, "  Blue Vase  "}, {75, 1, " Acme "}, {76, 1, "AC-1"}, {77, 1, "Glass"}, {80, 1, ""}, {81, 1, "3.00"}});
    listingg().prepostsessionid = QStringLiteral("555");
    // The result is an optional Failure, so false means that the item was added.
    EXPECT_FALSE(addtoinventory());
    ASSERT_EQ(inv().Rows(), 2);
    EXPECT_EQ(invcell(inv(), 1, invcol::Item), QStringLiteral("Blue Vase"));
    EXPECT_EQ(invcell(inv(), 1, invcol::Vendor), QStringLiteral("Acme"));
    EXPECT_EQ(invcell(inv(), 1, invcol::Type), QStringLiteral("Regular"));
    EXPECT_EQ(invcell(inv(), 1, invcol::QtyIn), QStringLiteral("1")) << "an empty Qty In becomes 1";
    // The 1 is written back into the poster as well, so that poster and record agree.
    EXPECT_EQ(postgrid().TextMatrix(80, 1), QStringLiteral("1"));
    EXPECT_EQ(invcell(inv(), 1, invcol::StartPrice), QStringLiteral("10.00"));
    EXPECT_EQ(invcell(inv(), 1, invcol::PostNumber), QStringLiteral("555"));
    // Adding ties the poster to the new row. This is what makes the second click below an update.
    EXPECT_EQ(listingg().editinventoryrow, 1);
    EXPECT_EQ(postermodel().statusText(), QStringLiteral("New Inventory Item Added"));
    // The name is the title with its blank turned into an underscore, then two underscores and the
    // type code.
    EXPECT_EQ(listingFiles(), QStringList{"Blue_Vase__0.dat"});
    Grid saved;
    saved.LoadGrid(inventorydatafile());
    EXPECT_EQ(saved.Rows(), 2);

    // Three for sale makes it Dutch, in the same file; the record is updated, not added.
    postgrid().setTextMatrix(4, 1, QStringLiteral("3"));
    EXPECT_FALSE(addtoinventory());
    // The list has a single entry, which shows at once that the type changed and that no second
    // record was added.
    EXPECT_EQ(column(invcol::Type), QStringList{"Dutch"});
    EXPECT_EQ(postermodel().statusText(), QStringLiteral("Inventory Updated"));
    EXPECT_EQ(listingFiles(), QStringList{"Blue_Vase__0.dat"});
}

TEST_F(InventoryPosterTest, AListingThatWouldTakeAnotherItemsFileIsRefused)
{
    // These records go straight into the grid without listing files, so a file found later was
    // written by addtoinventory.
    addItem(inv(), {{invcol::Item, "Blue Vase"}, {invcol::Type, "Regular"}});
    addItem(inv(), {{invcol::Item, "A/B Lamp"}, {invcol::Type, "Store"}});
    // Items clash when their listing files would have the same name, so letter case, Dutch against
    // Regular, and ":" against "/" make no difference, while another type code does. The accepted
    // case comes last because it adds a record.
    const struct {
        const char* name;
        Cells listing;
        bool refused;
    } cases[] = {
        {"the same title in other letters", {{0, 1, "BLUE VASE"}}, true},
        {"Dutch shares the regular item's file", {{0, 1, "Blue Vase"}, {4, 1, "3"}}, true},
        {"a title the safe file name joins", {{0, 1, "A:B Lamp"}, {23, 2, "7"}}, true},
        {"the same title as a store listing", {{0, 1, "Blue Vase"}, {23, 2, "7"}}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Without this, a round could count as an update of an item tied earlier and not as an
        // add.
        listingg().editinventoryrow = 0;
        pose(c.listing);
        const int before = inv().Rows();
        const QStringList files = listingFiles();
        const std::optional<Failure> refused = addtoinventory();
        if (c.refused)
            EXPECT_EQ(refused, Failure::inMessageBox(QStringLiteral("Title and Auction Type Matches Existing Inventory Item"),
                                                     QStringLiteral("Add Item Aborted")));
        else
            EXPECT_FALSE(refused);
        EXPECT_EQ(inv().Rows(), c.refused ? before : before + 1);
        if (c.refused) {
            EXPECT_EQ(listingFiles(), files) << "nothing written";
        }
    }
    EXPECT_EQ(listingFiles(), QStringList{"Blue_Vase__7.dat"});
}

TEST_F(InventoryPosterTest, AnUpdateFindsItsItemAfterTheRowsMovedAndIsRefusedOverAnother)
{
    pose({{0, 1, "Lamp"}});
    EXPECT_FALSE(addtoinventory());
    pose({{0, 1, "Vase"}});
    // Unties the poster from "Lamp", so that "Vase" becomes a second record and does not overwrite
    // the first.
    listingg().editinventoryrow = 0;
    EXPECT_FALSE(addtoinventory());
    ASSERT_EQ(column(invcol::Item), (QStringList{"Lamp", "Vase"}));

    // Vase is open; a sort puts it first.
    inv().moveRow(2, 1);
    postgrid().setTextMatrix(81, 1, QStringLiteral("9.00"));
    // After the move, row 2 holds "Lamp". An update that trusted the old row number would put the
    // cost 9.00 there.
    EXPECT_FALSE(addtoinventory());
    EXPECT_EQ(column(invcol::Item), (QStringList{"Vase", "Lamp"}));
    EXPECT_EQ(column(invcol::UnitCost), (QStringList{"9.00", ""}));

    // Renamed to the other item's title: refused, nothing changes.
    postgrid().setTextMatrix(0, 1, QStringLiteral("lamp"));
    // The poster is tied to an item, so the refusal speaks of an update, where a new item would
    // get "Add Item Aborted".
    EXPECT_EQ(addtoinventory(), Failure::inMessageBox(QStringLiteral("Title and Auction Type Matches Existing Inventory Item"),
                                                      QStringLiteral("Update Aborted")));
    EXPECT_EQ(column(invcol::Item), (QStringList{"Vase", "Lamp"}));

    // Renamed to a new title: the item follows, and the old file stays.
    postgrid().setTextMatrix(0, 1, QStringLiteral("Tall Vase"));
    EXPECT_FALSE(addtoinventory());
    EXPECT_EQ(column(invcol::Item), (QStringList{"Tall Vase", "Lamp"}));
    // The rename wrote a third file under the new title and did not remove "Vase__0.dat".
    EXPECT_EQ(listingFiles(), (QStringList{"Lamp__0.dat", "Tall_Vase__0.dat", "Vase__0.dat"}));
}

TEST_F(InventoryPosterTest, AnEmptyGridReadsTheInventoryFileBeforeComparing)
{
    addItem(inv(), {{invcol::Item, "Blue Vase"}, {invcol::Type, "Regular"}});
    ASSERT_TRUE(saveinventorygrid());
    // Empties the grid after the save, so the record exists only in the data file and a comparison
    // with the grid alone would find no clash.
    setupinventorygrid(inv());
    pose();
    const std::optional<Failure> refused = addtoinventory();
    // Stops the test if there was no refusal, because the next line reads through the optional.
    ASSERT_TRUE(refused);
    EXPECT_EQ(refused->title, QStringLiteral("Add Item Aborted"));
    // The header and "Blue Vase": the record read from the file stays in the grid, and the refused
    // listing was not added.
    EXPECT_EQ(inv().Rows(), 2);
}

TEST_F(InventoryPosterTest, AnItemOpensInThePosterWithItsRecordOverItsListing)
{
    // Rows 8, 75 and 80 differ from the record below, so each check can tell which side won.
    writeListing({{0, 1, "Blue Vase"}, {1, 1, "A vase."}, {6, 1, "10.00"}, {7, 1, "40.00"}, {8, 1, "55.00"},
                  {17, 1, ""}, {23, 2, "0"}, {75, 1, "Old"}, {80, 1, "1"}});
    // The title has blanks around it and the type is Dutch, yet the record must find the file
    // written with code "0".
    const int row = addItem(inv(), {{invcol::Item, " Blue Vase "}, {invcol::Type, "Dutch"}, {invcol::BinPrice, "60.00"},
                                    {invcol::Vendor, "Acme"}, {invcol::QtyIn, "7"}, {invcol::UnitCost, "2.00"},
                                    {invcol::Catalogue, "AC-1"}});
    // The second opening meets a poster already filled and tied, and must end in the same state.
    for (int time = 0; time < 2; ++time) {
        SCOPED_TRACE(time == 0 ? "first opening" : "second opening");
        loadinventorylisting(row);
        const Grid& listing = postgrid();
        // The record says Dutch, but the poster works with Regular, since both share code "0".
        EXPECT_EQ(listingg().auctiontype, QStringLiteral("Regular"));
        EXPECT_EQ(listingg().postformat, QStringLiteral("Regular"));
        EXPECT_EQ(listing.TextMatrix(23, 2), QStringLiteral("0"));
        EXPECT_EQ(listing.TextMatrix(6, 1), QStringLiteral("10.00")) << "an empty Start Price keeps the file's";
        EXPECT_EQ(listing.TextMatrix(8, 1), QStringLiteral("60.00"));
        EXPECT_EQ(listing.TextMatrix(75, 1), QStringLiteral("Acme"));
        EXPECT_EQ(listing.TextMatrix(80, 1), QStringLiteral("7"));
        EXPECT_EQ(listing.TextMatrix(17, 1), QStringLiteral("Riroved Ide"));
        EXPECT_EQ(listingg().postreserve, QStringLiteral("40.00"));
        EXPECT_EQ(g().postvendorid, QStringLiteral("Acme"));
        EXPECT_EQ(g().poststockid, QStringLiteral("AC-1"));
        EXPECT_EQ(listingg().editinventoryrow, row);
        EXPECT_EQ(postermodel().toolbar().caption(QStringLiteral("Inventory")), QStringLiteral("Update Inventory"));
    }
    // A missing listing file only ties the row.
    const int gone = addItem(inv(), {{invcol::Item, "Gone"}, {invcol::Type, "Store"}});
    loadinventorylisting(gone);
    EXPECT_EQ(listingg().editinventoryrow, gone);
    // The tie moves to the new row while the poster's cells stay those of the item opened before.
    EXPECT_EQ(postgrid().TextMatrix(0, 1), QStringLiteral("Blue Vase"));
}

// The poster's grid gets its shape and formats once, after the listing fills it: whatever the grid
// held before, the item opens alike.
TEST_F(InventoryPosterTest, AnItemOpensInThePosterAlikeWhateverThePosterHeldBefore)
{
    writeListing({{0, 1, "Blue Vase"}, {1, 1, "A vase."}, {23, 2, "0"}, {80, 1, "1"}});
    // Row 5 is filled only in this listing, so its "x" would show up if the vase were opened over
    // leftovers of the lamp.
    writeListing({{0, 1, "Lamp"}, {1, 1, "A lamp."}, {23, 2, "0"}, {5, 1, "x"}});
    const int vase = addItem(inv(), {{invcol::Item, "Blue Vase"}, {invcol::Type, "Regular"}, {invcol::QtyIn, "7"}});
    const int lamp = addItem(inv(), {{invcol::Item, "Lamp"}, {invcol::Type, "Regular"}});
    // The grid's shape, and every cell's text, check state and formats.
    const auto opened = [] {
        // Shape, formats and cells are flattened into one list of strings, so a single comparison
        // covers them and a difference in size shows as well.
        const Grid& grid = postgrid();
        QStringList all{QString::number(grid.Rows()), QString::number(grid.Cols()), QString::number(grid.FixedCols()),
                        grid.Editable() ? QStringLiteral("editable") : QStringLiteral("read only")};
        for (int c = 0; c < grid.Cols(); ++c)
            all << QString::number(grid.ColWidth(c).count()) << QString::number(static_cast<int>(grid.ColAlignment(c)));
        for (int r = 0; r < grid.Rows(); ++r) {
            all << QString::number(grid.RowHeight(r).count());
            for (int c = 0; c < grid.Cols(); ++c)
                all << grid.TextMatrix(r, c) << QString::number(static_cast<int>(grid.CellChecked(r, c)))
                    << grid.CellBackColor(r, c).name() << (grid.CellFontBold(r, c) ? QStringLiteral("bold") : QString());
        }
        return all;
    };
    Grid& grid = postgrid();
    // The functions hold references to `grid` and `lamp`, which outlive the loop that runs them.
    const struct {
        const char* name;
        std::function<void()> before;
    } cases[] = {
        {"an empty grid", [&] { grid.setRows(0); grid.setCols(0); }},
        {"a small table formatted otherwise", [&] {
             // Far too small for a listing that reaches row 80, so opening the item has to enlarge
             // the grid as well as undo the formats.
             grid.setRows(3);
             grid.setCols(1);
             grid.setFixedCols(0);
             grid.setEditable(false);
             for (int row = 0; row < grid.Rows(); ++row)
                 grid.setCellBackColor(row, 0, Qt::red);
             grid.setColWidth(0, Twips(10));
             grid.setRowHeight(0, Twips(10));
         }},
        {"a larger table with checks and texts beyond the listing's", [&] {
             // Rows 100 and 110 test whether surplus rows go away; cells (4, 1) and (0, 1) test
             // whether formats are reset inside the listing itself.
             grid.setRows(120);
             grid.setCols(5);
             grid.setCellChecked(100, 4, CellCheck::Checked);
             grid.setTextMatrix(110, 3, QStringLiteral("left over"));
             grid.setCellChecked(4, 1, CellCheck::Checked);
             grid.setCellFontBold(0, 1, false);
         }},
        {"another item's listing", [&] { loadinventorylisting(lamp); }},
    };
    QStringList first;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        c.before();
        // A failed load would leave the prepared grid in place, and comparing it would say
        // nothing.
        ASSERT_TRUE(loadinventorylisting(vase));
        const QStringList now = opened();
        EXPECT_EQ(grid.TextMatrix(0, 1), QStringLiteral("Blue Vase"));
        // The first round sets the pattern, and the three later ones are measured against it.
        if (first.isEmpty())
            first = now;
        EXPECT_EQ(now, first);
    }
}

TEST_F(InventoryPosterTest, AnItemWithoutItsListingTiesThePosterToItselfNotToTheItemOpenedBefore)
{
    writeListing({{0, 1, "Lamp"}, {1, 1, "A lamp."}, {23, 2, "0"}});
    addItem(inv(), {{invcol::Item, "Lamp"}, {invcol::Type, "Regular"}, {invcol::UnitCost, "1.00"}});
    const int gone = addItem(inv(), {{invcol::Item, "Gone"}, {invcol::Type, "Regular"}});
    // Ties the poster to the lamp in row 1, the tie that must not outlast the next opening.
    loadinventorylisting(1);
    // The next item's listing was deleted outside the program: the poster is tied to that item.
    loadinventorylisting(gone);
    ASSERT_EQ(listingg().editinventoryrow, gone);
    // Stands for the seller typing the listing anew, with a cost that shows which record the
    // update reaches.
    pose({{0, 1, "Gone"}, {81, 1, "2.00"}});
    EXPECT_FALSE(addtoinventory());
    EXPECT_EQ(column(invcol::Item), (QStringList{"Lamp", "Gone"}));
    EXPECT_EQ(column(invcol::UnitCost), (QStringList{"1.00", "2.00"})) << "the lamp keeps its record";
    EXPECT_EQ(postermodel().statusText(), QStringLiteral("Inventory Updated"));
}

TEST_F(InventoryPosterTest, ThePosterRoundTripOfAnItemThroughItsButton)
{
    pose({{0, 1, "Lamp"}, {23, 2, "9"}, {6, 1, ""}});
    EXPECT_FALSE(Inventory_Click());
    ASSERT_EQ(inv().Rows(), 2);
    EXPECT_EQ(invcell(inv(), 1, invcol::Type), QStringLiteral("Fixed Price"));
    // Changed in the grid only. The listing file does not have the 12 until the poster is updated,
    // which the last check relies on.
    setinvcell(inv(), 1, invcol::QtyIn, QStringLiteral("12"));
    // The tie and the poster's cells are cleared, so what the window shows must come from the
    // record and its file.
    listingg().editinventoryrow = 0;
    initpostgrid(postgrid());

    ScriptedDialogHost host;
    // The function runs while editinventoryitem has the window open. With nothing pending
    // afterwards, its checks are known to have run.
    host.expectDialog(QStringLiteral("postform"), [](QDialog& poster) {
        // The poster shows the item, tied to it; the seller changes the cost and updates.
        EXPECT_EQ(postgrid().TextMatrix(0, 1), QStringLiteral("Lamp"));
        EXPECT_EQ(postgrid().TextMatrix(80, 1), QStringLiteral("12"));
        EXPECT_EQ(postermodel().toolbar().caption(QStringLiteral("Inventory")), QStringLiteral("Update Inventory"));
        postgrid().setTextMatrix(81, 1, QStringLiteral("4.50"));
        EXPECT_FALSE(Inventory_Click());
        poster.hide();
        return int(QDialog::Rejected);
    });
    editinventoryitem(1);
    EXPECT_EQ(host.pending(), 0);
    // Still the header and one record, so the click in the window updated the item and added none.
    EXPECT_EQ(inv().Rows(), 2);
    EXPECT_EQ(invcell(inv(), 1, invcol::UnitCost), QStringLiteral("4.50"));
    // Closing the window brings back the caption for adding, with its two leading blanks.
    EXPECT_EQ(postermodel().toolbar().caption(QStringLiteral("Inventory")), QStringLiteral("  Add to Inventory"));
    Grid file;
    loadpostfile(file, inventorylistingpath(QStringLiteral("Lamp"), QStringLiteral("Fixed Price")));
    EXPECT_EQ(file.TextMatrix(81, 1), QStringLiteral("4.50"));
    EXPECT_EQ(file.TextMatrix(80, 1), QStringLiteral("12"));
}

} // namespace
} // namespace bm::inventoryposter_test
