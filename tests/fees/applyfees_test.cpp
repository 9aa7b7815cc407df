/*
 * Checks how the fees of the ledger reach the "eBay Fees" cells of the sale records. Each test
 * fills the ledger with addFee, adds records to the grid that fromgrid returns, and hands the
 * per-item totals of itemfeetotals to applyfeetotals, which writes the cells. The results are
 * compared as text, so the form of an amount (".35", "-1.50") is checked along with its value.
 */
#include "fees/feeskit.h"

#include "core/storekit.h"

#include "fees/applyfees.h"
#include "fees/feereport.h"

namespace bm::applyfees_test {

using feestest::FeesTest;
using storekit::addRecord;
using storekit::cell;

class ApplyFees : public FeesTest
{
protected:
    void SetUp() override
    {
        FeesTest::SetUp();
        storekit::freshRecordStore();
    }
};

TEST_F(ApplyFees, AnItemsFeesLessItsCreditsReachItsRecordAndItsTotalsAreRecalculated)
{
    // Item 1000001 comes to .35 + 2.00 - 2.00 = .35. Item 1000002 comes to 1.00 - 2.50 = -1.50: a
    // total may fall below zero, and the credit counts although its type is in small letters.
    addFee("Mar-05-2005", "1000001", "Insertion Fee", ".35");
    addFee("Mar-05-2005", "1000001", "Final Value Fee", "2.00");
    addFee("Apr-05-2004", "1000001", "Final Value Fee Credit", "2.00"); // every date counts
    addFee("Mar-05-2005", "1000002", "Final Value Fee", "1.00");
    addFee("Mar-05-2005", "1000002", "Final value fee credit", "2.50");
    // This fee carries *** in place of an item number. It must not reach the record whose "Item #"
    // also reads ***.
    addFee("Mar-05-2005", "***", "Subscription Fee", "15.95");
    Grid& records = fromgrid();
    const int first = addRecord(records, {{"Item #", "1000001"}, {"Current Bid", "10.00"}, {"Qty", "1"}});
    const int second = addRecord(records, {{"Item #", "1000002"}, {"eBay Fees", "9.00"}});
    const int other = addRecord(records, {{"Item #", "1000003"}, {"eBay Fees", "4.00"}});
    const int stars = addRecord(records, {{"Item #", "***"}, {"eBay Fees", "1.00"}});

    // The two are first and second. The record without a fee in the ledger and the *** record keep
    // the amounts they had.
    EXPECT_EQ(applyfeetotals(records, itemfeetotals(ledger)), 2);
    EXPECT_EQ(cell(records, first, "eBay Fees"), ".35");
    EXPECT_EQ(cell(records, second, "eBay Fees"), "-1.50");
    EXPECT_EQ(cell(records, other, "eBay Fees"), "4.00");
    EXPECT_EQ(cell(records, stars, "eBay Fees"), "1.00");
    EXPECT_EQ(cell(records, first, "SubTotal"), "10.00");
    EXPECT_NE(cell(records, first, "Profit"), "");
}

// Each share rounded half away from zero, as every charge shared over records is.
TEST_F(ApplyFees, AFeeSharedOverSeveralRecordsLosesNoCentAndTheLastCarriesTheRest)
{
    // 1.00 over three records gives .33, .33 and the remaining .34; 2.00 gives .67, .67 and the
    // remaining .66, so the last share can be the larger or the smaller one.
    addFee("Mar-05-2005", "1000001", "Final Value Fee", "1.00");
    addFee("Mar-05-2005", "1000009", "Final Value Fee", "3.00");
    addFee("Mar-05-2005", "1000005", "Final Value Fee", "2.00");
    Grid& records = fromgrid();
    for (const char* item : {"1000001", "1000009", "1000005"}) {
        for (int i = 0; i < 3; ++i)
            addRecord(records, {{"Item #", item}});
    }
    applyfeetotals(records, itemfeetotals(ledger));
    EXPECT_EQ(storekit::columnTexts(records, "eBay Fees"),
              QStringList({".33", ".33", ".34", "1.00", "1.00", "1.00", ".67", ".67", ".66"}));
}

TEST_F(ApplyFees, TheMonthlyReportAndTheRecordsTellACreditAlike)
{
    for (const char* type : {"Final Value Fee credit", "FINAL VALUE FEE CREDIT", "Credit Card Fee"}) {
        setupfeesgrid(ledger);
        addFee("Mar-05-2005", "1000001", "Final Value Fee", "5.00");
        addFee("Mar-05-2005", "1000001", type, "1.00");
        Grid& records = fromgrid();
        // Only the header row stays, so the record added next is row 1, the row read below.
        records.setRows(1);
        addRecord(records, {{"Item #", "1000001"}});
        applyfeetotals(records, itemfeetotals(ledger));
        const auto report = buildfeereport(ledger, "March_2005");
        // The two results are compared with each other and not with a fixed amount, so a credit
        // rule changed on one side alone fails here.
        EXPECT_EQ(cell(records, 1, "eBay Fees"), report.back().amount) << type;
    }
}

} // namespace bm::applyfees_test
