// The grid's rows and columns: selection, adding, removing and moving, and the undo record of their changes.

#include "gridkit.h"

#include "platform/tablefile.h"
#include "support/testenv.h"

#include <QSignalSpy>

#include <set>

namespace {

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

    grid.setIsSelected(5, false);
    grid.setIsSelected(5, true);
    EXPECT_EQ(grid.selectionOrder(), (std::vector<int>{2, 8, 5}));
}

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

    grid.RemoveItem(2); // a selected row
    EXPECT_EQ(grid.SelectedRows(), 2);
    EXPECT_EQ(grid.selectedRowsTopDown(), (std::vector<int>{4, 7}));
    grid.RemoveItem(0); // an unselected row above
    EXPECT_EQ(grid.selectedRowsTopDown(), (std::vector<int>{3, 6}));
    EXPECT_EQ(grid.TextMatrix(grid.SelectedRow(0), 0), QStringLiteral("5"));

    grid.moveRow(6, 0);
    EXPECT_EQ(grid.selectionOrder(), (std::vector<int>{4, 0}));
    grid.removeRows({0, 4});
    EXPECT_EQ(grid.SelectedRows(), 0);
    EXPECT_TRUE(grid.selectedRowsTopDown().empty());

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
        out.append(grid.rowTexts(r).join(QLatin1Char('|')) + QStringLiteral(" h%1 %2 c%3")
                       .arg(grid.RowHeight(r).count())
                       .arg(grid.CellBackColor(r, 0).name())
                       .arg(static_cast<int>(grid.CellChecked(r, 1))));
    }
    QStringList selection;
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
    grid.setRow(6);
    grid.setIsSelected(5, true);
    grid.setIsSelected(3, true);
    grid.setRowHeight(4, Twips(300));
    grid.setCellBackColor(6, 0, Qt::red);
    grid.setCellBackColor(8, 0, Qt::blue);
    grid.setCellChecked(7, 1, CellCheck::Checked);
}

TEST(GridUndoRecord, PutsBackRowsReplacedAddedAndRemovedWithoutCopyingTheGrid)
{
    // Each case is a change made of what the record keeps row by row.
    const struct {
        const char* name;
        std::function<void(Grid&)> change;
    } cases[] = {
        {"cells and whole rows replaced, twice",
         [](Grid& g) {
             g.setTextMatrix(2, 0, QStringLiteral("new"));
             g.setRowCells(3, {QByteArrayView("a"), QByteArrayView("b")});
             g.setTextMatrix(2, 1, QStringLiteral("newer"));
             g.setRowTexts(4, {{0, "c"}, {1, "d"}});
         }},
        {"rows added at the end and written",
         [](Grid& g) {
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
        ASSERT_NE(undoState(grid), before);
        QSignalSpy resets(&grid, &QAbstractItemModel::modelReset);
        record.undo();
        EXPECT_EQ(undoState(grid), before);
        EXPECT_EQ(copies, 0) << "the grid was copied whole";
        EXPECT_EQ(resets.count(), 1);
        // Stopped: what changes now stays.
        grid.setTextMatrix(1, 0, QStringLiteral("after"));
        record.undo();
        EXPECT_EQ(grid.TextMatrix(1, 0), QStringLiteral("after"));
    }
}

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
        grid.setTextMatrix(9, 0, QStringLiteral("kept by the record"));
        grid.setRows(11);
        const QStringList beforeOther = undoState(grid);
        c.change(grid);
        EXPECT_EQ(told, 1);
        EXPECT_EQ(copiedState, beforeOther) << "told after the change";
        grid.setTextMatrix(0, 0, QStringLiteral("after the other change"));
        grid.setRows(grid.Rows() + 1);
        grid.Sort(0, grid.Rows() - 1, 0, SortOrder::StringAscending);
        EXPECT_EQ(told, 1);
        // The owner puts its copy back, then the record undoes what came before it.
        std::vector<bm::RowBytes> rows;
        for (const QStringList& row : copied)
            rows.push_back(Grid::packRow(row, 2));
        grid.replaceAll(static_cast<int>(rows.size()), 2, std::move(rows));
        record.undo();
        EXPECT_EQ(bm::test::gridTexts(grid), before);
    }
}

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
        Grid::UpdateGuard guard(grid);
        grid.setIsSelected(20, true);
        grid.setIsSelected(21, true);
        grid.clearSelection();
        EXPECT_EQ(spy.count(), 2);
    }
    EXPECT_EQ(spy.count(), 3);
    EXPECT_THROW(grid.setIsSelected(100, true), std::out_of_range);
}

TEST(GridRows, AddRemoveAndMoveKeepCellsAndCheckBoxes)
{
    Grid grid;
    fillGrid(grid, {{"a0", "a1", "a2"}, {"b0", "b1", "b2"}, {"c0", "c1", "c2"}});
    grid.setCellChecked(1, 2, CellCheck::Checked);

    grid.AddItem({"new0", "new1"}, 1);
    EXPECT_EQ(grid.rowTexts(1), (QStringList{"new0", "new1", ""}));
    EXPECT_EQ(grid.CellChecked(2, 2), CellCheck::Checked);
    grid.AddItem({"end0", "end1", "end2", "ignored"});
    EXPECT_EQ(grid.rowTexts(4), (QStringList{"end0", "end1", "end2"}));

    grid.RemoveItem(0);
    EXPECT_EQ(columnTexts(grid, 0), (QStringList{"new0", "b0", "c0", "end0"}));
    EXPECT_EQ(grid.CellChecked(1, 2), CellCheck::Checked);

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
        names.append(QStringLiteral("r%1").arg(r, 4, 10, QLatin1Char('0')));
        grid.setTextMatrix(r, 0, names.back());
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
        const std::set<int> going(c.going.begin(), c.going.end());
        QStringList expected;
        for (int r = 0; r < kLargeRows; ++r) {
            if (!going.count(r))
                expected.append(names[r]);
        }
        for (qsizetype i = selectedOrder.size() - 1; i >= 0; --i) {
            if (!expected.contains(selectedOrder[i]))
                selectedOrder.removeAt(i);
        }
        ASSERT_EQ(columnTexts(grid, 0).join(QLatin1Char(' ')), expected.join(QLatin1Char(' ')));
        EXPECT_EQ(grid.SelectedRows(), selectedOrder.size());
        EXPECT_EQ(namesOf(grid, grid.selectionOrder()), selectedOrder);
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
        std::stable_sort(byValue.begin(), byValue.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
        QStringList expectedSorted;
        for (const auto& entry : byValue)
            expectedSorted.append(entry.second);
        grid.Sort(0, grid.Rows() - 1, 1, SortOrder::NumericAscending);
        EXPECT_EQ(columnTexts(grid, 0).join(QLatin1Char(' ')), expectedSorted.join(QLatin1Char(' ')));
    }
}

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

    grid.removeCol(3);
    EXPECT_EQ(grid.rowTexts(0), (QStringList{"EI", "", "", "Key", "UserID"}));
    EXPECT_EQ(grid.CellChecked(1, 4), CellCheck::Unchecked);
    EXPECT_EQ(grid.ColIndex(QStringLiteral("Item #")), -1);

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

TEST(GridRows, AGridThatRefusesNewRowsStillShrinksClearsAndLoads)
{
    const QString path = bm::test::dataHome() + QStringLiteral("/three.tbl");
    Grid file;
    fillGrid(file, {{"Key"}, {"1"}, {"2"}});
    file.SaveGrid(path);

    Grid grid;
    fillGrid(grid, {{"Key"}, {"1"}});
    grid.refuseNewRows(QStringLiteral("no rows here"));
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

TEST(GridColumns, KeysComeFromRowZeroAndTheFirstColumnWithAKeyWins)
{
    Grid grid;
    fillGrid(grid, {{"Status", "Key", "Status"}});
    EXPECT_EQ(grid.ColIndex(QStringLiteral("Status")), -1) << "keys are set only on request";
    grid.setColKeysFromRow0();
    EXPECT_EQ(grid.ColKey(1), QStringLiteral("Key"));
    EXPECT_EQ(grid.ColIndex(QStringLiteral("Status")), 0);
    EXPECT_EQ(grid.ColIndex(QStringLiteral("status")), -1);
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

} // namespace
