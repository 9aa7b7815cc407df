/*
 * Works the inventory grid through the main window with simulated mouse and keyboard input, then
 * checks the grid, its marks, the status text and the files on disk. Three items are saved before
 * the window loads: the lamp in row 1, the vase in row 2 and the clock in row 3. One fixture finds
 * tree nodes, buttons and cells on the screen; a second one builds on it with picking rows, typing
 * into a cell and reading the saved file. Dialogs and questions are scripted on a
 * ScriptedDialogHost before the step that raises them, and pending() at 0 shows that they were
 * used up.
 */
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
#include <QHelpEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QStyle>
#include <QTest>
#include <QTextDocumentFragment>
#include <QToolBar>
#include <QToolTip>
#include <QTreeWidget>

#include <map>

namespace bm::inventoryview_test {

using test::ScriptedDialogHost;

// The inventory is state of its own: every test starts without one, and without its view shown.
const bool inventoryReset = [] {
    // The lambda runs when this file's globals are initialised, which registers the hook without
    // any test having to call it; the bool exists only to have something to initialise.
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
        // The data folder has to exist before the grid can be saved into it.
        QDir().mkpath(app + QStringLiteral("/Data"));
        Grid inventory;
        setupinventorygrid(inventory);
        // Only the cells named here are filled. The lamp has no post number, the vase has -1 and
        // the clock 4711, and the tests on marks and on clearing depend on these three cases.
        const std::vector<std::vector<std::pair<QStringView, QString>>> items{
            {{invcol::Item, "Lamp"}, {invcol::Type, "Store"}, {invcol::Category, "Lights"}},
            {{invcol::Item, "Vase"}, {invcol::Type, "Regular"}, {invcol::PostNumber, "-1"}},
            {{invcol::Item, "Clock"}, {invcol::Type, "Fixed Price"}, {invcol::PostNumber, "4711"}},
        };
        for (const auto& item : items) {
            // Grows the grid by one row, so the item being written is the last row, Rows() - 1.
            inventory.setRows(inventory.Rows() + 1);
            for (const auto& [key, text] : item)
                setinvcell(inventory, inventory.Rows() - 1, key, text);
        }
        // The file must be written before the base SetUp, which loads the window and with it the
        // inventory.
        inventory.SaveGrid(app + QStringLiteral("/Data/_inventory.dat"));
        test::LoadedWindow::SetUp();
        window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    }

    GridView& view() { return window->inventoryBinder().view(); }
    QTreeWidget& tree() { return test::control<QTreeWidget>(*window, "treeview"); }
    void clickNode(const QString& caption, Qt::MatchFlag match = Qt::MatchExactly)
    {
        // The caption is looked for at every depth and must be found exactly once, so a click
        // cannot go to the wrong node. Callers pass MatchStartsWith when they know only how the
        // caption begins.
        const QList<QTreeWidgetItem*> found = tree().findItems(caption, match | Qt::MatchRecursive);
        ASSERT_EQ(found.size(), 1);
        // A node under a closed parent, or one scrolled out of sight, has no place on the screen
        // to click, so both are put right before its rectangle is taken.
        tree().expandItem(found[0]->parent());
        tree().scrollToItem(found[0]);
        QTest::mouseClick(tree().viewport(), Qt::LeftButton, {}, tree().visualItemRect(found[0]).center());
    }
    void clickButton(const QString& key)
    {
        auto* bar = window->findChild<QToolBar*>(QStringLiteral("Toolbar1"));
        // Clicks the button the toolbar made for the action, not the action itself, so a disabled
        // or missing button shows up in the test.
        QWidget* widget = bar->widgetForAction(window->commandsBinder().toolbarAction(key));
        ASSERT_NE(widget, nullptr);
        QTest::mouseClick(widget, Qt::LeftButton);
    }
    QRect cellRect(int row, QStringView key)
    {
        // The grid's row 1 is the model's row 0, as the key row is not part of the model.
        const QModelIndex index = view().model()->index(row - 1, inventorygrid().ColIndex(key));
        // The rectangle depends on the scroll position, so scrolling comes first. A point taken
        // from an earlier call may be out of date after this one.
        view().scrollTo(index);
        return view().visualRect(index);
    }
    // Where the seller's mouse lands on a cell: the frozen columns lie over the grid's own.
    std::pair<QWidget*, QPoint> spot(int row, QStringView key)
    {
        const QPoint global = view().viewport()->mapToGlobal(cellRect(row, key).center());
        QWidget* under = QApplication::widgetAt(global);
        // No widget of the program may be found at that point of the screen; the click then goes
        // to the grid's own viewport.
        if (!under)
            under = view().viewport();
        return {under, under->mapFromGlobal(global)};
    }
    void showInventory()
    {
        clickNode(QStringLiteral("Inventory"));
        // The click only starts the change of view, so callers get control back once the grid can
        // really be clicked.
        ASSERT_TRUE(test::waitFor([&] { return view().isVisible(); }, 5000));
    }
    static QStringList items()
    {
        QStringList texts;
        // Starts at 1 to leave out the key row, and lists the items in the order they are shown.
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
    // The post number stays in the grid as data, but its column is hidden, which the header
    // reports as a size of 0.
    EXPECT_EQ(view().horizontalHeader()->sectionSize(inventorygrid().ColIndex(invcol::PostNumber)), 0);

    GridDecoration& marks = window->inventoryBinder().decoration();
    const int item = inventorygrid().ColIndex(invcol::Item);
    EXPECT_FALSE(marks.look(1, item).picture.isNull()) << "a store item";
    EXPECT_TRUE(marks.look(2, item).picture.isNull()) << "a regular one";
    // The post number decides the background: -1 on the vase gives the red tint, 4711 on the clock
    // the green one, and the lamp, which has none, keeps no colour of its own.
    EXPECT_EQ(marks.look(2, item).back, QColor(255, 225, 225));
    EXPECT_EQ(marks.look(3, item).back, QColor(225, 255, 225));
    EXPECT_FALSE(marks.look(1, item).back.isValid());

    // A right click on a category cell chooses its colour, shown at once.
    ScriptedDialogHost host;
    host.expectColor(QColor(0, 0, 200));
    const auto [widget, at] = spot(1, invcol::Category);
    QTest::mouseClick(widget, Qt::RightButton, {}, at);
    EXPECT_EQ(host.pending(), 0);
    // The look is asked for again after the click, so this also shows that the look kept for the
    // row was dropped when the colour changed.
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
    // "a" occurs in Vase and Lamp but not in Clock. The two matches stand at the top, the vase now
    // ahead of the lamp, and the clock is in row 3.
    EXPECT_EQ(items(), (QStringList{"Vase", "Lamp", "Clock"}));
    EXPECT_EQ(windowstate().status.text(), QStringLiteral("2 matches"));

    // The seller picks the clock alone and deletes it.
    QTest::mouseClick(view().viewport(), Qt::LeftButton, {}, cellRect(3, invcol::Type).center());
    // Delete works on the selected rows. If the search had left its matches selected beside the
    // clock, more than one item would go, so the test stops here in that case.
    ASSERT_EQ(inventorygrid().selectedRowsTopDown(), std::vector<int>{3});
    host.expectMessage("Confirm Delete Inventory", "Delete Selected Items from Inventory ?", MsgResult::Yes);
    clickButton(commandkeys::Delete);
    EXPECT_EQ(host.pending(), 0);
    EXPECT_EQ(items(), (QStringList{"Vase", "Lamp"}));
    // Reads the file into a fresh grid: the key row and two items make 3 rows, so the deletion has
    // reached the disk.
    Grid saved;
    saved.LoadGrid(inventorydatafile());
    EXPECT_EQ(saved.Rows(), 3);
}

TEST_F(InventoryView, TheTreesSearchNodeShowsTheInventoryAndSearchesByKeysAlone)
{
    // From a status folder, one click on "Search Inventory"; the seller types, picks the column
    // with the keyboard and presses Enter.
    ScriptedDialogHost host;
    host.expectDialog(QStringLiteral("inventorysearchform"), [](QDialog& form) {
        form.show();
        // Each key goes to whatever has the focus at that moment, so the starting field and the
        // tab order are tested along with the search.
        QTest::keyClicks(form.focusWidget(), QStringLiteral("lig"));
        QTest::keyClick(form.focusWidget(), Qt::Key_Tab);
        QTest::keyClick(form.focusWidget(), Qt::Key_Down);
        QTest::keyClick(form.focusWidget(), Qt::Key_Return);
        return form.result();
    });
    clickNode(QStringLiteral("Search Inventory"));
    ASSERT_TRUE(test::waitFor([&] { return host.pending() == 0; }, 5000));
    EXPECT_TRUE(view().isVisible());
    // "lig" is in no item name; it is found only because the Down key moved the choice to another
    // column, and without regard to case.
    EXPECT_EQ(windowstate().status.text(), QStringLiteral("1 matches")) << "the lamp's category, Lights";
    // The lamp was at the top already, so bringing the match to the front changes nothing in the
    // order.
    EXPECT_EQ(items(), (QStringList{"Lamp", "Vase", "Clock"}));
    EXPECT_EQ(inventorygrid().selectedRowsTopDown(), std::vector<int>{1});
}

TEST_F(InventoryView, AHeaderClickWithRowsSelectedSortsOnlyTheirBlock)
{
    showInventory();
    // The vase and the clock, picked with the mouse; a sort of every row would put the clock first.
    QTest::mouseClick(view().viewport(), Qt::LeftButton, {}, cellRect(2, invcol::Type).center());
    // Control adds the clock to the selection; a plain click would have replaced the vase.
    QTest::mouseClick(view().viewport(), Qt::LeftButton, Qt::ControlModifier, cellRect(3, invcol::Type).center());
    ASSERT_EQ(inventorygrid().SelectedRows(), 2);
    QHeaderView* header = view().horizontalHeader();
    const int item = inventorygrid().ColIndex(invcol::Item);
    // The middle of the column's header, well away from the edges, where a press would start
    // resizing the column.
    const QPoint at(header->sectionViewportPosition(item) + header->sectionSize(item) / 2, header->height() / 2);
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, at);
    // Only rows 2 and 3 change places. Clock sorts before Lamp too, yet the lamp keeps row 1
    // because it was not selected.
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
    // The poster reads the listing from disk, so the file has to be there before the double click.
    savepostfile(listing, postfilepath(QStringLiteral("Vase"), QStringLiteral("0")));
    showInventory();

    ScriptedDialogHost host;
    bool shown = false;
    host.expectDialog(QStringLiteral("postform"), [&](QDialog& poster) {
        shown = true;
        // Checked inside the dialog's script, while the poster is open: the description shows that
        // the saved file was loaded, and the row number that the poster knows which item it is
        // editing.
        EXPECT_EQ(postgrid().TextMatrix(postrow::Description, kValueCol), QStringLiteral("Blue."));
        EXPECT_EQ(listingg().editinventoryrow, 2);
        poster.show();
        poster.close();
        return poster.result();
    });
    const auto [widget, at] = spot(2, invcol::Item);
    // A real double click begins with an ordinary click, so both are sent.
    QTest::mouseClick(widget, Qt::LeftButton, {}, at);
    QTest::mouseDClick(widget, Qt::LeftButton, {}, at);
    ASSERT_TRUE(test::waitFor([&] { return shown && host.pending() == 0; }, 5000));
    EXPECT_EQ(invcell(inventorygrid(), 2, invcol::Item), QStringLiteral("Vase")) << "the cell is not edited";
}

// Two straps whose titles (eBay's full length, with the characters of markup) differ only in their
// last word: at the default width each title stands whole beside its type picture, and an Item cell's
// tip reads its title as typed.
TEST_F(InventoryView, TitlesThatDifferOnlyAtTheEndAreReadWholeInTheItemColumnAndInItsTips)
{
    // If a title were taken as markup, "<Set of 2>" would vanish as a tag, which the comparison at
    // the end would show.
    const QStringList titles = {QStringLiteral("Leather Camera Strap & Cap <Set of 2> for Vintage Brown"),
                                QStringLiteral("Leather Camera Strap & Cap <Set of 2> for Vintage Black")};
    Grid& grid = inventorygrid();
    for (const QString& title : titles) {
        grid.setRows(grid.Rows() + 1);
        setinvcell(grid, grid.Rows() - 1, invcol::Item, title);
        setinvcell(grid, grid.Rows() - 1, invcol::Type, QStringLiteral("Fixed Price"));
    }
    showInventory();
    const int item = grid.ColIndex(invcol::Item);
    // Qt's styles leave this margin, the focus frame's plus 1 pixel, on each side of an item's
    // text.
    const int textMargin = view().style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, &view()) + 1;
    for (int i = 0; i < titles.size(); ++i) {
        SCOPED_TRACE(titles[i].toStdString());
        // The straps are the last rows: with the key row and five items Rows() is 6, so they are
        // in rows 6 - 2 + 0 = 4 and 6 - 2 + 1 = 5.
        const int row = grid.Rows() - static_cast<int>(titles.size()) + i;
        const QPixmap picture = window->inventoryBinder().decoration().look(row, item).picture;
        ASSERT_FALSE(picture.isNull()) << "a fixed-price item shows its picture in the cell";
        // Both margins, the whole title and the picture have to fit side by side. The picture is
        // measured in device-independent pixels, the unit column widths use, so a high-resolution
        // screen gives the same answer.
        const int needed = 2 * textMargin + view().fontMetrics().horizontalAdvance(titles[i])
            + picture.deviceIndependentSize().toSize().width();
        EXPECT_LE(needed, view().columnWidth(item));

        const QPoint at = cellRect(row, invcol::Item).center();
        // The event is sent directly, which spares the test the wait for the mouse to rest on the
        // cell.
        QHelpEvent tip(QEvent::ToolTip, at, view().viewport()->mapToGlobal(at));
        QApplication::sendEvent(view().viewport(), &tip);
        ASSERT_TRUE(QToolTip::isVisible());
        // The tip's text is HTML. Turning it back into plain text must give the title as typed,
        // which works only if its & and < were escaped.
        EXPECT_EQ(QTextDocumentFragment::fromHtml(QToolTip::text()).toPlainText(), titles[i]);
    }
}

// The seller's typing into the grid: several rows picked with the mouse, a value typed into one of
// their cells and Enter, Tab or Escape pressed.
class InventoryTyping : public InventoryView
{
protected:
    // Picks `rows` (the last one clicked is the cell the typing goes to) in the column of `key`.
    void pick(const std::vector<int>& rows, QStringView key)
    {
        // The first click has no modifier and so replaces any earlier selection; the others hold
        // Control and add to it.
        bool first = true;
        for (const int row : rows) {
            const auto [widget, at] = spot(row, key);
            QTest::mouseClick(widget, Qt::LeftButton, first ? Qt::KeyboardModifiers() : Qt::ControlModifier, at);
            first = false;
        }
        // A click that missed or took a row back out would leave the wrong number selected, and
        // the typing that follows would test something else.
        ASSERT_EQ(inventorygrid().SelectedRows(), static_cast<int>(rows.size()));
    }
    // Types into the grid's cell cursor (the first key opens the cell), then ends with `end`.
    void type(const QString& text, Qt::Key end)
    {
        // The first character goes to the view, which opens the editor with it; the rest go to the
        // editor. The text must therefore have at least one character, and for "5" nothing is left
        // to send afterwards.
        QTest::keyClick(&view(), text.at(0).toLatin1());
        QLineEdit* editor = openEditor();
        ASSERT_NE(editor, nullptr) << "the cell is open for typing";
        QTest::keyClicks(editor, text.mid(1));
        QTest::keyClick(editor, end);
        // Enter closes the cell once the editor has had the key (a queued step); Tab and Escape at once.
        if (end == Qt::Key_Return) {
            // Waits until this editor is no longer the visible one, since checks made earlier
            // would still see the old cell.
            ASSERT_TRUE(test::waitFor([&] { return openEditor() != editor; }, 5000));
        }
    }
    QLineEdit* openEditor()
    {
        // The view may also own line edits that are hidden; only a visible one means that a cell
        // is open.
        for (QLineEdit* editor : view().findChildren<QLineEdit*>()) {
            if (editor->isVisible())
                return editor;
        }
        return nullptr;
    }
    static QStringList column(QStringView key)
    {
        QStringList texts;
        for (int r = 1; r < inventorygrid().Rows(); ++r)
            texts << invcell(inventorygrid(), r, key);
        return texts;
    }
    // The column of the inventory file on disk, by item.
    static std::map<QString, QString> saved(QStringView key)
    {
        Grid file;
        file.LoadGrid(inventorydatafile());
        std::map<QString, QString> byItem;
        // Columns are found by the text in the loaded key row, so the test does not depend on the
        // order in which the file holds them.
        const auto index = [&](QStringView wanted) {
            for (int c = 0; c < file.Cols(); ++c) {
                if (file.TextMatrix(0, c) == wanted)
                    return c;
            }
            // A missing column is reported as a failure, and the 0 returned keeps the reads below
            // within the grid.
            ADD_FAILURE() << "no column " << wanted.toString().toStdString();
            return 0;
        };
        const int item = index(invcol::Item);
        const int col = index(key);
        // Keyed by item name, the result does not depend on the row order in the file, which may
        // differ from the one shown. Items must have different names, as a later one would
        // overwrite an earlier one.
        for (int r = 1; r < file.Rows(); ++r)
            byItem[file.TextMatrix(r, item)] = file.TextMatrix(r, col);
        return byItem;
    }
};

TEST_F(InventoryTyping, AValueTypedForSeveralRowsGoesIntoTheRowsPickedAfterASort)
{
    showInventory();
    // A header click with one row picked sorts every row: Vase, Lamp, Clock by item, descending on
    // the second click.
    QHeaderView* header = view().horizontalHeader();
    const int item = inventorygrid().ColIndex(invcol::Item);
    const QPoint at(header->sectionViewportPosition(item) + header->sectionSize(item) / 2, header->height() / 2);
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, at);
    // The first click may sort either way; a second is made only if the vase did not come out on
    // top.
    if (items().front() != QStringLiteral("Vase"))
        QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, at);
    ASSERT_EQ(items(), (QStringList{"Vase", "Lamp", "Clock"}));

    // The vase and the clock (rows 1 and 3 now), the typing in the clock's row.
    pick({1, 3}, invcol::QtyMin);
    ScriptedDialogHost host;
    // One question is scripted for the two rows; being asked once per row would be one question
    // too many.
    host.expectMessage("Confirm Apply Changes", "Apply Changes to selected Inventory Items?", MsgResult::Yes);
    type(QStringLiteral("5"), Qt::Key_Return);
    EXPECT_EQ(host.pending(), 0);
    // The lamp lies between the two picked rows and must stay empty, which would fail if the value
    // were written to a range of rows or to the rows' places before the sort.
    EXPECT_EQ(column(invcol::QtyMin), (QStringList{"5", "", "5"}));
    // A changed item loses its post number: the vase's -1 and the clock's 4711 are both gone.
    EXPECT_EQ(column(invcol::PostNumber), (QStringList{"", "", ""})) << "the lamp had none";
    const std::map<QString, QString> qtymin = saved(invcol::QtyMin);
    EXPECT_EQ(qtymin, (std::map<QString, QString>{{"Vase", "5"}, {"Lamp", ""}, {"Clock", "5"}}));
    EXPECT_EQ(saved(invcol::PostNumber).at(QStringLiteral("Clock")), QString()) << "posted anew";

    // Money for both, with Tab: each takes the money text, asked once.
    pick({1, 3}, invcol::StartPrice);
    host.expectMessage("Confirm Apply Changes", "Apply Changes to selected Inventory Items?", MsgResult::Yes);
    type(QStringLiteral("7.5"), Qt::Key_Tab);
    EXPECT_EQ(host.pending(), 0);
    // The typed "7.5" is stored with two decimals, in the row typed into and in the other picked
    // row alike.
    EXPECT_EQ(column(invcol::StartPrice), (QStringList{"7.50", "", "7.50"}));
    EXPECT_EQ(saved(invcol::StartPrice).at(QStringLiteral("Vase")), QStringLiteral("7.50"));
}

TEST_F(InventoryTyping, EscapeLeavesEveryRowAsItWas)
{
    showInventory();
    // Keeps the file's bytes as they were before any typing, to compare with at the end.
    const QByteArray before = [] {
        QFile file(inventorydatafile());
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }();
    // Several rows: no question, no row changed.
    pick({1, 2, 3}, invcol::Category);
    ScriptedDialogHost host; // any question fails the test
    type(QStringLiteral("Toys"), Qt::Key_Escape);
    EXPECT_EQ(column(invcol::Category), (QStringList{"Lights", "", ""}));
    // One pre-posted row: a price typed and let go keeps its pre-post and its text.
    pick({3}, invcol::StartPrice);
    type(QStringLiteral("9"), Qt::Key_Escape);
    // The edit was given up, so neither the price nor the post numbers may change; the clock's
    // 4711 would be cleared by a price that was accepted.
    EXPECT_EQ(column(invcol::StartPrice), (QStringList{"", "", ""}));
    EXPECT_EQ(column(invcol::PostNumber), (QStringList{"", "-1", "4711"}));
    QFile file(inventorydatafile());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // Compares every byte, so a save that changed only the layout of the file would be noticed
    // too.
    EXPECT_EQ(file.readAll(), before) << "nothing saved over the inventory";
}

TEST_F(InventoryTyping, ADoubleClickOnQtyInRestocksThenLeavesTheCellOpen)
{
    showInventory();
    // The clock: 4 in stock at 10.00.
    setinvcell(inventorygrid(), 3, invcol::QtyIn, QStringLiteral("4"));
    setinvcell(inventorygrid(), 3, invcol::UnitCost, QStringLiteral("10.00"));
    pick({3}, invcol::QtyIn);
    ScriptedDialogHost host;
    host.expectDialog(QStringLiteral("restockform"), [](QDialog& form) {
        form.show();
        // Six pieces are added, then 80 is entered as the cost of all six together, not of each
        // one.
        QTest::keyClicks(form.focusWidget(), QStringLiteral("6"));
        QTest::keyClick(form.focusWidget(), Qt::Key_Tab);
        QTest::keyClicks(form.focusWidget(), QStringLiteral("80"));
        QTest::keyClick(form.focusWidget(), Qt::Key_Tab);
        QTest::keyClick(form.focusWidget(), Qt::Key_Space); // Apply, the next in the tab order
        return form.result();
    });
    const auto [widget, at] = spot(3, invcol::QtyIn);
    QTest::mouseDClick(widget, Qt::LeftButton, {}, at);
    ASSERT_TRUE(test::waitFor([&] { return host.pending() == 0; }, 5000));
    // 4 pieces at 10.00 are worth 40 and the 6 new ones cost 80, so 10 pieces cost 120 and the
    // unit cost becomes 120 / 10 = 12.00.
    EXPECT_EQ(invcell(inventorygrid(), 3, invcol::QtyIn), QStringLiteral("10"));
    EXPECT_EQ(invcell(inventorygrid(), 3, invcol::UnitCost), QStringLiteral("12.00"));
    EXPECT_EQ(saved(invcol::UnitCost).at(QStringLiteral("Clock")), QStringLiteral("12.00"));
    // The cell is open for typing; Escape leaves the restocked stock.
    QLineEdit* editor = openEditor();
    ASSERT_NE(editor, nullptr) << "the cell is being edited";
    // The editor opened after the restock, so giving up the edit must bring back 10 and not the
    // earlier 4.
    QTest::keyClick(editor, Qt::Key_Escape);
    EXPECT_EQ(invcell(inventorygrid(), 3, invcol::QtyIn), QStringLiteral("10"));
    // Unlike a value typed into a cell, a restock leaves the post number alone.
    EXPECT_EQ(invcell(inventorygrid(), 3, invcol::PostNumber), QStringLiteral("4711")) << "still pre-posted";
}

TEST_F(InventoryTyping, ADoubleClickOnVendorAssignsAVendorKeptInTheVendorFile)
{
    showInventory();
    ScriptedDialogHost host;
    host.expectDialog(QStringLiteral("vendorform"), [&](QDialog& form) {
        form.show();
        // Typed as the keyboard would, letters the test's keys cannot send inserted as typed.
        auto* combo = form.findChild<QComboBox*>(QStringLiteral("Combo1"));
        // An editable combo box passes the focus to the line edit inside it, so either of the two
        // is accepted.
        EXPECT_TRUE(form.focusWidget() == combo || combo->isAncestorOf(form.focusWidget())) << "the name has the focus";
        // The spaces around the name are there on purpose: the question below and the saved vendor
        // must show it without them.
        combo->lineEdit()->insert(QStringLiteral("  Bäckerei Müller  "));
        QTest::keyClick(form.focusWidget(), Qt::Key_Tab);
        QTest::keyClicks(form.focusWidget(), QStringLiteral("555-0100"));
        // Scripted here, inside the dialog's own script, because the question comes up while the
        // vendor form is still open.
        host.expectMessage("Confirm Add Vendor", "Add Vendor \"Bäckerei Müller\" ?", MsgResult::Yes);
        QTest::mouseClick(form.findChild<QPushButton*>(QStringLiteral("Command1")), Qt::LeftButton);
        QTest::mouseClick(form.findChild<QPushButton*>(QStringLiteral("Command2")), Qt::LeftButton);
        return form.result();
    });
    pick({2}, invcol::Vendor);
    const auto [widget, at] = spot(2, invcol::Vendor);
    QTest::mouseDClick(widget, Qt::LeftButton, {}, at);
    ASSERT_TRUE(test::waitFor([&] { return host.pending() == 0; }, 5000));
    EXPECT_EQ(column(invcol::Vendor), (QStringList{"", "Bäckerei Müller", ""}));
    EXPECT_EQ(column(invcol::VendorPhone), (QStringList{"", "555-0100", ""}));
    EXPECT_EQ(saved(invcol::Vendor).at(QStringLiteral("Vase")), QStringLiteral("Bäckerei Müller"));
    QFile file(applicationfolder() + QStringLiteral("/Data/vendor.dat"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    // One vendor makes one record of 320 bytes: the name fills the first 50 and the phone number
    // the next 20, both padded with spaces.
    ASSERT_EQ(bytes.size(), 320);
    // Each umlaut is one Latin-1 byte, where UTF-8 would take two and shift the padding. The
    // literal is split after \xe4 because the c that follows is a hex digit and would be read as
    // part of the escape.
    EXPECT_EQ(bytes.left(50), QByteArray("B\xe4" "ckerei M\xfc" "ller").leftJustified(50, ' ')) << "a byte a letter";
    EXPECT_EQ(bytes.mid(50, 20), QByteArray("555-0100").leftJustified(20, ' '));
    // Assigning a vendor ends the double click, whereas a restock goes on to open the cell.
    EXPECT_EQ(openEditor(), nullptr) << "the cell is not edited";
}

TEST_F(InventoryTyping, MassEditSelectedChangesTheListingsOfTheRowsPickedAndNoOther)
{
    // Each item's listing on disk, a quantity of 1 in each.
    std::map<QString, QString> files;
    // The types are those of the inventory rows, because the path of a listing is worked out from
    // both title and type.
    for (const auto& [title, type] : {std::pair{"Lamp", "Store"}, {"Vase", "Regular"}, {"Clock", "Fixed Price"}}) {
        Grid listing;
        initpostgrid(listing);
        listing.setTextMatrix(postrow::Title, kValueCol, QString::fromUtf8(title));
        listing.setTextMatrix(postrow::Quantity, kValueCol, QStringLiteral("1"));
        const QString path = inventorylistingpath(QString::fromUtf8(title), QString::fromUtf8(type));
        savepostfile(listing, path);
        files[QString::fromUtf8(title)] = path;
    }
    const auto bytes = [](const QString& path) {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    };
    // Taken before the edit, so the one listing that was not picked can be compared byte for byte
    // afterwards.
    const QByteArray clockFile = bytes(files.at(QStringLiteral("Clock")));
    showInventory();
    // Sorted by item first, so the rows picked are not the rows the file lists them in.
    QHeaderView* header = view().horizontalHeader();
    const int item = inventorygrid().ColIndex(invcol::Item);
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {},
                      QPoint(header->sectionViewportPosition(item) + header->sectionSize(item) / 2, header->height() / 2));
    // items() leaves out the key row, so an index of 0 in the list is row 1 in the grid.
    const int vase = static_cast<int>(items().indexOf(QStringLiteral("Vase"))) + 1;
    const int lamp = static_cast<int>(items().indexOf(QStringLiteral("Lamp"))) + 1;
    // Their places are looked up after the sort, so the test works whichever way the header click
    // sorted.
    pick({lamp, vase}, invcol::Type);

    ScriptedDialogHost host;
    host.expectDialog(QStringLiteral("inventoryeditform"), [](QDialog& form) {
        form.show();
        QTest::keyClicks(form.findChild<QLineEdit*>(QStringLiteral("Text8")), QStringLiteral("3")); // Quantity
        QTest::mouseClick(form.findChild<QPushButton*>(QStringLiteral("Command1")), Qt::LeftButton);
        return form.result();
    });
    host.expectMessage("Confirm Edit Inventory", "Apply Changes to Selected Inventory Items?", MsgResult::Yes);
    // The count covers both picked items; "1 of 2" would mean that one listing could not be
    // changed.
    host.expectMessage("Inventory Changes Applied", "Changes Applied to 2 of 2 Selected Items", MsgResult::Ok);
    clickNode(QStringLiteral("Mass Edit Selected"));
    ASSERT_TRUE(test::waitFor([&] { return host.pending() == 0; }, 5000));

    EXPECT_EQ(bytes(files.at(QStringLiteral("Clock"))), clockFile) << "a row not picked keeps its listing";
    for (const char* title : {"Lamp", "Vase"}) {
        Grid listing;
        initpostgrid(listing);
        // Each listing is read back from its file into a newly prepared grid, so the 3 must have
        // been saved and not just shown.
        loadpostfile(listing, files.at(QString::fromUtf8(title)));
        EXPECT_EQ(listing.TextMatrix(postrow::Quantity, kValueCol), QStringLiteral("3")) << title;
    }
    // With a quantity of 3 the vase no longer stays "Regular": the change to the listing also
    // changes the type kept in the inventory file.
    EXPECT_EQ(saved(invcol::Type).at(QStringLiteral("Vase")), QStringLiteral("Dutch")) << "a lot of 3";
    // The edited items lose their post numbers, the vase its -1, while the clock, which was not
    // picked, keeps 4711.
    EXPECT_EQ(saved(invcol::PostNumber),
              (std::map<QString, QString>{{"Vase", ""}, {"Lamp", ""}, {"Clock", "4711"}}));
}

} // namespace bm::inventoryview_test
