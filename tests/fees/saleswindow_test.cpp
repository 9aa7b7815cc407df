/*
 * Drives the sales window as a seller would, with mouse clicks on its toolbar, headers and cells.
 * Each test writes folder records or report files, scripts the answers to the dialogs it expects
 * in a ScriptedDialogHost, then clicks and checks the grids, the status text, the saved files and
 * the recorded print pages. Load gathers a month into the sales grid, Report turns that grid into
 * a saved report, and LoadReport shows a saved one. The script has to be set before the click,
 * because the dialogs are answered while the click is being handled.
 */
#include "feeskit.h"
#include "reportviewkit.h"
#include "saleskit.h"

#include "support/controls.h"
#include "support/scripteddialoghost.h"
#include "support/waitfor.h"

#include "core/folderjournal.h"
#include "core/folderstore.h"
#include "core/recordcolumnkeys.h"
#include "core/recordgrids.h"
#include "core/settings.h"
#include "fees/ui/salesform.h"
#include "fees/salesgather.h"
#include "fees/salesreport.h"
#include "platform/gridview.h"
#include "platform/printer.h"

#include <QAction>
#include <QComboBox>
#include <QDialog>
#include <QFileInfo>
#include <QHeaderView>
#include <QMenu>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>

namespace bm::saleswindow_test {
namespace {

using salestest::column;
using salestest::SalesTest;
using salestest::writeFolder;
using test::ScriptedDialogHost;

// The seller clicks a button of the window's toolbar with the mouse.
void clickButton(salesform& form, const char* key)
{
    QToolBar& bar = test::control<QToolBar>(form, "Toolbar1");
    QWidget* button = bar.widgetForAction(form.button(QLatin1String(key)));
    // A failed ASSERT returns from this helper and not from the calling test, so the key is
    // printed to show which button was not found.
    ASSERT_NE(button, nullptr) << key;
    QTest::mouseClick(button, Qt::LeftButton);
}

// Answers the period dialog with the month and year picked, then the basis dialog with `basis`
// chosen from its list (after checking what it offers).
void expectGathering(ScriptedDialogHost& host, const char* month, const char* year, const QString& basis,
                     const QString& offered = kCashBasis)
{
    // The handlers run later, when the window opens its dialogs, by which time this function has
    // returned. They therefore capture by value; month and year are bare pointers, so callers pass
    // string literals, which live long enough.
    host.expectDialog("reportperiodform", [month, year](QDialog& d) {
        EXPECT_EQ(d.windowTitle(), "Sales Report Period");
        test::control<QComboBox>(d, "Combo1").setCurrentText(QLatin1String(month));
        test::control<QComboBox>(d, "Combo2").setCurrentText(QLatin1String(year));
        QTest::mouseClick(&test::control<QPushButton>(d, "Command1"), Qt::LeftButton);
        // The click has already closed the dialog, and its result is handed on as the answer the
        // window receives.
        return d.result();
    });
    host.expectDialog("inputform", [basis, offered](QDialog& d) {
        EXPECT_EQ(d.windowTitle(), "Accounting System to Use");
        auto& list = test::control<QComboBox>(d, "Combo1");
        // This is the choice standing in the list before the seller touches it, so it checks the
        // default basis and must come before setCurrentIndex.
        EXPECT_EQ(list.currentText(), offered);
        EXPECT_EQ(list.count(), 2);
        EXPECT_EQ(list.itemText(0), kCashBasis);
        EXPECT_EQ(list.itemText(1), kAccrualBasis);
        list.setCurrentIndex(list.findText(basis));
        QTest::mouseClick(&test::control<QPushButton>(d, "Command1"), Qt::LeftButton);
        return d.result();
    });
}

// Keeps one open sales window and a recording printer for each test. The printer is a member, so
// it exists before SetUp creates the window.
class SalesWindow : public SalesTest
{
protected:
    void SetUp() override
    {
        SalesTest::SetUp();
        resetPrinter();
        // No folder is shown until a test shows one (the gathering saves the shown folder first).
        g().currentfolderkey.clear();
        form = std::make_unique<salesform>();
        form->resize(900, 560);
        form->show();
        // Mouse events are sent to real widget positions, so the tests wait until the window is on
        // screen and laid out.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
    }
    void TearDown() override { form.reset(); }

    // Starts at row 0, unlike column(), because the report grid has no key row: its first row is
    // the heading with the period.
    QStringList reportRows() const
    {
        QStringList rows;
        for (int r = 0; r < form->report().Rows(); ++r)
            rows.append(form->report().TextMatrix(r, 0) + QLatin1Char('|') + form->report().TextMatrix(r, 1));
        return rows;
    }

    // Text is measured by a simple rule instead of real fonts, so page layout is the same on every
    // machine: a character is half the font size wide. Five characters at 200 twips measure 500
    // wide and 200 high.
    RecordingPrinterBackend backend{[](const PrintFont& font, const QString& text) {
                                        return TextExtent{Twips(static_cast<int>(text.size()) * font.size.count() / 2),
                                                          font.size};
                                    },
                                    {QStringLiteral("Office Laser")}, QStringLiteral("Office Laser")};
    std::unique_ptr<salesform> form;
};

// One row in the sales grid means the key row alone, so the window opens with no sales. Every
// button is enabled all the same, and Report has to cope with the empty grid by itself.
TEST_F(SalesWindow, ItOpensOnTheEmptySalesGridWithEveryButtonAndThePrintDropDown)
{
    EXPECT_EQ(form->windowTitle(), "Brindlemark Sales Accountant");
    EXPECT_FALSE(form->reportshown());
    EXPECT_EQ(form->sales().Rows(), 1);
    for (const char* key : {"Load", "Report", "LoadReport", "Print", "Close"})
        EXPECT_TRUE(form->button(QLatin1String(key))->isEnabled()) << key;
    EXPECT_EQ(form->button("Load")->text(), "Gather Data");
    EXPECT_EQ(form->button("Report")->toolTip(), "Create Sales Report with Current Data");
    auto* print = qobject_cast<QToolButton*>(
        test::control<QToolBar>(*form, "Toolbar1").widgetForAction(form->button("Print")));
    ASSERT_NE(print, nullptr);
    // This mode splits the button in two: its face runs the Print action and its arrow opens the
    // menu.
    EXPECT_EQ(print->popupMode(), QToolButton::MenuButtonPopup);
    ASSERT_EQ(print->menu()->actions().size(), 1);
    EXPECT_EQ(print->menu()->actions().front()->text(), "Print Selected Items");
    // The key column is there for the record's key and not to be seen.
    const GridView& grid = test::control<GridView>(*form, "salesgrid");
    EXPECT_TRUE(grid.isColumnHidden(form->sales().colIndexOf(col::Key)));
    // "Create Report" with only the key row does nothing at all.
    ScriptedDialogHost host;
    clickButton(*form, "Report");
    EXPECT_FALSE(form->reportshown());
    EXPECT_TRUE(form->button("Report")->isEnabled());
}

TEST_F(SalesWindow, GatheringThenCreateReportShowsSavesAndKeepsTheButtonsInStep)
{
    // The first record is a plain January sale. The second has a date that cannot be read, so it
    // belongs to no month; it must be left out of the grid but counted in the status text and on
    // the report.
    writeFolder("Completed", {{{"Item #", "1001"}, {"Status Date", "Jan-10-2005"}, {"ES", "3"}, {"Qty", "1"},
                               {"SubTotal", "20.00"}, {"Total Charges", "25.00"}, {"Amount Paid", "25.00"},
                               {"Shipping", "5.00"}},
                              {{"Item #", "1002"}, {"Status Date", "not a date"}, {"ES", "3"}, {"SubTotal", "9.00"}}});
    // With this file in place Create Report finds its eBay fees and does not stop for the "eBay
    // Fees Unavailable for this Period" message.
    storekit::writeBytes(feereportpath("January_2005"), "eBay Fees Report for ,January 2005\r\nNet eBay Fees,2.50\r\n");
    // A sale the seller just typed into the shown folder: gathering saves it first.
    g().currentfolderkey = QStringLiteral("ST-Completed");
    // The folder is loaded before the new record is added, so 1003 exists only in the grid in
    // memory until gathering saves it. If gathering skipped that save, 1003 would be missing
    // below.
    ASSERT_TRUE(loadfolder(g().currentfolderkey));
    storekit::addRecord(fromgrid(), {{"Item #", "1003"}, {"Status Date", "Jan-11-2005"}, {"ES", "3"}, {"Qty", "2"},
                                     {"SubTotal", "10.00"}, {"Total Charges", "10.00"}, {"Amount Due", "10.00"}});
    {
        // Each step has a host in a scope of its own, so the answers of one click cannot be used
        // up by the next.
        ScriptedDialogHost host;
        expectGathering(host, "January", "2005", kCashBasis);
        clickButton(*form, "Load");
        // Nothing pending means both dialogs really opened; without this check a click that did
        // nothing could go unnoticed here.
        EXPECT_EQ(host.pending(), 0);
    }
    EXPECT_EQ(column(form->sales(), col::ItemNumber), QStringList({"1001", "1003"}));
    EXPECT_EQ(form->statustext(), "Sales Data for January 2005 (1 record skipped: its date could not be read)");
    EXPECT_TRUE(QFileInfo::exists(rawsalespath("January_2005")));
    // The basis chosen in the dialog is remembered as the default for the next gathering.
    EXPECT_EQ(getdefaultaccounting(), kCashBasis);
    EXPECT_TRUE(form->button("Report")->isEnabled());
    // Print stays within reach for its drop-down; with the report hidden it prints nothing.
    EXPECT_TRUE(form->button("Print")->isEnabled());
    {
        // The empty script stands for no confirmation question: the sales grid is showing, and
        // Print's face prints the report alone.
        ScriptedDialogHost host;
        clickButton(*form, "Print");
    }

    {
        ScriptedDialogHost host;
        clickButton(*form, "Report");
    }
    ASSERT_TRUE(form->reportshown());
    const QStringList rows = reportRows();
    ASSERT_EQ(rows.size(), kSalesReportRows);
    // The quantities 1 and 2 make 3 items sold, and 20.00 + 10.00 make 30.00. The skipped record's
    // 9.00 is in neither figure.
    EXPECT_EQ(rows.mid(0, 4), QStringList({"Sales Report for|January 2005", "Items Sold|3", "UnSold Items|0",
                                           "Total Sales (includes non-eBay sales)|30.00"}));
    // These fixed positions hold because no sale here is non-eBay. One such sale would add two
    // rows and move the fees to index 15.
    EXPECT_EQ(rows[13], "eBay Fees|2.50");
    EXPECT_EQ(rows[19], kSkippedLabel + "|1");
    EXPECT_TRUE(form->report().CellFontBold(0, 0));
    EXPECT_EQ(form->statustext(), "Sales for January 2005");
    // The report now matches the gathered sales, so there is nothing left to create and Report
    // goes grey until that changes.
    EXPECT_FALSE(form->button("Report")->isEnabled());
    EXPECT_TRUE(form->button("Print")->isEnabled());
    EXPECT_EQ(loadsalesreport(salesreportpath("January_2005")).size(), size_t(kSalesReportRows));

    // The report prints through its Print button.
    settings().defaultprinter = QStringLiteral("Office Laser");
    ScriptedDialogHost host;
    host.expectMessage("Confirm Print Report", "Print Report for January 2005 ?", MsgResult::Yes);
    clickButton(*form, "Print");
    ASSERT_EQ(backend.printed().size(), 1u);
    // The first operation on the first page is the title, which shows that the report was printed
    // and not the sales grid.
    EXPECT_EQ(backend.printed().front().pages.front().front().text, "eBay Sales for January 2005");
}

TEST_F(SalesWindow, AClickOnTheShownReportMarksNothingInIt)
{
    writeFolder("Completed", {{{"Item #", "1001"}, {"Status Date", "Jan-10-2005"}, {"ES", "3"}, {"Qty", "1"},
                               {"SubTotal", "20.00"}}});
    // The fee file keeps the fees message away, so the one host below needs no more than the two
    // gathering dialogs for both clicks.
    storekit::writeBytes(feereportpath("January_2005"), "Net eBay Fees,2.50\r\n");
    {
        ScriptedDialogHost host;
        expectGathering(host, "January", "2005", kCashBasis);
        clickButton(*form, "Load");
        clickButton(*form, "Report");
    }
    ASSERT_TRUE(form->reportshown());
    feestest::expectTitleClickMarksNothing(test::control<GridView>(*form, "reportgrid"));
}

// Leaves the three January sales in three places: 1001 in the folder file, 1002 in the journal and
// 1003 unsaved in the grid. Gathering must find all of them, and in that order.
TEST_F(SalesWindow, GatheringReadsTheShownFoldersJournaledAndUnsavedEdits)
{
    // A minimum of 0 lets a folder this small use the journal at all; -1 further down ends the
    // override.
    setFolderJournalMinimumForTests(0);
    writeFolder("Completed", {{{"Item #", "1001"}, {"Status Date", "Jan-10-2005"}, {"ES", "3"}}});
    g().currentfolderkey = QStringLiteral("ST-Completed");
    ASSERT_TRUE(loadfolder(g().currentfolderkey));
    // Enough other records that one more is a small change of the folder, saved to the journal.
    for (int i = 0; i < 40; ++i)
        storekit::addRecord(fromgrid(), {{"Item #", "february"}, {"Status Date", "Feb-11-2005"}, {"ES", "3"}});
    // This save settles the 40 February records first. The next save then has one new record
    // against more than 40 old ones, small enough for the journal. Dated February, they also stay
    // out of the January result.
    ASSERT_TRUE(saveFolderIfChanged(g().currentfolderkey));
    storekit::addRecord(fromgrid(), {{"Item #", "1002"}, {"Status Date", "Jan-11-2005"}, {"ES", "3"}});
    ASSERT_TRUE(saveFolderIfChanged(g().currentfolderkey));
    // Guards the setup: if 1002 had gone into the folder file instead, the test would pass without
    // ever reading a journal.
    ASSERT_TRUE(QFileInfo::exists(folderJournalPath()));
    storekit::addRecord(fromgrid(), {{"Item #", "1003"}, {"Status Date", "Jan-12-2005"}, {"ES", "3"}});
    {
        ScriptedDialogHost host;
        expectGathering(host, "January", "2005", kCashBasis);
        clickButton(*form, "Load");
        EXPECT_EQ(host.pending(), 0);
    }
    setFolderJournalMinimumForTests(-1);
    EXPECT_EQ(column(form->sales(), col::ItemNumber), QStringList({"1001", "1002", "1003"}));
}

// The shown folder is normally saved before gathering. One that failed to load has no good
// contents to save, so gathering must go past it without a message and still collect the sale from
// the other folder.
TEST_F(SalesWindow, AShownFolderThatCouldNotBeLoadedIsPassedOverWhenGathering)
{
    writeFolder("Completed", {{{"Item #", "1001"}, {"Status Date", "Jan-10-2005"}, {"ES", "3"}}});
    feestest::showFolderThatCannotBeLoaded(QStringLiteral("ST-Paid"));
    ScriptedDialogHost host;
    expectGathering(host, "January", "2005", kCashBasis);
    clickButton(*form, "Load");
    EXPECT_EQ(host.pending(), 0);
    EXPECT_EQ(column(form->sales(), col::ItemNumber), QStringList({"1001"}));
}

TEST_F(SalesWindow, GatheredItemNumbersAndUserIdsShowWholeInTheirColumns)
{
    writeFolder("Completed", {{{"Item #", "110245770201"}, {"UserID", "mid_century_modern_max_2005"},
                               {"Status Date", "Jan-10-2005"}, {"ES", "3"}, {"Qty", "1"}, {"SubTotal", "20.00"}}});
    {
        ScriptedDialogHost host;
        expectGathering(host, "January", "2005", kCashBasis);
        clickButton(*form, "Load");
    }
    auto& view = test::control<GridView>(*form, "salesgrid");
    // Measures with the view's own font, so the check holds whatever font the machine uses. The
    // column must be strictly wider than the text, because a cell also needs some margin.
    const QFontMetrics metrics(view.font());
    for (const auto& [key, text] : {std::pair{col::ItemNumber, "110245770201"}, std::pair{col::UserID, "mid_century_modern_max_2005"}}) {
        const int c = form->sales().colIndexOf(key);
        // A key without a column would give a negative index, which must not reach columnWidth.
        ASSERT_GE(c, 0);
        EXPECT_GT(view.columnWidth(c), metrics.horizontalAdvance(QLatin1String(text))) << text;
    }
}

// On the accrual basis the month comes from Auction End, where the cash tests date their sales by
// Status Date. Gathering March takes one of the two records and leaves January 2006 for the second
// half of the test.
TEST_F(SalesWindow, CreateReportAfterLoadingAnotherMonthsReportGathersThatMonthFirst)
{
    writeFolder("Current & Recent", {{{"Item #", "march"}, {"Auction End", "Mar-03-2005 10:00:00"}, {"ES", "3"},
                                      {"Qty", "1"}, {"SubTotal", "7.00"}},
                                     {{"Item #", "jan-2006"}, {"Auction End", "Jan-20-2006 10:00:00"}, {"ES", "3"},
                                      {"Qty", "4"}, {"SubTotal", "40.00"}}});
    {
        ScriptedDialogHost host;
        expectGathering(host, "March", "2005", kAccrualBasis);
        clickButton(*form, "Load");
    }
    EXPECT_EQ(form->statustext(), "Done");
    EXPECT_EQ(column(form->sales(), col::ItemNumber), QStringList({"march"}));
    // A report of another month, saved earlier, is loaded.
    storekit::writeBytes(salesreportpath("January_2006"), "Sales Report for,January 2006\r\nItems Sold,99\r\n");
    {
        ScriptedDialogHost host;
        host.expectOpenFile(salesreportpath("January_2006"));
        clickButton(*form, "LoadReport");
    }
    EXPECT_TRUE(form->reportshown());
    EXPECT_EQ(reportperiod(), "January_2006");
    EXPECT_EQ(reportRows(), QStringList({"Sales Report for|January 2006", "Items Sold|99"}));
    // Report stays enabled after a load because the grid still holds March while the report shown
    // is for January 2006.
    EXPECT_TRUE(form->button("Report")->isEnabled());

    // Create Report makes January 2006's report of January 2006's sales, on the basis gathered on,
    // asking for neither period nor basis again.
    {
        ScriptedDialogHost host;
        // January 2006 has no eBay fee file, so the window tells the seller. Answering Ok lets the
        // report go ahead. The period and basis dialogs are not scripted, since neither should
        // open.
        host.expectMessage("eBay Fees Unavailable for this Period", "Do an eBay Fees Report for January 2006",
                           MsgResult::Ok);
        clickButton(*form, "Report");
        EXPECT_EQ(host.pending(), 0);
    }
    // The gathered period has moved from March 2005 to that of the loaded report, so the grid and
    // the report agree again.
    EXPECT_EQ(form->gatheredperiod(), "January_2006");
    EXPECT_EQ(column(form->sales(), col::ItemNumber), QStringList({"jan-2006"}));
    EXPECT_EQ(reportRows().mid(0, 2), QStringList({"Sales Report for|January 2006", "Items Sold|4"}));
    const std::vector<FeeReportLine> saved = loadsalesreport(salesreportpath("January_2006"));
    // Stops here if the file came back short, as the next line reads its second row.
    ASSERT_GE(saved.size(), 2u);
    EXPECT_EQ(saved[1].amount, "4");
}

TEST_F(SalesWindow, LoadReportIgnoresAFileOutsideTheSalesReportsAndACancelHidesTheReport)
{
    // The file has a proper report heading but lies in Reports and not in Reports/Sales, so its
    // place alone rules it out.
    const QString elsewhere = g().apppath + QStringLiteral("/Reports/May_2005.txt");
    storekit::writeBytes(elsewhere, "Sales Report for,May 2005\r\n");
    storekit::writeBytes(salesreportpath("May_2005"), "Sales Report for,May 2005\r\nItems Sold,1\r\n");
    ScriptedDialogHost host;
    host.expectOpenFile(elsewhere);
    clickButton(*form, "LoadReport");
    EXPECT_FALSE(form->reportshown());
    // An ignored file must not set the period either, or Create Report would go on to work for a
    // month that was never shown.
    EXPECT_TRUE(reportperiod().isEmpty());
    host.expectOpenFile(salesreportpath("May_2005"));
    clickButton(*form, "LoadReport");
    EXPECT_TRUE(form->reportshown());
    // An empty file name is how the host plays a cancelled open dialog. The report loaded just
    // before is hidden by it, not kept.
    host.expectOpenFile(QString());
    clickButton(*form, "LoadReport");
    EXPECT_FALSE(form->reportshown());
    EXPECT_EQ(host.pending(), 0);
}

// Goes through gathering twice in the same window: once cancelled at the basis dialog and once
// completed for a month with no sales.
TEST_F(SalesWindow, ACashMonthWithoutSalesSaysNoDataAndWritesNoFile)
{
    ScriptedDialogHost host;
    // A cancelled basis dialog writes nothing.
    host.expectDialog("reportperiodform", [](QDialog& d) {
        test::control<QComboBox>(d, "Combo1").setCurrentText(QStringLiteral("January"));
        test::control<QComboBox>(d, "Combo2").setCurrentText(QStringLiteral("2005"));
        QTest::mouseClick(&test::control<QPushButton>(d, "Command1"), Qt::LeftButton);
        return d.result();
    });
    // The dialogs are scripted by hand because expectGathering always accepts the basis; here
    // Command2 turns it down.
    host.expectDialog("inputform", [](QDialog& d) {
        QTest::mouseClick(&test::control<QPushButton>(d, "Command2"), Qt::LeftButton);
        return d.result();
    });
    clickButton(*form, "Load");
    EXPECT_EQ(host.pending(), 0);
    EXPECT_FALSE(QFileInfo::exists(defaultaccountingpath()));

    // No default was saved by the cancelled try, and the list still offers the cash basis first.
    expectGathering(host, "January", "2005", kCashBasis);
    host.expectMessage("No Data", "No Sales Data for January 2005", MsgResult::Ok);
    clickButton(*form, "Load");
    EXPECT_EQ(host.pending(), 0);
    // An empty month leaves no raw sales file behind, so a later look for one cannot take it for a
    // gathered month.
    EXPECT_FALSE(QFileInfo::exists(rawsalespath("January_2005")));
    EXPECT_TRUE(form->button("Report")->isEnabled());
    // The basis is remembered once it is accepted, even though the month turned out to have no
    // sales.
    EXPECT_EQ(getdefaultaccounting(), kCashBasis);
}

TEST_F(SalesWindow, TheSellerSortsByAHeaderAndPrintsTheRowsSelectedFromTheDropDown)
{
    writeFolder("Completed", {{{"Item #", "a"}, {"Status Date", "Jan-10-2005"}, {"ES", "3"}, {"SubTotal", "9.00"}},
                              {{"Item #", "b"}, {"Status Date", "Jan-11-2005"}, {"ES", "3"}, {"SubTotal", "10.00"}},
                              {{"Item #", "c"}, {"Status Date", "Jan-12-2005"}, {"ES", "3"}, {"SubTotal", "100.00"}}});
    {
        ScriptedDialogHost host;
        expectGathering(host, "January", "2005", kCashBasis);
        clickButton(*form, "Load");
    }
    GridView& grid = test::control<GridView>(*form, "salesgrid");
    QHeaderView* header = grid.horizontalHeader();
    const int subtotal = form->sales().colIndexOf(col::SubTotal);
    // The column may lie outside the visible part of the grid. It is scrolled into view first,
    // because the click position below is counted from the viewport's edge.
    grid.scrollTo(grid.model()->index(0, subtotal));
    // The middle of the section is used because a press near its border would start resizing the
    // column instead of sorting.
    const QPoint at(header->sectionViewportPosition(subtotal) + header->sectionSize(subtotal) / 2, header->height() / 2);
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, at);
    // By amount, not by text ("10.00" < "100.00" < "9.00").
    EXPECT_EQ(column(form->sales(), col::ItemNumber), QStringList({"a", "b", "c"}));
    // A second click on the same header turns the order round, which leaves c, b, a for the
    // selection below.
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, at);
    EXPECT_EQ(column(form->sales(), col::ItemNumber), QStringList({"c", "b", "a"}));

    // Two rows chosen with the mouse, then the drop-down's entry.
    const int item = form->sales().colIndexOf(col::ItemNumber);
    grid.scrollTo(grid.model()->index(0, item));
    // Model row 0 is the first sale, not the key row, so after the sort this picks c. The Control
    // click then adds model row 2, which is a, and leaves b out.
    QTest::mouseClick(grid.viewport(), Qt::LeftButton, {}, grid.visualRect(grid.model()->index(0, item)).center());
    QTest::mouseClick(grid.viewport(), Qt::LeftButton, Qt::ControlModifier,
                      grid.visualRect(grid.model()->index(2, item)).center());
    ScriptedDialogHost host;
    host.expectInput("Print Selected Items", QStringLiteral("Two sales"));
    auto* print = qobject_cast<QToolButton*>(
        test::control<QToolBar>(*form, "Toolbar1").widgetForAction(form->button("Print")));
    QMenu* menu = form->printmenu();
    // The seller's click on the entry, once the drop-down shows (it opens in a loop of its own).
    QTimer seller;
    seller.setInterval(10);
    QObject::connect(&seller, &QTimer::timeout, menu, [menu, &seller] {
        // The timer may fire before the menu is up. It then does nothing and tries again 10 ms
        // later.
        if (!menu->isVisible())
            return;
        // Stopped before the click, so that no further tick clicks again while the chosen action
        // is running.
        seller.stop();
        QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(menu->actions().front()).center());
    });
    seller.start();
    // The arrow at the button's right edge opens the drop-down.
    QTest::mousePress(print, Qt::LeftButton, {}, QPoint(print->width() - 3, print->height() / 2));
    // Printing may finish after the press has returned, so the test waits up to five seconds for
    // the first document instead of checking at once.
    ASSERT_TRUE(test::waitFor([this] { return !backend.printed().empty(); }, 5000));
    const PrintDocument& doc = backend.printed().front();
    ASSERT_EQ(doc.pages.size(), 1u);
    EXPECT_EQ(doc.pages.front().front().text, "Two sales      (Page 1 of 1)");
    QStringList items;
    for (const PrintOp& op : doc.pages.front()) {
        // Picks the item numbers out of the page by their left edge at 650 twips and drops the
        // column's heading. Moving that column on the printout means changing this number.
        if (op.x == Twips(650) && op.text != "Item #")
            items.append(op.text);
    }
    // The rows print in the order they have on screen, and b, which was not selected, is absent.
    EXPECT_EQ(items, QStringList({"c", "a"}));
}

TEST_F(SalesWindow, TheSalesCommandOpensOneWindowAndCloseLetsItGo)
{
    // The fixture's window was made directly. It is closed first so that the only one left is the
    // window the command opens and keeps track of.
    form.reset();
    showsalesform();
    salesform* shown = opensalesform();
    ASSERT_NE(shown, nullptr);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(shown));
    EXPECT_FALSE(shown->isModal());
    // Asking again while the window is open must give back the same window, not a second one.
    showsalesform();
    EXPECT_EQ(opensalesform(), shown);
    clickButton(*shown, "Close");
    // The window is let go some time after the click, not during it, so the pointer is polled
    // until it is null. After this, shown must not be used.
    EXPECT_TRUE(test::waitFor([] { return opensalesform() == nullptr; }, 5000));
    showsalesform();
    ASSERT_NE(opensalesform(), nullptr);
    // Unlike Close, this lets the window go before it returns, so the next line can check without
    // waiting.
    unloadsalesform();
    EXPECT_EQ(opensalesform(), nullptr);
}

} // namespace
} // namespace bm::saleswindow_test
