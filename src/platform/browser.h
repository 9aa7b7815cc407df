#pragma once

#include <QString>
#include <QUrl>
#include <QVariant>
#include <QWidget>

#include <functional>

class QPrinter;
class QWebEngineProfile;
class QWebEngineView;

namespace bm {

class Browser;
class BrowserPage;

// The engine's view or page of a browser: both are made at the first use of either, so that a
// browser the seller does not use yet costs nothing while the program starts.
template <typename T>
class BrowserEnginePart
{
public:
    explicit BrowserEnginePart(const Browser* owner)
        : m_owner(owner)
    {
    }
    T* get() const;
    T* operator->() const { return get(); }
    operator T*() const { return get(); }

    T* made = nullptr;   // set by the browser when it starts its engine

private:
    const Browser* m_owner;
};

// The web browser control: a page shown in the program's own windows (the main window's pane, the
// tip of the day, previews). Navigation in the control's words, its events as signals, and what the
// program's conversations need of a page: its address, title and HTML, a form field's value, key
// presses typed into it, printing.
//
// Every browser shares one profile (browserProfile()), whose cookies follow the transfer layer's
// cookie jar both ways, host by host: a sign-in through the transfer controls is one of the browser
// and the other way round. A browser that is never shown loads pages like a shown one (a hidden
// pane). Pages read from disk or given as HTML (a page fetched from the web and saved, a preview)
// are shown with JavaScript off; web addresses with it on.
class Browser : public QWidget
{
    Q_OBJECT

public:
    explicit Browser(QWidget* parent = nullptr);
    ~Browser() override;

    // Opens an address as a person types it into an address box: "127.0.0.2:8631/itm" and
    // "www.example.com" are web addresses, "/home/x.htm" a file. An address it cannot read
    // (empty, or blanks) or that shows no page (javascript:, mailto:, another program's scheme) is
    // refused: answers false, navigates nowhere and leaves the shown page as it was.
    bool Navigate(const QString& address);
    bool navigateUrl(const QUrl& url);
    // A saved page, or HTML text, shown with JavaScript off.
    bool showSavedPage(const QString& filePath);
    void showHtml(const QString& html, const QUrl& baseUrl = QUrl());

    void GoBack();
    void GoForward();
    void Stop();
    void Refresh();
    bool canGoBack() const;
    bool canGoForward() const;

    // The shown page's address ("" before the first page) and title.
    QString LocationURL() const;
    QString LocationName() const;
    // True from the start of a navigation until its document is complete.
    bool Busy() const { return m_busy; }

    // Silent: the page's own message boxes (alert, confirm, prompt) are not shown; confirm and
    // prompt answer no.
    void setSilent(bool silent);
    bool Silent() const { return m_silent; }

    // Waits (the event loop running) until the next document completes, at most `timeoutMs`.
    // False on a time-out or when the program is told to quit.
    bool waitForDocumentComplete(int timeoutMs);
    // Navigates and waits for the document: true when it completed within the time.
    bool navigateAndWait(const QString& address, int timeoutMs);

    // The page as its HTML text now (with what its scripts changed); empty on a time-out.
    QString html(int timeoutMs = 10000);
    // Runs a script in the page and answers its result (invalid on a time-out or a failure).
    QVariant runScript(const QString& script, int timeoutMs = 10000);
    // Sets the value of the first element the CSS selector finds ("input[name=userid]"), as typing
    // would (input and change events sent); false when the page has no such element.
    bool setFieldValue(const QString& selector, const QString& value, int timeoutMs = 10000);
    // Clicks the first element the selector finds; false when there is none.
    bool clickElement(const QString& selector, int timeoutMs = 10000);

    // Gives the keyboard focus to the page's view (the window activated), as a person clicking into
    // it does.
    void takeFocus();
    // Key presses played on the shown page, in order, each acting on the page's focused element as
    // the key does in a browser: TAB and shift+TAB (Qt::Key_Tab, Qt::Key_Backtab or Tab with
    // Qt::ShiftModifier) move along the page's TAB order, ENTER (Qt::Key_Return or Qt::Key_Enter)
    // activates a link or button or sends a text box's form; any other key is not played. sendText
    // types each character as itself (no character is a command). The keys go to this page only,
    // never to another window, and do not depend on which window holds the system's focus. False
    // when the page could not take them (no page, or it did not answer in time).
    bool sendKey(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier);
    bool sendText(const QString& text);

    // Prints the shown page; waits until it is done. False when it failed.
    bool print(QPrinter& printer);
    bool printToPdf(const QString& filePath, int timeoutMs = 30000);

    // The engine's view, for the window that lays the control out.
    QWebEngineView* view() const { return m_view; }

    // The main window holds every browser's engine back until the first paint of one of `painted`
    // (its records or its pane), so the records are on the screen before the engine starts: a
    // navigation meanwhile waits and loads once the engine is up (LocationURL already names it);
    // any other use starts that browser's engine at once. The hold ends with `holder` too.
    static void holdEnginesUntilPainted(QObject* holder, const QList<QWidget*>& painted);
    static void releaseEngines();
    bool engineStarted() const { return m_view.made != nullptr; }

Q_SIGNALS:
    // The control's events: a navigation starts, its download ends, its document is complete
    // (with the address), the page's progress in percent, the title, a status text (a link's
    // address under the pointer).
    void DownloadBegin();
    void DownloadComplete();
    void DocumentComplete(const QString& address);
    void ProgressChange(int percent);
    void TitleChange(const QString& title);
    void StatusTextChange(const QString& text);
    // Every navigation the control starts, before it loads (the address as it will be loaded).
    void BeforeNavigate(const QUrl& url);
    // The engine's process that shows the pages ended other than normally: why, in words
    // ("crashed, exit code 11"). The next navigation starts a new one.
    void PageProcessEnded(const QString& why);

private:
    void beforeLoad(const QUrl& url);
    // Runs `start`; when it started something, waits for the next document to complete.
    bool completesAfter(const std::function<bool()>& start, int timeoutMs);

    template <typename T>
    friend class BrowserEnginePart;
    void startEngine() const;

    BrowserEnginePart<QWebEngineView> m_view{this};
    BrowserEnginePart<BrowserPage> m_page{this};
    QUrl m_pendingUrl;   // a navigation made while the engines were held
    bool m_silent = false;
    bool m_busy = false;
};

template <typename T>
T* BrowserEnginePart<T>::get() const
{
    m_owner->startEngine();
    return made;
}

// Finds a text in the shown page, as a browser's own find does: the first search of a text marks
// its first match, the same text again the next one (around to the first after the last); an empty
// text takes the marks away. `done` hears how many matches the page holds and which one is marked
// (0 for none); it is called later, from the event loop.
void findInPage(Browser& browser, const QString& text, std::function<void(int matches, int active)> done);

// The engine's process id for the pages of this browser (0 while none runs).
qint64 pageProcessId(const Browser& browser);

// The one profile of every browser of the program: off the record, its cookies shared with the
// transfer layer's jar.
QWebEngineProfile& browserProfile();

// Tests: decides which addresses a browser may load (false: the request is blocked before anything
// is sent). Empty: every address. Tests keep browsers on loopback with it.
void setBrowserAddressFilter(std::function<bool(const QUrl&)> filter);

// What a browser makes of a typed address ("www.example.com" -> http://www.example.com).
QUrl browserUrlFromText(const QString& address);

} // namespace bm
