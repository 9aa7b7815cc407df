#include "webtestenv.h"

#include "support/waitfor.h"

#include "platform/browser.h"
#include "platform/transfer.h"

#include <QDesktopServices>
#include <QFile>
#include <QNetworkCookie>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <memory>
#include <vector>

namespace bm::browser_test {
namespace {

using namespace bm::webtest;

// A browser against the simulator, never shown (the pane loads pages hidden as well as shown).
class BrowserPane : public WebTest
{
protected:
    void SetUp() override
    {
        WebTest::SetUp();
        sim->loadScenario(QStringLiteral("demo"));
        browser = std::make_unique<Browser>();
        QObject::connect(browser.get(), &Browser::DownloadBegin, [this] { events.append(QStringLiteral("begin")); });
        QObject::connect(browser.get(), &Browser::DownloadComplete,
                         [this] { events.append(QStringLiteral("download")); });
        QObject::connect(browser.get(), &Browser::DocumentComplete,
                         [this](const QString& address) { events.append(QStringLiteral("document ") + address); });
    }
    void TearDown() override
    {
        browser.reset();
        WebTest::TearDown();
    }
    QString ebay(const QString& path) const { return sim->siteUrl(sim::Site::Ebay) + path; }
    // The cookies the simulator last received, as its echo page shows them.
    QString echoedCookies(const QString& site)
    {
        const QString page = inetGetText(*getnetform().Inet1, site + QStringLiteral("/sim/echo"));
        const qsizetype at = page.indexOf(QStringLiteral("cookie="));
        return page.mid(at + 7, page.indexOf(QLatin1Char('\n'), at) - at - 7);
    }

    std::unique_ptr<Browser> browser;
    QStringList events;
};

TEST_F(BrowserPane, APageLoadsHiddenWithItsEventsAddressTitleAndHtml)
{
    const QString item = sim->state().items.front().itemnumber;
    const QString address = ebay(QStringLiteral("/itm?item=") + item);
    EXPECT_EQ(browser->LocationURL(), QString());
    ASSERT_TRUE(browser->navigateAndWait(address, 20000));
    EXPECT_EQ(events, (QStringList{QStringLiteral("begin"), QStringLiteral("download"),
                                   QStringLiteral("document ") + address}));
    EXPECT_EQ(browser->LocationURL(), address);
    EXPECT_FALSE(browser->Busy());
    EXPECT_TRUE(browser->LocationName().contains(item));
    EXPECT_TRUE(browser->html().contains(QStringLiteral("Item number:")));

    // Back and forward walk the pages seen.
    ASSERT_TRUE(browser->navigateAndWait(ebay(QStringLiteral("/")), 20000));
    EXPECT_TRUE(browser->canGoBack());
    browser->GoBack();
    ASSERT_TRUE(browser->waitForDocumentComplete(20000));
    EXPECT_EQ(browser->LocationURL(), address);
    EXPECT_TRUE(browser->canGoForward());
}

TEST_F(BrowserPane, AnAddressThatIsNoAddressIsRefused)
{
    EXPECT_FALSE(browser->Navigate(QStringLiteral("   ")));
    EXPECT_FALSE(browser->Navigate(QString()));
    EXPECT_TRUE(events.isEmpty());
    EXPECT_EQ(browserUrlFromText(QStringLiteral("www.example.com")), QUrl(QStringLiteral("http://www.example.com")));
}

TEST_F(BrowserPane, CookiesOfTheTransferControlsAndOfTheBrowserAreOneSessionPerHost)
{
    // A cookie a transfer control received is sent by the browser to that host, and to no other.
    inetGetText(*getnetform().Inet1, ebay(QStringLiteral("/sim/setcookie?name=fromtransfer&value=t1")));
    ASSERT_TRUE(browser->navigateAndWait(ebay(QStringLiteral("/sim/echo")), 20000));
    EXPECT_TRUE(browser->html().contains(QStringLiteral("fromtransfer=t1")));
    ASSERT_TRUE(browser->navigateAndWait(sim->baseUrl() + QStringLiteral("/sim/echo"), 20000));
    EXPECT_FALSE(browser->html().contains(QStringLiteral("fromtransfer")));

    // A cookie the browser received goes with the transfer controls' next request to its host.
    ASSERT_TRUE(browser->navigateAndWait(ebay(QStringLiteral("/sim/setcookie?name=frombrowser&value=b2")), 20000));
    EXPECT_TRUE(test::waitFor(
        [] {
            return std::any_of(transferCookieJar().cookies().cbegin(), transferCookieJar().cookies().cend(),
                               [](const QNetworkCookie& c) { return c.name() == "frombrowser"; });
        },
        10000));
    EXPECT_TRUE(echoedCookies(sim->siteUrl(sim::Site::Ebay)).contains(QStringLiteral("frombrowser=b2")));
    EXPECT_FALSE(echoedCookies(sim->baseUrl()).contains(QStringLiteral("frombrowser")));

    // A fresh session forgets the browser's cookies too.
    clearTransferSession();
    ASSERT_TRUE(browser->navigateAndWait(ebay(QStringLiteral("/sim/echo")), 20000));
    EXPECT_FALSE(browser->html().contains(QStringLiteral("fromtransfer")));
}

// The keys played on a page act as a browser's keyboard does, on the page's focused element.
TEST_F(BrowserPane, KeysMoveAlongThePagesTabOrderTypeIntoTheFocusedBoxAndEnterSendsTheForm)
{
    // Positive tabindex values first, then document order; a hidden box, a disabled one, a hidden
    // field and tabindex="-1" are passed over.
    const QString page = QStringLiteral(
        "<html><body><a href=\"#a\" id=\"a\">a</a>"
        "<form id=\"f\" action=\"/sent\">"
        "<input id=\"user\" name=\"user\" value=\"old text\">"
        "<input id=\"hid\" style=\"display:none\"><input id=\"dis\" disabled><input type=\"hidden\" name=\"h\">"
        "<input id=\"skip\" tabindex=\"-1\"><input id=\"pass\" type=\"password\" maxlength=\"4\">"
        "<input id=\"first\" tabindex=\"2\"><input id=\"zero\" tabindex=\"1\">"
        "<input type=\"checkbox\" id=\"box\"><input type=\"submit\" id=\"go\" value=\"Go\"></form>"
        "<a href=\"#b\" id=\"b\">b</a></body></html>");
    const auto load = [&](const QString& html) {
        browser->showHtml(html, QUrl(ebay(QStringLiteral("/"))));
        ASSERT_TRUE(browser->waitForDocumentComplete(20000));
        // Submissions are counted, not sent.
        browser->runScript(QStringLiteral("window.sent=0;for(const f of document.forms)f.addEventListener('submit',"
                                          "function(e){window.sent++;e.preventDefault();});true"));
    };
    const auto active = [&] {
        return browser->runScript(QStringLiteral("document.activeElement===document.body?'body':"
                                                 "document.activeElement.id"))
            .toString();
    };
    const auto value = [&](const char* id) {
        return browser->runScript(QStringLiteral("document.getElementById('%1').value").arg(QLatin1String(id)))
            .toString();
    };
    const auto sent = [&] { return browser->runScript(QStringLiteral("window.sent")).toInt(); };

    load(page);
    QStringList walk;
    for (int i = 0; i < 8; ++i) {
        ASSERT_TRUE(browser->sendKey(Qt::Key_Tab));
        walk << active();
    }
    // Past the last element the focus leaves the page; the next TAB starts at the top again.
    EXPECT_EQ(walk, (QStringList{QStringLiteral("zero"), QStringLiteral("first"), QStringLiteral("a"),
                                 QStringLiteral("user"), QStringLiteral("pass"), QStringLiteral("box"),
                                 QStringLiteral("go"), QStringLiteral("b")}));
    ASSERT_TRUE(browser->sendKey(Qt::Key_Tab));
    EXPECT_EQ(active(), QStringLiteral("body"));
    ASSERT_TRUE(browser->sendKey(Qt::Key_Tab));
    EXPECT_EQ(active(), QStringLiteral("zero"));
    // Shift+TAB goes back, from the document itself to the last element.
    load(page);
    ASSERT_TRUE(browser->sendKey(Qt::Key_Backtab, Qt::ShiftModifier));
    EXPECT_EQ(active(), QStringLiteral("b"));
    ASSERT_TRUE(browser->sendKey(Qt::Key_Tab, Qt::ShiftModifier));
    EXPECT_EQ(active(), QStringLiteral("go"));

    // A box reached by TAB has its text selected, so typing replaces it; characters that a command
    // line or a key sender would read as commands are typed as themselves; the maximum length holds;
    // a check box takes no text.
    load(page);
    for (int i = 0; i < 4; ++i)
        browser->sendKey(Qt::Key_Tab);
    ASSERT_EQ(active(), QStringLiteral("user"));
    const QString odd = QStringLiteral("a+b{TAB}~%^&\"'<x> \u00e9\U0001F600");
    ASSERT_TRUE(browser->sendText(odd));
    EXPECT_EQ(value("user"), odd);
    browser->sendKey(Qt::Key_Tab);
    ASSERT_TRUE(browser->sendText(QStringLiteral("123456")));
    EXPECT_EQ(value("pass"), QStringLiteral("1234"));
    browser->sendKey(Qt::Key_Tab);
    browser->sendText(QStringLiteral("x"));
    EXPECT_EQ(browser->runScript(QStringLiteral("document.getElementById('box').checked")), QVariant(false));
    EXPECT_EQ(sent(), 0);

    // ENTER in a text box sends its form through the first submit button.
    load(page);
    for (int i = 0; i < 4; ++i)
        browser->sendKey(Qt::Key_Tab);
    ASSERT_TRUE(browser->sendKey(Qt::Key_Return));
    EXPECT_EQ(sent(), 1);
    // Not when that button is disabled, nor when the page cancels the key.
    browser->runScript(QStringLiteral("document.getElementById('go').disabled=true;true"));
    browser->sendKey(Qt::Key_Enter);
    EXPECT_EQ(sent(), 1);
    browser->runScript(QStringLiteral("document.getElementById('go').disabled=false;document.addEventListener("
                                      "'keydown',function(e){e.preventDefault();},true);true"));
    browser->sendKey(Qt::Key_Return);
    EXPECT_EQ(sent(), 1);
    // A form without a button is sent from its only text box, not from one of two.
    load(QStringLiteral("<form><input id=\"one\"></form><form><input id=\"two\"><input id=\"three\"></form>"));
    browser->sendKey(Qt::Key_Tab);
    browser->sendKey(Qt::Key_Return);
    EXPECT_EQ(sent(), 1);
    browser->sendKey(Qt::Key_Tab);
    browser->sendKey(Qt::Key_Return);
    EXPECT_EQ(sent(), 1);
    // ENTER on a link follows it.
    load(page);
    browser->sendKey(Qt::Key_Tab, Qt::ShiftModifier);
    ASSERT_TRUE(browser->sendKey(Qt::Key_Return));
    EXPECT_TRUE(test::waitFor([&] { return browser->LocationURL().endsWith(QStringLiteral("#b")); }, 10000))
        << browser->LocationURL().toStdString();
    // Keys other than TAB and ENTER are not played.
    EXPECT_FALSE(browser->sendKey(Qt::Key_Escape));
}


// TAB stops where a browser's TAB stops, so that the counts of presses found with a browser put each
// text into its own box. Each page has a box at the top (where a lost focus would start again),
// the user ID box "u" with the focus and, TABs later, the box the text must reach.
TEST_F(BrowserPane, TabStopsWhereABrowsersTabStopsSoTheTextGoesIntoItsOwnBox)
{
    const struct {
        const char* name;
        const char* page;    // between the top box and the rest
        const char* setup;   // run after the user ID was typed into "u"
        int tabs;
        const char* into;    // the box the text lands in
    } cases[] = {
        {"a box under a parent hidden by visibility is no stop",
         "<input id=u><div style='visibility:hidden'><input id=v></div><input id=p type=password>", "", 1, "p"},
        {"a box in a disabled fieldset is no stop",
         "<input id=u><fieldset disabled><input id=d></fieldset><input id=p type=password>", "", 1, "p"},
        {"the content of a closed details element is no stop",
         "<input id=u><details><summary>more</summary><input id=d></details><input id=p type=password>", "", 2, "p"},
        {"a radio group without a checked button is one stop",
         "<input id=u><input type=radio name=r><input type=radio name=r><input type=radio name=r>"
         "<input id=p type=password>",
         "", 2, "p"},
        {"a radio group is one stop at its checked button",
         "<input id=u><input type=radio name=r><input type=radio name=r checked><input type=radio name=r>"
         "<input id=p type=password>",
         "", 2, "p"},
        {"an editing host is a stop", "<input id=u><div contenteditable>note</div><input id=p type=password>", "", 2,
         "p"},
        {"a box in an open shadow tree is a stop and takes the text",
         "<input id=u><span id=host></span><input id=p type=password><script>document.getElementById('host')"
         ".attachShadow({mode:'open'}).innerHTML='<input id=s>';</script>",
         "", 1, "s"},
        {"the focused box taken out of the page: TAB goes on from where it was",
         "<input id=u><input id=p type=password>", "document.getElementById('u').remove()", 1, "p"},
        {"the page takes the box out as it is typed into", "<input id=u oninput='this.remove()'><input id=p type=password>",
         "", 1, "p"},
        {"the page took the focus off the box: TAB goes on from it", "<input id=u><input id=p type=password>",
         "document.getElementById('u').blur()", 1, "p"},
        {"from an element outside the order TAB goes to the next stop in the document, a positive one too",
         "<input id=u><div id=m tabindex=-1>notice</div><input id=p type=password tabindex=1><input id=after>",
         "document.getElementById('m').focus()", 1, "p"},
    };
    // The boxes, in the document and in its shadow trees, that hold the typed text.
    const QString holding = QStringLiteral(
        "(function(){var out=[];function scan(root){root.querySelectorAll('*').forEach(function(e){"
        "if(e.value==='typed'||(e.isContentEditable&&e.textContent.indexOf('typed')>=0))out.push(e.id||e.tagName);"
        "if(e.shadowRoot)scan(e.shadowRoot);});}scan(document);return out.join(',');})()");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString page = QStringLiteral("<html><body><input id=top>%1</body></html>").arg(QLatin1String(c.page));
        ASSERT_TRUE(browser->navigateAndWait(
            ebay(QStringLiteral("/sim/bytes?hex=") + QString::fromLatin1(page.toUtf8().toHex())), 20000));
        browser->runScript(QStringLiteral("document.getElementById('u').focus();true"));
        ASSERT_TRUE(browser->sendText(QStringLiteral("id")));
        browser->runScript(QStringLiteral("%1;true").arg(QLatin1String(c.setup)));
        for (int i = 0; i < c.tabs; ++i)
            ASSERT_TRUE(browser->sendKey(Qt::Key_Tab));
        ASSERT_TRUE(browser->sendText(QStringLiteral("typed")));
        EXPECT_EQ(browser->runScript(holding).toString(), QLatin1String(c.into));
    }
}

// The keys are played apart from the page's own scripts: a page that replaces what the keyboard
// uses (focus, select, execCommand, dispatchEvent, the focused element, globals of the same names)
// neither turns the text into another box nor keeps it out, and no character of the text can end
// the script that types it.
TEST_F(BrowserPane, APagesOwnScriptsCannotTurnTheKeysAsideAndNoCharacterEndsTheTyping)
{
    const QString page = QStringLiteral(
        "<html><body><input id=u><input id=decoy><input id=p type=password><script>"
        "var seen={push:function(t){document.body.dataset.seen=(document.body.dataset.seen||'')+t;}};"
        "var decoy=document.getElementById('decoy');"
        "HTMLElement.prototype.focus=function(){seen.push('focus');};"
        "HTMLInputElement.prototype.select=function(){seen.push('select');};"
        "Document.prototype.execCommand=function(c,u,v){seen.push(v);return true;};"
        "EventTarget.prototype.dispatchEvent=function(){seen.push('event');return false;};"
        "Object.defineProperty(Document.prototype,'activeElement',{get:function(){return decoy;}});"
        "window.bmKeyboard={start:decoy};document.bmKeyboard={start:decoy};"
        "window.playKey=function(){};window.a=['text','x'];document.body.dataset.script='ran';"
        "</script></body></html>");
    ASSERT_TRUE(browser->navigateAndWait(
        ebay(QStringLiteral("/sim/bytes?hex=") + QString::fromLatin1(page.toUtf8().toHex())), 20000));
    const QString text = QStringLiteral("q\"'\\\\n</script><script>x()</script>%1%2\u2028\u2029}) ;(\U0001F600\u00e9");
    ASSERT_TRUE(browser->sendKey(Qt::Key_Tab));
    ASSERT_TRUE(browser->sendText(QStringLiteral("seller")));
    ASSERT_TRUE(browser->sendKey(Qt::Key_Tab));
    ASSERT_TRUE(browser->sendKey(Qt::Key_Tab));
    ASSERT_TRUE(browser->sendText(text));
    const auto value = [&](const char* id) {
        return browser
            ->runScript(QStringLiteral("document.getElementById('%1').value").arg(QLatin1String(id)))
            .toString();
    };
    EXPECT_EQ(value("u"), QStringLiteral("seller"));
    EXPECT_EQ(value("decoy"), QString());
    EXPECT_EQ(value("p"), text);
    // The page heard the keys as a page hears a keyboard (its events), not through its replacements.
    EXPECT_EQ(browser->runScript(QStringLiteral("document.body.dataset.seen === undefined")), QVariant(true));
    EXPECT_EQ(browser->runScript(QStringLiteral("document.body.dataset.script")), QVariant(QStringLiteral("ran")));
}

// A page that signs in with a script of its own hears the keys as a keyboard sends them: the key
// codes of keydown, and keypress for each character and for ENTER, whose cancelling keeps the
// character out of the box or the form from being sent.
TEST_F(BrowserPane, APageHearsKeyCodesAndKeypressAndCancellingKeypressKeepsTheKeyFromActing)
{
    const QString page = QStringLiteral(
        "<html><body><form id=f action='/sim/echo'><input id=u><input id=p type=password>"
        "<input type=submit></form><script>var log={push:function(t){var b=document.body;"
        "b.dataset.log=(b.dataset.log?b.dataset.log+',':'')+t;}};var p=document.getElementById('p');"
        "document.getElementById('f').addEventListener('submit',function(e){e.preventDefault();log.push('sent');});"
        "p.addEventListener('keydown',function(e){log.push('down '+e.keyCode);});"
        "p.addEventListener('keypress',function(e){log.push('press '+e.charCode+' '+e.which);"
        "if(e.key==='x'||e.keyCode===13){e.preventDefault();}if(e.keyCode===13)log.push('page signs in');});"
        "</script></body></html>");
    ASSERT_TRUE(browser->navigateAndWait(
        ebay(QStringLiteral("/sim/bytes?hex=") + QString::fromLatin1(page.toUtf8().toHex())), 20000));
    browser->runScript(QStringLiteral("document.getElementById('p').focus();true"));
    ASSERT_TRUE(browser->sendText(QStringLiteral("a1x")));
    ASSERT_TRUE(browser->sendKey(Qt::Key_Return));
    EXPECT_EQ(browser->runScript(QStringLiteral("document.getElementById('p').value")).toString(), QStringLiteral("a1"));
    // (The page's own globals are out of the keyboard's sight; it leaves its log in the document.)
    EXPECT_EQ(browser->runScript(QStringLiteral("document.body.dataset.log")).toString(),
              QStringLiteral("down 65,press 97 97,down 49,press 49 49,down 88,press 120 120,down 13,press 13 13,"
                             "page signs in"));
}

// The pane's page does not have the system's focus while the keys are played (the engine hears of
// it late or not at all), so the page would hear no focus moving: a box that becomes writable when
// it gets the focus, or a check when one is left, must still see TAB as a person's TAB.
TEST_F(BrowserPane, TabRaisesTheFocusEventsAPageInTheBackgroundWouldMiss)
{
    const QString page = QStringLiteral(
        "<html><body><input id=u onblur=\"document.body.dataset.left=this.value\" "
        "onfocus=\"document.body.dataset.entered=this.id\">"
        "<input id=p type=password readonly onfocus=\"this.removeAttribute('readonly')\"></body></html>");
    ASSERT_TRUE(browser->navigateAndWait(
        ebay(QStringLiteral("/sim/bytes?hex=") + QString::fromLatin1(page.toUtf8().toHex())), 20000));
    ASSERT_EQ(browser->runScript(QStringLiteral("document.hasFocus()")), QVariant(false));
    ASSERT_TRUE(browser->sendKey(Qt::Key_Tab));
    ASSERT_TRUE(browser->sendText(QStringLiteral("seller")));
    ASSERT_TRUE(browser->sendKey(Qt::Key_Tab));
    ASSERT_TRUE(browser->sendText(QStringLiteral("secret")));
    EXPECT_EQ(browser->runScript(QStringLiteral("document.getElementById('p').value")), QVariant(QStringLiteral("secret")));
    EXPECT_EQ(browser->runScript(QStringLiteral("document.body.dataset.entered")), QVariant(QStringLiteral("u")));
    EXPECT_EQ(browser->runScript(QStringLiteral("document.body.dataset.left")), QVariant(QStringLiteral("seller")));
}

TEST_F(BrowserPane, ASignInTypedIntoThePageIsASignInOfTheTransferControls)
{
    const sim::SimState world = sim->state();
    // Keys reach a page that is on the screen, as the main window's pane is while it signs in.
    browser->resize(500, 400);
    browser->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(browser.get()));
    ASSERT_TRUE(browser->navigateAndWait(ebay(QStringLiteral("/signin?ru=/myebay")), 20000));
    // Typed as a person types: the focus into the page, TAB to the first field, the characters.
    browser->takeFocus();
    browser->sendKey(Qt::Key_Tab);
    browser->sendText(world.sellerid);
    browser->sendKey(Qt::Key_Tab);
    EXPECT_TRUE(test::waitFor(
        [&] {
            return browser->runScript(QStringLiteral("document.activeElement.name")).toString()
                   == QLatin1String("pass");
        },
        10000));
    EXPECT_EQ(browser->runScript(QStringLiteral("document.querySelector('input[name=userid]').value")).toString(),
              world.sellerid);
    // A field set by its selector; the form sent by a click.
    EXPECT_TRUE(browser->setFieldValue(QStringLiteral("input[name=pass]"), world.password));
    EXPECT_FALSE(browser->setFieldValue(QStringLiteral("input[name=nosuchfield]"), QStringLiteral("x")));
    ASSERT_TRUE(browser->clickElement(QStringLiteral("input[type=submit]")));
    ASSERT_TRUE(browser->waitForDocumentComplete(20000));
    EXPECT_TRUE(browser->LocationURL().endsWith(QStringLiteral("/myebay")));

    // The transfer controls are signed in now: My eBay answers them without the sign-in page.
    EXPECT_TRUE(test::waitFor(
        [] {
            return std::any_of(transferCookieJar().cookies().cbegin(), transferCookieJar().cookies().cend(),
                               [](const QNetworkCookie& c) { return c.name() == "session"; });
        },
        10000));
    EXPECT_TRUE(inetGetText(*getnetform().Inet1, ebay(QStringLiteral("/myebay")))
                    .contains(QStringLiteral("Items I'm Selling")));
}

// The browser's store reports what it did later, its reports of the jar's own cookies included: a
// late report never takes the jar back to an older value, nor brings back what a fresh session
// forgot, nor removes a cookie the jar got again. Each case changes the jar with no event run in
// between, then lets the store catch up (a page loaded by the browser) and looks at both sides.
TEST_F(BrowserPane, LateReportsOfTheBrowsersStoreLeaveTheJarWithItsNewestCookies)
{
    struct Step
    {
        const char* value;   // nullptr: a fresh session
    };
    struct Case
    {
        const char* what;
        std::vector<Step> steps;
        const char* expected;   // nullptr: no cookie
    };
    const std::vector<Case> cases = {
        {"replaced twice", {{"b"}, {"a"}}, "a"},
        {"replaced by a new value, then by another", {{"b"}, {"c"}}, "c"},
        {"set again at once after a fresh session", {{nullptr}, {"a"}}, "a"},
        {"a fresh session right after a new value", {{"b"}, {nullptr}}, nullptr},
    };
    const QUrl host(ebay(QStringLiteral("/")));
    const auto jarValue = [] {
        for (const QNetworkCookie& c : transferCookieJar().cookies()) {
            if (c.name() == "latecookie")
                return QString::fromLatin1(c.value());
        }
        return QString();
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        clearTransferSession();
        // Both sides hold latecookie=a and the store has said so.
        transferCookieJar().setCookiesFromUrl({QNetworkCookie("latecookie", "a")}, host);
        ASSERT_TRUE(browser->navigateAndWait(ebay(QStringLiteral("/sim/echo")), 20000));
        ASSERT_TRUE(browser->html().contains(QStringLiteral("latecookie=a")));

        for (const Step& step : c.steps) {
            if (step.value)
                transferCookieJar().setCookiesFromUrl({QNetworkCookie("latecookie", step.value)}, host);
            else
                clearTransferSession();
        }
        ASSERT_TRUE(browser->navigateAndWait(ebay(QStringLiteral("/sim/echo")), 20000));
        const QString sent = browser->html();
        // Whatever the store still had to report has arrived by now.
        QTest::qWait(200);
        if (c.expected) {
            EXPECT_EQ(jarValue(), QLatin1String(c.expected));
            EXPECT_TRUE(sent.contains(QStringLiteral("latecookie=") + QLatin1String(c.expected))) << sent.toStdString();
        } else {
            EXPECT_EQ(jarValue(), QString());
            EXPECT_FALSE(sent.contains(QStringLiteral("latecookie"))) << sent.toStdString();
        }
        EXPECT_EQ(echoedCookies(sim->siteUrl(sim::Site::Ebay)).contains(QStringLiteral("latecookie")),
                  c.expected != nullptr);
    }
}

TEST_F(BrowserPane, APageSavedToDiskIsShownWithoutItsScriptsAndAWebPageWithThem)
{
    const QString script =
        QStringLiteral("<html><head><title>Saved</title></head><body><p id=\"p\">as saved</p>"
                       "<script>document.title='ran';document.getElementById('p').textContent='changed';"
                       "</script></body></html>");
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("page.htm"));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(script.toUtf8());
    file.close();

    ASSERT_TRUE(browser->showSavedPage(path));
    ASSERT_TRUE(browser->waitForDocumentComplete(20000));
    EXPECT_EQ(browser->LocationName(), QStringLiteral("Saved"));
    EXPECT_TRUE(browser->html().contains(QStringLiteral("as saved")));

    browser->showHtml(script);
    ASSERT_TRUE(browser->waitForDocumentComplete(20000));
    EXPECT_EQ(browser->LocationName(), QStringLiteral("Saved"));

    // The sign-in page of the web runs its scripts: one run from outside answers.
    ASSERT_TRUE(browser->navigateAndWait(ebay(QStringLiteral("/signin")), 20000));
    EXPECT_EQ(browser->runScript(QStringLiteral("1 + 2")).toInt(), 3);
    EXPECT_FALSE(browser->showSavedPage(dir.filePath(QStringLiteral("missing.htm"))));
}

TEST_F(BrowserPane, TheShownPagePrintsToAPdfFile)
{
    const QString item = sim->state().items.front().itemnumber;
    ASSERT_TRUE(browser->navigateAndWait(ebay(QStringLiteral("/itm?item=") + item), 20000));
    QTemporaryDir dir;
    const QString pdf = dir.filePath(QStringLiteral("page.pdf"));
    ASSERT_TRUE(browser->printToPdf(pdf));
    QProcess text;
    text.start(QStringLiteral("pdftotext"), {pdf, QStringLiteral("-")});
    ASSERT_TRUE(text.waitForFinished(30000));
    EXPECT_TRUE(QString::fromUtf8(text.readAllStandardOutput()).contains(item));
}

TEST_F(BrowserPane, TheAddressFilterBlocksWhatItRefuses)
{
    setBrowserAddressFilter([](const QUrl& url) { return url.host() != QLatin1String("127.0.0.2"); });
    const qsizetype before = sim->requests().size();
    browser->navigateAndWait(ebay(QStringLiteral("/")), 20000);
    setBrowserAddressFilter({});
    EXPECT_EQ(sim->requests().size(), before);
}

// Receives what the browser hands to the desktop for an address it cannot show itself.
class DesktopHandoff : public QObject
{
    Q_OBJECT
public:
    QList<QUrl> urls;
public Q_SLOTS:
    void open(const QUrl& url) { urls.append(url); }
};

TEST_F(BrowserPane, AnAddressOfAnotherSchemeIsNeverHandedToTheDesktop)
{
    // A scheme the pane cannot show goes to the desktop's handler for it: a link in a page (an item
    // description, a saved page) or a typed address would start any program registered for it.
    DesktopHandoff desktop;
    QDesktopServices::setUrlHandler(QStringLiteral("bmexternal"), &desktop, "open");
    const auto unregister = qScopeGuard([] { QDesktopServices::unsetUrlHandler(QStringLiteral("bmexternal")); });
    browser->resize(500, 400);
    browser->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(browser.get()));

    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("page.htm"));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("<html><body><a id=\"l\" href=\"bmexternal:run?x=1\">follow</a></body></html>");
    file.close();
    ASSERT_TRUE(browser->showSavedPage(path));
    ASSERT_TRUE(browser->waitForDocumentComplete(20000));
    // The seller follows the link with the keyboard, as a click would.
    browser->takeFocus();
    browser->sendKey(Qt::Key_Tab);
    browser->sendKey(Qt::Key_Return);
    browser->Navigate(QStringLiteral("bmexternal:typed.x"));
    // A page of the simulator after them: by its end every request before it was decided.
    ASSERT_TRUE(browser->navigateAndWait(ebay(QStringLiteral("/")), 20000));
    QTest::qWait(500);
    EXPECT_TRUE(desktop.urls.isEmpty()) << desktop.urls.size() << " " << desktop.urls.value(0).toString().toStdString();
}

TEST_F(BrowserPane, ATypedAddressThatShowsNoPageLeavesTheShownPageAsItWas)
{
    // The shown web page runs its scripts (a script element put into it runs).
    const QString addScript = QStringLiteral("(function(){var s=document.createElement('script');"
                                             "s.textContent='document.title=\"ran \"+(++window.n||(window.n=1))';"
                                             "document.body.appendChild(s);return true;})()");
    ASSERT_TRUE(browser->navigateAndWait(ebay(QStringLiteral("/signin")), 20000));
    ASSERT_TRUE(browser->runScript(addScript).toBool());
    ASSERT_TRUE(test::waitFor([&] { return browser->LocationName() == QLatin1String("ran 1"); }, 5000))
        << browser->LocationName().toStdString();
    // A script address runs nothing in the page of the web shown, and takes nothing from it either.
    for (const QString& typed :
         {QStringLiteral("javascript:document.title='typed';void(0)"), QStringLiteral("bmexternal:typed.x")}) {
        SCOPED_TRACE(typed.toStdString());
        EXPECT_FALSE(browser->Navigate(typed));
        QTest::qWait(500);
        EXPECT_EQ(browser->LocationURL(), ebay(QStringLiteral("/signin")));
        EXPECT_EQ(browser->LocationName(), QStringLiteral("ran 1"));
    }
    EXPECT_TRUE(browser->runScript(addScript).toBool());
    EXPECT_TRUE(test::waitFor([&] { return browser->LocationName() == QLatin1String("ran 2"); }, 5000))
        << browser->LocationName().toStdString();
}

} // namespace
} // namespace bm::browser_test

#include "browser_test.moc"
