/*
 * Checks how row rules are laid over a grid's own cell formatting, when a row's look is worked out
 * again, and what a bound view then paints. The first tests question a GridDecoration and the
 * picture placement directly, without a window; the later ones bind a GridView to a Grid through a
 * GridBinder and read colours back from a grabbed image. Both halves start from the same four
 * records, with the keys in row 0 and the flagged record in row 2. A change made in the Grid comes
 * out as a signal from the decoration and, in the bound view, as a repaint.
 */
#include "mainwindow/gridbinder.h"

#include "core/busyscope.h"
#include "core/windowstate.h"
#include "platform/eventloop.h"
#include "platform/grid.h"
#include "platform/gridview.h"

#include <QImage>
#include <QPaintEvent>
#include <QStyledItemDelegate>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include <stdexcept>

namespace bm::gridbinder_test {
namespace {

const QColor kFlagColour(255, 230, 230);
const QColor kOwnBlue(0, 0, 200);

// Key row and four records; the "Flags" cell of a flagged record holds "<".
void fillRecords(Grid& grid)
{
    grid.setCols(4);
    // Only the key row exists at first; each AddItem below appends a row, so the records end up in
    // rows 1 to 4.
    grid.setRows(1);
    grid.setFixedRows(1);
    const QStringList keys = {"Item #", "UserID", "Status", "Flags"};
    for (int c = 0; c < 4; ++c)
        grid.setTextMatrix(0, c, keys[c]);
    // Lookups by column name, such as ColIndex("Flags"), go by these keys, so the texts of row 0
    // have to be in place first.
    grid.setColKeysFromRow0();
    grid.AddItem({"100", "carol", "Paid", ""});
    grid.AddItem({"101", "alice", "Shipped", "<"});
    grid.AddItem({"102", "bob", "Paid", ""});
    grid.AddItem({"103", "dave", "", ""});
}

// The rows a flag marks, drawn pale red from one end to the other.
void flagRule(const Grid& grid, int row, RowLook& look)
{
    // A mark anywhere in the text counts, so "<<" flags a row as "<" does. For other rows the look
    // is left untouched, which lets the grid's own colour through.
    if (grid.text(row, QStringLiteral("Flags")).contains(QLatin1Char('<')))
        look.back = kFlagColour;
}

QPixmap square(const QColor& colour, int side)
{
    QPixmap p(side, side);
    p.fill(colour);
    return p;
}

TEST(GridDecoration, RulesGoOverTheGridsOwnFormattingInOrderAndAFailingRuleIsSkipped)
{
    Grid grid;
    fillRecords(grid);
    const int userId = grid.ColIndex(QStringLiteral("UserID"));
    const int status = grid.ColIndex(QStringLiteral("Status"));
    // The same blue goes into a flagged row and an unflagged one, so the two results differ only
    // by what the flag rule does.
    grid.setCellBackColor(2, userId, kOwnBlue);
    grid.setCellBackColor(3, userId, kOwnBlue);
    grid.setCellFontBold(3, 0, true);
    grid.setCellForeColor(0, status, Qt::gray);

    GridDecoration decoration(grid);
    decoration.addRule(QStringLiteral("flag"), flagRule);
    decoration.addRule(QStringLiteral("broken"), [](const Grid& g, int row, RowLook& look) {
        look.cell(0).fore = Qt::magenta; // what a rule did before it failed stays
        // Asking for an unknown column makes the rule fail after its first line. The cases below
        // expect the magenta to remain and the status rule, added later, to run all the same.
        g.text(row, QStringLiteral("No Such Column"));
    });
    decoration.addRule(QStringLiteral("status"), [status](const Grid& g, int row, RowLook& look) {
        if (g.TextMatrix(row, status) == QLatin1String("Shipped"))
            look.cell(status).fore = Qt::darkGreen;
        look.cell(status).back = Qt::yellow; // a cell's own look goes over the row's
    });
    EXPECT_EQ(decoration.ruleNames(), (QStringList{"flag", "broken", "status"}));

    // An invalid QColor() stands for "no colour set". For the Status cell of row 2, the flag rule
    // colours the whole row pale red, then the status rule sees "Shipped" and gives that one cell
    // dark green on yellow, so the cell's colours win. In row 0 the yellow must not appear,
    // because rules are not applied to the key row.
    const struct {
        const char* name;
        int row, col;
        QColor fore, back;
        bool bold;
    } cases[] = {
        {"a flagged row over the grid's own colour", 2, userId, QColor(), kFlagColour, false},
        {"an unflagged row keeps the grid's own colour", 3, userId, QColor(), kOwnBlue, false},
        {"the grid's own bold", 3, 0, Qt::magenta, QColor(), true},
        {"a later rule's cell over the flagged row", 2, status, Qt::darkGreen, Qt::yellow, false},
        {"the key row has only the grid's formatting", 0, status, Qt::gray, QColor(), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const CellLook look = decoration.look(c.row, c.col);
        EXPECT_EQ(look.fore, c.fore);
        EXPECT_EQ(look.back, c.back);
        // The bold setting is optional; one that neither the grid nor a rule has set counts as not
        // bold.
        EXPECT_EQ(look.bold.value_or(false), c.bold);
    }
    // The grid has rows 0 to 4. A row outside them gives an empty look instead of a failure.
    EXPECT_EQ(decoration.look(9, 0).back, QColor()) << "a row the grid does not have";

    // Adding a rule under a name already in use swaps the rule and keeps its position in the
    // order. It must also drop the looks already worked out: row 2 was pale red a moment ago and
    // now shows the blue underneath.
    decoration.addRule(QStringLiteral("flag"), [](const Grid&, int, RowLook&) {});
    EXPECT_EQ(decoration.ruleNames(), (QStringList{"flag", "broken", "status"})) << "replaced in its place";
    EXPECT_EQ(decoration.look(2, userId).back, kOwnBlue);
}

TEST(GridDecoration, ARowIsWorkedOutOnceAndAgainOnlyWhenTheGridChangesIt)
{
    Grid grid;
    fillRecords(grid);
    GridDecoration decoration(grid);
    decoration.addRule(QStringLiteral("flag"), flagRule);
    QSignalSpy rows(&decoration, &GridDecoration::rowsChanged);
    QSignalSpy all(&decoration, &GridDecoration::allChanged);

    // Three cells of row 1 cost one working out, since a look is kept for the whole row; row 3
    // adds the second.
    for (int i = 0; i < 3; ++i)
        decoration.look(1, i);
    decoration.look(3, 0);
    EXPECT_EQ(decoration.rowsWorkedOut(), 2);

    grid.setText(3, QStringLiteral("Flags"), QStringLiteral("<<"));
    ASSERT_EQ(rows.count(), 1);
    // The signal carries the first and last row changed, here the same one.
    EXPECT_EQ(rows.at(0), (QList<QVariant>{3, 3}));
    EXPECT_EQ(decoration.look(3, 0).back, kFlagColour) << "no one asked for a redraw";
    decoration.look(1, 0);
    // Row 3 was worked out anew, taking the count from 2 to 3; row 1 came from what was kept and
    // adds nothing.
    EXPECT_EQ(decoration.rowsWorkedOut(), 3) << "the other rows are kept";

    {
        // A batch of changes is one reset when the guard ends, and every row is worked out again.
        Grid::UpdateGuard guard(grid);
        grid.setText(1, QStringLiteral("Flags"), QStringLiteral("<"));
        grid.setText(2, QStringLiteral("Flags"), QStringLiteral("<"));
        grid.setText(3, QStringLiteral("Flags"), QString());
        // Row 1 already holds "<" in the grid, but its kept look is dropped only when the guard
        // goes out of scope.
        EXPECT_EQ(decoration.look(1, 0).back, QColor()) << "inside the batch the old look stays";
        EXPECT_EQ(all.count(), 0);
    }
    // Still the one signal from the single change above: the batch sends no row signals of its
    // own.
    EXPECT_EQ(rows.count(), 1);
    EXPECT_EQ(all.count(), 1);
    EXPECT_EQ(decoration.look(1, 0).back, kFlagColour);
    EXPECT_EQ(decoration.look(2, 0).back, kFlagColour);
    EXPECT_EQ(decoration.look(3, 0).back, QColor());

    // After the batch carol and alice are flagged, bob and dave are not. Sorting by user gives
    // alice, bob, carol, dave, so row 1 must be flagged and row 4 plain. The sort counts as one
    // change of the whole grid.
    grid.Sort(grid.ColIndex(QStringLiteral("UserID")), SortOrder::StringAscending);
    EXPECT_EQ(all.count(), 2);
    EXPECT_EQ(grid.text(1, QStringLiteral("UserID")), QStringLiteral("alice"));
    EXPECT_EQ(decoration.look(1, 0).back, kFlagColour) << "a sort moves the look with the record";
    EXPECT_EQ(decoration.look(4, 0).back, QColor());
}

TEST(GridDecoration, APictureSitsCentredOrAtTheRightEdgeAndShrinksToFit)
{
    // The cell covers x 100 to 159 and y 20 to 37. A 10 by 10 picture is centred at 100 + (60 -
    // 10) / 2 = 125 and 20 + (18 - 10) / 2 = 24; at the right edge x is 100 + 60 - 10 = 150. A 36
    // by 36 picture shrinks to the height of 18 and keeps its shape, so x is 100 + (60 - 18) / 2 =
    // 121.
    const QRect cell(100, 20, 60, 18);
    const struct {
        const char* name;
        QSize picture;
        PicturePlace place;
        // Whether the cell has text; it decides the place only for PicturePlace::Auto.
        bool text;
        QRect expected;
    } cases[] = {
        {"centred", {10, 10}, PicturePlace::Centre, true, {125, 24, 10, 10}},
        {"right edge, vertically centred", {10, 10}, PicturePlace::Right, false, {150, 24, 10, 10}},
        {"a cell without text: centred", {10, 10}, PicturePlace::Auto, false, {125, 24, 10, 10}},
        {"a cell with text: at the right", {10, 10}, PicturePlace::Auto, true, {150, 24, 10, 10}},
        {"taller than the cell: scaled down", {36, 36}, PicturePlace::Centre, false, {121, 20, 18, 18}},
        {"no picture", {}, PicturePlace::Centre, false, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(pictureRect(cell, c.picture, c.place, c.text), c.expected);
    }
}

// The record grid's view bound as the main window binds it, shown on the offscreen screen.
class GridBinding : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The tests measure cells and grab pixels, so the view is given a fixed size and must be
        // exposed before any of them starts.
        fillRecords(grid);
        binder = std::make_unique<GridBinder>(view, grid, windowstate().busy);
        view.resize(500, 200);
        view.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
    }

    QRect cellRect(int row, const QString& key) const
    {
        // The model leaves out the fixed rows: with one key row, grid row 1 is model row 0.
        return view.visualRect(grid.index(row - grid.FixedRows(), grid.ColIndex(key)));
    }

    // The colour painted at a point of a cell (inside its border, right of where short text ends).
    QColor paintedAt(const QImage& image, int row, const QString& key) const
    {
        const QRect r = cellRect(row, key);
        return image.pixelColor(r.right() - 3, r.top() + 3);
    }

    // Grabs the viewport and not the whole view, so rectangles from cellRect serve as image
    // coordinates unchanged.
    QImage painted() { return view.viewport()->grab().toImage(); }

    // The grid and the view are declared before the binder made from them, so they are destroyed
    // after it.
    Grid grid;
    GridView view;
    std::unique_ptr<GridBinder> binder;
};

TEST_F(GridBinding, TheViewPaintsTheDecorationAndRepaintsTheWholeRowWhenOneOfItsCellsChanges)
{
    binder->decoration().addRule(QStringLiteral("flag"), flagRule);
    QImage image = painted();
    EXPECT_EQ(paintedAt(image, 2, QStringLiteral("UserID")), kFlagColour);
    EXPECT_NE(paintedAt(image, 3, QStringLiteral("UserID")), kFlagColour);

    QRegion repainted;
    struct PaintWatch : QObject {
        QRegion* region;
        bool eventFilter(QObject*, QEvent* e) override
        {
            if (e->type() == QEvent::Paint)
                *region += static_cast<QPaintEvent*>(e)->region();
            // Returning false lets the paint event go on to the viewport; the filter only listens.
            return false;
        }
    } watch;
    watch.region = &repainted;
    view.viewport()->installEventFilter(&watch);
    doevents();
    // Paints still due from showing the view and adding the rule are run off by doevents and then
    // forgotten, so what is collected from here on comes from the change below.
    repainted = QRegion();
    grid.setText(3, QStringLiteral("Flags"), QStringLiteral("<"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !repainted.isEmpty(); }, 5000));
    EXPECT_TRUE(repainted.contains(cellRect(3, QStringLiteral("Item #")))) << "the whole row, not the one cell";
    EXPECT_TRUE(repainted.contains(cellRect(3, QStringLiteral("UserID"))));
    view.viewport()->removeEventFilter(&watch);
    EXPECT_EQ(paintedAt(painted(), 3, QStringLiteral("UserID")), kFlagColour);
}

TEST_F(GridBinding, PicturesAreDrawnInTheirPlaceAndTheGridTakesNoInputWhileBusy)
{
    binder->decoration().addRule(QStringLiteral("store"), [](const Grid& g, int row, RowLook& look) {
        if (g.text(row, QStringLiteral("Item #")) == QLatin1String("100")) {
            CellLook& cell = look.cell(g.ColIndex(QStringLiteral("Item #")));
            cell.picture = square(Qt::red, 8);
            cell.place = PicturePlace::Right;
        }
    });
    // The place is not given here. The Flags cell of row 4 is empty, so the picture is expected in
    // the middle.
    grid.setCellPicture(4, grid.ColIndex(QStringLiteral("Flags")), square(Qt::blue, 8)); // the grid's own, no text
    const QImage image = painted();
    const QRect item = cellRect(1, QStringLiteral("Item #"));
    // The picture is 8 pixels wide, so a point 3 pixels in from the right edge falls inside it.
    EXPECT_EQ(image.pixelColor(item.right() - 3, item.center().y()), QColor(Qt::red));
    EXPECT_NE(image.pixelColor(item.center()), QColor(Qt::red)) << "at the right edge, not beside the text";
    const QRect flags = cellRect(4, QStringLiteral("Flags"));
    EXPECT_EQ(image.pixelColor(flags.center()), QColor(Qt::blue)) << "centred in a cell without text";
    EXPECT_NE(image.pixelColor(flags.left() + 3, flags.center().y()), QColor(Qt::blue));

    EXPECT_TRUE(view.isEnabled());
    // The view has no part in this call: the binder was given the shared busy state and switches
    // the view off and on from it.
    disabletoolbar();
    EXPECT_FALSE(view.isEnabled());
    enabletoolbar();
    EXPECT_TRUE(view.isEnabled());
}

// A picture at the right of a cell whose text would reach it (a twelve-digit item number in a
// narrow column): no stroke of the text lies under the picture, and the column's fitting width
// holds both.
TEST_F(GridBinding, TextBesideAPictureAtTheRightEndsBeforeThePicture)
{
    const int itemCol = grid.ColIndex(QStringLiteral("Item #"));
    grid.setTextMatrix(1, itemCol, QStringLiteral("110245750504"));
    // A transparent picture takes up its 16 pixels but paints nothing, so any other colour found
    // in that strip must be a stroke of the text.
    QPixmap clear(16, 16);
    clear.fill(Qt::transparent);
    binder->decoration().addRule(QStringLiteral("store"), [itemCol, clear](const Grid&, int row, RowLook& look) {
        if (row == 1) {
            CellLook& cell = look.cell(itemCol);
            cell.picture = clear;
            cell.place = PicturePlace::Right;
        }
    });
    const QModelIndex index = grid.index(0, itemCol);
    QStyleOptionViewItem option;
    option.initFrom(view.viewport());
    option.widget = &view;
    option.font = view.font();
    option.fontMetrics = QFontMetrics(view.font());
    // The plain Qt delegate gives the width for the text alone; the view's own delegate has to ask
    // for at least the picture's width more.
    const int textOnly = QStyledItemDelegate().sizeHint(option, index).width();
    EXPECT_GE(view.itemDelegate()->sizeHint(option, index).width(), textOnly + 16);

    view.setColumnWidth(itemCol, textOnly);   // room for the text alone: it would run under the picture
    const QImage image = painted();
    const QRect cell = cellRect(1, QStringLiteral("Item #"));
    const QColor background = image.pixelColor(cell.right() - 1, cell.top() + 2);
    int strokes = 0;
    // The strip is the last 16 pixel columns, right - 15 to right inclusive, just what the picture
    // covers.
    for (int x = cell.right() - 15; x <= cell.right(); ++x)
        for (int y = cell.top() + 1; y < cell.bottom(); ++y)
            strokes += image.pixelColor(x, y) != background;
    EXPECT_EQ(strokes, 0) << "the text is drawn under the picture";
    // Without this count the test would also pass if no text were drawn at all.
    int text = 0;
    for (int x = cell.left(); x < cell.right() - 16; ++x)
        for (int y = cell.top() + 1; y < cell.bottom(); ++y)
            text += image.pixelColor(x, y) != background;
    EXPECT_GT(text, 0) << "the text is still drawn";
}

TEST_F(GridBinding, FrozenColumnsAreDecoratedAndTakeNoInputWhileAnOperationRuns)
{
    binder->decoration().addRule(QStringLiteral("flag"), flagRule);
    grid.setFixedCols(1);
    QTableView* frozen = view.frozenColumnsView();
    ASSERT_TRUE(frozen->isVisible());
    // Model row 1 is grid row 2, the flagged record.
    const QRect flagged = frozen->visualRect(grid.index(1, 0));
    const QImage image = frozen->viewport()->grab().toImage();
    EXPECT_EQ(image.pixelColor(flagged.right() - 3, flagged.top() + 3), kFlagColour);

    // An operation that only shows progress leaves the view enabled: a click on a frozen cell in
    // its yield is swallowed all the same.
    {
        // The program counts as busy for as long as this object lives; the end of the block ends
        // the operation.
        StoreOperation running(QStringLiteral("a test operation"));
        ASSERT_TRUE(isBusy());
        QTest::mouseClick(frozen->viewport(), Qt::LeftButton, {}, flagged.center());
        EXPECT_EQ(grid.SelectedRows(), 0);
    }
    // The same click at the same point now selects row 2, which shows that the earlier one failed
    // because of the operation and not because it missed.
    QTest::mouseClick(frozen->viewport(), Qt::LeftButton, {}, flagged.center());
    EXPECT_TRUE(grid.IsSelected(2));
}

} // namespace
} // namespace bm::gridbinder_test
