/*
 * Checks the rules that turn records into a report: which cells match a criterion, how amounts and
 * counts are written, what a result row shows for a record, and how result rows add up to the
 * totals line. Record cells go through working cells to a result row, while the totals are read
 * from a grid of such rows built by hand. The tests use no fixture and work on values and grids in
 * memory, so they don't depend on each other's order.
 */
#include "reports/reportgrid.h"
#include "reports/reportmatch.h"
#include "reports/reportvalues.h"

#include "platform/grid.h"

#include <gtest/gtest.h>

namespace bm::reportmatch_test {

using C = ReportComparison;

// One criterion put to one cell: field, value and comparison make the criterion, cell is the
// record's text, and matches is the expected answer.
struct MatchCase {
    const char* field;
    const char* value;
    C comparison;
    const char* cell;
    bool matches;
};

TEST(ReportCriterion, EachComparisonMatchesAsTheSellerMeansIt)
{
    // The cell stands on the left of the comparison: AtMost 5 on the cell 12 asks whether 12 <= 5
    // and fails, though as text "12" sorts before "5". For text the character codes decide: "Zed"
    // fails AtLeast "m" because Z (90) comes before m (109), while z (122) comes after it.
    const MatchCase cases[] = {
        // A number compares by value, whatever its form.
        {"Current Bid", "10", C::AtLeast, "10.00", true},
        {"Current Bid", "10", C::AtLeast, "9.99", false},
        {"Current Bid", "10", C::AtLeast, "100", true},          // not "1" < "9" as text
        {"Qty", "5", C::AtMost, "12", false},
        {"Qty", "5", C::Equal, "5.0", true},
        // 0 and negative values are numbers too.
        {"Item #", "0", C::Equal, "0.0", true},
        {"Item #", "0", C::Equal, "0", true},
        {"Profit", "-5", C::AtMost, "-7.50", true},
        {"Profit", "-5", C::AtMost, "-4.99", false},
        {"Profit", "-5", C::AtLeast, "3", true},
        {"Profit", "0", C::AtLeast, "-0.01", false},
        // Text compares exactly, letter case counting; => and <= by character code.
        {"UserID", "bob", C::Equal, "bob", true},
        {"UserID", "bob", C::Equal, "Bob", false},
        {"UserID", "m", C::AtLeast, "zed", true},
        {"UserID", "m", C::AtLeast, "Zed", false},
        {"UserID", "m", C::AtMost, "abc", true},
        // Contains: every word, anywhere, any letter case, also inside longer words.
        {"Description", "red lamp", C::Contains, "Red Table Lamp", true},
        {"Description", "red lamp", C::Contains, "FRED'S LAMP", true},
        {"Description", "red lamp", C::Contains, "Red Chair", false},
        {"Description", "lamp red", C::Contains, "Red Table Lamp", true},
        // The blank-status entry finds the records without a status, and only those.
        {"Status", ">>Blank Status<<", C::Equal, "", true},
        {"Status", ">>Blank Status<<", C::Equal, "Paid", false},
        {"Status", ">>Blank Status<<", C::Equal, ">>Blank Status<<", false},
        // No comparison chosen: nothing matches.
        {"UserID", "bob", C::None, "bob", false},
    };
    // A failed expectation doesn't stop the loop, so one run reports all wrong cases, and the
    // message names the criterion and the cell.
    for (const MatchCase& c : cases) {
        const ReportCriterion criterion{QString::fromUtf8(c.field), QString::fromUtf8(c.value), c.comparison};
        EXPECT_EQ(criterionmatches(criterion, QString::fromUtf8(c.cell)), c.matches)
            << c.field << " " << c.value << " against \"" << c.cell << "\"";
    }
}

// Contains looks inside longer text, so 12 would also find invoice 112; a numeric value therefore
// switches to Equal. Both conditions are needed: Email and Description keep Contains even for a
// number, and Qty keeps it for a word. The value 0 counts as a number, not as blank.
TEST(ReportCriterion, ContainsWithANumberBecomesEqualsExceptOnTextFields)
{
    EXPECT_EQ(comparisonatstart({QStringLiteral("Invoice #"), QStringLiteral("12"), C::Contains}), C::Equal);
    EXPECT_EQ(comparisonatstart({QStringLiteral("Qty"), QStringLiteral("0"), C::Contains}), C::Equal);
    EXPECT_EQ(comparisonatstart({QStringLiteral("Email"), QStringLiteral("12"), C::Contains}), C::Contains);
    EXPECT_EQ(comparisonatstart({QStringLiteral("Description"), QStringLiteral("5"), C::Contains}), C::Contains);
    EXPECT_EQ(comparisonatstart({QStringLiteral("Qty"), QStringLiteral("lamp"), C::Contains}), C::Contains);
}

TEST(ReportValues, MoneyAndCountsAreWrittenInTheReportsFormats)
{
    // Amounts are whole cents. Below one dollar no zero stands before the point, so 50 gives .50
    // and -50 gives -.50. The largest amount doesn't fit in 32 bits, which guards the 64-bit path.
    const std::pair<std::int64_t, const char*> money[] = {
        {0, ".00"}, {50, ".50"}, {250, "2.50"}, {100000, "1,000.00"}, {123456789012, "1,234,567,890.12"},
        {-50, "-.50"}, {-123456, "-1,234.56"},
    };
    for (const auto& [cents, text] : money)
        EXPECT_EQ(reportmoneytext(Cents(cents)), QString::fromUtf8(text)) << cents;
    // This variant differs from reportmoneytext at zero: 0.00 instead of .00.
    EXPECT_EQ(reportmoneytextwithzero(Cents(0)), QStringLiteral("0.00"));
    EXPECT_EQ(reportmoneytextwithzero(Cents(12345678)), QStringLiteral("123,456.78"));
    EXPECT_EQ(reportcounttext(0), QStringLiteral("0"));
    EXPECT_EQ(reportcounttext(1234567), QStringLiteral("1,234,567"));
    // Trailing zeros go, blank text counts as 0, and reading stops where the leading number ends,
    // so "3 items" gives 3.
    EXPECT_EQ(plainnumbertext(u"12.50"), QStringLiteral("12.5"));
    EXPECT_EQ(plainnumbertext(u""), QStringLiteral("0"));
    EXPECT_EQ(plainnumbertext(u"3 items"), QStringLiteral("3"));
}

// A grid of result rows with the given (SubTotal, UserID, Qty) cells.
std::unique_ptr<Grid> resultRows(const std::vector<std::array<const char*, 3>>& rows)
{
    auto grid = std::make_unique<Grid>();
    // The columns must exist before the cells are set, since setText below finds them by key. With
    // no rows given, the grid stays without result rows.
    initializereportgrid(*grid);
    for (const auto& r : rows) {
        grid->setRows(grid->Rows() + 1);
        const int row = grid->Rows() - 1;
        grid->setText(row, u"SubTotal", QString::fromUtf8(r[0]));
        grid->setText(row, u"UserID", QString::fromUtf8(r[1]));
        grid->setText(row, u"Qty", QString::fromUtf8(r[2]));
    }
    return grid;
}

TEST(ReportTotals, SumsExactCentsAndSplitsQuantitiesByBuyer)
{
    // Sums a single-precision total would lose cents on.
    auto grid = resultRows({{"123456.78", "ann", "1"}, {"0.01", "bob", "2"}, {"", "", "5"}, {"", "cat", "3"}});
    // A quantity counts as sold when the row has a UserID: 1 + 2 + 3 = 6, and the 5 without a
    // buyer are unsold. A blank SubTotal adds nothing, but its quantity still counts. The average
    // is per item sold, not per entry: 123,456.79 / 6 = 20,576.13.
    EXPECT_EQ(reporttotalsall(*grid).line(),
              QStringLiteral("Entries=4  Sold=6  UnSold=5  SubTotal=123,456.79  Avg Sale=20,576.13"));

    auto empty = resultRows({});
    // With nothing sold there is no division and the average is .00. The two zeros differ because
    // SubTotal is written with its leading zero and the average without.
    EXPECT_EQ(reporttotalsall(*empty).line(),
              QStringLiteral("Entries=0  Sold=0  UnSold=0  SubTotal=0.00  Avg Sale=.00"));

    auto thirds = resultRows({{"100.00", "ann", "3"}});
    EXPECT_EQ(reporttotalsall(*thirds).line(),
              QStringLiteral("Entries=1  Sold=3  UnSold=0  SubTotal=100.00  Avg Sale=33.33"));

    auto negative = resultRows({{"-10", "ann", "1"}});
    // A negative total keeps its sign in SubTotal, but the average shows .00 instead of -10.00.
    EXPECT_EQ(reporttotalsall(*negative).line(),
              QStringLiteral("Entries=1  Sold=1  UnSold=0  SubTotal=-10.00  Avg Sale=.00"));

    // Rows 2 and 4 are bob and cat, as row 0 holds the keys. They sold 2 + 3 = 5 for 0.01, and
    // 0.01 / 5 rounds down to .00; the unsold 5 in row 3 stay out.
    grid->setSelectedRows({2, 4});
    EXPECT_EQ(reporttotalsselected(*grid).line(),
              QStringLiteral("Entries=2  Sold=5  UnSold=0  SubTotal=0.01  Avg Sale=.00"));
}

TEST(ReportRows, AnUnsoldRecordShowsNoMoneyAndABuyerCountsOneBid)
{
    // The cell lists below are positional: each needs ten cells in exactly this key order.
    QStringList keys = {QStringLiteral("ES"), QStringLiteral("UserID"), QStringLiteral("Bids"),
                        QStringLiteral("Current Bid"), QStringLiteral("Packing Charge"), QStringLiteral("Commission"),
                        QStringLiteral("eBay Fees"), QStringLiteral("Qty"), QStringLiteral("Starting Bid"),
                        QStringLiteral("Check #")};
    const ReportRecordColumns columns(keys);
    const auto row = [&](const QStringList& cells) { return reportresultrow(reportworkingcells(cells, columns)); };
    // Looks up by the result's column names, which can differ from the record's: Packing Charge
    // comes out as Packing. A key that isn't a report column gives index -1, which is out of
    // range.
    const auto at = [](const QStringList& cells, const char* key) {
        return cells[reportcolumns().indexOf(QString::fromUtf8(key))];
    };

    // ES 1 is the unsold case. The bid and packing become .00 and the commission blank although
    // the record has amounts, while the eBay fee stays at 1.10. The blank Bids turns into 1
    // because there is a buyer.
    const QStringList unsold = row({"1", "ann", "", "25.00", "3.00", "2.50", "1.10", "", "12.50", "77"});
    EXPECT_EQ(at(unsold, "Current Bid"), QStringLiteral(".00"));
    EXPECT_EQ(at(unsold, "Packing"), QStringLiteral(".00"));
    EXPECT_EQ(at(unsold, "Commission"), QString());
    EXPECT_EQ(at(unsold, "eBay Fees"), QStringLiteral("1.10"));
    EXPECT_EQ(at(unsold, "Bids"), QStringLiteral("1"));
    EXPECT_EQ(at(unsold, "Qty"), QStringLiteral("0"));
    EXPECT_EQ(at(unsold, "Starting Bid"), QStringLiteral("12.5"));
    EXPECT_EQ(at(unsold, "Check #"), QStringLiteral("77"));

    // ES 3 keeps its amounts even without a UserID, so the status decides about the money and not
    // the buyer. Bids that are filled in stay as they are.
    const QStringList sold = row({"3", "", "7", "25.00", "3.00", "2.50", "1.10", "2", "", ""});
    EXPECT_EQ(at(sold, "Current Bid"), QStringLiteral("25.00"));
    EXPECT_EQ(at(sold, "Packing"), QStringLiteral("3.00"));
    EXPECT_EQ(at(sold, "Commission"), QStringLiteral("2.50"));
    EXPECT_EQ(at(sold, "Bids"), QStringLiteral("7"));

    // A buyer with blank Bids counts as one bid here too, so that rule doesn't depend on ES.
    const QStringList soldNoBids = row({"3", "bob", "", "", "", "", "", "", "", ""});
    EXPECT_EQ(at(soldNoBids, "Bids"), QStringLiteral("1"));
}

} // namespace bm::reportmatch_test
