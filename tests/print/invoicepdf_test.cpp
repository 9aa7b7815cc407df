#include "printkit.h"

#include "print/invoiceblocks.h"

#include <QPageLayout>
#include <QPrinter>
#include <QStandardPaths>

#include <gtest/gtest.h>

namespace bm::invoicepdf_test {
namespace {

using printkit::PdfWord;
using printkit::pdfWords;
using InvoicePdf = printkit::PdfTest;

// A printed invoice read back from its PDF: every text stands where the layout put it. The layout is
// measured in the fonts it prints in, so centred and right-aligned texts land too. Tolerance: half a
// point across (where a word starts is exact but for the glyph's side bearing), two points down
// (the PDF reader's top of a word is the font's ascent, ours the line's).
TEST_F(InvoicePdf, EveryTextOfAPrintedInvoiceStandsWhereItsTwipsSay)
{
    settings().printvoffset = Twips(144);
    EXPECT_TRUE(printfullinvoice(printer(), printkit::demoInvoice()).empty());
    printer().EndDoc();
    ASSERT_EQ(backend.printed().size(), 1u);
    const PrintDocument& document = backend.printed()[0];
    const QString pdf = g().apppath + QStringLiteral("/invoice.pdf");
    writeDocumentPdf(document, pdf);

    // The printable area starts the margin every printer is asked for from the paper's corner.
    const QPointF origin(kPrintableMargin.count() / 20.0, kPrintableMargin.count() / 20.0);
    const std::vector<PdfWord> words = pdfWords(pdf);
    ASSERT_FALSE(words.empty());

    int checked = 0;
    for (const PrintOp& op : document.pages[0]) {
        if (op.kind != PrintOp::Kind::Text || op.text.trimmed().isEmpty() || op.text.startsWith(QLatin1Char('_')))
            continue;
        const QString first = op.text.trimmed().section(QLatin1Char(' '), 0, 0);
        const double x = origin.x() + op.x.count() / 20.0;
        const double y = origin.y() + op.y.count() / 20.0;
        const PdfWord* nearest = printkit::nearestWord(words, first, x, y);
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
