/*
 * Prints worksheets of selected records into a recording backend and checks their text, positions
 * and page breaks. The fixture fills the shown folder's grid with made-up sales and fixes the
 * clock, so titles, totals and order can be worked out in advance. printworksheet confirms,
 * chooses the printer, asks for a title, sorts the records by buyer and prints. The tests that
 * stop it early check that no document comes out and that the grid's order is as it was.
 */
#include "printkit.h"

#include "../invoice/recordskit.h"

#include "buyers/buyerkit.h"
#include "core/hooks.h"
#include "core/recordgrids.h"
#include "platform/clock.h"
#include "print/ui/worksheetcommand.h"
#include "print/worksheet.h"
#include "support/scripteddialoghost.h"

#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

namespace bm::worksheet_test {
namespace {

using printkit::findText;
using test::ScriptedDialogHost;
using test::TextMatch;

// The worksheet of records selected in the shown folder, the title typed by the seller.
class Worksheet : public printkit::PrintTest
{
protected:
    void SetUp() override
    {
        PrintTest::SetUp();
        settings().defaultprinter = QStringLiteral("Office Laser");
        // Written in small letters on purpose: the title offered shows it in capitals.
        settings().ebayuserid = QStringLiteral("jo_seller");
        // The offered title carries the date, so without a fixed clock its expected text would
        // change from day to day.
        bm::clock().setNow(QDateTime(QDate(2024, 3, 5), QTime(9, 30)));
    }
    // `n` records of buyers named backwards, so the sort shows; each with a sales tax of 12.5.
    static void records(int n)
    {
        // Shows the folder with no records in it, so repeated calls within one test do not add up
        // and the totals stay a plain multiple of n.
        recordskit::showFolder(QStringLiteral("Paid"), {});
        Grid& grid = fromgrid();
        for (int i = 0; i < n; ++i) {
            // The first record goes into row 1, because row 0 is the heading.
            const int row = grid.Rows();
            grid.setRows(row + 1);
            // Counts down from z: three records give buyerz, buyery and buyerx in rows 1 to 3, the
            // reverse of the printed order. More than 26 would run past the letters.
            const QString user = QStringLiteral("buyer%1").arg(QChar(u'z' - i));
            grid.setText(row, col::UserID, user);
            test::keepaddress(user, QStringLiteral("Name %1\r\nStreet %1\r\nCity, ST 10101").arg(user));
            grid.setText(row, col::ItemNumber, QStringLiteral("45001%1").arg(i));
            grid.setText(row, col::Description, QStringLiteral("Item of ") + user);
            grid.setText(row, col::CurrentBid, QStringLiteral("10.00"));
            grid.setText(row, col::SalesTax, QStringLiteral("12.5"));
            grid.setText(row, col::Shipping, QStringLiteral("2.00"));
            grid.setText(row, col::AuctionEnd, QStringLiteral("Mar-02-2024 10:11:12"));
        }
    }
    static void selectAll()
    {
        std::vector<int> rows;
        // Starts at 1 to leave out the heading row.
        for (int r = 1; r < fromgrid().Rows(); ++r)
            rows.push_back(r);
        fromgrid().setSelectedRows(rows);
    }
    // Prints with Yes and the offered title (or `title`); the title offered is kept in *offered.
    static void print(std::optional<QString> title = std::nullopt, QString* offered = nullptr)
    {
        // The host has to be in place, with both answers queued, before printworksheet runs, since
        // the dialogs open inside that call.
        ScriptedDialogHost host;
        host.expectMessage("Confirm Print Selected Items", "Print WorkSheet for Selected Items ?", MsgResult::Yes);
        host.expectDialog("inputform", [title, offered](QDialog& d) {
            auto& box = test::control<QLineEdit>(d, "Text1");
            if (offered)
                *offered = box.text();
            if (title)
                box.setText(*title);
            test::control<QPushButton>(d, "Command1").click();
            return d.result();
        });
        printworksheet();
    }
    static QStringList pageTexts(const PrintDocument& document, size_t page)
    {
        // Wraps the one page in a document with otherwise empty fields, because texts takes a
        // whole document. at throws if the page does not exist.
        return printkit::texts(PrintDocument{{}, {}, {}, {}, {}, {}, {document.pages.at(page)}});
    }
};

TEST_F(Worksheet, SevenRecordsFillOnePageAndAnEighthGoesOnASecondWithTheTotalsAtTheFoot)
{
    // 7 fills a page exactly, 8 puts a single record on the second, and 14 fills the second
    // without starting a third.
    for (const int n : {7, 8, 14}) {
        SCOPED_TRACE(n);
        records(n);
        selectAll();
        // The backend keeps the documents of earlier passes, so each pass counts from here.
        const size_t before = backend.printed().size();
        QString offered;
        print(std::nullopt, &offered);
        EXPECT_EQ(offered, QStringLiteral("JO_SELLER - Paid for Mar-05-2024"));
        ASSERT_EQ(backend.printed().size(), before + 1);
        const PrintDocument& document = backend.printed().back();
        const size_t pages = n > 7 ? 2u : 1u;
        ASSERT_EQ(document.pages.size(), pages);
        for (size_t p = 0; p < pages; ++p) {
            const QStringList texts = pageTexts(document, p);
            EXPECT_TRUE(texts.contains(QStringLiteral("JO_SELLER - Paid for Mar-05-2024 ( Page %1)").arg(p + 1)));
            EXPECT_EQ(texts.contains(QStringLiteral("Continued on Next Page")), p + 1 < pages);
            // For 8 records this is Bids=80.00, Shipping=16.00 and Sales Tax=100.00. Charges that
            // come to nothing print as .00, without a zero in front.
            const QString totals = QStringLiteral("Bids=%1.00  Shipping=%2.00  Packing=.00  Insurance=.00  Sales Tax=%3   Other Tax=.00")
                                       .arg(10 * n)
                                       .arg(2 * n)
                                       .arg(QString::number(12.5 * n, 'f', 2));
            EXPECT_EQ(texts.contains(totals), p + 1 == pages) << "page " << p + 1;
        }
        const PrintOp* foot = findText(document, QStringLiteral("Bids=%1.00  Shipping=%2.00  Packing=.00  Insurance=.00  Sales Tax=%3   Other Tax=.00")
                                                     .arg(10 * n)
                                                     .arg(2 * n)
                                                     .arg(QString::number(12.5 * n, 'f', 2)),
                                       pages - 1);
        ASSERT_NE(foot, nullptr);
        // Two lines below the last block's rule, never at a fixed place that a block may reach.
        Twips lastrule;
        // Overwritten at each rule, so it ends up with the position of the last one on the page.
        for (const PrintOp& op : document.pages.back()) {
            if (op.kind == PrintOp::Kind::Text && op.text.startsWith(QStringLiteral("____")))
                lastrule = op.y;
        }
        // A line is 200 twips high here, so the foot stands 400 below the rule.
        EXPECT_EQ(foot->y.count(), lastrule.count() + 2 * 200);
        EXPECT_TRUE(foot->font.bold);
    }
}

TEST_F(Worksheet, RecordsPrintByBuyerWithTheirAddressAndTheGridKeepsThatOrder)
{
    records(3);
    // Row 1 held buyerz. Only its user changes, so its description still reads "Item of buyerz",
    // and the new user has no address stored.
    fromgrid().setText(1, col::UserID, QStringLiteral("nobook"));
    selectAll();
    print(QStringLiteral("Packing"));
    const PrintDocument& document = printed();
    const QStringList texts = printkit::texts(document);
    const auto at = [&texts](const QString& text) { return texts.indexOf(text); };
    EXPECT_LT(at(QStringLiteral("Item of buyerx")), at(QStringLiteral("Item of buyery")));
    // The record described as buyerz now belongs to nobook, which still sorts last because n comes
    // after b.
    EXPECT_LT(at(QStringLiteral("Item of buyery")), at(QStringLiteral("Item of buyerz")));
    // The sort is done in the grid itself and stays there after a successful print.
    EXPECT_EQ(fromgrid().text(1, col::UserID), QStringLiteral("buyerx"));
    EXPECT_EQ(fromgrid().text(3, col::UserID), QStringLiteral("nobook"));
    EXPECT_TRUE(texts.contains(QStringLiteral("Street buyerx")));
    EXPECT_TRUE(texts.contains(QStringLiteral("Ended : Mar-02-2024")));
    EXPECT_TRUE(texts.contains(QStringLiteral("12.50"))) << "the sales tax as an amount";
    EXPECT_TRUE(texts.contains(QStringLiteral("UserID : nobook")));
    const PrintOp* street = findText(document, QStringLiteral("Street buyerx"));
    ASSERT_NE(street, nullptr);
    EXPECT_EQ(street->x.count(), 360);
    const PrintOp* qty = findText(document, QStringLiteral("Qty : "));
    ASSERT_NE(qty, nullptr);
    // Six characters of 100 twips make 600, so the text starts at 5160 and ends at 5760.
    EXPECT_EQ(qty->x.count() + 6 * 100, 5760) << "right at 5760 (emMetrics: 100 twips a character)";
}

// Every line of the address is on the worksheet: the sixth (the country of a parcel abroad) and the
// further lines of one too long for the address column, wrapped at its blanks, stand on lines of
// their own before the block's last line, which moves down with the rule after it. A word wider
// than the column alone is broken between its characters, none of them lost.
TEST_F(Worksheet, EveryLineOfTheAddressPrintsTheSixthAndAWrappedOneOnLinesOfTheirOwn)
{
    // The sort puts buyery in the first block and buyerz in the second, although the names on
    // their addresses, B Ek and A Lind, would go the other way.
    records(2);
    test::keepaddress(QStringLiteral("buyery"), QStringLiteral("B Ek\r\nPostbox-Nordwestregionalverteilzentrumsrampe-14\r\nOslo"));
    test::keepaddress(QStringLiteral("buyerz"),
                      QStringLiteral("A Lind\r\nAttn: Receiving, Northwestern Regional Center LLC\r\nGata 12\r\n"
                                     "Lgh 1102\r\n114 55 Stockholm\r\nSWEDEN"));
    selectAll();
    print(QStringLiteral("Abroad"));
    const PrintDocument& document = printed();
    ASSERT_EQ(document.pages.size(), 1u);
    QStringList column;
    std::vector<int> ys;
    std::vector<int> lastlines;
    std::vector<int> rules;
    for (const PrintOp& op : document.pages[0]) {
        if (op.kind != PrintOp::Kind::Text)
            continue;
        // Address lines are told from the rest by their left edge at 360 and their plain type;
        // blank texts are left out.
        if (op.x.count() == 360 && !op.font.bold && isvisibletext(op.text)) {
            column << op.text;
            ys.push_back(op.y.count());
        }
        if (op.text == QStringLiteral("Total Charges : "))
            lastlines.push_back(op.y.count());
        if (op.text.startsWith(QStringLiteral("____")))
            rules.push_back(op.y.count());
    }
    // The address column is 41 characters wide here (emMetrics: 100 twips a character).
    EXPECT_EQ(column, (QStringList{"B Ek", "Postbox-Nordwestregionalverteilzentrumsra", "mpe-14", "Oslo", "A Lind",
                                   "Attn: Receiving, Northwestern Regional", "Center LLC", "Gata 12", "Lgh 1102",
                                   "114 55 Stockholm", "SWEDEN"}));
    ASSERT_EQ(ys.size(), 11u);
    for (size_t k = 5; k < ys.size(); ++k)
        EXPECT_EQ(ys[k], ys[k - 1] + 200) << "one line below the one before: " << column[static_cast<qsizetype>(k)].toStdString();
    ASSERT_EQ(lastlines.size(), 2u);
    ASSERT_EQ(rules.size(), 3u) << "the header's and one a block";
    EXPECT_EQ(lastlines[1], ys.back() + 200) << "the block's last line under its last address line";
    EXPECT_EQ(rules[2], lastlines[1] + 200);
    // The first block has one empty line between its fourth address line and its last line. The
    // second needs seven address lines, so its last line moves down to follow them directly.
    EXPECT_EQ(lastlines[0], ys[3] + 2 * 200) << "four address lines leave the block as it was";
}

TEST_F(Worksheet, AnEmptyChargeCountsAsNothingAndATitleWithAPageMarkIsCut)
{
    records(2);
    // One tax left empty and one other charge of blanks only. The tax of row 2 remains, so the
    // total is 12.50 instead of 25.00.
    fromgrid().setText(1, col::SalesTax, QString());
    fromgrid().setText(2, col::OtherCharge, QStringLiteral("  "));
    selectAll();
    print(QStringLiteral("Monday ( Page 9) batch"));
    const QStringList texts = printkit::texts(printed());
    // The title is cut at its own page mark, so "Monday" is left and the page prints just one
    // mark, with the real page number.
    EXPECT_TRUE(texts.contains(QStringLiteral("Monday ( Page 1)")));
    EXPECT_TRUE(texts.contains(
        QStringLiteral("Bids=20.00  Shipping=4.00  Packing=.00  Insurance=.00  Sales Tax=12.50   Other Tax=.00")));
}

TEST_F(Worksheet, AChargeThatIsNoAmountAbandonsTheDocumentAndPutsOrderAndOrientationBack)
{
    records(3);
    fromgrid().setText(2, col::Shipping, QStringLiteral("two dollars"));
    selectAll();
    // Set before printing, so that the check at the end has a value of its own to find put back.
    printer().setOrientation(PrintOrientation::Landscape);
    ScriptedDialogHost host;
    host.expectMessage("Confirm Print Selected Items", TextMatch(), MsgResult::Yes);
    recordskit::expectInput(host, QStringLiteral("Title"));
    host.expectMessage("Error Printing Selected Items", TextMatch::containing(QStringLiteral("two dollars")), MsgResult::Ok);
    printworksheet();
    // The document is given up as a whole: the records whose charges are good are not printed
    // either.
    EXPECT_TRUE(backend.printed().empty());
    EXPECT_EQ(fromgrid().text(1, col::UserID), QStringLiteral("buyerz")) << "the sort undone";
    EXPECT_EQ(fromgrid().text(3, col::UserID), QStringLiteral("buyerx"));
    // The selection is kept as well, so the seller can correct the amount and print again without
    // choosing the records anew.
    EXPECT_EQ(fromgrid().SelectedRows(), 3);
    EXPECT_EQ(printer().Orientation(), PrintOrientation::Landscape);
}

// The title offered, longer than its box, shows from its start with the cursor before it.
TEST_F(Worksheet, TheTitleBoxShowsTheStartOfTheTitleItOffers)
{
    // 33 characters here and 23 for " - Paid for Mar-05-2024" make a title of 56.
    settings().ebayuserid = QStringLiteral("harborlight_finds_and_curiosities");
    records(1);
    selectAll();
    ScriptedDialogHost host;
    host.expectMessage("Confirm Print Selected Items", TextMatch(), MsgResult::Yes);
    host.expectDialog("inputform", [](QDialog& d) {
        // Focus, width and cursor position mean something only once the dialog is really on the
        // screen, so it is shown and waited for first.
        d.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&d));
        const auto& box = test::control<QLineEdit>(d, "Text1");
        EXPECT_TRUE(box.hasFocus());
        // Without this the two checks below would prove little, because a title that fits shows
        // its start in any case.
        EXPECT_GT(box.fontMetrics().horizontalAdvance(box.text()), box.width()) << "a title longer than its box";
        EXPECT_EQ(box.cursorPosition(), 0);
        // The cursor stands at the box's left edge: the text is scrolled to its start.
        EXPECT_LT(box.inputMethodQuery(Qt::ImCursorRectangle).toRect().left(), box.fontMetrics().averageCharWidth() * 2);
        test::control<QPushButton>(d, "Command1").click();
        return d.result();
    });
    printworksheet();
    EXPECT_EQ(host.pending(), 0);
}

TEST_F(Worksheet, NoSelectionOrNoPrintsNothingAndLeavesTheOrder)
{
    records(2);
    // No host is set up yet, because with nothing selected the call is expected to return without
    // a question.
    printworksheet();
    selectAll();
    ScriptedDialogHost host;
    host.expectMessage("Confirm Print Selected Items", TextMatch(), MsgResult::No);
    printworksheet();
    EXPECT_TRUE(backend.printed().empty());
    // buyerz is still in row 1: the sort waits for the Yes.
    EXPECT_EQ(fromgrid().text(1, col::UserID), QStringLiteral("buyerz"));
}

// Choosing the saved printer failing is told, and the worksheet still goes out on the printer in use,
// as it always did: the seller who said Yes gets his pages.
TEST_F(Worksheet, APrinterThatCannotBeChosenIsToldAndTheWorksheetStillPrints)
{
    records(2);
    selectAll();
    // Must outlive the call to printworksheet, so that choosing the printer fails while the
    // backend still takes the document.
    const printkit::PrinterListFails failing(backend);
    ScriptedDialogHost host;
    host.expectMessage("Confirm Print Selected Items", "Print WorkSheet for Selected Items ?", MsgResult::Yes);
    // Queued before the title dialog, because the printer is chosen before the title is asked for.
    host.expectMessage("Error Setting Printer", test::containing("The print spooler does not answer"), MsgResult::Ok);
    host.expectDialog("inputform", [](QDialog& d) {
        test::control<QPushButton>(d, "Command1").click();
        return d.result();
    });
    printworksheet();
    EXPECT_EQ(host.pending(), 0);
    ASSERT_EQ(backend.printed().size(), 1u) << "the worksheet the seller confirmed";
    EXPECT_EQ(printed().deviceName, QStringLiteral("Office Laser"));
}

} // namespace
} // namespace bm::worksheet_test
