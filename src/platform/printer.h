#pragma once

#include "platform/twips.h"

#include <QFont>
#include <QImage>
#include <QRgb>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>
#include <stdexcept>
#include <vector>


namespace bm {

// The printer as the program draws on it: positions in twips from the top-left corner of the
// printable area, fonts by name and size, texts placed by their top-left corner. The layouts measure
// texts only through it (TextWidth, TextHeight), so the same layout code runs on a real printer, on a
// PDF file and on the recording back end of the tests, whose font metrics the test gives.

struct PrintFont {
    QString name = QStringLiteral("Times New Roman");
    Twips size = Twips::fromPoints(10); // the em: a 10-point font is 200 twips
    bool bold = false;
    bool italic = false;
    bool operator==(const PrintFont&) const = default;
};

struct TextExtent {
    Twips width;
    Twips height;
};

enum class PrintOrientation { Portrait = 1, Landscape = 2 };

// The paper a document is laid out for (a label sheet is), and where its positions count from: the
// printable area, whose corner each printer puts elsewhere, or the paper's own corner, where a label
// sheet's published geometry starts.
struct PaperSize {
    Twips width;
    Twips height;
    bool operator==(const PaperSize&) const = default;
};
enum class PrintOrigin { PrintableArea, PaperEdge };
const PaperSize kLetterPaper{Twips(12240), Twips(15840)};
const PaperSize kA4Paper{Twips(11906), Twips(16838)};
// What a document laid out from the printable area may use of its paper: the paper less this margin
// on every side, which the program asks of every printer (most cannot print closer to the edge).
constexpr Twips kPrintableMargin{360};
// The paper the seller chose for every document that names none (none: each printer's own).
void setSellerPaper(std::optional<PaperSize> paper);
// "Letter" and "A4" as the settings keep them; none for any other text.
std::optional<PaperSize> paperNamed(const QString& name);

// The face a font name prints in: the names the layouts were made for map to the families of the same
// metrics installed here (a layout measured in one font and printed in another runs over its boxes);
// any other name, or one whose substitute is missing, stays as it is.
QString printingFamily(const QString& name);

// One drawing call of a page.
struct PrintOp {
    enum class Kind { Text, Line, Box, Picture };
    Kind kind = Kind::Text;
    Twips x;  // text and picture: the top-left corner; line and box: the first corner
    Twips y;
    Twips x2; // line and box: the second corner; picture: the bottom-right corner
    Twips y2;
    PrintFont font; // text
    QRgb color = qRgb(0, 0, 0);
    bool filled = false; // box
    QString text;
    QImage picture;
};

// A document as it goes to the printer as one job.
struct PrintDocument {
    QString name;                 // the job's name, and the PDF file a preview suggests
    QString deviceName;           // the printer current when the document began ("" none chosen)
    PrintOrientation orientation = PrintOrientation::Portrait;
    int quality = -3;             // -2 low, -3 medium, -4 high
    std::optional<PaperSize> paper; // none: the printer's own paper
    PrintOrigin origin = PrintOrigin::PrintableArea;
    std::vector<std::vector<PrintOp>> pages;
};

// A failure of the printer, numbered as the program reports errors ("Error #" number " | " text).
class PrinterError : public std::runtime_error
{
public:
    PrinterError(int number, const QString& description);
    int number() const { return m_number; }
    const QString& description() const { return m_description; }

private:
    int m_number;
    QString m_description;
};

// Where finished documents go and where texts are measured: Qt's printing (preview, print dialog,
// PDF) in the program, a recorder in tests.
class PrinterBackend
{
public:
    virtual ~PrinterBackend() = default;
    // The installed printers' device names in the system's order, and the system's default ("" none).
    virtual QStringList printerNames() = 0;
    virtual QString defaultPrinterName() = 0;
    // The font families the printer offers, in its order.
    virtual QStringList fontNames() = 0;
    // The printed width and height of a text in a font, in whole twips.
    virtual TextExtent measure(const PrintFont& font, const QString& text) = 0;
    // Sends a finished document as one job: true when it went out, false when the seller chose not
    // to print it after looking at it (no failure, but nothing printed). Throws PrinterError when it
    // cannot go out.
    virtual bool output(const PrintDocument& document) = 0;
    // A document abandoned before its end: nothing of it is printed.
    virtual void discard(const PrintDocument& document) { (void)document; }
    // The paper the printer feeds when the program names none.
    virtual PaperSize defaultPaper(const QString& deviceName) = 0;
};

// The program's one printer object.
class Printer
{
public:
    // ---- the device ----
    QString DeviceName() const { return m_device; }
    // Makes a listed printer the current one (the caller checks the name against printerNames()).
    void setDeviceName(const QString& name) { m_device = name; }
    QStringList printerNames() const;
    QStringList fontNames() const;
    PrintOrientation Orientation() const { return m_orientation; }
    void setOrientation(PrintOrientation orientation) { m_orientation = orientation; }
    int PrintQuality() const { return m_quality; }
    void setPrintQuality(int quality) { m_quality = quality; }
    // The name, paper and origin of the open document, or of the next one when none is open. They end
    // with the document (EndDoc or KillDoc, also when nothing was drawn): the name goes back to none,
    // the paper to the printer's own and the origin to its printable area, so a label sheet's set-up
    // never reaches the invoice printed after it. Device, orientation, quality and font stay.
    void setDocumentName(const QString& name) { m_documentName = name; }
    void setPaper(std::optional<PaperSize> paper, PrintOrigin origin);
    // The paper the open or next document is laid out on, and the part of it the layout may draw in,
    // from its origin: every text and rule lies inside it.
    PaperSize paper() const;
    PaperSize printableArea() const;

    // ---- position and font ----
    Twips CurrentX() const { return m_x; }
    Twips CurrentY() const { return m_y; }
    void setCurrentX(Twips x) { m_x = x; }
    void setCurrentY(Twips y) { m_y = y; }
    void moveTo(Twips x, Twips y)
    {
        m_x = x;
        m_y = y;
    }
    const PrintFont& font() const { return m_font; }
    void setFontName(const QString& name) { m_font.name = name; }
    void setFontSize(Twips size) { m_font.size = size; }
    void setFontBold(bool bold) { m_font.bold = bold; }
    void setFontItalic(bool italic) { m_font.italic = italic; }
    QRgb ForeColor() const { return m_color; }
    void setForeColor(QRgb color) { m_color = color; }
    Twips TextWidth(const QString& text) const;
    Twips TextHeight(const QString& text) const;

    // ---- drawing; the first visible drawing begins the document ----
    // Until something can be seen (a text `isvisibletext` finds a mark in, a line, a box, a
    // picture) no document exists: one that draws nothing never goes out as a blank page, and a
    // document goes out with the settings of its first visible drawing.
    enum class LineEnd {
        Next, // the position goes to the start of the next line: x 0, y one text height lower
        Stay  // the position stays on the line, after the text
    };
    void print(const QString& text, LineEnd end = LineEnd::Next);
    // A line between two points; the position ends at the second.
    void line(Twips x1, Twips y1, Twips x2, Twips y2);
    void box(Twips x1, Twips y1, Twips x2, Twips y2, bool filled = false);
    // The picture stretched into the rectangle, its proportions not kept.
    void paintPicture(const QImage& picture, Twips x, Twips y, Twips width, Twips height);
    // Ends the page: what is drawn next goes onto a new one. Directly before EndDoc, or before anything
    // is drawn, it adds no page.
    void NewPage();
    // Sends the document (nothing when none was begun) and leaves none open: true when it went out,
    // false when none was begun or the seller chose not to print it. Throws PrinterError when it
    // cannot go out; the document, and its name, paper and origin, are gone either way.
    bool EndDoc();
    // Abandons the document begun: nothing of it is printed. Its name, paper and origin end too.
    void KillDoc();
    bool documentOpen() const { return m_open; }

private:
    void beginIfNeeded();
    // The paper set, else the seller's, else the printer's own, before any turn to landscape.
    PaperSize uprightPaper() const;
    std::vector<PrintOp>& page();
    // The document drawn so far, leaving none open.
    PrintDocument closeDocument();
    // What one document set goes back to the printer's own: name, paper, origin, position.
    void endDocumentSettings();

    QString m_device;
    QString m_documentName;
    PrintOrientation m_orientation = PrintOrientation::Portrait;
    int m_quality = -3;
    std::optional<PaperSize> m_paper;
    PrintOrigin m_origin = PrintOrigin::PrintableArea;
    Twips m_x;
    Twips m_y;
    PrintFont m_font;
    QRgb m_color = qRgb(0, 0, 0);
    bool m_open = false;
    bool m_breakPending = false;
    PrintDocument m_document;
};

// Whether a text leaves a mark on paper: more than blanks, tabs, line breaks, control and format
// characters (zero-width spaces, a byte-order mark, a soft hyphen).
bool isvisibletext(const QString& text);

Printer& printer();
// A fresh printer (tests): no document, the default font, the back end's default printer current,
// each printer's own paper.
void resetPrinter();
// Installs a back end; the caller keeps ownership. nullptr puts the default back in place. Answers
// the one installed before (nullptr for the default).
PrinterBackend* installPrinterBackend(PrinterBackend* backend);
// The back end used when none is installed: the windows' printing (platform/qtprinting.h) once the
// application puts it in place; before that, and in a program without windows, no printer at all.
void setDefaultPrinterBackend(PrinterBackend* backend);
PrinterBackend& printerBackend();

// Qt's measure of a text on paper, as the program's printer measures it (for tests that record a
// layout in the fonts it will print in).
TextExtent qtTextExtent(const PrintFont& font, const QString& text);
// The Qt font a text is printed in: the font's family, or its installed stand-in, at its size.
QFont printingFont(const PrintFont& font);

// The back end of tests: keeps every document sent or abandoned, measures with the test's metrics,
// offers the test's printers and fonts. The constructor installs it, the destructor puts the one
// before back.
class RecordingPrinterBackend final : public PrinterBackend
{
public:
    using Metrics = std::function<TextExtent(const PrintFont& font, const QString& text)>;
    explicit RecordingPrinterBackend(Metrics metrics, QStringList printers = {}, QString defaultPrinter = {});
    ~RecordingPrinterBackend() override;
    RecordingPrinterBackend(const RecordingPrinterBackend&) = delete;
    RecordingPrinterBackend& operator=(const RecordingPrinterBackend&) = delete;

    QStringList printerNames() override { return m_printers; }
    QString defaultPrinterName() override { return m_default; }
    QStringList fontNames() override { return m_fonts; }
    TextExtent measure(const PrintFont& font, const QString& text) override { return m_metrics(font, text); }
    bool output(const PrintDocument& document) override;
    void discard(const PrintDocument& document) override { m_discarded.push_back(document); }

    void setFontNames(QStringList fonts) { m_fonts = std::move(fonts); }
    PaperSize defaultPaper(const QString&) override { return m_paper; }
    void setDefaultPaper(PaperSize paper) { m_paper = paper; }
    // The next output fails with this error.
    void failNextOutput(int number, const QString& description);

    const std::vector<PrintDocument>& printed() const { return m_printed; }
    const std::vector<PrintDocument>& discarded() const { return m_discarded; }

    // Every drawing call of a document, one line each, tab-separated:
    // page, kind, x, y, then for a text its font ("Times New Roman 10pt bold"), colour and text; for a
    // line or box the second corner and colour; for a picture its bottom-right corner and pixel size.
    static QStringList listing(const PrintDocument& document);

private:
    Metrics m_metrics;
    QStringList m_printers;
    QString m_default;
    QStringList m_fonts;
    std::vector<PrintDocument> m_printed;
    std::vector<PrintDocument> m_discarded;
    int m_failNumber = 0;
    QString m_failText;
    PaperSize m_paper = kLetterPaper;
    PrinterBackend* m_before = nullptr;
};

} // namespace bm
