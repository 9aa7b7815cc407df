/*
 * Runs writeresearchreport from the selection in a grid to the finished page, with a scripted user
 * in place of the field chooser. Each test fills and selects rows, queues what the user does in
 * the dialog, makes the call and then looks at the page on disk, the opened addresses and the
 * shared state: the status text and the dialogcancelled flag. The script must be queued before the
 * call, because the dialog comes up inside it.
 */
#include "reportkit.h"

#include "archive/archiveview.h"
#include "core/windowstate.h"
#include "reports/ui/reportsetupform.h"
#include "reports/researchreport.h"
#include "reports/ui/selectedreport.h"
#include "support/controls.h"
#include "support/desktopopener.h"
#include "support/scripteddialoghost.h"
#include "support/valueprinters.h"

#include <QFile>
#include <QListWidget>
#include <QPushButton>

namespace bm::selectedreport_test {

using reports_test::ReportTest;
using test::control;
using test::ScriptedDialogHost;

class SelectedRecordsReport : public ReportTest
{
protected:
    // The chooser is left with the given fields in order, then Write Report.
    static void chooseFields(ScriptedDialogHost& host, const QStringList& fields)
    {
        // The lambda takes its own copy of fields, as it runs later, when the chooser opens. The
        // cast to a reference throws if another kind of dialog comes up.
        host.expectDialog("reportsetupform", [fields](QDialog& d) {
            auto& chooser = dynamic_cast<reportsetupform&>(d);
            QListWidget& chosen = control<QListWidget>(d, "List2");
            // Empties the chosen list from the top, so the report's columns do not depend on what
            // the chooser offers at first. The loop ends because each click is expected to take
            // one entry away.
            while (chosen.count() > 0) {
                chosen.setCurrentRow(0);
                chooser.Command2_Click();
            }
            QListWidget& available = control<QListWidget>(d, "List1");
            for (const QString& f : fields) {
                // The position is looked up anew for each field, since a move can shift the rest.
                // It comes from availableFields but is used in List1, so both must keep the same
                // order.
                available.setCurrentRow(static_cast<int>(chooser.availableFields().indexOf(f)));
                chooser.Command1_Click();
            }
            control<QPushButton>(d, "Command5").click();
            return d.result();
        });
    }
    static QString page() { return QString::fromUtf8(storekit::fileBytes(researchpagepath())); }
};

TEST_F(SelectedRecordsReport, WritesTheSelectedRecordsWithTheirPackingChargeAndTheEndsTime)
{
    Grid& grid = fromgrid();
    // addRecord returns the row number, which is what setSelectedRows takes; the record between a
    // and c stays unselected.
    const int a = storekit::addRecord(grid, {{"Item #", "1"}, {"Auction End", "Dec-10-2026 14:05:00"}, {"Total Charges", "1234.5"},
                                             {"Packing Charge", "1.25"}, {"Qty", "2"}, {"UserID", ""}});
    storekit::addRecord(grid, {{"Item #", "not chosen"}});
    const int c = storekit::addRecord(grid, {{"Item #", "3"}, {"Auction End", "someday"}, {"Total Charges", "10"},
                                             {"Packing Charge", "2"}, {"Qty", "1"}, {"UserID", "bob"},
                                             {"Item Notes", "one\r\ntwo"}});
    grid.setSelectedRows({a, c});
    // Removed first, so that its absence at the end shows that this report writes no CSV file.
    QFile::remove(researchcsvpath());
    // With this file present the notes must still keep their line break on the page, as checked
    // below.
    storekit::writeBytes(g().apppath + QStringLiteral("/Config/filternotes.cfg"), QByteArray());
    const int rowsBefore = grid.Rows();

    ScriptedDialogHost host;
    chooseFields(host, {"Item #", "Auction End", "Total Charges", "Packing", "Qty", "Item Notes"});
    writeresearchreport();

    const QString html = page();
    EXPECT_TRUE(html.contains(QStringLiteral("<TITLE></TITLE>")));
    EXPECT_TRUE(html.contains(QStringLiteral(">Dec-10-2026 14:05&nbsp<")));
    // A value that is no date goes through as it stands, while a real one loses just its seconds.
    EXPECT_TRUE(html.contains(QStringLiteral(">someday&nbsp<")));
    EXPECT_TRUE(html.contains(QStringLiteral(">1,234.50&nbsp<")));
    EXPECT_TRUE(html.contains(QStringLiteral(">one\r\ntwo&nbsp<")));
    EXPECT_FALSE(html.contains(QStringLiteral("not chosen")));
    // Totals: 1,244.50, packing 3.25, and only the quantity of the row with a buyer.
    EXPECT_TRUE(html.contains(QStringLiteral("<B>1,244.50&nbsp</TD><TD bgcolor=#BBF4A6  align=right>"
                                             "<font size=2 face=Tahoma><B>3.25&nbsp</TD><TD bgcolor=#BBF4A6  "
                                             "align=right><font size=2 face=Tahoma><B>1&nbsp</TD>")))
        << html.toStdString();
    EXPECT_FALSE(QFile::exists(researchcsvpath()));
    EXPECT_EQ(grid.Rows(), rowsBefore);
    EXPECT_EQ(windowstate().status.text(), QStringLiteral("Done"));
    // Asserted before the index below: the page is opened once, and from the path it was written
    // to.
    ASSERT_EQ(test::openedUrls().size(), 1u);
    EXPECT_EQ(test::openedUrls()[0].toLocalFile(), researchpagepath());
    EXPECT_FALSE(g().dialogcancelled);
}

// Both grids have row 1 selected, so the text on the page tells which selection was taken.
TEST_F(SelectedRecordsReport, TakesTheSelectionOfTheArchiveMonthWhileItIsShown)
{
    storekit::addRecord(fromgrid(), {{"Item #", "in the folder"}});
    fromgrid().setSelectedRows({1});
    fillarchivehooks();
    Grid& month = archivegrid();
    initarchivegrid(month);
    storekit::addRecord(month, {{"Item #", "in the archive"}});
    month.setSelectedRows({1});
    // Showing the archive is what makes the report read the month's grid instead of the folder's.
    windowstate().workarea.show(WorkAreaGrid::Archive);

    ScriptedDialogHost host;
    chooseFields(host, {"Item #"});
    writeresearchreport();
    EXPECT_TRUE(page().contains(QStringLiteral("in the archive")));
    EXPECT_FALSE(page().contains(QStringLiteral("in the folder")));
}

TEST_F(SelectedRecordsReport, WritesAlsoWhenAnEarlierBoxLeftTheCancelFlagSet)
{
    // If the stale flag stopped the report, this text would still be there and the check for the
    // fresh record would fail.
    storekit::writeBytes(researchpagepath(), "earlier page");
    fromgrid().setSelectedRows({storekit::addRecord(fromgrid(), {{"Item #", "fresh"}})});
    // A calendar let go, or Stop pressed during a countdown, leaves the flag set.
    g().dialogcancelled = true;
    ScriptedDialogHost host;
    chooseFields(host, {"Item #"});
    writeresearchreport();
    EXPECT_TRUE(page().contains(QStringLiteral(">fresh&nbsp<"))) << page().toStdString();
    EXPECT_EQ(test::openedUrls().size(), 1u);
    // The run also clears the flag, so it does not carry over to whatever asks next.
    EXPECT_FALSE(g().dialogcancelled);
}

TEST_F(SelectedRecordsReport, CancelInTheChooserWritesNothing)
{
    // A known page, status text and selection are set up first, so that any write or message after
    // the cancel would show as a change.
    storekit::writeBytes(researchpagepath(), "earlier page");
    storekit::addRecord(fromgrid(), {{"Item #", "1"}});
    fromgrid().setSelectedRows({1});
    windowstate().status.setText(QStringLiteral("as it was"));
    ScriptedDialogHost host;
    host.expectDialog("reportsetupform", [](QDialog& d) {
        control<QPushButton>(d, "Command6").click();
        return d.result();
    });
    writeresearchreport();
    EXPECT_EQ(page(), QStringLiteral("earlier page"));
    EXPECT_EQ(windowstate().status.text(), QStringLiteral("as it was"));
    // The cancel is used up by this call and not left set for a later one.
    EXPECT_FALSE(g().dialogcancelled);
    EXPECT_TRUE(test::openedUrls().empty());
}

} // namespace bm::selectedreport_test
