// The browser pane: the engine's profile and page, navigation, waiting for a page, scripts run in it,
// finding text and printing.
#include "platform/browser.h"
#include "platform/browserdetail.h"

#include "platform/eventloop.h"

#include <QApplication>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QPointer>
#include <QPrinter>
#include <QTimer>
#include <QVBoxLayout>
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
