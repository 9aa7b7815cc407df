/*
 * Exercises the print queue end to end: jobs are added directly, through the confirming questions
 * or from rows selected in a grid, and then read back from the queue file. The queue lives in one
 * shared grid with a column for each kind of job, so the fixtures start from a fresh application
 * folder and reload before each test. Reloading stands in for a restart, which lets a test compare
 * the queue in memory with the one on disk. Other tests make a save fail, damage the file or make
 * it unreadable, and check that memory and disk still agree or that the old bytes survive. Dialogs
 * are answered by a scripted host, which must be alive while the command under test runs.
 */
#include "printkit.h"

#include "buyers/buyerkit.h"
#include "core/hooks.h"
#include "core/recordgrids.h"
#include "core/windowstate.h"
#include "platform/savefile.h"
#include "platform/tablefile.h"
#include "print/printjobs.h"
#include "print/ui/labelcommand.h"
#include "print/ui/queueselected.h"
#include "support/scripteddialoghost.h"
#include "support/unreadablefile.h"

#include "../invoice/panelkit.h"

#include <QDir>

#include <cerrno>
#include <QFile>

#include <gtest/gtest.h>

namespace bm::printjobs_test {
namespace {

using test::containing;
using test::ScriptedDialogHost;

class PrintQueue : public ::testing::Test
{
protected:
    // The folder comes first because the load reads the queue file from it; the load then empties
    // the shared grid of what an earlier test queued.
    void SetUp() override
    {
        invoicekit::freshApplicationFolder();
        loadprintjobs();
    }
    // The queue as the next start reads it.
    static QStringList atNextStart(const QString& kind)
    {
        // Clearing first means that whatever the list holds came from the file and not from rows
        // still in memory.
        jobsgrid().Clear();
        loadprintjobs();
        QStringList jobs;
        // Row 0 holds the headings, so jobs start at row 1 and a queue with no jobs has Rows() ==
        // 1. Rows of another kind give an empty string, which keeps a job's position in the list
        // visible.
        for (int r = 1; r < jobsgrid().Rows(); ++r)
            jobs << jobsgrid().text(r, kind);
        return jobs;
    }
};

TEST_F(PrintQueue, WithoutAFileTheQueueIsEmptyWithItsThreeKinds)
{
    EXPECT_EQ(jobsgrid().Rows(), 1);
    EXPECT_EQ(jobsgrid().Cols(), 3);
    for (const char* kind : {"Avery", "Priority", "Invoice"})
        EXPECT_GE(jobsgrid().colIndexOf(QString::fromLatin1(kind)), 0);
    // Loading must not create the file; the first job added does that.
    EXPECT_FALSE(QFile::exists(printjobspath()));
}

TEST_F(PrintQueue, JobsComeBackAfterARestartInTheirOrderAndAsTyped)
{
    // The values carry outer spaces, an ampersand, a quote, a tab and a percent sign, so trimming
    // or a lossy escape in the file format would show up after the reload.
    addprintjob(QStringLiteral("Avery"), QStringLiteral(" buyer&one "), true);
    addprintjob(QStringLiteral("Invoice"), QStringLiteral("1001"), true);
    addprintjob(QStringLiteral("Avery"), QStringLiteral("Buyer\"two\t#%?<"), true);
    const QByteArray first = [] {
        QFile f(printjobspath());
        f.open(QIODevice::ReadOnly);
        return f.readAll();
    }();
    EXPECT_EQ(atNextStart(QStringLiteral("Avery")), (QStringList{" buyer&one ", "", "Buyer\"two\t#%?<"}));
    EXPECT_EQ(atNextStart(QStringLiteral("Invoice")), (QStringList{"", "1001", ""}));
    // The grid now holds what the last reload read, so this save tests load followed by save, not
    // a second write of the typed values.
    saveprintjobs();
    QFile again(printjobspath());
    ASSERT_TRUE(again.open(QIODevice::ReadOnly));
    EXPECT_EQ(again.readAll(), first) << "what loads saves back byte for byte";
}

TEST_F(PrintQueue, AQuietDuplicateIsSkippedButTheFileIsWrittenAndKindsAndCaseAreApart)
{
    addprintjob(QStringLiteral("Avery"), QStringLiteral("tink"), true);
    // With the file gone, its return proves that the skipped duplicate still triggered a write.
    QFile::remove(printjobspath());
    addprintjob(QStringLiteral("Avery"), QStringLiteral("tink"), true);
    EXPECT_TRUE(QFile::exists(printjobspath()));
    // Same text in another kind, then same kind in another case: both are new jobs. The rows
    // become Avery tink, Priority tink, Avery Tink, hence the blank in the middle of the Avery
    // list.
    addprintjob(QStringLiteral("Priority"), QStringLiteral("tink"), true);
    addprintjob(QStringLiteral("Avery"), QStringLiteral("Tink"), true);
    EXPECT_EQ(atNextStart(QStringLiteral("Avery")), (QStringList{"tink", "", "Tink"}));
    EXPECT_EQ(atNextStart(QStringLiteral("Priority")), (QStringList{"", "tink", ""}));
}

TEST_F(PrintQueue, TheQuestionsDecideAndNoChangesNeitherGridNorFile)
{
    const struct {
        const char* name;
        MsgResult first;
        MsgResult second;
        // Counts the heading row: 3 is two jobs, 1 is none.
        int rows;
    } cases[] = {{"yes, and yes to another", MsgResult::Yes, MsgResult::Yes, 3},
                 {"yes, and no to another", MsgResult::Yes, MsgResult::No, 2},
                 {"no", MsgResult::No, MsgResult::No, 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Removing the file and reloading empties the queue, so each case begins without the jobs
        // of the one before.
        QFile::remove(printjobspath());
        loadprintjobs();
        ScriptedDialogHost host;
        host.expectMessage("Confirm Print Task", "Add Priority Print Task for \r\ntink ?", c.first);
        queueprintjob(QStringLiteral("Priority"), QStringLiteral("tink"));
        // The second question appears only when the same job is already queued, so after a first
        // No there is nothing to repeat and `second` goes unused.
        if (c.first == MsgResult::Yes) {
            host.expectMessage("Confirm Print Job",
                               "There are already 1 Priority Print Tasks for \r\ntink\r\n\r\nAdd another ?", c.second);
            queueprintjob(QStringLiteral("Priority"), QStringLiteral("tink"));
        }
        EXPECT_EQ(jobsgrid().Rows(), c.rows);
        EXPECT_EQ(atNextStart(QStringLiteral("Priority")).size(), c.rows - 1);
        EXPECT_EQ(QFile::exists(printjobspath()), c.rows > 1);
    }
}

TEST_F(PrintQueue, AJobWhoseFileCouldNotBeWrittenIsNotQueued)
{
    addprintjob(QStringLiteral("Invoice"), QStringLiteral("1001"), true);
    // Every save step but the rename succeeds; that one reports a full disk, so the new content
    // never replaces the old file.
    setSaveStepFailureForTests([](SaveStep step) { return step == SaveStep::Rename ? ENOSPC : 0; });
    EXPECT_THROW(addprintjob(QStringLiteral("Invoice"), QStringLiteral("1002"), true), TableFileError);
    // Must be reset, or later saves would fail too. The check above is an EXPECT, so this line is
    // reached even when nothing is thrown.
    setSaveStepFailureForTests({});
    EXPECT_EQ(jobsgrid().Rows(), 2) << "the queue in memory is the queue on disk";
    EXPECT_EQ(atNextStart(QStringLiteral("Invoice")), QStringList{"1001"});
}

TEST_F(PrintQueue, AFileThatIsNoQueueIsKeptAsideAndTheQueueStartsEmpty)
{
    // One file is not in the table format, one stops before its END line, and one is complete but
    // has other columns than the queue.
    const struct {
        const char* name;
        QByteArray bytes;
    } cases[] = {{"garbage", "not a table\n"},
                 {"cut short", "BMTABLE\t1\t3\t3\nAvery\tPriority\tInvoice\n"},
                 {"another table", "BMTABLE\t1\t1\t2\nUserID\tStatus\nEND\n"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The pattern also matches copies set aside by the previous case, so the single damaged
        // copy counted below belongs to this one.
        QDir data(g().apppath + QStringLiteral("/Data"));
        for (const QString& name : data.entryList({QStringLiteral("printjobs.dat*")}))
            data.remove(name);
        QFile f(printjobspath());
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(c.bytes);
        f.close();
        const std::optional<Failure> told = loadprintjobs();
        ASSERT_TRUE(told);
        EXPECT_EQ(told->title, QStringLiteral("Error Loading Print Jobs"));
        EXPECT_TRUE(told->text.contains(QStringLiteral("the queue starts empty"))) << told->text.toStdString();
        EXPECT_EQ(jobsgrid().Rows(), 1);
        // The three columns are back in place even after a file that brought its own headings.
        EXPECT_EQ(jobsgrid().colIndexOf(QStringLiteral("Invoice")), 2);
        EXPECT_EQ(data.entryList({QStringLiteral("printjobs.dat.damaged-*")}).size(), 1);
    }
}

// A queue file that could not be read is left as it is: its jobs are not lost to the next job queued.
TEST_F(PrintQueue, AQueueFileThatCouldNotBeReadIsNotWrittenOverByTheNextJob)
{
    addprintjob(QStringLiteral("Invoice"), QStringLiteral("1001"), true);
    addprintjob(QStringLiteral("Avery"), QStringLiteral("tink"), true);
    QFile file(printjobspath());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // Holds both jobs as written, to compare with the file once it can be read again.
    const QByteArray queued = file.readAll();
    file.close();
    {
        test::UnreadableFile unreadable(printjobspath());
        const std::optional<Failure> told = loadprintjobs();
        ASSERT_TRUE(told);
        EXPECT_EQ(told->title, QStringLiteral("Error Loading Print Jobs"));
        EXPECT_TRUE(told->text.contains(QStringLiteral("left as it is"))) << told->text.toStdString();
        EXPECT_EQ(jobsgrid().Rows(), 1);
        // The grid is empty after the failed load, so a save here would replace two stored jobs
        // with one; the add throws instead.
        EXPECT_THROW(addprintjob(QStringLiteral("Avery"), QStringLiteral("bob"), true), TableFileError);
        EXPECT_EQ(jobsgrid().Rows(), 1) << "the job not written is not queued";
    }
    // Readable again, since the guard went out of scope with the block.
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), queued);
}

class QueueSelected : public PrintQueue
{
protected:
    void SetUp() override
    {
        PrintQueue::SetUp();
        // Rows 1 and 2 are the same buyer and, once trimmed, the same invoice; row 3 has a blank
        // number and a buyer without a usable address; row 4 differs in both.
        panelkit::fillRecordFolder(fromgrid(), {{{"UserID", "tink"}, {"Invoice #", " 1001 "}},
                                                {{"UserID", "tink"}, {"Invoice #", "1001"}},
                                                {{"UserID", "noaddress"}, {"Invoice #", "  "}},
                                                {{"UserID", "bob"}, {"Invoice #", "1002"}}});
        for (const char* buyer : {"tink", "bob"})
            test::keepaddress(QString::fromUtf8(buyer), QString::fromUtf8(buyer) + QStringLiteral("\r\n1 Main St\r\nTown"));
        // A null character and spaces: something is stored, yet it must count as no address.
        test::keepaddress(QStringLiteral("noaddress"), QString(QChar(0)) + QStringLiteral("  "));
        fromgrid().setSelectedRows({1, 2, 3, 4});
    }
};

TEST_F(QueueSelected, AveryJobsGoOncePerBuyerWithAnAddress)
{
    ScriptedDialogHost host;
    host.expectMessage("Confirm Print Selected Avery", "Add Selected Items to Avery Queue ?", MsgResult::Yes);
    queueselectedavery();
    // Four selected rows give two jobs: the second tink is a duplicate and noaddress is passed
    // over.
    EXPECT_EQ(atNextStart(QStringLiteral("Avery")), (QStringList{"tink", "bob"}));
    EXPECT_EQ(windowstate().status.text(), QStringLiteral("Finished Adding Avery Print Jobs"));
}

TEST_F(QueueSelected, InvoiceJobsGoOncePerNumberTrimmedAndNotForAnEmptyOne)
{
    ScriptedDialogHost host;
    host.expectMessage("Confirm Print Selected Invoices", "Add Selected Items to Invoice Print Queue ?", MsgResult::Yes);
    queueselectedinvoices();
    // " 1001 " and "1001" trim to one job, the blank number gives none, and 1002 follows in row
    // order.
    EXPECT_EQ(atNextStart(QStringLiteral("Invoice")), (QStringList{"1001", "1002"}));
    EXPECT_EQ(windowstate().status.text(), QStringLiteral("Finished Adding Invoice Print Jobs"));
}

TEST_F(QueueSelected, NoAnswersNoSelectionAndAFailedWriteQueueNothingMore)
{
    {
        ScriptedDialogHost host;
        host.expectMessage("Confirm Print Selected Invoices", containing(QStringLiteral("Invoice Print Queue")), MsgResult::No);
        queueselectedinvoices();
    }
    fromgrid().setSelectedRows({});
    queueselectedavery(); // no question without a selection
    EXPECT_FALSE(QFile::exists(printjobspath()));

    // Both rows would give a job of their own, 1001 and 1002, but only one error box is scripted:
    // the first failed write ends the run.
    fromgrid().setSelectedRows({1, 4});
    setSaveStepFailureForTests([](SaveStep step) { return step == SaveStep::Rename ? ENOSPC : 0; });
    ScriptedDialogHost host;
    host.expectMessage("Confirm Print Selected Invoices", containing(QStringLiteral("Invoice Print Queue")), MsgResult::Yes);
    host.expectMessage("Error Print Invoice Selected", containing(QStringLiteral("Error #75 | ")), MsgResult::Ok);
    queueselectedinvoices();
    setSaveStepFailureForTests({});
    // Only the heading row is left, so the job whose write failed was not kept in memory either.
    EXPECT_EQ(jobsgrid().Rows(), 1);
    EXPECT_NE(windowstate().status.text(), QStringLiteral("Finished Adding Invoice Print Jobs"));
}

} // namespace
} // namespace bm::printjobs_test
