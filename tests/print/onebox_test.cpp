/*
 * Starts print commands while a file they need fails or the printer refuses their document, and
 * checks that the seller gets one error box. A OneBoxRow bundles a set-up step, the answers to the
 * dialogs that come first, the failure, the command, and the title and text of the box;
 * test::runOneBoxRow() plays it. The fixtures fill the queue, the folders and the label layout the
 * commands work on. After a row the tests compare what has to stay untouched, such as the queue or
 * the layout file. Rows of one test share that state, so a row that changed it would upset the
 * next.
 */
#include "uspskit.h"

#include "../invoice/recordskit.h"

#include "buyers/addressexport.h"
#include "buyers/buyerkit.h"
#include "core/foldertree.h"
#include "core/globals.h"
#include "core/recordgrids.h"
#include "core/statustable.h"
#include "core/windowstate.h"
#include "dialogs/ui/modaldialogs.h"
#include "print/addressqueue.h"
#include "print/customlabel.h"
#include "print/printjobs.h"
#include "print/ui/customlabelform.h"
#include "print/ui/labelcommand.h"
#include "print/ui/printerform.h"
#include "print/ui/queueform.h"
#include "print/ui/queueruns.h"
#include "print/ui/quicklabels.h"
#include "print/ui/shippinglist.h"
#include "print/ui/worksheetcommand.h"
#include "platform/clock.h"
#include "support/controls.h"
#include "support/desktopopener.h"
#include "support/onebox.h"

#include <QDialog>
#include <QFileInfo>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>

#include <gtest/gtest.h>

#include <vector>

// One failure, one box: the print commands, started as the seller starts them (a label of the postal
// service from the invoice window, the queue's runs from the queue window), under a file that cannot
// be written or read, show the one box that says what the seller can do, and nothing after it.
namespace bm::print_onebox_test {
namespace {

using test::containing;
using test::OneBoxRow;

// Server, window and label helpers come from the base; this class adds only the path of the file
// that both rows make fail, worked out on each call because it hangs on g().apppath.
class PriorityLabelOneBox : public uspskit::UspsLabelWindow
{
protected:
    static QString journal() { return g().apppath + QStringLiteral("/Data/_PriorityLabels.txt"); }
};

TEST_F(PriorityLabelOneBox, EachFailureOfThePriorityLabelIsOneBox)
{
    // The day is chosen in both rows, so the failure has to show after that dialog and not in
    // place of it.
    const auto pick = [](test::ScriptedDialogHost& host) { pickDay(host, QStringLiteral("Ship Today")); };
    const auto print = [this] { choose("Print Label", QStringLiteral("Priority LabelII")); };
    // A label made before for another invoice puts a note there, so the file exists to be unreadable.
    size_t made = 0;
    // makeLabel() asks the server for a label itself, so the count is taken again afterwards. In
    // the second row `made` is first the count before the row, then one label more, and it is this
    // later number the row is held to. The ASSERT leaves only the lambda, not the test.
    const auto noted = [this, &made] {
        ASSERT_FALSE(makeLabel(form->addresstext(), QStringLiteral("1"), QStringLiteral("9")).isEmpty());
        made = server->state().postalLabels.size();
    };
    // Writing and reading fail under the same title, so the box is told by the file's name in its
    // text. Only the second row needs `noted`, as a file has to exist before it can be unreadable.
    const std::vector<OneBoxRow> rows{
        {"the note of labels cannot be written", {}, pick, [] { return test::failingSaves(SaveStep::Write); }, print,
         "Priority Label Failed", containing(QStringLiteral("_PriorityLabels.txt")), {}},
        {"the note of labels cannot be read", noted, pick, [] { return test::unreadable(journal()); }, print,
         "Priority Label Failed", containing(QStringLiteral("_PriorityLabels.txt")), {}},
    };
    for (const OneBoxRow& row : rows) {
        // Server and window live through both rows, so the count starts from what is there now
        // instead of from zero. A row with a set-up step overwrites it while it runs.
        made = server->state().postalLabels.size();
        test::runOneBoxRow(row);
        EXPECT_EQ(server->state().postalLabels.size(), made) << row.name << ": no label asked for";
        EXPECT_TRUE(ctl<QLineEdit>("Text1").text().isEmpty()) << row.name;
    }
}

// A queue of an Avery label and two invoices, the invoices in a status folder of the tree.
class QueueRunOneBox : public printkit::PrintTest
{
protected:
    // The order matters: the tree nodes must exist before a status folder can be picked, the
    // folder before its records can be saved under its path, and the address of ann before the
    // jobs that name her are run.
    void SetUp() override
    {
        PrintTest::SetUp();
        recordskit::freshRecords();
        loadprintjobs();
        settings().printersetupdone = true;
        settings().averylabeltype = QStringLiteral("5160 - 30 Per Sheet 2-5/8 * 1");
        settings().labelposition = 1;
        settings().defaultprinter = QStringLiteral("Office Laser");
        test::keepaddress(QStringLiteral("ann"), QStringLiteral("Buyer Ann\r\n1 Oak St\r\nSpringfield, IL 62701"));
        inittreeview();
        for (const FolderTreeNode& node : statusFolderNodes(brindgrid()))
            windowstate().tree.addNode(node.parentKey, node.key, node.text, QString());
        // front() on an empty list is undefined. A fatal failure in SetUp() also keeps the test
        // body from running, so no test goes on without a folder.
        ASSERT_FALSE(statusfoldernodekeys().isEmpty());
        folder = statusfoldernodekeys().front();
        Grid grid;
        // The invoice numbers 1001 and 1002 are the ones queued below, and both records belong to
        // ann, whose address is kept above. A number without a record here would bring up a "not
        // found" box in place of the one under test.
        panelkit::fillRecordFolder(grid, {{{"Item #", "4500123401"}, {"Description", "Brass clock"}, {"Qty", "1"},
                                           {"Current Bid", "24.50"}, {"UserID", "ann"}, {"Invoice #", "1001"}, {"Key", "1"}},
                                          {{"Item #", "4500123402"}, {"Description", "Kettle"}, {"Qty", "1"},
                                           {"Current Bid", "9.00"}, {"UserID", "ann"}, {"Invoice #", "1002"}, {"Key", "2"}}});
        // The grid is local and gone after SetUp(), so the file is the only place the invoice run
        // can find these records. That is what lets a test fail the run by making this one file
        // unreadable.
        grid.SaveGrid(folderfilepath(folder));
        for (const char* number : {"1001", "1002"})
            addprintjob(QStringLiteral("Invoice"), QString::fromLatin1(number), true);
        addprintjob(QStringLiteral("Avery"), QStringLiteral("ann"), true);
    }
    // The layout is reached through a free function and outlives the fixture, so it is put back to
    // its defaults for the tests that follow.
    void TearDown() override { customlabellayout() = CustomLabelLayout(); }

    // The jobs of a kind as the next start reads them.
    static int queuedOnDisk(const char* kind)
    {
        // Emptying the grid first means that only what the file gives back is counted. Row 0 holds
        // the heads, and a job fills just the column of its own kind: after SetUp() the three rows
        // count as 1 for "Avery" and 2 for "Invoice".
        jobsgrid().Clear();
        loadprintjobs();
        int jobs = 0;
        for (int r = 1; r < jobsgrid().Rows(); ++r)
            jobs += jobsgrid().text(r, QString::fromUtf8(kind)).isEmpty() ? 0 : 1;
        return jobs;
    }

    // Key of the first status folder in the tree; folderfilepath() turns it into the path of the
    // file that holds the two invoices.
    QString folder;
};

TEST_F(QueueRunOneBox, EachFailureOfAQueueRunIsOneBox)
{
    // Yes to the question leads to the printer window, where a label is clicked before the run is
    // started. The cast is unchecked, so the name expected here must be that of a printerform.
    const auto readyForLabels = [](test::ScriptedDialogHost& host) {
        host.expectMessage("Confirm Ready to Print Avery Labels", test::TextMatch(), MsgResult::Yes);
        host.expectDialog("printerform", [](QDialog& dialog) {
            auto& form = static_cast<printerform&>(dialog);
            form.labelgrid_Click(1, 0);
            form.Command1_Click();
            return 1;
        });
    };
    // The number in the text is exact: two invoices are queued, and the Avery job beside them is
    // not counted.
    const auto readyForInvoices = [](test::ScriptedDialogHost& host) {
        host.expectMessage("Make Sure Printer is Ready", "There are 2 Invoices to Print. Ready ?", MsgResult::Yes);
    };
    const auto diskFull = [] { return test::failingSaves(SaveStep::Write); };
    // Ties a row to the number of jobs its kind must still have on disk. The count differs by
    // kind, so it cannot be one constant for the loop.
    const struct {
        OneBoxRow row;
        const char* kind;
        int queuedAfter;
    } cases[] = {
        // The label is printed, the queue that would drop its job is not written: it stays queued.
        {{"the Avery run, the queue cannot be written", {}, readyForLabels, diskFull, [] { printaveryqueue(); },
          "Error Printing Avery Labels", containing(QStringLiteral("Error #75")), {}},
         "Avery", 1},
        {{"the invoice run, its recall list cannot be written", {}, readyForInvoices, diskFull,
          [] { printinvoicequeue(); }, "Error Printing Invoices", containing(QStringLiteral("Error #75")), {}},
         "Invoice", 2},
    };
    // Both cases run on the queue made once in SetUp(). queuedOnDisk() leaves the grid as the file
    // has it, so the second case starts from the stored queue and not from what the first left in
    // memory.
    for (const auto& c : cases) {
        test::runOneBoxRow(c.row);
        EXPECT_EQ(queuedOnDisk(c.kind), c.queuedAfter) << c.row.name;
    }
}

// One unreadable folder is one failure, however many queued invoices it holds: its box once, and no
// "Invoice n Not Found!" for invoices that may be in it.
TEST_F(QueueRunOneBox, TheInvoiceRunOverAnUnreadableFolderIsOneBox)
{
    // The question still speaks of 2 invoices because the queue itself is readable; only opening
    // their folder fails, after the Yes. The box is matched by the file's bare name, so the
    // directory in front of it may be written in any form.
    test::runOneBoxRow({"the invoice run, the folder of the invoices cannot be read", {},
                        [](test::ScriptedDialogHost& host) {
                            host.expectMessage("Make Sure Printer is Ready", "There are 2 Invoices to Print. Ready ?",
                                               MsgResult::Yes);
                        },
                        [this] { return test::unreadable(folderfilepath(folder)); }, [] { printinvoicequeue(); },
                        "Error Loading Data :(", containing(QFileInfo(folderfilepath(folder)).fileName()), {}});
}

// The shipping list of a selected invoice of the shown folder, on a disk that takes no file.
TEST(ShippingListOneBox, AListThatCannotBeWrittenIsOneBoxAndOpensNothing)
{
    // There is no fixture here, so the test makes its own records, clock and address before the
    // command can run.
    recordskit::freshRecords();
    // A fixed time keeps anything the command derives from the clock the same on every run.
    bm::clock().setNow(QDateTime(QDate(2024, 3, 5), QTime(14, 7)));
    test::keepaddress(QStringLiteral("tink"), QStringLiteral("Tinker Bell\r\n12 Elm St\r\nReno, NV 89501"));
    recordskit::showFolder(QStringLiteral("Paid"), {{{"Item #", "4500123401"}, {"Description", "Brass clock"}, {"Qty", "1"},
                                                      {"Current Bid", "24.50"}, {"UserID", "tink"}, {"Invoice #", "INV-7"},
                                                      {"Key", "1"}}});
    // The list of opened URLs is shared between tests; an entry left by an earlier one would fail
    // the check at the end.
    test::openedUrls().clear();
    test::runOneBoxRow({"the shipping list cannot be written", [] { fromgrid().setSelectedRows({1}); },
                        [](test::ScriptedDialogHost& host) {
                            host.expectMessage("Confirm Create Shipping List", test::TextMatch(), MsgResult::Yes);
                        },
                        [] { return test::failingSaves(SaveStep::Write); }, [] { createshippinglist(); },
                        "Error Creating Shipping List", containing(QStringLiteral("Error #75")), {}});
    EXPECT_TRUE(test::openedUrls().empty());
}

// Brings in the backend of PrintTest, which both refuses the document and shows afterwards that
// nothing was printed.
class WorksheetOneBox : public printkit::PrintTest
{
};

// The printer refuses the worksheet's document: told once, by the worksheet's own box.
TEST_F(WorksheetOneBox, ARefusedDocumentIsOneBox)
{
    settings().defaultprinter = QStringLiteral("Office Laser");
    test::keepaddress(QStringLiteral("tink"), QStringLiteral("Tinker Bell\r\n12 Elm St\r\nReno, NV 89501"));
    recordskit::showFolder(QStringLiteral("Paid"), {{{"Item #", "4500123401"}, {"Description", "Brass clock"},
                                                      {"Current Bid", "24.50"}, {"UserID", "tink"}, {"Key", "1"}}});
    // The title window is accepted with its text as it stands. Handing back d.result() passes on
    // what the button decided, where a fixed number would hide a button that does not accept.
    const auto titled = [](test::ScriptedDialogHost& host) {
        host.expectMessage("Confirm Print Selected Items", "Print WorkSheet for Selected Items ?", MsgResult::Yes);
        host.expectDialog("inputform", [](QDialog& d) {
            test::control<QPushButton>(d, "Command1").click();
            return d.result();
        });
    };
    test::runOneBoxRow({"the worksheet's document is refused", [] { fromgrid().setSelectedRows({1}); }, titled,
                        [this] {
                            // The failure sits in the printer and not in a file, so it is planted
                            // in the backend, and an empty guard is returned because the row has
                            // to have one.
                            backend.failNextOutput(482, QStringLiteral("Printer out of paper"));
                            return test::FailureGuard();
                        },
                        [] { printworksheet(); }, "Error Printing Selected Items",
                        containing(QStringLiteral("Printer out of paper")), {}});
    EXPECT_TRUE(backend.printed().empty());
}

// The Priority Mail label's layout: read at the start, saved by its set-up window (from the Setup
// menu, or offered by a quick label while no layout was ever saved).
class LabelLayoutOneBox : public printkit::PrintTest
{
protected:
    // The Config folder is made before the layout is loaded, and the load comes after the base
    // set-up, so the layout in memory belongs to this test's own application folder.
    void SetUp() override
    {
        PrintTest::SetUp();
        QDir().mkpath(g().apppath + QStringLiteral("/Config"));
        loadcustomlabel();
    }
    void TearDown() override { customlabellayout() = CustomLabelLayout(); }

    // The set-up window's Save Settings, then Close.
    static void saveSettings(test::ScriptedDialogHost& host)
    {
        // Both clicks belong to one dialog step: a box raised by saving comes up while the window
        // is still open, and only then does the second click close it.
        host.expectDialog("customlabelform", [](QDialog& dialog) {
            test::control<QPushButton>(dialog, "Command3").click();
            test::control<QPushButton>(dialog, "Command4").click();
            return dialog.result();
        });
    }
    static QByteArray layoutFile()
    {
        // The marker keeps a missing file apart from an empty one. For the row that never had a
        // layout, the result must be "<no file>" before and after; a failed save that left an
        // empty file behind would give "" and be caught.
        QFile file(customlabelpath());
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<no file>");
    }
};

TEST_F(LabelLayoutOneBox, EachFailureOfTheLayoutFileIsOneBoxAndNoLabelGoesOut)
{
    // The flag is set before the save so that it goes into the file with the rest. std::nullopt
    // means the save had nothing to report, so the rows that use this start from a good file.
    const auto saved = [] {
        customlabellayout().layoutsaved = true;
        ASSERT_EQ(savecustomlabel(), std::nullopt);
    };
    // The rows before it leave a layout marked as saved both on disk and in memory. Removing the
    // file is not enough: the load after it makes the memory forget the layout too.
    const auto neverSaved = [] {
        QFile::remove(customlabelpath());
        loadcustomlabel();
    };
    const auto fullDisk = [] { return test::failingSaves(SaveStep::Write); };
    const auto unreadableLayout = [] { return test::unreadable(customlabelpath()); };
    // The texts tell the two failures apart: a full disk names the file, while an unreadable
    // layout is reported as left as it is. The third row expects no dialogs, because
    // loadcustomlabel() opens no window of its own.
    const std::vector<OneBoxRow> rows = {
        {"the set-up's Save Settings on a full disk", saved, saveSettings, fullDisk, &showcustomlabelform,
         "Error Saving Custom Label Setup", containing(QStringLiteral("customlabel.cfg")), {}},
        {"the set-up's Save Settings over a layout that cannot be read", saved, saveSettings, unreadableLayout,
         &showcustomlabelform, "Error Saving Custom Label Setup", containing(QStringLiteral("left as it is")), {}},
        {"the layout read at the start cannot be read", saved, {}, unreadableLayout, &loadcustomlabel,
         "Error Reading Custom Label Setup", containing(QStringLiteral("could not be read")), {}},
        // The quick label offers the set-up first; its save fails, and no label is printed.
        {"a quick Priority label whose first layout cannot be saved", neverSaved,
         [](test::ScriptedDialogHost& host) {
             // The expectations stand in the order the windows come: the address entry, the notice
             // that no layout exists, then the set-up window.
             host.expectDialog("multientryform", [](QDialog& dialog) {
                 static_cast<multientryform&>(dialog).setEntryText(QStringLiteral("Tinker Bell\r\n12 Elm St"));
                 test::control<QPushButton>(dialog, "Command1").click();
                 return 1;
             });
             host.expectMessage("Label Not Setup", "Setup the layout for your Priority Mail Label", MsgResult::Ok);
             saveSettings(host);
         },
         fullDisk, [] { quickprioritylabel(QString()); }, "Error Saving Custom Label Setup",
         containing(QStringLiteral("customlabel.cfg")), {}},
    };
    for (OneBoxRow row : rows) {
        // The set-up step runs here so that `before` holds the file as the row finds it, and is
        // then emptied so that runOneBoxRow() does not run it again. That is why the loop takes a
        // copy of the row.
        row.arrange();
        row.arrange = {};
        const QByteArray before = layoutFile();
        test::runOneBoxRow(row);
        EXPECT_EQ(layoutFile(), before) << row.name << ": the layout file stays as it was";
        EXPECT_TRUE(backend.printed().empty()) << row.name;
    }
}

// The queue window's deletes, its addresses written out and its recall, and a label job queued from
// the invoice window: a queue file that cannot be written or read is one box, and the queue stays
// as it was, in memory and in its file.
class QueueWindowOneBox : public printkit::PrintTest
{
protected:
    // Leaves one job of each kind, one queued address and a recall list of two invoices, so that
    // each button of the queue window has something to lose. The recall text reaches its file when
    // `recall` is destroyed at the end.
    void SetUp() override
    {
        PrintTest::SetUp();
        settings().printersetupdone = true;
        loadprintjobs();
        loadcsvaddressqueue();
        test::keepaddress(QStringLiteral("ann"), QStringLiteral("Buyer Ann\r\n1 Oak St\r\nSpringfield, IL 62701"));
        addprintjob(QStringLiteral("Avery"), QStringLiteral("ann"), true);
        addprintjob(QStringLiteral("Invoice"), QStringLiteral("1001"), true);
        queuebuyeraddress(QStringLiteral("ann"), QStringLiteral("1001"), QString(), QString(), QString());
        QFile recall(invoicerecallpath());
        ASSERT_TRUE(recall.open(QIODevice::WriteOnly));
        recall.write("1001\r\n1002\r\n");
    }

    // The queue as the window and the next start see it: the jobs by kind, then the queued buyers.
    static QStringList queueState()
    {
        // A row's texts are joined by bars and the rows by semicolons. The Avery job has only its
        // first column filled and gives "ann||", the invoice job only its third and gives
        // "||1001", together "ann||;||1001".
        const auto jobs = [] {
            QStringList out;
            for (int r = 1; r < jobsgrid().Rows(); ++r)
                out << jobsgrid().rowTexts(r).join(QLatin1Char('|'));
            return out.join(QLatin1Char(';'));
        };
        // Memory is read before the grids are cleared and loaded again, or a change that never
        // reached the file would go unseen. The result is four strings: jobs and address count in
        // memory, then the same two from disk. The grids end up as the files have them.
        QStringList state{jobs(), QString::number(queuedaddresses())};
        jobsgrid().Clear();
        loadprintjobs();
        addressbookgrid().Clear();
        loadcsvaddressqueue();
        state << jobs() << QString::number(queuedaddresses());
        return state;
    }

    static void click(const char* button)
    {
        // A new form is made for each click and never shown here, so Form_Activate() is called by
        // hand before the button is used.
        queueform form;
        form.Form_Activate();
        test::control<QPushButton>(form, button).click();
    }
    static std::function<void(test::ScriptedDialogHost&)> confirm(const char* title)
    {
        // The lambda keeps the bare pointer until the row is played, so the title must be a
        // literal or something else that lives as long.
        return [title](test::ScriptedDialogHost& host) { host.expectMessage(title, test::TextMatch(), MsgResult::Yes); };
    }
};

TEST_F(QueueWindowOneBox, EachFailureOfTheQueueIsOneBoxAndTheQueueStays)
{
    const auto diskFull = [] { return test::failingSaves(SaveStep::Write); };
    const auto jobsUnreadable = [] { return test::unreadable(printjobspath()); };
    // "Add another ?" is answered with Yes so that the command goes on to the write that fails; a
    // No would end it without the error under test.
    const auto recallOne = [](test::ScriptedDialogHost& host) {
        host.expectDialog("recallform", [](QDialog& dialog) {
                test::control<QListWidget>(dialog, "List1").item(0)->setSelected(true);
                test::control<QPushButton>(dialog, "Command1").click();
                return dialog.result();
            })
            .expectMessage("Confirm Print Job", containing(QStringLiteral("Add another ?")), MsgResult::Yes);
    };
    // The three deletes report their failure under the title of their own question, so the same
    // title is met twice in such a row: first as the question, then as the error.
    const std::vector<OneBoxRow> rows{
        {"the Avery jobs deleted on a full disk", {}, confirm("Confirm Delete Avery Queue"), diskFull,
         [] { click("Command5"); }, "Confirm Delete Avery Queue", containing(QStringLiteral("printjobs.dat")), {}},
        // The queue is not read again to undo the delete: that read would be a second failure.
        {"the invoice jobs deleted over a queue that cannot be read", {}, confirm("Confirm Delete Invoice Queue"),
         jobsUnreadable, [] { click("Command7"); }, "Confirm Delete Invoice Queue",
         containing(QStringLiteral("printjobs.dat")), {}},
        {"the queued addresses deleted on a full disk", {}, confirm("Confirm Delete Addressbook Queue"), diskFull,
         [] { click("Command9"); }, "Confirm Delete Addressbook Queue", containing(QStringLiteral("_csvaddress.dat")),
         {}},
        {"the queued addresses written out on a full disk", {}, confirm("Confirm Write CSV File"), diskFull,
         [] { click("Command8"); }, "Error Writing addressbook.csv", containing(QStringLiteral("addressbook.csv")), {}},
        {"a recalled invoice queued on a full disk", {}, recallOne, diskFull, [] { click("Command10"); },
         "Error Adding Print Job", containing(QStringLiteral("printjobs.dat")), {}},
        {"the recall list cannot be read", {}, {}, [] { return test::unreadable(invoicerecallpath()); },
         [] { click("Command10"); }, "Recall Failure", containing(QStringLiteral("could not be read")), {}},
        {"a label job queued on a full disk", {}, confirm("Confirm Print Job"), diskFull,
         [] { queueprintjob(QStringLiteral("Avery"), QStringLiteral("ann")); }, "Error Adding Print Job",
         containing(QStringLiteral("printjobs.dat")), {}},
    };
    const QStringList before = queueState();
    // The starting state is checked in full, because rows compared only with `before` would also
    // pass over a queue that was empty from the start.
    ASSERT_EQ(before, (QStringList{"ann||;||1001", "1", "ann||;||1001", "1"}));
    for (const OneBoxRow& row : rows) {
        test::runOneBoxRow(row);
        EXPECT_EQ(queueState(), before) << row.name;
    }
}

} // namespace
} // namespace bm::print_onebox_test
