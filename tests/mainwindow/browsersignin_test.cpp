#include "web/webtestenv.h"

#include "support/waitfor.h"

#include "core/appfolders.h"
#include "core/windowstate.h"
#include "platform/desktop.h"
#include "mainwindow/mainform.h"
#include "mainwindow/workarea.h"
#include "platform/browser.h"
#include "web/browsersignin.h"

#include <QTest>

#include <memory>

namespace bm::browsersignin_window_test {
namespace {

using namespace bm::webtest;

// The browser sign-in through the main window's own pane against the simulator.
class BrowserSignInWindow : public WebTest
{
protected:
    void SetUp() override
    {
        WebTest::SetUp();
        // The pane loads from loopback and from this computer's files only.
        setBrowserAddressFilter([](const QUrl& url) {
            return url.isLocalFile() || url.scheme() == QLatin1String("data")
                   || url.host().startsWith(QLatin1String("127."));
        });
        g().viewmode = QStringLiteral("SPLIT");
        setDesktopFolderForTests(bm::test::dataHome() + QStringLiteral("/Desktop"));
        window = std::make_unique<mainform>();
        {
            // The program as it starts: the main window fills its hooks and the web engine's.
            test::ScriptedDialogHost host;
            host.expectMessage("Brindlemark Disclaimer", test::containing(QStringLiteral("disclaimer")),
                               MsgResult::Yes);
            ASSERT_TRUE(window->Form_Load());
        }
        // The seller's user ID and password are the world's; the table is the simulator's.
        installServedTable();
        const sim::World w = sim->state();
        settings().ebayuserid = w.sellerid;
        settings().ebaypassword = w.password;
        settings().ebaypasswordunknown = false;
        window->resize(1100, 750);
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    }
    void TearDown() override
    {
        window.reset();
        setBrowserAddressFilter({});
        setDesktopFolderForTests(QString());
        WebTest::TearDown();
    }
    Browser& browser() { return window->workArea().WebBrowser(); }
    // The sign-in answers a page's form sent to the simulator, with their bodies.
    QList<QByteArray> postedSignIns() const
    {
        QList<QByteArray> bodies;
        for (const auto& r : sim->requests()) {
            if (r.method == QLatin1String("POST") && r.path.startsWith(QStringLiteral("/ws/signinanswer")))
                bodies << r.body;
        }
        return bodies;
    }
    std::unique_ptr<mainform> window;
};

TEST_F(BrowserSignInWindow, APageOfAHostOffTheCredentialListGetsNothing)
{
    // A sign-in page that is no page of a site on the list (here a file of this computer) with a
    // form that would send what is typed to eBay.
    const QString file = g().apppath + QStringLiteral("/signin.htm");
    const QString form =
        QStringLiteral("<html><body><a href=\"/a\">a</a> <a href=\"/b\">b</a> <a href=\"/c\">c</a>"
                       "<form method=\"post\" action=\"%1/ws/signinanswer\">"
                       "<input type=\"text\" name=\"userid\"><input type=\"password\" name=\"pass\">"
                       "<input type=\"submit\" value=\"Sign In\"></form></body></html>")
            .arg(sim->siteUrl(sim::Site::Ebay));
    writeFileAtomically(file, form.toUtf8());
    setTableCell(QStringLiteral("signinurl"), 1, QUrl::fromLocalFile(file).toString());
    EXPECT_FALSE(webbrowsersignin());
    EXPECT_TRUE(browser().LocationURL().startsWith(QStringLiteral("file:")));
    EXPECT_TRUE(postedSignIns().isEmpty());
    EXPECT_EQ(browser().runScript(QStringLiteral("document.querySelector('input[name=userid]').value + "
                                                 "document.querySelector('input[name=pass]').value")),
              QVariant(QString()));
}

} // namespace
} // namespace bm::browsersignin_window_test
