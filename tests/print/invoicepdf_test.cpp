#include "printkit.h"

#include "print/invoiceblocks.h"

#include <QPageLayout>
#include <QPrinter>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>

#include <gtest/gtest.h>

namespace bm::invoicepdf_test {
namespace {

struct PdfWord {
    QString text;
    double x;
    double y;
};

// The words of a PDF's first page with the top-left corner of each, in points, as poppler reads them.
std::vector<PdfWord> pdfWords(const QString& pdf)
{
    QProcess tool;
    tool.start(QStringLiteral("pdftotext"), {QStringLiteral("-bbox"), QStringLiteral("-f"), QStringLiteral("1"),
                                             QStringLiteral("-l"), QStringLiteral("1"), pdf, QStringLiteral("-")});
    if (!tool.waitForFinished(30000) || tool.exitCode() != 0)
        return {};
    const QString html = QString::fromUtf8(tool.readAllStandardOutput());
    static const QRegularExpression word(
        QStringLiteral("<word xMin=\"([0-9.]+)\" yMin=\"([0-9.]+)\" xMax=\"[0-9.]+\" yMax=\"[0-9.]+\">([^<]*)</word>"));
    std::vector<PdfWord> words;
    for (auto it = word.globalMatch(html); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        words.push_back({m.captured(3), m.captured(1).toDouble(), m.captured(2).toDouble()});
    }
    return words;
}

// A printed invoice read back from its PDF: every text stands where the layout put it. The layout is
// measured in the fonts it prints in, so centred and right-aligned texts land too. Tolerance: half a
// point across (where a word starts is exact but for the glyph's side bearing), two points down
// (the PDF reader's top of a word is the font's ascent, ours the line's).
TEST(InvoicePdf, EveryTextOfAPrintedInvoiceStandsWhereItsTwipsSay)
{
    if (QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty())
        GTEST_SKIP() << "pdftotext (poppler-utils) is not installed";
    invoicekit::freshApplicationFolder();
    RecordingPrinterBackend backend(qtTextExtent);
    resetPrinter();
    g().selleraddress = QStringLiteral("Jo Seller\r\n1 Main St\r\nAnytown, CA 90210");
    settings().printvoffset = Twips(144);
    printfullinvoice(printer(), printkit::demoInvoice());
    printer().EndDoc();
    ASSERT_EQ(backend.printed().size(), 1u);
    const PrintDocument& document = backend.printed()[0];
    const QString pdf = g().apppath + QStringLiteral("/invoice.pdf");
    writeDocumentPdf(document, pdf);

    QPrinter probe(QPrinter::HighResolution);
    probe.setOutputFormat(QPrinter::PdfFormat);
    const QPointF origin = probe.pageLayout().paintRectPoints().topLeft();
    const std::vector<PdfWord> words = pdfWords(pdf);
    ASSERT_FALSE(words.empty());

    int checked = 0;
    for (const PrintOp& op : document.pages[0]) {
        if (op.kind != PrintOp::Kind::Text || op.text.trimmed().isEmpty() || op.text.startsWith(QLatin1Char('_')))
            continue;
        const QString first = op.text.trimmed().section(QLatin1Char(' '), 0, 0);
        const double x = origin.x() + op.x.count() / 20.0;
        const double y = origin.y() + op.y.count() / 20.0;
        const PdfWord* nearest = nullptr;
        for (const PdfWord& w : words) {
            if (w.text == first && (!nearest || std::abs(w.y - y) + std::abs(w.x - x) < std::abs(nearest->y - y) + std::abs(nearest->x - x)))
                nearest = &w;
        }
        ASSERT_NE(nearest, nullptr) << op.text.toStdString();
        // A text that starts with blanks starts its first word further right.
        if (op.text.startsWith(QLatin1Char(' ')))
            continue;
        EXPECT_NEAR(nearest->x, x, 0.5) << op.text.toStdString();
        EXPECT_NEAR(nearest->y, y, 2.0) << op.text.toStdString();
        ++checked;
    }
    EXPECT_GT(checked, 30);
}

} // namespace
} // namespace bm::invoicepdf_test
