#include "mainwindow/mainform.h"

#include "core/appfolders.h"
#include "core/configfile.h"
#include "core/folderstore.h"
#include "core/globals.h"
#include "core/hooks.h"
#include "core/recordgrids.h"
#include "core/recordmodel.h"
#include "core/startup.h"
#include "platform/desktop.h"
#include "platform/dialogs.h"
#include "platform/gridview.h"
#include "web/webglobals.h"
#include "web/webhooks.h"

#include <QApplication>
#include <QCloseEvent>
#include <QGuiApplication>
#include <QLabel>
#include <QLayout>
#include <QPrinterInfo>
#include <QScreen>
#include <QStatusBar>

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
    setObjectName(QStringLiteral("mainform"));
    setWindowTitle(QStringLiteral("Brindlemark"));
    m_fromgridView = new GridView(this);
    m_fromgridView->setObjectName(QStringLiteral("fromgrid"));
    setCentralWidget(m_fromgridView);
    m_browsertext = new QLabel(this);
    m_browsertext->setObjectName(QStringLiteral("browsertext"));
    statusBar()->addWidget(m_browsertext, 1);
    resize(1100, 700);
    Grid& grid = fromgrid();
    grid.setFixedRows(1);
    setfromgridheaders();
    setfromgridcolwidths();
    setfromgridalignment();
    setcolumntypes();
    m_fromgridView->setGrid(&grid);
}

mainform::~mainform()
{
    resetHooks();
}

void mainform::fillHooks()
{
    fillwebhooks();
    Hooks& h = hooks();
    h.saveBeforeExit = [] { mainform_detail::saveFolderAndSettings(); };
    // The program ends on an error it cannot go on from. What must be saved was saved just before;
    // the unload event then saves nothing more.
    h.endProgram = [this] {
        m_skipshutdownsave = true;
        m_ending = true;
        QCoreApplication::exit(1);
    };
    h.browsertext = [this](const QString& text) { m_browsertext->setText(text); };
    h.setmaincaption = [this](const QString& caption) { setWindowTitle(caption); };
    h.showfromgrid = [this](bool visible) { m_fromgridView->setVisible(visible); };
    h.decoratefromgrid = [this] { m_fromgridView->applyColumnLayout(); };
    h.resetfromgridscroll = [this] { m_fromgridView->scrollToTop(); };
    h.updateebayclock = [] { updateebayclock(); };
    h.screensizetwips = [] {
        const QScreen* screen = QGuiApplication::primaryScreen();
        const QSize px = screen ? screen->availableGeometry().size() : QSize();
        return QSize(pixelsToTwips(px.width()).count(), pixelsToTwips(px.height()).count());
    };
    h.mainwindowplacement = [this] {
        const QRect r = geometry();
        MainWindowPlacement placement;
        placement.geometry = {pixelsToTwips(r.x()), pixelsToTwips(r.y()), pixelsToTwips(r.width()),
                              pixelsToTwips(r.height())};
        placement.normalState = !isMinimized() && !isMaximized();
        return std::optional<MainWindowPlacement>(placement);
    };
    h.setmainwindowgeometry = [this](const WindowGeometry& w) {
        setGeometry(twipsToPixels(w.left), twipsToPixels(w.top), twipsToPixels(w.width), twipsToPixels(w.height));
    };
    h.mainwindowminimised = [this] { return isMinimized(); };
    // Measured on the window's client area, which holds its size as soon as it is set: the child
    // widgets are laid out only when the window is shown, after the start-up has read these.
    h.mainwindowinnerwidth = [this] { return pixelsToTwips(width()).count(); };
    h.mainwindowinnerheight = [this] { return pixelsToTwips(height()).count(); };
    h.fromgridheight = [this] {
        if (layout())
            layout()->activate();
        return pixelsToTwips(m_fromgridView->height()).count();
    };
    h.currentprintername = [] { return QPrinterInfo::defaultPrinterName(); };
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
    QCoreApplication::processEvents();
    m_fromgridView->applyColumnLayout();
    show();
    hooks().decoratefromgrid();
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
