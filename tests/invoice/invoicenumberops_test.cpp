/*
 * Runs the commands that void, remove, combine and join invoice numbers through their dialogs,
 * then checks the grid and the saved folder files. A scripted host gives the answers a test has
 * announced beforehand, while a timer-driven seller answers the invoice windows, because a command
 * does not return until its window is left. A fixture test fills the shown folder, selects rows by
 * key, runs one command and compares what is shown with what is on disk. The grids, settings,
 * current folder and save-failure hook are shared state, so set-up starts from fresh records and a
 * test that sets the hook clears it again.
 */
#include "recordskit.h"

#include "core/folderstore.h"
#include "core/foldertree.h"
#include "core/recordgrids.h"
#include "core/settings.h"
#include "core/windowstate.h"
#include "invoice/ui/invoicecommands.h"
#include "invoice/ui/invoiceform.h"
#include "invoice/invoiceglobals.h"
#include "invoice/invoicenumberops.h"
#include "invoice/invoicerows.h"
#include "platform/savefile.h"
#include "support/scripteddialoghost.h"

#include <QTimer>

#include <functional>
#include <QToolBar>
#include <QtTest/QTest>

#include <gtest/gtest.h>

namespace bm::invoicenumberops_test {
namespace {

using invoicekit::Cells;
using invoicekit::cell;
using recordskit::folderOnDisk;
using recordskit::keysOf;
using test::ScriptedDialogHost;
using test::TextMatch;

// The seller's commands on the numbers of the shown folder. A command that opens invoices is
// answered by a seller who notes the keys each window shows (and whether it was opened as a
// combined invoice) and leaves it with Close.
class NumberOps : public ::testing::Test
{
protected:
    // The records are made fresh before the tree is filled, since the nodes are built from the
    // status folders. The two settings are fixed here so that no test depends on what an earlier
    // one left in them.
    void SetUp() override
    {
        recordskit::freshRecords();
        inittreeview();
        for (const FolderTreeNode& node : statusFolderNodes(brindgrid()))
            windowstate().tree.addNode(node.parentKey, node.key, node.text, QString());
        settings().showinvoicemodal = 0;
        settings().keepsamefolder = false;
    }
    // The form is unloaded after each test so that a window still loaded cannot carry its rows
    // into the next one.
    void TearDown() override { unloadinvoiceform(); }

    // The search starts at row 1 because row 0 is the header. The result is not checked, so the
    // key must be one of the shown folder's.
    static int rowOf(const char* key) { return fromgrid().FindRow(QString::fromUtf8(key), 1, fromgrid().colIndexOf(u"Key")); }
    // The last key listed becomes the cursor row, which matters to a command that proposes the
    // cursor row's number. The list must hold at least one key, because rows.back() on an empty
    // vector is undefined.
    static void select(std::initializer_list<const char*> keys)
    {
        std::vector<int> rows;
        for (const char* key : keys)
            rows.push_back(rowOf(key));
        fromgrid().setSelectedRows(rows);
        fromgrid().setRow(rows.back());
    }
    // Runs a command; the keys of each invoice window it showed, with whether it was combining.
    std::vector<std::pair<QStringList, bool>> run(void (*command)(), std::function<void()> whileShown = {})
    {
        std::vector<std::pair<QStringList, bool>> shown;
        QTimer seller;
        recordskit::answerInvoiceWindows(seller, [&](invoiceform& form) {
            QStringList keys;
            for (int r : itemrows(form.items()))
                keys.append(form.items().text(r, QStringLiteral("Key")));
            // The combining flag has to be noted while the window stands, since it is false again
            // once the command has returned.
            shown.push_back({keys, invoiceg().combininginvoices});
            if (whileShown)
                whileShown();
            return "Close";
        });
        command();
        return shown;
    }
    // A null grid, which is what a folder without a file gives, yields an empty list. Otherwise
    // there is one entry for each record, blank numbers included, so positions in the list match
    // the rows.
    static QStringList numbersOf(const Grid* grid)
    {
        QStringList numbers;
        for (int r = 1; grid && r < grid->Rows(); ++r)
            numbers.append(grid->text(r, QStringLiteral("Invoice #")));
        return numbers;
    }
};

// Keys 1 to 6 stand in rows 1 to 6. The numbers hold a plain number beside two lettered ones that
// differ in case, a four-digit and a five-digit number that sort differently as text, and one row
// without a number. Row 6 also spells the buyer's ID with a capital.
const std::initializer_list<Cells> kPaid = {
    {{"Key", "1"}, {"UserID", "ann"}, {"Item #", "101"}, {"Qty", "1"}, {"Invoice #", "1234"}, {"Status", "Payment Received"}},
    {{"Key", "2"}, {"UserID", "ann"}, {"Item #", "102"}, {"Qty", "1"}, {"Invoice #", "1234b"}, {"Status", "Payment Received"}},
    {{"Key", "3"}, {"UserID", "ann"}, {"Item #", "103"}, {"Qty", "1"}, {"Invoice #", "9999"}, {"Status", "Payment Received"}},
    {{"Key", "4"}, {"UserID", "ann"}, {"Item #", "104"}, {"Qty", "1"}, {"Invoice #", "10000"}, {"Status", "Payment Received"}},
    {{"Key", "5"}, {"UserID", "ann"}, {"Item #", "105"}, {"Qty", "1"}, {"Status", "Payment Received"}},
    {{"Key", "6"}, {"UserID", "Ann"}, {"Item #", "106"}, {"Qty", "1"}, {"Invoice #", "1234B"}, {"Status", "Payment Received"}},
};

// The typed 1234B matches without regard to letter case, so row 2 (1234b) and row 6 (1234B) are
// blanked, while 1234 in row 1 is another number and stays.
TEST_F(NumberOps, VoidBlanksEveryRowOfTheNumberInTheShownFolderOnlyAndSavesIt)
{
    recordskit::showFolder(QStringLiteral("Payment Received"), kPaid);
    // Another folder's file gets the same number, so that a void reaching beyond the shown folder
    // would show up at the end.
    panelkit::fillRecordFolder(togrid(), {{{"Key", "9"}, {"Invoice #", "1234B"}}});
    ASSERT_TRUE(savetogrid(QStringLiteral("ST-Item Shipped")));
    select({"2"});
    QString preset;
    ScriptedDialogHost host;
    recordskit::expectInput(host, QStringLiteral("1234B"), &preset);
    host.expectMessage("Confirm Void Invoice", "Void Invoice #1234B ?", MsgResult::Yes);
    host.expectMessage("Invoice Voided", "Invoice #1234B Voided", MsgResult::Ok);
    voidinvoice();
    // Nothing pending means that every announced box was really shown.
    EXPECT_EQ(host.pending(), 0);
    EXPECT_EQ(preset, QStringLiteral("1234b")) << "the cursor row's number";
    EXPECT_EQ(numbersOf(folderOnDisk(QStringLiteral("Payment Received")).get()),
              QStringList({"1234", "", "9999", "10000", "", ""}));
    EXPECT_EQ(numbersOf(folderOnDisk(QStringLiteral("Item Shipped")).get()), QStringList({"1234B"}));
}

// The shown folder is not saved beforehand, so the missing file at the end proves that neither the
// unknown number nor the cancelled input wrote anything.
TEST_F(NumberOps, VoidOfANumberNoRowCarriesSavesNothingAndAnEmptyAnswerAsksNoMore)
{
    recordskit::showFolder(QStringLiteral("Payment Received"), kPaid);
    ScriptedDialogHost host;
    recordskit::expectInput(host, QStringLiteral("777"));
    host.expectMessage("Confirm Void Invoice", TextMatch(), MsgResult::Yes);
    host.expectMessage("Invoice Not Found", "Invoice #777 Not Found", MsgResult::Ok);
    voidinvoice();
    // No answer at all stands for a cancelled input. No further box is announced, so the command
    // has to stop there.
    recordskit::expectInput(host, std::nullopt);
    voidinvoice();
    EXPECT_EQ(host.pending(), 0);
    EXPECT_EQ(folderOnDisk(QStringLiteral("Payment Received")), nullptr);
}

// The folder is saved first, so that the file holds the old numbers and can be compared after the
// failed void.
TEST_F(NumberOps, AVoidWhoseFolderCannotBeSavedIsNotCalledVoided)
{
    recordskit::showFolder(QStringLiteral("Payment Received"), kPaid);
    ASSERT_TRUE(savefolder(g().currentfolderkey));
    select({"1"});
    ScriptedDialogHost host;
    recordskit::expectInput(host, QStringLiteral("1234"));
    host.expectMessage("Confirm Void Invoice", TextMatch(), MsgResult::Yes);
    host.expectMessage("Error Saving Data", TextMatch(), MsgResult::Ok);
    // A nonzero result makes that save step fail and zero lets it pass. Here each write fails
    // until the hook is cleared, which must happen before other saves run.
    setSaveStepFailureForTests([](SaveStep step) { return step == SaveStep::Write ? 28 : 0; });
    voidinvoice();
    setSaveStepFailureForTests({});
    EXPECT_EQ(host.pending(), 0) << "the failure is told, and no \"Voided\" after it";
    EXPECT_EQ(numbersOf(folderOnDisk(QStringLiteral("Payment Received")).get()),
              QStringList({"1234", "1234b", "9999", "10000", "", "1234B"}));
}

// The same selection is answered twice: No leaves 1234 in row 1, then Yes blanks rows 1 and 3 and
// saves the folder. The other rows keep their numbers.
TEST_F(NumberOps, RemoveFromInvoiceBlanksTheSelectedRowsAfterAYes)
{
    recordskit::showFolder(QStringLiteral("Payment Received"), kPaid);
    select({"1", "3"});
    ScriptedDialogHost host;
    host.expectMessage("Confirm Remove Selected Invoice Items", "Clear Invoice # on Selected Items?", MsgResult::No);
    clearinvoicenumbers();
    EXPECT_EQ(cell(fromgrid(), 1, "Invoice #"), QStringLiteral("1234"));
    host.expectMessage("Confirm Remove Selected Invoice Items", TextMatch(), MsgResult::Yes);
    clearinvoicenumbers();
    EXPECT_EQ(numbersOf(folderOnDisk(QStringLiteral("Payment Received")).get()),
              QStringList({"", "1234b", "", "10000", "", "1234B"}));
}

// Rows 3, 4 and 5 hold 9999, 10000 and nothing. All three end up with 10000, so the row without a
// number is brought into the invoice too.
TEST_F(NumberOps, CombineGivesTheLowestNumberAsTextAndOpensTheInvoiceAsCombined)
{
    recordskit::showFolder(QStringLiteral("Payment Received"), kPaid);
    select({"3", "4", "5"});
    ScriptedDialogHost host;
    host.expectMessage("Confirm Combine Invoices", "Combine Selected Invoices into One Invoice?", MsgResult::Yes);
    const auto shown = run(combineinvoices);
    EXPECT_EQ(host.pending(), 0);
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].first, QStringList({"3", "4", "5"}));
    EXPECT_TRUE(shown[0].second);
    EXPECT_FALSE(invoiceg().combininginvoices);
    // 10000 sorts before 9999 as text.
    EXPECT_EQ(numbersOf(folderOnDisk(QStringLiteral("Payment Received")).get()),
              QStringList({"1234", "1234b", "10000", "10000", "10000", "1234B"}));
}

// Keys 1 and 6 belong to "ann" and "Ann", which count as two buyers. The refusal comes before any
// number is changed and before a window opens.
TEST_F(NumberOps, CombineRefusesRowsOfDifferentBuyersLetterCaseCounting)
{
    recordskit::showFolder(QStringLiteral("Payment Received"), kPaid);
    select({"1", "6"});
    ScriptedDialogHost host;
    host.expectMessage("Cannot Combine Different Buyers", "One or more Selected Items are for Different Buyers!", MsgResult::Ok);
    EXPECT_TRUE(run(combineinvoices).empty());
    EXPECT_EQ(host.pending(), 0);
    EXPECT_EQ(cell(fromgrid(), 6, "Invoice #"), QStringLiteral("1234B"));
}

// Each case builds its own grid and passes every row to lowestinvoice. With 9999, 10000 and an
// empty cell the answer is 10000, because "1" sorts before "9" and the empty cell is skipped; when
// all cells are empty the answer is empty.
TEST(LowestInvoice, NumbersCompareAsTextAndEmptyCellsAreNoCandidates)
{
    recordskit::freshRecords();
    const struct {
        const char* name;
        std::vector<const char*> numbers;
        const char* lowest;
    } cases[] = {
        {"five digits before four", {"9999", "10000", ""}, "10000"},
        {"the plain number before its lettered twin", {"1001B", "1001"}, "1001"},
        {"capitals before small letters", {"1001b", "1001B"}, "1001B"},
        {"all empty", {"", ""}, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Grid grid;
        // Filling with no records gives the grid its columns, which the lookup by the name
        // "Invoice #" needs. The rows are then added one at a time below the header.
        panelkit::fillRecordFolder(grid, {});
        std::vector<int> rows;
        for (const char* number : c.numbers) {
            grid.setRows(grid.Rows() + 1);
            grid.setText(grid.Rows() - 1, QStringLiteral("Invoice #"), QString::fromUtf8(number));
            rows.push_back(grid.Rows() - 1);
        }
        EXPECT_EQ(lowestinvoice(grid, rows), QString::fromUtf8(c.lowest));
    }
}

// Key 21 carries a note of its own, so a test can tell whether joining an invoice replaced the
// note or a failed save left it alone.
const std::initializer_list<Cells> kNew = {
    {{"Key", "21"}, {"UserID", "ann"}, {"Item #", "201"}, {"Qty", "1"}, {"Status", "Congratulations Sent"},
     {"Item Notes", "own note"}},
    {{"Key", "22"}, {"UserID", "bob"}, {"Item #", "202"}, {"Qty", "1"}, {"Status", "Congratulations Sent"}},
};
// Invoice 1600 stands in row 2 with a date, notes and history to lend. Invoice 1500 of another
// buyer stands before it and must stay out of the window.
const std::initializer_list<Cells> kShipped = {
    {{"Key", "31"}, {"UserID", "zed"}, {"Item #", "301"}, {"Qty", "1"}, {"Invoice #", "1500"}, {"Status", "Item Shipped"}},
    {{"Key", "32"}, {"UserID", "ann"}, {"Item #", "302"}, {"Qty", "1"}, {"Invoice #", "1600"}, {"Status", "Item Shipped"},
     {"Status Date", "Mar-05-2024"}, {"Item Notes", "fragile"}, {"Status History", "Item Shipped Mar-05-2024\r\n"}},
};

class AddToExisting : public NumberOps
{
protected:
    // The order matters: Item Shipped is saved and then replaced by Congratulations Sent, which
    // leaves the second folder shown and the first one on disk alone. Both files exist, so a
    // failed command can be checked against them.
    void SetUp() override
    {
        NumberOps::SetUp();
        recordskit::showFolder(QStringLiteral("Item Shipped"), kShipped);
        ASSERT_TRUE(savefolder(g().currentfolderkey));
        recordskit::showFolder(QStringLiteral("Congratulations Sent"), kNew);
        ASSERT_TRUE(savefolder(g().currentfolderkey));
    }
    // The confirmation carries the number without its outer blanks: the input " 1600 " is asked
    // back as "Invoice # 1600 ?".
    static void answer(ScriptedDialogHost& host, const char* number)
    {
        recordskit::expectInput(host, QString::fromUtf8(number));
        host.expectMessage("Confirm Add to Existing Invoice",
                           QStringLiteral("Add Selected items to Invoice # ") + QString::fromUtf8(number).trimmed() + " ?",
                           MsgResult::Yes);
    }
};

TEST_F(AddToExisting, AnInvoiceOfTheShownFolderLendsItsFieldsAndNothingIsWrittenBeforeTheWindow)
{
    // Ann's second sale joins invoice 1600, which stands in this folder too.
    fromgrid().setRows(fromgrid().Rows() + 1);
    // The added row goes into the grid and not into the file. That is why the disk still lists
    // just 21 and 22 while the window is open.
    const int own = fromgrid().Rows() - 1;
    for (const auto& [key, text] : std::initializer_list<std::pair<const char*, const char*>>{
             {"Key", "23"}, {"UserID", "ann"}, {"Item #", "203"}, {"Qty", "1"}, {"Invoice #", "1600"},
             {"Status", "Payment Received"}, {"Status Date", "Mar-01-2024"}})
        fromgrid().setText(own, QString::fromUtf8(key), QString::fromUtf8(text));
    select({"21"});
    ScriptedDialogHost host;
    answer(host, " 1600 ");
    QStringList onDisk;
    // The file is read while the window is shown, since a check after the command could not tell
    // when a write took place.
    const auto shown = run(addtoexistinginvoice, [&onDisk] {
        onDisk = keysOf(folderOnDisk(QStringLiteral("Congratulations Sent")).get());
    });
    EXPECT_EQ(host.pending(), 0);
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].first, QStringList({"21", "23"}));
    const int r = rowOf("21");
    EXPECT_EQ(cell(fromgrid(), r, "Invoice #"), QStringLiteral("1600"));
    EXPECT_EQ(cell(fromgrid(), r, "Status"), QStringLiteral("Payment Received"));
    // Row 23 has no notes, so its empty cell overwrites "own note" in row 21.
    EXPECT_EQ(cell(fromgrid(), r, "Item Notes"), QString()) << "the invoice's notes replace the row's own";
    EXPECT_EQ(onDisk, QStringList({"21", "22"})) << "nothing written before the window opened";
}

// The selected row leaves the file of Congratulations Sent and is appended to Item Shipped, so the
// window lists 32 before 21. Row 3 of the target is the moved record and must equal row 2 in all
// five lent fields.
TEST_F(AddToExisting, AnInvoiceOfAnotherFolderTakesTheRowsAndBecomesTheShownFolder)
{
    select({"21"});
    ScriptedDialogHost host;
    answer(host, "1600");
    const auto shown = run(addtoexistinginvoice);
    EXPECT_EQ(host.pending(), 0);
    EXPECT_EQ(g().currentfolderkey, QStringLiteral("ST-Item Shipped"));
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].first, QStringList({"32", "21"}));
    EXPECT_EQ(keysOf(folderOnDisk(QStringLiteral("Congratulations Sent")).get()), QStringList({"22"}));
    const std::unique_ptr<Grid> shipped = folderOnDisk(QStringLiteral("Item Shipped"));
    ASSERT_EQ(keysOf(shipped.get()), QStringList({"31", "32", "21"}));
    for (const char* key : {"Invoice #", "Status", "Status Date", "Item Notes", "Status History"})
        EXPECT_EQ(cell(*shipped, 3, key), cell(*shipped, 2, key)) << key;
}

// The target's write fails, so no window opens, the shown folder stays current, and row 21 still
// has its empty number and its own note. Both files list the keys they had before.
TEST_F(AddToExisting, ATargetFolderThatCannotBeWrittenKeepsTheRowsWhereTheyWere)
{
    select({"21"});
    ScriptedDialogHost host;
    answer(host, "1600");
    host.expectMessage("Error Saving Data", TextMatch(), MsgResult::Ok);
    setSaveStepFailureForTests([](SaveStep step) { return step == SaveStep::Write ? 28 : 0; });
    const auto shown = run(addtoexistinginvoice);
    setSaveStepFailureForTests({});
    EXPECT_TRUE(shown.empty());
    EXPECT_EQ(g().currentfolderkey, QStringLiteral("ST-Congratulations Sent"));
    EXPECT_EQ(keysOf(&fromgrid()), QStringList({"21", "22"}));
    EXPECT_EQ(cell(fromgrid(), 1, "Invoice #"), QString()) << "the rows are as they were";
    EXPECT_EQ(cell(fromgrid(), 1, "Item Notes"), QStringLiteral("own note"));
    EXPECT_EQ(keysOf(folderOnDisk(QStringLiteral("Congratulations Sent")).get()), QStringList({"21", "22"}));
    EXPECT_EQ(keysOf(folderOnDisk(QStringLiteral("Item Shipped")).get()), QStringList({"31", "32"}));
}

TEST_F(AddToExisting, AShownFolderThatCannotBeWrittenAfterTheTargetLeavesNeitherFileChanged)
{
    // The target's file is written, then the shown folder's fails: the records must not stand in
    // both folders, nor leave the shown one.
    select({"21"});
    ScriptedDialogHost host;
    answer(host, "1600");
    host.expectMessage("Error Saving Data", TextMatch(), MsgResult::Ok);
    int writes = 0;
    // The && counts write steps alone: the first write passes, the second fails and later ones
    // pass again, which leaves room for putting the target's file back. The count is therefore
    // checked as at least two.
    setSaveStepFailureForTests([&writes](SaveStep step) { return step == SaveStep::Write && ++writes == 2 ? 28 : 0; });
    const auto shown = run(addtoexistinginvoice);
    setSaveStepFailureForTests({});
    EXPECT_EQ(host.pending(), 0);
    EXPECT_GE(writes, 2) << "both folders were to be written";
    EXPECT_TRUE(shown.empty());
    EXPECT_EQ(g().currentfolderkey, QStringLiteral("ST-Congratulations Sent"));
    EXPECT_EQ(keysOf(&fromgrid()), QStringList({"21", "22"}));
    EXPECT_EQ(keysOf(folderOnDisk(QStringLiteral("Congratulations Sent")).get()), QStringList({"21", "22"}));
    EXPECT_EQ(keysOf(folderOnDisk(QStringLiteral("Item Shipped")).get()), QStringList({"31", "32"}));
}

// An unknown number is reported after the confirmation. An input of blanks counts as no number, so
// it brings up neither a confirmation nor a message, and the status text is left empty.
TEST_F(AddToExisting, ANumberFoundNowhereIsReportedAndBlanksAskNoMore)
{
    select({"21"});
    ScriptedDialogHost host;
    answer(host, "4242");
    host.expectMessage("Unable to Find Invoice", "Invoice # 4242 not found", MsgResult::Ok);
    EXPECT_TRUE(run(addtoexistinginvoice).empty());
    recordskit::expectInput(host, QStringLiteral("   "));
    addtoexistinginvoice();
    EXPECT_EQ(host.pending(), 0);
    EXPECT_EQ(keysOf(&fromgrid()), QStringList({"21", "22"}));
    EXPECT_EQ(windowstate().status.text(), QString());
}

} // namespace
} // namespace bm::invoicenumberops_test
