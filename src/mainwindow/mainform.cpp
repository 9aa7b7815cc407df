#include "mainwindow/mainform.h"

#include "archive/addressbackup.h"
#include "archive/archivehooks.h"
#include "archive/archiveview.h"
#include "archive/backup.h"
#include "archive/ui/backupcommands.h"
#include "buyers/ui/feedbackforms.h"
#include "buyers/ui/formletterform.h"
#include "fees/ui/salesform.h"
#include "paypal/ui/pppbadform.h"
#include "buyers/buyershooks.h"
#include "buyers/ui/buyerwindowhooks.h"
#include "platform/printer.h"
#include "core/appfolders.h"
#include "core/busyscope.h"
#include "core/commandtable.h"
#include "core/configfile.h"
#include "core/folderjournal.h"
#include "core/folderreadahead.h"
#include "core/folderstore.h"
#include "dialogs/failurebox.h"
#include "core/globals.h"
#include "core/hooks.h"
#include "core/recordcolumnkeys.h"
#include "core/recordgrids.h"
#include "core/recordmodel.h"
#include "core/settings.h"
#include "core/startup.h"
#include "core/windowstate.h"
#include "inventory/inventoryhooks.h"
#include "publish/listedjournal.h"
#include "publish/ui/masseditcommands.h"
#include "publish/relistdata.h"
#include "invoice/ui/invoiceform.h"
#include "invoice/ui/showinvoices.h"
#include "ftp/ui/ftpsetupform.h"
#include "mainwindow/alignmentform.h"
#include "mainwindow/archivebinder.h"
#include "mainwindow/bookmarks.h"
#include "core/foldertree.h"
#include "mainwindow/columnlayout.h"
#include "mainwindow/commandsbinder.h"
#include "mainwindow/folderswitch.h"
#include "mainwindow/gridbinder.h"
#include "mainwindow/gridsetup.h"
#include "mainwindow/iconset.h"
#include "mainwindow/inventorybinder.h"
#include "mainwindow/lifecycle.h"
#include "mainwindow/mainwindowcommands.h"
#include "mainwindow/menuoptions.h"
#include "mainwindow/placebinder.h"
#include "mainwindow/recorddecoration.h"
#include "mainwindow/recordgridevents.h"
#include "mainwindow/recordsearch.h"
#include "mainwindow/recordsort.h"
#include "mainwindow/settingssave.h"
#include "mainwindow/statusbinder.h"
#include "mainwindow/tipform.h"
#include "mainwindow/treebinder.h"
#include "mainwindow/toolbarcommands.h"
#include "mainwindow/treecommands.h"
#include "mainwindow/workarea.h"
#include "paypal/paypalhooks.h"
#include "paypal/ui/paypalwindowhooks.h"
#include "platform/browser.h"
#include "platform/desktop.h"
#include "platform/dialogs.h"
#include "platform/eventloop.h"
#include "platform/gridview.h"
#include "platform/windowplace.h"
#include "start/startsequence.h"
#include "web/webglobals.h"
#include "web/webhooks.h"
#include "web/ui/signinforms.h"
#include "web/ui/webwindowhooks.h"

#include <QApplication>
#include <QCloseEvent>
#include <QEvent>
#include <QGuiApplication>
#include <QHeaderView>
#include <QLayout>
#include <QPalette>
#include <QScrollBar>
#include <QShortcut>
#include <QThread>
#include <QTimer>

#include <cstdio>
#include <exception>
#include <functional>
#include <optional>
#include <utility>

namespace bm {

namespace mainform_detail {

// One step of the shut-down. A step that fails is abandoned and the next one runs: a save that
// throws must neither keep the other saves from running nor escape the close event.
template <typename Step>
void runShutdownStep(Step&& step)
{
    try {
        step();
    } catch (const std::exception&) {
    }
}

// The shown folder, then the settings once they were loaded (never the first-start values over a
// file that was never read). What holds its file unchanged is not written again.
void saveFolderAndSettings()
{
    runShutdownStep([] {
        // A folder whose load failed holds nothing of its file: the seller heard of it at the load.
        if (std::optional<Failure> told;
            gridloadedwhole(fromgrid()) && !saveFolderIfChanged(g().currentfolderkey, told) && told)
            showFailure(*told);
    });
    if (g().configloaded)
        runShutdownStep([] { saveSettings(); });
}

// The record grid's look: 8-point text in the desktop's face, the columns too narrow for their
// captions in that face widened to hold them, every second record on a pale blue. Selected rows are a
// clear cyan with black text: the pale cyan of earlier versions could hardly be told from the pale
// blue of the rows around it.
void styleRecordGrid(GridView& view)
{
    QFont font = view.font();
    font.setPointSize(8);
    view.setFont(font);
    view.setColumnScales(recordcolumnscales(view));
    QPalette palette = view.palette();
    palette.setColor(QPalette::Highlight, QColor(120, 200, 220));
    palette.setColor(QPalette::HighlightedText, Qt::black);
    palette.setColor(QPalette::AlternateBase, QColor(240, 250, 255));
    view.setPalette(palette);
    view.setAlternatingRowColors(true);
}

// A failure of the browser engine as it starts ends the program inside the engine: its message
// reaches the seller in a box first, instead of only the terminal (or nothing) before the program is gone.
QtMessageHandler& handlerBeforeEngineStart()
{
    static QtMessageHandler handler = nullptr;
    return handler;
}

void tellEngineStartFailure(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    if (type == QtFatalMsg) {
        dialogs().message(QStringLiteral("Error # 1 | The browser engine could not start: ") + message,
                          QStringLiteral("Error Starting the Browser Engine"), MsgButtons::OkOnly, MsgIcon::Critical);
    }
    if (QtMessageHandler previous = handlerBeforeEngineStart())
        previous(type, context, message);
    else
        std::fputs(qPrintable(qFormatLogMessage(type, context, message) + QLatin1Char('\n')), stderr);
}

// Watches the engine's start: from the window's creation until its first page is asked for.
class EngineStartWatch
{
public:
    EngineStartWatch() { handlerBeforeEngineStart() = qInstallMessageHandler(tellEngineStartFailure); }
    ~EngineStartWatch() { qInstallMessageHandler(handlerBeforeEngineStart()); }
    EngineStartWatch(const EngineStartWatch&) = delete;
    EngineStartWatch& operator=(const EngineStartWatch&) = delete;
};

// Runs `work` from the events once `widget` has first painted: what the seller need not wait for
// before the window shows comes after it. A widget that goes before it paints takes the work along.
class AfterFirstPaint : public QObject
{
public:
    AfterFirstPaint(QWidget* widget, std::function<void()> work)
        : QObject(widget)
        , m_work(std::move(work))
    {
        widget->installEventFilter(this);
    }
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Paint && m_work) {
            watched->removeEventFilter(this);
            // Posted from inside the paint, so it runs once the window's paint is done.
            QTimer::singleShot(0, watched, std::exchange(m_work, {}));
            deleteLater();
        }
        return false;
    }

private:
    std::function<void()> m_work;
};

} // namespace mainform_detail

mainform::mainform(QWidget* parent)
    : QMainWindow(parent)
{
    // The records shown first are read while the window is made and the start's steps run.
    readShownFolderAheadOfStart();
    setupUi(this);
    // The pictures are shown at the size they are drawn: the tree's 24 pixels square, the
    // toolbar's 22 (iconset.h).
    treeview->setIconSize(QSize(24, 24));
    Toolbar1->setIconSize(QSize(22, 22));
    m_fromgridView = fromgrid;
    statusbar->setFixedHeight(browsertext->sizeHint().height() + 6);
    Grid& grid = bm::fromgrid();
    grid.setFixedRows(1);
    setfromgridheaders();
    setfromgridcolwidths();
    setfromgridalignment();
    setcolumntypes();

    registerMainWindowCommands(*this);
    WindowState& ws = windowstate();
    m_treeBinder = new TreeBinder(*treeview, ws.tree, ImageList1, this);
    m_commandsBinder = new CommandsBinder(ws.toolbar, ws.menus, commandtable(), ImageList2, this);
    m_commandsBinder->buildMenuBar(*menubar, menuBarLayout());
    m_statusBinder = new StatusBinder(
        {browsertext, ProgressBar, {{2, Panel2}, {4, Panel4}}, treeview->viewport(), fromgrid->viewport()}, ws, this);
    m_gridBinder = new GridBinder(*fromgrid, grid, ws.busy, this);
    mainform_detail::styleRecordGrid(*fromgrid);
    addRecordDecoration(m_gridBinder->decoration(), ImageList2);
    m_timers = new MainTimers(this);
    m_workArea = new WorkArea(*this,
                              {{centralwidget, Toolbar1, treeview, fromgrid, WebBrowser, statusbar,
                                {Panel1, Panel2, Panel3, Panel4}, browsertext, ProgressBar},
                               WebBrowser, browsertext, fromgrid},
                              this);
    // A page the desktop cannot open (no default browser) is shown in the browser pane.
    setPageFallback([](const QUrl& url) { return showpageinbrowserpane(url); });
    m_inventoryBinder = new InventoryBinder(*centralwidget, *fromgrid, *m_workArea, ImageList2, this);
    m_archiveBinder = new ArchiveBinder(*centralwidget, *fromgrid, *m_workArea, this);
    m_placeBinder = new PlaceBinder(*this, *fromgrid, ws.mainwindow, this);

    connect(m_treeBinder, &TreeBinder::NodeClick, this, [](const QString& key) { treeview_NodeClick(key); });
    connect(m_treeBinder, &TreeBinder::MouseDown, this,
            [](int button, const QString& key) { treeview_MouseDown(button, key); });
    connect(m_treeBinder, &TreeBinder::DragDrop, this, [](const QString& key) { treeview_DragDrop(key); });
    // The shown folder's selected records are dragged onto a status folder of the tree.
    fromgrid->setDragsSelectedRows(true);
    m_treeBinder->setRecordDragSource(fromgrid);
    connect(m_treeBinder, &TreeBinder::Expand, this, [](const QString& key) { setnodeexpanded(key, true); });
    connect(m_treeBinder, &TreeBinder::Collapse, this, [](const QString& key) { setnodeexpanded(key, false); });
    // Checked when the window is made; the wallpaper then decides.
    ws.menus.setChecked(QStringLiteral("nowallp"), true);
    followmenuoptionchecks(*this);
    connect(fromgrid, &GridView::BeforeSort, this, [this](int col, int& order, bool& cancel) {
        (void)order;
        fromgridBeforeSort(col, cancel);
    });
    connect(fromgrid, &GridView::MouseDown, this, &mainform::onGridMouseDown);
    // A right click on the key row offers the column's alignment.
    connect(fromgrid, &GridView::HeaderRightClick, this, [this](int col) {
        if (col >= 0)
            setcolumnalignment(bm::fromgrid(), col, m_fromgridView->LeftCol());
    });
    // The cells' own events; made after the handlers above, so a right click on the key row runs the
    // column's alignment before the item number is copied.
    m_gridEvents = new RecordGridEvents(*fromgrid, grid, this);
    // Ctrl+F in the browser pane is the menu's Search WebBrowser Document.
    auto* find = new QShortcut(QKeySequence::Find, WebBrowser, nullptr, nullptr, Qt::WidgetWithChildrenShortcut);
    connect(find, &QShortcut::activated, this, [] { commandtable().run(QStringLiteral("searchbrowser")); });
    // The engine's page process may fail to start, or end later: the seller learns why the pane is blank.
    connect(WebBrowser, &Browser::PageProcessEnded, this, [](const QString& why) {
        QTimer::singleShot(0, [why] {
            dialogs().message(QStringLiteral("The browser pane's page process ") + why
                                  + QStringLiteral(".\n\nThe pane opens pages again at the next address."),
                              QStringLiteral("Browser Engine Error"), MsgButtons::OkOnly, MsgIcon::Exclamation);
        });
    });
    // Auto-refresh counts down exactly while its button is pressed.
    connect(&ws.toolbar, &CommandModel::commandChanged, this, [this](const QString& key) {
        if (key != commandkeys::AutoRefresh)
            return;
        const bool on = windowstate().toolbar.isPressed(commandkeys::AutoRefresh);
        if (on == m_timers->Timer1.isActive())
            return;
        m_timers->autorefreshticks = 0;
        if (on)
            m_timers->Timer1.start();
        else
            m_timers->Timer1.stop();
    });
    // Last: a window whose making throws never runs its destructor, which takes the list back.
    setTreePictures(&ImageList1);
}

void mainform::fromgridBeforeSort(int col, bool& cancel)
{
    Grid& grid = bm::fromgrid();
    if (grid.selectedRowsTopDown().size() >= 2) {
        sortselectedrows(grid, col);
        cancel = true;
        return;
    }
    if (grid.ColKey(col) == col::EI) {
        windowstate().pointer.setShape(PointerTarget::FromGrid, PointerShape::Hourglass);
        groupsort(grid);
        m_fromgridView->scrollToTop();
        windowstate().pointer.setShape(PointerTarget::FromGrid, PointerShape::Default);
        cancel = true;
    }
}

void mainform::fromgridRightClick(int row, int col)
{
    Grid& grid = bm::fromgrid();
    if (row < 1 || row >= grid.Rows() || col < 0 || col >= grid.Cols())
        return;
    const QString key = grid.ColKey(col);
    if (key == col::Rating)
        sortbyfeedbackgiven(grid);
    else if (key == col::UserID)
        sortbyfeedbackreceived(grid);
    else if (key == col::Status)
        choosestatuscolor(grid.TextMatrix(row, col));
}

void mainform::choosestatuscolor(const QString& status)
{
    if (status.trimmed().isEmpty())
        return;
    const std::optional<QColor> chosen = dialogs().color(QColor(), QString());
    if (!chosen)
        return;
    try {
        if (setstatuscolor(status, *chosen))
            m_gridBinder->decoration().invalidate();
    } catch (const std::exception&) {
        // the colour stays unsaved; the table keeps it for this run
        m_gridBinder->decoration().invalidate();
    }
}

void mainform::onGridMouseDown(int button, int shift, int x, int y)
{
    (void)shift;
    if (!(button & 2))
        return;
    const QModelIndex index = m_fromgridView->indexAt(QPoint(twipsToPixels(Twips(x)), twipsToPixels(Twips(y))));
    if (!index.isValid())
        return;
    fromgridRightClick(index.row() + bm::fromgrid().FixedRows(), index.column());
}

mainform::~mainform()
{
    dropFolderReadAhead();
    releaseTreePictures(&ImageList1);
    // The binders and the work area watch the form's widgets with event filters, and would go after
    // them as children made later: a widget's last events then reached a filter that took the
    // half-destroyed widget for what it had been. They go first, while every widget is whole.
    delete m_placeBinder;
    delete m_gridEvents;
    delete m_inventoryBinder;
    delete m_workArea;
    delete m_timers;
    delete m_gridBinder;
    delete m_statusBinder;
    delete m_commandsBinder;
    delete m_treeBinder;
    m_placeBinder = nullptr;
    m_gridEvents = nullptr;
    m_inventoryBinder = nullptr;
    m_workArea = nullptr;
    m_timers = nullptr;
    m_gridBinder = nullptr;
    m_statusBinder = nullptr;
    m_commandsBinder = nullptr;
    m_treeBinder = nullptr;
    // The feedback window is built on first use without a parent and kept: it goes with the main
    // window, whichever way the program ends, or it would outlive the application that runs it.
    unloadfeedbackform();
    resetHooks();
    // What the settings read of the window is no longer there either.
    windowstate().mainwindow.reset();
    setPageFallback({});
    unregisterMainWindowCommands();
}

void mainform::fillHooks()
{
    fillwebhooks();
    fillwebwindowhooks();
    fillinventoryhooks();
    fillarchivehooks();
    fillbackuphooks();
    fillinvoicehooks();
    fillinvoicerecordshooks();
    fillbuyershooks();
    fillbuyerwindowhooks();
    fillpaypalhooks();
    fillPayPalWindowHooks();
    MainWindowHooks& h = hooks().mainwindow;
    h.saveBeforeExit.fill([] { mainform_detail::saveFolderAndSettings(); });
    // The program ends on an error it cannot go on from. What must be saved was saved just before;
    // the unload event then saves nothing more.
    h.endProgram.fill([this] {
        m_skipshutdownsave = true;
        m_ending = true;
        // During the start no event loop runs yet: the load event answers false and the program
        // ends there. Asking the application to quit then would stop every event loop it starts
        // later, for good (a test program's next window, its browser pane among them).
        if (QThread::currentThread()->loopLevel() > 0)
            QCoreApplication::exit(1);
    });
    h.resetfromgridscroll.fill([this] { m_fromgridView->scrollToTop(); });
    h.initbookmarks.fill([] { bm::initbookmarks(); });
    h.iconmissing.fill([](const QString& key) { return treeIconMissing(key); });
    // The record grid's own set-up again, for a folder file that brought no key row: the key row as
    // its one fixed row, no frozen columns, and its look.
    h.initfromgrid.fill([this] {
        Grid& grid = bm::fromgrid();
        grid.setFixedRows(1);
        grid.setFixedCols(0);
        mainform_detail::styleRecordGrid(*m_fromgridView);
    });
    h.setheadericons.fill([this] {
        bm::setheadericons(bm::fromgrid(), ImageList2, palette().color(QPalette::Button));
        // A picture in place of a caption needs other room.
        m_fromgridView->setColumnScales(recordcolumnscales(*m_fromgridView));
    });
    h.savecolumnsettings.fill([this](const QString& folderKey) {
        bm::savecolumnsettings(bm::fromgrid(), folderKey, m_fromgridView->LeftCol());
    });
    h.loadcolumnsettings.fill([this](const QString& folderKey) {
        // The view follows the grid's columns itself once the load's reset reaches it; the sideways
        // scroll waits for that reset too.
        const int left = bm::loadcolumnsettings(bm::fromgrid(), folderKey);
        if (left > 0)
            QTimer::singleShot(0, m_fromgridView,
                               [this, left] { m_fromgridView->setLeftCol(left); });
    });
    h.setviewmode.fill([] { bm::setviewmode(); });
    // The browser pane as the tree, the toolbar, the menus, the record grid's cells and the browser
    // sign-in reach it.
    h.showbrowser.fill([](const QString& address) { bm::showbrowser(address); });
    h.navigate.fill([](const QString& address) { bm::navigatebrowser(address); });
    h.browserstop.fill([] { bm::browserstop(); });
    h.browserlocationurl.fill([] { return bm::browserlocation(); });
    h.browservisible.fill([this] { return WebBrowser->isVisible(); });
    h.focustreeview.fill([this] { treeview->setFocus(); });
    h.browserfocus.fill([this] { WebBrowser->takeFocus(); });
    h.browsersendkey.fill([this](const BrowserKey& key) {
        switch (key.kind) {
        case BrowserKey::Kind::Tab:
            return WebBrowser->sendKey(Qt::Key_Tab);
        case BrowserKey::Kind::BackTab:
            return WebBrowser->sendKey(Qt::Key_Backtab, Qt::ShiftModifier);
        case BrowserKey::Kind::Enter:
            return WebBrowser->sendKey(Qt::Key_Return);
        case BrowserKey::Kind::Text:
            return WebBrowser->sendText(key.text);
        }
        return false;
    });
    h.groupsort.fill([this] {
        groupsort(bm::fromgrid());
        m_fromgridView->scrollToTop();
    });
}

void mainform::takeStartStep(WindowStartStep step)
{
    switch (step) {
    case WindowStartStep::SilentBrowser:
        setbrowsersilent();
        break;
    case WindowStartStep::Caption:
        setWindowTitle(maincaption());
        break;
    case WindowStartStep::DefaultPlace:
        hidebrowserpane();
        setmainwindowgeometry(defaultwindowgeometry(screentwips()));
        break;
    case WindowStartStep::Pictures:
        loadicons();
        break;
    case WindowStartStep::BookmarksAndGrids:
        initbookmarks();
        inittoolbar();
        initgrids();
        break;
    case WindowStartStep::SavedPlace: {
        std::optional<Failure> told;   // a place that could not be read: the default place is taken
        setmainwindowgeometry(loadscreencfg(told));
        if (told)
            showFailure(*told);
        break;
    }
    case WindowStartStep::SignInAndView: {
        if (!settings().ebayuserid.isEmpty() && settings().rememberpassword == 0)
            showuseridform(QString());
        Globals& gl = g();
        gl.splitposition = Twips(startsplitposition(mainwindowinnerheight(), gl.splitposition.count()));
        setviewmode();
        showstartpage();
        break;
    }
    case WindowStartStep::Wallpaper:
        applywallpaper();
        break;
    }
    // Hidden, the window tells no change of its place or sizes: what the start reads next is this.
    m_placeBinder->update();
}

void mainform::setbrowsersilent()
{
    WebBrowser->setSilent(true);
}

void mainform::hidebrowserpane()
{
    WebBrowser->setVisible(false);
}

void mainform::loadicons()
{
    installicons();
    bm::loadicons(ImageList1, ImageList2);
    bm::loadotherwindowicons(ImageList3);
    m_treeBinder->rebuild();
    m_commandsBinder->refreshPictures(toolbarLayout());
    m_gridBinder->decoration().invalidate();
    m_inventoryBinder->decoration().invalidate();
}

void mainform::inittoolbar()
{
    try {
        m_commandsBinder->buildToolbar(*Toolbar1, toolbarLayout());
    } catch (const std::exception& e) {
        showErrorBox(5, QString::fromStdString(e.what()), QStringLiteral("Error Initializing Toolbar! Reboot"));
        hooks().mainwindow.endProgram();
        throw StartupStepEnded("the toolbar could not be built");
    }
}

void mainform::setmainwindowgeometry(const WindowGeometry& w)
{
    placewindow(*this,
                QRect(twipsToPixels(w.left), twipsToPixels(w.top), twipsToPixels(w.width), twipsToPixels(w.height)));
}

int mainform::mainwindowinnerheight() const
{
    return pixelsToTwips(height()).count();
}

// The window's load event: one copy running (or the seller's yes to another), the hooks filled, the
// start-up sequence, then the window shown with its tip of the day.
bool mainform::Form_Load()
{
    m_lock = std::make_unique<RunningCopyLock>(applicationfolder());
    if (m_lock->anotherCopyRuns()) {
        const MsgResult answer = dialogs().message(
            QStringLiteral("Another Instance of Brindlemark is Running!\n\nRun Additional Instance of Brindlemark?"),
            QStringLiteral("Confirm Run Another Instance"), MsgButtons::YesNo, MsgIcon::Question);
        if (answer != MsgResult::Yes) {
            m_skipshutdownsave = true;
            return false;
        }
    }
    hide();
    fillHooks();
    // The records come first: no browser engine starts before the grid (or the pane) was painted.
    Browser::holdEnginesUntilPainted(this, {fromgrid->viewport(), WebBrowser});
    // The shown folder's item index and counts wait for the records' first paint too (installed
    // after the engines' hold, so its filter sees that paint first and they come before the engine).
    new mainform_detail::AfterFirstPaint(fromgrid->viewport(), [] { prepareShownFolderLookups(); });
    const StartupOutcome start = initprogram([this](WindowStartStep step) { takeStartStep(step); });
    // A start that ended before its load leaves the records read ahead unused.
    dropFolderReadAhead();
    if (start.failure)
        showErrorBox(5, *start.failure, QStringLiteral("Error Initializing! Reboot"));
    if (start.result != StartupResult::Ready || m_ending) {
        m_skipshutdownsave = true;
        return false;
    }
    doevents();
    m_fromgridView->applyColumnLayout();
    show();
    showtipoftheday();
    return true;
}

void mainform::Form_Unload(int& cancel)
{
    cancel = 0;
    if (m_skipshutdownsave)
        return;
    // While the window is minimised saveconfig itself writes nothing.
    mainform_detail::saveFolderAndSettings();
    // At rest every folder file holds every change: the journal goes before the backups read them.
    mainform_detail::runShutdownStep([] { checkpointFolderFiles(); });
    mainform_detail::runShutdownStep([] { backUpToDataSafe(); });
    bool goOn = true;
    mainform_detail::runShutdownStep([&goOn] { goOn = offerBackup(true); });
    if (!goOn) {
        cancel = 1;
        return;
    }
    m_timers->Timer1.stop();
    m_timers->Timer2.stop();
    // The tip of the day goes with the main window; left open, it would keep the program running.
    if (tipform* tip = m_workArea->tipWindow())
        tip->close();
    // So is the form-letter editor, with what was typed into it and not saved.
    unloadformletterform();
    unloadpppbadform();
    unloadsalesform();
    hide();
}

void mainform::closeEvent(QCloseEvent* event)
{
    // A close that arrives inside a running operation's yield would run the shut-down steps nested in
    // it, on the grids it is changing, and find its own save refused: the window stays until nothing runs.
    if (yieldDepth() > 0 || StoreOperation::running()) {
        event->ignore();
        return;
    }
    int cancel = 0;
    Form_Unload(cancel);
    if (cancel != 0)
        event->ignore();
    else
        event->accept();
}

int runMainWindow(QApplication& app)
{
    std::optional<mainform_detail::EngineStartWatch> watch(std::in_place);
    mainform window;
    if (!window.Form_Load())
        return window.endedOnError() ? 1 : 0;
    watch.reset();
    return app.exec();
}

} // namespace bm
