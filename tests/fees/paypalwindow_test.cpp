/*
 * Drives the paypalform window with mouse clicks on its toolbar and scripted answers to its
 * dialogs. Load reads the chosen file into the history grid and enables Report, a selection in the
 * view puts its totals into the status text, and Report fills the summary grid and writes the
 * month files. The ScriptedDialogHost is not passed to the form, so it must exist, with its
 * expectations set, before the click or call that opens a dialog. Its pending() then shows whether
 * the expected dialogs came up.
 */
#include "fees/feeskit.h"

#include "support/controls.h"
#include "support/scripteddialoghost.h"

#include "fees/ui/paypalform.h"

#include <QAction>
#include <QFile>
#include <QTest>
#include <QToolBar>

namespace bm::paypalwindow_test {

using feestest::FeesTest;
using test::ScriptedDialogHost;
using PayPalFeeWindow = FeesTest;

// A history as PayPal writes it, with names a spreadsheet or a page would take for something else.
const QByteArray kHistory =
    "Date, Time, Name, Type, Status, Gross, Fee, Net\r\n"
    "\"1/20/2005\",\"10:00:00\",\"=HYPERLINK(\"\"x\"\")\",\"Payment Received\",\"Completed\",\"10.00\",\"-1.20\",\"8.80\"\r\n"
    "\"1/15/2005\",\"10:00:00\",\"Ann & <b>Bob</b>\",\"Payment Received\",\"Completed\",\"1,200.00\",\"-0.59\",\"1,199.41\"\r\n"
    "\"2/1/2005\",\"10:00:00\",\"\"\"Cy\"\" Dee\",\"Payment Received\",\"Completed\",\"10.00\",\"-0.30\",\"9.70\"\r\n"
    "\"2/3/2005\",\"10:00:00\",\" \",\"Transfer\",\"Completed\",\"-50.00\",\"0.00\",\"-50.00\"\r\n";

// Clicks the toolbar's widget for the action with this key, so a disabled button stays without
// effect as it would for a user. The form must already be shown. A failed ASSERT here leaves this
// helper but not the calling test, which runs on with the failure recorded.
void click(paypalform& form, const char* key)
{
    QWidget* button = test::control<QToolBar>(form, "Toolbar1").widgetForAction(form.button(QLatin1String(key)));
    ASSERT_NE(button, nullptr) << key;
    QTest::mouseClick(button, Qt::LeftButton);
}

TEST_F(PayPalFeeWindow, LoadShowsTheHistoryByDateAsWrittenAndReportWritesEachMonthsFees)
{
    const QString path = bm::test::dataHome() + "/Download.csv";
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(kHistory);
    // Closing writes out the buffered bytes, so the form finds the whole file when it opens the
    // path.
    file.close();

    paypalform form;
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    EXPECT_EQ(form.statustext(), "Reads Comma-delimited text file which you downloaded from PayPal");
    EXPECT_FALSE(form.button("Report")->isEnabled());
    {
        // Cancelling the file dialog loads nothing.
        ScriptedDialogHost dialogs;
        dialogs.expectOpenFile(QString());
        click(form, "Load");
    }
    EXPECT_EQ(form.history().Rows(), 0);
    EXPECT_FALSE(form.button("Report")->isEnabled());
    {
        ScriptedDialogHost dialogs;
        dialogs.expectOpenFile(path);
        click(form, "Load");
        EXPECT_EQ(dialogs.pending(), 0);
    }
    const Grid& h = form.history();
    ASSERT_EQ(h.Rows(), 5);
    // The grid has its own column order: Fee, Net and Gross follow Date, though the file puts them
    // last. Cells are therefore looked up by heading, and the spaces after the commas of the
    // file's heading line are not part of the names.
    EXPECT_EQ(h.TextMatrix(0, 0), "Date");
    EXPECT_EQ(h.TextMatrix(0, 1), "Fee");
    EXPECT_EQ(h.TextMatrix(0, 2), "Net");
    EXPECT_EQ(h.TextMatrix(0, 3), "Gross");
    EXPECT_EQ(h.TextMatrix(0, 5), "Type");
    // Sorted by date, each name exactly as PayPal wrote it.
    EXPECT_EQ(h.text(1, u"Date"), "Jan-15-2005");
    EXPECT_EQ(h.text(1, u"Name"), "Ann & <b>Bob</b>");
    // The doubled quotes of the file become single ones, and the leading "=" stays plain text.
    EXPECT_EQ(h.text(2, u"Name"), "=HYPERLINK(\"x\")");
    EXPECT_EQ(h.text(3, u"Name"), "\"Cy\" Dee");
    EXPECT_EQ(h.text(4, u"Name"), " ");
    EXPECT_TRUE(form.button("Report")->isEnabled());

    // The seller selects the two January rows: their signed totals.
    GridView& view = test::control<GridView>(form, "palgrid");
    // The view counts without the heading row, so its rows 0 and 1 are rows 1 and 2 of the grid.
    // The second select adds to the first instead of replacing it. Net is 1199.41 + 8.80 =
    // 1208.21, and the fees are -0.59 - 1.20 = -1.79.
    view.selectRow(0);
    view.selectionModel()->select(view.model()->index(1, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
    EXPECT_EQ(form.statustext(), "Total Net: 1208.21  Total Fees: -1.79  Total Gross: 1210.00");

    click(form, "Report");
    ASSERT_TRUE(form.summaryshown());
    const Grid& s = form.summary();
    // The month lines start at row 3, and the two months bring the count to five.
    ASSERT_EQ(s.Rows(), 5);
    EXPECT_EQ(s.TextMatrix(0, 0), "PayPal");
    EXPECT_EQ(s.TextMatrix(3, 0), "January 2005");
    EXPECT_EQ(s.TextMatrix(3, 1), "1.79");
    EXPECT_EQ(s.TextMatrix(4, 0), "February 2005");
    EXPECT_EQ(s.TextMatrix(4, 1), ".30");
    EXPECT_EQ(fileBytes(g().apppath + "/Reports/January_2005_PayPal.txt"), "1.79\r\n");
    EXPECT_EQ(fileBytes(g().apppath + "/Reports/February_2005_PayPal.txt"), ".30\r\n");
    // Twice gives the same rows.
    click(form, "Report");
    EXPECT_EQ(form.summary().Rows(), 5);
}

TEST_F(PayPalFeeWindow, AHistoryWithoutAFeeColumnSaysSoAndOffersNoReport)
{
    const QString path = bm::test::dataHome() + "/NoFee.csv";
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("Date,Name,Gross,Net,Type\r\n\"1/2/2005\",\"A\",\"1.00\",\"1.00\",\"x\"\r\n");
    file.close();
    paypalform form;
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    ScriptedDialogHost dialogs;
    dialogs.expectOpenFile(path);
    // The headings lack only the fee among those the totals need, and the message has to name it
    // in quotes.
    dialogs.expectMessage("Error Importing PayPal CSV", test::TextMatch::containing("\"Fee\""), MsgResult::Ok);
    click(form, "Load");
    EXPECT_EQ(dialogs.pending(), 0);
    EXPECT_FALSE(form.button("Report")->isEnabled());
}

TEST_F(PayPalFeeWindow, ThePayPalFeesCommandOpensTheWindowModally)
{
    ScriptedDialogHost dialogs;
    bool opened = false;
    // The callback runs in place of a user at the modal dialog, and its return value is the
    // dialog's result, so the call below can return. The flag shows afterwards that the callback
    // ran and that the title matched.
    dialogs.expectDialog("paypalform", [&opened](QDialog& d) {
        opened = d.windowTitle() == "Brindlemark Fees Accountant - PayPal Fees";
        return int(QDialog::Rejected);
    });
    showpaypalfeeform();
    EXPECT_TRUE(opened);
}

} // namespace bm::paypalwindow_test
