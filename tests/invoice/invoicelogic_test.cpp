/*
 * Checks the invoice rules on plain grids, without opening the window. Most tests put records into
 * an item grid with putRecord, call one rule such as a tax, a spread charge, a shipping rule or a
 * payment, and read back the money cells and the sums of suminvoicetotals. Expected amounts are
 * written out to the cent, because rounding and who takes the remainder are the point of the
 * checks. The later tests cover column widths, window size and total labels, which live in files
 * below the application folder, so these tests start from a fresh or emptied folder.
 */
#include "invoicekit.h"

#include "core/recordtotals.h"
#include "core/settings.h"
#include "invoice/addresslines.h"
#include "invoice/combinedpayment.h"
#include "invoice/invoicegrid.h"
#include "invoice/invoicescreen.h"
#include "invoice/invoicerows.h"
#include "invoice/invoicespread.h"
#include "invoice/invoicetaxes.h"
#include "invoice/invoicetotals.h"
#include "invoice/shippingrules.h"
#include "support/valueprinters.h"

#include <QFile>

#include <gtest/gtest.h>

namespace bm::invoicelogic_test {
namespace {

using invoicekit::cell;
using invoicekit::column;
using invoicekit::putRecord;
using invoicekit::setCells;

// Gives each test an empty item grid over a fresh application folder. The folder comes first
// because initializeinvoicegrid reads saved column widths from it.
class InvoiceLogic : public ::testing::Test
{
protected:
    void SetUp() override
    {
        invoicekit::freshApplicationFolder();
        initializeinvoicegrid(items);
    }

    Grid items;
};

// ---- which rows are items -----------------------------------------------------------------------

TEST_F(InvoiceLogic, ARowIsAnItemByItsKeyAloneAndItemsBelowAGapCountEverywhere)
{
    putRecord(items, {{"Item #", "100"}, {"Qty", "1"}, {"Current Bid", "10.00"}});
    // A row with an item number but no key is free; a key of blanks is no key.
    setCells(items, 2, {{"Item #", "200"}, {"Qty", "1"}, {"Current Bid", "99.00"}, {"Key", "  "}});
    // Written by hand into row 3, because putRecord would take row 2, the first free row, and
    // close the gap.
    setCells(items, 3, {{"Item #", "300"}, {"Qty", "1"}, {"Current Bid", "5.50"}, {"Key", "77"}});
    EXPECT_EQ(itemrows(items), (std::vector<int>{1, 3}));
    EXPECT_EQ(itemsininvoice(items), 2);
    EXPECT_EQ(firstitemrow(items), 1);
    EXPECT_EQ(lastitemrow(items), 3);
    EXPECT_EQ(firstfreeitemrow(items), 2);

    calculateinvoicegridtotals(items);
    // 10.00 + 5.50 = 15.50; the 99.00 of the keyless row 2 stays out.
    EXPECT_EQ(suminvoicetotals(items).subtotal, Cents(1550)) << "the item below the gap is in the totals";
    // Half of 3.01 is 1.505, which rounds to 1.51 for the first item; the last item gets the
    // remaining 1.50.
    ASSERT_TRUE(spreadcharge(items, col::Shipping, Cents(301)));
    EXPECT_EQ(column(items, {1, 2, 3}, "Shipping"), (QStringList{"1.51", "", "1.50"})) << "the free row takes nothing";
    // Row 1 owes 10.00 + 1.51 = 11.51 and is paid in full. The remaining 38.49 goes to row 3,
    // although it owes just 7.00.
    ASSERT_TRUE(payitems(items, Cents(5000)));
    EXPECT_EQ(column(items, {1, 3}, "Amount Paid"), (QStringList{"11.51", "38.49"}))
        << "the item below the gap is paid and takes the overpayment";
}

TEST_F(InvoiceLogic, AFreeRowFollowsTheItemsAndAFullGridGrowsForTheNextItem)
{
    // One key row and six rows for items.
    EXPECT_EQ(items.Rows(), 7);
    for (int i = 0; i < 6; ++i)
        putRecord(items, {{"Item #", "1"}});
    EXPECT_EQ(items.Rows(), 7) << "six items fill the six rows";
    // Filling the last row does not add one by itself; this call has to follow, or the next record
    // would find no free row.
    keepfreerowafteritems(items);
    EXPECT_EQ(items.Rows(), 8);
    EXPECT_FALSE(isitemrow(items, 7));
    EXPECT_EQ(firstfreeitemrow(items), 7);

    Grid few;
    initializeinvoicegrid(few);
    few.setRows(3);
    keepfreerowafteritems(few);
    EXPECT_EQ(few.Rows(), 7) << "never fewer than six rows below the key row";
}

// ---- each item's totals and the invoice's ------------------------------------------------------

TEST_F(InvoiceLogic, ItemTotalsAreExactCentsFromTheRowsMoneyCells)
{
    // The cells go in as a seller might type them, and the three results are worked out from them.
    // With every charge, 10.00 + .83 + 1.00 + .50 + 4.25 + 1.30 = 17.88, and 5.00 paid leaves
    // 12.88. A bid is rounded to cents before it is multiplied: 9.995 becomes 10.00, and two of
    // them 20.00. Half quantities go to the even number, so 2.5 counts as 2 and 3.5 as 4.
    const struct {
        const char* name;
        invoicekit::Cells cells;
        const char* subtotal;
        const char* total;
        const char* due;
    } cases[] = {
        {"a bid of 9.995 counts 10.00", {{"Qty", "2"}, {"Current Bid", "9.995"}}, "20.00", "20.00", "20.00"},
        {"every charge adds",
         {{"Qty", "1"}, {"Current Bid", "10"}, {"Sales Tax", ".83"}, {"Other Charge", "1"}, {"Packing Charge", ".5"},
          {"Shipping", "4.25"}, {"Insurance", "1.30"}, {"Amount Paid", "5"}},
         "10.00", "17.88", "12.88"},
        {"text without a number counts nothing",
         {{"Qty", "1"}, {"Current Bid", "abc"}, {"Shipping", "free"}, {"Amount Paid", ""}}, ".00", ".00", ".00"},
        {"an empty quantity", {{"Qty", ""}, {"Current Bid", "12.00"}}, ".00", ".00", ".00"},
        {"a quantity of 2.5 is 2, as the record counts it", {{"Qty", "2.5"}, {"Current Bid", "10.00"}}, "20.00",
         "20.00", "20.00"},
        {"a quantity of 3.5 is 4", {{"Qty", "3.5"}, {"Current Bid", "10.00"}}, "40.00", "40.00", "40.00"},
        {"an overpayment leaves a negative amount due", {{"Qty", "1"}, {"Current Bid", "5"}, {"Amount Paid", "10"}},
         "5.00", "5.00", "-5.00"},
        {"large amounts to the cent",
         {{"Qty", "3"}, {"Current Bid", "12345678901234.56"}, {"Shipping", "0.01"}}, "37037036703703.68",
         "37037036703703.69", "37037036703703.69"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Grid grid;
        initializeinvoicegrid(grid);
        const int row = putRecord(grid, c.cells);
        calculateinvoicegridtotals(grid);
        EXPECT_EQ(cell(grid, row, "SubTotal"), QString::fromUtf8(c.subtotal));
        EXPECT_EQ(cell(grid, row, "Total Charges"), QString::fromUtf8(c.total));
        EXPECT_EQ(cell(grid, row, "Amount Due"), QString::fromUtf8(c.due));
    }
    Grid grid;
    initializeinvoicegrid(grid);
    const int row = putRecord(grid, {{"Qty", "1"}, {"Current Bid", "abc"}, {"Shipping", "4.5"}});
    calculateinvoicegridtotals(grid);
    // Calculating also rewrites the input cells: text without a number turns into .00, so the
    // typed text is gone afterwards.
    EXPECT_EQ(cell(grid, row, "Current Bid"), QStringLiteral(".00"));
    EXPECT_EQ(cell(grid, row, "Shipping"), QStringLiteral("4.50")) << "the money cells come back in money form";
}

TEST_F(InvoiceLogic, TheTotalsGridSumsTheItemsAndLeavesATotalBeyond64BitsAsItWas)
{
    Grid totals;
    initializetotalsgrid(totals);
    putRecord(items, {{"Qty", "1"}, {"Current Bid", "10.00"}});
    putRecord(items, {{"Qty", "1"}, {"Current Bid", "5.00"}, {"Shipping", ".50"}});
    calculateinvoicegridtotals(items);
    calculatetotalsgridtotals(items, totals);
    // Reads the amount column from top to bottom. It captures the grid by reference, so a later
    // call sees the amounts as they are then.
    const auto amounts = [&totals] {
        QStringList out;
        for (int r = 0; r < kTotalsRows; ++r)
            out.append(totals.TextMatrix(r, 1));
        return out;
    };
    // 15.00 of bids and .50 of shipping make Total Charges of 15.50; nothing is paid, so the last
    // row, the amount due, is 15.50 too.
    EXPECT_EQ(amounts(), (QStringList{"15.00", ".00", ".50", ".00", ".00", ".00", "15.50", ".00", "15.50"}));
    EXPECT_EQ(totals.TextMatrix(totalchargesrow, 0), QStringLiteral("Total Charges"));

    // Two bids of the largest amount there is: the Sub Total and what depends on it keep their cells.
    putRecord(items, {{"Qty", "1"}, {"Current Bid", "92233720368547758.07"}});
    // Each bid is 9223372036854775807 cents, the largest 64-bit value. A row alone still fits, but
    // the sum over the rows does not, so the cells must show the same amounts as before these two
    // items came in.
    putRecord(items, {{"Qty", "1"}, {"Current Bid", "92233720368547758.07"}});
    calculateinvoicegridtotals(items);
    calculatetotalsgridtotals(items, totals);
    EXPECT_EQ(amounts(), (QStringList{"15.00", ".00", ".50", ".00", ".00", ".00", "15.50", ".00", "15.50"}));
}

TEST_F(InvoiceLogic, TheWindowCountsQuantitiesAsTheRecordSoWhatIsShownIsWhatIsStored)
{
    // No amounts are expected here by number: the window's calculation and the record's own are
    // run side by side, and they must agree even on odd quantities.
    for (const char* qty : {"2.5", "3.5", "1", "abc", "-2", ""}) {
        SCOPED_TRACE(qty);
        Grid grid;
        initializeinvoicegrid(grid);
        const int row = putRecord(grid, {{"Qty", qty}, {"Current Bid", "10.00"}, {"UserID", "buyer"}});
        Grid record;
        writeDefaultKeyRow(record);
        record.setRows(2);
        // Copied before either side calculates, so that both start from the same raw text.
        for (const QString& key : SaleRecordKeys())
            record.setText(1, key, grid.text(row, key));
        calculateinvoicegridtotals(grid);
        recalcRecordRow(record, 1);
        EXPECT_EQ(cell(grid, row, "SubTotal"), cell(record, 1, "SubTotal"));
    }
}

TEST_F(InvoiceLogic, ShippingSpreadOntoAnUnsoldItemStaysWithItSoTheStoredInvoiceAddsUp)
{
    putRecord(items, {{"Qty", "1"}, {"Current Bid", "20.00"}, {"ES", "3"}, {"UserID", "buyer"}});
    // The second item has a bid of 0 and another ES value than the first, which makes it the
    // unsold one.
    const int unsold = putRecord(items, {{"Qty", "1"}, {"Current Bid", "0"}, {"ES", "1"}, {"UserID", "buyer"}});
    ASSERT_TRUE(spreadcharge(items, col::Shipping, Cents(800)));
    EXPECT_EQ(cell(items, unsold, "Shipping"), QStringLiteral("4.00"));
    // 20.00 + 0 + 8.00 of shipping = 28.00, of which 4.00 sits on the unsold item.
    const std::optional<Cents> shown = suminvoicetotals(items).total;
    ASSERT_EQ(shown, Cents(2800));

    // The rows as the write-back stores them: recomputed as invoice rows, their Total Charges add up
    // to the shown total. A folder's own recomputation would drop the unsold item's shipping.
    Cents stored(0);
    for (int row : itemrows(items)) {
        // UnsoldCharges::Kept is what lets the unsold item keep its 4.00. Without it the stored
        // rows would add up to 24.00 and no longer match the invoice the buyer got.
        recalcRecordRow(items, row, QString(), UnsoldCharges::Kept);
        stored = *stored.plus(Cents::ofCell(cell(items, row, "Total Charges")));
    }
    EXPECT_EQ(stored, *shown);
    // The same row once more with the default rule, which clears the shipping of an unsold item.
    recalcRecordRow(items, unsold);
    EXPECT_EQ(cell(items, unsold, "Shipping"), QStringLiteral(".00")) << "the folders' own rule";
}

// ---- taxes ---------------------------------------------------------------------------------------

TEST_F(InvoiceLogic, TaxIsRateTimesBaseRoundedPerItemWithEveryDigitOfTheRate)
{
    // The rate is a plain factor: .0825 is 8.25 %, and 19.99 x .0825 = 1.649175 gives 1.65. The
    // flag onShipping takes in packing as well as shipping: with it the base is 15.00 and the tax
    // 1.05, without it the base is the 10.00 alone and the tax .70. Rounding is done per item, so
    // three items of .35 at 5 % give 3 x .02 = .06, where one tax on 1.05 would give .05.
    const struct {
        const char* name;
        const char* rate;
        bool onShipping;
        std::vector<std::vector<std::pair<const char*, const char*>>> rows;
        QStringList taxes;
        Cents total;
    } cases[] = {
        {"8.25 % of 19.99", "0.0825", false, {{{"Current Bid", "19.99"}}}, {"1.65"}, Cents(165)},
        {"7 % of SubTotal, packing and shipping",
         "0.07",
         true,
         {{{"Current Bid", "10.00"}, {"Packing Charge", "1.00"}, {"Shipping", "4.00"}}},
         {"1.05"},
         Cents(105)},
        {"shipping left out unless asked",
         "0.07",
         false,
         {{{"Current Bid", "10.00"}, {"Packing Charge", "1.00"}, {"Shipping", "4.00"}}},
         {".70"},
         Cents(70)},
        {"rounded per item: three times .0175",
         ".05",
         false,
         {{{"Current Bid", ".35"}}, {{"Current Bid", ".35"}}, {{"Current Bid", ".35"}}},
         {".02", ".02", ".02"},
         Cents(6)},
        {"8.125 % keeps its last digit", ".08125", false, {{{"Current Bid", "1000.00"}}}, {"81.25"}, Cents(8125)},
        {"a rate typed as 8.25 is 825 %", "8.25", false, {{{"Current Bid", "10.00"}}}, {"82.50"}, Cents(8250)},
        {"eighteen digits of rate", "0.123456789012345678", false, {{{"Current Bid", "100.00"}}}, {"12.35"},
         Cents(1235)},
        {"a large invoice to the cent",
         "0.0825",
         false,
         {{{"Current Bid", "90000000000000.01"}}},
         {"7425000000000.00"},
         Cents(742500000000000)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Grid grid;
        initializeinvoicegrid(grid);
        std::vector<int> rows;
        for (const auto& cells : c.rows) {
            const int row = putRecord(grid, {{"Qty", "1"}});
            for (const auto& [key, text] : cells)
                grid.setText(row, QString::fromUtf8(key), QString::fromUtf8(text));
            rows.push_back(row);
        }
        const std::optional<DecimalNumber> rate = typedrate(QString::fromUtf8(c.rate));
        ASSERT_TRUE(rate);
        // The rows' SubTotal cells are still empty here, so applytax has to work out the base from
        // quantity and bid itself; no totals call is needed before it.
        applytax(grid, col::SalesTax, *rate, c.onShipping);
        EXPECT_EQ(column(grid, rows, "Sales Tax"), c.taxes);
        EXPECT_EQ(suminvoicetotals(grid).salestax, c.total);
        // Clearing writes .00 into the cells rather than leaving them blank, and the invoice's sum
        // follows.
        cleartax(grid, col::SalesTax);
        EXPECT_EQ(suminvoicetotals(grid).salestax, Cents(0));
        EXPECT_EQ(cell(grid, rows.front(), "Sales Tax"), QStringLiteral(".00"));
    }
}

TEST_F(InvoiceLogic, TheOtherTaxGoesToOtherChargeAndLeavesTheSalesTaxAlone)
{
    const int row = putRecord(items, {{"Qty", "1"}, {"Current Bid", "100.00"}, {"Sales Tax", "8.25"}});
    // The tax is 1.00, which is 1 % of the bid. With the Sales Tax in the base it would be 1 % of
    // 108.25, or 1.08.
    applytax(items, col::OtherCharge, *typedrate(QStringLiteral(".01")), false);
    EXPECT_EQ(cell(items, row, "Other Charge"), QStringLiteral("1.00"));
    cleartax(items, col::OtherCharge);
    EXPECT_EQ(cell(items, row, "Other Charge"), QStringLiteral(".00"));
    EXPECT_EQ(cell(items, row, "Sales Tax"), QStringLiteral("8.25"));
}

TEST(TaxRate, TheDialogsPresetShowsEveryDigitAndReadsBackAsTheSameRate)
{
    // Rates are kept in millionths, so 82500 is .0825. The text drops the leading zero and
    // trailing zeros, except that a rate of 0 is shown as "0".
    const struct {
        std::int64_t millionths;
        const char* shown;
    } cases[] = {{82500, ".0825"}, {81250, ".08125"}, {8250000, "8.25"}, {0, "0"}, {1, ".000001"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.shown);
        const DecimalNumber rate = ratedecimal(Rate::fromMillionths(c.millionths));
        EXPECT_EQ(ratepresettext(rate), QString::fromUtf8(c.shown));
        const std::optional<DecimalNumber> back = typedrate(ratepresettext(rate));
        ASSERT_TRUE(back);
        // A base of 1,000,000.00 makes the smallest rate visible: one millionth of it is 1.00, so
        // a digit lost on the way through the text would change the tax.
        EXPECT_EQ(taxof(Cents(100000000), *back), taxof(Cents(100000000), rate));
        EXPECT_EQ(Rate::fromDecimal(*back), Rate::fromMillionths(c.millionths));
    }
    // Nothing is guessed from a half-readable rate: a percent sign, a currency sign or a second
    // point refuses the whole text. The last one has 19 decimals, one more than the longest rate
    // the tax test above accepts.
    for (const char* refused : {"", "abc", "8.25%", "$.08", ".08.1", "0.1234567890123456789"}) {
        SCOPED_TRACE(refused);
        EXPECT_FALSE(typedrate(QString::fromUtf8(refused)));
    }
    EXPECT_TRUE(typedrate(QStringLiteral("  .0825 ")));
    // -19.99 x .0825 is -164.9175 cents, so a negative base rounds to -1.65, the mirror of the
    // positive one.
    EXPECT_EQ(taxof(Cents(-1999), *typedrate(QStringLiteral(".0825"))), Cents(-165)) << "halves away from zero";
    // Twice the largest amount does not fit into 64 bits, and the result is no value instead of a
    // wrapped number.
    EXPECT_FALSE(taxof(Cents(std::numeric_limits<std::int64_t>::max()), *typedrate(QStringLiteral("2"))));
}

// ---- spreading charges and payments --------------------------------------------------------------

TEST(SpreadAmount, EveryShareIsRoundedAndTheLastTakesTheRestSoThePartsAddUp)
{
    // Each share but the last is total / n rounded to a cent, and the last is the total less those
    // shares. For 5 over 3 the share 1.67 rounds to 2, so the last gets 5 - 4 = 1. For 2 over 4
    // the share .5 rounds to 1, and after three of them the last gets -1. A caller must therefore
    // expect a last part with the other sign.
    const struct {
        const char* name;
        std::int64_t total;
        int n;
        std::vector<std::int64_t> parts;
    } cases[] = {
        {"even", 900, 3, {300, 300, 300}},
        {"uneven", 1000, 3, {333, 333, 334}},
        {"a dollar over three", 100, 3, {33, 33, 34}},
        {"the last may take less", 5, 3, {2, 2, 1}},
        {"negative", -100, 3, {-33, -33, -34}},
        {"negative and uneven up", -5, 3, {-2, -2, -1}},
        {"below one cent an item", 1, 3, {0, 0, 1}},
        {"half a cent a share rounds up, the last goes below 0", 2, 4, {1, 1, 1, -1}},
        {"nothing", 0, 3, {0, 0, 0}},
        {"one item takes it all", 1234, 1, {1234}},
        {"the largest amount", std::numeric_limits<std::int64_t>::max(), 3,
         {3074457345618258602, 3074457345618258602, 3074457345618258603}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<Cents> parts = spreadamount(Cents(c.total), c.n);
        std::vector<std::int64_t> counts;
        for (Cents part : parts)
            counts.push_back(part.count());
        EXPECT_EQ(counts, c.parts);
    }
    // With no items there are no parts, and nothing is divided by 0.
    EXPECT_TRUE(spreadamount(Cents(100), 0).empty());
}

TEST_F(InvoiceLogic, ChargesSpreadOverTheItemsAndTheRowsTotalsFollow)
{
    for (int i = 0; i < 3; ++i)
        putRecord(items, {{"Qty", "1"}, {"Current Bid", "10.00"}});
    for (QStringView key : {col::Shipping, col::PackingCharge, col::Insurance, col::OtherCharge}) {
        SCOPED_TRACE(key.toString().toStdString());
        ASSERT_TRUE(spreadcharge(items, key, Cents(1000)));
        EXPECT_EQ(column(items, {1, 2, 3}, key.toUtf8().constData()), (QStringList{"3.33", "3.33", "3.34"}));
        // Set back to 0 so that the charges do not pile up; the totals checked below then hold the
        // bid and the shipping alone.
        ASSERT_TRUE(spreadcharge(items, key, Cents(0)));
    }
    ASSERT_TRUE(spreadcharge(items, col::Shipping, Cents(-100)));
    // -1.00 splits into -.33, -.33 and -.34, which leaves 9.67, 9.67 and 9.66. No totals call
    // stands in between, so spreadcharge itself brings the rows' totals up to date.
    EXPECT_EQ(column(items, {1, 2, 3}, "Total Charges"), (QStringList{"9.67", "9.67", "9.66"}));
    Grid empty;
    initializeinvoicegrid(empty);
    // Without an item row nobody can carry the amount; false tells the caller that it was not
    // placed.
    EXPECT_FALSE(spreadcharge(empty, col::Shipping, Cents(500)));
    EXPECT_FALSE(payitems(empty, Cents(500)));
}

TEST_F(InvoiceLogic, APaymentPaysTheItemsInRowOrderAndTheLastTakesWhatIsLeft)
{
    // Each item but the last takes what it owes or what is left, whichever is less, and the last
    // takes the rest. Of 25.00 the first takes 10.00 and the second 15.00. A refund of -5.00 is
    // less than the 10.00 due, so the first item takes all of it and nothing is left for the
    // second.
    const struct {
        const char* name;
        std::int64_t paid;
        QStringList amounts;
    } cases[] = {
        {"part of the second", 2500, {"10.00", "15.00"}},
        {"an overpayment", 4000, {"10.00", "30.00"}},
        {"nothing", 0, {".00", ".00"}},
        {"exactly", 3000, {"10.00", "20.00"}},
        {"a refund", -500, {"-5.00", ".00"}},
    };
    putRecord(items, {{"Qty", "1"}, {"Current Bid", "10.00"}});
    putRecord(items, {{"Qty", "1"}, {"Current Bid", "20.00"}});
    // The cases share the same two rows on purpose: a payment replaces the earlier Amount Paid and
    // is not added to it.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(payitems(items, Cents(c.paid)));
        EXPECT_EQ(column(items, {1, 2}, "Amount Paid"), c.amounts);
        EXPECT_EQ(suminvoicetotals(items).paid, Cents(c.paid));
    }
}

// ---- the shipping charge rules -------------------------------------------------------------------

TEST_F(InvoiceLogic, EachShippingRuleSetsTheShippingItSays)
{
    // The amounts are, in order, the first item's charge, the charge for each further item, the
    // SubTotal from which rule two applies, and rule two's charge. A minimum of 0 switches rule
    // two off, as the rule one cases show.
    ShippingRules ruleOne{Cents(500), Cents(200), Cents(0), Cents(0), true};
    ShippingRules highest{Cents(0), Cents(150), Cents(0), Cents(0), true};
    ShippingRules ruleTwoFree{Cents(500), Cents(200), Cents(10000), Cents(0), true};
    ShippingRules ruleTwo{Cents(0), Cents(0), Cents(5000), Cents(1000), true};
    using Bids = std::vector<std::pair<const char*, const char*>>; // Current Bid, Shipping
    // Rule two is tried first and rule one is the fallback: 50.00 + 49.99 = 99.99 misses the
    // 100.00 and gets 5.00 and 2.00. At exactly 50.00 rule two does apply, and its 10.00 is spread
    // as 3.33, 3.33 and 3.34. When rule one has no first-item charge, the item with the highest
    // shipping keeps its own: of 4, 6 and 6 the first 6 stays and the others become 1.50. Where no
    // rule applies the cells keep their typed text, "7" and not "7.00".
    const struct {
        const char* name;
        ShippingRules rules;
        Bids items;
        QStringList shipping;
        ShippingRuleApplied applied;
    } cases[] = {
        {"rule one", ruleOne, {{"1", "0"}, {"1", "0"}, {"1", "0"}}, {"5.00", "2.00", "2.00"},
         ShippingRuleApplied::RuleOne},
        {"rule one: the first of the highest keeps its own", highest, {{"1", "4"}, {"1", "6"}, {"1", "6"}},
         {"1.50", "6.00", "1.50"}, ShippingRuleApplied::RuleOne},
        {"rule one: nothing ships for more than 0", highest, {{"1", "0"}, {"1", ""}}, {"1.50", "1.50"},
         ShippingRuleApplied::RuleOne},
        {"rule one leaves one item alone", ruleOne, {{"1", "7"}}, {"7"}, ShippingRuleApplied::None},
        {"rule 2 at 120.00 ships free", ruleTwoFree, {{"60", "4"}, {"60", "4"}}, {".00", ".00"},
         ShippingRuleApplied::RuleTwo},
        {"below the threshold rule one applies", ruleTwoFree, {{"50", "4"}, {"49.99", "4"}}, {"5.00", "2.00"},
         ShippingRuleApplied::RuleOne},
        {"rule 2 at exactly the threshold", ruleTwo, {{"20", "0"}, {"20", "0"}, {"10", "0"}}, {"3.33", "3.33", "3.34"},
         ShippingRuleApplied::RuleTwo},
        {"rules off", ShippingRules{Cents(500), Cents(200), Cents(1), Cents(0), false}, {{"1", "3"}, {"1", "3"}},
         {"3", "3"}, ShippingRuleApplied::None},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Grid grid;
        initializeinvoicegrid(grid);
        std::vector<int> rows;
        for (const auto& [bid, shipping] : c.items)
            rows.push_back(putRecord(grid, {{"Qty", "1"}, {"Current Bid", bid}, {"Shipping", shipping}}));
        EXPECT_EQ(applyshippingrules(grid, c.rules, false, QString()), c.applied);
        EXPECT_EQ(column(grid, rows, "Shipping"), c.shipping);
    }
}

TEST_F(InvoiceLogic, TheRulesLeaveNumberedAndMarketplaceInvoicesAlone)
{
    const ShippingRules rules{Cents(500), Cents(200), Cents(0), Cents(0), true};
    // An invoice that already has a number is left as it is unless it is being combined. A
    // marketplace sale is told by an item number that begins with "AZ-" in capitals; the same
    // letters further on or in small letters do not count.
    const struct {
        const char* name;
        const char* firstItem;
        const char* number;
        bool combining;
        bool applied;
    } cases[] = {
        {"a numbered invoice", "100", "1001", false, false},
        {"a numbered invoice being combined", "100", "1001", true, true},
        {"a marketplace sale", "AZ-12", "", false, false},
        {"AZ- later in the number", "XAZ-12", "", false, true},
        {"az- in small letters", "az-12", "", false, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Grid grid;
        initializeinvoicegrid(grid);
        putRecord(grid, {{"Item #", c.firstItem}, {"Qty", "1"}, {"Shipping", "9"}});
        // The same second item in each case: rule one leaves a single item alone, so one row could
        // not show whether the rules ran.
        putRecord(grid, {{"Item #", "200"}, {"Qty", "1"}, {"Shipping", "9"}});
        const ShippingRuleApplied applied =
            applyshippingrules(grid, rules, c.combining, QString::fromUtf8(c.number));
        EXPECT_EQ(applied == ShippingRuleApplied::RuleOne, c.applied);
        EXPECT_EQ(cell(grid, 1, "Shipping"), c.applied ? QStringLiteral("5.00") : QStringLiteral("9"));
    }
}

TEST_F(InvoiceLogic, RuleTwoComparesTheSubTotalTheRowsComputeNotTheOneTheyWereStoredWith)
{
    // Stored with an old SubTotal of 10.00; the window shows 2 x 30.00.
    putRecord(items, {{"Qty", "2"}, {"Current Bid", "30.00"}, {"SubTotal", "10.00"}, {"Shipping", "8.00"}});
    const ShippingRules rules{Cents(0), Cents(0), Cents(5000), Cents(100), true};
    // 2 x 30.00 = 60.00 reaches the minimum of 50.00, while the stored 10.00 would not. It also
    // shows that rule two, unlike rule one, works on an invoice with one item.
    EXPECT_EQ(applyshippingrules(items, rules, false, QString()), ShippingRuleApplied::RuleTwo);
    EXPECT_EQ(cell(items, 1, "Shipping"), QStringLiteral("1.00"));
}

TEST(ShippingRules, TheSettingsMakeTheRules)
{
    // Four different amounts, so that two settings read into each other's field would be noticed.
    setSetting(&Settings::shiprulefirstitem, Cents(500));
    setSetting(&Settings::shipruleadditem, Cents(150));
    setSetting(&Settings::shipruleminsubtotal, Cents(10000));
    setSetting(&Settings::shiprulecharge, Cents(995));
    setSetting(&Settings::shiprulesenabled, std::int16_t(1));
    const ShippingRules rules = shippingrulesfromsettings();
    EXPECT_EQ(rules.firstitem, Cents(500));
    EXPECT_EQ(rules.additem, Cents(150));
    EXPECT_EQ(rules.minsubtotal, Cents(10000));
    EXPECT_EQ(rules.charge, Cents(995));
    EXPECT_TRUE(rules.enabled);
}

// ---- combined-payment notes ------------------------------------------------------------------------

TEST(CombinedPaymentNote, TheLabelsAreFoundAnywhereAndTheFirstOfEachCounts)
{
    // An empty paid stands for "no note at all", which is the result when the payment line is
    // absent or its amount does not fit. For shipping and insurance an empty value means that the
    // line has no value, which differs from 0: "Shipping: free" gives 0, a label with nothing
    // after it on its line gives none. The payment is the exception, as its bare label counts as
    // 0. The discount has no such state and is 0 when absent.
    const struct {
        const char* name;
        const char* notes;
        std::optional<std::int64_t> paid;
        std::optional<std::int64_t> shipping;
        std::int64_t discount;
        std::optional<std::int64_t> insurance;
    } cases[] = {
        {"the whole block",
         "Buyer Combined Payment: 31.50\r\nShipping: 6.00\r\nDiscount: -2.00\r\nInsurance: 1.50\r\n", 3150, 600, -200,
         150},
        {"labels anywhere, the first counts",
         "Thanks! Insurance:  $2.25 ok\nShipping: 3\nShipping: 9\nBuyer Combined Payment:$1,031.50", 103150, 300, 0,
         225},
        {"a value on the next line is no value", "Buyer Combined Payment:\r\n12.00", 0, std::nullopt, 0, std::nullopt},
        {"text without a number is 0", "Buyer Combined Payment: pending\nShipping: free", 0, 0, 0, std::nullopt},
        {"no payment line", "Shipping: 6.00\nInsurance: 1.50", std::nullopt, std::nullopt, 0, std::nullopt},
        {"letter case counts", "buyer combined payment: 5.00", std::nullopt, std::nullopt, 0, std::nullopt},
        {"an amount beyond 64 bits", "Buyer Combined Payment: 99999999999999999999", std::nullopt, std::nullopt, 0,
         std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::optional<CombinedPaymentNote> note = readcombinedpaymentnote(QString::fromUtf8(c.notes));
        ASSERT_EQ(note.has_value(), c.paid.has_value());
        // A missing note was expected here, as the check above has passed, and there is nothing in
        // it to read.
        if (!note)
            continue;
        EXPECT_EQ(note->paid, Cents(*c.paid));
        EXPECT_EQ(note->shipping.has_value(), c.shipping.has_value());
        if (c.shipping) {
            EXPECT_EQ(note->shipping, Cents(*c.shipping));
        }
        EXPECT_EQ(note->discount, Cents(c.discount));
        EXPECT_EQ(note->insurance.has_value(), c.insurance.has_value());
        if (c.insurance) {
            EXPECT_EQ(note->insurance, Cents(*c.insurance));
        }
    }
}

TEST_F(InvoiceLogic, ACombinedPaymentSpreadsItsChargesPaysTheItemsAndMarksEveryItemsOwnHistory)
{
    // Three different histories, one of them empty, show that the marker is added to each item's
    // own text and that no item gets a neighbour's history.
    for (const char* history : {"Paid via PayPal Mar-01-2024\r\n", "", "Congratulations Sent Feb-27-2024\r\n"})
        putRecord(items, {{"Qty", "1"}, {"Current Bid", "8.00"}, {"Status History", history}});
    EXPECT_FALSE(combinedpaymentapplied(items));
    // The fields are paid, shipping, discount and insurance, in this order.
    const CombinedPaymentNote note{Cents(3150), Cents(600), Cents(0), Cents(150)};
    // The charges have to be spread before the payment. Each item then owes 8.00 + 2.00 + .50 =
    // 10.50, and 31.50 pays all three exactly. Paid first, the items would take 8.00, 8.00 and
    // 15.50.
    ASSERT_TRUE(applycombinedpayment(items, note));
    EXPECT_EQ(column(items, {1, 2, 3}, "Shipping"), (QStringList{"2.00", "2.00", "2.00"}));
    EXPECT_EQ(column(items, {1, 2, 3}, "Insurance"), (QStringList{".50", ".50", ".50"}));
    EXPECT_EQ(column(items, {1, 2, 3}, "Amount Paid"), (QStringList{"10.50", "10.50", "10.50"}));
    EXPECT_EQ(column(items, {1, 2, 3}, "Amount Due"), (QStringList{".00", ".00", ".00"}));
    EXPECT_EQ(column(items, {1, 2, 3}, "Status History"),
              (QStringList{"Paid via PayPal Mar-01-2024\r\nBuyer Combined Payment\r\n", "Buyer Combined Payment\r\n",
                           "Congratulations Sent Feb-27-2024\r\nBuyer Combined Payment\r\n"}));
    EXPECT_TRUE(combinedpaymentapplied(items));
    EXPECT_EQ(cell(items, 4, "Status History"), QString()) << "a free row gets no history";
}

TEST_F(InvoiceLogic, ADiscountCorrectsTheMatchingChargeAndAnOverpaymentStaysOnTheLastItem)
{
    // The sign of the discount picks the charge it corrects: -2.00 turns a shipping of 6.00 into
    // 4.00, +1.00 turns an insurance of 1.50 into 2.50. If the note has no such charge, the
    // discount is dropped and not moved to the other one.
    const struct {
        const char* name;
        CombinedPaymentNote note;
        const char* shipping;
        const char* insurance;
        QStringList paid;
    } cases[] = {
        {"a negative discount lowers the shipping", {Cents(0), Cents(600), Cents(-200), std::nullopt}, "4.00", ".00",
         {".00", ".00"}},
        {"a positive discount raises the insurance", {Cents(0), std::nullopt, Cents(100), Cents(150)}, ".00", "2.50",
         {".00", ".00"}},
        {"a discount without its line changes nothing", {Cents(0), std::nullopt, Cents(-200), std::nullopt}, ".00",
         ".00", {".00", ".00"}},
        {"an overpayment", {Cents(5000), std::nullopt, Cents(0), std::nullopt}, ".00", ".00", {"10.00", "40.00"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Grid grid;
        initializeinvoicegrid(grid);
        putRecord(grid, {{"Qty", "1"}, {"Current Bid", "10.00"}});
        // Owes nothing, yet as the last item it takes the 40.00 that is left of a payment of
        // 50.00.
        putRecord(grid, {{"Qty", "1"}, {"Current Bid", "0"}});
        ASSERT_TRUE(applycombinedpayment(grid, c.note));
        // Compared as sums over both items, since the charge is spread: the 4.00 stands as 2.00 in
        // each row.
        EXPECT_EQ(suminvoicetotals(grid).shipping, Cents::ofMoneyText(QString::fromUtf8(c.shipping)));
        EXPECT_EQ(suminvoicetotals(grid).insurance, Cents::ofMoneyText(QString::fromUtf8(c.insurance)));
        EXPECT_EQ(column(grid, {1, 2}, "Amount Paid"), c.paid);
    }
}

// ---- the item grid and its files -------------------------------------------------------------------

TEST_F(InvoiceLogic, TheItemGridHas57KeyedColumnsAndShowsFiveAtTheirDefaultWidths)
{
    // An ASSERT, because the loop below uses the column number as an index into ItemGridKeys.
    ASSERT_EQ(items.Cols(), 57);
    EXPECT_EQ(items.Rows(), 7);
    EXPECT_EQ(items.FixedRows(), 1);
    EXPECT_EQ(items.FixedCols(), 0);
    for (int c = 0; c < items.Cols(); ++c) {
        const ItemGridColumn& column = ItemGridKeys()[static_cast<size_t>(c)];
        EXPECT_EQ(items.ColKey(c), column.key.toString());
        EXPECT_EQ(items.TextMatrix(0, c), column.key.toString());
        EXPECT_NO_THROW(items.setText(3, column.key, QStringLiteral("x")));
    }
    QStringList shown;
    for (int c = 0; c < items.Cols(); ++c) {
        // A width of 0 hides a column; the other columns still hold their cells and can be reached
        // by key.
        if (items.ColWidth(c) > Twips(0))
            shown.append(QStringLiteral("%1=%2").arg(items.ColKey(c)).arg(items.ColWidth(c).count()));
    }
    EXPECT_EQ(shown, (QStringList{"Qty=400", "Item #=1100", "Description=3150", "Current Bid=1000", "SubTotal=1000"}));
    EXPECT_EQ(items.ColAlignment(items.colIndexOf(col::CurrentBid)), ColAlign::Right);
    EXPECT_EQ(items.ColAlignment(items.colIndexOf(col::Description)), ColAlign::Center);
    EXPECT_EQ(items.ColAlignment(items.colIndexOf(col::TrackingNumber)), ColAlign::Left);
    EXPECT_EQ(items.ColKey(56), QStringLiteral("FromGrid"));
    // The width counts the columns up to Current Bid: 400 + 1100 + 3150 + 1000 = 5650. SubTotal is
    // shown but not part of it.
    EXPECT_EQ(invoicegridwidth(items), Twips(5650));
}

TEST_F(InvoiceLogic, SavedWidthsComeBackAndTooWideFirstColumnsGoBackToTheDefaults)
{
    const auto widths = [](const Grid& grid) {
        QList<int> out;
        for (QStringView key : {col::Qty, col::ItemNumber, col::Description, col::CurrentBid, col::SubTotal})
            out.append(grid.ColWidth(grid.colIndexOf(key)).count());
        return out;
    };
    const auto writeFile = [](const QByteArray& bytes) {
        QFile file(invoicecolwidthspath());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    };
    const auto fileBytes = [] {
        QFile file(invoicecolwidthspath());
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    };

    // The file has one width a line for Qty, Description, Current Bid and SubTotal. Item # has no
    // line, so its 1100 comes from the defaults. Blanks around a number do no harm.
    writeFile(" 600 \r\n 4000 \r\n 1200 \r\n 900 \r\n");
    Grid grid;
    initializeinvoicegrid(grid);
    EXPECT_EQ(widths(grid), (QList<int>{600, 1100, 4000, 1200, 900}));
    // The call does more than measure. 600 + 1100 + 4000 + 1200 = 6900 is over the limit of 6200,
    // so it puts the default widths back into the grid and writes them to the file, as the next
    // two checks show.
    EXPECT_EQ(invoicegridwidth(grid), Twips(5650)) << "6900 is too wide: the defaults";
    EXPECT_EQ(widths(grid), (QList<int>{400, 1100, 3150, 1000, 1000}));
    EXPECT_EQ(fileBytes(), QByteArray("400\r\n3150\r\n1000\r\n1000\r\n"));

    writeFile("600\r\n3500\r\n1000\r\n900\r\n");   // exactly 6200
    initializeinvoicegrid(grid);
    EXPECT_EQ(invoicegridwidth(grid), Twips(6200));
    // One twip more than the case above makes 6201, and the defaults come back.
    writeFile("601\r\n3500\r\n1000\r\n900\r\n");
    initializeinvoicegrid(grid);
    EXPECT_EQ(invoicegridwidth(grid), Twips(5650));

    grid.setColWidth(grid.colIndexOf(col::ItemNumber), Twips(1500));
    saveinvoicegridcolwidths(grid);
    initializeinvoicegrid(grid);
    EXPECT_EQ(grid.ColWidth(grid.colIndexOf(col::ItemNumber)), Twips(1100)) << "Item # is not kept";
}

TEST_F(InvoiceLogic, ADamagedWidthsFileIsKeptAsideAndTheWidthsReadBeforeTheFaultStay)
{
    // Lines are read from the top, and reading stops at the first one that is no usable width. The
    // columns before it keep what was read, the others keep their defaults: with -1 in the second
    // line, 600 stays and Description is 3150 again. The wide 600, 4000 and 1200 survive here
    // because invoicegridwidth, which applies the limit, is not called.
    const struct {
        const char* name;
        QByteArray bytes;
        QList<int> widths; // Qty, Description, Current Bid, SubTotal
    } cases[] = {
        {"three lines", "600\r\n4000\r\n1200\r\n", {600, 4000, 1200, 1000}},
        {"a first value that is no number", "wide\r\n4000\r\n1200\r\n900\r\n", {400, 3150, 1000, 1000}},
        {"a negative width", "600\r\n-1\r\n1200\r\n900\r\n", {600, 3150, 1000, 1000}},
        {"a width no seller dragged", "600\r\n4000\r\n99999999999\r\n900\r\n", {600, 4000, 1000, 1000}},
        {"an exponent is no width here", "6e2\r\n4000\r\n1200\r\n900\r\n", {400, 3150, 1000, 1000}},
        {"binary bytes", QByteArray("\0\xff\xfe\n", 4), {400, 3150, 1000, 1000}},
        {"empty", "", {400, 3150, 1000, 1000}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Emptied for each case, since a damaged file put aside by the case before would spoil the
        // count of one at the end.
        QDir(g().apppath + QStringLiteral("/Config")).removeRecursively();
        QDir().mkpath(g().apppath + QStringLiteral("/Config"));
        {
            // The block ends the file's life, which closes it and writes its bytes out before the
            // grid reads them.
            QFile file(invoicecolwidthspath());
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            file.write(c.bytes);
        }
        Grid grid;
        initializeinvoicegrid(grid);
        QList<int> widths;
        for (QStringView key : kSavedWidthKeys)
            widths.append(grid.ColWidth(grid.colIndexOf(key)).count());
        EXPECT_EQ(widths, c.widths);
        EXPECT_FALSE(QFile::exists(invoicecolwidthspath()));
        // Put aside under a new name in the same folder, so the seller's bytes are still there
        // while the next start finds no damaged file.
        EXPECT_EQ(QDir(g().apppath + QStringLiteral("/Config")).entryList({"Invoice_Colwidths.cfg.damaged-*"}).size(), 1);
    }
}

TEST(InvoiceScreenFile, HoldsTheWindowsWidthAndHeightAndRefusesAnythingElse)
{
    // Both lines must be usable, or there is no size at all; a good width is not returned alone.
    // Unlike the column widths, an exponent is read here: 9.6E3 is 9600. Zero and sizes far beyond
    // a screen are refused.
    const struct {
        const char* name;
        QByteArray bytes;
        std::optional<InvoiceWindowSize> size;
    } cases[] = {
        {"as written", "9000\r\n6500\r\n", InvoiceWindowSize{Twips(9000), Twips(6500)}},
        {"blanks and an exponent", " 9.6E3 \n 7000\n", InvoiceWindowSize{Twips(9600), Twips(7000)}},
        {"one line", "9000\r\n", std::nullopt},
        {"zero", "0\r\n6500\r\n", std::nullopt},
        {"a window no screen holds", "9000\r\n1e12\r\n", std::nullopt},
        {"text", "wide\r\ntall\r\n", std::nullopt},
        {"empty", "", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(parseinvoicescreencfg(c.bytes), c.size);
    }
    const InvoiceWindowSize size{Twips(8844), Twips(5964)};
    // What the writer produces must be readable by the parser, so a change to one needs the other.
    EXPECT_EQ(parseinvoicescreencfg(invoicescreencfgbytes(size)), size);
}

TEST(TotalsLabels, OnlyTheTwoLabelsTheSellerMayRenameComeBackFromInvoiceCfg)
{
    invoicekit::freshApplicationFolder();
    Grid saved;
    initializetotalsgrid(saved);
    // Two labels that may be renamed, one that may not and an amount are changed together, so that
    // one save shows which of them survive.
    saved.setTextMatrix(shippingrow, 0, QStringLiteral("Postage"));
    saved.setTextMatrix(othertaxrow, 0, QStringLiteral("County Tax"));
    saved.setTextMatrix(subtotalrow, 0, QStringLiteral("Changed by hand"));
    saved.setTextMatrix(shippingrow, 1, QStringLiteral("12.00"));
    savetotalsgrid(saved);

    Grid totals;
    initializetotalsgrid(totals);
    EXPECT_EQ(totals.TextMatrix(shippingrow, 0), QStringLiteral("Postage"));
    EXPECT_EQ(totals.TextMatrix(othertaxrow, 0), QStringLiteral("County Tax"));
    EXPECT_EQ(totals.TextMatrix(subtotalrow, 0), QStringLiteral("Sub Total"));
    EXPECT_EQ(totals.TextMatrix(shippingrow, 1), QString()) << "the amounts are not kept";
    EXPECT_EQ(totals.CellBackColor(amountpaidrow, 1), kTotalsAmountColor);
    EXPECT_EQ(totals.CellBackColor(amountpaidrow, 0), kTotalsLabelColor);

    QFile file(invoicetotalspath());
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("not a table file");
    // Closed by hand, because the file object lives to the end of the test and its text must be on
    // disk before the grid is set up again.
    file.close();
    // The same grid still shows "Postage" from the good file, so setting it up has to write the
    // default labels and not merely skip the unreadable file.
    initializetotalsgrid(totals);
    EXPECT_EQ(totals.TextMatrix(shippingrow, 0), QStringLiteral("Shipping Charge"));
    EXPECT_FALSE(QFile::exists(invoicetotalspath())) << "kept aside, not read as labels";
}

// ---- addresses ------------------------------------------------------------------------------------

TEST(ShippingCalculatorZip, TheLastWordOfTheThirdLineElseTheFourthElseTheNotes)
{
    // The ZIP is cut to five digits, so 62704-1234 gives 62704. A third line that ends in
    // "Springfield" gives none, and the fourth is tried; a no-break space separates words like a
    // blank. The notes are used when the address yields nothing, and a value too short there gives
    // an empty text, not a part of a ZIP.
    const struct {
        const char* name;
        const char* address;
        const char* notes;
        const char* zip;
    } cases[] = {
        {"a nine-digit ZIP", "Ann Smith\r\n12 Elm St\r\nSpringfield IL 62704-1234", "", "62704"},
        {"the fourth line", "Ann Smith\r\n12 Elm St\r\nSpringfield\r\nIL 62704", "", "62704"},
        {"no-break spaces", "Ann Smith\r\n12 Elm St\r\nSpringfield\u00a0IL\u00a062704", "", "62704"},
        {"two lines and the notes", "Ann Smith\r\n12 Elm St", "ZipCode=98765", "98765"},
        {"notes too short", "Ann Smith\r\n12 Elm St", "ZipCode=9", ""},
        {"nothing", "", "", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(shippingcalculatorzip(QString::fromUtf8(c.address), QString::fromUtf8(c.notes)),
                  QString::fromUtf8(c.zip));
    }
    const AddressLines lines = splitaddress(QStringLiteral("  A\r\n B \r\nC\r\nD\r\nE\r\nF\r\nG  "));
    // Seven lines go in and the count stops at six, so code that walks the lines can rely on that
    // bound. Index 1 is the second line, and the blanks around it are gone.
    EXPECT_EQ(lines.count, 6);
    EXPECT_EQ(lines.line[1], QStringLiteral("B"));
    EXPECT_EQ(splitaddress(QStringLiteral("One line")).count, 1);
}

} // namespace
} // namespace bm::invoicelogic_test
