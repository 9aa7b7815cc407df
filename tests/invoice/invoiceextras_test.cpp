/*
 * Tests adding an item by hand to an invoice, building and writing the HTML invoice, and the
 * defaults dialog. The item tests follow one new record into both the invoice's item grid and the
 * shown folder's grid, where the same key ties the two rows together. The HTML tests go from
 * escaping, item table and tracking link to the bytes of the written page. The defaults tests
 * check the text conversions alone and then the dialog that uses them. Settings, the folder grid
 * and the application folder are reached through global functions, so the fixtures set up what
 * they need before a test runs.
 */
#include "panelkit.h"
#include "recordskit.h"

#include "core/helpers.h"
#include "core/recordgrids.h"
#include "core/settings.h"
#include "invoice/ui/defaultsform.h"
#include "invoice/htmlinvoice.h"
#include "invoice/invoicegrid.h"
#include "invoice/invoicerows.h"
#include "invoice/nonebayitem.h"
#include "invoice/ui/openinvoice.h"
#include "platform/clock.h"
#include "support/scripteddialoghost.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

#include <tuple>

namespace bm::invoiceextras_test {
namespace {

using invoicekit::cell;
using invoicekit::putRecord;
using recordskit::keysOf;
using test::ScriptedDialogHost;

// ---- a non-eBay item in the invoice window --------------------------------------------------------

class NonEbayItem : public ::testing::Test
{
protected:
    // Both grids start with the same sale under key 1: row 0 is the header, row 1 the sale and row
    // 2 of the item grid the free row that the tests fill. The shown folder therefore counts two
    // rows until an item is added.
    void SetUp() override
    {
        recordskit::freshRecords();
        recordskit::showFolder(QStringLiteral("Payment Received"),
                               {{{"Key", "1"}, {"UserID", "ann"}, {"Item #", "101"}, {"Qty", "1"}, {"Invoice #", "1400"}}});
        initializeinvoicegrid(items);
        // Quantity 2, bid 4.00 and "Mug" differ from what a new item starts with, so a test can
        // tell the fields taken over from this row from those set afresh.
        putRecord(items, {{"Key", "1"}, {"UserID", "ann"}, {"Email", "ann@example.com"}, {"Item #", "101"}, {"Qty", "2"},
                          {"Auction End", "Mar-01-2024 10:00:00"}, {"Invoice #", "1400"}, {"Item Notes", "gift"},
                          {"AR", "1"}, {"CCR", ""}, {"UNR", "1"}, {"Current Bid", "4.00"}, {"Description", "Mug"}});
    }
    Grid items;
};

TEST_F(NonEbayItem, WithTheOptionSetTheRowBecomesAnItemOfTheBuyerAndJoinsTheShownFolder)
{
    // With the option at 1 the item is added without a question, so no dialog host is set up here.
    settings().nopromptnonebay = 1;
    ASSERT_TRUE(addNonEbayItemAsked(items, 2, fromgrid()));
    // The second item needs a free row of its own below the first one, which has just used up row
    // 2.
    keepfreerowafteritems(items);
    ASSERT_TRUE(addNonEbayItemAsked(items, 3, fromgrid()));
    // Buyer, e-mail, auction end, invoice number, notes and the AR, CCR and UNR marks come from
    // row 1. Item number, quantity, bid, subtotal and description start afresh: quantity 1
    // although row 1 has 2, and an empty description instead of "Mug".
    const std::pair<const char*, const char*> expected[] = {
        {"Item #", "N/A"}, {"Qty", "1"}, {"UserID", "ann"}, {"Email", "ann@example.com"}, {"Current Bid", ".00"},
        {"SubTotal", ".00"}, {"Auction End", "Mar-01-2024 10:00:00"}, {"Invoice #", "1400"}, {"Item Notes", "gift"},
        {"AR", "1"}, {"CCR", ""}, {"UNR", "1"}, {"ES", "3"}, {"Description", ""},
    };
    for (const auto& [key, text] : expected)
        EXPECT_EQ(cell(items, 2, key), QString::fromUtf8(text)) << key;
    // Today is asked of the application's clock and formatted by the same helper, so the check
    // holds on whatever day it runs.
    EXPECT_EQ(cell(items, 2, "Status Date"), formatstatusdate(clock().today()));
    const QString first = cell(items, 2, "Key");
    const QString second = cell(items, 3, "Key");
    EXPECT_FALSE(first.isEmpty());
    EXPECT_NE(first, second);
    // The folder keeps its old record first and gets the new ones in the order they were added.
    // Two equal keys would make the rows impossible to tell apart when an invoice is written back.
    EXPECT_EQ(keysOf(&fromgrid()), QStringList({"1", first, second}));
    EXPECT_EQ(cell(fromgrid(), 2, "Item #"), QStringLiteral("N/A"));
    EXPECT_EQ(cell(fromgrid(), 3, "Invoice #"), QStringLiteral("1400"));
}

TEST_F(NonEbayItem, ANoOrAnInvoiceWithoutBuyerRefusesTheEditAndChangesNothing)
{
    // With the option at 0 the seller is asked first, and a No must leave both grids as they were.
    settings().nopromptnonebay = 0;
    ScriptedDialogHost host;
    host.expectMessage("Confirm Add Non eBay Item", "Add Non-eBay Item ?", MsgResult::No);
    EXPECT_FALSE(addNonEbayItemAsked(items, 2, fromgrid()));
    EXPECT_EQ(cell(items, 2, "Item #"), QString());
    // Two rows are the header and the one sale of the fixture, so nothing was appended.
    EXPECT_EQ(fromgrid().Rows(), 2);

    // A new item takes its buyer from the invoice. With no user ID in row 1 there is nobody to
    // bill, and the call answers false before it gets to the question.
    items.setText(1, QStringLiteral("UserID"), QString());
    EXPECT_FALSE(addNonEbayItemAsked(items, 2, fromgrid())) << "no question asked";
    EXPECT_EQ(host.pending(), 0);
}

TEST_F(NonEbayItem, AFolderThatRefusesRowsLeavesTheRowFreeAndTheSellerIsTold)
{
    settings().nopromptnonebay = 1;
    // The text given here is the reason for the refusal, and the message to the seller has to
    // repeat it.
    fromgrid().refuseNewRows(QStringLiteral("the folder was not read whole"));
    ScriptedDialogHost host;
    host.expectMessage("Error Adding Non eBay Item", test::containing("not read whole"), MsgResult::Ok);
    EXPECT_FALSE(addNonEbayItemAsked(items, 2, fromgrid()));
    EXPECT_EQ(host.pending(), 0);
    // The item must not stay in the invoice when the folder did not take it, or the invoice would
    // show a row that no record stands behind. Item number and buyer are both checked.
    EXPECT_FALSE(isitemrow(items, 2));
    EXPECT_EQ(cell(items, 2, "UserID"), QString());
    // The folder grid is not a member of the fixture, so the refusal is lifted here rather than
    // ending with the test.
    fromgrid().refuseNewRows(QString());
}

// Adds nothing to its base; it gives the window tests a suite name of their own. The window,
// items(), open() and ctl() come from PanelWindow.
class NonEbayItemWindow : public panelkit::PanelWindow
{
};

TEST_F(NonEbayItemWindow, TypingInTheFreeRowAddsTheItemAfterAYesAndTheItemNumberCellAddsNone)
{
    recordskit::freshRecords();
    recordskit::showFolder(QStringLiteral("Payment Received"), {{{"Key", "1"}, {"UserID", "ann"}, {"Item #", "101"}, {"Qty", "1"}}});
    settings().nopromptnonebay = 0;
    putRecord(items(), {{"Key", "1"}, {"UserID", "ann"}, {"Item #", "101"}, {"Qty", "1"}, {"Current Bid", "4.00"}});
    open();
    auto& view = ctl<GridView>("invoicegrid");
    // Rows are passed as grid rows, which count the header, while the model index starts below it.
    // With one fixed row, grid row 2 becomes index row 1. The events are run afterwards so that
    // work queued by the key press is done before the checks.
    const auto startEdit = [&view](int row, const char* key) {
        view.setFocus();
        view.setCurrentIndex(view.grid()->index(row - view.grid()->FixedRows(), view.grid()->colIndexOf(QString::fromUtf8(key))));
        QTest::keyClick(&view, Qt::Key_F2);
        doevents();
    };
    // The item number cell is tried before the dialog host exists: F2 there must neither ask nor
    // turn the free row into an item.
    startEdit(2, "Item #");
    EXPECT_FALSE(isitemrow(items(), 2));
    ScriptedDialogHost host;
    host.expectMessage("Confirm Add Non eBay Item", "Add Non-eBay Item ?", MsgResult::Yes);
    startEdit(2, "Description");
    EXPECT_EQ(host.pending(), 0);
    EXPECT_EQ(cell(items(), 2, "Item #"), QStringLiteral("N/A"));
    // Header, old sale and new item make three rows.
    EXPECT_EQ(fromgrid().Rows(), 3);
    EXPECT_EQ(cell(fromgrid(), 2, "Key"), cell(items(), 2, "Key"));
    EXPECT_FALSE(isitemrow(items(), items().Rows() - 1)) << "the grid ends with a free row again";
    EXPECT_EQ(ctl<QLabel>("Label7").text(), QStringLiteral("2 Item(s)"));
    EXPECT_TRUE(form->changed);
}

// ---- the HTML invoice -----------------------------------------------------------------------------

class HtmlInvoice : public ::testing::Test
{
protected:
    // The item grid holds one complete row and the invoice has a number, so a test needs to add
    // only a template before a page can be written. The fresh application folder brings no
    // template with it.
    void SetUp() override
    {
        invoicekit::freshApplicationFolder();
        initializeinvoicegrid(items);
        putRecord(items, {{"Item #", "101"}, {"Qty", "1"}, {"Description", "Mug"}, {"SubTotal", "4.00"}});
        values.invoicenumber = QStringLiteral("1400");
    }
    // Writes the bytes as given, with no text conversion, because the encoding tests depend on
    // single bytes. Opening with WriteOnly empties an earlier template first. The assertion leaves
    // only this helper when it fails, not the calling test.
    static void setTemplate(const QByteArray& bytes)
    {
        QFile file(g().apppath + QStringLiteral("/Config/invoicetemplate.htm"));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }
    // Answers the raw bytes, so that encoding and line ends can be compared. A page that cannot be
    // opened gives a marker text, which keeps it apart from an empty page.
    static QByteArray page(const QString& number)
    {
        QFile file(g().apppath + QStringLiteral("/Invoices/") + number + QStringLiteral(".htm"));
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<no page>");
    }
    // Puts the key it is asked for into the address, so the finished link shows which carrier key
    // was looked up. The bracketed word marks the place of the number.
    static QString carrierAddress(const QString& key) { return QStringLiteral("https://track.example/") + key + "?n=[TRACKINGNUMBER]"; }

    Grid items;
    HtmlInvoiceValues values;
};

TEST_F(HtmlInvoice, ValuesFromRecordsAreEscapedAndTheSellersTemplateIsNot)
{
    // The template may write a placeholder in entity form, as with USERID here, and its own markup
    // is kept. Values are escaped, and a line break in the address becomes <BR>. The word <EMAIL>
    // inside the notes stays text because inserted values are not searched again, and <email> in
    // small letters is no placeholder.
    values.userid = QStringLiteral("<script>alert(1)</script>");
    values.address = QStringLiteral("Pat \"Doe\"\r\n12 Elm & Oak\r\nSpringfield");
    values.notes = QStringLiteral("holds <EMAIL>");
    values.email = QStringLiteral("pat@example.com");
    items.setText(1, QStringLiteral("Description"), QStringLiteral("<b>Mug</b>"));
    const QString text = htmlinvoicepage(QStringLiteral("<p class=\"x\">&lt;USERID&gt;|<BUYERSADDRESS>|<NOTES>|<EMAIL>|<email></p>"),
                                         values, items, carrierAddress);
    EXPECT_EQ(text, QStringLiteral("<p class=\"x\">&lt;script&gt;alert(1)&lt;/script&gt;|Pat &quot;Doe&quot;<BR>12 Elm &amp; "
                                   "Oak<BR>Springfield|holds &lt;EMAIL&gt;|pat@example.com|<email></p>"));
    EXPECT_TRUE(htmlitemtable(items).contains(QStringLiteral("<TD align=left>&lt;b&gt;Mug&lt;/b&gt;&nbsp</TD>")));

    // A template may quote its attributes with apostrophes: a value stays inside them.
    values.userid = QStringLiteral("O'Brien' onmouseover='steal()");
    values.notes = QStringLiteral("Pat's \"good\" <b> & co");
    // The three apostrophes of the user ID each become &#39;, so the first bare one after it is
    // the template's own closing quote. The notes show the same for double quotes, angle brackets
    // and the ampersand.
    EXPECT_EQ(htmlinvoicepage(QStringLiteral("<input value='<USERID>'><p title='<NOTES>'>"), values, items, carrierAddress),
              QStringLiteral("<input value='O&#39;Brien&#39; onmouseover=&#39;steal()'>"
                             "<p title='Pat&#39;s &quot;good&quot; &lt;b&gt; &amp; co'>"));
}

TEST_F(HtmlInvoice, TheItemTableHasALineForEachItemRowOnly)
{
    // Row 3 has a quantity and a description but no item number, so it must give no line. "N/A"
    // does count as an item number, and the card gets its line.
    invoicekit::setCells(items, 3, {{"Qty", "2"}, {"Description", "no item number"}});
    putRecord(items, {{"Item #", "N/A"}, {"Qty", "3"}, {"Description", "Card"}, {"SubTotal", "6.00"}});
    const QString crlf = QStringLiteral("\r\n");
    // The text is compared whole, with the padded Description caption, the &nbsp that ends each
    // value and the CRLF after each line.
    EXPECT_EQ(htmlitemtable(items),
              QStringLiteral("<TABLE border=1 cellpadding=2 width=100%><TR><TD align=right>Qty</TD><TD align=left>Item #</TD>"
                             "<TD align=left>Description         </TD><TD align=right>SubTotal</TD></TR>")
                  + crlf
                  + QStringLiteral("<TR><TD align=right>1&nbsp</TD><TD align=left>101&nbsp</TD><TD align=left>Mug&nbsp</TD>"
                                   "<TD align=right>4.00&nbsp</TD></TR>")
                  + crlf
                  + QStringLiteral("<TR><TD align=right>3&nbsp</TD><TD align=left>N/A&nbsp</TD><TD align=left>Card&nbsp</TD>"
                                   "<TD align=right>6.00&nbsp</TD></TR>")
                  + crlf + QStringLiteral("</TABLE>") + crlf);
}

TEST_F(HtmlInvoice, TheTrackingLinkFollowsTheCarrierWordAndEncodesTheNumber)
{
    // The address stands inside an HTML attribute, so its ampersand is written as &amp; here too.
    const QString usps = postalsite() + QStringLiteral("/netdata-cgi/db2www/cbd_243.d2w/output?CAMEFROM=OK&amp;strOrigTrackNum=");
    // The number is trimmed, then percent-encoded for the address and HTML-escaped for the visible
    // text: " 1Z 99&x " gives 1Z%2099%26x and 1Z 99&amp;x. "UPS" wins over "Priority Mail" when
    // both words occur. The match heeds case, so "ups ground" gives no link, and neither does an
    // unknown carrier or an empty number.
    const struct {
        const char* shipvia;
        const char* tracking;
        QString link;
    } cases[] = {
        {"UPS Ground", " 1Z 99&x ", "<a href=\"https://track.example/UPS_url?n=1Z%2099%26x\">1Z 99&amp;x</a>"},
        {"UPS and Priority Mail", "1Z9", "<a href=\"https://track.example/UPS_url?n=1Z9\">1Z9</a>"},
        {"Media Mail", "9400\"1", "<a href=\"" + usps + "9400%221\">9400&quot;1</a>"},
        {"Parcel Post", "9400", "<a href=\"" + usps + "9400\">9400</a>"},
        {"Fedex", "7788", "<a href=\"https://track.example/fedex_url?n=7788\">7788</a>"},
        {"Airborne Express", "7788", ""},
        {"ups ground", "1Z9", ""},
        {"UPS Ground", "", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.shipvia);
        EXPECT_EQ(trackinglink(QString::fromUtf8(c.shipvia), QString::fromUtf8(c.tracking), carrierAddress), c.link);
    }
    EXPECT_EQ(trackinglink(QStringLiteral("UPS Ground"), QStringLiteral("1Z9"), [](const QString&) { return QString(); }),
              QString())
        << "a carrier without an address gives no link";
}

TEST_F(HtmlInvoice, ThePageIsWrittenUnderASafeNameOnlyWithATemplateAndANumber)
{
    // The number is set but the template is missing: the call answers false and leaves no file
    // behind.
    EXPECT_FALSE(writehtmlinvoice(values, items, carrierAddress)) << "no template";
    EXPECT_FALSE(QFile::exists(g().apppath + QStringLiteral("/Invoices/1400.htm")));

    setTemplate("Invoice <INVOICENUMBER> <INVOICENUMBER>, total <TOTAL>");
    values.total = QStringLiteral("12.00");
    ASSERT_TRUE(writehtmlinvoice(values, items, carrierAddress));
    values.total = QStringLiteral("13.00");
    ASSERT_TRUE(writehtmlinvoice(values, items, carrierAddress));
    // Both occurrences of the placeholder are filled, the second writing replaces the first page,
    // and the page ends with a CRLF that the template does not have.
    EXPECT_EQ(page(QStringLiteral("1400")), QByteArray("Invoice 1400 1400, total 13.00\r\n")) << "the second update's values";

    // A number that contains a path must still end up as one file directly in the Invoices folder.
    values.invoicenumber = QStringLiteral("../../Config/1401");
    ASSERT_TRUE(writehtmlinvoice(values, items, carrierAddress));
    EXPECT_TRUE(QFile::exists(htmlinvoicepath(values.invoicenumber)));
    EXPECT_TRUE(htmlinvoicepath(values.invoicenumber).startsWith(g().apppath + QStringLiteral("/Invoices/")));
    // "/Invoices/" is ten characters long, so what is left after the application path and those
    // ten is the bare file name, which may hold no slash.
    EXPECT_FALSE(htmlinvoicepath(values.invoicenumber).mid(g().apppath.size() + 10).contains(QLatin1Char('/')));

    values.invoicenumber.clear();
    EXPECT_FALSE(writehtmlinvoice(values, items, carrierAddress));
    // Two files are the page of 1400 and the page of the number with a path; the cleared number
    // added none. Hidden files are listed too, so a name that starts with a dot would be counted.
    EXPECT_EQ(QDir(g().apppath + QStringLiteral("/Invoices")).entryList(QDir::Files | QDir::Hidden).size(), 2);
}

TEST_F(HtmlInvoice, AnEightBitTemplateKeepsItsBytesAndAValueBeyondThemBecomesAReference)
{
    // An older template in the 8-bit code page, declaring it: its own "é" stays the one byte it was.
    setTemplate("<meta charset=windows-1252>Merci \xE9 <USERID>|<NOTES>");
    values.userid = QStringLiteral("Zo\u00EB");
    // The euro sign is U+20AC, decimal 8364, and the second character is U+1F600, decimal 128512.
    // The latter takes two UTF-16 units in a QString but must give one reference, not two.
    values.notes = QStringLiteral("\u20AC5 \U0001F600");
    ASSERT_TRUE(writehtmlinvoice(values, items, carrierAddress));
    EXPECT_EQ(page(QStringLiteral("1400")), QByteArray("<meta charset=windows-1252>Merci \xE9 Zo\xEB|&#8364;5 &#128512;\r\n"));

    // A UTF-8 template is written in UTF-8.
    setTemplate("<meta charset=utf-8>Merci \xC3\xA9 <USERID>");
    ASSERT_TRUE(writehtmlinvoice(values, items, carrierAddress));
    // Here the ë of the value becomes the two bytes C3 AB, matching the template's own é, C3 A9.
    EXPECT_EQ(page(QStringLiteral("1400")), QByteArray("<meta charset=utf-8>Merci \xC3\xA9 Zo\xC3\xAB\r\n"));
}

} // namespace
} // namespace bm::invoiceextras_test

// ---- the defaults dialog --------------------------------------------------------------------------

namespace bm::invoiceextras_test {
namespace {

TEST(DefaultsBoxes, PercentsAndAmountsAreReadFromTheLeadingNumberExactly)
{
    // A rate is kept in millionths, so 8.25 percent is 82500. Three decimals round 8.2545 to
    // 8.255, which is 82550, while -1 rounds nothing and gives 82545. A negative number or plain
    // text gives a rate of 0; a leading space and a trailing percent sign do no harm.
    const struct {
        const char* text;
        int decimals;
        std::int64_t millionths;
    } rates[] = {
        {"8.25", 3, 82500}, {"8.2545", 3, 82550}, {"8.2545", -1, 82545}, {"10", -1, 100000}, {"0", 3, 0},
        {"-3", 3, 0},       {"abc", 3, 0},        {" 7.5%", 3, 75000},   {".001", 3, 10},
    };
    for (const auto& c : rates) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(rateofpercentbox(QString::fromUtf8(c.text), c.decimals).millionths(), c.millionths);
    }
    // Amounts round the half cent up, 4.005 to 401 cents, and unlike rates they keep a minus sign.
    const std::pair<const char*, std::int64_t> amounts[] = {{"4", 400}, {"4.005", 401}, {"-2.5", -250}, {"x", 0}, {"3$", 300}};
    for (const auto& [text, cents] : amounts)
        EXPECT_EQ(moneyofbox(QString::fromUtf8(text)).count(), cents) << text;
    // Rewriting is stricter than reading: "4x" is left as typed because the whole text must be a
    // number, whereas reading takes the 3 out of "3$".
    const std::pair<const char*, const char*> left[] = {{"5", "5.00"}, {"0", ".00"}, {"8.256", "8.26"}, {"abc", "abc"}, {"4x", "4x"}};
    for (const auto& [text, shown] : left)
        EXPECT_EQ(reformattedboxtext(QString::fromUtf8(text)), QString::fromUtf8(shown)) << text;
    // The decimals given are an upper limit and two are the least shown: "8" becomes 8.00, "8.125"
    // stays, and "8.1255" becomes 8.126. The text keeps its minus sign; that turns into a rate of
    // 0 when the box is read.
    for (const auto& [text, decimals, shown] : std::initializer_list<std::tuple<const char*, int, const char*>>{
             {"8.125", 3, "8.125"}, {"8.1255", 3, "8.126"}, {"8", 3, "8.00"}, {"-1", 3, "-1.00"}, {".5", 4, ".50"},
             {"7.31255", 4, "7.3126"}, {"0", 3, ".00"}})
        EXPECT_EQ(reformattedboxtext(QString::fromUtf8(text), decimals), QString::fromUtf8(shown)) << text;
    // The way back drops trailing zeros beyond the second decimal and the zero before the point:
    // 5000 millionths is .50 and 73125 is 7.3125.
    const std::pair<std::int64_t, const char*> percents[] = {
        {82500, "8.25"}, {81250, "8.125"}, {73125, "7.3125"}, {100000, "10.00"}, {5000, ".50"}, {0, ".00"}};
    for (const auto& [millionths, shown] : percents)
        EXPECT_EQ(percentboxtext(Rate::fromMillionths(millionths)), QString::fromUtf8(shown)) << millionths;
    EXPECT_EQ(moneyboxtext(Cents(400)), QStringLiteral("4.00"));
}

class DefaultsDialog : public ::testing::Test
{
protected:
    // The settings are set before the dialog is made because its constructor fills the boxes from
    // them.
    void SetUp() override
    {
        invoicekit::freshApplicationFolder();
        Settings& s = settings();
        s.salestaxrate = Rate::fromMillionths(82500);
        s.defaultshipping = Cents(350);
        s.defaultshipper = QStringLiteral("Media Mail");
        s.defaultsset = false;
        form = std::make_unique<defaultsform>();
        form->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
    }
    template <typename Control>
    Control& ctl(const char* name)
    {
        return test::control<Control>(*form, name);
    }
    // The seller types into a box and leaves it with Tab.
    void type(const char* box, const QString& text)
    {
        auto& edit = ctl<QLineEdit>(box);
        // The box needs the focus so that Tab leaves it and has it rewritten. Selecting its text
        // first makes the typing replace the old value instead of adding to it.
        edit.setFocus();
        edit.selectAll();
        QTest::keyClicks(&edit, text);
        QTest::keyClick(&edit, Qt::Key_Tab);
    }
    // Owned by the fixture; a test that needs other settings in the boxes replaces the dialog
    // after changing them.
    std::unique_ptr<defaultsform> form;
};

TEST_F(DefaultsDialog, ApplyStoresWhatTheBoxesShowAndWritesTheSettings)
{
    EXPECT_EQ(ctl<QLineEdit>("Text1").text(), QStringLiteral("8.25"));
    EXPECT_EQ(ctl<QLineEdit>("Text2").text(), QStringLiteral("3.50"));
    EXPECT_EQ(ctl<QComboBox>("Combo1").currentText(), QStringLiteral("Media Mail"));
    type("Text2", QStringLiteral("4"));
    EXPECT_EQ(ctl<QLineEdit>("Text2").text(), QStringLiteral("4.00")) << "rewritten on leaving the box";
    // A negative percent is stored as a rate of zero, which the check on othertaxrate confirms
    // below.
    type("Text6", QStringLiteral("-1"));
    type("Text5", QStringLiteral("10"));
    ctl<QComboBox>("Combo1").setEditText(QStringLiteral("Pony Express"));
    // The click goes near the left edge at half height, onto the check mark, since the widget may
    // be wider than its content.
    QTest::mouseClick(&ctl<QCheckBox>("Check1"), Qt::LeftButton, {}, QPoint(4, ctl<QCheckBox>("Check1").height() / 2));
    QTest::mouseClick(&ctl<QPushButton>("Command1"), Qt::LeftButton);
    EXPECT_FALSE(form->isVisible());
    const Settings& s = settings();
    EXPECT_EQ(s.defaultshipping, Cents(400));
    EXPECT_EQ(s.othertaxrate, Rate());
    EXPECT_EQ(s.commissionrate, Rate::fromMillionths(100000));
    EXPECT_EQ(s.salestaxrate, Rate::fromMillionths(82500));
    EXPECT_EQ(s.defaultshipper, QStringLiteral("Pony Express"));
    EXPECT_EQ(s.taxshipping, 1);
    EXPECT_TRUE(s.defaultsset);
    EXPECT_TRUE(QFile::exists(g().apppath + QStringLiteral("/Config/config.cfg")));

    // A second dialog reads back what was stored. The shipper typed by hand is shown although the
    // seller did not pick it from the list.
    defaultsform again;
    EXPECT_EQ(test::control<QComboBox>(again, "Combo1").currentText(), QStringLiteral("Pony Express"));
    EXPECT_EQ(test::control<QLineEdit>(again, "Text5").text(), QStringLiteral("10.00"));
}

TEST_F(DefaultsDialog, ApplyWithoutChangesStoresEveryRateAsItWasAlsoAfterTabbingThroughTheBoxes)
{
    // A tax rate of 8.125 percent and a commission of 7.3125 percent, as a seller may have set them.
    form.reset();
    settings().salestaxrate = Rate::fromMillionths(81250);
    // Ten millionths are .001 percent, one step in the third decimal of the box.
    settings().othertaxrate = Rate::fromMillionths(10);
    settings().commissionrate = Rate::fromMillionths(73125);
    form = std::make_unique<defaultsform>();
    form->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
    EXPECT_EQ(ctl<QLineEdit>("Text1").text(), QStringLiteral("8.125"));
    // Leaving a box rewrites its text, which is where digits could be lost: at three decimals
    // 7.3125 would come back as 7.313, or 73130 millionths instead of 73125.
    for (const char* box : {"Text1", "Text5", "Text6"}) {
        ctl<QLineEdit>(box).setFocus();
        QTest::keyClick(&ctl<QLineEdit>(box), Qt::Key_Tab);
    }
    EXPECT_EQ(ctl<QLineEdit>("Text6").text(), QStringLiteral(".001"));
    QTest::mouseClick(&ctl<QPushButton>("Command1"), Qt::LeftButton);
    EXPECT_EQ(settings().salestaxrate, Rate::fromMillionths(81250));
    EXPECT_EQ(settings().othertaxrate, Rate::fromMillionths(10));
    EXPECT_EQ(settings().commissionrate, Rate::fromMillionths(73125));
    EXPECT_TRUE(settings().defaultsset);
}

TEST_F(DefaultsDialog, CancelStoresNothingAndTheRefreshWillAskAgain)
{
    // The box is left with a new value in it, so the test shows that leaving a box does not store
    // anything by itself; Apply does.
    type("Text1", QStringLiteral("5"));
    QTest::mouseClick(&ctl<QPushButton>("Command2"), Qt::LeftButton);
    EXPECT_EQ(settings().salestaxrate, Rate::fromMillionths(82500));
    // The mark stays unset and no configuration file is written, so the defaults still count as
    // not chosen.
    EXPECT_FALSE(settings().defaultsset);
    EXPECT_FALSE(QFile::exists(g().apppath + QStringLiteral("/Config/config.cfg")));
}

} // namespace
} // namespace bm::invoiceextras_test
