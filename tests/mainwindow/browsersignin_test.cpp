#include "web/webtestenv.h"

#include "support/waitfor.h"

#include "core/appfolders.h"
#include "core/recordgrids.h"
#include "core/windowstate.h"
#include "platform/desktop.h"
#include "mainwindow/mainform.h"
#include "mainwindow/workarea.h"
#include "platform/browser.h"
#include "platform/grid.h"
#include "web/browsersignin.h"

#include "core/busyscope.h"
#include "core/commandtable.h"

#include <QLineEdit>
#include <QTimer>
#include <QTest>
#include <QUrlQuery>

#include <memory>
#include <optional>
#include <utility>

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
        // The start page loads once the window was first painted; a sign-in begun while it still
        // loads would race it, so the tests begin after it.
        bool startPageDone = false;
        const QMetaObject::Connection startPage =
            QObject::connect(&browser(), &Browser::DocumentComplete, window.get(), [&] { startPageDone = true; });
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
        ASSERT_TRUE(test::waitFor([&] { return startPageDone; }, 20000));
        QObject::disconnect(startPage);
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

TEST_F(BrowserSignInWindow, ARefusedPasswordThenTheRightOneTypesEachIntoItsOwnBoxOnBothAttempts)
{
    // The seller's first password is refused; the second attempt of the same sign-in carries the
    // right one. Each attempt moves the focus to the folder tree and back into the page, and the
    // second must count its TABs from the page's start as the first did.
    const QString right = settings().ebaypassword;
    settings().ebaypassword = QStringLiteral("not it");
    // Another window of the desktop holds the focus: it gets none of the keys.
    QLineEdit other;
    other.show();
    other.activateWindow();
    other.setFocus();
    int attempts = 0;
    hooks().mainwindow.browserstop.replaceForTests([&] {
        if (++attempts == 2)
            settings().ebaypassword = right;
        bm::browserstop();
    });
    EXPECT_TRUE(webbrowsersignin()) << statusLine().toStdString() << " at " << browser().LocationURL().toStdString();
    EXPECT_EQ(attempts, 2);
    // What each page's form sent, decoded: the user ID box and the password box.
    const auto fields = [](QByteArray body) {
        body.replace('+', ' ');
        const QUrlQuery query(QString::fromLatin1(body));
        return QStringList{query.queryItemValue(QStringLiteral("userid"), QUrl::FullyDecoded),
                           query.queryItemValue(QStringLiteral("pass"), QUrl::FullyDecoded)};
    };
    const QList<QByteArray> posted = postedSignIns();
    ASSERT_EQ(posted.size(), 2);
    EXPECT_EQ(fields(posted.at(0)), (QStringList{settings().ebayuserid, QStringLiteral("not it")}));
    EXPECT_EQ(fields(posted.at(1)), (QStringList{settings().ebayuserid, right}));
    EXPECT_TRUE(browser().LocationURL().endsWith(QStringLiteral("/ws/welcome")));
    EXPECT_TRUE(other.text().isEmpty());
}

TEST_F(BrowserSignInWindow, AClickOnSignInWhileTheSignInWaitsIsRefusedAndTheKeysStayOnTheSignInPage)
{
    // The seller clicks the toolbar's sign-in again while the first one waits for the page: a second
    // sign-in run in that wait would leave the first typing into the page the second reached.
    // The click is delivered in the first yield after the sign-in took the pane's focus, wherever the
    // sign-in waits then: a click queued for later could come after the sign-in ended on a busy machine.
    std::optional<CommandResult> second;
    bool focused = false;
    hooks().mainwindow.browserfocus.replaceForTests([&] {
        browser().takeFocus();
        focused = true;
    });
    setYieldProbe([&] {
        if (focused && !second)
            second = commandtable().run(commandkeys::Signin);
    });
    // Where each text typed went.
    QStringList typedInto;
    hooks().mainwindow.browsersendkey.replaceForTests([&](const BrowserKey& key) {
        switch (key.kind) {
        case BrowserKey::Kind::Tab:
            return browser().sendKey(Qt::Key_Tab);
        case BrowserKey::Kind::BackTab:
            return browser().sendKey(Qt::Key_Backtab, Qt::ShiftModifier);
        case BrowserKey::Kind::Enter:
            return browser().sendKey(Qt::Key_Return);
        case BrowserKey::Kind::Text:
            typedInto << QUrl(browser().LocationURL()).path();
            return browser().sendText(key.text);
        }
        return false;
    });
    EXPECT_TRUE(webbrowsersignin()) << statusLine().toStdString();
    setYieldProbe({});
    EXPECT_EQ(typedInto, (QStringList{QStringLiteral("/ws/signin"), QStringLiteral("/ws/signin")}));
    ASSERT_TRUE(second.has_value());
    EXPECT_EQ(*second, CommandResult::RefusedBusy);
    EXPECT_EQ(postedSignIns().size(), 1);
    EXPECT_FALSE(isBusy()) << "the busy state ends with the sign-in";
    EXPECT_EQ(statusLine(), browser().LocationURL()) << "the status line keeps what the sign-in wrote";
}

TEST_F(BrowserSignInWindow, StopWhileTheSignInPageLoadsEndsTheSignInWithNothingTyped)
{
    // The pane shows a page of eBay with a search form; eBay's sign-in page is slow to come and the
    // seller presses Stop whenever it loads. A stopped load leaves the search page on the screen,
    // which must not get the user ID and password.
    QString boxes;
    for (int i = 0; i < 12; ++i)
        boxes += QStringLiteral("<input name=\"q%1\">").arg(i);
    const QString search = QStringLiteral("<html><body><form action=\"/sim/echo\">%1<input type=\"submit\"></form>"
                                          "</body></html>")
                               .arg(boxes);
    ASSERT_TRUE(browser().navigateAndWait(
        sim->siteUrl(sim::Site::Ebay) + QStringLiteral("/sim/bytes?hex=")
            + QString::fromLatin1(search.toUtf8().toHex()),
        20000));
    sim->setSlowDelayMs(5000);
    sim->setFailure(sim::Site::Ebay, QStringLiteral("/ws/signin"), sim::PageMode::Slow);
    QList<CommandResult> stops;
    int loads = 0;
    hooks().mainwindow.navigate.replaceForTests([&](const QString& address) {
        bm::navigatebrowser(address);
        ++loads;
        QTimer::singleShot(300, [&] { stops << commandtable().run(commandkeys::Stop); });
    });
    QStringList typedInto;
    hooks().mainwindow.browsersendkey.replaceForTests([&](const BrowserKey& key) {
        if (key.kind == BrowserKey::Kind::Text) {
            typedInto << QUrl(browser().LocationURL()).path();
            return browser().sendText(key.text);
        }
        return key.kind == BrowserKey::Kind::Enter ? browser().sendKey(Qt::Key_Return) : browser().sendKey(Qt::Key_Tab);
    });
    EXPECT_FALSE(webbrowsersignin());
    EXPECT_EQ(stops, QList<CommandResult>{CommandResult::Ran});
    EXPECT_TRUE(typedInto.isEmpty()) << typedInto.join(QLatin1Char(' ')).toStdString();
    EXPECT_EQ(loads, 1) << "nothing more is loaded after Stop";
    for (const auto& r : sim->requests())
        EXPECT_FALSE(r.path.startsWith(QStringLiteral("/sim/echo"))) << "the search form was sent";
    EXPECT_TRUE(g().dialogcancelled) << "the caller sees the Stop too";
    EXPECT_TRUE(browser().LocationURL().contains(QStringLiteral("/sim/bytes")));
}

TEST_F(BrowserSignInWindow, TheDisputeCommandAsksAboutTheFirstSelectedItemAndOpensItsFormOnceSignedIn)
{
    Grid& grid = fromgrid();
    grid.setRows(4);
    for (int r = 1; r < 4; ++r)
        grid.setText(r, QStringLiteral("Item #"), QString::number(100 + r));
    grid.setSelectedRows({3, 2});
    {
        test::ScriptedDialogHost host;
        host.expectMessage("Confirm Initiate Dispute", "Initiate UnPaid Dispute for Item# 102 ?", MsgResult::Yes);
        EXPECT_EQ(commandtable().run(QStringLiteral("iupd")), CommandResult::Ran);
    }
    EXPECT_EQ(postedSignIns().size(), 1);
    const auto disputeAsked = [this] {
        QStringList asked;
        for (const auto& r : sim->requests())
            if (r.site == QLatin1String("ebay") && r.path.startsWith(QLatin1String("/ws/unpaid")))
                asked << QUrlQuery(QUrl(r.path).query()).queryItemValue(QStringLiteral("item"));
        return asked;
    };
    ASSERT_TRUE(test::waitFor([&] { return !disputeAsked().isEmpty() && !browser().Busy(); }, 20000));
    EXPECT_EQ(disputeAsked(), QStringList{"102"});
    EXPECT_TRUE(browser().LocationURL().contains(QStringLiteral("/ws/unpaid?item=102")))
        << browser().LocationURL().toStdString();
    EXPECT_EQ(g().viewmode, QStringLiteral("BROWSER"));
}

} // namespace
} // namespace bm::browsersignin_window_test
