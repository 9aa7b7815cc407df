#include "platform/browser.h"

#include "platform/eventloop.h"
#include "platform/transfer.h"

#include <QApplication>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QKeyEvent>
#include <QPrinter>
#include <QTimer>
#include <QVBoxLayout>
#include <QWebEngineCookieStore>

#include <algorithm>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineScript>
#include <QWebEngineSettings>
#include <QWebEngineUrlRequestInterceptor>
#include <QWebEngineView>
#include <QWindow>

#include <memory>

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

// The engine's cookies as it reported them, to tell its echo of a cookie the jar gave it from a
// cookie of its own.
QList<QNetworkCookie>& storeCookies()
{
    static QList<QNetworkCookie> list;
    return list;
}

// Cookies handed to the engine and not yet echoed back. The store works asynchronously: an echo can
// arrive after the jar was emptied (a sign-out), and must not bring the cookie back into the jar.
QList<QNetworkCookie>& givenCookies()
{
    static QList<QNetworkCookie> list;
    return list;
}

void forgetStoreCookie(const QNetworkCookie& cookie)
{
    storeCookies().removeIf([&](const QNetworkCookie& c) { return c.hasSameIdentifier(cookie); });
}

QUrl originOf(const QNetworkCookie& cookie)
{
    QUrl origin;
    origin.setScheme(cookie.isSecure() ? QStringLiteral("https") : QStringLiteral("http"));
    origin.setHost(bareDomain(cookie.domain()));
    origin.setPath(QStringLiteral("/"));
    return origin;
}

void giveToStore(QWebEngineCookieStore* store, const QNetworkCookie& cookie)
{
    for (const QNetworkCookie& known : storeCookies()) {
        if (sameCookie(known, cookie))
            return;
    }
    givenCookies().append(cookie);
    QNetworkCookie copy = cookie;
    // A host-only cookie goes to its host alone: the engine reads a domain as "and every subdomain".
    if (!cookie.domain().startsWith(QLatin1Char('.')))
        copy.setDomain(QString());
    store->setCookie(copy, originOf(cookie));
}

void removeFromStore(QWebEngineCookieStore* store, const QNetworkCookie& cookie)
{
    bool known = false;
    for (const QNetworkCookie& c : storeCookies())
        known = known || c.hasSameIdentifier(cookie)
                || (c.name() == cookie.name() && c.path() == cookie.path()
                    && bareDomain(c.domain()) == bareDomain(cookie.domain()));
    if (!known)
        return;
    QNetworkCookie copy = cookie;
    if (!cookie.domain().startsWith(QLatin1Char('.')))
        copy.setDomain(QString());
    store->deleteCookie(copy, originOf(cookie));
}

// The engine's cookie store and the transfer layer's jar hold the same cookies: what one stores or
// removes the other does too. Each side skips a cookie it holds already, so an echo ends there.
void shareCookies(QWebEngineProfile* profile)
{
    QWebEngineCookieStore* store = profile->cookieStore();
    QObject::connect(store, &QWebEngineCookieStore::cookieAdded, profile, [](const QNetworkCookie& cookie) {
        forgetStoreCookie(cookie);
        storeCookies().append(cookie);
        QList<QNetworkCookie>& given = givenCookies();
        const auto echo = std::find_if(given.begin(), given.end(),
                                       [&](const QNetworkCookie& c) { return sameCookie(c, cookie); });
        if (echo != given.end()) {
            given.erase(echo);
            return;
        }
        TransferCookieJar& jar = transferCookieJar();
        const std::optional<QNetworkCookie> held = jar.stored(cookie);
        if (!held || !sameCookie(*held, cookie))
            jar.insertCookie(cookie);
    });
    QObject::connect(store, &QWebEngineCookieStore::cookieRemoved, profile, [](const QNetworkCookie& cookie) {
        forgetStoreCookie(cookie);
        TransferCookieJar& jar = transferCookieJar();
        if (const std::optional<QNetworkCookie> held = jar.stored(cookie); held && sameCookie(*held, cookie))
            jar.deleteCookie(*held);
    });
    TransferCookieJar& jar = transferCookieJar();
    QObject::connect(&jar, &TransferCookieJar::cookieStored, profile,
                     [store](const QNetworkCookie& cookie) { giveToStore(store, cookie); });
    QObject::connect(&jar, &TransferCookieJar::cookieRemoved, profile,
                     [store](const QNetworkCookie& cookie) { removeFromStore(store, cookie); });
    QObject::connect(&jar, &TransferCookieJar::cleared, profile, [store] {
        storeCookies().clear();
        store->deleteAllCookies();
    });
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
    , m_view(new QWebEngineView(this))
    , m_page(new BrowserPage(&browserProfile(), this))
{
    auto* box = new QVBoxLayout(this);
    box->setContentsMargins(0, 0, 0, 0);
    box->addWidget(m_view);
    m_view->setPage(m_page);
    connect(m_page, &QWebEnginePage::loadStarted, this, [this] {
        m_busy = true;
        Q_EMIT DownloadBegin();
    });
    connect(m_page, &QWebEnginePage::loadProgress, this, &Browser::ProgressChange);
    connect(m_page, &QWebEnginePage::loadFinished, this, [this](bool) {
        m_busy = false;
        Q_EMIT DownloadComplete();
        Q_EMIT DocumentComplete(LocationURL());
    });
    connect(m_page, &QWebEnginePage::titleChanged, this, &Browser::TitleChange);
    connect(m_page, &QWebEnginePage::linkHovered, this, &Browser::StatusTextChange);
}

Browser::~Browser()
{
    // The page goes before the view that shows it.
    m_view->setPage(nullptr);
    delete m_page;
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
    if (!url.isValid() || url.isEmpty())
        return false;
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
    m_page->triggerAction(QWebEnginePage::Stop);
}

void Browser::Refresh()
{
    m_page->triggerAction(QWebEnginePage::Reload);
}

bool Browser::canGoBack() const
{
    return m_page->action(QWebEnginePage::Back)->isEnabled();
}

bool Browser::canGoForward() const
{
    return m_page->action(QWebEnginePage::Forward)->isEnabled();
}

QString Browser::LocationURL() const
{
    return m_page->url().toString();
}

QString Browser::LocationName() const
{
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
    QWidget* target = m_view->focusProxy() ? m_view->focusProxy() : m_view;
    target->setFocus(Qt::OtherFocusReason);
    // The page hears of its focus a moment later, and keys sent before that are lost: wait for it,
    // three seconds at most.
    for (int step = 0; step < 30; ++step) {
        if (runScript(QStringLiteral("document.hasFocus()"), 1000).toBool())
            return;
        bd::CallbackWait pause(100);
        pause.wait();
    }
}

void Browser::sendKey(int key, Qt::KeyboardModifiers modifiers, const QString& text)
{
    QWidget* target = m_view->focusProxy() ? m_view->focusProxy() : m_view;
    QString typed = text;
    if (typed.isEmpty() && key == Qt::Key_Tab)
        typed = QStringLiteral("\t");
    if (typed.isEmpty() && (key == Qt::Key_Return || key == Qt::Key_Enter))
        typed = QStringLiteral("\r");
    QKeyEvent press(QEvent::KeyPress, key, modifiers, typed);
    QCoreApplication::sendEvent(target, &press);
    QKeyEvent release(QEvent::KeyRelease, key, modifiers, typed);
    QCoreApplication::sendEvent(target, &release);
}

void Browser::sendText(const QString& text)
{
    for (const QChar c : text)
        sendKey(0, Qt::NoModifier, QString(c));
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
