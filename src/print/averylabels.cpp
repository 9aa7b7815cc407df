#include "print/averylabels.h"

#include "core/globals.h"
#include "core/settings.h"
#include "invoice/addresslines.h"
#include "platform/dialogs.h"
#include "platform/textvalues.h"
#include "print/customlabel.h"
#include "print/invoiceblocks.h"
#include "print/printdraw.h"

#include <algorithm>

namespace bm {

const QString kPriorityMailLabel = QStringLiteral("Priority Mail");

namespace averylabels_detail {

// How far inside a label's left edge its return address and parcel block start: clear of the die
// cut however the sheet sits in the printer.
constexpr Twips kInset{180};
// A parcel label's block starts this far below the label's top edge.
constexpr Twips kParcelTop{250};
// The widest ship-to line ends this far before the label's right edge.
constexpr Twips kShipToMargin{200};

const QString& shipto()
{
    static const QString text = QStringLiteral("Ship to: ");
    return text;
}

Twips times(Twips step, int n)
{
    return Twips(step.count() * n);
}

// Half of (a - b), halves to the even twip.
Twips halfof(Twips a, Twips b)
{
    return Twips(static_cast<int>(divideRounded(std::int64_t(a.count()) - b.count(), 2, Halves::ToEven)));
}

void setsheetfont(Printer& printer, const LabelSheet& sheet)
{
    printer.setFontName(sheet.fontname);
    printer.setFontSize(sheet.fontsize);
}

// The top of the first of `n` lines of height `lh` centred in the label.
Twips centredtop(const LabelSheet& sheet, TwipsPoint origin, int n, Twips lh)
{
    return origin.y + halfof(sheet.label.height, times(lh, n));
}

void printcentred(Printer& printer, const LabelSheet& sheet, TwipsPoint origin, const AddressLines& lines, int n)
{
    setsheetfont(printer, sheet);
    const Twips lh = lineheight(printer);
    const Twips top = centredtop(sheet, origin, n, lh);
    for (int k = 0; k < n; ++k) {
        const QString& text = lines.line[static_cast<size_t>(k)];
        drawtext(printer, origin.x + halfof(sheet.label.width, printer.TextWidth(text)), top + times(lh, k), text);
    }
}

// The seller's return address at the left, the address as a "Ship to: " block ending near the right
// edge; both start on the line where the centred address would.
void printwithreturnaddress(Printer& printer, const LabelSheet& sheet, TwipsPoint origin, const AddressLines& lines,
                            int n)
{
    setsheetfont(printer, sheet);
    const Twips lh = lineheight(printer);
    const Twips y = centredtop(sheet, origin, n, lh);
    printreturnaddress(printer, origin.x + kInset, y);
    setsheetfont(printer, sheet);
    const std::vector<QString> shown(lines.line.begin(), lines.line.begin() + n);
    const Twips indent = origin.x + shiptoindent(printer, sheet.label.width, shown);
    drawtext(printer, indent - printer.TextWidth(averylabels_detail::shipto()), y,
             averylabels_detail::shipto() + lines.line[0].trimmed());
    for (int k = 1; k < n; ++k)
        drawtext(printer, indent, y + times(lh, k), lines.line[static_cast<size_t>(k)]);
}

} // namespace averylabels_detail

namespace ald = averylabels_detail;

void tellnosheet(const QString& labeltype)
{
    msgbox(QStringLiteral("\"%1\" is no Avery label type. Choose the Avery Type in File - Setup - Printer - Label Setup.")
               .arg(labeltype),
           MsgButtons::OkOnly, QStringLiteral("Print Label Error"), MsgIcon::Critical);
}

void tellnothingtoprint()
{
    msgbox(QStringLiteral("The address has nothing to print: no label was used."), MsgButtons::OkOnly,
           QStringLiteral("Print Label Error"), MsgIcon::Exclamation);
}

void printreturnaddress(Printer& printer, Twips x, Twips y)
{
    printer.setFontName(QStringLiteral("Small Fonts"));
    printer.setFontSize(Twips::fromPoints(6));
    const Twips lh = lineheight(printer);
    const AddressLines seller = splitaddress(g().selleraddress);
    for (int k = 0; k < static_cast<int>(seller.line.size()); ++k)
        drawtext(printer, x, y + ald::times(lh, k), seller.line[static_cast<size_t>(k)]);
}

Twips shiptoindent(const Printer& printer, Twips labelwidth, const std::vector<QString>& lines)
{
    Twips widest;
    for (size_t k = 0; k < lines.size(); ++k) {
        // The first line stands after "Ship to: ", left of the block, as wide as it is.
        widest = std::max(widest, printer.TextWidth(k == 0 ? lines[k].trimmed() : lines[k]));
    }
    return labelwidth - widest - ald::kShipToMargin;
}

void printspeciallabel(Printer& printer, TwipsPoint origin, const QString& address)
{
    const Twips x = origin.x + ald::kInset;
    const Twips y = origin.y + ald::kParcelTop;
    if (settings().labelreturnaddress == 1) {
        if (!settings().invoicelogo.isEmpty()) {
            loadinvoicelogo();
            if (!settings().invoicelogo.isEmpty() && invoicelogoimage().height() > 0)
                printer.paintPicture(invoicelogoimage(), x, y, Twips(720), Twips(720));
        }
        const AddressLines seller = splitaddress(g().selleraddress);
        printer.setFontName(QStringLiteral("Times New Roman"));
        printer.setFontSize(Twips::fromPoints(10));
        drawtext(printer, x + Twips(800), y + Twips(100), seller.line[0]);
        const Twips h10 = printer.TextHeight(QStringLiteral("H"));
        printer.setFontSize(Twips::fromPoints(8));
        const Twips h8 = printer.TextHeight(QStringLiteral("H"));
        // Five lines fit beside the logo; a sixth is left out.
        for (int k = 1; k < 5; ++k)
            drawtext(printer, x + Twips(800), y + Twips(100) + h10 + ald::times(h8, k - 1), seller.line[static_cast<size_t>(k)]);
    }
    const AddressLines buyer = splitaddress(address);
    const Twips blockx = x + Twips(1440);
    const Twips blocky = y + Twips(1080);
    printer.setFontName(QStringLiteral("Times New Roman"));
    printer.setFontSize(Twips::fromPoints(12));
    const Twips h12 = printer.TextHeight(QStringLiteral("H"));
    drawtext(printer, blockx - printer.TextWidth(ald::shipto()), blocky, ald::shipto() + buyer.line[0].trimmed());
    for (int k = 1; k < static_cast<int>(buyer.line.size()); ++k)
        drawtext(printer, blockx, blocky + ald::times(h12, k), buyer.line[static_cast<size_t>(k)]);
}

bool labelshowsaddress(const LabelSheet& sheet, const QString& address)
{
    const AddressLines lines = splitaddress(address);
    const int shown = sheet.layout == LabelLayout::Parcel ? lines.count : std::min(lines.count, sheet.lines);
    return std::any_of(lines.line.begin(), lines.line.begin() + shown, isvisibletext);
}

bool printaverylabel(Printer& printer, const QString& labeltype, const QString& address)
{
    if (labeltype == kPriorityMailLabel)
        return printcustomlabel(printer, address);
    try {
        const LabelSheet* sheet = labelsheet(labeltype);
        if (!sheet) {
            tellnosheet(labeltype);
            return false;
        }
        // An address with nothing to see on the label is no label: none of the sheet is used.
        if (!labelshowsaddress(*sheet, address)) {
            tellnothingtoprint();
            return false;
        }
        std::int16_t position = settings().labelposition;
        if (position < 1 || position > sheet->count()) {
            // A full sheet is ejected before the next label, never after the last: the sheet of a
            // document that has drawn nothing yet is a fresh one already.
            if (position > sheet->count() && printer.documentOpen())
                printer.NewPage();
            position = 1;
        }
        printer.setPaper(sheet->page, PrintOrigin::PaperEdge);
        // The sheet's geometry is upright; a landscape Priority Mail label printed before must not
        // turn it.
        printer.setOrientation(PrintOrientation::Portrait);
        const PrintOffsets off = printoffsets();
        const TwipsPoint corner = labelorigin(*sheet, position);
        const TwipsPoint origin{corner.x + off.h, corner.y + off.v};
        const AddressLines lines = splitaddress(address);
        const int n = std::min(lines.count, sheet->lines);
        switch (sheet->layout) {
        case LabelLayout::Parcel:
            printspeciallabel(printer, origin, address);
            break;
        case LabelLayout::ShipTo:
            if (settings().labelreturnaddress == 1) {
                ald::printwithreturnaddress(printer, *sheet, origin, lines, n);
                break;
            }
            [[fallthrough]];
        case LabelLayout::Centred:
            ald::printcentred(printer, *sheet, origin, lines, n);
            break;
        }
        setSetting(&Settings::labelposition, static_cast<std::int16_t>(position + 1));
        return true;
    } catch (const PrinterError& e) {
        showErrorBox(e.number(), e.description(), QStringLiteral("Print Label Error"));
    } catch (const std::exception& e) {
        showErrorBox(5, QString::fromStdString(e.what()), QStringLiteral("Print Label Error"));
    }
    return false;
}

} // namespace bm
