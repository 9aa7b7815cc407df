/*
 * Turns small made-up PayPal pages into rows of the payment grid and checks the cells against what
 * the parsers are meant to cut. A marker table is installed before each test, and the page
 * builders write their values between those same markers, so table and builders have to change
 * together. A page and its reference go through parsedetails into the fixture's grid, as an
 * ordinary payment or as a cart when the page holds the cart text, and the tests read the cells
 * back by row and column key. The helpers for money, dates, addresses, cart detection and file
 * names are also called directly, with inputs beside their expected texts.
 */
#include "support/testenv.h"
#include "web/webtestenv.h"

#include "core/globals.h"
#include "core/settings.h"
#include "paypal/cartparse.h"
#include "paypal/paymentdetails.h"
#include "paypal/paymentparse.h"
#include "platform/grid.h"

#include <QDir>
#include <QFile>

#include <QSet>

#include <gtest/gtest.h>

namespace bm::pageparse_test {
namespace {

// A table of its own, written from the keys the parsers read: each value stands as <KEY>{value}</KEY>,
// a table cell's as <TD>{value}</TD>, so the pages below show plainly what each key cuts.
const char* const kTable =
    "key\tcolumn 1\tcolumn 2\tcolumn 3\tcolumn 4\tcolumn 5\n"
    "paypal_invoicenumber\t<INV>\t</INV>\t{\t}\t\n"
    "paypal_confirmed\t(Confirmed)\t\t\t\t\n"
    "paypaladdress\t<ADDR>\t</ADDR>\t{\t}\t\n"
    "paypal_payment_status\t<STATUS>\t</STATUS>\t{\t}\t\n"
    "paypal_notes\t<NOTE>\t</NOTE>\t{\t}\t\n"
    "paypal_amountpaid\t<AMT>\t</AMT>\t{\t}\t\n"
    "paypal_fee\t<FEE>\t</FEE>\t{\t}\t\n"
    "paypal_discount\t<DISC>\t</DISC>\t{\t}\t\n"
    "paypal_date\t<DATE>\t</DATE>\t{\t}\t\n"
    "paypal_shipping\t<SHIP>\t</SHIP>\t{\t}\t\n"
    "paypal_insurance\t<INS>\t</INS>\t{\t}\t\n"
    "paypal_tax\t<TAX>\t</TAX>\t{\t}\t\n"
    "paypal_userid\t<USER>\t</USER>\t{\t}\t\n"
    "paypal_prioritymail\t<PRIO>\t</PRIO>\t{\t}\t\n"
    "paypal_table\t<table>\t</table>\t<TR>\t</TR>\t\n"
    "paypal_table_def\t1\t2\t3\t\t\n"
    "paypal_itemnumber\t<TD\t/TD>\t{\t}\t\n"
    "paypal_qty\t<TD\t/TD>\t{\t}\t\n"
    "paypal_price\t<TD\t/TD>\t{\t}\t\n"
    "paypal_cart\t\t\t[CART]\t\t\n"
    "paypal_cart_shipping\t<CSHIP>\t</CSHIP>\t{\t}\t\n"
    "paypal_cart_email\t<MAIL>\t</MAIL>\t{\t}\t\n"
    "paypal_cart_table\t<CARTTABLE>\t</CARTTABLE>\t<!--c-->\t<!--/c-->\t\n"
    "paypal_cart_qty\t<TD\t/TD>\t{\t}\t\n"
    "paypal_cart_description\t<TD\t/TD>\t{\t}\t\n"
    "paypal_cart_itemnumber\t #\t\t\t\t\n"
    "paypal_cart_options\t<TD\t/TD>\t{\t}\t\n"
    "paypal_cart_price\t<TD\t/TD>\t{\t}\t\n";

// Wraps a text in the outer markers and the braces that the table gives for one value:
// value("FEE", "-$36.55 USD") makes <FEE>{-$36.55 USD}</FEE>. The key has to be the tag written in
// the table (FEE), not the table's own key (paypal_fee).
QString value(const char* key, const QString& text)
{
    return QStringLiteral("<%1>{%2}</%1>").arg(QLatin1String(key), text);
}

// One line of an ordinary payment's item table, its cells in the order item number, quantity,
// price that paypal_table_def gives as 1, 2, 3. A null item or quantity leaves its cell without
// braces, so there is nothing to cut from it; the price is braced in every case.
QString itemRow(const QString& item, const QString& qty, const QString& price)
{
    // Null and empty differ here: QString() gives <TD></TD>, while an empty but non-null text
    // would give <TD>{}</TD>.
    return QStringLiteral("<TR><TD>%1</TD><TD>%2</TD><TD>%3</TD></TR>")
        .arg(item.isNull() ? QString() : QStringLiteral("{%1}").arg(item), qty.isNull() ? QString() : QStringLiteral("{%1}").arg(qty),
             QStringLiteral("{%1}").arg(price));
}

// A payment's page with the given status and item rows, and every payment value.
QString paymentPage(const QString& status, const QString& rows, const QString& extra = QString())
{
    // No discount or insurance is written, so the tests can see what a missing amount is stored
    // as. "(Confirmed)" stands bare because its table entry has one column, a text to look for,
    // rather than a pair of markers to cut between.
    return QStringLiteral("<HTML><BODY>") + value("INV", QStringLiteral("1001")) + QStringLiteral("(Confirmed)")
           + value("ADDR", QStringLiteral("Raymond Okafor<BR>77 Linden St<BR>Somerville, MA 02143<BR>United States<BR>"))
           + value("STATUS", status) + value("NOTE", QStringLiteral("Leave at the door"))
           + value("AMT", QStringLiteral("$1,250.00 USD")) + value("FEE", QStringLiteral("-$36.55 USD"))
           + value("DATE", QStringLiteral("Jan. 5, 2005")) + value("SHIP", QStringLiteral("12.50 USD"))
           + value("USER", QStringLiteral("camera_doc")) + value("PRIO", QStringLiteral("USPS Priority Mail")) + extra
           + QStringLiteral("<table>") + rows + QStringLiteral("</table></BODY></HTML>");
}

// Gives each test the marker table, a Troubleshooting folder and a freshly set up grid. Tests that
// parse several pages in a loop set the grid up again themselves.
class PageParse : public webtest::WebTest
{
protected:
    void SetUp() override
    {
        WebTest::SetUp();
        // The parser writes the item table it cut into this folder, and one test below reads that
        // file back, so the folder is made before any page is parsed.
        QDir().mkpath(g().apppath + QStringLiteral("/Troubleshooting"));
        installTable(QString::fromLatin1(kTable));
        setupdetailsgrid(details);
    }
    // Row 0 is no payment, so the first parsed row is row 1.
    QString cell(int row, QStringView key) const { return details.text(row, key); }

    Grid details;
};

// An ordinary page's status settles whether anything is stored: "Cleared" is rewritten as
// "Completed", while a refunded payment or one without a status adds nothing, although its item
// line is complete.
TEST_F(PageParse, TheStatusDecidesWhetherAPaymentGivesRows)
{
    const struct {
        const char* name;
        const char* status;
        int rows;
        const char* stored;
    } cases[] = {
        {"cleared is stored as completed", "Cleared", 1, "Completed"},
        {"completed stays", "Completed", 1, "Completed"},
        {"uncleared stays", "Uncleared", 1, "Uncleared"},
        {"refunded gives no row", "Refunded", 0, ""},
        {"no status gives no row, nor item rows", "", 0, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Without a new grid the rows of the case before would be counted too.
        setupdetailsgrid(details);
        parsedetails(details, QStringLiteral("REF1"),
                     paymentPage(QLatin1String(c.status), itemRow(QStringLiteral("1101"), QStringLiteral("1"), QStringLiteral("5.00"))));
        // Rows() counts row 0 as well, hence the subtraction. The assertion stops the test before
        // a cell of a missing row is read.
        ASSERT_EQ(details.Rows() - 1, c.rows);
        if (c.rows > 0) {
            EXPECT_EQ(cell(1, detailcol::Status), QLatin1String(c.stored));
        }
    }
}

// Three item lines share one payment. The first goes into the payment's own row, and the two
// others get rows that repeat just enough to tie them to it.
TEST_F(PageParse, APaymentOfThreeItemLinesGivesThreeRowsOfOneReference)
{
    parsedetails(details, QStringLiteral("7HF2"),
                 paymentPage(QStringLiteral("Completed"),
                             itemRow(QStringLiteral("1101"), QStringLiteral("1"), QStringLiteral("$10.00 USD"))
                                 + itemRow(QStringLiteral("1102"), QStringLiteral("2"), QStringLiteral("$3.50 USD"))
                                 + itemRow(QStringLiteral("1103"), QStringLiteral("1"), QStringLiteral("£3.20"))));
    // Row 0 and three item rows: the first item takes no row besides the payment's.
    ASSERT_EQ(details.Rows(), 4);
    // The payment's own row: every payment cell and the first item's.
    EXPECT_EQ(cell(1, detailcol::InvoiceNumber), QStringLiteral("1001"));
    // The flag is "1" because the page holds the confirmed text; nothing is cut for it.
    EXPECT_EQ(cell(1, detailcol::Confirmed), QStringLiteral("1"));
    // Each <BR> between lines becomes a CR LF, and the closing country line is dropped together
    // with its break.
    EXPECT_EQ(cell(1, detailcol::Address), QStringLiteral("Raymond Okafor\r\n77 Linden St\r\nSomerville, MA 02143"));
    // "$1,250.00 USD" loses the currency sign, the thousands comma and the currency name.
    EXPECT_EQ(cell(1, detailcol::Amount), QStringLiteral("1250.00"));
    EXPECT_EQ(cell(1, detailcol::PayPalFee), QStringLiteral("-36.55"));
    // The page has no discount, and a missing amount on an ordinary payment is stored as ".00",
    // not as an empty cell. Cart rows differ: there this cell stays empty.
    EXPECT_EQ(cell(1, detailcol::Discount), QStringLiteral(".00"));
    EXPECT_EQ(cell(1, detailcol::Insurance), QStringLiteral(".00"));
    EXPECT_EQ(cell(1, detailcol::Shipping), QStringLiteral("12.50"));
    // The day is padded to two digits: "Jan. 5, 2005" becomes Jan-05-2005.
    EXPECT_EQ(cell(1, detailcol::Date), QStringLiteral("Jan-05-2005"));
    EXPECT_EQ(cell(1, detailcol::UserID), QStringLiteral("camera_doc"));
    // The page says "USPS Priority Mail"; the cell holds the service without the carrier.
    EXPECT_EQ(cell(1, detailcol::ShipVia), QStringLiteral("Priority Mail"));
    EXPECT_EQ(cell(1, detailcol::Notes), QStringLiteral("Leave at the door"));
    EXPECT_EQ(cell(1, detailcol::ItemNumber), QStringLiteral("1101"));
    EXPECT_EQ(cell(1, detailcol::Price), QStringLiteral("10.00"));
    // The further rows: the reference, the buyer and their item alone.
    for (int r = 2; r <= 3; ++r) {
        SCOPED_TRACE(r);
        EXPECT_EQ(cell(r, detailcol::REF), QStringLiteral("7HF2"));
        EXPECT_EQ(cell(r, detailcol::UserID), QStringLiteral("camera_doc"));
        // These belong to the payment as a whole and stand in row 1 alone. An amount repeated here
        // would make the one payment look like three.
        for (QStringView key : {detailcol::Amount, detailcol::Date, detailcol::Status, detailcol::Address, detailcol::InvoiceNumber})
            EXPECT_EQ(cell(r, key), QString());
    }
    EXPECT_EQ(cell(2, detailcol::Qty), QStringLiteral("2"));
    // The quantity is 2 and the price stays 3.50: an ordinary item's price is taken as it is,
    // whereas a cart line's price is divided by its quantity.
    EXPECT_EQ(cell(2, detailcol::Price), QStringLiteral("3.50"));
    EXPECT_EQ(cell(3, detailcol::Price), QStringLiteral("3.20"));
    // The item table as it was cut, for troubleshooting.
    QFile dump(g().apppath + QStringLiteral("/Troubleshooting/7HF2_table.htm"));
    // "7HF2" is letters and digits, so the reference goes into the file name unchanged.
    ASSERT_TRUE(dump.open(QIODevice::ReadOnly));
    // The cut text keeps its opening <table> marker.
    EXPECT_TRUE(dump.readAll().startsWith("<table><TR>"));
}

// The first line has no item number, the second no quantity, the third is whole. The first line is
// tied to the payment's row, so that row stays with empty item cells and the whole line goes below
// it.
TEST_F(PageParse, AFirstRowThatIsNoItemLeavesThePaymentRowWithoutItemCells)
{
    parsedetails(details, QStringLiteral("R"),
                 paymentPage(QStringLiteral("Completed"), itemRow(QString(), QStringLiteral("1"), QStringLiteral("1.00"))
                                                              + itemRow(QStringLiteral("2201"), QString(), QStringLiteral("1.00"))
                                                              + itemRow(QStringLiteral("2202"), QStringLiteral("1"), QStringLiteral("4.00"))));
    // Row 0, the payment's row and the row of 2202; the line of 2201 is left out for want of a
    // quantity.
    ASSERT_EQ(details.Rows(), 3);
    EXPECT_EQ(cell(1, detailcol::ItemNumber), QString());
    EXPECT_EQ(cell(2, detailcol::ItemNumber), QStringLiteral("2202"));
    EXPECT_EQ(cell(2, detailcol::Price), QStringLiteral("4.00"));
}

TEST_F(PageParse, ScriptBlocksThatHoldTheRowMarkersGiveNoRows)
{
    // The script comes before the real line. If its markers counted, 9999 would take the payment's
    // row and 1101 would be pushed into a second one.
    const QString script = QStringLiteral("<script>var t = '") + itemRow(QStringLiteral("9999"), QStringLiteral("1"), QStringLiteral("1.00"))
                           + QStringLiteral("';</script>");
    parsedetails(details, QStringLiteral("R"),
                 paymentPage(QStringLiteral("Completed"), script + itemRow(QStringLiteral("1101"), QStringLiteral("1"), QStringLiteral("2.00"))));
    ASSERT_EQ(details.Rows(), 2);
    EXPECT_EQ(cell(1, detailcol::ItemNumber), QStringLiteral("1101"));
}

TEST_F(PageParse, MoneyTextsAreRecordMoney)
{
    // Record money has two decimals and no zero before the point, so "$0.35" becomes ".35" and
    // "-$0.30 USD" becomes "-.30". A text without a number gives ".00". The pound sign's literal
    // is split because a hex escape would otherwise take in the 3 that follows it.
    const struct {
        const char* page;
        const char* money;
    } cases[] = {
        {"12.50 USD", "12.50"}, {"\xc2\xa3" "3.20", "3.20"}, {"", ".00"},          {"none", ".00"},
        {"-1.50", "-1.50"},     {"$1,234.50 USD", "1234.50"}, {"  $0.35  ", ".35"}, {"-$0.30 USD", "-.30"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.page);
        // The pound sign is written as its two UTF-8 bytes, so the text has to be decoded as
        // UTF-8.
        EXPECT_EQ(cleanprice(QString::fromUtf8(c.page)), QLatin1String(c.money));
    }
}

TEST_F(PageParse, DatesAreReadOnlyAsAMonthADayAndAYear)
{
    // A month, a day and a four-digit year give a short month and a padded day. Other texts are
    // not refused but tidied: dots and commas go and blanks become dashes, so "Jan. 5, 05" gives
    // Jan-5-05 with its day unpadded. Feb-30-2026 shows that the day is not checked against the
    // month's length.
    const struct {
        const char* page;
        const char* stored;
    } cases[] = {
        {"Jan. 5, 2005", "Jan-05-2005"},     {"May 31, 2026", "May-31-2026"},  {"December 24, 2025", "Dec-24-2025"},
        {" Mar. 4, 2026 ", "Mar-04-2026"},   {"", ""},                          {"Feb. 30, 2026", "Feb-30-2026"},
        {"5 Jan 2005", "5-Jan-2005"},        {"Jan. 5, 05", "Jan-5-05"},       {"12/10/2005", "12/10/2005"},
        {"Jan. 5, 2005 08:00 PST", "Jan-5-2005-08:00-PST"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.page);
        EXPECT_EQ(paypaldate(QString::fromLatin1(c.page)), QLatin1String(c.stored));
    }
}

TEST_F(PageParse, AnAddressKeepsItsLinesAndDropsTheCountryUnlessTold)
{
    // The two blanks in "Ann  Lee" become one, but the tab in "1 Elm\tSt" is removed with no blank
    // put in its place, which gives "1 ElmSt".
    const QString page =
        value("ADDR", QStringLiteral("Ann  Lee <BR>1 Elm\tSt<BR>Springfield, IL 62701<BR>United States<BR>")) + QStringLiteral("</BODY>");
    EXPECT_EQ(parsetheaddress(page, false), QStringLiteral("Ann Lee\r\n1 ElmSt\r\nSpringfield, IL 62701"));
    // This setting keeps the country line; the rest of the address is tidied as before.
    settings().pppnofilter = 1;
    EXPECT_EQ(parsetheaddress(page, false), QStringLiteral("Ann Lee\r\n1 ElmSt\r\nSpringfield, IL 62701\r\nUnited States"));
    // Back to filtering, which the note below depends on: its text is cut from the country's name
    // to the end, "office" included, and the blank before the name stays.
    settings().pppnofilter = 0;
    // A note is tidied the same way, the country cut included.
    EXPECT_EQ(parsetheaddress(QStringLiteral("Ship to the United States&nbsp;office"), true), QStringLiteral("Ship to the "));
    // The tag, the text inside it and the line break left at the end all go.
    EXPECT_EQ(parsetheaddress(QStringLiteral("Gift<BR><span class=x>ignored</span>"), true), QStringLiteral("Gift"));
    // Three blanks become two: one pass.
    EXPECT_EQ(tidyaddresslines(QStringLiteral("a   b"), false, false), QStringLiteral("a  b"));
}

// A cart page: its payment values and the cart's lines of quantity, description, options and price.
QString cartPage(const QString& status, const QString& lines)
{
    // The amount's marker stands twice, first around a plain "Amount" without braces, so a parser
    // that stopped at the first place would find no value. Shipping and buyer use the cart's own
    // markers, CSHIP and MAIL, and no invoice number or note is written.
    return QStringLiteral("<HTML><BODY>[CART](Confirmed)") + value("ADDR", QStringLiteral("Harold Kent<BR>45 Chapel St<BR>"))
           + value("STATUS", status) + QStringLiteral("<AMT>Amount</AMT>") + value("AMT", QStringLiteral("$40.90 USD"))
           + value("FEE", QStringLiteral("-$1.49 USD")) + value("DATE", QStringLiteral("Mar. 4, 2026"))
           + value("CSHIP", QStringLiteral("$6.00 USD")) + value("TAX", QStringLiteral("$0.90 USD"))
           + value("MAIL", QStringLiteral("oldbookworm@example.net")) + QStringLiteral("<CARTTABLE><!--c-->") + lines
           + QStringLiteral("<!--/c--></CARTTABLE></BODY></HTML>");
}

// One line of a cart. The price is the total for the whole quantity, not the price of one piece; a
// null part leaves its cell empty.
QString cartLine(const QString& qty, const QString& description, const QString& options, const QString& price)
{
    const auto braced = [](const QString& text) { return text.isNull() ? QString() : QStringLiteral("{%1}").arg(text); };
    // All four texts go in with a single arg call, so a "%2" inside a description would not be
    // taken for the next place to fill.
    return QStringLiteral("<TR><TD>%1</TD><TD>%2</TD><TD>%3</TD><TD>%4</TD></TR>")
        .arg(braced(qty), braced(description), braced(options), braced(price));
}

// The first line names its item after " #" in the description and the second does not, which shows
// both ways a cart row gets its item number.
TEST_F(PageParse, ACartOfTwoLinesGivesCartRowsWithTheItemNumberOrNA)
{
    parsedetails(details, QStringLiteral("CART1"),
                 cartPage(QStringLiteral("Cleared"),
                          cartLine(QStringLiteral("2"), QStringLiteral("Camera Strap #110245750501"), QStringLiteral("Brown"),
                                   QStringLiteral("$25.00 USD"))
                              + cartLine(QStringLiteral("1"), QStringLiteral("Gift wrapping"), QString(), QStringLiteral("$10.00 USD"))));
    ASSERT_EQ(details.Rows(), 3);
    // An ordinary payment with this status would be stored as "Completed".
    EXPECT_EQ(cell(1, detailcol::Status), QStringLiteral("Cleared")) << "a cart keeps the status as read";
    EXPECT_EQ(cell(1, detailcol::Amount), QStringLiteral("40.90")) << "the amount after the marker's first place";
    EXPECT_EQ(cell(1, detailcol::UserID), QStringLiteral("oldbookworm@example.net"));
    EXPECT_EQ(cell(1, detailcol::Shipping), QStringLiteral("6.00"));
    EXPECT_EQ(cell(1, detailcol::Tax), QStringLiteral(".90"));
    EXPECT_EQ(cell(1, detailcol::Address), QStringLiteral("Harold Kent\r\n45 Chapel St"));
    EXPECT_EQ(cell(1, detailcol::ItemNumber), QStringLiteral("110245750501"));
    EXPECT_EQ(cell(1, detailcol::Qty), QStringLiteral("2"));
    // The line's 25.00 for 2 pieces, divided: 12.50 each.
    EXPECT_EQ(cell(1, detailcol::Price), QStringLiteral("12.50"));
    // The description ends where " #" begins; the digits after it went to the item number.
    EXPECT_EQ(cell(1, detailcol::Description), QStringLiteral("Camera Strap"));
    EXPECT_EQ(cell(1, detailcol::Options), QStringLiteral("Brown"));
    // With no " #" in the description the item number is "N/A", not an empty cell.
    EXPECT_EQ(cell(2, detailcol::ItemNumber), QStringLiteral("N/A"));
    EXPECT_EQ(cell(2, detailcol::Price), QStringLiteral("10.00"));
    EXPECT_EQ(cell(2, detailcol::Description), QStringLiteral("Gift wrapping"));
    for (int r = 1; r <= 2; ++r) {
        SCOPED_TRACE(r);
        EXPECT_EQ(cell(r, detailcol::Cart), QStringLiteral("1"));
        EXPECT_EQ(cell(r, detailcol::REF), QStringLiteral("CART1"));
        // Cart rows leave these empty, the insurance and discount too, which an ordinary payment
        // would store as ".00".
        for (QStringView key : {detailcol::InvoiceNumber, detailcol::Insurance, detailcol::Discount, detailcol::Notes, detailcol::ShipVia})
            EXPECT_EQ(cell(r, key), QString());
    }
    // The further row repeats the buyer, as it does for an ordinary payment.
    EXPECT_EQ(cell(2, detailcol::UserID), QStringLiteral("oldbookworm@example.net"));
}

// A line's total is divided by its quantity and rounded to cents. If the shares do not add up to
// the total, the line is split: all pieces but one at the share, and the last piece at what
// remains.
TEST_F(PageParse, CartLineSharesAreWholeCentsWithTheRemainderOnTheLastLine)
{
    // For 10.00 over 3 the share is 3.33; two make 6.66, which leaves 3.34 for the last. For 2.00
    // over 3 the share rounds up to .67, so the last is 2.00 - 1.34 = .66. For 1.00 over 7, six at
    // .14 make .84 and leave .16. "4 pcs" divides by 4 but keeps its words in the cell.
    const struct {
        const char* name;
        const char* qty;
        const char* price;
        std::vector<std::pair<const char*, const char*>> rows; // quantity and price of each row
    } cases[] = {
        {"an even share", "2", "25.00", {{"2", "12.50"}}},
        {"three for ten dollars", "3", "10.00", {{"2", "3.33"}, {"1", "3.34"}}},
        {"three for two dollars: shares rounded", "3", "2.00", {{"2", ".67"}, {"1", ".66"}}},
        {"seven for a dollar", "7", "1.00", {{"6", ".14"}, {"1", ".16"}}},
        {"a quantity of 0 leaves the price", "0", "10.00", {{"0", "10.00"}}},
        {"a quantity that is no number leaves the price", "a few", "10.00", {{"a few", "10.00"}}},
        {"a quantity with words after its number", "4 pcs", "10.00", {{"4 pcs", "2.50"}}},
        {"a refund line shares alike", "3", "-10.00", {{"2", "-3.33"}, {"1", "-3.34"}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        setupdetailsgrid(details);
        parsedetails(details, QStringLiteral("C"),
                     cartPage(QStringLiteral("Completed"), cartLine(QLatin1String(c.qty), QStringLiteral("Lure #55"), QString(),
                                                                    QLatin1String(c.price))));
        // The count is of grid rows, not pieces: seven pieces give two rows, one of quantity 6 and
        // one of quantity 1.
        ASSERT_EQ(details.Rows() - 1, static_cast<int>(c.rows.size()));
        for (size_t i = 0; i < c.rows.size(); ++i) {
            const int r = static_cast<int>(i) + 1;
            EXPECT_EQ(cell(r, detailcol::Qty), QLatin1String(c.rows[i].first));
            EXPECT_EQ(cell(r, detailcol::Price), QLatin1String(c.rows[i].second));
            // Both parts of a split line keep the item number, so they still name the same item.
            EXPECT_EQ(cell(r, detailcol::ItemNumber), QStringLiteral("55"));
            EXPECT_EQ(cell(r, detailcol::Cart), QStringLiteral("1"));
        }
    }
}

// The header line is first and has no quantity, so the payment's row keeps empty item cells and
// the real line goes into row 2, as with an ordinary payment whose first line is no item.
TEST_F(PageParse, ACartsFirstRowWithoutAQuantityMakesEveryLineAFurtherRow)
{
    parsedetails(details, QStringLiteral("C"),
                 cartPage(QStringLiteral("Completed"), cartLine(QString(), QStringLiteral("Header"), QString(), QStringLiteral("x"))
                                                           + cartLine(QStringLiteral("1"), QStringLiteral("Lure #55"), QString(),
                                                                      QStringLiteral("4.00"))));
    ASSERT_EQ(details.Rows(), 3);
    EXPECT_EQ(cell(1, detailcol::ItemNumber), QString());
    EXPECT_EQ(cell(2, detailcol::ItemNumber), QStringLiteral("55"));
}

TEST_F(PageParse, APageWithoutAnyOfTheCartTextsIsAnOrdinaryPayment)
{
    EXPECT_FALSE(cartpayment(paymentPage(QStringLiteral("Completed"), QString())));
    EXPECT_TRUE(cartpayment(QStringLiteral("...[CART]...")));
    // Empty columns mark nothing: a page is not a cart for holding an empty text.
    installTable(QString::fromLatin1(kTable).replace(QStringLiteral("\t[CART]"), QStringLiteral("\t")));
    // The same page was a cart a moment ago, so the answer follows the table installed at the time
    // of the call. Any text contains an empty one, so an empty column has to be passed over, not
    // searched for.
    EXPECT_FALSE(cartpayment(QStringLiteral("...[CART]...")));
}

// A title keeps what the page wrote once decoded: "&", "<", "#", "?", "%", both quotes and blanks.
TEST_F(PageParse, ACartLinesTitleIsDecodedOnce)
{
    // "&amp;amp;" tells one decoding from two: once gives "&amp;", twice would give "&". The "#"
    // of "&#39;" has no blank before it, so the item number is taken from " #7" at the end.
    const QString written = QStringLiteral("Pen &amp; Ink &lt;Set&gt; 50% off? &quot;Red&quot; &#39;No.&#39;&amp;amp; #7");
    parsedetails(details, QStringLiteral("C"),
                 cartPage(QStringLiteral("Completed"), cartLine(QStringLiteral("1"), written, QString(), QStringLiteral("4.00"))));
    ASSERT_EQ(details.Rows(), 2);
    EXPECT_EQ(cell(1, detailcol::Description), QStringLiteral("Pen & Ink <Set> 50% off? \"Red\" 'No.'&amp;"));
    EXPECT_EQ(cell(1, detailcol::ItemNumber), QStringLiteral("7"));
}

TEST_F(PageParse, AReferenceNamesAFileAsItIsOnlyWhenItIsLettersDigitsAndDashes)
{
    for (const char* ref : {"4KD31990X72018503", "ab-12-CD"})
        EXPECT_EQ(referencefilename(QString::fromLatin1(ref)), QLatin1String(ref));

    // Any other reference takes the safe name, "_" and a digest: never a separator or a name of its
    // own like "..", and never the name of another reference, however alike they are made safe.
    const struct {
        // Slashes, "?", ":", "*", "|", angle brackets, double quotes and blanks become "_", while
        // "&", "#", "%", dots and single quotes stay.
        const char* ref;
        const char* safePart;
    } cases[] = {
        {"A&B#C?D%E", "A&B#C_D%E_"},
        {"../../etc/passwd", ".._.._etc_passwd_"},
        {"x\"y'z w", "x_y'z_w_"},
        {"a:b*c|d<e>f\\g", "a_b_c_d_e_f_g_"},
        {"A?B", "A_B_"},
        {"A_B", "A_B_"},
        {"..", ".._"},
    };
    // Gathers the names to show that they differ. "A?B" and "A_B" both begin with "A_B_", so it is
    // the digest that has to keep them apart.
    QSet<QString> names;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.ref);
        const QString name = referencefilename(QString::fromLatin1(c.ref));
        EXPECT_TRUE(name.startsWith(QLatin1String(c.safePart))) << name.toStdString();
        // The digest adds eight characters to the safe part: the name for ".." is ".._" and eight
        // more, 11 in all.
        EXPECT_EQ(name.size(), qsizetype(qstrlen(c.safePart) + 8));
        EXPECT_FALSE(name.contains(QLatin1Char('/')) || name.contains(QLatin1Char('\\')));
        names.insert(name);
    }
    EXPECT_EQ(names.size(), qsizetype(std::size(cases)));
    // The digest depends on the reference alone, so a later call finds the same file again.
    EXPECT_EQ(referencefilename(QStringLiteral("A?B")), referencefilename(QStringLiteral("A?B")));
}

} // namespace
} // namespace bm::pageparse_test
