// The grid's cells: their texts, decorations, search, files, notifications, followers and the modified state.

#include "gridkit.h"

#include "platform/savefile.h"
#include "platform/tablefile.h"
#include "support/testenv.h"

#include <QSignalSpy>

#include <cerrno>
#include <optional>
#include <random>
#include <set>

namespace {

// Decoration belongs to the cell and travels with its column. Moving column 0 to 3 gives b, c, d,
// a, and removing column 2 takes d away with its bold. The check mark set on b is then read at 0,
// c's two colours at 1 and a's yellow at 2.
TEST(GridDecoration, EachCellOfARowKeepsItsOwnDecorationThroughColumnMovesAndAClear)
{
    Grid grid;
    fillGrid(grid, {{"a", "b", "c", "d"}});
    grid.setCellBackColor(0, 0, Qt::red);
    grid.setCellChecked(0, 1, CellCheck::Checked);
    grid.setCellForeColor(0, 2, Qt::blue);
    grid.setCellBackColor(0, 2, Qt::green);
    grid.setCellBackColor(0, 0, Qt::yellow); // the same cell again: one decoration, changed
    grid.setCellFontBold(0, 3, true);
    grid.moveCol(0, 3); // "b", "c", "d", "a"
    grid.removeCol(2);  // "b", "c", "a"
    EXPECT_EQ(grid.CellChecked(0, 0), CellCheck::Checked);
    EXPECT_EQ(grid.CellForeColor(0, 1), QColor(Qt::blue));
    EXPECT_EQ(grid.CellBackColor(0, 1), QColor(Qt::green));
    EXPECT_EQ(grid.CellBackColor(0, 2), QColor(Qt::yellow));
    EXPECT_FALSE(grid.CellFontBold(0, 2));
    EXPECT_EQ(grid.CellBackColor(0, 0), QColor());

    // Clearing a row's decoration takes its colours away but leaves the check box, which is part
    // of the saved contents.
    grid.clearRowDecoration(0);
    EXPECT_EQ(grid.CellChecked(0, 0), CellCheck::Checked);
    for (int c = 0; c < grid.Cols(); ++c) {
        EXPECT_EQ(grid.CellBackColor(0, c), QColor()) << c;
        EXPECT_EQ(grid.CellForeColor(0, c), QColor()) << c;
    }
}

// The rows are 0 Key, 1 abc, 2 ABC, 3 abcdef, 4 and 5 the two spellings of ünïcode, 6 empty and 7
// abc. The given row is part of the search; a negative one counts as 0, and one past the end finds
// nothing. Without wholeCell a cell matches when it begins with the text, so "abcd" finds row 3
// only in that mode.
TEST(GridFindRow, MatchesWholeCellsIgnoringCaseFromTheGivenRow)
{
    Grid grid;
    fillGrid(grid, {{"Key"}, {"abc"}, {"ABC"}, {"abcdef"}, {"Ünïcode"}, {"ünïcode"}, {""}, {"abc"}});
    const struct {
        const char* name;
        QString text;
        int fromRow;
        bool caseSensitive;
        bool wholeCell;
        int found;
    } cases[] = {
        {"first whole match", "abc", 0, false, true, 1},
        {"letter case ignored by default", "ABC", 0, false, true, 1},
        {"letter case kept when asked", "ABC", 0, true, true, 2},
        {"search starts at the given row", "abc", 2, false, true, 2},
        {"the given row itself counts", "abc", 7, false, true, 7},
        {"a cell that only starts with the text is no whole match", "abcd", 0, false, true, -1},
        {"starts-with mode", "abcd", 0, false, false, 3},
        {"starts-with mode with letter case", "ABCD", 0, true, false, -1},
        {"non-ASCII ignoring case", "üNÏCODE", 0, false, true, 4},
        {"non-ASCII with letter case", "ünïcode", 0, true, true, 5},
        {"non-ASCII start", "ÜNÏ", 0, false, false, 4},
        {"an empty text finds an empty cell", "", 0, false, true, 6},
        {"nothing found", "xyz", 0, false, true, -1},
        {"start after the last row", "abc", 99, false, true, -1},
        {"negative start searches from the top", "Key", -5, false, true, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(grid.FindRow(c.text, c.fromRow, 0, c.caseSensitive, c.wholeCell), c.found);
    }
    EXPECT_EQ(grid.FindRow(QStringLiteral("abc"), 0, 1), -1) << "a column outside the grid finds nothing";
}

// Applies 3000 random changes both to the grid and to a plain list of rows, and compares the two
// as it goes. The seed is fixed, so a failing step fails again on the next run.
TEST(GridCells, KeepEveryCellThroughRandomEditsAndResizes)
{
    // A plain matrix alongside: the packed rows must answer the same after every change.
    std::mt19937 rng(20050305);
    // The samples mix empty, short and long texts, text beyond ASCII and characters that a packed
    // row must escape (tab, CR, LF, backslash), so a write can make a stored row longer or
    // shorter.
    const QStringList samples = {"", "x", "Mar-05-2005 14:30:00", "Grüße 日本", "a\tb\r\nc\\", QString(300, 'w'), "1"};
    Grid grid;
    std::vector<QStringList> model;
    int cols = 5;
    grid.setCols(cols);
    // The remainder is taken from the generator directly because the standard fixes the output of
    // mt19937 but not that of the distribution classes, so the same seed gives the same steps with
    // another library.
    auto pick = [&](int n) { return static_cast<int>(rng() % static_cast<unsigned>(n)); };
    for (int step = 0; step < 3000; ++step) {
        // Of the ten values, 0 to 3 write one cell, 4 and 5 some cells of a row, 6 and 7 insert a
        // row, 8 removes one, and 9 moves or resizes columns. With no rows left, any value ends in
        // the insert branch, so the later branches can count on at least one row.
        const int what = pick(10);
        if (what < 4 && !model.empty()) {
            const int r = pick(static_cast<int>(model.size())), c = pick(cols);
            const QString text = samples[pick(samples.size())];
            grid.setTextMatrix(r, c, text);
            model[static_cast<size_t>(r)][c] = text;
        } else if (what < 6 && !model.empty()) {
            // Some cells of a row written at once, given in any order (empty texts too: a row can
            // become or stop being one of empty cells).
            const int r = pick(static_cast<int>(model.size()));
            std::vector<std::pair<int, QByteArray>> cells;
            // Columns run from high to low, so the grid is given its cells in descending order.
            // About half are left out, and those must keep their texts.
            for (int c = cols - 1; c >= 0; --c) {
                if (pick(2) == 0)
                    continue;
                const QString text = samples[pick(samples.size())];
                cells.emplace_back(c, text.toUtf8());
                model[static_cast<size_t>(r)][c] = text;
            }
            grid.setRowTexts(r, cells);
        } else if (what < 8 || model.empty()) {
            const int at = model.empty() ? 0 : pick(static_cast<int>(model.size()) + 1);
            QStringList row;
            for (int c = 0; c < cols; ++c)
                row.append(samples[pick(samples.size())]);
            grid.AddItem(row, at);
            model.insert(model.begin() + at, row);
        } else if (what == 8) {
            const int r = pick(static_cast<int>(model.size()));
            grid.RemoveItem(r);
            model.erase(model.begin() + r);
        } else if (pick(2) == 0) {
            const int from = pick(cols), to = pick(cols);
            grid.moveCol(from, to);
            for (auto& row : model)
                row.move(from, to);
        } else {
            // Between 1 and 8 columns. Cells cut off by narrowing are gone for good: a later
            // widening must bring empty ones, not the old texts.
            const int newCols = 1 + pick(8);
            grid.setCols(newCols);
            for (auto& row : model) {
                while (row.size() > newCols)
                    row.removeLast();
                while (row.size() < newCols)
                    row.append(QString());
            }
            cols = newCols;
        }
        // Compares at steps 99, 199 and so on, 30 times in all. The row count is asserted first
        // because the loop reads the grid by the model's count.
        if (step % 100 == 99) {
            ASSERT_EQ(grid.Rows(), static_cast<int>(model.size()));
            for (size_t r = 0; r < model.size(); ++r)
                ASSERT_EQ(grid.rowTexts(static_cast<int>(r)), model[r]) << "step " << step << " row " << r;
        }
    }
}

// Clear keeps the frame of the grid, here its two rows, its two columns and the zero width of
// column 1, and takes the texts and check boxes out of it.
TEST(GridCells, ClearEmptiesCellsAndCheckBoxesButKeepsSizeAndColumns)
{
    Grid grid;
    fillGrid(grid, {{"a", "b"}, {"c", "d"}});
    grid.setColWidth(1, Twips(0));
    grid.setCellChecked(1, 1, CellCheck::Checked);
    grid.Clear();
    EXPECT_EQ(grid.Rows(), 2);
    EXPECT_EQ(grid.Cols(), 2);
    EXPECT_EQ(grid.rowTexts(0), (QStringList{"", ""}));
    EXPECT_EQ(grid.CellChecked(1, 1), CellCheck::None);
    EXPECT_EQ(grid.ColWidth(1), Twips(0));
}

TEST(GridNotifications, ViewsHearOfCellLayoutAndBatchedChanges)
{
    Grid grid;
    fillGrid(grid, {{"Key", "UserID"}, {"1", "bob"}, {"2", "ann"}});
    grid.setFixedRows(1);
    // The spies count from here to the end of the test, so each expected number includes the
    // changes before it.
    QSignalSpy data(&grid, &QAbstractItemModel::dataChanged);
    QSignalSpy header(&grid, &QAbstractItemModel::headerDataChanged);
    QSignalSpy reset(&grid, &QAbstractItemModel::modelReset);
    QSignalSpy layout(&grid, &Grid::layoutSettingsChanged);
    QSignalSpy inserted(&grid, &QAbstractItemModel::rowsInserted);

    grid.setTextMatrix(2, 1, QStringLiteral("eve"));
    ASSERT_EQ(data.count(), 1);
    EXPECT_EQ(data.at(0).at(0).value<QModelIndex>().row(), 1) << "model rows start below the fixed row";
    // Row 0 is the fixed row, which views get as their header, so its change is announced as
    // headerDataChanged and adds nothing to the data count.
    grid.setTextMatrix(0, 1, QStringLiteral("Buyer"));
    EXPECT_EQ(header.count(), 1);
    grid.setCellChecked(1, 0, CellCheck::Checked);
    EXPECT_EQ(data.count(), 2);
    grid.setColWidth(0, Twips(0));
    grid.setRowHeight(1, Twips(0));
    EXPECT_EQ(layout.count(), 2);
    // A new alignment is announced as dataChanged, while a width or a height goes out as
    // layoutSettingsChanged.
    grid.setColAlignment(1, bm::ColAlign::Right);
    EXPECT_EQ(data.count(), 3);
    grid.AddItem({"3", "kim"});
    EXPECT_EQ(inserted.count(), 1);

    {
        // While the guard lives, the cell writes send no dataChanged. Its end sends one modelReset
        // for the three cells and the added row, and one layout signal for the width.
        Grid::UpdateGuard guard(grid);
        for (int r = 1; r < grid.Rows(); ++r)
            grid.setTextMatrix(r, 0, QString::number(r * 10));
        grid.AddItem({"4", "lee"});
        grid.setColWidth(1, Twips(500));
        EXPECT_EQ(reset.count(), 0);
    }
    EXPECT_EQ(data.count(), 3);
    EXPECT_EQ(reset.count(), 1);
    EXPECT_EQ(layout.count(), 3);
    EXPECT_EQ(grid.data(grid.index(0, 0), Qt::DisplayRole).toString(), QStringLiteral("10"));
    EXPECT_EQ(grid.headerData(1, Qt::Horizontal, Qt::DisplayRole).toString(), QStringLiteral("Buyer"));
}

// An unticked box and no box at all are different states, and a load must keep them apart. Colours
// are not part of the file, so the loaded cell has none.
TEST(GridFiles, CheckBoxesSurviveSaveAndLoad)
{
    Grid grid;
    fillGrid(grid, {{"Item", "Post"}, {"a", ""}, {"b", ""}});
    grid.setCellChecked(1, 1, CellCheck::Checked);
    grid.setCellChecked(2, 1, CellCheck::Unchecked);
    grid.setCellForeColor(1, 0, Qt::blue); // display state: not saved
    const QString path = bm::test::dataHome() + QStringLiteral("/post.dat");
    grid.SaveGrid(path);

    Grid loaded;
    loaded.LoadGrid(path);
    EXPECT_EQ(loaded.CellChecked(1, 1), CellCheck::Checked);
    EXPECT_EQ(loaded.CellChecked(2, 1), CellCheck::Unchecked);
    EXPECT_EQ(loaded.CellChecked(1, 0), CellCheck::None);
    EXPECT_FALSE(loaded.CellForeColor(1, 0).isValid());
    EXPECT_EQ(loaded.data(loaded.index(1, 1), Qt::CheckStateRole).toInt(), int(Qt::Checked));
}

// The modified state must agree with the file: after each change a save would write other bytes
// than the file holds, and after anything else the same bytes.
TEST(GridModified, EveryChangeOfWhatASaveWritesSetsItAndNothingElseDoes)
{
    using Change = std::function<void(Grid&)>;
    // Each case says whether its change alters what a save writes. The flag is then checked
    // against isModified(), holdsUnchanged() and a real byte comparison, so a new way of changing
    // the grid belongs in this table with the right flag.
    const struct {
        const char* name;
        bool changes;
        Change change;
    } cases[] = {
        {"setTextMatrix", true, [](Grid& g) { g.setTextMatrix(1, 1, QStringLiteral("edited")); }},
        {"setText by key", true, [](Grid& g) { g.setText(2, u"Buyer", QStringLiteral("edited")); }},
        {"some cells of a row written together", true, [](Grid& g) { g.setRowTexts(2, {{0, "9"}, {1, "zed"}}); }},
        {"a cell named twice in one change of its row (refused)", false, [](Grid& g) {
             // Column 1 is named twice, so the call throws and leaves the row as it was: the
             // values for the other mentions must not get in either.
             EXPECT_THROW(g.setRowTexts(2, {{1, "zed"}, {0, "9"}, {1, "zoe"}}), std::logic_error);
         }},
        {"an edit in place (setData)", true,
         [](Grid& g) { g.setData(g.index(0, 0), QStringLiteral("typed"), Qt::EditRole); }},
        {"a check box ticked in place (setData)", true,
         [](Grid& g) { g.setData(g.index(1, 1), int(Qt::Checked), Qt::CheckStateRole); }},
        {"setCellChecked", true, [](Grid& g) { g.setCellChecked(1, 0, CellCheck::Unchecked); }},
        {"rows added (setRows)", true, [](Grid& g) { g.setRows(g.Rows() + 1); }},
        {"rows dropped (setRows)", true, [](Grid& g) { g.setRows(g.Rows() - 1); }},
        {"columns added (setCols)", true, [](Grid& g) { g.setCols(g.Cols() + 1); }},
        {"columns dropped (setCols)", true, [](Grid& g) { g.setCols(g.Cols() - 1); }},
        {"AddItem at the end", true, [](Grid& g) { g.AddItem({QStringLiteral("4"), QStringLiteral("dan")}); }},
        {"AddItem before a row", true, [](Grid& g) { g.AddItem({QStringLiteral("0")}, 1); }},
        {"an empty row added", true, [](Grid& g) { g.AddItem({}); }},
        {"RemoveItem", true, [](Grid& g) { g.RemoveItem(2); }},
        {"removeRows", true, [](Grid& g) { g.removeRows({1, 3}); }},
        {"moveRow", true, [](Grid& g) { g.moveRow(1, 3); }},
        {"two rows swapped by moves", true, [](Grid& g) { g.moveRow(1, 2); }},
        {"moveCol (a column dragged)", true, [](Grid& g) { g.moveCol(1, 0); }},
        {"insertCols", true, [](Grid& g) { g.insertCols(1, 1); }},
        {"removeCol", true, [](Grid& g) { g.removeCol(0); }},
        {"Sort into another order", true, [](Grid& g) { g.Sort(1, SortOrder::StringDescending); }},
        {"Sort of a range", true, [](Grid& g) { g.Sort(2, 3, 0, SortOrder::GenericDescending); }},
        {"Sort on several keys", true,
         [](Grid& g) { g.Sort(1, 3, {{1, SortOrder::None}, {0, SortOrder::GenericDescending}}); }},
        {"Clear", true, [](Grid& g) { g.Clear(); }},
        {"replaceAll", true, [](Grid& g) { g.replaceAll(1, 1, {Grid::packRow({QStringLiteral("x")}, 1)}); }},
        {"a comma-text load", true,
         [](Grid& g) {
             // A comma-text load replaces the cells without making the grid a copy of its table
             // file, so the grid counts as changed.
             bm::test::writeBytes(bm::test::pathIn(QStringLiteral("other.csv")), "a,b\r\n");
             g.LoadGridCommaText(bm::test::pathIn(QStringLiteral("other.csv")));
         }},
        {"a sort that finds the rows in order", false, [](Grid& g) { g.Sort(1, SortOrder::NumericAscending); }},
        {"a row or column moved onto itself", false,
         [](Grid& g) {
             // Each call asks for the state the grid is in already: nothing moves, no row is
             // dropped, and no save may become due.
             g.moveRow(2, 2);
             g.moveCol(1, 1);
             g.setRows(g.Rows());
             g.setCols(g.Cols());
             g.removeRows({});
         }},
        {"a row's cells written at once", true,
         [](Grid& g) { g.setRowCells(2, {QByteArrayView("9"), QByteArrayView("zed")}); }},
        {"a row block put back from another row", true, [](Grid& g) { g.setPackedRow(1, g.packedRow(3)); }},
        {"widths, alignments, types, heights", false,
         [](Grid& g) {
             g.setColWidth(0, Twips(2000));
             g.setColAlignment(1, bm::ColAlign::Right);
             g.setColDataType(0, ColDataType::WholeNumber);
             g.setRowHeight(2, Twips(0));
         }},
        {"keys and fixed rows", false,
         [](Grid& g) {
             g.setColKey(0, QStringLiteral("other"));
             g.setColKeysFromRow0();
             g.setFixedRows(0);
             g.setFixedCols(1);
         }},
        {"colours, pictures, bold", false,
         [](Grid& g) {
             g.setCellForeColor(1, 0, Qt::red);
             g.setCellBackColor(2, 1, Qt::blue);
             g.setCellFontBold(3, 1, true);
             g.setCellPicture(1, 1, QPixmap(4, 4));
             g.clearRowDecoration(1);
         }},
        {"the selection", false,
         [](Grid& g) {
             g.setSelectedRows({1, 2});
             g.setRow(3);
             g.setRowSel(1);
             g.setIsSelected(3, true);
             g.clearSelection();
         }},
        {"a comma-text copy written", false,
         [](Grid& g) { g.SaveGridCommaText(bm::test::pathIn(QStringLiteral("copy.csv"))); }},
    };
    const QString path = bm::test::pathIn(QStringLiteral("folder.dat"));
    {
        Grid source;
        fillGrid(source, {{"Key", "Buyer"}, {"1", "ann"}, {"2", "bob"}, {"3", "cy"}});
        // Only this box is ticked. The setData case ticks model index (1, 1), which is grid row 2
        // because of the fixed row, and so a box that was not ticked before.
        source.setCellChecked(1, 1, CellCheck::Checked);
        source.SaveGrid(path);
    }
    const QByteArray original = bm::test::fileBytes(path);
    const QString copy = bm::test::pathIn(QStringLiteral("copy.dat"));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Grid grid;
        grid.setFixedRows(1);
        // The order matters: the keys are taken from row 0, which has its texts only after the
        // load, and the setText case needs the key Buyer. Taking the keys may not count as a
        // change, as the two asserts confirm.
        grid.LoadGrid(path);
        grid.setColKeysFromRow0();
        ASSERT_FALSE(grid.isModified());
        ASSERT_TRUE(grid.holdsUnchanged(path));
        c.change(grid);
        EXPECT_EQ(grid.isModified(), c.changes);
        EXPECT_EQ(grid.holdsUnchanged(path), !c.changes);
        saveTableFile(copy, grid); // the bytes a save would write, without saving the grid
        EXPECT_EQ(bm::test::fileBytes(copy) != original, c.changes);
    }
}

// A follower that counts the texts of every column from what it is told, as an index of a column does.
class TextsHeard final : public bm::GridTextFollower
{
public:
    // The texts already in the grid are counted at the start, so the follower can join a filled
    // grid. It keeps a reference, so the grid must outlive it.
    explicit TextsHeard(const Grid& grid) : m_grid(grid) { textsReplaced(); }
    // Counts by reading the grid during the call, so the grid must tell of written texts once they
    // are in place and of leaving ones while they are still there. The other way round, the wrong
    // texts would be counted.
    void textsWritten(int firstRow, int lastRow, int col) override { count(m_heard, firstRow, lastRow, col, 1); }
    void textsLeaving(int firstRow, int lastRow, int col) override { count(m_heard, firstRow, lastRow, col, -1); }
    void textsReplaced() override
    {
        m_heard.clear();
        count(m_heard, 0, m_grid.Rows() - 1, -1, 1);
    }
    // Where the counts heard differ from the texts the grid holds: "column text: held/heard".
    QStringList differences() const
    {
        // Counts the grid afresh and compares both ways. Texts in the grid are set against what
        // was heard; then texts heard but not held are listed unless their count is back at 0,
        // since an entry stays in the map when its last text leaves. A text heard twice but held
        // once in column 0 reads "0 ann: 1/2".
        Counts held;
        count(held, 0, m_grid.Rows() - 1, -1, 1);
        QStringList differences;
        for (const auto& [cell, n] : held)
            if (m_heard.contains(cell) ? m_heard.at(cell) != n : n != 0)
                differences << QStringLiteral("%1 %2: %3/%4").arg(cell.first).arg(cell.second).arg(n).arg(m_heard.contains(cell) ? m_heard.at(cell) : 0);
        for (const auto& [cell, n] : m_heard)
            if (!held.contains(cell) && n != 0)
                differences << QStringLiteral("%1 %2: 0/%3").arg(cell.first).arg(cell.second).arg(n);
        return differences;
    }

private:
    using Counts = std::map<std::pair<int, QString>, int>;
    // A col below 0 stands for all columns, otherwise only that one is counted. Empty texts are
    // left out, so an empty row or column that comes or goes makes no difference. The value of by
    // is 1 for texts that come and -1 for those that go.
    void count(Counts& counts, int firstRow, int lastRow, int col, int by) const
    {
        for (int r = firstRow; r <= lastRow; ++r)
            for (int c = col < 0 ? 0 : col; c < (col < 0 ? m_grid.Cols() : col + 1); ++c)
                if (!m_grid.TextMatrix(r, c).isEmpty())
                    counts[{c, m_grid.TextMatrix(r, c)}] += by;
    }

    const Grid& m_grid;
    Counts m_heard;
};

TEST(GridTextFollower, IsToldOfEveryTextThatComesOrGoesWhetherOrNotTheSignalsAreHeldBack)
{
    using Change = std::function<void(Grid&)>;
    const QString path = bm::test::pathIn(QStringLiteral("other.dat"));
    {
        Grid other;
        fillGrid(other, {{"Key", "Buyer"}, {"7", "gus"}});
        other.SaveGrid(path);
    }
    const struct {
        const char* name;
        Change change;
    } cases[] = {
        {"setTextMatrix", [](Grid& g) { g.setTextMatrix(1, 1, QStringLiteral("edited")); }},
        {"setText by key", [](Grid& g) { g.setText(2, u"Key", QStringLiteral("9")); }},
        {"an edit in place (setData)", [](Grid& g) { g.setData(g.index(0, 0), QStringLiteral("typed"), Qt::EditRole); }},
        {"AddItem at the end", [](Grid& g) { g.AddItem({QStringLiteral("4"), QStringLiteral("dan")}); }},
        {"AddItem before a row", [](Grid& g) { g.AddItem({QStringLiteral("0"), QStringLiteral("eve")}, 1); }},
        {"a row's cells written at once",
         [](Grid& g) { g.setRowCells(2, {QByteArrayView("9"), QByteArrayView("zed")}); }},
        {"some cells of a row written together",
         [](Grid& g) { g.setRowTexts(2, {{1, "zed"}, {0, "9"}}); }},
        {"one cell of a row written as some", [](Grid& g) { g.setRowTexts(3, {{1, "cyd"}}); }},
        {"a row block put back from another row",
         [](Grid& g) {
             // Takes a packed copy of row 3 while it holds "8", sets the cell back to "3" and puts
             // the copy into row 1. The copy must still hold "8", and the follower must hear "1"
             // and "ann" leave row 1 and "8" and "cy" arrive.
             g.setTextMatrix(3, 0, QStringLiteral("8"));
             const bm::RowBytes eight = g.packedRow(3);
             g.setTextMatrix(3, 0, QStringLiteral("3"));
             g.setPackedRow(1, eight);
         }},
        {"columns moved, added and removed",
         [](Grid& g) {
             // The counts are kept per column, so a shift must take each text out under its old
             // column and count it again under the new one.
             g.moveCol(1, 0);
             g.insertCols(0, 1);
             g.removeCol(1);
             g.setCols(g.Cols() + 1);
         }},
        {"rows added, sorted and moved", [](Grid& g) {
             g.setRows(g.Rows() + 2);
             g.Sort(1, SortOrder::StringDescending);
             g.moveRow(1, 2);
         }},
        {"RemoveItem", [](Grid& g) { g.RemoveItem(1); }},
        {"removeRows, a row named twice", [](Grid& g) { g.removeRows({3, 1, 3}); }},
        {"rows told of as they are read, then removed",
         [](Grid& g) {
             // tellRowLeaving takes the row's texts out of the count while the row is still there.
             // removeRowsToldOf must then drop the rows without telling again, or the counts would
             // fall to -1.
             g.tellRowLeaving(3);
             g.tellRowLeaving(1);
             g.removeRowsToldOf({3, 1});
         }},
        {"rows told of as leaving that stay", [](Grid& g) {
             // Rows told of as leaving may stay after all, and rowsStayed then has their texts
             // counted in again.
             g.tellRowLeaving(2);
             g.tellRowLeaving(3);
             g.rowsStayed({2, 3});
         }},
        {"rows dropped (setRows)", [](Grid& g) { g.setRows(2); }},
        {"a cell written with the text it holds", [](Grid& g) { g.setTextMatrix(1, 1, QStringLiteral("ann")); }},
        {"Clear", [](Grid& g) { g.Clear(); }},
        {"a load", [path](Grid& g) { g.LoadGrid(path); }},
        {"replaceAll", [](Grid& g) { g.replaceAll(1, 1, {Grid::packRow({QStringLiteral("x")}, 1)}); }},
    };
    // The guard holds back the signals to views but not the calls to a follower, so the counts are
    // compared while the guard still lives.
    for (const bool held : {false, true}) {
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(c.name) + (held ? ", signals held" : ""));
            Grid grid;
            grid.setFixedRows(1);
            fillGrid(grid, {{"Key", "Buyer"}, {"1", "ann"}, {"2", "bob"}, {"3", "cy"}});
            grid.setColKeysFromRow0();
            TextsHeard heard(grid);
            grid.addTextFollower(&heard);
            {
                std::optional<Grid::UpdateGuard> guard;
                if (held)
                    guard.emplace(grid);
                c.change(grid);
                EXPECT_EQ(heard.differences(), QStringList());
            }
            // The grid was given the follower's address and outlives it here, so the follower is
            // removed before it goes away. The edit after that shows up as "0 after: 1/0": one
            // such text in column 0, none heard of.
            grid.removeTextFollower(&heard);
            grid.setTextMatrix(0, 0, QStringLiteral("after"));
            EXPECT_TRUE(heard.differences().contains(QStringLiteral("0 after: 1/0"))) << "a removed follower hears nothing";
        }
    }
}

// Some cells of a row written together leave the grid as the same cells written one after another
// leave it: every line byte for byte, the rows a journaled save would write, the modified state, what
// a follower counts, the kept sort keys, the views told of every cell, and the undo. Any order given,
// texts with escapes, texts the cells hold already, rows of empty cells and the key row.
TEST(GridRowTexts, LeaveTheGridAsTheSameCellsWrittenOneByOneLeaveIt)
{
    const QString path = bm::test::pathIn(QStringLiteral("rowtexts.dat"));
    // Six rows of five columns: a key row, a row of empty cells, an escaped backslash and an
    // escaped tab, and a text of 70 bytes. In the file a backslash is written as two, and a tab as
    // a backslash and a t.
    bm::test::writeBytes(path, QByteArray("BMTABLE\t1\t6\t5\n"
                                          "Key\tItem\tBid\tNotes\tES\n"
                                          "1\t30\t1.00\ta\\\\b\t0\n"
                                          "\t\t\t\t\n"
                                          "3\t10\t\ttab\\there\t1\n"
                                          "4\t20\t\t\t\n"
                                          "5\t" + QByteArray(70, 'w') + "\t2.50\t\t3\n"
                                                     "END\n"));
    Grid together;
    Grid oneByOne;
    // Sorted (its keys kept from here on), then saved: each row written from then on is one the
    // journaled save writes.
    const auto sortAndSave = [&together, &oneByOne] {
        together.Sort(1, SortOrder::StringAscending);
        oneByOne.Sort(1, SortOrder::StringAscending);
        together.SaveGrid(bm::test::pathIn(QStringLiteral("together.dat")));
        oneByOne.SaveGrid(bm::test::pathIn(QStringLiteral("onebyone.dat")));
        // The comparisons further down need this start: sort keys kept for column 1, and a grid
        // that notes single changed rows and not a change of the whole.
        ASSERT_EQ(together.keptSortKeyColumns(), std::vector<int>{1});
        ASSERT_FALSE(together.rowChanges().whole);
    };
    for (Grid* g : {&together, &oneByOne}) {
        g->LoadGrid(path);
        g->setFixedRows(1);
    }
    sortAndSave();
    std::vector<QByteArray> loaded;
    for (int r = 0; r < together.Rows(); ++r)
        loaded.emplace_back(together.packedRow(r).view().toByteArray());
    const auto lines = [](const Grid& g) {
        std::vector<QByteArray> out;
        for (int r = 0; r < g.Rows(); ++r)
            out.emplace_back(g.packedRow(r).view().toByteArray());
        return out;
    };
    // For each row noted as replaced, its number and its line as it was before.
    const auto changes = [](const Grid& g) {
        std::vector<std::pair<int, QByteArray>> out;
        for (const Grid::ReplacedRow& row : g.rowChanges().replaced)
            out.emplace_back(row.row, row.before.view().toByteArray());
        return out;
    };
    TextsHeard heardTogether(together);
    TextsHeard heardOneByOne(oneByOne);
    together.addTextFollower(&heardTogether);
    oneByOne.addTextFollower(&heardOneByOne);
    // Started after the sort and the save, so that only cell writes fall within the records. The
    // callback fails the test if the grid reports a change of another kind.
    std::optional<Grid::UndoRecord> undoTogether;
    std::optional<Grid::UndoRecord> undoOneByOne;
    undoTogether.emplace(together, [] { ADD_FAILURE() << "a cell write is no change of another kind"; });
    undoOneByOne.emplace(oneByOne, [] { ADD_FAILURE() << "a cell write is no change of another kind"; });
    QSignalSpy cellsTold(&together, &QAbstractItemModel::dataChanged);
    QSignalSpy keysTold(&together, &QAbstractItemModel::headerDataChanged);

    const QByteArray samples[] = {"", "x", "b\\c", "a\tb\r\nc\\", "Grüße", QByteArray(70, 'w'), "10", "1"};
    std::mt19937 rng(20261217);
    const auto pick = [&rng](int n) { return static_cast<int>(rng() % static_cast<unsigned>(n)); };
    for (int step = 0; step < 400; ++step) {
        SCOPED_TRACE("step " + std::to_string(step));
        // The records are dropped before sortAndSave because a sort is not a cell write. The
        // remaining 200 steps run without an undo record.
        if (step == 200) {
            // The undo puts back every line as it was before the first write.
            undoTogether->undo();
            undoOneByOne->undo();
            ASSERT_EQ(lines(together), loaded);
            ASSERT_EQ(lines(oneByOne), loaded);
            undoTogether.reset();
            undoOneByOne.reset();
            sortAndSave(); // the undo let the kept keys go
        }
        // Every fiftieth step (49, 99 and so on) writes the key row, which is reported through the
        // header signal; the others take one of rows 1 to 5.
        const int row = step % 50 == 49 ? 0 : 1 + pick(together.Rows() - 1);
        std::vector<std::pair<int, QByteArray>> cells;
        // A shuffled list cut to a random length gives one to five different columns in any order.
        // They must differ, because setRowTexts refuses a column named twice.
        std::vector<int> cols{0, 1, 2, 3, 4};
        std::shuffle(cols.begin(), cols.end(), rng);
        cols.resize(static_cast<size_t>(1 + pick(5)));
        for (int col : cols) {
            // Now and then the text the cell holds already, or every cell emptied.
            QByteArray text = pick(5) == 0 ? oneByOne.cellBytes(row, col) : samples[pick(std::size(samples))];
            if (step % 7 == 3)
                text.clear();
            cells.emplace_back(col, text);
        }
        // Every third step runs under a guard. The views then get a reset in place of ranges, so
        // the range check further down is skipped for it.
        const bool held = step % 3 == 0;
        cellsTold.clear();
        keysTold.clear();
        {
            std::optional<Grid::UpdateGuard> guard;
            if (held)
                guard.emplace(together);
            together.setRowTexts(row, cells);
        }
        for (const auto& [col, text] : cells)
            oneByOne.setTextMatrix(row, col, QString::fromUtf8(text));

        ASSERT_EQ(lines(together), lines(oneByOne));
        ASSERT_EQ(changes(together), changes(oneByOne)) << "the rows a journaled save writes";
        ASSERT_EQ(together.isModified(), oneByOne.isModified());
        ASSERT_EQ(heardTogether.differences(), QStringList());
        if (held)
            continue;
        // Every cell written is inside a range the views heard of.
        for (const auto& [col, text] : cells) {
            bool told = false;
            if (row == 0) {
                // headerDataChanged carries the orientation first, so the first and last section
                // are arguments 1 and 2, and both belong to the range.
                for (const QList<QVariant>& k : keysTold)
                    told = told || (k.at(1).toInt() <= col && col <= k.at(2).toInt());
            } else {
                // A range is given by its top-left and bottom-right index, both inclusive. Model
                // rows leave out the fixed row, so grid row 3 is looked for as 2.
                for (const QList<QVariant>& c : cellsTold) {
                    const auto first = c.at(0).value<QModelIndex>(), last = c.at(1).value<QModelIndex>();
                    told = told || (first.row() <= row - 1 && row - 1 <= last.row() && first.column() <= col
                                    && col <= last.column());
                }
            }
            ASSERT_TRUE(told) << "cell " << row << "," << col;
        }
    }
    EXPECT_EQ(heardOneByOne.differences(), QStringList());

    // A sort by the kept keys orders the rows as a first sort of the same texts does.
    Grid fresh;
    // The texts go through a file into a new grid, which has no sort keys from earlier edits. A
    // stale key left behind by a cell write could make the kept-key sort order its rows
    // differently from this one.
    saveTableFile(bm::test::pathIn(QStringLiteral("rowtexts-fresh.dat")), together);
    fresh.LoadGrid(bm::test::pathIn(QStringLiteral("rowtexts-fresh.dat")));
    fresh.setFixedRows(1);
    for (Grid* g : {&together, &oneByOne, &fresh})
        g->Sort(1, SortOrder::StringAscending);
    EXPECT_EQ(bm::test::gridTexts(together), bm::test::gridTexts(fresh));
    EXPECT_EQ(lines(together), lines(oneByOne));
    together.removeTextFollower(&heardTogether);
    oneByOne.removeTextFollower(&heardOneByOne);
}

TEST(GridModified, ASaveOrLoadRecordsTheFileAndAFailedOneLeavesTheStateAsItWas)
{
    const QString path = bm::test::pathIn(QStringLiteral("a.dat"));
    const QString other = bm::test::pathIn(QStringLiteral("b.dat"));
    Grid grid;
    EXPECT_FALSE(grid.holdsUnchanged(QString())) << "a grid that never met a file holds none";
    fillGrid(grid, {{"Key"}, {"1"}});
    EXPECT_TRUE(grid.isModified());
    grid.SaveGrid(path);
    EXPECT_TRUE(grid.holdsUnchanged(path));
    EXPECT_FALSE(grid.holdsUnchanged(other));
    EXPECT_EQ(grid.tableFile(), path);

    // A failed save writes nothing and leaves the grid counted as changed, with its old file.
    grid.setTextMatrix(1, 0, QStringLiteral("2"));
    // The hook makes the rename step fail with EIO and lets the others go on with 0. The rename is
    // what would put the finished file in place. The hook stays set until it is replaced, so it is
    // cleared before the next save.
    bm::setSaveStepFailureForTests([](bm::SaveStep step) { return step == bm::SaveStep::Rename ? EIO : 0; });
    EXPECT_THROW(grid.SaveGrid(other), bm::TableFileError);
    bm::setSaveStepFailureForTests({});
    EXPECT_TRUE(grid.isModified());
    EXPECT_EQ(grid.tableFile(), path);
    EXPECT_FALSE(grid.holdsUnchanged(other));

    // A failed load leaves both as they were too.
    bm::test::writeBytes(other, "not a table\n");
    EXPECT_THROW(grid.LoadGrid(other), bm::TableFileError);
    EXPECT_TRUE(grid.isModified());
    EXPECT_EQ(grid.tableFile(), path);

    // Saved elsewhere, the grid holds that file; a comma-text copy is no table file it holds.
    grid.SaveGrid(other);
    EXPECT_TRUE(grid.holdsUnchanged(other));
    EXPECT_FALSE(grid.holdsUnchanged(path));
    grid.SaveGridCommaText(bm::test::pathIn(QStringLiteral("a.csv")));
    EXPECT_TRUE(grid.holdsUnchanged(other));

    // The state as a whole goes back as it was.
    const Grid::FileState before = grid.fileState();
    // fileState() holds the record of the file and not the cells: after setFileState the added row
    // is still in the grid, yet the grid counts as unchanged. Whoever puts a state back must also
    // put back the contents it belongs to.
    grid.AddItem({QStringLiteral("3")});
    grid.setFileState(before);
    EXPECT_TRUE(grid.holdsUnchanged(other));
    // markUnchangedFrom takes the caller's word and compares no contents: path still holds the
    // single "1" saved first, while the grid now has "2" and "3" below its key.
    grid.markUnchangedFrom(path);
    EXPECT_TRUE(grid.holdsUnchanged(path));

    // A file another writer replaced (an undo copy put back, a restore) or removed since is no
    // longer held, even with the very same bytes: a skipped save must never leave it as it is.
    const QByteArray bytes = bm::test::fileBytes(path);
    // The bytes are the same but the file has been replaced, and that alone ends the match, so the
    // check goes by more than contents.
    bm::writeFileAtomically(path, bytes);
    EXPECT_FALSE(grid.holdsUnchanged(path));
    grid.markUnchangedFrom(path);
    QFile::remove(path);
    EXPECT_FALSE(grid.holdsUnchanged(path));
    // A folder never saved loads from no file: its grid holds the absence until a file appears.
    grid.markUnchangedFrom(path);
    EXPECT_TRUE(grid.holdsUnchanged(path));
    bm::writeFileAtomically(path, bytes);
    EXPECT_FALSE(grid.holdsUnchanged(path));
}

// Cells holding what a table file escapes, read and changed in place and moved between columns: a
// row keeps its cells as the file writes them, so every way in and out must give the text back.
TEST(GridCells, TextsHoldingTabsLineEndsAndBackslashesReadBackThroughEveryAccessor)
{
    // The fourth text ends in a backslash followed by the letter t, two characters that must not
    // come back as a tab.
    const QStringList texts = {QStringLiteral("a\tb"), QStringLiteral("\\"), QString(), QStringLiteral("line\r\nend\\t"),
                               QStringLiteral("plain"), QStringLiteral("\t\t")};
    Grid grid;
    grid.setCols(static_cast<int>(texts.size()));
    grid.AddItem(texts);
    // Reads the row through four accessors. cellBytes and cellView must give the plain UTF-8 text,
    // not the escaped form that the row stores.
    const auto expectRow = [&](const QStringList& want) {
        EXPECT_EQ(grid.rowTexts(0), want);
        for (int c = 0; c < grid.Cols(); ++c) {
            SCOPED_TRACE(c);
            EXPECT_EQ(grid.TextMatrix(0, c), want[c]);
            EXPECT_EQ(grid.cellBytes(0, c), want[c].toUtf8());
            EXPECT_EQ(grid.cellView(0, c), want[c].toUtf8());
        }
    };
    expectRow(texts);
    // Views of two escaped cells of one row taken one after the other both stay readable.
    const QByteArrayView first = grid.cellView(0, 0);
    const QByteArrayView fourth = grid.cellView(0, 3);
    EXPECT_EQ(first, QByteArrayView("a\tb"));
    EXPECT_EQ(fourth, QByteArrayView("line\r\nend\\t"));

    // One cell goes from empty to escaped and one from escaped to empty, so the stored row changes
    // in both directions while the neighbours must keep their texts.
    QStringList changed = texts;
    changed[2] = QStringLiteral("now\nfilled");
    changed[0] = QString();
    grid.setTextMatrix(0, 2, changed[2]);
    grid.setTextMatrix(0, 0, changed[0]);
    expectRow(changed);

    grid.moveCol(3, 0);
    changed.move(3, 0);
    expectRow(changed);

    // Emptied cell by cell, the row is a row of empty cells and saves as one.
    for (int c = 0; c < grid.Cols(); ++c)
        grid.setTextMatrix(0, c, QString());
    expectRow(QStringList(grid.Cols(), QString()));
    // Six empty cells are five tabs between two line ends: a row of empty cells is still written
    // as a line of its own, with its full number of columns.
    EXPECT_TRUE(bm::serializeTable(grid).contains("\n\t\t\t\t\t\n"));
}

} // namespace
