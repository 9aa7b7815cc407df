/*
 * Collects drawing into a document of pages and hands it to a printer backend, which also measures
 * the text. Drawing methods record their operations through page(), which opens the document or a
 * new page when one is due; EndDoc() sends the document out and KillDoc() discards it. Both close
 * the document first, so the printer is ready for the next one whatever the backend does. The
 * backend pointers, the seller's paper and the current printer are shared by the whole program. A
 * recording backend keeps documents and lists them as text.
 */
#include "platform/printer.h"

#include <QFontDatabase>
#include <QFontMetricsF>

#include <algorithm>
#include <cmath>

namespace bm {

namespace printer_detail {

// A paint device of 1440 dots to the inch: its font metrics are twips.
const QImage& twipsDevice()
{
    static const QImage device = [] {
        QImage image(1, 1, QImage::Format_RGB32);
        // QImage takes dots to the metre: 1440 / 0.0254 is 56692.9, rounded to 56693.
        const int dotsPerMeter = static_cast<int>(std::lround(1440 / 0.0254));
        image.setDotsPerMeterX(dotsPerMeter);
        image.setDotsPerMeterY(dotsPerMeter);
        return image;
    }();
    return device;
}

// Answers a reference to the pointer itself, so that installPrinterBackend() can read the old
// value and write the new one through it.
PrinterBackend*& installedBackend()
{
    static PrinterBackend* backend = nullptr;
    return backend;
}

PrinterBackend*& defaultBackend()
{
    static PrinterBackend* backend = nullptr;
    return backend;
}

// Where no printing of the windows was put in place (a program without windows): no printer, the
// screen's fonts, and a document that cannot go out.
class NoPrinterBackend final : public PrinterBackend
{
public:
    QStringList printerNames() override { return {}; }
    QString defaultPrinterName() override { return {}; }
    QStringList fontNames() override { return QFontDatabase::families(); }
    TextExtent measure(const PrintFont& font, const QString& text) override { return qtTextExtent(font, text); }
    bool output(const PrintDocument&) override
    {
        throw PrinterError(482, QStringLiteral("Printer error: no printer is set up"));
    }
    PaperSize defaultPaper(const QString&) override { return kLetterPaper; }
};

// The mask drops the alpha byte, and the zero fill keeps six digits: 0xFF0000FF becomes "#0000ff".
QString colorText(QRgb color)
{
    return QStringLiteral("#%1").arg(color & 0xFFFFFF, 6, 16, QLatin1Char('0'));
}

QString fontText(const PrintFont& font)
{
    // Twenty twips make a point. A size of 240 is written "12pt"; 190 leaves a remainder of 10 and
    // is written "9.50pt" instead of being cut to 9.
    QString points = QString::number(font.size.count() / 20);
    if (font.size.count() % 20 != 0)
        points = QString::number(font.size.count() / 20.0, 'f', 2);
    QString text = font.name + QLatin1Char(' ') + points + QStringLiteral("pt");
    if (font.bold)
        text += QStringLiteral(" bold");
    if (font.italic)
        text += QStringLiteral(" italic");
    return text;
}

} // namespace printer_detail

namespace prd = printer_detail;

QString printingFamily(const QString& name)
{
    // Each substitute has its original's widths and line height; "Small Fonts" has none, and the
    // narrow sans comes closest to its width.
    static const std::pair<QLatin1String, QLatin1String> kSubstitutes[] = {
        {QLatin1String("Times New Roman"), QLatin1String("Liberation Serif")},
        {QLatin1String("Arial"), QLatin1String("Liberation Sans")},
        {QLatin1String("Courier New"), QLatin1String("Liberation Mono")},
        {QLatin1String("Small Fonts"), QLatin1String("Liberation Sans Narrow")},
    };
    for (const auto& [original, substitute] : kSubstitutes) {
        if (name.compare(original, Qt::CaseInsensitive) == 0) {
            // Read once, at the first name that has a substitute, and kept: a font installed later
            // is not noticed. Without the substitute the name goes back unchanged, and the choice
            // of a font is left to Qt.
            static const QStringList installed = QFontDatabase::families();
            return installed.contains(substitute) ? QString(substitute) : name;
        }
    }
    return name;
}

PrinterError::PrinterError(int number, const QString& description)
    : std::runtime_error(description.toStdString())
    , m_number(number)
    , m_description(description)
{
}

// ---- the printer object ------------------------------------------------------------------------------

QStringList Printer::printerNames() const
{
    return printerBackend().printerNames();
}

QStringList Printer::fontNames() const
{
    return printerBackend().fontNames();
}

Twips Printer::TextWidth(const QString& text) const
{
    return printerBackend().measure(m_font, text).width;
}

Twips Printer::TextHeight(const QString& text) const
{
    return printerBackend().measure(m_font, text).height;
}

namespace {
std::optional<PaperSize>& sellerPaper()
{
    static std::optional<PaperSize> paper;
    return paper;
}
} // namespace

void setSellerPaper(std::optional<PaperSize> paper)
{
    sellerPaper() = paper;
}

std::optional<PaperSize> paperNamed(const QString& name)
{
    if (name.compare(QLatin1String("Letter"), Qt::CaseInsensitive) == 0)
        return kLetterPaper;
    if (name.compare(QLatin1String("A4"), Qt::CaseInsensitive) == 0)
        return kA4Paper;
    return std::nullopt;
}

// The paper before any turning, from the first source that has one: the paper set on this printer,
// the seller's, then the backend's default for the device. It is looked up anew at each call, so a
// changed device or seller's paper shows at once as long as no paper was set here.
PaperSize Printer::uprightPaper() const
{
    if (m_paper)
        return *m_paper;
    return sellerPaper() ? *sellerPaper() : printerBackend().defaultPaper(m_device);
}

PaperSize Printer::paper() const
{
    const PaperSize upright = uprightPaper();
    // Only the answer is turned. The document is given the upright paper and its orientation
    // separately, so turning the paper there as well would count the orientation twice.
    if (m_orientation == PrintOrientation::Landscape)
        return {upright.height, upright.width};
    return upright;
}

PaperSize Printer::printableArea() const
{
    const PaperSize whole = paper();
    if (m_origin == PrintOrigin::PaperEdge)
        return whole;
    // One margin at either side, taken off the width and the height alike.
    const Twips margins = kPrintableMargin + kPrintableMargin;
    return {whole.width - margins, whole.height - margins};
}

// Copies the printer's settings into the document at its first drawing. A later change to them
// does not reach the open document from here; setPaper() therefore writes to both.
void Printer::beginIfNeeded()
{
    if (!m_open) {
        m_document = PrintDocument();
        m_document.name = m_documentName;
        m_document.deviceName = m_device;
        m_document.orientation = m_orientation;
        m_document.quality = m_quality;
        // The paper the layout measured is the paper it goes out on, not the one a PDF file or
        // another printer would default to.
        m_document.paper = uprightPaper();
        m_document.origin = m_origin;
        m_document.pages.emplace_back();
        m_open = true;
        m_breakPending = false;
    } else if (m_breakPending) {
        // A break noted by NewPage() becomes a page only when something is drawn after it, so a
        // document that ends with NewPage() has no blank last page.
        m_document.pages.emplace_back();
        m_breakPending = false;
    }
}

std::vector<PrintOp>& Printer::page()
{
    beginIfNeeded();
    return m_document.pages.back();
}

// Draws at the current position and then moves it, by the text's width when the line goes on,
// otherwise to the left edge and one text height down. After a text 700 twips wide at x 0, the
// next one on the same line starts at 700.
void Printer::print(const QString& text, LineEnd end)
{
    PrintOp op;
    op.kind = PrintOp::Kind::Text;
    op.x = m_x;
    op.y = m_y;
    op.font = m_font;
    op.color = m_color;
    op.text = text;
    // Blanks and line breaks leave no mark: they move the position and begin no document.
    if (isvisibletext(text))
        page().push_back(op);
    // Measured for blank text too: an empty line still moves down by the height of the font.
    const TextExtent extent = printerBackend().measure(m_font, text);
    if (end == LineEnd::Stay) {
        m_x = m_x + extent.width;
    } else {
        m_x = Twips();
        m_y = m_y + extent.height;
    }
}

void Printer::line(Twips x1, Twips y1, Twips x2, Twips y2)
{
    PrintOp op;
    op.kind = PrintOp::Kind::Line;
    op.x = x1;
    op.y = y1;
    op.x2 = x2;
    op.y2 = y2;
    op.color = m_color;
    page().push_back(op);
    moveTo(x2, y2);
}

// Records a line first and then changes that operation into a box. line() has just added it, so it
// is the last one on the page; the position ends at x2, y2 as it does for a line.
void Printer::box(Twips x1, Twips y1, Twips x2, Twips y2, bool filled)
{
    line(x1, y1, x2, y2);
    page().back().kind = PrintOp::Kind::Box;
    page().back().filled = filled;
}

void Printer::paintPicture(const QImage& picture, Twips x, Twips y, Twips width, Twips height)
{
    // Tested before page() is called, so an empty picture opens neither a document nor a page.
    if (picture.isNull())
        return;
    PrintOp op;
    op.kind = PrintOp::Kind::Picture;
    op.x = x;
    op.y = y;
    // The far corner is stored, not the size: x 100 with a width of 300 gives x2 400. Unlike a
    // line, a picture leaves the position where it was.
    op.x2 = x + width;
    op.y2 = y + height;
    op.picture = picture;
    page().push_back(op);
}

// Notes the break and goes back to the top left; the page itself is added later. With something
// drawn on page 1, two calls in a row and then a drawing give page 1, a blank page 2, and the
// drawing on page 3.
void Printer::NewPage()
{
    // Before the first visible drawing there is no page to end.
    if (m_open && m_breakPending)
        m_document.pages.emplace_back(); // the page ended before stays blank
    m_breakPending = m_open;
    moveTo(Twips(), Twips());
}

void Printer::setPaper(std::optional<PaperSize> paper, PrintOrigin origin)
{
    m_paper = paper;
    m_origin = origin;
    // An open document already holds its own copy of the paper and origin. There is one for the
    // whole document, so pages drawn before this call are affected as well.
    if (m_open) {
        m_document.paper = paper;
        m_document.origin = origin;
    }
}

// Clears what belongs to a single document: its name, paper, origin, pending break and position.
// Font, colour, device, orientation and quality are left as they are for the next one.
void Printer::endDocumentSettings()
{
    m_documentName.clear();
    m_paper.reset();
    m_origin = PrintOrigin::PrintableArea;
    m_breakPending = false;
    moveTo(Twips(), Twips());
}

PrintDocument Printer::closeDocument()
{
    PrintDocument document = std::move(m_document);
    // A moved-from document has no state to rely on, so a fresh one takes its place.
    m_document = PrintDocument();
    m_open = false;
    endDocumentSettings();
    return document;
}

bool Printer::EndDoc()
{
    // With nothing visible drawn there is nothing to send, but a name, a paper or a moved position
    // must not carry over into the next document.
    if (!m_open) {
        endDocumentSettings();
        return false;
    }
    // closeDocument() runs before output() is entered, so when the backend throws, the printer is
    // already closed and reset.
    return printerBackend().output(closeDocument());
}

void Printer::KillDoc()
{
    if (m_open)
        printerBackend().discard(closeDocument());
    else
        endDocumentSettings();
}

bool isvisibletext(const QString& text)
{
    // By code point, so a letter beyond the basic plane counts as the one character it is. Blanks,
    // line breaks, controls and format characters (zero-width spaces, a byte-order mark, a soft
    // hyphen) draw nothing of their own.
    const QList<uint> points = text.toUcs4();
    // One point that draws is enough. Empty text has none and counts as invisible, so printing it
    // moves the position without opening a document.
    return std::any_of(points.begin(), points.end(), [](uint c) {
        const QChar::Category kind = QChar::category(static_cast<char32_t>(c));
        return !QChar::isSpace(static_cast<char32_t>(c)) && kind != QChar::Other_Control && kind != QChar::Other_Format;
    });
}

Printer& printer()
{
    // The system's default printer is current until the program chooses one.
    static Printer instance = [] {
        // The backend in use at the first call is asked for the name, and only then. After another
        // backend is installed, resetPrinter() asks again.
        Printer fresh;
        fresh.setDeviceName(printerBackend().defaultPrinterName());
        return fresh;
    }();
    return instance;
}

void resetPrinter()
{
    setSellerPaper(std::nullopt);
    // The fresh object replaces all settings; a document still open goes with the old one, with
    // neither output() nor discard() called for it here.
    printer() = Printer();
    printer().setDeviceName(printerBackend().defaultPrinterName());
}

// Answers the backend installed before, so the caller can put it back later. Installing null makes
// printerBackend() fall back to the default one.
PrinterBackend* installPrinterBackend(PrinterBackend* backend)
{
    PrinterBackend* before = prd::installedBackend();
    prd::installedBackend() = backend;
    return before;
}

void setDefaultPrinterBackend(PrinterBackend* backend)
{
    prd::defaultBackend() = backend;
}

// An installed backend goes before the default one, and with neither set a backend without
// printers answers, so callers get a usable reference in every case. It is looked up at each call
// and takes effect at once.
PrinterBackend& printerBackend()
{
    if (PrinterBackend* installed = prd::installedBackend())
        return *installed;
    if (PrinterBackend* given = prd::defaultBackend())
        return *given;
    static prd::NoPrinterBackend none;
    return none;
}

QFont printingFont(const PrintFont& font)
{
    QFont f(printingFamily(font.name));
    f.setPointSizeF(font.size.count() / 20.0);
    f.setBold(font.bold);
    f.setItalic(font.italic);
    return f;
}

TextExtent qtTextExtent(const PrintFont& font, const QString& text)
{
    // On this device one unit of the metrics is one twip: a 12-point font is 12 / 72 * 1440 = 240
    // units in size. The results therefore need rounding but no conversion.
    const QFontMetricsF metrics(printingFont(font), &prd::twipsDevice());
    return {Twips(static_cast<int>(std::lround(metrics.horizontalAdvance(text)))),
            Twips(static_cast<int>(std::lround(metrics.height())))};
}

// ---- the recorder of tests ---------------------------------------------------------------------------

RecordingPrinterBackend::RecordingPrinterBackend(Metrics metrics, QStringList printers, QString defaultPrinter)
    : m_metrics(std::move(metrics))
    , m_printers(std::move(printers))
    , m_default(std::move(defaultPrinter))
    , m_fonts{QStringLiteral("Times New Roman"), QStringLiteral("Arial")}
{
    // Puts itself in place for as long as it lives; the destructor brings back the one before.
    // Recorders that overlap must therefore go in the reverse order of their making.
    m_before = installPrinterBackend(this);
}

RecordingPrinterBackend::~RecordingPrinterBackend()
{
    installPrinterBackend(m_before);
}

bool RecordingPrinterBackend::output(const PrintDocument& document)
{
    if (m_failNumber != 0) {
        const int number = m_failNumber;
        // Cleared before the throw, so the failure happens once and the next output succeeds. The
        // failed document is kept among the discarded ones.
        m_failNumber = 0;
        m_discarded.push_back(document);
        throw PrinterError(number, m_failText);
    }
    m_printed.push_back(document);
    return true;
}

void RecordingPrinterBackend::failNextOutput(int number, const QString& description)
{
    // 0 stands for no failure in output(), so passing it cancels one that was set.
    m_failNumber = number;
    m_failText = description;
}

// Gives one line for each operation, its cells parted by tabs, with the page number from 1 and the
// kind first. A black line along the top reads 1, line, 0, 0, 1440, 0, #000000. A blank page adds
// no line but is counted, so the numbers after it skip one.
QStringList RecordingPrinterBackend::listing(const PrintDocument& document)
{
    QStringList lines;
    int number = 0;
    for (const std::vector<PrintOp>& page : document.pages) {
        ++number;
        for (const PrintOp& op : page) {
            QStringList cells{QString::number(number)};
            switch (op.kind) {
            case PrintOp::Kind::Text:
                cells << QStringLiteral("text") << QString::number(op.x.count()) << QString::number(op.y.count())
                      << prd::fontText(op.font) << prd::colorText(op.color) << op.text;
                break;
            case PrintOp::Kind::Line:
            case PrintOp::Kind::Box:
                cells << (op.kind == PrintOp::Kind::Line ? QStringLiteral("line")
                                                          : op.filled ? QStringLiteral("filledbox") : QStringLiteral("box"))
                      << QString::number(op.x.count()) << QString::number(op.y.count())
                      << QString::number(op.x2.count()) << QString::number(op.y2.count())
                      << prd::colorText(op.color);
                break;
            case PrintOp::Kind::Picture:
                // A picture is listed by its place and its size in pixels, so two different
                // pictures of one size look the same here.
                cells << QStringLiteral("picture") << QString::number(op.x.count()) << QString::number(op.y.count())
                      << QString::number(op.x2.count()) << QString::number(op.y2.count())
                      << QStringLiteral("%1x%2").arg(op.picture.width()).arg(op.picture.height());
                break;
            }
            lines << cells.join(QLatin1Char('\t'));
        }
    }
    return lines;
}

} // namespace bm
