/*
 * Drives the text search of the browser pane through the assembled main window, from the menu item
 * and by Ctrl+F. Each search takes its text from a scripted input box queued beforehand, and its
 * outcome is read from the shared status line. The order of the steps matters, since repeating a
 * text moves on to its next match.
 */
#include "mainwindow/windowkit.h"

#include "core/commandtable.h"
#include "core/windowstate.h"
#include "mainwindow/commandsbinder.h"
#include "mainwindow/workarea.h"
#include "platform/browser.h"

#include <QAction>
#include <QTest>

namespace bm::browserfind_test {
namespace {

using test::LoadedWindow;
using test::ScriptedDialogHost;

// "Search WebBrowser Document" on the assembled window: the find of the browser pane itself.
class BrowserFind : public LoadedWindow
{
protected:
    Browser& browser() { return window->workArea().WebBrowser(); }
    QAction* item() { return window->commandsBinder().menuAction(QStringLiteral("searchbrowser")); }
    static QString status() { return windowstate().status.text(); }
};

TEST_F(BrowserFind, SearchWebBrowserDocumentFindsTheTextInThePageMatchByMatch)
{
    window->resize(1000, 700);
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    // The address carries the page itself, so no server is needed; "vase" stands in two of the
    // three paragraphs, hence the total of 2 below.
    ASSERT_TRUE(browser().navigateAndWait(
        QStringLiteral("data:text/html,<p>Blue vase</p><p>Red cup</p><p>Green vase</p>"), 20000));
    ASSERT_TRUE(item()->isEnabled());
    ScriptedDialogHost host;
    host.expectInput("Search WebBrowser Document", QStringLiteral("vase"));
    item()->trigger();
    // Waits for the start only, so that a wrong count fails the comparison below with its full
    // text, not as a timeout.
    ASSERT_TRUE(test::waitFor([] { return status().startsWith(QLatin1String("\"vase\" Found")); }, 10000));
    EXPECT_EQ(status().toStdString(), "\"vase\" Found: 1 of 2");
    // The same text again, by Ctrl+F in the pane: the next match.
    host.expectInput("Search WebBrowser Document", QStringLiteral("vase"));
    QTest::keySequence(&browser(), QKeySequence::Find);
    // The line may still read "1 of 2" from the first search, so the wait is for the new position.
    ASSERT_TRUE(test::waitFor([] { return status().endsWith(QLatin1String("2 of 2")); }, 10000));
    host.expectInput("Search WebBrowser Document", QStringLiteral("teapot"));
    item()->trigger();
    ASSERT_TRUE(test::waitFor([] { return status() == QLatin1String("\"teapot\" Not Found"); }, 10000));
    EXPECT_EQ(host.pending(), 0);
    // A text that was not found still counts as the last one searched for.
    EXPECT_EQ(window->workArea().lastFind(), QStringLiteral("teapot"));
}

} // namespace
} // namespace bm::browserfind_test
