/*
 * Checks the money arithmetic on auction records: a row's totals, its commission, its default
 * charges, edits spread over the selected rows, and the line of bid totals. A test puts text cells
 * into a grid with addRecord, calls the function under test on the row number it got back, and
 * compares the cell texts read afterwards. Apart from one test with a grid of its own and the
 * quantity rule, which needs no grid, the tests work on the shared fromgrid(), and some also set
 * curitem() or settings() first. Because texts are compared, the money form is checked too: two
 * decimals and no zero before the point, as in .00.
 */
#include "core/recordtotals.h"

#include "core/curitem.h"
#include "core/hooks.h"
#include "core/recordcolumnkeys.h"
#include "core/recordgrids.h"
#include "core/recordmodel.h"
#include "core/settings.h"
#include "core/windowstate.h"
#include "dialogs/recordquestions.h"
#include "platform/clock.h"
#include "storekit.h"
#include "support/scripteddialoghost.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <utility>
#include <vector>

namespace bm {
namespace {

using storekit::addRecord;
using storekit::cell;

// The grid is reached through a global function, so records of an earlier test would still be
// there without the fresh store made here before each test.
class RecordTotals : public ::testing::Test
{
protected:
    void SetUp() override { storekit::freshRecordStore(); }
};

TEST_F(RecordTotals, RecalculationGivesExactCentsForEveryCase)
{
    struct Case {
        const char* name;
        storekit::Cells input;
        // Holds just the cells a case is about; a column not named here is not compared.
        std::map<QString, QString> expected;
    };
    // Profit starts from Amount Paid and not from SubTotal. That is why a SubTotal that cannot be
    // worked out leaves "old" in itself, Total Charges and Amount Due, while Profit still comes
    // out as 1.00 - 2.00 = -1.00. The quantity is rounded half to even on its decimal digits: 2.5
    // gives 2 and 3.5 gives 4, but 2.5000000000000000001 lies above the half and gives 3.
    const Case cases[] = {
        {"the worked example",
         {{"Current Bid", "12.5"}, {"Qty", "2"}, {"Shipping", "4"}, {"Insurance", "1.3"}, {"Packing Charge", ".5"},
          {"Amount Paid", "20"}, {"eBay Fees", "1.1"}, {"Item Cost", "3"}},
         {{"SubTotal", "25.00"}, {"Total Charges", "30.80"}, {"Amount Due", "10.80"}, {"Profit", "10.10"},
          {"Current Bid", "12.50"}, {"Insurance", "1.30"}, {"Sales Tax", ".00"}}},
        {"tenths that binary fractions cannot hold add up exactly",
         {{"Current Bid", ".1"}, {"Qty", "1"}, {"Shipping", ".2"}, {"Amount Paid", ".3"}, {"Misc Fees", ".1"},
          {"eBay Fees", ".2"}},
         {{"Total Charges", ".30"}, {"Amount Due", ".00"}, {"Profit", "-.20"}}},
        {"amounts above 100,000.00 keep every cent",
         {{"Current Bid", "123456.78"}, {"Qty", "3"}, {"Shipping", "99999.99"}, {"Amount Paid", "250000.01"}},
         {{"SubTotal", "370370.34"}, {"Total Charges", "470370.33"}, {"Amount Due", "220370.32"},
          {"Profit", "150000.02"}}},
        {"empty cells come back as .00 and a typed 7 as 7.00",
         {{"Current Bid", "7"}},
         {{"Current Bid", "7.00"}, {"SubTotal", ".00"}, {"Shipping", ".00"}, {"Amount Paid", ".00"},
          {"Total Charges", ".00"}, {"Profit", ".00"}}},
        {"a multi-quantity row without a buyer counts its bids",
         {{"DI", "1"}, {"Dutch Bids", "3"}, {"Qty", "10"}, {"Current Bid", "2"}},
         {{"SubTotal", "6.00"}}},
        {"a multi-quantity sale to a buyer counts the quantity",
         {{"DI", "1"}, {"Dutch Bids", "3"}, {"Qty", "10"}, {"Current Bid", "2"}, {"UserID", "buyer"}},
         {{"SubTotal", "20.00"}}},
        {"a half quantity rounds to the even neighbour (down)", {{"Qty", "2.5"}, {"Current Bid", "1"}},
         {{"SubTotal", "2.00"}}},
        {"a half quantity rounds to the even neighbour (up)", {{"Qty", "3.5"}, {"Current Bid", "1"}},
         {{"SubTotal", "4.00"}}},
        {"an ended item with a buyer and a bid is marked sold",
         {{"ES", "1"}, {"Current Bid", "5"}, {"UserID", "buyer"}, {"Qty", "1"}},
         {{"ES", "3"}, {"SubTotal", "5.00"}}},
        {"a quantity with many decimals rounds on its digits", {{"Qty", "2.5000000000000000001"}, {"Current Bid", "1"}},
         {{"SubTotal", "3.00"}}},
        {"a quantity with thousands", {{"Qty", "1,000"}, {"Current Bid", "1.5"}}, {{"SubTotal", "1500.00"}}},
        {"a sign after a sign reads 0", {{"Current Bid", "+-3"}, {"Qty", "1"}}, {{"Current Bid", ".00"}, {"SubTotal", ".00"}}},
        {"a decimal comma ends the amount", {{"Current Bid", "94,50"}, {"Qty", "1"}},
         {{"Current Bid", "94.00"}, {"SubTotal", "94.00"}}},
        {"leading zeros keep the amount", {{"Shipping", "00000000000000004.25"}},
         {{"Shipping", "4.25"}, {"Total Charges", "4.25"}}},
        {"an amount too long to add keeps every digit; the totals it feeds stay as they were",
         {{"Current Bid", "123456789012345678901.50"}, {"Qty", "1"}, {"SubTotal", "old"}, {"Total Charges", "old"},
          {"Amount Due", "old"}, {"Shipping", "2"}, {"Amount Paid", "1"}},
         {{"Current Bid", "123456789012345678901.50"}, {"SubTotal", "old"}, {"Total Charges", "old"},
          {"Amount Due", "old"}, {"Shipping", "2.00"}, {"Profit", "-1.00"}}},
        // Like an amount too long to add: a quantity beyond a 32-bit count is no 0 (it made the
        // SubTotal .00 and the Total Charges the charges alone).
        {"a quantity too long for a whole number leaves the totals it feeds as they were",
         {{"Qty", "3000000000"}, {"Current Bid", "1"}, {"SubTotal", "old"}, {"Total Charges", "old"},
          {"Amount Due", "old"}, {"Shipping", "2"}, {"Amount Paid", "1"}},
         {{"Current Bid", "1.00"}, {"SubTotal", "old"}, {"Total Charges", "old"}, {"Amount Due", "old"},
          {"Shipping", "2.00"}, {"Profit", "-1.00"}}},
        {"a multi-quantity row's bids too many to count likewise",
         {{"DI", "1"}, {"Dutch Bids", "99999999999999999999"}, {"Qty", "1"}, {"Current Bid", "2"}, {"SubTotal", "old"}},
         {{"SubTotal", "old"}}},
        {"an ended item with a bid but no buyer is not marked sold",
         {{"ES", "1"}, {"Current Bid", "5"}, {"Qty", "1"}, {"Shipping", "4"}},
         {{"ES", "1"}, {"Shipping", "4.00"}, {"SubTotal", "5.00"}}},
        {"only an end state of exactly 1 is marked sold",
         {{"ES", "1.0"}, {"Current Bid", "5"}, {"UserID", "buyer"}, {"Shipping", "4"}},
         {{"ES", "1.0"}, {"Shipping", "4.00"}}},
        {"a multi-quantity mark other than 1 counts the bids, buyer or not",
         {{"DI", "2"}, {"Dutch Bids", "3"}, {"Qty", "10"}, {"Current Bid", "2"}, {"UserID", "buyer"}},
         {{"SubTotal", "6.00"}}},
        {"an unsold item owes no shipping or insurance",
         {{"ES", "1"}, {"Current Bid", "0"}, {"Shipping", "4"}, {"Insurance", "1"}, {"Sales Tax", "1"}},
         {{"ES", "1"}, {"Shipping", ".00"}, {"Insurance", ".00"}, {"Total Charges", "1.00"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The fixture's SetUp runs once for the whole table, so each case needs its own fresh
        // store.
        storekit::freshRecordStore();
        int row = addRecord(fromgrid(), c.input);
        recalcrow(row);
        // EXPECT rather than ASSERT, so one run shows every wrong cell of a case, each with its
        // column name.
        for (const auto& [key, value] : c.expected)
            EXPECT_EQ(fromgrid().text(row, key), value) << key.toStdString();
    }
}

// Total Charges must still read "old" after the exception, so the missing column has to be noticed
// before that cell is written.
TEST_F(RecordTotals, AGridWithoutAColumnTheTotalsReadFailsInsteadOfCountingItEmpty)
{
    // A record grid whose "Sales Tax" column was lost: the totals must not come out as if the tax
    // were 0.
    Grid grid;
    // The grid gets the full set of columns first and then loses one, so Sales Tax is the single
    // difference from a normal record grid.
    writeDefaultKeyRow(grid);
    grid.removeCol(grid.colIndexOf(col::SalesTax));
    int row = addRecord(grid, {{"Current Bid", "10"}, {"Qty", "1"}, {"Total Charges", "old"}});
    EXPECT_THROW(recalcRecordRow(grid, row), std::out_of_range);
    EXPECT_EQ(cell(grid, row, "Total Charges"), QStringLiteral("old"));
}

TEST_F(RecordTotals, SoldMarkReachesTheViewsOnce)
{
    int row = addRecord(fromgrid(), {{"ES", "1"}, {"Current Bid", "5"}, {"UserID", "b"}, {"Qty", "1"}});
    // The views redraw a row's decoration from the grid's cell changes of its end state.
    const int esCol = fromgrid().colIndexOf(col::ES);
    // Counts the signals whose column range covers the end state, not just those for that cell
    // alone. A recalculation that announced one wide range over the whole row would raise the
    // count as well and fail the test.
    int endStateChanges = 0;
    // As the receiver of the connection, it ends the connection when it is destroyed. It is
    // declared after the counter and so goes first, which keeps the lambda from touching a counter
    // that no longer exists.
    QObject context;
    QObject::connect(&fromgrid(), &QAbstractItemModel::dataChanged, &context,
                     [&](const QModelIndex& from, const QModelIndex& to) {
                         if (from.column() <= esCol && esCol <= to.column())
                             ++endStateChanges;
                     });
    recalcrow(row);
    EXPECT_EQ(cell(fromgrid(), row, "ES"), QStringLiteral("3"));
    EXPECT_EQ(endStateChanges, 1);
    recalcrow(row);   // now "3": nothing more to mark
    EXPECT_EQ(endStateChanges, 1);
}

// With a single record in row 1, row 0 holds the column keys, row 2 lies just past the end and -1
// is below any row.
TEST_F(RecordTotals, RowsOutsideTheRecordsAreLeftAlone)
{
    int row = addRecord(fromgrid(), {{"Current Bid", "7"}});
    for (int outside : {0, 2, -1}) {
        SCOPED_TRACE(outside);
        recalcrow(outside);
    }
    // A recalculation would have turned "7" into "7.00", so the bare text shows that the record
    // was not touched through a wrong row number either.
    EXPECT_EQ(cell(fromgrid(), row, "Current Bid"), QStringLiteral("7"));
    EXPECT_EQ(cell(fromgrid(), 0, "Current Bid"), QStringLiteral("Current Bid"));
}

// The ZIP code is appended directly to the text already in the notes; the space in between comes
// from the "fragile " typed here. A note that already has a ZIP code keeps it, even when another
// code is waiting.
TEST_F(RecordTotals, OnlyTheRefreshMergeNotesTheZipCodeAndOnlyOnce)
{
    curitem().zip = QStringLiteral("90210");
    int row = addRecord(fromgrid(), {{"Item Notes", "fragile "}});
    recalcrow(row);
    EXPECT_EQ(cell(fromgrid(), row, "Item Notes"), QStringLiteral("fragile "));
    recalcmergedrow(row);
    EXPECT_EQ(cell(fromgrid(), row, "Item Notes"), QStringLiteral("fragile ZipCode=90210"));
    curitem().zip = QStringLiteral("10001");
    recalcmergedrow(row);
    EXPECT_EQ(cell(fromgrid(), row, "Item Notes"), QStringLiteral("fragile ZipCode=90210"));
    // Emptied by hand so that the 10001 set above cannot turn up in the notes of the next row.
    curitem().zip.clear();
    int other = addRecord(fromgrid(), {});
    recalcmergedrow(other);
    EXPECT_EQ(cell(fromgrid(), other, "Item Notes"), QString());
}

// Taking the ZIP code uses it up: the merge that notes it also empties curitem().zip. If it
// stayed, the second item, whose pages gave no code, would get the first buyer's 90210.
TEST_F(RecordTotals, AZipCodeIsNotedOnlyOnTheItemItWasReadWith)
{
    // The first item's pages name a buyer's ZIP code, the next item's pages name none.
    curitem().itemnumber = QStringLiteral("1001");
    curitem().zip = QStringLiteral("90210");
    int first = addRecord(fromgrid(), {{"Item #", "1001"}});
    recalcmergedrow(first);
    EXPECT_EQ(cell(fromgrid(), first, "Item Notes"), QStringLiteral("ZipCode=90210"));
    EXPECT_TRUE(curitem().zip.isEmpty());

    // Only the item number changes here. The ZIP code is left as the first merge left it, because
    // that leftover state is what the second merge is tested against.
    curitem().itemnumber = QStringLiteral("1002");
    int second = addRecord(fromgrid(), {{"Item #", "1002"}});
    recalcmergedrow(second);
    EXPECT_EQ(cell(fromgrid(), second, "Item Notes"), QString());
}

// The commission is quantity x bid x rate: 3 x 10.00 x 0.05 = 1.50, and 2 x 150000.05 x 0.1 =
// 30000.01.
TEST_F(RecordTotals, CommissionIsTheRateOfTheSaleRoundedToCents)
{
    const struct {
        const char* name;
        // 50000 millionths are 0.05, or five percent. The rate is a whole number so that the cases
        // do not depend on a binary fraction.
        std::int64_t rateMillionths;
        const char* qty;
        const char* bid;
        const char* expected;
    } cases[] = {
        {"five percent of three at 10", 50000, "3", "10", "1.50"},
        {"a half cent rounds away from zero", 75000, "1", ".10", ".01"},
        {"a large sale", 100000, "2", "150000.05", "30000.01"},
        // A bid beyond 64-bit cents is no amount to take a share of: the cell keeps its text
        // (it was given the share of the largest amount there is, 4611686018427387.90).
        {"a bid too long for cents", 50000, "1", "123456789012345678901", ""},
        {"a negative bid too long for cents", 50000, "1", "-123456789012345678901", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        settings().commissionrate = Rate::fromMillionths(c.rateMillionths);
        // Each case adds a row of its own, so the Commission cell starts empty. The cases
        // expecting "" therefore show that nothing was written.
        int row = addRecord(fromgrid(), {{"Qty", c.qty}, {"Current Bid", c.bid}});
        calccommission(row);
        EXPECT_EQ(cell(fromgrid(), row, "Commission"), QString::fromUtf8(c.expected));
    }
}

// What counts is the value of the fraction, not the presence of a decimal point: "2.00" passes and
// "2.50" is refused. Text without a number passes as well, since it has no fraction to refuse. The
// very long cases need the digits themselves to be examined, because a double would round
// 3.000000000000000000001 to 3.
TEST(QuantityRule, OnlyAQuantityWhoseNumberHasAFractionIsRefusedAndTheRefusalNamesIt)
{
    const struct {
        const char* text;
        bool refused;
    } cases[] = {
        {"2", false},   {"2.00", false}, {" 3 pcs", false}, {"-1", false},  {"", false},
        {"abc", false}, {"1.5", true},   {"0.5", true},     {"2.50", true}, {"-1.25", true},
        {"3.000000000000000000001", true}, {"123456789012345678901.5", true}, {"$1,250.10", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const QString refusal = quantityrefusal(QString::fromUtf8(c.text));
        EXPECT_EQ(!refusal.isEmpty(), c.refused);
        if (c.refused) {
            // The refusal must quote the text as it was entered, so "$1,250.10" appears with its
            // sign and comma and not as a converted number.
            EXPECT_TRUE(refusal.contains(QStringLiteral("\"") + QString::fromUtf8(c.text).trimmed() + QStringLiteral("\"")));
        }
    }
}

// Four equal records, of which the first, second and fourth are selected. The third lies between
// selected rows, so a change applied to the whole range from first to last would show up in it.
class MassEdit : public RecordTotals
{
protected:
    // Grid row numbers of the four records. They hold only while no record is moved, removed or
    // sorted.
    std::vector<int> rows;
    void SetUp() override
    {
        // Has to come first: it makes the fresh store that the four records are then added to.
        RecordTotals::SetUp();
        for (int i = 0; i < 4; ++i)
            rows.push_back(addRecord(fromgrid(), {{"Qty", "1"}, {"Current Bid", "5"}, {"Status", "Paid"}}));
        fromgrid().setSelectedRows({rows[0], rows[1], rows[3]});
        fromgrid().setRow(rows[0]);
    }
    // Follows the order of an edit by hand: the typed text is already in the current cell when
    // massedit is called, and massedit spreads it from there. The current row must therefore be
    // set beforehand. A true result from massedit fails the test.
    void edit(const char* key, const char* text)
    {
        int col = fromgrid().ColIndex(QString::fromUtf8(key));
        fromgrid().setTextMatrix(fromgrid().Row(), col, QString::fromUtf8(text));
        EXPECT_FALSE(massedit(col, askApplyMassChanges));
    }
};

// The edited row is brought into money form along with the others, and each selected row is
// recalculated: 2 x 5 = 10.00.
TEST_F(MassEdit, QuantityGoesIntoEverySelectedRowInMoneyFormAndRecalculates)
{
    test::ScriptedDialogHost host;
    host.expectMessage("Confirm Apply Mass Changes", "Apply Changes to Selected Items ?", MsgResult::Yes);
    edit("Qty", "2");
    for (int r : {rows[0], rows[1], rows[3]}) {
        EXPECT_EQ(cell(fromgrid(), r, "Qty"), QStringLiteral("2.00"));
        EXPECT_EQ(cell(fromgrid(), r, "SubTotal"), QStringLiteral("10.00"));
    }
    // Still "1" and not "1.00", so the unselected row was not even recalculated.
    EXPECT_EQ(cell(fromgrid(), rows[2], "Qty"), QStringLiteral("1"));
}

// After No, the edited cell keeps the text exactly as typed, "2" and not "2.00", because the money
// form comes with applying the change.
TEST_F(MassEdit, AnsweringNoChangesOnlyTheEditedCell)
{
    test::ScriptedDialogHost host;
    host.expectMessage("Confirm Apply Mass Changes", test::TextMatch(), MsgResult::No);
    edit("Qty", "2");
    EXPECT_EQ(cell(fromgrid(), rows[0], "Qty"), QStringLiteral("2"));
    EXPECT_EQ(cell(fromgrid(), rows[1], "Qty"), QStringLiteral("1"));
}

// A status entered this way is only a cell edit: it gets a date but no entry in Status History,
// and the records stay in the shown folder. Blank text trims to nothing and clears the date along
// with the status.
TEST_F(MassEdit, StatusIsTrimmedDatedAndNeverMovesTheRecords)
{
    // Status Date is taken from this clock, so it is set to a known day; otherwise the expected
    // Mar-05-2005 would depend on when the test runs.
    clock().setNow(QDateTime(QDate(2005, 3, 5), QTime(10, 0)));
    {
        test::ScriptedDialogHost host;
        host.expectMessage("Confirm Apply Mass Changes", test::TextMatch(), MsgResult::Yes);
        edit("Status", "  Shipped ");
    }
    EXPECT_EQ(cell(fromgrid(), rows[1], "Status"), QStringLiteral("Shipped"));
    EXPECT_EQ(cell(fromgrid(), rows[1], "Status Date"), QStringLiteral("Mar-05-2005"));
    EXPECT_EQ(cell(fromgrid(), rows[1], "Status History"), QString());
    {
        test::ScriptedDialogHost host;
        host.expectMessage("Confirm Apply Mass Changes", test::TextMatch(), MsgResult::Yes);
        edit("Status", "   ");
    }
    for (int r : {rows[0], rows[1], rows[3]}) {
        EXPECT_EQ(cell(fromgrid(), r, "Status"), QString());
        EXPECT_EQ(cell(fromgrid(), r, "Status Date"), QString());
    }
    // The key row and four records: no row has left the grid after either status change.
    EXPECT_EQ(fromgrid().Rows(), 5);
}

TEST_F(MassEdit, ASingleSelectedRowIsEditedWithoutAQuestion)
{
    fromgrid().setSelectedRows({rows[2]});
    // edit writes into the current row, which SetUp put on the first record, so it must move
    // together with the selection.
    fromgrid().setRow(rows[2]);
    edit("Shipping", "3");   // the strict default host fails the test on any prompt
    EXPECT_EQ(cell(fromgrid(), rows[2], "Shipping"), QStringLiteral("3.00"));
    // 1 x 5.00 + 3.00 shipping = 8.00: the row is recalculated without a question too.
    EXPECT_EQ(cell(fromgrid(), rows[2], "Total Charges"), QStringLiteral("8.00"));
}

// Shipping is filled in a fixed order: a charge already in the record, then the checkout value,
// then the default. Sales tax goes the other way, the checkout value replacing the record's. A
// checkout value is copied as it is written, "6.5", while a default is put into money form, so
// Cents(350) gives "3.50".
TEST_F(RecordTotals, DefaultChargesFillOnlyWhatIsEmpty)
{
    settings().defaultshipping = Cents(350);
    settings().defaultpacking = Cents(75);
    settings().defaultinsurance = Cents(130);
    settings().defaultshipper = QStringLiteral("Media Mail");
    const struct {
        const char* name;
        storekit::Cells record;
        const char* checkoutShipping;
        const char* checkoutTax;
        const char* shipping;
        const char* tax;
        const char* shipVia;
    } cases[] = {
        {"checkout shipping wins over the default", {}, "6.5", "", "6.5", "", "Media Mail"},
        {"no checkout value gives the default in money form", {}, "", "", "3.50", "", "Media Mail"},
        {"a charge already there stays", {{"Shipping", "3"}, {"Ship Via", "UPS"}}, "6.5", "", "3", "", "UPS"},
        {"checkout sales tax replaces the record's", {{"Sales Tax", "2"}}, "", "1.25", "3.50", "1.25", "Media Mail"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Set in every case, also to empty, because curitem() is shared and would otherwise carry
        // the 6.5 of one case into the next.
        curitem().shipping = QString::fromUtf8(c.checkoutShipping);
        curitem().salestax = QString::fromUtf8(c.checkoutTax);
        int row = addRecord(fromgrid(), c.record);
        applydefaultcharges(row);
        EXPECT_EQ(cell(fromgrid(), row, "Shipping"), QString::fromUtf8(c.shipping));
        EXPECT_EQ(cell(fromgrid(), row, "Packing Charge"), QStringLiteral(".75"));
        EXPECT_EQ(cell(fromgrid(), row, "Insurance"), QStringLiteral("1.30"));
        EXPECT_EQ(cell(fromgrid(), row, "Ship Via"), QString::fromUtf8(c.shipVia));
        // An empty expected tax means that the cell is not checked, not that it has to be empty.
        if (*c.tax) {
            EXPECT_EQ(cell(fromgrid(), row, "Sales Tax"), QString::fromUtf8(c.tax));
        }
    }
}

// End state 0 or empty counts as active, 3 as winning, and others count in neither sum. That gives
// 10 + 2 = 12.00 active and 25.50 + 1 = 26.50 winning.
TEST_F(RecordTotals, BidTotalsLineSumsRunningAndWonRows)
{
    EXPECT_EQ(bidTotalsText(fromgrid()), QStringLiteral("Total Active Bids: .00     Total Winning Bids: .00"));
    addRecord(fromgrid(), {{"ES", "0"}, {"SubTotal", "10"}});
    addRecord(fromgrid(), {{"ES", "3"}, {"SubTotal", "25.5"}});
    addRecord(fromgrid(), {{"ES", "1"}, {"SubTotal", "99"}});
    // The end state is a code read as a whole number: neither of these is running or won.
    addRecord(fromgrid(), {{"ES", "0.001"}, {"SubTotal", "1000"}});
    // Rounding would turn 2.999 into 3 and add 2000 to the winning sum. Likewise, 0.001 and -0.4
    // would become 0 if rounded or cut off.
    addRecord(fromgrid(), {{"ES", "2.999"}, {"SubTotal", "2000"}});
    addRecord(fromgrid(), {{"ES", "-0.4"}, {"SubTotal", "4000"}});
    // Written as whole numbers in another form, they count.
    addRecord(fromgrid(), {{"ES", "3.00"}, {"SubTotal", "1"}});
    addRecord(fromgrid(), {{"ES", ""}, {"SubTotal", "2"}});
    showbidtotals();
    EXPECT_EQ(windowstate().status.text(), QStringLiteral("Total Active Bids: 12.00     Total Winning Bids: 26.50"));
}

// A SubTotal beyond what the sums can hold is a bad record, never a total made of the largest
// amount there is (alone it showed 92233720368547758.07; with its negative twin, -.01).
TEST_F(RecordTotals, BidTotalsOfAnAmountTooLongToAddPointToTheBadRecord)
{
    const QString bad = QStringLiteral("Error Calculating Totals - Look for Bad Record");
    // Sums are held in 64-bit cents, so the largest amount is 92233720368547758.07 and one cent
    // more makes the record bad. The pair that would cancel out shows that each amount is judged
    // by itself, not just the final sum. The row with end state 1 shows that an overlong amount
    // does no harm where it is not added.
    const struct {
        const char* name;
        std::vector<std::pair<const char*, const char*>> rows; // ES, SubTotal
        QString expected;
    } cases[] = {
        {"one running row", {{"0", "123456789012345678901.00"}}, bad},
        {"one won row", {{"3", "92233720368547758.08"}}, bad},
        {"two that would cancel out", {{"0", "123456789012345678901.00"}, {"0", "-123456789012345678901.00"}}, bad},
        {"on a row that is neither running nor won it does not count",
         {{"1", "123456789012345678901.00"}, {"0", "5"}},
         QStringLiteral("Total Active Bids: 5.00     Total Winning Bids: .00")},
        {"the largest amount that fits is added", {{"3", "92233720368547758.07"}},
         QStringLiteral("Total Active Bids: .00     Total Winning Bids: 92233720368547758.07")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Leaves only the key row, so the records of the previous case do not count in this one.
        fromgrid().setRows(1);
        for (const auto& [es, subTotal] : c.rows)
            addRecord(fromgrid(), {{"ES", es}, {"SubTotal", subTotal}});
        EXPECT_EQ(bidTotalsText(fromgrid()), c.expected);
        // The kept totals must report the bad record exactly as the fresh sum does, in the same
        // words.
        EXPECT_EQ(keptBidTotalsText(fromgrid()), c.expected);
    }
}

// The totals the refresh shows are kept from the cells' changes; after any change they must be the
// sum taken row by row, with the rows put in, taken out, rewritten, copied whole and sorted.
TEST_F(RecordTotals, KeptBidTotalsEqualTheRowByRowSumAfterEveryKindOfChange)
{
    Grid& grid = fromgrid();
    // End states repeat as 0, 3, 1, which gives four active, four winning and four uncounted rows.
    // SubTotals run from 10.25 to 21.25, all different.
    for (int i = 0; i < 12; ++i)
        addRecord(grid, {{"Item #", QByteArray::number(100 + i).constData()},
                         {"ES", i % 3 == 0 ? "0" : (i % 3 == 1 ? "3" : "1")},
                         {"SubTotal", QByteArray::number(10 + i).append(".25").constData()}});
    // Builds a whole row in column order, as AddItem is given it. An odd number makes a winning
    // row and an even one an active row: row(5) is won with 5.10, row(8) active with 8.10.
    const auto row = [&grid](int i) {
        QStringList cells;
        for (int c = 0; c < grid.Cols(); ++c)
            cells << QString();
        cells[grid.ColIndex(col::ES)] = i % 2 ? QStringLiteral("3") : QStringLiteral("0");
        cells[grid.ColIndex(col::SubTotal)] = QString::number(i) + QStringLiteral(".10");
        return cells;
    };
    // The steps build on one another: each row number refers to the grid as the earlier steps left
    // it, so reordering or removing a step changes what the later ones touch. The step beyond 2^32
    // cents writes 5,000,000,000 cents. Empty rows have an empty end state and so count as active,
    // which is why the 3 written into one of them at the end has to reach the active sum.
    const struct {
        const char* name;
        std::function<void()> change;
    } steps[] = {
        {"a SubTotal rewritten", [&] { grid.setText(1, col::SubTotal, QStringLiteral("77.77")); }},
        {"a row ended unsold", [&] { grid.setText(2, col::ES, QStringLiteral("1")); }},
        {"a row turned won", [&] { grid.setText(3, col::ES, QStringLiteral("3")); }},
        {"a row appended", [&] { grid.AddItem(row(5)); }},
        {"a row put between others", [&] { grid.AddItem(row(8), 2); }},
        {"a row removed", [&] { grid.RemoveItem(4); }},
        {"several rows removed at once", [&] { grid.removeRows({1, 6, 9}); }},
        {"a row copied whole",
         [&] {
             // The views only point at text owned by the byte arrays, so those must stay alive
             // until setRowCells has returned.
             std::vector<QByteArrayView> cells;
             std::vector<QByteArray> bytes;
             for (int c = 0; c < grid.Cols(); ++c)
                 bytes.push_back(grid.cellBytes(3, c));
             for (const QByteArray& b : bytes)
                 cells.emplace_back(b);
             // Replaces the end state and the SubTotal in one call, so the old amount must leave
             // its sum and the new one enter without a setText for either cell.
             grid.setRowCells(5, cells);
         }},
        {"sorted by SubTotal", [&] { grid.Sort(grid.ColIndex(col::SubTotal), SortOrder::NumericDescending); }},
        {"a row made bad", [&] { grid.setText(2, col::SubTotal, QStringLiteral("123456789012345678901.00")); }},
        {"the bad row mended", [&] { grid.setText(2, col::SubTotal, QStringLiteral("4")); }},
        {"a row beyond 2^32 cents", [&] { grid.setText(3, col::SubTotal, QStringLiteral("50000000.00")); }},
        {"the rows cut short", [&] { grid.setRows(5); }},
        {"empty rows added", [&] { grid.setRows(8); }},
        {"a cell of an added empty row written", [&] { grid.setText(7, col::SubTotal, QStringLiteral("3")); }},
    };
    // Compared once before any change, so that a later mismatch can be put down to the step named
    // in the trace and not to the filling of the grid.
    EXPECT_EQ(keptBidTotalsText(grid), bidTotalsText(grid));
    for (const auto& step : steps) {
        SCOPED_TRACE(step.name);
        step.change();
        EXPECT_EQ(keptBidTotalsText(grid), bidTotalsText(grid));
    }
}

} // namespace
} // namespace bm
