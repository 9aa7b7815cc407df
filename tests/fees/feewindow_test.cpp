/*
 * Works the fee window and its dialogs the way a seller does, with mouse clicks and typed text,
 * and checks what appears on screen, in the program's shared state and on disk. Tests that need
 * fees save the ledger to ledgerpath() before they create the window, which takes its fees from
 * that file. A click that opens a dialog does not return until the dialog is answered, so the
 * answers are given to a ScriptedDialogHost beforehand, and pending() at 0 afterwards shows that
 * they were used. The chosen period, the days setting and the current folder are global, so tests
 * set them first where the old value matters.
 */
#include "fees/feeskit.h"
#include "fees/reportviewkit.h"

#include "core/storekit.h"
#include "support/controls.h"
#include "support/scripteddialoghost.h"

#include "fees/ui/ebayfeesform.h"
#include "fees/feereport.h"
#include "fees/ui/feesdialogs.h"
#include "fees/reportperiod.h"
#include "fees/salesreport.h"
#include "platform/gridview.h"
#include "platform/printer.h"
#include "platform/tablefile.h"

#include <QAction>
#include <QHeaderView>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QToolBar>
#include <QToolButton>

namespace bm::feewindow_test {

using feestest::FeesTest;
using test::ScriptedDialogHost;
using FeeWindow = FeesTest;

// The seller clicks a button of the window's toolbar with the mouse.
void clickButton(ebayfeesform& form, const char* key)
{
    QToolBar& bar = test::control<QToolBar>(form, "Toolbar1");
    // The form hands out the action, while the mouse needs the widget the toolbar made for it;
    // widgetForAction answers null for an action that is not on this bar. The ASSERT then ends the
    // helper but not the calling test.
    QWidget* button = bar.widgetForAction(form.button(QLatin1String(key)));
    ASSERT_NE(button, nullptr) << key;
    QTest::mouseClick(button, Qt::LeftButton);
}

TEST_F(FeeWindow, GenerateReportAsksForTheMonthShowsTheReportAndSavesIt)
{
    addFee("Mar-05-2005", "1000001", "Final Value Fee", "1.25");
    addFee("Mar-20-2005", "1000002", "Final Value Fee", "2.50");
    addFee("Mar-21-2005", "1000002", "Final Value Fee Credit", "1.25");
    ledger.SaveGrid(ledgerpath());

    ebayfeesform form;
    form.show();
    // The checks of visibility and position below mean something only once the window is really on
    // screen and laid out.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    // The month of the ledger's first row is the period offered.
    EXPECT_EQ(reportperiod(), "March_2005");
    EXPECT_FALSE(form.reportshown());
    ScriptedDialogHost dialogs;
    dialogs.expectDialog("reportperiodform", [](QDialog& period) {
        EXPECT_EQ(test::control<QComboBox>(period, "Combo1").currentText(), "March");
        // The month is entered in lower case and the year left as offered; the period must still
        // come out as "March_2005" below, since it names the file.
        test::control<QComboBox>(period, "Combo1").setCurrentText("march");
        QTest::mouseClick(&test::control<QPushButton>(period, "Command1"), Qt::LeftButton);
        return period.result();
    });
    clickButton(form, "Report");
    EXPECT_EQ(dialogs.pending(), 0);
    ASSERT_TRUE(form.reportshown());
    // The report's title is its first line on screen: the grid has no header row above it.
    const GridView& shown = test::control<GridView>(form, "reportgrid");
    EXPECT_FALSE(shown.horizontalHeader()->isVisible());
    // A hidden header could still leave its margin behind. The viewport starting right at the
    // frame shows that no space is kept for it.
    EXPECT_EQ(shown.viewport()->y(), shown.frameWidth());
    // The title and the net stand out; the lines between do not.
    const Grid& report = form.report();
    // The net is addressed as the last row because the number of lines before it depends on how
    // many fee types the month has.
    for (const int row : {0, report.Rows() - 1}) {
        EXPECT_EQ(report.RowHeight(row), Twips(700)) << row;
        EXPECT_TRUE(report.CellFontBold(row, 0) && report.CellFontBold(row, 1)) << row;
    }
    EXPECT_FALSE(report.CellFontBold(1, 0));
    EXPECT_EQ(report.RowHeight(1), Grid::kDefaultRowHeight);
    EXPECT_EQ(form.report().TextMatrix(form.report().Rows() - 1, 0), "Net eBay Fees");
    // Fees of 1.25 and 2.50 less the credit of 1.25 leave 2.50.
    EXPECT_EQ(form.report().TextMatrix(form.report().Rows() - 1, 1), "2.50");
    EXPECT_EQ(reportperiod(), "March_2005");
    EXPECT_TRUE(fileBytes(feereportpath("March_2005")).endsWith("Net eBay Fees,2.50\r\n"));
    // A click on the report marks nothing in it.
    feestest::expectTitleClickMarksNothing(test::control<GridView>(form, "reportgrid"));
}

TEST_F(FeeWindow, AMonthAndYearTypedInAnyCaseOrWithBlanksNameTheOneMonthlyFile)
{
    struct Case {
        const char* month;
        const char* year;
        const char* period;
    };
    // Blanks around the text are dropped and the month's letter case is evened out, so the first
    // two cases meet in one period. "Sept" is no month name; it is kept as typed and left for
    // isperiodvalid to refuse.
    for (const Case c : {Case{"march", "2005", "March_2005"}, Case{" MARCH ", " 2005 ", "March_2005"},
                         Case{"Sept", "2005", "Sept_2005"}}) {
        ScriptedDialogHost dialogs;
        // The case is captured by reference, which holds because getreportperiod runs the dialog
        // before this pass of the loop ends.
        dialogs.expectDialog("reportperiodform", [&c](QDialog& d) {
            test::control<QComboBox>(d, "Combo1").setCurrentText(QLatin1String(c.month));
            test::control<QComboBox>(d, "Combo2").setCurrentText(QLatin1String(c.year));
            QTest::mouseClick(&test::control<QPushButton>(d, "Command1"), Qt::LeftButton);
            return d.result();
        });
        getreportperiod(QStringLiteral("eBay Fees Report Period"));
        EXPECT_EQ(dialogs.pending(), 0);
        EXPECT_EQ(reportperiod(), c.period);
        // The path is checked for valid periods alone, so the "Sept" case ends with the comparison
        // above.
        if (isperiodvalid(reportperiod())) {
            EXPECT_EQ(feereportpath(reportperiod()), g().apppath + "/Reports/Fees/March_2005.txt");
        }
    }
}

TEST_F(FeeWindow, TheFolderChoiceOffersAFolderBeforeAnyWasChosenAndThenTheOneChosenLast)
{
    // No choice may be on record yet, or the first pass would be offered that one instead of
    // "Completed".
    ASSERT_FALSE(QFile::exists(feesfolderpath()));
    // The order of the two names matters: the first pass is offered "Completed" but picks "Current
    // & Recent", and that pick is what the second pass must be offered.
    for (const char* offered : {"Completed", "Current & Recent"}) {
        ScriptedDialogHost dialogs;
        dialogs.expectDialog("statusfolderselectform", [offered](QDialog& d) {
            auto& combo = test::control<QComboBox>(d, "Combo1");
            EXPECT_EQ(combo.currentText(), offered);
            combo.setCurrentText("Current & Recent");
            QTest::mouseClick(&test::control<QPushButton>(d, "Command1"), Qt::LeftButton);
            return d.result();
        });
        EXPECT_EQ(choosefeesfolder(), "Current & Recent");
        EXPECT_EQ(dialogs.pending(), 0);
    }
}

// The shown folder could not be loaded: it holds nothing to save, so applying the fees passes over
// it instead of telling a save failure and giving up, and the fees reach the folder chosen.
TEST_F(FeeWindow, FeesAreAppliedWhileTheShownFolderCouldNotBeLoaded)
{
    storekit::freshRecordStore();
    addFee("Mar-05-2005", "1000001", "Final Value Fee", "1.25");
    ledger.SaveGrid(ledgerpath());
    Grid completed;
    writeDefaultKeyRow(completed);
    // The record has the same item number as the fee, 1000001, and that is how the 1.25 finds its
    // way to it.
    storekit::addRecord(completed, {{"Item #", "1000001"}, {"Key", "7"}});
    saveTableFile(folderfilepath(QStringLiteral("ST-Completed")), completed);
    // The unreadable folder is the one on show and differs from the folder chosen below, so
    // applying the fees has to move from one to the other.
    feestest::showFolderThatCannotBeLoaded(QStringLiteral("ST-Paid"));

    ebayfeesform form;
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    ScriptedDialogHost dialogs;
    dialogs.expectDialog("statusfolderselectform", [](QDialog& d) {
        test::control<QComboBox>(d, "Combo1").setCurrentText("Completed");
        QTest::mouseClick(&test::control<QPushButton>(d, "Command1"), Qt::LeftButton);
        return d.result();
    });
    // The message of success is the one message scripted; a notice about a failed save has no
    // answer prepared.
    dialogs.expectMessage(QStringLiteral("Fees Applied"), QStringLiteral("Done Apply Fees!"), MsgResult::Ok);
    clickButton(form, "Apply");
    EXPECT_EQ(dialogs.pending(), 0);
    // Applying the fees also makes the chosen folder the current one.
    EXPECT_EQ(g().currentfolderkey, QStringLiteral("ST-Completed"));
    // The folder is read back from its file rather than from the grid, so the fee must have been
    // saved and not merely shown.
    const auto saved = storekit::readFolderFile(folderfilepath(QStringLiteral("ST-Completed")));
    EXPECT_EQ(storekit::columnTexts(*saved, "eBay Fees"), QStringList{"1.25"});
}

TEST_F(FeeWindow, PrintIsOfferedWhileTheReportIsShownAndPrintsItAfterTheQuestion)
{
    // The backend records what is printed and measures text by a simple rule, half the font size
    // per character: ten characters at size 200 are 1000 wide and 200 high. Positions on the page
    // then do not depend on the fonts installed.
    RecordingPrinterBackend backend(
        [](const PrintFont& font, const QString& text) {
            return TextExtent{Twips(static_cast<int>(text.size()) * font.size.count() / 2), font.size};
        },
        {QStringLiteral("Office Laser")}, QStringLiteral("Office Laser"));
    resetPrinter();
    addFee("Mar-05-2005", "1000001", "Final Value Fee", "3.75");
    addFee("Mar-21-2005", "1000002", "Final Value Fee Credit", "1.25");
    ledger.SaveGrid(ledgerpath());
    ebayfeesform form;
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    EXPECT_FALSE(form.button("Print")->isEnabled());
    ScriptedDialogHost dialogs;
    dialogs.expectDialog("reportperiodform", [](QDialog& period) {
        // The dialog is accepted as it opens, with the month of the ledger's first row, so the
        // question before printing must name March 2005.
        QTest::mouseClick(&test::control<QPushButton>(period, "Command1"), Qt::LeftButton);
        return period.result();
    });
    clickButton(form, "Report");
    ASSERT_TRUE(form.reportshown());
    ASSERT_TRUE(form.button("Print")->isEnabled());
    dialogs.expectMessage("Confirm Print Report", "Print Report for March 2005 ?", MsgResult::Yes);
    clickButton(form, "Print");
    EXPECT_EQ(dialogs.pending(), 0);
    ASSERT_EQ(backend.printed().size(), 1u);
    const std::vector<PrintOp>& page = backend.printed().front().pages.front();
    EXPECT_EQ(page.front().text, "eBay Fees for March 2005");
    // Net of 3.75 less 1.25. It is the last text on the first page, and its height of 11520 twips
    // is 8 inches, at 1440 twips to the inch.
    EXPECT_EQ(page.back().text, "Net eBay Fees  2.50");
    EXPECT_EQ(page.back().y, Twips(11520));
}

// A sales report picked by mistake, or a fee report kept in another folder, is no fee report: only
// one of the program's Reports/Fees folder is shown, and its period is its name up to the first ".".
TEST_F(FeeWindow, LoadReportTakesOnlyAReportOfTheFeeReportsFolder)
{
    ebayfeesform form;
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    // Starts from a period other than May, so that a refused report can be seen to leave it alone
    // and an accepted one to replace it.
    reportperiod() = QStringLiteral("March_2005");
    // The same bytes go into all three files, so the outcome can depend on nothing but where a
    // file lies and what it is called.
    const QByteArray report = "eBay Fees for,May 2005\r\nNet eBay Fees,2.50\r\n";
    const QString sales = salesreportpath(QStringLiteral("May_2005"));
    // This path ends in the same folders and name as a proper report but lies below another root,
    // so comparing the end of a path would not be enough to refuse it.
    const QString copy = g().apppath + QStringLiteral("/Old/Reports/Fees/May_2005.txt");
    const QString kept = g().apppath + QStringLiteral("/Reports/Fees/May_2005.old.txt");
    for (const QString& path : {sales, copy, kept}) {
        QDir().mkpath(QFileInfo(path).absolutePath());
        storekit::writeBytes(path, report);
    }
    for (const QString& path : {sales, copy}) {
        SCOPED_TRACE(path.toStdString());
        ScriptedDialogHost dialogs;
        dialogs.expectOpenFile(path);
        clickButton(form, "Load");
        EXPECT_EQ(dialogs.pending(), 0);
        EXPECT_FALSE(form.reportshown());
        EXPECT_EQ(reportperiod(), "March_2005");
    }
    ScriptedDialogHost dialogs;
    dialogs.expectOpenFile(kept);
    clickButton(form, "Load");
    EXPECT_TRUE(form.reportshown());
    EXPECT_EQ(reportperiod(), "May_2005");
    // Row 0 is the title line of the file and row 1 the net, whose amount stands in the second
    // column.
    EXPECT_EQ(form.report().TextMatrix(1, 1), "2.50");
}

// The number is refused or taken as typed, before any rounding: 120.4 is over the limit.
TEST_F(FeeWindow, TheDaysDialogTakesOneTo120DaysAsTypedAndRoundsOnlyWhatItTakes)
{
    struct Case {
        const char* typed;
        bool accepted;
        int days;
    };
    // Rounding first would let 120.4 in as 120 and 0.6 as 1, yet both are refused. Among the
    // accepted numbers halves go up: 119.5 becomes 120 and 1.5 becomes 2.
    for (const Case c : {Case{"120.4", false, 0}, Case{"121", false, 0}, Case{"0.6", false, 0}, Case{"120", true, 120},
                         Case{"119.5", true, 120}, Case{"1.5", true, 2}, Case{"1", true, 1}}) {
        SCOPED_TRACE(c.typed);
        // Set anew for each case, because an accepted number overwrites it. None of the cases
        // gives 7, so finding 7 afterwards means the setting was not touched.
        settings().feesdays = 7;
        ebayfeesperiodform form;
        QLineEdit& text = test::control<QLineEdit>(form, "Text1");
        text.setText(QLatin1String(c.typed));
        QTest::mouseClick(&test::control<QPushButton>(form, "Command1"), Qt::LeftButton);
        // The dialog is never run, so its result starts as Rejected and stays so when the number
        // is refused; accepting is what changes it.
        EXPECT_EQ(form.result() == QDialog::Accepted, c.accepted);
        EXPECT_EQ(settings().feesdays, c.accepted ? c.days : 7);
        if (c.accepted) {
            EXPECT_EQ(form.days(), c.days);
        }
    }
}

} // namespace bm::feewindow_test
