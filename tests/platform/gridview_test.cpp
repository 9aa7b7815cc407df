/*
 * Drives a GridView over a Grid through its selection model, header signals and simulated mouse
 * and key events, then checks that both sides agree. Two row numberings run through the tests: the
 * grid counts the fixed key row as row 0, while the view's model starts at the first record, so
 * model row r is grid row r + 1. Where geometry or editing matters, a test attaches the grid,
 * shows the view and waits for the window before it measures or clicks. The frozen column tests
 * share a fixture in which a second table view stands over the leftmost columns and works on the
 * same model, selection and cell cursor.
 */
#include "platform/gridview.h"

#include "support/valueprinters.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QCoreApplication>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLineEdit>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <utility>
#include <vector>

namespace {

using bm::Grid;
using bm::GridView;
using bm::Twips;

// A small record grid: key row 0 as the fixed header row, four records, "Key" hidden.
void fillRecordGrid(Grid& grid)
{
    grid.setCols(4);
    // The grid starts with the key row alone and the records are appended below it, so carol,
    // alice, bob and dave land in grid rows 1 to 4.
    grid.setRows(1);
    grid.setFixedRows(1);
    const QStringList keys = {"Item #", "UserID", "Status History", "Key"};
    for (int c = 0; c < 4; ++c)
        grid.setTextMatrix(0, c, keys[c]);
    // Keys are taken from the texts in row 0, so those have to be written first.
    grid.setColKeysFromRow0();
    grid.AddItem({"100", "carol", "", "1"});
    grid.AddItem({"101", "alice", "", "2"});
    grid.AddItem({"102", "bob", "", "3"});
    grid.AddItem({"103", "dave", "", "4"});
    // Width 0 hides a column. "Status History" starts hidden as well as "Key", which leaves
    // columns 0 and 1 on screen.
    grid.setColWidth(2, Twips(0));
    grid.setColWidth(3, Twips(0));
}

std::vector<int> viewSelectedRows(const GridView& view)
{
    std::vector<int> rows;
    for (const QModelIndex& i : view.selectionModel()->selectedRows())
        rows.push_back(i.row());
    // selectedRows() promises no order, so the rows are sorted to compare equal to a fixed list.
    std::sort(rows.begin(), rows.end());
    return rows;
}

TEST(GridView, ShowsTheKeyRowAsHeaderAndHidesZeroWidthColumns)
{
    Grid grid;
    fillRecordGrid(grid);
    GridView view;
    view.setGrid(&grid);
    view.resize(600, 300);
    view.show();
    // Item views can put off their layout until they are shown, so sizes and hidden states are
    // read after the window is exposed.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));

    EXPECT_EQ(view.model()->rowCount(), 4) << "the key row is no record row";
    EXPECT_EQ(view.model()->headerData(1, Qt::Horizontal).toString(), QStringLiteral("UserID"));
    // Model row 0 is grid row 1, the first record.
    EXPECT_EQ(view.model()->index(0, 1).data().toString(), QStringLiteral("carol"));
    EXPECT_FALSE(view.isColumnHidden(0));
    EXPECT_TRUE(view.isColumnHidden(2));
    EXPECT_TRUE(view.isColumnHidden(3));
    EXPECT_EQ(view.columnWidth(0), bm::twipsToPixels(grid.ColWidth(0)));

    // Layout changes made on the grid reach the view.
    grid.setColWidth(2, Twips(1500));
    // Both directions are tried: column 2 goes from 0 to 1500 twips and appears, column 0 goes to
    // 0 and disappears.
    grid.setColWidth(0, Twips(0));
    EXPECT_FALSE(view.isColumnHidden(2));
    EXPECT_EQ(view.columnWidth(2), bm::twipsToPixels(Twips(1500)));
    EXPECT_TRUE(view.isColumnHidden(0));
    // Height 0 hides a row as width 0 hides a column; grid row 2 is model row 1.
    grid.setRowHeight(2, Twips(0));
    EXPECT_TRUE(view.isRowHidden(1));
    // The header has no text of its own: it shows row 0 of the grid, so writing that cell has to
    // rename the header section.
    grid.setTextMatrix(0, 1, QStringLiteral("Buyer"));
    EXPECT_EQ(view.horizontalHeader()->model()->headerData(1, Qt::Horizontal).toString(), QStringLiteral("Buyer"));
}

TEST(GridView, SelectionIsSharedBetweenViewAndGrid)
{
    Grid grid;
    fillRecordGrid(grid);
    GridView view;
    view.setGrid(&grid);
    QSignalSpy selChange(&view, &GridView::SelChange);

    // Selecting in the view, one row after the other as ctrl-clicks do.
    view.selectionModel()->select(view.model()->index(2, 0),
                                  QItemSelectionModel::Select | QItemSelectionModel::Rows);
    // Select without a Clear flag adds to the selection, so model row 2 stays selected beside row
    // 0.
    view.selectionModel()->select(view.model()->index(0, 0),
                                  QItemSelectionModel::Select | QItemSelectionModel::Rows);
    // Model rows 2 and 0 are grid rows 3 and 1. One list goes by position and the other by the
    // order of picking; choosing the lower row first is what tells them apart.
    EXPECT_EQ(grid.selectedRowsTopDown(), (std::vector<int>{1, 3})) << "grid rows count the key row";
    EXPECT_EQ(grid.selectionOrder(), (std::vector<int>{3, 1}));
    EXPECT_EQ(selChange.count(), 2);
    view.selectionModel()->select(view.model()->index(2, 0),
                                  QItemSelectionModel::Deselect | QItemSelectionModel::Rows);
    EXPECT_EQ(grid.selectedRowsTopDown(), (std::vector<int>{1}));

    // Selecting in the grid shows in the view.
    grid.setSelectedRows({2, 3, 4});
    // Grid rows 2 to 4 are model rows 1 to 3. Model row 0, selected until now, is gone: the new
    // set replaces the old one instead of adding to it.
    EXPECT_EQ(viewSelectedRows(view), (std::vector<int>{1, 2, 3}));
    grid.clearSelection();
    EXPECT_TRUE(viewSelectedRows(view).empty());

    // A sort moves the selected record and the view follows it.
    grid.setIsSelected(2, true); // "alice"
    // Sorting by "UserID" turns carol, alice, bob, dave into alice, bob, carol, dave, so alice
    // goes from grid row 2 to grid row 1, which is model row 0.
    grid.Sort(1, bm::SortOrder::GenericAscending);
    EXPECT_EQ(grid.selectedRowsTopDown(), (std::vector<int>{1}));
    EXPECT_EQ(viewSelectedRows(view), (std::vector<int>{0}));

    // Removing a selected row leaves the others selected in both.
    grid.setIsSelected(3, true);
    // Grid row 3 is carol after the sort. Removing alice from row 1 moves carol up to grid row 2,
    // model row 1, and her selection has to move with her.
    grid.RemoveItem(1);
    EXPECT_EQ(grid.selectedRowsTopDown(), (std::vector<int>{2}));
    EXPECT_EQ(viewSelectedRows(view), (std::vector<int>{1}));
}

TEST(GridView, HeaderClickSortsThroughBeforeSortAndDraggingMovesTheGridColumn)
{
    Grid grid;
    fillRecordGrid(grid);
    GridView view;
    view.setGrid(&grid);
    // While this is -1 the handler leaves the requested order as it is; from 0 up the value is
    // written through the signal's reference argument. The lambda runs inside the emit, so the
    // view sees the changed order before it sorts.
    int vetoedOrder = -1;
    QObject::connect(&view, &GridView::BeforeSort, [&](int, int& order, bool&) {
        if (vetoedOrder >= 0)
            order = vetoedOrder;
    });
    QSignalSpy afterSort(&view, &GridView::AfterSort);

    // Emitting the header's signal by hand stands in for a mouse click, so this test needs no
    // window on screen.
    Q_EMIT view.horizontalHeader()->sectionClicked(1);
    EXPECT_EQ(grid.TextMatrix(1, 1), QStringLiteral("alice"));
    Q_EMIT view.horizontalHeader()->sectionClicked(1);
    EXPECT_EQ(grid.TextMatrix(1, 1), QStringLiteral("dave")) << "a second click sorts descending";
    EXPECT_EQ(afterSort.count(), 2);
    vetoedOrder = 0;
    // An ascending sort by "Item #" would bring carol (100) to the top. Dave still in row 1 and
    // the AfterSort count still at 2 show that neither the sort nor its signal happened.
    Q_EMIT view.horizontalHeader()->sectionClicked(0);
    EXPECT_EQ(grid.TextMatrix(1, 1), QStringLiteral("dave")) << "order none leaves the rows alone";
    EXPECT_EQ(afterSort.count(), 2);

    // A drag reorders the grid's own columns, not just the header's picture of them. That is why
    // "UserID" is found in grid column 0 while logical section 0 is back at visual place 0.
    view.horizontalHeader()->moveSection(1, 0);
    EXPECT_EQ(grid.TextMatrix(0, 0), QStringLiteral("UserID"));
    EXPECT_EQ(view.horizontalHeader()->visualIndex(0), 0) << "the header shows the grid's order";
    // The keys are read again from the reordered row 0 before a column is looked up by key.
    grid.setColKeysFromRow0();
    EXPECT_EQ(grid.ColIndex(QStringLiteral("UserID")), 0);
}

TEST(GridView, ADraggedColumnTakesItsWidthAndHiddenStateAlong)
{
    Grid grid;
    fillRecordGrid(grid);
    grid.setColWidth(0, Twips(1500));
    GridView view;
    view.setGrid(&grid);
    view.resize(600, 300);
    view.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));

    // "UserID" dragged past the two hidden columns to the end.
    view.horizontalHeader()->moveSection(1, 3);
    // The order is now Item #, Status History, Key, UserID. The keys are read again so that the
    // loop can find the columns by name.
    grid.setColKeysFromRow0();
    // Widths are in twips and listed in the new column order. "UserID" was given no width by the
    // test, so its 1000 is what the grid starts a column with.
    const struct { const char* key; int width; } expected[] = {
        {"Item #", 1500}, {"Status History", 0}, {"Key", 0}, {"UserID", 1000}};
    for (const auto& e : expected) {
        SCOPED_TRACE(e.key);
        const int col = grid.ColIndex(QString::fromUtf8(e.key));
        EXPECT_EQ(grid.ColWidth(col), Twips(e.width));
        // The hidden state must follow the column too: had it stayed with the position, column 1
        // would still be shown and "UserID", now column 3, would be hidden.
        EXPECT_EQ(view.isColumnHidden(col), e.width == 0);
        if (e.width > 0) {
            EXPECT_EQ(view.columnWidth(col), bm::twipsToPixels(Twips(e.width)));
        }
    }
}

TEST(GridView, BeforeEditCanRefuseAnEditAndAfterEditNamesTheGridCell)
{
    Grid grid;
    fillRecordGrid(grid);
    grid.setEditable(true);
    GridView view;
    view.setGrid(&grid);
    view.resize(600, 300);
    view.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
    bool refuse = true;
    std::vector<std::pair<int, int>> before, after;
    // The handler refuses by writing to the cancel argument, a reference the view reads after the
    // signal returns.
    QObject::connect(&view, &GridView::BeforeEdit, [&](int row, int col, bool& cancel) {
        before.emplace_back(row, col);
        cancel = refuse;
    });
    QObject::connect(&view, &GridView::AfterEdit, [&](int row, int col) { after.emplace_back(row, col); });

    const QModelIndex alice = view.model()->index(1, 1); // grid row 2: rows count the key row
    const QPoint at = view.visualRect(alice).center();
    // A double click as the mouse makes it: a click, then the second press.
    const auto doubleClick = [&] {
        QTest::mouseClick(view.viewport(), Qt::LeftButton, Qt::NoModifier, at);
        QTest::mouseDClick(view.viewport(), Qt::LeftButton, Qt::NoModifier, at);
    };
    doubleClick();
    // An open editor is what indexWidget() gives for its cell, so null means that none was opened.
    // BeforeEdit still came exactly once, and it named grid row 2, not model row 1.
    EXPECT_EQ(view.indexWidget(alice), nullptr) << "a refused edit opened an editor";
    EXPECT_EQ(before, (std::vector<std::pair<int, int>>{{2, 1}}));

    refuse = false;
    doubleClick();
    auto* editor = qobject_cast<QLineEdit*>(view.indexWidget(alice));
    ASSERT_NE(editor, nullptr);
    editor->setText(QStringLiteral("zoe"));
    QTest::keyClick(editor, Qt::Key_Return);
    QCoreApplication::processEvents(); // the editor hands its text over in a queued call
    EXPECT_EQ(grid.TextMatrix(2, 1), QStringLiteral("zoe"));
    // One entry for two attempts: the refused edit raised no AfterEdit.
    EXPECT_EQ(after, (std::vector<std::pair<int, int>>{{2, 1}}));
}

TEST(GridView, TabEndsAnEditWithItsOwnAfterEditBeforeTheNextCellsEditBegins)
{
    Grid grid;
    fillRecordGrid(grid);
    grid.setEditable(true);
    grid.setColWidth(2, Twips(1000));   // three shown columns: Item #, UserID, Status History
    GridView view;
    view.setGrid(&grid);
    view.resize(600, 300);
    view.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
    // Each AfterEdit reads the cell it names: a handler told of the wrong cell, or told after the next
    // edit began, reads the wrong text.
    QStringList events;
    QObject::connect(&view, &GridView::BeforeEdit,
                     [&](int row, int col, bool&) { events.append(QStringLiteral("before %1,%2").arg(row).arg(col)); });
    QObject::connect(&view, &GridView::AfterEdit, [&](int row, int col) {
        events.append(QStringLiteral("after %1,%2 %3").arg(row).arg(col).arg(grid.TextMatrix(row, col)));
    });
    // A closed editor can linger as a hidden child until its deferred deletion runs, so the
    // visible one is looked for instead of the first one found.
    const auto openEditor = [&view] {
        for (auto* editor : view.viewport()->findChildren<QLineEdit*>()) {
            if (editor->isVisible())
                return editor;
        }
        // Both returns need the same type for the lambda's return type to be deduced, hence the
        // cast.
        return static_cast<QLineEdit*>(nullptr);
    };
    // Types into the open editor and ends the edit with the given key. Processing events
    // afterwards lets the queued hand-over of the text run, so the next call finds the next cell's
    // editor.
    const auto type = [&](const QString& text, Qt::Key end, Qt::KeyboardModifiers keys = {}) {
        QLineEdit* editor = openEditor();
        ASSERT_NE(editor, nullptr);
        editor->setText(text);
        QTest::keyClick(editor, end, keys);
        QCoreApplication::processEvents();
    };

    view.setFocus();
    view.setCurrentIndex(view.model()->index(1, 0));   // grid row 2
    QTest::keyClick(&view, Qt::Key_F2);
    type(QStringLiteral("A"), Qt::Key_Tab);
    type(QStringLiteral("B"), Qt::Key_Tab);
    // The path goes over columns 0, 1, 2 and back to 1: Tab after "A" and "B" moves right, Backtab
    // after "C" moves left, and "D" then replaces the "B" in column 1.
    type(QStringLiteral("C"), Qt::Key_Backtab, Qt::ShiftModifier);
    type(QStringLiteral("D"), Qt::Key_Return);
    // Each "after" must stand ahead of the next "before" and carry the text just typed. Were the
    // signals swapped or the cell misnamed, the joined string would differ at that place.
    EXPECT_EQ(events.join(QStringLiteral(" | ")),
              QStringLiteral("before 2,0 | after 2,0 A | before 2,1 | after 2,1 B | before 2,2 | after 2,2 C | "
                             "before 2,1 | after 2,1 D"));
    // Return ends the edit without going on to another cell.
    EXPECT_EQ(openEditor(), nullptr);
}

TEST(GridView, MouseAndResizeEventsSpeakTwipsAndGridColumns)
{
    Grid grid;
    fillRecordGrid(grid);
    GridView view;
    view.setGrid(&grid);
    view.resize(600, 300);
    view.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
    QSignalSpy mouseDown(&view, &GridView::MouseDown);
    QSignalSpy click(&view, &GridView::Click);
    QSignalSpy resized(&view, &GridView::AfterUserResize);

    // Model row 0, column 1 is carol's "UserID" cell; its centre is in viewport pixels.
    const QPoint inUserId = view.visualRect(view.model()->index(0, 1)).center();
    QTest::mouseClick(view.viewport(), Qt::LeftButton, Qt::ShiftModifier, inUserId);
    ASSERT_EQ(mouseDown.count(), 1);
    // The signal's arguments come as button, shift state, x and y, with x and y converted from
    // viewport pixels to twips.
    const QList<QVariant> args = mouseDown.takeFirst();
    EXPECT_EQ(args[0].toInt(), 1) << "left button";
    EXPECT_EQ(args[1].toInt(), 1) << "shift";
    EXPECT_EQ(args[2].toInt(), bm::pixelsToTwips(inUserId.x()).count());
    EXPECT_EQ(args[3].toInt(), bm::pixelsToTwips(inUserId.y()).count());
    EXPECT_EQ(click.count(), 1);
    EXPECT_EQ(grid.Col(), 1);

    // The user drags a column edge: the grid keeps the new width in twips.
    view.horizontalHeader()->resizeSection(0, 150);
    // Resizing the section through the header stands in for the user's drag, so the 150 pixels
    // must be stored in the grid as twips.
    EXPECT_EQ(grid.ColWidth(0), bm::pixelsToTwips(150));
    ASSERT_EQ(resized.count(), 1);
    // The signal's second argument is the column that was resized. Taking the entry also empties
    // the spy for the check below.
    EXPECT_EQ(resized.takeFirst()[1].toInt(), 0);
    // A width set by the program is no user resize.
    grid.setColWidth(0, Twips(1440));
    EXPECT_EQ(view.columnWidth(0), bm::twipsToPixels(Twips(1440)));
    // The header section changed size here as well, so a count of 0 shows that the view tells a
    // change coming from the grid from one made by the user.
    EXPECT_EQ(resized.count(), 0);
}

// A grid owned elsewhere may be destroyed before the view that shows it (a window's grid goes before
// the window's child views): the view holds no grid from then on, and what still reaches it while it
// goes (its header laid out again as it is resized and hidden) reads nothing of the grid.
TEST(GridView, AViewWhoseGridIsDestroyedFirstHoldsNoGridAndGoesOnWithoutIt)
{
    GridView view;
    // Held by pointer so that the grid can be destroyed in the middle of the test while the view
    // lives on.
    auto grid = std::make_unique<Grid>();
    fillRecordGrid(*grid);
    // One fixed column brings up the frozen view, so two tables are showing the grid when it goes
    // away.
    grid->setFixedCols(1);
    view.setGrid(grid.get());
    view.resize(400, 200);
    view.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
    ASSERT_FALSE(view.frozenColumnsView()->isHidden());

    grid.reset();
    // Nobody detached the grid with setGrid(); the view has to notice the destruction and drop its
    // pointer by itself.
    EXPECT_EQ(view.grid(), nullptr);
    view.resize(300, 150);
    view.hide();
    view.show();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(&view));
}

// Twelve columns "C0".."C11" of 100 pixels under a key row, forty records, two frozen columns,
// shown in a view far narrower than the columns.
class FrozenColumns : public ::testing::Test
{
protected:
    void SetUp() override
    {
        grid.setCols(12);
        grid.setRows(1);
        grid.setFixedRows(1);
        for (int c = 0; c < 12; ++c) {
            grid.setTextMatrix(0, c, QStringLiteral("C%1").arg(c));
            // Widths are given as converted pixels so that the tests can reckon in pixels:
            // unscrolled, column c starts at 100 * c, and the two frozen columns end at 200.
            grid.setColWidth(c, bm::pixelsToTwips(100));
        }
        grid.setColKeysFromRow0();
        for (int r = 1; r <= 40; ++r) {
            QStringList cells;
            for (int c = 0; c < 12; ++c)
                cells.append(QStringLiteral("r%1c%2").arg(r).arg(c));
            grid.AddItem(cells);
        }
        grid.setFixedCols(2);
        view.setGrid(&grid);
        view.resize(500, 300);
        view.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
        frozen = view.frozenColumnsView();
        // A fatal failure in SetUp makes googletest skip the test body, so the tests use this
        // pointer without checking it again.
        ASSERT_NE(frozen, nullptr);
    }

    // Scrolled sideways as far as it goes.
    void scrollToTheRight()
    {
        QScrollBar* bar = view.horizontalScrollBar();
        bar->setValue(bar->maximum());
        // This also shows that the bar counts pixels: with twelve columns, a bar that counted
        // columns could not reach 300.
        ASSERT_GT(bar->value(), 300);
    }

    // Declared before the view and therefore destroyed after it, so the view still has its grid
    // while it is torn down.
    Grid grid;
    GridView view;
    // Belongs to the view, which hands it out in SetUp; it is not deleted here.
    QTableView* frozen = nullptr;
};

TEST_F(FrozenColumns, StayInViewAtTheLeftWhileTheOtherColumnsScrollSideways)
{
    scrollToTheRight();
    ASSERT_TRUE(frozen->isVisible());
    QHeaderView* header = frozen->horizontalHeader();
    EXPECT_LT(view.horizontalHeader()->sectionViewportPosition(0), 0) << "the grid itself scrolled C0 away";
    // The frozen header sections stand at x = 0 of the header, where the seller sees them.
    const QPoint headerOrigin = view.horizontalHeader()->mapTo(&view, QPoint(0, 0));
    EXPECT_EQ(header->mapTo(&view, QPoint(0, 0)), headerOrigin);
    EXPECT_EQ(header->sectionViewportPosition(0), 0);
    EXPECT_EQ(header->sectionViewportPosition(1), 100);
    EXPECT_EQ(header->height(), view.horizontalHeader()->height());
    // The frozen view has all twelve columns in its model and shows just the fixed ones by hiding
    // sections 2 to 11.
    for (int c = 0; c < 12; ++c)
        EXPECT_EQ(header->isSectionHidden(c), c >= 2) << c;
    EXPECT_EQ(frozen->model()->headerData(1, Qt::Horizontal).toString(), QStringLiteral("C1"));
    // The points 2 and 150 lie in C0 (0 to 99) and C1 (100 to 199), so the topmost widget there
    // must be the frozen header. 205 is just past the edge at 200 and belongs to the grid's own
    // header.
    for (const int x : {2, 150})
        EXPECT_EQ(view.childAt(headerOrigin + QPoint(x, header->height() / 2)), header->viewport()) << x;
    EXPECT_EQ(view.childAt(headerOrigin + QPoint(205, header->height() / 2)), view.horizontalHeader()->viewport());
    EXPECT_EQ(frozen->width(), 200);
    const QPoint cellsOrigin = view.viewport()->mapTo(&view, QPoint(0, 0));
    EXPECT_EQ(view.childAt(cellsOrigin + QPoint(50, 10)), frozen->viewport());
    EXPECT_EQ(frozen->visualRect(frozen->model()->index(0, 0)).topLeft(), QPoint(0, 0));

    // The first scrollable column shown is the one just right of the frozen ones.
    view.setLeftCol(5);
    // Column 5 starts at 500 in the unscrolled grid and has to stand at 200, so the grid is
    // scrolled by 300, not by 500, which would put it under the frozen columns.
    EXPECT_EQ(view.LeftCol(), 5);
    EXPECT_EQ(view.columnViewportPosition(5), 200) << "right at the frozen edge, not under it";
    // Column 1 is frozen and cannot lead the scrolling ones. Asking for it scrolls fully back, and
    // the first scrolling column is then 2.
    view.setLeftCol(1);
    EXPECT_EQ(view.horizontalScrollBar()->value(), 0);
    EXPECT_EQ(view.LeftCol(), 2);
    // Keyboard or program scrolling to a column under the frozen ones brings it out from under them.
    view.setLeftCol(6);
    // With column 6 at the frozen edge the grid is scrolled by 400, so column 3 stands at 300 -
    // 400 = -100. Bringing it just to the viewport's edge at 0 would leave it covered; it has to
    // land at 200.
    view.scrollTo(view.model()->index(0, 3));
    EXPECT_EQ(view.columnViewportPosition(3), 200);

    // One vertical scroll for both, whichever is scrolled.
    view.verticalScrollBar()->setValue(10);
    // The vertical bar counts rows, unlike the horizontal one: value 10 puts model row 10 at the
    // top.
    EXPECT_EQ(frozen->rowAt(0), 10);
    frozen->verticalScrollBar()->setValue(3);
    EXPECT_EQ(view.rowAt(0), 3);

    // Widths, row heights and hidden rows set on the grid reach both.
    grid.setColWidth(1, bm::pixelsToTwips(140));
    EXPECT_EQ(frozen->columnWidth(1), 140);
    // 100 for C0 plus the new 140 for C1: the frozen view is as wide as its columns together.
    EXPECT_EQ(frozen->width(), 240);
    grid.setRowHeight(5, Twips(600));
    // Grid row 5 is model row 4, and grid row 7 below is model row 6. Differing heights would put
    // a record's frozen cells out of line with the rest of its row.
    EXPECT_EQ(frozen->rowHeight(4), view.rowHeight(4));
    EXPECT_EQ(frozen->rowHeight(4), bm::twipsToPixels(Twips(600)));
    grid.setRowHeight(7, Twips(0));
    EXPECT_TRUE(frozen->isRowHidden(6));
    {
        // Both back to the view's own height in one go: the frozen rows follow too.
        Grid::UpdateGuard guard(grid);
        grid.setRowHeight(5, Grid::kDefaultRowHeight);
        grid.setRowHeight(7, Grid::kDefaultRowHeight);
    }
    // The guard's scope has ended by now, so the batched changes have reached both views. The
    // default height stands for the view's own section size, and it also brings a row hidden by
    // height 0 back.
    EXPECT_EQ(frozen->rowHeight(4), view.verticalHeader()->defaultSectionSize());
    EXPECT_FALSE(frozen->isRowHidden(6));

    // The count of frozen columns follows the grid's fixed columns.
    grid.setFixedCols(3);
    // 100 + 140 + 100, as C1 keeps the width set above.
    EXPECT_EQ(frozen->width(), 340);
    EXPECT_FALSE(frozen->isColumnHidden(2));
    grid.setFixedCols(0);
    EXPECT_FALSE(frozen->isVisible());
    view.horizontalScrollBar()->setValue(0);
    // With the scroll back at 0, x = 150 falls in C1, which now spans 100 to 239.
    EXPECT_EQ(view.indexAt(QPoint(150, 5)).column(), 1) << "without frozen columns the view answers alone";
}

TEST_F(FrozenColumns, AClickOnAFrozenCellSelectsItsRowAndRaisesTheGridsEvents)
{
    scrollToTheRight();
    view.verticalScrollBar()->setValue(5);
    // Remembered because the click makes a frozen cell current, and a table normally scrolls its
    // current cell into view. C0 and C1 are scrolled away in the grid itself, so that would pull
    // it back to the left.
    const int sideways = view.horizontalScrollBar()->value();
    QSignalSpy mouseDown(&view, &GridView::MouseDown);
    QSignalSpy click(&view, &GridView::Click);

    const QModelIndex cell = frozen->model()->index(9, 1);
    const QPoint at = frozen->visualRect(cell).center();
    QTest::mouseClick(frozen->viewport(), Qt::LeftButton, {}, at);
    EXPECT_EQ(grid.selectedRowsTopDown(), (std::vector<int>{10})) << "model row 9 is grid row 10";
    EXPECT_EQ(grid.Col(), 1);
    EXPECT_EQ(click.count(), 1);
    EXPECT_EQ(view.horizontalScrollBar()->value(), sideways) << "a frozen cell never scrolls the grid back";
    ASSERT_EQ(mouseDown.count(), 1);
    // The event's point is in the view's own terms: the view finds the frozen cell there.
    const QList<QVariant> args = mouseDown.takeFirst();
    // The twips are turned back into pixels to ask the view what lies there. It must answer with
    // the frozen cell, although a scrolled column of its own lies beneath at that point.
    const QPoint reported(bm::twipsToPixels(Twips(args[2].toInt())), bm::twipsToPixels(Twips(args[3].toInt())));
    EXPECT_EQ(view.indexAt(reported), cell);

    // Ctrl adds model row 7, grid row 8, and keeps grid row 10 from the click before.
    QTest::mouseClick(frozen->viewport(), Qt::LeftButton, Qt::ControlModifier,
                      frozen->visualRect(frozen->model()->index(7, 0)).center());
    EXPECT_EQ(grid.selectedRowsTopDown(), (std::vector<int>{8, 10}));
    EXPECT_TRUE(view.selectionModel()->isRowSelected(7, {})) << "one selection for both views";

    // The frozen header sorts and offers its column like the grid's own header.
    QSignalSpy beforeSort(&view, &GridView::BeforeSort);
    QSignalSpy rightClick(&view, &GridView::HeaderRightClick);
    QHeaderView* header = frozen->horizontalHeader();
    // x = 150 is inside C1, so BeforeSort has to name column 1 as its first argument.
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, QPoint(150, header->height() / 2));
    ASSERT_EQ(beforeSort.count(), 1);
    EXPECT_EQ(beforeSort.takeFirst()[0].toInt(), 1);
    // As text "r10c1" comes before "r1c1", because '0' sorts before 'c' at the third character.
    EXPECT_EQ(grid.TextMatrix(1, 1), QStringLiteral("r10c1")) << "ascending, as text";
    // Sends the context menu event itself, so the test does not depend on how a platform makes one
    // out of a right press.
    const auto rightClickAt = [](QHeaderView* on, int x) {
        const QPoint at(x, on->height() / 2);
        QContextMenuEvent menu(QContextMenuEvent::Mouse, at, on->viewport()->mapToGlobal(at));
        QCoreApplication::sendEvent(on->viewport(), &menu);
    };
    rightClickAt(header, 50);
    rightClickAt(view.horizontalHeader(), 250);
    ASSERT_EQ(rightClick.count(), 2);
    EXPECT_EQ(rightClick.at(0).at(0).toInt(), 0);
    // 250 is right of the frozen edge, where the grid's own header shows whichever column is
    // scrolled there, so the expected one is looked up instead of written as a number.
    EXPECT_EQ(rightClick.at(1).at(0).toInt(), view.horizontalHeader()->logicalIndexAt(250));
}

// Warnings Qt prints while a test runs (an editor closed by a view it does not belong to).
QStringList g_warnings;
// qInstallMessageHandler() takes a plain function, which cannot capture a test's locals; that is
// why the messages go into a list at namespace level.
void recordWarning(QtMsgType type, const QMessageLogContext&, const QString& message)
{
    if (type == QtWarningMsg)
        g_warnings.append(message);
}

TEST_F(FrozenColumns, AFrozenCellIsEditedInPlaceWithTheGridsEditEvents)
{
    grid.setEditable(true);
    std::vector<std::pair<int, int>> before, after;
    QObject::connect(&view, &GridView::BeforeEdit, [&](int row, int col, bool&) { before.emplace_back(row, col); });
    QObject::connect(&view, &GridView::AfterEdit, [&](int row, int col) { after.emplace_back(row, col); });
    scrollToTheRight();
    // The list outlives a single test, so it starts empty here.
    g_warnings.clear();
    const QtMessageHandler previous = qInstallMessageHandler(recordWarning);

    const QModelIndex cell = frozen->model()->index(2, 1);
    const QPoint at = frozen->visualRect(cell).center();
    QTest::mouseClick(frozen->viewport(), Qt::LeftButton, Qt::NoModifier, at);
    QTest::mouseDClick(frozen->viewport(), Qt::LeftButton, Qt::NoModifier, at);
    auto* editor = qobject_cast<QLineEdit*>(frozen->indexWidget(cell));
    ASSERT_NE(editor, nullptr) << "the editor opens over the frozen cell";
    // The same index is valid in both views because they share one model. Which of them opened the
    // editor can be told just by asking both.
    EXPECT_EQ(view.indexWidget(cell), nullptr);
    editor->setText(QStringLiteral("typed"));
    QTest::keyClick(editor, Qt::Key_Return);
    QCoreApplication::processEvents(); // the editor hands its text over in a queued call
    qInstallMessageHandler(previous);

    // Model cell (2, 1) is grid cell (3, 1), and the edit signals name it in the same grid terms.
    EXPECT_EQ(grid.TextMatrix(3, 1), QStringLiteral("typed"));
    EXPECT_EQ(before, (std::vector<std::pair<int, int>>{{3, 1}}));
    EXPECT_EQ(after, (std::vector<std::pair<int, int>>{{3, 1}}));
    EXPECT_TRUE(g_warnings.isEmpty()) << g_warnings.join(QLatin1Char('\n')).toStdString();
}

TEST_F(FrozenColumns, TabInAFrozenCellEndsItsEditBeforeTheNextCellsEditBegins)
{
    grid.setEditable(true);
    QStringList events;
    QObject::connect(&view, &GridView::BeforeEdit,
                     [&](int row, int col, bool&) { events.append(QStringLiteral("before %1,%2").arg(row).arg(col)); });
    QObject::connect(&view, &GridView::AfterEdit, [&](int row, int col) {
        events.append(QStringLiteral("after %1,%2 %3").arg(row).arg(col).arg(grid.TextMatrix(row, col)));
    });
    view.setFocus();
    scrollToTheRight();
    // The grid is itself the model of both views, so its index() can be handed to either; it takes
    // model rows, which makes row 2 here grid row 3.
    view.setCurrentIndex(grid.index(2, 0));
    QTest::keyClick(&view, Qt::Key_F2);
    for (const QString& text : {QStringLiteral("A"), QStringLiteral("B")}) {
        // F2 went to the grid's view, yet the editor is looked for in the frozen one. After Tab
        // its current cell has moved from C0 to C1, so the second round finds the next editor in
        // the same way.
        auto* editor = qobject_cast<QLineEdit*>(frozen->indexWidget(frozen->currentIndex()));
        ASSERT_NE(editor, nullptr);
        editor->setText(text);
        QTest::keyClick(editor, text == QLatin1String("A") ? Qt::Key_Tab : Qt::Key_Return);
        QCoreApplication::processEvents();
    }
    EXPECT_EQ(events.join(QStringLiteral(" | ")), QStringLiteral("before 3,0 | after 3,0 A | before 3,1 | after 3,1 B"));
}

TEST_F(FrozenColumns, AShiftedClickOrKeyExtendsTheSelectionFromTheRowLastChosenInEitherView)
{
    view.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&view));
    const auto clickOn = [](QTableView* on, const QModelIndex& cell, Qt::KeyboardModifiers keys = {}) {
        QTest::mouseClick(on->viewport(), Qt::LeftButton, keys, on->visualRect(cell).center());
    };
    // Model row r is grid row r + 1.
    clickOn(frozen, grid.index(2, 1));
    // A Shift-click selects from the row chosen last: model rows 2 to 7 are grid rows 3 to 8. The
    // start was chosen in the other view, so the two have to share it.
    clickOn(&view, grid.index(7, 4), Qt::ShiftModifier);
    EXPECT_EQ(grid.selectedRowsTopDown(), (std::vector<int>{3, 4, 5, 6, 7, 8})) << "frozen, then the others";

    clickOn(&view, grid.index(1, 4));
    // The same the other way round: model rows 1 to 5, started in the grid's view and ended in the
    // frozen one.
    clickOn(frozen, grid.index(5, 0), Qt::ShiftModifier);
    EXPECT_EQ(grid.selectedRowsTopDown(), (std::vector<int>{2, 3, 4, 5, 6})) << "the others, then frozen";

    clickOn(frozen, grid.index(8, 1));
    // The start is model row 8; two steps down reach row 10, which gives grid rows 9 to 11.
    QTest::keyClick(&view, Qt::Key_Down, Qt::ShiftModifier);
    QTest::keyClick(&view, Qt::Key_Down, Qt::ShiftModifier);
    EXPECT_EQ(grid.selectedRowsTopDown(), (std::vector<int>{9, 10, 11})) << "frozen, then Shift+Down";

    clickOn(&view, grid.index(3, 4));
    // A plain Down moves the start from model row 3 to 4, so the Shift-click on 7 gives grid rows
    // 5 to 8, without 4.
    QTest::keyClick(&view, Qt::Key_Down);
    clickOn(frozen, grid.index(7, 1), Qt::ShiftModifier);
    EXPECT_EQ(grid.selectedRowsTopDown(), (std::vector<int>{5, 6, 7, 8})) << "Down, then frozen";
    EXPECT_EQ(view.currentIndex(), grid.index(7, 1));

    clickOn(frozen, grid.index(2, 0));
    // The Ctrl-click adds model row 6 and makes it the new start. The Shift-click then covers 6 to
    // 8, grid rows 7 to 9, and grid row 3 stays selected from the first click.
    clickOn(&view, grid.index(6, 3), Qt::ControlModifier);
    clickOn(frozen, grid.index(8, 1), Qt::ShiftModifier);
    EXPECT_EQ(grid.selectedRowsTopDown(), (std::vector<int>{3, 7, 8, 9})) << "a Ctrl-click is the new start";
}

TEST_F(FrozenColumns, AFrozenCellEditedFromTheKeyboardShowsItsEditorAndTheGridKeepsTheKeys)
{
    grid.setEditable(true);
    std::vector<std::pair<int, int>> before, after;
    QObject::connect(&view, &GridView::BeforeEdit, [&](int row, int col, bool&) { before.emplace_back(row, col); });
    QObject::connect(&view, &GridView::AfterEdit, [&](int row, int col) { after.emplace_back(row, col); });
    QLineEdit elsewhere(&view);   // another control that takes the focus, as the window has
    // A single pixel in the corner is enough to take the focus and does not cover the cells looked
    // up with childAt() below.
    elsewhere.setGeometry(0, 0, 1, 1);
    elsewhere.show();
    // QApplication::focusWidget() is null while no window of the application is active, and the
    // loop below compares it with the view.
    view.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&view));
    view.setFocus();
    scrollToTheRight();

    // The cell cursor on a frozen cell; F2 opens the editor where the seller sees that cell.
    const QModelIndex cell = grid.index(2, 1);
    view.setCurrentIndex(cell);
    QTest::keyClick(&view, Qt::Key_F2);
    QWidget* editor = frozen->indexWidget(cell);
    ASSERT_NE(editor, nullptr) << "the editor opens over the frozen cell, not under it";
    EXPECT_EQ(view.indexWidget(cell), nullptr);
    // childAt() gives the topmost widget at a point, so getting the editor back shows that it is
    // really in sight.
    EXPECT_EQ(view.childAt(editor->mapTo(&view, editor->rect().center())), editor) << "nothing covers it";
    qobject_cast<QLineEdit*>(editor)->setText(QStringLiteral("typed"));
    QTest::keyClick(editor, Qt::Key_Return);
    QCoreApplication::processEvents();
    EXPECT_EQ(grid.TextMatrix(3, 1), QStringLiteral("typed"));
    EXPECT_EQ(before, (std::vector<std::pair<int, int>>{{3, 1}}));
    EXPECT_EQ(after, (std::vector<std::pair<int, int>>{{3, 1}}));

    // An edit of a frozen cell that ends leaves the keys with the grid: the cursor goes on across the
    // frozen edge into the columns that scroll, as it does after an edit of any other cell.
    for (const bool byMouse : {false, true}) {
        SCOPED_TRACE(byMouse ? "opened by a double click" : "opened by F2");
        view.setCurrentIndex(cell);
        if (byMouse) {
            const QPoint at = frozen->visualRect(cell).center();
            QTest::mouseClick(frozen->viewport(), Qt::LeftButton, Qt::NoModifier, at);
            QTest::mouseDClick(frozen->viewport(), Qt::LeftButton, Qt::NoModifier, at);
        } else {
            view.setFocus();
            QTest::keyClick(&view, Qt::Key_F2);
        }
        editor = frozen->indexWidget(cell);
        ASSERT_NE(editor, nullptr);
        QTest::keyClick(editor, Qt::Key_Return);
        QCoreApplication::processEvents();
        EXPECT_EQ(QApplication::focusWidget(), &view);
        // The key goes to whichever widget has the focus, as a real key press would, so a
        // misplaced focus also shows in the cursor check. The fallback keeps a null widget out of
        // keyClick().
        QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : &view, Qt::Key_Right);
        EXPECT_EQ(view.currentIndex(), grid.index(2, 2));
        // Column 2 starts at 200 when nothing is scrolled, so the step to the right has brought
        // the grid all the way back.
        EXPECT_EQ(view.columnViewportPosition(2), 200) << "brought out from under the frozen columns";
        // Scrolled away again, so that the next round also has a covered column to bring out.
        scrollToTheRight();
    }

    // A cell that scrolls is edited by the grid's own view, as without frozen columns.
    const QModelIndex other = grid.index(4, 5);
    view.setCurrentIndex(other);
    view.setFocus();
    QTest::keyClick(&view, Qt::Key_F2);
    // The cell lies in column 5, past the frozen ones, so this time the grid's view has the editor
    // and the frozen view has none.
    editor = view.indexWidget(other);
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(frozen->indexWidget(other), nullptr);
    qobject_cast<QLineEdit*>(editor)->setText(QStringLiteral("scrolled"));
    QTest::keyClick(editor, Qt::Key_Return);
    QCoreApplication::processEvents();
    EXPECT_EQ(grid.TextMatrix(5, 5), QStringLiteral("scrolled"));
}

} // namespace
