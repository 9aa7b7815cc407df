/*
 * Checks the rules a listing must meet before it can be posted, and the number reading they rest
 * on. Most cases start from one valid listing and change a few cells, so the message returned can
 * be put down to that change. listingproblem() works on any grid and a type given by name, while
 * posterProblem() applies the check to the poster's own grid and current type and wraps the text
 * in a message box failure. The last two tests make sure that amounts are compared without
 * rounding and read alike wherever they are used.
 */
#include "listingkit.h"

#include "listing/listingglobals.h"
#include "listing/posteredits.h"
#include "listing/postvalidation.h"
#include "platform/money.h"

namespace bm::postvalidation_test {

using listing_test::fillListing;
using test::ScriptedDialogHost;

namespace {

using Cells = std::vector<std::tuple<int, int, QString>>;

// A regular listing that passes every check; each case changes a few cells.
Cells passing()
{
    // Duration and category each have a text in column 1 and a code in column 2, and the check
    // goes by the code. Reserve and Buy It Now are left empty because an auction needs neither.
    return {{0, 1, "Blue Vase"}, {1, 1, "A vase."}, {2, 1, "7 Days"}, {2, 2, "7"}, {4, 1, "1"},
            {6, 1, "10.00"},     {10, 1, "Glass"},  {10, 2, "12345"}};
}

} // namespace

// The check stops at the first problem, so the order shows: with a ticked PayPal row lacking its
// address and an empty description, the PayPal message is the one returned. The placeholder text
// "Enter Your Paypal Email Address" counts as no address.
TEST(Validation, ChecksEachFieldInItsOrderAndNamesTheFirstProblem)
{
    // Two cases depend on exact numbers. 1,250.50 against 1,000 is refused as too low, which needs
    // the separators read properly. 0.98999999999999999999 is below 0.99 although a double would
    // round it to 0.99, so a multi-quantity auction at that price is refused.
    const struct {
        const char* name;
        const char* type;
        Cells changes;
        std::vector<std::pair<int, CellCheck>> checks;
        // Empty means that the listing must pass.
        std::optional<const char*> problem;
    } cases[] = {
        {"a whole regular listing", "Regular", {}, {}, std::nullopt},
        {"no title", "Regular", {{0, 1, ""}}, {}, "Title Missing !"},
        {"a title of blanks", "Regular", {{0, 1, "   "}}, {}, "Title Missing !"},
        {"a title of a no-break space", "Regular", {{0, 1, "\u00a0"}}, {}, "Title Missing !"},
        {"a description of blanks", "Regular", {{1, 1, "  "}}, {}, std::nullopt},
        {"PayPal without an address, before the description",
         "Regular",
         {{57, 1, "Enter Your Paypal Email Address"}, {1, 1, ""}},
         {{56, CellCheck::Checked}},
         "PayPal Email Address Missing !"},
        {"PayPal unticked needs no address", "Regular", {{57, 1, ""}}, {{56, CellCheck::Unchecked}}, std::nullopt},
        {"PayPal with an address", "Regular", {{57, 1, "me@example.com"}}, {{56, CellCheck::Checked}}, std::nullopt},
        {"no description", "Regular", {{1, 1, ""}}, {}, "Description Missing !"},
        {"no duration", "Regular", {{2, 2, ""}}, {}, "Duration Not Set !"},
        {"good 'til cancelled", "Store", {{2, 2, " GTC "}}, {}, std::nullopt},
        {"no quantity", "Regular", {{4, 1, ""}}, {}, "Quantity Missing !"},
        {"a negative quantity", "Regular", {{4, 1, "-2"}}, {}, "Quantity for Sale must be 1 or more !"},
        {"half an item", "Regular", {{4, 1, "0.5"}}, {}, "Quantity for Sale must be 1 or more !"},
        {"a negative starting bid", "Regular", {{6, 1, "-5"}}, {}, "Starting Bid Cannot be Negative !"},
        {"a negative reserve", "Regular", {{7, 1, "-1.00"}}, {}, "Reserve Price Cannot be Negative !"},
        {"a negative shipping charge", "Regular", {{36, 1, "-0.50"}}, {}, "S&H-Additional Item Cannot be Negative !"},
        {"minus zero is no negative", "Regular", {{8, 1, "-0"}}, {}, std::nullopt},
        {"no starting bid", "Regular", {{6, 1, ""}}, {}, "Starting Bid Missing !"},
        {"a dollar sign before the start", "Regular", {{6, 1, "$5"}}, {}, std::nullopt},
        {"thousands separators in both prices", "Regular", {{6, 1, "1,250.50"}, {8, 1, "$1,500.00"}}, {},
         std::nullopt},
        {"a Buy It Now with separators below the start", "Regular", {{6, 1, "1,250.50"}, {8, 1, "1,000"}}, {},
         "Buy it Now Price Less than Starting Bid!"},
        {"a negative amount after its dollar sign", "Regular", {{7, 1, "$-1.00"}}, {},
         "Reserve Price Cannot be Negative !"},
        {"a fixed price needs no starting bid", "Fixed Price", {{6, 1, ""}, {8, 1, "20.00"}}, {}, std::nullopt},
        {"a fixed price needs a Buy It Now price", "Fixed Price", {{6, 1, ""}}, {}, "Buy it Now Price Missing !"},
        {"Buy It Now below the start", "Regular", {{8, 1, "5"}}, {}, "Buy it Now Price Less than Starting Bid!"},
        {"Buy It Now equal to the start", "Regular", {{8, 1, "10"}}, {}, std::nullopt},
        {"Buy It Now empty", "Regular", {{8, 1, ""}}, {}, std::nullopt},
        {"a store item's Buy It Now is not compared", "Store", {{8, 1, "5"}}, {}, std::nullopt},
        {"a category typed as text", "Regular", {{10, 2, "Glass"}}, {}, "Category Missing !"},
        {"a multi-quantity auction below 99 cents", "Regular", {{4, 1, "2"}, {6, 1, "0.98"}}, {},
         "Minimum Starting Price for Dutch Auctions is 99 cents !"},
        {"a multi-quantity auction at 99 cents", "Regular", {{4, 1, "2"}, {6, 1, "0.99"}}, {}, std::nullopt},
        {"one item below 99 cents", "Regular", {{6, 1, "0.98"}}, {}, std::nullopt},
        {"a store item of five at 50 cents", "Store", {{4, 1, "5"}, {6, 1, "0.50"}}, {}, std::nullopt},
        {"a long price is read exactly", "Regular", {{6, 1, "0.98999999999999999999"}, {4, 1, "3"}}, {},
         "Minimum Starting Price for Dutch Auctions is 99 cents !"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Grid grid;
        Cells cells = passing();
        // The changes go in after the valid cells, so for a cell named twice the later entry
        // counts.
        cells.insert(cells.end(), c.changes.begin(), c.changes.end());
        fillListing(grid, cells);
        for (const auto& [row, state] : c.checks)
            grid.setCellChecked(row, 1, state);
        const std::optional<QString> problem = listingproblem(grid, QString::fromUtf8(c.type));
        if (c.problem)
            EXPECT_EQ(problem, QString::fromUtf8(*c.problem));
        else
            EXPECT_EQ(problem, std::nullopt);
    }
}

TEST(Validation, ThePostersFirstProblemIsAPostError)
{
    // Duration, quantity and more are missing as well, but the description comes before them in
    // the order of checks and is the one reported.
    fillListing(postgrid(), {{0, 1, "Blue Vase"}});
    listingg().auctiontype = QStringLiteral("Regular");
    EXPECT_EQ(posterProblem(),
              Failure::inMessageBox(QStringLiteral("Description Missing !"), QStringLiteral("Post Error"), MsgIcon::Exclamation));
    fillListing(postgrid(), passing());
    EXPECT_FALSE(posterProblem());
}

TEST(Validation, NumbersCompareExactly)
{
    // order is the sign of a compared with b. "10" against "9.999" would go wrong as text, and the
    // 20-digit pair differs beyond what a double can hold. " 7 Days" counts as 7, since the blank
    // before and the words after the number are passed over, and an empty text counts as 0.
    const struct {
        const char* a;
        const char* b;
        int order;
    } cases[] = {
        {"10", "9.999", 1}, {"0.99", "0.990", 0}, {"-1", "0", -1}, {"-0", "0", 0}, {"", "0", 0},
        {"12345678901234567890.5", "12345678901234567890.49", 1}, {"-3", "-20", 1}, {" 7 Days", "7", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.a) + " vs " + c.b);
        EXPECT_EQ(comparenumbers(postnumber(QString::fromUtf8(c.a)), postnumber(QString::fromUtf8(c.b))), c.order);
    }
}

// The checks, the conversions and the row editor read one amount alike: a listing brought from a
// file with "$1,250.50" in it is checked and converted as the 1250.50 the editor would have written.
TEST(Validation, AnAmountReadsAlikeInTheChecksTheConversionsAndTheRowEditor)
{
    // Three readings of one text must agree. "$1,250.50" scaled by two places gives 125050 cents,
    // whose text has to equal what the row editor writes; Cents::ofCell has to arrive at the same.
    // The empty text is included, so all three must treat an empty cell alike too.
    for (const char* text : {"$1,250.50", "1250.5", " $5", "5", "12,345,678.99", "0.99", ""}) {
        SCOPED_TRACE(text);
        const QString typed = QString::fromUtf8(text);
        const std::optional<QString> edited = typednumbertext(typed, TypedNumber::Money);
        // Both optionals are asserted before they are read, as reading an empty one is undefined.
        ASSERT_TRUE(edited.has_value());
        const std::optional<std::int64_t> checked = postnumber(typed).scaled(2, Halves::AwayFromZero);
        ASSERT_TRUE(checked.has_value());
        EXPECT_EQ(Cents(*checked).text(), *edited);
        EXPECT_EQ(Cents::ofCell(typed).text(), *edited);
    }
}

} // namespace bm::postvalidation_test
