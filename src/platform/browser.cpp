#include "platform/browser.h"

#include "platform/eventloop.h"
#include "platform/transfer.h"

#include <QApplication>
#include <QFileInfo>
#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QKeyEvent>
#include <QPointer>
#include <QPrinter>
#include <QTimer>
#include <QVBoxLayout>
#include <QWebEngineCookieStore>
#include <QWebEngineFindTextResult>

#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineScript>
#include <QWebEngineSettings>
#include <QWebEngineUrlRequestInterceptor>
#include <QWebEngineView>
#include <QWindow>

#include <memory>
#include <utility>

namespace bm {

namespace browser_detail {

std::function<bool(const QUrl&)>& addressFilter()
{
    static std::function<bool(const QUrl&)> filter;
    return filter;
}

class AddressInterceptor : public QWebEngineUrlRequestInterceptor
{
public:
    using QWebEngineUrlRequestInterceptor::QWebEngineUrlRequestInterceptor;
    void interceptRequest(QWebEngineUrlRequestInfo& info) override
    {
        const auto& filter = addressFilter();
        if (filter && !filter(info.requestUrl()))
            info.block(true);
    }
};

QString bareDomain(const QString& domain)
{
    return domain.startsWith(QLatin1Char('.')) ? domain.mid(1) : domain;
}

// One cookie as both sides see it: a host-only cookie carries its host as its domain in the jar and
// in the engine's store alike; a domain cookie carries the leading dot in the jar.
bool sameCookie(const QNetworkCookie& a, const QNetworkCookie& b)
{
    return a.name() == b.name() && a.value() == b.value() && a.path() == b.path()
           && bareDomain(a.domain()) == bareDomain(b.domain());
}

// The name, domain and path that make a cookie one cookie on both sides.
QString cookieKey(const QNetworkCookie& cookie)
{
    return QString::fromLatin1(cookie.name().toPercentEncoding()) + QLatin1Char(' ') + bareDomain(cookie.domain())
           + QLatin1Char(' ') + cookie.path();
}

// The engine's store works asynchronously and reports every change it makes, ours included, in the
// order it makes them. What the jar asked of it and the store has not reported yet is kept per
// cookie, so a report is told apart: the echo of a request of ours (or a change the store made before
// a request of ours that overrides it) leaves the jar alone; any other is the page's own and reaches
// the jar. Without this an old echo arriving late would overwrite the jar's newer value, or remove a
// cookie the jar got again after a sign-out.
struct StoreRequest
{
    bool set = false;       // false: a deletion (of the cookie, or of all of them)
    QByteArray value;       // the value set
};

struct StoreMirror
{
    // What the store holds once it has done what it was asked (the jar's view of it).
    QHash<QString, QNetworkCookie> held;
    // Requests the store has not reported yet, oldest first.
    QHash<QString, QList<StoreRequest>> pending;
};

StoreMirror& mirror()
{
    static StoreMirror m;
    return m;
}

QUrl originOf(const QNetworkCookie& cookie)
{
    QUrl origin;
    origin.setScheme(cookie.isSecure() ? QStringLiteral("https") : QStringLiteral("http"));
    origin.setHost(bareDomain(cookie.domain()));
    origin.setPath(QStringLiteral("/"));
    return origin;
}

// A cookie as the engine is to store it: a host-only cookie goes to its host alone (the engine reads
// a domain as "and every subdomain").
QNetworkCookie forStore(const QNetworkCookie& cookie)
{
    QNetworkCookie copy = cookie;
    if (!cookie.domain().startsWith(QLatin1Char('.')))
        copy.setDomain(QString());
    return copy;
}

void giveToStore(QWebEngineCookieStore* store, const QNetworkCookie& cookie)
{
    StoreMirror& m = mirror();
    const QString key = cookieKey(cookie);
    if (const auto it = m.held.constFind(key); it != m.held.cend() && sameCookie(*it, cookie))
        return;
    m.held.insert(key, cookie);
    m.pending[key].append(StoreRequest{true, cookie.value()});
    store->setCookie(forStore(cookie), originOf(cookie));
}

void removeFromStore(QWebEngineCookieStore* store, const QNetworkCookie& cookie)
{
    StoreMirror& m = mirror();
    const QString key = cookieKey(cookie);
    if (!m.held.remove(key))
        return;
    m.pending[key].append(StoreRequest{false, QByteArray()});
    store->deleteCookie(forStore(cookie), originOf(cookie));
}

void clearStore(QWebEngineCookieStore* store)
{
    StoreMirror& m = mirror();
    for (auto it = m.held.cbegin(); it != m.held.cend(); ++it)
        m.pending[it.key()].append(StoreRequest{false, QByteArray()});
    m.held.clear();
    store->deleteAllCookies();
}

// The store added a cookie. True when it is the page's own, to be copied into the jar.
bool pageAdded(const QNetworkCookie& cookie)
{
    StoreMirror& m = mirror();
    const QString key = cookieKey(cookie);
    const auto it = m.pending.find(key);
    if (it != m.pending.end()) {
        QList<StoreRequest>& requests = *it;
        for (qsizetype i = 0; i < requests.size(); ++i) {
            if (requests[i].set && requests[i].value == cookie.value()) {
                // Our request; the ones before it are done too (the store reports in order).
                requests.remove(0, i + 1);
                if (requests.isEmpty())
                    m.pending.erase(it);
                return false;
            }
        }
        // Stored before a request of ours that is still to come and replaces or removes it.
        if (!requests.isEmpty())
            return false;
        m.pending.erase(it);
    }
    m.held.insert(key, cookie);
    return true;
}

// The store removed a cookie. True when the page removed it, to be removed from the jar too.
bool pageRemoved(const QNetworkCookie& cookie)
{
    StoreMirror& m = mirror();
    const QString key = cookieKey(cookie);
    const auto it = m.pending.find(key);
    if (it != m.pending.end() && !it->isEmpty()) {
        // A deletion of ours is done by it; a replacement of ours reports its new value next, and a
        // removal the page made before a request of ours is overridden by that request.
        if (!it->front().set)
            it->removeFirst();
        if (it->isEmpty())
            m.pending.erase(it);
        return false;
    }
    if (it != m.pending.end())
        m.pending.erase(it);
    const auto held = m.held.constFind(key);
    if (held == m.held.cend() || !sameCookie(*held, cookie))
        return false;
    m.held.remove(key);
    return true;
}

// The engine's cookie store and the transfer layer's jar hold the same cookies: what one stores or
// removes the other does too, and neither is told back what it told the other.
void shareCookies(QWebEngineProfile* profile)
{
    QWebEngineCookieStore* store = profile->cookieStore();
    QObject::connect(store, &QWebEngineCookieStore::cookieAdded, profile, [](const QNetworkCookie& cookie) {
        if (!pageAdded(cookie))
            return;
        TransferCookieJar& jar = transferCookieJar();
        const std::optional<QNetworkCookie> held = jar.stored(cookie);
        if (!held || !sameCookie(*held, cookie))
            jar.insertCookie(cookie);
    });
    QObject::connect(store, &QWebEngineCookieStore::cookieRemoved, profile, [](const QNetworkCookie& cookie) {
        if (!pageRemoved(cookie))
            return;
        TransferCookieJar& jar = transferCookieJar();
        if (const std::optional<QNetworkCookie> held = jar.stored(cookie); held && sameCookie(*held, cookie))
            jar.deleteCookie(*held);
    });
    TransferCookieJar& jar = transferCookieJar();
    QObject::connect(&jar, &TransferCookieJar::cookieStored, profile,
                     [store](const QNetworkCookie& cookie) { giveToStore(store, cookie); });
    QObject::connect(&jar, &TransferCookieJar::cookieRemoved, profile,
                     [store](const QNetworkCookie& cookie) { removeFromStore(store, cookie); });
    QObject::connect(&jar, &TransferCookieJar::cleared, profile, [store] { clearStore(store); });
    for (const QNetworkCookie& cookie : jar.cookies())
        giveToStore(store, cookie);
}

// Waits for a callback of the engine, at most `timeoutMs`. Input stays queued meanwhile: the answer
// of a page belongs to the step that asked.
class CallbackWait
{
public:
    explicit CallbackWait(int timeoutMs)
        : m_wait(EventWait::Input::Excluded)
    {
        m_timer.setSingleShot(true);
        QObject::connect(&m_timer, &QTimer::timeout, [this] { m_wait.finish(); });
        m_timer.start(timeoutMs);
    }
    // Called by the callback; the wait may be over (timed out) by then, so the state is shared.
    std::shared_ptr<bool> alive = std::make_shared<bool>(true);
    void done() { m_wait.finish(); }
    bool wait()
    {
        const bool ended = m_wait.wait();
        *alive = false;
        return ended;
    }

private:
    EventWait m_wait;
    QTimer m_timer;
};

QString jsonArguments(const QStringList& values)
{
    QJsonArray array;
    for (const QString& v : values)
        array.append(v);
    return QString::fromUtf8(QJsonDocument(array).toJson(QJsonDocument::Compact));
}

} // namespace browser_detail

namespace bd = browser_detail;

// The page of one browser: silent message boxes, and JavaScript on for the web and off for pages
// read from disk or given as text.
class BrowserPage : public QWebEnginePage
{
public:
    BrowserPage(QWebEngineProfile* profile, Browser* owner)
        : QWebEnginePage(profile, owner)
        , m_owner(owner)
    {
    }

    static bool scriptsAllowed(const QUrl& url)
    {
        return url.scheme() == QLatin1String("http") || url.scheme() == QLatin1String("https");
    }
    // An address whose loading puts a page of its own into the browser. Any other (a script address,
    // mail, a scheme of some other program) would run in the shown page or leave the program.
    static bool showsPage(const QUrl& url)
    {
        static const QStringList schemes = {QStringLiteral("http"), QStringLiteral("https"), QStringLiteral("file"),
                                            QStringLiteral("data"), QStringLiteral("about")};
        return schemes.contains(url.scheme());
    }

protected:
    bool acceptNavigationRequest(const QUrl& url, NavigationType type, bool isMainFrame) override
    {
        (void)type;
        const auto& filter = browser_detail::addressFilter();
        if (filter && !filter(url))
            return false;
        if (isMainFrame)
            settings()->setAttribute(QWebEngineSettings::JavascriptEnabled, scriptsAllowed(url));
        return true;
    }
    void javaScriptAlert(const QUrl& origin, const QString& msg) override
    {
        if (!m_owner->Silent())
            QWebEnginePage::javaScriptAlert(origin, msg);
    }
    bool javaScriptConfirm(const QUrl& origin, const QString& msg) override
    {
        return !m_owner->Silent() && QWebEnginePage::javaScriptConfirm(origin, msg);
    }
    bool javaScriptPrompt(const QUrl& origin, const QString& msg, const QString& defaultValue, QString* result) override
    {
        return !m_owner->Silent() && QWebEnginePage::javaScriptPrompt(origin, msg, defaultValue, result);
    }
    void javaScriptConsoleMessage(JavaScriptConsoleMessageLevel, const QString&, int, const QString&) override {}

private:
    Browser* m_owner;
};

QWebEngineProfile& browserProfile()
{
    static QWebEngineProfile* profile = [] {
        // Off the record: cookies and cache live in memory, as the transfer layer's jar does.
        auto* p = new QWebEngineProfile(QCoreApplication::instance());
        // A link to a scheme the browser cannot show is not handed to the desktop's handler for it:
        // the desktop opens web addresses and files only, through the program's own opener.
        p->settings()->setUnknownUrlSchemePolicy(QWebEngineSettings::DisallowUnknownUrlSchemes);
        p->setUrlRequestInterceptor(new bd::AddressInterceptor(p));
        bd::shareCookies(p);
        return p;
    }();
    return *profile;
}

void setBrowserAddressFilter(std::function<bool(const QUrl&)> filter)
{
    bd::addressFilter() = std::move(filter);
}

QUrl browserUrlFromText(const QString& address)
{
    const QString text = address.trimmed();
    if (text.isEmpty())
        return QUrl();
    if (QFileInfo(text).isAbsolute() && QFileInfo::exists(text))
        return QUrl::fromLocalFile(text);
    return QUrl::fromUserInput(text);
}

Browser::Browser(QWidget* parent)
    : QWidget(parent)
{
    auto* box = new QVBoxLayout(this);
    box->setContentsMargins(0, 0, 0, 0);
}

void Browser::startEngine() const
{
    if (m_view.made)
        return;
    // Made here rather than in the constructor, at the first use (const members included), as the
    // control's own parts.
    auto* self = const_cast<Browser*>(this);
    self->m_view.made = new QWebEngineView(self);
    self->m_page.made = new BrowserPage(&browserProfile(), self);
    self->layout()->addWidget(m_view.made);
    m_view.made->setPage(m_page.made);
    connect(m_page.made, &QWebEnginePage::loadStarted, self, [self] {
        self->m_busy = true;
        Q_EMIT self->DownloadBegin();
    });
    connect(m_page.made, &QWebEnginePage::loadProgress, self, &Browser::ProgressChange);
    connect(m_page.made, &QWebEnginePage::loadFinished, self, [self](bool) {
        self->m_busy = false;
        Q_EMIT self->DownloadComplete();
        Q_EMIT self->DocumentComplete(self->LocationURL());
    });
    connect(m_page.made, &QWebEnginePage::titleChanged, self, &Browser::TitleChange);
    connect(m_page.made, &QWebEnginePage::linkHovered, self, &Browser::StatusTextChange);
    connect(m_page.made, &QWebEnginePage::renderProcessTerminated, self,
            [self](QWebEnginePage::RenderProcessTerminationStatus status, int exitCode) {
                if (status == QWebEnginePage::NormalTerminationStatus)
                    return;
                self->m_busy = false;
                const char* how = status == QWebEnginePage::CrashedTerminationStatus ? "crashed"
                    : status == QWebEnginePage::KilledTerminationStatus              ? "was killed"
                                                                                     : "ended abnormally";
                Q_EMIT self->PageProcessEnded(QLatin1String(how) + QStringLiteral(", exit code ")
                                        + QString::number(exitCode));
            });
    if (!m_pendingUrl.isEmpty()) {
        // BeforeNavigate was told when the navigation was asked for.
        const QUrl url = std::exchange(self->m_pendingUrl, QUrl());
        m_page.made->settings()->setAttribute(QWebEngineSettings::JavascriptEnabled, BrowserPage::scriptsAllowed(url));
        m_page.made->load(url);
    }
}

namespace browser_detail {

bool& enginesHeld()
{
    static bool held = false;
    return held;
}

// The browsers that navigated while held, started when the hold ends.
QList<QPointer<Browser>>& heldBrowsers()
{
    static QList<QPointer<Browser>> browsers;
    return browsers;
}

// Ends the hold at the first paint of any of the watched widgets: the release is posted from inside
// that paint, so it runs once the window's paint is done. A holder that goes first ends the hold
// too, so no later browser waits for it.
class ReleaseEnginesAtFirstPaint : public QObject
{
public:
    using QObject::QObject;
    ~ReleaseEnginesAtFirstPaint() override
    {
        if (!m_released)
            enginesHeld() = false;
    }
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Paint && !m_released) {
            m_released = true;
            QTimer::singleShot(0, [] { Browser::releaseEngines(); });
        }
        return false;
    }

private:
    bool m_released = false;
};

} // namespace browser_detail

void Browser::holdEnginesUntilPainted(QObject* holder, const QList<QWidget*>& painted)
{
    browser_detail::enginesHeld() = true;
    auto* release = new browser_detail::ReleaseEnginesAtFirstPaint(holder);
    for (QWidget* widget : painted)
        widget->installEventFilter(release);
}

void Browser::releaseEngines()
{
    browser_detail::enginesHeld() = false;
    for (const QPointer<Browser>& browser : std::exchange(browser_detail::heldBrowsers(), {})) {
        if (browser)
            (void)browser->view();
    }
}

void findInPage(Browser& browser, const QString& text, std::function<void(int matches, int active)> done)
{
    auto* view = browser.findChild<QWebEngineView*>();
    if (!view || !view->page()) {
        if (done)
            done(0, 0);
        return;
    }
    view->page()->findText(text, {}, [done](const QWebEngineFindTextResult& result) {
        if (done)
            done(result.numberOfMatches(), result.activeMatch());
    });
}

qint64 pageProcessId(const Browser& browser)
{
    const auto* view = browser.findChild<QWebEngineView*>();
    return view && view->page() ? view->page()->renderProcessPid() : 0;
}

Browser::~Browser()
{
    if (!m_view.made)
        return;   // never started: nothing of the engine to take down
    // The page goes before the view that shows it.
    m_view.made->setPage(nullptr);
    delete m_page.made;
}

void Browser::beforeLoad(const QUrl& url)
{
    m_page->settings()->setAttribute(QWebEngineSettings::JavascriptEnabled, BrowserPage::scriptsAllowed(url));
    Q_EMIT BeforeNavigate(url);
}

bool Browser::Navigate(const QString& address)
{
    return navigateUrl(browserUrlFromText(address));
}

bool Browser::navigateUrl(const QUrl& url)
{
    if (!url.isValid() || url.isEmpty() || !BrowserPage::showsPage(url))
        return false;
    if (!m_view.made && browser_detail::enginesHeld()) {
        m_pendingUrl = url;
        browser_detail::heldBrowsers().append(this);
        Q_EMIT BeforeNavigate(url);
        return true;
    }
    beforeLoad(url);
    m_page->load(url);
    return true;
}

bool Browser::showSavedPage(const QString& filePath)
{
    if (!QFileInfo::exists(filePath))
        return false;
    return navigateUrl(QUrl::fromLocalFile(QFileInfo(filePath).absoluteFilePath()));
}

void Browser::showHtml(const QString& html, const QUrl& baseUrl)
{
    m_page->settings()->setAttribute(QWebEngineSettings::JavascriptEnabled, false);
    Q_EMIT BeforeNavigate(baseUrl);
    m_page->setHtml(html, baseUrl);
}

void Browser::GoBack()
{
    m_page->triggerAction(QWebEnginePage::Back);
}

void Browser::GoForward()
{
    m_page->triggerAction(QWebEnginePage::Forward);
}

void Browser::Stop()
{
    if (!m_view.made) {
        m_pendingUrl.clear();   // a navigation still waiting for the engine is the one stopped
        return;
    }
    m_page->triggerAction(QWebEnginePage::Stop);
}

void Browser::Refresh()
{
    m_page->triggerAction(QWebEnginePage::Reload);
}

bool Browser::canGoBack() const
{
    // Without its engine a browser has no history yet.
    return m_view.made && m_page->action(QWebEnginePage::Back)->isEnabled();
}

bool Browser::canGoForward() const
{
    return m_view.made && m_page->action(QWebEnginePage::Forward)->isEnabled();
}

QString Browser::LocationURL() const
{
    if (!m_view.made)
        return m_pendingUrl.toString();   // "" before the first page, without starting the engine
    return m_page->url().toString();
}

QString Browser::LocationName() const
{
    if (!m_view.made)
        return QString();
    return m_page->title();
}

void Browser::setSilent(bool silent)
{
    m_silent = silent;
}

bool Browser::completesAfter(const std::function<bool()>& start, int timeoutMs)
{
    bd::CallbackWait wait(timeoutMs);
    bool complete = false;
    const QMetaObject::Connection c = connect(this, &Browser::DocumentComplete, this, [&] {
        complete = true;
        wait.done();
    });
    if (start())
        wait.wait();
    disconnect(c);
    return complete;
}

bool Browser::waitForDocumentComplete(int timeoutMs)
{
    return completesAfter([] { return true; }, timeoutMs);
}

bool Browser::navigateAndWait(const QString& address, int timeoutMs)
{
    return completesAfter([&] { return Navigate(address); }, timeoutMs);
}

QString Browser::html(int timeoutMs)
{
    bd::CallbackWait wait(timeoutMs);
    auto result = std::make_shared<QString>();
    std::shared_ptr<bool> alive = wait.alive;
    m_page->toHtml([result, alive, &wait](const QString& text) {
        if (!*alive)
            return;
        *result = text;
        wait.done();
    });
    wait.wait();
    return *result;
}

QVariant Browser::runScript(const QString& script, int timeoutMs)
{
    bd::CallbackWait wait(timeoutMs);
    auto result = std::make_shared<QVariant>();
    std::shared_ptr<bool> alive = wait.alive;
    m_page->runJavaScript(script, QWebEngineScript::ApplicationWorld, [result, alive, &wait](const QVariant& value) {
        if (!*alive)
            return;
        *result = value;
        wait.done();
    });
    wait.wait();
    return *result;
}

bool Browser::setFieldValue(const QString& selector, const QString& value, int timeoutMs)
{
    const QString script =
        QStringLiteral("(function(a){var e=document.querySelector(a[0]);if(!e)return false;e.focus();"
                       "e.value=a[1];e.dispatchEvent(new Event('input',{bubbles:true}));"
                       "e.dispatchEvent(new Event('change',{bubbles:true}));return true;})(%1)")
            .arg(bd::jsonArguments({selector, value}));
    return runScript(script, timeoutMs).toBool();
}

bool Browser::clickElement(const QString& selector, int timeoutMs)
{
    const QString script =
        QStringLiteral(
            "(function(a){var e=document.querySelector(a[0]);if(!e)return false;e.click();return true;})(%1)")
            .arg(bd::jsonArguments({selector}));
    return runScript(script, timeoutMs).toBool();
}

void Browser::takeFocus()
{
    QWidget* top = window();
    top->activateWindow();
    if (QWindow* handle = top->windowHandle())
        handle->requestActivate();
    QApplication::setActiveWindow(top);
    QWidget* target = m_view->focusProxy() ? m_view->focusProxy() : m_view.get();
    target->setFocus(Qt::OtherFocusReason);
}

namespace browser_detail {

// The keyboard of the page, played inside the page itself. Key events handed to the engine's
// widget reach the page only once the engine has heard of the focus, and that news travels apart
// from the keys: a TAB that overtakes it leaves the page and moves the focus to the next widget of
// the window, and the characters after it type into nothing. Played here, every key acts on the
// page's own focused element, in order, whatever window holds the system's focus.
//
// What each key does is what a browser does with it:
// - TAB and shift+TAB move the focus along the page's TAB order: in each tree (the document, an
//   open shadow tree at its host's place) positive tabindex values first in ascending order, then
//   the other focusable elements (editing hosts too) in tree order; hidden (also by visibility),
//   disabled (also by a disabled fieldset), inert and tabindex="-1" elements are passed over, and a
//   radio group is one stop (its checked button, or the first one met when none is). A stop that
//   refuses the focus is passed over too: the focus never stays where it was, or the next text
//   would go into the box just left. TAB starts from the focused element; when the page took the
//   focus away (blurred or removed the element) from where that element was, as a browser
//   remembers it; from an element outside the order at the next stop in tree order. From the
//   document itself the first TAB goes to the first element; past the last the focus leaves the
//   page, and the next TAB starts at the top again. A text box reached by TAB has its text
//   selected, so typing replaces it. A page without the system's focus hears blur/focusout and
//   focus/focusin from the keyboard, as it would with the focus (a box writable once focused).
// - Characters go into the focused text box at its selection (its maximum length honoured), as
//   typing does; into nothing when the focus is not in a box that takes text.
// - ENTER activates a focused link or button; in a text box of a form it sends the form through its
//   first submit button (not when that is disabled), or directly when the box is the form's only
//   text field; in a multi-line box it starts a new line.
// Each key raises keydown and keyup on the focused element, a character and ENTER keypress between
// them, with the key codes pages read; a page that cancels keydown or keypress keeps the key from
// acting, as it would with a real one. A value typed into a box raises "input"
// per character and "change" when the focus leaves it or ENTER sends its form.
const char* const kPageKeyboard = R"JS(
(function (a) {
  var kind = a[0], text = a[1], doc = document;
  if (!doc || !doc.documentElement) return false;
  // The element the keys act on: the focused one, inside open shadow trees too.
  function focused() {
    var e = doc.activeElement;
    if (!e || e === doc.body || e === doc.documentElement) return null;
    while (e.shadowRoot && e.shadowRoot.activeElement) e = e.shadowRoot.activeElement;
    return e;
  }
  // Where the next TAB starts, as a browser keeps it: the element that last had the focus, or the
  // place where it was once the page took it out of the document (a live range collapses there).
  // Noted at each key and whenever the page reports a focus (it does not while it is in the
  // background).
  var state = doc.bmKeyboard;
  function remember(e) {
    var r = doc.createRange();
    try { r.selectNode(e); state.start = r; } catch (x) { state.start = null; }
  }
  if (!state) {
    state = doc.bmKeyboard = {start: null};
    doc.addEventListener('focusin', function (ev) {
      var t = ev.composedPath()[0];
      if (t instanceof Element) remember(t);
    }, true);
  }
  if (focused()) remember(focused());
  function takesText(e) {
    if (!e || e.readOnly || (e.matches && e.matches(':disabled'))) return false;
    if (e.isContentEditable || e.tagName === 'TEXTAREA') return true;
    if (e.tagName !== 'INPUT') return false;
    return ['text', 'password', 'search', 'tel', 'url', 'email', 'number']
        .indexOf((e.type || 'text').toLowerCase()) >= 0;
  }
  function editingHost(e) {
    return e.isContentEditable && !(e.parentElement && e.parentElement.isContentEditable);
  }
  // The tabindex the TAB order reads: a valid attribute's number; else 0 for what takes the focus
  // by itself (controls, links, editing hosts) and -1 for the rest.
  function tabIndexOf(e) {
    if (e.tabIndex >= 0) return e.tabIndex;
    if (editingHost(e) && !/^\s*[-+]?\d/.test(e.getAttribute('tabindex') || '')) return 0;
    return e.tabIndex;
  }
  function shown(e) {
    if (typeof e.checkVisibility === 'function' && !e.checkVisibility({visibilityProperty: true})) return false;
    return e.getClientRects().length > 0 && getComputedStyle(e).visibility === 'visible';
  }
  // A radio button is a stop when it is checked or none of its group is, and never next to
  // another one of the group that has the focus: TAB enters a group once and leaves it.
  function radioStop(e, cur) {
    if (e.tagName !== 'INPUT' || e.type !== 'radio') return true;
    if (cur && cur !== e && cur.tagName === 'INPUT' && cur.type === 'radio' && cur.name === e.name
        && cur.form === e.form && cur.getRootNode() === e.getRootNode()) return false;
    if (e.checked || !e.name) return true;
    return !Array.prototype.some.call(e.getRootNode().querySelectorAll('input[type=radio]'), function (r) {
      return r.checked && r.name === e.name && r.form === e.form;
    });
  }
  function stop(e, cur) {
    return !(e.matches(':disabled')) && !(e.tagName === 'INPUT' && e.type === 'hidden')
        && !e.closest('[inert]') && shown(e) && radioStop(e, cur);
  }
  // The TAB order: in each tree (the document, an open shadow tree, a slot's content) positive
  // tabindex values first in ascending order, then tabindex 0 in tree order; a shadow tree's order
  // sits where its host is. `all` is every element in that flattened tree order.
  function tabOrder(cur) {
    var all = [];
    function kids(node) {
      if (node.tagName === 'SLOT') {
        var assigned = node.assignedElements({flatten: true});
        if (assigned.length) return assigned;
      }
      return Array.prototype.slice.call(node.children);
    }
    function walk(node, items) {
      kids(node).forEach(function (c) {
        all.push(c);
        var tab = tabIndexOf(c);
        if (c.shadowRoot) {
          if (tab < 0 && c.hasAttribute('tabindex')) return;
          items.push({el: c, tab: Math.max(tab, 0), stop: tab >= 0 && stop(c, cur), inner: scope(c.shadowRoot)});
        } else if (c.tagName === 'SLOT') {
          items.push({el: c, tab: 0, stop: false, inner: scope(c)});
        } else {
          if (tab >= 0) items.push({el: c, tab: tab, stop: stop(c, cur), inner: []});
          walk(c, items);
        }
      });
    }
    function scope(root) {
      var items = [];
      walk(root, items);
      var first = items.filter(function (i) { return i.tab > 0; });
      first.sort(function (x, y) { return x.tab - y.tab; });
      var out = [];
      first.concat(items.filter(function (i) { return i.tab === 0; })).forEach(function (i) {
        if (i.stop) out.push(i.el);
        out.push.apply(out, i.inner);
      });
      return out;
    }
    var order = scope(doc);
    return {all: all, order: order};
  }
  // A key event as a keyboard raises it, with the legacy codes pages still read: keydown and keyup
  // carry the key's code (9 TAB, 13 ENTER, a letter's capital, a digit's own), keypress the
  // character's.
  function raise(type, key, shift) {
    var target = focused() || doc.body || doc.documentElement;
    var named = {Tab: 9, Enter: 13}[key], point = key.codePointAt(0), code = 0;
    if (type === 'keypress') code = named === 13 ? 13 : point;
    else if (named) code = named;
    else if (/^[a-z0-9 ]$/i.test(key)) code = key.toUpperCase().charCodeAt(0);
    return target.dispatchEvent(new KeyboardEvent(type, {key: key, code: named ? key : '', shiftKey: !!shift,
        keyCode: code, charCode: type === 'keypress' ? code : 0, which: code,
        bubbles: true, cancelable: true, composed: true}));
  }
  var typedIn = 'bmTypedSinceFocus';
  function commit(e) {
    if (e && e[typedIn]) {
      e[typedIn] = false;
      e.dispatchEvent(new Event('change', {bubbles: true}));
    }
  }
  function insert(e, ch) {
    if (doc.execCommand('insertText', false, ch)) return;
    if (e.isContentEditable) return;
    var value = e.value, from = value.length, to = value.length;
    try { if (e.selectionStart !== null) { from = e.selectionStart; to = e.selectionEnd; } } catch (x) {}
    if (e.maxLength >= 0 && value.length - (to - from) + ch.length > e.maxLength) return;
    try { e.setRangeText(ch, from, to, 'end'); } catch (x) { e.value = value + ch; }
    e.dispatchEvent(new InputEvent('input', {inputType: 'insertText', data: ch, bubbles: true}));
  }
  // Where in the order the next stop is looked for: the index of the first candidate in the
  // direction of travel.
  function firstIndex(back, cur, t) {
    var order = t.order, at = cur ? order.indexOf(cur) : -1;
    if (at >= 0) return back ? at - 1 : at + 1;
    var stops = new Set(order), found = null, i;
    var pos = cur ? t.all.indexOf(cur) : -1;
    if (pos >= 0) {
      // From an element outside the order: the next (or previous) stop in tree order.
      if (back) { for (i = pos - 1; i >= 0 && !found; --i) if (stops.has(t.all[i])) found = t.all[i]; }
      else { for (i = pos + 1; i < t.all.length && !found; ++i) if (stops.has(t.all[i])) found = t.all[i]; }
      return found ? order.indexOf(found) : (back ? -1 : order.length);
    }
    var r = state.start;
    if (r && r.startContainer && r.startContainer.isConnected) {
      // The focused element was taken out: the stops after (or before) the place it was.
      var side = function (e) { try { return r.comparePoint(e, 0); } catch (x) { return 0; } };
      if (back) { for (i = order.length - 1; i >= 0; --i) if (side(order[i]) < 0) return i; return -1; }
      for (i = 0; i < order.length; ++i) if (side(order[i]) > 0) return i;
      return order.length;
    }
    return back ? order.length - 1 : 0;
  }
  // A page in the background (its view without the system's focus, as the pane often is while
  // the keys are played) moves its focus without telling anyone; the page hears what it would hear
  // with the focus: blur and focusout on the element left, focus and focusin on the one reached.
  function tellMoved(from, to) {
    if (from) {
      from.dispatchEvent(new FocusEvent('blur', {relatedTarget: to, composed: true}));
      from.dispatchEvent(new FocusEvent('focusout', {relatedTarget: to, bubbles: true, composed: true}));
    }
    if (to) {
      to.dispatchEvent(new FocusEvent('focus', {relatedTarget: from, composed: true}));
      to.dispatchEvent(new FocusEvent('focusin', {relatedTarget: from, bubbles: true, composed: true}));
    }
  }
  if (kind === 'tab' || kind === 'backtab') {
    var back = kind === 'backtab';
    if (raise('keydown', 'Tab', back)) {
      var heard = doc.hasFocus();
      var cur = focused(), start = cur;
      if (!start && state.start && state.start.startContainer.isConnected && !state.start.collapsed) {
        var held = state.start.startContainer.childNodes[state.start.startOffset];
        if (held instanceof Element) start = held;
      }
      var t = tabOrder(start), moved = null;
      commit(cur);
      // The next stop that takes the focus; one that refuses it (not focusable after all) is
      // passed over as the browser passes it over.
      for (var i = firstIndex(back, start, t); i >= 0 && i < t.order.length && !moved; i += back ? -1 : 1) {
        var next = t.order[i], got = false;
        var mark = function () { got = true; };
        next.addEventListener('focus', mark, true);
        next.focus();
        next.removeEventListener('focus', mark, true);
        if (got || focused() === next) moved = next;
      }
      if (moved) {
        if (!heard && focused() === moved) tellMoved(cur, moved);
        if (focused() === moved && moved.tagName === 'INPUT' && takesText(moved)) {
          try { moved.select(); } catch (x) {}
        }
      } else {
        // Past the last stop the focus leaves the page; the next TAB comes back in at the top.
        if (cur && cur.blur) cur.blur();
        if (!heard && cur) tellMoved(cur, null);
        state.start = null;
      }
    }
    raise('keyup', 'Tab', back);
    if (focused()) remember(focused());
    return true;
  }
  if (kind === 'enter') {
    var e = focused();
    if (raise('keydown', 'Enter') && raise('keypress', 'Enter')) {
      var tag = e ? e.tagName : '', type = e ? (e.type || '').toLowerCase() : '';
      if (tag === 'A' || tag === 'AREA' || tag === 'BUTTON' || tag === 'SUMMARY'
          || (tag === 'INPUT' && ['submit', 'image', 'reset', 'button'].indexOf(type) >= 0)) {
        e.click();
      } else if (e && (tag === 'TEXTAREA' || e.isContentEditable) && takesText(e)) {
        doc.execCommand('insertLineBreak');
      } else if (e && tag === 'INPUT' && e.form) {
        var form = e.form, fields = Array.prototype.slice.call(form.elements);
        commit(e);
        var button = fields.filter(function (f) {
          var t = (f.type || '').toLowerCase();
          return (f.tagName === 'BUTTON' && t === 'submit') || (f.tagName === 'INPUT' && (t === 'submit' || t === 'image'));
        })[0];
        if (button) {
          if (!button.matches(':disabled')) button.click();
        } else if (fields.filter(function (f) { return f.tagName === 'INPUT' && takesText(f); }).length === 1) {
          if (form.requestSubmit) form.requestSubmit(); else form.submit();
        }
      }
    }
    raise('keyup', 'Enter');
    if (focused()) remember(focused());
    return true;
  }
  Array.from(text).forEach(function (ch) {
    if (raise('keydown', ch) && raise('keypress', ch)) {
      var e = focused();
      if (takesText(e)) {
        insert(e, ch);
        e[typedIn] = true;
      }
    }
    raise('keyup', ch);
  });
  if (focused()) remember(focused());
  return true;
})(%1)
)JS";

bool playKey(Browser& browser, const QString& kind, const QString& text)
{
    return browser
        .runScript(QString::fromLatin1(kPageKeyboard).arg(jsonArguments({kind, text})))
        .toBool();
}

} // namespace browser_detail

bool Browser::sendKey(int key, Qt::KeyboardModifiers modifiers)
{
    if (key == Qt::Key_Backtab || (key == Qt::Key_Tab && modifiers.testFlag(Qt::ShiftModifier)))
        return bd::playKey(*this, QStringLiteral("backtab"), QString());
    if (key == Qt::Key_Tab)
        return bd::playKey(*this, QStringLiteral("tab"), QString());
    if (key == Qt::Key_Return || key == Qt::Key_Enter)
        return bd::playKey(*this, QStringLiteral("enter"), QString());
    return false;
}

bool Browser::sendText(const QString& text)
{
    return bd::playKey(*this, QStringLiteral("text"), text);
}

bool Browser::print(QPrinter& printer)
{
    bd::CallbackWait wait(120000);
    bool ok = false;
    const QMetaObject::Connection c = connect(m_view, &QWebEngineView::printFinished, this, [&](bool success) {
        ok = success;
        wait.done();
    });
    m_view->print(&printer);
    wait.wait();
    disconnect(c);
    return ok;
}

bool Browser::printToPdf(const QString& filePath, int timeoutMs)
{
    bd::CallbackWait wait(timeoutMs);
    bool ok = false;
    const QMetaObject::Connection c =
        connect(m_page, &QWebEnginePage::pdfPrintingFinished, this, [&](const QString&, bool success) {
            ok = success;
            wait.done();
        });
    m_page->printToPdf(filePath);
    wait.wait();
    disconnect(c);
    return ok;
}

} // namespace bm
