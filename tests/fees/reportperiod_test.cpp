/*
 * Pins down the rules for a report period, a text such as "March_2005" made of a full month name,
 * an underscore and a four-digit year. One group of tests covers which texts are valid and the
 * last day of a period. The other covers whether a ledger date such as "Mar-05-2005" lies in a
 * period, and how a period is taken from a date or a file path. A text without a usable month
 * gives an empty string or false, not an error.
 */
#include "fees/reportperiod.h"

#include <gtest/gtest.h>

namespace bm::reportperiod_test {

TEST(ReportPeriod, IsValidOnlyWithOneOfTheTwelveMonthNamesAndAFourDigitYear)
{
    struct Case {
        const char* period;
        bool valid;
    };
    // Spaces around either part and the letter case of the month are ignored, but an abbreviated
    // month, a third part or a path in front makes the period invalid.
    for (const Case c : {Case{"March_2005", true}, Case{"march_2005", true}, Case{"DECEMBER_1999", true},
                         Case{" May _ 2005 ", true}, Case{"Sept_2005", false}, Case{"Mar_2005", false},
                         Case{"March2005", false}, Case{" _2005", false}, Case{"March_ ", false}, Case{"_", false},
                         Case{"", false}, Case{"March_05", false}, Case{"March_20051", false},
                         Case{"March_20a5", false}, Case{"March_2005_x", false}, Case{"../March_2005", false}}) {
        EXPECT_EQ(isperiodvalid(QString::fromUtf8(c.period)), c.valid) << c.period;
    }
}

TEST(ReportPeriod, LastDayIsTheMonthsLastDayAndEmptyForAnInvalidPeriod)
{
    EXPECT_EQ(lastdayofperiod("January_2005"), "31");
    EXPECT_EQ(lastdayofperiod("February_2005"), "28");
    // 2004 is a leap year, so the day depends on the year too.
    EXPECT_EQ(lastdayofperiod("February_2004"), "29");
    EXPECT_EQ(lastdayofperiod("april_2005"), "30");
    EXPECT_EQ(lastdayofperiod("Foo_2005"), "");
}

TEST(ReportPeriod, ADateIsInThePeriodByItsMonthIgnoringLetterCaseAndItsExactYear)
{
    EXPECT_TRUE(dateinperiod("Mar-05-2005", "March_2005"));
    EXPECT_TRUE(dateinperiod("MAR-05-2005", "march_2005"));
    EXPECT_FALSE(dateinperiod("Mar-05-2004", "March_2005"));
    EXPECT_FALSE(dateinperiod("May-05-2005", "March_2005"));
    // An invalid period contains no date at all.
    EXPECT_FALSE(dateinperiod("Mar-05-2005", "Sept_2005"));
}

TEST(ReportPeriod, IsTakenFromALedgerDateAndFromAReportFilesBaseName)
{
    EXPECT_EQ(periodofdate("Sep-30-2005"), "September_2005");
    EXPECT_EQ(periodofdate("Xyz-30-2005"), "");
    EXPECT_EQ(periodoffilename("/app/Reports/Fees/March_2005.txt"), "March_2005");
    // The period comes from the base name, not from what a folder of the path says.
    EXPECT_EQ(periodoffilename("/x/Fees.old/May_2004.txt"), "May_2004");
    EXPECT_EQ(periodoffilename("/app/Reports/Fees/notes.txt"), "");
    // Cut before the name's first ".": a copy kept beside the report names its month too.
    EXPECT_EQ(periodoffilename("/app/Reports/Fees/May_2005.old.txt"), "May_2005");
}

} // namespace bm::reportperiod_test
