#include "print/averylabels.h"

#include "core/globals.h"
#include "core/settings.h"
#include "invoice/addresslines.h"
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
// No line comes nearer a label's published edge than this (0.5 mm is 28.3 twips): a sheet fed half a
// millimetre off still prints every line whole.
constexpr Twips kEdgeClear{29};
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

// The smallest type an address is shrunk to: four points under the sheet's own size, never under
// five points, below which a label's lines no longer read at arm's length.
Twips smallestsize(Twips size)
{
    return std::max(Twips::fromPoints(5), size - Twips::fromPoints(4));
}

// What keeps an address off its label: more lines than the label holds even wrapped in the smallest
// type, or one word (`word`) wider than a line in it. `returnaddress`: the seller's own address beside
// it, which no label of that kind holds.
class AddressDoesNotFit : public std::runtime_error
{
public:
    explicit AddressDoesNotFit(QString word_ = QString(), bool returnaddress_ = false)
        : std::runtime_error("does not fit")
        , word(std::move(word_))
        , returnaddress(returnaddress_)
    {
    }
    QString word;
    bool returnaddress;
};

// Lines set in `width` (the first after `lead`, "Ship to: ") and `height`: whole, in the largest size
// from `size` down to its smallest by half points at which every line stands on one line of its own;
// else wrapped at their blanks, in the largest size at which the wrapped block stands in the height.
// Throws AddressDoesNotFit when even the smallest size holds them in neither way.
struct FittedLines {
    Twips size;
    Twips lh;
    std::vector<QString> lines;
};
FittedLines fitlines(Printer& printer, const QString& font, Twips size, const std::vector<QString>& lines, Twips width,
                     Twips height, const QString& lead = QString())
{
    printer.setFontName(font);
    std::vector<Twips> sizes;
    const Twips smallest = smallestsize(size);
    for (Twips at = size; at > smallest; at = at - Twips(10))
        sizes.push_back(at);
    sizes.push_back(smallest);
    const auto stands = [&height](Twips lh, size_t n) { return times(lh, static_cast<int>(n)) <= height; };
    for (const Twips at : sizes) {
        printer.setFontSize(at);
        const Twips lh = lineheight(printer);
        const Twips room = width - printer.TextWidth(lead);
        if (stands(lh, lines.size()) && std::none_of(lines.begin(), lines.end(), [&](const QString& line) {
                return printer.TextWidth(line) > room;
            }))
            return {at, lh, lines};
    }
    QString toolong;
    for (const Twips at : sizes) {
        printer.setFontSize(at);
        const Twips lh = lineheight(printer);
        const Twips room = width - printer.TextWidth(lead);
        FittedLines fitted{at, lh, {}};
        toolong.clear();
        for (const QString& line : lines) {
            const std::optional<std::vector<QString>> wrapped = wrappedLines(printer, line, room, false, &toolong);
            if (!wrapped)
                break;
            fitted.lines.insert(fitted.lines.end(), wrapped->begin(), wrapped->end());
        }
        if (toolong.isEmpty() && stands(lh, fitted.lines.size()))
            return fitted;
    }
    throw AddressDoesNotFit(toolong);
}

// The address lines a label prints: all of them, the first trimmed as it follows "Ship to: ". Empty
// lines after the last (Enter pressed after it) leave no mark: they take no room.
std::vector<QString> shownlines(const AddressLines& lines, bool shipto)
{
    std::vector<QString> shown(lines.line.begin(), lines.line.begin() + std::max(1, lines.count));
    while (shown.size() > 1 && !isvisibletext(shown.back()))
        shown.pop_back();
    if (shipto)
        shown[0] = shown[0].trimmed();
    return shown;
}

void printcentred(Printer& printer, const LabelSheet& sheet, TwipsPoint origin, const AddressLines& lines)
{
    const FittedLines fitted = fitlines(printer, sheet.fontname, sheet.fontsize, shownlines(lines, false),
                                        sheet.label.width - kInset - kInset, sheet.label.height - kEdgeClear - kEdgeClear);
    const int n = static_cast<int>(fitted.lines.size());
    const Twips top = origin.y + halfof(sheet.label.height, times(fitted.lh, n));
    for (int k = 0; k < n; ++k) {
        const QString& text = fitted.lines[static_cast<size_t>(k)];
        drawtext(printer, origin.x + halfof(sheet.label.width, printer.TextWidth(text)), top + times(fitted.lh, k), text);
    }
}

// The seller's return address at the left, the address as a "Ship to: " block ending near the right
// edge, clear of the return address; both centred in the label's height.
void printwithreturnaddress(Printer& printer, const LabelSheet& sheet, TwipsPoint origin, const AddressLines& lines)
{
    // The return address takes at most two fifths of the label.
    const Twips returnroom = Twips(sheet.label.width.count() * 2 / 5) - kInset;
    const Twips height = sheet.label.height - kEdgeClear - kEdgeClear;
    const Twips returnwidth = printreturnaddress(printer, origin.x + kInset, origin.y + kEdgeClear, height, returnroom);
    const Twips blockleft = origin.x + kInset + returnwidth + kInset;
    const Twips blockright = origin.x + sheet.label.width - kShipToMargin;
    const FittedLines fitted = fitlines(printer, sheet.fontname, sheet.fontsize, shownlines(lines, true),
                                        blockright - blockleft, height, shipto());
    const int n = static_cast<int>(fitted.lines.size());
    Twips widest;
    for (const QString& line : fitted.lines)
        widest = std::max(widest, printer.TextWidth(line));
    const Twips indent = blockright - widest;
    const Twips y = origin.y + halfof(sheet.label.height, times(fitted.lh, n));
    drawtext(printer, indent - printer.TextWidth(shipto()), y, shipto() + fitted.lines[0]);
    for (int k = 1; k < n; ++k)
        drawtext(printer, indent, y + times(fitted.lh, k), fitted.lines[static_cast<size_t>(k)]);
}

// A line of the parcel label's return block, whole within `right`: the block has no room for a
// further line, so a line too wide is the seller's to shorten.
void drawReturnLine(Printer& printer, Twips x, Twips y, const QString& text, Twips right)
{
    if (printer.TextWidth(text) > right - x)
        throw AddressDoesNotFit(text, true);
    drawtext(printer, x, y, text);
}

} // namespace averylabels_detail

namespace ald = averylabels_detail;

Failure noLabelSheet(const QString& labeltype)
{
    return Failure::inMessageBox(
        QStringLiteral("\"%1\" is no Avery label type. Choose the Avery Type in File - Setup - Printer - Label Setup.")
            .arg(labeltype),
        QStringLiteral("Print Label Error"), MsgIcon::Critical);
}

Failure nothingToPrint()
{
    return Failure::inMessageBox(QStringLiteral("The address has nothing to print: no label was used."),
                                 QStringLiteral("Print Label Error"), MsgIcon::Exclamation);
}

Twips printreturnaddress(Printer& printer, Twips x, Twips top, Twips height, Twips width)
{
    const AddressLines seller = splitaddress(g().selleraddress);
    ald::FittedLines fitted;
    try {
        fitted = ald::fitlines(printer, QStringLiteral("Small Fonts"), Twips::fromPoints(6),
                               ald::shownlines(seller, false), width, height);
    } catch (const ald::AddressDoesNotFit& e) {
        throw ald::AddressDoesNotFit(e.word, true);
    }
    const int n = static_cast<int>(fitted.lines.size());
    const Twips y = top + ald::halfof(height, ald::times(fitted.lh, n));
    Twips widest;
    for (int k = 0; k < n; ++k) {
        const QString& text = fitted.lines[static_cast<size_t>(k)];
        drawtext(printer, x, y + ald::times(fitted.lh, k), text);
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
        ald::drawReturnLine(printer, x + Twips(800), y + Twips(100), seller.line[0], right);
        const Twips h10 = printer.TextHeight(QStringLiteral("H"));
        printer.setFontSize(Twips::fromPoints(8));
        const Twips h8 = printer.TextHeight(QStringLiteral("H"));
        // Five lines fit beside the logo; a sixth is left out.
        for (int k = 1; k < 5; ++k)
            ald::drawReturnLine(printer, x + Twips(800), y + Twips(100) + h10 + ald::times(h8, k - 1),
                                seller.line[static_cast<size_t>(k)], right);
    }
    const AddressLines buyer = splitaddress(address);
    const Twips blockx = x + Twips(1440);
    const Twips blocky = y + Twips(1080);
    // The block is shrunk, or its long lines wrapped, until it stands above the label's bottom and
    // short of its right edge.
    const ald::FittedLines fitted =
        ald::fitlines(printer, QStringLiteral("Times New Roman"), Twips::fromPoints(12), ald::shownlines(buyer, true),
                      origin.x + labelwidth - ald::kInset - blockx, origin.y + labelheight - ald::kInset - blocky);
    drawtext(printer, blockx - printer.TextWidth(ald::shipto()), blocky, ald::shipto() + fitted.lines[0]);
    for (int k = 1; k < static_cast<int>(fitted.lines.size()); ++k)
        drawtext(printer, blockx, blocky + ald::times(fitted.lh, k), fitted.lines[static_cast<size_t>(k)]);
}

// Every line of the address is printed (shrunk or wrapped to fit where need be), whatever the sheet.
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

// Why no label holds the address, and what can be done about it.
LabelFit tell(const LabelSheet& sheet, const QString& address, const AddressDoesNotFit& e, std::optional<Failure>& told)
{
    const QString why = e.word.isEmpty() ? QString() : QStringLiteral(": \"%1\" is too wide").arg(e.word);
    const QString title = QStringLiteral("Print Label Error");
    if (e.returnaddress) {
        told = Failure::inMessageBox(
            QStringLiteral("Your return address does not fit on a %1 label, even in the smallest type%2. No label was "
                           "printed. Shorten it in File - Setup, or clear \"Include Return Address on Avery Labels\" in "
                           "File - Setup - Printer - Label Setup.")
                .arg(sheet.code, why),
            title);
        return LabelFit::ReturnAddressTooLarge;
    }
    told = Failure::inMessageBox(
        QStringLiteral("The address of \"%1\" does not fit on a %2 label, even in the smallest type%3. It was not "
                       "printed. Shorten its lines, or choose a larger Avery Type in File - Setup - Printer - Label Setup.")
            .arg(splitaddress(address).line[0].trimmed(), sheet.code, why),
        title);
    return LabelFit::AddressTooLarge;
}

// Whether the address fits its label, laid out on a page of its own; when it does not, `told` says so.
LabelFit fitsortell(const Printer& printer, const LabelSheet& sheet, const QString& address, std::optional<Failure>& told)
{
    Printer trial = printer;
    trial.setPaper(sheet.page, PrintOrigin::PaperEdge);
    trial.setOrientation(PrintOrientation::Portrait);
    try {
        layoutlabel(trial, sheet, labelorigin(sheet, 1), address);
        return LabelFit::Fits;
    } catch (const AddressDoesNotFit& e) {
        return tell(sheet, address, e, told);
    }
}

} // namespace averylabels_detail

LabelFit averylabelfits(const Printer& printer, const QString& labeltype, const QString& address,
                        std::optional<Failure>& told)
{
    const LabelSheet* sheet = labelsheet(labeltype);
    if (!sheet)
        return LabelFit::Fits; // printing it tells that the type is no sheet
    try {
        return ald::fitsortell(printer, *sheet, address, told);
    } catch (const std::exception&) {
        return LabelFit::Fits; // a printer failure is told when the label is printed
    }
}

bool printaverylabel(Printer& printer, const QString& labeltype, const QString& address, std::optional<Failure>& told)
{
    if (labeltype == kPriorityMailLabel)
        return printcustomlabel(printer, address, told);
    try {
        const LabelSheet* sheet = labelsheet(labeltype);
        if (!sheet) {
            told = noLabelSheet(labeltype);
            return false;
        }
        // An address with nothing to see on the label is no label: none of the sheet is used.
        if (!labelshowsaddress(*sheet, address)) {
            told = nothingToPrint();
            return false;
        }
        // A label that cannot hold its address is told before any of it reaches the sheet.
        if (ald::fitsortell(printer, *sheet, address, told) != LabelFit::Fits)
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
        told = Failure::inErrorBox(e.number(), e.description(), QStringLiteral("Print Label Error"));
    } catch (const std::exception& e) {
        told = Failure::inErrorBox(5, QString::fromStdString(e.what()), QStringLiteral("Print Label Error"));
    }
    return false;
}

} // namespace bm
