/*
 * Checks how the main window's inner area is divided among toolbar, tree, grids, browser pane and
 * status bar. Some tests pass plain numbers to computeLayout and fitwindowtoscreen and need no
 * window. The fixture's tests show a real mainform, steer it through the shared settings(), g()
 * and windowstate(), and compare the widgets' pixels with the twips in lastLayout(). Tests that
 * write g().viewmode call setviewmode() or resizescreen() before they read a result. Splitter
 * tests send a press, moves and a release in that order: the press picks the splitter, and the
 * release restores the resting gaps.
 */
#include "support/testenv.h"
#include "support/valueprinters.h"

#include "core/globals.h"
#include "core/settings.h"
#include "core/windowstate.h"
#include "mainwindow/mainform.h"
#include "mainwindow/windowlayout.h"
#include "mainwindow/workarea.h"
#include "platform/browser.h"
#include "platform/gridview.h"
#include "platform/windowplace.h"

#include <QLabel>
#include <QTest>
#include <QToolBar>

#include <gtest/gtest.h>

namespace bm::windowlayout_test {
namespace {

// The last two numbers are a width and a height, not a right and a bottom edge.
TwipsRect rect(int left, int top, int width, int height)
{
    return {Twips(left), Twips(top), Twips(width), Twips(height)};
}

// Inner area 15000 x 9000 twips, toolbar 500, status bar 300, tree 3000, split at 4000; the browser
// pane stood at 1111 / 2222 before.
LayoutInput input(const char* mode)
{
    // The fields are filled by position, so their order must match LayoutInput. The clock width is
    // not given here and keeps its default. 1111 and 2222 fit no sum of the other sizes, so
    // finding them in a result proves the pane's old place was carried over.
    return {Twips(0),    Twips(0),    Twips(15000), Twips(9000),
            Twips(500),  Twips(300),  Twips(3000),  QString::fromLatin1(mode),
            Twips(4000), Twips(1111), Twips(2222)};
}

// The right side starts at 3000 + 40 = 3040 and is 15000 - 3040 = 11960 wide. A part that fills
// the height gets 9000 - 500 - 300 = 8200. In SPLIT the pane starts at 500 + 4000 + 40 = 4540 and
// is 9000 - (4000 + 300 + 500 + 30) = 4170 high. With the grid alone the pane is hidden and keeps
// its old top and height, while its left and width still follow the tree. The mode is compared
// with case, so "Split" is not "SPLIT".
TEST(ComputeLayout, EachViewModePlacesTheGridsAndTheBrowserPane)
{
    const struct {
        const char* mode;
        TwipsRect grids;
        TwipsRect browser;
        bool browserVisible;
    } cases[] = {
        {"SPLIT", rect(3040, 500, 11960, 4000), rect(3040, 4540, 11960, 4170), true},
        {"BROWSER", rect(3040, 520, 11960, 20), rect(3040, 500, 11960, 8200), true},
        {"GRID", rect(3040, 500, 11960, 8200), rect(3040, 1111, 11960, 2222), false},
        // Any other value is laid out as the grid alone.
        {"Split", rect(3040, 500, 11960, 8200), rect(3040, 1111, 11960, 2222), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mode);
        const ScreenLayout out = computeLayout(input(c.mode));
        EXPECT_EQ(out.toolbar, rect(0, 0, 15000, 500));
        EXPECT_EQ(out.treeview, rect(0, 500, 3000, 8200));
        EXPECT_EQ(out.grids, c.grids);
        EXPECT_EQ(out.webbrowser, c.browser);
        EXPECT_EQ(out.browserVisible, c.browserVisible);
    }
}

// The saved rectangle excludes the frame, so the room is the area less the margins: 1440 - 8 =
// 1432 by 860 - 38 = 822, starting at 4, 74. A size is cut down only if it exceeds that room;
// otherwise the window just moves. For the right and bottom case this gives x = 1440 - 4 - 800 =
// 636 and y = 900 - 4 - 600 = 296.
TEST(FitWindowToScreen, AWindowNeverOpensPastTheEdgesOfTheScreenItOpensOn)
{
    // A 1440 x 860 area below a 40-pixel panel, and a second screen to the right of it; frames of
    // 4 pixels with a 30-pixel title bar.
    const QRect screen(0, 40, 1440, 860);
    const QRect right(1440, 0, 1920, 1080);
    // QMargins takes left, top, right, bottom: the 34 is the title bar's 30 plus the 4 of the
    // frame.
    const QMargins frame(4, 34, 4, 4);
    const struct {
        const char* name;
        QRect wanted;
        QRect area;
        QRect placed;
    } cases[] = {
        {"fits: kept as it is", QRect(100, 120, 800, 600), screen, QRect(100, 120, 800, 600)},
        {"saved on a larger screen", QRect(100, 100, 2400, 1500), screen, QRect(4, 74, 1432, 822)},
        {"past the right and bottom edges", QRect(1000, 700, 800, 600), screen, QRect(636, 296, 800, 600)},
        {"above and left of the area", QRect(-300, 10, 800, 600), screen, QRect(4, 74, 800, 600)},
        {"on the second screen", QRect(3000, 900, 800, 600), right, QRect(2556, 476, 800, 600)},
        {"no screen known: as saved", QRect(5, 6, 7, 8), QRect(), QRect(5, 6, 7, 8)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QRect placed = fitwindowtoscreen(c.wanted, c.area, frame);
        EXPECT_EQ(placed, c.placed);
        // The empty area of the last case can contain nothing, so the frame is checked only where
        // a screen is known.
        if (!c.area.isEmpty()) {
            EXPECT_TRUE(c.area.contains(placed.marginsAdded(frame))) << "the frame too is on the screen";
        }
    }
}

TEST(ComputeLayout, TheStatusBarPanelsTheAddressLineAndTheProgressBarFollowTreeAndBrowser)
{
    // Panels are measured from the status bar's own corner, so their top is 0, while the address
    // line and the progress bar are measured from the inner area, hence 8710 and 8740. The first
    // two panels share the tree's width, 1700 + 1300 = 3000, which puts panel 3 where the tree
    // ends.
    const ScreenLayout out = computeLayout(input("SPLIT"));
    EXPECT_EQ(out.statusbar, rect(0, 8700, 15000, 300));
    EXPECT_EQ(out.panels[0], rect(0, 0, 1700, 300));
    EXPECT_EQ(out.panels[1], rect(1700, 0, 1300, 300));
    EXPECT_EQ(out.panels[2], rect(3000, 0, 11160, 300));
    EXPECT_EQ(out.panels[3], rect(14160, 0, 800, 300));
    EXPECT_EQ(out.browsertext, rect(3000, 8710, 11160, 280));
    EXPECT_EQ(out.progressbar, rect(5, 8740, 1690, 250));

    // A clock wider than 1300 twips widens panel 2 at the expense of panel 1; panel 3 follows it.
    LayoutInput wide = input("SPLIT");
    // Panel 1 gives up what the clock needs, 3000 - 1800 = 1200, so the address line over panel 3
    // need not move.
    wide.clockWidth = Twips(1800);
    const ScreenLayout widened = computeLayout(wide);
    EXPECT_EQ(widened.panels[0], rect(0, 0, 1200, 300));
    EXPECT_EQ(widened.panels[1], rect(1200, 0, 1800, 300));
    EXPECT_EQ(widened.panels[2], rect(3000, 0, 11160, 300));
}

// The main window on the screen, laid out in twips.
class WindowLayoutTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The predicate accepts only hosts that start with 127. It is set before the window is
        // built, so the browser pane never exists without it.
        setBrowserAddressFilter([](const QUrl& url) { return url.host().startsWith(QLatin1String("127.")); });
        // These starting values are written before the form is built, and the tests below count on
        // them: the grid starts at 2400 + 40 = 2440 and the split stands at 3000.
        settings().treewidth = Twips(2400);
        g().splitposition = Twips(3000);
        g().viewmode = QStringLiteral("SPLIT");
        window = std::make_unique<mainform>();
        window->resize(1200, 800);
        window->show();
        // A failed ASSERT leaves SetUp at once. Waiting for exposure makes sure the window has its
        // real size before setviewmode() lays it out.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
        setviewmode();
    }
    void TearDown() override
    {
        // The window goes first, so that the address filter outlives the browser pane.
        window.reset();
        setBrowserAddressFilter({});
    }
    WindowLayout& layout() { return window->workArea().layout(); }
    // The pointer is dereferenced unchecked: the name must be the object name of a widget in the
    // window.
    QWidget& widget(const char* name) { return *window->findChild<QWidget*>(QLatin1String(name)); }
    // Where a part in twips of the inner area lands on the central widget, in pixels.
    QRect pixels(const TwipsRect& r)
    {
        // The central widget begins below the toolbar, so a top equal to the toolbar's height
        // becomes pixel 0. Width and height are converted by themselves, not as the difference of
        // two converted edges, and an expectation must round the same way to match.
        return QRect(twipsToPixels(r.left), twipsToPixels(r.top - layout().toolbarHeight()), twipsToPixels(r.width),
                     twipsToPixels(r.height));
    }
    void expectPlacedAsComputed()
    {
        const ScreenLayout& l = layout().lastLayout();
        // A part whose computed size is negative (a very narrow tree) stays where it was.
        const auto expectAt = [this](const char* name, const TwipsRect& r) {
            if (r.width >= Twips(0) && r.height >= Twips(0)) {
                EXPECT_EQ(widget(name).geometry(), pixels(r)) << name;
            }
        };
        expectAt("treeview", l.treeview);
        expectAt("fromgrid", l.grids);
        expectAt("browsertext", l.browsertext);
        expectAt("ProgressBar", l.progressbar);
        // isVisibleTo() asks whether the pane would show with its window, so the answer does not
        // depend on the window itself being on the screen. A hidden pane's rectangle is not
        // compared.
        EXPECT_EQ(widget("WebBrowser").isVisibleTo(window.get()), l.browserVisible);
        if (l.browserVisible) {
            expectAt("WebBrowser", l.webbrowser);
        }
    }

    std::unique_ptr<mainform> window;
};

TEST_F(WindowLayoutTest, EachViewModeLaysTheWindowOutAndAResizeLaysItOutAgain)
{
    for (const char* mode : {"GRID", "SPLIT", "BROWSER"}) {
        SCOPED_TRACE(mode);
        g().viewmode = QString::fromLatin1(mode);
        setviewmode();
        const ScreenLayout& l = layout().lastLayout();
        EXPECT_EQ(l.toolbar.width, layout().innerWidth());
        EXPECT_EQ(l.treeview.width, Twips(2400));
        EXPECT_EQ(l.grids.left, Twips(2440));
        expectPlacedAsComputed();

        window->resize(900, 600);
        // Lets the pending resize events run, so that the layout read next belongs to the new
        // size.
        QTest::qWait(0);
        EXPECT_EQ(layout().lastLayout().grids.width, layout().innerWidth() - Twips(2440));
        EXPECT_EQ(layout().lastLayout().treeview.height,
                  layout().innerHeight() - layout().statusbarHeight() - layout().toolbarHeight());
        expectPlacedAsComputed();
        window->resize(1200, 800);
        QTest::qWait(0);
    }
}

TEST_F(WindowLayoutTest, EBaysTimeShowsWholeInItsPanelInThePanelsFont)
{
    auto& panel = *window->findChild<QLabel*>(QStringLiteral("Panel2"));
    const QFont desktop = panel.font();
    QFont large = desktop;
    large.setPointSizeF(desktop.pointSizeF() * 1.5);
    for (const QFont& font : {desktop, large}) {
        SCOPED_TRACE(font.toString().toStdString());
        panel.setFont(font);
        // Changing the font alone does not move the panels; the layout has to run again to give
        // the clock the width its new font needs.
        resizescreen();
        // "May" and "Mar" are the widest months in most faces, "Dec" what the seller saw cut.
        for (const char* clock : {"Dec-15-26 14:05", "May-28-26 08:08", "Mar-30-26 23:59", "Jan-01-27 00:00"}) {
            SCOPED_TRACE(clock);
            windowstate().status.setPanel(2, QString::fromLatin1(clock));
            ASSERT_EQ(panel.text(), QString::fromLatin1(clock));
            EXPECT_LE(panel.fontMetrics().horizontalAdvance(panel.text()), panel.contentsRect().width());
            EXPECT_LE(panel.sizeHint().width(), panel.width());
        }
        // The address line, laid over panel 3, leaves the clock's text uncovered.
        QWidget& line = widget("browsertext");
        // Measures where the text ends, by the size hint, not where the panel ends. mapTo()
        // requires the address line's parent to be an ancestor of the panel, and geometry() uses
        // that same parent's coordinates.
        const int clockEnd = panel.mapTo(line.parentWidget(), QPoint(panel.sizeHint().width(), 0)).x();
        EXPECT_LE(clockEnd, line.geometry().left());
    }
    panel.setFont(desktop);
}

TEST_F(WindowLayoutTest, AMinimisedWindowKeepsEveryPartWhereItWas)
{
    // A copy, not a reference: lastLayout() would otherwise be compared with itself.
    const ScreenLayout before = layout().lastLayout();
    window->showMinimized();
    g().viewmode = QStringLiteral("GRID");
    resizescreen();
    EXPECT_EQ(layout().lastLayout().grids, before.grids);
    window->showNormal();
    // Restored, the window takes up the GRID mode set while it was minimised: the grids are now as
    // high as the tree.
    resizescreen();
    EXPECT_EQ(layout().lastLayout().grids.height, layout().lastLayout().treeview.height);
}

TEST_F(WindowLayoutTest, TheTreeSplitterMovesWithinFiftyTwipsOfEitherEdge)
{
    const Twips W = layout().innerWidth();
    const Twips tb = layout().toolbarHeight();
    // 6000 lies well below the split at 3000, which keeps the press out of the grid splitter's
    // zone; that one would win.
    const Twips y = tb + Twips(6000);
    layout().Form_MouseDown(1, 0, Twips(2400 + 39), y);
    ASSERT_EQ(layout().pointer(), SplitterPointer::WestEast);
    ASSERT_TRUE(layout().splitterdrag());

    // The bounds are exclusive: x must be above 50 and below W - 50. A move outside them is
    // ignored, not clamped, so the tree keeps its 2400.
    for (const Twips x : {Twips(50), W - Twips(50), W}) {
        layout().Form_MouseMove(1, 0, x, y);
        EXPECT_EQ(layout().treeviewRect().width, Twips(2400)) << x.count();
    }
    layout().Form_MouseMove(1, 0, Twips(51), y);
    EXPECT_EQ(layout().treeviewRect().width, Twips(51));
    EXPECT_EQ(settings().treewidth, Twips(51));
    // During the drag the work area keeps 20 twips from the tree...
    EXPECT_EQ(layout().fromgridRect().left, Twips(71));
    EXPECT_EQ(layout().webbrowserRect().left, Twips(71));
    // The grid starts at 51 + 20 = 71 and stops 5 twips short of the right edge: W - 71 - 5 = W -
    // 76.
    EXPECT_EQ(layout().fromgridRect().width, W - Twips(76));
    EXPECT_EQ(widget("fromgrid").geometry().left(), twipsToPixels(Twips(71)));
    // ...and 40 once it is released.
    layout().Form_MouseUp(1, 0, Twips(51), y);
    EXPECT_EQ(layout().pointer(), SplitterPointer::Default);
    EXPECT_FALSE(layout().splitterdrag());
    EXPECT_EQ(layout().fromgridRect().left, Twips(91));
    expectPlacedAsComputed();
}

TEST_F(WindowLayoutTest, TheGridSplitterSetsTheSplitAndTheBrowserPaneEvenWhereTheGridsCannotMove)
{
    const Twips H = layout().innerHeight();
    const Twips tb = layout().toolbarHeight();
    const Twips sb = layout().statusbarHeight();
    const Twips x(8000);
    layout().Form_MouseDown(1, 0, x, tb + Twips(3000) + Twips(39));
    ASSERT_EQ(layout().pointer(), SplitterPointer::NorthSouth);

    // The grid ends 30 twips above the pointer, 5000 - 30 = 4970, and the pane starts 30 below
    // that, right at the pointer. Releasing widens the gap to the resting 40.
    layout().Form_MouseMove(1, 0, x, tb + Twips(5000));
    EXPECT_EQ(layout().fromgridRect().height, Twips(5000) - Twips(30));
    EXPECT_EQ(g().splitposition, Twips(4970));
    EXPECT_EQ(layout().webbrowserRect().top, Twips(4970) + tb + Twips(30));
    EXPECT_EQ(layout().webbrowserRect().height, H - (Twips(4970) + sb + tb + Twips(30)));

    // Above T + tb + 300 or below H - tb the grids stay, the split and the pane follow the grid.
    for (const Twips y : {tb + Twips(300), H - tb, H}) {
        layout().Form_MouseMove(1, 0, x, y);
        EXPECT_EQ(layout().fromgridRect().height, Twips(4970)) << y.count();
        EXPECT_EQ(g().splitposition, Twips(4970));
    }
    layout().Form_MouseUp(1, 0, x, H);
    EXPECT_EQ(layout().webbrowserRect().top, Twips(4970) + tb + Twips(40));
    expectPlacedAsComputed();

    // A release without a press on a splitter only puts the pointer back.
    const ScreenLayout before = layout().lastLayout();
    layout().Form_MouseUp(1, 0, x, Twips(100));
    EXPECT_EQ(layout().lastLayout().grids, before.grids);
}

TEST_F(WindowLayoutTest, InTheGridViewTheGridSplitterStillTakesItsZoneAndWinsOverTheTrees)
{
    g().viewmode = QStringLiteral("GRID");
    setviewmode();
    const Twips tb = layout().toolbarHeight();
    const Twips bottom = tb + layout().fromgridRect().height;
    // This point is on the tree's right edge and 10 twips above the grid's bottom, so both
    // splitters could claim it.
    layout().Form_MouseDown(1, 0, Twips(2400), bottom - Twips(10));
    ASSERT_EQ(layout().pointer(), SplitterPointer::NorthSouth);
    layout().Form_MouseMove(1, 0, Twips(2400), tb + Twips(2000));
    // The split is stored during the drag even though this view does not use it: 2000 - 30 = 1970.
    EXPECT_EQ(g().splitposition, Twips(1970));
    layout().Form_MouseUp(1, 0, Twips(2400), tb + Twips(2000));
    // The grid view fills the height again; the next split view uses the new split.
    EXPECT_EQ(layout().fromgridRect().height, layout().treeviewRect().height);
    g().viewmode = QStringLiteral("SPLIT");
    setviewmode();
    EXPECT_EQ(layout().fromgridRect().height, Twips(1970));
}

TEST_F(WindowLayoutTest, TheMouseInTheGapsIsTheSplitters)
{
    // The gap between the tree and the grid, halfway down the tree.
    QWidget& frame = widget("centralwidget");
    const int gapX = twipsToPixels(Twips(2400 + 20));
    const int y = widget("treeview").geometry().center().y();
    QTest::mousePress(&frame, Qt::LeftButton, {}, QPoint(gapX, y));
    EXPECT_EQ(layout().pointer(), SplitterPointer::WestEast);
    EXPECT_EQ(frame.cursor().shape(), Qt::SizeHorCursor);
    QTest::mouseMove(&frame, QPoint(twipsToPixels(Twips(3000)), y));
    // This move is built by hand to state that the left button is held, which a drag needs.
    // sendEvent() delivers it before returning, so it is handled ahead of the release.
    QMouseEvent move(QEvent::MouseMove, QPointF(twipsToPixels(Twips(3000)), y),
                     frame.mapToGlobal(QPointF(twipsToPixels(Twips(3000)), y)), Qt::NoButton, Qt::LeftButton,
                     Qt::NoModifier);
    QCoreApplication::sendEvent(&frame, &move);
    QTest::mouseRelease(&frame, Qt::LeftButton, {}, QPoint(twipsToPixels(Twips(3000)), y));
    EXPECT_EQ(layout().pointer(), SplitterPointer::Default);
    // The position passed through whole pixels, and one pixel is 15 twips at 96 dpi. The gap is
    // therefore checked against the width the tree really got, not against 3000.
    EXPECT_NEAR(layout().treeviewRect().width.count(), 3000, 15);
    EXPECT_EQ(layout().fromgridRect().left, layout().treeviewRect().width + Twips(40));
}

} // namespace
} // namespace bm::windowlayout_test
