#include "mainwindow/windowlayout.h"

#include "core/globals.h"
#include "core/settings.h"
#include "platform/eventloop.h"
#include "platform/gridview.h"
#include "platform/textvalues.h"

#include <QEvent>
#include <QFontMetrics>
#include <QLabel>
#include <QLayout>
#include <QMainWindow>
#include <QMouseEvent>
#include <QWidget>

#include <algorithm>

namespace bm {

namespace windowlayout_detail {

constexpr Twips kGap(40);     // between the tree and the work area, and the grid and the browser
constexpr Twips kDragGap(20); // the tree splitter during a drag
constexpr Twips kDragWidth(25);
constexpr Twips kDragGridGap(30); // the grid splitter during a drag
constexpr Twips kZone(40);        // either side of a splitter's edge

bool between(Twips low, Twips value, Twips high)
{
    return low < value && value < high;
}

int buttonsOf(Qt::MouseButtons buttons)
{
    int out = 0;
    if (buttons & Qt::LeftButton)
        out |= 1;
    if (buttons & Qt::RightButton)
        out |= 2;
    if (buttons & Qt::MiddleButton)
        out |= 4;
    return out;
}

int shiftOf(Qt::KeyboardModifiers modifiers)
{
    int out = 0;
    if (modifiers & Qt::ShiftModifier)
        out |= 1;
    if (modifiers & Qt::ControlModifier)
        out |= 2;
    if (modifiers & Qt::AltModifier)
        out |= 4;
    return out;
}

} // namespace windowlayout_detail

namespace wld = windowlayout_detail;

ScreenLayout computeLayout(const LayoutInput& in)
{
    const Twips zero(0);
    ScreenLayout out;
    out.toolbar = {in.L, in.T, in.W, in.tb};
    out.treeview = {in.L, in.tb + in.T, in.tw, in.H - (in.sb + in.tb)};
    const Twips treeTop = out.treeview.top;
    if (in.viewmode == QLatin1String("SPLIT"))
        out.grids = {zero, treeTop, zero, in.splitposition};
    else if (in.viewmode == QLatin1String("BROWSER"))
        out.grids = {zero, treeTop + Twips(20), zero, Twips(20)};
    else
        out.grids = {zero, treeTop, zero, in.H - (in.sb + in.tb)};
    out.grids.left = in.tw + in.L + wld::kGap;
    out.grids.width = in.W - (in.tw + wld::kGap);

    out.webbrowser = {zero, in.browserTop, zero, in.browserHeight};
    if (in.viewmode == QLatin1String("SPLIT")) {
        out.webbrowser.top = out.grids.height + (in.tb + in.T) + wld::kGap;
        out.webbrowser.height = in.H - (out.grids.height + (in.sb + in.tb) + Twips(30));
        out.browserVisible = true;
    } else if (in.viewmode == QLatin1String("BROWSER")) {
        out.webbrowser.top = in.tb + in.T;
        out.webbrowser.height = in.H - (in.sb + in.tb);
        out.browserVisible = true;
    }
    out.webbrowser.left = in.tw + in.L + wld::kGap;
    out.webbrowser.width = in.W - (in.tw + wld::kGap);

    // The status bar lies along the bottom; its panels side by side from its left edge.
    out.statusbar = {in.L, in.T + in.H - in.sb, in.W, in.sb};
    // 1300 twips hold the clock in the small fonts the layout was drawn for; a larger font widens
    // panel 2 rather than cutting the time, at the expense of panel 1 (the progress bar).
    const Twips panel2 = std::max(Twips(1300), in.clockWidth);
    const Twips panel4(800);
    const std::array<Twips, 4> widths = {in.tw - panel2, panel2, out.webbrowser.width - panel4, panel4};
    Twips left(0);
    for (size_t i = 0; i < widths.size(); ++i) {
        out.panels[i] = {left, zero, widths[i], in.sb};
        left = left + widths[i];
    }
    const Twips barTop = out.treeview.height + (in.tb + in.T);
    out.browsertext = {in.L + out.panels[2].left, barTop + Twips(10), out.panels[2].width, in.sb - Twips(20)};
    out.progressbar = {in.L + out.panels[0].left + Twips(5), barTop + Twips(40), out.panels[0].width - Twips(10),
                       in.sb - Twips(50)};
    return out;
}

int clockPanelWidth(const QLabel& panel)
{
    const QFontMetrics metrics = panel.fontMetrics();
    // Digits are as wide as one another in most faces, but not in all: every place takes the widest.
    QChar digit(u'0');
    for (char16_t d = u'1'; d <= u'9'; ++d) {
        if (metrics.horizontalAdvance(QChar(d)) > metrics.horizontalAdvance(digit))
            digit = QChar(d);
    }
    const QString numbers = QStringLiteral("-%1%1-%1%1 %1%1:%1%1").arg(digit);
    int text = 0;
    for (int month = 1; month <= 12; ++month) {
        const QString clock = englishMonthAbbrev(month) + numbers;
        // Measured as the label lays its text out (whole pixels rounded up), and by its ink, which
        // may reach past the advance (an overhanging last glyph).
        const QRect laid = metrics.boundingRect(QRect(0, 0, QWIDGETSIZE_MAX, QWIDGETSIZE_MAX),
                                                Qt::AlignLeft | Qt::TextSingleLine, clock);
        text = std::max({text, laid.width(), metrics.boundingRect(clock).width()});
    }
    // What the label keeps around its text: the frame and contents margins, its margin on each side
    // and, in a framed label without an indent of its own, an "x" of room on the side it is aligned
    // to (the label asks a whole "x" for it and draws the text half an "x" in).
    int around = panel.width() - panel.contentsRect().width() + 2 * panel.margin();
    int indent = panel.indent();
    if (indent < 0 && panel.frameWidth() > 0)
        indent = metrics.horizontalAdvance(QLatin1Char('x'));
    if (indent > 0 && (panel.alignment() & (Qt::AlignLeft | Qt::AlignRight)))
        around += indent;
    return text + around;
}

WindowLayout::WindowLayout(QMainWindow& window, const LayoutParts& parts, QObject* parent)
    : QObject(parent)
    , m_window(window)
    , m_parts(parts)
{
    m_parts.frame->installEventFilter(this);
    m_parts.frame->setMouseTracking(true);
}

void WindowLayout::setGridWidget(int slot, QWidget* widget)
{
    if (slot >= 0 && slot < static_cast<int>(m_otherGrids.size()))
        m_otherGrids[static_cast<size_t>(slot)] = widget;
}

Twips WindowLayout::toolbarHeight() const
{
    return m_parts.toolbar && m_parts.toolbar->isVisibleTo(&m_window) ? pixelsToTwips(m_parts.toolbar->height())
                                                                      : Twips(0);
}

Twips WindowLayout::statusbarHeight() const
{
    return pixelsToTwips(m_parts.statusbar->height());
}

Twips WindowLayout::innerWidth() const
{
    return pixelsToTwips(m_parts.frame->width());
}

Twips WindowLayout::innerHeight() const
{
    return pixelsToTwips(m_parts.frame->height()) + toolbarHeight();
}

void WindowLayout::place(QWidget* widget, const TwipsRect& r) const
{
    if (!widget)
        return;
    // The frame starts below the toolbar: a place in the inner area moves up by the toolbar's height.
    const Twips top = r.top - toolbarHeight();
    const int w = twipsToPixels(r.width);
    const int h = twipsToPixels(r.height);
    // A size the widget cannot take (a very small window) leaves that one part where it was.
    if (w < 0 || h < 0)
        return;
    widget->setGeometry(twipsToPixels(r.left), twipsToPixels(top), w, h);
}

void WindowLayout::placeGrids()
{
    place(m_parts.fromgrid, m_grid);
    for (const QPointer<QWidget>& other : m_otherGrids)
        place(other.data(), m_grid);
}

void WindowLayout::placeBrowser()
{
    place(m_parts.webbrowser, m_browser);
}

void WindowLayout::resizescreen()
{
    if (m_window.isMinimized())
        return;
    // A hidden window's own layout (menu bar, toolbar, central widget) is made only when asked.
    if (m_window.layout())
        m_window.layout()->activate();
    Twips tw = settings().treewidth;
    if (tw <= Twips(0))
        tw = Twips(innerWidth().count() / 5);
    Twips clockWidth(0);
    if (const auto* clock = qobject_cast<const QLabel*>(m_parts.panels[1]))
        clockWidth = pixelsToTwips(clockPanelWidth(*clock));
    const LayoutInput in{Twips(0), Twips(0),     innerWidth(),      innerHeight(), toolbarHeight(),  statusbarHeight(),
                         tw,       g().viewmode, g().splitposition, m_browser.top, m_browser.height, clockWidth};
    const ScreenLayout out = computeLayout(in);
    m_last = out;
    m_tree = out.treeview;
    m_grid = out.grids;
    m_browser = out.webbrowser;
    m_browsertext = out.browsertext;
    m_laying = true;
    place(m_parts.treeview, m_tree);
    placeGrids();
    if (!out.browserVisible && m_parts.webbrowser)
        m_parts.webbrowser->setVisible(false);
    placeBrowser();
    place(m_parts.statusbar, out.statusbar);
    for (size_t i = 0; i < out.panels.size(); ++i) {
        if (QWidget* panel = m_parts.panels[i]) {
            const TwipsRect& r = out.panels[i];
            if (r.width >= Twips(0))
                panel->setGeometry(twipsToPixels(r.left), 0, twipsToPixels(r.width), twipsToPixels(r.height));
        }
    }
    place(m_parts.browsertext, out.browsertext);
    place(m_parts.progressbar, out.progressbar);
    if (m_parts.browsertext)
        m_parts.browsertext->raise();
    if (m_parts.progressbar)
        m_parts.progressbar->raise();
    m_laying = false;
    doevents();
}

void WindowLayout::setPointer(SplitterPointer pointer)
{
    m_pointer = pointer;
    switch (pointer) {
    case SplitterPointer::Default:
        m_parts.frame->unsetCursor();
        break;
    case SplitterPointer::WestEast:
        m_parts.frame->setCursor(Qt::SizeHorCursor);
        break;
    case SplitterPointer::NorthSouth:
        m_parts.frame->setCursor(Qt::SizeVerCursor);
        break;
    }
}

void WindowLayout::Form_MouseDown(int button, int shift, Twips x, Twips y)
{
    (void)button;
    (void)shift;
    const Twips tw = m_tree.width;
    const Twips tb = toolbarHeight();
    const Twips T(0);
    if (wld::between(tw - wld::kZone, x, tw + wld::kZone))
        setPointer(SplitterPointer::WestEast);
    // Tested second, so it wins where both zones meet; in every view mode.
    const Twips edge = T + tb + m_grid.height;
    if (wld::between(edge - wld::kZone, y, edge + wld::kZone))
        setPointer(SplitterPointer::NorthSouth);
    if (m_pointer != SplitterPointer::Default)
        m_splitterdrag = true;
}

void WindowLayout::Form_MouseMove(int button, int shift, Twips x, Twips y)
{
    (void)button;
    (void)shift;
    if (!m_splitterdrag)
        return;
    const Twips W = innerWidth();
    const Twips H = innerHeight();
    const Twips tb = toolbarHeight();
    const Twips sb = statusbarHeight();
    const Twips T(0);
    if (m_pointer == SplitterPointer::WestEast) {
        if (!wld::between(Twips(50), x, W - Twips(50)))
            return;
        m_tree.width = x;
        settings().treewidth = x;
        place(m_parts.treeview, m_tree);
        m_grid.left = m_tree.left + x + wld::kDragGap;
        m_grid.width = W - (m_tree.width + wld::kDragWidth);
        placeGrids();
        m_browser.left = m_grid.left;
        m_browser.width = m_grid.width;
        placeBrowser();
        return;
    }
    if (m_pointer == SplitterPointer::NorthSouth) {
        if (wld::between(T + tb + Twips(300), y, H - tb)) {
            m_grid.height = y - (tb + wld::kDragGridGap);
            placeGrids();
        }
        // The split follows the grid's height whether it moved or not.
        g().splitposition = m_grid.height;
        m_browser.top = m_grid.height + (tb + T) + wld::kDragGridGap;
        m_browser.height = H - (m_grid.height + (sb + tb) + wld::kDragGridGap);
        placeBrowser();
    }
}

void WindowLayout::Form_MouseUp(int button, int shift, Twips x, Twips y)
{
    (void)button;
    (void)shift;
    (void)x;
    (void)y;
    setPointer(SplitterPointer::Default);
    if (m_splitterdrag) {
        m_splitterdrag = false;
        resizescreen();
    }
}

bool WindowLayout::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_parts.frame) {
        switch (event->type()) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseMove:
        case QEvent::MouseButtonRelease: {
            auto* mouse = static_cast<QMouseEvent*>(event);
            const QPoint at = mouse->position().toPoint();
            const Twips x = pixelsToTwips(at.x());
            const Twips y = pixelsToTwips(at.y()) + toolbarHeight();
            const int shift = wld::shiftOf(mouse->modifiers());
            if (event->type() == QEvent::MouseButtonPress)
                Form_MouseDown(wld::buttonsOf(mouse->button()), shift, x, y);
            else if (event->type() == QEvent::MouseMove)
                Form_MouseMove(wld::buttonsOf(mouse->buttons()), shift, x, y);
            else
                Form_MouseUp(wld::buttonsOf(mouse->button()), shift, x, y);
            return true;
        }
        case QEvent::Resize:
            // The window's resize event: the frame follows the window's client area.
            if (!m_laying)
                resizescreen();
            return false;
        default:
            break;
        }
    }
    return QObject::eventFilter(watched, event);
}

} // namespace bm
