/*
 * Drives the export and import dialog through simulated mouse and key events, then checks the
 * dialog's controls, the inventory grid in memory and the files on disk. A test first calls
 * start(), which writes an inventory, loads the main window over it and shows the inventory view.
 * It then selects inventory rows, registers the dialog script and message answers on a
 * ScriptedDialogHost, and clicks the tree node that opens the dialog. Because the script runs
 * during that click, all expectations must be registered before it. Exported items leave the
 * inventory and imported ones come back at its top.
 */
#include "windowkit.h"

#include "support/controls.h"
#include "support/desktopopener.h"

#include "inventory/exportimport.h"
#include "inventory/inventoryfiles.h"
#include "inventory/inventorygrid.h"
#include "inventory/ui/inventoryioform.h"
#include "listing/postertable.h"
#include "listing/postfile.h"
#include "mainwindow/inventorybinder.h"
#include "platform/gridview.h"
#include "platform/tablefile.h"
#include "platform/ziparchive.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QSet>
#include <QTest>
#include <QToolBar>
#include <QTreeWidget>

namespace bm::exportimportwindow_test {

using test::ScriptedDialogHost;

// The constant exists for the side effect of its initializer, which registers the inventory reset
// as a hook during static initialization. The inventory grid is shared program state, so rows from
// one test could otherwise reach the next.
const bool inventoryReset = [] {
    test::addResetHook([] { resetInventory(); });
    return true;
}();

// The seller's inventory on disk before the program starts: `count` items, the first three with
// their listing files.
class ExportImportWindow : public test::LoadedWindow
{
protected:
    // Left empty on purpose: the base set-up loads the window, and that has to wait until start()
    // has written the inventory file. A test that skips start() has no window to work with.
    void SetUp() override {}
    // Builds the inventory, saves it, and then runs the base set-up and brings the inventory view
    // to the front. Types repeat in steps of three, so item 3 is Store again and item 4 is
    // Regular. The fatal assertions in here end this helper but not the calling test.
    void start(int count)
    {
        const QString app = applicationfolder();
        QDir().mkpath(app + QStringLiteral("/Data"));
        QDir().mkpath(app + QStringLiteral("/Post/Data"));
        g().apppath = app;
        Grid inventory;
        setupinventorygrid(inventory);
        const char* types[] = {"Store", "Regular", "Fixed Price"};
        for (int i = 0; i < count; ++i) {
            const QString item = i < 3 ? QStringList{"Lamp", "Vase", "Clock"}[i] : QStringLiteral("Item %1").arg(i);
            const QString type = QString::fromLatin1(types[i % 3]);
            // Adding one row makes Rows() - 1 the index of the new last row, which the three cell
            // writes below rely on. Row 0 is the heading, so item i lands in grid row i + 1.
            inventory.setRows(inventory.Rows() + 1);
            setinvcell(inventory, inventory.Rows() - 1, invcol::Item, item);
            setinvcell(inventory, inventory.Rows() - 1, invcol::Type, type);
            setinvcell(inventory, inventory.Rows() - 1, invcol::Category, QStringLiteral("Home"));
            // Items from index 3 on get no listing file. With start(5), "Item 3" and "Item 4" are
            // therefore in the inventory but cannot be exported.
            if (i < 3) {
                Grid listing;
                initpostgrid(listing);
                listing.setTextMatrix(postrow::Title, kValueCol, item);
                listing.setTextMatrix(postrow::AuctionType, kCodeCol, inventorytypecode(type));
                // The path is worked out from the listing itself, so title and auction type have
                // to be filled in before this call.
                savepostfile(listing, postfilepath(listing));
            }
        }
        // Must come before the base set-up, so that the file is there when the window loads.
        inventory.SaveGrid(app + QStringLiteral("/Data/_inventory.dat"));
        test::LoadedWindow::SetUp();
        window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
        clickNode(QStringLiteral("Inventory"));
        ASSERT_TRUE(test::waitFor([&] { return inventoryView().isVisible(); }, 5000));
    }

    GridView& inventoryView() { return window->inventoryBinder().view(); }
    QTreeWidget& tree() { return test::control<QTreeWidget>(*window, "treeview"); }
    void clickNode(const QString& caption) { test::clickTreeNode(*window, caption); }
    // Takes a zero-based row of the view's model, without the heading: model row 0 is row 1 of the
    // inventory grid. Without modifiers the click replaces the selection, with Control it adds a
    // row, and with Shift it extends to a range.
    static void clickRow(GridView& view, int modelRow, Qt::KeyboardModifiers keys = {})
    {
        test::clickGridRow(view, modelRow, keys);
    }
    // Finds the toolbar action by its object name and clicks the widget that shows it, so the
    // press takes the same route as a user's. It returns void because a fatal assertion cannot be
    // used in a function that returns a value.
    static void clickButton(QDialog& form, const char* key)
    {
        auto& bar = test::control<QToolBar>(form, "Toolbar1");
        QAction* action = bar.findChild<QAction*>(QString::fromLatin1(key));
        ASSERT_NE(action, nullptr) << key;
        QTest::mouseClick(bar.widgetForAction(action), Qt::LeftButton);
    }
    static QString status(QDialog& form) { return test::control<QLabel>(form, "Panel1").text(); }
    // Reads the display text from the model attached to the view, so the result follows the order
    // on screen, including a sort made through the header.
    static QStringList rowsOf(GridView& view, int col)
    {
        QStringList texts;
        for (int r = 0; r < view.model()->rowCount(); ++r)
            texts << view.model()->index(r, col).data().toString();
        return texts;
    }
    // Reads the shared inventory grid rather than the view, starting at row 1 to pass over the
    // heading.
    static QStringList items()
    {
        QStringList texts;
        for (int r = 1; r < inventorygrid().Rows(); ++r)
            texts << invcell(inventorygrid(), r, invcol::Item);
        return texts;
    }
};

// Follows one round trip. Lamp and Clock leave the inventory for a new archive, then Clock alone
// is imported, so the inventory ends as Clock, Vase and the archive keeps Lamp.
TEST_F(ExportImportWindow, TheSellerExportsSelectedItemsAndImportsOneBackWithTheMouseAndKeyboard)
{
    start(3);
    // Lamp and Clock selected in the inventory, then the window opened from the tree.
    clickRow(inventoryView(), 0);
    clickRow(inventoryView(), 2, Qt::ControlModifier);
    ASSERT_EQ(inventorygrid().SelectedRows(), 2);

    ScriptedDialogHost host;
    host.expectDialog(QStringLiteral("Inventoryioform"), [&](QDialog& form) {
        EXPECT_EQ(form.windowTitle(), QStringLiteral("Export / Import Posting Inventory"));
        form.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&form));
        auto& list = test::control<GridView>(form, "iolistgrid");
        auto& itemgrid = test::control<GridView>(form, "iogrid");
        auto& name = test::control<QLineEdit>(form, "Text1");
        EXPECT_EQ(list.model()->rowCount(), 0);
        EXPECT_EQ(name.text(), QString());
        // The tool tips the seller sees.
        EXPECT_EQ(name.toolTip(), QStringLiteral("Enter name of new export file (no file extension)"));
        EXPECT_EQ(itemgrid.toolTip(), QStringLiteral("Select Items to Import"));

        // The name typed, then Export.
        name.setFocus();
        // The typed name is normalized: the space becomes an underscore and the extension is
        // dropped whatever its case. "Spring Stock.DAT" is thus listed as "Spring_Stock" and
        // stored as "Spring_Stock.dat".
        QTest::keyClicks(&name, QStringLiteral("Spring Stock.DAT"));
        clickButton(form, "Export");
        EXPECT_EQ(status(form), QStringLiteral("Export Complete!"));
        EXPECT_EQ(rowsOf(list, 0), QStringList{"Spring_Stock"});
        EXPECT_EQ(name.text(), QStringLiteral("Spring_Stock"));
        const int item = 0;
        EXPECT_EQ(rowsOf(itemgrid, item), (QStringList{"Lamp", "Clock"}));
        // Only the six columns of the item grid's set-up are shown.
        int shown = 0;
        // A column counts as shown only if it is neither hidden nor of zero width, since either
        // state keeps it off the screen.
        for (int c = 0; c < itemgrid.model()->columnCount(); ++c)
            shown += itemgrid.isColumnHidden(c) || itemgrid.columnWidth(c) == 0 ? 0 : 1;
        EXPECT_EQ(shown, 6);

        // Clock chosen with the mouse: the status counts it; Import brings it back.
        clickRow(itemgrid, 1);
        EXPECT_EQ(status(form), QStringLiteral("1 Items Selected"));
        clickButton(form, "Import");
        EXPECT_EQ(status(form), QStringLiteral("Import Complete!"));
        EXPECT_EQ(rowsOf(itemgrid, item), QStringList{"Lamp"});

        // Help opens the vendor's page for this window in the seller's browser.
        test::openedUrls().clear();
        clickButton(form, "Help");
        EXPECT_EQ(test::openedUrls().size(), 1u);
        // A failed EXPECT does not stop the script, so the guard keeps index 0 from being read out
        // of an empty list.
        if (!test::openedUrls().empty()) {
            EXPECT_TRUE(test::openedUrls()[0].toString().endsWith(QStringLiteral("/Help/inventoryio.htm")));
        }

        // Alt+X is Exit, without a question.
        QTest::keyClick(&form, Qt::Key_X, Qt::AltModifier);
        EXPECT_FALSE(form.isVisible());
        return form.result();
    });
    // Both answers are registered before the tree click, because the boxes appear while the dialog
    // script is still running.
    host.expectMessage("Confirm Export", "Export 2 Selected Inventory Items?", MsgResult::Yes);
    host.expectMessage("Confirm Import", "Import 1 Selected Items?", MsgResult::Yes);
    clickNode(QStringLiteral("Export-Import Inventory"));
    EXPECT_EQ(host.pending(), 0);

    EXPECT_EQ(items(), (QStringList{"Clock", "Vase"}));
    // Grid row 1 is the first item below the heading, so the imported Clock is both placed first
    // and left selected.
    EXPECT_TRUE(inventorygrid().IsSelected(1));
    // A listing is located by item and type together. Lamp was created as Store and Clock as Fixed
    // Price, so these are the paths start() wrote to. Export took both files away and import
    // restored Clock's.
    EXPECT_FALSE(QFileInfo::exists(inventorylistingpath("Lamp", "Store")));
    EXPECT_TRUE(QFileInfo::exists(inventorylistingpath("Clock", "Fixed Price")));
    // Import also removes Clock's listing from the archive, which leaves Lamp's listing and the
    // item table.
    EXPECT_EQ(ZipArchive(exportfolder() + "/Spring_Stock.dat").members(), (QStringList{"Lamp__7.dat", "_invexport.dat"}));
}

// Opens the dialog three times, with 0, 501 and 500 items selected, to pin both sides of the limit
// and the order of the checks. No export goes through, so all 501 items must remain at the end.
TEST_F(ExportImportWindow, AnExportNeedsASelectionANameAndAtMostFiveHundredItems)
{
    start(501);
    {
        // Nothing selected.
        inventorygrid().clearSelection();
        ScriptedDialogHost host;
        host.expectDialog(QStringLiteral("Inventoryioform"), [&](QDialog& form) {
            form.show();
            EXPECT_TRUE(QTest::qWaitForWindowExposed(&form));
            // The name box is empty here too, yet the message expected is the one about the
            // selection, so that check comes before the one on the name.
            clickButton(form, "Export");
            return 0;
        });
        host.expectMessage("Export Aborted", "No Inventory Items Selected for Exporting", MsgResult::Ok);
        clickNode(QStringLiteral("Export-Import Inventory"));
        EXPECT_EQ(host.pending(), 0);
    }
    // 501 rows selected: the export does not start.
    clickRow(inventoryView(), 0);
    // Model rows 0 to 500 make 501 items, one above the limit. Starting the range at row 1 further
    // down gives exactly 500.
    clickRow(inventoryView(), 500, Qt::ShiftModifier);
    ASSERT_EQ(inventorygrid().SelectedRows(), 501);
    {
        ScriptedDialogHost host;
        host.expectDialog(QStringLiteral("Inventoryioform"), [&](QDialog& form) {
            form.show();
            EXPECT_TRUE(QTest::qWaitForWindowExposed(&form));
            QTest::keyClicks(&test::control<QLineEdit>(form, "Text1"), QStringLiteral("big"));
            clickButton(form, "Export");
            return 0;
        });
        host.expectMessage("Too Many Items Selected",
                           "Too many items selected for a single export. 500 items Max Please.", MsgResult::Ok);
        clickNode(QStringLiteral("Export-Import Inventory"));
        EXPECT_EQ(host.pending(), 0);
    }
    // 500: the export is offered; the name ".dat" alone is no name, and the focus goes to the box.
    clickRow(inventoryView(), 1);
    clickRow(inventoryView(), 500, Qt::ShiftModifier);
    ASSERT_EQ(inventorygrid().SelectedRows(), 500);
    {
        ScriptedDialogHost host;
        host.expectDialog(QStringLiteral("Inventoryioform"), [&](QDialog& form) {
            form.show();
            EXPECT_TRUE(QTest::qWaitForWindowExposed(&form));
            auto& name = test::control<QLineEdit>(form, "Text1");
            QTest::keyClicks(&name, QStringLiteral(" .dat "));
            // Trimming the blanks and dropping the extension leaves nothing of " .dat ", so the
            // name message appears before any question is asked. That is why a single Confirm
            // Export answer covers the two clicks on Export.
            clickButton(form, "Export");
            EXPECT_TRUE(name.hasFocus());
            // Removes the rejected text so that the second attempt is named just "big".
            name.clear();
            QTest::keyClicks(&name, QStringLiteral("big"));
            clickButton(form, "Export");
            return 0;
        });
        host.expectMessage("Export File Name Not Supplied",
                           "Select Existing Export File or Enter Name to Create a New Export File", MsgResult::Ok);
        // Answering No must leave everything as it was, which the item count and the empty list of
        // export files confirm afterwards.
        host.expectMessage("Confirm Export", "Export 500 Selected Inventory Items?", MsgResult::No);
        clickNode(QStringLiteral("Export-Import Inventory"));
        EXPECT_EQ(host.pending(), 0);
    }
    EXPECT_EQ(inventoryrecords(inventorygrid()), 501);
    EXPECT_TRUE(listexportfiles().empty());
}

// The question is answered Yes, but neither item has a listing to pack. The export must then stop
// with its explanation, keep both items in the inventory and leave no empty archive behind.
TEST_F(ExportImportWindow, AnExportOfItemsWithoutListingsSaysNothingWasExportedAndWhy)
{
    start(5);
    // The last two items have no listing file.
    clickRow(inventoryView(), 3);
    clickRow(inventoryView(), 4, Qt::ControlModifier);
    ASSERT_EQ(inventorygrid().SelectedRows(), 2);

    ScriptedDialogHost host;
    host.expectDialog(QStringLiteral("Inventoryioform"), [&](QDialog& form) {
        form.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&form));
        QTest::keyClicks(&test::control<QLineEdit>(form, "Text1"), QStringLiteral("ghosts"));
        clickButton(form, "Export");
        EXPECT_EQ(status(form), QString()) << "no \"Export Complete!\"";
        EXPECT_EQ(test::control<GridView>(form, "iolistgrid").model()->rowCount(), 0);
        QTest::keyClick(&form, Qt::Key_X, Qt::AltModifier);
        return form.result();
    });
    host.expectMessage("Confirm Export", "Export 2 Selected Inventory Items?", MsgResult::Yes);
    host.expectMessage("Export Aborted",
                       "None of the 2 selected items has a saved listing file that can be read, and an item is exported "
                       "only with its listing. Nothing was exported.",
                       MsgResult::Ok);
    clickNode(QStringLiteral("Export-Import Inventory"));
    EXPECT_EQ(host.pending(), 0);
    EXPECT_TRUE(listexportfiles().empty());
    EXPECT_EQ(inventoryrecords(inventorygrid()), 5);
}

// Puts one unreadable and one good archive in the export folder before the dialog opens. Choosing
// the first must report the damage and still leave the dialog usable for the second.
TEST_F(ExportImportWindow, AFileThatCannotBeReadShowsNoItemsAndTheKeyboardOpensTheNextFile)
{
    start(3);
    writeFileAtomically(exportfolder() + "/Broken.dat", "no archive at all");
    ZipArchive good(exportfolder() + "/Good.dat");
    Grid table;
    initializeiogrid(table);
    // The values follow the column order of the item table: the item name first and the type
    // third, with the second column left blank.
    table.AddItem({"Teapot", "", "Regular"});
    good.addBytes("_invexport.dat", serializeTable(table));
    good.save();

    ScriptedDialogHost host;
    host.expectDialog(QStringLiteral("Inventoryioform"), [&](QDialog& form) {
        form.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&form));
        auto& list = test::control<GridView>(form, "iolistgrid");
        auto& itemgrid = test::control<GridView>(form, "iogrid");
        EXPECT_EQ(rowsOf(list, 0), (QStringList{"Broken", "Good"}));
        clickRow(list, 0);
        EXPECT_EQ(itemgrid.model()->rowCount(), 0);
        EXPECT_EQ(test::control<QLineEdit>(form, "Text1").text(), QStringLiteral("Broken"));
        // The damaged file gave no rows to select, so Import is expected to stop with its own
        // message.
        clickButton(form, "Import");
        // The arrow key moves to the next file, which opens.
        list.setFocus();
        QTest::keyClick(&list, Qt::Key_Down);
        EXPECT_EQ(rowsOf(itemgrid, 0), QStringList{"Teapot"});
        EXPECT_EQ(test::control<QLineEdit>(form, "Text1").text(), QStringLiteral("Good"));
        return 0;
    });
    host.expectMessage("Error Opening Export File", test::containing("The archive Broken.dat is damaged"), MsgResult::Ok);
    host.expectMessage("Import Aborted", "No Items Selected for Importing", MsgResult::Ok);
    clickNode(QStringLiteral("Export-Import Inventory"));
    EXPECT_EQ(host.pending(), 0);
}

// An export file brought in from elsewhere, holding the one item `item` of Type Regular.
void placeExportFile(const QString& fileName, const QString& item)
{
    // The archive gets an item table but no listing file for the item. An import from it still has
    // to succeed, as Teapot's does.
    ZipArchive file(exportfolder() + QLatin1Char('/') + fileName);
    Grid table;
    initializeiogrid(table);
    table.AddItem({item, "", "Regular"});
    file.addBytes("_invexport.dat", serializeTable(table));
    file.save();
}

// The files of \Post\Export, in no order.
QSet<QString> exportFiles()
{
    const QStringList files = QDir(exportfolder()).entryList(QDir::Files);
    // Both iterators must come from the same list, hence the named variable above. Comparing sets
    // also reveals a stray extra file, whatever order the folder is read in.
    return QSet<QString>(files.begin(), files.end());
}

// Opens the archive from disk again, so it checks what was saved and not what the dialog displays.
QStringList tableItems(const QString& fileName)
{
    Grid table;
    readitemtable(ZipArchive(exportfolder() + QLatin1Char('/') + fileName), table);
    QStringList names;
    for (int r = 1; r < table.Rows(); ++r)
        names << invcell(table, r, invcol::Item);
    return names;
}

// Covers the link between a listed name and its file. One extension is removed for display, so
// "old.dat.dat" is listed as "old.dat", and exporting under that name must reach the same file and
// not create "old.dat". The second half checks that typed names match existing files regardless of
// case.
TEST_F(ExportImportWindow, AListedNameExportsIntoItsOwnFileAndASortedRowImportsItsOwnItem)
{
    start(3);
    QDir().mkpath(exportfolder());
    placeExportFile("Stock.DAT", "Teapot");
    placeExportFile("old.dat.dat", "Kettle");
    // Lamp goes into the file the list shows as "old.dat", chosen with the mouse.
    clickRow(inventoryView(), 0);
    {
        ScriptedDialogHost host;
        host.expectDialog(QStringLiteral("Inventoryioform"), [&](QDialog& form) {
            form.show();
            EXPECT_TRUE(QTest::qWaitForWindowExposed(&form));
            auto& list = test::control<GridView>(form, "iolistgrid");
            EXPECT_EQ(rowsOf(list, 0), (QStringList{"Stock", "old.dat"}));
            // Row 1 is "old.dat", because the expected order puts the capital S of "Stock" ahead
            // of the small o.
            clickRow(list, 1);
            EXPECT_EQ(test::control<QLineEdit>(form, "Text1").text(), QStringLiteral("old.dat"));
            clickButton(form, "Export");
            EXPECT_EQ(status(form), QStringLiteral("Export Complete!"));
            EXPECT_EQ(rowsOf(test::control<GridView>(form, "iogrid"), 0), (QStringList{"Kettle", "Lamp"}));
            EXPECT_EQ(rowsOf(list, 0), (QStringList{"Stock", "old.dat"}));
            clickButton(form, "Close");
            return 0;
        });
        host.expectMessage("Confirm Export", "Export 1 Selected Inventory Items?", MsgResult::Yes);
        clickNode(QStringLiteral("Export-Import Inventory"));
        EXPECT_EQ(host.pending(), 0);
    }
    EXPECT_EQ(tableItems("old.dat.dat"), (QStringList{"Kettle", "Lamp"}));
    // Still the same two files: the export went into the existing archive under its double
    // extension.
    EXPECT_EQ(exportFiles(), (QSet<QString>{"Stock.DAT", "old.dat.dat"}));

    // Vase goes into "Stock.DAT" typed as "stock"; then the item grid, sorted by a click on its
    // header, imports the row clicked.
    ASSERT_EQ(items(), (QStringList{"Vase", "Clock"}));
    // Lamp has left the inventory, so model row 0 is now Vase.
    clickRow(inventoryView(), 0);
    {
        ScriptedDialogHost host;
        host.expectDialog(QStringLiteral("Inventoryioform"), [&](QDialog& form) {
            form.show();
            EXPECT_TRUE(QTest::qWaitForWindowExposed(&form));
            auto& name = test::control<QLineEdit>(form, "Text1");
            auto& itemgrid = test::control<GridView>(form, "iogrid");
            QTest::keyClicks(&name, QStringLiteral("stock"));
            clickButton(form, "Export");
            EXPECT_EQ(rowsOf(itemgrid, 0), (QStringList{"Teapot", "Vase"}));
            EXPECT_EQ(name.text(), QStringLiteral("Stock"));
            QHeaderView* header = itemgrid.horizontalHeader();
            // Teapot, Vase is already in ascending order, so the first click may change nothing
            // and a second may be needed for descending. The loop stops once Vase leads, and
            // value(0) gives an empty string if there are no rows. The click lands in the middle
            // of the first header section.
            for (int click = 0; click < 2 && rowsOf(itemgrid, 0).value(0) != QStringLiteral("Vase"); ++click)
                QTest::mouseClick(header->viewport(), Qt::LeftButton, {},
                                  QPoint(header->sectionViewportPosition(0) + header->sectionSize(0) / 2, header->height() / 2));
            EXPECT_EQ(rowsOf(itemgrid, 0), (QStringList{"Vase", "Teapot"}));
            // After the sort row 1 shows Teapot, while in the file's own order row 1 is Vase. An
            // import that used the screen row as a table row would bring back the wrong item.
            clickRow(itemgrid, 1);
            clickButton(form, "Import");
            EXPECT_EQ(status(form), QStringLiteral("Import Complete!"));
            EXPECT_EQ(rowsOf(itemgrid, 0), QStringList{"Vase"});
            clickButton(form, "Close");
            return 0;
        });
        host.expectMessage("Confirm Export", "Export 1 Selected Inventory Items?", MsgResult::Yes);
        host.expectMessage("Confirm Import", "Import 1 Selected Items?", MsgResult::Yes);
        clickNode(QStringLiteral("Export-Import Inventory"));
        EXPECT_EQ(host.pending(), 0);
    }
    EXPECT_EQ(tableItems("Stock.DAT"), QStringList{"Vase"});
    // Vase went out and Teapot came in at the top, above the untouched Clock.
    EXPECT_EQ(items(), (QStringList{"Teapot", "Clock"}));
    EXPECT_EQ(exportFiles(), (QSet<QString>{"Stock.DAT", "old.dat.dat"}));
}

} // namespace bm::exportimportwindow_test
