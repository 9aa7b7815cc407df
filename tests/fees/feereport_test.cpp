/*
 * Exercises the path from a fee ledger to a monthly report, to its text file and back. The tests
 * fill the fixture's ledger with addFee, have buildfeereport add up one period, and compare the
 * resulting lines; savefeereport then writes them under the path that feereportpath gives for the
 * period. A period is a month name and a year joined by an underscore, as in "March_2005", and it
 * both selects the fees and names the file.
 */
#include "fees/feeskit.h"

#include "fees/feereport.h"

#include <QFileInfo>

namespace bm::feereport_test {

using feestest::FeesTest;

class FeeReport : public FeesTest
{
protected:
    static QStringList lines(const std::vector<FeeReportLine>& report)
    {
        // Label and amount are joined by '|', so a spacer line, with both parts empty, reads as a
        // lone "|" in the expected lists.
        QStringList out;
        for (const FeeReportLine& l : report)
            out.append(l.label + '|' + l.amount);
        return out;
    }
};

TEST_F(FeeReport, AMonthGivesItsTypesSmallestFirstItsTotalsAndTheNetInExactCents)
{
    addFee("Mar-05-2005", "111111", "Final Value Fee", "1.25");
    addFee("Mar-20-2005", "222222", "Final Value Fee", "2.50");
    addFee("Mar-21-2005", "222222", "Final Value Fee Credit", "1.25");
    addFee("Mar-21-2004", "333333", "Final Value Fee", "9.00");   // another year
    addFee("Apr-01-2005", "333333", "Final Value Fee", "9.00");   // another month
    for (int i = 0; i < 3; ++i)
        addFee("Mar-22-2005", "444444", "Insertion Fee", ".10"); // three dimes add up exactly
    // Of the March 2005 fees, 1.25 + 2.50 make 3.75 and three times .10 makes .30, together 4.05;
    // less the 1.25 credit, 2.80 is left as the net.
    const auto report = buildfeereport(ledger, "March_2005");
    EXPECT_EQ(lines(report), QStringList({"eBay Fees Report for |March 2005", "Insertion Fees|.30",
                                          "Final Value Fee Credits|1.25", "Final Value Fees|3.75", "|",
                                          "Total Fees|4.05", "Total Credits|1.25", "|", "Net eBay Fees|2.80"}));
    ASSERT_TRUE(savefeereport(report, "March_2005"));
    const QByteArray file = fileBytes(feereportpath("March_2005"));
    // On disk a comma stands between label and amount, and lines end in CR LF, the last one
    // included.
    EXPECT_TRUE(file.endsWith("\r\nNet eBay Fees,2.80\r\n")) << file.toStdString();
    // The ledger is left in type order.
    EXPECT_EQ(ledger.text(1, feecol::FeeCreditType), "Final Value Fee");
}

TEST_F(FeeReport, ThePeriodsMonthMatchesWhateverItsLetterCaseAndCreditsFollowTheOneRule)
{
    addFee("MAR-05-2005", "111111", "Final Value Fee", "3.00");
    addFee("Mar-06-2005", "111111", "Final value fee credit", "1.00");
    addFee("Mar-07-2005", "111111", "Final Value Fee", "2.00");
    const auto report = buildfeereport(ledger, "march_2005");
    // The eight lines are the title, one credit type, one fee type, a spacer, the two totals, a
    // spacer and the net, so index 4 is the total of fees (3.00 + 2.00) and index 5 the total of
    // credits.
    ASSERT_EQ(report.size(), 8u);
    EXPECT_EQ(report[4].amount, "5.00");
    EXPECT_EQ(report[5].amount, "1.00");
    EXPECT_EQ(report.back().amount, "4.00");
}

TEST_F(FeeReport, AMonthWithoutFeesGivesTheTitleAloneAndWritesNoFile)
{
    addFee("Mar-05-2005", "111111", "Final Value Fee", "3.00");
    const auto report = buildfeereport(ledger, "May_2005");
    EXPECT_EQ(lines(report), QStringList({"eBay Fees Report for |May 2005"}));
    // A report that holds nothing but its title is refused with false, and no file is created for
    // it.
    EXPECT_FALSE(savefeereport(report, "May_2005"));
    EXPECT_FALSE(QFileInfo::exists(feereportpath("May_2005")));
}

TEST_F(FeeReport, AnInvalidPeriodCountsNothingAndSavesNothing)
{
    addFee("Sep-05-2005", "111111", "Final Value Fee", "3.00");
    // "Sept" is no accepted month name, so even the September fee stays out and the title alone
    // remains.
    const auto report = buildfeereport(ledger, "Sept_2005");
    EXPECT_EQ(report.size(), 1u);
    // This report is built for a valid period and does hold the fee; the save is refused because
    // of the period it is given.
    EXPECT_FALSE(savefeereport(buildfeereport(ledger, "September_2005"), "Sept_2005"));
    EXPECT_TRUE(QDir(g().apppath + "/Reports/Fees").isEmpty());
}

TEST_F(FeeReport, ASavedReportLoadsBackCellForCellWithItsPeriod)
{
    // The type contains the separator itself, quotes, an ampersand and angle brackets, so reading
    // the line back works only if the writer keeps such characters apart from the layout of the
    // file.
    addFee("Jun-05-2005", "111111", "Fee, \"special\" & <odd>", "3.00");
    const auto report = buildfeereport(ledger, "June_2005");
    ASSERT_TRUE(savefeereport(report, "June_2005"));
    const LoadedFeeReport loaded = loadfeereport(feereportpath("June_2005"));
    EXPECT_EQ(loaded.period, "June_2005");
    EXPECT_EQ(lines(loaded.lines), lines(report));
}

TEST_F(FeeReport, MoreThanAHundredKindsOfFeesInOneMonthFailTheReport)
{
    // Padding to three digits gives "Fee 000" to "Fee 100", 101 different types with one fee each,
    // one more than a report takes.
    for (int i = 0; i < 101; ++i)
        addFee("Mar-05-2005", "111111", QString("Fee %1").arg(i, 3, 10, QLatin1Char('0')), "1.00");
    EXPECT_THROW(buildfeereport(ledger, "March_2005"), std::runtime_error);
}

} // namespace bm::feereport_test
