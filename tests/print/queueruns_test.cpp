/*
 * Runs the Avery, Priority Mail and invoice print queues against a recording printer and scripted
 * dialogs. A test queues jobs by buyer or invoice number, scripts the dialogs in the order the run
 * should raise them, and calls the run. It then compares the recorded pages, the next sheet
 * position and the queue read back from disk. Settings, the jobs grid, the label layout and the
 * printer are shared program state, so fixtures and tests set the values they depend on before the
 * run starts.
 */
#include "printkit.h"

#include "../invoice/recordskit.h"

#include "buyers/buyerkit.h"
#include "core/foldertree.h"
#include "core/hooks.h"
#include "core/recordgrids.h"
#include "core/statustable.h"
#include "core/windowstate.h"
#include "invoice/ui/invoiceform.h"
#include "print/averylabels.h"
#include "print/customlabel.h"
#include "print/labelsheets.h"
#include "print/printjobs.h"
#include "print/ui/printerform.h"
#include "print/ui/queueruns.h"
#include "support/scripteddialoghost.h"

#include <QFile>

#include <gtest/gtest.h>

namespace bm::queueruns_test {
namespace {

using test::ScriptedDialogHost;
using test::TextMatch;

// The same text is both the setting that selects the label type and part of the question the Avery
// run asks, so the two must agree to the character.
const QString k5160 = QStringLiteral("5160 - 30 Per Sheet 2-5/8 * 1");

// The queue runs over a queue of the test's jobs, with an address book of the test's buyers.
class QueueRuns : public printkit::PrintTest
{
protected:
    void SetUp() override
    {
        PrintTest::SetUp();
        recordskit::freshRecords();
        loadprintjobs();
        settings().printersetupdone = true;
        settings().averylabeltype = k5160;
        // Positions count from 1 at the top left label. A run that uses labels leaves the next
        // free position here, which is how the tests count the labels used.
        settings().labelposition = 1;
        settings().defaultprinter = QStringLiteral("Office Laser");
        // The book member can be read here because GoogleTest constructs the fixture, member
        // initialisers included, before it calls SetUp.
        for (const char* buyer : {"ann", "bob", "cy"})
            test::keepaddress(QString::fromUtf8(buyer), book.value(QString::fromUtf8(buyer)));
    }
    // The layout is global and several tests change its saved flag or its margins. Without this
    // reset those values would carry over into whichever test runs next in the same process.
    void TearDown() override { customlabellayout() = CustomLabelLayout(); }

    // Jobs are added in the order given, and the runs are expected to take them in that order, so
    // the scripted questions and the expected names follow it.
    static void queue(const char* kind, std::initializer_list<const char*> texts)
    {
        for (const char* text : texts)
            addprintjob(QString::fromUtf8(kind), QString::fromUtf8(text), true);
    }
    // The jobs of a kind as the next start reads them.
    static QStringList queuedOnDisk(const char* kind)
    {
        // Emptying the grid first means the answer comes from the saved queue alone: a job the run
        // dropped in memory but did not save would still show up. The grid is left holding what
        // was loaded, so a second run in the same test starts from the queue on disk.
        jobsgrid().Clear();
        loadprintjobs();
        QStringList jobs;
        // Row 0 holds the headings, so a grid of one row is an empty queue.
        for (int r = 1; r < jobsgrid().Rows(); ++r) {
            // Each kind has its own column in the one grid, so a row can be blank for the kind
            // asked about. Such rows are passed over.
            const QString text = jobsgrid().text(r, QString::fromUtf8(kind));
            if (!text.isEmpty())
                jobs << text;
        }
        return jobs;
    }
    // Scripts the sheet position form: click a label cell, then accept. Rows and columns count
    // from 0 and the position from 1, so on a 5160 sheet, three labels across, row 1 column 0 is 1
    // * 3 + 0 + 1 = 4. Call it between the expectations for the dialogs that come before and after
    // the form. The row and column are captured by value because the lambda runs later, when the
    // run opens the form.
    static void choosePosition(ScriptedDialogHost& host, int row, int column)
    {
        host.expectDialog("printerform", [row, column](QDialog& dialog) {
            auto& form = static_cast<printerform&>(dialog);
            form.labelgrid_Click(row, column);
            form.Command1_Click();
            return 1;
        });
    }
    // The names printed, one a label, in the order of the documents.
    QStringList printedNames() const
    {
        // A label is recognised by its first line: names in the book start with "Buyer " and none
        // of their other lines do. A test address that is to be counted here must keep to that
        // pattern.
        QStringList names;
        for (const PrintDocument& document : backend.printed()) {
            for (const QString& text : printkit::texts(document)) {
                if (text.startsWith(QStringLiteral("Buyer ")))
                    names << text;
            }
        }
        return names;
    }

    // The address book ("nobook" has no address in it).
    const QMap<QString, QString> book{{"ann", "Buyer Ann\r\n1 Oak St\r\nSpringfield, IL 62701"},
                                      {"bob", "Buyer Bob\r\n2 Elm St\r\nDayton, OH 45402"},
                                      {"cy", "Buyer Cy\r\n3 Ash St\r\nReno, NV 89501"}};
};

TEST_F(QueueRuns, EachRunOfAnEmptyKindSaysSoAndPrintsNothing)
{
    // The invoice job shows that emptiness is judged per kind: the queue as a whole is not empty,
    // yet both label runs say theirs is. The total of 1 at the end shows that neither run touched
    // that job.
    queue("Invoice", {"1001"});
    ScriptedDialogHost host;
    host.expectMessage("Avery Label Queue Empty", "There are no Avery Print Jobs Queued", MsgResult::Ok)
        .expectMessage("Priority Mail Label Queue Empty", "There are no Priority Mail Print Jobs Queued", MsgResult::Ok);
    printaveryqueue();
    printpriorityqueue();
    EXPECT_TRUE(backend.printed().empty());
    EXPECT_EQ(countprintjobs().total(), 1);
}

TEST_F(QueueRuns, TheAveryRunPrintsFromTheChosenPositionAndKeepsTheBuyerWithoutAnAddress)
{
    // The job with no address stands between two good ones, so the test also shows that it neither
    // stops the run nor leaves a gap on the sheet.
    queue("Avery", {"ann", "nobook", "bob"});
    queue("Priority", {"cy"});
    ScriptedDialogHost host;
    // The count is of queued jobs, not of labels that will come out: it says 3 although "nobook"
    // has no address and only two labels print.
    host.expectMessage("Confirm Ready to Print Avery Labels",
                       "3 Label(s) to Print on Avery 5160 - 30 Per Sheet 2-5/8 * 1 Label Format. Ready ?",
                       MsgResult::Yes);
    choosePosition(host, 1, 0);
    printaveryqueue();
    EXPECT_EQ(printedNames(), (QStringList{"Buyer Ann", "Buyer Bob"}));
    ASSERT_EQ(backend.printed().size(), 1u) << "one sheet run, one document";
    // Ann takes position 4 and Bob position 5, so the next free label is 6. Had "nobook" used up a
    // label, this would be 7.
    EXPECT_EQ(settings().labelposition, 6) << "two labels from position 4";
    EXPECT_EQ(queuedOnDisk("Avery"), QStringList{"nobook"});
    EXPECT_EQ(queuedOnDisk("Priority"), QStringList{"cy"});
}

// In a type whose lines are so tall that a 5160 label holds three but never six, the six-line address
// is told before anything is printed (every address is read while no document is open yet); its job
// stays queued and the others print.
TEST_F(QueueRuns, TheAveryRunTellsOfAnAddressNoLabelHoldsBeforeItPrintsAnything)
{
    // The height is 400 twips whatever the font size, so trying smaller type cannot help. A 5160
    // label is 1 inch or 1440 twips high: three lines take 1200 and stand on it, six take 2400 and
    // do not. Output is read from this backend, not from the fixture's.
    RecordingPrinterBackend tall([](const PrintFont& font, const QString& text) {
        return TextExtent{Twips(static_cast<int>(text.size()) * font.size.count() / 2), Twips(400)};
    });
    resetPrinter();
    test::keepaddress(QStringLiteral("six"), QStringLiteral("Buyer Six\r\n1\r\n2\r\n3\r\n4\r\nUSA"));
    queue("Avery", {"ann", "six", "bob"});
    ScriptedDialogHost host;
    host.expectMessage("Confirm Ready to Print Avery Labels", TextMatch(), MsgResult::Yes);
    choosePosition(host, 0, 0);
    // This expectation follows the position form because the run checks the addresses only once it
    // knows where on the sheet it starts. The hook runs while the message is up, which is the
    // moment the open document has to be ruled out.
    host.expectMessage("Print Label Error",
                       "The address of \"Buyer Six\" does not fit on a 5160 label, even in the smallest type. It was not "
                       "printed. Shorten its lines, or choose a larger Avery Type in File - Setup - Printer - Label Setup.",
                       MsgResult::Ok)
        .whenShown([] { EXPECT_FALSE(printer().documentOpen()) << "told before anything is drawn"; });
    printaveryqueue();
    ASSERT_EQ(tall.printed().size(), 1u);
    const QStringList printed = printkit::texts(tall.printed().front());
    EXPECT_TRUE(printed.contains(QStringLiteral("Buyer Ann")));
    EXPECT_TRUE(printed.contains(QStringLiteral("Buyer Bob")));
    // The run starts at position 1 and two labels are used. The refused address in the middle
    // takes none.
    EXPECT_EQ(settings().labelposition, 3);
    EXPECT_EQ(queuedOnDisk("Avery"), QStringList{"six"});
}

TEST_F(QueueRuns, AnAveryRunThatDoesNotGoOutKeepsItsJobsAndTheSheetPosition)
{
    queue("Avery", {"ann", "bob"});
    {
        // The host lives in its own block so that the script for the cancelled run is finished
        // before the second run's host is created.
        ScriptedDialogHost host;
        host.expectMessage("Confirm Ready to Print Avery Labels", TextMatch(), MsgResult::Yes)
            .expectDialog("printerform", [](QDialog& dialog) {
                // Command2 is the form's way out without printing. The jobs must outlast this run
                // too, since the second run below prints from the same queue.
                static_cast<printerform&>(dialog).Command2_Click();
                return 0;
            });
        printaveryqueue();
    }
    EXPECT_TRUE(backend.printed().empty());
    // Makes the next output fail with the given error number and text. The text has to reach the
    // seller in the error message below.
    backend.failNextOutput(482, QStringLiteral("Printer error"));
    ScriptedDialogHost host;
    host.expectMessage("Confirm Ready to Print Avery Labels", TextMatch(), MsgResult::Yes);
    choosePosition(host, 0, 1);
    host.expectMessage("Error Printing Avery Labels", TextMatch::containing(QStringLiteral("Printer error")), MsgResult::Ok);
    printaveryqueue();
    EXPECT_EQ(queuedOnDisk("Avery"), (QStringList{"ann", "bob"}));
    // Row 0 column 1 is position 2. The choice itself is kept from the form, but the position does
    // not advance by the two labels that never came out.
    EXPECT_EQ(settings().labelposition, 2) << "the chosen position, nothing used";
}

// A buyer whose address has nothing to print gets no label: the next buyer takes the label, and the
// job stays queued. A run of nothing else sends no page and uses no label.
TEST_F(QueueRuns, AnAddressWithNothingToPrintTakesNoLabelAndStaysQueued)
{
    test::keepaddress(QStringLiteral("blank"), QStringLiteral("\u00ad\r\n\u00ad")); // soft hyphens: kept, drawn as nothing
    // The blank address goes first on purpose: if it used up a label, Ann would land on position 5
    // and the next position would be 6, not 5.
    queue("Avery", {"blank", "ann"});
    {
        ScriptedDialogHost host;
        host.expectMessage("Confirm Ready to Print Avery Labels", TextMatch(), MsgResult::Yes);
        choosePosition(host, 1, 0);
        host.expectMessage("Print Label Error", TextMatch::containing(QStringLiteral("nothing to print")), MsgResult::Ok);
        printaveryqueue();
    }
    EXPECT_EQ(printedNames(), QStringList{"Buyer Ann"});
    EXPECT_EQ(settings().labelposition, 5) << "one label used, at position 4";
    EXPECT_EQ(queuedOnDisk("Avery"), QStringList{"blank"});

    // The second run has only the blank job left, so nothing at all should go to the printer.
    ScriptedDialogHost host;
    host.expectMessage("Confirm Ready to Print Avery Labels", TextMatch(), MsgResult::Yes);
    choosePosition(host, 2, 0);
    host.expectMessage("Print Label Error", TextMatch::containing(QStringLiteral("nothing to print")), MsgResult::Ok);
    printaveryqueue();
    // The one document is still Ann's from the first run.
    EXPECT_EQ(backend.printed().size(), 1u);
    // Row 2 column 0 is position 2 * 3 + 0 + 1 = 7, and it stays there because no label was used.
    EXPECT_EQ(settings().labelposition, 7);
    EXPECT_EQ(queuedOnDisk("Avery"), QStringList{"blank"});
}

// A Priority Mail label whose buyer's address has nothing to print is refused even though the
// return address would print: a label of the seller's own address only would go out in its place,
// and the buyer's job would leave the queue with no label printed for the buyer.
TEST_F(QueueRuns, APriorityLabelWhoseAddressHasNothingToPrintIsRefusedAndStaysQueued)
{
    // A layout that was never saved makes the run refuse the label for that reason, which would
    // hide the refusal this test is after.
    customlabellayout().layoutsaved = true;
    ASSERT_EQ(customlabellayout().noreturnaddress, 0) << "the return block prints";
    test::keepaddress(QStringLiteral("blank"), QStringLiteral("\u00ad\r\n\u00ad")); // soft hyphens: kept, drawn as nothing
    queue("Priority", {"blank", "ann"});
    {
        ScriptedDialogHost host;
        // The blank address is found only after the seller has said Yes to its label, so the error
        // comes between the two questions. An address that is too large is told earlier, before
        // the first question.
        host.expectMessage("Priority Mail Label Print Job", TextMatch(), MsgResult::Yes);
        host.expectMessage("Print Label Error", TextMatch::containing(QStringLiteral("nothing to print")), MsgResult::Ok);
        host.expectMessage("Priority Mail Label Print Job", TextMatch(), MsgResult::Yes);
        printpriorityqueue();
        // Nothing left in the script means the run went on to ask for Ann's label after the
        // refusal.
        EXPECT_EQ(host.pending(), 0);
    }
    EXPECT_EQ(backend.printed().size(), 1u) << "no label of the return address alone";
    EXPECT_EQ(printedNames(), QStringList{"Buyer Ann"});
    EXPECT_EQ(queuedOnDisk("Priority"), QStringList{"blank"});
}

TEST_F(QueueRuns, ThePriorityRunAsksPerLabelAndLeavesTheSkippedTheStoppedAndTheRefusedQueued)
{
    // Needed for labels to print at all. The last part of this test turns it off to show the
    // refusal.
    customlabellayout().layoutsaved = true;
    struct Case {
        const char* name;
        std::vector<MsgResult> answers;
        QStringList printed;
        QStringList left;
    };
    // There are four jobs but at most three questions, because "nobook" has no address and is
    // passed over without asking. No skips one label and the run goes on to Cy. Cancel ends the
    // run, so Cy is never asked for and stays queued with the others.
    const std::vector<Case> cases{
        {"No on the second", {MsgResult::Yes, MsgResult::No, MsgResult::Yes}, {"Buyer Ann", "Buyer Cy"}, {"bob", "nobook"}},
        {"Cancel on the second", {MsgResult::Yes, MsgResult::Cancel}, {"Buyer Ann"}, {"bob", "nobook", "cy"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Cuts the grid back to its heading row and saves it, so jobs left over from the previous
        // case are gone from disk as well as from memory.
        jobsgrid().setRows(1);
        saveprintjobs();
        queue("Priority", {"ann", "bob", "nobook", "cy"});
        // The backend keeps its documents across the cases, so only those recorded after this
        // point belong to the current one.
        const size_t before = backend.printed().size();
        {
            ScriptedDialogHost host;
            for (const MsgResult answer : c.answers)
                host.expectMessage("Priority Mail Label Print Job",
                                   TextMatch::containing(QStringLiteral("Ready to Print Priority Mail Label for:\r\n\r\n")),
                                   answer);
            printpriorityqueue();
        }
        QStringList names;
        for (size_t d = before; d < backend.printed().size(); ++d) {
            for (const QString& text : printkit::texts(backend.printed()[d])) {
                if (text.startsWith(QStringLiteral("Buyer ")))
                    names << text;
            }
        }
        EXPECT_EQ(names, c.printed);
        EXPECT_EQ(queuedOnDisk("Priority"), c.left);
    }
    // A layout never saved refuses the label: its job stays.
    customlabellayout().layoutsaved = false;
    // The question is still asked. After the Yes come a message and then the layout form, which
    // the script closes with 0, leaving the layout unsaved.
    jobsgrid().setRows(1);
    saveprintjobs();
    queue("Priority", {"ann"});
    ScriptedDialogHost host;
    host.expectMessage("Priority Mail Label Print Job", TextMatch(), MsgResult::Yes)
        .expectMessage(TextMatch(), TextMatch(), MsgResult::Ok)
        .expectDialog("customlabelform", [](QDialog&) { return 0; });
    printpriorityqueue();
    EXPECT_EQ(queuedOnDisk("Priority"), QStringList{"ann"});
}

// A return address that no label of the kind holds is on every label of the run: the seller hears of
// it once, before anything prints, and every job stays queued (emMetrics: a 10-point character is 100
// twips wide).
TEST_F(QueueRuns, BothLabelRunsTellAReturnAddressNoLabelHoldsOnceAndPrintNothing)
{
    // At 10 points the first seller's top line has 55 characters and needs 5500 twips where 4600
    // are there. The second seller's name has no space to wrap at, so its 33 characters need 3300
    // twips on one line where 1800 are there.
    const struct {
        const char* name;
        const char* kind;
        QString seller;
        QString told;
    } cases[] = {
        {"Avery 5163: a return line wider than its 4600 twips", "Avery",
         QStringLiteral("Harborlight Finds and Curiosities of Old Portland Maine\r\n1 Main St\r\nPortland, ME 04101"),
         QStringLiteral("Your return address does not fit on a 5163 label")},
        {"Priority Mail: a word wider than the 1800 twips before the paper's edge", "Priority",
         QStringLiteral("Harborlight-Finds-and-Curiosities\r\n1 Main St\r\nPortland, ME 04101"),
         QStringLiteral("Your return address does not fit on the Priority Mail label, even with its long lines wrapped: "
                        "\"Harborlight-Finds-and-Curiosities\" is too wide.")},
    };
    settings().averylabeltype = labelsheets().at(4).type;
    // Puts the return address on Avery labels. Without it the first case would have nothing too
    // wide to report.
    settings().labelreturnaddress = 1;
    customlabellayout().layoutsaved = true;
    // 7 inches is 10080 twips from the left, which leaves the narrow strip the second case counts
    // on.
    customlabellayout().returnleft = Twips::fromInches(7);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        g().selleraddress = c.seller;
        jobsgrid().setRows(1);
        saveprintjobs();
        queue(c.kind, {"ann", "bob", "cy"});
        settings().labelposition = 4;
        ScriptedDialogHost host;
        // Only the Avery run asks for confirmation and a position before it reaches the address
        // check. In the Priority Mail run the error is the first thing shown, with no question
        // about any label.
        if (QLatin1String(c.kind) == QLatin1String("Avery")) {
            host.expectMessage("Confirm Ready to Print Avery Labels", TextMatch(), MsgResult::Yes);
            choosePosition(host, 1, 1);
        }
        // Expected once for three jobs. The return address is the same on each label, so the run
        // stops at this message instead of repeating it per buyer.
        host.expectMessage("Print Label Error", TextMatch::containing(c.told), MsgResult::Ok);
        if (QLatin1String(c.kind) == QLatin1String("Avery"))
            printaveryqueue();
        else
            printpriorityqueue();
        EXPECT_EQ(host.pending(), 0);
        EXPECT_TRUE(backend.printed().empty());
        EXPECT_EQ(queuedOnDisk(c.kind), (QStringList{"ann", "bob", "cy"}));
    }
    EXPECT_EQ(settings().labelposition, 4);
}

// The Priority Mail run fits every address to the label before its first question: one that does
// not stand on the paper is told then and stays queued, and the others are asked for and print.
TEST_F(QueueRuns, ThePriorityRunTellsOfAnAddressItsLabelCannotHoldBeforeItsFirstLabel)
{
    customlabellayout().layoutsaved = true;
    // The block starts 6 inches or 8640 twips from the left, so a long word soon runs out of
    // paper. The word after "Attn:" below has 38 characters and no space to wrap at, which is 3800
    // twips in 10-point type.
    customlabellayout().shiptoleft = Twips::fromInches(6);
    test::keepaddress(QStringLiteral("wide"), QStringLiteral("Buyer Wide\r\nAttn: Receiving-Northwestern-Regional-Center\r\nX"));
    queue("Priority", {"ann", "wide", "bob"});
    ScriptedDialogHost host;
    // The wide address is second in the queue, yet its error is scripted first: the check goes
    // over the whole queue before any question is asked. No question for that buyer follows.
    host.expectMessage("Print Label Error",
                       TextMatch::containing(QStringLiteral("The address of \"Buyer Wide\" does not fit on the Priority Mail label")),
                       MsgResult::Ok)
        .whenShown([this] { EXPECT_TRUE(backend.printed().empty()) << "told before the first label"; });
    host.expectMessage("Priority Mail Label Print Job", TextMatch::containing(QStringLiteral("Buyer Ann")), MsgResult::Yes);
    host.expectMessage("Priority Mail Label Print Job", TextMatch::containing(QStringLiteral("Buyer Bob")), MsgResult::Yes);
    printpriorityqueue();
    EXPECT_EQ(printedNames(), (QStringList{"Buyer Ann", "Buyer Bob"}));
    EXPECT_EQ(queuedOnDisk("Priority"), QStringList{"wide"});
}

// Invoices in two status folders of the tree, the first of the tree's order holding part of one.
class InvoiceRun : public QueueRuns
{
protected:
    // The base fixture is set up first, then the folder tree is filled, because the folder keys
    // used for the records are taken from it. Both folders are written to disk before the first
    // one is loaded as the current folder.
    void SetUp() override
    {
        QueueRuns::SetUp();
        inittreeview();
        for (const FolderTreeNode& node : statusFolderNodes(brindgrid()))
            windowstate().tree.addNode(node.parentKey, node.key, node.text, QString());
        const QStringList keys = statusfoldernodekeys();
        // The tests need an earlier and a later folder, so fewer than two ends the setup here,
        // before the list is indexed.
        ASSERT_GE(keys.size(), 2);
        first = keys[0];
        second = keys[1];
        // Invoice INV-7 has a row in both folders, in lower case in the second. That lets a test
        // show that the search ignores case and that an invoice is built from the first folder
        // that has it.
        writeFolder(first, {{{"Item #", "4500123401"}, {"Description", "Brass clock"}, {"Qty", "1"},
                             {"Current Bid", "24.50"}, {"UserID", "tink"}, {"Invoice #", "INV-7"}, {"Key", "1"}},
                            {{"Item #", "4500123402"}, {"Description", "Kettle"}, {"Qty", "1"},
                             {"Current Bid", "9.00"}, {"UserID", "cy"}, {"Invoice #", "1002"}, {"Key", "2"}}});
        writeFolder(second, {{{"Item #", "4500123403"}, {"Description", "Napkins in the later folder"}, {"Qty", "1"},
                              {"Current Bid", "6.00"}, {"UserID", "tink"}, {"Invoice #", "inv-7"}, {"Key", "3"}},
                             {{"Item #", "4500123404"}, {"Description", "Teapot"}, {"Qty", "1"},
                              {"Current Bid", "12.00"}, {"UserID", "dee"}, {"Invoice #", "1003"}, {"Key", "4"}}});
        g().currentfolderkey = first;
        loadfolder(first);
    }
    static void writeFolder(const QString& key, std::initializer_list<invoicekit::Cells> records)
    {
        // Saves a grid straight to the folder's file, replacing the whole folder. The run then
        // reads these records as it would a seller's own.
        Grid grid;
        panelkit::fillRecordFolder(grid, records);
        grid.SaveGrid(folderfilepath(key));
    }
    static QString recallFile()
    {
        QFile file(invoicerecallpath());
        // The marker tells a file that could not be opened from one that is empty.
        return file.open(QIODevice::ReadOnly) ? QString::fromLocal8Bit(file.readAll()) : QStringLiteral("<none>");
    }

    QString first;
    QString second;
};

TEST_F(InvoiceRun, FoundInvoicesPrintEachCopyOnItsPageTheMissingOneIsToldOnceAndStays)
{
    settings().invoicecopies = 2;
    queue("Invoice", {"inv-7", "9999", "1003"});
    queue("Avery", {"ann"});
    ScriptedDialogHost host;
    // As with the labels, the count is of queued jobs, so it includes the invoice that will not be
    // found.
    host.expectMessage("Make Sure Printer is Ready", "There are 3 Invoices to Print. Ready ?", MsgResult::Yes)
        .expectMessage("Invoice Not Found", "Invoice 9999 Not Found!", MsgResult::Ok);
    printinvoicequeue();
    const PrintDocument& document = printed();
    // The pages follow the queue: the copies of inv-7 are pages 0 and 1, those of 1003 are pages 2
    // and 3. The missing invoice leaves no page between them.
    ASSERT_EQ(document.pages.size(), 4u) << "two copies of two invoices";
    // Wraps a single page in a document of its own, because the helper collects the texts of a
    // whole document.
    const QStringList page1 = printkit::texts(PrintDocument{{}, {}, {}, {}, {}, {}, {document.pages[0]}});
    EXPECT_TRUE(page1.contains(QStringLiteral("Brass clock")));
    EXPECT_FALSE(page1.contains(QStringLiteral("Napkins in the later folder"))) << "only the first folder's rows";
    const QStringList page3 = printkit::texts(PrintDocument{{}, {}, {}, {}, {}, {}, {document.pages[2]}});
    EXPECT_TRUE(page3.contains(QStringLiteral("Teapot")));
    EXPECT_EQ(queuedOnDisk("Invoice"), QStringList{"9999"});
    EXPECT_EQ(queuedOnDisk("Avery"), QStringList{"ann"});
    // The recall list holds every number the run was given, in queue order, including the one that
    // was not found.
    EXPECT_EQ(recallFile(), QStringLiteral("inv-7\r\n9999\r\n1003\r\n"));
    EXPECT_FALSE(invoiceformloaded() && getinvoiceform().isVisible());
    ASSERT_NE(recordskit::folderOnDisk(first.mid(3)), nullptr);
    EXPECT_EQ(recordskit::keysOf(recordskit::folderOnDisk(first.mid(3)).get()), (QStringList{"1", "2"}))
        << "printing writes nothing back to the records";
}

// In a type of tall lines (450 twips: six stand above the full invoice's column heads; 31 characters
// to a line) an address of five lines, two of them wrapped, is told while no document is open yet;
// its invoice stays queued and the others print.
TEST_F(InvoiceRun, AnInvoiceWhoseAddressTheShipToBlockCannotHoldIsToldFirstAndStays)
{
    // Six lines take 2700 twips. At 10 points a character is 100 twips wide. The two long lines of
    // Dee's address have 32 characters each, one more than fits, so both wrap and five lines
    // become seven, or 3150 twips.
    RecordingPrinterBackend tall([](const PrintFont& font, const QString& text) {
        return TextExtent{Twips(static_cast<int>(text.size()) * font.size.count() / 2), Twips(450)};
    });
    test::keepaddress(QStringLiteral("dee"), QStringLiteral("Dee Buyer\r\nAttn: Receiving, Northwestern 14\r\n"
                                                            "Regional Distribution Center LLC\r\nPortland, OR 97201\r\nUSA"));
    test::keepaddress(QStringLiteral("tink"), QStringLiteral("Tinker Bell\r\n12 Elm St\r\nReno, NV 89501"));
    // The invoice to be refused is queued first, so the test also shows that the run carries on to
    // the next one.
    queue("Invoice", {"1003", "inv-7"});
    ScriptedDialogHost host;
    host.expectMessage("Make Sure Printer is Ready", "There are 2 Invoices to Print. Ready ?", MsgResult::Yes)
        .expectMessage("Print Invoice Error",
                       TextMatch::containing(QStringLiteral("The address of \"Dee Buyer\" does not fit in the Ship to "
                                                            "block of invoice 1003")),
                       MsgResult::Ok)
        .whenShown([] { EXPECT_FALSE(printer().documentOpen()) << "told before anything is drawn"; });
    printinvoicequeue();
    ASSERT_EQ(tall.printed().size(), 1u);
    const QStringList texts = printkit::texts(tall.printed().front());
    EXPECT_TRUE(texts.contains(QStringLiteral("Tinker Bell")));
    EXPECT_FALSE(texts.contains(QStringLiteral("Dee Buyer")));
    EXPECT_EQ(queuedOnDisk("Invoice"), QStringList{"1003"});
}

// The address is fitted in the invoice's plain type: a run after a label that left the printer in
// italic (a Priority Mail label's italic destination font) prints its invoices plain too, so what was
// fitted is what prints (here an italic letter is twice as wide: italic, the address would need seven
// lines where six stand, and the block would fail half drawn).
TEST_F(InvoiceRun, AnInvoiceRunAfterAnItalicLabelPrintsPlainAsItsAddressWasFitted)
{
    // Plain, only the 34-character "Attn:" line wraps and the address takes five lines. In italic
    // about 15 characters fit on a line, that same line breaks into four, and the total is seven.
    RecordingPrinterBackend tall([](const PrintFont& font, const QString& text) {
        const int width = static_cast<int>(text.size()) * font.size.count() / 2;
        return TextExtent{Twips(font.italic ? 2 * width : width), Twips(450)};
    });
    test::keepaddress(QStringLiteral("tink"),
                      QStringLiteral("Tinker Bell\r\nAttn: Receiving, Northwestern Dock\r\n12 Elm St\r\nReno, NV 89501"));
    queue("Invoice", {"inv-7"});
    // Leaves the shared printer as an italic label would, without having to print one first.
    printer().setFontItalic(true);
    ScriptedDialogHost host;
    host.expectMessage("Make Sure Printer is Ready", TextMatch(), MsgResult::Yes);
    printinvoicequeue();
    EXPECT_EQ(host.pending(), 0);
    ASSERT_EQ(tall.printed().size(), 1u);
    for (const PrintOp& op : tall.printed().front().pages.at(0))
        EXPECT_FALSE(op.kind == PrintOp::Kind::Text && op.font.italic) << op.text.toStdString();
    const QStringList texts = printkit::texts(tall.printed().front());
    // The break after "Northwestern" is the plain one: those 29 characters fit within 31, while in
    // italic the line would have broken right after "Attn:".
    EXPECT_TRUE(texts.contains(QStringLiteral("Attn: Receiving, Northwestern")));
    EXPECT_TRUE(texts.contains(QStringLiteral("Reno, NV 89501")));
    EXPECT_TRUE(queuedOnDisk("Invoice").isEmpty());
}

TEST_F(InvoiceRun, AnInvoiceNumberMatchesWholeAndACondensedInvoicePrintsOneSheet)
{
    // The number must match in full: a longer number that starts with it and a bare prefix of it
    // are both turned down.
    EXPECT_TRUE(findinvoice(getinvoiceform(), QStringLiteral("INV-7")));
    EXPECT_FALSE(findinvoice(getinvoiceform(), QStringLiteral("INV-77")));
    EXPECT_FALSE(findinvoice(getinvoiceform(), QStringLiteral("INV")));
    settings().condensedinvoice = 1;
    // Three copies are asked for to show that the copies setting does not add pages to a condensed
    // invoice.
    settings().invoicecopies = 3;
    queue("Invoice", {"1002"});
    ScriptedDialogHost host;
    host.expectMessage("Make Sure Printer is Ready", TextMatch(), MsgResult::Yes);
    printinvoicequeue();
    EXPECT_EQ(printed().pages.size(), 1u);
    EXPECT_TRUE(queuedOnDisk("Invoice").isEmpty());
}

TEST_F(InvoiceRun, AnInvoiceRunWhoseDocumentFailsKeepsEveryJob)
{
    queue("Invoice", {"1002", "1003"});
    // A run sends its invoices as one document, so a single failure means none of them can be
    // counted as printed and both jobs have to stay.
    backend.failNextOutput(482, QStringLiteral("Printer out of paper"));
    ScriptedDialogHost host;
    host.expectMessage("Make Sure Printer is Ready", TextMatch(), MsgResult::Yes)
        .expectMessage("Error Printing Invoices", TextMatch::containing(QStringLiteral("out of paper")), MsgResult::Ok);
    printinvoicequeue();
    EXPECT_EQ(queuedOnDisk("Invoice"), (QStringList{"1002", "1003"}));
}

} // namespace
} // namespace bm::queueruns_test
