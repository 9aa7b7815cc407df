#include "mainwindow/mainform.h"

#include "core/appfolders.h"
#include "core/commandtable.h"
#include "core/configfile.h"
#include "core/folderstore.h"
#include "core/globals.h"
#include "core/hooks.h"
#include "core/recordgrids.h"
#include "core/recordmodel.h"
#include "core/startup.h"
#include "core/windowstate.h"
#include "mainwindow/commandsbinder.h"
#include "mainwindow/gridbinder.h"
#include "mainwindow/mainwindowcommands.h"
#include "mainwindow/statusbinder.h"
#include "mainwindow/treebinder.h"
#include "platform/desktop.h"
#include "platform/dialogs.h"
#include "platform/eventloop.h"
#include "platform/gridview.h"
#include "web/webglobals.h"
#include "web/webhooks.h"

#include <QApplication>
#include <QCloseEvent>
#include <QGuiApplication>
#include <QLayout>
#include <QPrinterInfo>
#include <QScreen>

#include <exception>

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
// file that was never read).
void saveFolderAndSettings()
{
    runShutdownStep([] { savefolder(g().currentfolderkey); });
    if (g().configloaded)
        runShutdownStep([] { saveconfig(); });
}

} // namespace mainform_detail

mainform::mainform(QWidget* parent)
    : QMainWindow(parent)
{
    setupUi(this);
    m_fromgridView = fromgrid;
    treesplitter->setStretchFactor(1, 1);
    treesplitter->setSizes({width() / 5, width() - width() / 5});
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
    m_commandsBinder->buildToolbar(*Toolbar1, toolbarLayout());
    m_commandsBinder->buildMenuBar(*menubar, menuBarLayout());
    m_statusBinder = new StatusBinder(
        {browsertext, ProgressBar, {{2, Panel2}, {4, Panel4}}, treeview->viewport(), fromgrid->viewport()}, ws, this);
    m_gridBinder = new GridBinder(*fromgrid, grid, ws.busy, this);
}

mainform::~mainform()
{
    resetHooks();
    commandtable().removeOwner(kMainWindowCommands);
}

void mainform::fillHooks()
{
    fillwebhooks();
    MainWindowHooks& h = hooks().mainwindow;
    h.saveBeforeExit.fill([] { mainform_detail::saveFolderAndSettings(); });
    // The program ends on an error it cannot go on from. What must be saved was saved just before;
    // the unload event then saves nothing more.
    h.endProgram.fill([this] {
        m_skipshutdownsave = true;
        m_ending = true;
        QCoreApplication::exit(1);
    });
    h.setmaincaption.fill([this](const QString& caption) { setWindowTitle(caption); });
    h.resetfromgridscroll.fill([this] { m_fromgridView->scrollToTop(); });
    h.screensizetwips.fill([] {
        const QScreen* screen = QGuiApplication::primaryScreen();
        const QSize px = screen ? screen->availableGeometry().size() : QSize();
        return QSize(pixelsToTwips(px.width()).count(), pixelsToTwips(px.height()).count());
    });
    h.mainwindowplacement.fill([this] {
        const QRect r = geometry();
        MainWindowPlacement placement;
        placement.geometry = {pixelsToTwips(r.x()), pixelsToTwips(r.y()), pixelsToTwips(r.width()),
                              pixelsToTwips(r.height())};
        placement.normalState = !isMinimized() && !isMaximized();
        return placement;
    });
    h.setmainwindowgeometry.fill([this](const WindowGeometry& w) {
        setGeometry(twipsToPixels(w.left), twipsToPixels(w.top), twipsToPixels(w.width), twipsToPixels(w.height));
    });
    h.mainwindowminimised.fill([this] { return isMinimized(); });
    // Measured on the window's client area, which holds its size as soon as it is set: the child
    // widgets are laid out only when the window is shown, after the start-up has read these.
    h.mainwindowinnerwidth.fill([this] { return pixelsToTwips(width()).count(); });
    h.mainwindowinnerheight.fill([this] { return pixelsToTwips(height()).count(); });
    h.fromgridheight.fill([this] {
        if (layout())
            layout()->activate();
        return pixelsToTwips(m_fromgridView->height()).count();
    });
    h.currentprintername.fill([] { return QPrinterInfo::defaultPrinterName(); });
}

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
    const StartupResult result = initprogram();
    if (result != StartupResult::Ready || m_ending) {
        m_skipshutdownsave = true;
        return false;
    }
    doevents();
    m_fromgridView->applyColumnLayout();
    show();
    return true;
}

void mainform::Form_Unload(int& cancel)
{
    cancel = 0;
    if (m_skipshutdownsave)
        return;
    // While the window is minimised saveconfig itself writes nothing.
    mainform_detail::saveFolderAndSettings();
}

void mainform::closeEvent(QCloseEvent* event)
{
    int cancel = 0;
    Form_Unload(cancel);
    if (cancel != 0)
        event->ignore();
    else
        event->accept();
}

int runMainWindow(QApplication& app)
{
    mainform window;
    if (!window.Form_Load())
        return window.endedOnError() ? 1 : 0;
    return app.exec();
}

} // namespace bm
