/*
 * Checks how a letter template becomes the text a buyer receives: codes in angle brackets are
 * replaced from an invoice, the seller's settings and a fixed date. A shared fixture builds one
 * complete invoice and passes it to the body and subject fillers, and tests change single cells or
 * settings before filling again. The helpers behind single codes, such as day counts, sums, names,
 * the item table and the payment link, are also called directly. The last part covers the
 * promotion text under a letter, from which scripts and other active markup must be removed.
 */
#include "buyers/letterfill.h"

#include "core/helpers.h"
#include "core/recordmodel.h"
#include "invoice/invoicegrid.h"
#include "invoice/invoicetotals.h"
#include "support/testenv.h"
#include "support/valueprinters.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <utility>

namespace bm::letterfill_test {
namespace {

using Cells = std::initializer_list<std::pair<const char*, const char*>>;

// A fixed date keeps the day counts stable: an auction that ended on Mar-08-2024 is 2 days old on
// whatever day the tests run.
const QDate kToday(2024, 3, 10);

// An invoice as the invoice window holds it: the item grid with its key row and free rows, the
// totals in column 1 of the totals grid, and the buyer panel.
class Letter : public ::testing::Test
{
protected:
    // GoogleTest builds a new fixture for each test, so a cell or setting changed in one test does
    // not reach the next.
    void SetUp() override
    {
        // This comes before any setRow call, because cells are addressed by the column keys this
        // sets up.
        initializeinvoicegrid(items);
        // Nine rows match the nine values given to setTotals below, and the rows must exist before
        // they are written.
        totals.setRows(9);
        totals.setCols(2);
        invoice.items = &items;
        invoice.totals = &totals;
        invoice.userid = QStringLiteral("tinkerbell_42");
        invoice.address = QStringLiteral("Tinker Bell\r\n12 Hollow Lane\r\nNeverland, CA 90210");
        invoice.paidvia = QStringLiteral("PayPal");
        invoice.shipvia = QStringLiteral("Priority Mail");
        invoice.tracking = QStringLiteral("9400111899223");
        invoice.invoicenumber = QStringLiteral("1001");
        // The figures agree with each other: 24.50 + 4.00 + .50 + 1.25 gives the total of 30.25,
        // and less the 10.00 paid leaves 20.25 due.
        setTotals({"24.50", ".00", "4.00", ".50", "1.25", ".00", "30.25", "10.00", "20.25"});
        settings.selleraddress = QStringLiteral("Sam Seller\r\n1 Shop St\r\nTown, NY 10001");
        settings.sellerphone = QStringLiteral("555-0100");
        settings.paypalemail = QStringLiteral("pay@seller.example");
        // The square-bracketed places take the seller's e-mail, the invoice text and the amount
        // due, each encoded for use in an address.
        settings.paypallinktemplate =
            QStringLiteral("https://pay.example/cgi-bin/webscr?cmd=_xclick&business=[EMAIL]&item_name=[INVOICE]&amount=[AMOUNT]");
        settings.currencysymbol = QStringLiteral("$");
        // The pattern for one item in the list. Its own blanks come on top of the column padding,
        // so expected texts show one blank more than the padding alone.
        settings.listofitemsline = QStringLiteral("<QTY> <ITEMNUMBER> <DESCRIPTION> <SUBTOTAL> <LINK>");
        settings.today = kToday;
    }

    // Totals rows from "Sub Total" to "Amount Due", as the window shows them.
    void setTotals(std::initializer_list<const char*> values)
    {
        // Values go in from row 0 down. A shorter list leaves the rows below it as they were.
        int r = 0;
        for (const char* v : values)
            totals.setTextMatrix(r++, 1, QString::fromUtf8(v));
    }
    void setRow(int row, Cells cells)
    {
        // Rows are added until the wanted one exists, so a test may fill row 3 before row 2.
        while (items.Rows() <= row)
            items.setRows(items.Rows() + 1);
        // Only the named columns are written; the rest of the row keeps its earlier text. Several
        // tests rely on this to change one cell of an item.
        for (const auto& [key, text] : cells)
            items.setText(row, QString::fromUtf8(key), QString::fromUtf8(text));
    }
    void oneItem()
    {
        // The two history dates differ on purpose: the address request of Mar-04 gives 6 days
        // since contact, while the later congratulations would give 1.
        setRow(1, {{"Item #", "4500123401"}, {"Qty", "1"}, {"Description", "Brass ship's clock"}, {"SubTotal", "24.50"},
                   {"Auction End", "Mar-08-2024 18:30:00"}, {"Email", "tink@example.net"},
                   {"Status History", "Congratulations Sent Mar-09-2024\r\nAddress Requested Mar-04-2024\r\n"}});
    }
    // Fills with the fixture's current state at each call, so changes made between two calls show
    // in the second.
    QString body(const QString& text) { return fillletterbody(text, invoice, settings, charWidth); }
    QString subject(const QString& text) { return fillsubject(text, invoice, settings); }

    // Every character 100 twips wide: the item list's blanks come out by count.
    static int charWidth(const QString& text) { return static_cast<int>(text.size()) * 100; }

    // The invoice holds pointers to both grids, so an edited cell is seen by the next fill without
    // assigning anything again. The grids are declared first and therefore outlive the invoice.
    Grid items;
    Grid totals;
    LetterInvoice invoice;
    LetterSettings settings;
};

TEST_F(Letter, EveryCodeOfTheBodyIsFilledFromTheInvoiceTheSellerAndTheClock)
{
    oneItem();
    // Built from the same site function the filler is compared against, so the expected link
    // follows a change of that address.
    const QString link = ebayfixedsite() + QStringLiteral("/ws/eBayISAPI.dll?ViewItem&item=4500123401");
    const struct {
        const char* code;
        QString value;
    } cases[] = {
        {"<USERID>", QStringLiteral("tinkerbell_42")},
        {"<BUYERNAME>", QStringLiteral("Tinker")},
        {"<INVOICENUMBER>", QStringLiteral("1001")},
        {"<DESCRIPTION>", QStringLiteral("Brass ship's clock")},
        {"<ENDS>", QStringLiteral("Mar-08-2024 18:30:00")},
        {"<ITEMNUMBER>", QStringLiteral("4500123401")},
        {"<LINK>", link},
        {"<LISTOFITEMS>", QStringLiteral("   1 4500123401  Brass ship's clock      $24.50 \r\n                    ") + link
                              + QStringLiteral("\r\n")},
        {"<SUBTOTAL>", QStringLiteral("24.50")},
        {"<SHIPPING>", QStringLiteral("4.00")},
        {"<PACKING>", QStringLiteral(".50")},
        {"<S&H>", QStringLiteral("4.50")},
        {"<INSURANCE>", QStringLiteral("1.25")},
        {"<SALESTAX>", QStringLiteral(".00")},
        {"<OTHERFEE>", QStringLiteral(".00")},
        {"<TOTALCHARGE>", QStringLiteral("30.25")},
        {"<AMOUNTPAID>", QStringLiteral("10.00")},
        {"<AMOUNTDUE>", QStringLiteral("20.25")},
        {"<PAIDVIA>", QStringLiteral("PayPal")},
        {"<SHIPPEDVIA>", QStringLiteral("Priority Mail")},
        {"<TRACKINGNUMBER>", QStringLiteral("9400111899223")},
        {"<PAYPALLINK>", QStringLiteral("https://pay.example/cgi-bin/webscr?cmd=_xclick&business=pay%40seller.example"
                                        "&item_name=Invoice%20%23%201001&amount=20.25")},
        {"<SELLERSADDRESS>", QStringLiteral("Sam Seller\r\n1 Shop St\r\nTown, NY 10001")},
        {"<SELLERNAME>", QStringLiteral("Sam Seller")},
        {"<SELLERPHONE>", QStringLiteral("555-0100")},
        {"<BUYERSADDRESS>", QStringLiteral("Tinker Bell\r\n12 Hollow Lane\r\nNeverland, CA 90210")},
        {"<TODAYSDATE>", QStringLiteral("Mar-10-2024")},
        {"<DAYSSINCEEND>", QStringLiteral("2")},
        {"<DAYSSINCECONTACT>", QStringLiteral("6")},
        {"<ADDTOTOTAL+5>", QStringLiteral("35.25")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.code);
        const QString code = QString::fromUtf8(c.code);
        // The square brackets around the code show that the text beside it is untouched, and make
        // leading blanks or an empty value visible in a failure.
        EXPECT_EQ(body(QStringLiteral("[") + code + QStringLiteral("]")), QLatin1Char('[') + c.value + QLatin1Char(']'));
    }
}

TEST_F(Letter, TheSubjectFillsItsOwnCodesAndLeavesTheOthersAsTyped)
{
    oneItem();
    // All eleven codes stand in one text, so this also shows that filling one does not disturb its
    // neighbours.
    EXPECT_EQ(subject(QStringLiteral("<INVOICENUMBER>|<DESCRIPTION>|<ITEMNUMBER>|<AMOUNTDUE>|<SHIPPEDVIA>|"
                                     "<TRACKINGNUMBER>|<DAYSSINCEEND>|<DAYSSINCECONTACT>|<TODAYSDATE>|<BUYERNAME>|<ENDS>")),
              QStringLiteral("1001|Brass ship's clock|4500123401|20.25|Priority Mail|9400111899223|2|6|Mar-10-2024|"
                             "Tinker|Mar-08-2024 18:30:00"));
    // These codes are known to the body but not to the subject, where they must come out letter
    // for letter rather than as blanks.
    for (const char* bodyOnly : {"<USERID>", "<LINK>", "<LISTOFITEMS>", "<SUBTOTAL>", "<PAYPALLINK>", "<SELLERNAME>",
                                 "<S&H>", "<ADDTOTOTAL+5>"})
        EXPECT_EQ(subject(QString::fromUtf8(bodyOnly)), QString::fromUtf8(bodyOnly));
}

TEST_F(Letter, CodesMatchExactlyEveryTimeTheyStandAndInTheirOrder)
{
    oneItem();
    // Matching is case-sensitive: the lower-case form stays as typed, while both upper-case copies
    // are filled.
    EXPECT_EQ(body(QStringLiteral("<userid> <USERID> and <USERID>")), QStringLiteral("<userid> tinkerbell_42 and tinkerbell_42"));
    // A value holding a code is filled when that code comes later, and kept when it came before.
    settings.selleraddress = QStringLiteral("Sam <USERID>\r\n<PAYPALLINK>");
    // The order meant here is the filler's own order of codes, not their place in the text. The
    // user code is handled after the seller's address, the payment link before it, so moving a
    // step in the filler changes this result.
    EXPECT_EQ(body(QStringLiteral("<SELLERSADDRESS>")), QStringLiteral("Sam tinkerbell_42\r\n<PAYPALLINK>"));
    // Only the description changes; the subtotal of 24.50 is still there from the first fill of
    // this row.
    setRow(1, {{"Description", "Clock <PAYPALLINK> <SUBTOTAL>"}});
    EXPECT_EQ(body(QStringLiteral("<DESCRIPTION>")), QStringLiteral("Clock <PAYPALLINK> 24.50"));
}

TEST_F(Letter, TwoItemsAreSeeListWhileTheListNamesEachAndAGapEndsTheCountButNotTheList)
{
    oneItem();
    setRow(2, {{"Item #", "4500123402"}, {"Qty", "2"}, {"Description", "Pewter candlesticks"}, {"SubTotal", "36.00"}});
    // Codes that name a single item cannot stand for two, so they point the reader to the list
    // instead.
    for (const char* code : {"<DESCRIPTION>", "<ITEMNUMBER>", "<LINK>"})
        EXPECT_EQ(body(QString::fromUtf8(code)), QStringLiteral("See List")) << code;
    // Counting the links counts the items, since each eBay item in the list brings its own link.
    EXPECT_EQ(body(QStringLiteral("<LISTOFITEMS>")).count(QStringLiteral("/ws/eBayISAPI.dll?ViewItem&item=")), 2);

    // Rows 1 to 3: a number, nothing, another number: the first item alone, two lines in the list.
    setRow(3, {{"Item #", "4500123402"}, {"Qty", "2"}, {"Description", "Pewter candlesticks"}, {"SubTotal", "36.00"}});
    // Only the number is cleared. Row 2 keeps its description, so a list that went by descriptions
    // would have three lines instead of two.
    setRow(2, {{"Item #", ""}});
    // The count stops at the first row without a number, so row 3 is not reached and the
    // single-item codes still speak of row 1.
    EXPECT_EQ(singleitemcount(items), 1);
    EXPECT_EQ(body(QStringLiteral("<ITEMNUMBER>")), QStringLiteral("4500123401"));
    settings.listofitemsline = QStringLiteral("<DESCRIPTION>");
    EXPECT_EQ(body(QStringLiteral("<LISTOFITEMS>")), QStringLiteral("Brass ship's clock\r\nPewter candlesticks\r\n"));
}

TEST_F(Letter, ANonEbayItemHasNoNumberAndNoLink)
{
    setRow(1, {{"Item #", "N/A"}, {"Qty", "1"}, {"Description", "Hand-made quilt"}, {"SubTotal", "80.00"}});
    EXPECT_EQ(body(QStringLiteral("<ITEMNUMBER>|<LINK>")), QStringLiteral("Non-eBay Item|Non-eBay Item"));
    // The 13 blanks are the pattern's blank, an empty number column of 11, and the pattern's next
    // blank. The column keeps its width without a number, and no link line follows.
    EXPECT_EQ(body(QStringLiteral("<LISTOFITEMS>")), QStringLiteral("   1") + QString(13, QLatin1Char(' ')) + QStringLiteral("Hand-made quilt      $80.00 \r\n"));
    for (const char* number : {"AZ-SKU17", "BV-5512", "OS-77"}) {
        setRow(1, {{"Item #", number}});
        // Of these prefixes only OS still gives a web link; the other two must not lead to an
        // address.
        EXPECT_EQ(body(QStringLiteral("<LINK>")).startsWith(QLatin1String("http")), QString::fromUtf8(number).startsWith(QLatin1String("OS")))
            << number;
    }
}

TEST_F(Letter, AnEmptyFirstRowGivesEmptyValuesAndTheFixedTextsOfWhatCannotBeRead)
{
    // The row exists but is empty, so text codes give nothing, while the day counts fall back to
    // words because no date can be read.
    EXPECT_EQ(body(QStringLiteral("[<LISTOFITEMS>|<DESCRIPTION>|<ITEMNUMBER>|<ENDS>|<DAYSSINCEEND>|<DAYSSINCECONTACT>]")),
              QStringLiteral("[||||quite a few|many]"));
    EXPECT_EQ(body(QStringLiteral("<LINK>")), ebayfixedsite() + QStringLiteral("/ws/eBayISAPI.dll?ViewItem&item="));
}

TEST_F(Letter, AnItemGridWithoutAFirstRowGivesManyItemsAndSeeListNeverADeadLink)
{
    // Only the key row is left, which is a different case from an empty first row.
    items.setRows(1);
    // Without a first row there is no cell to read the end date from, so that code stays as typed,
    // while the list itself is empty.
    EXPECT_EQ(body(QStringLiteral("[<DESCRIPTION>|<ITEMNUMBER>|<LINK>|<ENDS>|<LISTOFITEMS>]")),
              QStringLiteral("[Many Items|See List|See List|<ENDS>|]"));
    EXPECT_EQ(subject(QStringLiteral("<DESCRIPTION>|<ITEMNUMBER>|<ENDS>")), QStringLiteral("Many Items|See List|<ENDS>"));
}

TEST_F(Letter, DayCountsGoByCalendarDaysAndSayWhatTheyCannotCount)
{
    // Only the dates count, not the hours: 23:59:59 on Mar-09 is 1 day ago and 00:00:01 on Mar-11
    // is -1. From Jan-01-1900 it is 45,359 days, more than a signed 16-bit number holds, so words
    // replace the number. A history entry counts only when its line is ended and its date can be
    // read.
    const struct {
        const char* name;
        const char* end;
        const char* history;
        const char* sinceEnd;
        const char* sinceContact;
    } cases[] = {
        {"ended yesterday, late", "Mar-09-2024 23:59:59", "", "1", "many"},
        {"ends tomorrow", "Mar-11-2024 00:00:01", "", "-1", "many"},
        {"beyond 16 bits", "Jan-01-1900 00:00:00", "", "quite a few", "many"},
        {"no date", "soon", "", "quite a few", "many"},
        {"address requested counts first", "Mar-10-2024 08:00:00",
         "Congratulations Sent Mar-08-2024\r\nAddress Requested Mar-01-2024\r\n", "0", "9"},
        {"congratulated only", "Mar-10-2024 08:00:00", "Paid Mar-09-2024\r\nCongratulations Sent Mar-08-2024\r\n", "0", "2"},
        {"a line not ended", "Mar-10-2024 08:00:00", "Address Requested Mar-01-2024", "0", "many"},
        {"a date that is none", "Mar-10-2024 08:00:00", "Address Requested Foo-01-2024\r\n", "0", "many"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Every case writes both cells, even when the history is empty, so nothing is left over
        // from the case before.
        setRow(1, {{"Item #", "1"}, {"Auction End", c.end}, {"Status History", c.history}});
        EXPECT_EQ(dayssinceend(invoice, kToday), QString::fromUtf8(c.sinceEnd));
        EXPECT_EQ(dayssincecontacted(invoice, kToday), QString::fromUtf8(c.sinceContact));
    }
}

TEST_F(Letter, AddToTotalAddsItsAmountToTheTotalChargesToTheCent)
{
    // The first code found sets the amount, and only exact copies of it are replaced, so a code
    // with another amount stays. An amount that is no number adds nothing. 1.00 + 0.005 must give
    // 1.01, although the nearest double to 1.005 lies just below the half cent.
    const struct {
        const char* name;
        const char* total;
        const char* text;
        const char* filled;
    } cases[] = {
        {"to nothing", ".00", "<ADDTOTOTAL+5.5>", "5.50"},
        {"to a total", "12.50", "Pay <ADDTOTOTAL+5> now", "Pay 17.50 now"},
        {"copies of the code alike", "12.50", "<ADDTOTOTAL+5>/<ADDTOTOTAL+5>", "17.50/17.50"},
        {"a second amount stays", "12.50", "<ADDTOTOTAL+5> <ADDTOTOTAL+7>", "17.50 <ADDTOTOTAL+7>"},
        {"no closing bracket", "12.50", "<ADDTOTOTAL+5", "<ADDTOTOTAL+5"},
        {"a negative amount", "12.50", "<ADDTOTOTAL+-2.5>", "10.00"},
        {"half a cent rounds away", "1.00", "<ADDTOTOTAL+0.005>", "1.01"},
        // Single precision would make this 16777216.00.
        {"a large total keeps its cents", "16777216.01", "<ADDTOTOTAL+1>", "16777217.01"},
        {"no amount", "3.00", "<ADDTOTOTAL+x>", "3.00"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The amount is added to the total charges, not to the amount due: with the fixture's
        // figures, 5 gives 35.25 and not 25.25.
        totals.setTextMatrix(totalchargesrow, 1, QString::fromUtf8(c.total));
        EXPECT_EQ(addtototal(QString::fromUtf8(c.text), invoice), QString::fromUtf8(c.filled));
    }
}

TEST_F(Letter, ShippingAndHandlingAddsTheTwoCells)
{
    EXPECT_EQ(body(QStringLiteral("<S&H>")), QStringLiteral("4.50"));
    // Four values reach down to the shipping and packing rows. Empty cells count as zero, and the
    // sum is written as .00 without a leading zero.
    setTotals({"", "", "", ""});
    EXPECT_EQ(body(QStringLiteral("<S&H>")), QStringLiteral(".00"));
    // A number is read from the start of the cell: blanks before it and words after it do no harm,
    // but the dollar sign in the next cell stops the reading at once, so that cell adds nothing.
    totals.setTextMatrix(shippingrow, 1, QStringLiteral(" 1234.5 each"));
    totals.setTextMatrix(packingrow, 1, QStringLiteral("$2"));
    EXPECT_EQ(body(QStringLiteral("<S&H>")), QStringLiteral("1234.50"));
}

TEST_F(Letter, TheNamesComeFromTheAddressesFirstWordAndLine)
{
    // The seller's name is the first line of the address, so without a line break there is no name
    // to take.
    EXPECT_EQ(sellername(QStringLiteral("Sam Seller 1 Shop St")), QString());
    settings.selleraddress = QStringLiteral("Sam Seller 1 Shop St");
    EXPECT_EQ(body(QStringLiteral("[<SELLERNAME>][<SELLERSADDRESS>]")), QStringLiteral("[][Sam Seller 1 Shop St]"));
    // Outer blanks and the blank first line go, while the break between the two address lines
    // stays. Otherwise the name would be sought in an empty start.
    const QString box = tidyaddressbox(QStringLiteral("  \r\nTinker Bell\r\n12 Hollow Lane  "));
    EXPECT_EQ(box, QStringLiteral("Tinker Bell\r\n12 Hollow Lane"));
    EXPECT_EQ(buyername(box), QStringLiteral("Tinker"));
    // Only a blank ends the buyer's name. A line break does not, so it is carried along until the
    // first blank.
    EXPECT_EQ(buyername(QStringLiteral("Tinker\r\nBell Lane")), QStringLiteral("Tinker\r\nBell"));
    // With no blank at all the result is empty, not the whole text.
    EXPECT_EQ(buyername(QStringLiteral("Tinker")), QString());
}

TEST_F(Letter, TheItemListPadsItsColumnsAndCutsLongDescriptions)
{
    settings.listofitemsdesclen = 30;
    const QString thirty(30, QLatin1Char('d'));
    // The 30 letters have blanks around them. They are trimmed before the length is checked, so
    // this description just fits and is not cut.
    setRow(1, {{"Item #", "4500"}, {"Qty", "12"}, {"Description", "  dddddddddddddddddddddddddddddd  "}, {"SubTotal", "1.00"}});
    // This one is longer than the limit: 30 letters are kept and three dots are added after them.
    setRow(2, {{"Item #", "4501"}, {"Qty", "1"}, {"Description", "ddddddddddddddddddddddddddddddd"}, {"SubTotal", "2.00"}});
    // Bars and brackets mark the column edges. At 100 twips a character, a 300-twip column ends at
    // 4 characters and a 1000-twip column at 11, so 12 becomes two blanks and 12, and 4500 gets
    // seven blanks after it.
    settings.listofitemsline = QStringLiteral("[<QTY>|<ITEMNUMBER>|<DESCRIPTION>|<SUBTOTAL>]");
    // Each column grows by a blank at a time until it is wider than its 300 or 1000 twips.
    EXPECT_EQ(createitemtable(invoice, settings, charWidth),
              QStringLiteral("[  12|4500       |") + thirty + QStringLiteral("|      $1.00]\r\n[   1|4501       |") + thirty
                  + QStringLiteral("...|      $2.00]\r\n"));
    // A real font measures too: every column gets its blanks.
    const QString measured = createitemtable(invoice, settings, arialwidth());
    // The number of blanks depends on the font found on the machine, so only their presence is
    // checked here.
    EXPECT_TRUE(measured.startsWith(QLatin1String("[ "))) << measured.toStdString();
    EXPECT_TRUE(measured.contains(QLatin1String("4500 "))) << measured.toStdString();
}

TEST_F(Letter, ADescriptionCutForTheListKeepsWholeCharacters)
{
    settings.listofitemsdesclen = 30;
    settings.listofitemsline = QStringLiteral("<DESCRIPTION>");
    // A character beyond the basic plane (two UTF-16 units) stands where the cut falls.
    const QByteArray described = (QString(29, QLatin1Char('d')) + QString::fromUcs4(U"\U0001F600") + QStringLiteral("tail")).toUtf8();
    // The 29 letters put the two halves of the pair at units 30 and 31, so a plain cut after 30
    // units would keep only the first half.
    setRow(1, {{"Item #", "4500"}, {"Description", described.constData()}});
    const QString list = createitemtable(invoice, settings, charWidth);
    // A lone half does not survive the way to UTF-8 and back, so the two texts would differ if the
    // pair were split.
    EXPECT_EQ(QString::fromUtf8(list.toUtf8()), list) << "half a character cannot be written as UTF-8";
    // Whether the whole character is kept or dropped is left open; the 29 letters before it must
    // be there.
    EXPECT_TRUE(list.startsWith(QString(29, QLatin1Char('d')))) << list.toStdString();
    EXPECT_TRUE(list.endsWith(QLatin1String("...\r\n"))) << list.toStdString();
}

TEST_F(Letter, ThePromotionGoesUnderMailClientLettersWithoutActiveContentAndCut)
{
    settings.promote = true;
    settings.promotetext = QStringLiteral("Sent with <A href=\"https://shop.example/\" onClick=\"steal()\">Shop</A>"
                                          "<SCRIPT>alert(1)</SCRIPT><iframe src=\"x\"></iframe>"
                                          "<a href='javascript:evil()'>x</a><img src=x onerror=bad()><object data=y></object>");
    // An empty letter shows the promotion alone, with its rule of 60 underscores. The script goes
    // together with its content, the frame and object tags go, event attributes are dropped, and a
    // script address is emptied while its link stays.
    EXPECT_EQ(body(QString()), QStringLiteral("\r\n\r\n") + QString(60, QLatin1Char('_'))
                                   + QStringLiteral("\r\n\r\nSent with <A href=\"https://shop.example/\">Shop</A>"
                                                    "<a href=\"\">x</a><img src=x>"));
    // Plain text of 600 characters shows the limit of 500 by itself, with no markup to shorten it.
    settings.promotetext = QString(600, QLatin1Char('x'));
    EXPECT_EQ(withoutactivecontent(settings.promotetext).size(), 500);
    // Style content goes with its tags too. Tag names match in any case, and a closing tag may
    // have a blank before its bracket.
    EXPECT_EQ(withoutactivecontent(QStringLiteral("<STYLE>body{}</style><Script src=a.js></Script >ok")), QStringLiteral("ok"));
    settings.promote = false;
    EXPECT_EQ(body(QStringLiteral("Hi")), QStringLiteral("Hi"));
}

TEST_F(Letter, ActiveContentHiddenInsideOtherTagsOrBehindASlashIsTakenOutToo)
{
    // Taking out an inner tag can join the halves around it into a new one, so a single pass is
    // not enough. The last three have no blank before the event attribute, since a slash or a
    // closing quote can also come before it.
    for (const char* hostile : {"<scr<script>ipt src=evil.js>",
                                "<scr<script></script>ipt>alert(1)</scr<script></script>ipt>",
                                "<ifr<iframe></iframe>ame src=evil.htm>",
                                "<img/onerror=bad() src=x>",
                                "<svg/onload=bad()>",
                                "<img src=\"x\"onerror=bad()>"}) {
        // Lower case lets the checks below find the tags and attributes in whatever case they are
        // left.
        const QString left = withoutactivecontent(QString::fromUtf8(hostile)).toLower();
        EXPECT_FALSE(left.contains(QLatin1String("<script")) || left.contains(QLatin1String("<iframe"))
                     || left.contains(QLatin1String("onerror")) || left.contains(QLatin1String("onload")))
            << hostile << " -> " << left.toStdString();
    }
}

TEST(PromotionCleaner, AScriptAddressGoesHoweverItIsSpelt)
{
    // Browsers decode character references and drop tabs and line breaks inside an address before
    // they read its scheme, so the check must see the same decoded form. For example, 58 and
    // hexadecimal 3A are both the colon, and the references for 106 and hexadecimal 61 spell the
    // first two letters of the scheme.
    const struct {
        const char* name;
        const char* link;
    } cases[] = {
        {"a decimal reference for the colon", "<a href=\"javascript&#58;evil()\">x</a>"},
        {"a hexadecimal reference without its semicolon", "<a href='javascript&#x3A evil()'>x</a>"},
        {"the named colon", "<a href=\"javascript&colon;evil()\">x</a>"},
        {"a tab inside the scheme", "<a href=\"java\tscript:evil()\">x</a>"},
        {"a line break and a referenced tab inside it", "<a href=\"jav\r\na&#9;script:evil()\">x</a>"},
        {"a control character before it", "<a href=\"\x01javascript:evil()\">x</a>"},
        {"letters as references, leading zeros", "<a href=\"&#0000106;&#x61;vascript:evil()\">x</a>"},
        {"mixed case, bare", "<img src=JaVaScRiPt:evil()>"},
        {"another script scheme", "<a href=\"VBScript&#58;evil\">x</a>"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString left = withoutactivecontent(QString::fromUtf8(c.link));
        EXPECT_FALSE(left.contains(QLatin1String("evil"))) << left.toStdString();
        // The emptied value is written with double quotes, whether it came in single quotes,
        // double quotes or none.
        EXPECT_TRUE(left.contains(QLatin1String("=\"\""))) << "the attribute stays, empty: " << left.toStdString();
    }
    // Addresses that only look alike stay as written.
    for (const char* kept : {"<a href=\"https://shop.example/javascript:notes\">x</a>",
                             "<a href=\"javascript&amp;#58;x\">x</a>", "<a href=\"/java script/\">x</a>"}) {
        // The first has a different scheme and the word only in its path. The second decodes once
        // to the text of a reference, not to a colon. The third has no scheme at all.
        SCOPED_TRACE(kept);
        EXPECT_EQ(withoutactivecontent(QString::fromUtf8(kept)), QString::fromUtf8(kept));
    }
}

TEST_F(Letter, ThePayPalLinkEncodesWhatGoesIntoItsAddress)
{
    // The outer blanks are trimmed, while the inner one is kept and encoded. The other signs would
    // end or split the address's query if they stood there as they are.
    settings.paypalemail = QStringLiteral(" o'hara&co #1?%@shop.example ");
    invoice.invoicenumber = QStringLiteral("1001B");
    // The amount is the amount due, 20.25. The fixed words before the invoice number are encoded
    // as well, and the number keeps its letter.
    EXPECT_EQ(paypallink(invoice, settings),
              QStringLiteral("https://pay.example/cgi-bin/webscr?cmd=_xclick&business=o%27hara%26co%20%231%3F%25%40shop.example"
                             "&item_name=Invoice%20%23%201001B&amount=20.25"));
}

} // namespace
} // namespace bm::letterfill_test
