#include "printkit.h"

#include "print/averylabels.h"
#include "print/customlabel.h"
#include "print/labelsheets.h"
#include "support/scripteddialoghost.h"

#include <QRegularExpression>

#include <gtest/gtest.h>

namespace bm::addressfit_test {
namespace {

using test::ScriptedDialogHost;
using test::TextMatch;

// Half a millimetre in twips: the least room a label line keeps from its label's published edge.
constexpr double kClear = 1440 * 0.5 / 25.4;

// Lines too wide for their label even in its smallest type.
const QString kDock = QStringLiteral("Northwestern Regional Distribution Center LLC, Receiving Dock 14");
const QString kAttn = QStringLiteral("Attn: Receiving, Northwestern Regional Distribution Center LLC, Dock 14");
const QString kFiveLines = QStringLiteral("Dr. Amelia Richardson-Whitfield\r\nAcme Imports Ltd\r\n1500 Northwestern Ave\r\n"
                                          "Suite 4500\r\nSan Francisco, CA 94103-1234");
const QString kSixLines = kFiveLines + QStringLiteral("\r\nUNITED STATES");

// Labels laid out in the fonts installed here, which the layout measures with (as on paper).
class AddressFit : public ::testing::Test
{
protected:
    void SetUp() override
    {
        invoicekit::freshApplicationFolder();
        resetPrinter();
        g().selleraddress = QStringLiteral("Jo Seller\r\n1 Main St\r\nAnytown, CA 90210");
        settings().labelreturnaddress = 0;
    }
    void TearDown() override { customlabellayout() = CustomLabelLayout(); }

    // One label at the sheet's last position (its bottom-right corner, nearest the paper's edges).
    const PrintDocument& printLast(const LabelSheet& sheet, const QString& address)
    {
        settings().labelposition = static_cast<std::int16_t>(sheet.count());
        EXPECT_TRUE(printkit::averyLabelShown(printer(), sheet.type, address));
        printer().EndDoc();
        return backend.printed().back();
    }

    RecordingPrinterBackend backend{qtTextExtent};
};

const LabelSheet& sheetOf(const char* code)
{
    for (const LabelSheet& sheet : labelsheets()) {
        if (sheet.code == QLatin1String(code))
            return sheet;
    }
    throw std::runtime_error(std::string("no sheet ") + code);
}

QStringList wordsOf(const QString& text)
{
    static const QRegularExpression blanks(QStringLiteral("\\s+"));
    return text.split(blanks, Qt::SkipEmptyParts);
}

// Every word of `address` is among the printed words, as often as the address has it, and no text
// was cut with an ellipsis.
void expectEveryWord(const PrintDocument& document, const QString& address)
{
    QStringList printed;
    for (const QString& text : printkit::texts(document)) {
        EXPECT_FALSE(text.contains(QChar(0x2026))) << "cut: " << text.toStdString();
        printed += wordsOf(text);
    }
    for (const QString& word : wordsOf(address)) {
        EXPECT_TRUE(printed.removeOne(word)) << "\"" << word.toStdString() << "\" lost from "
                                             << printkit::texts(document).join(" | ").toStdString();
    }
}

// Every text of the document, as its font draws it, keeps half a millimetre inside the published
// rectangle of the label at `position`.
void expectInsideLabel(const PrintDocument& document, const LabelSheet& sheet, int position)
{
    const TwipsPoint corner = labelorigin(sheet, position);
    const double left = corner.x.count() + kClear;
    const double top = corner.y.count() + kClear;
    const double right = (corner.x + sheet.label.width).count() - kClear;
    const double bottom = (corner.y + sheet.label.height).count() - kClear;
    for (const auto& page : document.pages) {
        for (const PrintOp& op : page) {
            if (op.kind != PrintOp::Kind::Text || !isvisibletext(op.text))
                continue;
            const TextExtent e = qtTextExtent(op.font, op.text);
            EXPECT_TRUE(op.x.count() >= left && op.y.count() >= top && (op.x + e.width).count() <= right &&
                        (op.y + e.height).count() <= bottom)
                << "\"" << op.text.toStdString() << "\" at " << op.x.count() - corner.x.count() << ", "
                << op.y.count() - corner.y.count() << " size " << e.width.count() << " x " << e.height.count()
                << " in a label of " << sheet.label.width.count() << " x " << sheet.label.height.count();
        }
    }
}

// The long lines of the fault, on their own sheets and on every other: wrapped onto further lines of
// the label, every word on it, nothing cut, every line clear of the die cut.
TEST_F(AddressFit, ALineTooWideEvenInTheSmallestTypeWrapsWithEveryWordOnTheLabel)
{
    const struct {
        const char* sheet;
        int returnaddress;
        QString line;
    } cases[] = {
        {"5167", 0, kDock}, {"5160", 0, kAttn}, {"5167", 0, kAttn}, {"5161", 0, kAttn}, {"5161", 1, kAttn},
        {"5162", 1, kAttn}, {"5163", 1, kAttn}, {"5163", 0, kAttn + QStringLiteral(", Building 7, Gate C")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.sheet) + " return " + std::to_string(c.returnaddress));
        settings().labelreturnaddress = c.returnaddress;
        const LabelSheet& sheet = sheetOf(c.sheet);
        const QString address = QStringLiteral("Jo Buyer\r\n") + c.line + QStringLiteral("\r\nPortland, OR 97201");
        const PrintDocument& document = printLast(sheet, address);
        expectEveryWord(document, address);
        expectInsideLabel(document, sheet, sheet.count());
    }
}

// Blocks of five and six lines, shrunk, keep half a millimetre from every edge of their label; a
// six-line block on 5167 would need type under five points, so the seller is told instead.
TEST_F(AddressFit, FiveAndSixLineBlocksKeepHalfAMillimetreFromTheLabelsEdgeOrAreTold)
{
    for (const LabelSheet& sheet : labelsheets()) {
        for (const int back : {0, 1}) {
            for (const QString& address : {kFiveLines, kSixLines}) {
                const int lines = static_cast<int>(address.count(QStringLiteral("\r\n"))) + 1;
                SCOPED_TRACE(sheet.code.toStdString() + " return " + std::to_string(back) + ", " +
                             std::to_string(lines) + " lines");
                settings().labelreturnaddress = back;
                const size_t before = backend.printed().size();
                if (sheet.code == QLatin1String("5167") && lines == 6) {
                    ScriptedDialogHost host;
                    host.expectMessage("Print Label Error",
                                       TextMatch::containing(QStringLiteral(
                                           "\"Dr. Amelia Richardson-Whitfield\" does not fit on a 5167 label")),
                                       MsgResult::Ok);
                    settings().labelposition = 1;
                    EXPECT_FALSE(printkit::averyLabelShown(printer(), sheet.type, address));
                    EXPECT_FALSE(printer().documentOpen());
                    EXPECT_EQ(backend.printed().size(), before);
                    continue;
                }
                const PrintDocument& document = printLast(sheet, address);
                expectEveryWord(document, address);
                expectInsideLabel(document, sheet, sheet.count());
            }
        }
    }
}

// Empty lines after an address's last line (Enter pressed after it in the address box) leave no
// mark and take no room: the label is the one of the address without them, on every sheet (five
// lines on 5167 stand in its smallest type; six would not).
TEST_F(AddressFit, EmptyLinesAfterTheLastLineTakeNoRoomOnTheLabel)
{
    for (const LabelSheet& sheet : labelsheets()) {
        for (const int back : {0, 1}) {
            SCOPED_TRACE(sheet.code.toStdString() + " return " + std::to_string(back));
            settings().labelreturnaddress = back;
            const QStringList plain = RecordingPrinterBackend::listing(printLast(sheet, kFiveLines));
            const size_t before = backend.printed().size();
            settings().labelposition = static_cast<std::int16_t>(sheet.count());
            ASSERT_TRUE(printkit::averyLabelShown(printer(), sheet.type, kFiveLines + QStringLiteral("\r\n\r\n \r\n")));
            printer().EndDoc();
            ASSERT_EQ(backend.printed().size(), before + 1);
            EXPECT_EQ(RecordingPrinterBackend::listing(backend.printed().back()), plain);
        }
    }
}

// No size down to the smallest holds the address even wrapped (too many lines, or one word wider than
// the label): the box comes before anything is drawn, nothing goes out, the position stays. A return
// address that no label holds says so.
TEST_F(AddressFit, AnAddressNoLabelHoldsEvenWrappedIsToldBeforeAnythingPrints)
{
    const QString word = QStringLiteral("Nordwestregionalverteilzentrumsempfangsrampenverwaltungsgesellschaftsabteilung");
    const struct {
        const char* name;
        const char* sheet;
        int returnaddress;
        QString seller;
        QString address;
        QString told;
    } cases[] = {
        {"six lines, two of them wrapped, on 5167", "5167", 0, QString(),
         QStringLiteral("Jo Buyer\r\n") + kDock + QStringLiteral("\r\n") + kAttn + QStringLiteral("\r\nSuite 4\r\nPortland, OR 97201\r\nUSA"),
         QStringLiteral("The address of \"Jo Buyer\" does not fit on a 5167 label, even in the smallest type. It was not "
                        "printed. Shorten its lines, or choose a larger Avery Type in File - Setup - Printer - Label Setup.")},
        {"a word wider than a 5160 label", "5160", 0, QString(),
         QStringLiteral("Jo Buyer\r\nc/o ") + word + QStringLiteral("\r\nBerlin"),
         QStringLiteral("The address of \"Jo Buyer\" does not fit on a 5160 label, even in the smallest type: \"%1\" is too "
                        "wide. It was not printed.").arg(word)},
        {"a return line wider than its place on 5163", "5163", 1,
         QStringLiteral("Jo Seller\r\n") + kAttn + QStringLiteral(", Building 7, Gate C, Loading Bay 3\r\nAnytown, CA 90210"),
         QStringLiteral("Jo Buyer\r\n1 Elm St\r\nPortland, OR 97201"),
         QStringLiteral("Your return address does not fit on a 5163 label")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        settings().labelreturnaddress = c.returnaddress;
        if (!c.seller.isEmpty())
            g().selleraddress = c.seller;
        settings().labelposition = 7;
        ScriptedDialogHost host;
        host.expectMessage("Print Label Error", TextMatch::containing(c.told), MsgResult::Ok).whenShown([] {
            EXPECT_FALSE(printer().documentOpen()) << "told before anything is drawn";
        });
        EXPECT_FALSE(printkit::averyLabelShown(printer(), sheetOf(c.sheet).type, c.address));
        printer().EndDoc();
        EXPECT_TRUE(backend.printed().empty() && backend.discarded().empty());
        EXPECT_EQ(settings().labelposition, 7) << "the label stays free for the next address";
    }
}

// The seller's own Priority Mail label: a line that would pass the paper's printable edge wraps onto
// the next, the lines after it moving down; a word wider than the room is told and nothing goes out.
TEST_F(AddressFit, APriorityMailLabelWrapsALineThatWouldPassThePaperAndTellsOfAWordThatCannot)
{
    CustomLabelLayout& layout = customlabellayout();
    layout.layoutsaved = true;
    layout.shiptofontname = QStringLiteral("Arial");
    layout.shiptofontsize = 16;
    layout.shiptoleft = Twips::fromInches(4);
    layout.returnfontname = QStringLiteral("Arial");
    const QString address = QStringLiteral("Jo Buyer\r\n") + kAttn + QStringLiteral("\r\nPortland, OR 97201");
    ASSERT_TRUE(printkit::averyLabelShown(printer(), kPriorityMailLabel, address));
    const PrintDocument& document = backend.printed().back();
    expectEveryWord(document, g().selleraddress + QStringLiteral("\r\n") + address);
    const PaperSize paper = *document.paper;
    Twips lowest;
    for (const PrintOp& op : document.pages.at(0)) {
        if (op.kind != PrintOp::Kind::Text || !isvisibletext(op.text))
            continue;
        const TextExtent e = qtTextExtent(op.font, op.text);
        EXPECT_LE((op.x + e.width).count(), (paper.width - kPrintableMargin).count()) << op.text.toStdString();
        EXPECT_GE(op.y, lowest) << "each line below the one before: " << op.text.toStdString();
        lowest = op.y;
    }
    EXPECT_EQ(printkit::texts(document).filter(QStringLiteral("Dock 14")).size(), 1);

    layout.shiptoleft = Twips::fromInches(7);
    ScriptedDialogHost host;
    host.expectMessage("Print Label Error",
                       TextMatch::containing(QStringLiteral("The address of \"Jo Buyer\" does not fit on the Priority Mail "
                                                            "label, even with its long lines wrapped: \"Northwestern\" is too wide.")),
                       MsgResult::Ok);
    EXPECT_FALSE(printkit::averyLabelShown(printer(), kPriorityMailLabel, address));
    EXPECT_EQ(backend.printed().size(), 1u);
    EXPECT_TRUE(backend.discarded().empty()) << "nothing was begun";
}

// A return address whose long lines wrap reaches further down than the seller placed the destination
// from it: a destination line that would print over it is told, nothing goes out; a destination that
// stands clear of it prints beside it.
TEST_F(AddressFit, APriorityMailLabelWhoseWrappedReturnAddressWouldPrintOverTheDestinationIsTold)
{
    CustomLabelLayout& layout = customlabellayout();
    layout.layoutsaved = true;
    layout.returnfontname = QStringLiteral("Arial");
    layout.returnfontsize = 14;
    layout.returnleft = Twips::fromInches(4);
    layout.returntop = Twips::fromInches(1);
    layout.shiptofontname = QStringLiteral("Arial");
    layout.shiptoleft = Twips::fromInches(1);
    layout.shiptotop = Twips::fromInches(2);
    // Five lines of 14 points from one inch end above the destination's second line at two inches;
    // wrapped into seven they reach down beside it.
    g().selleraddress = QStringLiteral("Harborlight Finds and Curiosities of Old Portland\r\nAttn: Shipping and Returns "
                                       "Department, Building 7\r\n1500 Northwestern Avenue\r\nPortland, ME 04101\r\nUSA");
    const QString clear = QStringLiteral("Jo Buyer\r\n1 Elm St\r\nPortland, OR 97201");
    ASSERT_TRUE(printkit::averyLabelShown(printer(), kPriorityMailLabel, clear));
    expectEveryWord(backend.printed().back(), g().selleraddress + QStringLiteral("\r\n") + clear);

    const QString wide = QStringLiteral("Jo Buyer\r\nAttn: Receiving, Northwestern Regional\r\nPortland, OR 97201");
    ScriptedDialogHost host;
    host.expectMessage("Print Label Error",
                       QStringLiteral("The address of \"Jo Buyer\" does not fit on the Priority Mail label, even with its "
                                      "long lines wrapped: it would print over the return address. It was not printed. "
                                      "Shorten its lines, or move it or choose a smaller font under Destination Address "
                                      "Settings in Priority/Custom Label Setup."),
                       MsgResult::Ok);
    EXPECT_FALSE(printkit::averyLabelShown(printer(), kPriorityMailLabel, wide));
    EXPECT_EQ(host.pending(), 0);
    EXPECT_EQ(backend.printed().size(), 1u);
    EXPECT_TRUE(backend.discarded().empty()) << "nothing was begun";
}

} // namespace
} // namespace bm::addressfit_test
