/*
 * Tests the way of an invoice from its number to the record folders: the counter file gives a
 * number, records are copied into an invoice grid, the window's panel is applied to the grid's
 * rows, and the rows are written back. Inside an InvoiceRun a write-back changes the shown folder
 * and notes the moves it owes, and commit carries the records to their status folders; without a
 * run the write-back does both. The fixtures share global grids, settings and real files, so each
 * begins with freshRecords. Message boxes are scripted beforehand, and disk errors come from hooks
 * that must be cleared again.
 */
#include "recordskit.h"

#include "core/storekit.h"

#include "core/folderjournal.h"
#include "core/folderstore.h"
#include "core/recordgrids.h"
#include "core/settings.h"
#include "core/statusmoves.h"
#include "core/windowstate.h"
#include "dialogs/failurebox.h"
#include "invoice/invoiceapply.h"
#include "invoice/ui/invoiceform.h"
#include "invoice/ui/openinvoice.h"
#include "invoice/ui/showinvoices.h"
#include "invoice/ui/startingnumber.h"
#include "invoice/invoicenumbers.h"
#include "invoice/invoicerows.h"
#include "invoice/invoicerun.h"
#include "invoice/invoicewriteback.h"
#include "platform/recordfile.h"
#include "platform/savefile.h"
#include "support/scripteddialoghost.h"

#include <QDir>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <cerrno>
#include <optional>
#include <vector>

namespace bm::invoicerecords_test {
namespace {

using invoicekit::cell;
using recordskit::folderOnDisk;
using recordskit::invoiceOf;
using recordskit::keysOf;
using test::containing;
using test::ScriptedDialogHost;
using test::TextMatch;

// ---- invoice numbers -------------------------------------------------------------------------------

TEST(RecordColumnIndex, FindsRowsByTheirWholeCellInAnyLetterCaseAfterRewritesAndAppends)
{
    // Row 0 holds the headings, so the six keys added below land in rows 1 to 6, and row numbers
    // in the expectations count from there.
    Grid grid;
    grid.setCols(1);
    grid.setRows(1);
    grid.setTextMatrix(0, 0, QStringLiteral("Key"));
    grid.setColKeysFromRow0();
    for (const char* key : {"A1", "b2", "a1", "Ärger", "", "A12"})
        grid.AddItem({QString::fromUtf8(key)});
    RecordColumnIndex index(u"Key");
    // "a1" finds rows 1 and 3 because letter case is ignored, also for the umlaut of row 4. "A"
    // finds nothing, although A1 and A12 begin with it, since the whole cell must match. An empty
    // text finds nothing even though row 5 is empty.
    const struct {
        const char* text;
        std::vector<int> rows;
    } cases[] = {
        {"a1", {1, 3}}, {"B2", {2}}, {"ÄRGER", {4}}, {"ärger", {4}}, {"A", {}}, {"", {}}, {"a12", {6}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(index.rows(grid, QString::fromUtf8(c.text)), c.rows);
    }
    // A cell rewritten after the build is found by its new text only; an appended row is found too.
    grid.setTextMatrix(1, 0, QStringLiteral("Zürich"));
    // The index is told about the rewritten row 1. Row 7, appended next, gets no such call and
    // must still be found by the search after it.
    index.rowchanged(grid, 1);
    grid.AddItem({QStringLiteral("ZÜRICH")});
    EXPECT_EQ(index.rows(grid, QStringLiteral("zürich")), (std::vector<int>{1, 7}));
    // Row 1 held A1 until it was rewritten, so the first match is now row 3. A key that is nowhere
    // gives -1, which can't be mistaken for a row.
    EXPECT_EQ(index.firstrow(grid, QStringLiteral("A1")), 3);
    EXPECT_EQ(index.firstrow(grid, QStringLiteral("nowhere")), -1);
}

TEST(InvoiceNumbers, NumbersRunToTheBoundAndGoOnAtOneThousand)
{
    // 99999 still counts up to 100000, the last number. From 100000 on, the next is 1000, and this
    // holds for larger values too: adding one to 2147483647 would overflow the 32-bit number.
    const struct {
        std::int32_t last;
        std::int32_t next;
    } cases[] = {{1000, 1001}, {99999, 100000}, {100000, 1000}, {250000, 1000}, {2147483647, 1000}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.last);
        EXPECT_EQ(nextinvoicenumber(c.last), c.next);
    }
}

TEST(InvoiceNumbers, AStartingNumberIsOneWholeNumberOfAtLeastOne)
{
    // A fraction is rounded, and a half goes to the even neighbour: 12.5 gives 12 and 13.5 gives
    // 14. 0.7 is refused although it would round to 1, so the lower bound applies to what was
    // typed. 3000000000 doesn't fit 32 bits, and text after the digits or a comma between them
    // makes the whole entry no number.
    const struct {
        const char* typed;
        std::optional<std::int32_t> number;
    } cases[] = {
        {"1500", 1500}, {" 42 ", 42}, {"1.4", 1}, {"12.5", 12}, {"13.5", 14}, {"", std::nullopt},
        {"0", std::nullopt}, {"0.7", std::nullopt}, {"abc", std::nullopt}, {"12abc", std::nullopt},
        {"-5", std::nullopt}, {"3000000000", std::nullopt}, {"1,500", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        EXPECT_EQ(startinginvoicenumber(QString::fromUtf8(c.typed)), c.number);
    }
}

TEST(InvoiceNumbers, TheLetterStandsAfterTheNumberAndTellsThisCopysNumbers)
{
    EXPECT_EQ(invoicenumbertext(1001, QStringLiteral("B")), QStringLiteral("1001B"));
    EXPECT_EQ(invoicenumbertext(1001, QString()), QStringLiteral("1001"));
    // The letter must agree in both directions: with the letter B a plain 1001 doesn't count, and
    // without a letter 1001B doesn't. Letter case makes no difference, but the letter has to
    // follow the digits, so B1001 is no number of this copy.
    const struct {
        const char* cell;
        const char* letter;
        std::optional<std::int64_t> number;
    } cases[] = {
        {"1001B", "B", 1001}, {"1001b", "B", 1001}, {"1001", "B", std::nullopt}, {"1001", "", 1001},
        {"1001B", "", std::nullopt}, {"B1001", "B", std::nullopt}, {"N/A", "", std::nullopt}, {"", "", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.cell);
        EXPECT_EQ(invoicenumberofcell(QString::fromUtf8(c.cell), QString::fromUtf8(c.letter)), c.number);
    }
}

// Gives each counter test an empty shown folder, so that the numbers in use are just those the
// test puts into records. The two helpers go to the counter file directly and let a test check or
// prepare its bytes without the code under test.
class Counter : public ::testing::Test
{
protected:
    void SetUp() override
    {
        recordskit::freshRecords();
        recordskit::showFolder(QStringLiteral("Congratulations Sent"), {});
    }
    static QByteArray counterBytes()
    {
        // A file that can't be opened reads as an empty array, the same as an empty file, so a
        // test that needs to know whether the counter exists asks QFile::exists.
        QFile file(invoicecounterpath());
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
    static void writeCounter(const QByteArray& bytes)
    {
        QFile file(invoicecounterpath());
        // A failed assertion here leaves this helper but not the test that called it; the test
        // then goes on with the counter as it was.
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(bytes);
    }
};

TEST_F(Counter, AMissingCounterAsksForTheFirstNumberAndKeepsItAsFourBytes)
{
    // The prefix is put behind the number in what is returned; the counter file holds the bare
    // number.
    settings().invoiceprefix = QStringLiteral("B");
    ScriptedDialogHost host;
    QString preset;
    // Cancel gives no number and keeps no counter.
    recordskit::expectInput(host, std::nullopt, &preset);
    // An empty text is the answer for "no number given", here because the question was cancelled.
    EXPECT_EQ(takeInvoiceNumber(), QString());
    EXPECT_EQ(preset, QStringLiteral("1000"));
    EXPECT_FALSE(QFile::exists(invoicecounterpath()));
    // Nothing but a number of at least 1 gets past the question.
    recordskit::expectInput(host, QStringLiteral("0"));
    // Two answers are scripted because the first, 0, is refused and the question comes again.
    recordskit::expectInput(host, QStringLiteral("1500"));
    EXPECT_EQ(takeInvoiceNumber(), QStringLiteral("1500B"));
    // 1500 is 0x05DC, stored in four bytes with the lowest first: dc 05 00 00.
    EXPECT_EQ(counterBytes(), QByteArray::fromHex("dc050000"));
    // No further input is scripted, so this call has to take 1501 from the counter without asking.
    EXPECT_EQ(takeInvoiceNumber(), QStringLiteral("1501B"));
    writeCounter(invoicecounterbytes(100000));
    // No record holds a number here, so after 100000 the first candidate, 1000, is free and is
    // given.
    EXPECT_EQ(takeInvoiceNumber(), QStringLiteral("1000B"));
    EXPECT_EQ(counterBytes(), invoicecounterbytes(1000));
}

TEST_F(Counter, ANewCounterStartsAboveEveryNumberInUse)
{
    // This copy's numbers in the shown folder (not saved yet) and in another folder's file; another
    // copy's lettered number is not this copy's.
    recordskit::showFolder(QStringLiteral("Congratulations Sent"),
                           {{{"Key", "1"}, {"Invoice #", "1200"}}, {{"Key", "2"}, {"Invoice #", "9000B"}}});
    // This goes into the second grid and from there to the file of another folder. The blank
    // number of key 4 must count as no number.
    panelkit::fillRecordFolder(togrid(), {{{"Key", "3"}, {"Invoice #", "1350"}}, {{"Key", "4"}, {"Invoice #", " "}}});
    ASSERT_TRUE(savetogrid(QStringLiteral("ST-Completed")));
    ScriptedDialogHost host;
    QString preset;
    // 1300 is above the 1200 of the shown folder but below the 1350 in the other folder's file. It
    // is refused only if the search reads both.
    recordskit::expectInput(host, QStringLiteral("1300"), &preset);
    host.expectMessage("Invoice Number Setup", "Invoice numbers up to 1350 are in use already. Enter a number above 1350.",
                       MsgResult::Ok);
    recordskit::expectInput(host, QStringLiteral("1351"));
    EXPECT_EQ(takeInvoiceNumber(), QStringLiteral("1351"));
    // The suggested number is the highest in use plus one: 1350 + 1. If 9000B had been counted, it
    // would be 9001.
    EXPECT_EQ(preset, QStringLiteral("1351"));
}

TEST_F(Counter, ANumberSavedInTheChangeJournalIsInUseWhileItsFolderCannotBeCheckpointed)
{
    storekit::JournalEverySave journal;
    // Enough records that one more stays in the journal; the last of them invoiced with 1350.
    panelkit::fillRecordFolder(togrid(), {});
    // Appends one record whose key is its invoice number. The old row count is the index of the
    // new last row, because the count includes the heading row.
    const auto addInvoiced = [](int number) {
        const int row = togrid().Rows();
        togrid().setRows(row + 1);
        togrid().setText(row, QStringLiteral("Key"), QString::number(number));
        togrid().setText(row, QStringLiteral("Invoice #"), QString::number(number));
    };
    for (int number = 1200; number < 1240; ++number)
        addInvoiced(number);
    // The first save puts 1200 to 1239 on the disk, so that the second one adds a single record to
    // a folder that already has a file.
    ASSERT_TRUE(savetogrid(QStringLiteral("ST-Completed")));
    addInvoiced(1350);
    ASSERT_TRUE(savetogrid(QStringLiteral("ST-Completed")));
    ASSERT_TRUE(folderFileHasJournal(togrid().tableFile())) << "the record waits in the change journal";

    // While this object lives, the journal can't be folded into the folder's file, so 1350 has to
    // be read from the journal. A search of the file alone would end at 1239 and suggest 1240.
    storekit::CheckpointsCannotWrite fullDisk;
    ScriptedDialogHost host;
    QString preset;
    recordskit::expectInput(host, QStringLiteral("1350"), &preset);
    host.expectMessage("Invoice Number Setup", "Invoice numbers up to 1350 are in use already. Enter a number above 1350.",
                       MsgResult::Ok);
    recordskit::expectInput(host, QStringLiteral("1351"));
    EXPECT_EQ(takeInvoiceNumber(), QStringLiteral("1351"));
    EXPECT_EQ(preset, QStringLiteral("1351"));
}

TEST_F(Counter, AfterTheLastNumberTheCounterPassesOverEveryNumberInUseInAnyFolder)
{
    // This copy's numbers from 1000 on: in the shown folder (not saved yet) and in another folder's
    // file; another copy's lettered number is not this copy's.
    recordskit::showFolder(QStringLiteral("Congratulations Sent"),
                           {{{"Key", "1"}, {"Invoice #", "1000"}}, {{"Key", "2"}, {"Invoice #", "1003B"}},
                            {{"Key", "3"}, {"Invoice #", "1002"}}});
    // Between them the two folders use 1000, 1001, 1002 and 1004, so a search through just one of
    // them would hand out a number twice.
    panelkit::fillRecordFolder(togrid(), {{{"Key", "4"}, {"Invoice #", "1001"}}, {{"Key", "5"}, {"Invoice #", "1004"}}});
    ASSERT_TRUE(savetogrid(QStringLiteral("ST-Completed")));
    // One below the last number, so that the first call gives 100000 and the second has to start
    // over at 1000.
    writeCounter(invoicecounterbytes(99999));
    EXPECT_EQ(takeInvoiceNumber(), QStringLiteral("100000"));
    // 1000 and 1002 are taken in the shown folder and 1001 in the other folder's file. 1003B has a
    // foreign letter, so 1003 is the first free number.
    EXPECT_EQ(takeInvoiceNumber(), QStringLiteral("1003"));
    // The counter keeps the number that was given, not the 1000 at which the search started, so
    // the next call goes on from 1003.
    EXPECT_EQ(counterBytes(), invoicecounterbytes(1003));
    EXPECT_EQ(takeInvoiceNumber(), QStringLiteral("1005")) << "1004 is in use too";
    EXPECT_EQ(takeInvoiceNumber(), QStringLiteral("1006"));

    // Every number the counter gives in use: none is given, and the counter stays.
    Grid& all = togrid();
    // One row leaves just the headings: the earlier records of this folder go before the full
    // range is filled in.
    all.setRows(1);
    // Both ends are included, 99001 records in all. With one number left out, the counter would
    // find it and give it.
    for (int number = 1000; number <= 100000; ++number) {
        const int row = all.Rows();
        all.setRows(row + 1);
        all.setText(row, QStringLiteral("Key"), QString::number(number + 10));
        all.setText(row, QStringLiteral("Invoice #"), QString::number(number));
    }
    ASSERT_TRUE(savetogrid(QStringLiteral("ST-Completed")));
    ScriptedDialogHost host;
    host.expectMessage("Error Reading Invoice Number", test::containing("Every invoice number from 1000 to 100000 is in use"),
                       MsgResult::Ok);
    // The search has to end after one round through the range; without such an end it would go on
    // for ever when nothing is free.
    EXPECT_EQ(takeInvoiceNumber(), QString());
    EXPECT_EQ(counterBytes(), invoicecounterbytes(1006));
    // The numbers of another letter are not this copy's: with the letter C none is in use.
    settings().invoiceprefix = QStringLiteral("C");
    // The counter still stands at 1006 because the failed call didn't write it, so the next number
    // is 1007.
    EXPECT_EQ(takeInvoiceNumber(), QStringLiteral("1007C"));
}

TEST_F(Counter, ADamagedCounterIsKeptAsideAndTheSellerToldBeforeHeIsAsked)
{
    recordskit::showFolder(QStringLiteral("Congratulations Sent"), {{{"Key", "1"}, {"Invoice #", "2040"}}});
    // Three kinds of damage: too few bytes, one byte too many, and the right length with a
    // negative number. Each must lead to the same question, not to a number read from what is
    // there.
    for (const QByteArray& damaged : {QByteArray("\x01\x02\x03", 3), invoicecounterbytes(0) + "x", invoicecounterbytes(-7)}) {
        SCOPED_TRACE(damaged.toHex().toStdString());
        writeCounter(damaged);
        ScriptedDialogHost host;
        // The message is scripted ahead of the input, in the order of the test's name: first the
        // seller hears of the damaged file, then he is asked.
        host.expectMessage("Error Reading Invoice Number", containing(QStringLiteral("Invoice.dat.damaged-")), MsgResult::Ok);
        QString preset;
        recordskit::expectInput(host, QStringLiteral("2041"), &preset);
        EXPECT_EQ(takeInvoiceNumber(), QStringLiteral("2041"));
        // 2040 stands in a record of the shown folder, so the suggestion is 2041 although the
        // counter itself can't be read. The 2041 given in an earlier round was put into no record
        // and isn't in use.
        EXPECT_EQ(preset, QStringLiteral("2041"));
        EXPECT_EQ(counterBytes(), invoicecounterbytes(2041));
        // What it held is still there for the seller.
        const QStringList aside = QDir(g().apppath + QStringLiteral("/Data")).entryList({QStringLiteral("Invoice.dat.damaged-*")});
        ASSERT_FALSE(aside.isEmpty());
        // Removed so that the next round finds the file set aside for its own damage and not this
        // one.
        QFile::remove(g().apppath + QStringLiteral("/Data/") + aside.front());
    }
}

TEST_F(Counter, ACounterThatCannotBeWrittenGivesNoNumberAfterOneTry)
{
    writeCounter(invoicecounterbytes(1200));
    // The hook is asked at each step of a save: a nonzero error code makes that step fail, and 0
    // lets it go ahead. It stays in force until an empty one is set, so it has to be cleared
    // before the counter is used again.
    setSaveStepFailureForTests([](SaveStep step) { return step == SaveStep::Write ? ENOSPC : 0; });
    ScriptedDialogHost host;
    // One message is scripted, so a second try that failed and told the seller again would fail
    // the test.
    host.expectMessage("Error Saving Invoice Number", containing(QStringLiteral("No invoice number was given.")), MsgResult::Ok);
    EXPECT_EQ(takeInvoiceNumber(), QString());
    setSaveStepFailureForTests({});
    EXPECT_EQ(counterBytes(), invoicecounterbytes(1200));
    // The failed call used up no number: the file still says 1200, and 1201 is given now.
    EXPECT_EQ(takeInvoiceNumber(), QStringLiteral("1201"));
}

TEST_F(Counter, TheCounterOpensNoBoxItHandsTheDamagedFileToTheAskerAndAnswersItsFailures)
{
    recordskit::showFolder(QStringLiteral("Congratulations Sent"), {{{"Key", "1"}, {"Invoice #", "2040"}}});
    writeCounter(QByteArray("\x01\x02\x03", 3));
    ScriptedDialogHost host;   // nothing expected: any box or question fails the test
    std::optional<Failure> toldFirst;
    // Stands in for the dialog: it records the failure it is to show first and answers with the
    // highest number in use plus one, here 2040 + 1.
    const StartingNumberAsker ask = [&toldFirst](std::int64_t highest, const std::optional<Failure>& before) {
        toldFirst = before;
        return std::optional<std::int32_t>(std::int32_t(highest + 1));
    };
    IssuedInvoiceNumber issued = getnextinvoicenumber(ask);
    EXPECT_EQ(issued.number, QStringLiteral("2041"));
    // The damaged file was handed to the asker to tell, so it isn't returned as well; otherwise a
    // caller that shows both would tell it twice.
    EXPECT_FALSE(issued.told);
    ASSERT_TRUE(toldFirst);
    EXPECT_EQ(toldFirst->title, QStringLiteral("Error Reading Invoice Number"));
    EXPECT_TRUE(toldFirst->text.contains(QStringLiteral("Invoice.dat.damaged-")));

    setSaveStepFailureForTests([](SaveStep step) { return step == SaveStep::Write ? ENOSPC : 0; });
    // The counter now holds 2041, so this call needs no starting number and gets as far as writing
    // the next one, which the hook makes fail.
    issued = getnextinvoicenumber(ask);
    setSaveStepFailureForTests({});
    EXPECT_TRUE(issued.number.isEmpty());
    // An assertion that ends the test, because the next line reads through the optional.
    ASSERT_TRUE(issued.told);
    EXPECT_EQ(issued.told->title, QStringLiteral("Error Saving Invoice Number"));
    EXPECT_EQ(counterBytes(), invoicecounterbytes(2041));
    // The check that the counter itself opened no box: whatever there is to tell came back through
    // the asker or the returned value.
    EXPECT_EQ(host.pending(), 0);
}

TEST_F(Counter, TheShownInvoiceWindowsItemsTakeTheNewNumber)
{
    writeCounter(invoicecounterbytes(1200));
    invoiceform& form = getinvoiceform();
    form.initialize();
    // Fills rows 1 to 3 with items; emptying the key of row 2 then leaves items in rows 1 and 3
    // with a row between them that must be passed over.
    invoicekit::putDemoBuyer(form.items());
    form.items().setText(2, QStringLiteral("Key"), QString());   // a row that is no item
    form.items().setText(2, QStringLiteral("Invoice #"), QStringLiteral("77"));
    EXPECT_EQ(takeInvoiceNumber(), QStringLiteral("1201")) << "a hidden window is not touched";
    // The number 1201 was given and the counter moved on, but the rows of the hidden window keep
    // what they had.
    EXPECT_EQ(invoicekit::column(form.items(), {1, 2, 3}, "Invoice #"), QStringList({"", "77", ""}));
    form.show();
    EXPECT_EQ(takeInvoiceNumber(), QStringLiteral("1202"));
    // Row 2 has no key and keeps its 77. The new number goes into the two rows that are items, on
    // both sides of it.
    EXPECT_EQ(invoicekit::column(form.items(), {1, 2, 3}, "Invoice #"), QStringList({"1202", "77", "1202"}));
}

// ---- records into the window -----------------------------------------------------------------------

class Transfer : public ::testing::Test
{
protected:
    void SetUp() override { recordskit::freshRecords(); }
};

TEST_F(Transfer, EveryRecordFillsTheNextFreeRowAndTheGridGrowsPastSix)
{
    recordskit::showFolder(QStringLiteral("Current & Recent"), {});
    for (int i = 1; i <= 8; ++i) {
        // The row has to exist before its cells are set, so the count is raised first: i + 1 rows,
        // with the heading row counted.
        fromgrid().setRows(i + 1);
        fromgrid().setText(i, QStringLiteral("Key"), QString::number(100 + i));
        fromgrid().setText(i, QStringLiteral("Qty"), QStringLiteral("1"));
    }
    const std::unique_ptr<Grid> items = invoiceOf({1, 2, 3, 4, 5, 6, 7, 8});
    EXPECT_EQ(itemrows(*items), (std::vector<int>{1, 2, 3, 4, 5, 6, 7, 8}));
    // Eight items and the heading row.
    EXPECT_EQ(items->Rows(), 9);
    EXPECT_EQ(cell(*items, 7, "Key"), QStringLiteral("107"));
    // Each item row remembers the folder it came from, as the folder's key with "ST-" in front of
    // the name.
    EXPECT_EQ(cell(*items, 8, "FromGrid"), QStringLiteral("ST-Current & Recent"));
}

TEST_F(Transfer, AnInvoiceIsCompletedWithTheFoldersOtherRecordsOfItsNumber)
{
    // Keys 1, 2 and 3 belong together: letter case and the buyer make no difference. The others
    // are near misses that must stay out: key 4 has a blank after the number, 5 lacks the letter,
    // 6 is a record with no key, and 7 has no number.
    recordskit::showFolder(QStringLiteral("Current & Recent"),
                           {{{"Key", "1"}, {"UserID", "ann"}, {"Item #", " 11 "}, {"Invoice #", "1001B"}},
                            {{"Key", "2"}, {"UserID", "ann"}, {"Item #", "12"}, {"Invoice #", "1001b"}},
                            {{"Key", "3"}, {"UserID", "bob"}, {"Item #", "13"}, {"Invoice #", "1001B"}},
                            {{"Key", "4"}, {"UserID", "ann"}, {"Item #", "14"}, {"Invoice #", "1001B "}},
                            {{"Key", "5"}, {"UserID", "ann"}, {"Item #", "15"}, {"Invoice #", "1001"}},
                            {{"Key", ""}, {"UserID", "ann"}, {"Item #", "16"}, {"Invoice #", "1001B"}},
                            {{"Key", "7"}, {"UserID", "ann"}, {"Item #", "17"}, {"Invoice #", ""}}});
    // The selected second record first; the search finds it again and does not add it twice.
    std::unique_ptr<Grid> items = invoiceOf({2});
    searchmatchinginvoices(*items, fromgrid(), g().currentfolderkey);
    // The selected record keeps the first row, and the ones found follow in the order of the
    // folder.
    EXPECT_EQ(invoicekit::column(*items, itemrows(*items), "Key"), QStringList({"2", "1", "3"}));
    EXPECT_EQ(cell(*items, 2, "Item #"), QStringLiteral("11")) << "the item number without its blanks";

    // During a run the folder's index answers the same.
    {
        // The run has to be alive while the search goes on; the block ends it before the searches
        // without an index go on below.
        InvoiceRun run;
        items = invoiceOf({2});
        searchmatchinginvoices(*items, fromgrid(), g().currentfolderkey);
        EXPECT_EQ(invoicekit::column(*items, itemrows(*items), "Key"), QStringList({"2", "1", "3"}));
    }

    // An invoice without a number gathers nothing.
    items = invoiceOf({7});
    searchmatchinginvoices(*items, fromgrid(), g().currentfolderkey);
    // The record itself and nothing else: if an empty number were searched for like any other, it
    // would match all records without one.
    EXPECT_EQ(itemsininvoice(*items), 1);

    // From togrid the item number keeps its blanks, and the row names the folder shown.
    panelkit::fillRecordFolder(togrid(), {{{"Key", "9"}, {"Item #", " 19 "}}});
    invoiceform& form = getinvoiceform();
    form.initialize();
    // This puts the second grid's row 1 into the invoice window's own grid, so the window has to
    // be initialized first to have empty rows.
    transfertogridtoinvoicegrid(1);
    EXPECT_EQ(cell(form.items(), 1, "Item #"), QStringLiteral(" 19 "));
    EXPECT_EQ(cell(form.items(), 1, "FromGrid"), QStringLiteral("ST-Current & Recent"));
}

// ---- the panel into the rows -------------------------------------------------------------------------

TEST(ApplyInfo, TheCheckBoxesAddAndRemoveTheirLettersOnly)
{
    using S = Qt::CheckState;
    const struct {
        const char* name;
        const char* flags;
        S verified, selfinsured, flagged;
        const char* after;
    } cases[] = {
        {"all ticked", "U", Qt::Checked, Qt::Checked, Qt::Checked, "UVS<"},
        {"all clear", "U", Qt::Unchecked, Qt::Unchecked, Qt::Unchecked, "UI"},
        {"twice, cleared", "VV", Qt::Unchecked, Qt::PartiallyChecked, Qt::Unchecked, ""},
        {"ticked twice", "UVS<", Qt::Checked, Qt::Checked, Qt::Checked, "UVS<"},
        {"self-insured turned", "IU", Qt::PartiallyChecked, Qt::Checked, Qt::Unchecked, "US"},
        {"greyed", "V<S", Qt::PartiallyChecked, Qt::PartiallyChecked, Qt::PartiallyChecked, "VS"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(invoiceflags(QString::fromUtf8(c.flags), c.verified, c.selfinsured, c.flagged), QString::fromUtf8(c.after));
    }
}

// Builds rows and panel by hand, so that applying the panel can be tested without the window. fill
// can be called again within a test to get back to the starting state.
class ApplyInfoRows : public ::testing::Test
{
protected:
    void SetUp() override
    {
        recordskit::freshRecords();
        recordskit::showFolder(QStringLiteral("Congratulations Sent"), {});
        fill();
    }
    // The demo buyer's three items, one of another invoice, and the panel of the window.
    void fill()
    {
        // A new grid each time, because applying the panel changes the rows in place and a second
        // case would otherwise start from the first one's results.
        items = std::make_unique<Grid>();
        initializeinvoicegrid(*items);
        invoicekit::putDemoBuyer(*items);
        items->setText(2, QStringLiteral("Invoice #"), QStringLiteral("999"));
        // One row alone has its AR set, so a test can tell rows that were written from rows that
        // were left as they were.
        items->setText(1, QStringLiteral("AR"), QStringLiteral("1"));
        panel = InvoicePanel();
        // The status the window opened with. A status that differs from it and is in the list
        // counts as new and gets a history line.
        panel.oldstatus = QStringLiteral("Congratulations Sent");
        panel.statuslist = recordskit::statusList();
        panel.notes = QStringLiteral("leave at the back door");
        panel.email = QStringLiteral("tink@example.net");
        panel.address = QStringLiteral("Tina Bell\r\n12 Elm St");
        panel.verified = Qt::Checked;
    }
    QStringList column(const char* key) const { return invoicekit::column(*items, {1, 2, 3}, key); }

    std::unique_ptr<Grid> items;
    InvoicePanel panel;
};

TEST_F(ApplyInfoRows, ANewStatusOfTheListBringsItsDateAndHistoryLine)
{
    panel.status = QStringLiteral("Payment Received");
    panel.statusvalid = true;
    applyinfotoinvoicegrid(*items, panel, QStringLiteral("Mar-05-2024"));
    // The list holds the same text three times, one for each item row, so one row that was missed
    // is enough to fail the check.
    EXPECT_EQ(column("Status"), QStringList(3, panel.status));
    EXPECT_EQ(column("Status Date"), QStringList(3, QStringLiteral("Mar-05-2024")));
    EXPECT_EQ(column("Status History"), QStringList(3, QStringLiteral("Payment Received Mar-05-2024\r\n")));
    EXPECT_EQ(column("Invoice #"), QStringList(3, QString())) << "every item takes the invoice's number, none yet";
    EXPECT_EQ(column("Item Notes"), QStringList(3, panel.notes));
    // The panel has an address that isn't blank, so the mark that row 1 had from the start is now
    // on all three.
    EXPECT_EQ(column("AR"), QStringList(3, QStringLiteral("1")));
    EXPECT_EQ(column("Flags"), QStringList(3, QStringLiteral("VI")));
    // Applied again, nothing more changes.
    applyinfotoinvoicegrid(*items, panel, QStringLiteral("Mar-05-2024"));
    // The rows already hold this status with this date, so the second call leaves the one line
    // that is there and doesn't append it again.
    EXPECT_EQ(column("Status History"), QStringList(3, QStringLiteral("Payment Received Mar-05-2024\r\n")));
}

TEST_F(ApplyInfoRows, TheOpeningStatusAndTextsOfNoStatusKeepTheHistory)
{
    // The opening status keeps the date the demo rows came with. A typed text that is no folder's
    // status gets today's date but no history line, and an emptied status takes the date away with
    // it.
    const struct {
        const char* name;
        const char* status;
        bool valid;
        const char* statusAfter;
        const char* dateAfter;
    } cases[] = {
        {"the status it opened with", "Congratulations Sent", true, "Congratulations Sent", "Mar-02-2024"},
        {"a typed status of no folder", "Shipped Friday", false, "Shipped Friday", "Mar-05-2024"},
        {"an emptied status", "", false, "", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        fill();
        panel.status = QString::fromUtf8(c.status);
        panel.statusvalid = c.valid;
        applyinfotoinvoicegrid(*items, panel, QStringLiteral("Mar-05-2024"));
        EXPECT_EQ(column("Status"), QStringList(3, QString::fromUtf8(c.statusAfter)));
        EXPECT_EQ(column("Status Date"), QStringList(3, QString::fromUtf8(c.dateAfter)));
        EXPECT_EQ(column("Status History"), QStringList(3, QString()));
    }
}

TEST_F(ApplyInfoRows, LaterUpdatesOfOneInvoiceNeverRepeatItsStatusLine)
{
    // The window keeps the status it opened with; every later update of the same invoice (again, a
    // status withdrawn back to what the rows hold, a date picked) must still leave one line a status.
    const struct {
        const char* status;
        const char* date;
    } updates[] = {
        {"Payment Received", "Mar-05-2024"},
        {"Payment Received", "Mar-05-2024"},   // updated again
        {"Item Shipped", "Mar-05-2024"},
        {"Payment Received", "Mar-05-2024"},   // shipped withdrawn: no shipper given
        {"Payment Received", "Mar-06-2024"},   // another date picked
    };
    // oldstatus stays at the opening status, so on its own it would make each of these updates
    // look like a new one. The history has to be compared too: when Payment Received is taken up
    // again, its earlier line goes and a new one is written after Item Shipped. The five updates
    // therefore end in two lines, the last with the date Mar-06-2024.
    for (const auto& u : updates) {
        panel.status = QString::fromUtf8(u.status);
        panel.statusvalid = true;
        applyinfotoinvoicegrid(*items, panel, QString::fromUtf8(u.date));
    }
    EXPECT_EQ(column("Status History"),
              QStringList(3, QStringLiteral("Item Shipped Mar-05-2024\r\nPayment Received Mar-06-2024\r\n")));
    EXPECT_EQ(column("Status Date"), QStringList(3, QStringLiteral("Mar-06-2024")));
}

TEST_F(ApplyInfoRows, AnAddressNotKnownLeavesTheAddressFlagAsItIs)
{
    panel.address.clear();
    // An unknown address differs from a blank one: here nothing is known about it, so the rows'
    // marks may not be touched.
    panel.addressknown = false;
    panel.verified = Qt::PartiallyChecked;
    applyinfotoinvoicegrid(*items, panel, QStringLiteral("Mar-05-2024"));
    // Row 1 keeps its mark and the other two stay without one, just as fill left them.
    EXPECT_EQ(column("AR"), QStringList({"1", "", ""}));
    // The verified box is grey here, so V isn't added; it stays because the rows already had it.
    EXPECT_EQ(column("Flags"), QStringList(3, QStringLiteral("VI")));
    // Now the address is known and consists of blanks. That counts as no address, so the mark of
    // row 1 is cleared too.
    panel.addressknown = true;
    panel.address = QStringLiteral("   ");
    applyinfotoinvoicegrid(*items, panel, QStringLiteral("Mar-05-2024"));
    EXPECT_EQ(column("AR"), QStringList(3, QString()));
}

// ---- the rows back into the folders ----------------------------------------------------------------

class WriteBack : public ::testing::Test
{
protected:
    void SetUp() override
    {
        recordskit::freshRecords();
        recordskit::showFolder(QStringLiteral("Congratulations Sent"),
                               {{{"Key", "11"}, {"UserID", "ann"}, {"Item #", "501"}, {"Qty", "1"}, {"Current Bid", "10.00"},
                                 {"Status", "Congratulations Sent"}, {"ES", "3"}},
                                {{"Key", "12"}, {"UserID", "ann"}, {"Item #", "502"}, {"Qty", "1"}, {"Current Bid", "0"},
                                 {"Shipping", "5"}, {"Status", "Congratulations Sent"}, {"ES", "1"}},
                                {{"Key", "13"}, {"UserID", "bob"}, {"Item #", "503"}, {"Qty", "1"}, {"Current Bid", "7.00"},
                                 {"Status", "Congratulations Sent"}, {"ES", "3"}}});
        // The folder is saved before the test starts, so what is later read from the disk shows
        // what the write-back changed.
        ASSERT_TRUE(savefolder(g().currentfolderkey));
    }
    // Ann's invoice of the shown folder, given the status `status` in the window.
    static bool writeAnn(const QString& oldstatus, const QString& status)
    {
        // The rows are looked up by key at each call, because an earlier step may have moved them.
        std::unique_ptr<Grid> items = invoiceOf({annRow("11"), annRow("12")});
        InvoicePanel panel;
        panel.oldstatus = oldstatus;
        panel.status = status;
        panel.statuslist = recordskit::statusList();
        panel.statusvalid = panel.statuslist.contains(status);
        panel.selfinsured = Qt::PartiallyChecked;
        applyinfotoinvoicegrid(*items, panel, QStringLiteral("Mar-05-2024"));
        // As the window's write-back shows what it answers.
        std::optional<Failure> told;
        // The write-back opens no box for what it has to tell; it hands it over in told, and the
        // helper shows it so that a scripted host can expect it.
        const bool stored = writeinvoiceback(*items, panel, told);
        if (told)
            showFailure(*told);
        return stored;
    }
    // The search starts at row 1 to leave out the heading row.
    static int annRow(const char* key) { return fromgrid().FindRow(QString::fromUtf8(key), 1, fromgrid().colIndexOf(u"Key")); }
    // The window's panel of a sale in "Congratulations Sent" given "Item Shipped".
    static InvoicePanel shippedPanel()
    {
        InvoicePanel panel;
        panel.oldstatus = QStringLiteral("Congratulations Sent");
        panel.status = QStringLiteral("Item Shipped");
        panel.statuslist = recordskit::statusList();
        panel.statusvalid = true;
        return panel;
    }
};

TEST_F(WriteBack, WithKeepInSameFolderTheRecordsStayAndOnlyTheShownFolderIsWritten)
{
    // With this setting the status changes but the record's folder doesn't, so commit has no moves
    // to carry out.
    settings().keepsamefolder = true;
    {
        InvoiceRun run;
        ASSERT_TRUE(writeAnn(QStringLiteral("Congratulations Sent"), QStringLiteral("Payment Received")));
        EXPECT_EQ(cell(fromgrid(), annRow("11"), "Status"), QStringLiteral("Payment Received")) << "stored at once";
        run.commit();
    }
    const std::unique_ptr<Grid> shown = folderOnDisk(QStringLiteral("Congratulations Sent"));
    EXPECT_EQ(keysOf(shown.get()), QStringList({"11", "12", "13"}));
    EXPECT_EQ(cell(*shown, 1, "Status"), QStringLiteral("Payment Received"));
    // A null result means there is no folder file: the target wasn't even created empty.
    EXPECT_EQ(folderOnDisk(QStringLiteral("Payment Received")), nullptr);
}

TEST_F(WriteBack, ANewStatusMovesTheRecordsWhenTheRunEndsWithTheChargesOfAnUnsoldItemKept)
{
    {
        InvoiceRun run;
        ASSERT_TRUE(writeAnn(QStringLiteral("Congratulations Sent"), QStringLiteral("Payment Received")));
        // Until the run ends, nothing has left the shown folder.
        EXPECT_EQ(keysOf(folderOnDisk(QStringLiteral("Congratulations Sent")).get()), QStringList({"11", "12", "13"}));
        // The target isn't written before commit. If the program stops in the middle of a run, the
        // records are still whole in the folder they came from.
        EXPECT_EQ(folderOnDisk(QStringLiteral("Payment Received")), nullptr);
        run.commit();
    }
    EXPECT_EQ(keysOf(folderOnDisk(QStringLiteral("Congratulations Sent")).get()), QStringList({"13"}));
    // The grid in memory has to lose the rows as well, or the next save of the shown folder would
    // put them back on the disk.
    EXPECT_EQ(keysOf(&fromgrid()), QStringList({"13"}));
    const std::unique_ptr<Grid> paid = folderOnDisk(QStringLiteral("Payment Received"));
    // Ends the test when the target is missing, since the lines below read through the pointer.
    ASSERT_NE(paid, nullptr);
    EXPECT_EQ(keysOf(paid.get()), QStringList({"11", "12"}));
    EXPECT_EQ(cell(*paid, 1, "Status"), QStringLiteral("Payment Received"));
    EXPECT_EQ(cell(*paid, 1, "Status History"), QStringLiteral("Payment Received Mar-05-2024\r\n"));
    // The unsold item keeps the shipping the invoice put on it, and its total adds it up.
    EXPECT_EQ(cell(*paid, 2, "Shipping"), QStringLiteral("5.00"));
    EXPECT_EQ(cell(*paid, 2, "Total Charges"), QStringLiteral("5.00"));
}

// A run whose records go to a status folder that has no file yet, both folders saved through the
// change journal: its end writes the shown folder no time (its file is still the one the run began
// with), and every record is found where its status says.
TEST_F(WriteBack, ARunsMovesThroughTheJournalIntoAFolderWithNoFileLeaveTheShownFolderUnwritten)
{
    // Stays alive for the whole test, so the saves within the run and at its end can go to the
    // journal.
    storekit::JournalEverySave journal;
    // Enough other records that the run's rows stay well within a quarter of the shown folder's file.
    QStringList others;
    for (int key = 100; key < 140; ++key) {
        others.append(QString::number(key));
        const QByteArray text = others.back().toUtf8();
        storekit::addRecord(fromgrid(), {{"Key", text.constData()}, {"UserID", "zed"}, {"Item #", text.constData()},
                                         {"Status", "Congratulations Sent"}});
    }
    ASSERT_TRUE(savefolder(g().currentfolderkey));
    // Loaded again after saving, so that the run starts from a grid that matches the file, and the
    // bytes taken next are those the run began with.
    ASSERT_TRUE(loadfolder(g().currentfolderkey));
    const QString shownPath = storedfolderfile(g().currentfolderkey);
    const QByteArray before = storekit::fileBytes(shownPath);
    ASSERT_FALSE(QFile::exists(storedfolderfile(QStringLiteral("ST-Payment Received"))));
    {
        InvoiceRun run;
        ASSERT_TRUE(writeAnn(QStringLiteral("Congratulations Sent"), QStringLiteral("Payment Received")));
        EXPECT_FALSE(run.commit());
    }
    // The file itself has to be the same byte for byte. The new statuses and the two removals
    // stand in its journal, which the next line checks for.
    EXPECT_EQ(storekit::fileBytes(shownPath), before) << "the shown folder was rewritten";
    EXPECT_TRUE(folderFileHasJournal(shownPath));
    EXPECT_EQ(keysOf(&fromgrid()), QStringList({"13"}) + others);
    // Reading the folder back takes the journal into account: file and journal together give the
    // same keys as the grid in memory.
    EXPECT_EQ(keysOf(folderOnDisk(QStringLiteral("Congratulations Sent")).get()), QStringList({"13"}) + others);
    EXPECT_EQ(keysOf(folderOnDisk(QStringLiteral("Payment Received")).get()), QStringList({"11", "12"}));
}

TEST_F(WriteBack, ARecordAlreadyInTheTargetIsReplacedAndAnotherSaleWithItsKeyKept)
{
    // Key 11 has the same item number as the invoice's record, so it is the same sale in an older
    // state. Key 12 has item 777 where the invoice has 502, so it is a different sale that happens
    // to share the key. Replacing by key alone would wipe it out.
    panelkit::fillRecordFolder(togrid(), {{{"Key", "11"}, {"Item #", "501"}, {"Status", "Payment Received"}, {"Qty", "9"}},
                                          {{"Key", "12"}, {"Item #", "777"}, {"Description", "another sale"}}});
    ASSERT_TRUE(savetogrid(QStringLiteral("ST-Payment Received")));
    {
        InvoiceRun run;
        ASSERT_TRUE(writeAnn(QStringLiteral("Congratulations Sent"), QStringLiteral("Payment Received")));
        run.commit();
    }
    const std::unique_ptr<Grid> paid = folderOnDisk(QStringLiteral("Payment Received"));
    // The headings and three records: 11 replaced in its place, the other sale, and the invoice's
    // 12 added at the end.
    ASSERT_EQ(paid->Rows(), 4);
    EXPECT_EQ(cell(*paid, 1, "Key"), QStringLiteral("11"));
    EXPECT_EQ(cell(*paid, 1, "Qty"), QStringLiteral("1")) << "replaced by the invoice's record, not doubled";
    EXPECT_EQ(cell(*paid, 2, "Description"), QStringLiteral("another sale"));
    EXPECT_NE(cell(*paid, 2, "Key"), QStringLiteral("12")) << "the other sale took a new key";
    EXPECT_EQ(cell(*paid, 3, "Key"), QStringLiteral("12"));
    EXPECT_EQ(cell(*paid, 3, "Item #"), QStringLiteral("502"));
}

TEST_F(WriteBack, ATargetFolderThatCannotBeLoadedKeepsItsRecordsInTheShownFolder)
{
    // A folder where the target's file should be: it cannot be read.
    QDir().mkpath(folderfilepath(QStringLiteral("ST-Payment Received")));
    {
        InvoiceRun run;
        ASSERT_TRUE(writeAnn(QStringLiteral("Congratulations Sent"), QStringLiteral("Payment Received")));
        ScriptedDialogHost host;
        // An empty TextMatch leaves the wording open; the title is what this test holds on to.
        host.expectMessage("Error Loading Data :(", TextMatch(), MsgResult::Ok);
        run.commit();
    }
    const std::unique_ptr<Grid> shown = folderOnDisk(QStringLiteral("Congratulations Sent"));
    EXPECT_EQ(keysOf(shown.get()), QStringList({"11", "12", "13"}));
    EXPECT_EQ(cell(*shown, 1, "Status"), QStringLiteral("Payment Received")) << "the invoice's data is kept";
}

TEST_F(WriteBack, FoldersThatCannotBeWrittenKeepEveryRecordWhereItWasAndTheSellerIsTold)
{
    {
        InvoiceRun run;
        // This write-back still succeeds and puts the new status into the shown folder's file. The
        // hook is set after it, so just the move at the end fails.
        ASSERT_TRUE(writeAnn(QStringLiteral("Congratulations Sent"), QStringLiteral("Payment Received")));
        ScriptedDialogHost host;
        // The invoice was written into the shown folder when it was left; the move's write fails.
        host.expectMessage("Error Saving Data", TextMatch(), MsgResult::Ok);
        setSaveStepFailureForTests([](SaveStep step) { return step == SaveStep::Write ? 28 : 0; });
        run.commit();
        // Cleared inside the block, before the run goes out of scope and before the checks read
        // the folders.
        setSaveStepFailureForTests({});
        EXPECT_EQ(host.pending(), 0);
    }
    // The target may not be left behind half written, since the records are still in the shown
    // folder and would then exist twice.
    EXPECT_EQ(folderOnDisk(QStringLiteral("Payment Received")), nullptr);
    const std::unique_ptr<Grid> shown = folderOnDisk(QStringLiteral("Congratulations Sent"));
    EXPECT_EQ(keysOf(shown.get()), QStringList({"11", "12", "13"}));
    EXPECT_EQ(cell(*shown, 1, "Status"), QStringLiteral("Payment Received")) << "the file as the invoice left it";
    EXPECT_EQ(keysOf(&fromgrid()), QStringList({"11", "12", "13"})) << "no record left the shown folder";
    EXPECT_EQ(cell(fromgrid(), 1, "Status"), QStringLiteral("Payment Received")) << "the invoice's data is kept to be saved";
}

TEST_F(WriteBack, AShownFolderThatCannotBeWrittenWhenTheInvoiceIsLeftIsAskedAboutOnceAndWrittenAtTheRunsEnd)
{
    {
        // The function given here is what the run calls when a save fails, to ask whether to go
        // on. The other runs in these tests are made without one, except where a note of moves
        // fails.
        InvoiceRun run(askStopAfterFailedSave);
        ScriptedDialogHost host;
        // Scripted once for two failing invoices: after the answer No the run must remember it and
        // go on without asking again.
        host.expectMessage("Invoices Not Saved", test::containing("Stop the run of invoices now?"), MsgResult::No);
        setSaveStepFailureForTests([](SaveStep step) { return step == SaveStep::Write ? 28 : 0; });
        ASSERT_TRUE(writeAnn(QStringLiteral("Congratulations Sent"), QStringLiteral("Payment Received")));
        // The next invoice that cannot be saved asks no more.
        ASSERT_TRUE(writeAnn(QStringLiteral("Payment Received"), QStringLiteral("Payment Received")));
        setSaveStepFailureForTests({});
        EXPECT_EQ(host.pending(), 0);
        EXPECT_FALSE(run.stoppedaftersavefailure());
        EXPECT_FALSE(g().dialogcancelled);
        EXPECT_EQ(windowstate().status.text(), QStringLiteral("Database Not Saved"));
        // The file still has the old status while the grid has the new one. The change is held in
        // memory until a later save succeeds.
        EXPECT_EQ(cell(*folderOnDisk(QStringLiteral("Congratulations Sent")), 1, "Status"), QStringLiteral("Congratulations Sent"));
        // The hook is cleared by now, so commit can write what the two write-backs couldn't, and
        // move the records in the same step.
        run.commit();
    }
    EXPECT_EQ(keysOf(folderOnDisk(QStringLiteral("Payment Received")).get()), QStringList({"11", "12"}));
    EXPECT_EQ(keysOf(folderOnDisk(QStringLiteral("Congratulations Sent")).get()), QStringList({"13"}));
    // The list of owed moves is removed once they are done; if it stayed, it would name moves that
    // have already been made.
    EXPECT_FALSE(QFile::exists(owedmovespath()));
}

TEST_F(WriteBack, ARecordMovedTwiceInOneRunGoesOnlyWhereItWasMovedLast)
{
    {
        InvoiceRun run;
        ASSERT_TRUE(writeAnn(QStringLiteral("Congratulations Sent"), QStringLiteral("Payment Received")));
        ASSERT_TRUE(writeAnn(QStringLiteral("Payment Received"), QStringLiteral("Item Shipped")));
        const QString shipped = QStringLiteral("ST-Item Shipped");
        // One entry for each key: the second invoice replaces the target Payment Received instead
        // of adding another move. The list names the folder the records are still in and, for each
        // key, where it is to go.
        EXPECT_EQ(readowedmoves(), (OwedMoves{g().currentfolderkey, {{"11", shipped}, {"12", shipped}}}))
            << "owed where they go last";
        run.commit();
    }
    // The target that was given up in between gets no file at all.
    EXPECT_EQ(folderOnDisk(QStringLiteral("Payment Received")), nullptr);
    EXPECT_EQ(keysOf(folderOnDisk(QStringLiteral("Item Shipped")).get()), QStringList({"11", "12"}));
    EXPECT_EQ(keysOf(folderOnDisk(QStringLiteral("Congratulations Sent")).get()), QStringList({"13"}));
}

// Each invoice's note of the moves it owes must be on the disk before the change journal's entry
// that gives its records their new status is written: a power cut in between would keep the status
// and lose the move.
TEST_F(WriteBack, EachInvoicesNoteOfOwedMovesIsOnTheDiskBeforeItsChangeJournalEntryIsWritten)
{
    setFolderJournalMinimumForTests(0);   // every save of the folder an append to the change journal
    const storekit::FileOperationLog log;
    // Cleaned so that it can be compared with the paths in the log as plain text.
    const QString owed = QDir::cleanPath(owedmovespath());
    // What was on the disk at the moment of one journal entry: how often the list had been synced
    // under its own name, and what it said. Looking after the run would be too late to show the
    // order.
    struct AtEntry {
        qsizetype notesSynced;
        std::optional<OwedMoves> list;
    };
    std::vector<AtEntry> entries;
    // Resets both hooks when the test is left, also by a failed assertion. It is declared after
    // the log and the entries and so is destroyed before them; the probe, which refers to both,
    // can't outlive them.
    const struct Restore {
        ~Restore()
        {
            setFolderJournalProbe({});
            setFolderJournalMinimumForTests(-1);
        }
    } restore;
    setFolderJournalProbe([&](JournalStep step) {
        // Just the appends are recorded; the probe is called for other steps of the journal too.
        // The list is read back from its file at this point, so a note that had not been written
        // yet would show as an older list.
        if (step == JournalStep::Append)
            entries.push_back({log.pathsOf(FileOperation::SyncFile).count(owed), readowedmoves()});
    });
    const QString paid = QStringLiteral("ST-Payment Received");
    const QString shipped = QStringLiteral("ST-Item Shipped");
    {
        InvoiceRun run;
        ASSERT_TRUE(writeAnn(QStringLiteral("Congratulations Sent"), QStringLiteral("Payment Received")));
        ASSERT_TRUE(writeAnn(QStringLiteral("Payment Received"), QStringLiteral("Item Shipped")));
        ASSERT_TRUE(writeAnn(QStringLiteral("Item Shipped"), QStringLiteral("Payment Received")));
        // Commit may write journal entries of its own. The probe is taken out first so that these
        // don't count among the three.
        setFolderJournalProbe({});
        run.commit();
    }
    ASSERT_EQ(entries.size(), 3u) << "one entry an invoice";
    // The run's first note is the list written whole (synced as a temporary file renamed into place);
    // each later one is appended to it and synced on its own.
    EXPECT_EQ(entries[0].list, (OwedMoves{g().currentfolderkey, {{"11", paid}, {"12", paid}}}));
    // The count is 1, not 2: the first note was synced under its temporary name and isn't in this
    // path's count.
    EXPECT_EQ(entries[1].notesSynced, 1);
    EXPECT_EQ(entries[1].list, (OwedMoves{g().currentfolderkey, {{"11", shipped}, {"12", shipped}}}));
    EXPECT_EQ(entries[2].notesSynced, 2);
    EXPECT_EQ(entries[2].list, (OwedMoves{g().currentfolderkey, {{"11", paid}, {"12", paid}}}));
    EXPECT_EQ(keysOf(folderOnDisk(QStringLiteral("Payment Received")).get()), QStringList({"11", "12"}));
    // Item Shipped was a target in between, but the third invoice moved the records back to
    // Payment Received before the run ended.
    EXPECT_EQ(folderOnDisk(QStringLiteral("Item Shipped")), nullptr);
    EXPECT_FALSE(QFile::exists(owedmovespath()));
}

// A note whose sync fails is taken back from the list: the folder is not saved with the statuses
// the list does not owe, the seller is asked once, and the next invoice's note says those moves again.
TEST_F(WriteBack, ANoteOfOwedMovesThatDoesNotReachTheDiskKeepsTheFolderUnsavedAndIsNotedAgainWithTheNext)
{
    const QString paid = QStringLiteral("ST-Payment Received");
    const QString shipped = QStringLiteral("ST-Item Shipped");
    {
        InvoiceRun run(askStopAfterFailedSave);
        // Goes through without trouble, so there is a list on the disk to which the failing note
        // can be compared.
        ASSERT_TRUE(writeAnn(QStringLiteral("Congratulations Sent"), QStringLiteral("Payment Received")));
        ScriptedDialogHost host;
        host.expectMessage("Invoices Not Saved", test::containing("Stop the run of invoices now?"), MsgResult::No);
        {
            const struct Restore {
                ~Restore() { setSaveStepFailureForTests({}); }
            } restore;
            // Fails the sync and lets the write through, so the note may already stand in the file
            // when the error comes and has to be taken out again.
            setSaveStepFailureForTests([](SaveStep step) { return step == SaveStep::SyncData ? EIO : 0; });
            ASSERT_TRUE(writeAnn(QStringLiteral("Payment Received"), QStringLiteral("Item Shipped")));
        }
        EXPECT_EQ(host.pending(), 0);
        EXPECT_EQ(windowstate().status.text(), QStringLiteral("Database Not Saved"));
        EXPECT_EQ(readowedmoves(), (OwedMoves{g().currentfolderkey, {{"11", paid}, {"12", paid}}})) << "the note taken back";
        // The grid says Item Shipped by now, but the file must agree with the list: both still say
        // Payment Received. Were it saved, a stop at this point would leave records with a status
        // whose move nobody owes.
        EXPECT_EQ(cell(*folderOnDisk(QStringLiteral("Congratulations Sent")), 1, "Status"), QStringLiteral("Payment Received"))
            << "not saved with a status the list does not owe";
        // The same status again moves nothing new, yet the moves the failed note held are noted now.
        ASSERT_TRUE(writeAnn(QStringLiteral("Item Shipped"), QStringLiteral("Item Shipped")));
        // The status line has changed from "Database Not Saved", so the folder was written this
        // time, after the note.
        EXPECT_EQ(windowstate().status.text(), QStringLiteral("Database Updated"));
        EXPECT_EQ(readowedmoves(), (OwedMoves{g().currentfolderkey, {{"11", shipped}, {"12", shipped}}}));
        EXPECT_EQ(cell(*folderOnDisk(QStringLiteral("Congratulations Sent")), 1, "Status"), QStringLiteral("Item Shipped"));
        run.commit();
    }
    EXPECT_EQ(keysOf(folderOnDisk(QStringLiteral("Item Shipped")).get()), QStringList({"11", "12"}));
    EXPECT_EQ(keysOf(folderOnDisk(QStringLiteral("Congratulations Sent")).get()), QStringList({"13"}));
    EXPECT_FALSE(QFile::exists(owedmovespath()));
}

TEST_F(WriteBack, ARecordMovedBackToTheShownFoldersStatusStaysThere)
{
    {
        InvoiceRun run;
        ASSERT_TRUE(writeAnn(QStringLiteral("Congratulations Sent"), QStringLiteral("Payment Received")));
        // Opened again: its status unchanged, the record still goes where the run moved it.
        ASSERT_TRUE(writeAnn(QStringLiteral("Payment Received"), QStringLiteral("Payment Received")));
        // The write-back before this one changed no status. The plan has to survive it, or the
        // record would stay in the shown folder with the status of another.
        EXPECT_EQ(run.plannedfolder(QStringLiteral("11")), QStringLiteral("ST-Payment Received"));
        ASSERT_TRUE(writeAnn(QStringLiteral("Payment Received"), QStringLiteral("Congratulations Sent")));
        // Moving back to the shown folder's own status cancels the plan. With the last move gone
        // the list is deleted, not kept empty.
        EXPECT_FALSE(QFile::exists(owedmovespath())) << "nothing is owed";
        ASSERT_TRUE(writeAnn(QStringLiteral("Congratulations Sent"), QStringLiteral("Item Shipped")));
        EXPECT_EQ(readowedmoves()->moves.size(), 2u) << "owed again";
        ASSERT_TRUE(writeAnn(QStringLiteral("Item Shipped"), QStringLiteral("Congratulations Sent")));
        // The last write-back cancelled the moves once more, so commit finds nothing to carry out.
        run.commit();
    }
    EXPECT_EQ(folderOnDisk(QStringLiteral("Payment Received")), nullptr);
    const std::unique_ptr<Grid> shown = folderOnDisk(QStringLiteral("Congratulations Sent"));
    EXPECT_EQ(keysOf(shown.get()), QStringList({"11", "12", "13"}));
    EXPECT_EQ(cell(*shown, 1, "Status"), QStringLiteral("Congratulations Sent"));
}

TEST_F(WriteBack, DuringARunARecordGoesBackIntoTheRowItsInvoiceTookItFromWhileThatRowHoldsItsKey)
{
    // The records stay in the shown folder in this test, so the rows written can be checked in the
    // grid itself.
    settings().keepsamefolder = true;
    // Unlike writeAnn, this takes items that were fetched earlier, so a test can change the folder
    // between taking a record and writing it back.
    const auto writeShipped = [](Grid& items) {
        InvoicePanel panel;
        panel.oldstatus = QStringLiteral("Congratulations Sent");
        panel.status = QStringLiteral("Item Shipped");
        panel.statuslist = recordskit::statusList();
        panel.statusvalid = true;
        applyinfotoinvoicegrid(items, panel, QStringLiteral("Mar-05-2024"));
        std::optional<Failure> told;
        EXPECT_TRUE(writeinvoiceback(items, panel, told));
        EXPECT_FALSE(told);
    };
    const auto statuses = [] { return invoicekit::column(fromgrid(), {1, 2, 3}, "Status"); };
    const QString sent = QStringLiteral("Congratulations Sent");
    const QString shipped = QStringLiteral("Item Shipped");

    // Another sale above holds bob's key: bob's invoice is written into bob's row, not over it.
    fromgrid().setText(2, QStringLiteral("Key"), QStringLiteral("13"));
    {
        InvoiceRun run;
        // Bob's record is taken from row 3 while row 2 has the same key, 13. A search by key from
        // the top would stop at row 2.
        std::unique_ptr<Grid> items = invoiceOf({3});
        writeShipped(*items);
        EXPECT_EQ(statuses(), QStringList({sent, sent, shipped}));
        EXPECT_EQ(invoicekit::column(fromgrid(), {1, 2, 3}, "UserID"), QStringList({"ann", "ann", "bob"}));
        // The other sale keeps its own item number: bob's record wasn't written over it.
        EXPECT_EQ(cell(fromgrid(), 2, "Item #"), QStringLiteral("502"));
    }

    // The row taken no longer holds the key (a row above it went): the record is found by its key.
    fromgrid().setText(2, QStringLiteral("Key"), QStringLiteral("12"));
    // Puts the first part's change back, so that the status found below can come from the second
    // write-back alone.
    fromgrid().setText(3, QStringLiteral("Status"), sent);
    {
        InvoiceRun run;
        std::unique_ptr<Grid> items = invoiceOf({3});
        // Bob's record moves up from row 3 to row 2, and row 3 no longer exists. The row
        // remembered is of no use now, and the key has to lead to the record.
        fromgrid().RemoveItem(1);
        writeShipped(*items);
        EXPECT_EQ(invoicekit::column(fromgrid(), {1, 2}, "Key"), QStringList({"12", "13"}));
        EXPECT_EQ(invoicekit::column(fromgrid(), {1, 2}, "Status"), QStringList({sent, shipped}));
    }
}

TEST_F(WriteBack, AtTheRunsEndARecordLeavesFromTheRowItsInvoiceWroteBackElseFromTheFirstRowOfItsKey)
{
    // A run of one invoice, the record of `row` shipped; `beforeEnd` runs just before the run's end.
    const auto ship = [](int row, const std::function<void()>& beforeEnd) {
        InvoiceRun run;
        std::unique_ptr<Grid> items = invoiceOf({row});
        const InvoicePanel panel = shippedPanel();
        applyinfotoinvoicegrid(*items, panel, QStringLiteral("Mar-05-2024"));
        std::optional<Failure> told;
        EXPECT_TRUE(writeinvoiceback(*items, panel, told));
        EXPECT_FALSE(told);
        // At this point the record is written back and its move planned but not carried out, so
        // what is changed here meets commit and not the write-back.
        beforeEnd();
        EXPECT_FALSE(run.commit());
    };
    const auto itemsOf = [](const Grid* grid) {
        QStringList items;
        // A folder without a file comes as a null pointer and gives an empty list, so callers can
        // pass what folderOnDisk returns unchecked.
        for (int r = 1; grid && r < grid->Rows(); ++r)
            items.append(cell(*grid, r, "Item #"));
        return items;
    };

    // Another sale above holds bob's key: bob's sale, the one his invoice changed, is the one that moves.
    fromgrid().setText(2, QStringLiteral("Key"), QStringLiteral("13"));
    // Rows 2 and 3 both have key 13. Commit has to take out row 3, which the invoice wrote; taking
    // the first match would move item 502 with a status that isn't its own.
    ship(3, [] {});
    EXPECT_EQ(itemsOf(folderOnDisk(QStringLiteral("Item Shipped")).get()), QStringList({"503"}));
    const std::unique_ptr<Grid> shown = folderOnDisk(QStringLiteral("Congratulations Sent"));
    EXPECT_EQ(itemsOf(shown.get()), QStringList({"501", "502"}));
    // The sale left behind keeps its status too, so neither the write-back nor the move touched
    // it.
    EXPECT_EQ(cell(*shown, 2, "Status"), QStringLiteral("Congratulations Sent"));

    // The row its invoice took no longer holds the key when the run ends (a row above it went): the
    // record is found by its key.
    fromgrid().setText(2, QStringLiteral("Key"), QStringLiteral("12"));
    // The shown folder now has items 501 and 502. Row 1 is removed just before commit, so 502
    // stands in row 1 and not where it was written back.
    ship(2, [] { fromgrid().RemoveItem(1); });
    // Item 502 is added behind 503, which the first run moved there.
    EXPECT_EQ(itemsOf(folderOnDisk(QStringLiteral("Item Shipped")).get()), QStringList({"503", "502"}));
    // Item 501 was removed by hand and 502 has moved away, so nothing is left.
    EXPECT_TRUE(itemsOf(&fromgrid()).isEmpty());
}

TEST_F(WriteBack, OutsideARunTheFoldersAreWrittenAtOnceAndARecordGoneIsPassedOver)
{
    std::unique_ptr<Grid> items = invoiceOf({1, 2});
    // Bob's key 13 moves up into row 2, the very row that key 12 was taken from. His record must
    // not be written over with the data of the one that is gone.
    fromgrid().RemoveItem(2);   // key 12 is no longer in the shown folder
    const InvoicePanel panel = shippedPanel();
    applyinfotoinvoicegrid(*items, panel, QStringLiteral("Mar-05-2024"));
    std::optional<Failure> told;
    // No InvoiceRun exists here, so this one call has to save both folders itself. A record that
    // is gone doesn't count as a failure: the answer is still true and nothing is told.
    ASSERT_TRUE(writeinvoiceback(*items, panel, told));
    EXPECT_FALSE(told);
    // Key 12 isn't brought back from the invoice's copy either: a record removed from its folder
    // doesn't turn up again in the target.
    EXPECT_EQ(keysOf(folderOnDisk(QStringLiteral("Item Shipped")).get()), QStringList({"11"}));
    EXPECT_EQ(keysOf(folderOnDisk(QStringLiteral("Congratulations Sent")).get()), QStringList({"13"}));
}

} // namespace
} // namespace bm::invoicerecords_test
