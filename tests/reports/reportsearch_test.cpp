#include "reportkit.h"

#include "reports/reportsearch.h"
#include "reports/reportvalues.h"

#include <QFile>
#include <QFileInfo>

namespace bm::reportsearch_test {

using reports_test::monthPath;
using reports_test::ReportTest;
using reports_test::writeFolder;
using reports_test::writeMonth;

// A window's side of a run: a fixed criterion, the rows it is handed, the files it is told of, and a
// stop asked at the given yield (0: never).
class RecordingSink final : public ReportSearchSink
{
public:
    ReportCriterion wanted;
    int stopAtYield = 0;
    int yields = 0;
    long long lastCount = 0;
    std::vector<QStringList> rows;
    QStringList unreadableFiles;
    QStringList messages;

    ReportCriterion criterion() override { return wanted; }
    void counted(long long items) override { lastCount = items; }
    bool yieldAndCheckStop() override { return ++yields == stopAtYield; }
    void matched(const std::vector<QByteArrayView>& row) override
    {
        QStringList cells;
        for (const QByteArrayView cell : row)
            cells.append(QString::fromUtf8(cell));
        rows.push_back(cells);
    }
    void unreadable(const QString& path, const QString& why) override
    {
        unreadableFiles.append(QFileInfo(path).fileName());
        messages.append(why);
    }
    QStringList column(const char* key) const
    {
        const qsizetype at = reportcolumns().indexOf(QString::fromUtf8(key));
        QStringList cells;
        for (const QStringList& r : rows)
            cells.append(r[at]);
        return cells;
    }
};

ReportPeriod period(int y1, int m1, int d1, int y2, int m2, int d2)
{
    return {QDate(y1, m1, d1), QDate(y2, m2, d2)};
}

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
    ReportSearchOutcome run(RecordingSink& sink, const ReportPeriod& p, DateBasis basis = DateBasis::AuctionEnd)
    {
        return runreportsearch(reportsearchfiles(p), basis, p, sink);
    }
};

TEST_F(ReportSearch, ArchiveYearsFromTheYearBeforeFromToTheYearAfterToAreSearched)
{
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
    writeFolder("Completed", {{{"Item #", "1"}, {"Status Date", "Mar-01-2024"}, {"Auction End", ""}},
                              {{"Item #", "2"}, {"Status Date", "Mar-01-2024"}, {"Auction End", "Feb-30-2024"}},
                              {{"Item #", "3"}, {"Status Date", "Mar-01-2024"}, {"Auction End", "Mar-01-2024"}, {"Qty", "1234567"}},
                              {{"Item #", "4"}, {"Status Date", "Mar-01-2024"}, {"Auction End", "Mar-01-2024"}, {"Qty", "123456"}},
                              {{"Item #", "5"}, {"Status Date", ""}, {"Auction End", "Mar-01-2024"}}});
    RecordingSink byEnd;
    byEnd.wanted = {QStringLiteral("Description"), QStringLiteral(""), ReportComparison::Contains};
    EXPECT_EQ(run(byEnd, period(2024, 1, 1, 2024, 3, 15)).itemsSearched, 2);
    EXPECT_EQ(byEnd.column("Item #"), (QStringList{"4", "5"}));

    RecordingSink byStatus;
    byStatus.wanted = byEnd.wanted;
    EXPECT_EQ(run(byStatus, period(2024, 1, 1, 2024, 3, 15), DateBasis::StatusDate).itemsSearched, 3);
    EXPECT_EQ(byStatus.column("Item #"), (QStringList{"1", "2", "4"}));
}

TEST_F(ReportSearch, UnsoldRecordsMeetMoneyCriteriaWithNoMoney)
{
    writeFolder("Completed", {{{"Item #", "sold"}, {"ES", "3"}, {"Current Bid", "12.00"}, {"Auction End", "Mar-01-2024"}},
                              {{"Item #", "unsold"}, {"ES", "1"}, {"Current Bid", "40.00"}, {"Auction End", "Mar-01-2024"}},
                              {{"Item #", "cheap"}, {"ES", "3"}, {"Current Bid", "9.99"}, {"Auction End", "Mar-01-2024"}}});
    RecordingSink sink;
    sink.wanted = {QStringLiteral("Current Bid"), QStringLiteral("10"), ReportComparison::AtLeast};
    run(sink, period(2024, 3, 1, 2024, 3, 1));
    EXPECT_EQ(sink.column("Item #"), QStringList{"sold"});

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
    sink.wanted = {QStringLiteral("Status"), QStringLiteral(">>Blank Status<<"), ReportComparison::Equal};
    run(sink, period(2024, 3, 1, 2024, 3, 1));
    EXPECT_EQ(sink.column("Item #"), QStringList{"none"});
}

TEST_F(ReportSearch, StatusesSharingAFolderFileAreSearchedOnce)
{
    writeFolder("Paid", {{{"Item #", "once"}, {"Auction End", "Mar-01-2024"}}});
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

TEST_F(ReportSearch, StopEndsTheRunWithTheMatchesFoundSoFar)
{
    std::vector<storekit::Cells> many;
    std::vector<std::string> items;
    items.reserve(1000);
    for (int i = 0; i < 1000; ++i)
        items.push_back(std::to_string(i));
    for (int i = 0; i < 1000; ++i)
        many.push_back({{"Item #", items[static_cast<size_t>(i)].c_str()}, {"Auction End", "Mar-01-2024"}});
    writeFolder("Current & Recent", many);
    writeFolder("Completed", {{{"Item #", "later"}, {"Auction End", "Mar-01-2024"}}});

    RecordingSink sink;
    sink.wanted = {QStringLiteral("Description"), QStringLiteral(""), ReportComparison::Contains};
    sink.stopAtYield = 2; // the first yield inside the first file
    const ReportSearchOutcome outcome = run(sink, period(2024, 3, 1, 2024, 3, 1));
    EXPECT_TRUE(outcome.stopped);
    EXPECT_EQ(outcome.itemsSearched, kReportYieldEvery);
    EXPECT_EQ(static_cast<int>(sink.rows.size()), kReportYieldEvery - 1);
    EXPECT_FALSE(sink.column("Item #").contains(QStringLiteral("later")));
}

} // namespace bm::reportsearch_test
