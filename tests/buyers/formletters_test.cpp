/*
 * Checks the form letters from two sides: the table and file functions called directly, and the
 * editor window driven through its menus, boxes and dialogs. A letter is one row of the status
 * table, with title, status, subject line and icon key in columns 0 to 3, while its body lies in a
 * text file named after the title. The base fixture gives a test fresh folders, filled hooks and
 * the default table; the editor fixture adds the tree's pictures and helpers that open and drive
 * the window. Answers to dialogs are scripted before the step that raises them. Afterwards the
 * tests compare the table in memory, its copy on disk, the tree and the body files, which have to
 * agree.
 */
#include "buyerskit.h"

#include "buyers/buyershooks.h"
#include "buyers/ui/buyerwindowhooks.h"
#include "buyers/ui/formletterform.h"
#include "buyers/formletterrows.h"
#include "core/foldertree.h"
#include "core/formletters.h"
#include "core/globals.h"
#include "core/hooks.h"
#include "core/statustable.h"
#include "core/windowstate.h"
#include "dialogs/ui/imagelist.h"
#include "platform/eventloop.h"
#include "support/controls.h"
#include "support/desktopopener.h"
#include "support/onebox.h"
#include "support/scripteddialoghost.h"
#include "support/valueprinters.h"

#include <QAbstractItemView>
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QImage>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

namespace bm::formletters_test {
namespace {

using buyerskit::appFile;
using buyerskit::fileAt;
using test::containing;
using test::ScriptedDialogHost;

// The status table as the first start writes it, with the tree built from it.
void defaultTable()
{
    // The grid is taken down to no rows before the defaults are added, so they start at row 0. The
    // deletion test relies on this when it reads "Address Request" there by number.
    Grid& table = brindgrid();
    table.Clear();
    table.setRows(0);
    table.setCols(4);
    for (const QStringList& row : defaultStatusTableRows())
        table.AddItem(row);
    // Has to come after the rows are in: the tree is built from the table, and the editor tests
    // look up its "FL-" and "ST-" keys.
    reloadfoldersetup();
}

// A copy by value, so a test can take it before an action and compare it afterwards. Equality then
// covers the number of rows, their order and the text of the cells; a table without rows gives an
// empty vector.
std::vector<QStringList> rowsOf(const Grid& table)
{
    std::vector<QStringList> rows;
    for (int r = 0; r < table.Rows(); ++r)
        rows.push_back(table.rowTexts(r));
    return rows;
}

// The status table as \Config\brind.cfg holds it.
std::vector<QStringList> tableOnDisk()
{
    // Loaded into a grid of its own, so that reading the file leaves the table in memory alone and
    // the two can be compared.
    Grid written;
    written.LoadGrid(statustablepath());
    return rowsOf(written);
}

// Lets a closed window really go away. Qt holds back the deletion of objects passed to deleteLater
// until control is back in an event loop, which a test body does not give it, so those events are
// sent by hand after the ordinary ones. The null receiver means objects of the whole thread.
void settle()
{
    doevents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

class FormLetters : public ::testing::Test
{
protected:
    // The folders come first, so that later steps work on this test's files. The status table is
    // global and outlives a test; since it is refilled here, a test may add, rename or delete rows
    // without putting them back.
    void SetUp() override
    {
        buyerskit::freshBuyerFolders();
        fillbuyershooks();
        fillbuyerwindowhooks();
        defaultTable();
    }
    // The loaded editor is global too. Unloading it here also covers a test that stopped early at
    // a failed ASSERT, and settle() finishes the deletion before the next test asks for the loaded
    // window. Tests that opened no editor come through here as well.
    void TearDown() override
    {
        unloadformletterform();
        settle();
    }
};

// The body file's name comes from the title with blanks, slashes and the like turned into
// underscores, so "Payment Received" and "Payment/Received" both lead to Payment_Received.txt.
// Titles are compared without regard to case or outer blanks. A title that is taken outright is
// reported as Exists, although it would share the file as well.
TEST_F(FormLetters, ATitleIsRefusedWhenAnotherLetterHasItOrItsBodyFile)
{
    Grid& table = brindgrid();
    // A row with a status but no letter. Its title cell is blank, so a blank title must come out
    // as Missing and not as a match with this row.
    table.AddItem({QString(), QStringLiteral("Check Deposited"), QString(), QStringLiteral("check")});
    const int notPaid = letterrow(table, QStringLiteral("Not Paid"));
    const struct {
        const char* name;
        const char* title;
        // The row of the letter being edited, which is left out of the comparison; -1 stands for a
        // new letter, which is compared with the whole table.
        int row;
        TitleRefusal refusal;
    } cases[] = {
        {"a new title", "Second Notice", -1, TitleRefusal::None},
        {"no title", "   ", -1, TitleRefusal::Missing},
        {"the same in another case", "payment received", -1, TitleRefusal::Exists},
        {"the same with blanks around", "  Payment Received ", -1, TitleRefusal::Exists},
        {"the same file by the safe name", "Payment_Received", -1, TitleRefusal::SharesFile},
        {"the same file by a slash", "Payment/Received", -1, TitleRefusal::SharesFile},
        {"the same file in another case", "NOT_PAID", -1, TitleRefusal::SharesFile},
        {"a letter keeps its own title", "Not Paid", notPaid, TitleRefusal::None},
        {"and its own file", "Not_Paid", notPaid, TitleRefusal::None},
        {"a status-only row has no title to take", "", -1, TitleRefusal::Missing},
    };
    for (const auto& c : cases)
        EXPECT_EQ(titlerefusal(table, QString::fromUtf8(c.title), c.row), c.refusal) << c.name;
    // The answer is the title as the other letter's row spells it, not the one that was asked
    // about.
    EXPECT_EQ(titlesharingfile(table, QStringLiteral("Payment/Received"), -1), QStringLiteral("Payment Received"));
}

// Deleting a letter either removes its row or strips it down to a status. With {"Reminder",
// "Reminded", "S", "notpaid"} and the status to be kept, the row becomes {"", "Reminded", "",
// "notpaid"}, because no other row would still hold "Reminded". With a twin, or with no status at
// all, nothing would be lost and the row goes.
TEST_F(FormLetters, DeletingALetterKeepsItsStatusOnlyWhereNoOtherRowHasIt)
{
    const struct {
        const char* name;
        QStringList row;
        bool twin;              // another letter has the same status
        bool deletestatus;
        // Both the expected return value and whether the row count drops by one.
        bool gone;
    } cases[] = {
        {"status kept, another row has it", {"Reminder", "Not Paid!", "S", "notpaid"}, true, false, true},
        {"status kept, no other row has it", {"Reminder", "Reminded", "S", "notpaid"}, false, false, false},
        {"status deleted", {"Reminder", "Reminded", "S", "notpaid"}, false, true, true},
        {"no status", {"Reminder", "", "S", "notpaid"}, false, false, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A local table, so the cases do not influence one another or the global one.
        Grid table;
        table.setCols(4);
        table.AddItem(c.row);
        // The twin lands in row 1 and shares the status "Not Paid!", so that status survives the
        // removal of row 0.
        if (c.twin)
            table.AddItem({"Not Paid", "Not Paid!", "You have not paid", "notpaid"});
        // Counted after the twin was added: 2 with it, 1 without.
        const int rows = table.Rows();
        EXPECT_EQ(deleteletterrow(table, 0, c.row.at(1), c.deletestatus), c.gone);
        if (c.gone) {
            EXPECT_EQ(table.Rows(), rows - 1);
        } else {
            EXPECT_EQ(table.rowTexts(0), (QStringList{QString(), c.row.at(1), QString(), c.row.at(3)}));
        }
    }
}

TEST_F(FormLetters, DefaultLettersThatCannotBeWrittenAreAnsweredAsOneBox)
{
    ScriptedDialogHost host; // the start shows the answer; writing the letters opens no box
    // While this guard is held, saves fail at their rename step. Several letters fail that way,
    // yet the call returns a single Failure for the caller to show.
    test::FailureGuard full = test::failingSaves(SaveStep::Rename);
    const std::optional<Failure> told = createdefaultformletters();
    // Ends the forced failure, so that the second call further down can write the files.
    full.reset();
    // An ASSERT, because the next line dereferences the optional.
    ASSERT_TRUE(told);
    EXPECT_EQ(told->title, QStringLiteral("Error Creating Default Formletters"));
    EXPECT_FALSE(QFile::exists(appFile(QStringLiteral("FormLetters/Item_Shipped.txt"))));
    // The next start writes them.
    EXPECT_EQ(createdefaultformletters(), std::nullopt);
    EXPECT_TRUE(QFile::exists(appFile(QStringLiteral("FormLetters/Item_Shipped.txt"))));
}

TEST_F(FormLetters, TheDefaultLettersAreWrittenOnlyWhereMissing)
{
    EXPECT_EQ(createdefaultformletters(), std::nullopt);
    const QByteArray shipped = fileAt("FormLetters/Item_Shipped.txt");
    EXPECT_TRUE(shipped.startsWith("The following items have been shipped  via <SHIPPEDVIA>:\r\n\r\n<LISTOFITEMS>\r\n"));
    EXPECT_TRUE(shipped.endsWith("<SELLERNAME>\r\n\r\n<TODAYSDATE>\r\n\r\n"));
    // Reading a letter takes off the one CR LF that closes the file, so the count here is one
    // lower than in the file itself.
    EXPECT_EQ(readformletter(QStringLiteral("Item Shipped")).count(QStringLiteral("\r\n")), 13);
    // Two line feeds in a row would mean a blank line written without its carriage return.
    EXPECT_FALSE(shipped.contains("\n\n"));
    const struct {
        const char* file;
        // Line breaks in the body as read back. The file holds one more: 13 for
        // Address_Request.txt means 14 on disk.
        int lines;
        const char* line;
    } letters[] = {{"Address_Request.txt", 13, "refer to Reference # <INVOICENUMBER> in your reply."},
                   {"Congratulatory.txt", 30, "\r\nTotal Bids $<SUBTOTAL>\r\n"},
                   {"Not_Paid.txt", 15, "It has been <DAYSSINCECONTACT> days since I first contacted you"},
                   {"Payment_Received.txt", 15, "I have received your payment via <PAIDVIA> for the following items:\r\n"}};
    // Each line of a default body ends with its line break, the last one too; the file closes with
    // the one CR LF every letter file ends with, so the body read back keeps its last line break.
    for (const auto& l : letters) {
        const QByteArray bytes = fileAt((QByteArrayLiteral("FormLetters/") + l.file).constData());
        EXPECT_EQ(bytes.count("\r\n"), l.lines + 1) << l.file;
        EXPECT_TRUE(bytes.contains(l.line)) << l.file;
        // Gets the title back from the file name: chopped(4) drops ".txt" and the underscores
        // become blanks, so "Not_Paid.txt" gives "Not Paid". This works for these titles because a
        // blank is the one character in them that was replaced.
        const QString body = readformletter(QString::fromLatin1(l.file).chopped(4).replace(QLatin1Char('_'), QLatin1Char(' ')));
        EXPECT_EQ(body.count(QStringLiteral("\r\n")), l.lines) << l.file;
        EXPECT_TRUE(body.endsWith(QStringLiteral("\r\n"))) << l.file;
    }
    // A body the seller changed stays; one he deleted comes back at the next start.
    storekit::writeBytes(appFile(QStringLiteral("FormLetters/Not_Paid.txt")), "Pay now\r\n");
    QFile::remove(appFile(QStringLiteral("FormLetters/Congratulatory.txt")));
    createdefaultformletters();
    EXPECT_EQ(fileAt("FormLetters/Not_Paid.txt"), QByteArray("Pay now\r\n"));
    // 31 is the 30 breaks of the default body plus the closing one, so the deleted letter came
    // back whole.
    EXPECT_EQ(fileAt("FormLetters/Congratulatory.txt").count("\r\n"), 31);
    // Compares the first 14 characters, which shows that nothing stands in front of the text.
    EXPECT_EQ(readformletter(QStringLiteral("Payment Received")).left(14), QStringLiteral("I have receive"));
}

// The editor as the seller sees it: opened from the tree, driven with the mouse and the keys.
class Editor : public FormLetters
{
protected:
    void SetUp() override
    {
        // The base comes first, for its fresh folders and default table; the pictures have to be
        // in before a test opens the editor.
        FormLetters::SetUp();
        // The tree's picture list, as the main window's start-up loads it from \Icons.
        QPixmap picture(16, 16);
        // A new QPixmap has undefined contents until it is filled. One picture serves for all
        // keys, since the tests compare icon keys and not images.
        picture.fill(Qt::darkGreen);
        for (const char* key : {"address", "congrats", "paid", "notpaid", "shipped", "check", "star"})
            pictureLists().ImageList1.add(QLatin1String(key), picture);
    }
    void TearDown() override
    {
        // The picture list is global, so it is emptied here and the next SetUp can add the same
        // keys again.
        pictureLists().ImageList1.clear();
        FormLetters::TearDown();
    }
    // Opens a letter by its key in the tree, "FL-" followed by the title. It throws where a test
    // would use ASSERT, because ASSERT needs a function returning void; GoogleTest reports the
    // exception as a failure. The window must be exposed and active before simulated clicks and
    // keys can be relied on.
    formletterform& open(const QString& title)
    {
        QString key = QStringLiteral("FL-") + title;
        editformletter(key);
        formletterform* form = formletterformloaded();
        if (!form)
            throw std::runtime_error("no editor");
        EXPECT_TRUE(QTest::qWaitForWindowExposed(form));
        EXPECT_TRUE(QTest::qWaitForWindowActive(form));
        settle();
        return *form;
    }
    template <typename Control>
    Control& ctl(const char* name)
    {
        // Looks the control up in the window loaded at this moment, so an editor must be open. The
        // reference dies with that window and must not be used after a save or close that ends it.
        return test::control<Control>(*formletterformloaded(), name);
    }
    // The seller opens a menu of the menu bar and clicks one of its items.
    void choose(const char* menuName, const char* itemName)
    {
        formletterform& form = *formletterformloaded();
        QMenuBar* bar = form.menuBar();
        auto& menu = test::control<QMenu>(form, menuName);
        QAction* item = form.findChild<QAction*>(QString::fromLatin1(itemName));
        // A failed ASSERT leaves this helper only; the calling test carries on with its next line.
        ASSERT_NE(item, nullptr) << itemName;
        QTest::mouseClick(bar, Qt::LeftButton, {}, bar->actionGeometry(menu.menuAction()).center());
        // The popup has to be on screen before the click on its item, whose position is given in
        // the menu's own coordinates.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&menu));
        QTest::mouseClick(&menu, Qt::LeftButton, {}, menu.actionGeometry(item).center());
        // The chosen item may have closed the editor. After this call the form may be gone, so
        // callers ask formletterformloaded() again.
        settle();
    }
    void typeInto(QWidget& box, const QString& text)
    {
        // Clicks near the right edge, which puts the cursor behind the text already in a line box.
        // What is typed is therefore appended, and callers that want to replace the text clear the
        // box first.
        QTest::mouseClick(&box, Qt::LeftButton, {}, QPoint(box.width() - 4, box.height() / 2));
        QTest::keyClicks(&box, text);
        settle();
    }
    static void pick(QComboBox& box, const QString& text) { test::pickFromList(box, text); }
};

TEST_F(Editor, ANewLetterTypedWithItsCodesIsAddedToTheTableTheTreeAndItsFile)
{
    ScriptedDialogHost host;
    formletterform& form = open(QStringLiteral("Payment Received"));
    EXPECT_EQ(form.windowTitle(), QStringLiteral("FormLetter Editor"));
    EXPECT_EQ(ctl<QLineEdit>("Text3").text(), QStringLiteral("Payment Received for My eBay Item(s)- REF#<INVOICENUMBER>"));

    // Scripted before the menu is used, because the box is raised and answered while choose() is
    // still running.
    host.expectMessage("Creating a New Formletter", containing(QStringLiteral("Enter the Title of this Formletter")),
                       MsgResult::Ok);
    choose("Filemain", "addformletter");
    EXPECT_TRUE(form.newletter());
    EXPECT_TRUE(ctl<QComboBox>("Combo1").currentText().isEmpty());
    // Picked for its awkward characters: blanks, quotes and a question mark cannot stay in the
    // file name, while "&" and "#" can.
    typeInto(*ctl<QComboBox>("Combo1").lineEdit(), QStringLiteral("Shipped & \"Thanks\" #1?"));
    pick(ctl<QComboBox>("Combo2"), QStringLiteral("Item Shipped"));
    typeInto(ctl<QLineEdit>("Text3"), QStringLiteral("Order "));
    // A code goes into the box last used, here the subject, and lands at its cursor.
    choose("insertmain", "insertinvoicenumber");
    typeInto(ctl<QPlainTextEdit>("Text1"), QStringLiteral("Dear <BUYERNAME>,"));
    choose("insertmain", "insertlist");
    // Typed without a click, to keep the cursor where the insertion left it. The list code puts
    // itself on a line of its own, so "Bye" starts the line below.
    QTest::keyClicks(&ctl<QPlainTextEdit>("Text1"), QStringLiteral("Bye"));
    EXPECT_EQ(ctl<QLineEdit>("Text3").text(), QStringLiteral("Order <INVOICENUMBER>"));
    EXPECT_EQ(ctl<QPlainTextEdit>("Text1").toPlainText(), QStringLiteral("Dear <BUYERNAME>,\n<LISTOFITEMS>\nBye"));

    host.expectMessage("Confirm Add New FormLetter", "Add \"Shipped & \"Thanks\" #1?\" Formletter ?", MsgResult::Yes);
    choose("Filemain", "filesaveformletter");
    // Shows that the scripted boxes were really raised; one that did not appear would still be
    // pending.
    EXPECT_EQ(host.pending(), 0);
    settle();
    EXPECT_EQ(formletterformloaded(), nullptr) << "the editor closes after the save";
    // The icon is the one shown when the new letter was begun.
    const QStringList added = {"Shipped & \"Thanks\" #1?", "Item Shipped", "Order <INVOICENUMBER>", "paid"};
    EXPECT_EQ(brindgrid().rowTexts(brindgrid().Rows() - 1), added);
    // The save must reach the file as well as the grid, with the new row last in both.
    EXPECT_EQ(tableOnDisk().back(), added);
    EXPECT_TRUE(windowstate().tree.contains(QStringLiteral("FL-Shipped & \"Thanks\" #1?")));
    EXPECT_TRUE(windowstate().tree.isExpanded(QStringLiteral("Form Letters")));
    // In the name, the quote and the blank beside it each become an underscore, hence the double
    // ones around "Thanks". In the body, the box's bare line feeds become CR LF, and one more CR
    // LF closes the file.
    EXPECT_EQ(fileAt("FormLetters/Shipped_&__Thanks__#1_.txt"), QByteArray("Dear <BUYERNAME>,\r\n<LISTOFITEMS>\r\nBye\r\n"));
}

TEST_F(Editor, ANewLetterIsRefusedUntilItHasATitleASubjectAndATitleOfItsOwn)
{
    const struct {
        const char* name;
        const char* title;
        const char* subject;
        const char* refusal;
        const char* text;
    } cases[] = {
        {"no title", "  ", "Hello", "FormLetter Title Missing", "You Must Enter a Title for this Formletter"},
        {"no subject", "Reminder", " ", "FormLetter Title Missing", "You Must Enter a Subject Line for this Formletter"},
        {"a title in use", "not paid ", "Hello", "Add New FormLetter Failed", "A FormLetter by That Title Already Exists!"},
        {"a file in use", "Not/Paid", "Hello", "Add New FormLetter Failed", "would share its body file"},
    };
    // One snapshot serves the four cases, since a refused letter must leave the table as it was.
    const std::vector<QStringList> before = rowsOf(brindgrid());
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ScriptedDialogHost host;
        formletterform& form = open(QStringLiteral("Not Paid"));
        host.expectMessage("Creating a New Formletter", test::TextMatch(), MsgResult::Ok);
        // Has to precede the three fields below, because beginning a new letter empties the title
        // box.
        form.addformletter_Click();
        ctl<QComboBox>("Combo1").setEditText(QString::fromUtf8(c.title));
        ctl<QLineEdit>("Text3").setText(QString::fromUtf8(c.subject));
        ctl<QPlainTextEdit>("Text1").setPlainText(QStringLiteral("Body"));
        // The refusal is the one box scripted for the save: the checks come before the question
        // whether to add the letter.
        host.expectMessage(c.refusal, containing(QString::fromUtf8(c.text)), MsgResult::Ok);
        form.filesaveformletter_Click();
        settle();
        // Compares addresses, so a window closed and opened anew would not pass.
        EXPECT_EQ(formletterformloaded(), &form) << "a refused letter keeps the window and what was typed";
        EXPECT_EQ(ctl<QPlainTextEdit>("Text1").toPlainText(), QStringLiteral("Body"));
        EXPECT_EQ(rowsOf(brindgrid()), before);
        // Drops the refused entry, so that the next case opens a fresh editor.
        unloadformletterform();
        settle();
    }
    // "Reminder" is the title of the case without a subject; its body must not have been written
    // before the refusal.
    EXPECT_FALSE(QFile::exists(appFile(QStringLiteral("FormLetters/Reminder.txt"))));
}

TEST_F(Editor, RenamingALetterWritesTheNewFileAndRefusesATitleOrFileInUse)
{
    // Gives the letters their body files, so that the rename has a text to carry over.
    createdefaultformletters();
    {
        ScriptedDialogHost host;
        open(QStringLiteral("Not Paid"));
        QComboBox& title = ctl<QComboBox>("Combo1");
        // Another letter's title typed and left is a rename to that title, not that letter opened.
        const QString body = ctl<QPlainTextEdit>("Text1").toPlainText();
        title.lineEdit()->clear();
        typeInto(*title.lineEdit(), QStringLiteral("Item Shipped"));
        // Moves the focus out of the title box, the moment at which a typed title could be
        // mistaken for a choice from the list.
        QTest::mouseClick(&ctl<QLineEdit>("Text3"), Qt::LeftButton);
        settle();
        EXPECT_EQ(ctl<QPlainTextEdit>("Text1").toPlainText(), body);
        // The first is another letter's title in a different case, the second a new title that
        // leads to the same file, Item_Shipped.txt.
        for (const char* taken : {"item shipped", "Item/Shipped"}) {
            title.setEditText(QString::fromUtf8(taken));
            host.expectMessage("Save Changes Failed", test::TextMatch(), MsgResult::Ok);
            formletterformloaded()->filesaveformletter_Click();
            EXPECT_EQ(host.pending(), 0) << taken;
        }
        title.lineEdit()->clear();
        typeInto(*title.lineEdit(), QStringLiteral("Unpaid Reminder"));
        host.expectMessage("Confirm Save Changes", "Save Changes to Unpaid Reminder Form Letter ?", MsgResult::Yes);
        choose("Filemain", "filesaveformletter");
    }
    const int row = letterrow(brindgrid(), QStringLiteral("Unpaid Reminder"));
    ASSERT_GE(row, 0);
    // The row was renamed in place and keeps its status; the old title is no longer found.
    EXPECT_EQ(brindgrid().TextMatrix(row, 1), QStringLiteral("Not Paid!"));
    EXPECT_EQ(letterrow(brindgrid(), QStringLiteral("Not Paid")), -1);
    // Counts on the old letter's file still being there after the rename, to compare the new one
    // with.
    EXPECT_EQ(fileAt("FormLetters/Unpaid_Reminder.txt"), fileAt("FormLetters/Not_Paid.txt"));
    EXPECT_TRUE(windowstate().tree.contains(QStringLiteral("FL-Unpaid Reminder")));
    EXPECT_FALSE(windowstate().tree.contains(QStringLiteral("FL-Not Paid")));
}

TEST_F(Editor, ABodyThatCannotBeWrittenStoresNothingOfTheLetter)
{
    createdefaultformletters();
    const struct {
        const char* name;
        bool newletter;
    } cases[] = {{"a rename", false}, {"a new letter", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<QStringList> before = rowsOf(brindgrid());
        // Taken apart from the grid's snapshot, so the check below holds whether or not file and
        // memory agree at this point.
        const std::vector<QStringList> stored = tableOnDisk();
        // Where the body would go stands a folder: the file cannot be written.
        QDir().mkpath(formletterpath(QStringLiteral("Blocked Letter")));
        {
            ScriptedDialogHost host;
            formletterform& form = open(QStringLiteral("Not Paid"));
            if (c.newletter) {
                host.expectMessage("Creating a New Formletter", test::TextMatch(), MsgResult::Ok);
                form.addformletter_Click();
                ctl<QLineEdit>("Text3").setText(QStringLiteral("Hello"));
                ctl<QPlainTextEdit>("Text1").setPlainText(QStringLiteral("Body"));
                // Answered with Yes, so that the save gets as far as trying the file; the error
                // box scripted below then follows.
                host.expectMessage("Confirm Add New FormLetter", test::TextMatch(), MsgResult::Yes);
            } else {
                host.expectMessage("Confirm Save Changes", test::TextMatch(), MsgResult::Yes);
            }
            ctl<QComboBox>("Combo1").setEditText(QStringLiteral("Blocked Letter"));
            host.expectMessage("Error Saving Changes", test::TextMatch(), MsgResult::Ok);
            form.filesaveformletter_Click();
            EXPECT_EQ(host.pending(), 0);
        }
        // The letter keeps its old title and body, in memory, on disk and in the tree.
        EXPECT_EQ(rowsOf(brindgrid()), before);
        EXPECT_EQ(tableOnDisk(), stored);
        EXPECT_FALSE(windowstate().tree.contains(QStringLiteral("FL-Blocked Letter")));
        EXPECT_TRUE(windowstate().tree.contains(QStringLiteral("FL-Not Paid")));
        unloadformletterform();
        settle();
    }
}

TEST_F(Editor, SavingAnEmptyBodyKeepsTheFileAndNoChangesIsNoStore)
{
    createdefaultformletters();
    const QByteArray before = fileAt("FormLetters/Item_Shipped.txt");
    {
        ScriptedDialogHost host;
        formletterform& form = open(QStringLiteral("Item Shipped"));
        // An empty body box together with a changed subject: the subject is stored, but the body
        // file is not overwritten with nothing.
        ctl<QPlainTextEdit>("Text1").clear();
        ctl<QLineEdit>("Text3").setText(QStringLiteral("Shipped!"));
        host.expectMessage("Confirm Save Changes", test::TextMatch(), MsgResult::Yes);
        form.filesaveformletter_Click();
    }
    EXPECT_EQ(fileAt("FormLetters/Item_Shipped.txt"), before);
    EXPECT_EQ(brindgrid().TextMatrix(letterrow(brindgrid(), QStringLiteral("Item Shipped")), 2), QStringLiteral("Shipped!"));
    {
        ScriptedDialogHost host;
        formletterform& form = open(QStringLiteral("Item Shipped"));
        ctl<QLineEdit>("Text3").setText(QStringLiteral("Changed"));
        // With No the editor closes as it does after a save, but the typed subject is dropped.
        host.expectMessage("Confirm Save Changes", test::TextMatch(), MsgResult::No);
        form.filesaveformletter_Click();
        settle();
        EXPECT_EQ(formletterformloaded(), nullptr);
    }
    // The first save wrote the table to disk and the declined one touched neither copy, so the two
    // are still equal.
    EXPECT_EQ(tableOnDisk(), rowsOf(brindgrid()));
    EXPECT_EQ(brindgrid().TextMatrix(letterrow(brindgrid(), QStringLiteral("Item Shipped")), 2), QStringLiteral("Shipped!"));
}

TEST_F(Editor, DeletingALetterAsksForItsStatusAndLeavesItsFile)
{
    createdefaultformletters();
    {
        ScriptedDialogHost host;
        open(QStringLiteral("Address Request"));
        host.expectMessage("Confirm Delete Formletter", "Delete Address Request Form Letter ?", MsgResult::Yes);
        // The second question concerns the status alone. No keeps the row without its letter, as
        // in the table test for a status that no other row has.
        host.expectMessage("Confirm Delete Status", "Delete Address Requested Status ?", MsgResult::No);
        choose("Filemain", "deleteformletter");
    }
    // No other row has "Address Requested": the row stays, a status without a letter.
    EXPECT_EQ(brindgrid().rowTexts(0), (QStringList{QString(), "Address Requested", QString(), "address"}));
    EXPECT_EQ(tableOnDisk().front(), brindgrid().rowTexts(0));
    // The tree holds a letter under "FL-" and a status under "ST-", so one can go while the other
    // stays.
    EXPECT_FALSE(windowstate().tree.contains(QStringLiteral("FL-Address Request")));
    EXPECT_TRUE(windowstate().tree.contains(QStringLiteral("ST-Address Requested")));
    EXPECT_TRUE(QFile::exists(appFile(QStringLiteral("FormLetters/Address_Request.txt"))));
    {
        ScriptedDialogHost host;
        open(QStringLiteral("Congratulatory"));
        host.expectMessage("Confirm Delete Formletter", test::TextMatch(), MsgResult::Yes);
        host.expectMessage("Confirm Delete Status", test::TextMatch(), MsgResult::Yes);
        formletterformloaded()->deleteformletter_Click();
    }
    EXPECT_EQ(letterrow(brindgrid(), QStringLiteral("Congratulatory")), -1);
    // The missing title alone would also fit a row stripped down to its status; the missing "ST-"
    // key shows that the status went too.
    EXPECT_FALSE(windowstate().tree.contains(QStringLiteral("ST-Congratulations Sent")));
}

TEST_F(Editor, TheStatusBoxTakesOnlyAStatusOfTheListAndTheIconFollowsTheIconFolder)
{
    ScriptedDialogHost host;
    open(QStringLiteral("Payment Received"));
    QComboBox& status = ctl<QComboBox>("Combo2");
    EXPECT_EQ(status.currentText(), QStringLiteral("Payment Received"));
    status.lineEdit()->selectAll();
    typeInto(*status.lineEdit(), QStringLiteral("Bogus"));
    // No entry begins with "Bogus", so the box ends up empty.
    EXPECT_EQ(status.currentText(), QString());
    typeInto(*status.lineEdit(), QStringLiteral("Comp"));
    EXPECT_EQ(status.currentText(), QStringLiteral("Comp")) << "on its way to an entry";
    // Leaving the box is what ends the typing: "Comp" was kept as the start of "Completed", but it
    // is not an entry itself.
    QTest::mouseClick(&ctl<QLineEdit>("Text3"), Qt::LeftButton);
    settle();
    EXPECT_EQ(status.currentText(), QString()) << "left unfinished";
    // The last entry is blank, which lets a letter go without a status.
    EXPECT_EQ(status.itemText(status.count() - 1), QString());
    EXPECT_GE(status.findText(QStringLiteral("Completed")), 0);

    // An icon file missing from \Icons ticks "No Icon": the letter is saved without one.
    QDir().mkpath(appFile(QStringLiteral("Icons")));
    // The file is named "Paid.ico" while the key in the table is "paid": the match does not depend
    // on case.
    storekit::writeBytes(appFile(QStringLiteral("Icons/Paid.ico")), "icon");
    pick(ctl<QComboBox>("Combo1"), QStringLiteral("Payment Received"));
    EXPECT_FALSE(ctl<QCheckBox>("Check1").isChecked());
    // Picked from the list, a title opens that letter, unlike one typed into the box. Paid.ico is
    // the one icon this test puts in the folder, so this letter's icon is missing.
    pick(ctl<QComboBox>("Combo1"), QStringLiteral("Item Shipped"));
    EXPECT_TRUE(ctl<QCheckBox>("Check1").isChecked());
    EXPECT_FALSE(ctl<QToolButton>("Image1").isVisible());
    EXPECT_EQ(ctl<QLineEdit>("Text3").text(), QStringLiteral("Your eBay Item(s) have been Shipped! - REF#<INVOICENUMBER>"));
    host.expectMessage("Confirm Save Changes", test::TextMatch(), MsgResult::Yes);
    formletterformloaded()->filesaveformletter_Click();
    // With "No Icon" ticked, the save empties the icon cell, though the row had a key before.
    EXPECT_EQ(brindgrid().TextMatrix(letterrow(brindgrid(), QStringLiteral("Item Shipped")), 3), QString());
}

TEST_F(Editor, AnIconChosenOutsideTheIconFolderIsRefusedAndHelpOpensTheVendorsPage)
{
    ScriptedDialogHost host;
    formletterform& form = open(QStringLiteral("Not Paid"));
    QDir().mkpath(appFile(QStringLiteral("Icons")));
    storekit::writeBytes(appFile(QStringLiteral("Icons/star.ico")), "icon");
    // Scripts the file the open dialog returns. Its capital "S" shows that the key is taken in
    // lower case and without the extension.
    host.expectOpenFile(appFile(QStringLiteral("Icons/Star.ico")));
    QTest::mouseClick(&ctl<QToolButton>("Image1"), Qt::LeftButton);
    settle();
    EXPECT_EQ(form.currenticonkey(), QStringLiteral("star"));
    EXPECT_FALSE(ctl<QCheckBox>("Check1").isChecked());
    // The same file name in another folder, so the folder alone decides the refusal.
    host.expectOpenFile(test::dataHome() + QStringLiteral("/elsewhere/star.ico"));
    host.expectMessage("Improper Icon Folder", "You must Choose Icons in Icon Folder Only", MsgResult::Ok);
    QTest::mouseClick(&ctl<QToolButton>("Image1"), Qt::LeftButton);
    settle();
    // A refusal does not fall back to the "star" chosen before: the key becomes "address" and "No
    // Icon" is ticked.
    EXPECT_EQ(form.currenticonkey(), QStringLiteral("address"));
    EXPECT_TRUE(ctl<QCheckBox>("Check1").isChecked());

    // The list of opened addresses is shared, so it is emptied to make the count below cover this
    // click alone.
    test::openedUrls().clear();
    QTest::mouseClick(&ctl<QPushButton>("Command1"), Qt::LeftButton);
    ASSERT_EQ(test::openedUrls().size(), 1u);
    EXPECT_TRUE(test::openedUrls().front().toString().endsWith(QLatin1String("/Help/formletter.htm")));
}

TEST_F(Editor, TheInsertMenuListsEveryCodeInOrderAndCloseStoresNothing)
{
    ScriptedDialogHost host;
    formletterform& form = open(QStringLiteral("Not Paid"));
    auto& insert = test::control<QMenu>(form, "insertmain");
    QStringList captions;
    for (QAction* item : insert.actions())
        captions << item->text();
    // An ASSERT, because front() and back() need a list that is not empty. A separator would count
    // here as well, since it is an action too.
    ASSERT_EQ(captions.size(), 29);
    EXPECT_EQ(captions.front(), QStringLiteral("UserID (Bidder)"));
    EXPECT_EQ(captions.back(), QStringLiteral("Days Since First Contacted"));
    // A code typed into the title box goes there without line breaks.
    typeInto(*ctl<QComboBox>("Combo1").lineEdit(), QString());
    choose("insertmain", "insertsellersaddress");
    EXPECT_EQ(ctl<QComboBox>("Combo1").currentText(), QStringLiteral("Not Paid<SELLERSADDRESS>"));
    const std::vector<QStringList> before = rowsOf(brindgrid());
    // The title was changed just above, yet no question is scripted: closing drops the change.
    choose("Filemain", "fileclose");
    EXPECT_EQ(formletterformloaded(), nullptr);
    EXPECT_EQ(rowsOf(brindgrid()), before);
}

} // namespace
} // namespace bm::formletters_test
