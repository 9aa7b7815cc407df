/*
 * Checks how gathersales collects the sales of one month into a grid. The cash basis goes by
 * "Status Date" and reads the Completed folder and that month's archive; the accrual basis goes by
 * "Auction End" and reads the status folders and the archives shown in the tree for the report
 * year and the next. The tests write folder and month files first, gather, then compare single
 * columns and the counts of found and skipped records. Others cover unreadable files, changes
 * still waiting in the journal, and the raw sales file written from the gathered grid.
 */
#include "saleskit.h"

#include "core/folderjournal.h"
#include "core/folderstore.h"
#include "core/recordcolumnkeys.h"
#include "core/recordgrids.h"
#include "core/storekit.h"
#include "fees/salesgather.h"

#include <QFileInfo>

namespace bm::salesgather_test {
namespace {

using salestest::Cells;
using salestest::column;
using salestest::SalesTest;
using salestest::writeFolder;
using salestest::writeMonth;

// Gathers for one test and collects each unreadable file as "name:reason". Without a list, an
// unreadable file is recorded as a test failure, so the tests that pass none also check that their
// files could be read.
SalesGathering gatherOf(Grid& sales, SalesBasis basis, const char* period, QStringList* unreadable = nullptr)
{
    return gathersales(sales, basis, QLatin1String(period), [unreadable](const QString& path, const QString& why) {
        if (unreadable)
            unreadable->append(QFileInfo(path).fileName() + QLatin1Char(':') + why);
        else
            ADD_FAILURE() << "unexpected unreadable file " << path.toStdString();
    });
}

using SalesGather = SalesTest;

TEST_F(SalesGather, CashBasisTakesTheMonthsStatusDatesOfCompletedThenItsArchiveEachInDateOrder)
{
    // The records stand out of order and include both edges of the month: Jan-01 and Jan-31 belong
    // to it, Dec-31 and Feb-01 do not.
    writeFolder("Completed", {{{"Item #", "c-late"}, {"Status Date", "Jan-31-2005"}, {"ES", "3"}},
                              {{"Item #", "c-after"}, {"Status Date", "Feb-01-2005"}, {"ES", "3"}},
                              {{"Item #", "c-first"}, {"Status Date", "Jan-01-2005"}, {"ES", "3"}},
                              {{"Item #", "c-before"}, {"Status Date", "Dec-31-2004"}, {"ES", "3"}},
                              {{"Item #", "c-mid"}, {"Status Date", "Jan-15-2005"}, {"ES", "3"}}});
    writeMonth("2005", "Jan", {{{"Item #", "a-2"}, {"Status Date", "Jan-20-2005"}, {"ES", "3"}},
                               {{"Item #", "a-1"}, {"Status Date", "Jan-03-2005"}, {"ES", "3"}}});
    // Other folders and months play no part in the cash basis.
    writeFolder("Current & Recent", {{{"Item #", "running"}, {"Status Date", "Jan-10-2005"}, {"ES", "3"}}});
    // A January date does not help a record in February's archive, since the cash basis opens the
    // archive of the report month alone.
    writeMonth("2005", "Feb", {{{"Item #", "feb"}, {"Status Date", "Jan-10-2005"}, {"ES", "3"}}});

    const SalesGathering result = gatherOf(sales, SalesBasis::Cash, "January_2005");

    // The two sources are sorted separately and not merged: a-1 of Jan-03 comes after c-late of
    // Jan-31.
    EXPECT_EQ(column(sales, col::ItemNumber), QStringList({"c-first", "c-mid", "c-late", "a-1", "a-2"}));
    EXPECT_EQ(result.found, 5);
    EXPECT_EQ(result.skipped, 0);
    // The key row and the columns' settings stay as set up.
    EXPECT_EQ(sales.TextMatrix(0, 0), "Item #");
    // The key column is kept at width 0, so it holds its values without being shown.
    EXPECT_EQ(sales.ColWidth(sales.colIndexOf(col::Key)), Twips(0));
}

TEST_F(SalesGather, CashBasisFindsTheMonthsArchiveByNameAndWithoutCompleted)
{
    // Not in the folder tree: the cash basis reads the month's file all the same.
    writeMonth("2005", "Jan", {{{"Item #", "archived"}, {"Status Date", "Jan-20-2005"}, {"ES", "3"}}});
    EXPECT_EQ(gatherOf(sales, SalesBasis::Cash, "January_2005").found, 1);
    EXPECT_EQ(column(sales, col::ItemNumber), QStringList({"archived"}));
    // Neither file: no sales, and an earlier gathering's rows are gone.
    EXPECT_EQ(gatherOf(sales, SalesBasis::Cash, "March_2005").found, 0);
    // The key row stays, so an empty result is one row and not zero.
    EXPECT_EQ(sales.Rows(), 1);
}

TEST_F(SalesGather, AccrualBasisReadsEveryStatusFolderAndTheTreesArchivesOfTheYearAndTheNext)
{
    // An end status of 0 is no sale, yet the record is gathered: the date decides about entry, the
    // status only about the money.
    writeFolder("Current & Recent", {{{"Item #", "running"}, {"Auction End", "Dec-05-2005 10:00:00"}, {"ES", "0"}}});
    // The first and last second of December count as inside the month, and the last second of
    // November as outside.
    writeFolder("Payment Received", {{{"Item #", "paid"}, {"Auction End", "Dec-01-2005 00:00:00"}, {"ES", "3"}},
                                     {{"Item #", "november"}, {"Auction End", "Nov-30-2005 23:59:59"}, {"ES", "3"}}});
    writeFolder("Completed", {{{"Item #", "done"}, {"Auction End", "Dec-31-2005 23:59:59"}, {"ES", "3"}}});
    // Archived in January 2006, ended in December 2005.
    writeMonth("2006", "Jan", {{{"Item #", "late-archived"}, {"Auction End", "Dec-31-2005 23:59:59"}, {"ES", "3"}}});
    writeMonth("2005", "Dec", {{{"Item #", "archived"}, {"Auction End", "Dec-10-2005 12:00:00"}, {"ES", "3"}}});
    // Years outside the report year and the next are not read, whatever their records.
    writeMonth("2004", "Dec", {{{"Item #", "2004"}, {"Auction End", "Dec-10-2005 12:00:00"}, {"ES", "3"}}});
    writeMonth("2007", "Jan", {{{"Item #", "2007"}, {"Auction End", "Dec-10-2005 12:00:00"}, {"ES", "3"}}});
    // Builds the tree from the month files present so far. The order matters: a file written after
    // this call is missing from the tree, as the next step needs.
    buildarchivetree();
    // A month file the tree does not show is not read on this basis.
    writeMonth("2005", "Nov", {{{"Item #", "not-in-tree"}, {"Auction End", "Dec-10-2005 12:00:00"}, {"ES", "3"}}});

    const SalesGathering result = gatherOf(sales, SalesBasis::Accrual, "December_2005");

    QStringList items = column(sales, col::ItemNumber);
    // The order of the folders is not under test here, so the names are sorted before the
    // comparison.
    std::sort(items.begin(), items.end());
    EXPECT_EQ(items, QStringList({"archived", "done", "late-archived", "paid", "running"}));
    EXPECT_EQ(result.found, 5);
}

TEST_F(SalesGather, FoldersAreToldByTheirKeysPrefixAndAFileTwoStatusesShareIsReadOnce)
{
    writeFolder("Payment Received", {{{"Item #", "paid"}, {"Auction End", "Dec-01-2005 00:00:00"}, {"ES", "3"}}});
    // A letter whose title reads like a folder's key, and a status whose name reads like a month file.
    windowstate().tree.addNode(QString(), QStringLiteral("FL-ST-Payment Received"), QStringLiteral("letter"));
    // Differs from the real folder's key in letter case alone and leads to the same file. Reading
    // both nodes would list "paid" twice.
    windowstate().tree.addNode(QString(), QStringLiteral("ST-payment received"), QStringLiteral("twin"));
    writeFolder("Dec_Archive.dat", {{{"Item #", "status"}, {"Auction End", "Dec-02-2005 00:00:00"}, {"ES", "3"}}});
    // The "ST-" prefix makes this a status folder although its name ends like an archive's, so its
    // record has to appear.
    windowstate().tree.addNode(QString(), QStringLiteral("ST-Dec_Archive.dat"), QStringLiteral("odd"));

    gatherOf(sales, SalesBasis::Accrual, "December_2005");

    EXPECT_EQ(column(sales, col::ItemNumber), QStringList({"paid", "status"}));
}

TEST_F(SalesGather, ARecordWhoseDateCannotBeReadIsSkippedAndCountedOnEitherBasis)
{
    struct Case {
        SalesBasis basis;
        const char* dateKey;
    };
    for (const Case& c : {Case{SalesBasis::Cash, "Status Date"}, Case{SalesBasis::Accrual, "Auction End"}}) {
        SCOPED_TRACE(c.dateKey);
        // Good dates, one with a time and one without, surround the three bad ones, so the test
        // also shows that a bad record does not end the reading of its file. The folder is written
        // anew for each basis, with that basis's date column.
        writeFolder("Completed", {{{"Item #", "before"}, {c.dateKey, "Jan-02-2005 10:00:00"}, {"ES", "3"}},
                                  {{"Item #", "bad"}, {c.dateKey, "sometime in January"}, {"ES", "3"}},
                                  {{"Item #", "empty"}, {c.dateKey, ""}, {"ES", "3"}},
                                  {{"Item #", "no-day"}, {c.dateKey, "Jan-32-2005"}, {"ES", "3"}},
                                  {{"Item #", "after"}, {c.dateKey, "Jan-30-2005"}, {"ES", "3"}}});
        const SalesGathering result = gatherOf(sales, c.basis, "January_2005");
        EXPECT_EQ(column(sales, col::ItemNumber), QStringList({"before", "after"}));
        // Free text, an empty cell and a 32nd of January all count as skipped; none is taken for a
        // record of another month.
        EXPECT_EQ(result.skipped, 3);
    }
}

TEST_F(SalesGather, ARecordThatDidNotSellEntersWithNoMoneyAndItsOwnOtherCells)
{
    writeFolder("Completed", {
        {{"Item #", "sold"}, {"Status Date", "Jan-05-2005"}, {"ES", "3"}, {"SubTotal", "25.00"}, {"Qty", "2"},
         {"Commission", "1.50"}, {"Item Cost", "4.00"}, {"Profit", "19.50"}},
        {{"Item #", "unsold"}, {"Status Date", "Jan-05-2005"}, {"ES", "1"}, {"SubTotal", "25.00"}, {"Qty", "2"},
         {"Commission", "1.50"}, {"Item Cost", "4.00"}, {"Profit", "19.50"}, {"UserID", "buyer\twith tab"}},
        {{"Item #", "no-es"}, {"Status Date", "Jan-05-2005"}, {"ES", ""}, {"Shipping", "3.00"}, {"Amount Paid", "9.00"}},
    });

    gatherOf(sales, SalesBasis::Cash, "January_2005");

    // The money of a record that did not sell is written as .00 even where its cell was empty, as
    // for "no-es". The sold record keeps an empty cell empty, as its shipping shows.
    EXPECT_EQ(column(sales, col::SubTotal), QStringList({"25.00", ".00", ".00"}));
    EXPECT_EQ(column(sales, col::Shipping), QStringList({"", ".00", ".00"}));
    EXPECT_EQ(column(sales, col::AmountPaid), QStringList({"", ".00", ".00"}));
    EXPECT_EQ(column(sales, col::Profit), QStringList({"19.50", ".00", ".00"}));
    // Commission and item cost are emptied instead of set to .00.
    EXPECT_EQ(column(sales, col::Commission), QStringList({"1.50", "", ""}));
    EXPECT_EQ(column(sales, col::ItemCost), QStringList({"4.00", "", ""}));
    // The quantity is not money and stays, even for the unsold record.
    EXPECT_EQ(column(sales, col::Qty), QStringList({"2", "2", ""}));
    // Texts come over exactly, a tab inside a cell too.
    EXPECT_EQ(column(sales, col::UserID), QStringList({"", "buyer\twith tab", ""}));
    // The file itself is not changed.
    EXPECT_EQ(storekit::readFolderFile(folderfilepath("ST-Completed"))->text(2, col::SubTotal), "25.00");
}

// A sale is a record whose end status is "3" as written, as the status summary counts it: "3.0",
// " 3" and "03" are no sale in either report.
TEST_F(SalesGather, OnlyAnEndStatusOfExactly3IsASale)
{
    std::vector<Cells> rows;
    // The item number repeats the status, so a failing line names the spelling that was treated
    // wrongly.
    for (const char* es : {"3", "3.0", " 3", "03", "3 "})
        rows.push_back({{"Item #", es}, {"Status Date", "Jan-05-2005"}, {"ES", es}, {"SubTotal", "25.00"}});
    writeFolder("Completed", rows);

    gatherOf(sales, SalesBasis::Cash, "January_2005");

    const QStringList items = column(sales, col::ItemNumber);
    const QStringList subtotals = column(sales, col::SubTotal);
    // All five records enter the grid; only the one with a plain "3" keeps its subtotal.
    ASSERT_EQ(items.size(), 5);
    for (qsizetype i = 0; i < items.size(); ++i)
        EXPECT_EQ(subtotals[i], items[i] == "3" ? "25.00" : ".00") << '"' << items[i].toStdString() << '"';
}

TEST_F(SalesGather, AFileThatCannotBeReadIsToldAndTheOthersAreReadAllTheSame)
{
    writeMonth("2005", "Jan", {{{"Item #", "archived"}, {"Status Date", "Jan-20-2005"}, {"ES", "3"}}});
    // Replaces the folder file with bytes that are no table, so that reading it fails while the
    // archive beside it stays readable.
    storekit::writeBytes(folderfilepath("ST-Completed"), "not a table file");
    QStringList unreadable;
    const SalesGathering result = gatherOf(sales, SalesBasis::Cash, "January_2005", &unreadable);
    EXPECT_EQ(column(sales, col::ItemNumber), QStringList({"archived"}));
    // An unreadable file adds nothing to the count; it is reported through the callback alone.
    EXPECT_EQ(result.found, 1);
    ASSERT_EQ(unreadable.size(), 1);
    EXPECT_TRUE(unreadable[0].startsWith("Completed.dat:")) << unreadable[0].toStdString();
}

TEST_F(SalesGather, TheBasisLastChosenIsKeptAndTheRawSalesFileHoldsTheGrid)
{
    // Cash is the basis as long as none has been chosen.
    EXPECT_EQ(getdefaultaccounting(), kCashBasis);
    setdefaultaccounting(kAccrualBasis);
    EXPECT_EQ(getdefaultaccounting(), kAccrualBasis);
    EXPECT_EQ(basisofchoice(getdefaultaccounting()), SalesBasis::Accrual);
    // The choice is compared exactly: this text in lower case is not recognised as accrual and
    // falls back to cash.
    EXPECT_EQ(basisofchoice(QStringLiteral("accrual accounting (end date)")), SalesBasis::Cash);

    writeFolder("Completed", {{{"Item #", "1001"}, {"Description", "Jar, \"blue\""}, {"Status Date", "Jan-05-2005"},
                               {"ES", "3"}}});
    gatherOf(sales, SalesBasis::Cash, "January_2005");
    saverawsales(sales, QStringLiteral("January_2005"));
    EXPECT_EQ(rawsalespath("January_2005"), g().apppath + "/Reports/January_2005_Sales.txt");
    // The file is read back through the comma parser instead of being compared as bytes, so the
    // test depends on the values and not on how they are quoted.
    const std::vector<QStringList> rows = parseCommaText(storekit::fileBytes(rawsalespath("January_2005")));
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].value(0), "Item #");
    EXPECT_EQ(rows[1].value(1), "Jar, \"blue\"");
    // A row is written with all its columns, the empty ones included, so positions in the file
    // match those in the grid.
    EXPECT_EQ(rows[1].size(), kSalesGridCols);
}

TEST_F(SalesGather, TextsOfEveryKindReachTheGridAndTheRawSalesFileWhole)
{
    // Combines what could break a cell on its way: markup and percent signs, quotes, a comma, a
    // line break inside the text and characters beyond ASCII.
    const QString hostile = QString::fromUtf8("&<#?%\"' a, b\r\nline two \xe6\x97\xa5\xe6\x9c\xac \xc3\x9c");
    writeFolder("Completed", {{{"Item #", "1001"}, {"Description", hostile.toUtf8().constData()}, {"UserID", "  lead"},
                               {"Status Date", "Jan-05-2005"}, {"ES", "3"}}});
    // The same text also comes from an archive, so both kinds of source are covered.
    writeMonth("2005", "Jan", {{{"Item #", "1002"}, {"Description", hostile.toUtf8().constData()},
                                {"Status Date", "Jan-06-2005"}, {"ES", "3"}}});
    gatherOf(sales, SalesBasis::Cash, "January_2005");
    EXPECT_EQ(column(sales, col::Description), QStringList({hostile, hostile}));
    saverawsales(sales, QStringLiteral("January_2005"));
    const std::vector<QStringList> rows = parseCommaText(storekit::fileBytes(rawsalespath("January_2005")));
    // The line break inside the description must not split a record: the key row and two sales
    // make three rows.
    ASSERT_EQ(rows.size(), 3u);
    const int d = sales.colIndexOf(col::Description);
    EXPECT_EQ(rows[1].value(d), hostile);
    EXPECT_EQ(rows[2].value(d), hostile);
    // Leading spaces belong to the value and must survive both the writing and the parsing.
    EXPECT_EQ(rows[1].value(sales.colIndexOf(col::UserID)), "  lead");
}

// A sale saved into the folders' change journal is gathered even while the folder file cannot be
// brought up to date (a full disk): the gathering never reads the older file alone.
TEST_F(SalesGather, ASaleChangedInTheChangeJournalIsGatheredWhileItsCheckpointCannotWrite)
{
    storekit::JournalEverySave journal;
    // Enough records that one changed row stays in the journal instead of being checkpointed at once.
    reports_test::writeFolderOf("Completed", 40, [](Grid& grid, int i) {
        // The first record has a January date from the start. "moved-in" is written with a
        // December date, which the edit below changes, so the folder file alone would give one
        // January sale.
        const QByteArray key = QByteArray::number(i + 1);
        storekit::addRecord(grid, {{"Key", key.constData()}, {"Item #", i == 0 ? "sold" : i == 20 ? "moved-in" : "older"},
                                   {"Status Date", i == 0 ? "Jan-10-2005" : "Dec-10-2004"}, {"ES", "3"}});
    });
    ASSERT_TRUE(loadtogrid(QStringLiteral("ST-Completed")));
    // The search starts at row 1 to pass over the key row. The row found is checked before use,
    // because an edit at a negative row would not change the record.
    const int row = togrid().FindRow(QStringLiteral("moved-in"), 1, togrid().ColIndex(col::ItemNumber), true);
    ASSERT_GE(row, 1);
    togrid().setTextMatrix(row, togrid().ColIndex(col::StatusDate), QStringLiteral("Jan-20-2005"));
    ASSERT_TRUE(savetogrid(QStringLiteral("ST-Completed")));
    ASSERT_TRUE(folderFileHasJournal(togrid().tableFile())) << "the change waits in the change journal";
    // Cuts the loaded grid down to its key row, so the sales found below have to come from the
    // files and not from what is still in memory.
    togrid().setRows(1);

    // Set up after the save, which has to succeed, and kept in force to the end of the test, so
    // that the gathering meets the failing write.
    storekit::CheckpointsCannotWrite fullDisk;
    // Two sales prove that the journal was applied: from the folder file alone it would be one,
    // with "moved-in" still in December 2004.
    EXPECT_EQ(gatherOf(sales, SalesBasis::Cash, "January_2005").found, 2);
    EXPECT_EQ(column(sales, col::ItemNumber), QStringList({"sold", "moved-in"}));
    // The journal must still be there. Had the checkpoint gone through, the gathering would have
    // read an updated folder file and the test would prove nothing.
    EXPECT_TRUE(folderFileHasJournal(folderfilepath(QStringLiteral("ST-Completed")))) << "the checkpoint did fail";
}

} // namespace
} // namespace bm::salesgather_test
