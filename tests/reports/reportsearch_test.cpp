/*
 * Runs the report search over folder and archive files written for each case and compares the
 * rows, counts and file names it reports with the expected ones. A case writes its files, calls
 * buildarchivetree() once any month files are there, puts a criterion into a RecordingSink and
 * passes it to run(). The period given to run() picks the files and goes on to runreportsearch(),
 * which calls back into the sink during the search. The sink keeps what it was told in the order
 * it came, and column() reads one field out of it. The last two cases also edit a folder through
 * the shared grid, so that saved changes wait in a journal.
 */
#include "reportkit.h"

#include "core/folderjournal.h"
#include "core/folderstore.h"
#include "core/recordgrids.h"
#include "core/storekit.h"

#include "reports/reportsearch.h"
#include "reports/reportgrid.h"
#include "reports/reportvalues.h"

#include <QFile>
#include <QFileInfo>

#include <algorithm>

namespace bm::reportsearch_test {

using reports_test::monthPath;
using reports_test::ReportTest;
using reports_test::writeFolder;
using reports_test::writeFolderOf;
using reports_test::writeMonth;

// A window's side of a run: a fixed criterion, the rows it is handed, the files it is told of, and a
// stop asked at the given yield (0: never).
class RecordingSink
{
public:
    ReportCriterion wanted;
    // The yield counter is raised before it is compared, so the first question is number 1 and 0
    // can never be met. The stop is asked at that one yield only, not at the ones after it.
    int stopAtYield = 0;
    int yields = 0;
    long long lastCount = 0;
    std::vector<QStringList> rows;
    QStringList unreadableFiles;
    QStringList messages;

    // Each callback holds this sink's address, so the sink must stay where it is and outlive the
    // run. A copy made after taking the callbacks would not receive anything.
    ReportSearchSink callbacks()
    {
        return {
            .criterion = [this] { return wanted; },
            .counted = [this](long long items) { lastCount = items; },
            .yieldAndCheckStop = [this] { return ++yields == stopAtYield; },
            .matched =
                [this](const std::vector<QByteArrayView>& row) {
                    // The cells are views on UTF-8 bytes the sink does not own. They are turned
                    // into strings inside the call, because the rows are looked at only after the
                    // run has ended.
                    QStringList cells;
                    for (const QByteArrayView cell : row)
                        cells.append(QString::fromUtf8(cell));
                    rows.push_back(cells);
                },
            .unreadable =
                [this](const QString& path, const QString& why) {
                    unreadableFiles.append(QFileInfo(path).fileName());
                    messages.append(why);
                },
        };
    }
    QStringList column(const char* key) const
    {
        // A row has its cells in the order of reportcolumns(), so the heading's place there is the
        // index in each row. A key that is not in that list gives -1, which no row can be indexed
        // with.
        const qsizetype at = reportcolumns().indexOf(QString::fromUtf8(key));
        QStringList cells;
        for (const QStringList& r : rows)
            cells.append(r[at]);
        return cells;
    }
};

// Both ends belong to the period: the case from Dec-31-2003 to Jan-02-2004 expects a record at
// 00:00:00 of the first day and one at 23:59:59 of the last.
ReportPeriod period(int y1, int m1, int d1, int y2, int m2, int d2)
{
    return {QDate(y1, m1, d1), QDate(y2, m2, d2)};
}

// Shortens each path to its last folder and file name, as in 2004/Jun_Archive.dat. The year folder
// has to stay, since the June files of different years share a file name.
QStringList names(const QStringList& paths)
{
    QStringList out;
    for (const QString& p : paths)
        out.append(QFileInfo(p).dir().dirName() + QLatin1Char('/') + QFileInfo(p).fileName());
    return out;
}

class ReportSearch : public ReportTest
{
protected:
    // The period first decides which files are handed over and then which of their records fall
    // inside. Taking both from one argument keeps them in step.
    ReportSearchOutcome run(RecordingSink& sink, const ReportPeriod& p, DateBasis basis = DateBasis::AuctionEnd)
    {
        return runreportsearch(reportsearchfiles(p), basis, p, sink.callbacks());
    }
};

TEST_F(ReportSearch, ArchiveYearsFromTheYearBeforeFromToTheYearAfterToAreSearched)
{
    // Five years are on disk, so both the outermost years taken and the first ones left out exist.
    // A period inside 2004 takes 2003 to 2005; 2002 and 2006 must be missing although their files
    // are there.
    for (const char* year : {"2002", "2003", "2004", "2005", "2006"})
        writeMonth(year, "Jun", {{{"Key", "1"}, {"Status Date", "Jun-01-2004"}}});
    buildarchivetree();

    const QStringList in2004 = names(reportsearchfiles(period(2004, 1, 1, 2004, 12, 31)));
    EXPECT_TRUE(in2004.contains(QStringLiteral("2003/Jun_Archive.dat")));
    EXPECT_TRUE(in2004.contains(QStringLiteral("2004/Jun_Archive.dat")));
    EXPECT_TRUE(in2004.contains(QStringLiteral("2005/Jun_Archive.dat")));
    EXPECT_FALSE(in2004.contains(QStringLiteral("2002/Jun_Archive.dat")));
    EXPECT_FALSE(in2004.contains(QStringLiteral("2006/Jun_Archive.dat")));

    const QStringList from2005 = names(reportsearchfiles(period(2005, 1, 1, 2005, 3, 1)));
    EXPECT_FALSE(from2005.contains(QStringLiteral("2003/Jun_Archive.dat")));
    EXPECT_TRUE(from2005.contains(QStringLiteral("2004/Jun_Archive.dat")));
}

TEST_F(ReportSearch, APeriodAcrossArchiveYearsFindsTheRecordsOfEveryDayInItAndNoOther)
{
    // The records sit on both sides of each boundary: Dec-30 at 23:59:59 is one second before the
    // first day, and Jan-03, without a time, is the first day after the last.
    writeMonth("2003", "Dec", {{{"Key", "1"}, {"Item #", "A-dec30"}, {"Auction End", "Dec-30-2003 23:59:59"}, {"Qty", "1"}},
                               {{"Key", "2"}, {"Item #", "A-dec31"}, {"Auction End", "Dec-31-2003 00:00:00"}, {"Qty", "1"}}});
    writeMonth("2004", "Jan", {{{"Key", "3"}, {"Item #", "A-jan02"}, {"Auction End", "Jan-02-2004 08:00:00"}, {"Qty", "1"}},
                               {{"Key", "4"}, {"Item #", "A-jan03"}, {"Auction End", "Jan-03-2004"}, {"Qty", "1"}}});
    writeFolder("Completed", {{{"Item #", "F-jan02"}, {"Auction End", "Jan-02-2004 23:59:59"}, {"Qty", "1"}}});
    buildarchivetree();

    RecordingSink sink;
    sink.wanted = {QStringLiteral("Qty"), QStringLiteral("1"), ReportComparison::Equal};
    const ReportSearchOutcome outcome = run(sink, period(2003, 12, 31, 2004, 1, 2));

    QStringList found = sink.column("Item #");
    found.sort();
    EXPECT_EQ(found, (QStringList{"A-dec31", "A-jan02", "F-jan02"}));
    // Every record with a readable date is searched, in the period or not.
    EXPECT_EQ(outcome.itemsSearched, 5);
    EXPECT_EQ(sink.lastCount, 5);
    EXPECT_FALSE(outcome.stopped);
}

TEST_F(ReportSearch, RecordsWithoutADateOrWithALongQuantityAreNeitherCountedNorTested)
{
    // Each record except the fourth lacks something: 1 has no auction end, 2 has a day that does
    // not exist, 3 has a Qty of seven characters where 4 has six, and 5 has no status date.
    writeFolder("Completed", {{{"Item #", "1"}, {"Status Date", "Mar-01-2024"}, {"Auction End", ""}},
                              {{"Item #", "2"}, {"Status Date", "Mar-01-2024"}, {"Auction End", "Feb-30-2024"}},
                              {{"Item #", "3"}, {"Status Date", "Mar-01-2024"}, {"Auction End", "Mar-01-2024"}, {"Qty", "1234567"}},
                              {{"Item #", "4"}, {"Status Date", "Mar-01-2024"}, {"Auction End", "Mar-01-2024"}, {"Qty", "123456"}},
                              {{"Item #", "5"}, {"Status Date", ""}, {"Auction End", "Mar-01-2024"}}});
    RecordingSink byEnd;
    // Contains with an empty value matches any description, even the missing ones here. What is
    // left out is therefore left out for its date or quantity, not by the criterion.
    byEnd.wanted = {QStringLiteral("Description"), QStringLiteral(""), ReportComparison::Contains};
    EXPECT_EQ(run(byEnd, period(2024, 1, 1, 2024, 3, 15)).itemsSearched, 2);
    EXPECT_EQ(byEnd.column("Item #"), (QStringList{"4", "5"}));

    // By status date, 1 and 2 now have a readable date, 5 has none, and 3 stays out for its
    // quantity, which leaves 1, 2 and 4.
    RecordingSink byStatus;
    byStatus.wanted = byEnd.wanted;
    EXPECT_EQ(run(byStatus, period(2024, 1, 1, 2024, 3, 15), DateBasis::StatusDate).itemsSearched, 3);
    EXPECT_EQ(byStatus.column("Item #"), (QStringList{"1", "2", "4"}));
}

TEST_F(ReportSearch, UnsoldRecordsMeetMoneyCriteriaWithNoMoney)
{
    // The bid of the record with an ES of 1 counts as zero before the criterion is tested. At
    // least 10 therefore accepts 12.00, refuses 9.99, and refuses the unsold 40.00 although it is
    // the largest number in the file.
    writeFolder("Completed", {{{"Item #", "sold"}, {"ES", "3"}, {"Current Bid", "12.00"}, {"Auction End", "Mar-01-2024"}},
                              {{"Item #", "unsold"}, {"ES", "1"}, {"Current Bid", "40.00"}, {"Auction End", "Mar-01-2024"}},
                              {{"Item #", "cheap"}, {"ES", "3"}, {"Current Bid", "9.99"}, {"Auction End", "Mar-01-2024"}}});
    RecordingSink sink;
    sink.wanted = {QStringLiteral("Current Bid"), QStringLiteral("10"), ReportComparison::AtLeast};
    run(sink, period(2024, 3, 1, 2024, 3, 1));
    EXPECT_EQ(sink.column("Item #"), QStringList{"sold"});

    // The same record from the other side: equal to 0 finds it, and the row handed over shows .00
    // and not the 40.00 of the file, so the test and the result use the same converted cell.
    RecordingSink zero;
    zero.wanted = {QStringLiteral("Current Bid"), QStringLiteral("0"), ReportComparison::Equal};
    run(zero, period(2024, 3, 1, 2024, 3, 1));
    EXPECT_EQ(zero.column("Item #"), QStringList{"unsold"});
    EXPECT_EQ(zero.column("Current Bid"), QStringList{".00"});
}

TEST_F(ReportSearch, BlankStatusFindsTheRecordsWithoutAStatus)
{
    writeFolder("Current & Recent", {{{"Item #", "none"}, {"Status", ""}, {"Auction End", "Mar-01-2024"}},
                                     {{"Item #", "paid"}, {"Status", "Paid"}, {"Auction End", "Mar-01-2024"}}});
    RecordingSink sink;
    // This value is an entry of the report window's status list. It stands for a blank cell and is
    // not looked for as text.
    sink.wanted = {QStringLiteral("Status"), QStringLiteral(">>Blank Status<<"), ReportComparison::Equal};
    run(sink, period(2024, 3, 1, 2024, 3, 1));
    EXPECT_EQ(sink.column("Item #"), QStringList{"none"});
}

TEST_F(ReportSearch, StatusesSharingAFolderFileAreSearchedOnce)
{
    writeFolder("Paid", {{{"Item #", "once"}, {"Auction End", "Mar-01-2024"}}});
    // Two statuses that differ only in case are added beside ST-Completed. If both lead to the
    // folder file written above, a list built status by status would hold that file twice and the
    // record would come back as two rows.
    FolderTreeModel& tree = windowstate().tree;
    const QString parent = tree.parentKey(QStringLiteral("ST-Completed"));
    tree.addNode(parent, QStringLiteral("ST-Paid"), QStringLiteral("Paid"));
    tree.addNode(parent, QStringLiteral("ST-paid"), QStringLiteral("paid"));
    RecordingSink sink;
    sink.wanted = {QStringLiteral("Item #"), QStringLiteral("once"), ReportComparison::Equal};
    run(sink, period(2024, 3, 1, 2024, 3, 1));
    EXPECT_EQ(sink.column("Item #"), QStringList{"once"});
}

TEST_F(ReportSearch, ADamagedMonthFileIsNamedAndTheSearchGoesOn)
{
    writeMonth("2024", "Jan", {{{"Key", "1"}, {"Item #", "jan"}, {"Auction End", "Jan-05-2024"}}});
    writeMonth("2024", "Feb", {{{"Key", "2"}, {"Item #", "feb"}, {"Auction End", "Feb-05-2024"}}});
    // Cutting the file in half leaves a month that still exists but cannot be read whole. The
    // January month and the folder must still give their records.
    QFile feb(monthPath("2024", "Feb"));
    ASSERT_TRUE(feb.open(QIODevice::ReadWrite));
    feb.resize(feb.size() / 2);
    feb.close();
    writeFolder("Completed", {{{"Item #", "folder"}, {"Auction End", "Jan-06-2024"}}});
    buildarchivetree();

    RecordingSink sink;
    sink.wanted = {QStringLiteral("Description"), QStringLiteral(""), ReportComparison::Contains};
    run(sink, period(2024, 1, 1, 2024, 3, 1));
    EXPECT_EQ(sink.unreadableFiles, QStringList{"Feb_Archive.dat"});
    ASSERT_EQ(sink.messages.size(), 1);
    EXPECT_TRUE(sink.messages[0].contains(QStringLiteral("Feb_Archive.dat"))) << sink.messages[0].toStdString();
    QStringList found = sink.column("Item #");
    found.sort();
    EXPECT_EQ(found, (QStringList{"folder", "jan"}));
    // The search never writes: the damaged file is left as it is, under its own name.
    EXPECT_TRUE(QFileInfo::exists(monthPath("2024", "Feb")));
}

// The rows a search hands over are the result rows of the records it finds, as the rules of a result
// row make them from the records' texts, and it finds the records whose working cell meets the
// criterion, whatever the cells hold (escapes, letters beyond ASCII, long texts, blanks around a
// date) and in a folder's column order as in a month's.
TEST_F(ReportSearch, EachMatchIsTheResultRowOfARecordWhoseWorkingCellMeetsTheCriterion)
{
    const auto write = [](const std::vector<storekit::Cells>& rows) {
        writeFolder("Completed", rows);
        writeMonth("2024", "Mar", rows);
    };
    const std::string longText(100, 'x');
    // The first four records fall in March and differ in ways that must not hide them: a blank or
    // no-break space before the date, a month in small or capital letters, a tab, a backslash, a
    // line break. The fifth is in April and the sixth has a 32nd of March, so four remain. The
    // euro sign and the 5 after it are separate literals because the hex escape would otherwise
    // swallow the digit.
    write({{{"Key", "1"}, {"Item #", "tab\there"}, {"Description", "back\\slash \xC3\xA9 \xC3\xBCn\xC3\xAF"}, {"ES", "3"},
            {"UserID", "ann\tx"}, {"Bids", "0"}, {"Qty", "2.50"}, {"Starting Bid", "$1,250.00"}, {"Current Bid", "12.00"},
            {"Commission", "2.50"}, {"Auction End", " Mar-01-2024 10:00:00"}},
           {{"Key", "2"}, {"Item #", "b"}, {"Description", longText.c_str()}, {"ES", "1"}, {"UserID", "bob"}, {"Bids", "-0"},
            {"Qty", "007"}, {"Starting Bid", "abc"}, {"Current Bid", "40.00"}, {"Item Cost", "9"},
            {"Auction End", "mar-02-2024"}},
           {{"Key", "3"}, {"Item #", "c"}, {"ES", "3.0"}, {"Bids", "1,000"}, {"Qty", "1\n"}, {"Current Bid", "\xE2\x82\xAC" "5"},
            {"Auction End", "\xC2\xA0Mar-03-2024"}},
           {{"Key", "4"}, {"Item #", "d"}, {"Auction End", "MAR-04-2024 23:59"}},
           {{"Key", "5"}, {"Item #", "e"}, {"ES", "3"}, {"Auction End", "Apr-01-2024"}},
           {{"Key", "6"}, {"Item #", "f"}, {"ES", "3"}, {"Auction End", "Mar-32-2024"}}});
    buildarchivetree();
    const ReportPeriod march = period(2024, 3, 1, 2024, 3, 31);

    // The same records read back as texts, and what the rules make of them.
    Grid folder;
    folder.LoadGrid(folderfilepath(QStringLiteral("ST-Completed")));
    // Row 0 holds the headings. They are passed on in this folder's own order, so the cells read
    // below are found whatever that order is.
    QStringList keys;
    for (int c = 0; c < folder.Cols(); ++c)
        keys.append(folder.TextMatrix(0, c));
    const ReportRecordColumns columns(keys);
    std::vector<QStringList> working;
    for (int r = 1; r < folder.Rows(); ++r) {
        QStringList cells;
        for (int c = 0; c < folder.Cols(); ++c)
            cells.append(folder.TextMatrix(r, c));
        // The same gate as in the search: a readable date inside the period and a Qty shorter than
        // seven characters. Without it the expected rows would include records the search passes
        // over.
        const std::optional<qint64> day = recordday(cells[columns.column(QStringLiteral("Auction End"))]);
        if (day && march.containsDay(*day) && cells[columns.qty()].size() < 7)
            working.push_back(reportworkingcells(cells, columns));
    }
    ASSERT_EQ(working.size(), 4u);

    // The second criterion has its words in capitals and in another order than the description,
    // where slash comes first, and must still match.
    const ReportCriterion criteria[] = {
        {QStringLiteral("Description"), QString(), ReportComparison::Contains},
        {QStringLiteral("Description"), QStringLiteral("\u00DCN\u00CF SLASH"), ReportComparison::Contains},
        {QStringLiteral("Bids"), QStringLiteral("1"), ReportComparison::Equal},
        {QStringLiteral("Current Bid"), QStringLiteral("0"), ReportComparison::Equal},
        {QStringLiteral("Current Bid"), QStringLiteral("\u20AC"), ReportComparison::AtLeast},
        {QStringLiteral("Qty"), QStringLiteral("2"), ReportComparison::AtLeast},
        {QStringLiteral("UserID"), QStringLiteral("ann\tx"), ReportComparison::Equal},
        {QStringLiteral("Item #"), QStringLiteral("tab\there"), ReportComparison::Equal},
        {QStringLiteral("Item Cost"), QString(), ReportComparison::Equal},
    };
    for (const ReportCriterion& criterion : criteria) {
        // Working cells follow the order of reportcolumns(), not that of the folder, so the
        // field's index there picks the cell to test.
        const qsizetype field = reportcolumns().indexOf(criterion.field);
        std::vector<QStringList> expected;
        for (const QStringList& cells : working) {
            if (criterionmatches(criterion, cells[field])) {
                expected.push_back(reportresultrow(cells)); // the folder's record
                expected.push_back(reportresultrow(cells)); // the month's
            }
        }
        RecordingSink sink;
        sink.wanted = criterion;
        run(sink, march);
        std::sort(expected.begin(), expected.end());
        std::sort(sink.rows.begin(), sink.rows.end());
        EXPECT_EQ(sink.rows, expected) << criterion.field.toStdString() << " " << criterion.value.toStdString();
        // Two empty lists are equal, so without this line a criterion that matched nothing would
        // pass and show nothing.
        EXPECT_FALSE(sink.rows.empty()) << criterion.field.toStdString() << " " << criterion.value.toStdString();
    }
}

TEST_F(ReportSearch, StopEndsTheRunWithTheMatchesFoundSoFar)
{
    writeFolderOf("Current & Recent", 1000, [](Grid& grid, int i) {
        const std::string item = std::to_string(i);
        storekit::addRecord(grid, {{"Item #", item.c_str()}, {"Auction End", "Mar-01-2024"}});
    });
    writeFolder("Completed", {{{"Item #", "later"}, {"Auction End", "Mar-01-2024"}}});

    RecordingSink sink;
    sink.wanted = {QStringLiteral("Description"), QStringLiteral(""), ReportComparison::Contains};
    sink.stopAtYield = 2; // the first yield inside the first file
    const ReportSearchOutcome outcome = run(sink, period(2024, 3, 1, 2024, 3, 1));
    EXPECT_TRUE(outcome.stopped);
    // A record is counted before the yield and tested after it. The stop falls on a record that is
    // in the count but never reached the criterion, and as every description matches, the rows are
    // exactly one fewer than the items.
    EXPECT_EQ(outcome.itemsSearched, kReportYieldEvery);
    EXPECT_EQ(static_cast<int>(sink.rows.size()), kReportYieldEvery - 1);
    EXPECT_FALSE(sink.column("Item #").contains(QStringLiteral("later")));
}

// A change saved into the folders' change journal counts for the search even while the folder file
// cannot be brought up to date (a full disk): the search never reads the older file alone.
TEST_F(ReportSearch, ARecordChangedInTheChangeJournalIsFoundWhileItsCheckpointCannotWrite)
{
    storekit::JournalEverySave journal;
    // Enough records that one changed row stays in the journal instead of being checkpointed at once.
    writeFolderOf("Completed", 40, [](Grid& grid, int i) {
        const QByteArray key = QByteArray::number(i + 1);
        storekit::addRecord(grid, {{"Key", key.constData()}, {"Item #", i == 20 ? "edited" : "kept"}, {"Qty", "1"},
                                   {"Auction End", "Mar-01-2024"}});
    });
    ASSERT_TRUE(loadtogrid(QStringLiteral("ST-Completed")));
    const int row = togrid().FindRow(QStringLiteral("edited"), 1, togrid().ColIndex(QStringLiteral("Item #")), true);
    ASSERT_GE(row, 1);
    togrid().setTextMatrix(row, togrid().ColIndex(QStringLiteral("Qty")), QStringLiteral("7"));
    ASSERT_TRUE(savetogrid(QStringLiteral("ST-Completed")));
    ASSERT_TRUE(folderFileHasJournal(togrid().tableFile())) << "the change waits in the change journal";
    // The shared grid is cut back to its headings, so the 7 is no longer in it. The folder was
    // written with a Qty of 1 in each record, which leaves the journal as the source of the match.
    togrid().setRows(1);

    // Declared after the save, so that the save itself succeeds and only later attempts to write a
    // checkpoint fail.
    storekit::CheckpointsCannotWrite fullDisk;
    RecordingSink sink;
    sink.wanted = {QStringLiteral("Qty"), QStringLiteral("7"), ReportComparison::Equal};
    run(sink, period(2024, 3, 1, 2024, 3, 1));
    EXPECT_EQ(sink.column("Item #"), QStringList{"edited"});
    EXPECT_TRUE(sink.unreadableFiles.isEmpty());
    EXPECT_TRUE(folderFileHasJournal(folderfilepath(QStringLiteral("ST-Completed")))) << "the checkpoint did fail";
}

// A search reads: a folder whose saved changes wait in the change journal is read with them, and
// neither its file nor the journal is written (no checkpoint, a whole synced rewrite, for a search).
TEST_F(ReportSearch, ASearchFindsAJournaledChangeAndWritesNoFolderFile)
{
    storekit::JournalEverySave journal;
    writeFolderOf("Completed", 40, [](Grid& grid, int i) {
        const QByteArray key = QByteArray::number(i + 1);
        storekit::addRecord(grid, {{"Key", key.constData()}, {"Item #", i == 20 ? "edited" : "kept"}, {"Qty", "1"},
                                   {"Auction End", "Mar-01-2024"}});
    });
    ASSERT_TRUE(loadtogrid(QStringLiteral("ST-Completed")));
    Grid& to = togrid();
    const int row = to.FindRow(QStringLiteral("edited"), 1, to.ColIndex(QStringLiteral("Item #")), true);
    ASSERT_GE(row, 1);
    // Three kinds of change go into one save: a changed cell, the removal of the row after it, and
    // a new record. The first and the last each give a record with a Qty of 7, and both must be
    // found.
    to.setTextMatrix(row, to.ColIndex(QStringLiteral("Qty")), QStringLiteral("7"));
    to.RemoveItem(row + 1);
    storekit::addRecord(to, {{"Key", "99"}, {"Item #", "added"}, {"Qty", "7"}, {"Auction End", "Mar-01-2024"}});
    ASSERT_TRUE(savetogrid(QStringLiteral("ST-Completed")));
    const QString path = to.tableFile();
    ASSERT_TRUE(folderFileHasJournal(path)) << "the changes wait in the change journal";
    to.setRows(1);
    // Taken after the save, so that a difference can only come from the search. The time is
    // compared as well, because a rewrite with the same content would leave the bytes equal.
    const QByteArray before = storekit::fileBytes(path);
    const QDateTime modified = QFileInfo(path).lastModified();

    RecordingSink sink;
    sink.wanted = {QStringLiteral("Qty"), QStringLiteral("7"), ReportComparison::Equal};
    run(sink, period(2024, 3, 1, 2024, 3, 1));
    QStringList found = sink.column("Item #");
    found.sort();
    EXPECT_EQ(found, (QStringList{"added", "edited"}));
    EXPECT_TRUE(storekit::fileBytes(path) == before) << "the search wrote the folder file";
    EXPECT_EQ(QFileInfo(path).lastModified(), modified);
    EXPECT_TRUE(folderFileHasJournal(path)) << "the search checkpointed the folder";
}

} // namespace bm::reportsearch_test
