// A grid view that repaints only the cells whose look changed: which cells a change paints again,
// and that the screen then shows what a repaint of the whole view shows.
#include "platform/gridview.h"

#include "platform/celltext.h"

#include "support/waitfor.h"

#include <QFocusEvent>
#include <QHeaderView>
#include <QImage>
#include <QPixmap>
#include <QScreen>
#include <QSignalSpy>
#include <QStyledItemDelegate>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>
#include <set>
#include <utility>

namespace {

using bm::Grid;
using bm::GridView;
using Cell = std::pair<int, int>; // view row, column

// Counts the cells painted; draws them as the invoice window's grids do, plain one-line texts by
// their own text path.
class CountingDelegate : public bm::TextCellDelegate
{
public:
    using bm::TextCellDelegate::TextCellDelegate;
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        painted.insert({index.row(), index.column()});
        bm::TextCellDelegate::paint(painter, option, index);
    }
    mutable std::set<Cell> painted;
};

// Four columns under a key row, five records "r<row>c<col>", all in view.
class ChangedCellsOnly : public ::testing::Test
{
protected:
    static constexpr Cell kMarker{4, 3};

    void SetUp() override
    {
        grid.setRefillsKeepViews(true);
        fill(grid, 5);
        view.setRepaintsChangedCellsOnly(true);
        delegate = new CountingDelegate(&view);
        view.setItemDelegate(delegate);
        view.setGrid(&grid);
        view.resize(500, 260);
        // Counted paints are the view's own: a window manager's frame and placing, when there is
        // one, expose the view again at moments of its own.
        view.setWindowFlag(Qt::X11BypassWindowManagerHint);
        view.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
        ASSERT_TRUE(bm::test::waitFor([this] { return delegate->painted.count(kMarker) > 0; }, 1000));
    }

    static void fill(Grid& g, int records)
    {
        g.setRows(0);
        g.setCols(4);
        g.setRows(1 + records);
        g.setFixedRows(1);
        for (int c = 0; c < 4; ++c) {
            g.setTextMatrix(0, c, QStringLiteral("K%1").arg(c));
            g.setColWidth(c, bm::pixelsToTwips(90));
        }
        for (int r = 1; r <= records; ++r) {
            for (int c = 0; c < 4; ++c)
                g.setTextMatrix(r, c, QStringLiteral("r%1c%2").arg(r).arg(c));
        }
    }

    // The cells painted for `change`, less the marker cell, which is written last so that a paint
    // surely follows.
    std::set<Cell> paintedFor(const std::function<void()>& change)
    {
        delegate->painted.clear();
        change();
        grid.setTextMatrix(kMarker.first + 1, kMarker.second, QStringLiteral("marker %1").arg(++markers));
        EXPECT_TRUE(bm::test::waitFor([this] { return delegate->painted.count(kMarker) > 0; }, 1000));
        std::set<Cell> cells = delegate->painted;
        cells.erase(kMarker);
        return cells;
    }

    QImage shown() { return view.screen()->grabWindow(view.winId()).toImage(); }

    Grid grid;
    GridView view;
    CountingDelegate* delegate = nullptr;
    int markers = 0;
};

TEST_F(ChangedCellsOnly, PaintsTheCellsThatLookDifferentAndTheScreenShowsWhatARepaintShows)
{
    struct Case {
        const char* what;
        std::function<void(Grid&)> change;
        std::set<Cell> painted;
    };
    const std::vector<Case> cases = {
        {"the same records emptied and written again under a guard",
         [](Grid& g) {
             const Grid::UpdateGuard guard(g);
             fill(g, 5);
         },
         {}},
        {"one text other in a refill under a guard",
         [](Grid& g) {
             const Grid::UpdateGuard guard(g);
             fill(g, 5);
             g.setTextMatrix(2, 2, QStringLiteral("new"));
         },
         {{1, 2}}},
        {"a text written over with itself", [](Grid& g) { g.setTextMatrix(3, 1, g.TextMatrix(3, 1)); }, {}},
        {"a text emptied, then written back before the paint",
         [](Grid& g) {
             const QString text = g.TextMatrix(4, 0);
             g.setTextMatrix(4, 0, QString());
             g.setTextMatrix(4, 0, text);
         },
         {}},
        {"a longer text", [](Grid& g) { g.setTextMatrix(1, 0, QStringLiteral("a text wider than its column")); },
         {{0, 0}}},
        {"a cell's background", [](Grid& g) { g.setCellBackColor(3, 0, QColor(Qt::yellow)); }, {{2, 0}}},
        {"a cell's text colour", [](Grid& g) { g.setCellForeColor(3, 0, QColor(Qt::red)); }, {{2, 0}}},
        {"a bold cell", [](Grid& g) { g.setCellFontBold(5, 1, true); }, {{4, 1}}},
        {"a column's alignment", [](Grid& g) { g.setColAlignment(1, bm::ColAlign::Right); },
         {{0, 1}, {1, 1}, {2, 1}, {3, 1}, {4, 1}}},
        {"a row written whole with one cell other",
         [](Grid& g) {
             g.setRowTexts(2, {{0, "r2c0"}, {1, "r2c1"}, {2, "other"}, {3, "r2c3"}});
         },
         {{1, 2}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(paintedFor([&] { c.change(grid); }), c.painted);
        const QImage before = shown();
        view.viewport()->repaint();
        EXPECT_EQ(before, shown()) << "the screen differs from a repaint of the whole view";
    }
}

// An opaque box laid over part of a cell (as the invoice window lays its notes over the totals'
// labels) leaves that part out of every paint of the view: the rest of the cell painted is the cell
// painted whole, and its own text written again paints nothing.
TEST_F(ChangedCellsOnly, ACellPartlyUnderAnOpaqueBoxIsPaintedOnlyWhenItsLookChanges)
{
    QWidget box(view.viewport());
    box.setAutoFillBackground(true);
    const QRect cell = view.visualRect(view.model()->index(1, 0));
    box.setGeometry(cell.x(), cell.y(), cell.width() / 2, cell.height());
    box.show();
    view.viewport()->update();
    paintedFor([] {});

    EXPECT_EQ(paintedFor([this] { grid.setTextMatrix(2, 0, grid.TextMatrix(2, 0)); }), std::set<Cell>{});
    EXPECT_EQ(paintedFor([this] { grid.setTextMatrix(2, 0, QStringLiteral("under the box")); }), (std::set<Cell>{{1, 0}}));
    const QImage before = shown();
    view.viewport()->repaint();
    EXPECT_EQ(before, shown());

    // The box gone, the part it covered is painted again with the cell's text of now.
    delegate->painted.clear();
    box.hide();
    ASSERT_TRUE(bm::test::waitFor([this] { return delegate->painted.count({1, 0}) > 0; }, 1000));
    const QImage uncovered = shown();
    view.viewport()->repaint();
    EXPECT_EQ(uncovered, shown());
}

TEST_F(ChangedCellsOnly, ARefillOfAnotherShapeOrAnEditOpenRepaintsAsBefore)
{
    // One record more: the view is reset and paints every cell in view.
    const std::set<Cell> grown = paintedFor([this] {
        const Grid::UpdateGuard guard(grid);
        fill(grid, 6);
    });
    EXPECT_EQ(grown.size(), 6u * 4u - 1u);

    // The key row is the header's: a refill that changes a key repaints the header, not the cells.
    QSignalSpy told(&grid, &QAbstractItemModel::headerDataChanged);
    paintedFor([this] {
        const Grid::UpdateGuard guard(grid);
        fill(grid, 6);
    });
    EXPECT_EQ(told.count(), 0) << "unchanged keys";
    paintedFor([this] {
        const Grid::UpdateGuard guard(grid);
        fill(grid, 6);
        grid.setTextMatrix(0, 1, QStringLiteral("renamed"));
    });
    EXPECT_EQ(told.count(), 1);
    EXPECT_EQ(view.model()->headerData(1, Qt::Horizontal).toString(), QStringLiteral("renamed"));

    // A change while an edit is open is shown as Qt shows it: a cell written over with itself too.
    grid.setEditable(true);
    view.setEditTriggers(QAbstractItemView::AllEditTriggers);
    static_cast<QAbstractItemView&>(view).edit(view.model()->index(0, 0));
    ASSERT_NE(view.indexWidget(view.model()->index(0, 0)), nullptr) << "no edit open";
    EXPECT_EQ(paintedFor([this] { grid.setTextMatrix(4, 2, grid.TextMatrix(4, 2)); }).count({3, 2}), 1u);
}

// A grid whose key row stays but whose rows are all gone (a record with nothing to show) is refilled
// empty under a guard: the same shape, and no key row to compare with the one it had.
TEST_F(ChangedCellsOnly, AViewRefilledInPlaceMakesItsFirstCellCurrentWhenTheKeyboardBringsTheFocusBack)
{
    // As a view reset does: keys such as F2 then have a cell to act on. The program set a current
    // cell itself before the refill (the view remembers that), and the refill's owner cleared it.
    view.setCurrentIndex(grid.index(3, 2));
    {
        const Grid::UpdateGuard guard(grid);
        fill(grid, 5);
    }
    view.selectionModel()->clearCurrentIndex();
    ASSERT_FALSE(view.currentIndex().isValid());

    QFocusEvent byMouse(QEvent::FocusIn, Qt::MouseFocusReason);
    QCoreApplication::sendEvent(&view, &byMouse);
    EXPECT_FALSE(view.currentIndex().isValid()) << "a click makes its own cell current";

    QFocusEvent byKeyboard(QEvent::FocusIn, Qt::TabFocusReason);
    QCoreApplication::sendEvent(&view, &byKeyboard);
    EXPECT_EQ(view.currentIndex(), grid.index(0, 0));
}

TEST(RefillsKeepViews, AGuardedRefillOfAGridLeftWithoutRowsEndsWithoutReadingARowThatIsNotThere)
{
    Grid grid;
    grid.setRefillsKeepViews(true);
    grid.setCols(3);
    grid.setRows(3);
    grid.setFixedRows(1);
    grid.setTextMatrix(0, 0, QStringLiteral("K0"));
    grid.setRows(0);
    QSignalSpy told(&grid, &QAbstractItemModel::headerDataChanged);
    {
        const Grid::UpdateGuard guard(grid);
        grid.setRows(2);
        grid.setTextMatrix(0, 0, QStringLiteral("K0"));
        grid.setRows(0);
    }
    EXPECT_EQ(grid.Rows(), 0);
    EXPECT_EQ(grid.rowCount(), 0);
    EXPECT_EQ(told.count(), 0) << "no key row to tell of";
}

} // namespace
