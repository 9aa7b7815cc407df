/*
 * Drives the PayPal commands with mouse and key events on a shown main window, then checks what
 * they leave in the settings, the folder grids and the windows. The fixture brings the window up
 * and activates it. A test names the dialog or message it expects on a ScriptedDialogHost before
 * it triggers the command, and a pending count of zero shows that the expectation was met. The
 * tests work on the global settings(), g() and fromgrid(), so those that use the processor set up
 * the email and password state they need first.
 */
#include "mainwindow/windowkit.h"
#include "mainwindow/paymentkit.h"

#include "core/commandtable.h"
#include "core/folderstore.h"
#include "core/recordgrids.h"
#include "core/recordmodel.h"
#include "core/settings.h"
#include "core/windowstate.h"
#include "paypal/paymentdetails.h"
#include "paypal/ui/pppbadform.h"
#include "platform/grid.h"

#include <QAction>
#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QMenu>
#include <QToolBar>

#include <tuple>

namespace bm::paypalcommands_test {
namespace {

using test::LoadedWindow;
using test::ScriptedDialogHost;

// PayPal's commands as the seller reaches them on the assembled main window: the preferences from
// the File menu's Setup, the payment processor from its toolbar button and its menu item.
class PayPalCommands : public LoadedWindow
{
protected:
    void SetUp() override
    {
        // The base fixture goes first: the lines below already use window.
        LoadedWindow::SetUp();
        // Wide enough for every top menu to stand in the menu bar.
        window->resize(1280, 800);
        window->show();
        // Key presses such as Alt+S reach a menu bar only in the active window, so the tests start
        // once activation is confirmed.
        window->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    }
    void clickPayPalButton()
    {
        QToolBar* bar = window->findChild<QToolBar*>(QStringLiteral("Toolbar1"));
        ASSERT_NE(bar, nullptr);
        QWidget* widget = bar->widgetForAction(window->commandsBinder().toolbarAction(commandkeys::PPP));
        ASSERT_NE(widget, nullptr);
        // A disabled button would swallow the click without a word. A failed ASSERT here leaves
        // only this helper, and the calling test runs on.
        ASSERT_TRUE(widget->isEnabled());
        QTest::mouseClick(widget, Qt::LeftButton);
    }
    // The processor, as the main window shows it: looked at, and closed with its Exit button.
    static int closeProcessor(QDialog& d)
    {
        // The checks are EXPECTs because ASSERT returns without a value and cannot stand in a
        // function that returns int.
        EXPECT_EQ(d.windowTitle(), QStringLiteral("PayPal Payment Processor"));
        auto* toolbar = d.findChild<QToolBar*>(QStringLiteral("Toolbar1"));
        QAction* exit = nullptr;
        // Walks all the actions and keeps the last one named "Close"; exit stays null if there is
        // none.
        for (QAction* action : toolbar->actions())
            exit = action->objectName() == QLatin1String("Close") ? action : exit;
        EXPECT_NE(exit, nullptr);
        if (exit)
            QTest::mouseClick(toolbar->widgetForAction(exit), Qt::LeftButton);
        return d.result();
    }
};

TEST_F(PayPalCommands, ThePreferencesOpenFromTheSetupMenuAndKeepWhatWasTyped)
{
    ScriptedDialogHost host;
    host.expectDialog("paypalprefsform", [](QDialog& d) {
        EXPECT_EQ(d.windowTitle(), QStringLiteral("PayPal Preferences"));
        QTest::keyClicks(&test::control<QLineEdit>(d, "Text2"), QStringLiteral("seller@example.com"));
        QTest::keyClicks(&test::control<QLineEdit>(d, "Text3"), QStringLiteral("pw & more"));
        // The click toggles the box rather than setting it, so the 1 expected below also depends
        // on how the box stood when the form opened.
        QTest::mouseClick(&test::control<QCheckBox>(d, "Check1"), Qt::LeftButton);
        QTest::mouseClick(&test::control<QPushButton>(d, "Command1"), Qt::LeftButton);
        return d.result();
    });
    chooseByMouse("paypalsetup");
    EXPECT_TRUE(test::waitFor([&host] { return host.pending() == 0; }, 5000));
    EXPECT_EQ(settings().paypalemail, QStringLiteral("seller@example.com"));
    EXPECT_EQ(settings().paypalpassword, QStringLiteral("pw & more"));
    EXPECT_EQ(settings().paypalgetaddress, 1);
}

TEST_F(PayPalCommands, TheProcessorOpensFromItsMenuItemAndItsButtonWithTheRecordsBesideIt)
{
    // Both are filled in because a missing password brings up a message in place of the processor,
    // as the last test shows.
    settings().paypalemail = QStringLiteral("seller@example.com");
    settings().paypalpassword = QStringLiteral("pw & more");
    {
        // The Special menu opened with its key (Alt+S), its item clicked with the mouse.
        QAction* item = window->commandsBinder().menuAction(QStringLiteral("ppp"));
        ASSERT_NE(item, nullptr);
        ASSERT_TRUE(item->isEnabled());
        QMenu* special = nullptr;
        // An action can sit in tool bars as well as menus; the cast gives null for anything else,
        // so the first QMenu found is kept.
        for (QObject* o : item->associatedObjects())
            special = special ? special : qobject_cast<QMenu*>(o);
        ASSERT_NE(special, nullptr);
        // Each opening has a host in its own block, so the first is gone before the second is
        // made.
        ScriptedDialogHost host;
        host.expectDialog("paypalpaymentsform", closeProcessor);
        QTest::keyClick(window.get(), Qt::Key_S, Qt::AltModifier);
        // The item's place is asked for only once the menu is visible, when its layout is settled.
        ASSERT_TRUE(test::waitFor([&] { return special->isVisible(); }, 5000));
        QTest::mouseClick(special, Qt::LeftButton, {}, special->actionGeometry(item).center());
        EXPECT_TRUE(test::waitFor([&host] { return host.pending() == 0; }, 5000));
    }
    // Starting from BROWSER makes the change visible: the SPLIT checked at the end can then only
    // come from opening the processor.
    g().viewmode = QStringLiteral("BROWSER");
    hooks().mainwindow.setviewmode();
    {
        ScriptedDialogHost host;
        host.expectDialog("paypalpaymentsform", closeProcessor);
        clickPayPalButton();
    }
    EXPECT_EQ(g().viewmode, QStringLiteral("SPLIT")) << "the records show beside the processor";
}

TEST_F(PayPalCommands, ProcessClickedInTheProcessorMovesThePaidRecordAndListsTheRest)
{
    settings().paypalemail = QStringLiteral("seller@example.com");
    settings().paypalpassword = QStringLiteral("pw");
    settings().keepsamefolder = false;
    Grid folder;
    writeDefaultKeyRow(folder);
    // The row count includes the heading row, so 3 leaves rows 1 and 2 for the records. The
    // headings are written first because the cells below are addressed by column name.
    folder.setRows(3);
    // The invoice numbers tie the records to the saved payments: 7001 carries 5001, which is
    // Completed, and 7002 carries 5002, which is Pending. Amounts agree at 12.50, so the status is
    // what separates the two.
    for (const auto& [row, item, invoice] : {std::tuple{1, "7001", "5001"}, std::tuple{2, "7002", "5002"}}) {
        folder.setText(row, u"Item #", QLatin1String(item));
        folder.setText(row, u"Invoice #", QLatin1String(invoice));
        folder.setText(row, u"Qty", QStringLiteral("1"));
        folder.setText(row, u"Current Bid", QStringLiteral("12.50"));
        folder.setText(row, u"ES", QStringLiteral("3"));
        folder.setText(row, u"Key", QString::number(row));
    }
    // The records go through the folder's file: saved under its key, then loaded back, so that the
    // command works on a folder opened in the usual way.
    folder.SaveGrid(folderfilepath(QStringLiteral("ST-Current & Recent")));
    g().currentfolderkey = QStringLiteral("ST-Current & Recent");
    ASSERT_TRUE(loadfolder(g().currentfolderkey));
    test::savePaidAndPendingPayments();

    ScriptedDialogHost host;
    host.expectDialog("paypalpaymentsform", [](QDialog& d) {
        auto* toolbar = d.findChild<QToolBar*>(QStringLiteral("Toolbar1"));
        QAction* process = nullptr;
        for (QAction* action : toolbar->actions())
            process = action->objectName() == QLatin1String("Process") ? action : process;
        EXPECT_NE(process, nullptr);
        if (process) {
            EXPECT_TRUE(process->isEnabled());
            QTest::mouseClick(toolbar->widgetForAction(process), Qt::LeftButton);
        }
        return d.result();
    });
    clickPayPalButton();
    EXPECT_TRUE(test::waitFor([&host] { return host.pending() == 0; }, 5000));

    EXPECT_EQ(g().currentfolderkey, QStringLiteral("ST-Paid via PayPal"));
    EXPECT_EQ(windowstate().tree.selectedKey().value_or(QString()), QStringLiteral("ST-Paid via PayPal"));
    // Two rows are the heading and one record: 7001 has moved here and 7002 has not.
    ASSERT_EQ(fromgrid().Rows(), 2);
    EXPECT_EQ(fromgrid().text(1, u"Item #"), QStringLiteral("7001"));
    EXPECT_EQ(fromgrid().text(1, u"Amount Paid"), QStringLiteral("12.50"));
    // Asked before getpppbadform(), so that the test stops here if processing did not bring up the
    // list.
    ASSERT_TRUE(pppbadformloaded());
    pppbadform& unprocessed = getpppbadform();
    EXPECT_TRUE(test::waitFor([&] { return unprocessed.isVisible(); }, 5000));
    ASSERT_EQ(unprocessed.grid().Rows(), 2);
    EXPECT_EQ(unprocessed.grid().text(1, pppcol::PaymentStatus), QStringLiteral("Pending"));
    EXPECT_EQ(unprocessed.grid().text(1, pppcol::REF), QStringLiteral("REF-WAIT"));
    // The list outlives the processor's dialog, so the test closes it itself.
    unprocessed.close();
}

TEST_F(PayPalCommands, WithoutThePasswordTheProcessorSaysWhereToGiveIt)
{
    settings().paypalemail = QStringLiteral("seller@example.com");
    // The email stays filled in, so the missing password alone brings the message.
    settings().paypalpassword.clear();
    ScriptedDialogHost host;
    host.expectMessage("PayPal Information Missing", test::containing(QStringLiteral("Go to File - Setup PayPal Preferences")),
                       MsgResult::Ok);
    clickPayPalButton();
    EXPECT_EQ(host.pending(), 0);
}

} // namespace
} // namespace bm::paypalcommands_test
