#include "mainwindow/windowkit.h"

#include "core/busyscope.h"
#include "core/globals.h"
#include "core/hooks.h"
#include "core/settings.h"
#include "core/windowstate.h"
#include "mainwindow/commandsbinder.h"
#include "mainwindow/lifecycle.h"
#include "mainwindow/toolbarcommands.h"
#include "mainwindow/workarea.h"

#include <QAction>
#include <QTcpServer>

namespace bm::toolbar_test {
namespace {

using test::containing;
using test::LoadedWindow;
using test::ScriptedDialogHost;

class Toolbar : public LoadedWindow
{
protected:
    void SetUp() override
    {
        LoadedWindow::SetUp();
        Hooks& h = hooks();
        // The refresh's own steps stop the pane through the hook; the Stop button stops it directly.
        h.mainwindow.browserstop.replaceForTests([this] { calls << QStringLiteral("browser stop"); });
        g().viewmode = QStringLiteral("SPLIT");
    }
    QAction* button(const QString& key) const { return window->commandsBinder().toolbarAction(key); }
    bool pressed(const QString& key) const { return windowstate().toolbar.isPressed(key); }
    bool countingDown() const { return window->timers().Timer1.isActive(); }
    Browser& pane() const { return window->workArea().WebBrowser(); }
    // The pane, on a page it has shown, waits for the next that never comes: a loopback server takes
    // the connection and never answers. (Without a shown page, a view change would load the start page
    // over the waiting one, stopped or not.)
    void waitForAPageThatNeverComes()
    {
        ASSERT_TRUE(silent.listen(QHostAddress::LocalHost));
        pane().showHtml(QStringLiteral("<p>shown</p>"), QUrl(QStringLiteral("http://127.0.0.1/shown")));
        ASSERT_TRUE(test::waitFor([this] { return !pane().Busy() && !pane().LocationURL().isEmpty(); }, 20000));
        navigatebrowser(QStringLiteral("http://127.0.0.1:%1/").arg(silent.serverPort()));
        ASSERT_TRUE(test::waitFor([this] { return pane().Busy(); }, 20000));
    }
    bool paneStopped() const { return test::waitFor([this] { return !pane().Busy(); }, 20000); }
    // The buttons the seller can press now.
    QStringList usable() const
    {
        QStringList keys;
        for (const QString& key : toolbarButtonKeys()) {
            if (button(key)->isEnabled())
                keys << key;
        }
        return keys;
    }

    QStringList calls;
    QTcpServer silent;
};

TEST_F(Toolbar, AutoRefreshIsRefusedWhileDisabledOrAwayFromCurrentAndRecent)
{
    struct Case {
        const char* why;
        std::function<void()> arrange;
        const char* title;
        const char* text;
    };
    const Case cases[] = {
        {"disabled", [] { settings().refreshdisabled = 1; }, "Refresh Aborted", "Refresh Disabled in Network Setup"},
        {"another folder",
         [] {
             settings().refreshdisabled = 0;
             g().currentfolderkey = QStringLiteral("ST-Completed");
         },
         "Auto-Refresh Aborted", "You must be viewing Current & Recent Data to Auto-refresh"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        c.arrange();
        ScriptedDialogHost host;
        host.expectMessage(c.title, c.text, MsgResult::Ok);
        button(commandkeys::AutoRefresh)->trigger();
        EXPECT_FALSE(pressed(commandkeys::AutoRefresh));
        EXPECT_FALSE(button(commandkeys::AutoRefresh)->isChecked());
        EXPECT_FALSE(g().autorefreshon);
        EXPECT_FALSE(countingDown());
        EXPECT_FALSE(isBusy());
    }
    // "RefreshData" is refused the same way while the refresh is disabled: the script fails on any
    // other prompt, such as the refresh's own question for the missing user ID.
    settings().ebayuserid.clear();
    settings().refreshdisabled = 1;
    ScriptedDialogHost host;
    host.expectMessage("Refresh Aborted", "Refresh Disabled in Network Setup", MsgResult::Ok);
    button(commandkeys::RefreshData)->trigger();
    EXPECT_FALSE(pressed(commandkeys::RefreshData));
    EXPECT_EQ(host.pending(), 0);
    // Allowed, the refresh begins: without a user ID it asks for one first.
    settings().refreshdisabled = 0;
    host.expectDialog(QStringLiteral("Useridform"), [](QDialog&) { return static_cast<int>(QDialog::Rejected); });
    host.expectMessage("eBay UserID or Password Not Present", containing(QStringLiteral("You must Supply")),
                       MsgResult::Ok);
    button(commandkeys::RefreshData)->trigger();
    EXPECT_EQ(host.pending(), 0);
    EXPECT_FALSE(pressed(commandkeys::RefreshData));
    EXPECT_TRUE(calls.isEmpty()) << "it ended before the window was prepared";
}

TEST_F(Toolbar, AutoRefreshSwitchesTheWindowToTheCountdownAndBack)
{
    button(commandkeys::AutoRefresh)->trigger();
    EXPECT_TRUE(g().autorefreshon);
    EXPECT_TRUE(pressed(commandkeys::AutoRefresh));
    EXPECT_TRUE(countingDown());
    EXPECT_EQ(g().viewmode, QStringLiteral("GRID"));
    EXPECT_EQ(test::shownView(), QStringLiteral("GRID"));
    EXPECT_EQ(g().savedviewmode, QStringLiteral("SPLIT"));
    EXPECT_TRUE(isBusy());
    EXPECT_EQ(usable(), (QStringList{commandkeys::AutoRefresh, commandkeys::Stop}));
    EXPECT_FALSE(window->commandsBinder().menuAction(commandkeys::Filemain)->isEnabled());
    // A refresh that ends meanwhile leaves the window as it is.
    enabletoolbar();
    EXPECT_EQ(usable(), (QStringList{commandkeys::AutoRefresh, commandkeys::Stop}));

    // While a posted request runs it cannot be switched off.
    g().inetdone = false;
    button(commandkeys::AutoRefresh)->trigger();
    EXPECT_TRUE(pressed(commandkeys::AutoRefresh));
    EXPECT_TRUE(g().autorefreshon);
    g().inetdone = true;

    button(commandkeys::AutoRefresh)->trigger();
    EXPECT_FALSE(g().autorefreshon);
    EXPECT_FALSE(countingDown());
    EXPECT_EQ(g().viewmode, QStringLiteral("SPLIT"));
    EXPECT_FALSE(isBusy());
    EXPECT_TRUE(usable().contains(commandkeys::Delete));
    EXPECT_TRUE(window->commandsBinder().menuAction(commandkeys::Filemain)->isEnabled());
    EXPECT_EQ(test::shownView(), QStringLiteral("SPLIT"));
}

TEST_F(Toolbar, StopDuringTheCountdownSwitchesItOffAndLeavesTheWindowIdle)
{
    button(commandkeys::AutoRefresh)->trigger();
    waitForAPageThatNeverComes();
    button(commandkeys::Stop)->trigger();
    EXPECT_FALSE(g().autorefreshon);
    EXPECT_FALSE(pressed(commandkeys::AutoRefresh));
    EXPECT_FALSE(countingDown());
    EXPECT_TRUE(g().dialogcancelled);
    EXPECT_FALSE(isBusy());
    EXPECT_EQ(g().viewmode, QStringLiteral("SPLIT"));
    EXPECT_TRUE(usable().contains(commandkeys::Delete));
    EXPECT_TRUE(paneStopped());
    EXPECT_EQ(test::shownView(), QStringLiteral("SPLIT")) << "the view from before the countdown, applied";
}

TEST_F(Toolbar, StopWithNothingRunningOnlyStopsTheBrowser)
{
    waitForAPageThatNeverComes();
    button(commandkeys::Stop)->trigger();
    EXPECT_TRUE(paneStopped());
    EXPECT_FALSE(g().dialogcancelled) << "a flag left set would stop the next operation";
    // A long operation that watches the flag is asked to stop.
    {
        BusyScope scope;
        button(commandkeys::Stop)->trigger();
        EXPECT_TRUE(g().dialogcancelled);
    }
}

TEST_F(Toolbar, ViewModeCyclesAndStoresTheSplitHeight)
{
    g().splitposition = Twips(0);
    for (const char* next : {"GRID", "BROWSER", "SPLIT"}) {
        button(commandkeys::ViewMode)->trigger();
        EXPECT_EQ(test::shownView(), QLatin1String(next));
    }
    EXPECT_EQ(g().splitposition, Twips(fromgridheight()));
    EXPECT_GT(g().splitposition, Twips(0));
    window->commandsBinder().toolbarAction(QStringLiteral("GridView"))->trigger();
    EXPECT_EQ(test::shownView(), QStringLiteral("GRID"));
    window->commandsBinder().toolbarAction(QStringLiteral("BrowserView"))->trigger();
    EXPECT_EQ(test::shownView(), QStringLiteral("BROWSER"));

    disablebrowserbuttons();
    EXPECT_FALSE(usable().contains(commandkeys::Back));
    EXPECT_FALSE(usable().contains(commandkeys::Signin));
    EXPECT_TRUE(windowstate().toolbar.isEnabled(commandkeys::Stop));
    enablebrowserbuttons();
    for (const QString& key :
         {commandkeys::Back, commandkeys::Forward, commandkeys::Refresh, commandkeys::Bookmark, commandkeys::Signin})
        EXPECT_TRUE(windowstate().toolbar.isEnabled(key)) << key.toStdString();
}

TEST_F(Toolbar, PrintAsksForTheAddressThenOffersThePrinterSetUpOrTheQueue)
{
    g().selleraddress.clear();
    settings().averylabeltype.clear();
    // The queue window's own set-up step (a printer never set up) is not this test's.
    settings().printersetupdone = true;
    const auto shown = [this](const char* window) {
        return [this, window](QDialog& form) {
            calls << QString::fromLatin1(window);
            form.reject();
            return form.result();
        };
    };
    // No address and no label type: the address is asked, then the printer set-up opens.
    ScriptedDialogHost host;
    host.expectDialog("multientryform", [this](QDialog& d) {
        calls << (d.windowTitle() == "Seller's Address" ? "address" : "another window");
        return int(QDialog::Rejected);
    });
    host.expectDialog(QStringLiteral("printersetupform"), shown("printer setup"));
    printcommand();
    EXPECT_EQ(host.pending(), 0);
    // Both set: the queue.
    host.expectDialog(QStringLiteral("queueform"), shown("queue"));
    settings().averylabeltype = QStringLiteral("5160");
    g().selleraddress = QStringLiteral("Me\r\nStreet");
    printcommand();
    EXPECT_EQ(host.pending(), 0);
    EXPECT_EQ(calls, (QStringList{"address", "printer setup", "queue"}));
}

} // namespace
} // namespace bm::toolbar_test
