#include "platform/printer.h"

#include "support/scripteddialoghost.h"
#include "support/testenv.h"
#include "support/valueprinters.h"

#include <QFile>
#include <QFontDatabase>
#include <QPrintPreviewDialog>
#include <QPrintPreviewWidget>
#include <QPrinter>
#include <QProcess>

#include <gtest/gtest.h>

namespace bm::printer_test {
namespace {

TextExtent halfEm(const PrintFont& font, const QString& text)
{
    return {Twips(static_cast<int>(text.size()) * font.size.count() / 2), font.size};
}

class PrinterObject : public ::testing::Test
{
protected:
    void SetUp() override { resetPrinter(); }
    RecordingPrinterBackend backend{halfEm, {QStringLiteral("Office Laser")}, QStringLiteral("Office Laser")};
    Printer& p = printer();
};

TEST_F(PrinterObject, ADocumentBeginsWithItsFirstDrawingAndEndingNoneDoesNothing)
{
    p.EndDoc();
    p.KillDoc();
    EXPECT_TRUE(backend.printed().empty());
    EXPECT_TRUE(backend.discarded().empty());
    p.setCurrentX(Twips(100));
    p.setFontSize(Twips::fromPoints(12));
    EXPECT_FALSE(p.documentOpen()) << "setting the position or the font draws nothing";
    p.print(QStringLiteral("Hello"));
    EXPECT_TRUE(p.documentOpen());
    p.EndDoc();
    ASSERT_EQ(backend.printed().size(), 1u);
    EXPECT_EQ(backend.printed()[0].deviceName, QStringLiteral("Office Laser"));
    EXPECT_EQ(RecordingPrinterBackend::listing(backend.printed()[0]),
              QStringList{"1\ttext\t100\t0\tTimes New Roman 12pt\t#000000\tHello"});
}

TEST_F(PrinterObject, APageBreakBeforeTheEndAddsNoPageAndTwoInARowLeaveABlankOne)
{
    const struct {
        const char* name;
        std::vector<int> steps; // 1 draws, 0 breaks the page
        size_t pages;
    } cases[] = {{"draw, break, end", {1, 0}, 1},
                 {"draw, break, draw", {1, 0, 1}, 2},
                 {"draw, break, break, draw", {1, 0, 0, 1}, 3},
                 {"break, draw", {0, 1}, 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        for (int step : c.steps) {
            if (step)
                p.print(QStringLiteral("x"));
            else
                p.NewPage();
        }
        p.EndDoc();
        EXPECT_EQ(backend.printed().back().pages.size(), c.pages);
    }
}

// A document begins with its first visible drawing: blanks, line breaks, an empty picture and page
// breaks before it leave no mark, so a document of nothing else sends no blank page.
TEST_F(PrinterObject, ADocumentThatDrawsNothingVisibleSendsNothing)
{
    const QImage none;
    const auto invisible = [&] {
        p.print(QString());
        p.print(QStringLiteral(" \t"), Printer::LineEnd::Stay);
        p.print(QStringLiteral("\r\n\r\n"));
        p.paintPicture(none, Twips(0), Twips(0), Twips(1440), Twips(1440));
        p.NewPage();
    };
    invisible();
    EXPECT_FALSE(p.documentOpen());
    EXPECT_FALSE(p.EndDoc());
    EXPECT_TRUE(backend.printed().empty());
    EXPECT_TRUE(backend.discarded().empty());

    // Before a visible drawing the same calls leave no page, and the document takes the settings in
    // force when it began.
    invisible();
    p.setOrientation(PrintOrientation::Landscape);
    p.print(QStringLiteral("seen"));
    p.NewPage();
    p.print(QStringLiteral("  "));
    EXPECT_TRUE(p.EndDoc());
    ASSERT_EQ(backend.printed().size(), 1u);
    EXPECT_EQ(backend.printed()[0].orientation, PrintOrientation::Landscape);
    EXPECT_EQ(RecordingPrinterBackend::listing(backend.printed()[0]),
              QStringList{"1\ttext\t0\t0\tTimes New Roman 10pt\t#000000\tseen"});
}

// Characters that leave no mark of their own (zero-width spaces, a byte-order mark, a soft hyphen,
// control characters, as text pasted from a page carries them) begin no document; a letter outside
// the basic plane does.
TEST_F(PrinterObject, OnlyACharacterThatLeavesAMarkBeginsADocument)
{
    const struct {
        const char* name;
        QString text;
        bool seen;
    } cases[] = {
        {"zero-width space and joiner", QStringLiteral("\u200B\u200D\r\n\u2060"), false},
        {"byte-order mark", QStringLiteral("\uFEFF"), false},
        {"soft hyphen", QStringLiteral("\u00AD "), false},
        {"control characters", QStringLiteral("\u0007\u001B\u007F"), false},
        {"no-break space", QStringLiteral("\u00A0"), false},
        {"accented letter", QStringLiteral("\u00E9"), true},
        {"parcel sign", QString::fromUcs4(U"\U0001F4E6"), true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(isvisibletext(c.text), c.seen);
        p.print(c.text);
        EXPECT_EQ(p.documentOpen(), c.seen);
        EXPECT_EQ(p.EndDoc(), c.seen);
    }
    EXPECT_EQ(backend.printed().size(), 2u);
}

TEST_F(PrinterObject, PrintingMovesThePositionToTheNextLineOrAlongTheLine)
{
    p.moveTo(Twips(500), Twips(1000));
    p.print(QStringLiteral("abcd")); // 10 points: 400 wide, 200 high
    EXPECT_EQ(p.CurrentX(), Twips(0));
    EXPECT_EQ(p.CurrentY(), Twips(1200));
    p.moveTo(Twips(500), Twips(1000));
    p.print(QStringLiteral("abcd"), Printer::LineEnd::Stay);
    EXPECT_EQ(p.CurrentX(), Twips(900));
    EXPECT_EQ(p.CurrentY(), Twips(1000));
    p.print(QString()); // nothing to see is no drawing, but the line ends
    EXPECT_EQ(p.CurrentY(), Twips(1200));
    p.line(Twips(0), Twips(0), Twips(1440), Twips(720));
    EXPECT_EQ(p.CurrentX(), Twips(1440));
    p.EndDoc();
    EXPECT_EQ(RecordingPrinterBackend::listing(backend.printed()[0]).size(), 3);
}

TEST_F(PrinterObject, AKilledDocumentPrintsNothingAndAFailedOneIsGoneToo)
{
    p.print(QStringLiteral("half"));
    p.KillDoc();
    EXPECT_TRUE(backend.printed().empty());
    EXPECT_EQ(backend.discarded().size(), 1u);
    EXPECT_FALSE(p.documentOpen());

    backend.failNextOutput(482, QStringLiteral("Printer error"));
    p.print(QStringLiteral("again"));
    EXPECT_THROW(p.EndDoc(), PrinterError);
    EXPECT_FALSE(p.documentOpen());
    p.print(QStringLiteral("next"));
    p.EndDoc();
    ASSERT_EQ(backend.printed().size(), 1u);
    EXPECT_EQ(backend.printed()[0].pages[0].size(), 1u) << "the failed document's drawing is not carried over";
}

TEST_F(PrinterObject, TheDocumentKeepsTheSettingsItBeganWith)
{
    p.setOrientation(PrintOrientation::Landscape);
    p.setPrintQuality(-4);
    p.setDocumentName(QStringLiteral("Invoice 1001"));
    p.paintPicture(QImage(4, 2, QImage::Format_RGB32), Twips(2000), Twips(240), Twips(1440), Twips(1440));
    p.setOrientation(PrintOrientation::Portrait);
    p.EndDoc();
    const PrintDocument& d = backend.printed()[0];
    EXPECT_EQ(d.orientation, PrintOrientation::Landscape);
    EXPECT_EQ(d.quality, -4);
    EXPECT_EQ(d.name, QStringLiteral("Invoice 1001"));
    EXPECT_EQ(RecordingPrinterBackend::listing(d), QStringList{"1\tpicture\t2000\t240\t3440\t1680\t4x2"});
}

// The paper, its origin and the name belong to one document: they end with it, also when it drew
// nothing (a label layout that set its sheet and drew nothing hands neither to the invoice after it).
TEST_F(PrinterObject, TheDocumentsPaperOriginAndNameEndWithItBegunOrNot)
{
    backend.setDefaultPaper(kA4Paper);
    const PaperSize sheet{Twips(8640), Twips(5760)};
    for (const bool begun : {false, true}) {
        for (const bool killed : {false, true}) {
            SCOPED_TRACE(std::string(begun ? "begun, " : "nothing drawn, ") + (killed ? "killed" : "ended"));
            p.setDocumentName(QStringLiteral("Avery Labels"));
            p.setPaper(sheet, PrintOrigin::PaperEdge);
            if (begun)
                p.print(QStringLiteral("label"));
            if (killed)
                p.KillDoc();
            else
                p.EndDoc();
            EXPECT_EQ(p.paper(), kA4Paper);
            EXPECT_EQ(p.printableArea(), (PaperSize{kA4Paper.width - Twips(720), kA4Paper.height - Twips(720)}));
            p.print(QStringLiteral("invoice"));
            ASSERT_TRUE(p.EndDoc());
            const PrintDocument& next = backend.printed().back();
            EXPECT_EQ(next.paper, std::optional<PaperSize>(kA4Paper));
            EXPECT_EQ(next.origin, PrintOrigin::PrintableArea);
            EXPECT_EQ(next.name, QString());
        }
    }
}

TEST(QtPrinter, ADocumentGoesThroughThePreviewToTheFileThePrintDialogChose)
{
    resetPrinter();
    const QString pdf = test::dataHome() + QStringLiteral("/preview.pdf");
    test::ScriptedDialogHost host;
    host.expectDialog("printpreview", [&pdf](QDialog& d) {
        EXPECT_EQ(d.windowTitle(), QStringLiteral("Print Preview - Invoice 7"));
        auto& preview = dynamic_cast<QPrintPreviewDialog&>(d);
        // What the print dialog does when the seller picks "Print to File (PDF)".
        preview.printer()->setOutputFormat(QPrinter::PdfFormat);
        preview.printer()->setOutputFileName(pdf);
        auto* widget = d.findChild<QPrintPreviewWidget*>();
        if (!widget)
            return int(QDialog::Rejected);
        widget->print();
        return int(QDialog::Accepted);
    });
    printer().setDocumentName(QStringLiteral("Invoice 7"));
    printer().moveTo(Twips(1440), Twips(1440));
    printer().print(QStringLiteral("Paid & <shipped> #7"));
    EXPECT_TRUE(printer().EndDoc());
    QProcess tool;
    tool.start(QStringLiteral("pdftotext"), {pdf, QStringLiteral("-")});
    ASSERT_TRUE(tool.waitForFinished(30000));
    EXPECT_TRUE(QString::fromUtf8(tool.readAllStandardOutput()).contains(QStringLiteral("Paid & <shipped> #7")));
}

TEST(QtPrinter, ClosingThePreviewPrintsNothing)
{
    resetPrinter();
    test::ScriptedDialogHost host;
    host.expectDialog("printpreview", [](QDialog&) { return int(QDialog::Rejected); });
    printer().print(QStringLiteral("never"));
    bool sent = true;
    EXPECT_NO_THROW(sent = printer().EndDoc());
    EXPECT_FALSE(sent) << "nothing went out";
    EXPECT_FALSE(printer().documentOpen());
}

// The faces the layouts were made for print in families of the same metrics: a 10-point line of
// "Times New Roman" is 1.107 em (221 twips), where the face the desktop would otherwise give is about
// 17% taller and runs the fixed layouts over their boxes. Widths are the original's too.
TEST(PrintFaces, TheLayoutsFacesPrintWithTheirOwnMetrics)
{
    if (!QFontDatabase::families().contains(QStringLiteral("Liberation Serif")))
        GTEST_SKIP() << "fonts-liberation2 is not installed (scripts/setup installs it)";
    const struct {
        const char* face;
        const char* family;
        // From the original faces' own tables (units of 2048 to the em): a 10-point line is ascent
        // plus descent, "Invoice # : " the sum of its twelve advance widths.
        int height;
        int width;
    } cases[] = {{"Times New Roman", "Liberation Serif", 221, 905}, // (1825 + 443), 9270 units
                 {"Arial", "Liberation Sans", 223, 967},            // (1854 + 434), 9904 units
                 {"Courier New", "Liberation Mono", 227, 1440}};    // (1705 + 615), 12 x 1229 units
    for (const auto& c : cases) {
        SCOPED_TRACE(c.face);
        EXPECT_EQ(printingFamily(QString::fromUtf8(c.face)), QString::fromUtf8(c.family));
        PrintFont font;
        font.name = QString::fromUtf8(c.face);
        const TextExtent extent = qtTextExtent(font, QStringLiteral("Invoice # : "));
        EXPECT_NEAR(extent.height.count(), c.height, 1);
        EXPECT_NEAR(extent.width.count(), c.width, 1);
    }
    EXPECT_EQ(printingFamily(QStringLiteral("Comic Sans MS")), QStringLiteral("Comic Sans MS")) << "others stay";
}

} // namespace
} // namespace bm::printer_test
