/*
 * Covers the label chooser, where a click on a grid cell picks the label to start with, and the
 * printer setup window, whose values reach settings() on Apply. The position arithmetic is tested
 * first, without a window. chooselabelposition() opens its dialog and waits for it, so those tests
 * pass their actions to a dialog host that runs them meanwhile; the setup window is constructed
 * directly and worked from outside. Stored settings are put in place before a window opens, since
 * it shows them from the start.
 */
#include "printkit.h"

#include "core/configfile.h"

#include "print/labelsheets.h"
#include "print/ui/printerform.h"
#include "print/ui/printersetupform.h"
#include "support/controls.h"
#include "support/scripteddialoghost.h"
#include "support/valueprinters.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QDir>
#include <QLabel>
#include <QPushButton>
#include <QScrollBar>
#include <QTableWidget>
#include <QTest>

#include <gtest/gtest.h>

namespace bm::labelwindows_test {
namespace {

using test::control;
using test::ScriptedDialogHost;

// The full text is the key to a sheet: it is what settings().averylabeltype holds and what the
// windows show, so these must match the types in labelsheets() character by character.
const QString k5167 = QStringLiteral("5167 - 80 Per Sheet 1/2 * 1 3/4");
const QString k5160 = QStringLiteral("5160 - 30 Per Sheet 2-5/8 * 1");
const QString k5161 = QStringLiteral("5161 - 20 Per Sheet 4 * 1");

TEST(LabelChooser, EachSheetIsAGridOfItsLabelsWithThePositionsCountedRowByRow)
{
    // Rows times columns give the count in the name: 20 * 4 = 80, 10 * 3 = 30, 7 * 2 = 14. An
    // unknown type gives a grid of zeros and no error.
    const struct {
        QString type;
        int rows, columns, width, height;
    } grids[] = {{k5167, 20, 4, 493, 130}, {k5160, 10, 3, 674, 271}, {k5161, 10, 2, 1036, 271},
                 {QStringLiteral("5162 - 14 Per Sheet 4 * 1 1/3"), 7, 2, 1036, 391},
                 {QStringLiteral("5163 - 10 Per Sheet 4 * 2"), 5, 2, 1036, 552}, {QStringLiteral("Mystery"), 0, 0, 0, 0}};
    for (const auto& c : grids) {
        SCOPED_TRACE(c.type.toStdString());
        const LabelGridLayout grid = labelgridlayout(c.type);
        EXPECT_EQ(grid.rows, c.rows);
        EXPECT_EQ(grid.columns, c.columns);
        EXPECT_EQ(grid.columnwidth, Twips(c.width));
        EXPECT_EQ(grid.rowheight, Twips(c.height));
    }
    // Positions count from 1 and cells from 0: position 4 on three columns is (4 - 1) / 3 = row 1,
    // with remainder 0 as the column. Position 30 gives 29 / 3 = row 9, column 2.
    EXPECT_EQ(cellofposition(4, 3), (LabelCell{1, 0})) << "5160: the first of the second row";
    EXPECT_EQ(cellofposition(5, 4), (LabelCell{1, 0})) << "5167";
    EXPECT_EQ(cellofposition(30, 3), (LabelCell{9, 2}));
    // Goes there and back for all 80 positions of the largest sheet, so the two functions stay
    // exact inverses.
    for (int position = 1; position <= 80; ++position)
        EXPECT_EQ(positionofcell(cellofposition(position, 4), 4), position);
    // A position outside the sheet starts again at 1 and is not cut down to the last label: 45 on
    // a sheet of 20 gives 1, while 20 itself is still valid.
    EXPECT_EQ(startposition(0, 30), 1);
    EXPECT_EQ(startposition(45, 20), 1) << "a sheet changed to a smaller one";
    EXPECT_EQ(startposition(20, 20), 20);
}

class LabelChooserWindow : public printkit::PrintTest
{
protected:
    // The chooser as the seller works it: `act` gets the window shown.
    bool choose(const std::function<void(printerform&)>& act)
    {
        // The action has to end the dialog itself, by button, key or closing: its result is handed
        // back to chooselabelposition(), whose answer is true for Print and false for a cancel.
        ScriptedDialogHost host;
        host.expectDialog("printerform", [&](QDialog& dialog) {
            auto& form = static_cast<printerform&>(dialog);
            EXPECT_EQ(form.windowTitle(), QStringLiteral("Brindlemark Label Printer"));
            act(form);
            return dialog.result();
        });
        return chooselabelposition();
    }
    static QTableWidget& grid(printerform& form) { return control<QTableWidget>(form, "labelgrid"); }
    static void clickCell(printerform& form, int row, int column)
    {
        QTableWidget& table = grid(form);
        // visualRect() gives viewport coordinates, so the click has to go to the viewport as well.
        const QRect cell = table.visualRect(table.model()->index(row, column));
        QTest::mouseClick(table.viewport(), Qt::LeftButton, {}, cell.center());
    }
};

TEST_F(LabelChooserWindow, AClickedLabelIsTheOneColouredAndPrintKeepsItsPosition)
{
    settings().averylabeltype = k5160;
    settings().labelposition = 5;
    EXPECT_TRUE(choose([](printerform& form) {
        EXPECT_EQ(form.getprintposition(), 5) << "shown as stored";
        // Row 3, column 2 on a sheet of three columns is position 3 * 3 + 2 + 1 = 12, the value
        // expected in the settings after Print.
        clickCell(form, 3, 2);
        // Counts over the whole grid, so the test also fails if the label shown first, position 5,
        // keeps its colour after the click.
        int coloured = 0;
        for (int r = 0; r < grid(form).rowCount(); ++r) {
            for (int c = 0; c < grid(form).columnCount(); ++c)
                coloured += grid(form).item(r, c)->background().color() == QColor(0, 255, 255);
        }
        EXPECT_EQ(coloured, 1);
        control<QPushButton>(form, "Command1").click();
    }));
    EXPECT_EQ(settings().labelposition, 12);
}

TEST_F(LabelChooserWindow, ThePositionOfASmallerSheetStartsAtOneAndPrintWithoutAClickKeepsTheShownOne)
{
    settings().averylabeltype = k5161;
    // 45 does not exist on a sheet of 20, so the window opens at 1. Print then stores that 1,
    // although no label was clicked.
    settings().labelposition = 45;
    EXPECT_TRUE(choose([](printerform& form) {
        EXPECT_EQ(control<QGroupBox>(form, "Frame1").title(), k5161);
        EXPECT_EQ(grid(form).rowCount(), 10);
        control<QPushButton>(form, "Command1").click();
    }));
    EXPECT_EQ(settings().labelposition, 1);
}

TEST_F(LabelChooserWindow, CancelEscapeAndTheCloseBoxPrintNothingAndLeaveThePosition)
{
    settings().averylabeltype = k5167;
    const std::function<void(printerform&)> ways[] = {
        [](printerform& form) { control<QPushButton>(form, "Command2").click(); },
        [](printerform& form) { QTest::keyClick(&form, Qt::Key_Escape); },
        [](printerform& form) {
            // QDialog turns a close into a rejection while it is visible, so the window is shown
            // first.
            form.show();
            form.close();
        },
    };
    for (const auto& way : ways) {
        // The click on the first cell would mean position 1, so a 9 found afterwards shows that
        // the choice was dropped with the window.
        settings().labelposition = 9;
        EXPECT_FALSE(choose([&way](printerform& form) {
            clickCell(form, 0, 0);
            way(form);
        }));
        EXPECT_EQ(settings().labelposition, 9);
    }
}

class PrinterSetup : public printkit::PrintTest
{
protected:
    void SetUp() override
    {
        PrintTest::SetUp();
        QDir().mkpath(g().apppath + QStringLiteral("/Config"));
    }
};

TEST_F(PrinterSetup, FirstUseShowsTheCurrentPrinterAndThe5160SheetAndOffersOnlyTheListedSheets)
{
    // A stored type that is not in the list must neither appear in it nor be added to it; the
    // window falls back to the 5160 sheet.
    settings().averylabeltype = QStringLiteral("5199 - Typed by hand");
    printersetupform form;
    EXPECT_EQ(control<QComboBox>(form, "Combo1").currentText(), QStringLiteral("Office Laser"));
    QComboBox& sheets = control<QComboBox>(form, "Combo2");
    EXPECT_FALSE(sheets.isEditable());
    QStringList offered;
    for (int i = 0; i < sheets.count(); ++i)
        offered << sheets.itemText(i);
    QStringList types;
    for (const LabelSheet& sheet : labelsheets())
        types << sheet.type;
    EXPECT_EQ(offered, types);
    EXPECT_EQ(sheets.currentText(), k5160);
    EXPECT_EQ(control<QLabel>(form, "Label5").text(), QStringLiteral("0")) << "as stored until a scroll bar moves";
}

TEST_F(PrinterSetup, ApplyStoresWhatTheWindowShowsAndCloseWithoutApplyKeepsEverything)
{
    {
        printersetupform form;
        // A step of the scroll bar is a hundredth of an inch: 15 shows as 0.150 and -5 as -0.050.
        // The labels change at once, but the settings do not.
        control<QScrollBar>(form, "VScroll1").setValue(15);
        control<QScrollBar>(form, "HScroll1").setValue(-5);
        EXPECT_EQ(control<QLabel>(form, "Label5").text(), QStringLiteral("0.150"));
        EXPECT_EQ(control<QLabel>(form, "Label6").text(), QStringLiteral("-0.050"));
        control<QComboBox>(form, "Combo1").setCurrentText(QStringLiteral("Label Writer"));
        control<QComboBox>(form, "Combo2").setCurrentIndex(0);
        control<QPushButton>(form, "Command3").click();
    }
    EXPECT_FALSE(settings().printersetupdone);
    EXPECT_EQ(settings().printvoffset, Twips());
    EXPECT_TRUE(settings().averylabeltype.isEmpty());

    printersetupform form;
    control<QScrollBar>(form, "VScroll1").setValue(15);
    control<QComboBox>(form, "Combo1").setCurrentText(QStringLiteral("Label Writer"));
    control<QComboBox>(form, "Combo2").setCurrentIndex(0);
    control<QCheckBox>(form, "Check1").setChecked(true);
    control<QPushButton>(form, "Command2").click();
    EXPECT_TRUE(settings().printersetupdone);
    // 0.15 inch at 1440 twips to the inch is 216.
    EXPECT_EQ(settings().printvoffset, Twips(216));
    EXPECT_EQ(settings().labelprinter, QStringLiteral("Label Writer"));
    EXPECT_EQ(settings().averylabeltype, k5167);
    EXPECT_EQ(settings().labelreturnaddress, 1);
    QFile config(g().apppath + QStringLiteral("/Config/config.cfg"));
    ASSERT_TRUE(config.open(QIODevice::ReadOnly));
    EXPECT_TRUE(config.readAll().contains(k5167.toUtf8()));
}

// The seller's paper: the printer's own until one is chosen; the choice is kept in config.cfg and
// read back at the next start, and every document that names no paper of its own goes out on it.
TEST_F(PrinterSetup, ThePaperChosenIsKeptAndEveryInvoiceIsLaidOutOnIt)
{
    // The printer's own paper is Letter, so A4 on the printed document can come from nowhere but
    // the seller's choice.
    backend.setDefaultPaper(kLetterPaper);
    {
        printersetupform form;
        EXPECT_EQ(control<QComboBox>(form, "Combo3").currentText(), QStringLiteral("Printer's Own"));
        control<QComboBox>(form, "Combo3").setCurrentText(QStringLiteral("A4"));
        control<QPushButton>(form, "Command2").click();
    }
    // Wipes both the setting and the paper in force, as at a fresh start, so loadconfig() has to
    // bring back both from the file.
    settings().printpaper.clear();
    setSellerPaper(std::nullopt);
    loadconfig();
    EXPECT_EQ(settings().printpaper, QStringLiteral("A4"));
    EXPECT_TRUE(printfullinvoice(printer(), printkit::demoInvoice()).empty());
    ASSERT_TRUE(printer().EndDoc());
    EXPECT_EQ(backend.printed().back().paper, std::optional<PaperSize>(kA4Paper));
}

TEST_F(PrinterSetup, TheTestPageMarksThePagesCentreMovedByTheShownOffsetsOnTheChosenPrinter)
{
    settings().printvoffset = Twips(1440); // stored, not shown: the window's values count
    printersetupform form;
    control<QScrollBar>(form, "VScroll1").setValue(10);
    control<QScrollBar>(form, "HScroll1").setValue(-20);
    control<QComboBox>(form, "Combo1").setCurrentText(QStringLiteral("Label Writer"));
    control<QPushButton>(form, "Command1").click();
    const PrintDocument& page = printed();
    EXPECT_EQ(page.deviceName, QStringLiteral("Label Writer"));
    EXPECT_EQ(printer().DeviceName(), QStringLiteral("Label Writer")) << "stays the current printer";
    EXPECT_EQ(page.paper, std::optional<PaperSize>(PaperSize{Twips(12240), Twips(15840)}));
    // The Letter page has its centre at 6120, 7920. The offsets move it by -0.20 inch (-288)
    // across and 0.10 inch (144) down, to 5832, 8064, and each line reaches 360 twips to either
    // side of that. With the stored 1440 the cross would stand at 9360 down.
    EXPECT_EQ(RecordingPrinterBackend::listing(page),
              (QStringList{"1\tline\t5472\t8064\t6192\t8064\t#000000", "1\tline\t5832\t7704\t5832\t8424\t#000000"}));
}

TEST_F(PrinterSetup, HelpAnswersF1)
{
    printersetupform form;
    ScriptedDialogHost host;
    // Matches a part of the help text: 4.25 inches is half the width of Letter paper, where the
    // test page's mark stands without an offset.
    host.expectMessage("Printer Setup Help", test::containing("4.25 inches from left of page"), MsgResult::Ok);
    QTest::keyClick(&form, Qt::Key_F1);
}

} // namespace
} // namespace bm::labelwindows_test
