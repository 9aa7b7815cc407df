#pragma once

#include "../invoice/invoicekit.h"

#include "core/globals.h"
#include "core/settings.h"
#include "dialogs/failurebox.h"
#include "platform/printer.h"
#include "platform/qtprinting.h"
#include "print/averylabels.h"
#include "print/customlabel.h"
#include "print/invoiceblocks.h"
#include "support/testenv.h"

#include <QFile>
#include <QImage>
#include <QProcess>
#include <QRegularExpression>
#include <QSizeF>
#include <QStandardPaths>

#include <cmath>
#include <stdexcept>

#include <gtest/gtest.h>

namespace bm::printkit {

// Metrics a reader can follow by hand: a character is half the font's em wide, and a text is one em
// high (a 10-point text of 12 characters is 1200 twips wide and 200 high). The layouts are measured
// in fonts this machine may not have; these make every golden position a sum one can check.
inline TextExtent emMetrics(const PrintFont& font, const QString& text)
{
    return {Twips(static_cast<int>(text.size()) * font.size.count() / 2), font.size};
}

// A printing test: the recording printer (two printers, the first the system's default), a fresh
// application folder and the demo seller's address.
class PrintTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        invoicekit::freshApplicationFolder();
        resetPrinter();
        g().selleraddress = QStringLiteral("Jo Seller\r\n1 Main St\r\nAnytown, CA 90210");
    }

    // The one document printed so far.
    const PrintDocument& printed() const
    {
        if (backend.printed().size() != 1)
            throw std::runtime_error("not one document printed but " + std::to_string(backend.printed().size()));
        return backend.printed().front();
    }

    RecordingPrinterBackend backend{emMetrics, {QStringLiteral("Office Laser"), QStringLiteral("Label Writer")},
                                    QStringLiteral("Office Laser")};
};

// A printer list the system cannot give (a spooler that does not answer): every other call goes to
// the test's recording printer.
class PrinterListFails final : public PrinterBackend
{
public:
    explicit PrinterListFails(PrinterBackend& inner)
        : m_inner(inner)
        , m_before(installPrinterBackend(this))
    {
    }
    ~PrinterListFails() override { installPrinterBackend(m_before); }
    PrinterListFails(const PrinterListFails&) = delete;
    PrinterListFails& operator=(const PrinterListFails&) = delete;

    QStringList printerNames() override { throw std::runtime_error("The print spooler does not answer"); }
    QString defaultPrinterName() override { return m_inner.defaultPrinterName(); }
    QStringList fontNames() override { return m_inner.fontNames(); }
    TextExtent measure(const PrintFont& font, const QString& text) override { return m_inner.measure(font, text); }
    bool output(const PrintDocument& document) override { return m_inner.output(document); }
    void discard(const PrintDocument& document) override { m_inner.discard(document); }
    PaperSize defaultPaper(const QString& deviceName) override { return m_inner.defaultPaper(deviceName); }

private:
    PrinterBackend& m_inner;
    PrinterBackend* m_before;
};

// A buyer's invoice of three items as the invoice window holds it.
inline PrintedInvoice demoInvoice()
{
    PrintedInvoice invoice;
    invoice.caption = QStringLiteral("Invoice # 1001");
    invoice.statusdate = QStringLiteral("Mar-02-2024");
    invoice.paidvia = QStringLiteral("PayPal");
    invoice.shipvia = QStringLiteral("Priority Mail");
    invoice.tracking = QStringLiteral("9405 5036");
    invoice.cardnumber = QStringLiteral("************1234");
    invoice.address = QStringLiteral("Tinker Bell\r\n12 Elm St\r\nSpringfield, IL 62701");
    invoice.email = QStringLiteral("tink@example.net");
    invoice.userid = QStringLiteral("tinkerbell_42");
    invoice.items = {{"1", "4500123401", "Brass ship's clock", "24.50", "", ""},
                     {"1", "4500123402", "Pair of pewter candlesticks", "18.00", "", ""},
                     {"2", "4500123403", "Set of four linen napkins", "12.50", "", ""}};
    invoice.totals = {{{"Sub Total", "55.00"},
                       {"Sales Tax", ".00"},
                       {"Shipping Charge", "8.50"},
                       {"Packing Charge", ".00"},
                       {"Insurance Charge", "1.30"},
                       {"Other Charge/Tax", ".00"},
                       {"Total Charges", "64.80"},
                       {"Amount Paid", ".00"},
                       {"Amount Due", "64.80"}}};
    return invoice;
}

// A picture file for the logo, 40 by 20 pixels.
inline QString writeLogo()
{
    const QString path = g().apppath + QStringLiteral("/logo.png");
    QImage logo(40, 20, QImage::Format_RGB32);
    logo.fill(Qt::darkBlue);
    logo.save(path);
    return path;
}

// Compares a document's drawing calls with the golden table tests/print/data/<name>.tsv, one call a
// line (RecordingPrinterBackend::listing). BM_UPDATE_GOLDEN=1 writes the table instead, for a change
// of layout that a reviewer then reads in the diff.
inline void expectGolden(const char* name, const PrintDocument& document)
{
    const QString path = QStringLiteral(BM_TEST_DATA "/") + QString::fromUtf8(name) + QStringLiteral(".tsv");
    const QStringList actual = RecordingPrinterBackend::listing(document);
    if (qEnvironmentVariableIsSet("BM_UPDATE_GOLDEN")) {
        QFile out(path);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
        out.write((actual.join(QLatin1Char('\n')) + QLatin1Char('\n')).toUtf8());
        return;
    }
    QFile in(path);
    ASSERT_TRUE(in.open(QIODevice::ReadOnly)) << "no golden table " << path.toStdString();
    const QStringList expected = QString::fromUtf8(in.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    for (qsizetype i = 0; i < std::max(actual.size(), expected.size()); ++i) {
        EXPECT_EQ(i < actual.size() ? actual[i] : QStringLiteral("<none>"),
                  i < expected.size() ? expected[i] : QStringLiteral("<none>"))
            << name << " line " << i + 1;
    }
}

// The drawn texts of a document, in order.
inline QStringList texts(const PrintDocument& document)
{
    QStringList out;
    for (const auto& page : document.pages) {
        for (const PrintOp& op : page) {
            if (op.kind == PrintOp::Kind::Text)
                out << op.text;
        }
    }
    return out;
}

// The first text op of a page whose text is `text`; a failed expectation when there is none.
inline const PrintOp* findText(const PrintDocument& document, const QString& text, size_t page = 0)
{
    if (page >= document.pages.size())
        return nullptr;
    for (const PrintOp& op : document.pages[page]) {
        if (op.kind == PrintOp::Kind::Text && op.text == text)
            return &op;
    }
    return nullptr;
}

struct PdfWord {
    QString text;
    double x;
    double y;
};

// One page of a PDF as poppler reads it: its size and its words with the top-left corner of each, in
// points.
struct PdfPage {
    QSizeF size;
    std::vector<PdfWord> words;
};

inline PdfPage pdfPage(const QString& pdf, int page = 1)
{
    QProcess tool;
    const QString number = QString::number(page);
    tool.start(QStringLiteral("pdftotext"),
               {QStringLiteral("-bbox"), QStringLiteral("-f"), number, QStringLiteral("-l"), number, pdf, QStringLiteral("-")});
    if (!tool.waitForFinished(30000) || tool.exitCode() != 0)
        return {};
    const QString html = QString::fromUtf8(tool.readAllStandardOutput());
    static const QRegularExpression pagesize(QStringLiteral("<page width=\"([0-9.]+)\" height=\"([0-9.]+)\">"));
    static const QRegularExpression word(
        QStringLiteral("<word xMin=\"([0-9.]+)\" yMin=\"([0-9.]+)\" xMax=\"[0-9.]+\" yMax=\"[0-9.]+\">([^<]*)</word>"));
    PdfPage out;
    const QRegularExpressionMatch size = pagesize.match(html);
    if (size.hasMatch())
        out.size = QSizeF(size.captured(1).toDouble(), size.captured(2).toDouble());
    for (auto it = word.globalMatch(html); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        out.words.push_back({m.captured(3), m.captured(1).toDouble(), m.captured(2).toDouble()});
    }
    return out;
}

// The words of a PDF's first page.
inline std::vector<PdfWord> pdfWords(const QString& pdf)
{
    return pdfPage(pdf).words;
}

// The word `text` nearest to (x, y), points; none when no word is that text.
inline const PdfWord* nearestWord(const std::vector<PdfWord>& words, const QString& text, double x, double y)
{
    const PdfWord* nearest = nullptr;
    const auto distance = [x, y](const PdfWord& w) { return std::abs(w.y - y) + std::abs(w.x - x); };
    for (const PdfWord& w : words) {
        if (w.text == text && (!nearest || distance(w) < distance(*nearest)))
            nearest = &w;
    }
    return nearest;
}

// A layout written as PDF and read back: Qt's own metrics, so what is measured is what is drawn, a
// fresh application folder and the demo seller's address. Skipped where poppler's tools are missing.
class PdfTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty())
            GTEST_SKIP() << "pdftotext (poppler-utils) is not installed";
        invoicekit::freshApplicationFolder();
        resetPrinter();
        g().selleraddress = QStringLiteral("Jo Seller\r\n1 Main St\r\nAnytown, CA 90210");
    }
    RecordingPrinterBackend backend{qtTextExtent};
};

// A label printed as the windows' commands print one: what it met is told at once, the one box.
inline bool averyLabelShown(Printer& printer, const QString& type, const QString& address)
{
    std::optional<Failure> told;
    const bool printed = printaverylabel(printer, type, address, told);
    if (told)
        showFailure(*told);
    return printed;
}
inline bool customLabelShown(Printer& printer, const QString& address)
{
    std::optional<Failure> told;
    const bool printed = printcustomlabel(printer, address, told);
    if (told)
        showFailure(*told);
    return printed;
}

} // namespace bm::printkit
