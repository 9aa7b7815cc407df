#include "printkit.h"

#include "print/averylabels.h"
#include "print/labelsheets.h"

#include <gtest/gtest.h>

namespace bm::labelpdf_test {
namespace {

// A sheet of each type printed to PDF and read back: the paper is the sheet's (letter), and every
// text stands where its twips say, counted from the paper's corner, inside the label it was printed
// for. The first and the last label of each sheet, with the return address on, so each layout
// (centred, "Ship to: " with the seller's block, parcel) is read. Tolerances as for the invoice:
// half a point across, two points down.
using LabelPdf = printkit::PdfTest;

TEST_F(LabelPdf, EverySheetTypeReadsBackFromItsPdfWithEachTextOnItsLabel)
{
    settings().labelreturnaddress = 1;
    for (const LabelSheet& sheet : labelsheets()) {
        SCOPED_TRACE(sheet.code.toStdString());
        const int positions[] = {1, sheet.count()};
        for (int position : positions) {
            settings().labelposition = static_cast<std::int16_t>(position);
            ASSERT_TRUE(printkit::averyLabelShown(printer(), sheet.type,
                                        QStringLiteral("Buyer%1\r\nStreet%1\r\nTown%1").arg(position)));
        }
        printer().EndDoc();
        const PrintDocument& document = backend.printed().back();
        ASSERT_EQ(document.pages.size(), 1u);
        const QString pdf = g().apppath + QStringLiteral("/labels%1.pdf").arg(sheet.code);
        writeDocumentPdf(document, pdf);
        const printkit::PdfPage page = printkit::pdfPage(pdf);
        EXPECT_NEAR(page.size.width(), sheet.page.width.count() / 20.0, 0.5);
        EXPECT_NEAR(page.size.height(), sheet.page.height.count() / 20.0, 0.5);
        int checked = 0;
        for (const PrintOp& op : document.pages[0]) {
            if (op.kind != PrintOp::Kind::Text || op.text.trimmed().isEmpty())
                continue;
            SCOPED_TRACE(op.text.toStdString());
            const QString first = op.text.section(QLatin1Char(' '), 0, 0);
            const double x = op.x.count() / 20.0;
            const double y = op.y.count() / 20.0;
            const printkit::PdfWord* nearest = printkit::nearestWord(page.words, first, x, y);
            ASSERT_NE(nearest, nullptr);
            EXPECT_NEAR(nearest->x, x, 0.5);
            EXPECT_NEAR(nearest->y, y, 2.0);
            // Inside one of the two labels printed.
            bool inside = false;
            for (int position : positions) {
                const TwipsPoint corner = labelorigin(sheet, position);
                inside = inside || (nearest->x * 20 >= corner.x.count() && nearest->x * 20 < (corner.x + sheet.label.width).count() &&
                                    nearest->y * 20 >= corner.y.count() && nearest->y * 20 < (corner.y + sheet.label.height).count());
            }
            EXPECT_TRUE(inside) << nearest->x << ", " << nearest->y;
            ++checked;
        }
        EXPECT_GE(checked, 6);
    }
}

} // namespace
} // namespace bm::labelpdf_test
