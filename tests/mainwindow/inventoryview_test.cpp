#include "windowkit.h"

#include "support/controls.h"

#include "core/windowstate.h"
#include "inventory/inventorycolors.h"
#include "inventory/inventoryfiles.h"
#include "inventory/inventorygrid.h"
#include "listing/listingglobals.h"
#include "listing/postercommands.h"
#include "listing/postertable.h"
#include "listing/postfile.h"
#include "mainwindow/commandsbinder.h"
#include "mainwindow/griddecoration.h"
#include "mainwindow/inventorybinder.h"
#include "platform/gridview.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QHeaderView>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QToolBar>
#include <QTreeWidget>

namespace bm::inventoryview_test {

using test::ScriptedDialogHost;

// The inventory is state of its own: every test starts without one, and without its view shown.
const bool inventoryReset = [] {
    test::addResetHook([] { resetInventory(); });
    return true;
}();

// The seller's inventory on disk before the program starts: a lamp in the store, a regular vase
// whose pre-post failed, and a pre-posted clock.
class InventoryView : public test::LoadedWindow
{
protected:
    void SetUp() override
    {
        const QString app = applicationfolder();
        QDir().mkpath(app + QStringLiteral("/Data"));
        Grid inventory;
        setupinventorygrid(inventory);
        const std::vector<std::vector<std::pair<QStringView, QString>>> items{
            {{invcol::Item, "Lamp"}, {invcol::Type, "Store"}, {invcol::Category, "Lights"}},
            {{invcol::Item, "Vase"}, {invcol::Type, "Regular"}, {invcol::PostNumber, "-1"}},
            {{invcol::Item, "Clock"}, {invcol::Type, "Fixed Price"}, {invcol::PostNumber, "4711"}},
        };
        for (const auto& item : items) {
            inventory.setRows(inventory.Rows() + 1);
            for (const auto& [key, text] : item)
                setinvcell(inventory, inventory.Rows() - 1, key, text);
        }
        inventory.SaveGrid(app + QStringLiteral("/Data/_inventory.dat"));
        test::LoadedWindow::SetUp();
        window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    }

    GridView& view() { return window->inventoryBinder().view(); }
    QTreeWidget& tree() { return test::control<QTreeWidget>(*window, "treeview"); }
    void clickNode(const QString& caption, Qt::MatchFlag match = Qt::MatchExactly)
    {
        const QList<QTreeWidgetItem*> found = tree().findItems(caption, match | Qt::MatchRecursive);
        ASSERT_EQ(found.size(), 1);
        tree().expandItem(found[0]->parent());
        tree().scrollToItem(found[0]);
        QTest::mouseClick(tree().viewport(), Qt::LeftButton, {}, tree().visualItemRect(found[0]).center());
    }
    void clickButton(const QString& key)
    {
        auto* bar = window->findChild<QToolBar*>(QStringLiteral("Toolbar1"));
        QWidget* widget = bar->widgetForAction(window->commandsBinder().toolbarAction(key));
        ASSERT_NE(widget, nullptr);
        QTest::mouseClick(widget, Qt::LeftButton);
    }
    QRect cellRect(int row, QStringView key)
    {
        const QModelIndex index = view().model()->index(row - 1, inventorygrid().ColIndex(key));
        view().scrollTo(index);
        return view().visualRect(index);
    }
    // Where the seller's mouse lands on a cell: the frozen columns lie over the grid's own.
    std::pair<QWidget*, QPoint> spot(int row, QStringView key)
    {
        const QPoint global = view().viewport()->mapToGlobal(cellRect(row, key).center());
        QWidget* under = QApplication::widgetAt(global);
        if (!under)
            under = view().viewport();
        return {under, under->mapFromGlobal(global)};
    }
    void showInventory()
    {
        clickNode(QStringLiteral("Inventory"));
        ASSERT_TRUE(test::waitFor([&] { return view().isVisible(); }, 5000));
    }
    static QStringList items()
    {
        QStringList texts;
        for (int r = 1; r < inventorygrid().Rows(); ++r)
            texts << invcell(inventorygrid(), r, invcol::Item);
        return texts;
    }
};

TEST_F(InventoryView, TheTreesInventoryNodeShowsTheGridWithItsMarksInTheRecordGridsPlace)
{
    GridView& records = test::control<GridView>(*window, "fromgrid");
    EXPECT_FALSE(view().isVisible());
    showInventory();
    EXPECT_FALSE(records.isVisible());
    EXPECT_EQ(view().model()->rowCount(), 3);
    EXPECT_EQ(view().horizontalHeader()->sectionSize(inventorygrid().ColIndex(invcol::PostNumber)), 0);

    GridDecoration& marks = window->inventoryBinder().decoration();
    const int item = inventorygrid().ColIndex(invcol::Item);
    EXPECT_FALSE(marks.look(1, item).picture.isNull()) << "a store item";
    EXPECT_TRUE(marks.look(2, item).picture.isNull()) << "a regular one";
    EXPECT_EQ(marks.look(2, item).back, QColor(255, 225, 225));
    EXPECT_EQ(marks.look(3, item).back, QColor(225, 255, 225));
    EXPECT_FALSE(marks.look(1, item).back.isValid());

    // A right click on a category cell chooses its colour, shown at once.
    ScriptedDialogHost host;
    host.expectColor(QColor(0, 0, 200));
    const auto [widget, at] = spot(1, invcol::Category);
    QTest::mouseClick(widget, Qt::RightButton, {}, at);
    EXPECT_EQ(host.pending(), 0);
    EXPECT_EQ(marks.look(1, inventorygrid().ColIndex(invcol::Category)).fore, QColor(0, 0, 200));

    // Another folder brings the record grid back.
    clickNode(QStringLiteral("Current & Recent"), Qt::MatchStartsWith);
    ASSERT_TRUE(test::waitFor([&] { return records.isVisible(); }, 5000));
    EXPECT_FALSE(view().isVisible());
}

TEST_F(InventoryView, TheToolbarsSearchAndDeleteWorkOnTheInventoryShown)
{
    showInventory();
    ScriptedDialogHost host;
    host.expectDialog(QStringLiteral("inventorysearchform"), [](QDialog& form) {
        QTest::keyClicks(form.findChild<QLineEdit*>(QStringLiteral("Text1")), QStringLiteral("a"));
        form.findChild<QPushButton*>(QStringLiteral("Command1"))->click();
        return form.result();
    });
    clickButton(commandkeys::Search);
    EXPECT_EQ(host.pending(), 0);
    EXPECT_EQ(items(), (QStringList{"Vase", "Lamp", "Clock"}));
    EXPECT_EQ(windowstate().status.text(), QStringLiteral("2 matches"));

    // The seller picks the clock alone and deletes it.
    QTest::mouseClick(view().viewport(), Qt::LeftButton, {}, cellRect(3, invcol::Type).center());
    ASSERT_EQ(inventorygrid().selectedRowsTopDown(), std::vector<int>{3});
    host.expectMessage("Confirm Delete Inventory", "Delete Selected Items from Inventory ?", MsgResult::Yes);
    clickButton(commandkeys::Delete);
    EXPECT_EQ(host.pending(), 0);
    EXPECT_EQ(items(), (QStringList{"Vase", "Lamp"}));
    Grid saved;
    saved.LoadGrid(inventorydatafile());
    EXPECT_EQ(saved.Rows(), 3);
}

TEST_F(InventoryView, AHeaderClickWithRowsSelectedSortsOnlyTheirBlock)
{
    showInventory();
    // The vase and the clock, picked with the mouse; a sort of every row would put the clock first.
    QTest::mouseClick(view().viewport(), Qt::LeftButton, {}, cellRect(2, invcol::Type).center());
    QTest::mouseClick(view().viewport(), Qt::LeftButton, Qt::ControlModifier, cellRect(3, invcol::Type).center());
    ASSERT_EQ(inventorygrid().SelectedRows(), 2);
    QHeaderView* header = view().horizontalHeader();
    const int item = inventorygrid().ColIndex(invcol::Item);
    const QPoint at(header->sectionViewportPosition(item) + header->sectionSize(item) / 2, header->height() / 2);
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, at);
    EXPECT_EQ(items(), (QStringList{"Lamp", "Clock", "Vase"}));
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, at);
    EXPECT_EQ(items(), (QStringList{"Lamp", "Vase", "Clock"})) << "the same block, the other way";
}

TEST_F(InventoryView, ADoubleClickOnAnItemOpensItsListingInThePoster)
{
    Grid listing;
    initpostgrid(listing);
    listing.setTextMatrix(postrow::Title, kValueCol, QStringLiteral("Vase"));
    listing.setTextMatrix(postrow::Description, kValueCol, QStringLiteral("Blue."));
    savepostfile(listing, postfilepath(QStringLiteral("Vase"), QStringLiteral("0")));
    showInventory();

    ScriptedDialogHost host;
    bool shown = false;
    host.expectDialog(QStringLiteral("postform"), [&](QDialog& poster) {
        shown = true;
        EXPECT_EQ(postgrid().TextMatrix(postrow::Description, kValueCol), QStringLiteral("Blue."));
        EXPECT_EQ(listingg().editinventoryrow, 2);
        poster.show();
        poster.close();
        return poster.result();
    });
    const auto [widget, at] = spot(2, invcol::Item);
    QTest::mouseClick(widget, Qt::LeftButton, {}, at);
    QTest::mouseDClick(widget, Qt::LeftButton, {}, at);
    ASSERT_TRUE(test::waitFor([&] { return shown && host.pending() == 0; }, 5000));
    EXPECT_EQ(invcell(inventorygrid(), 2, invcol::Item), QStringLiteral("Vase")) << "the cell is not edited";
}

} // namespace bm::inventoryview_test
