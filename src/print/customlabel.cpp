#include "print/customlabel.h"

#include "core/globals.h"
#include "core/helpers.h"
#include "invoice/addresslines.h"
#include "platform/printer.h"
#include "platform/tablefile.h"
#include "platform/textdecoding.h"
#include "platform/textvalues.h"
#include "print/averylabels.h"
#include "print/printdraw.h"
#include "print/printerchoice.h"

#include <QFile>
#include <QRect>
#include <QStringList>

#include <algorithm>
#include <array>
#include <limits>
#include <variant>

namespace bm {

namespace customlabel_detail {

using Field = std::variant<bool CustomLabelLayout::*, std::int16_t CustomLabelLayout::*, Twips CustomLabelLayout::*,
                           QString CustomLabelLayout::*>;

// The file's lines, in its order (which is not the record's): reader and writer both walk this.
const std::array<Field, 17>& lines()
{
    using L = CustomLabelLayout;
    static const std::array<Field, 17> table{
        &L::layoutsaved, &L::shiptobold,      &L::shiptoitalic, &L::shiptofontname, &L::shiptofontsize, &L::shiptoleft,
        &L::shiptotop,   &L::highquality,     &L::landscape,    &L::noreturnaddress, &L::printername,   &L::returnbold,
        &L::returnitalic, &L::returnfontname, &L::returnfontsize, &L::returnleft,   &L::returntop};
    return table;
}

// A number as the program writes it: a blank in the sign's place unless negative, no zero before
// the point of a fraction, one blank after.
QString numbertext(const QString& plain)
{
    QString text = plain;
    if (text.startsWith(QLatin1String("0.")))
        text.remove(0, 1);
    else if (text.startsWith(QLatin1String("-0.")))
        text.remove(1, 1);
    return (text.startsWith(QLatin1Char('-')) ? QString() : QStringLiteral(" ")) + text + QLatin1Char(' ');
}

std::optional<DecimalNumber> leadingnumber(const QString& line)
{
    return leadingDecimal(line, NumberRule::Plain);
}

std::int16_t wholeofline(const QString& line)
{
    const std::optional<DecimalNumber> number = leadingnumber(line);
    const std::optional<std::int64_t> whole = number ? number->rounded() : std::optional<std::int64_t>(0);
    if (!whole || *whole < std::numeric_limits<std::int16_t>::min() || *whole > std::numeric_limits<std::int16_t>::max())
        return 0;
    return static_cast<std::int16_t>(*whole);
}

// One block of the label as it prints: its lines at (x, y) down, each one "H" lower, in its font.
struct Block {
    PrintFont font;
    Twips x;
    Twips y;
    Twips h;
    std::vector<QString> lines;
};

// Why a block does not stand on the paper: its last line passes the printable foot, or `word` is
// wider than the room before the printable edge; or, with `printsOver`, a line of it would print over
// a line of the other block.
struct BlockDoesNotFit {
    QString word;
    bool printsOver = false;
};

// The inked rectangle of each line of the block that leaves a mark.
std::vector<QRect> inkOf(Printer& printer, const Block& block)
{
    printer.setFontName(block.font.name);
    printer.setFontSize(block.font.size);
    printer.setFontBold(block.font.bold);
    printer.setFontItalic(block.font.italic);
    std::vector<QRect> ink;
    for (size_t k = 0; k < block.lines.size(); ++k) {
        if (!isvisibletext(block.lines[k]))
            continue;
        const Twips top = block.y + Twips(static_cast<int>(k) * block.h.count());
        ink.emplace_back(block.x.count(), top.count(), printer.TextWidth(block.lines[k]).count(),
                         printer.TextHeight(block.lines[k]).count());
    }
    return ink;
}

// Whether a line of one block would print over a line of the other: a block whose long lines were
// wrapped reaches further down than the seller placed the other one from it.
bool blocksOverlap(Printer& printer, const Block& a, const Block& b)
{
    const std::vector<QRect> inka = inkOf(printer, a);
    const std::vector<QRect> inkb = inkOf(printer, b);
    return std::any_of(inka.begin(), inka.end(), [&inkb](const QRect& r) {
        return std::any_of(inkb.begin(), inkb.end(), [&r](const QRect& s) { return r.intersects(s); });
    });
}

// The six lines of `address` set at (x, y) in the block's font: a line that would pass the paper's
// printable edge is wrapped at its blanks onto the next, the lines after it moving down.
std::variant<Block, BlockDoesNotFit> layoutBlock(Printer& printer, const QString& address, const QString& font,
                                                 std::int16_t size, std::int16_t bold, std::int16_t italic, Twips x,
                                                 Twips y)
{
    const AddressLines lines = splitaddress(address);
    printer.setFontName(font);
    printer.setFontSize(Twips::fromPoints(size));
    printer.setFontBold(bold == 1);
    printer.setFontItalic(italic == 1);
    Block block{printer.font(), x, y, printer.TextHeight(QStringLiteral("H")), {}};
    // Most printers print no nearer the paper's edge than this.
    const PaperSize paper = printer.paper();
    const Twips right = paper.width - kPrintableMargin;
    const Twips bottom = paper.height - kPrintableMargin;
    for (const QString& line : lines.line) {
        QString word;
        const std::optional<std::vector<QString>> wrapped = wrappedLines(printer, line, right - x, false, &word);
        if (!wrapped)
            return BlockDoesNotFit{word};
        block.lines.insert(block.lines.end(), wrapped->begin(), wrapped->end());
    }
    for (size_t k = block.lines.size(); k > 0; --k) {
        if (!isvisibletext(block.lines[k - 1]))
            continue;
        if (y + Twips(static_cast<int>(k) * block.h.count()) > bottom)
            return BlockDoesNotFit{};
        break;
    }
    return block;
}

void drawBlock(Printer& printer, const Block& block)
{
    printer.setFontName(block.font.name);
    printer.setFontSize(block.font.size);
    printer.setFontBold(block.font.bold);
    printer.setFontItalic(block.font.italic);
    for (size_t k = 0; k < block.lines.size(); ++k)
        drawtext(printer, block.x, block.y + Twips(static_cast<int>(k) * block.h.count()), block.lines[k]);
}

// Both blocks of the label to `address` as they print on `printer` (its paper and orientation set);
// none, `told` saying why, when one of them does not stand on the paper.
std::optional<std::vector<Block>> layoutlabel(Printer& printer, const QString& address, std::optional<Failure>& told,
                                              LabelFit* fit = nullptr)
{
    const CustomLabelLayout& layout = customlabellayout();
    std::vector<Block> blocks;
    const auto refuse = [&](const BlockDoesNotFit& e, bool returnaddress) {
        const QString why = e.printsOver ? QStringLiteral(": it would print over the return address")
                            : e.word.isEmpty() ? QStringLiteral(": its last lines run past the foot of the paper")
                                               : QStringLiteral(": \"%1\" is too wide").arg(e.word);
        const QString text =
            returnaddress
                ? QStringLiteral("Your return address does not fit on the Priority Mail label, even with its long lines "
                                 "wrapped%1. No label was printed. Shorten it in File - Setup, or move it or choose a "
                                 "smaller font under Return Address Settings in Priority/Custom Label Setup.")
                      .arg(why)
                : QStringLiteral("The address of \"%1\" does not fit on the Priority Mail label, even with its long "
                                 "lines wrapped%2. It was not printed. Shorten its lines, or move it or choose a smaller "
                                 "font under Destination Address Settings in Priority/Custom Label Setup.")
                      .arg(splitaddress(address).line[0].trimmed(), why);
        told = Failure::inMessageBox(text, QStringLiteral("Print Label Error"));
        if (fit)
            *fit = returnaddress ? LabelFit::ReturnAddressTooLarge : LabelFit::AddressTooLarge;
    };
    if (layout.noreturnaddress == 0) {
        auto back = layoutBlock(printer, g().selleraddress, layout.returnfontname, layout.returnfontsize,
                                layout.returnbold, layout.returnitalic, layout.returnleft, layout.returntop);
        if (const auto* e = std::get_if<BlockDoesNotFit>(&back)) {
            refuse(*e, true);
            return std::nullopt;
        }
        blocks.push_back(std::get<Block>(std::move(back)));
    }
    auto shipto = layoutBlock(printer, address, layout.shiptofontname, layout.shiptofontsize, layout.shiptobold,
                              layout.shiptoitalic, layout.shiptoleft, layout.shiptotop);
    if (const auto* e = std::get_if<BlockDoesNotFit>(&shipto)) {
        refuse(*e, false);
        return std::nullopt;
    }
    blocks.push_back(std::get<Block>(std::move(shipto)));
    // The address is the one told: another address may stand clear of the same return block.
    if (blocks.size() == 2 && blocksOverlap(printer, blocks[0], blocks[1])) {
        refuse(BlockDoesNotFit{QString(), true}, false);
        return std::nullopt;
    }
    if (fit)
        *fit = LabelFit::Fits;
    return blocks;
}

} // namespace customlabel_detail

namespace cld = customlabel_detail;

CustomLabelLayout& customlabellayout()
{
    static CustomLabelLayout layout;
    return layout;
}

QString customlabelpath()
{
    return g().apppath + QStringLiteral("/Config/customlabel.cfg");
}

CustomLabelLayout customlabeloftext(const QString& text, const CustomLabelLayout& defaults)
{
    CustomLabelLayout layout = defaults;
    QStringList lines = text.split(QStringLiteral("\n"));
    // The last line's own end leaves an empty piece after it, which is no line of the file.
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    for (size_t i = 0; i < cld::lines().size() && static_cast<qsizetype>(i) < lines.size(); ++i) {
        QString line = lines[static_cast<qsizetype>(i)];
        if (line.endsWith(QLatin1Char('\r')))
            line.chop(1);
        std::visit(
            [&layout, &line](auto member) {
                using T = std::remove_reference_t<decltype(layout.*member)>;
                if constexpr (std::is_same_v<T, QString>) {
                    layout.*member = line;
                } else if constexpr (std::is_same_v<T, bool>) {
                    const std::optional<DecimalNumber> number = cld::leadingnumber(line);
                    layout.*member = number && !number->isZero();
                } else if constexpr (std::is_same_v<T, Twips>) {
                    const std::optional<DecimalNumber> number = cld::leadingnumber(line);
                    layout.*member = number ? Twips::fromInches(*number).value_or(Twips()) : Twips();
                } else {
                    layout.*member = cld::wholeofline(line);
                }
            },
            cld::lines()[i]);
    }
    return layout;
}

QByteArray customlabeltext(const CustomLabelLayout& layout)
{
    QString text;
    for (const cld::Field& field : cld::lines()) {
        std::visit(
            [&layout, &text](auto member) {
                using T = std::remove_cvref_t<decltype(layout.*member)>;
                if constexpr (std::is_same_v<T, QString>)
                    text += layout.*member;
                else if constexpr (std::is_same_v<T, bool>)
                    text += cld::numbertext(layout.*member ? QStringLiteral("1") : QStringLiteral("0"));
                else if constexpr (std::is_same_v<T, Twips>)
                    text += cld::numbertext((layout.*member).inchesText());
                else
                    text += cld::numbertext(QString::number(layout.*member));
            },
            field);
        text += QStringLiteral("\r\n");
    }
    return text.toUtf8();
}

void loadcustomlabel()
{
    CustomLabelLayout defaults;
    defaults.printername = printer().DeviceName();
    QFile file(customlabelpath());
    // A file that cannot be read is not a layout never saved: the seller is told, and it is left as
    // it is (no save writes over it).
    if (!file.exists() || tellunreadablefile(customlabelpath(), QStringLiteral("Error Reading Custom Label Setup"))
        || !file.open(QIODevice::ReadOnly)) {
        customlabellayout() = defaults;
        return;
    }
    customlabellayout() = customlabeloftext(decodeUtf8OrWindows1252(file.readAll()), defaults);
}

std::optional<Failure> savecustomlabel()
{
    try {
        writeFileAtomically(customlabelpath(), customlabeltext(customlabellayout()));
        return std::nullopt;
    } catch (const TableFileError& e) {
        return Failure::inFailureBox(75, e.message(), QStringLiteral("Error Saving Custom Label Setup"));
    }
}

std::optional<Failure> missingReturnAddress()
{
    if (customlabellayout().noreturnaddress != 0 || !trimBlanks(g().selleraddress).isEmpty())
        return std::nullopt;
    return Failure::inMessageBox(QStringLiteral("You need to supply your return address"),
                                 QStringLiteral("Seller Address Not Present"));
}

bool printcustomlabel(Printer& printer, const QString& address, std::optional<Failure>& told)
{
    const CustomLabelLayout& layout = customlabellayout();
    // The windows offer the set-up before they print (printlabelorsetup).
    if (!layout.layoutsaved)
        return false;
    // The label is for the buyer's address: with nothing of it to see, the return block alone would
    // go out as the label.
    const AddressLines shipto = splitaddress(address);
    if (std::none_of(shipto.line.begin(), shipto.line.end(), isvisibletext)) {
        told = nothingToPrint();
        return false;
    }
    try {
        setprinter(layout.printername, told);
        if (told)
            return false;
        printer.setPrintQuality(layout.highquality == 1 ? -4 : -2);
        printer.setOrientation(layout.landscape == 1 ? PrintOrientation::Landscape : PrintOrientation::Portrait);
        told = missingReturnAddress();
        if (told)
            return false;
        // Laid out whole, on a copy of the printer, before anything is drawn: a label that does not
        // stand on the paper is told and uses none, and the printer keeps its paper for what follows.
        Printer trial = printer;
        trial.setPaper(std::nullopt, PrintOrigin::PaperEdge);
        const std::optional<std::vector<cld::Block>> blocks = cld::layoutlabel(trial, address, told);
        if (!blocks)
            return false;
        printer.setDocumentName(QStringLiteral("Priority Mail Label"));
        printer.setPaper(std::nullopt, PrintOrigin::PaperEdge);
        for (const cld::Block& block : *blocks)
            cld::drawBlock(printer, block);
        return printer.EndDoc();
    } catch (const PrinterError& e) {
        printer.KillDoc();
        told = Failure::inFailureBox(e.number(), e.description(), QStringLiteral("Error Printing Custom Label"));
    } catch (const std::exception& e) {
        printer.KillDoc();
        told = Failure::inFailureBox(5, QString::fromStdString(e.what()), QStringLiteral("Error Printing Custom Label"));
    }
    return false;
}

LabelFit customLabelFits(const Printer& printer, const QString& address, std::optional<Failure>& told)
{
    const CustomLabelLayout& layout = customlabellayout();
    if (!layout.layoutsaved || (layout.noreturnaddress == 0 && trimBlanks(g().selleraddress).isEmpty()))
        return LabelFit::Fits; // printing it asks for what is missing
    // The paper is the layout's printer's, turned as the layout turns it.
    Printer trial = printer;
    if (trial.printerNames().contains(layout.printername))
        trial.setDeviceName(layout.printername);
    trial.setOrientation(layout.landscape == 1 ? PrintOrientation::Landscape : PrintOrientation::Portrait);
    trial.setPaper(std::nullopt, PrintOrigin::PaperEdge);
    LabelFit fit = LabelFit::Fits;
    cld::layoutlabel(trial, address, told, &fit);
    return fit;
}

QString samplelabeladdress()
{
    return QStringLiteral("John Q Customer\r\n1 Maple Lane\r\nNew York, NY 10101");
}

} // namespace bm
