#include "print/customlabel.h"

#include "core/globals.h"
#include "core/helpers.h"
#include "core/hooks.h"
#include "invoice/addresslines.h"
#include "platform/dialogs.h"
#include "platform/printer.h"
#include "platform/tablefile.h"
#include "platform/textdecoding.h"
#include "platform/textvalues.h"
#include "print/averylabels.h"
#include "print/printdraw.h"
#include "print/printerchoice.h"

#include <QFile>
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

// One block of six lines at (x, y) down, each line one "H" lower, in the block's font.
void printblockof(Printer& printer, const QString& address, const QString& font, std::int16_t size, std::int16_t bold,
                  std::int16_t italic, Twips x, Twips y)
{
    const AddressLines lines = splitaddress(address);
    printer.setFontName(font);
    printer.setFontSize(Twips::fromPoints(size));
    printer.setFontBold(bold == 1);
    printer.setFontItalic(italic == 1);
    const Twips h = printer.TextHeight(QStringLiteral("H"));
    for (size_t k = 0; k < lines.line.size(); ++k)
        drawtext(printer, x, y + Twips(static_cast<int>(k) * h.count()), lines.line[k]);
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

bool savecustomlabel()
{
    try {
        writeFileAtomically(customlabelpath(), customlabeltext(customlabellayout()));
        return true;
    } catch (const TableFileError& e) {
        showFailureBox(75, e.message(), QStringLiteral("Error Saving Custom Label Setup"));
        return false;
    }
}

bool printcustomlabel(Printer& printer, const QString& address)
{
    const CustomLabelLayout& layout = customlabellayout();
    // The windows offer the set-up before they print (printlabelorsetup).
    if (!layout.layoutsaved)
        return false;
    // The label is for the buyer's address: with nothing of it to see, the return block alone would
    // go out as the label.
    const AddressLines shipto = splitaddress(address);
    if (std::none_of(shipto.line.begin(), shipto.line.end(), isvisibletext)) {
        tellnothingtoprint();
        return false;
    }
    try {
        setprinter(layout.printername);
        printer.setPrintQuality(layout.highquality == 1 ? -4 : -2);
        printer.setOrientation(layout.landscape == 1 ? PrintOrientation::Landscape : PrintOrientation::Portrait);
        if (layout.noreturnaddress == 0) {
            if (trimBlanks(g().selleraddress).isEmpty())
                hooks().dialogs.editselleraddress();
            if (trimBlanks(g().selleraddress).isEmpty()) {
                msgbox(QStringLiteral("You need to supply your return address"), MsgButtons::OkOnly,
                       QStringLiteral("Seller Address Not Present"), MsgIcon::Exclamation);
                return false;
            }
        }
        printer.setDocumentName(QStringLiteral("Priority Mail Label"));
        printer.setPaper(std::nullopt, PrintOrigin::PaperEdge);
        if (layout.noreturnaddress == 0) {
            cld::printblockof(printer, g().selleraddress, layout.returnfontname, layout.returnfontsize,
                              layout.returnbold, layout.returnitalic, layout.returnleft, layout.returntop);
        }
        cld::printblockof(printer, address, layout.shiptofontname, layout.shiptofontsize, layout.shiptobold,
                          layout.shiptoitalic, layout.shiptoleft, layout.shiptotop);
        return printer.EndDoc();
    } catch (const PrinterError& e) {
        printer.KillDoc();
        showFailureBox(e.number(), e.description(), QStringLiteral("Error Printing Custom Label"));
    } catch (const std::exception& e) {
        printer.KillDoc();
        showFailureBox(5, QString::fromStdString(e.what()), QStringLiteral("Error Printing Custom Label"));
    }
    return false;
}

QString samplelabeladdress()
{
    return QStringLiteral("John Q Customer\r\n1 Maple Lane\r\nNew York, NY 10101");
}

} // namespace bm
