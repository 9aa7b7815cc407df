/*
 * Checks the sales report from grid to file. Rows typed into the fixture's sales grid are summed
 * by computesalestotals, salesreportrows turns the sums into label and amount pairs, and
 * savesalesreport and loadsalesreport carry those pairs to disk and back. The eBay and PayPal fee
 * totals come from files of the same month, found by a key such as May_2005, and each result tells
 * a found amount from a missing file and an unreadable one. The file tests need the report folders
 * that the fixture creates in SetUp.
 */
#include "saleskit.h"

#include "core/recordcolumnkeys.h"
#include "fees/paypalfeereport.h"
#include "fees/salesreport.h"

namespace bm::salesreport_test {
namespace {

using salestest::SalesTest;

// A sales-grid row of the cells given by key.
void addSale(Grid& sales, std::initializer_list<std::pair<QStringView, const char*>> cells)
{
    // The row is added first, so Rows() - 1 below is the new last row. Row 0 holds the column
    // keys, so the first sale lands in row 1.
    sales.setRows(sales.Rows() + 1);
    for (const auto& [key, text] : cells)
        sales.setText(sales.Rows() - 1, key, QString::fromUtf8(text));
}

// The report's rows as "label|value".
QStringList rowsOf(const std::vector<FeeReportLine>& rows)
{
    QStringList out;
    for (const FeeReportLine& row : rows)
        out.append(row.label + QLatin1Char('|') + row.amount);
    return out;
}

using SalesReport = SalesTest;

// Total Sales is 262144.00 + .01 + .00 - 5.00 = 262139.01, and Gross Sales is 262150.00 + .01 =
// 262150.01. Amounts under a dollar print without a leading zero.
TEST_F(SalesReport, TheReportSumsEveryColumnInExactCentsAndCountsSoldAndUnsoldItems)
{
    addSale(sales, {{col::ItemNumber, "1001"}, {col::Qty, "3"}, {col::SubTotal, "262144.00"},
                    {col::TotalCharges, "262150.00"}, {col::AmountPaid, "262150.00"}, {col::Shipping, "6.00"},
                    {col::Commission, ".40"}, {col::ItemCost, "100.00"}, {col::MiscFees, ".25"}});
    // An empty Qty counts 0 items; .01 on 262144.00 is kept (a single-precision total loses it).
    addSale(sales, {{col::ItemNumber, "1002"}, {col::Qty, ""}, {col::SubTotal, ".01"}, {col::TotalCharges, ".01"},
                    {col::AmountDue, ".01"}, {col::SalesTax, "1.10"}, {col::OtherCharge, ".20"},
                    {col::PackingCharge, "1.00"}, {col::Insurance, "1.30"}});
    // This row and the next have no positive subtotal, so they count as unsold and Items Sold
    // stays at the first row's 3. Their quantities add up to 3, yet the report shows 2 unsold: the
    // count is not the plain sum of Qty.
    addSale(sales, {{col::ItemNumber, "1003"}, {col::Qty, "1"}, {col::SubTotal, ".00"}, {col::TotalCharges, ".00"}});
    addSale(sales, {{col::ItemNumber, "1004"}, {col::Qty, "2"}, {col::SubTotal, "-5.00"}});

    const SalesTotals t = computesalestotals(sales);
    // Default fee totals print as .00 and a skipped count of 0 adds no row. The underscore of the
    // period key becomes a space in the heading.
    const std::vector<FeeReportLine> rows = salesreportrows(t, "May_2005", FeeTotal{}, FeeTotal{}, 0);

    EXPECT_EQ(rowsOf(rows), QStringList({"Sales Report for|May 2005",
                                         "Items Sold|3",
                                         "UnSold Items|2",
                                         "Total Sales (includes non-eBay sales)|262139.01",
                                         "Sales Tax|1.10",
                                         "Other Tax/Fee|.20",
                                         "Shipping Charges|6.00",
                                         "Packing Charges|1.00",
                                         "Insurance Charges|1.30",
                                         "Gross Sales(includes S&H charges, tax, etc)|262150.01",
                                         "Collected|262150.00",
                                         "UnCollected|.01",
                                         "|",
                                         "eBay Fees|.00",
                                         "PayPal Fees|.00",
                                         "Misc Fees|.25",
                                         "Commissions|.40",
                                         "Cost of Items|100.00",
                                         "|", "|", "|", "|", "|"}));
}

// The match is case-sensitive: N/A and AZ-1234 are non-eBay, while n/a and az-1 are not.
TEST_F(SalesReport, NonEbaySalesAreToldByTheirItemNumberAndAddTheirPairOfRows)
{
    struct Case {
        const char* item;
        bool nonebay;
    };
    for (const Case& c : {Case{"AZ-1234", true}, Case{"XBVY", true}, Case{"N/A", true}, Case{"OS-55", false},
                          Case{"n/a", false}, Case{"az-1", false}, Case{"110245770201", false}})
        EXPECT_EQ(isnonebayitem(QLatin1String(c.item)), c.nonebay) << c.item;

    // The non-eBay sale is shown on its own as 10.00 and is also part of the total, 10.00 + 5.00 =
    // 15.00.
    addSale(sales, {{col::ItemNumber, "N/A"}, {col::Qty, "1"}, {col::SubTotal, "10.00"}});
    addSale(sales, {{col::ItemNumber, "1001"}, {col::Qty, "1"}, {col::SubTotal, "5.00"}});
    const std::vector<FeeReportLine> rows =
        salesreportrows(computesalestotals(sales), "May_2005", FeeTotal{}, FeeTotal{}, 2);
    ASSERT_EQ(rows.size(), size_t(kSalesReportRows));
    EXPECT_EQ(rowsOf(rows).mid(1, 5), QStringList({"Items Sold|2", "UnSold Items|0", "Non-eBay Items|1",
                                                   "Non-eBay Sales|10.00",
                                                   "Total Sales (includes non-eBay sales)|15.00"}));
    // The two non-eBay rows push this one down from index 17 to 19. The blank rows at the end
    // shrink to match, so the report keeps its fixed row count.
    EXPECT_EQ(rows[19].label, "Cost of Items");
    // The records the gathering skipped are counted on the report.
    EXPECT_EQ(rowsOf(rows).mid(20, 3), QStringList({"|", kSkippedLabel + "|2", "|"}));
}

TEST_F(SalesReport, ASalesGridWithoutAColumnTheReportReadsOrAnOverflowingTotalIsAFailure)
{
    // In cents this is 9223372036854775800, just below the largest signed 64-bit value of
    // 9223372036854775807. One such sale fits and adding the second overflows, which must throw
    // instead of wrapping to a negative total.
    addSale(sales, {{col::ItemNumber, "1"}, {col::SubTotal, "92233720368547758.00"}, {col::Qty, "1"}});
    addSale(sales, {{col::ItemNumber, "2"}, {col::SubTotal, "92233720368547758.00"}, {col::Qty, "1"}});
    EXPECT_THROW(computesalestotals(sales), std::runtime_error);
    // This grid knows a single column. A column the totals need but cannot find has to throw, as
    // reading it as zero would give a believable but wrong report.
    Grid other;
    other.setCols(1);
    other.setRows(2);
    other.setTextMatrix(0, 0, QStringLiteral("Item #"));
    // The keys are taken from the texts of row 0, so the heading must be set before this call.
    other.setColKeysFromRow0();
    EXPECT_THROW(computesalestotals(other), std::out_of_range);
}

// The total is taken from the last line that holds anything. Blank lines, lines of spaces and a
// lone comma after it are passed over, and the label itself is not checked, as the quoted "Fees,
// all of them" shows.
TEST_F(SalesReport, TheEbayFeeTotalIsTheFeeReportsNetLineWhateverFollowsItOrHowItIsQuoted)
{
    struct Case {
        const char* file;
        FeeTotal::State state;
        const char* shown;
    };
    const Case cases[] = {
        {"eBay Fees Report for ,May 2005\r\nFinal Value Fees,3.75\r\n\r\nNet eBay Fees,12.5\r\n", FeeTotal::State::Found,
         "12.50"},
        {"\"eBay Fees Report for \",May 2005\r\n\"Net eBay Fees\",\"2.50\"\r\n\r\n,\r\n  \r\n", FeeTotal::State::Found,
         "2.50"},
        {"Total Credits,1.25\nNet eBay Fees,-1.25\n\n\n", FeeTotal::State::Found, "-1.25"},
        {"\"Fees, all of them\",4.00\n", FeeTotal::State::Found, "4.00"},
        {"Net eBay Fees,lots\r\n", FeeTotal::State::Unreadable, "unreadable"},
        {"\r\n\r\n", FeeTotal::State::Unreadable, "unreadable"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        // Every case writes to the same month's path, so each one reads its own content in place
        // of the case before.
        storekit::writeBytes(feereportpath("May_2005"), c.file);
        const FeeTotal total = getebayfees(QStringLiteral("May_2005"));
        EXPECT_EQ(total.state, c.state);
        EXPECT_EQ(feetotaltext(total), QLatin1String(c.shown));
        if (c.state == FeeTotal::State::Unreadable) {
            EXPECT_TRUE(total.why.contains("May_2005.txt")) << total.why.toStdString();
        }
    }
    // A month with no file is Missing and prints .00, whereas a file holding nothing but blank
    // lines is Unreadable and says so on the report.
    const FeeTotal missing = getebayfees(QStringLiteral("June_2005"));
    EXPECT_EQ(missing.state, FeeTotal::State::Missing);
    EXPECT_EQ(feetotaltext(missing), ".00");
}

TEST_F(SalesReport, ThePaypalFeeTotalIsTheFirstLineOfTheMonthsPaypalFile)
{
    EXPECT_EQ(paypalfeespath("January_2005"), g().apppath + "/Reports/January_2005_PayPal.txt");
    EXPECT_EQ(getpaypalfees("January_2005").state, FeeTotal::State::Missing);
    storekit::writeBytes(paypalfeespath("January_2005"), "1.79\r\n");
    EXPECT_EQ(feetotaltext(getpaypalfees("January_2005")), "1.79");
    // The good amount on the second line must not be picked up: the first line alone decides.
    storekit::writeBytes(paypalfeespath("January_2005"), "not a total\r\n1.79\r\n");
    EXPECT_EQ(getpaypalfees("January_2005").state, FeeTotal::State::Unreadable);
    // The month's file as the PayPal fee window writes it.
    savepaypalfeereports({{QStringLiteral("September 2005"), Cents(123456)}});
    // The window saves under "September 2005" with a space and the report asks with an underscore,
    // so both must arrive at the same file. 123456 cents read back as 1234.56.
    EXPECT_EQ(feetotaltext(getpaypalfees("September_2005")), "1234.56");
}

// The Gross Sales label contains commas, so it survives a comma-separated file only if it is
// quoted on saving and unquoted on loading. The blank spacer rows have to come back too, since the
// whole list is compared.
TEST_F(SalesReport, ASavedReportLoadsBackRowForRowWithTheLabelThatHoldsCommas)
{
    addSale(sales, {{col::ItemNumber, "1"}, {col::Qty, "1"}, {col::SubTotal, "2.00"}});
    const std::vector<FeeReportLine> rows =
        salesreportrows(computesalestotals(sales), "May_2005", FeeTotal{}, FeeTotal{}, 0);
    savesalesreport(rows, QStringLiteral("May_2005"));
    EXPECT_EQ(salesreportpath("May_2005"), g().apppath + "/Reports/Sales/May_2005.txt");
    EXPECT_EQ(rowsOf(loadsalesreport(salesreportpath("May_2005"))), rowsOf(rows));
}

} // namespace
} // namespace bm::salesreport_test
