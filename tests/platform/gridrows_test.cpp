// The grid's rows and columns: selection, adding, removing and moving, and the undo record of their changes.

#include "gridkit.h"

#include "platform/tablefile.h"
#include "support/testenv.h"

#include <QSignalSpy>

#include <set>

namespace {

// Selection is kept in two views that must agree: selectedRowsTopDown and SelectedRow(i) go by row
// number, while selectionOrder goes by when a row was selected. Selecting 5, 2, 8 gives {2, 5, 8}
// in the first and {5, 2, 8} in the second. An index equal to the count, here SelectedRow(3) with
// three rows selected, throws.
TEST(GridSelection, ListsRowsTopDownAndInTheOrderTheyWereSelected)
{
    Grid grid;
    grid.setCols(1);
    grid.setRows(10);
    grid.setIsSelected(5, true);
    grid.setIsSelected(2, true);
    grid.setIsSelected(8, true);
    grid.setIsSelected(2, true); // again: keeps its place in the order
    EXPECT_EQ(grid.SelectedRows(), 3);
    EXPECT_EQ(grid.selectedRowsTopDown(), (std::vector<int>{2, 5, 8}));
    EXPECT_EQ(grid.SelectedRow(0), 2);
    EXPECT_EQ(grid.SelectedRow(2), 8);
    EXPECT_THROW(grid.SelectedRow(3), std::out_of_range);
    EXPECT_EQ(grid.selectionOrder(), (std::vector<int>{5, 2, 8}));

    // Deselecting forgets the row's place, so selecting it again puts it last: {5, 2, 8} becomes
    // {2, 8} and then {2, 8, 5}. This is the counterpart of the repeated setIsSelected above,
    // which leaves the order alone.
    grid.setIsSelected(5, false);
    grid.setIsSelected(5, true);
    EXPECT_EQ(grid.selectionOrder(), (std::vector<int>{2, 8, 5}));
}

// A selection belongs to the row and not to its number, so it has to be renumbered whenever rows
// above go or move. Each cell holds its row's first number as text, which lets the test tell a row
// that was followed from a number that merely stayed selected.
TEST(GridSelection, FollowsRowsWhenRowsAreRemovedOrMoved)
{
    Grid grid;
    grid.setCols(1);
    grid.setRows(10);
    for (int r = 0; r < 10; ++r)
        grid.setTextMatrix(r, 0, QString::number(r));
    grid.setIsSelected(5, true);
    grid.setIsSelected(2, true);
    grid.setIsSelected(8, true);

    // The selected row 2 leaves the selection, and the selected rows below it move up by one: 5
    // becomes 4 and 8 becomes 7.
    grid.RemoveItem(2); // a selected row
    EXPECT_EQ(grid.SelectedRows(), 2);
    EXPECT_EQ(grid.selectedRowsTopDown(), (std::vector<int>{4, 7}));
    grid.RemoveItem(0); // an unselected row above
    EXPECT_EQ(grid.selectedRowsTopDown(), (std::vector<int>{3, 6}));
    EXPECT_EQ(grid.TextMatrix(grid.SelectedRow(0), 0), QStringLiteral("5"));

    // Row 6, first numbered 8, goes to the top and pushes the other selected row from 3 to 4. The
    // selection order stays as it was, so it reads {4, 0} although 0 is now the upper row.
    grid.moveRow(6, 0);
    EXPECT_EQ(grid.selectionOrder(), (std::vector<int>{4, 0}));
    grid.removeRows({0, 4});
    EXPECT_EQ(grid.SelectedRows(), 0);
    EXPECT_TRUE(grid.selectedRowsTopDown().empty());

    // Shrinking through setRows must drop the selection of the rows it cuts off, as removal does.
    // The last row is selected and then cut, so a count kept apart from the rows would still say
    // one.
    grid.setIsSelected(grid.Rows() - 1, true);
    grid.setRows(grid.Rows() - 1);
    EXPECT_EQ(grid.SelectedRows(), 0) << "a row cut off by Rows stayed counted";
}

// What an undo must give back: every row's cells, the selection in its order, the rows' heights,
// colours and check boxes, and the current row.
QStringList undoState(const Grid& grid)
{
    QStringList out;
    for (int r = 0; r < grid.Rows(); ++r) {
        // Only the back colour of column 0 and the check box of column 1 are read, the cells that
        // fillDecorated sets. A change to other decoration does not show in this state.
        out.append(grid.rowTexts(r).join(QLatin1Char('|')) + QStringLiteral(" h%1 %2 c%3")
                       .arg(grid.RowHeight(r).count())
                       .arg(grid.CellBackColor(r, 0).name())
                       .arg(static_cast<int>(grid.CellChecked(r, 1))));
    }
    QStringList selection;
    // The selection is listed in the order of selecting and not sorted, so an undo that brings
    // back the right rows in the wrong order still differs.
    for (int r : grid.selectionOrder())
        selection.append(QString::number(r));
    out.append(QStringLiteral("selected %1 of %2, row %3 to %4")
                   .arg(selection.join(QLatin1Char(',')))
                   .arg(grid.SelectedRows())
                   .arg(grid.Row())
                   .arg(grid.RowSel()));
    return out;
}

// Ten rows of two cells, some selected, tall, coloured or checked.
void fillDecorated(Grid& grid)
{
    grid.setCols(2);
    grid.setRows(10);
    for (int r = 0; r < 10; ++r) {
        grid.setTextMatrix(r, 0, QStringLiteral("row %1").arg(r));
        grid.setTextMatrix(r, 1, QString::number(r * 7));
    }
    // The current row is 6, and rows 5 and 3 are selected in that order, bottom one first. Current
    // row, selection, height, colours and check box lie on rows 3 to 8, so the changes made by the
    // tests below reach decorated rows as well as plain ones.
    grid.setRow(6);
    grid.setIsSelected(5, true);
    grid.setIsSelected(3, true);
    grid.setRowHeight(4, Twips(300));
    grid.setCellBackColor(6, 0, Qt::red);
    grid.setCellBackColor(8, 0, Qt::blue);
    grid.setCellChecked(7, 1, CellCheck::Checked);
}

// The record takes cell and row writes, rows added at the end, removeRows and cutting by setRows
// without asking for a copy of the grid. The callback counts such requests and must stay at zero
// while undo restores cells, decoration, selection order and current row.
TEST(GridUndoRecord, PutsBackRowsReplacedAddedAndRemovedWithoutCopyingTheGrid)
{
    // Each case is a change made of what the record keeps row by row.
    const struct {
        const char* name;
        std::function<void(Grid&)> change;
    } cases[] = {
        {"cells and whole rows replaced, twice",
         [](Grid& g) {
             // Row 2 is written twice, once in each column, so the undo must return to the row as
             // it was before the first write and not to the state between the two.
             g.setTextMatrix(2, 0, QStringLiteral("new"));
             g.setRowCells(3, {QByteArrayView("a"), QByteArrayView("b")});
             g.setTextMatrix(2, 1, QStringLiteral("newer"));
             g.setRowTexts(4, {{0, "c"}, {1, "d"}});
         }},
        {"rows added at the end and written",
         [](Grid& g) {
             // The grid ends with 13 rows: two from setRows and one from AddItem without a
             // position, which appends. Undo has to take all three off again, the written ones
             // included.
             g.setRows(12);
             g.setTextMatrix(11, 0, QStringLiteral("added"));
             g.AddItem({QStringLiteral("item"), QStringLiteral("1")});
         }},
        {"selected, tall, coloured and checked rows removed",
         [](Grid& g) { g.removeRows({8, 3, 4, 5, 7}); }},
        {"rows cut off the end",
         [](Grid& g) { g.setRows(6); }},
        {"a move's shape: restamped, copied to the end, removed, a half-made copy dropped",
         [](Grid& g) {
             // The steps depend on each other's row numbers. Row 5 is rewritten and copied to the
             // new row 10, then rows 5 and 0 go, leaving nine rows. A tenth is added, written and
             // cut off again, so the record must also undo a row that was both added and removed
             // while it ran.
             g.setTextMatrix(5, 1, QStringLiteral("moved"));
             g.setRows(11);
             g.setPackedRow(10, g.packedRow(5));
             g.removeRows({5, 0});
             g.setRows(10);
             g.setTextMatrix(9, 0, QStringLiteral("renumbered"));
             g.setRows(9);
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Grid grid;
        fillDecorated(grid);
        const QStringList before = undoState(grid);
        int copies = 0;
        Grid::UndoRecord record(grid, [&copies] { ++copies; });
        c.change(grid);
        // Without this check a change that undoState cannot see would pass the comparison after
        // the undo without testing anything.
        ASSERT_NE(undoState(grid), before);
        // The spy is attached after the change, so it counts the resets of the undo alone. The
        // whole undo must reach the views as one model reset, however many rows it touches.
        QSignalSpy resets(&grid, &QAbstractItemModel::modelReset);
        record.undo();
        EXPECT_EQ(undoState(grid), before);
        EXPECT_EQ(copies, 0) << "the grid was copied whole";
        EXPECT_EQ(resets.count(), 1);
        // Stopped: what changes now stays.
        grid.setTextMatrix(1, 0, QStringLiteral("after"));
        // The first undo ended the record. A second one must do nothing, or it would take back the
        // text written in between.
        record.undo();
        EXPECT_EQ(grid.TextMatrix(1, 0), QStringLiteral("after"));
    }
}

// Changes the record does not keep row by row make it call its callback before they happen, so
// that the owner can copy the grid while it is still unchanged. The record then stops. To go back,
// the owner restores its copy first, and undo takes back the earlier changes from there.
TEST(GridUndoRecord, AChangeOfAnotherKindIsAnnouncedOnceBeforeItAndEndsTheRecord)
{
    const struct {
        const char* name;
        std::function<void(Grid&)> change;
    } others[] = {
        {"a sort", [](Grid& g) { g.Sort(0, 9, 1, SortOrder::NumericDescending); }},
        {"a row put between others", [](Grid& g) { g.AddItem({QStringLiteral("between")}, 2); }},
        {"a row moved", [](Grid& g) { g.moveRow(1, 8); }},
        {"a row removed alone", [](Grid& g) { g.RemoveItem(2); }},
        {"a column added", [](Grid& g) { g.setCols(3); }},
        {"a row's height", [](Grid& g) { g.setRowHeight(1, Twips(500)); }},
        {"the selection", [](Grid& g) { g.setSelectedRows({1}); }},
        {"a check box", [](Grid& g) { g.setCellChecked(1, 1, CellCheck::Unchecked); }},
        {"a load", [](Grid& g) { g.replaceAll(1, 1, {Grid::packRow(QStringList{QStringLiteral("x")}, 1)}); }},
        {"the fixed rows", [](Grid& g) { g.setFixedRows(2); }},
        {"a cell's back colour", [](Grid& g) { g.setCellBackColor(6, 0, QColor()); }},
        {"a cell's fore colour", [](Grid& g) { g.setCellForeColor(1, 0, Qt::red); }},
        {"bold text", [](Grid& g) { g.setCellFontBold(1, 1, true); }},
        {"a picture", [](Grid& g) { g.setCellPicture(1, 1, QPixmap(2, 2)); }},
        {"a row's decoration cleared", [](Grid& g) { g.clearRowDecoration(8); }},
    };
    for (const auto& c : others) {
        SCOPED_TRACE(c.name);
        Grid grid;
        fillDecorated(grid);
        const std::vector<QStringList> before = bm::test::gridTexts(grid);
        // The owner copies the grid when told; here its texts, and the state it shows then.
        int told = 0;
        std::vector<QStringList> copied;
        QStringList copiedState;
        Grid::UndoRecord record(grid, [&] {
            ++told;
            copied = bm::test::gridTexts(grid);
            copiedState = undoState(grid);
        });
        // These two changes are of the kind the record keeps itself. They must not call the
        // callback, and they give the later undo something to take back: the text of row 9 and the
        // added row 10.
        grid.setTextMatrix(9, 0, QStringLiteral("kept by the record"));
        grid.setRows(11);
        const QStringList beforeOther = undoState(grid);
        c.change(grid);
        EXPECT_EQ(told, 1);
        // The state taken inside the callback must equal the one from just before the change. If
        // the callback ran after the change, the owner's copy would already contain what it is
        // meant to undo.
        EXPECT_EQ(copiedState, beforeOther) << "told after the change";
        grid.setTextMatrix(0, 0, QStringLiteral("after the other change"));
        grid.setRows(grid.Rows() + 1);
        // A sort is itself a change that would be announced, yet the count stays at one because
        // the record has already ended. Further changes are covered by the owner's copy.
        grid.Sort(0, grid.Rows() - 1, 0, SortOrder::StringAscending);
        EXPECT_EQ(told, 1);
        // The owner puts its copy back, then the record undoes what came before it.
        std::vector<bm::RowBytes> rows;
        for (const QStringList& row : copied)
            rows.push_back(Grid::packRow(row, 2));
        // The copy has 11 rows, the state at the moment of the callback. The record's undo works
        // from that state, so the copy must be in place first. Here the copy holds texts alone,
        // which is why the final comparison looks at texts and not at undoState.
        grid.replaceAll(static_cast<int>(rows.size()), 2, std::move(rows));
        record.undo();
        EXPECT_EQ(bm::test::gridTexts(grid), before);
    }
}

// Setting RowSel replaces the selection by the rows between Row and RowSel, both included and in
// either direction: Row 7 and RowSel 3 select 3 to 7, and row 50 drops out. The setRow and
// setRowSel calls together emit selectionChanged once.
TEST(GridSelection, RowSelSelectsTheRangeFromRowAndNotifiesOnce)
{
    Grid grid;
    grid.setCols(1);
    grid.setRows(100);
    grid.setIsSelected(50, true);
    QSignalSpy spy(&grid, &Grid::selectionChanged);
    grid.setRow(7);
    grid.setRowSel(3);
    EXPECT_EQ(grid.selectedRowsTopDown(), (std::vector<int>{3, 4, 5, 6, 7}));
    EXPECT_EQ(grid.Row(), 7);
    EXPECT_EQ(grid.RowSel(), 3);
    EXPECT_EQ(spy.count(), 1);

    grid.setSelectedRows({9, 1});
    EXPECT_EQ(grid.selectionOrder(), (std::vector<int>{9, 1}));
    EXPECT_EQ(spy.count(), 2);
    {
        // While the guard lives the signal is held back. Three selection changes inside the block
        // become one signal when the guard is destroyed at its end, which takes the count from 2
        // to 3.
        Grid::UpdateGuard guard(grid);
        grid.setIsSelected(20, true);
        grid.setIsSelected(21, true);
        grid.clearSelection();
        EXPECT_EQ(spy.count(), 2);
    }
    EXPECT_EQ(spy.count(), 3);
    EXPECT_THROW(grid.setIsSelected(100, true), std::out_of_range);
}

// Check boxes must travel with their row through every kind of shift. The box set on row b goes
// from row 1 to 2 by the insertion, back to 1 by the removal of row 0, and to 3 by the move.
TEST(GridRows, AddRemoveAndMoveKeepCellsAndCheckBoxes)
{
    Grid grid;
    fillGrid(grid, {{"a0", "a1", "a2"}, {"b0", "b1", "b2"}, {"c0", "c1", "c2"}});
    grid.setCellChecked(1, 2, CellCheck::Checked);

    // An item with fewer texts than columns is filled up with empty cells, and further down one
    // with more texts than columns loses the surplus. Without a position the row goes to the end.
    grid.AddItem({"new0", "new1"}, 1);
    EXPECT_EQ(grid.rowTexts(1), (QStringList{"new0", "new1", ""}));
    EXPECT_EQ(grid.CellChecked(2, 2), CellCheck::Checked);
    grid.AddItem({"end0", "end1", "end2", "ignored"});
    EXPECT_EQ(grid.rowTexts(4), (QStringList{"end0", "end1", "end2"}));

    grid.RemoveItem(0);
    EXPECT_EQ(columnTexts(grid, 0), (QStringList{"new0", "b0", "c0", "end0"}));
    EXPECT_EQ(grid.CellChecked(1, 2), CellCheck::Checked);

    // The target of moveRow is the number the row has afterwards: b0 goes from 1 to 3, and c0 and
    // end0 each move up by one.
    grid.moveRow(1, 3);
    EXPECT_EQ(columnTexts(grid, 0), (QStringList{"new0", "c0", "end0", "b0"}));
    EXPECT_EQ(grid.CellChecked(3, 2), CellCheck::Checked);
    EXPECT_THROW(grid.RemoveItem(4), std::out_of_range);
}

// Enough rows for the row store's chunks to matter: a name in column 0 ("r" and the row), a number
// in column 1 that orders the rows otherwise (ties kept in name order by the stable sort).
constexpr int kLargeRows = 5000;

void fillLarge(Grid& grid, QStringList& names)
{
    grid.setCols(2);
    grid.setRows(kLargeRows);
    names.clear();
    for (int r = 0; r < kLargeRows; ++r) {
        // The number is padded to four digits so that the names sort as text in the same order as
        // the rows, for example r0007 before r0010.
        names.append(QStringLiteral("r%1").arg(r, 4, 10, QLatin1Char('0')));
        grid.setTextMatrix(r, 0, names.back());
        // The value repeats every 613 rows, so each value is shared by eight or nine of the 5000
        // rows. Row 1 gives 563 and row 2 gives 513, so numeric order differs from row order, and
        // the many ties show whether a sort is stable.
        grid.setTextMatrix(r, 1, QString::number(r * 7919 % 613));
    }
}

QStringList namesOf(const Grid& grid, const std::vector<int>& rows)
{
    QStringList out;
    for (int r : rows)
        out.append(grid.TextMatrix(r, 0));
    return out;
}

// Each case removes rows from a fresh large grid and compares the result with a plain list of
// names handled the simple way. The same grid then goes through insertions, a move and a sort, so
// that damage the removal left in the row store shows up in later work too.
TEST(GridRows, RemovalsAnywhereInALargeGridKeepTheOtherRowsInOrderWithTheirSelection)
{
    std::vector<int> everyRow, allButEnds, run;
    for (int r = kLargeRows - 1; r >= 0; --r)
        everyRow.push_back(r);
    for (int r = 1; r < kLargeRows - 1; ++r)
        allButEnds.push_back(r);
    for (int r = 900; r < 3100; ++r)
        run.push_back(r);
    // Many rows in no order (a third of the grid), some asked twice, some outside the grid.
    std::vector<int> scattered = {-1, kLargeRows, kLargeRows + 7};
    // Stepping by 3 and multiplying by 7 modulo 5000 gives distinct rows, since 7 and 5000 share
    // no factor, but out of order: the first are 4993, 4972 and 4951, and the numbers wrap round
    // along the way. The repeated rows come from the insertion below.
    for (int r = kLargeRows - 1; r >= 0; r -= 3)
        scattered.push_back(r * 7 % kLargeRows);
    scattered.insert(scattered.end(), {5, 5, 0, kLargeRows - 1});
    const struct {
        const char* name;
        std::vector<int> going;   // in the order asked
    } cases[] = {
        {"the first row", {0}},
        {"the last row", {kLargeRows - 1}},
        {"every row", everyRow},
        {"rows spread apart, on and beside chunk ends", {4999, 0, 1023, 1024, 2047, 2048, 2500, 17, 1023}},
        {"a run over several chunks", run},
        {"all but the first and the last", allButEnds},
        {"many rows scattered, some twice or outside the grid", scattered},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Grid grid;
        QStringList names;
        fillLarge(grid, names);
        grid.setSelectedRows({2500, 1, 1024, kLargeRows - 2});
        QStringList selectedOrder = namesOf(grid, grid.selectionOrder());

        grid.removeRows(c.going);
        // The set drops repeats, and numbers outside the grid match no row in the loop below, so
        // the expectation needs no special handling for either.
        const std::set<int> going(c.going.begin(), c.going.end());
        QStringList expected;
        for (int r = 0; r < kLargeRows; ++r) {
            if (!going.count(r))
                expected.append(names[r]);
        }
        // Walking from the end keeps the indexes still to be visited valid when an entry is
        // removed. What remains is the original selection order without the rows that went.
        for (qsizetype i = selectedOrder.size() - 1; i >= 0; --i) {
            if (!expected.contains(selectedOrder[i]))
                selectedOrder.removeAt(i);
        }
        ASSERT_EQ(columnTexts(grid, 0).join(QLatin1Char(' ')), expected.join(QLatin1Char(' ')));
        EXPECT_EQ(grid.SelectedRows(), selectedOrder.size());
        EXPECT_EQ(namesOf(grid, grid.selectionOrder()), selectedOrder);
        // The check is skipped when every row was removed, because back() on an empty list is
        // undefined.
        if (!expected.isEmpty()) {
            EXPECT_EQ(grid.FindRow(expected.back(), 0, 0), expected.size() - 1);
        }

        // Rows put in and moved where the removal left gaps, then a sort over every row.
        const int middle = grid.Rows() / 2;
        grid.AddItems({{QStringLiteral("put a"), QStringLiteral("5")}, {QStringLiteral("put b"), QStringLiteral("-1")}}, middle);
        expected.insert(middle, QStringLiteral("put a"));
        expected.insert(middle + 1, QStringLiteral("put b"));
        grid.AddItem({QStringLiteral("put c"), QStringLiteral("5")});
        expected.append(QStringLiteral("put c"));
        grid.moveRow(0, grid.Rows() - 1);
        expected.move(0, expected.size() - 1);
        ASSERT_EQ(columnTexts(grid, 0).join(QLatin1Char(' ')), expected.join(QLatin1Char(' ')));

        std::vector<std::pair<int, QString>> byValue;
        for (int r = 0; r < grid.Rows(); ++r)
            byValue.emplace_back(grid.TextMatrix(r, 1).toInt(), grid.TextMatrix(r, 0));
        // The expected order comes from the grid as it stands after the move, with ties left in
        // place. In the case of every row removed, put b has -1 and comes first, and put c stays
        // before put a although both have 5.
        std::stable_sort(byValue.begin(), byValue.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
        QStringList expectedSorted;
        for (const auto& entry : byValue)
            expectedSorted.append(entry.second);
        grid.Sort(0, grid.Rows() - 1, 1, SortOrder::NumericAscending);
        EXPECT_EQ(columnTexts(grid, 0).join(QLatin1Char(' ')), expectedSorted.join(QLatin1Char(' ')));
    }
}

// Two removals of different kinds are undone together: nine scattered rows, then the last 1500 of
// the 4991 left. The four selected rows are all among the nine, so undo must bring their selection
// back in its order as well as their cells.
TEST(GridUndoRecord, PutsBackRowsRemovedAllOverALargeGrid)
{
    Grid grid;
    QStringList names;
    fillLarge(grid, names);
    grid.setSelectedRows({3000, 1023, 1024, 4999});
    const std::vector<int> selected = grid.selectionOrder();
    Grid::UndoRecord record(grid, [] { ADD_FAILURE() << "the grid was copied whole"; });
    grid.removeRows({4999, 0, 1, 2, 1023, 1024, 1025, 2048, 3000});
    grid.setRows(grid.Rows() - 1500);
    ASSERT_EQ(grid.Rows(), kLargeRows - 1509);

    record.undo();
    EXPECT_EQ(columnTexts(grid, 0).join(QLatin1Char(' ')), names.join(QLatin1Char(' ')));
    EXPECT_EQ(grid.selectionOrder(), selected);
    EXPECT_EQ(grid.SelectedRows(), 4);
}

// Keys, widths and check boxes belong to a column and must move with it. UserID is followed
// throughout: it goes from column 2 to 0, then 3, then 5 after two columns are inserted, and 4
// after one is removed.
TEST(GridColumns, MoveInsertAndRemoveKeepCellsKeysAndCheckBoxes)
{
    Grid grid;
    fillGrid(grid, {{"EI", "Item #", "UserID", "Key"}, {"e", "123", "buyer", "7"}, {"", "", "", ""}});
    grid.setColKeysFromRow0();
    grid.setCellChecked(1, 2, CellCheck::Unchecked);
    grid.setColWidth(2, Twips(1111));
    grid.setColWidth(3, Twips(0));

    grid.moveCol(2, 0);
    EXPECT_EQ(grid.rowTexts(0), (QStringList{"UserID", "EI", "Item #", "Key"}));
    EXPECT_EQ(grid.rowTexts(1), (QStringList{"buyer", "e", "123", "7"}));
    EXPECT_EQ(grid.ColIndex(QStringLiteral("UserID")), 0);
    EXPECT_EQ(grid.ColIndex(QStringLiteral("Item #")), 2);
    EXPECT_EQ(grid.ColWidth(0), Twips(1111));
    EXPECT_EQ(grid.CellChecked(1, 0), CellCheck::Unchecked);

    grid.moveCol(0, 3);
    EXPECT_EQ(grid.rowTexts(1), (QStringList{"e", "123", "7", "buyer"}));
    EXPECT_EQ(grid.CellChecked(1, 3), CellCheck::Unchecked);
    EXPECT_EQ(grid.ColWidth(2), Twips(0));

    grid.insertCols(1, 2);
    EXPECT_EQ(grid.Cols(), 6);
    EXPECT_EQ(grid.rowTexts(1), (QStringList{"e", "", "", "123", "7", "buyer"}));
    EXPECT_EQ(grid.rowTexts(2), (QStringList{"", "", "", "", "", ""}));
    EXPECT_EQ(grid.CellChecked(1, 5), CellCheck::Unchecked);
    EXPECT_EQ(grid.ColIndex(QStringLiteral("UserID")), 5);

    // Column 3 is Item # by now. Its key must go with it, so the lookup gives -1 and does not find
    // the column that slid into its place.
    grid.removeCol(3);
    EXPECT_EQ(grid.rowTexts(0), (QStringList{"EI", "", "", "Key", "UserID"}));
    EXPECT_EQ(grid.CellChecked(1, 4), CellCheck::Unchecked);
    EXPECT_EQ(grid.ColIndex(QStringLiteral("Item #")), -1);

    // Narrowing to two columns drops the cells, keys and check boxes beyond them for good.
    // Widening again must give an empty column and not uncover what was there before.
    grid.setCols(2);
    EXPECT_EQ(grid.rowTexts(0), (QStringList{"EI", ""}));
    EXPECT_EQ(grid.ColIndex(QStringLiteral("UserID")), -1);
    grid.setCols(3);
    EXPECT_EQ(grid.rowTexts(0), (QStringList{"EI", "", ""}));
    EXPECT_EQ(grid.CellChecked(1, 2), CellCheck::None) << "a check box came back with a dropped column";
}

TEST(GridColumns, ALoadGivesEachColumnTheSettingsOfItsKey)
{
    const QString path = bm::test::dataHome() + QStringLiteral("/moved.tbl");
    Grid file;
    fillGrid(file, {{"Key", "Description", "New", "EI"}, {"7", "Vase", "n", "e"}});
    file.SaveGrid(path);

    // Keyed columns: the widths, alignments and types go with the keys, not with the positions.
    Grid grid;
    fillGrid(grid, {{"EI", "Description", "Amount", "Key"}});
    grid.setColKeysFromRow0();
    // The grid's columns are EI, Description, Amount and Key, in another order than in the file.
    // After the load EI's 250 is expected at column 3 and Key's 0 at column 0, while Amount has no
    // column in the file and its 800 is not passed on to New.
    const int widths[] = {250, 3500, 800, 0};
    for (int c = 0; c < 4; ++c)
        grid.setColWidth(c, Twips(widths[c]));
    grid.setColAlignment(1, bm::ColAlign::Left);
    grid.setColDataType(0, ColDataType::Date);
    grid.LoadGrid(path);
    EXPECT_EQ(grid.ColWidth(0), Twips(0)) << "Key stays hidden";
    EXPECT_EQ(grid.ColWidth(1), Twips(3500));
    EXPECT_EQ(grid.ColAlignment(1), bm::ColAlign::Left);
    EXPECT_EQ(grid.ColWidth(2), Twips(1000)) << "a key the grid did not have starts from the defaults";
    EXPECT_EQ(grid.ColAlignment(2), bm::ColAlign::General);
    EXPECT_EQ(grid.ColWidth(3), Twips(250));
    EXPECT_EQ(grid.ColDataTypeOf(3), ColDataType::Date);
    EXPECT_EQ(grid.ColIndex(QStringLiteral("EI")), 3);
    EXPECT_EQ(grid.ColIndex(QStringLiteral("New")), 2);

    // A grid without keys (a list, no key row) keeps its settings by position.
    Grid list;
    fillGrid(list, {{"a", "b", "c", "d"}});
    list.setColWidth(0, Twips(111));
    list.setColWidth(3, Twips(0));
    list.LoadGrid(path);
    EXPECT_EQ(list.ColWidth(0), Twips(111));
    EXPECT_EQ(list.ColWidth(3), Twips(0));
}

// The refusal covers growth by setRows and by AddItem, at the end or at a position, and leaves the
// row count unchanged. Shrinking, Clear and LoadGrid still work, and the load may even bring more
// rows than the grid had. The refusal itself outlives the load.
TEST(GridRows, AGridThatRefusesNewRowsStillShrinksClearsAndLoads)
{
    const QString path = bm::test::dataHome() + QStringLiteral("/three.tbl");
    Grid file;
    fillGrid(file, {{"Key"}, {"1"}, {"2"}});
    file.SaveGrid(path);

    Grid grid;
    fillGrid(grid, {{"Key"}, {"1"}});
    grid.refuseNewRows(QStringLiteral("no rows here"));
    // The exception is caught by hand because its text matters too: it must be the very message
    // given to refuseNewRows.
    try {
        grid.setRows(3);
        ADD_FAILURE() << "a row was added";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "no rows here");
    }
    EXPECT_THROW(grid.AddItem({QStringLiteral("2")}), std::runtime_error);
    EXPECT_THROW(grid.AddItem({QStringLiteral("2")}, 1), std::runtime_error);
    EXPECT_EQ(grid.Rows(), 2);
    grid.setRows(1);
    grid.Clear();
    grid.LoadGrid(path);
    EXPECT_EQ(grid.Rows(), 3);
    EXPECT_EQ(grid.newRowsRefused(), QStringLiteral("no rows here"));

    grid.refuseNewRows(QString());
    grid.AddItem({QStringLiteral("3")});
    EXPECT_EQ(columnTexts(grid, 0), (QStringList{"Key", "1", "2", "3"}));
}

// Keys are copied from row 0 on request, compared with regard to case, and may repeat. ColIndex
// answers -1 for an unknown key, whereas text, setText and colIndexOf throw, so a misspelt key
// cannot quietly read or write another column.
TEST(GridColumns, KeysComeFromRowZeroAndTheFirstColumnWithAKeyWins)
{
    Grid grid;
    fillGrid(grid, {{"Status", "Key", "Status"}});
    EXPECT_EQ(grid.ColIndex(QStringLiteral("Status")), -1) << "keys are set only on request";
    grid.setColKeysFromRow0();
    EXPECT_EQ(grid.ColKey(1), QStringLiteral("Key"));
    EXPECT_EQ(grid.ColIndex(QStringLiteral("Status")), 0);
    EXPECT_EQ(grid.ColIndex(QStringLiteral("status")), -1);
    // Renaming the first Status column uncovers the second one, so the same lookup now gives 2
    // instead of 0.
    grid.setColKey(0, QStringLiteral("Other"));
    EXPECT_EQ(grid.ColIndex(QStringLiteral("Status")), 2);
    EXPECT_EQ(grid.text(0, QStringLiteral("Key")), QStringLiteral("Key"));
    EXPECT_THROW(grid.text(0, QStringLiteral("Nope")), std::out_of_range);
    EXPECT_THROW(grid.TextMatrix(1, 0), std::out_of_range);
    // Writing by a misspelt key fails as reading does, and changes nothing.
    EXPECT_THROW(grid.setText(0, u"key", QStringLiteral("x")), std::out_of_range);
    EXPECT_THROW(grid.colIndexOf(u"Stat"), std::out_of_range);
    EXPECT_EQ(grid.rowTexts(0), (QStringList{"Status", "Key", "Status"}));
    grid.setText(0, u"Key", QStringLiteral("changed"));
    EXPECT_EQ(grid.TextMatrix(0, 1), QStringLiteral("changed"));
}

// ---- many rows removed at once against a few ---------------------------------------------------
// A removal of many of a grid's rows at once goes another way than one of a few. Each removal below
// runs three times from the same grid (loaded from its file, a few rows edited, some selected, a
// follower and an undo record in place): as asked; asked with as many rows outside the grid added as
// take it the way of many; and in the same grid grown by rows at its end past the file's rows, which
// takes it the way of a few. The rows, the follower's hearing, the changes record a journal writes,
// the selection and the undo must not tell the three apart.

// What a follower hears leave, in order: each row by its name, the column (-1 the whole row).
class LeavingHeard final : public bm::GridTextFollower
{
public:
    explicit LeavingHeard(const Grid& grid) : m_grid(grid) {}
    void textsWritten(int, int, int) override {}
    // The name is read from the grid during the call, so this works only if followers are told
    // while the rows are still there and still have their numbers. A range is split into single
    // rows, so two removals that group their calls differently compare equal.
    void textsLeaving(int firstRow, int lastRow, int col) override
    {
        for (int r = firstRow; r <= lastRow; ++r)
            heard.append(QStringLiteral("%1:%2").arg(m_grid.TextMatrix(r, 0)).arg(col));
    }
    // A replacement of all texts is noted as well, so a removal that announced itself that way
    // would differ from the list of rows expected.
    void textsReplaced() override { heard.append(QStringLiteral("replaced")); }
    QStringList heard;

private:
    const Grid& m_grid;
};

constexpr int kMarkedRows = 1601; // a key row and 1600 records: a sixteenth is 100 rows
constexpr int kTailRows = 30000;  // rows grown past the file: even every row asked is "a few" then
// The prefix marks the grown rows so that removalState can leave them out. The rows of the file
// are named Key or start with r, so none of them is taken for one.
const QString kTail = QStringLiteral("tail");

QString removalLine(const bm::RowBytes& line)
{
    // A packed row separates its cells by NUL characters. They become bars so that a failure
    // prints the whole line.
    return QString::fromUtf8(line.view().toByteArray()).replace(QLatin1Char('\0'), QLatin1Char('|'));
}

// The grid without its grown rows: rows, selection, changes record, modified flag.
QStringList removalState(const Grid& grid, bool withCurrentRow)
{
    QStringList out;
    QStringList rows;
    for (int r = 0; r < grid.Rows(); ++r) {
        if (!grid.TextMatrix(r, 0).startsWith(kTail))
            rows.append(grid.rowTexts(r).join(QLatin1Char(',')));
    }
    out.append(QStringLiteral("rows ") + rows.join(QLatin1Char(' ')));
    QStringList selected;
    for (int r : grid.selectionOrder())
        selected.append(grid.TextMatrix(r, 0));
    out.append(QStringLiteral("selected %1 of %2").arg(selected.join(QLatin1Char(','))).arg(grid.SelectedRows()));
    // Row and RowSel are plain row numbers, and in the grown grid they can end on one of the extra
    // rows, which the other runs lack. That run therefore leaves this line out.
    if (withCurrentRow)
        out.append(QStringLiteral("row %1 to %2").arg(grid.Row()).arg(grid.RowSel()));
    const Grid::RowChanges& c = grid.rowChanges();
    out.append(QStringLiteral("whole %1 fileRows %2 modified %3").arg(c.whole).arg(c.fileRows).arg(grid.isModified()));
    for (const Grid::ReplacedRow& r : c.replaced)
        out.append(QStringLiteral("replaced %1 %2").arg(r.row).arg(removalLine(r.before)));
    for (const Grid::RemovedRow& r : c.removed)
        out.append(QStringLiteral("removed %1 %2").arg(r.position).arg(removalLine(r.line)));
    return out;
}

// The lines of one state that the other lacks, each cut short (a grid's rows are one long line).
QStringList stateDifference(const QStringList& a, const QStringList& b)
{
    QStringList out;
    for (const QString& line : a)
        if (!b.contains(line))
            out.append(QStringLiteral("- ") + line.left(300));
    for (const QString& line : b)
        if (!a.contains(line))
            out.append(QStringLiteral("+ ") + line.left(300));
    // The two loops look only for lines the other list lacks, so they miss a different order or a
    // different number of repeats. This last check catches both, and an empty result thus means
    // that the lists are equal.
    if (out.isEmpty() && a != b)
        out.append(QStringLiteral("the same lines in another order"));
    return out;
}

// For every shape and case the three runs are compared with each other, and the first run is then
// checked against what the case itself says. Agreement alone would not do, since all three could
// be wrong in the same way.
TEST(GridRows, ManyRowsRemovedAtOnceEndAsTheSameRowsRemovedAFewAtATimeWould)
{
    const QString path = bm::test::pathIn(QStringLiteral("marked.dat"));
    {
        Grid file;
        file.setCols(2);
        file.setRows(kMarkedRows);
        file.setTextMatrix(0, 0, QStringLiteral("Key"));
        file.setTextMatrix(0, 1, QStringLiteral("Value"));
        for (int r = 1; r < kMarkedRows; ++r) {
            file.setTextMatrix(r, 0, QStringLiteral("r%1").arg(r, 4, 10, QLatin1Char('0')));
            file.setTextMatrix(r, 1, QString::number(r * 7919 % 613));
        }
        file.SaveGrid(path);
    }
    // The rows start at 1, so the key row is left out. Both strides used, 13 and 37, share no
    // factor with 1600, so no row repeats. With 37 the rows begin 1, 38, 75 and wrap round after
    // 1592 to 29, which puts them out of order.
    const auto scattered = [](int count, int stride) {
        std::vector<int> rows;
        for (int i = 0; i < count; ++i)
            rows.push_back(1 + i * stride % (kMarkedRows - 1));
        return rows;
    };
    std::vector<int> everyRowBottomUp, allButKeyTwice;
    for (int r = kMarkedRows - 1; r >= 0; --r)
        everyRowBottomUp.push_back(r);
    for (int pass = 0; pass < 2; ++pass)
        for (int r = 1; r < kMarkedRows; ++r)
            allButKeyTwice.push_back(pass == 0 ? r : kMarkedRows - r);
    std::vector<int> tenthWithStrays = scattered(160, 37);
    // The strays go into the middle of the list, so rows outside the grid and repeats are met
    // between ordinary ones. The large number still fits an int after kTailRows is added to it
    // below.
    tenthWithStrays.insert(tenthWithStrays.begin() + 40, {-1, kMarkedRows, 1 << 30, 700, 700, -1600});
    const struct {
        const char* name;
        std::vector<int> going; // in the order asked
    } cases[] = {
        {"a few rows in no order, one twice", {900, 3, 900, 1200}},
        {"the key row among others", {7, 0, kMarkedRows - 1}},
        {"only rows outside the grid", {-1, kMarkedRows, kMarkedRows + 1, -kMarkedRows}},
        {"exactly a sixteenth of the rows", scattered(kMarkedRows / 16, 13)},
        {"one row fewer than a sixteenth", scattered(kMarkedRows / 16 - 1, 13)},
        {"a tenth in no order, some twice or outside the grid", tenthWithStrays},
        {"every row, bottom up", everyRowBottomUp},
        {"every record twice over, the second time bottom up", allButKeyTwice},
        {"edited rows and their neighbours", {4, 5, 6, 1500, 1499, 2}},
    };
    const struct {
        const char* name;
        std::function<void(Grid&)> arrange; // before the rows are edited and selected
    } shapes[] = {
        {"as loaded", [](Grid&) {}},
        {"a frozen row", [](Grid& g) { g.setFixedRows(1); }},
        {"rows moved by a sort", [](Grid& g) { g.Sort(1, kMarkedRows - 1, 1, SortOrder::NumericDescending); }},
    };
    for (const auto& shape : shapes) {
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(shape.name) + ": " + c.name);
            struct Run {
                Grid grid;
                // Declared after grid because it holds a reference to it: members are initialised
                // in order of declaration and destroyed in reverse.
                LeavingHeard heard{grid};
                QStringList told; // what the follower heard of the removal
                QStringList state;
                QStringList undone;
            };
            Run runs[3];
            const char* ways[] = {"as asked", "as many", "as a few"};
            QStringList before;
            QStringList namesBefore;
            for (int way = 0; way < 3; ++way) {
                Run& run = runs[way];
                Grid& grid = run.grid;
                grid.LoadGrid(path);
                shape.arrange(grid);
                std::vector<int> going = c.going;
                // Adds 101 entries of a row that does not exist, one more than a sixteenth of
                // 1601. The request becomes long enough for the way of many while the rows to
                // remove stay the same.
                if (way == 1)
                    going.insert(going.end(), kMarkedRows / 16 + 1, -3);
                if (way == 2) {
                    grid.setRows(kMarkedRows + kTailRows);
                    for (int r = kMarkedRows; r < grid.Rows(); ++r)
                        grid.setTextMatrix(r, 0, kTail + QString::number(r));
                    // Rows outside the grid stay outside the grown one.
                    for (int& r : going) {
                        // Numbers past the file's end would name grown rows here. Shifted by the
                        // number of rows added they are outside again: 1601 becomes 31601, just
                        // past the last row 31600.
                        if (r >= kMarkedRows)
                            r += kTailRows;
                    }
                }
                // Row 5 is written twice and row 1500 once, so the changes record already holds
                // replaced rows when the removal comes, and some cases remove those very rows.
                grid.setTextMatrix(5, 1, QStringLiteral("edited"));
                grid.setTextMatrix(1500, 0, QStringLiteral("r1500 renamed"));
                grid.setTextMatrix(5, 0, QStringLiteral("r0005 again"));
                grid.setRow(40);
                // Setting RowSel selects rows 40 to 60, so the selection the test wants has to be
                // set after it and replaces that range.
                grid.setRowSel(60);
                grid.setSelectedRows({1500, 3, 800, 100});
                if (way == 0) {
                    before = removalState(grid, true);
                    namesBefore = columnTexts(grid, 0);
                }
                // The follower joins after the edits and the growth, so what it hears comes from
                // the removal and the undo alone.
                grid.addTextFollower(&run.heard);
                {
                    int copies = 0;
                    const Grid::FileState fileState = grid.fileState(); // the record's owner puts it back
                    Grid::UndoRecord record(grid, [&copies] { ++copies; });
                    grid.removeRows(going);
                    // What was heard and the state are copied before the undo, which may itself be
                    // heard by the follower and changes the grid back.
                    run.told = run.heard.heard;
                    run.state = removalState(grid, way != 2);
                    record.undo();
                    grid.setFileState(fileState);
                    EXPECT_EQ(copies, 0) << ways[way];
                }
                grid.removeTextFollower(&run.heard);
                run.undone = removalState(grid, way != 2);
            }
            for (int way = 1; way < 3; ++way) {
                SCOPED_TRACE(ways[way]);
                EXPECT_EQ(runs[way].told, runs[0].told);
                QStringList expected = runs[0].state;
                QStringList undoneExpected = runs[0].undone;
                if (way == 2) {
                    // The run in the grown grid has no line for the current row, so it is taken
                    // out of the expectation too. The space in the prefix matters: without it the
                    // line that starts with rows, which holds all the cells, would go as well.
                    expected.removeIf([](const QString& s) { return s.startsWith(QStringLiteral("row ")); });
                    undoneExpected.removeIf([](const QString& s) { return s.startsWith(QStringLiteral("row ")); });
                }
                EXPECT_EQ(stateDifference(expected, runs[way].state), QStringList());
                EXPECT_EQ(stateDifference(undoneExpected, runs[way].undone), QStringList());
            }
            // And what each removal must be, told by the rows asked alone.
            std::vector<int> inGrid;
            // Keeps the first mention of each row inside the grid, in the order asked: 900, 3,
            // 900, 1200 becomes 900, 3, 1200. The names come from before the removal, so in the
            // grid as loaded the follower must hear r0900, r0003 and r1200, each with -1 for the
            // whole row.
            for (int r : c.going) {
                if (r >= 0 && r < kMarkedRows && std::find(inGrid.begin(), inGrid.end(), r) == inGrid.end())
                    inGrid.push_back(r);
            }
            QStringList told;
            for (int r : inGrid)
                told.append(namesBefore[r] + QStringLiteral(":-1"));
            EXPECT_EQ(runs[0].told, told) << "each row told once, in the order asked";
            EXPECT_EQ(stateDifference(before, runs[0].undone), QStringList()) << "the undo puts back the grid";
        }
    }
}

} // namespace
