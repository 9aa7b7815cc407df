/*
 * Checks that the main window's controls and the models behind them stay in step, in both
 * directions. Triggering a menu item or toolbar button has to run the command of the same key from
 * the command table, and a change in windowstate() or the record grid has to appear in the tree,
 * status line, progress bar and grid view. The busy state cuts across both: it refuses commands
 * other than Stop and locks the widgets until it ends. The models are shared by the whole process,
 * so tests set them after the window's start-up, which writes to them as well.
 */
#include "support/scripteddialoghost.h"
#include "support/testenv.h"
#include "support/waitfor.h"

#include "core/appfolders.h"
#include "core/busyscope.h"
#include "core/commandtable.h"
#include "core/globals.h"
#include "core/recordgrids.h"
#include "core/windowstate.h"
#include "mainwindow/commandsbinder.h"
#include "mainwindow/workarea.h"
#include "platform/browser.h"
#include "mainwindow/gridbinder.h"
#include "mainwindow/mainform.h"
#include "mainwindow/mainwindowcommands.h"
#include "mainwindow/treebinder.h"
#include "platform/desktop.h"
#include "platform/gridview.h"

#include <QAction>
#include <QDialog>
#include <QFile>
#include <QLineEdit>
#include <QMenu>
#include <QProgressBar>
#include <QTest>
#include <QToolBar>
#include <QTreeWidget>

#include <gtest/gtest.h>

namespace bm::mainformbinding_test {
namespace {

using test::containing;
using test::ScriptedDialogHost;

class MainWindowBinding : public ::testing::Test
{
protected:
    void SetUp() override { setDesktopFolderForTests(test::dataHome() + QStringLiteral("/Desktop")); }
    void TearDown() override { setDesktopFolderForTests(QString()); }

    // Runs the load event of a first start with the disclaimer accepted.
    static void load(mainform& window)
    {
        // This host lives only for the load. A test that meets a later question has to set up its
        // own.
        ScriptedDialogHost host;
        host.expectMessage("Brindlemark Disclaimer", containing(QStringLiteral("disclaimer")), MsgResult::Yes);
        // A failed assertion leaves only this helper, not the test that called it.
        ASSERT_TRUE(window.Form_Load());
    }
};

TEST_F(MainWindowBinding, EveryCommandOfTheTableHasItsControlAndOnlyStopRunsWhileBusy)
{
    mainform window;
    window.inittoolbar(); // the start-up's step: this window is not loaded
    window.show();
    const CommandsBinder& binder = window.commandsBinder();
    CommandTable& table = commandtable();
    for (const char* key : {"Close", "Stop", "fileclose", "internetaccess", "restoredefaultcolwidths"})
        EXPECT_TRUE(table.keysOf(kMainWindowCommands).contains(QString::fromLatin1(key))) << key;

    // The busy state is entered before any command is run; otherwise the loop would really close
    // the window and open dialogs.
    disabletoolbar();
    // Goes from the table to the controls: each command needs a menu item or a button. The loops
    // at the end go the other way, from the controls to the table.
    for (const QString& key : table.keys()) {
        SCOPED_TRACE(key.toStdString());
        const Command& command = table.command(key);
        QAction* menuItem = binder.menuAction(key);
        QAction* button = binder.toolbarAction(key);
        ASSERT_TRUE(menuItem || button) << "a command no control runs";
        if (menuItem) {
            EXPECT_EQ(menuItem->text(), command.caption);
            EXPECT_EQ(menuItem->shortcut(), command.shortcut);
        } else {
            EXPECT_TRUE(command.caption.isEmpty()) << "toolbar buttons carry no caption";
        }
        const bool allowed = key == commandkeys::Stop;
        // run() executes what it allows, so Stop takes effect here while the others return
        // RefusedBusy.
        EXPECT_EQ(table.run(key), allowed ? CommandResult::Ran : CommandResult::RefusedBusy);
        if (button) {
            EXPECT_EQ(button->isEnabled(), allowed);
        }
    }
    // The trace Stop leaves, which shows that its code ran and did not merely report success.
    EXPECT_TRUE(g().dialogcancelled);
    EXPECT_TRUE(window.isVisible()) << "Close and fileclose were refused";
    // Ends the busy state begun above, which belongs to shared state and not to this window.
    enabletoolbar();

    for (const QString& name : binder.menuItemNames())
        EXPECT_TRUE(table.contains(name)) << name.toStdString();
    for (const QString& key : toolbarButtonKeys())
        EXPECT_NE(binder.toolbarAction(key), nullptr) << key.toStdString();
}

TEST_F(MainWindowBinding, TheMenuAndTheToolbarRunTheMainWindowsCommands)
{
    mainform window;
    load(window);
    const CommandsBinder& binder = window.commandsBinder();

    ScriptedDialogHost host;
    // The handler answers for the dialog by rejecting it, so the command returns without changing
    // the settings through it.
    host.expectDialog(QStringLiteral("Internetsetupform"), [](QDialog&) { return int(QDialog::Rejected); });
    QAction* internet = binder.menuAction(QStringLiteral("internetaccess"));
    ASSERT_NE(internet, nullptr);
    // The entry has to be the third of its submenu. value(2) gives null for a shorter menu, which
    // fails the comparison without a crash.
    EXPECT_EQ(binder.menuAction(QStringLiteral("filesetup"))->menu()->actions().value(2), internet);
    internet->trigger();
    // Nothing left in the script means the dialog was really opened by the trigger.
    EXPECT_EQ(host.pending(), 0);

    // The flag and the pressed button are set by hand to stand for a running auto-refresh. Stop
    // has to undo both.
    g().autorefreshon = true;
    windowstate().toolbar.setPressed(commandkeys::AutoRefresh, true);
    binder.toolbarAction(commandkeys::Stop)->trigger();
    EXPECT_FALSE(g().autorefreshon);
    EXPECT_FALSE(binder.toolbarAction(commandkeys::AutoRefresh)->isChecked());
    EXPECT_TRUE(g().dialogcancelled);

    // A folder with a change to save: the unload event writes it (an unchanged one it leaves alone).
    bm::fromgrid().setRows(2);
    host.expectMessage("Confirm Backup Data", containing(QStringLiteral("Overwriting Existing Backup ?")), MsgResult::No);
    // The menu's close goes through the same unload as the window's own, so the backup answer must
    // already be queued.
    binder.menuAction(QStringLiteral("fileclose"))->trigger();
    EXPECT_FALSE(window.isVisible());
    EXPECT_TRUE(QFile::exists(g().apppath + QStringLiteral("/Data/Current_&_Recent.dat")))
        << "closing ran the unload event";
}

TEST_F(MainWindowBinding, TheWindowShowsTheModelsAndFollowsTheBusyState)
{
    mainform window;
    bool startPageDone = false;
    // Connected before the load, so the signal cannot be missed however early the page completes.
    QObject::connect(&window.workArea().WebBrowser(), &Browser::DocumentComplete, &window,
                     [&] { startPageDone = true; });
    load(window);
    // The pane's start page loads once the window was first painted, writing the status line and
    // the bar while it loads: the models are set after it.
    ASSERT_TRUE(test::waitFor([&] { return startPageDone; }, 20000));
    WindowState& ws = windowstate();
    ws.tree.clear();   // the start-up's own tree gives way to a small one of known captions
    // The arguments are the parent's key, the node's own key and its caption; an empty parent puts
    // the node at the top level.
    ws.tree.addNode({}, QStringLiteral("Auction Data"), QStringLiteral("Auction Data"));
    ws.tree.addNode(QStringLiteral("Auction Data"), QStringLiteral("ST-Current & Recent"),
                    QStringLiteral("Current & Recent (2)"));
    ws.tree.addNode(QStringLiteral("Auction Data"), QStringLiteral("ST-Paid"), QStringLiteral("Paid (0)"));
    ws.tree.addNode({}, QStringLiteral("Archives"), QStringLiteral("Archives"));
    ws.tree.select(QStringLiteral("ST-Current & Recent"));
    Grid& grid = fromgrid();
    // The key row and two records. Only the second record gets the "<" flag that the rule below
    // looks for.
    grid.setRows(3);
    grid.setText(1, QStringLiteral("Item #"), QStringLiteral("110012345678"));
    grid.setText(1, QStringLiteral("UserID"), QStringLiteral("carol"));
    grid.setText(2, QStringLiteral("Item #"), QStringLiteral("110087654321"));
    grid.setText(2, QStringLiteral("UserID"), QStringLiteral("alice"));
    grid.setText(2, QStringLiteral("Flags"), QStringLiteral("<"));
    // The rule is asked with grid row numbers, in which row 0 is the key row, and colours any row
    // whose Flags cell contains "<".
    window.gridBinder().decoration().addRule(QStringLiteral("flag"), [](const Grid& g, int row, RowLook& look) {
        if (g.text(row, QStringLiteral("Flags")).contains(QLatin1Char('<')))
            look.back = QColor(255, 230, 230);
    });
    ws.status.setText(QStringLiteral("\"Current & Recent\"  2 Records"));
    ws.status.setPanel(2, QStringLiteral("Mar-14-2025 09:30:00"));
    // The 3 is the value the bar has to reach further down.
    ws.progress.setState({0, 6, 3, true, QColor(150, 255, 150), QColor()});
    window.resize(1000, 500);
    // The window must be on the screen before its picture and its cell positions are of use.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));

    auto& tree = *window.findChild<QTreeWidget*>(QStringLiteral("treeview"));
    auto& browsertext = *window.findChild<QLineEdit*>(QStringLiteral("browsertext"));
    auto& progress = *window.findChild<QProgressBar*>(QStringLiteral("ProgressBar"));
    GridView& view = *window.fromgridView();
    EXPECT_EQ(TreeBinder::keyOf(tree.currentItem()), QStringLiteral("ST-Current & Recent"));
    EXPECT_EQ(tree.currentItem()->text(0), QStringLiteral("Current & Recent (2)"));
    EXPECT_EQ(browsertext.text(), QStringLiteral("\"Current & Recent\"  2 Records"));
    // A value alone reaches the bar within a few hundredths of a second (its repaints are spaced).
    EXPECT_TRUE(test::waitFor([&] { return progress.value() == 3; }, 5000));
    // Model rows leave out the key row, so model row 1 is grid row 2, the flagged record of
    // "alice". It is scrolled into view first because only visible cells are in the picture.
    view.scrollTo(grid.index(1, grid.ColIndex(QStringLiteral("UserID"))));
    const QImage shown = window.grab().toImage();
    const QRect flagged = view.visualRect(grid.index(1, grid.ColIndex(QStringLiteral("UserID"))));
    // The cell's position is relative to the viewport but the picture covers the whole window,
    // hence the mapping. The point lies three pixels inside the corner, clear of the cell's edges.
    const QPoint inWindow = view.viewport()->mapTo(&window, QPoint(flagged.right() - 3, flagged.top() + 3));
    EXPECT_EQ(shown.pixelColor(inWindow), QColor(255, 230, 230));

    {
        // The busy state lasts exactly as long as this block; the checks after it show that
        // leaving the block restores the widgets.
        BusyScope busy;
        ws.pointer.setShape(PointerTarget::FromGrid, PointerShape::Hourglass);
        EXPECT_FALSE(view.isEnabled());
        EXPECT_EQ(view.viewport()->cursor().shape(), Qt::WaitCursor);
        EXPECT_TRUE(ws.tree.ignoresClicks());
        // Aimed at the middle of another folder's item. Were the click taken, the selected key
        // would change to "ST-Paid".
        QTest::mouseClick(tree.viewport(), Qt::LeftButton, {},
                          tree.visualItemRect(window.treeBinder().item(QStringLiteral("ST-Paid"))).center());
        EXPECT_EQ(ws.tree.selectedKey(), QStringLiteral("ST-Current & Recent"));
        EXPECT_FALSE(window.findChild<QToolBar*>(QStringLiteral("Toolbar1"))->actions().first()->isEnabled());
    }
    EXPECT_TRUE(view.isEnabled());
    // The hourglass was set inside the block and is not reset by the test, so the end of the busy
    // state has to clear it.
    EXPECT_NE(view.viewport()->cursor().shape(), Qt::WaitCursor);
    ScriptedDialogHost host;
    host.expectMessage("Confirm Backup Data", containing(QStringLiteral("Overwriting Existing Backup ?")), MsgResult::No);
    window.close();
}

} // namespace
} // namespace bm::mainformbinding_test
