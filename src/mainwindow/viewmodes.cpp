#include "mainwindow/workarea.h"

#include "core/busyscope.h"
#include "core/globals.h"
#include "core/helpers.h"
#include "core/hooks.h"
#include "core/settings.h"
#include "core/windowstate.h"
#include "mainwindow/tipform.h"
#include "mainwindow/toolbarcommands.h"
#include "platform/browser.h"
#include "platform/dialogs.h"
#include "platform/eventloop.h"
#include "platform/gridview.h"
#include "platform/textvalues.h"

#include <QEvent>
#include <QKeyEvent>
#include <QLayout>
#include <QLineEdit>
#include <QMainWindow>
#include <QUrl>

#include <algorithm>
#include <exception>

namespace bm {

namespace viewmodes_detail {

WorkArea*& currentArea()
{
    static WorkArea* area = nullptr;
    return area;
}

// A step of the layout that fails is skipped; the rest still runs.
template <typename Step>
void tryStep(Step&& step)
{
    try {
        step();
    } catch (const std::exception&) {
    }
}

// Acts on the main window's browser pane, when there is one.
template <typename Act>
void onPane(Act&& act)
{
    if (WorkArea* area = currentArea())
        act(area->WebBrowser());
}

bool isView(const QString& mode)
{
    return g().viewmode == mode;
}

} // namespace viewmodes_detail

namespace vmd = viewmodes_detail;

WorkArea::WorkArea(QMainWindow& window, const Parts& parts, QObject* parent)
    : QObject(parent)
    , m_layout(new WindowLayout(window, parts.layout, this))
    , m_browser(parts.webbrowser)
    , m_browsertext(parts.browsertext)
    , m_fromgrid(parts.fromgrid)
{
    vmd::currentArea() = this;
    connect(m_browser, &Browser::DownloadBegin, this, &WorkArea::onDownloadBegin);
    connect(m_browser, &Browser::DownloadComplete, this, &WorkArea::onDownloadComplete);
    connect(m_browser, &Browser::DocumentComplete, this, &WorkArea::onDocumentComplete);
    connect(m_browser, &Browser::ProgressChange, this, &WorkArea::onProgress);
    connect(m_browser, &Browser::BeforeNavigate, this,
            [this](const QUrl& url) { m_startPage = m_startingPage ? url : QUrl(); });
    // Every change of the status line, typed or written by a procedure, is its Change event.
    connect(&windowstate().status, &StatusLineModel::textChanged, this, [this] { browsertext_Change(); });
    m_browsertext->installEventFilter(this);
    m_fromgridViewport = m_fromgrid->viewport();
    m_fromgridViewport->installEventFilter(this);
}

WorkArea::~WorkArea()
{
    if (vmd::currentArea() == this)
        vmd::currentArea() = nullptr;
    if (m_tip)
        m_tip->close();
}

WorkArea* WorkArea::current()
{
    return vmd::currentArea();
}

void WorkArea::navigateToStartPage(const QString& address)
{
    m_startingPage = true;
    const bool asked = m_browser->Navigate(address);
    m_startingPage = false;
    if (!asked)
        m_startPage.clear();
}

void WorkArea::setTipWindow(tipform* tip)
{
    m_tip = tip;
}

bool WorkArea::eventFilter(QObject* watched, QEvent* event)
{
    // The window takes its widgets down before this object; a widget's last events arrive then.
    if (!m_browsertext || !m_fromgrid)
        return QObject::eventFilter(watched, event);
    if (watched == m_browsertext && event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
            int shift = 0;
            if (key->modifiers() & Qt::ShiftModifier)
                shift |= 1;
            if (key->modifiers() & Qt::ControlModifier)
                shift |= 2;
            browsertext_KeyDown(13, shift);
            return true;
        }
    }
    if (watched == m_fromgridViewport && event->type() == QEvent::Resize && !m_wallpaper.isNull()
        && m_wallpaperCentred)
        paintWallpaper();
    return QObject::eventFilter(watched, event);
}

// ---- the address line ----

void WorkArea::browsertext_Change()
{
    const QString text = windowstate().status.text();
    // Only the first line of a text of several lines stays (a paste, a procedure's message).
    // A plain search: this runs at every change of the status line (each row a refresh merges), and
    // a regular expression made anew each time cost more than the row.
    const auto end = std::find_if(text.cbegin(), text.cend(), [](QChar c) { return c == u'\r' || c == u'\n'; });
    if (end != text.cend())
        windowstate().status.setText(text.left(end - text.cbegin()));
}

void WorkArea::browsertext_KeyDown(int keyCode, int shift)
{
    (void)shift;
    if (keyCode != 13)
        return;
    StatusLineModel& status = windowstate().status;
    try {
        QString text = status.text();
        const QString word = text.toUpper();
        if (word == QLatin1String("RELOADINVENTORY")) {
            if (msgbox(QStringLiteral("Reload Inventory Data?"), MsgButtons::YesNo,
                       QStringLiteral("Confirm Reload Inventory"), MsgIcon::Question)
                == MsgResult::Yes)
                hooks().inventory.loadinventorygrid();
            return;
        }
        if (word == QLatin1String("SHOWTROUBLE")) {
            showtroublegrids();
            return;
        }
        if (word == QLatin1String("HIDETROUBLE")) {
            hidetroublegrids();
            return;
        }
        if (typeditemnumber(text)) {
            text = itemviewaddress(text);
            status.setText(text);
        }
        // An address the pane will not open (another scheme: mail, FTP, a script) would otherwise
        // leave the seller looking at the page before, with the typed text as if it had gone.
        if (!text.trimmed().isEmpty() && !m_browser->Navigate(completeurl(text)))
            msgbox(QStringLiteral("The browser cannot open \"") + text.trimmed()
                       + QStringLiteral("\".\nIt opens web pages (http:// and https://) and files on this computer."),
                   MsgButtons::OkOnly, QStringLiteral("Address Not Opened"), MsgIcon::Exclamation);
    } catch (const std::exception& e) {
        status.setText(QStringLiteral("Error | ") + QString::fromStdString(e.what()));
    }
}

// ---- the browser's events ----

void WorkArea::onDownloadBegin()
{
    if (m_browser->isVisibleTo(m_browser->window()))
        windowstate().status.setText(QStringLiteral("Navigating..."));
}

void WorkArea::onDownloadComplete()
{
    if (m_browser->isVisibleTo(m_browser->window()))
        windowstate().status.setText(m_browser->LocationURL());
}

void WorkArea::onDocumentComplete()
{
    if (m_browser->isVisibleTo(m_browser->window())) {
        windowstate().status.setText(m_browser->LocationURL());
        if (!isBusy())
            windowstate().progress.setValue(0);
    }
    g().pageloaded = true;
}

void WorkArea::onProgress(int percent)
{
    // The bar belongs to a running operation while one runs; otherwise it shows the page coming in,
    // in the bar's own range.
    if (isBusy() || !m_browser->isVisibleTo(m_browser->window()))
        return;
    ProgressModel& progress = windowstate().progress;
    const int span = progress.maximum() - progress.minimum();
    progress.setValue(percent >= 100 ? progress.minimum() : progress.minimum() + span * percent / 100);
}

// ---- the procedures ----

void resizescreen()
{
    if (WorkArea* area = WorkArea::current())
        area->layout().resizescreen();
}

int fromgridheight()
{
    WorkArea* area = WorkArea::current();
    if (!area)
        return 0;
    // A hidden window lays its children out only when asked.
    if (QLayout* layout = area->fromgridView().window()->layout())
        layout->activate();
    return pixelsToTwips(area->fromgridView().height()).count();
}

void setviewmode()
{
    WorkArea* area = WorkArea::current();
    if (!area)
        return;
    Browser& browser = area->WebBrowser();
    const QString remembered = browser.LocationURL();
    if (vmd::isView(QStringLiteral("SPLIT")) || vmd::isView(QStringLiteral("BROWSER"))) {
        browser.setVisible(true);
        // The help page shown to a seller without a user ID says to enter one and refresh: once that
        // is done (the view comes back at the end of the refresh) the seller's start page follows.
        const QUrl startPage = area->shownStartPage();
        const bool startPageOutdated = !startPage.isEmpty() && QUrl(remembered) == startPage
                                       && QUrl(startpageaddress()) != startPage;
        if (remembered == QLatin1String("http:///") || startPageOutdated)
            vmd::tryStep([] { showstartpage(); });
        vmd::tryStep([] { enablebrowserbuttons(); });
    } else if (vmd::isView(QStringLiteral("GRID"))) {
        browser.setVisible(false);
        vmd::tryStep([] { disablebrowserbuttons(); });
    }
    if (browser.LocationURL().isEmpty())
        vmd::tryStep([] { showstartpage(); });
    resizescreen();
}

QString startpageaddress()
{
    return vendorsite()
           + (settings().ebayuserid.isEmpty() ? QStringLiteral("/Help/help.htm") : QStringLiteral("/news.htm"));
}

void showstartpage()
{
    WorkArea* area = WorkArea::current();
    if (!area || vmd::isView(QStringLiteral("GRID")))
        return;
    area->navigateToStartPage(startpageaddress());
    doevents();
}

void showbrowser(const QString& address)
{
    if (!vmd::isView(QStringLiteral("BROWSER"))) {
        g().viewmode = QStringLiteral("BROWSER");
        setviewmode();
    }
    // A caller's page (a bookmark, eBay's relist form) is the page shown; without one, the tree's
    // selected node.
    if (!address.isEmpty())
        navigatebrowser(address);
    else if (const std::optional<QString> key = windowstate().tree.selectedKey())
        navigatebrowser(*key);
}

QString browserlocation()
{
    WorkArea* area = WorkArea::current();
    return area ? area->WebBrowser().LocationURL() : QString();
}

QString browsertitle()
{
    WorkArea* area = WorkArea::current();
    return area ? area->WebBrowser().LocationName() : QString();
}

bool navigatebrowser(const QString& address)
{
    WorkArea* area = WorkArea::current();
    return area && area->WebBrowser().Navigate(address);
}

bool showpageinbrowserpane(const QUrl& url)
{
    WorkArea* area = WorkArea::current();
    if (!area)
        return false;
    if (!vmd::isView(QStringLiteral("BROWSER"))) {
        g().viewmode = QStringLiteral("BROWSER");
        setviewmode();
    }
    return area->WebBrowser().navigateUrl(url);
}

void browserback()
{
    vmd::onPane([](Browser& b) { b.GoBack(); });
}

void browserforward()
{
    vmd::onPane([](Browser& b) { b.GoForward(); });
}

void browserstop()
{
    vmd::onPane([](Browser& b) { b.Stop(); });
}

void browserrefresh()
{
    vmd::onPane([](Browser& b) { b.Refresh(); });
}

void browserfind()
{
    WorkArea* area = WorkArea::current();
    if (!area)
        return;
    const std::optional<QString> text = dialogs().input(QStringLiteral("Find in the Page:"),
                                                        QStringLiteral("Search WebBrowser Document"), area->lastFind());
    if (!text)
        return;
    area->setLastFind(*text);
    area->WebBrowser().takeFocus();
    // An empty text takes the marks away and says nothing.
    findInPage(area->WebBrowser(), *text, [shown = *text](int matches, int active) {
        if (shown.isEmpty())
            return;
        const QString quoted = QLatin1Char('"') + shown + QLatin1Char('"');
        windowstate().status.setText(matches > 0 ? quoted + QStringLiteral(" Found: %1 of %2").arg(active).arg(matches)
                                                 : quoted + QStringLiteral(" Not Found"));
    });
}

bool typeditemnumber(const QString& typed)
{
    const std::optional<DecimalNumber> n = leadingDecimal(typed, NumberRule::Plain);
    if (!n || n->negative)
        return false;
    const std::string& whole = n->whole;
    if (whole.size() != 7)
        return whole.size() > 7;
    if (whole != "1000000")
        return whole > "1000000";
    return n->fraction.find_first_not_of('0') != std::string::npos;
}

QString itemviewaddress(const QString& typed)
{
    return ebayfixedsite() + QStringLiteral("/ws/eBayISAPI.dll?ViewItem&item=") + typed;
}

QString completeurl(const QString& text)
{
    if (text.contains(QLatin1Char('.')))
        return text;
    return QStringLiteral("www.") + text + QStringLiteral(".com");
}

} // namespace bm
