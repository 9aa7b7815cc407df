/*
 * Drives the mass edit and conversion dialogs end to end, with mouse clicks and key presses in a
 * visible window. The fixture writes an inventory grid and one listing file per item to disk
 * before the window starts, so the window works from saved data. The test queues the dialogs it
 * expects on a scripted host, clicks a tree node that sets them off, then checks the inventory
 * grid in memory and the listing files read back from disk. Its three parts build on each other:
 * find and replace renames the items, and the conversion is checked under the new names.
 */
#include "windowkit.h"

#include "support/controls.h"

#include "inventory/inventoryfiles.h"
#include "inventory/inventorygrid.h"
#include "listing/postertable.h"
#include "listing/postfile.h"
#include "mainwindow/inventorybinder.h"
#include "platform/gridview.h"

#include <QCheckBox>
#include <QDir>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTreeWidget>

namespace bm::masseditwindow_test {

using test::ScriptedDialogHost;

// The inventory is shared by the whole test program, so its reset is registered during static
// initialization, before a test runs. The bool exists to give the lambda something to initialize.
const bool inventoryReset = [] {
    test::addResetHook([] { resetInventory(); });
    return true;
}();

// Three inventory items with their saved listings, all selected with the mouse in the inventory.
class MassEditWindow : public test::LoadedWindow
{
protected:
    // The order matters: folders and data files come first, then the base SetUp that brings up the
    // window, then the mouse selection, which needs a visible grid.
    void SetUp() override
    {
        const QString app = applicationfolder();
        QDir().mkpath(app + QStringLiteral("/Data"));
        QDir().mkpath(app + QStringLiteral("/Post/Data"));
        g().apppath = app;
        Grid inventory;
        setupinventorygrid(inventory);
        const std::pair<const char*, const char*> items[] = {{"red lamp", "Regular"}, {"red vase", "Regular"},
                                                             {"red clock", "Fixed Price"}};
        for (const auto& [item, type] : items) {
            inventory.setRows(inventory.Rows() + 1);
            setinvcell(inventory, inventory.Rows() - 1, invcol::Item, QString::fromUtf8(item));
            setinvcell(inventory, inventory.Rows() - 1, invcol::Type, QString::fromUtf8(type));
            Grid listing;
            initpostgrid(listing);
            listing.setTextMatrix(postrow::Title, kValueCol, QString::fromUtf8(item));
            listing.setTextMatrix(postrow::Description, kValueCol, QStringLiteral("A red thing"));
            listing.setTextMatrix(postrow::StartingBid, kValueCol, QStringLiteral("10.00"));
            // The listing stores a type code, not the type's text. The test later finds the
            // Regular items under code 0 and the Fixed Price item under code 9.
            listing.setTextMatrix(postrow::AuctionType, kCodeCol, inventorytypecode(QString::fromUtf8(type)));
            savepostfile(listing, postfilepath(listing));
        }
        inventory.SaveGrid(app + QStringLiteral("/Data/_inventory.dat"));
        test::LoadedWindow::SetUp();
        window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
        test::clickTreeNode(*window, QStringLiteral("Inventory"));
        GridView& view = window->inventoryBinder().view();
        ASSERT_TRUE(test::waitFor([&] { return view.isVisible(); }, 5000));
        test::clickGridRow(view, 0);
        // The plain click anchors the selection at view row 0 and the shift click extends it to
        // row 2, which makes three rows. View rows count from 0, while the same records start at
        // row 1 in the grid behind the view.
        test::clickGridRow(view, 2, Qt::ShiftModifier);
        ASSERT_EQ(inventorygrid().SelectedRows(), 3);
    }
    // The dialog shown as the seller sees it, then `steps` with the mouse and keyboard.
    static void expectShown(ScriptedDialogHost& host, const char* name, std::function<void(QDialog&)> steps)
    {
        // The steps are captured by value because they run later, when the dialog opens and
        // expectShown has long returned. The result handed back is whatever the clicked buttons
        // left on the form.
        host.expectDialog(QString::fromUtf8(name), [steps](QDialog& form) {
            form.show();
            EXPECT_TRUE(QTest::qWaitForWindowExposed(&form));
            steps(form);
            return form.result();
        });
    }
    template <typename Control>
    static void click(QDialog& form, const char* name)
    {
        QTest::mouseClick(&test::control<Control>(form, name), Qt::LeftButton);
    }
    static std::unique_ptr<Grid> listing(const QString& item, const char* code)
    {
        // Reads the file into a fresh grid, so the checks see what was saved and not what is in
        // memory. The type code is part of the lookup, so a converted listing must be asked for
        // under its new code.
        auto grid = std::make_unique<Grid>();
        initpostgrid(*grid);
        loadpostfile(*grid, postfilepath(item, QString::fromUtf8(code)));
        return grid;
    }
};

TEST_F(MassEditWindow, TheSellerChangesTemplatesFindsAndReplacesAndConvertsWithTheMouse)
{
    const QString chosen = g().apppath + QStringLiteral("/Post/Templates/shop.htm");
    ScriptedDialogHost host;
    expectShown(host, "inventoryeditform", [](QDialog& form) { click<QPushButton>(form, "Command4"); });
    host.expectOpenFile(chosen, QStringLiteral("Choose Template File"));
    host.expectMessage("Confirm Change Template File", "Change Template File for Selected Items?", MsgResult::Yes);
    host.expectMessage("Inventory Changes Applied", "Changed Template for 3 of 3 Selected Items", MsgResult::Ok);
    // The dialogs are queued before this click because the click runs through all of them before
    // it returns. A pending count of 0 then shows that none was skipped.
    test::clickTreeNode(*window, QStringLiteral("Mass Edit Selected"));
    EXPECT_EQ(host.pending(), 0);
    for (const auto& [item, code] : {std::pair{"red lamp", "0"}, {"red vase", "0"}, {"red clock", "9"}})
        EXPECT_EQ(listing(QString::fromUtf8(item), code)->TextMatrix(69, 1), chosen) << item;

    expectShown(host, "inventoryeditform", [](QDialog& form) { click<QPushButton>(form, "Command8"); });
    expectShown(host, "findreplaceform", [](QDialog& form) {
        QTest::mouseClick(&test::control<QLineEdit>(form, "Text1"), Qt::LeftButton);
        QTest::keyClicks(&test::control<QLineEdit>(form, "Text1"), QStringLiteral("red"));
        QTest::keyClick(&form, Qt::Key_Tab);
        // The text goes to whichever widget has the focus after Tab, so this also checks that the
        // tab order leads from Text1 to the replacement box.
        QTest::keyClicks(form.focusWidget(), QStringLiteral("blue"));
        click<QCheckBox>(form, "Check2");
        click<QPushButton>(form, "Command2");
        click<QPushButton>(form, "Command1");
    });
    host.expectMessage("Confirm Find & Replace", "Find and Replace Text in Selected Items ?", MsgResult::Yes);
    host.expectMessage("Find & Replace Complete", "Done!", MsgResult::Ok);
    test::clickTreeNode(*window, QStringLiteral("Mass Edit Selected"));
    EXPECT_EQ(host.pending(), 0);
    EXPECT_EQ(invcell(inventorygrid(), 1, invcol::Item), QStringLiteral("blue lamp"));
    // The listing is found under the new title, so the replacement reached the file lookup as well
    // as the title cell.
    EXPECT_EQ(listing(QStringLiteral("blue clock"), "9")->TextMatrix(0, 1), QStringLiteral("blue clock"));

    expectShown(host, "convertform", [](QDialog& form) {
        click<QRadioButton>(form, "Option2");
        click<QPushButton>(form, "Command2");
    });
    host.expectMessage("Confirm Convert Items", "Convert Selected Items to Fixed Price Auction Format?", MsgResult::Yes);
    // The clock was Fixed Price from the start, so just the lamp and the vase count as converted.
    host.expectMessage("Conversion Applied", "Converted Auction Format for 2 of 3 Selected Items", MsgResult::Ok);
    test::clickTreeNode(*window, QStringLiteral("Convert Auction Format"));
    EXPECT_EQ(host.pending(), 0);
    const auto lamp = listing(QStringLiteral("blue lamp"), "9");
    // This is the starting bid that SetUp wrote, so the amount must survive the conversion.
    EXPECT_EQ(lamp->TextMatrix(8, 1), QStringLiteral("10.00"));
    EXPECT_EQ(lamp->TextMatrix(2, 1), QStringLiteral("7 Days"));
    EXPECT_EQ(invcell(inventorygrid(), 2, invcol::Type), QStringLiteral("Fixed Price"));
}

} // namespace bm::masseditwindow_test
