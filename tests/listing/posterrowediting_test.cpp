/*
 * Drives the poster window's grid as a seller would, with clicks, keys and scripted dialogs, and
 * checks what each edit does to the cells. Column 1 holds the shown value and column 2 a string
 * that goes with it, such as a shipping code or a local picture path, so many tests look at both.
 * Dialogs, choosers and messages are queued on a ScriptedDialogHost before the action that raises
 * them, and a pending() of 0 shows that they were used up. Settings are global, so a test that
 * depends on one sets it first.
 */
#include "posterwindow.h"

#include "support/desktopopener.h"
#include "support/standins.h"

#include "core/globals.h"
#include "core/hooks.h"
#include "core/settings.h"
#include "editors/htmltable.h"
#include "ftp/ftpsettings.h"
#include "listing/listingglobals.h"
#include "listing/postermodel.h"

#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QToolBar>

namespace bm::posterrowediting_test {

using listing_test::PosterWindowTest;
using listing_test::writeBytes;
using test::ScriptedDialogHost;

namespace {

// Serves both for what a case puts into the grid beforehand and for what it must find there
// afterwards.
struct Cell {
    int row;
    int col;
    QString text;
};

} // namespace

class PosterRowEditing : public PosterWindowTest
{
protected:
    // Looks the label up on each call, so a check reads the text as it stands after the click.
    QString panel() { return test::control<QLabel>(*window, "Panel2").text(); }
    // The picture host set up, pictures keeping their own names.
    static void pictureHostReady()
    {
        // These settings are global and outlast the case that needs them, which is why the table
        // test calls resetftpsettings before each case.
        ftpsettings().ftpsetupdone = true;
        ftpsettings().ftpautorename = 0;
    }
    // Writes through setTextMatrix without opening an editor. Cells that are not listed keep what
    // an earlier case left in them, so a case has to list the cells it depends on.
    void set(const std::vector<Cell>& cells)
    {
        for (const Cell& cell : cells)
            postgrid().setTextMatrix(cell.row, cell.col, cell.text);
    }
};

// Starting an edit, row by row, with a click on the row's value: which rows open the cell's editor,
// and what the others' choosers, dialogs and lists write.
TEST_F(PosterRowEditing, EachRowStartsItsEditByItsRule)
{
    ScriptedDialogHost host;
    int calls = 0;
    // -1 is no quantity, so the check after the loop also fails if the advanced shipping dialog
    // was not run at all.
    int quantityAsked = -1;
    const QString vase = appFile(QStringLiteral("Post/Pixes/vase.png"));
    // QImage::save does not create folders, so the picture's folder has to exist first.
    QDir().mkpath(QFileInfo(vase).path());
    QImage(8, 8, QImage::Format_RGB32).save(vase);
    // The bare numbers are rows: 4 is the quantity, 17 the pic url, 19 the item specifics, 35 the
    // first-item charge. The click alone already changes some cells: an empty pic url becomes
    // "Riroved Ide", and that text or a typed address becomes "Use Image1 Pix". Likewise a click
    // on the first category empties the specifics' code in row 19, while one on the second
    // category leaves it.
    const struct {
        const char* name;
        int row;
        std::vector<Cell> before;
        // Runs after the cells are set and before the click. It cannot run earlier, since the
        // resets at the top of the loop would undo the settings it makes.
        std::function<void()> setUp;
        bool opens;
        // Just the cells listed here are compared; an empty list checks none.
        std::vector<Cell> after;
        const char* status = nullptr; // panel 2 afterwards; nullptr: not looked at
        // Counts the dialogs whose callback ran. Messages and file choosers do not count here;
        // host.pending() covers them.
        int windowCalls = 0;
    } cases[] = {
        {"title", postrow::Title, {{0, 1, "Blue Vase"}}, [] {}, true, {{0, 1, "Blue Vase"}},
         "Title is currently 9 characters"},
        {"sub-title", postrow::SubTitle, {{3, 1, ""}}, [] {}, true, {}, "Sub-Title is currently 0 characters"},
        {"a price", postrow::StartingBid, {}, [] {}, true, {}},
        {"the lot size", postrow::LotSize, {}, [] {}, true, {}},
        {"the description with its editor", postrow::Description, {{1, 1, "old"}},
         [&] {
             // A dialog takes the place of the cell's editor for this row, so opens is false.
             // Rejecting it must leave "old" in the cell.
             host.expectDialog(QStringLiteral("biginputform"), [&](QDialog& d) {
                 ++calls;
                 d.reject();
                 return d.result();
             });
         },
         false, {{1, 1, "old"}}, nullptr, 1},
        {"an empty pic url", postrow::PicUrl, {{17, 1, ""}}, [] {}, true, {{17, 1, "Riroved Ide"}}},
        {"the pic url after Riroved Ide", postrow::PicUrl, {{17, 1, "Riroved Ide"}}, [] {}, true,
         {{17, 1, "Use Image1 Pix"}}},
        {"a typed pic url", postrow::PicUrl, {{17, 1, "http://x.example/a.jpg"}}, [] {}, true,
         {{17, 1, "Use Image1 Pix"}}},
        {"the return policy, no returns", postrow::ReturnPolicy,
         {{postrow::ReturnPolicy, 1, "Unused only"}, {postrow::ReturnPolicy, 2, "&rp=1"}},
         [&] {
             // Text1 must arrive filled from the row's value. Command2 then empties the policy's
             // text and its code in column 2 together, so that no code outlives its text.
             host.expectDialog(QStringLiteral("returnpolicyform"), [&](QDialog& d) {
                 ++calls;
                 EXPECT_EQ(test::control<QPlainTextEdit>(d, "Text1").toPlainText(), QStringLiteral("Unused only"));
                 test::control<QPushButton>(d, "Command2").click();
                 return d.result();
             });
         },
         false, {{postrow::ReturnPolicy, 1, ""}, {postrow::ReturnPolicy, 2, ""}}, nullptr, 1},
        {"advanced shipping", postrow::AdvancedShipping,
         {{4, 1, "2.6"}, {35, 1, "4.00"}, {35, 2, "&calc"}, {36, 1, "1.00"}, {34, 2, "&old"}},
         [&] {
             host.expectDialog(QStringLiteral("advancedshippingform"), [&](QDialog& d) {
                 ++calls;
                 // Read while the dialog is open, because the quantity has to be there by then:
                 // row 4 holds 2.6 and 3 is expected.
                 quantityAsked = listingg().advshipqty;
                 test::control<QLineEdit>(d, "Text1").setText(QStringLiteral("4.50"));
                 test::control<QLineEdit>(d, "Text2").setText(QStringLiteral("1.25"));
                 // Accepting builds the code of row 34 from the two amounts, 4.50 and 1.25, and
                 // empties rows 35 and 36, so that a listing does not carry fixed charges and
                 // advanced shipping at once.
                 test::control<QPushButton>(d, "Command1").click();
                 return d.result();
             });
         },
         false,
         {{34, 2, "&ShippingCostsSpecified=1&ShippingMethod1=7&ShippingAndHandling1=4.50&AdditionalShippingAndHandl=1.25"},
          {35, 1, ""},
          {35, 2, ""},
          {36, 1, ""}},
         nullptr, 1},
        {"advanced shipping cancelled", postrow::AdvancedShipping, {{35, 1, "4.00"}, {34, 2, "&old"}},
         [&] {
             host.expectDialog(QStringLiteral("advancedshippingform"), [&](QDialog& d) {
                 ++calls;
                 // Cancelling is not the same as changing nothing: the old code "&old" is dropped.
                 // The first-item charge of 4.00 stays, though, whereas accepting amounts would
                 // empty it.
                 test::control<QPushButton>(d, "Command2").click();
                 return d.result();
             });
         },
         false, {{34, 2, ""}, {35, 1, "4.00"}}, nullptr, 1},
        {"advanced shipping on the UK site", postrow::AdvancedShipping, {{34, 2, "&old"}},
         [&] {
             // On this site a message replaces the dialog, so windowCalls stays 0 and the code in
             // row 34 is kept.
             settings().postsite = QStringLiteral("UK");
             host.expectMessage("Feature Disabled", "Not Available for UK Posting", MsgResult::Ok);
         },
         false, {{34, 2, "&old"}}},
        {"the template file", postrow::TemplateFile, {{69, 1, "/old.htm"}},
         [&] { host.expectOpenFile(QStringLiteral("/t/plain.htm"), "Choose Template File"); }, false,
         {{69, 1, "/t/plain.htm"}}},
        {"the template chooser cancelled", postrow::TemplateFile, {{69, 1, "/old.htm"}},
         [&] { host.expectOpenFile(QString(), "Choose Template File"); }, false, {{69, 1, "/old.htm"}}},
        {"a picture typed by name", postrow::Image1, {}, [] { settings().manualimagenames = 1; }, true, {}},
        {"a picture chosen", postrow::Image1 + 1, {},
         [&] {
             // The choice takes two steps, the file chooser and then showpixform. Once both are
             // accepted, column 1 gets the bare name vase.png and column 2 the full local path.
             pictureHostReady();
             host.expectOpenFile(vase, "Open");
             host.expectDialog(QStringLiteral("showpixform"), [&](QDialog& d) {
                 ++calls;
                 test::control<QPushButton>(d, "Command1").click();
                 return d.result();
             });
         },
         false, {{14, 1, "vase.png"}, {14, 2, vase}}, nullptr, 1},
        {"no picture chosen", postrow::Image1, {{13, 1, "vase.jpg"}, {13, 2, "/p/vase.jpg"}},
         [&] {
             // An empty path stands for a cancelled chooser. The template row above keeps its file
             // in that case, but a picture row loses both its name and its path.
             pictureHostReady();
             host.expectOpenFile(QString(), "Open");
         },
         false, {{13, 1, ""}, {13, 2, ""}}},
        {"a category number typed", postrow::Category, {{19, 2, "&attr1=2"}}, [] { settings().manualcategory = 1; },
         true, {{19, 2, ""}}},
        {"a second category number typed", postrow::Category2, {{19, 2, "&attr1=2"}},
         [] { settings().manualcategory = 1; }, true, {{19, 2, "&attr1=2"}}},
        {"a section header", postrow::ShippingHeader, {}, [] {}, false, {{48, 1, "Terms"}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        test::resetTestHooks();
        // The settings that the cases change are put back here. Left over, the UK site or entry by
        // hand would decide what the next case's click opens.
        resetftpsettings();
        settings().postsite.clear();
        settings().manualimagenames = 0;
        settings().manualcategory = 0;
        // "-" is a text that no case expects, so a panel check cannot pass on what an earlier case
        // left there.
        postermodel().setStatusText(QStringLiteral("-"));
        calls = 0;
        set(c.before);
        c.setUp();
        const bool opened = clickStartsEditor(c.row);
        EXPECT_EQ(opened, c.opens);
        // Compared while an opened editor is still open, so these are the effects of the click and
        // not of ending the edit.
        for (const Cell& want : c.after)
            EXPECT_EQ(cell(want.row, want.col), want.text) << "row " << want.row << " column " << want.col;
        if (c.status) {
            EXPECT_EQ(panel(), QString::fromUtf8(c.status));
        }
        EXPECT_EQ(calls, c.windowCalls);
        EXPECT_EQ(host.pending(), 0);
        // The editor must be closed before the toolbar is checked, since the toolbar is disabled
        // while a cell is being typed in, and before the next case clicks.
        if (opened)
            pressEnterInEditor();
        EXPECT_TRUE(test::control<QToolBar>(*window, "Toolbar1").isEnabled());
    }
    EXPECT_EQ(quantityAsked, 3) << "the advanced shipping is asked for the quantity rounded";
    resetftpsettings();
}

TEST_F(PosterRowEditing, AnAmountTypedWithItsSignAndSeparatorsReadsAsTheAmount)
{
    // The third argument is the cell's text once the edit has ended. The sign and the comma are
    // dropped, an insurance of 0 and a lot size of 1 become empty, a quantity of 2.6 is rounded to
    // 3, and row 40 takes three decimals, so 7.25 reads 7.250.
    typeInto(postrow::StartingBid, QStringLiteral("$1,250.50"), QStringLiteral("1250.50"));
    typeInto(postrow::InsurancePerItem, QStringLiteral("0"), QStringLiteral(""));
    typeInto(postrow::Quantity, QStringLiteral("2.6"), QStringLiteral("3"));
    typeInto(40, QStringLiteral("7.25"), QStringLiteral("7.250"));
    typeInto(postrow::LotSize, QStringLiteral("1"), QStringLiteral(""));
}

TEST_F(PosterRowEditing, ANegativeOrWrongAmountIsRefusedWithAMessageAndTheRowKeepsItsValue)
{
    // There has to be an old value to fall back on: the refused "-3" leaves 9.00 in place. The Buy
    // it Now row below has none, so its refused "ten" leaves the cell empty.
    postgrid().setTextMatrix(postrow::StartingBid, 1, QStringLiteral("9.00"));
    ScriptedDialogHost host;
    host.expectMessage("Invalid Amount", test::containing(QStringLiteral("\"-3\" is not an amount.")), MsgResult::Ok);
    typeInto(postrow::StartingBid, QStringLiteral("-3"), QStringLiteral("9.00"));
    // The message comes only after the editor has closed, so it is awaited here. Otherwise the
    // next expectation would be queued while this one is still open.
    ASSERT_TRUE(test::waitFor([&] { return host.pending() == 0; }, 5000));
    host.expectMessage("Invalid Amount", test::containing(QStringLiteral("\"ten\" is not an amount.")), MsgResult::Ok);
    typeInto(postrow::BuyItNow, QStringLiteral("ten"), QStringLiteral(""));
    ASSERT_TRUE(test::waitFor([&] { return host.pending() == 0; }, 5000));
}

TEST_F(PosterRowEditing, OpeningAndClosingAnAmountsEditorWithoutTypingSaysNothingAndChangesNothing)
{
    ScriptedDialogHost host;   // any message fails the test
    // This text is no amount and would be refused if it were typed. Closing an untouched editor
    // must therefore not put it through the amount rules, nor drop the calculator's code in column
    // 2.
    postgrid().setTextMatrix(postrow::ShippingFirst, 1, QStringLiteral("eBay Shipping Calculator"));
    postgrid().setTextMatrix(postrow::ShippingFirst, 2, QStringLiteral("&calc=1"));
    postgrid().setTextMatrix(postrow::StartingBid, 1, QString());
    for (const int row : {postrow::ShippingFirst, postrow::StartingBid}) {
        ASSERT_TRUE(clickStartsEditor(row));
        pressEnterInEditor();
    }
    // A message is told once the editor is gone: let it come.
    QCoreApplication::sendPostedEvents(window, QEvent::MetaCall);
    EXPECT_EQ(cell(postrow::ShippingFirst), QStringLiteral("eBay Shipping Calculator"));
    EXPECT_EQ(cell(postrow::ShippingFirst, 2), QStringLiteral("&calc=1"));
    EXPECT_EQ(cell(postrow::StartingBid), QString());
    EXPECT_EQ(host.log().size(), 0u);
}

TEST_F(PosterRowEditing, TheTitleTakesFiftyFiveCharactersAndCountsThemWhileTheSellerTypes)
{
    // Inside this test the name hides the fixture's panel(). The reference stays on the same
    // label, so each check below reads its current text.
    QLabel& panel = test::control<QLabel>(*window, "Panel2");
    QToolBar& toolbar = test::control<QToolBar>(*window, "Toolbar1");
    ASSERT_TRUE(clickStartsEditor(postrow::Title));
    EXPECT_FALSE(toolbar.isEnabled()) << "no command while a cell is being typed";
    QLineEdit* editor = openEditor();
    ASSERT_NE(editor, nullptr);
    QTest::keyClicks(editor, QStringLiteral("Vase"));
    EXPECT_EQ(panel.text(), QStringLiteral("Title is currently 4 characters"));
    // With the 4 characters already typed this would make 64. The editor stops at 55, so 51 of the
    // 60 get in.
    QTest::keyClicks(editor, QString(60, QLatin1Char('x')));
    EXPECT_EQ(editor->text().size(), 55);
    EXPECT_EQ(panel.text(), QStringLiteral("Title is currently 55 characters"));
    pressEnterInEditor();
    EXPECT_TRUE(toolbar.isEnabled());
    EXPECT_EQ(cell(0).size(), 55);

    // A longer title a file brought is not cut by opening its editor.
    const QString longTitle(70, QLatin1Char('y'));
    // QLineEdit cuts its text to its maximum length, so an editor held to 55 would hand this title
    // back 15 characters shorter.
    postgrid().setTextMatrix(postrow::Title, 1, longTitle);
    ASSERT_TRUE(clickStartsEditor(postrow::Title));
    pressEnterInEditor();
    EXPECT_EQ(cell(0), longTitle);

    // After the sub-title, another row takes any length again.
    typeInto(postrow::SubTitle, QStringLiteral("Sub"));
    EXPECT_EQ(panel.text(), QStringLiteral("Sub-Title is currently 3 characters"));
    const QString instructions(80, QLatin1Char('p'));
    // 80 characters are more than the title may have, so a limit or a counter carried over from
    // the title or sub-title would show here.
    typeInto(66, instructions);
    EXPECT_EQ(cell(66), instructions);
}

// The keys go between the values, never onto a label, where what the seller typed next was lost:
// Tab and Shift+Tab in an editor end its edit and open the next shown row's editor where it takes
// typing; a row with a list only gets the cursor. A click on a label puts the cursor on its value.
TEST_F(PosterRowEditing, TabAndShiftTabGoFromValueToValueAndAClickOnALabelToItsValue)
{
    // The reserve price is row 7, between the starting bid in row 6 and Buy it Now in row 8, so
    // hiding it puts a gap in the way of Tab and Shift+Tab.
    hideposterrow(postgrid(), postrow::ReservePrice);
    // The wait is for the view, not the table behind it: the keys move by the rows that are shown,
    // and the view may follow a little later.
    ASSERT_TRUE(test::waitFor([&] { return grid().isRowHidden(postrow::ReservePrice); }, 5000));
    postgrid().setTextMatrix(postrow::ReservePrice, 1, QStringLiteral("50.00"));
    ASSERT_TRUE(clickStartsEditor(postrow::StartingBid));
    QTest::keyClicks(openEditor(), QStringLiteral("12"));
    QTest::keyClick(openEditor(), Qt::Key_Tab);
    // An open editor alone proves nothing, since the one being left may still be there when the
    // wait begins. The cursor's row shows that the move has been made.
    ASSERT_TRUE(test::waitFor([&] { return openEditor() && grid().currentIndex().row() == postrow::BuyItNow; }, 5000))
        << "the hidden reserve row is passed over";
    EXPECT_EQ(grid().currentIndex().column(), 1);
    QTest::keyClicks(openEditor(), QStringLiteral("$30"));
    QTest::keyClick(openEditor(), Qt::Key_Backtab);
    ASSERT_TRUE(test::waitFor([&] { return openEditor() && grid().currentIndex().row() == postrow::StartingBid; }, 5000));
    // Tab has stored the first edit, so the editor opens on the formatted 12.00 and not on the 12
    // that was typed.
    EXPECT_EQ(openEditor()->text(), QStringLiteral("12.00"));
    pressEnterInEditor();
    EXPECT_EQ(cell(postrow::StartingBid), QStringLiteral("12.00"));
    EXPECT_EQ(cell(postrow::BuyItNow), QStringLiteral("30.00"));
    EXPECT_EQ(cell(postrow::ReservePrice), QStringLiteral("50.00"));

    // From the additional shipping charge Tab goes to the insurance option, whose list waits for a click.
    typeInto(postrow::ShippingAdditional, QStringLiteral("1"), QStringLiteral("1.00"));
    // typeInto has already ended its own edit, so the editor is opened again to give Tab something
    // to leave.
    ASSERT_TRUE(clickStartsEditor(postrow::ShippingAdditional));
    QTest::keyClick(openEditor(), Qt::Key_Tab);
    ASSERT_TRUE(test::waitFor([&] { return grid().currentIndex().row() == postrow::InsuranceOption; }, 5000));
    EXPECT_EQ(grid().currentIndex().column(), 1);
    EXPECT_FALSE(list().isVisible());
    EXPECT_EQ(openEditor(), nullptr);
    EXPECT_TRUE(grid().isEnabled());

    // A click on the starting bid's label, then typing: the value takes the keys.
    QTableView* labels = grid().frozenColumnsView();
    ASSERT_TRUE(labels->isVisible());
    // The labels are drawn by a view of their own over the frozen column, so the click has to go
    // to that view's viewport and use its rectangles.
    QTest::mouseClick(labels->viewport(), Qt::LeftButton, {},
                      labels->visualRect(postgrid().index(postrow::StartingBid, 0)).center());
    ASSERT_EQ(grid().currentIndex(), postgrid().index(postrow::StartingBid, 1));
    // The key goes to whichever widget has the focus, which shows that the click on the label left
    // the keyboard in a place where typing starts an edit. The 4 opens the editor and is its first
    // character; with the 5 it makes 45, stored as 45.00.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_4);
    ASSERT_TRUE(test::waitFor([&] { return openEditor() != nullptr; }, 5000));
    QTest::keyClicks(openEditor(), QStringLiteral("5"));
    pressEnterInEditor();
    EXPECT_EQ(cell(postrow::StartingBid), QStringLiteral("45.00"));
}

TEST_F(PosterRowEditing, AHostAddressWithoutItsSchemeIsReportedAndKeptAsTyped)
{
    ScriptedDialogHost host;
    // No message is queued while this address is typed. It lacks the closing slash, which is added
    // to the cell.
    typeInto(postrow::ImageHostUrl, QStringLiteral("www.example.com/pix"), QStringLiteral("www.example.com/pix/"));
    host.expectMessage("Invalid Host URL", test::containing(QStringLiteral("It must begin with http:// and end with /")),
                       MsgResult::Ok);
    // This one already ends with a slash, so the missing scheme is what the message is about. The
    // address stays in the cell all the same.
    typeInto(postrow::ImageHostUrl, QStringLiteral("www.example.com/pics/"));
    ASSERT_TRUE(test::waitFor([&] { return host.pending() == 0; }, 5000));
    typeInto(postrow::ImageHostUrl, QStringLiteral("https://pix.example.com/"));
}

TEST_F(PosterRowEditing, AFixedFirstItemChargeReplacesTheAdvancedShippingAndItsMarker)
{
    postgrid().setTextMatrix(postrow::AdvancedShipping, 2, QStringLiteral("&adv=1"));
    // The marker picture is set when the window is activated, so this comes after the code is
    // written. The check that follows makes sure there is a marker to lose.
    window->Form_Activate();
    ASSERT_FALSE(postgrid().CellPicture(postrow::AdvancedShipping, 1).isNull());
    typeInto(postrow::ShippingFirst, QStringLiteral("4"), QStringLiteral("4.00"));
    EXPECT_EQ(cell(postrow::AdvancedShipping, 2), QString());
    EXPECT_TRUE(postgrid().CellPicture(postrow::AdvancedShipping, 1).isNull());
}

TEST_F(PosterRowEditing, APictureNameTypedByHandDropsTheFileThatWaitedForUpload)
{
    // Without this setting a click on an image row brings the file chooser instead of an editor,
    // as the table test shows.
    settings().manualimagenames = 1;
    postgrid().setTextMatrix(postrow::Image1, 1, QStringLiteral("vase.jpg"));
    postgrid().setTextMatrix(postrow::Image1, 2, QStringLiteral("/home/me/vase.jpg"));
    typeInto(postrow::Image1, QStringLiteral("pot.jpg"));
    // Column 2 held the path of vase.jpg. Left there, it would stand beside the new name pot.jpg
    // and belong to another picture.
    EXPECT_EQ(cell(postrow::Image1, 2), QString());
}

TEST_F(PosterRowEditing, EditingTheCategoryByNumberDropsItsItemSpecificsEvenForTheSameNumber)
{
    settings().manualcategory = 1;
    postgrid().setTextMatrix(postrow::Category, 1, QStringLiteral("4700"));
    postgrid().setTextMatrix(postrow::Category, 2, QStringLiteral("4700"));
    postgrid().setTextMatrix(postrow::ItemSpecifics, 2, QStringLiteral("&attr3801_10=38011"));
    // The same number is typed on purpose: the specifics go because the category was edited, not
    // because its value differs.
    typeInto(postrow::Category, QStringLiteral("4700"));
    EXPECT_EQ(cell(postrow::ItemSpecifics, 2), QString());
    EXPECT_TRUE(postgrid().CellPicture(postrow::Description, 0).isNull());
}

TEST_F(PosterRowEditing, TheRightButtonOpensTheTemplateTheShippingCalculatorAndTheTableEditor)
{
    const QString templateFile = appFile(QStringLiteral("Post/Templates/plain.htm"));
    writeBytes(templateFile, "<html>&lt;MISC1&gt;</html>");
    postgrid().setTextMatrix(postrow::TemplateFile, 1, templateFile);
    // Put here so that the calculator's result, further down, can be seen to replace it.
    postgrid().setTextMatrix(postrow::AdvancedShipping, 2, QStringLiteral("&adv=1"));
    // The third <MISC> row's table defaults, which its editor opens on.
    HtmlTable defaults;
    defaults.rows[0][0] = QStringLiteral("Third");
    // The defaults files count from 1 and <MISC1> is row 70, so file 3 belongs to row 72, which is
    // clicked at the end.
    writeBytes(tabledefaultsfile(3), tablecsvtext(defaults).toLatin1());
    ScriptedDialogHost host;
    const auto rightClick = [&](int row) {
        // A row outside the visible part has its rectangle outside the viewport, and a click at
        // its centre would miss it.
        grid().scrollTo(postgrid().index(row, 1));
        QTest::mouseClick(grid().viewport(), Qt::RightButton, {}, grid().visualRect(postgrid().index(row, 1)).center());
    };
    // The list is shared, so addresses opened earlier would spoil the counts below.
    test::openedUrls().clear();
    rightClick(postrow::TemplateFile);
    ASSERT_EQ(test::openedUrls().size(), 1u);
    EXPECT_EQ(test::openedUrls()[0].toLocalFile(), templateFile);
    // Its label, where the frozen column lies, as well.
    QTableView* labels = grid().frozenColumnsView();
    QTest::mouseClick(labels->viewport(), Qt::RightButton, {},
                      labels->visualRect(postgrid().index(postrow::TemplateFile, 0)).center());
    EXPECT_EQ(test::openedUrls().size(), 2u);

    // The tools act on the cursor's row, which a right click does not move: no window opens here.
    grid().setCurrentIndex(postgrid().index(postrow::Title, 1));
    // No dialog is queued yet. The cursor is on the title, so the calculator must stay closed
    // although its own row is clicked.
    rightClick(postrow::ShippingFirst);
    EXPECT_EQ(grid().currentIndex().row(), postrow::Title);

    grid().setCurrentIndex(postgrid().index(postrow::ShippingFirst, 1));
    // The dialog runs within the click, so its answers are queued beforehand, and pending() can be
    // checked right after the click without waiting.
    host.expectDialog(QStringLiteral("ebayshipcalcform"), [](QDialog& d) {
        test::control<QLineEdit>(d, "Text1").setText(QStringLiteral("2"));
        test::control<QLineEdit>(d, "Text3").setText(QStringLiteral("12345"));
        test::control<QPushButton>(d, "Command1").click();
        return d.result();
    });
    rightClick(postrow::ShippingFirst);
    EXPECT_EQ(host.pending(), 0);
    // The shown value is a fixed text; what was worked out goes into the code in column 2. The
    // advanced shipping code set at the top is dropped, as it is for a typed first-item charge.
    EXPECT_EQ(cell(postrow::ShippingFirst), QStringLiteral("eBay Shipping Calculator"));
    EXPECT_TRUE(cell(postrow::ShippingFirst, 2).startsWith(QStringLiteral("&ShippingCostsSpecified=2")));
    EXPECT_EQ(cell(postrow::AdvancedShipping, 2), QString());

    grid().setCurrentIndex(postgrid().index(72, 1));
    host.expectDialog(QStringLiteral("tableform"), [](QDialog& d) {
        // "Third" was written to the defaults file alone and not to the row, so finding it shows
        // which file the editor loaded.
        EXPECT_EQ(test::control<QTableWidget>(d, "tablegrid").item(0, 0)->text(), QStringLiteral("Third"));
        test::control<QPushButton>(d, "Command2").click();
        return d.result();
    });
    rightClick(72);
    EXPECT_EQ(host.pending(), 0);
    EXPECT_TRUE(cell(72).contains(QStringLiteral("Third"))) << cell(72).toStdString();
}

TEST_F(PosterRowEditing, ACancelledShippingCalculatorEmptiesItsRow)
{
    ScriptedDialogHost host;
    host.expectDialog(QStringLiteral("ebayshipcalcform"), [](QDialog& d) {
        test::control<QPushButton>(d, "Command2").click();
        return d.result();
    });
    // Both columns hold an earlier calculation, to show that cancelling does not bring it back but
    // empties the row.
    postgrid().setTextMatrix(postrow::ShippingFirst, 1, QStringLiteral("eBay Shipping Calculator"));
    postgrid().setTextMatrix(postrow::ShippingFirst, 2, QStringLiteral("&calc=1"));
    // The calculator goes by the cursor's row, so the cursor has to be here before the right
    // click.
    grid().setCurrentIndex(postgrid().index(postrow::ShippingFirst, 1));
    QTest::mouseClick(grid().viewport(), Qt::RightButton, {},
                      grid().visualRect(postgrid().index(postrow::ShippingFirst, 1)).center());
    EXPECT_EQ(host.pending(), 0);
    EXPECT_EQ(cell(postrow::ShippingFirst), QString());
    EXPECT_EQ(cell(postrow::ShippingFirst, 2), QString());
}

} // namespace bm::posterrowediting_test
