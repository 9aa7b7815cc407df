#include "mainwindow/tipform.h"
#include "mainwindow/workarea.h"

#include "buyers/feedbackrecords.h"
#include "core/configfile.h"
#include "core/globals.h"
#include "core/helpers.h"
#include "core/recordcolumnkeys.h"
#include "core/recordgrids.h"
#include "core/settings.h"
#include "core/windowstate.h"
#include "mainwindow/settingssave.h"
#include "platform/browser.h"
#include "platform/dialogs.h"
#include "platform/eventloop.h"
#include "platform/gridview.h"
#include "platform/textvalues.h"
#include "platform/windowplace.h"
#include "web/ebayvars.h"

#include <QCloseEvent>
#include <QFileInfo>
#include <QImageReader>
#include <QMainWindow>
#include <QPainter>
#include <QShortcut>

#include <exception>

namespace bm {

namespace tipwallpaper_detail {

// The whole-number value of a text as the tip count reads it: the number at its start, 0 when none.
int leadingWhole(const QString& text)
{
    const std::optional<DecimalNumber> n = leadingDecimal(text, NumberRule::Plain);
    if (!n || n->negative || n->whole.empty())
        return 0;
    if (n->whole.size() > 9)
        return 999999999;
    return std::stoi(n->whole);
}

// The "&No WallPaper" menu item, when the menus have it.
void tickNoWallpaper(bool ticked)
{
    CommandModel& menus = windowstate().menus;
    if (menus.contains(QStringLiteral("nowallp")))
        menus.setChecked(QStringLiteral("nowallp"), ticked);
}

} // namespace tipwallpaper_detail

namespace twd = tipwallpaper_detail;

// ---- tip of the day ----

int nexttipnumber(int tipnumber, int maxtip)
{
    const int next = tipnumber + 1;
    return maxtip < next ? 1 : next;
}

QString tippageaddress(int tipnumber)
{
    return vendorsite() + QStringLiteral("/Tips/dyn%1.htm").arg(tipnumber);
}

tipform::tipform(QWidget* parent)
    : QWidget(parent, Qt::Window)
{
    setupUi(this);
    setAttribute(Qt::WA_DeleteOnClose);
    // Escape closes it as it closes any small window, wherever the focus is (the tip's page too).
    auto* escape = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    escape->setContext(Qt::WindowShortcut);
    connect(escape, &QShortcut::activated, this, &QWidget::close);
    StatusBar1->setFixedHeight(twipsToPixels(Twips(360)));
    // Laid out before the first page loads: the engine holds back a page of no size.
    Form_Resize();
}

void tipform::Form_Load(int maxtip)
{
    const int next = nexttipnumber(settings().tipnumber, maxtip);
    setSetting(&Settings::tipnumber, static_cast<std::int16_t>(next));
    WebBrowser1->Navigate(tippageaddress(next));
    doevents();
    // Over the middle of the main window, where the seller looks after the start; a window of its
    // own would otherwise open wherever the window system puts new windows.
    if (const QWidget* main = parentWidget() ? parentWidget()->window() : nullptr) {
        QRect place = geometry();
        place.moveCenter(main->geometry().center());
        placewindow(*this, place);
    }
    show();
    raise();
    activateWindow();
}

void tipform::Form_Resize()
{
    // Failures while laying out are ignored: a size a part cannot take leaves it where it was.
    const Twips w = pixelsToTwips(width());
    const Twips h = pixelsToTwips(height());
    const Twips sb = pixelsToTwips(StatusBar1->height());
    const Twips browserHeight = h - sb;
    if (w < Twips(0) || browserHeight < Twips(0))
        return;
    StatusBar1->setGeometry(0, twipsToPixels(browserHeight), twipsToPixels(w), twipsToPixels(sb));
    WebBrowser1->setGeometry(0, 0, twipsToPixels(w), twipsToPixels(browserHeight));
    // The check box's top lies 50 twips below the browser; it is placed in the status bar.
    const Twips checkHeight = sb - Twips(100);
    if (checkHeight > Twips(0))
        Check1->setGeometry(twipsToPixels(Twips(200)), twipsToPixels(Twips(50)), twipsToPixels(w - Twips(400)),
                            twipsToPixels(checkHeight));
}

void tipform::Form_Unload()
{
    if (Check1->isChecked())
        setSetting(&Settings::tod, false);
}

void tipform::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    Form_Resize();
}

void tipform::closeEvent(QCloseEvent* event)
{
    Form_Unload();
    event->accept();
}

tipform* WorkArea::tipWindow() const
{
    return qobject_cast<tipform*>(m_tip.data());
}

void showtipoftheday()
{
    WorkArea* area = WorkArea::current();
    if (!area || !settings().tod)
        return;
    // Without a table (and none to be had now) the tip waits: the program starts, and the next
    // sign-in fetches the table.
    if (!tryinstallebayvars()) {
        windowstate().status.setText(
            QStringLiteral("Tip of the Day skipped: the eBay variables table could not be downloaded"));
        return;
    }
    int maxtip = 0;
    try {
        maxtip = twd::leadingWhole(getebayvar(QStringLiteral("maxtip"), 1));
    } catch (const std::exception&) {
        // The lookup told the seller; a missing count counts 0.
    }
    auto* tip = new tipform(area->fromgridView().window());
    area->setTipWindow(tip);
    tip->Form_Load(maxtip);
}

// ---- wallpaper ----

bool WorkArea::setWallpaper(const QString& path, bool centred)
{
    QImageReader reader(path);
    const QImage image = reader.read();
    if (image.isNull())
        return false;
    m_wallpaper = QPixmap::fromImage(image);
    m_wallpaperCentred = centred;
    paintWallpaper();
    return true;
}

void WorkArea::clearWallpaper()
{
    m_wallpaper = QPixmap();
    paintWallpaper();
}

void WorkArea::paintWallpaper()
{
    QWidget* viewport = m_fromgrid->viewport();
    QPalette palette = viewport->palette();
    const QColor base = m_fromgrid->palette().color(QPalette::Base);
    if (m_wallpaper.isNull()) {
        palette.setBrush(QPalette::Base, base);
    } else if (!m_wallpaperCentred) {
        palette.setBrush(QPalette::Base, QBrush(m_wallpaper));
    } else {
        QPixmap canvas(viewport->size().expandedTo(QSize(1, 1)));
        canvas.fill(base);
        QPainter painter(&canvas);
        painter.drawPixmap((canvas.width() - m_wallpaper.width()) / 2, (canvas.height() - m_wallpaper.height()) / 2,
                           m_wallpaper);
        painter.end();
        palette.setBrush(QPalette::Base, QBrush(canvas));
    }
    viewport->setPalette(palette);
    viewport->update();
}

void applywallpaper()
{
    Settings& s = settings();
    WorkArea* area = WorkArea::current();
    if (s.wallpaperpath.isEmpty()) {
        twd::tickNoWallpaper(true);
        if (area)
            area->clearWallpaper();
        return;
    }
    if (!QFileInfo::exists(s.wallpaperpath)) {
        setSetting(&Settings::wallpaperpath, QString());
        twd::tickNoWallpaper(true);
        if (area)
            area->clearWallpaper();
        return;
    }
    if (area && !area->setWallpaper(s.wallpaperpath, s.wallpapercentered)) {
        // A file that is no picture: no wallpaper from now on.
        setSetting(&Settings::wallpapercentered, false);
        setSetting(&Settings::wallpaperpath, QString());
        twd::tickNoWallpaper(true);
        area->clearWallpaper();
        saveSettings();
        return;
    }
    twd::tickNoWallpaper(false);
}

void choosewallpaper()
{
    try {
        const QString path =
            dialogs().openFileName(QString(), QString(), QStringLiteral("Pictures (*.jpg *.gif *.bmp *.ico)"));
        // Cancel leaves the wallpaper and the settings as they are.
        if (path.isEmpty())
            return;
        setSetting(&Settings::wallpaperpath, path);
        saveSettings();
        applywallpaper();
    } catch (const std::exception&) {
        setSetting(&Settings::wallpaperpath, QString());
        saveSettings();
        applywallpaper();
        twd::tickNoWallpaper(true);
    }
}

// ---- the feedback popup ----

std::optional<QString> feedbackreceivedtext(const QString& userid, const QString& itemnumber)
{
    try {
        if (const std::optional<StoredFeedback> stored = storedfeedback(userid, itemnumber))
            return stored->userid + QStringLiteral(" says : ") + stored->comment;
    } catch (const std::exception&) {
        // An unreadable file shows nothing.
    }
    return std::nullopt;
}

void showfeedbackreceived(int row)
{
    Grid& grid = fromgrid();
    if (row < 1 || row >= grid.Rows())
        return;
    const std::optional<QString> text =
        feedbackreceivedtext(grid.text(row, col::UserID), grid.text(row, col::ItemNumber));
    if (text)
        msgbox(*text, MsgButtons::OkOnly, QStringLiteral("Feedback Received"), MsgIcon::Information);
}

} // namespace bm
