/*
 * Draws the top blocks of a printed invoice (header, ship-to, information) and holds the
 * measuring, wrapping and error-catching steps they are built from. Widths and line heights come
 * from the font the printer has at that moment, so a block sets its font before it measures. Each
 * block draws inside printblock, which turns an exception into an entry in `told`; senddocument
 * wraps a whole document and drops it on failure. The ship-to lines are computed by one function
 * for both the check before printing and the drawing, so the two cannot disagree. The logo image
 * is the one piece of state kept here between calls.
 */
#include "print/invoiceblocks.h"

#include "core/globals.h"
#include "core/recordcolumnkeys.h"
#include "core/settings.h"
#include "invoice/addresslines.h"
#include "invoice/invoicerows.h"
#include "platform/dialogs.h"
#include "platform/tablefile.h"
#include "platform/textvalues.h"
#include "print/printdraw.h"

#include <QImageReader>
#include <QTextBoundaryFinder>

namespace bm {

namespace invoiceblocks_detail {

// One image for the whole program, made at first use; loadinvoicelogo fills it and
// invoicelogoimage reads it.
QImage& logo()
{
    static QImage image;
    return image;
}

// A card number shows only its last four characters.
QString maskedcard(const QString& card)
{
    return card.size() > 4 ? QStringLiteral("****") + card.right(4) : card;
}

// Shorter texts are padded with blanks and longer ones cut at 35 characters. The padding does not
// count when elided measures the text.
QString exactly35(const QString& text)
{
    return text.leftJustified(35, QLatin1Char(' '), true);
}

// The ship-to block's address starts here, the block's top in the upper or the lower half.
constexpr Twips kShipToX{2160};
// Without the print offset, which printinvoiceshipto adds. printinvoiceinfo starts at the same two
// heights, so the blocks stand level.
Twips shiptotop(bool lowerhalf)
{
    return Twips(lowerhalf ? 9720 : 2880);
}

} // namespace invoiceblocks_detail

namespace ibd = invoiceblocks_detail;

// ---- shared drawing steps ----------------------------------------------------------------------------

PrintOffsets printoffsets()
{
    return {settings().printvoffset, settings().printhoffset};
}

void drawtext(Printer& printer, Twips x, Twips y, const QString& text)
{
    printer.moveTo(x, y);
    printer.print(text);
}

// The position is doubled first so that there is only one rounding: centre 6120 and width 1001
// give 11239 / 2 = 5619.5, drawn at 5620.
void drawcentred(Printer& printer, Twips x, Twips y, const QString& text)
{
    const std::int64_t twice = 2 * std::int64_t(x.count()) - printer.TextWidth(text).count();
    drawtext(printer, Twips(static_cast<int>(divideRounded(twice, 2, Halves::ToEven))), y, text);
}

void drawrightaligned(Printer& printer, Twips x, Twips y, const QString& text)
{
    drawtext(printer, x - printer.TextWidth(text), y, text);
}

QString elided(const Printer& printer, const QString& text, Twips width)
{
    // Blanks that pad a text to its field take no ink: they may pass the edge.
    qsizetype inked = text.size();
    while (inked > 0 && text.at(inked - 1) == QLatin1Char(' '))
        --inked;
    if (printer.TextWidth(text.left(inked)) <= width)
        return text;
    const QString ellipsis(QChar(0x2026));
    // The longest start of the text that fits with the ellipsis after it.
    qsizetype fits = -1;
    qsizetype low = 0;
    // The whole text is known to be too wide, so the search begins one character short of it.
    qsizetype high = text.size() - 1;
    while (low <= high) {
        const qsizetype mid = (low + high) / 2;
        // Trimming keeps a blank from standing before the ellipsis. At 100 twips a character and a
        // width of 900, "Priority Mail" is tried at 6 (fits), 9 (fits), 11 and 10 (too wide), and
        // becomes "Priority" with the ellipsis.
        if (printer.TextWidth(text.left(mid).trimmed() + ellipsis) <= width) {
            fits = mid;
            low = mid + 1;
        } else {
            high = mid - 1;
        }
    }
    return fits < 0 ? QString() : text.left(fits).trimmed() + ellipsis;
}

// `right` is a position on the page, not a width: the text gets the room between x and it.
void drawclipped(Printer& printer, Twips x, Twips y, const QString& text, Twips right)
{
    drawtext(printer, x, y, elided(printer, text, right - x));
}

// Fills each line with as many words as fit: with room for 10 equal characters, "12 North Street"
// gives "12 North" and "Street". A text that fits comes back untouched, while a wrapped one has
// its runs of blanks reduced to one. Without `splitwords`, a word wider than the room ends the
// work with nothing, and `toolong`, if given, names it.
std::optional<std::vector<QString>> wrappedLines(const Printer& printer, const QString& text, Twips width,
                                                 bool splitwords, QString* toolong)
{
    QString inked = text;
    while (inked.endsWith(QLatin1Char(' ')))
        inked.chop(1);
    if (printer.TextWidth(inked) <= width)
        return std::vector<QString>{text};
    std::vector<QString> lines;
    QString line;
    for (const QString& word : text.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        const QString longer = line.isEmpty() ? word : line + QLatin1Char(' ') + word;
        if (printer.TextWidth(longer) <= width) {
            line = longer;
            continue;
        }
        if (!line.isEmpty())
            lines.push_back(line);
        line = word;
        if (printer.TextWidth(word) <= width)
            continue;
        if (!splitwords) {
            if (toolong)
                *toolong = word;
            return std::nullopt;
        }
        // Between characters as the reader sees them (a letter and its accents stay together), at
        // least one to a line.
        QTextBoundaryFinder graphemes(QTextBoundaryFinder::Grapheme, word);
        line.clear();
        qsizetype start = 0;
        // toNextBoundary answers -1 after the last boundary, which ends the loop. What is left of
        // the word stays in `line`, so the next word may join it: with room for 5 equal
        // characters, "ABCDEFG HI" gives "ABCDE" and "FG HI".
        for (qsizetype end = graphemes.toNextBoundary(); end > 0; end = graphemes.toNextBoundary()) {
            const QString piece = word.mid(start, end - start);
            // A piece is put on an empty line even when it is too wide, so no empty line is pushed
            // and each step moves on.
            if (!line.isEmpty() && printer.TextWidth(line + piece) > width) {
                lines.push_back(line);
                line.clear();
            }
            line += piece;
            start = end;
        }
    }
    if (!line.isEmpty())
        lines.push_back(line);
    return lines;
}

Twips printableright(const Printer& printer)
{
    return printer.printableArea().width;
}

// Holds only for the font set at the time of the call; ask again after a change of font or size.
Twips lineheight(const Printer& printer)
{
    return printer.TextHeight(QStringLiteral("A"));
}

// The lowest byte is red, then green, then blue, the reverse of QRgb: 0x0000FF gives qRgb(255, 0,
// 0).
QRgb settingscolor(std::int32_t colorref)
{
    const auto c = static_cast<std::uint32_t>(colorref);
    return qRgb(static_cast<int>(c & 0xFF), static_cast<int>((c >> 8) & 0xFF), static_cast<int>((c >> 16) & 0xFF));
}

// A PrinterError keeps its own number; other standard exceptions are told as number 5. Nothing is
// undone: what `draw` put on the page before it failed stays there.
void printblock(const QString& title, std::vector<Failure>& told, const std::function<void()>& draw)
{
    try {
        draw();
    } catch (const PrinterError& e) {
        told.push_back(Failure::inFailureBox(e.number(), e.description(), title));
    } catch (const std::exception& e) {
        told.push_back(Failure::inFailureBox(5, QString::fromStdString(e.what()), title));
    }
}

// EndDoc is inside the try, so a failure while closing also drops the document, and KillDoc runs
// before `failed` is called. Failures that printblock has caught do not get here, so they do not
// cancel the document.
void senddocument(const QString& name, const std::function<void(Printer&)>& draw,
                  const std::function<void(int number, const QString& description)>& failed)
{
    Printer& p = printer();
    try {
        p.setDocumentName(name);
        draw(p);
        p.EndDoc();
    } catch (const PrinterError& e) {
        p.KillDoc();
        failed(e.number(), e.description());
    } catch (const TableFileError& e) {
        p.KillDoc();
        failed(75, e.message());
    } catch (const std::exception& e) {
        p.KillDoc();
        failed(5, QString::fromStdString(e.what()));
    }
}

// ---- what the blocks read ----------------------------------------------------------------------------

// ---- the logo ----------------------------------------------------------------------------------------

void loadinvoicelogo()
{
    QImage& image = ibd::logo();
    image = QImage();
    QImageReader reader(settings().invoicelogo);
    // An empty setting goes the same way as an unreadable file. The image is cleared again below,
    // so that nothing of a failed read is left in it.
    if (!settings().invoicelogo.isEmpty() && reader.read(&image))
        return;
    image = QImage();
    setSetting(&Settings::invoicelogo, QString());
}

const QImage& invoicelogoimage()
{
    return ibd::logo();
}

// ---- the top blocks ----------------------------------------------------------------------------------

void printinvoiceheader(Printer& printer, std::vector<Failure>& told)
{
    printblock(QStringLiteral("Error Printer Invoice Header"), told, [&printer] {
        const AddressLines seller = splitaddress(g().selleraddress);
        if (!settings().invoicelogo.isEmpty()) {
            loadinvoicelogo();
            // Asked a second time because loadinvoicelogo empties the setting when the file cannot
            // be read.
            if (!settings().invoicelogo.isEmpty() && invoicelogoimage().height() > 0)
                printer.paintPicture(invoicelogoimage(), Twips(2000), Twips(240), Twips::fromInches(1),
                                     Twips::fromInches(1));
        }
        const PrintOffsets off = printoffsets();
        const Twips centre = Twips(6120) + off.h;
        printer.setFontName(settings().invoicefont);
        printer.setFontSize(Twips::fromPoints(18));
        Twips y = Twips(720) + off.v;
        drawcentred(printer, centre, y, seller.line[0]);
        // Steps by the height of the 18-point line, so it must come before the change to 10
        // points.
        y = y + lineheight(printer);
        printer.setFontSize(Twips::fromPoints(10));
        const Twips h10 = lineheight(printer);
        drawcentred(printer, centre, y, seller.line[1]);
        y = y + h10;
        // Empty entries here take no room and the rest move up, whereas the address line above
        // keeps its row even when empty.
        for (const QString& text : {seller.line[2], seller.line[3], seller.line[4], seller.line[5],
                                    settings().selleremail, settings().sellerphone}) {
            if (text.isEmpty())
                continue;
            drawcentred(printer, centre, y, text);
            y = y + h10;
        }
    });
}

std::optional<std::vector<QString>> invoiceShipToLines(Printer& printer, const QString& address, bool lowerhalf)
{
    printer.setFontName(settings().invoicefont);
    // The width below is measured in this font. Were the label 1560 twips wide, the address would
    // get 7920 - 1560 - 2160 = 4200.
    printer.setFontSize(Twips::fromPoints(12));
    // The address stops a blank short of the widest label of the information block beside it.
    const Twips width = Twips(7920) - printer.TextWidth(QStringLiteral("Credit Card # :  ")) - ibd::kShipToX;
    std::vector<QString> lines;
    for (const QString& line : splitaddress(address).line) {
        // Always some lines: a word wider than the room is broken, never refused.
        const std::optional<std::vector<QString>> wrapped = wrappedLines(printer, line, width, true);
        // An empty address line comes back as one empty line, so gaps inside the address keep
        // their height.
        lines.insert(lines.end(), wrapped->begin(), wrapped->end());
    }
    // Empty lines at the end leave no mark: they take no room.
    while (!lines.empty() && !isvisibletext(lines.back()))
        lines.pop_back();
    // Both sides leave out the print offset, which would move them alike. Six lines of 290 twips
    // in the upper half end at 2880 + 1740 = 4620; ending exactly at the heads is still allowed.
    const Twips bottom = ibd::shiptotop(lowerhalf) + Twips(static_cast<int>(lines.size()) * lineheight(printer).count());
    if (bottom > invoiceHeadsTop(lowerhalf))
        return std::nullopt;
    return lines;
}

bool invoiceShipToFits(const Printer& printer, const PrintedInvoice& invoice, bool condensed, std::optional<Failure>& told)
{
    // Measured as the blocks print it: plain 12-point type, whatever the printer was left with.
    Printer trial = printer;
    trial.setFontBold(false);
    trial.setFontItalic(false);
    // The upper position is tested in either case, the lower only for the condensed sheet. An
    // address without visible lines gives an empty list, which counts as fitting.
    if (invoiceShipToLines(trial, invoice.address, false) && (!condensed || invoiceShipToLines(trial, invoice.address, true)))
        return true;
    // "Invoice #" is 9 characters long, so the caption "Invoice # 1001" leaves "1001".
    const QString number = invoice.caption.mid(9).trimmed();
    told = Failure::inMessageBox(
        QStringLiteral("The address of \"%1\" does not fit in the Ship to block of %2, even with its long lines "
                       "wrapped. The invoice was not printed. Shorten the address's lines in the invoice's To box%3.")
            .arg(splitaddress(invoice.address).line[0].trimmed(),
                 number.isEmpty() ? QStringLiteral("the invoice") : QStringLiteral("invoice ") + number,
                 condensed ? QStringLiteral(", or print the full invoice, which has room for more lines") : QString()),
        QStringLiteral("Print Invoice Error"));
    return false;
}

void printinvoiceshipto(Printer& printer, const PrintedInvoice& invoice, bool lowerhalf, std::vector<Failure>& told)
{
    printblock(QStringLiteral("Error Printer Invoice Ship To Info"), told, [&] {
        // Must come first: it also sets the font and size in which the label and the line height
        // below are measured.
        const std::optional<std::vector<QString>> lines = invoiceShipToLines(printer, invoice.address, lowerhalf);
        const PrintOffsets off = printoffsets();
        const Twips top = ibd::shiptotop(lowerhalf) + off.v;
        const Twips x = ibd::kShipToX + off.h;
        // The label ends one blank short of the address.
        drawtext(printer, x - printer.TextWidth(QStringLiteral("Ship to: ")), top, QStringLiteral("Ship to:"));
        // The runs check the address before anything is drawn (invoiceShipToFits); a line cut or drawn
        // over the column heads is never the answer.
        if (!lines)
            throw PrinterError(5, QStringLiteral("The address does not fit in the Ship to block, even with its long "
                                                 "lines wrapped"));
        const Twips h = lineheight(printer);
        for (size_t k = 0; k < lines->size(); ++k)
            drawtext(printer, x, top + Twips(static_cast<int>(k) * h.count()), (*lines)[k]);
    });
}

void printinvoiceinfo(Printer& printer, const PrintedInvoice& invoice, bool lowerhalf, std::vector<Failure>& told)
{
    printblock(QStringLiteral("Error Printer Invoice Info"), told, [&] {
        const PrintOffsets off = printoffsets();
        printer.setFontName(settings().invoicefont);
        printer.setFontSize(Twips::fromPoints(12));
        const Twips top = Twips(lowerhalf ? 9720 : 2880) + off.v;
        const Twips x = Twips(7920) + off.h;
        // Each label ends in a blank and is drawn to end at x, where its value begins; that blank
        // is the gap between them.
        std::vector<std::pair<QString, QString>> rows{
            // The caption's own blank after "Invoice #" is not the value's: the label ends in one.
            {QStringLiteral("Invoice # : "), invoice.caption.mid(9).trimmed()},
            {QStringLiteral("Date : "), invoice.statusdate},
            {QStringLiteral("Paid Via : "), invoice.paidvia},
            {QStringLiteral("Ship Via : "), invoice.shipvia},
            {QStringLiteral("Tracking # : "), invoice.tracking},
            {QStringLiteral("Credit Card # : "), ibd::maskedcard(invoice.cardnumber)},
            {QStringLiteral("Email : "), ibd::exactly35(invoice.email)}};
        if (!lowerhalf)
            rows.emplace_back(QStringLiteral("UserID : "), ibd::exactly35(invoice.userid));
        // Row 0 stands at `top` whatever this holds; the height is measured once that row is drawn
        // and spaces the rows after it.
        Twips h;
        for (size_t k = 0; k < rows.size(); ++k) {
            const Twips y = top + Twips(static_cast<int>(k) * h.count());
            drawrightaligned(printer, x, y, rows[k].first);
            drawclipped(printer, x, y, rows[k].second, printableright(printer));
            if (k == 0)
                h = lineheight(printer);
        }
    });
}

} // namespace bm
