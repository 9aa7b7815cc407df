/*
 * Drives the poster window through its toolbar, grid, value lists and dialogs, then checks what
 * reached the cells, the shared state and the files on disk. A typical test queues the expected
 * dialogs and messages on a ScriptedDialogHost, presses a button, and uses pending() to prove that
 * each one was met, so an expectation has to be queued before the press that triggers it. Column 1
 * of the grid holds the text the seller sees and column 2 the code behind it. The grid,
 * listingg(), settings() and webg() are reached through global accessors, so a test that opens a
 * second poster first deletes the one loaded, because the saved place is read while a poster
 * loads.
 */
#include "posterwindow.h"

#include "core/globals.h"
#include "core/settings.h"
#include "core/windowstate.h"
#include "listing/listingglobals.h"
#include "listing/listingtypes.h"
#include "listing/postercommands.h"
#include "listing/postermodel.h"
#include "listing/posterprefs.h"
#include "listing/postfile.h"
#include "listing/postvalidation.h"
#include "web/webglobals.h"

#include "platform/windowplace.h"

#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QLabel>
#include <QProgressBar>
#include <QScreen>
#include <QScopeGuard>
#include <QStatusBar>

namespace bm::postform_test {

using listing_test::chooseType;
using listing_test::PosterWindowTest;
using listing_test::readBytes;
using listing_test::writeBytes;
using test::ScriptedDialogHost;

TEST_F(PosterWindowTest, OpensWithAnEmptyListingAndOnlyCreateAuctionEnabled)
{
    EXPECT_EQ(window->windowTitle(), QStringLiteral("Brindlemark  Poster"));
    EXPECT_EQ(postgrid().Rows(), 82);
    EXPECT_EQ(cell(0, 0), QStringLiteral("Title"));
    // Separators are written as "-" so that one comparison fixes the order of the buttons and
    // their grouping together.
    QStringList keys;
    for (QAction* a : test::control<QToolBar>(*window, "Toolbar1").actions())
        keys << (a->isSeparator() ? QStringLiteral("-") : a->objectName());
    EXPECT_EQ(keys, (QStringList{"SaveDefaults", "CreateAuction", "PostAuction", "ScheduledPost", "-", "Dupe", "-",
                                 "Inventory"}));
    EXPECT_EQ(action("CreateAuction").text(), QStringLiteral("Create Auction"));
    EXPECT_EQ(action("CreateAuction").toolTip(), QStringLiteral("Create New Auction"));
    EXPECT_EQ(action("Upload Pixes").text(), QStringLiteral("Upload Pixes Now"));
    EXPECT_EQ(action("Convertfixed").text(), QStringLiteral("Convert to Fixed Price Item"));
    EXPECT_TRUE(action("CreateAuction").isEnabled());
    // With no listing type chosen there is nothing to save, post or duplicate. The next test shows
    // three of these buttons coming on once a type is picked.
    for (const char* key : {"SaveDefaults", "PostAuction", "Inventory", "ScheduledPost", "Dupe"})
        EXPECT_FALSE(action(key).isEnabled()) << key;
    // The defaults files are made on the first opening.
    for (const ListingType& type : listingtypes())
        EXPECT_TRUE(QFileInfo::exists(defaultsfilepath(type))) << type.text.toStdString();
    EXPECT_TRUE(grid().horizontalHeader()->isHidden());
    EXPECT_TRUE(grid().isColumnHidden(2)) << "column 2 is never shown";
}

// Goes through CreateAuction three times: a first choice of Store, a refused press while that
// listing is unsaved, and a switch to Regular after the listing was added to the inventory. Adding
// it is what counts as the save here.
TEST_F(PosterWindowTest, CreateAuctionChoosesATypeLoadsItsDefaultsAndSwitchingNeedsASaveFirst)
{
    ScriptedDialogHost host;
    host.expectDialog(QStringLiteral("auctiontypeselectorform"), [](QDialog& selector) {
        // It opens on "Regular Auction" while no type is chosen.
        EXPECT_TRUE(test::control<QRadioButton>(selector, "Option1").isChecked());
        return chooseType("Option2")(selector);
    });
    press("CreateAuction");
    EXPECT_EQ(host.pending(), 0);
    EXPECT_EQ(listingg().auctiontype, QStringLiteral("Store"));
    EXPECT_EQ(cell(2), QStringLiteral("30 Days"));
    // Row 23 carries a code that follows the type: 7 after Store here, 0 after Regular further
    // down.
    EXPECT_EQ(cell(23, 2), QStringLiteral("7"));
    EXPECT_EQ(test::control<QLabel>(*window, "Panel2").text(), QStringLiteral("Store Auction Defaults Loaded"));
    EXPECT_TRUE(grid().isRowHidden(8)) << "a store item has no Buy It Now row";
    EXPECT_FALSE(grid().isRowHidden(31));
    for (const char* key : {"SaveDefaults", "PostAuction", "Inventory"})
        EXPECT_TRUE(action(key).isEnabled()) << key;
    EXPECT_EQ(action("Inventory").text(), QStringLiteral("  Add to Inventory"));
    EXPECT_EQ(grid().currentIndex().row(), 0);

    // The listing was never saved: another cannot replace it.
    host.expectMessage("Operation Aborted", "You forgot to save current Auction!", MsgResult::Ok);
    // No selector is scripted for this press, only the message: the refusal has to come before any
    // type can be chosen.
    press("CreateAuction");
    EXPECT_EQ(host.pending(), 0);

    typeInto(0, QStringLiteral("Blue Vase"));
    // The description's editor is a window of its own, not part of the listing editor.
    postgrid().setTextMatrix(postrow::Description, 1, QStringLiteral("A tall blue vase."));
    typeInto(6, QStringLiteral("12.50"));
    // Set before the category is typed: with this setting on, row 10 takes a typed number instead
    // of a choice from the categories, and the number goes into column 2 as well.
    settings().manualcategory = 1;
    typeInto(10, QStringLiteral("4700"));
    EXPECT_EQ(cell(10, 2), QStringLiteral("4700")) << "the typed category number is its code";
    // The hook takes the place of the real add. A row above zero in editinventoryrow marks the
    // listing as stored, and the empty optional means no failure, so the button can change to
    // "Update Inventory".
    hooks().inventory.addtoinventory.fill([] {
        listingg().editinventoryrow = 1;
        return std::optional<Failure>();
    });
    press("Inventory");
    EXPECT_EQ(action("Inventory").text(), QStringLiteral("Update Inventory"));

    // The same press that was refused above now reaches the selector, since the listing has been
    // added.
    host.expectDialog(QStringLiteral("auctiontypeselectorform"), [](QDialog& selector) {
        EXPECT_TRUE(test::control<QRadioButton>(selector, "Option2").isChecked()) << "it opens on the current type";
        return chooseType("Option1")(selector);
    });
    press("CreateAuction");
    EXPECT_EQ(host.pending(), 0);
    EXPECT_EQ(listingg().auctiontype, QStringLiteral("Regular"));
    // The switch has to undo what Store did: rows 8 and 31 trade visibility, the duration goes
    // from 30 to 7 days, and the button offers an add again because the new listing is in no
    // inventory row.
    EXPECT_EQ(cell(23, 2), QStringLiteral("0"));
    EXPECT_EQ(cell(2), QStringLiteral("7 Days"));
    EXPECT_FALSE(grid().isRowHidden(8));
    EXPECT_FALSE(grid().isRowHidden(7));
    EXPECT_TRUE(grid().isRowHidden(31));
    EXPECT_EQ(action("Inventory").text(), QStringLiteral("  Add to Inventory"));
}

// The poster destroyed while shown, with a title half typed: the window hides as it goes, and the
// editor that loses the focus ends its edit then; the poster's own edit handler must not run on a
// window already partly destroyed (it clears the pre-post session, among other things).
TEST_F(PosterWindowTest, APosterDestroyedWithACellEditorOpenHandlesNoEditAsItGoes)
{
    ScriptedDialogHost host;
    host.expectDialog(QStringLiteral("auctiontypeselectorform"), chooseType("Option1"));
    press("CreateAuction");
    ASSERT_EQ(host.pending(), 0);
    // The poster is the active window again once the selector is gone, its editor takes the focus.
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window));
    clickCell(postrow::Title);
    // The editor must really hold the focus before the window goes. Without it, hiding the window
    // would take no focus away, no edit would end, and the test would pass without reaching the
    // case it is for.
    ASSERT_TRUE(test::waitFor([&] { return openEditor() != nullptr && openEditor()->hasFocus(); }, 5000));
    // No Return follows, so the edit is still open when the window is destroyed.
    QTest::keyClicks(openEditor(), QStringLiteral("Blue Va"));
    // A marker for the edit handler, which clears the session id when it runs. It is set after the
    // typing, so if "4711" survives the delete, the handler did not run during it.
    listingg().prepostsessionid = QStringLiteral("4711");

    delete window;
    // The fixture's pointer would otherwise still name the destroyed window.
    window = nullptr;
    EXPECT_EQ(postformloaded(), nullptr);
    EXPECT_EQ(listingg().prepostsessionid, QStringLiteral("4711"));
}

TEST_F(PosterWindowTest, CancellingTheTypeSelectorChangesNothingButTheInventoryButton)
{
    const QString duration = cell(2);
    ScriptedDialogHost host;
    // The dialog is shown and closed for real, and its own result is handed back, so the poster
    // sees what a seller's click on the close box gives.
    host.expectDialog(QStringLiteral("auctiontypeselectorform"), [](QDialog& selector) {
        selector.show();
        selector.close();   // the close box is Cancel
        return selector.result();
    });
    press("CreateAuction");
    EXPECT_EQ(host.pending(), 0);
    EXPECT_EQ(listingg().auctiontype, QString());
    EXPECT_FALSE(action("Inventory").isEnabled());
    EXPECT_EQ(cell(2), duration);
}

// Each pickFromList call opens the list of one row and runs the given steps while the list waits.
// The cells are read only after it returns, when the choice has been written: text to column 1,
// code to column 2.
TEST_F(PosterWindowTest, TheValueListsOpenOverTheirRowsAndCloseOnlyWithEnterOrADoubleClick)
{
    listingg().auctiontype = QStringLiteral("Regular");
    // The list opens on the text already in the cell. Starting from "Optional", one Down and
    // Return therefore give "Required" with code 2.
    postgrid().setTextMatrix(37, 1, QStringLiteral("Optional"));
    pickFromList(37, [&](QListWidget& list) {
        EXPECT_FALSE(grid().isEnabled()) << "the grid waits while the list is open";
        EXPECT_EQ(list.count(), 4);
        EXPECT_EQ(list.currentItem()->text(), QStringLiteral("Optional"));
        QTest::keyClick(&list, Qt::Key_Escape);
        EXPECT_TRUE(list.isVisible()) << "Escape does nothing";
        // Toolbar buttons are ignored while a list waits.
        action("CreateAuction").trigger();
        QTest::keyClick(&list, Qt::Key_Down);
        QTest::keyClick(&list, Qt::Key_Return);
    });
    EXPECT_EQ(cell(37), QStringLiteral("Required"));
    EXPECT_EQ(cell(37, 2), QStringLiteral("2"));
    // Had the toolbar press been handled while the list was open, the type selector would have
    // come up. The type still being Regular shows that it was dropped.
    EXPECT_EQ(listingg().auctiontype, QStringLiteral("Regular"));

    pickFromList(47, [](QListWidget& list) {
        QListWidgetItem* israel = list.item(6);
        // visualItemRect answers in viewport coordinates, so the clicks go to the viewport and not
        // to the list widget itself.
        const QRect rect = list.visualItemRect(israel);
        QTest::mouseClick(list.viewport(), Qt::LeftButton, {}, rect.center());
        EXPECT_TRUE(list.isVisible()) << "a single click only selects";
        QTest::mouseDClick(list.viewport(), Qt::LeftButton, {}, rect.center());
    });
    EXPECT_EQ(cell(47), QStringLiteral("Israel"));
    // The code does not come from the position in the list: "Israel" is item 6 but its code is
    // 100.
    EXPECT_EQ(cell(47, 2), QStringLiteral("100"));

    pickFromList(2, [](QListWidget& list) {
        EXPECT_EQ(list.count(), 5);
        // Row 4 is the last of the five durations. Key_Enter is the keypad key, which Qt reports
        // apart from the Key_Return used above, so both have to close the list.
        list.setCurrentRow(4);
        QTest::keyClick(&list, Qt::Key_Enter);
    });
    EXPECT_EQ(cell(2), QStringLiteral("10 Days"));
    EXPECT_EQ(cell(2, 2), QStringLiteral("10"));
}

TEST_F(PosterWindowTest, TheGalleryListOffersTheImagesAndLeavesItsEditorOpen)
{
    // Row 14 holds the second image and the first is left empty, so the first entry offered is
    // "Use Image 2": the list skips empty image rows but keeps their numbers.
    postgrid().setTextMatrix(14, 1, QStringLiteral("vase2.jpg"));
    // An old path left in column 2. Choosing an image must empty it, or the listing would go on
    // carrying the earlier picture beside the new name.
    postgrid().setTextMatrix(18, 2, QStringLiteral("/home/me/old.jpg"));
    pickFromList(18, [](QListWidget& list) {
        EXPECT_EQ(list.item(0)->text(), QStringLiteral("Use Image 2"));
        QTest::keyClick(&list, Qt::Key_Return);
    });
    EXPECT_EQ(cell(18), QStringLiteral("vase2.jpg"));
    EXPECT_EQ(cell(18, 2), QString());
    EXPECT_TRUE(test::waitFor([&] { return grid().viewport()->findChild<QLineEdit*>() != nullptr; }, 5000));
}

TEST_F(PosterWindowTest, WithImageNamesTypedTheGalleryTakesTheFirstImageInsteadOfAList)
{
    // With this setting on, a click on the gallery row opens its editor already filled from row
    // 13, and no list appears. Return then only has to confirm the name.
    settings().manualimagenames = 1;
    postgrid().setTextMatrix(13, 1, QStringLiteral("vase1.jpg"));
    clickCell(18);
    QLineEdit* editor = nullptr;
    ASSERT_TRUE(test::waitFor([&] { return (editor = grid().viewport()->findChild<QLineEdit*>()) != nullptr; }, 5000));
    EXPECT_EQ(editor->text(), QStringLiteral("vase1.jpg"));
    EXPECT_FALSE(list().isVisible());
    QTest::keyClick(editor, Qt::Key_Return);
    EXPECT_EQ(cell(18), QStringLiteral("vase1.jpg"));
}

TEST_F(PosterWindowTest, ACheckRowFlipsWithAClickAndAnItemSpecificsRowCannotBeEdited)
{
    postgrid().setCellChecked(58, 1, CellCheck::Checked);
    clickCell(58);
    // Each flip is waited for before the next click, so that the second click starts from a
    // settled box and the two states are seen one after the other.
    ASSERT_TRUE(test::waitFor([&] { return postgrid().CellChecked(58, 1) == CellCheck::Unchecked; }, 5000));
    clickCell(58);
    ASSERT_TRUE(test::waitFor([&] { return postgrid().CellChecked(58, 1) == CellCheck::Checked; }, 5000));
    clickCell(26);   // no box yet: an unticked one
    ASSERT_TRUE(test::waitFor([&] { return postgrid().CellChecked(26, 1) == CellCheck::Unchecked; }, 5000));
    EXPECT_TRUE(test::control<QToolBar>(*window, "Toolbar1").isEnabled());
}

// Moving the cursor is enough to change the panel; no cell is opened. The order of the moves
// matters: the description row keeps the previous text, so it is visited while row 11's text is
// showing, and row 3 then proves that other rows do empty the panel.
TEST_F(PosterWindowTest, TheStatusBarHelpsWithTheRowUnderTheCursor)
{
    QLabel& panel = test::control<QLabel>(*window, "Panel2");
    grid().setFocus();
    grid().setCurrentIndex(postgrid().index(8, 1));
    EXPECT_EQ(panel.text(), QStringLiteral("Enter Buy it Now Price (Must be higher than Starting Bid)"));
    QTest::keyClick(&grid(), Qt::Key_Down);   // row 9 is a spacer: the panel empties
    EXPECT_EQ(panel.text(), QString());
    grid().setCurrentIndex(postgrid().index(10, 1));
    EXPECT_EQ(panel.text(), QStringLiteral("Select Category"));
    // The setting is read when the cursor arrives on a row, so changing it between two moves
    // changes the help of the next category row.
    settings().manualcategory = 1;
    grid().setCurrentIndex(postgrid().index(11, 1));
    EXPECT_EQ(panel.text(), QStringLiteral("Enter Category Number"));
    grid().setCurrentIndex(postgrid().index(1, 1));
    EXPECT_EQ(panel.text(), QStringLiteral("Enter Category Number")) << "the description leaves the text";
    grid().setCurrentIndex(postgrid().index(3, 1));
    EXPECT_EQ(panel.text(), QString());
}

TEST_F(PosterWindowTest, ActivationHidesTheRowsTheSellerHidesAndShowsTheMarkers)
{
    // Written after the window opened, so only the activation below can pick it up. "gallery
    // image" is in lower case here and as "Gallery Image" in the next test, and both hide row 18:
    // case does not count in matching labels.
    writeBytes(appFile(QStringLiteral("Post/Config/hiderows.cfg")), "PIC URL\r\ngallery image\r\n");
    // Codes in column 2 decide the markers. The one in row 19 puts a picture on the description
    // row's label (row 1, column 0), while the one in row 52 marks its own cell; row 34 has no
    // code and gets none.
    postgrid().setTextMatrix(19, 2, QStringLiteral("&attr3801_10=38011"));
    postgrid().setTextMatrix(52, 2, QStringLiteral("&ReturnPolicy=1"));
    grid().setCurrentIndex(postgrid().index(37, 1));
    window->Form_Activate();
    EXPECT_EQ(grid().currentIndex().row(), 37) << "the seller's cursor stays where it was";
    EXPECT_TRUE(grid().isRowHidden(17));
    EXPECT_TRUE(grid().isRowHidden(18));
    // The file does not name row 9, a spacer, yet it is hidden as well.
    EXPECT_TRUE(grid().isRowHidden(9));
    EXPECT_FALSE(grid().isRowHidden(16));
    EXPECT_FALSE(postgrid().CellPicture(1, 0).isNull());
    EXPECT_FALSE(postgrid().CellPicture(52, 1).isNull());
    EXPECT_TRUE(postgrid().CellPicture(34, 1).isNull());
    // Markers are worked out anew at each activation: with the code gone, the next one takes the
    // picture away again.
    postgrid().setTextMatrix(19, 2, QString());
    window->Form_Activate();
    EXPECT_TRUE(postgrid().CellPicture(1, 0).isNull());
}

// A damaged row-hiding file of 256 MB (mostly nothing) is read only as far as any such file goes: the
// labels at its start still hide their rows, and the rest is never held in memory.
TEST_F(PosterWindowTest, AHugeRowHidingFileIsReadOnlyAtItsStart)
{
    const QString path = appFile(QStringLiteral("Post/Config/hiderows.cfg"));
    writeBytes(path, "PIC URL\r\nGallery Image\r\n");
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        // resize keeps the bytes already written and fills the rest with zeros, so both labels
        // stay at the start of a file of 268,435,456 bytes.
        ASSERT_TRUE(file.resize(qint64(256) << 20));   // sparse: no disk taken
    }
    const std::optional<QStringList> labels = readhiddenrowlabels();
    ASSERT_TRUE(labels.has_value());
    // Only the first two entries are compared, since the zeros that were read after them may add
    // entries of their own.
    EXPECT_EQ(labels->mid(0, 2), (QStringList{"PIC URL", "Gallery Image"}));
    qsizetype read = 0;
    for (const QString& label : *labels)
        read += label.size();
    // The characters of all labels added up stay within the limit on settings files, which shows
    // that the reading stopped there and did not merely ignore the rest.
    EXPECT_LE(read, kMaxPosterSettingsBytes);
    window->Form_Activate();
    EXPECT_TRUE(grid().isRowHidden(postrow::PicUrl));
    EXPECT_TRUE(grid().isRowHidden(postrow::Gallery));
    EXPECT_FALSE(grid().isRowHidden(postrow::Image4));
}

// A title of a no-break space is cleaned into a blank, which names no listing: the check refuses it
// before the inventory could write "__0.dat", the file every such title would share.
TEST_F(PosterWindowTest, ATitleTypedAsANoBreakSpaceIsMissing)
{
    ScriptedDialogHost host;
    host.expectDialog(QStringLiteral("auctiontypeselectorform"), chooseType("Option1"));
    press("CreateAuction");
    ASSERT_EQ(host.pending(), 0);
    postgrid().setTextMatrix(postrow::Description, 1, QStringLiteral("A vase."));
    // The third argument is the text the cell must hold after cleaning: the no-break space turns
    // into an ordinary one, which the title check then counts as missing.
    typeInto(postrow::Title, QString(QChar(0xA0)), QStringLiteral(" "), true);
    EXPECT_EQ(posterProblem(), Failure::inMessageBox(QStringLiteral("Title Missing !"), QStringLiteral("Post Error")));
    EXPECT_EQ(host.pending(), 0);
}

TEST_F(PosterWindowTest, EscapeOnlyAsksARunningListingOperationToStop)
{
    grid().setFocus();
    QTest::keyClick(&grid(), Qt::Key_Escape);
    EXPECT_FALSE(g().dialogcancelled);
    EXPECT_TRUE(window->isVisible());
    // The same key is pressed with the flag down and then up. Only this flag makes Escape a
    // request to stop; the window stays open either way.
    webg().postinginprogress = true;
    QTest::keyClick(&grid(), Qt::Key_Escape);
    EXPECT_TRUE(g().dialogcancelled);
    // Nor can the window close meanwhile.
    window->close();
    EXPECT_TRUE(window->isVisible());
    // The window refuses to close while the flag is up, so it is lowered before the test ends.
    webg().postinginprogress = false;
}

TEST_F(PosterWindowTest, UploadProgressMovesBothBarsAndAFullReportKeepsTheValue)
{
    mFTP_FileTransferProgress(500, 1000);
    auto& bar = test::control<QProgressBar>(*window, "pb");
    EXPECT_EQ(bar.maximum(), 1000);
    EXPECT_EQ(bar.value(), 500);
    EXPECT_EQ(windowstate().progress.value(), 500);
    // A report with nothing left to send leaves the bar where it was, at 500 of 1000, and does not
    // move it to the end.
    mFTP_FileTransferProgress(1000, 1000);
    EXPECT_EQ(bar.value(), 500);
    EXPECT_EQ(windowstate().progress.maximum(), 1000);
}

TEST_F(PosterWindowTest, ClosingClearsTheTypeRemembersThePlaceAndEndsAWaitingList)
{
    listingg().auctiontype = QStringLiteral("Store");
    window->move(60, 40);
    window->resize(700, 650);
    postgrid().setTextMatrix(21, 1, QStringLiteral("Hidden"));
    // The window is closed from inside the waiting list. The wait has to end by itself, otherwise
    // pickFromList would never return and the checks below would not be reached.
    pickFromList(21, [&](QListWidget&) { window->close(); });
    EXPECT_FALSE(window->isVisible());
    EXPECT_EQ(listingg().auctiontype, QString());
    EXPECT_EQ(postgrid().Rows(), 0) << "the listing goes with the window";
    const PosterPrefs prefs = parseposterprefs(readBytes(posterprefsfile()));
    // geometry() leaves out the title bar and borders, unlike pos(), and the file holds twips, not
    // pixels.
    EXPECT_EQ(prefs.left, pixelsToTwips(window->geometry().x())) << "the inner area, as the main window keeps its own";
    EXPECT_EQ(prefs.width, pixelsToTwips(700));
}

TEST_F(PosterWindowTest, AMaximisedWindowLeavesThePlaceAsItWas)
{
    writeBytes(posterprefsfile(), "False\r\nFalse\r\n100\r\n100\r\n5000\r\n5000\r\n");
    const QByteArray before = readBytes(posterprefsfile());
    // The size of a maximised window is the screen's, so saving it would lose the seller's own
    // place. The file must come out byte for byte as it was.
    window->showMaximized();
    window->close();
    EXPECT_EQ(readBytes(posterprefsfile()), before);
}

TEST_F(PosterWindowTest, OpeningWithASavedPlaceUsesEveryMeasureAboveZero)
{
    delete postformloaded();
    // After two flags the lines are top, left, height and width. Top is 0 and so not used; left
    // 1500, height 6000 and width 7500 are, each by itself.
    writeBytes(posterprefsfile(), "True\r\nFalse\r\n0\r\n1500\r\n6000\r\n7500\r\n");
    postform& again = loadpostform();
    EXPECT_TRUE(listingg().postcfgflag1);
    EXPECT_EQ(again.pos().x(), twipsToPixels(Twips(1500)));
    EXPECT_EQ(again.height(), twipsToPixels(Twips(6000)));
    EXPECT_EQ(again.width(), twipsToPixels(Twips(7500)));
    delete postformloaded();
    writeBytes(posterprefsfile(), "False\r\nFalse\r\n100\r\n100\r\n900000\r\n900000\r\n");
    postform& huge = loadpostform();
    const QRect screen = huge.screen()->availableGeometry();
    EXPECT_LE(huge.width(), screen.width()) << "a place written by hand still fits the screen";
    EXPECT_LE(huge.height(), screen.height());
    delete postformloaded();
    // "Maybe" is neither True nor False, so reading the settings fails. The message comes up
    // during loading, which is why it is queued before loadpostform().
    writeBytes(posterprefsfile(), "Maybe\r\n");
    ScriptedDialogHost host;
    host.expectMessage("Error Initializing Poster", test::containing(QStringLiteral("Error #5 | ")), MsgResult::Ok);
    loadpostform();
    EXPECT_EQ(host.pending(), 0);
}

TEST_F(PosterWindowTest, ASavedPlacePastTheScreensEdgesOpensWhollyOnTheScreenTitleBarAndBordersToo)
{
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    const auto twips = [](int pixels) { return QByteArray::number(pixelsToTwips(pixels).count()); };
    // QRect's bottom() is top + height - 1. In the third case the inner area starts at
    // area.bottom() - 400 with a height of 400, so it ends one pixel above the screen's bottom:
    // the area alone would fit, and only the frame below it forces a move.
    const struct {
        const char* name;
        QRect saved; // the inner area written in the settings file
        bool fits;   // kept as written
    } cases[] = {
        {"well inside", QRect(area.left() + 150, area.top() + 120, 600, 400), true},
        {"past the right and bottom edges", QRect(area.right() - 150, area.bottom() - 100, 600, 400), false},
        {"its frame past the bottom edge", QRect(area.left() + 100, area.bottom() - 400, 600, 400), false},
        {"larger than the screen", QRect(area.left() + 100, area.top() + 100, area.width() + 300, area.height() + 200),
         false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        delete postformloaded();
        // The file wants top before left and height before width, the reverse of QRect's order.
        writeBytes(posterprefsfile(), "False\r\nFalse\r\n" + twips(c.saved.top()) + "\r\n" + twips(c.saved.left())
                                          + "\r\n" + twips(c.saved.height()) + "\r\n" + twips(c.saved.width())
                                          + "\r\n");
        postform& poster = loadpostform();
        const QRect placed = poster.geometry();
        // The frame the window system will put around it, as the window is placed before it shows.
        const QMargins frame = windowframe(poster);
        // The frame is added before the comparison, so a window whose content fits but whose title
        // bar would be off the screen fails here.
        EXPECT_TRUE(area.contains(placed.marginsAdded(frame)))
            << placed.x() << "," << placed.y() << " " << placed.width() << "x" << placed.height();
        if (c.fits) {
            EXPECT_EQ(placed, c.saved);
        }
        // The main window's place is fitted by the same rule.
        EXPECT_EQ(placed, fitwindowtoscreen(c.saved, screenareafor(c.saved), frame));
    }
}

TEST_F(PosterWindowTest, ATypeWhoseDefaultsFailToLoadLeavesThePosterOnTheListingItShows)
{
    ScriptedDialogHost host;
    host.expectDialog(QStringLiteral("auctiontypeselectorform"), chooseType("Option3"));
    press("CreateAuction");
    // Title, description, duration code, quantity, Buy It Now price and category code: what the
    // check asks of a fixed-price listing. The starting bid is left out, as that type needs none.
    for (const auto& [row, col, text] : std::vector<std::tuple<int, int, QString>>{
             {0, 1, "Lamp"}, {1, 1, "Brass."}, {2, 2, "7"}, {4, 1, "1"}, {8, 1, "30.00"}, {10, 2, "4700"}})
        postgrid().setTextMatrix(row, col, text);
    hooks().inventory.addtoinventory.fill([] {
        listingg().editinventoryrow = 1;
        return std::optional<Failure>();
    });
    press("Inventory");
    ASSERT_EQ(action("Inventory").text(), QStringLiteral("Update Inventory")) << "added";
    // Spoiled only now, after the poster has opened and the fixed-price defaults are loaded, so
    // the one load that fails is Store's.
    writeBytes(defaultsfilepath(*listingtypeoftext(QStringLiteral("Store"))), "not a table");

    host.expectDialog(QStringLiteral("auctiontypeselectorform"), chooseType("Option2"));
    host.expectMessage("Error Loading Post Defaults", test::containing(QStringLiteral("Error #62 | ")), MsgResult::Ok);
    press("CreateAuction");
    // The selector had already answered Store. The type must match the rows still on screen, or
    // the checks and the inventory would treat a fixed-price listing as a store item.
    EXPECT_EQ(listingg().auctiontype, QStringLiteral("Fixed Price"));
    EXPECT_TRUE(grid().isRowHidden(6)) << "the fixed-price listing shows without a starting bid";
    EXPECT_FALSE(posterProblem()) << "it is still the fixed-price listing, and checked as one";
    EXPECT_EQ(host.pending(), 0);
}

TEST_F(PosterWindowTest, APastedTitleIsCleanedAndTheListingStillChecked)
{
    ScriptedDialogHost host;
    host.expectDialog(QStringLiteral("auctiontypeselectorform"), chooseType("Option3"));
    press("CreateAuction");
    // A title pasted with a tab and a line break in it.
    typeInto(0, QStringLiteral("Tab\there\nand"), QStringLiteral("Tab here and"), true);
    EXPECT_EQ(posterProblem(),
              Failure::inMessageBox(QStringLiteral("Description Missing !"), QStringLiteral("Post Error")));
    EXPECT_EQ(host.pending(), 0);
}

TEST_F(PosterWindowTest, TheInventoryButtonAddsTheListingAndThenOffersToUpdateIt)
{
    int added = 0;
    // Counts its calls, so that one press is known to add the listing once. checkadd() is false
    // before the press and true after it, along with the caption.
    hooks().inventory.addtoinventory.fill([&] {
        ++added;
        listingg().editinventoryrow = 3;
        return std::optional<Failure>();
    });
    ScriptedDialogHost host;
    host.expectDialog(QStringLiteral("auctiontypeselectorform"), chooseType("Option1"));
    press("CreateAuction");
    EXPECT_EQ(action("Inventory").text(), QStringLiteral("  Add to Inventory"));
    EXPECT_EQ(action("Inventory").toolTip(), QStringLiteral("Add Current Item Inventory"));
    EXPECT_FALSE(checkadd());
    press("Inventory");
    EXPECT_EQ(added, 1);
    EXPECT_EQ(action("Inventory").text(), QStringLiteral("Update Inventory"));
    EXPECT_EQ(action("Inventory").toolTip(), QStringLiteral("Save Changes to Inventory Database"));
    EXPECT_TRUE(checkadd());
}

TEST_F(PosterWindowTest, EveryToolbarButtonStandsOnTheBarAtTheDefaultSizeInALargerFont)
{
    // The seller finds "Add to Inventory" without opening the toolbar's overflow, also where the
    // desktop's font is larger than the one the tests run with.
    delete postformloaded();
    const QFont before = QApplication::font();
    QFont larger = before;
    larger.setPointSizeF(before.pointSizeF() * 1.5);
    QApplication::setFont(larger);
    // Declared right after the change, the guard puts the font back on every way out, including an
    // ASSERT that returns early. The application font is shared by all tests in the process.
    const auto restore = qScopeGuard([&] { QApplication::setFont(before); });
    // Loaded after the font is set, so the window and its toolbar are sized with the larger font
    // from the start.
    window = &loadpostform();
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
    QToolBar& toolbar = test::control<QToolBar>(*window, "Toolbar1");
    // Both rectangles are in the toolbar's coordinates. A button moved into the overflow is not
    // visible, and one only partly on the bar is not contained, so the two checks cover both ways
    // of losing it.
    const auto everyButtonOnTheBar = [&] {
        for (const char* key : {"SaveDefaults", "CreateAuction", "PostAuction", "ScheduledPost", "Dupe", "Inventory"}) {
            SCOPED_TRACE(key);
            QToolButton& shown = button(key);
            EXPECT_TRUE(shown.isVisible());
            EXPECT_TRUE(toolbar.rect().contains(shown.geometry())) << "cut off at the right";
        }
    };
    everyButtonOnTheBar();
    // The button's caption changes as the listing is added or updated: it stays on the bar.
    for (const char* caption : {"Update Inventory", "  Add to Inventory"}) {
        SCOPED_TRACE(caption);
        postermodel().toolbar().setCaption(QStringLiteral("Inventory"), QString::fromLatin1(caption));
        // The caption for adding starts with two blanks, hence trimmed() on both sides. The layout
        // may follow the new text later, so visibility is waited for separately.
        ASSERT_TRUE(test::waitFor([&] { return button("Inventory").text().trimmed() == QString::fromLatin1(caption).trimmed(); }, 5000));
        ASSERT_TRUE(test::waitFor([&] { return button("Inventory").isVisible(); }, 2000));
        everyButtonOnTheBar();
    }
}

TEST_F(PosterWindowTest, SavingDefaultsFromTheToolbarAsksFirst)
{
    ScriptedDialogHost host;
    host.expectDialog(QStringLiteral("auctiontypeselectorform"), chooseType("Option1"));
    press("CreateAuction");
    typeInto(45, QStringLiteral("Springfield, IL"));
    host.expectMessage("Confirm Save Defaults", "Save Current Settings as Regular Auction Default Settings ?",
                       MsgResult::Yes);
    press("SaveDefaults");
    EXPECT_EQ(host.pending(), 0);
    // The file is loaded into a grid of its own, so the value is known to come from the disk and
    // not from the open poster.
    Grid regular;
    regular.LoadGrid(defaultsfilepath(*listingtypeoftext(QStringLiteral("Regular"))));
    EXPECT_EQ(regular.TextMatrix(45, 1), QStringLiteral("Springfield, IL"));
}

// Runs without the fixture, which would already have a poster open, so it sets the application
// path and makes the folders itself.
TEST(PosterModal, ThePosterShownModallyIsReleasedWhenItClosesAndTheNextOneStartsEmpty)
{
    g().apppath = applicationfolder();
    makefolders();
    ScriptedDialogHost host;
    host.expectDialog(QStringLiteral("postform"), [](QDialog& poster) {
        EXPECT_EQ(postformloaded(), &poster);
        postgrid().setTextMatrix(0, 1, QStringLiteral("Unsaved"));
        // The scripted steps stand where the seller would act: the poster is shown and closed, and
        // its result ends the modal call. showpostform() must then release the window by itself.
        poster.show();
        poster.close();
        return poster.result();
    });
    showpostform();
    EXPECT_EQ(host.pending(), 0);
    EXPECT_EQ(postformloaded(), nullptr);
    loadpostform();
    // The grid is reached through the same global accessor as before, so "Unsaved" would show up
    // here if the closed poster had left its cells behind.
    EXPECT_EQ(postgrid().TextMatrix(0, 1), QString());
    EXPECT_EQ(postgrid().Rows(), 82);
}

} // namespace bm::postform_test
