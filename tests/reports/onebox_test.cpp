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
        savepostfile(listing, inventorylistingpath(title, QStringLiteral("Store")));
        Grid& grid = inventorygrid();
        grid.setRows(grid.Rows() + 1);
        const int row = grid.Rows() - 1;
        setinvcell(grid, row, invcol::Item, title);
        setinvcell(grid, row, invcol::Type, QStringLiteral("Store"));
        grid.setSelectedRows({row});
    }
    // The research chooser left with its fields as they are, then Write Report.
    static void writeAsChosen(ScriptedDialogHost& host)
    {
        host.expectDialog("reportsetupform", [](QDialog& d) {
            control<QPushButton>(d, "Command5").click();
            return d.result();
        });
    }
};

TEST_F(ReportOneBox, AReportFileThatCannotBeWrittenIsOneBox)
{
    const auto diskFull = [] { return test::failingSaves(SaveStep::Write); };
    const std::vector<OneBoxRow> rows{
        {"the selected records' report",
         [] { fromgrid().setSelectedRows({storekit::addRecord(fromgrid(), {{"Item #", "1"}, {"UserID", "bob"}})}); },
         writeAsChosen, diskFull, [] { writeresearchreport(); }, "Error Writing Report",
         containing(QStringLiteral("Research_Report.htm")), {}},
        {"the custom CSV export",
         [] {
             storekit::writeBytes(customcsvpath(), "Description\r\n");
             fromgrid().setSelectedRows({storekit::addRecord(fromgrid(), {{"Item #", "2"}, {"Description", "Kettle"}})});
         },
         [](ScriptedDialogHost& host) {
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

} // namespace
} // namespace bm::reports_onebox_test
