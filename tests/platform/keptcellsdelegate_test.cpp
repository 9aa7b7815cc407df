/*
 * Shows one grid through two views, one whose delegate keeps images of painted cells and one with
 * Qt's plain styled delegate, and demands the same pixels from both. TwoViews builds the pair over
 * a shared Grid, so a change to a cell reaches both views, while a change to a view's own state
 * has to be made on both. The tests compare a first paint, then compare again unchanged or after a
 * change, and read the delegate's counters around that to tell fresh paints from copies.
 */
#include "platform/keptcellsdelegate.h"

#include "platform/gridview.h"

#include <QHeaderView>
#include <QImage>
#include <QItemSelectionModel>
#include <QStyledItemDelegate>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>

namespace {

using bm::Grid;
using bm::GridView;
using bm::KeptCellsDelegate;

// Labels, amounts, a long text the column cuts, an empty cell, a coloured and a bold cell, in
// columns aligned three ways.
void fillCells(Grid& grid)
{
    grid.setCols(3);
    // Only the header row exists here; the four rows added below become grid rows 1 to 4, the
    // numbers the colour, font and change calls use.
    grid.setRows(1);
    grid.setFixedRows(1);
    for (int c = 0; c < 3; ++c)
        grid.setTextMatrix(0, c, QStringLiteral("Col%1").arg(c));
    grid.setColKeysFromRow0();
    grid.AddItem({QStringLiteral("Sub Total"), QStringLiteral("$12.50"), QStringLiteral("1")});
    grid.AddItem({QStringLiteral("Shipping"), QStringLiteral("$0.00"), QString()});
    grid.AddItem({QStringLiteral("A description far too long for its column to hold whole"), QString(),
                  QStringLiteral("Ünïcödé & <b>")});
    grid.AddItem({QStringLiteral("Amount Due"), QStringLiteral("$1,234.56"), QStringLiteral("2")});
    grid.setColAlignment(1, bm::ColAlign::Right);
    grid.setColAlignment(2, bm::ColAlign::Center);
    grid.setCellBackColor(2, 1, QColor(255, 255, 192));
    grid.setCellFontBold(4, 0, true);
}

// A grid shown by the kept cells' delegate beside the same grid shown by the plain one.
struct TwoViews {
    // Declared before the views, so it is destroyed after them and outlives the pointers they were
    // given.
    Grid grid;
    GridView kept;
    GridView plain;
    KeptCellsDelegate* keptDelegate = new KeptCellsDelegate(&kept);

    TwoViews()
    {
        fillCells(grid);
        kept.setItemDelegate(keptDelegate);
        // The view is the parent and so deletes this delegate; setItemDelegate itself takes no
        // ownership.
        plain.setItemDelegate(new QStyledItemDelegate(&plain));
        for (GridView* view : {&kept, &plain}) {
            view->setGrid(&grid);
            // Both views need one size for their images to be comparable, and enough room for all
            // twelve data cells, since the first test counts a copy for each.
            view->resize(420, 160);
            view->show();
        }
        // A constructor cannot use the fatal ASSERT macros, so a window that is not exposed is
        // only recorded as a failure.
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&kept));
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&plain));
    }

    // Both views' cells painted into images of the format a window's image has.
    static QImage painted(GridView& view, QImage::Format format)
    {
        QImage image(view.viewport()->size(), format);
        // A new QImage holds undefined pixels; a fixed fill keeps a spot the view leaves unpainted
        // from differing by chance.
        image.fill(Qt::black);
        view.viewport()->render(&image);
        return image;
    }

    void expectSame(QImage::Format format)
    {
        const QImage fromKept = painted(kept, format);
        const QImage fromPlain = painted(plain, format);
        EXPECT_EQ(fromKept.size(), fromPlain.size());
        EXPECT_TRUE(fromKept == fromPlain) << "the kept cells' view shows other pixels than a paint";
    }
};

TEST(KeptCellsDelegate, CopiesShowTheSamePixelsAsAPaint)
{
    for (QImage::Format format : {QImage::Format_RGB32, QImage::Format_ARGB32_Premultiplied}) {
        SCOPED_TRACE(format);
        // Fresh views for each format, so no image kept for the other format can take part.
        TwoViews views;
        views.expectSame(format);
        // Showing the window may have painted cells already, so the checks below use differences,
        // not totals.
        const int painted = views.keptDelegate->paintedCells();
        const int copied = views.keptDelegate->copiedCells();
        EXPECT_GT(painted, 0);
        // Painted again: every cell is a copy of its kept image, and still the same pixels.
        views.expectSame(format);
        EXPECT_EQ(views.keptDelegate->paintedCells(), painted);
        // Row 0 is the header and not drawn by this delegate: (5 - 1) * 3 = 12 copies for one
        // paint.
        EXPECT_EQ(views.keptDelegate->copiedCells() - copied, (views.grid.Rows() - 1) * views.grid.Cols());
    }
}

TEST(KeptCellsDelegate, ACellWhoseLookChangedIsPaintedAnew)
{
    const struct {
        const char* name;
        std::function<void(TwoViews&)> change;
    } cases[] = {
        {"another text", [](TwoViews& v) { v.grid.setTextMatrix(2, 1, QStringLiteral("$9.99")); }},
        {"a text emptied", [](TwoViews& v) { v.grid.setTextMatrix(1, 0, QString()); }},
        {"another background", [](TwoViews& v) { v.grid.setCellBackColor(1, 1, QColor(192, 255, 192)); }},
        {"another text colour", [](TwoViews& v) { v.grid.setCellForeColor(4, 1, QColor(200, 0, 0)); }},
        {"bold", [](TwoViews& v) { v.grid.setCellFontBold(3, 2, true); }},
        {"another alignment", [](TwoViews& v) { v.grid.setColAlignment(0, bm::ColAlign::Right); }},
        {"a narrower column",
         [](TwoViews& v) {
             v.kept.setColumnWidth(0, 60);
             v.plain.setColumnWidth(0, 60);
         }},
        {"a row selected",
         [](TwoViews& v) {
             // Selection models belong to the views, not to the grid, so the row is selected in
             // both.
             for (GridView* view : {&v.kept, &v.plain})
                 view->selectionModel()->select(v.grid.index(1, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
         }},
        {"rows of alternating colours",
         [](TwoViews& v) {
             v.kept.setAlternatingRowColors(true);
             v.plain.setAlternatingRowColors(true);
         }},
        {"another view background",
         [](TwoViews& v) {
             for (GridView* view : {&v.kept, &v.plain}) {
                 QPalette palette = view->palette();
                 palette.setColor(QPalette::Base, QColor(236, 236, 255));
                 view->setPalette(palette);
             }
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TwoViews views;
        // Fills the kept images first; without it the changed cells would be painted for the first
        // time and a stale copy could not show.
        views.expectSame(QImage::Format_RGB32);
        const int painted = views.keptDelegate->paintedCells();
        c.change(views);
        views.expectSame(QImage::Format_RGB32);
        // Only "more than before" is asked, because some changes touch one cell and others a row,
        // a column or the whole view.
        EXPECT_GT(views.keptDelegate->paintedCells(), painted) << "nothing was painted anew";
    }
}

} // namespace
