/*
 * Checks the shipping list in two layers. The ShippingListPage tests hand invoices straight to
 * shippinglisthtml() and examine the returned page for escaping, layout and page breaks. The
 * ShippingList tests select rows in the folder grid, run createshippinglist() with scripted
 * dialogs and examine the written file, the opened address and the status text. A fixed clock
 * makes the file name predictable, and the output folder is removed before each test.
 */
#include "printkit.h"

#include "../invoice/recordskit.h"

#include "buyers/buyerkit.h"
#include "core/hooks.h"
#include "core/recordcolumnkeys.h"
#include "core/recordgrids.h"
#include "core/windowstate.h"
#include "invoice/ui/invoiceform.h"
#include "platform/clock.h"
#include "print/ui/shippinglist.h"
#include "support/desktopopener.h"
#include "support/scripteddialoghost.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

namespace bm::shippinglist_test {
namespace {

using test::ScriptedDialogHost;
using test::TextMatch;

// Makes an invoice whose length depends just on the number of items, since the other fields are
// the same each time. Zero items gives a bare invoice for a test to fill.
ShippingListInvoice invoiceWithItems(int items)
{
    ShippingListInvoice invoice;
    invoice.number = QStringLiteral("1001");
    invoice.address = QStringLiteral("Tinker Bell\r\n12 Elm St");
    for (int i = 0; i < items; ++i)
        invoice.items.push_back({QStringLiteral("1"), QStringLiteral("45001"), QStringLiteral("Clock"), QString()});
    return invoice;
}

TEST(ShippingListPage, BuyerTextIsEscapedAndTheShipToMarkerRedirectsThePackage)
{
    ShippingListInvoice invoice = invoiceWithItems(0);
    invoice.userid = QStringLiteral("<script>alert(1)</script>");
    invoice.email = QStringLiteral("a&b@example.net");
    // The marker line divides the notes. What stands before it is printed as a note; what follows
    // becomes the ship-to address and replaces the invoice's own. The marker is written in small
    // letters here and is still found.
    invoice.invoicenotes = QStringLiteral("Gift \"wrap\" & 'bow' <b>#?%\r\nship to:\r\nAunt <May>\r\n1 Oak St\r\n");
    invoice.buyernote = QStringLiteral("Pays late & often");
    // The two items cover the special cases of a line. An empty quantity prints as 01 and "N/A-1"
    // prints as a blank instead of a number, while 12 and 45002 appear as they are. The variation
    // is put in italics, and the tags stay even when it is empty.
    invoice.items = {{QString(), QStringLiteral("N/A-1"), QStringLiteral("Lamp <shade>"), QStringLiteral("V&1")},
                     {QStringLiteral("12"), QStringLiteral("45002"), QStringLiteral("Vase"), QString()}};
    const QString page = shippinglisthtml({invoice}, QStringLiteral("Mar-05-2024"));
    EXPECT_FALSE(page.contains(QStringLiteral("<script>")));
    EXPECT_FALSE(page.contains(QStringLiteral("<May>")));
    EXPECT_FALSE(page.contains(QStringLiteral("<shade>")));
    EXPECT_TRUE(page.contains(QStringLiteral("UserID=&lt;script&gt;alert(1)&lt;/script&gt;</TD>")));
    EXPECT_TRUE(page.contains(QStringLiteral("Email=a&amp;b@example.net</TD>")));
    // The buyer's note comes first, then the invoice note, each ending in a <BR>. Single quotes
    // and #?% stay as typed; the markup characters and double quotes are escaped.
    EXPECT_TRUE(page.contains(QStringLiteral(
        "<i>Pays late &amp; often<BR>Gift &quot;wrap&quot; &amp; 'bow' &lt;b&gt;#?%<BR></i></TD>")));
    // The line break that ends the notes adds no <BR> after the street.
    EXPECT_TRUE(page.contains(QStringLiteral("<B>Aunt &lt;May&gt;<BR>1 Oak St</B>"))) << "after the marker, not the address box";
    EXPECT_FALSE(page.contains(QStringLiteral("Tinker Bell")));
    EXPECT_TRUE(page.contains(QStringLiteral("size=1>01 - &nbspLamp &lt;shade&gt;<i> - V&amp;1</i>")));
    EXPECT_TRUE(page.contains(QStringLiteral("size=1>12 - 45002 - Vase<i></i>")));
    EXPECT_TRUE(page.startsWith(QStringLiteral("<HTML>\r\n<BODY topmargin=0 leftmargin=0 rightmargin=0>\r\n"
                                               "<TITLE>Shipping List for Mar-05-2024</TITLE>\r\n")));
    EXPECT_TRUE(page.endsWith(QStringLiteral("</TABLE></BODY></HTML>\r\n")));
}

TEST(ShippingListPage, APageBreakComesBeforeTheFirstBlockThatFindsFiftyNineLines)
{
    const QString pagebreak = QStringLiteral("<p style=\"page-break-before: always\">");
    struct Case {
        std::vector<int> items;
        int breakBefore; // the block (from 0) the one break stands in front of; -1 none
    };
    // Five blocks of two items fill a page, so with six the break stands before block 5. One block
    // of 50 items fills it alone, so the break stands before block 1. With just five small blocks
    // the page is full but no block follows, so no break is written and no blank page comes out.
    for (const Case& c : {Case{{2, 2, 2, 2, 2, 2}, 5}, Case{{50, 1}, 1}, Case{{2, 2, 2, 2, 2}, -1}}) {
        std::vector<ShippingListInvoice> invoices;
        for (size_t i = 0; i < c.items.size(); ++i) {
            invoices.push_back(invoiceWithItems(c.items[i]));
            // Each block gets its own number, N0, N1 and so on, so its heading can be found in the
            // page. The < in the search text marks the end of the number.
            invoices.back().number = QStringLiteral("N%1").arg(i);
        }
        const QString page = shippinglisthtml(invoices, QStringLiteral("Mar-05-2024"));
        EXPECT_EQ(page.count(pagebreak), c.breakBefore < 0 ? 0 : 1);
        if (c.breakBefore >= 0) {
            const qsizetype at = page.indexOf(pagebreak);
            // For a break before block 5, the heading of N4 must come before the break and that of
            // N5 after it.
            EXPECT_LT(page.indexOf(QStringLiteral("Invoice # N%1<").arg(c.breakBefore - 1)), at);
            EXPECT_GT(page.indexOf(QStringLiteral("Invoice # N%1<").arg(c.breakBefore)), at);
        }
    }
}

// The list made from the selected records of the shown folder, as the seller makes it.
class ShippingList : public ::testing::Test
{
protected:
    void SetUp() override
    {
        recordskit::freshRecords();
        // The time goes into the file name: 5 March 2024, 14:07 gives Mar-05-2024-1407.htm, the
        // name that listFile() opens.
        bm::clock().setNow(QDateTime(QDate(2024, 3, 5), QTime(14, 7)));
        // Markup characters in the address book: "&", a "<" that would open a tag, double quotes.
        test::keepaddress(QStringLiteral("tink"), QStringLiteral("Tinker & \"Bell\"\r\n12 Elm St <rear>\r\nReno, NV 89501"));
        // Rows 1 and 2 carry the same invoice number in different case and the same buyer; only
        // row 1 has a shipping charge. Row 3 has no invoice number.
        recordskit::showFolder(
            QStringLiteral("Paid"),
            {{{"Item #", "4500123401"}, {"Description", "Brass <clock>"}, {"Qty", "1"}, {"Current Bid", "24.50"},
              {"UserID", "tink"}, {"Invoice #", "INV-7"}, {"Shipping", "8.50"}, {"Key", "1"}},
             {{"Item #", "4500123402"}, {"Description", "Kettle"}, {"Qty", "2"}, {"Current Bid", "9.00"},
              {"UserID", "tink"}, {"Invoice #", "inv-7"}, {"Key", "2"}},
             {{"Item #", "4500123403"}, {"Description", "Unnumbered"}, {"UserID", "cy"}, {"Key", "3"}}});
        const QString dir = g().apppath + QStringLiteral("/Reports/Shipping");
        // With the clock fixed, all tests write to the same file name. A list left by an earlier
        // test would otherwise be read as the result of this one.
        QDir(dir).removeRecursively();
    }
    // Gives an empty string when the file cannot be opened, which is how the tests below recognise
    // that no list was written.
    static QString listFile()
    {
        QFile file(g().apppath + QStringLiteral("/Reports/Shipping/Mar-05-2024-1407.htm"));
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
    }
};

TEST_F(ShippingList, SelectedRowsOfOneInvoiceMakeOneBlockOfAllItsRowsAndTheFileIsOpened)
{
    fromgrid().setSelectedRows({1, 2});
    ScriptedDialogHost host;
    // Two rows are selected but the question counts 1 invoice, because INV-7 and inv-7 are taken
    // as the same number.
    host.expectMessage("Confirm Create Shipping List", "Create Shipping List for 1 Selected Invoices?", MsgResult::Yes);
    createshippinglist();
    const QString page = listFile();
    EXPECT_EQ(page.count(QStringLiteral("Invoice # ")), 1);
    EXPECT_TRUE(page.contains(QStringLiteral("01 - 4500123401 - Brass &lt;clock&gt;")));
    EXPECT_TRUE(page.contains(QStringLiteral("02 - 4500123402 - Kettle")));
    EXPECT_TRUE(page.contains(
        QStringLiteral("<B>Tinker &amp; &quot;Bell&quot;<BR>12 Elm St &lt;rear&gt;<BR>Reno, NV 89501</B>")));
    // 1 * 24.50 + 2 * 9.00 + 8.50 shipping = 51.00, so the total covers both rows and multiplies
    // by the quantity.
    EXPECT_TRUE(page.contains(QStringLiteral("Total Charges=51.00</TD>")));
    ASSERT_EQ(test::openedUrls().size(), 1u);
    EXPECT_TRUE(test::openedUrls().front().toLocalFile().endsWith(QStringLiteral("Mar-05-2024-1407.htm")));
    // The invoice window must not stay loaded once the list is done.
    EXPECT_FALSE(invoiceformloaded());
    EXPECT_EQ(windowstate().status.text(), QStringLiteral("Done"));
}

TEST_F(ShippingList, ASelectionWithoutInvoiceNumbersIsToldAndWritesNothing)
{
    fromgrid().setSelectedRows({3});
    ScriptedDialogHost host;
    // The row is selected but has no invoice number, so the message comes in place of the
    // confirmation.
    host.expectMessage("Invalid Selections", "No Invoice Selected", MsgResult::Ok);
    createshippinglist();
    EXPECT_TRUE(listFile().isEmpty());
    EXPECT_TRUE(test::openedUrls().empty());
}

TEST_F(ShippingList, TextBeyondLatinComesOutAsTypedBecauseTheFileSaysItsEncoding)
{
    // One accented Latin letter, Cyrillic and Japanese together: no single 8-bit character set
    // holds them all, so a file written in a local encoding would lose some of the text.
    const QString description = QStringLiteral("Zo\u00eb's \u0412\u0430\u0437\u0430 \u65e5\u672c");
    fromgrid().setText(1, col::Description, description);
    fromgrid().setSelectedRows({1});
    ScriptedDialogHost host;
    host.expectMessage("Confirm Create Shipping List", TextMatch(), MsgResult::Yes);
    createshippinglist();
    // The file is read as raw bytes instead of through listFile(), because the mark at its start
    // has to be checked before any decoding.
    QFile file(g().apppath + QStringLiteral("/Reports/Shipping/Mar-05-2024-1407.htm"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    // The page has no charset of its own: a browser reads it as UTF-8 only by its byte-order mark.
    ASSERT_TRUE(bytes.startsWith("\xEF\xBB\xBF<HTML>\r\n"));
    EXPECT_TRUE(QString::fromUtf8(bytes).contains(description.toHtmlEscaped()));
}

// A folder that lacks a record column gives no record to the invoice window: that is told once,
// and no list of empty invoices is written, opened or called done.
TEST_F(ShippingList, AFolderLackingARecordColumnIsToldOnceAndMakesNoList)
{
    fromgrid().removeCol(fromgrid().ColIndex(col::TrackingNumber));
    fromgrid().setSelectedRows({1, 2});
    ScriptedDialogHost host;
    host.expectMessage("Confirm Create Shipping List", "Create Shipping List for 1 Selected Invoices?", MsgResult::Yes);
    // Two rows are selected, yet the error is scripted once: the first failure ends the run
    // instead of being repeated for each row. The confirmation still comes first, so the missing
    // column is found after the seller has agreed.
    host.expectMessage("Error Transfering Data to Invoice Grid", test::containing(QStringLiteral("has no column")),
                       MsgResult::Ok);
    createshippinglist();
    EXPECT_EQ(host.pending(), 0);
    EXPECT_TRUE(listFile().isEmpty());
    EXPECT_TRUE(test::openedUrls().empty());
    // The status may hold other text, but it must not report success for a list that was not made.
    EXPECT_NE(windowstate().status.text(), QStringLiteral("Done"));
}

} // namespace
} // namespace bm::shippinglist_test
