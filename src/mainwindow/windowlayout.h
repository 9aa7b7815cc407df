#pragma once

#include "platform/twips.h"

#include <QObject>
#include <QPointer>
#include <QString>

#include <array>

class QLabel;
class QMainWindow;
class QWidget;

namespace bm {

// A part's place in twips, in the window's inner coordinates (the client area below the menu bar;
// the toolbar is its top strip).
struct TwipsRect {
    Twips left;
    Twips top;
    Twips width;
    Twips height;
    bool operator==(const TwipsRect&) const = default;
};

// What the layout reads: the inner area (T, L, W, H), the toolbar's and status bar's heights, the
// tree's width, the view mode and the split position.
struct LayoutInput {
    Twips T, L, W, H;
    Twips tb, sb, tw;
    QString viewmode;
    Twips splitposition;
    // The browser pane's top and height before this layout: a view that hides the pane keeps them.
    Twips browserTop, browserHeight;
    // The width eBay's time needs in panel 2 in the panel's font; the panel is never narrower.
    Twips clockWidth{};
};

// Every part placed, in twips. The record grids share one place (`grids`: fromgrid and
// inventorygrid; togrid and archivegrid take the same).
struct ScreenLayout {
    TwipsRect toolbar;
    TwipsRect treeview;
    TwipsRect grids;
    TwipsRect webbrowser;
    bool browserVisible = false;
    TwipsRect statusbar;
    std::array<TwipsRect, 4> panels; // status bar panels 1 to 4, in the status bar's coordinates
    TwipsRect browsertext;
    TwipsRect progressbar;
};

// The whole layout of the main window for a view mode and a window size: "SPLIT" puts the record
// grid over the browser pane 40 twips apart, "BROWSER" shows the pane over a 20-twip strip of grid,
// anything else ("GRID") the grid alone. 40 twips lie between the tree and the work area.
ScreenLayout computeLayout(const LayoutInput& in);

// The width, in pixels, a status bar panel needs to show the widest time of eBay's clock
// ("mmm-dd-yy hh:mm") whole in its own font, its frame, margins and indent included.
int clockPanelWidth(const QLabel& panel);

// The parts of the main window that the layout places.
struct LayoutParts {
    QWidget* frame = nullptr; // the central widget: the inner area below the toolbar
    QWidget* toolbar = nullptr;
    QWidget* treeview = nullptr;
    QWidget* fromgrid = nullptr;
    QWidget* webbrowser = nullptr;
    QWidget* statusbar = nullptr;
    std::array<QWidget*, 4> panels{};
    QWidget* browsertext = nullptr;
    QWidget* progressbar = nullptr;
};

// The pointer over the window's own surface, which is also the state of a splitter drag.
enum class SplitterPointer { Default, WestEast, NorthSouth };

// Places the main window's parts: the full layout at each resize and view change, and the two
// splitters the seller drags in the gaps between the parts (tree against work area, record grid
// against browser pane). Works in twips throughout; each place is turned into pixels in one step
// when it is given to its widget.
class WindowLayout : public QObject
{
    Q_OBJECT

public:
    WindowLayout(QMainWindow& window, const LayoutParts& parts, QObject* parent = nullptr);

    // The grids that share the record grid's place, when they exist.
    void setGridWidget(int slot, QWidget* widget); // 0 inventorygrid, 1 togrid, 2 archivegrid

    // Lays every part out for `viewmode` and the window's size (nothing while minimised), then
    // yields to the event loop.
    void resizescreen();

    // The inner area now, in twips.
    Twips innerWidth() const;
    Twips innerHeight() const;
    Twips toolbarHeight() const;
    Twips statusbarHeight() const;

    // The places given last, in twips (what the splitters read and move).
    TwipsRect treeviewRect() const { return m_tree; }
    TwipsRect fromgridRect() const { return m_grid; }
    TwipsRect webbrowserRect() const { return m_browser; }
    TwipsRect browsertextRect() const { return m_browsertext; }
    const ScreenLayout& lastLayout() const { return m_last; }

    // The window's mouse events over its own surface, X and Y in twips of the inner area.
    void Form_MouseDown(int button, int shift, Twips x, Twips y);
    void Form_MouseMove(int button, int shift, Twips x, Twips y);
    void Form_MouseUp(int button, int shift, Twips x, Twips y);
    SplitterPointer pointer() const { return m_pointer; }
    bool splitterdrag() const { return m_splitterdrag; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void place(QWidget* widget, const TwipsRect& r) const;
    void placeGrids();
    void placeBrowser();
    void setPointer(SplitterPointer pointer);

    QMainWindow& m_window;
    LayoutParts m_parts;
    std::array<QPointer<QWidget>, 3> m_otherGrids;
    TwipsRect m_tree;
    TwipsRect m_grid;
    TwipsRect m_browser;
    TwipsRect m_browsertext;
    ScreenLayout m_last;
    SplitterPointer m_pointer = SplitterPointer::Default;
    bool m_splitterdrag = false;
    bool m_laying = false;
};

} // namespace bm
