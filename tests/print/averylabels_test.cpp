#include "printkit.h"

#include "print/averylabels.h"
#include "print/customlabel.h"
#include "print/labelsheets.h"
#include "support/scripteddialoghost.h"
#include "support/valueprinters.h"

#include <cmath>

#include <gtest/gtest.h>

namespace bm::averylabels_test {
namespace {

using printkit::findText;
using test::ScriptedDialogHost;

// The sheets as their maker publishes them, in inches, written here apart from the program's
// table so that a slip in either shows.
struct Published {
    const char* code;
    int across;
    int down;
    double width;  // one label
    double height;
    double left;   // the top-left label's corner from the paper's corner
    double top;
    double hpitch; // corner to corner
    double vpitch;
};
constexpr double kThird = 1.0 / 3.0;
const Published kPublished[] = {
    {"5167", 4, 20, 1.75, 0.5, 9.0 / 32, 0.5, 2 + 1.0 / 16, 0.5},
    {"5160", 3, 10, 2 + 5.0 / 8, 1, 3.0 / 16, 0.5, 2.75, 1},
    {"5161", 2, 10, 4, 1, 5.0 / 32, 0.5, 4 + 3.0 / 16, 1},
    {"5162", 2, 7, 4, 1 + kThird, 5.0 / 32, 5.0 / 6, 4 + 3.0 / 16, 1 + kThird},
    {"5163", 2, 5, 4, 2, 5.0 / 32, 0.5, 4 + 3.0 / 16, 2},
};

int twips(double inches)
{
    return static_cast<int>(std::lround(inches * 1440));
}

// The published corner of a label, in twips from the paper's corner.
TwipsPoint publishedCorner(const Published& p, int position)
{
    const int row = (position - 1) / p.across;
    const int column = (position - 1) % p.across;
    return {Twips(twips(p.left + column * p.hpitch)), Twips(twips(p.top + row * p.vpitch))};
}

const LabelSheet& sheetOf(const char* code)
{
    for (const LabelSheet& sheet : labelsheets()) {
        if (sheet.code == QLatin1String(code))
            return sheet;
    }
    throw std::runtime_error(std::string("no sheet ") + code);
}

TEST(LabelSheets, TheTableHoldsThePublishedDimensionsOfEverySheetInTheSetUpsOrder)
{
    const QStringList types{"5167 - 80 Per Sheet 1/2 * 1 3/4", "5160 - 30 Per Sheet 2-5/8 * 1",
                            "5161 - 20 Per Sheet 4 * 1", "5162 - 14 Per Sheet 4 * 1 1/3", "5163 - 10 Per Sheet 4 * 2"};
    ASSERT_EQ(labelsheets().size(), std::size(kPublished));
    for (size_t i = 0; i < std::size(kPublished); ++i) {
        const Published& p = kPublished[i];
        const LabelSheet& sheet = labelsheets()[i];
        SCOPED_TRACE(p.code);
        EXPECT_EQ(sheet.code, QLatin1String(p.code));
        EXPECT_EQ(sheet.type, types[static_cast<qsizetype>(i)]);
        EXPECT_EQ(sheet.page, (PaperSize{Twips(12240), Twips(15840)}));
        EXPECT_EQ(sheet.across, p.across);
        EXPECT_EQ(sheet.down, p.down);
        // Four decimals of an inch are a tenth of a twip: the file's 1.3333in is 4/3 to the twip.
        EXPECT_NEAR(sheet.label.width.count(), twips(p.width), 1);
        EXPECT_NEAR(sheet.label.height.count(), twips(p.height), 1);
        EXPECT_NEAR(sheet.origin.x.count(), twips(p.left), 1);
        EXPECT_NEAR(sheet.origin.y.count(), twips(p.top), 1);
        EXPECT_NEAR(sheet.pitch.x.count(), twips(p.hpitch), 1);
        EXPECT_NEAR(sheet.pitch.y.count(), twips(p.vpitch), 1);
        // The labels sit in the middle of the paper and do not overlap.
        const int right = sheet.page.width.count() - (sheet.origin.x.count() + (p.across - 1) * sheet.pitch.x.count() +
                                                      sheet.label.width.count());
        const int bottom = sheet.page.height.count() -
                           (sheet.origin.y.count() + (p.down - 1) * sheet.pitch.y.count() + sheet.label.height.count());
        EXPECT_NEAR(right, sheet.origin.x.count(), 1);
        EXPECT_NEAR(bottom, sheet.origin.y.count(), 2);
        EXPECT_GE(sheet.pitch.x, sheet.label.width);
        EXPECT_GE(sheet.pitch.y, sheet.label.height);
    }
    EXPECT_EQ(labelsheet(QStringLiteral("Priority Mail")), nullptr);
    EXPECT_EQ(labelsheet(QStringLiteral("5160 - 30 per sheet 2-5/8 * 1")), nullptr) << "types compare exactly";
}

TEST(LabelSheets, ATableThatDoesNotReadNamesItsLine)
{
    const QByteArray good = "[1]\ntype = One\npage = 8.5in x 11in\nlabel = 2in x 1in\nacross = 2\ndown = 3\n"
                            "origin = 0.5in, 12.7mm\npitch = 2.5in, 20pt\nfont = Arial, 10pt\nlines = 4\nlayout = centred\n";
    const std::vector<LabelSheet> sheets = parselabelsheets(good);
    ASSERT_EQ(sheets.size(), 1u);
    EXPECT_EQ(sheets[0].origin, (TwipsPoint{Twips(720), Twips(720)})) << "12.7 mm is half an inch";
    EXPECT_EQ(sheets[0].pitch.y, Twips(400));
    EXPECT_EQ(sheets[0].fontsize, Twips(200));
    const struct {
        const char* name;
        QByteArray from;
        QByteArray to;
        int line;
    } cases[] = {
        {"a length without its unit", "label = 2in x 1in", "label = 2 x 1in", 4},
        {"an unknown unit", "pitch = 2.5in, 20pt", "pitch = 2.5in, 20px", 8},
        {"a key of no sheet", "lines = 4", "lines = 4\nrows = 3", 11},
        {"a key given twice", "down = 3", "down = 3\ndown = 4", 7},
        {"a count of none", "across = 2", "across = 0", 5},
        {"an unknown layout", "layout = centred", "layout = diagonal", 11},
        {"a missing key", "font = Arial, 10pt\n", "", 1},
        {"the same sheet twice", "layout = centred\n", "layout = centred\n[2]\n" + good.mid(4), 12},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QByteArray text = good;
        text.replace(c.from, c.to);
        try {
            parselabelsheets(text);
            ADD_FAILURE() << "read";
        } catch (const LabelSheetError& e) {
            EXPECT_EQ(e.line(), c.line) << e.what();
        }
    }
}

class AveryLabels : public printkit::PrintTest
{
protected:
    void SetUp() override
    {
        PrintTest::SetUp();
        settings().labelreturnaddress = 0;
    }
    // A label printed at the settings' position, in a document of its own.
    const PrintDocument& printOne(const QString& type, const QString& address)
    {
        EXPECT_TRUE(printkit::averyLabelShown(printer(), type, address));
        printer().EndDoc();
        return backend.printed().back();
    }
    // The centre of a drawn text.
    static QPoint centreOf(const PrintOp& op)
    {
        return {op.x.count() + static_cast<int>(op.text.size()) * op.font.size.count() / 4,
                op.y.count() + op.font.size.count() / 2};
    }
};

// Every start position of every sheet: the label lands on the published label of that position (a
// one-line address centred in it; on the parcel label the "Ship to: " block at its place), the next
// label beside or below it, and after the sheet's last label the next one starts a new page at the
// top left. The print offsets move every label alike.
TEST_F(AveryLabels, EveryStartPositionOfEverySheetPrintsOnThePublishedLabelAndCountsOn)
{
    settings().printhoffset = Twips(72);
    settings().printvoffset = Twips(-36);
    for (const Published& p : kPublished) {
        const LabelSheet& sheet = sheetOf(p.code);
        const int count = p.across * p.down;
        for (int start = 1; start <= count; ++start) {
            SCOPED_TRACE(std::string(p.code) + " from " + std::to_string(start));
            settings().labelposition = static_cast<std::int16_t>(start);
            ASSERT_TRUE(printkit::averyLabelShown(printer(), sheet.type, QStringLiteral("AAAA")));
            ASSERT_TRUE(printkit::averyLabelShown(printer(), sheet.type, QStringLiteral("BBBB")));
            printer().EndDoc();
            const PrintDocument& document = backend.printed().back();
            EXPECT_EQ(document.paper, std::optional<PaperSize>(sheet.page));
            EXPECT_EQ(document.origin, PrintOrigin::PaperEdge);
            const bool wraps = start == count;
            ASSERT_EQ(document.pages.size(), wraps ? 2u : 1u);
            EXPECT_EQ(settings().labelposition, wraps ? 2 : start + 2);
            const struct {
                const char* text;
                int position;
                size_t page;
            } labels[] = {{"AAAA", start, 0}, {"BBBB", wraps ? 1 : start + 1, wraps ? 1u : 0u}};
            for (const auto& label : labels) {
                const TwipsPoint corner = publishedCorner(p, label.position);
                const int x = corner.x.count() + 72;
                const int y = corner.y.count() - 36;
                if (sheet.layout == LabelLayout::Parcel) {
                    const PrintOp* op = findText(document, QStringLiteral("Ship to: ") + label.text, label.page);
                    ASSERT_NE(op, nullptr);
                    // The block's lines start an inch and a quarter in, "Ship to: " standing left of it.
                    EXPECT_NEAR(op->x.count() + 9 * op->font.size.count() / 2, x + 180 + 1440, 1);
                    EXPECT_NEAR(op->y.count(), y + 250 + 1080, 1);
                } else {
                    const PrintOp* op = findText(document, QString::fromLatin1(label.text), label.page);
                    ASSERT_NE(op, nullptr);
                    const QPoint centre = centreOf(*op);
                    EXPECT_NEAR(centre.x(), x + twips(p.width) / 2, 1);
                    EXPECT_NEAR(centre.y(), y + twips(p.height) / 2, 1);
                }
            }
        }
    }
}

TEST_F(AveryLabels, ARunFromTheMiddleOfASheetFillsItAndGoesOnOnTheNext)
{
    const LabelSheet& sheet = sheetOf("5160");
    settings().labelposition = 28;
    for (int n = 1; n <= 35; ++n)
        ASSERT_TRUE(printkit::averyLabelShown(printer(), sheet.type, QStringLiteral("Buyer %1").arg(n)));
    EXPECT_EQ(settings().labelposition, 3) << "3 on the first sheet, 30 on the second, 2 on the third";
    printer().EndDoc();
    const PrintDocument& document = printed();
    ASSERT_EQ(document.pages.size(), 3u);
    PrintDocument first;
    first.pages = {document.pages[0]};
    EXPECT_EQ(printkit::texts(first), (QStringList{"Buyer 1", "Buyer 2", "Buyer 3"}));
    EXPECT_EQ(document.pages[1].size(), 30u);
    EXPECT_EQ(document.pages[2].size(), 2u);
    EXPECT_NE(findText(document, QStringLiteral("Buyer 4"), 1), nullptr) << "the second sheet from its first label";
    // The last of a sheet leaves the position past it, and nothing is ejected until a label follows.
    settings().labelposition = 30;
    printOne(sheet.type, QStringLiteral("Last"));
    EXPECT_EQ(settings().labelposition, 31);
    EXPECT_EQ(backend.printed().back().pages.size(), 1u);
    // A document that starts past the sheet's end starts on a fresh sheet, with no blank one before it.
    printOne(sheet.type, QStringLiteral("First"));
    EXPECT_EQ(backend.printed().back().pages.size(), 1u);
    EXPECT_EQ(settings().labelposition, 2);
}

TEST_F(AveryLabels, EachSheetPrintsAsManyAddressLinesAsItsLabelsHold)
{
    const QString seven = QStringLiteral("Line 1\r\nLine 2\r\nLine 3\r\nLine 4\r\nLine 5\r\nLine 6\r\nLine 7");
    const struct {
        const char* code;
        int shown;
    } cases[] = {{"5167", 6}, {"5160", 6}, {"5161", 6}, {"5162", 6}, {"5163", 6}};
    // Every line an address keeps (six) goes onto the label, in smaller type where the sheet's own
    // size holds fewer; none is dropped without a word.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.code);
        settings().labelposition = 1;
        const QStringList drawn = printkit::texts(printOne(sheetOf(c.code).type, seven));
        EXPECT_EQ(drawn.filter(QStringLiteral("Line ")).size(), c.shown) << drawn.join("|").toStdString();
        EXPECT_FALSE(drawn.contains(QStringLiteral("Line 7")));
    }
}

TEST_F(AveryLabels, TheReturnAddressGoesOnlyOntoTheLabelsWithRoomForIt)
{
    settings().labelreturnaddress = 1;
    const QString buyer = QStringLiteral("Tinker Bell\r\n12 Elm St\r\nSpringfield, IL 62701");
    for (const char* code : {"5167", "5160"}) {
        SCOPED_TRACE(code);
        settings().labelposition = 1;
        EXPECT_EQ(printkit::texts(printOne(sheetOf(code).type, buyer)),
                  (QStringList{"Tinker Bell", "12 Elm St", "Springfield, IL 62701"}));
    }
    // 5161 and 5162: the seller's lines small at the left, the address a "Ship to: " block at the right.
    settings().labelposition = 4;
    printkit::expectGolden("label_5162_return_address", printOne(sheetOf("5162").type, buyer));
    // An empty seller address leaves its place empty; the buyer's block stands as before.
    g().selleraddress.clear();
    settings().labelposition = 1;
    const PrintDocument& document = printOne(sheetOf("5161").type, buyer);
    const PrintOp* shipto = findText(document, QStringLiteral("Ship to: Tinker Bell"));
    ASSERT_NE(shipto, nullptr);
    // The widest line ends 200 twips before the label's right edge.
    const PrintOp* widest = findText(document, QStringLiteral("Springfield, IL 62701"));
    ASSERT_NE(widest, nullptr);
    EXPECT_EQ(widest->x.count() + 21 * 100, twips(5.0 / 32) + twips(4) - 200);
}

TEST_F(AveryLabels, AParcelLabelCarriesLogoAndReturnAddressAboveItsShipToBlock)
{
    settings().labelreturnaddress = 1;
    settings().invoicelogo = printkit::writeLogo();
    g().selleraddress = QStringLiteral("Jo Seller\r\n1 Main St\r\nAnytown, CA 90210\r\nUSA\r\nPhone 555\r\nSixth");
    settings().labelposition = 2;
    const PrintDocument& document = printOne(sheetOf("5163").type, QStringLiteral("Tinker Bell\r\n12 Elm St"));
    printkit::expectGolden("label_5163_parcel", document);
    EXPECT_FALSE(printkit::texts(document).contains(QStringLiteral("Sixth"))) << "five seller lines beside the logo";
    EXPECT_EQ(settings().labelposition, 3);
}

TEST_F(AveryLabels, ATypeOfNoSheetIsRefusedAndThePositionStays)
{
    ScriptedDialogHost host;
    host.expectMessage("Print Label Error", test::containing("\"5199 - Custom\" is no Avery label type"), MsgResult::Ok);
    settings().labelposition = 7;
    EXPECT_FALSE(printkit::averyLabelShown(printer(), QStringLiteral("5199 - Custom"), QStringLiteral("Tinker Bell")));
    printer().EndDoc();
    EXPECT_TRUE(backend.printed().empty());
    EXPECT_EQ(settings().labelposition, 7);
}

// A label that would show nothing of its address is refused, so no label of the sheet goes blank;
// every line of the address counts, on every sheet.
TEST_F(AveryLabels, AnAddressWithNothingToShowOnTheLabelIsRefusedAndUsesNoLabel)
{
    const struct {
        const char* sheet;
        const char* address;
        bool printed;
    } cases[] = {
        {"5160", "", false},
        {"5160", "\r\n \r\n", false},
        {"5167", "\r\n\r\n\r\n\r\nTinker Bell", true},
        {"5163", "\r\n\r\n\r\n\r\nTinker Bell", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.sheet) + " " + c.address);
        settings().labelposition = 5;
        ScriptedDialogHost host;
        if (!c.printed)
            host.expectMessage("Print Label Error", test::containing("nothing to print"), MsgResult::Ok);
        EXPECT_EQ(printkit::averyLabelShown(printer(), sheetOf(c.sheet).type, QString::fromLatin1(c.address)), c.printed);
        EXPECT_EQ(printer().documentOpen(), c.printed);
        EXPECT_EQ(settings().labelposition, c.printed ? 6 : 5);
        printer().KillDoc();
    }
}

TEST_F(AveryLabels, ASheetGoesOutUprightAfterALandscapePriorityLabel)
{
    customlabellayout() = CustomLabelLayout();
    customlabellayout().layoutsaved = true;
    customlabellayout().landscape = 1;
    ASSERT_TRUE(printkit::averyLabelShown(printer(), kPriorityMailLabel, QStringLiteral("Tinker Bell\r\n12 Elm St")));
    ASSERT_EQ(backend.printed().back().orientation, PrintOrientation::Landscape);
    settings().labelposition = 1;
    EXPECT_EQ(printOne(sheetOf("5160").type, QStringLiteral("Tinker Bell")).orientation, PrintOrientation::Portrait);
    customlabellayout() = CustomLabelLayout();
}

} // namespace
} // namespace bm::averylabels_test
