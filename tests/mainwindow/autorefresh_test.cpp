#include "mainwindow/windowkit.h"

#include "core/busyscope.h"
#include "core/commandtable.h"
#include "core/foldertree.h"
#include "core/globals.h"
#include "core/helpers.h"
#include "core/hooks.h"
#include "core/recordgrids.h"
#include "core/settings.h"
#include "core/windowstate.h"
#include "mainwindow/commandsbinder.h"
#include "mainwindow/demoseller.h"
#include "mainwindow/lifecycle.h"
#include "mainwindow/treecommands.h"
#include "mainwindow/workarea.h"
#include "platform/eventloop.h"
#include "platform/clock.h"
#include "platform/tablefile.h"
#include "platform/transfer.h"
#include "sim/server.h"
#include "support/waitfor.h"
#include "web/ebayvars.h"
#include "web/netform.h"
#include "web/refreshdriver.h"
#include "web/siteaddresses.h"

#include <QAction>
#include <QDir>
#include <QTest>
#include <QToolBar>
#include <QFileInfo>
#include <QLineEdit>
#include <QPushButton>
#include <QLocale>
#include <QTimeZone>

#include <memory>

namespace bm::autorefresh_test {
namespace {

using test::LoadedWindow;

// The program's main window against the simulator's demo seller, signed in by the refresh itself.
class AutoRefresh : public LoadedWindow
{
protected:
    void SetUp() override
    {
        LoadedWindow::SetUp();
        sim = std::make_unique<sim::Server>();
        ASSERT_TRUE(sim->start());
        test::pointAtDemoSeller(*sim);
        settings().refreshperiod = QStringLiteral("30");
        settings().soundenabled = true;
        QDir().mkpath(g().apppath + QStringLiteral("/Sounds"));
        writeFileAtomically(g().apppath + QStringLiteral("/Sounds/done.wav"), QByteArrayLiteral("RIFF"));
        setSoundPlayerForTests([this](const QString& path) { played << QFileInfo(path).baseName(); });
    }
    void TearDown() override
    {
        setSoundPlayerForTests({});
        window.reset();
        sim->stop();
        setSiteAddressesForTests(WebSites{});
        LoadedWindow::TearDown();
    }
    QAction* button(const QString& key) const { return window->commandsBinder().toolbarAction(key); }
    // A click on the toolbar button itself, as the seller's mouse gives it.
    void clickButton(const QString& key) const
    {
        QToolBar* bar = window->findChild<QToolBar*>(QStringLiteral("Toolbar1"));
        ASSERT_NE(bar, nullptr);
        QWidget* widget = bar->widgetForAction(button(key));
        ASSERT_NE(widget, nullptr) << key.toStdString();
        QTest::mouseClick(widget, Qt::LeftButton);
    }
    // The window as it was before the automatic refresh was switched on: the split view with the
    // browser pane and its buttons, every command usable, nothing counting down.
    void expectBackAsBefore() const
    {
        EXPECT_FALSE(g().autorefreshon);
        EXPECT_FALSE(window->timers().Timer1.isActive());
        EXPECT_FALSE(windowstate().toolbar.isPressed(commandkeys::AutoRefresh));
        EXPECT_FALSE(isBusy());
        EXPECT_EQ(g().viewmode, QStringLiteral("SPLIT"));
        EXPECT_TRUE(window->workArea().WebBrowser().isVisibleTo(window.get()));
        for (const QString& key : toolbarButtonKeys())
            EXPECT_TRUE(windowstate().toolbar.isEnabled(key)) << key.toStdString();
        EXPECT_FALSE(windowstate().status.text().startsWith(QLatin1String("Auto-Refresh Starts in")))
            << windowstate().status.text().toStdString();
    }

    std::unique_ptr<sim::Server> sim;
    QStringList played;
};

TEST_F(AutoRefresh, TheCountdownRefreshesAgainAndAgainWithoutUndoCopiesUntilStop)
{
    settings().autorefreshinterval = 1;
    bool autoRefreshDisabled = false;
    QObject watch; // the toolbar model outlives the test: the watch ends with this context
    QObject::connect(&windowstate().toolbar, &CommandModel::commandChanged, &watch,
                     [&](const QString& key) {
                         if (key == commandkeys::AutoRefresh)
                             autoRefreshDisabled |= !windowstate().toolbar.isEnabled(key);
                     });
    button(commandkeys::AutoRefresh)->trigger();
    ASSERT_TRUE(g().autorefreshon);
    // Two whole refreshes, each a second after the one before ended.
    ASSERT_TRUE(test::waitFor([this] { return played.size() >= 2; }, 30000)) << played.join(',').toStdString();
    EXPECT_GT(fromgrid().Rows() - 1, 30) << [this] { QStringList p; for (const auto& r : sim->requests()) p << r.path; return p.join(QLatin1Char(' ')).toStdString(); }() << windowstate().status.text().toStdString();
    EXPECT_FALSE(autoRefreshDisabled);
    EXPECT_FALSE(QFile::exists(g().apppath + QStringLiteral("/Data/undocurrent.dat")));
    EXPECT_TRUE(windowstate().toolbar.isPressed(commandkeys::AutoRefresh));

    ASSERT_TRUE(test::waitFor([] { return g().inetdone; }, 20000));
    button(commandkeys::Stop)->trigger();
    EXPECT_FALSE(g().autorefreshon);
    EXPECT_FALSE(window->timers().Timer1.isActive());
    EXPECT_EQ(g().currentfolderkey, QStringLiteral("ST-Current & Recent"));
}

// A refresh runs with the window busy: Stop is the one button left to press, and it ends the
// refresh with the stop flag set first, through the refresh's own closing steps, once. It is pressed
// while the refresh waits for the seller's list, which never comes: the wait ends with it, and the
// cancelled page is the seller's stop, not a failed page.
TEST_F(AutoRefresh, StopEndsARunningRefreshWithTheStopFlagSetFirst)
{
    sim->setFailure(sim::Site::Ebay, QStringLiteral("/sellerlist"), sim::PageMode::NeverAnswers);
    QStringList usableWhileRunning;
    bool flagSet = false;
    bool stopped = false;
    QObject watch; // the transfer controls outlive the test: the watch ends with this context
    // The click comes as the seller's does, an event handled while the list is awaited.
    QObject::connect(getnetform().Inet12, &Transfer::StateChanged, &watch, [&](int state) {
        if (state != icRequestSent || stopped)
            return;
        stopped = true;
        QMetaObject::invokeMethod(&watch, [&] {
            for (const QString& key : toolbarButtonKeys())
                if (windowstate().toolbar.isEnabled(key))
                    usableWhileRunning << key;
            clickButton(commandkeys::Stop);
            flagSet = g().dialogcancelled;
        }, Qt::QueuedConnection);
    });
    {
        test::ScriptedDialogHost host; // a cancelled page told as a failed one would be a prompt
        clickButton(commandkeys::RefreshData);
    }
    ASSERT_TRUE(stopped);
    EXPECT_EQ(usableWhileRunning, QStringList{commandkeys::Stop});
    EXPECT_TRUE(flagSet);
    for (const auto& r : sim->requests()) {
        if (r.path.startsWith(QLatin1String("/sellerlist?"))) {
            EXPECT_EQ(r.answered, sim::PageMode::NeverAnswers) << "a page read after Stop";
        }
    }
    EXPECT_EQ(played.count(QStringLiteral("done")), 1) << "the closing steps ran once";
    EXPECT_FALSE(refreshrunning());
    EXPECT_TRUE(g().inetdone);
    EXPECT_FALSE(g().dialogcancelled) << "a flag left set would stop the next operation";
    EXPECT_FALSE(isBusy());
    EXPECT_FALSE(windowstate().toolbar.isPressed(commandkeys::RefreshData));
}

// Adding items by number reads their pages in the busy state: a folder clicked in the tree
// meanwhile is not shown, and the items land in the folder that was shown when the command began.
TEST_F(AutoRefresh, AFolderClickedWhileItemsAreAddedByNumberDoesNotTakeThem)
{
    const QString shown = g().currentfolderkey;
    QString other;
    for (const QString& key : statusfoldernodekeys())
        if (key != shown && other.isEmpty())
            other = key;
    ASSERT_FALSE(other.isEmpty());
    int clicks = 0;
    bool armed = false;
    QObject watch; // the status model outlives the test: the watch ends with this context
    QObject::connect(&windowstate().status, &StatusLineModel::textChanged, &watch,
                     [&](const QString& text) { armed |= text.startsWith(QLatin1String("Accessing Item #")); });
    setYieldProbe([&] {
        if (!armed || clicks > 0)
            return;
        ++clicks;
        treeview_NodeClick(other);
    });
    {
        test::ScriptedDialogHost host;
        host.expectDialog("inputform", [](QDialog& d) {
            test::control<QLineEdit>(d, "Text1").setText(QStringLiteral("110245780101"));
            test::control<QPushButton>(d, "Command1").click();
            return d.result();
        });
        EXPECT_EQ(commandtable().run(QStringLiteral("manualadd")), CommandResult::Ran);
    }
    setYieldProbe({});
    EXPECT_EQ(clicks, 1);
    EXPECT_EQ(g().currentfolderkey, shown);
    EXPECT_GT(fromgrid().FindRow(QStringLiteral("110245780101"), 1, fromgrid().colIndexOf(QStringLiteral("Item #"))), 0);
    EXPECT_FALSE(isBusy());
}

// During auto-refresh a refresh that did not finish is told on the status line, since no one may be
// there to close a message. The countdown that follows writes the status line every second: the
// report stays beside it until a refresh ends well, or the seller who comes back never sees it.
TEST_F(AutoRefresh, AnIncompleteRefreshStaysToldBesideTheCountdown)
{
    settings().autorefreshinterval = 3;
    sim->setFailure(sim::Site::Ebay, QStringLiteral("/sellerlist"), sim::PageMode::Down);
    button(commandkeys::AutoRefresh)->trigger();
    ASSERT_TRUE(g().autorefreshon);
    ASSERT_TRUE(test::waitFor([] { return windowstate().status.text().startsWith(QLatin1String("Refresh Incomplete")); },
                              20000));
    // The next tick of the countdown.
    ASSERT_TRUE(test::waitFor([] { return windowstate().status.text().startsWith(QLatin1String("Auto-Refresh Starts in")); },
                              5000));
    EXPECT_TRUE(windowstate().status.text().contains(QLatin1String("Refresh Incomplete: page 1")))
        << windowstate().status.text().toStdString();

    // A refresh that ends well takes the report away.
    sim->setFailure(sim::Site::Ebay, QStringLiteral("/sellerlist"), sim::PageMode::Normal);
    ASSERT_TRUE(test::waitFor([this] { return played.contains(QLatin1String("done")); }, 20000));
    ASSERT_TRUE(test::waitFor([] { return windowstate().status.text().startsWith(QLatin1String("Auto-Refresh Starts in")); },
                              5000));
    EXPECT_FALSE(windowstate().status.text().contains(QLatin1String("Refresh Incomplete")));
    ASSERT_TRUE(test::waitFor([] { return g().inetdone; }, 20000));
    button(commandkeys::Stop)->trigger();
    EXPECT_FALSE(g().autorefreshon);
}

// Stop switches the automatic refresh off, whether it counts down or one of its refreshes runs: the
// countdown is gone and says so, and the window is as it was before the switch-on.
TEST_F(AutoRefresh, StopDuringTheCountdownOrItsRefreshPutsTheWindowBackAndLeavesNoCountdownBehind)
{
    window->resize(1000, 700);
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    ASSERT_EQ(g().viewmode, QStringLiteral("SPLIT"));
    const QString countdown = QStringLiteral("Auto-Refresh Starts in");
    for (const bool duringRefresh : {false, true}) {
        SCOPED_TRACE(duringRefresh ? "a refresh of the countdown runs" : "counting down");
        settings().autorefreshinterval = duringRefresh ? 1 : 60;
        clickButton(commandkeys::AutoRefresh);
        ASSERT_TRUE(g().autorefreshon);
        ASSERT_TRUE(test::waitFor([&] { return windowstate().status.text().startsWith(countdown); }, 10000));
        // Refresh Data by its key while the countdown runs: refused, as every command but these two.
        QTest::keyClick(window.get(), Qt::Key_F2);
        EXPECT_TRUE(g().autorefreshon);
        bool stopped = false;
        if (duringRefresh) {
            // The countdown's refresh runs inside its tick: the seller's click comes in one of its yields.
            setYieldProbe([&] {
                if (!stopped && refreshrunning()) {
                    stopped = true;
                    clickButton(commandkeys::Stop);
                }
            });
            ASSERT_TRUE(test::waitFor([&] { return stopped; }, 20000));
            setYieldProbe({});
        } else {
            clickButton(commandkeys::Stop);
        }
        ASSERT_TRUE(test::waitFor([] { return !refreshrunning() && g().inetdone; }, 20000));
        expectBackAsBefore();
        // A stopped refresh ends with its totals, as every refresh does; a countdown says it stopped.
        if (!duringRefresh) {
            EXPECT_EQ(windowstate().status.text().toStdString(), "Auto-Refresh Stopped");
        }
    }
    // Switched on again, it counts down from the whole interval and refreshes.
    played.clear();
    settings().autorefreshinterval = 1;
    clickButton(commandkeys::AutoRefresh);
    ASSERT_TRUE(test::waitFor([this] { return played.contains(QLatin1String("done")); }, 30000));
    EXPECT_EQ(g().viewmode, QStringLiteral("GRID")) << "the view of the automatic refresh";
    ASSERT_TRUE(test::waitFor([] { return g().inetdone; }, 20000));
    clickButton(commandkeys::AutoRefresh);
    expectBackAsBefore();
}

} // namespace
} // namespace bm::autorefresh_test
