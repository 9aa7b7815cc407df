/*
 * Checks the path from the bytes of a downloaded PayPal history to the monthly fee files.
 * loadpaypalhistory fills a Grid, fixpaypaldates rewrites its dates, paypalfeemonths sums the fees
 * by month and savepaypalfeereports writes the files; the tests call them in that order, since the
 * months are read from the rewritten dates. Fees are negative in the history but come out positive
 * by month, while the totals of selected rows keep the history's sign. Row 0 of the grid holds the
 * headings, so a row count is one more than the number of records.
 */
#include "fees/feeskit.h"

#include "core/helpers.h"
#include "fees/paypalfeereport.h"

#include <QFileInfo>

namespace bm::paypalfeereport_test {

using feestest::FeesTest;
using PayPalFeeReport = FeesTest;

// PayPal's history as it downloads it: quoted fields, amounts with thousands separators, a note
// with commas; two years, December 2004 before January 2005 and January 2006 after them.
const QByteArray kHistory =
    "Date, Time, Time Zone, Name, Type, Status, Gross, Fee, Net, Note\r\n"
    "\"1/15/2005\",\"10:00:00\",\"PST\",\"Ann, & Co\",\"Payment Received\",\"Completed\",\"1,200.00\",\"-35.10\",\"1,164.90\",\"a \"\"quoted\"\" note\"\r\n"
    "\"12/3/2004\",\"09:00:00\",\"PST\",\"Bob\",\"Payment Received\",\"Completed\",\"20.00\",\"-0.88\",\"19.12\",\"\"\r\n"
    "\"1/20/2005\",\"10:00:00\",\"PST\",\"Cy\",\"Payment Received\",\"Completed\",\"10.00\",\"-0.59\",\"9.41\",\"\"\r\n"
    "\"2/1/2005\",\"10:00:00\",\"PST\",\"Di\",\"Transfer\",\"Completed\",\"-50.00\",\"0.00\",\"-50.00\",\"\"\r\n"
    "\"1/2/2006\",\"10:00:00\",\"PST\",\"Ed\",\"Payment Received\",\"Completed\",\"2,000.00\",\"-1,000.30\",\"999.70\",\"\"\r\n"
    "\"1/9/2006\",\"10:00:00\",\"PST\",\"Fe\",\"Refund\",\"Completed\",\"-5.00\",\"0.20\",\"-4.80\",\"\"";

TEST_F(PayPalFeeReport, AHistoryWithOrWithoutItsFinalLineBreakGivesEveryMonthByYearAndMonth)
{
    for (const QByteArray& bytes : {kHistory, kHistory + "\r\n"}) {
        Grid history;
        ASSERT_TRUE(loadpaypalhistory(history, bytes));
        EXPECT_EQ(history.Rows(), 7);
        fixpaypaldates(history);
        EXPECT_EQ(history.text(1, u"Date"), "Dec-03-2004");
        EXPECT_EQ(history.text(6, u"Date"), "Jan-09-2006");
        EXPECT_EQ(history.text(2, u"Name"), "Ann, & Co");
        // The February 2005 transfer has a fee of 0.00 and brings forth no month, which leaves
        // three. The two Januaries stay apart because the year counts as well as the month.
        const auto months = paypalfeemonths(history);
        ASSERT_EQ(months.size(), 3u);
        EXPECT_EQ(months[0].label, "December 2004");
        EXPECT_EQ(months[0].fee, Cents(88));
        EXPECT_EQ(months[1].label, "January 2005");
        // 35.10 + 0.59 = 35.69, held as whole cents.
        EXPECT_EQ(months[1].fee, Cents(3569));
        EXPECT_EQ(months[2].label, "January 2006");
        // The refund's fee of +0.20 is set against the payment's -1,000.30, which gives 1000.10.
        EXPECT_EQ(months[2].fee, Cents(100010));
    }
}

TEST_F(PayPalFeeReport, EachMonthWritesItsFeeToItsOwnFileAndAMonthWithoutFeesWritesNone)
{
    Grid history;
    ASSERT_TRUE(loadpaypalhistory(history, kHistory));
    fixpaypaldates(history);
    savepaypalfeereports(paypalfeemonths(history));
    EXPECT_EQ(fileBytes(g().apppath + "/Reports/January_2005_PayPal.txt"), "35.69\r\n");
    // An amount below one is written without a leading zero, and the 1000.10 below without a
    // thousands separator, unlike PayPal's own "1,000.30".
    EXPECT_EQ(fileBytes(g().apppath + "/Reports/December_2004_PayPal.txt"), ".88\r\n");
    EXPECT_EQ(fileBytes(g().apppath + "/Reports/January_2006_PayPal.txt"), "1000.10\r\n");
    EXPECT_FALSE(QFileInfo::exists(g().apppath + "/Reports/February_2005_PayPal.txt"));
}

TEST_F(PayPalFeeReport, AFileThatIsNoHistoryLoadsNothingAndOnlyAnEmptyLastLineIsDropped)
{
    Grid history;
    // These headings begin with Name and have no Fee column. The load refuses them and leaves the
    // grid without even a heading row.
    EXPECT_FALSE(loadpaypalhistory(history, "Name,Date\r\nx,1/1/2005\r\n"));
    EXPECT_EQ(history.Rows(), 0);
    // The literal is split after the byte order mark because "D" and "a" are hex digits and would
    // be read as part of the \xBF escape. The last line holds two empty cells and is dropped:
    // headings and two records remain.
    ASSERT_TRUE(loadpaypalhistory(history, "\xEF\xBB\xBF" "Date,Fee\r\n1/1/2005,-1.00\r\n2/1/2005,-2.00\r\n,\r\n"));
    EXPECT_EQ(history.Rows(), 3);
    // Here the last line lacks its line break but has content, so it must still count as a record.
    ASSERT_TRUE(loadpaypalhistory(history, "Date,Fee\r\n1/1/2005,-1.00\r\n2/1/2005,-2.00"));
    EXPECT_EQ(history.Rows(), 3);
}

TEST_F(PayPalFeeReport, SelectionTotalsKeepTheirSign)
{
    Grid history;
    ASSERT_TRUE(loadpaypalhistory(history, kHistory));
    fixpaypaldates(history);
    EXPECT_FALSE(paypalselectiontotals(history).has_value());
    // In date order rows 2 and 3 are Jan-15 and Jan-20: net 1164.90 + 9.41 = 1174.31, gross
    // 1200.00 + 10.00 = 1210.00.
    history.setSelectedRows({2, 3});
    const auto totals = paypalselectiontotals(history);
    ASSERT_TRUE(totals.has_value());
    EXPECT_EQ(paypalselectiontext(*totals), "Total Net: 1174.31  Total Fees: -35.69  Total Gross: 1210.00");
}

// The history the guide's demo loads gives the month lines and files the guide names (docs/guide/fees-and-reports.md).
TEST_F(PayPalFeeReport, TheDemoHistoryGivesFourMonthsOverTwoYearsWithARefundsFeeOffsettingItsMonth)
{
    // The build has to define this macro as a plain string literal, since QStringLiteral takes
    // nothing else.
    QFile file(QStringLiteral(BM_DEMO_PAYPAL_HISTORY));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    Grid history;
    ASSERT_TRUE(loadpaypalhistory(history, file.readAll()));
    EXPECT_EQ(history.Rows(), 11);
    fixpaypaldates(history);
    EXPECT_EQ(history.text(1, u"Date"), "Oct-02-2025");
    const auto months = paypalfeemonths(history);
    QStringList lines;
    for (const PayPalFeeMonth& month : months)
        lines.append(month.label + ": " + formatmoney(month.fee));
    EXPECT_EQ(lines, (QStringList{"October 2025: 5.55", "November 2025: 35.39", "December 2025: 3.21", "January 2026: .74"}));
    savepaypalfeereports(months);
    EXPECT_EQ(fileBytes(g().apppath + "/Reports/November_2025_PayPal.txt"), "35.39\r\n");
}

TEST_F(PayPalFeeReport, ADateBecomesTheLedgersFormAndAnOddOneStaysAsItIs)
{
    EXPECT_EQ(fixpaypaldate("3/7/2005"), "Mar-07-2005");
    EXPECT_EQ(fixpaypaldate("12/31/2005"), "Dec-31-2005");
    EXPECT_EQ(fixpaypaldate("13/1/2005"), "13/1/2005");
    EXPECT_EQ(fixpaypaldate("2005-03-07"), "2005-03-07");
    // A time after the date is cut off.
    EXPECT_EQ(fixpaypaldate("3/7/2005 10:15:00"), "Mar-07-2005");
    // A year of two digits is no year of its own: it would make a month of the year 5 and its file.
    EXPECT_EQ(fixpaypaldate("3/7/05"), "3/7/05");
    EXPECT_EQ(fixpaypaldate("3/7/205"), "3/7/205");
    Grid history;
    ASSERT_TRUE(loadpaypalhistory(history, "Date,Fee\r\n1/15/2005,-1.00\r\n1/16/05,-2.00\r\n"));
    fixpaypaldates(history);
    const auto months = paypalfeemonths(history);
    // The row dated 1/16/05 keeps its odd date and adds nothing: January has 1.00, not 3.00.
    ASSERT_EQ(months.size(), 1u);
    EXPECT_EQ(months[0].label, "January 2005");
    EXPECT_EQ(months[0].fee, Cents(100));
}

} // namespace bm::paypalfeereport_test
