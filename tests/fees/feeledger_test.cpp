/*
 * Checks which fees the ledger takes in, how a selection is totalled and what reaches the ledger's
 * file. handlefee returns whether it added a row, cleanoutold cuts the ledger to its limit and
 * saves it, and loadledger reads the file back. Row 0 is the header, so a ledger with one fee has
 * two rows.
 */
#include "fees/feeskit.h"

#include "platform/tablefile.h"

namespace bm::feeledger_test {

using feestest::FeesTest;
using FeeLedger = FeesTest;

TEST_F(FeeLedger, AFeeIsAddedOnceAndTheSameItemMatchesWhateverItsLetterCase)
{
    const QStringList none;
    // The first two differ only in letter case and count as one fee; another date or another
    // amount makes a new one. The item keeps the case it came with, while the type is stored as
    // "Final Value Fee".
    EXPECT_TRUE(handlefee(ledger, {"Mar-05-2005", "12345a", "final value fee", Cents(35)}, none));
    EXPECT_FALSE(handlefee(ledger, {"Mar-05-2005", "12345A", "Final Value Fee", Cents(35)}, none));
    EXPECT_TRUE(handlefee(ledger, {"Mar-06-2005", "12345A", "Final Value Fee", Cents(35)}, none));
    EXPECT_TRUE(handlefee(ledger, {"Mar-06-2005", "12345A", "Final Value Fee", Cents(36)}, none));
    // The non-breaking space at the end of the type is dropped before it is stored.
    EXPECT_TRUE(handlefee(ledger, {"Mar-06-2005", "", "subscription fee\u00a0", Cents(1595)}, none));
    EXPECT_EQ(ledgerRows(), QStringList({"Mar-05-2005|12345a|Final Value Fee|.35",
                                         "Mar-06-2005|12345A|Final Value Fee|.35",
                                         "Mar-06-2005|12345A|Final Value Fee|.36",
                                         "Mar-06-2005|***|Subscription Fee|15.95"}));
}

TEST_F(FeeLedger, ATypeHoldingANotAFeeTextInAnyLetterCaseOrNoTypeIsNotRecorded)
{
    const QStringList notafee = {"PAYMENT", "", "invoice"};
    EXPECT_FALSE(handlefee(ledger, {"Mar-05-2005", "1234567", "Payment Received", Cents(500)}, notafee));
    EXPECT_FALSE(handlefee(ledger, {"Mar-05-2005", "1234567", "Your invoice", Cents(500)}, notafee));
    EXPECT_FALSE(handlefee(ledger, {"Mar-05-2005", "1234567", "  ", Cents(500)}, notafee));
    EXPECT_TRUE(handlefee(ledger, {"Mar-05-2005", "1234567", "Insertion Fee", Cents(500)}, notafee));
    EXPECT_EQ(ledger.Rows(), 2);
}

TEST_F(FeeLedger, SelectionTotalsSubtractCreditsByTheOneCreditRule)
{
    addFee("Mar-05-2005", "111111", "Final Value Fee", "12.50");
    addFee("Mar-05-2005", "111111", "Final Value Fee Credit", "2.00");
    addFee("Mar-05-2005", "222222", "Insertion fee credit", "1.00");
    addFee("Mar-05-2005", "222222", "Credit Card Fee", "0.10");
    // With nothing selected there is no total at all, which is not the same as a total of zero.
    EXPECT_FALSE(selectiontotal(ledger).has_value());
    ledger.setSelectedRows({1, 2});
    // 12.50 - 2.00 = 10.50. The next selection holds two credits and gives -2.00 - 1.00 = -3.00.
    EXPECT_EQ(selectiontotal(ledger), Cents(1050));
    ledger.setSelectedRows({2, 3});
    EXPECT_EQ(selectiontotal(ledger), Cents(-300));
    // "Credit" at the start is a fee that names credit cards, not a credit.
    ledger.setSelectedRows({4});
    EXPECT_EQ(selectiontotal(ledger), Cents(10));
}

TEST_F(FeeLedger, ALedgerAtItsLimitIsSavedWholeAndOneRowMoreDropsTheOldest)
{
    // Adds one fee less than the limit, because the header row counts towards it. The oldest fee
    // sits in row 7, in the middle of newer ones, so dropping the first or last row would not
    // remove it.
    for (int r = 1; r < kLedgerRowLimit; ++r)
        addFee(r == 7 ? "Jan-01-2004" : "Mar-05-2005", QString::number(100000 + r), "Insertion Fee", ".35");
    cleanoutold(ledger);
    Grid loaded;
    loadledger(loaded);
    EXPECT_EQ(loaded.Rows(), kLedgerRowLimit);
    EXPECT_EQ(loaded.text(7, feecol::ReferenceDate), "Jan-01-2004");

    addFee("Apr-01-2005", "999999", "Insertion Fee", ".35");
    cleanoutold(ledger);
    loadledger(loaded);
    ASSERT_EQ(loaded.Rows(), kLedgerRowLimit);
    // The newest fee was added last but must come first after the cut.
    EXPECT_EQ(loaded.text(1, feecol::ItemNumber), "999999");
    EXPECT_EQ(loaded.FindRow("Jan-01-2004", 1, loaded.colIndexOf(feecol::ReferenceDate)), -1);
    EXPECT_EQ(loaded.TextMatrix(0, 1), "Reference Date");
}

TEST_F(FeeLedger, AMissingFileIsAnEmptyLedgerThatSavesItsHeaderRow)
{
    loadledger(ledger);
    EXPECT_EQ(ledger.Rows(), 1);
    cleanoutold(ledger);
    // One row of five columns: the header alone.
    EXPECT_EQ(readTableFileSize(ledgerpath()), std::make_pair(1, 5));
}

} // namespace bm::feeledger_test
