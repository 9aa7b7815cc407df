/*
 * Drives the print queue window with mouse clicks and scripted dialogs, then checks its labels,
 * buttons, grids and files. The fixture starts from a fresh application folder and loads both
 * queues; a test fills them, makes a queueform and calls Form_Activate before it reads counts or
 * clicks. Where a change must have reached the disk, the test clears the grid and loads it again,
 * so rows left in memory cannot pass for saved ones. A second fixture checks Print Label in the
 * invoice window, whose jobs land in the same job grid.
 */
#include "printkit.h"

#include "buyers/addressexport.h"
#include "buyers/buyerfiles.h"
#include "core/hooks.h"
#include "invoice/ui/invoiceform.h"
#include "invoice/invoiceglobals.h"
#include "print/addressqueue.h"
#include "platform/labelprogram.h"
#include "print/printjobs.h"
#include "print/ui/queueform.h"
#include "print/ui/queueruns.h"
#include "support/controls.h"
#include "support/scripteddialoghost.h"

#include "../invoice/panelkit.h"

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QtTest/QTest>

#include <gtest/gtest.h>

namespace bm::queuewindow_test {
namespace {

using test::control;
using test::ScriptedDialogHost;
using test::TextMatch;

class QueueWindow : public ::testing::Test
{
protected:
    // The folder is made fresh before the two loads, so they find no queue left by an earlier
    // test. The grids are reached through global functions and outlive a single test, which makes
    // loading them anew part of the setup.
    void SetUp() override
    {
        invoicekit::freshApplicationFolder();
        loadprintjobs();
        loadcsvaddressqueue();
        settings().printersetupdone = true;
    }
    // Adds one job per text, in the order given. The tests call it while no dialog host is alive,
    // so these jobs have to go in without a question, unlike those that come through
    // recallinvoices().
    static void queue(const char* kind, std::initializer_list<const char*> texts)
    {
        for (const char* text : texts)
            addprintjob(QString::fromUtf8(kind), QString::fromUtf8(text), true);
    }
    // Row 0 holds the column names, so jobs start at row 1. All kinds share the grid's row count,
    // so a kind with fewer jobs has blank cells; these are skipped and the rest come back in grid
    // order.
    static QStringList jobs(const char* kind)
    {
        QStringList out;
        for (int r = 1; r < jobsgrid().Rows(); ++r) {
            const QString text = jobsgrid().text(r, QString::fromUtf8(kind));
            if (!text.isEmpty())
                out << text;
        }
        return out;
    }
    static QString count(queueform& form, const char* label) { return control<QLabel>(form, label).text(); }
    static bool enabled(queueform& form, const char* button) { return control<QPushButton>(form, button).isEnabled(); }
    // Sends a mouse event instead of calling the handler, and a disabled button ignores such an
    // event. The queue therefore has to be filled and the form activated before a click can have
    // an effect.
    static void click(queueform& form, const char* button)
    {
        QTest::mouseClick(&control<QPushButton>(form, button), Qt::LeftButton);
    }
};

TEST_F(QueueWindow, CountsEnableEachKindsButtonsAndRecallNeedsALastRun)
{
    // The first window stands over empty queues and no recall file, which gives the baseline: four
    // zero counts and the listed buttons disabled. A second form is made further down, after the
    // queues are filled.
    queueform empty;
    empty.Form_Activate();
    for (const char* label : {"Label2", "Label4", "Label6", "Label8"})
        EXPECT_EQ(count(empty, label), QStringLiteral("0")) << label;
    for (const char* button : {"Command1", "Command2", "Command3", "Command5", "Command6", "Command7", "Command8",
                               "Command9", "Command10"})
        EXPECT_FALSE(enabled(empty, button)) << button;

    queue("Avery", {"ann", "bob"});
    queue("Invoice", {"1001"});
    queuebuyeraddress(QStringLiteral("ann"), QStringLiteral("1001"), QStringLiteral("Priority Mail"),
                      QStringLiteral("ann@example.net"), QStringLiteral("Clock"));
    // The recall file is created without a byte in it. The test thus supplies its presence and no
    // invoice numbers.
    QFile recall(invoicerecallpath());
    ASSERT_TRUE(recall.open(QIODevice::WriteOnly));
    recall.close();
    queueform form;
    form.Form_Activate();
    EXPECT_EQ(count(form, "Label2"), QStringLiteral("2"));
    EXPECT_EQ(count(form, "Label4"), QStringLiteral("0"));
    EXPECT_EQ(count(form, "Label6"), QStringLiteral("1"));
    EXPECT_EQ(count(form, "Label8"), QStringLiteral("1"));
    EXPECT_TRUE(enabled(form, "Command1") && enabled(form, "Command5") && enabled(form, "Command3"));
    // No Priority job was queued, so Label4 shows 0 and these two buttons stay disabled while
    // those of the filled kinds are enabled.
    EXPECT_FALSE(enabled(form, "Command2") || enabled(form, "Command6"));
    EXPECT_TRUE(enabled(form, "Command9") && enabled(form, "Command10"));
    EXPECT_TRUE(enabled(form, "Command8"));
}

TEST_F(QueueWindow, WriteAddressbookCsvWritesTheQueuedBuyersThenEmptiesTheQueueAndItsFile)
{
    // A buyer without an address book entry gives no line, and no line gives no file.
    QDir().mkpath(g().apppath + QStringLiteral("/AddressInfo"));
    addressmagic(QStringLiteral("ann"), QStringLiteral("Ann Lee\r\n1 Main St\r\nDover, DE 19901"), true);
    queuebuyeraddress(QStringLiteral("ann"), QStringLiteral("1001"), QStringLiteral("Priority Mail"),
                      QStringLiteral("ann@example.net"), QStringLiteral("Clock"));
    queueform form;
    form.Form_Activate();
    {
        // The first round answers No and must leave both the queue and the disk as they were. It
        // also checks the full question, so the second round can leave the text open with
        // TextMatch().
        ScriptedDialogHost host;
        host.expectMessage("Confirm Write CSV File", "Write Queued Addresses to addressbook.csv file ?", MsgResult::No);
        click(form, "Command8");
    }
    EXPECT_EQ(queuedaddresses(), 1);
    EXPECT_FALSE(QFile::exists(addressbookpath()));
    {
        ScriptedDialogHost host;
        host.expectMessage("Confirm Write CSV File", TextMatch(), MsgResult::Yes);
        click(form, "Command8");
    }
    ASSERT_TRUE(QFile::exists(addressbookpath()));
    QFile csv(addressbookpath());
    ASSERT_TRUE(csv.open(QIODevice::ReadOnly));
    // The first address line, "Ann Lee", is split at the blank into two quoted fields, so the file
    // starts with "Ann","Lee",.
    EXPECT_TRUE(csv.readAll().startsWith("\"Ann\",\"Lee\","));
    EXPECT_EQ(queuedaddresses(), 0);
    // A count of 0 could come from the grid alone. Clearing it and loading again shows that the
    // queue's own file was emptied too, so the written buyers do not return at the next start.
    addressbookgrid().Clear();
    loadcsvaddressqueue();
    EXPECT_EQ(queuedaddresses(), 0);
}

TEST_F(QueueWindow, DeletingAKindAsksAndLeavesTheOtherKindsInTheFile)
{
    // "ann" is queued under two kinds, and the Avery jobs stand around the others. A delete that
    // went by text or by a run of rows would lose the Priority or the Invoice job.
    queue("Avery", {"ann"});
    queue("Priority", {"ann"});
    queue("Invoice", {"1001"});
    queue("Avery", {"bob"});
    queueform form;
    form.Form_Activate();
    {
        ScriptedDialogHost host;
        host.expectMessage("Confirm Delete Avery Queue", "Delete All Queued Avery Label Jobs ?", MsgResult::No);
        click(form, "Command5");
    }
    EXPECT_EQ(jobs("Avery"), (QStringList{"ann", "bob"}));
    ScriptedDialogHost host;
    host.expectMessage("Confirm Delete Avery Queue", TextMatch(), MsgResult::Yes);
    click(form, "Command5");
    // The count is read without another Form_Activate, so the click itself has to refresh the
    // window.
    EXPECT_EQ(count(form, "Label2"), QStringLiteral("0"));
    jobsgrid().Clear();
    loadprintjobs();
    EXPECT_TRUE(jobs("Avery").isEmpty());
    EXPECT_EQ(jobs("Priority"), QStringList{"ann"});
    EXPECT_EQ(jobs("Invoice"), QStringList{"1001"});
}

TEST_F(QueueWindow, TheAddressQueueKeepsABuyerOnceAndItsDeleteEmptiesTheFile)
{
    queuebuyeraddress(QStringLiteral("ann"), QStringLiteral("1001"), QStringLiteral("Priority Mail"),
                      QStringLiteral("ann@example.net"), QStringLiteral("Multiple Items"));
    // The second "ann" brings another invoice number and empty fields, yet row 1 below still shows
    // 1001 and the first details: the earlier entry wins and is not merged. "Ann" differs in case
    // and counts as a buyer of its own, which makes two rows.
    queuebuyeraddress(QStringLiteral("ann"), QStringLiteral("1002"), QString(), QString(), QString());
    queuebuyeraddress(QStringLiteral("Ann"), QStringLiteral("1003"), QString(), QString(), QString());
    addressbookgrid().Clear();
    loadcsvaddressqueue();
    ASSERT_EQ(queuedaddresses(), 2);
    EXPECT_EQ(addressbookgrid().rowTexts(1),
              (QStringList{"ann", "1001", "Priority Mail", "ann@example.net", "Multiple Items"}));
    queueform form;
    form.Form_Activate();
    ScriptedDialogHost host;
    host.expectMessage("Confirm Delete Addressbook Queue", "Delete Queued Addresses ?", MsgResult::Yes);
    click(form, "Command9");
    EXPECT_EQ(count(form, "Label8"), QStringLiteral("0"));
    addressbookgrid().Clear();
    loadcsvaddressqueue();
    EXPECT_EQ(queuedaddresses(), 0);
}

// A queue file that is no address queue is not read, but neither is it written over: it stays beside
// the new one, so the buyers it held can still be found.
TEST_F(QueueWindow, AnAddressQueueFileThatIsNoQueueIsKeptAsideNotWrittenOver)
{
    // One file is no table at all. The other starts like a table, but its columns are Avery and
    // Priority, which are kinds of print job and not the fields of an address.
    const struct {
        const char* name;
        QByteArray bytes;
    } cases[] = {{"garbage", "not a table\n"},
                 {"another table", "BMTABLE\t1\t2\t2\nAvery\tPriority\nann\t\nEND\n"}};
    QDir data(g().apppath + QStringLiteral("/Data"));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The trailing * also takes in the copies set aside, so the second case starts without the
        // first one's copy and can expect exactly one.
        for (const QString& name : data.entryList({QStringLiteral("_csvaddress.dat*")}))
            data.remove(name);
        QFile file(csvaddressqueuepath());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(c.bytes);
        file.close();
        loadcsvaddressqueue();
        // In the second case the grid still holds "bob" from the first, so the 0 also shows that a
        // refused file leaves no old rows behind.
        EXPECT_EQ(queuedaddresses(), 0);
        // Queuing a buyer makes a new queue file necessary. After this the old bytes must be found
        // unchanged under the damaged name, and the reload must find "bob" in the new file.
        queuebuyeraddress(QStringLiteral("bob"), QStringLiteral("1002"), QString(), QString(), QString());
        const QStringList aside = data.entryList({QStringLiteral("_csvaddress.dat.damaged-*")});
        ASSERT_EQ(aside.size(), 1);
        QFile kept(data.filePath(aside.front()));
        ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
        EXPECT_EQ(kept.readAll(), c.bytes);
        addressbookgrid().Clear();
        loadcsvaddressqueue();
        ASSERT_EQ(queuedaddresses(), 1);
        EXPECT_EQ(addressbookgrid().TextMatrix(1, 0), QStringLiteral("bob"));
    }
}

TEST_F(QueueWindow, RecallQueuesTheChosenNumbersAsWrittenEachAfterItsQuestion)
{
    {
        ScriptedDialogHost host;
        host.expectMessage("Recall Failure", "No Invoice Jobs to Recall", MsgResult::Ok);
        recallinvoices();
    }
    QFile recall(invoicerecallpath());
    ASSERT_TRUE(recall.open(QIODevice::WriteOnly));
    // The blank before 1001 is deliberate: the number must come through as written, both in the
    // question and in the queued job.
    recall.write(" 1001\r\n1002\r\n1003\r\n1004\r\n");
    recall.close();
    // 1002 is already queued, so recalling it brings the "Add another ?" question instead of the
    // plain one. The answer No leaves it in the queue once.
    queue("Invoice", {"1002"});
    ScriptedDialogHost host;
    host.expectDialog("recallform", [](QDialog& dialog) {
            auto& list = control<QListWidget>(dialog, "List1");
            EXPECT_EQ(list.count(), 4);
            QTest::mouseClick(&control<QPushButton>(dialog, "Command1"), Qt::LeftButton);
            EXPECT_TRUE(dialog.isVisible() || dialog.result() == 0) << "nothing chosen: the window stays";
            for (int i : {0, 1, 2})
                list.item(i)->setSelected(true);
            QTest::mouseClick(&control<QPushButton>(dialog, "Command1"), Qt::LeftButton);
            return dialog.result();
        })
        .expectMessage("Confirm Print Task", "Add Invoice Print Task for \r\n 1001 ?", MsgResult::Yes)
        .expectMessage("Confirm Print Job", TextMatch::containing(QStringLiteral("Add another ?")), MsgResult::No)
        .expectMessage("Confirm Print Task", TextMatch::containing(QStringLiteral("1003")), MsgResult::Yes);
    recallinvoices();
    // The job that was there stays first, then come the two accepted numbers in list order. 1004
    // was not selected, so no question is scripted for it.
    EXPECT_EQ(jobs("Invoice"), (QStringList{"1002", " 1001", "1003"}));
}

// The invoice window's Print Label, with the seller's mouse and Alt+L: the kind chosen last in its
// menu, for the buyer shown.
class PrintLabel : public panelkit::PanelWindow
{
protected:
    void SetUp() override
    {
        // The demo buyer goes into the items before the window opens, so the window has a buyer to
        // show.
        PanelWindow::SetUp();
        loadprintjobs();
        invoicekit::putDemoBuyer(items());
        open();
    }
};

TEST_F(PrintLabel, WithoutAnAddressOrAKindItSaysWhatIsMissingElseItMakesTheKindChosen)
{
    // Blanks alone count as no address. The message must also leave the cursor in the address box,
    // where the seller has to type next.
    ctl<QPlainTextEdit>("Text2").setPlainText(QStringLiteral("   "));
    {
        ScriptedDialogHost host;
        host.expectMessage("No Address Supplied", "Please Enter the Address for this User", MsgResult::Ok);
        click("Print Label");
    }
    EXPECT_TRUE(ctl<QPlainTextEdit>("Text2").hasFocus());
    ctl<QPlainTextEdit>("Text2").setPlainText(QStringLiteral("Tinker Bell\n12 Elm St"));
    {
        ScriptedDialogHost host;
        host.expectMessage("Label Type Not Set", "Select Label Type from Print Label Drop-down Menu", MsgResult::Ok);
        altKey(Qt::Key_L);
    }
    {
        // The label program is never reached, and the day of a Priority LabelII is not chosen.
        setwindowtoolfortests(QStringLiteral("/bin/false"));
        ScriptedDialogHost host;
        host.expectOpenFile(QString(), "Locate Dazzle.exe");
        host.expectMessage("DAZzle Not Reached", TextMatch(), MsgResult::Ok);
        host.expectDialog(QStringLiteral("inputform"), [](QDialog& d) {
            EXPECT_EQ(d.windowTitle(), QStringLiteral("Priority Mail Label"));
            d.reject();
            return d.result();
        });
        // Dazzle, by click, brings the file question, answered with no file, and then the message.
        // PriorityII, by Alt+L, brings the input window. Changing labeltype between the two shows
        // that the kind is read at the moment of printing.
        invoiceg().labeltype = QStringLiteral("Dazzle");
        click("Print Label");
        invoiceg().labeltype = QStringLiteral("PriorityII");
        altKey(Qt::Key_L);
        // The replaced tool is not tied to the life of the dialog host, so it is set back by hand
        // before the block ends.
        setwindowtoolfortests(QString());
        EXPECT_EQ(host.pending(), 0);
    }
    invoiceg().labeltype = QStringLiteral("Priority");
    ScriptedDialogHost host;
    // The task names the buyer by user ID, although the address box holds a typed name and street;
    // the same ID is what lands in the Priority column.
    host.expectMessage("Confirm Print Task", "Add Priority Print Task for \r\ntinkerbell_42 ?", MsgResult::Yes);
    click("Print Label");
    EXPECT_EQ(jobsgrid().text(1, QStringLiteral("Priority")), QStringLiteral("tinkerbell_42"));
}

} // namespace
} // namespace bm::queuewindow_test
