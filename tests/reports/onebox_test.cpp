/*
 * Runs report and export commands while saves fail at the write step, and checks that the failure
 * ends in one error box and no opened page. A scenario is a table row: a setup that stores records
 * and selects some, a script for the dialogs the command will raise, the failure, the command, and
 * the title and text the box must have. The runner takes these as callables, so building the table
 * does nothing by itself. The list of opened pages is shared between rows, so it is cleared before
 * a row runs and read after it.
 */
#include "reportkit.h"

#include "core/storekit.h"
#include "inventory/inventorygrid.h"
#include "listing/postertable.h"
#include "listing/postfile.h"
#include "reports/csvexports.h"
#include "reports/inventoryreport.h"
#include "reports/researchreport.h"
#include "reports/ui/customcsvform.h"
#include "reports/ui/inventoryreportform.h"
#include "reports/ui/reportform.h"
#include "reports/ui/reportsetupform.h"
#include "reports/ui/selectedreport.h"
#include "support/controls.h"
#include "support/desktopopener.h"
#include "support/onebox.h"

#include <QDir>
#include <QListWidget>
#include <QPushButton>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

// One failure, one box: the report commands, run as the seller runs them, on a disk that takes no
// report file show the one box that names the file, and open no page after it.
namespace bm::reports_onebox_test {
namespace {

using reports_test::ReportTest;
using test::containing;
using test::control;
using test::OneBoxRow;
using test::ScriptedDialogHost;

class ReportOneBox : public ReportTest
{
protected:
    // The base SetUp goes first because it makes the fresh record store that the folders and the
    // inventory grid are then set up in. Opened pages outlive a single test, so leftovers are
    // dropped here too.
    void SetUp() override
    {
        ReportTest::SetUp();
        setupinventorygrid(inventorygrid());
        QDir().mkpath(g().apppath + QStringLiteral("/Post/Data"));
        QDir().mkpath(g().apppath + QStringLiteral("/Post/Config"));
        test::openedUrls().clear();
    }

    // One inventory item with its listing, selected in the shown inventory.
    static void selectListedItem()
    {
        windowstate().workarea.show(WorkAreaGrid::Inventory);
        const QString title = QStringLiteral("Blue Vase");
        Grid listing;
        initpostgrid(listing);
        listing.setTextMatrix(postrow::Title, kValueCol, title);
        listing.setTextMatrix(postrow::Description, kValueCol, QStringLiteral("a vase"));
        // The path is built from the same title and type that the grid row gets below; change one
        // without the other and the selected item no longer has a listing under its own name.
        savepostfile(listing, inventorylistingpath(title, QStringLiteral("Store")));
        Grid& grid = inventorygrid();
        grid.setRows(grid.Rows() + 1);
        // The new row is the last one: a grid of 3 rows grows to 4 and the item goes into row 3.
        const int row = grid.Rows() - 1;
        setinvcell(grid, row, invcol::Item, title);
        setinvcell(grid, row, invcol::Type, QStringLiteral("Store"));
        grid.setSelectedRows({row});
    }
    // The research chooser left with its fields as they are, then Write Report.
    static void writeAsChosen(ScriptedDialogHost& host)
    {
        // This only queues the answer; the dialog comes up later, when the command runs, so the
        // script has to be in place before that.
        host.expectDialog("reportsetupform", [](QDialog& d) {
            control<QPushButton>(d, "Command5").click();
            return d.result();
        });
    }
};

TEST_F(ReportOneBox, AReportFileThatCannotBeWrittenIsOneBox)
{
    // Passed as a callable so that saves start failing when the runner asks for it, not while the
    // table is being built.
    const auto diskFull = [] { return test::failingSaves(SaveStep::Write); };
    const std::vector<OneBoxRow> rows{
        {"the selected records' report",
         [] { fromgrid().setSelectedRows({storekit::addRecord(fromgrid(), {{"Item #", "1"}, {"UserID", "bob"}})}); },
         writeAsChosen, diskFull, [] { writeresearchreport(); }, "Error Writing Report",
         containing(QStringLiteral("Research_Report.htm")), {}},
        {"the custom CSV export",
         [] {
             storekit::writeBytes(customcsvpath(), "Description\r\n");
             // The row number that addRecord returns goes straight into the selection, so the
             // record just added is selected wherever it lands.
             fromgrid().setSelectedRows({storekit::addRecord(fromgrid(), {{"Item #", "2"}, {"Description", "Kettle"}})});
         },
         [](ScriptedDialogHost& host) {
             // Answered Yes so that the command goes on to the save that is meant to fail.
             host.expectMessage("Confirm Write Custom CSV", "Write custom.csv file to Brindlemark folder ?", MsgResult::Yes);
         },
         diskFull, [] { writeCustomCsvCommand(); }, "Error Writing custom.csv", containing(QStringLiteral("custom.csv")),
         {}},
    };
    for (const OneBoxRow& row : rows) {
        test::openedUrls().clear();
        test::runOneBoxRow(row);
        EXPECT_TRUE(test::openedUrls().empty()) << row.name << ": a page opened that was never written";
    }
}

// A report written as a page and its CSV file: the disk that refuses the page would refuse the CSV
// file too, and the seller hears of it once, by the page's name. The older pair stays as it was,
// page and CSV file of the same report.
TEST_F(ReportOneBox, AReportWhosePageAndCsvFileCannotBeWrittenIsOneBox)
{
    const auto diskFull = [] { return test::failingSaves(SaveStep::Write); };
    // Shared by two lambdas of the first row: the setup creates the form and the command uses it,
    // so the setup must run first or the pointer is still null. Declared before the table so that
    // it outlives the lambdas that refer to it.
    std::unique_ptr<reportform> tool;
    const std::vector<OneBoxRow> rows{
        {"the report tool's report",
         [&tool] {
             storekit::writeBytes(researchpagepath(), "old page");
             storekit::writeBytes(researchcsvpath(), "old csv");
             tool = std::make_unique<reportform>();
             storekit::addRecord(tool->grid(), {{"Item #", "1"}, {"UserID", "bob"}});
             // Row 0 holds the keys, so the first record is row 1.
             tool->grid().setSelectedRows({1});
         },
         [](ScriptedDialogHost& host) {
             host.expectDialog("reportsetupform", [](QDialog& d) {
                 control<QPushButton>(d, "Command5").click();
                 control<QPushButton>(d, "Command6").click();
                 return d.result();
             });
         },
         diskFull, [&tool] { tool->Command3_Click(); }, "Error Writing Report",
         containing(QStringLiteral("Research_Report.htm")), {}},
        {"the inventory report",
         [] {
             storekit::writeBytes(inventorypagepath(), "old page");
             storekit::writeBytes(inventorycsvpath(), "old csv");
             selectListedItem();
         },
         [](ScriptedDialogHost& host) {
             host.expectDialog("inventoryreportform", [](QDialog& d) {
                 // The cast to a reference throws if another dialog comes up, so the script can't
                 // go on with the wrong form.
                 auto& chooser = dynamic_cast<inventoryreportform&>(d);
                 // The list is taken to be in the order of availableFields. A missing field would
                 // give -1, which leaves no row current, so the field must be current before the
                 // buttons are clicked.
                 control<QListWidget>(d, "List1").setCurrentRow(
                     static_cast<int>(chooser.availableFields().indexOf("Description")));
                 control<QPushButton>(d, "Command1").click();
                 control<QPushButton>(d, "Command5").click();
                 return d.result();
             });
         },
         diskFull, [] { showinventoryreportform(); }, "Error Writing Report", containing(QStringLiteral("Inventory.htm")),
         {}},
    };
    // Both arrays run parallel to the table: index 0 is the research report, index 1 the inventory
    // report. A row added to the table needs an entry in each, or the loop reads past their end.
    const QString pages[] = {researchpagepath(), inventorypagepath()};
    const QString csvFiles[] = {researchcsvpath(), inventorycsvpath()};
    for (size_t i = 0; i < rows.size(); ++i) {
        test::openedUrls().clear();
        test::runOneBoxRow(rows[i]);
        EXPECT_TRUE(test::openedUrls().empty()) << rows[i].name << ": a page opened that was never written";
        // Comparing the whole content also catches a page that was emptied or half written before
        // the save failed.
        EXPECT_EQ(storekit::fileBytes(pages[i]), QByteArray("old page")) << rows[i].name;
        EXPECT_EQ(storekit::fileBytes(csvFiles[i]), QByteArray("old csv")) << rows[i].name;
    }
}

} // namespace
} // namespace bm::reports_onebox_test
