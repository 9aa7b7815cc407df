/*
 * Turns a PrintDocument, whose positions are in twips, into painting on a QPrinter. The back end's
 * output() sets up a printer with configure(), shows a preview dialog that asks for the pages
 * through paintDocument(), and answers whether that dialog was accepted; writeDocumentPdf() paints
 * the same pages straight into a file. Paper, origin, margins and orientation have to be set
 * before painting starts, because paintDocument() opens the first page at once and scales every
 * position by the resolution it then reads.
 */
#include "platform/qtprinting.h"

#include "platform/dialogs.h"

#include <QApplication>
#include <QDir>
#include <QFontDatabase>
#include <QFontMetricsF>
#include <QLocale>
#include <QPageSize>
#include <QPainter>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QPrinterInfo>
#include <QScreen>

#include <algorithm>
#include <cmath>

namespace bm {

namespace qtprinting_detail {

// A quality other than -2 and -4 falls to 600 dpi, the default -3 among them, so an unlisted
// number still prints.
int qualityDpi(int quality)
{
    switch (quality) {
    case -2:
        return 300;
    case -4:
        return 1200;
    default:
        return 600;
    }
}

// A document's own paper and origin, before anything is painted: with the paper's edge as origin
// Qt takes the printer's margins into account itself.
void applyPaper(QPrinter& qprinter, const PrintDocument& document)
{
    if (document.paper) {
        // An inch has 1440 twips, so letter paper of 12240 by 15840 becomes 8.5 by 11 inches. The
        // turn to landscape is left to the page orientation, which both callers set beforehand.
        const QSizeF inches(document.paper->width.count() / 1440.0, document.paper->height.count() / 1440.0);
        qprinter.setPageSize(QPageSize(inches, QPageSize::Inch));
    }
    // In full-page mode the painter's (0, 0) is the corner of the paper; otherwise it is the
    // corner of the area inside the margins, and the same twips land further in.
    qprinter.setFullPage(document.origin == PrintOrigin::PaperEdge);
    if (document.origin == PrintOrigin::PrintableArea) {
        // 360 / 1440 is a quarter of an inch.
        const double inch = kPrintableMargin.count() / 1440.0;
        qprinter.setPageMargins(QMarginsF(inch, inch, inch, inch), QPageLayout::Inch);
    }
}

// The printer a document goes to: its device when that printer is installed, else a PDF file named
// after the document in the seller's home folder (the print dialog offers the file and the printers).
void configure(QPrinter& qprinter, const PrintDocument& document)
{
    if (!document.deviceName.isEmpty() && QPrinterInfo::availablePrinterNames().contains(document.deviceName))
        qprinter.setPrinterName(document.deviceName);
    // Asked only after the printer name is set: naming an installed printer switches the QPrinter
    // to native output, and giving it a .pdf file name afterwards would turn it back to a file.
    if (qprinter.outputFormat() == QPrinter::PdfFormat) {
        QString file = document.name.isEmpty() ? QStringLiteral("Brindlemark") : document.name;
        // Signs that a path could trip over become underscores: "Invoice 12/3" is saved as
        // Invoice_12_3.pdf. Letters of other scripts stay, but a character beyond 16 bits is two
        // QChars and becomes two underscores.
        for (QChar& c : file) {
            if (!c.isLetterOrNumber() && c != QLatin1Char('-') && c != QLatin1Char('_'))
                c = QLatin1Char('_');
        }
        qprinter.setOutputFileName(QDir::home().filePath(file + QStringLiteral(".pdf")));
    }
    qprinter.setDocName(document.name);
    qprinter.setPageOrientation(document.orientation == PrintOrientation::Landscape ? QPageLayout::Landscape
                                                                                    : QPageLayout::Portrait);
    qprinter.setResolution(qualityDpi(document.quality));
    applyPaper(qprinter, document);
}

// Holds no state between calls: each output() builds its own QPrinter and dialog, so nothing set
// for one document is left over for the next.
class QtPrinterBackend final : public PrinterBackend
{
public:
    QStringList printerNames() override { return QPrinterInfo::availablePrinterNames(); }
    QString defaultPrinterName() override { return QPrinterInfo::defaultPrinterName(); }
    QStringList fontNames() override { return QFontDatabase::families(); }

    TextExtent measure(const PrintFont& font, const QString& text) override { return qtTextExtent(font, text); }

    // The printer's own paper; with no printer (a PDF file) letter where the seller measures in
    // inches, A4 elsewhere.
    PaperSize defaultPaper(const QString& deviceName) override
    {
        // A name that is not installed gives a null QPrinterInfo and so an invalid page size,
        // which takes the same fallback as an empty name. Both of Qt's imperial systems, US and
        // UK, get letter.
        QPageSize size = QPrinterInfo::printerInfo(deviceName).defaultPageSize();
        if (deviceName.isEmpty() || !size.isValid())
            size = QPageSize(QLocale::system().measurementSystem() == QLocale::MetricSystem ? QPageSize::A4
                                                                                             : QPageSize::Letter);
        const QSizeF inches = size.size(QPageSize::Inch);
        // Rounded to the nearest twip rather than cut: 8.5 inches give 12240, the width in
        // kLetterPaper.
        return {Twips(static_cast<int>(std::lround(inches.width() * 1440))),
                Twips(static_cast<int>(std::lround(inches.height() * 1440)))};
    }

    // The seller sees the document first: Qt's preview, whose Print button opens the print dialog
    // (a printer, or a PDF file).
    bool output(const PrintDocument& document) override
    {
        QPrinter qprinter(QPrinter::HighResolution);
        configure(qprinter, document);
        // The dialog works on this same qprinter, which therefore has to outlive it. A printer or
        // file the seller picks there shows in qprinter afterwards, and the error text below reads
        // it.
        QPrintPreviewDialog preview(&qprinter, QApplication::activeWindow());
        preview.setObjectName(QStringLiteral("printpreview"));
        // A page to read at once: most of the screen's height, a page wide and its toolbar.
        if (const QScreen* screen = QGuiApplication::primaryScreen()) {
            // On a screen with 1920 by 1040 free, the dialog opens at 900 by 936.
            const QRect room = screen->availableGeometry();
            preview.resize(std::min(room.width(), 900), room.height() * 9 / 10);
        }
        preview.setWindowTitle(QStringLiteral("Print Preview") +
                               (document.name.isEmpty() ? QString() : QStringLiteral(" - ") + document.name));
        bool failed = false;
        // Qt asks for the pages once to show them and again to print them, so the handler draws on
        // the target it is handed. An exception must not travel through Qt's signal delivery: the
        // failure is kept in a flag and thrown after the dialog has closed.
        QObject::connect(&preview, &QPrintPreviewDialog::paintRequested, &preview, [&](QPrinter* target) {
            try {
                paintDocument(document, *target);
            } catch (const PrinterError&) {
                failed = true;
            }
        });
        // The preview accepts only once its print dialog was accepted and the pages painted.
        const bool printed = dialogs().exec(preview) == QDialog::Accepted;
        // Looked at before the answer is returned, so that a printer that could not be opened
        // reaches the caller as an error and not as the seller's choice not to print.
        if (failed)
            throw PrinterError(482, QStringLiteral("Printer error: %1 could not be opened")
                                        .arg(qprinter.outputFormat() == QPrinter::PdfFormat
                                                 ? qprinter.outputFileName()
                                                 : qprinter.printerName()));
        return printed;
    }
};

} // namespace qtprinting_detail

void useQtPrinting()
{
    setDefaultPrinterBackend(&qtPrinterBackend());
}

// The static is built at the first call and lives until the program ends, so the pointer given to
// setDefaultPrinterBackend() stays valid.
PrinterBackend& qtPrinterBackend()
{
    static qtprinting_detail::QtPrinterBackend qt;
    return qt;
}

void paintDocument(const PrintDocument& document, QPrinter& target)
{
    QPainter painter;
    // Fails when the device or the output file cannot be opened; nothing has been drawn by then.
    if (!painter.begin(&target))
        throw PrinterError(482, QStringLiteral("Printer error"));
    const double dpiX = target.logicalDpiX();
    const double dpiY = target.logicalDpiY();
    // At 600 dpi a position of 1440 twips becomes 600 and one of 10 becomes 4.17. The fraction is
    // kept, and each axis uses its own resolution.
    const auto px = [dpiX](Twips t) { return t.count() * dpiX / 1440.0; };
    const auto py = [dpiY](Twips t) { return t.count() * dpiY / 1440.0; };
    bool first = true;
    for (const std::vector<PrintOp>& page : document.pages) {
        // begin() has already opened the first page, so a new one is asked for only between pages;
        // a call before the first would put a blank sheet in front.
        if (!first)
            target.newPage();
        first = false;
        for (const PrintOp& op : page) {
            switch (op.kind) {
            case PrintOp::Kind::Text: {
                const QFont font = printingFont(op.font);
                painter.setFont(font);
                painter.setPen(QColor(op.color));
                // An op's y is the top of the text while drawText() wants the baseline, so the
                // ascent is added. The metrics are taken for the target, which gives the ascent in
                // the same units as py().
                const QFontMetricsF metrics(font, &target);
                painter.drawText(QPointF(px(op.x), py(op.y) + metrics.ascent()), op.text);
                break;
            }
            case PrintOp::Kind::Line:
                painter.setPen(QColor(op.color));
                painter.drawLine(QPointF(px(op.x), py(op.y)), QPointF(px(op.x2), py(op.y2)));
                break;
            case PrintOp::Kind::Box: {
                const QRectF rect(QPointF(px(op.x), py(op.y)), QPointF(px(op.x2), py(op.y2)));
                painter.setPen(QColor(op.color));
                // A filled box is painted without the pen. An unfilled one is only an outline,
                // since no brush is ever set, and what lies under it stays visible.
                if (op.filled)
                    painter.fillRect(rect, QColor(op.color));
                else
                    painter.drawRect(rect);
                break;
            }
            case PrintOp::Kind::Picture:
                painter.drawImage(QRectF(QPointF(px(op.x), py(op.y)), QPointF(px(op.x2), py(op.y2))), op.picture);
                break;
            }
        }
    }
    painter.end();
}

// Only the document's settings are read, so its pages may be empty.
void configurePrinter(QPrinter& qprinter, const PrintDocument& document)
{
    qtprinting_detail::configure(qprinter, document);
}

// Goes around configure(): the document's device and quality are ignored and the path is used as
// given. Paper, origin and margins still come from applyPaper(), and a path that cannot be opened
// ends in the PrinterError of paintDocument().
void writeDocumentPdf(const PrintDocument& document, const QString& path)
{
    QPrinter target(QPrinter::HighResolution);
    target.setOutputFormat(QPrinter::PdfFormat);
    target.setOutputFileName(path);
    target.setDocName(document.name);
    target.setPageOrientation(document.orientation == PrintOrientation::Landscape ? QPageLayout::Landscape
                                                                                  : QPageLayout::Portrait);
    qtprinting_detail::applyPaper(target, document);
    paintDocument(document, target);
}

} // namespace bm
