/*
 * Runs the export and report commands from the menus of the assembled main window and compares the
 * files they write. The fixture puts an inventory item and its listing on disk, opens the window,
 * adds two records and picks the first with the mouse, so every test starts with grid row 1
 * selected. Dialogs and message boxes are answered by a script queued before the menu click. Pages
 * and text files go to the desktop through an opener that records their addresses, and the last
 * test makes it fail so that the browser pane has to take over.
 */
#include "mainwindow/windowkit.h"

#include "buyers/mailinglist.h"
#include "buyers/mailroutes.h"
#include "core/folderstore.h"
#include "core/storekit.h"
#include "inventory/inventorygrid.h"
#include "listing/postertable.h"
#include "listing/postfile.h"
#include "mainwindow/inventorybinder.h"
#include "platform/desktop.h"
#include "platform/tablefile.h"
#include "reports/csvexports.h"
#include "reports/ui/customcsvform.h"
#include "reports/inventoryreport.h"
#include "reports/researchreport.h"
#include "support/desktopopener.h"

#include <QApplication>
#include <QFileInfo>
#include <QMenuBar>
#include <QListWidget>
#include <QPushButton>
#include <QTreeWidget>

namespace bm::exportcommands_test {
namespace {

using test::LoadedWindow;
using test::ScriptedDialogHost;

// The variable exists only for its initialiser, which registers the hook once while the program
// starts, before any test runs. The inventory is program-wide state, so it needs a reset of its
// own between tests.
const bool inventoryReset = [] {
    test::addResetHook([] { resetInventory(); });
    return true;
}();

// The exports as the seller reaches them on the assembled main window: two records of the shown
// folder, a vase in the inventory with its listing; rows picked with the mouse.
class ExportCommands : public LoadedWindow
{
protected:
    void SetUp() override
    {
        // The inventory and the listing are written before the base set-up opens the window, so
        // the files are already there when it starts.
        const QString app = applicationfolder();
        QDir().mkpath(app + QStringLiteral("/Data"));
        QDir().mkpath(app + QStringLiteral("/Post/Data"));
        Grid inventory;
        setupinventorygrid(inventory);
        // Row 0 is the heading, so two rows hold one item.
        inventory.setRows(2);
        // The title carries &, < and >, which tells the outputs apart: the page must escape them,
        // the CSV must not.
        setinvcell(inventory, 1, invcol::Item, QStringLiteral("Vase & <Bowl>"));
        setinvcell(inventory, 1, invcol::Type, QStringLiteral("Store"));
        inventory.SaveGrid(app + QStringLiteral("/Data/_inventory.dat"));
        Grid listing;
        initpostgrid(listing);
        listing.setTextMatrix(postrow::Title, kValueCol, QStringLiteral("Vase & <Bowl>"));
        // inventorylistingpath() is given only a title and a type, so the program folder is set
        // before it is called; the base set-up has not run yet.
        g().apppath = app;
        savepostfile(listing, inventorylistingpath(QStringLiteral("Vase & <Bowl>"), QStringLiteral("Store")));

        LoadedWindow::SetUp();
        Grid& grid = fromgrid();
        grid.setRows(3);
        grid.setText(1, QStringLiteral("Key"), QStringLiteral("1"));
        // The text has a leading equals sign, a comma and double quotes, the characters a CSV
        // field can get wrong.
        grid.setText(1, QStringLiteral("Description"), QStringLiteral("=cmd|' /C calc'!A0, \"x\""));
        grid.setText(1, QStringLiteral("UserID"), QStringLiteral("ann"));
        grid.setText(1, QStringLiteral("Email"), QStringLiteral("ann@example.com"));
        grid.setText(2, QStringLiteral("Key"), QStringLiteral("2"));
        grid.setText(2, QStringLiteral("Description"), QStringLiteral("not chosen"));
        // The records are saved as well, so the folder file agrees with the grid if the folder is
        // read again.
        ASSERT_TRUE(savefolder(g().currentfolderkey));
        window->resize(1280, 800);
        window->show();
        window->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
        test::clickGridRow(*window->fromgridView(), 0);
        // The view does not count the heading: view row 0 is grid row 1.
        ASSERT_EQ(fromgrid().selectedRowsTopDown(), std::vector<int>{1});
    }
};

TEST_F(ExportCommands, TheCsvMenuItemsWriteTheRowPickedWithTheMouse)
{
    chooseByMouse("wsvd");
    ASSERT_TRUE(test::waitFor([] { return QFileInfo::exists(datacsvpath()); }, 5000));
    const QString data = QString::fromUtf8(storekit::fileBytes(datacsvpath()));
    // The field is wrapped in quotes and each quote inside is doubled, so "x" becomes ""x"". The
    // leading equals sign is kept as it is.
    EXPECT_TRUE(data.contains(QStringLiteral("\"=cmd|' /C calc'!A0, \"\"x\"\"\"")));
    EXPECT_FALSE(data.contains(QStringLiteral("not chosen")));
    EXPECT_EQ(windowstate().status.text(), QStringLiteral("Done"));

    ScriptedDialogHost host;
    // Without a layout the layout window comes: the seller chooses "UserID" and saves it.
    host.expectMessage("Custom Layout Not Found", "Custom CSV Layout Not Defined", MsgResult::Ok);
    host.expectDialog("customcsvform", [](QDialog& d) {
        auto& available = test::control<QListWidget>(d, "List1");
        // The position is looked up by name in the field list, so adding a field there does not
        // break the choice.
        available.setCurrentRow(static_cast<int>(customcsvfields().indexOf(QStringLiteral("UserID"))));
        QTest::mouseClick(&test::control<QPushButton>(d, "Command1"), Qt::LeftButton);
        QTest::mouseClick(&test::control<QPushButton>(d, "Command3"), Qt::LeftButton);
        QTest::mouseClick(&test::control<QPushButton>(d, "Command6"), Qt::LeftButton);
        return d.result();
    });
    // This box is queued after the form because it comes up once the form's buttons are being
    // pressed.
    host.expectMessage("Confirm Save CSV Layout", "Save Current Layout?", MsgResult::Yes);
    chooseByMouse("wcustomcsv");
    ASSERT_TRUE(test::waitFor([&host] { return host.pending() == 0; }, 5000));
    // The first run only defines the layout. No CSV is written until the command is chosen again.
    EXPECT_FALSE(QFileInfo::exists(customcsvfilepath()));

    host.expectMessage("Confirm Write Custom CSV", "Write custom.csv file to Brindlemark folder ?", MsgResult::Yes);
    host.expectMessage("CSV File Written", "Done!", MsgResult::Ok);
    chooseByMouse("wcustomcsv");
    ASSERT_TRUE(test::waitFor([&host] { return host.pending() == 0; }, 5000));
    // One field of one selected record, without a heading line; the second record is not in it.
    EXPECT_EQ(storekit::fileBytes(customcsvfilepath()), QByteArray("\"ann\"\r\n"));
}

TEST_F(ExportCommands, TheHtmlTableItemInTheInventoryViewWritesTheInventoryReport)
{
    test::clickTreeNode(*window, QStringLiteral("Inventory"));
    GridView& view = window->inventoryBinder().view();
    // The inventory grid shows only after its tree node is chosen, and a click on a hidden view
    // would pick nothing.
    ASSERT_TRUE(test::waitFor([&] { return view.isVisible(); }, 5000));
    test::clickGridRow(view, 0);
    ScriptedDialogHost host;
    host.expectDialog("inventoryreportform", [](QDialog& d) {
        // Command1 takes the chosen field into the report, and Command5 then makes it.
        auto& available = test::control<QListWidget>(d, "List1");
        available.setCurrentRow(0); // "Title"
        QTest::mouseClick(&test::control<QPushButton>(d, "Command1"), Qt::LeftButton);
        QTest::mouseClick(&test::control<QPushButton>(d, "Command5"), Qt::LeftButton);
        return d.result();
    });
    // The Reports menu opened from the menu bar and its item clicked, as the seller does.
    auto* bar = window->findChild<QMenuBar*>();
    QMenu* reports = window->commandsBinder().menuAction(QStringLiteral("reportsmain"))->menu();
    // The menu's place in the bar is taken from its geometry, so the click does not depend on how
    // wide the captions are.
    QTest::mouseClick(bar, Qt::LeftButton, {}, bar->actionGeometry(reports->menuAction()).center());
    ASSERT_TRUE(test::waitFor([reports] { return reports->isVisible(); }, 5000));
    QAction* item = window->commandsBinder().menuAction(QStringLiteral("htmlreport"));
    QTest::mouseClick(reports, Qt::LeftButton, {}, reports->actionGeometry(item).center());
    ASSERT_TRUE(test::waitFor([] { return QFileInfo::exists(inventorypagepath()); }, 5000));
    EXPECT_TRUE(QString::fromUtf8(storekit::fileBytes(inventorypagepath())).contains(QStringLiteral("Vase &amp; &lt;Bowl&gt;")));
    // The CSV starts with the field's name and carries the title unescaped, unlike the page
    // checked above.
    EXPECT_EQ(storekit::fileBytes(inventorycsvpath()), QByteArray("Title\r\nVase & <Bowl>\r\n"));
    ASSERT_FALSE(test::openedUrls().empty());
    EXPECT_EQ(test::openedUrls().back().toLocalFile(), inventorypagepath());
}

// On a desktop with no program for them, the pages and text files the commands write for the seller
// show in the main window's browser pane, each under its own file's address, and no box is shown.
TEST_F(ExportCommands, TheFilesTheCommandsOpenShowInThePaneWhereTheDesktopHasNoViewer)
{
    // Returning false tells the program that the desktop could not open the address. It is still
    // recorded, so the test can prove that the desktop was asked.
    setUrlOpener([](const QUrl& url) {
        test::openedUrls().push_back(url);
        return false;
    });
    // "viewemaillog" shows a log that is already there, so one is written first.
    writeFileAtomically(emaillogpath(), "Mar-01-2024 10:00:00  ann@example.com  Your invoice\r\n");
    Browser& pane = window->workArea().WebBrowser();
    const auto pickRecord = [this] {
        // The grid back beside the pane a file before took the work area for.
        g().viewmode = QStringLiteral("SPLIT");
        // Changing g().viewmode alone does not alter the window; this call applies it, and only
        // then is there a grid to click.
        setviewmode();
        test::clickGridRow(*window->fromgridView(), 0);
    };
    const auto pickItem = [this] {
        test::clickTreeNode(*window, QStringLiteral("Inventory"));
        GridView& view = window->inventoryBinder().view();
        // Inside the lambda a failed ASSERT leaves only the lambda, so the loop would still go on
        // to the menu click.
        ASSERT_TRUE(test::waitFor([&] { return view.isVisible(); }, 5000));
        test::clickGridRow(view, 0);
    };
    // Each row gives the menu item, how to select what it works on, the dialogs to answer and the
    // file expected. "htmlreport" is listed twice because the view in front decides which report
    // it makes: the research page from a record, the inventory page from an item.
    const struct
    {
        const char* menuItem;
        std::function<void()> pick;
        std::function<void(ScriptedDialogHost&)> answers;
        QString file;
    } commands[] = {
        {"createmailinglist", pickRecord,
         [](ScriptedDialogHost& host) {
             host.expectMessage("Confirm Update Mailing List", "Update Mailing List ?", MsgResult::Yes);
         },
         mailinglistpath()},
        {"viewemaillog", pickRecord, [](ScriptedDialogHost&) {}, emaillogpath()},
        {"htmlreport", pickRecord,
         [](ScriptedDialogHost& host) {
             host.expectDialog("reportsetupform", [](QDialog& d) {
                 // The report form's preset fields are enough here, so nothing is chosen before
                 // the button.
                 test::control<QPushButton>(d, "Command5").click();
                 return d.result();
             });
         },
         researchpagepath()},
        {"htmlreport", pickItem,
         [](ScriptedDialogHost& host) {
             host.expectDialog("inventoryreportform", [](QDialog& d) {
                 test::control<QListWidget>(d, "List1").setCurrentRow(0);
                 QTest::mouseClick(&test::control<QPushButton>(d, "Command1"), Qt::LeftButton);
                 QTest::mouseClick(&test::control<QPushButton>(d, "Command5"), Qt::LeftButton);
                 return d.result();
             });
         },
         inventorypagepath()},
    };
    for (const auto& command : commands) {
        SCOPED_TRACE(command.file.toStdString());
        command.pick();
        // Cleared in every round, after the picking, so the list must then hold exactly the one
        // address of this command's file.
        test::openedUrls().clear();
        {
            ScriptedDialogHost host; // a box the script does not expect fails the test
            command.answers(host);
            chooseByMouse(command.menuItem);
            ASSERT_TRUE(test::waitFor([&host] { return host.pending() == 0; }, 5000));
        }
        // The desktop was asked first, and could not.
        ASSERT_EQ(test::openedUrls(), std::vector<QUrl>{QUrl::fromLocalFile(command.file)});
        const QString address = QUrl::fromLocalFile(command.file).toString();
        // The pane loads in its own time, so the address alone is not enough: the wait also asks
        // that it is no longer busy.
        EXPECT_TRUE(test::waitFor([&] { return pane.LocationURL() == address && !pane.Busy(); }, 20000))
            << pane.LocationURL().toStdString();
        EXPECT_TRUE(pane.isVisible());
    }
}

} // namespace
} // namespace bm::exportcommands_test
