#include "windowkit.h"

#include "core/commandtable.h"
#include "fees/salesform.h"
#include "mainwindow/commandsbinder.h"

#include <QAction>
#include <QMenu>
#include <QMenuBar>
#include <QTest>
#include <QToolBar>

namespace bm::feecommands_test {
namespace {

using test::ScriptedDialogHost;

// Accounting's windows as the seller opens them on the assembled main window: Reports, Fees, and the
// item, all with the mouse; each window closed with its own Close button.
class FeeCommands : public test::LoadedWindow
{
protected:
    void SetUp() override
    {
        test::LoadedWindow::SetUp();
        window->resize(1280, 800);
        window->show();
        window->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    }
    // Opens Reports, then its Fees submenu, from the window's own menu bar and clicks the item.
    void clickFeesItem(const char* name)
    {
        QAction* item = window->commandsBinder().menuAction(QLatin1String(name));
        ASSERT_NE(item, nullptr);
        ASSERT_TRUE(item->isEnabled()) << name;
        QMenu* fees = menuHolding(item);
        ASSERT_NE(fees, nullptr);
        QMenu* reports = menuHolding(fees->menuAction());
        ASSERT_NE(reports, nullptr);
        QMenuBar* bar = window->menuBar();
        QTest::mouseClick(bar, Qt::LeftButton, {}, bar->actionGeometry(reports->menuAction()).center());
        ASSERT_TRUE(test::waitFor([&] { return reports->isVisible(); }, 5000));
        QTest::mouseClick(reports, Qt::LeftButton, {}, reports->actionGeometry(fees->menuAction()).center());
        ASSERT_TRUE(test::waitFor([&] { return fees->isVisible(); }, 5000));
        QTest::mouseClick(fees, Qt::LeftButton, {}, fees->actionGeometry(item).center());
    }
    // Opens Reports from the window's own menu bar and clicks the item there.
    void clickReportsItem(const char* name)
    {
        QAction* item = window->commandsBinder().menuAction(QLatin1String(name));
        ASSERT_NE(item, nullptr);
        ASSERT_TRUE(item->isEnabled()) << name;
        QMenu* reports = window->commandsBinder().menuAction(QStringLiteral("reportsmain"))->menu();
        ASSERT_NE(reports, nullptr);
        ASSERT_TRUE(reports->actions().contains(item));
        QMenuBar* bar = window->menuBar();
        QTest::mouseClick(bar, Qt::LeftButton, {}, bar->actionGeometry(reports->menuAction()).center());
        ASSERT_TRUE(test::waitFor([&] { return reports->isVisible(); }, 5000));
        QTest::mouseClick(reports, Qt::LeftButton, {}, reports->actionGeometry(item).center());
    }
    // Looks at the window as it opened and closes it with its Close button.
    static std::function<int(QDialog&)> closeWith(const char* title, bool* seen)
    {
        return [title, seen](QDialog& d) {
            *seen = d.windowTitle() == QLatin1String(title);
            auto* toolbar = d.findChild<QToolBar*>(QStringLiteral("Toolbar1"));
            QAction* close = toolbar ? toolbar->findChild<QAction*>(QStringLiteral("Close")) : nullptr;
            EXPECT_NE(close, nullptr);
            if (close)
                QTest::mouseClick(toolbar->widgetForAction(close), Qt::LeftButton);
            return d.result();
        };
    }
};

TEST_F(FeeCommands, TheFeesMenusItemsOpenTheEbayAndPayPalFeeWindows)
{
    struct Case {
        const char* item;
        const char* window;
        const char* title;
    };
    const Case cases[] = {
        {"ebayfees", "ebayfeesform", "Brindlemark Fees Accountant - eBay Fees"},
        {"paypalfees", "paypalform", "Brindlemark Fees Accountant - PayPal Fees"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.item);
        bool seen = false;
        ScriptedDialogHost host;
        host.expectDialog(QLatin1String(c.window), closeWith(c.title, &seen));
        clickFeesItem(c.item);
        EXPECT_TRUE(test::waitFor([&host] { return host.pending() == 0; }, 5000));
        EXPECT_TRUE(seen);
    }
}

TEST_F(FeeCommands, TheReportsMenusSalesOpensTheSalesWindowBesideTheMainWindowAndTheCloseOfTheProgramClosesIt)
{
    ASSERT_TRUE(commandtable().contains(QStringLiteral("salesreport")));
    {
        // Not modal: no box waits on it, the main window stays usable.
        ScriptedDialogHost host;
        clickReportsItem("salesreport");
    }
    ASSERT_TRUE(test::waitFor([] { return opensalesform() && opensalesform()->isVisible(); }, 5000));
    salesform* sales = opensalesform();
    EXPECT_EQ(sales->windowTitle(), "Brindlemark Sales Accountant");
    EXPECT_FALSE(sales->isModal());
    EXPECT_TRUE(window->isEnabled());
    // Chosen again, the one window comes to the front.
    {
        ScriptedDialogHost host;
        window->activateWindow();
        clickReportsItem("salesreport");
    }
    EXPECT_EQ(opensalesform(), sales);
    ScriptedDialogHost host;
    expectBackupQuestion(host);
    ASSERT_TRUE(window->close());
    EXPECT_EQ(opensalesform(), nullptr);
}

} // namespace
} // namespace bm::feecommands_test
