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

// The smallest type an address is shrunk to before its lines are cut: four points under the
// sheet's own size, never under five points.
Twips smallestsize(Twips size)
{
    return std::max(Twips::fromPoints(5), size - Twips::fromPoints(4));
}

// Lines set in the largest size, from `size` down to its smallest by half points, at which all of
// them stand in `width` (the first after `lead`, "Ship to: ") and `height`; at the smallest size a
// line still too wide is cut with an ellipsis. None when even the smallest size is too tall.
struct FittedLines {
    Twips size;
    Twips lh;
    std::vector<QString> lines;
};
std::optional<FittedLines> fitlines(Printer& printer, const QString& font, Twips size, const std::vector<QString>& lines,
                                    Twips width, Twips height, const QString& lead = QString())
{
    printer.setFontName(font);
    const Twips smallest = smallestsize(size);
    for (Twips at = size;; at = at - Twips(10)) {
        printer.setFontSize(std::max(at, smallest));
        const Twips lh = lineheight(printer);
        const Twips room = width - printer.TextWidth(lead);
        const bool last = at <= smallest;
        if (times(lh, static_cast<int>(lines.size())) > height) {
            if (last)
                return std::nullopt;
            continue;
        }
        const bool wide = std::any_of(lines.begin(), lines.end(),
                                      [&](const QString& line) { return printer.TextWidth(line) > room; });
        if (!wide || last) {
            FittedLines fitted{printer.font().size, lh, {}};
            for (const QString& line : lines)
                fitted.lines.push_back(elided(printer, line, room));
            return fitted;
        }
    }
}

// The address lines a label prints: all of them, the first trimmed as it follows "Ship to: ".
std::vector<QString> shownlines(const AddressLines& lines, bool shipto)
{
    std::vector<QString> shown(lines.line.begin(), lines.line.begin() + std::max(1, lines.count));
    if (shipto)
        shown[0] = shown[0].trimmed();
    return shown;
}

class AddressDoesNotFit : public std::runtime_error
{
public:
    AddressDoesNotFit()
        : std::runtime_error("does not fit")
    {
    }
};

void printcentred(Printer& printer, const LabelSheet& sheet, TwipsPoint origin, const AddressLines& lines)
{
    const std::optional<FittedLines> fitted =
        fitlines(printer, sheet.fontname, sheet.fontsize, shownlines(lines, false),
                 sheet.label.width - kInset - kInset, sheet.label.height);
    if (!fitted)
        throw AddressDoesNotFit();
    const int n = static_cast<int>(fitted->lines.size());
    const Twips top = origin.y + halfof(sheet.label.height, times(fitted->lh, n));
    for (int k = 0; k < n; ++k) {
        const QString& text = fitted->lines[static_cast<size_t>(k)];
        drawtext(printer, origin.x + halfof(sheet.label.width, printer.TextWidth(text)), top + times(fitted->lh, k), text);
    }
}

// The seller's return address at the left, the address as a "Ship to: " block ending near the right
// edge, clear of the return address; both centred in the label's height.
void printwithreturnaddress(Printer& printer, const LabelSheet& sheet, TwipsPoint origin, const AddressLines& lines)
{
    // The return address takes at most two fifths of the label.
    const Twips returnroom = Twips(sheet.label.width.count() * 2 / 5) - kInset;
    const Twips returnwidth = printreturnaddress(printer, origin.x + kInset, origin.y, sheet.label.height, returnroom);
    const Twips blockleft = origin.x + kInset + returnwidth + kInset;
    const Twips blockright = origin.x + sheet.label.width - kShipToMargin;
    const std::optional<FittedLines> fitted =
        fitlines(printer, sheet.fontname, sheet.fontsize, shownlines(lines, true), blockright - blockleft,
                 sheet.label.height, shipto());
    if (!fitted)
        throw AddressDoesNotFit();
    const int n = static_cast<int>(fitted->lines.size());
    Twips widest;
    for (const QString& line : fitted->lines)
        widest = std::max(widest, printer.TextWidth(line));
    const Twips indent = blockright - widest;
    const Twips y = origin.y + halfof(sheet.label.height, times(fitted->lh, n));
    drawtext(printer, indent - printer.TextWidth(shipto()), y, shipto() + fitted->lines[0]);
    for (int k = 1; k < n; ++k)
        drawtext(printer, indent, y + times(fitted->lh, k), fitted->lines[static_cast<size_t>(k)]);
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

Twips printreturnaddress(Printer& printer, Twips x, Twips top, Twips height, Twips width)
{
    const AddressLines seller = splitaddress(g().selleraddress);
    const std::optional<ald::FittedLines> fitted = ald::fitlines(
        printer, QStringLiteral("Small Fonts"), Twips::fromPoints(6), ald::shownlines(seller, false), width, height);
    if (!fitted)
        throw ald::AddressDoesNotFit();
    const int n = static_cast<int>(fitted->lines.size());
    const Twips y = top + ald::halfof(height, ald::times(fitted->lh, n));
    Twips widest;
    for (int k = 0; k < n; ++k) {
        const QString& text = fitted->lines[static_cast<size_t>(k)];
        drawtext(printer, x, y + ald::times(fitted->lh, k), text);
        widest = std::max(widest, printer.TextWidth(text));
    }
    return widest;
}

void printspeciallabel(Printer& printer, TwipsPoint origin, Twips labelwidth, Twips labelheight, const QString& address)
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
        const Twips right = origin.x + labelwidth - ald::kInset;
        printer.setFontName(QStringLiteral("Times New Roman"));
        printer.setFontSize(Twips::fromPoints(10));
        drawclipped(printer, x + Twips(800), y + Twips(100), seller.line[0], right);
        const Twips h10 = printer.TextHeight(QStringLiteral("H"));
        printer.setFontSize(Twips::fromPoints(8));
        const Twips h8 = printer.TextHeight(QStringLiteral("H"));
        // Five lines fit beside the logo; a sixth is left out.
        for (int k = 1; k < 5; ++k)
            drawclipped(printer, x + Twips(800), y + Twips(100) + h10 + ald::times(h8, k - 1),
                        seller.line[static_cast<size_t>(k)], right);
    }
    const AddressLines buyer = splitaddress(address);
    const Twips blockx = x + Twips(1440);
    const Twips blocky = y + Twips(1080);
    // The block is shrunk until its lines stand above the label's bottom and short of its right edge.
    const std::optional<ald::FittedLines> fitted =
        ald::fitlines(printer, QStringLiteral("Times New Roman"), Twips::fromPoints(12), ald::shownlines(buyer, true),
                      origin.x + labelwidth - ald::kInset - blockx,
                      origin.y + labelheight - ald::kInset - blocky);
    if (!fitted)
        throw ald::AddressDoesNotFit();
    drawtext(printer, blockx - printer.TextWidth(ald::shipto()), blocky, ald::shipto() + fitted->lines[0]);
    for (int k = 1; k < static_cast<int>(fitted->lines.size()); ++k)
        drawtext(printer, blockx, blocky + ald::times(fitted->lh, k), fitted->lines[static_cast<size_t>(k)]);
}

// Every line of the address is printed (shrunk to fit where need be), whatever the sheet.
bool labelshowsaddress(const LabelSheet&, const QString& address)
{
    const AddressLines lines = splitaddress(address);
    return std::any_of(lines.line.begin(), lines.line.begin() + lines.count, isvisibletext);
}

namespace averylabels_detail {

// Draws the label of `address` on `sheet` with its top-left corner (offsets included) at `origin`.
void layoutlabel(Printer& printer, const LabelSheet& sheet, TwipsPoint origin, const QString& address)
{
    switch (sheet.layout) {
    case LabelLayout::Parcel:
        printspeciallabel(printer, origin, sheet.label.width, sheet.label.height, address);
        return;
    case LabelLayout::ShipTo:
        if (settings().labelreturnaddress == 1) {
            printwithreturnaddress(printer, sheet, origin, splitaddress(address));
            return;
        }
        [[fallthrough]];
    case LabelLayout::Centred:
        printcentred(printer, sheet, origin, splitaddress(address));
        return;
    }
}

// Whether the address fits its label, laid out on a page of its own; when it does not, the seller is
// told whose address it is.
bool fitsortell(const Printer& printer, const LabelSheet& sheet, const QString& address)
{
    Printer trial = printer;
    trial.setPaper(sheet.page, PrintOrigin::PaperEdge);
    trial.setOrientation(PrintOrientation::Portrait);
    try {
        layoutlabel(trial, sheet, labelorigin(sheet, 1), address);
        return true;
    } catch (const AddressDoesNotFit&) {
        msgbox(QStringLiteral("The address of \"%1\" does not fit on a %2 label, even in the smallest type. "
                              "It was not printed.")
                   .arg(splitaddress(address).line[0].trimmed(), sheet.code),
               MsgButtons::OkOnly, QStringLiteral("Print Label Error"), MsgIcon::Exclamation);
        return false;
    }
}

} // namespace averylabels_detail

bool averylabelfits(const Printer& printer, const QString& labeltype, const QString& address)
{
    const LabelSheet* sheet = labelsheet(labeltype);
    if (!sheet)
        return true; // printing it tells that the type is no sheet
    try {
        return ald::fitsortell(printer, *sheet, address);
    } catch (const std::exception&) {
        return true; // a printer failure is told when the label is printed
    }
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
        // A label that cannot hold its address is told before any of it reaches the sheet.
        if (!ald::fitsortell(printer, *sheet, address))
            return false;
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
        ald::layoutlabel(printer, *sheet, {corner.x + off.h, corner.y + off.v}, address);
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
