/*
 * Sets settings and invoice data, prints whole invoices or single blocks through the test printer,
 * and checks the recorded texts, pictures and positions in twips (1440 to the inch). Data runs
 * from demoInvoice() and the global settings into the layout functions; EndDoc() then closes the
 * document, which has to happen before it is read back. Whole pages are compared with golden
 * tables, while single rules such as wrapping, masking, page breaks and skipped lines are checked
 * by computed coordinates. Blocks drawn alone report their failures into the fixture's shared
 * list. The footer's line breaking is tested apart, as a plain function that needs no printer.
 */
#include "printkit.h"

#include "core/settings.h"
#include "print/invoiceblocks.h"
#include "support/scripteddialoghost.h"
#include "support/valueprinters.h"

#include <QRegularExpression>

#include <gtest/gtest.h>

namespace bm::invoicelayout_test {
namespace {

using printkit::demoInvoice;
using printkit::expectGolden;
using printkit::findText;
using test::ScriptedDialogHost;

// Two ways of printing share this fixture. print() runs a complete invoice and shows its failures
// in a message box, so a test expecting one needs a ScriptedDialogHost in place first. Tests that
// call a block directly pass `told` instead, and TearDown fails them if anything was put there.
class InvoiceLayout : public printkit::PrintTest
{
protected:
    // The invoice as its command prints it: what its blocks told shown, the one box each.
    const PrintDocument& print(const PrintedInvoice& invoice, bool condensed = false)
    {
        // The layout functions return their failures rather than showing them, which is why tests
        // can also call them directly and look at the returned list.
        showFailures(condensed ? printcondensedinvoice(printer(), invoice) : printfullinvoice(printer(), invoice));
        printer().EndDoc();
        return printed();
    }
    // The message after << is evaluated only when the check fails, so front() is not reached on an
    // empty list.
    void TearDown() override { EXPECT_TRUE(told.empty()) << told.front().shownText().toStdString(); }
    // What the blocks drawn alone told: nothing, in these layouts.
    std::vector<Failure> told;
};

TEST_F(InvoiceLayout, AFullPageDrawsEveryBlockWhereTheGoldenTableSays)
{
    // The logo, a seller address with an empty second line, e-mail and phone; a footer that wraps.
    g().selleraddress = QStringLiteral("Jo Seller\r\n\r\n1 Main St\r\nAnytown, CA 90210");
    settings().invoicelogo = printkit::writeLogo();
    settings().selleremail = QStringLiteral("jo@example.com");
    settings().sellerphone = QStringLiteral("555-0100");
    expectGolden("full_invoice", print(demoInvoice()));
}

// Twenty-one is the smallest count that needs a second page: the table in the next test shows
// twenty items still fitting on one.
TEST_F(InvoiceLayout, TwentyOneItemsGoOverTwoPagesWithTheTopBlocksAgainAndTotalsOnlyOnTheLast)
{
    PrintedInvoice invoice = demoInvoice();
    invoice.items.clear();
    // Each item gets its own number and name, so the golden table shows a row that is lost,
    // repeated or put on the wrong page. The numbers start above the 32-bit range, hence the LL.
    for (int i = 1; i <= 21; ++i)
        invoice.items.push_back({"1", QString::number(4500000000LL + i), QStringLiteral("Item %1").arg(i), "1.00", "", ""});
    const PrintDocument& document = print(invoice);
    expectGolden("two_pages", document);
    // An ASSERT, since the lookups below index page 1 and would have nothing to read if the
    // invoice stayed on one page.
    ASSERT_EQ(document.pages.size(), 2u);
    EXPECT_NE(findText(document, "Continued on Next Page", 0), nullptr);
    EXPECT_EQ(findText(document, "Continued on Next Page", 1), nullptr);
    EXPECT_NE(findText(document, "(Page 1 of 2)", 0), nullptr);
    EXPECT_NE(findText(document, "(Page 2 of 2)", 1), nullptr);
    EXPECT_EQ(findText(document, "Sub Total : ", 0), nullptr) << "totals only on the last page";
    EXPECT_NE(findText(document, "Sub Total : ", 1), nullptr);
    EXPECT_NE(findText(document, "Ship to:", 1), nullptr) << "the top blocks again";
}

TEST_F(InvoiceLayout, ItemCountsGiveTheirPagesAndLabels)
{
    // A page takes twenty items, so 41 fill two pages and put one on a third. With no items there
    // is still one page, carrying heads and totals. The "(Page x of y)" label is expected just
    // where there is more than one page.
    const struct {
        const char* name;
        int items;
        size_t pages;
        bool labels;
    } cases[] = {{"no items", 0, 1, false}, {"twenty", 20, 1, false}, {"forty-one", 41, 3, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        PrintedInvoice invoice = demoInvoice();
        invoice.items.assign(static_cast<size_t>(c.items), {"1", "4500", "Thing", "1.00", "", ""});
        EXPECT_TRUE(printfullinvoice(printer(), invoice).empty());
        printer().EndDoc();
        // Each pass ends a document of its own; back() is the one just finished.
        const PrintDocument& document = backend.printed().back();
        EXPECT_EQ(document.pages.size(), c.pages);
        const QStringList all = printkit::texts(document);
        // filter() matches part of a text, so "(Page " finds the label whatever its numbers;
        // count() below compares whole texts, so "Qty" inside a longer text would not be counted.
        EXPECT_EQ(all.filter(QStringLiteral("(Page ")).isEmpty(), !c.labels);
        EXPECT_EQ(all.count(QStringLiteral("Qty")), static_cast<qsizetype>(c.pages)) << "column heads on every page";
        EXPECT_EQ(all.filter(QStringLiteral("Sub Total")).size(), 1) << "totals once";
    }
}

TEST_F(InvoiceLayout, TheCondensedSheetWithOffsetsMatchesItsGoldenTable)
{
    // Offsets move every position but the logo's; the footer's colour is the upper copy's only.
    settings().condensedinvoice = 1;
    settings().printvoffset = Twips(360);
    settings().printhoffset = Twips(144);
    // The low byte of the setting is red, the reverse of qRgb's order: 0x0000FF has to come out as
    // qRgb(255, 0, 0).
    settings().footercolor = 0x0000FF; // red
    const PrintDocument& document = print(demoInvoice(), true);
    expectGolden("condensed_offsets", document);
    ASSERT_EQ(document.pages.size(), 1u);
    int coloured = 0;
    for (const PrintOp& op : document.pages[0]) {
        if (op.kind != PrintOp::Kind::Text || op.color == qRgb(0, 0, 0))
            continue;
        ++coloured;
        EXPECT_EQ(op.color, qRgb(255, 0, 0));
        // Both bounds carry the vertical offset: coloured text has to lie between 7560 and 9720.
        // The cut line, at 9360 without an offset, moves to 9720 here, so anything coloured from
        // there down belongs to the lower copy and fails.
        EXPECT_GT(op.y.count(), 7200 + 360) << op.text.toStdString() << " only the upper footer is coloured";
        EXPECT_LT(op.y.count(), 9360 + 360) << op.text.toStdString();
    }
    // Without this count the test would pass on a sheet with no coloured text at all, as the loop
    // would have checked nothing.
    EXPECT_GT(coloured, 0);
}

TEST_F(InvoiceLayout, TheCutLineReachesTheSheetsWidthInTheFontsUnderscores)
{
    settings().condensedinvoice = 1;
    const PrintDocument& document = print(demoInvoice(), true);
    // The cut line is recognised by its height alone, which holds because this test sets no
    // vertical offset. The first text found there decides the test; running out of the loop means
    // no line was drawn.
    for (const PrintOp& op : document.pages[0]) {
        if (op.kind == PrintOp::Kind::Text && op.y == Twips(9360)) {
            // 10-point bold underscores are 100 twips wide: 111 of them from 360 stay inside the
            // letter page's printable width of 11520, a 112th would pass it.
            EXPECT_EQ(op.text, QString(111, QLatin1Char('_')));
            EXPECT_TRUE(op.font.bold);
            return;
        }
    }
    ADD_FAILURE() << "no cut line";
}

TEST_F(InvoiceLayout, TheInformationBlockMasksTheCardAndCutsOrPadsTheEmail)
{
    // Longer numbers show four asterisks and the last four digits, however many digits are hidden:
    // sixteen become "****1234". A number of just four characters is shown unmasked.
    const struct {
        const char* name;
        const char* card;
        const char* shown;
    } cards[] = {{"sixteen digits", "4111111111111234", "****1234"}, {"four characters", "1234", "1234"},
                 {"empty", "", ""}};
    for (const auto& c : cards) {
        SCOPED_TRACE(c.name);
        PrintedInvoice invoice = demoInvoice();
        invoice.cardnumber = QString::fromUtf8(c.card);
        invoice.email = QStringLiteral("a.very.long.address.of.a.buyer@example.invalid");
        printinvoiceinfo(printer(), invoice, false, told);
        printer().EndDoc();
        const QStringList all = printkit::texts(backend.printed().back());
        const qsizetype label = all.indexOf(QStringLiteral("Credit Card # : "));
        // indexOf() gives -1 for a missing label, and label + 1 would then quietly point at the
        // first text of the page.
        ASSERT_GE(label, 0);
        // The value is the text drawn right after its label. An empty card number draws no text,
        // so the next label, "Email : ", follows directly and is read here as an empty value.
        EXPECT_EQ(all.value(label + 1) == QStringLiteral("Email : ") ? QString() : all.value(label + 1), QString::fromUtf8(c.shown));
        // Cut to 35 characters, and with an ellipsis where those would pass the printable edge
        // (12-point characters of 120 twips from 7920: 29 and the ellipsis reach 11520).
        EXPECT_TRUE(all.contains(QStringLiteral("a.very.long.address.of.a.buye") + QChar(0x2026)));
    }
}

// The flag `true` selects the lower copy of the condensed sheet. Both blocks go into one document
// before EndDoc(), so their shared top line can be compared.
TEST_F(InvoiceLayout, TheLowerHalfStartsAt9720AndLeavesOutTheUserID)
{
    printinvoiceshipto(printer(), demoInvoice(), true, told);
    printinvoiceinfo(printer(), demoInvoice(), true, told);
    printer().EndDoc();
    const PrintDocument& document = printed();
    EXPECT_EQ(findText(document, "Ship to:")->y, Twips(9720));
    EXPECT_EQ(findText(document, "Invoice # : ")->y, Twips(9720));
    EXPECT_EQ(findText(document, "UserID : "), nullptr);
    // "Ship to:" ends one blank short of the address at 2160: "Ship to: " is 9 characters of 120.
    EXPECT_EQ(findText(document, "Ship to:")->x, Twips(2160 - 9 * 120));
    EXPECT_EQ(findText(document, "Tinker Bell")->x, Twips(2160));
}

// A line wider than the room before the information block (12-point characters of 120 twips: 31 of
// them between 2160 and "Credit Card # :  " right-aligned to 7920) wraps at its blanks, nothing cut;
// the line after it moves down. In the upper and the lower half alike, with the print offsets.
TEST_F(InvoiceLayout, ALongAddressLineWrapsUnderItselfAndTheLinesAfterItMoveDown)
{
    settings().printvoffset = Twips(100);
    settings().printhoffset = Twips(50);
    PrintedInvoice invoice = demoInvoice();
    invoice.address = QStringLiteral("Jo Buyer\r\nAttn: Receiving, Northwestern Regional Distribution Center LLC, Dock 14"
                                     "\r\nPortland, OR 97201");
    // At 31 characters a line, "Attn: Receiving, Northwestern" has 29 and "Regional" would make it
    // 38; "Regional Distribution Center" has 28 and "LLC," would make it 33. Each break therefore
    // falls at the last blank that fits, and the blank itself is dropped.
    const char* const lines[] = {"Jo Buyer", "Attn: Receiving, Northwestern", "Regional Distribution Center",
                                 "LLC, Dock 14", "Portland, OR 97201"};
    for (const bool lowerhalf : {false, true}) {
        SCOPED_TRACE(lowerhalf ? "lower half" : "upper half");
        printinvoiceshipto(printer(), invoice, lowerhalf, told);
        printer().EndDoc();
        const PrintDocument& document = backend.printed().back();
        // With the offset of 100 the block starts at 2980 in the upper half and 9820 in the lower.
        // Lines are 240 apart, so the city, pushed from third to fifth place, stands 960 below the
        // top.
        const int top = (lowerhalf ? 9720 : 2880) + 100;
        for (int k = 0; k < 5; ++k) {
            const PrintOp* line = findText(document, QString::fromUtf8(lines[k]));
            ASSERT_NE(line, nullptr) << lines[k];
            EXPECT_EQ(line->x, Twips(2160 + 50)) << lines[k];
            EXPECT_EQ(line->y, Twips(top + k * 240)) << lines[k];
        }
        // The exact count catches leftovers, such as the unwrapped line being drawn as well as its
        // pieces.
        EXPECT_EQ(printkit::texts(document).size(), 6) << "\"Ship to:\" and the five lines, nothing else";
    }
}

TEST_F(InvoiceLayout, TheInventoryFieldStandsBesideOrInPlaceOfTheItemNumber)
{
    // Field 1 picks the vendor ID, 2 the stock ID and 0 neither. The ID normally stands in
    // brackets beside the number. With asitemno set it takes the number's place instead, but only
    // if that number is exactly "N/A"; "n/a" counts as a real number and keeps the ID in brackets.
    // The ID is trimmed, and the vendor ID is cut to seven characters: "VENDOR-123" becomes
    // "VENDOR-".
    const struct {
        const char* name;
        int field;
        int asitemno;
        PrintedItem item;
        const char* number;
        const char* bracketed;
    } cases[] = {
        {"vendor ID cut to seven", 1, 0, {"1", "4500", "Clock", "1.00", "VENDOR-123", ""}, "4500", "(VENDOR-)"},
        {"stock ID as the number of an item outside eBay", 2, 1, {"1", "N/A", "Clock", "1.00", "", "  CAT-9  "}, "CAT-9", ""},
        {"lower-case n/a is no item outside eBay", 2, 1, {"1", "n/a", "Clock", "1.00", "", "CAT-9"}, "n/a", "(CAT-9)"},
        {"an eBay item keeps its number", 1, 1, {"1", "4500", "Clock", "1.00", "V1", ""}, "4500", "(V1)"},
        {"neither", 0, 1, {"1", "N/A", "Clock", "1.00", "V1", "S1"}, "N/A", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        settings().invoiceinventoryfield = static_cast<std::int16_t>(c.field);
        settings().inventoryasitemno = static_cast<std::int16_t>(c.asitemno);
        PrintedInvoice invoice = demoInvoice();
        // A single item, so its row is the first one, at 6120.
        invoice.items = {c.item};
        printinvoiceitems(printer(), invoice, false, told);
        printer().EndDoc();
        const PrintDocument& document = backend.printed().back();
        const PrintOp* number = findText(document, QString::fromUtf8(c.number));
        ASSERT_NE(number, nullptr);
        EXPECT_EQ(number->x, Twips(1440 + 720));
        EXPECT_EQ(number->y, Twips(6120));
        const QStringList all = printkit::texts(document);
        // Anchored at both ends, so a description that merely contains brackets is not taken for
        // the inventory field.
        const QStringList bracketed = all.filter(QRegularExpression(QStringLiteral("^\\(.*\\)$")));
        if (*c.bracketed) {
            ASSERT_EQ(bracketed.size(), 1);
            const PrintOp* field = findText(document, bracketed[0]);
            EXPECT_EQ(field->text, QString::fromUtf8(c.bracketed));
            EXPECT_EQ(field->font.size, Twips::fromPoints(8));
            EXPECT_EQ(field->x, Twips(1440 + 2016));
        } else {
            EXPECT_TRUE(bracketed.isEmpty()) << bracketed.join(QLatin1Char(' ')).toStdString();
        }
    }
}

TEST_F(InvoiceLayout, TotalsOfZeroOrLessTakeNoLine)
{
    PrintedInvoice invoice = demoInvoice();
    invoice.totals[7] = {QStringLiteral("Amount Paid"), QStringLiteral("64.80")};
    invoice.totals[8] = {QStringLiteral("Amount Due"), QStringLiteral("-1.00")};
    // A missing amount counts like zero: together with the negative Amount Due it must leave
    // neither a label nor a gap.
    invoice.totals[5] = {QStringLiteral("Other Charge/Tax"), QString()};
    printinvoicetotals(printer(), invoice, told);
    printer().EndDoc();
    const QStringList all = printkit::texts(printed());
    EXPECT_EQ(all.filter(QStringLiteral(" : ")),
              (QStringList{"Sub Total : ", "Shipping Charge : ", "Insurance Charge : ", "Total Charges : ", "Amount Paid : "}));
    // Each line one 12-point step below the last, from 12168; amounts end at 10080.
    const PrintOp* paid = findText(printed(), "64.80");
    ASSERT_NE(paid, nullptr);
    EXPECT_EQ(paid->y, Twips(12168 + 3 * 240));
    // Amounts are right-aligned: five characters of 120 twips ending at 10080 start at 9480.
    EXPECT_EQ(paid->x, Twips(10080 - 5 * 120));
}

TEST(InvoiceFooter, WrapsAtBlanksIntoAtMostEightLinesOfFiftyAndJoinsAShortLastLine)
{
    // Both texts are 60 characters and differ in where the blank stands. Broken at 45, the rest is
    // 15 characters and stays a line of its own; broken at 48, the rest is 12 and is joined back
    // on, giving one line longer than fifty.
    const QString sixty45 = QString(44, QLatin1Char('a')) + QLatin1Char(' ') + QString(15, QLatin1Char('b'));
    const QString sixty48 = QString(47, QLatin1Char('a')) + QLatin1Char(' ') + QString(12, QLatin1Char('b'));
    // Fifty letters leave no blank within the first fifty characters, so there is no place to
    // break.
    const QString word50 = QString(50, QLatin1Char('w')) + QStringLiteral(" more");
    // Two words of 45 cannot share a line of fifty, so nine words need nine lines, one over the
    // limit.
    QString nineLines;
    for (int i = 0; i < 9; ++i)
        nineLines += QString(45, QLatin1Char('x')) + QLatin1Char(' ');
    // `lines` tells two outcomes apart: an empty list means there is nothing to print, nullopt
    // means the footer cannot be wrapped. For the print note, the text after "print:" is taken as
    // it stands, even when the word is the tail of "Reprint:", and its leading blank is kept.
    const struct {
        const char* name;
        QString notes;
        QString footer;
        std::optional<std::vector<QString>> lines;
    } cases[] = {
        {"blank at 45: two lines", "", sixty45, std::vector<QString>{sixty45.left(45), sixty45.mid(45)}},
        {"blank at 48: one joined line", "", sixty48, std::vector<QString>{sixty48}},
        {"line breaks of the footer become blanks", "", "Thanks\r\nagain", std::vector<QString>{"Thanks again"}},
        {"the print note in any case replaces the footer", "Reprint: sent twice", "Thanks",
         std::vector<QString>{" sent twice"}},
        {"the note's own letter case", "Paid\r\nPrint:Invoice does not reflect Shipping Charge", "Thanks",
         std::vector<QString>{"Invoice does not reflect Shipping Charge"}},
        {"empty", "", "", std::vector<QString>{}},
        {"a word of fifty", "", word50, std::nullopt},
        {"more than eight lines", "", nineLines, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(invoicefooterlines(c.notes, c.footer), c.lines);
    }
}

TEST_F(InvoiceLayout, AFooterThatCannotBeWrappedIsToldAndTheRestIsPrinted)
{
    // Sixty letters without a blank make the wrapping give up. The failure has to reach the seller
    // as a message, while the remaining blocks, such as the totals, still print and no part of the
    // footer does.
    settings().invoicefooter = QString(60, QLatin1Char('w'));
    ScriptedDialogHost host;
    host.expectMessage("Error Printer Invoice Footer", test::containing(QStringLiteral("Error #9 | ")), MsgResult::Ok);
    const PrintDocument& document = print(demoInvoice());
    EXPECT_NE(findText(document, "Sub Total : "), nullptr);
    EXPECT_EQ(printkit::texts(document).filter(QStringLiteral("wwww")).size(), 0);
}

TEST_F(InvoiceLayout, ALogoThatDoesNotLoadIsDroppedWithoutAWord)
{
    settings().invoicelogo = g().apppath + QStringLiteral("/missing.jpg");
    const PrintDocument& document = print(demoInvoice());
    // Printing itself clears the setting, so a logo that failed once is not tried again on the
    // next invoice.
    EXPECT_TRUE(settings().invoicelogo.isEmpty());
    for (const PrintOp& op : document.pages[0])
        EXPECT_NE(op.kind, PrintOp::Kind::Picture);
}

TEST_F(InvoiceLayout, EmptySellerLinesBelowTheSecondTakeNoSpace)
{
    // The third line is the empty one. If it took up space, "Anytown" would stand at 1480 and the
    // phone at 1680.
    g().selleraddress = QStringLiteral("Jo Seller\r\n1 Main St\r\n\r\nAnytown");
    settings().sellerphone = QStringLiteral("555-0100");
    printinvoiceheader(printer(), told);
    printer().EndDoc();
    // 18-point name at 720, then 10-point lines 200 apart: 1080, 1280 and the phone at 1480.
    EXPECT_EQ(findText(printed(), "1 Main St")->y, Twips(1080));
    EXPECT_EQ(findText(printed(), "Anytown")->y, Twips(1280));
    EXPECT_EQ(findText(printed(), "555-0100")->y, Twips(1480));
    // The name is centred on 6120: nine 18-point characters of 180 twips are 1620 wide, so it
    // starts 810 to the left, at 5310.
    EXPECT_EQ(findText(printed(), "Jo Seller")->x, Twips(6120 - 9 * 180 / 2));
}

} // namespace
} // namespace bm::invoicelayout_test
