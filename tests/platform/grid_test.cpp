#include "platform/grid.h"

#include "gridtestutil.h"
#include "platform/savefile.h"
#include "platform/tablefile.h"
#include "support/testenv.h"
#include "support/valueprinters.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <functional>
#include <optional>
#include <random>
#include <set>

namespace {

using bm::CellCheck;
using bm::ColDataType;
using bm::Grid;
using bm::SortOrder;
using bm::Twips;
using bm::test::columnTexts;
using bm::test::fillGrid;

// One column of values under a key row; sorted from row 1 on as the record grids are.
void fillKeyedColumn(Grid& grid, const QStringList& values, ColDataType type)
{
    grid.setCols(1);
    grid.setRows(1);
    grid.setFixedRows(1);
    grid.setTextMatrix(0, 0, QStringLiteral("Key"));
    for (const auto& v : values)
        grid.AddItem({v});
    grid.setColDataType(0, type);
}

TEST(GridSort, ComparesEachColumnByItsDataType)
{
    const struct {
        const char* name;
        ColDataType type;
        SortOrder order;
        QStringList values;
        QStringList sorted;
    } cases[] = {
        {"dates chronologically, across years and months", ColDataType::Date, SortOrder::GenericAscending,
         {"Jan-01-2005 00:00:00", "Dec-31-2004 23:59:59", "Feb-01-2004 10:00:00", "Mar-05-2005 14:30:00",
          "Mar-05-2005 09:00:00"},
         {"Feb-01-2004 10:00:00", "Dec-31-2004 23:59:59", "Jan-01-2005 00:00:00", "Mar-05-2005 09:00:00",
          "Mar-05-2005 14:30:00"}},
        {"dates descending, empty cells last, words after dates", ColDataType::Date, SortOrder::GenericDescending,
         {"Mar-05-2005", "", "Dec-31-2004 23:59:59", "unknown", "Jan-01-2005"},
         {"unknown", "Mar-05-2005", "Jan-01-2005", "Dec-31-2004 23:59:59", ""}},
        {"whole numbers by value; text without a number counts 0", ColDataType::WholeNumber,
         SortOrder::GenericAscending, {"10", "9", "100", "A12", "", "2"}, {"", "A12", "2", "9", "10", "100"}},
        {"invoice copies by number, then letter", ColDataType::WholeNumber, SortOrder::GenericAscending,
         {"1002", "1001B", "1001", "B7", "1001a", "999", "10010"},
         {"B7", "999", "1001", "1001a", "1001B", "1002", "10010"}},
        {"invoice copies descending", ColDataType::WholeNumber, SortOrder::GenericDescending,
         {"1001", "1002", "1001B", "1001A"}, {"1002", "1001B", "1001A", "1001"}},
        {"whole numbers longer than 64 bits sort last", ColDataType::WholeNumber, SortOrder::GenericAscending,
         {"123456789012345678901234", "5"}, {"5", "123456789012345678901234"}},
        {"amounts too long for 64-bit cents sort past the others", ColDataType::Currency,
         SortOrder::GenericAscending, {"123456789012345678901.00", "5.00", "-123456789012345678901.00", "00000000000000001.50"},
         {"-123456789012345678901.00", "00000000000000001.50", "5.00", "123456789012345678901.00"}},
        {"amounts too long for 64-bit cents sort among themselves by value", ColDataType::Currency,
         SortOrder::GenericAscending,
         {"999999999999999999999.00", "-123456789012345678901.5", "123456789012345678901.00",
          "-999999999999999999999.00", "92233720368547758.07", "123456789012345678901.005", "-123456789012345678901.55",
          "1000000000000000000000", "$123,456,789,012,345,678,901", "-92233720368547758.08"},
         {"-999999999999999999999.00", "-123456789012345678901.55", "-123456789012345678901.5",
          "-92233720368547758.08", "92233720368547758.07", "123456789012345678901.00", "$123,456,789,012,345,678,901",
          "123456789012345678901.005", "999999999999999999999.00", "1000000000000000000000"}},
        {"whole numbers longer than 64 bits sort among themselves by value", ColDataType::WholeNumber,
         SortOrder::GenericDescending,
         {"99999999999999999999", "100000000000000000000B", "-99999999999999999999", "100000000000000000000A",
          "0000000000000000000000000000012", "-100000000000000000000", "9223372036854775807", "-9223372036854775808"},
         {"100000000000000000000B", "100000000000000000000A", "99999999999999999999", "9223372036854775807",
          "0000000000000000000000000000012", "-9223372036854775808", "-99999999999999999999", "-100000000000000000000"}},
        {"amounts by value", ColDataType::Currency, SortOrder::GenericAscending,
         {"1200.00", "99.50", ".50", "$1,000.00", "-3.00"}, {"-3.00", ".50", "99.50", "$1,000.00", "1200.00"}},
        {"generic text: numbers first by value, then words ignoring case", ColDataType::Text,
         SortOrder::GenericDescending, {"banana", "Apple", "10", "cherry", "9", ""},
         {"cherry", "banana", "Apple", "10", "9", ""}},
        {"generic text: nan and inf are words", ColDataType::Text, SortOrder::GenericAscending,
         {"nan", "5", "inf", "-2"}, {"-2", "5", "inf", "nan"}},
        {"numeric: the number at the start, 0 without one", ColDataType::Text, SortOrder::NumericAscending,
         {"12abc", "3", "x", "-1", "2.5 lbs"}, {"-1", "x", "2.5 lbs", "3", "12abc"}},
        {"numeric and plain-text numbers beyond 64 bits by value among themselves", ColDataType::Text,
         SortOrder::NumericAscending,
         {"99999999999999999999.5", "-99999999999999999999", "9223372036854775807.25", "100000000000000000000",
          "99999999999999999999.25", "-9223372036854775808", "-100000000000000000000.5"},
         {"-100000000000000000000.5", "-99999999999999999999", "-9223372036854775808", "9223372036854775807.25",
          "99999999999999999999.25", "99999999999999999999.5", "100000000000000000000"}},
        {"string with letter case", ColDataType::Text, SortOrder::StringAscending, {"b", "B", "a", "A"},
         {"A", "B", "a", "b"}},
        {"string without letter case keeps equal texts in order", ColDataType::Text,
         SortOrder::StringNoCaseAscending, {"b", "B", "a", "A", "Äb", "äa"}, {"a", "A", "b", "B", "äa", "Äb"}},
        {"string descending on a date column ignores the type", ColDataType::Date, SortOrder::StringDescending,
         {"Jan-01-2005", "Dec-31-2004", "Feb-01-2004"}, {"Jan-01-2005", "Feb-01-2004", "Dec-31-2004"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Grid grid;
        fillKeyedColumn(grid, c.values, c.type);
        grid.Sort(0, c.order);
        EXPECT_EQ(grid.TextMatrix(0, 0), QStringLiteral("Key")) << "the fixed key row moved";
        EXPECT_EQ(columnTexts(grid, 0, 1), c.sorted);
    }
}

TEST(GridSort, TextsSharingTheirFirstLettersOrLongerThanAShortCellSortByTheirWholeText)
{
    // Cells whose first four letters tie, letters beyond ASCII, a letter outside the basic plane,
    // cells longer than the short-cell buffer and equal cells in another case (kept in their order).
    const QString longA = QString(300, QLatin1Char('x')) + QStringLiteral("a");
    const QString longB = QString(300, QLatin1Char('X')) + QStringLiteral("B");
    const QStringList texts = {QStringLiteral("abcdZ"), QStringLiteral("abcda"), QStringLiteral("ABCD"), QStringLiteral("abcd"),
                               QString::fromUtf8("\xc3\xa9" "cole"), QStringLiteral("ecole"), QString::fromUtf8("\xf0\x9f\x98\x80"),
                               QString::fromUtf8("\xee\x80\x80"), longB, longA, QStringLiteral("ab"), QString()};
    for (const SortOrder order : {SortOrder::StringNoCaseAscending, SortOrder::StringNoCaseDescending,
                                  SortOrder::StringAscending, SortOrder::GenericDescending}) {
        SCOPED_TRACE(static_cast<int>(order));
        Grid grid;
        grid.setCols(1);
        for (const QString& t : texts)
            grid.AddItem({t});
        grid.Sort(0, grid.Rows() - 1, 0, order);
        // The order the whole texts give, by UTF-16 units, folded unless letter case counts.
        const bool caseCounts = order == SortOrder::StringAscending;
        const bool descending = order == SortOrder::StringNoCaseDescending || order == SortOrder::GenericDescending;
        QStringList expected = texts;
        std::stable_sort(expected.begin(), expected.end(), [&](const QString& a, const QString& b) {
            const bool emptyA = a.isEmpty() && order == SortOrder::GenericDescending;
            const bool emptyB = b.isEmpty() && order == SortOrder::GenericDescending;
            if (emptyA != emptyB)   // the generic order puts empty cells before all text
                return descending ? emptyB : emptyA;
            const int cmp = caseCounts ? a.compare(b) : a.toCaseFolded().compare(b.toCaseFolded());
            return descending ? cmp > 0 : cmp < 0;
        });
        QStringList sorted;
        for (int r = 0; r < grid.Rows(); ++r)
            sorted << grid.TextMatrix(r, 0);
        EXPECT_EQ(sorted, expected);
    }
}

TEST(GridSort, LongRunsOfTextsSharingTheirFirstWordsSortByTheirWholeTextThenTheLaterKeys)
{
    // Titles of a few words, most sharing far more than their first sixteen bytes, some in another
    // case, some with letters beyond ASCII (two and three bytes encoded, one outside the basic plane)
    // where the sixteen-byte steps fall, some a shorter title with a longer one beginning with it;
    // a second column of numbers decides between equal titles.
    const QStringList words = {QStringLiteral("Vintage "), QStringLiteral("VINTAGE "), QStringLiteral("Sterling "),
                               QStringLiteral("Silver"), QString::fromUtf8("Silv\xc3\xa9r "), QString::fromUtf8("\xe2\x82\xac"),
                               QString::fromUtf8("\xf0\x9f\x98\x80"), QStringLiteral("Brooch "), QStringLiteral("a")};
    std::mt19937 rng(25);
    std::vector<std::pair<QString, int>> rows;
    for (int i = 0; i < 600; ++i) {
        QString title = QStringLiteral("Vintage Sterling Silver Brooch ");
        for (int n = static_cast<int>(rng() % 7); n > 0; --n)
            title += words[static_cast<qsizetype>(rng() % words.size())];
        rows.emplace_back(title, static_cast<int>(rng() % 40));
    }
    for (const SortOrder order : {SortOrder::StringNoCaseAscending, SortOrder::StringNoCaseDescending,
                                  SortOrder::StringAscending, SortOrder::StringDescending}) {
        SCOPED_TRACE(static_cast<int>(order));
        Grid grid;
        grid.setCols(2);
        for (const auto& [title, number] : rows)
            grid.AddItem({title, QString::number(number)});
        grid.Sort(0, grid.Rows() - 1, {{0, order}, {1, SortOrder::NumericAscending}});
        const bool caseCounts = order == SortOrder::StringAscending || order == SortOrder::StringDescending;
        const bool descending = order == SortOrder::StringNoCaseDescending || order == SortOrder::StringDescending;
        auto expected = rows;
        std::stable_sort(expected.begin(), expected.end(), [&](const auto& a, const auto& b) {
            const int cmp = caseCounts ? a.first.compare(b.first) : a.first.toCaseFolded().compare(b.first.toCaseFolded());
            if (cmp != 0)
                return descending ? cmp > 0 : cmp < 0;
            return a.second < b.second;
        });
        std::vector<std::pair<QString, int>> sorted;
        for (int r = 0; r < grid.Rows(); ++r)
            sorted.emplace_back(grid.TextMatrix(r, 0), grid.TextMatrix(r, 1).toInt());
        EXPECT_EQ(sorted, expected);
    }
}

TEST(GridSort, WholeNumbersSortByValueWithEmptyCellsFirstAndEqualValuesInTheirOrder)
{
    // Small and large numbers either side of zero, empty cells and many equal values; one table
    // also holding a number past 2^39 (sorted another way) must come out in the same order.
    std::mt19937 rng(39);
    std::vector<std::pair<QString, int>> rows;   // the cell, and the row's place as added
    for (int i = 0; i < 500; ++i) {
        const int pick = static_cast<int>(rng() % 10);
        const long long value = pick == 0 ? 0 : static_cast<long long>(rng() % 60) - 30;
        rows.emplace_back(pick == 0 ? QString() : QString::number(pick == 1 ? value * 1000000000LL : value), i);
    }
    for (const bool beyond : {false, true}) {
        auto table = rows;
        if (beyond) {
            table.emplace_back(QStringLiteral("900000000000000"), 500);
            table.emplace_back(QStringLiteral("-900000000000000"), 501);
        }
        for (const SortOrder order : {SortOrder::GenericAscending, SortOrder::GenericDescending}) {
            SCOPED_TRACE(std::to_string(beyond) + " " + std::to_string(static_cast<int>(order)));
            const bool down = order == SortOrder::GenericDescending;
            Grid grid;
            grid.setCols(2);
            for (const auto& [cell, place] : table)
                grid.AddItem({cell, QString::number(place)});
            grid.Sort(0, grid.Rows() - 1, 0, order);
            auto expected = table;
            std::stable_sort(expected.begin(), expected.end(), [down](const auto& a, const auto& b) {
                if (a.first.isEmpty() != b.first.isEmpty())
                    return down ? b.first.isEmpty() : a.first.isEmpty();
                const long long x = a.first.toLongLong(), y = b.first.toLongLong();
                return down ? x > y : x < y;
            });
            std::vector<std::pair<QString, int>> sorted;
            for (int r = 0; r < grid.Rows(); ++r)
                sorted.emplace_back(grid.TextMatrix(r, 0), grid.TextMatrix(r, 1).toInt());
            EXPECT_EQ(sorted, expected);
        }
    }
}

TEST(GridSort, IsStableAndBreaksTiesWithLaterKeys)
{
    Grid grid;
    fillGrid(grid, {{"b", "Mar-01-2005", "1"},
                    {"a", "Jan-01-2005", "2"},
                    {"b", "Jan-01-2005", "3"},
                    {"a", "Mar-01-2005", "4"},
                    {"b", "Mar-01-2005", "5"},
                    {"a", "Jan-01-2005", "6"}});
    grid.setColDataType(1, ColDataType::Date);

    Grid single;
    fillGrid(single, {{"b", "1"}, {"a", "2"}, {"b", "3"}, {"a", "4"}, {"b", "5"}});
    single.Sort(0, SortOrder::GenericAscending);
    EXPECT_EQ(columnTexts(single, 1), (QStringList{"2", "4", "1", "3", "5"})) << "equal keys changed order";
    single.Sort(0, SortOrder::GenericDescending);
    EXPECT_EQ(columnTexts(single, 1), (QStringList{"1", "3", "5", "2", "4"})) << "descending changed equal keys' order";

    grid.Sort(0, grid.Rows() - 1, {{0, SortOrder::GenericAscending}, {1, SortOrder::GenericDescending}});
    EXPECT_EQ(columnTexts(grid, 2), (QStringList{"4", "2", "6", "1", "5", "3"}));
}

TEST(GridSort, KeysKeptBetweenSortsGoWhenTheirCellsOrRowsChange)
{
    // Each change comes between two sorts of a grid sorted once already (its keys kept), and the
    // second sort must see it.
    const struct {
        const char* name;
        std::function<void(Grid&)> change;
        QStringList sorted;   // column 0 after the second sort, descending
    } cases[] = {
        {"a cell of the sorted column edited", [](Grid& g) { g.setTextMatrix(1, 0, QStringLiteral("zz")); },
         {"zz", "d", "c", "a"}},
        {"a whole row rewritten", [](Grid& g) { g.setRowCells(1, {"0", "x"}); }, {"d", "c", "a", "0"}},
        {"a row added", [](Grid& g) { g.AddItem({QStringLiteral("b"), QStringLiteral("y")}); },
         {"d", "c", "b", "b", "a"}},
        {"a row removed", [](Grid& g) { g.RemoveItem(0); }, {"d", "c", "b"}},
        {"a cell of another column edited", [](Grid& g) { g.setTextMatrix(0, 1, QStringLiteral("q")); },
         {"d", "c", "b", "a"}},
        {"the column read as numbers", [](Grid& g) {
             g.setTextMatrix(2, 0, QStringLiteral("10"));
             g.setTextMatrix(3, 0, QStringLiteral("9"));
             g.setColDataType(0, ColDataType::WholeNumber);
         }, {"10", "9", "b", "a"}},
        {"the columns rearranged", [](Grid& g) { g.moveCol(1, 0); }, {"w", "v", "u", "t"}},
        {"a load of other rows", [](Grid& g) { g.replaceAll(2, 2, {Grid::packRow(QStringList{"m", "1"}, 2),
                                                                   Grid::packRow(QStringList{"n", "2"}, 2)}); },
         {"n", "m"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Grid grid;
        fillGrid(grid, {{"b", "u"}, {"d", "w"}, {"a", "t"}, {"c", "v"}});
        grid.Sort(0, SortOrder::GenericAscending);
        ASSERT_EQ(columnTexts(grid, 0), (QStringList{"a", "b", "c", "d"}));
        c.change(grid);
        grid.Sort(0, SortOrder::GenericDescending);
        EXPECT_EQ(columnTexts(grid, 0), c.sorted);
    }
    // Kept keys follow their rows through sorts on other columns.
    Grid grid;
    fillGrid(grid, {{"b", "3"}, {"d", "1"}, {"a", "4"}, {"c", "2"}});
    grid.Sort(0, SortOrder::GenericAscending);
    grid.Sort(1, SortOrder::GenericAscending);
    grid.setTextMatrix(0, 1, QStringLiteral("9"));
    grid.Sort(0, SortOrder::GenericDescending);
    EXPECT_EQ(columnTexts(grid, 0), (QStringList{"d", "c", "b", "a"}));
    grid.Sort(1, SortOrder::GenericAscending);
    EXPECT_EQ(columnTexts(grid, 1), (QStringList{"2", "3", "4", "9"}));
    EXPECT_EQ(columnTexts(grid, 0), (QStringList{"c", "b", "a", "d"}));

    // Kept texts long enough to be compared whole stay readable when another cell of their row is
    // rewritten (the row's line is then a new one).
    Grid titles;
    const QString start = QStringLiteral("Vintage Sterling Silver Brooch ");
    fillGrid(titles, {{start + "b", "1"}, {start + "d", "2"}, {start + "a", "3"}, {start + "c", "4"}});
    titles.Sort(0, SortOrder::GenericAscending);
    for (int r = 0; r < titles.Rows(); ++r)
        titles.setTextMatrix(r, 1, QStringLiteral("edited %1").arg(r));
    titles.Sort(0, SortOrder::GenericDescending);
    EXPECT_EQ(columnTexts(titles, 0), (QStringList{start + "d", start + "c", start + "b", start + "a"}));
}

TEST(GridSort, ColumnsSortedInTurnWithEditsBetweenEachSortRightWithTheirKeysKept)
{
    // Four columns of different kinds sorted in turn, each more than once, with a column's cells
    // edited between two sorts: by turns the column sorted next (its kept keys must have gone) and
    // another one (the next sort reads keys kept through the other columns' sorts). Each result is
    // checked whole against a stable sort of the same rows.
    std::mt19937 random(63);
    const auto word = [&] {
        QString w;
        for (int i = 0; i < 3; ++i)
            w += QChar(u'a' + static_cast<char16_t>(random() % 4));
        return w;
    };
    const auto number = [&] { return QString::number(static_cast<int>(random() % 50)); };
    const auto day = [&] { return QStringLiteral("Mar-%1-2005").arg(1 + random() % 28, 2, 10, QChar(u'0')); };
    const std::function<QString()> make[] = {word, number, day, word};
    std::vector<QStringList> rows(40);
    for (auto& row : rows) {
        for (const auto& cell : make)
            row.append(cell());
    }
    Grid grid;
    fillGrid(grid, rows);
    grid.setColDataType(1, ColDataType::WholeNumber);
    grid.setColDataType(2, ColDataType::Date);
    const auto before = [](int col, bool down) {
        return [col, down](const QStringList& a, const QStringList& b) {
            const auto key = [col](const QStringList& r) {
                return col == 1 ? QStringLiteral("%1").arg(r[col].toInt(), 3, 10, QChar(u'0')) : r[col];
            };
            return down ? key(b) < key(a) : key(a) < key(b);
        };
    };
    const int turns[] = {0, 1, 2, 3, 0, 2, 1, 3, 2, 0, 3, 1, 0};
    const size_t count = std::size(turns);
    size_t mostKept = 0;
    for (size_t t = 0; t < count; ++t) {
        const int col = turns[t];
        const bool down = t % 2 == 1;
        SCOPED_TRACE(testing::Message() << "sort " << t << " by column " << col);
        grid.Sort(0, grid.Rows() - 1, col, down ? SortOrder::GenericDescending : SortOrder::GenericAscending);
        std::stable_sort(rows.begin(), rows.end(), before(col, down));
        ASSERT_EQ(bm::test::gridTexts(grid), rows);
        mostKept = std::max(mostKept, grid.keptSortKeyColumns().size());
        const int next = turns[(t + 1) % count];
        const int edited = t % 2 == 0 ? next : (next + 2) % 4;
        for (int i = 0; i < 3; ++i) {
            const auto r = static_cast<size_t>(random() % rows.size());
            rows[r][edited] = make[edited]();
            grid.setTextMatrix(static_cast<int>(r), edited, rows[r][edited]);
        }
    }
    EXPECT_EQ(mostKept, 4u) << "every column sorted keeps its keys";

    // Two kept columns as the first key and the one breaking its ties.
    grid.Sort(0, grid.Rows() - 1, {{2, SortOrder::GenericAscending}, {3, SortOrder::GenericDescending}});
    std::stable_sort(rows.begin(), rows.end(), [&](const QStringList& a, const QStringList& b) {
        return before(2, false)(a, b) || (!before(2, false)(b, a) && before(3, true)(a, b));
    });
    EXPECT_EQ(bm::test::gridTexts(grid), rows);
}

TEST(GridSort, KeptKeysStayWithinTheirBudgetTheLeastRecentlyUsedGoingFirst)
{
    Grid grid;
    std::vector<QStringList> rows;
    for (int r = 0; r < 200; ++r)
        rows.push_back({QString::number(r % 7), QString::number(r % 5), QString::number(r % 3), QString::number(r % 11)});
    fillGrid(grid, rows);
    const auto sortBy = [&](int col) { grid.Sort(col, SortOrder::GenericAscending); };

    // Under the default budget every column sorted keeps its keys, the last used first.
    for (int col = 0; col < 4; ++col)
        sortBy(col);
    EXPECT_EQ(grid.keptSortKeyColumns(), (std::vector<int>{3, 2, 1, 0}));
    sortBy(1);
    EXPECT_EQ(grid.keptSortKeyColumns(), (std::vector<int>{1, 3, 2, 0})) << "a column sorted again is the last used";
    const std::size_t fourKeys = grid.keptSortKeyBytes();

    // A budget for two and a half columns' keys (each column's the same size): the oldest go.
    grid.setSortKeyBudget(fourKeys * 5 / 8);
    EXPECT_EQ(grid.keptSortKeyColumns(), (std::vector<int>{1, 3}));
    sortBy(2);
    EXPECT_EQ(grid.keptSortKeyColumns(), (std::vector<int>{2, 1}));
    sortBy(1);
    sortBy(0);
    EXPECT_EQ(grid.keptSortKeyColumns(), (std::vector<int>{0, 1}));
    EXPECT_LE(grid.keptSortKeyBytes(), fourKeys * 5 / 8);

    // A budget below one column's keys keeps the last used alone: sorting back and forth by one
    // column still prepares its keys once.
    grid.setSortKeyBudget(1);
    EXPECT_EQ(grid.keptSortKeyColumns(), (std::vector<int>{0}));
    sortBy(3);
    EXPECT_EQ(grid.keptSortKeyColumns(), (std::vector<int>{3}));
    EXPECT_EQ(columnTexts(grid, 3).first(), QStringLiteral("0"));
}

TEST(GridSort, ARangeSortLeavesOtherRowsAlone)
{
    Grid grid;
    fillGrid(grid, {{"z"}, {"y"}, {"d"}, {"b"}, {"c"}, {"a"}});
    grid.Sort(2, 4, 0, SortOrder::GenericAscending);
    EXPECT_EQ(columnTexts(grid, 0), (QStringList{"z", "y", "b", "c", "d", "a"}));
    // A range reaching past the grid is cut to it; an unknown column is refused.
    grid.Sort(4, 99, 0, SortOrder::GenericAscending);
    EXPECT_EQ(columnTexts(grid, 0), (QStringList{"z", "y", "b", "c", "a", "d"}));
    EXPECT_THROW(grid.Sort(0, 5, 3, SortOrder::GenericAscending), std::out_of_range);
}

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

    grid.clearRowDecoration(0);
    EXPECT_EQ(grid.CellChecked(0, 0), CellCheck::Checked);
    for (int c = 0; c < grid.Cols(); ++c) {
        EXPECT_EQ(grid.CellBackColor(0, c), QColor()) << c;
        EXPECT_EQ(grid.CellForeColor(0, c), QColor()) << c;
    }
}

TEST(GridSort, RowsTakeTheirCheckBoxesPicturesAndSelectionAlong)
{
    Grid grid;
    fillGrid(grid, {{"c"}, {"a"}, {"b"}});
    grid.setCellChecked(0, 0, CellCheck::Checked);
    grid.setCellForeColor(1, 0, Qt::red);
    grid.setIsSelected(2, true);
    grid.Sort(0, SortOrder::GenericAscending);
    EXPECT_EQ(columnTexts(grid, 0), (QStringList{"a", "b", "c"}));
    EXPECT_EQ(grid.CellChecked(2, 0), CellCheck::Checked);
    EXPECT_EQ(grid.CellForeColor(0, 0), QColor(Qt::red));
    EXPECT_TRUE(grid.IsSelected(1));
    EXPECT_EQ(grid.SelectedRow(0), 1);
}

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

TEST(GridCells, KeepEveryCellThroughRandomEditsAndResizes)
{
    // A plain matrix alongside: the packed rows must answer the same after every change.
    std::mt19937 rng(20050305);
    const QStringList samples = {"", "x", "Mar-05-2005 14:30:00", "Grüße 日本", "a\tb\r\nc\\", QString(300, 'w'), "1"};
    Grid grid;
    std::vector<QStringList> model;
    int cols = 5;
    grid.setCols(cols);
    auto pick = [&](int n) { return static_cast<int>(rng() % static_cast<unsigned>(n)); };
    for (int step = 0; step < 3000; ++step) {
        const int what = pick(10);
        if (what < 6 && !model.empty()) {
            const int r = pick(static_cast<int>(model.size())), c = pick(cols);
            const QString text = samples[pick(samples.size())];
            grid.setTextMatrix(r, c, text);
            model[static_cast<size_t>(r)][c] = text;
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
        if (step % 100 == 99) {
            ASSERT_EQ(grid.Rows(), static_cast<int>(model.size()));
            for (size_t r = 0; r < model.size(); ++r)
                ASSERT_EQ(grid.rowTexts(static_cast<int>(r)), model[r]) << "step " << step << " row " << r;
        }
    }
}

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
    QSignalSpy data(&grid, &QAbstractItemModel::dataChanged);
    QSignalSpy header(&grid, &QAbstractItemModel::headerDataChanged);
    QSignalSpy reset(&grid, &QAbstractItemModel::modelReset);
    QSignalSpy layout(&grid, &Grid::layoutSettingsChanged);
    QSignalSpy inserted(&grid, &QAbstractItemModel::rowsInserted);

    grid.setTextMatrix(2, 1, QStringLiteral("eve"));
    ASSERT_EQ(data.count(), 1);
    EXPECT_EQ(data.at(0).at(0).value<QModelIndex>().row(), 1) << "model rows start below the fixed row";
    grid.setTextMatrix(0, 1, QStringLiteral("Buyer"));
    EXPECT_EQ(header.count(), 1);
    grid.setCellChecked(1, 0, CellCheck::Checked);
    EXPECT_EQ(data.count(), 2);
    grid.setColWidth(0, Twips(0));
    grid.setRowHeight(1, Twips(0));
    EXPECT_EQ(layout.count(), 2);
    grid.setColAlignment(1, bm::ColAlign::Right);
    EXPECT_EQ(data.count(), 3);
    grid.AddItem({"3", "kim"});
    EXPECT_EQ(inserted.count(), 1);

    {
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
    const struct {
        const char* name;
        bool changes;
        Change change;
    } cases[] = {
        {"setTextMatrix", true, [](Grid& g) { g.setTextMatrix(1, 1, QStringLiteral("edited")); }},
        {"setText by key", true, [](Grid& g) { g.setText(2, u"Buyer", QStringLiteral("edited")); }},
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
             bm::test::writeBytes(bm::test::pathIn(QStringLiteral("other.csv")), "a,b\r\n");
             g.LoadGridCommaText(bm::test::pathIn(QStringLiteral("other.csv")));
         }},
        {"a sort that finds the rows in order", false, [](Grid& g) { g.Sort(1, SortOrder::NumericAscending); }},
        {"a row or column moved onto itself", false,
         [](Grid& g) {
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
        source.setCellChecked(1, 1, CellCheck::Checked);
        source.SaveGrid(path);
    }
    const QByteArray original = bm::test::fileBytes(path);
    const QString copy = bm::test::pathIn(QStringLiteral("copy.dat"));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Grid grid;
        grid.setFixedRows(1);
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
    explicit TextsHeard(const Grid& grid) : m_grid(grid) { textsReplaced(); }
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
        {"a row block put back from another row",
         [](Grid& g) {
             g.setTextMatrix(3, 0, QStringLiteral("8"));
             const bm::RowBytes eight = g.packedRow(3);
             g.setTextMatrix(3, 0, QStringLiteral("3"));
             g.setPackedRow(1, eight);
         }},
        {"columns moved, added and removed",
         [](Grid& g) {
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
        {"rows dropped (setRows)", [](Grid& g) { g.setRows(2); }},
        {"a cell written with the text it holds", [](Grid& g) { g.setTextMatrix(1, 1, QStringLiteral("ann")); }},
        {"Clear", [](Grid& g) { g.Clear(); }},
        {"a load", [path](Grid& g) { g.LoadGrid(path); }},
        {"replaceAll", [](Grid& g) { g.replaceAll(1, 1, {Grid::packRow({QStringLiteral("x")}, 1)}); }},
    };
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
            grid.removeTextFollower(&heard);
            grid.setTextMatrix(0, 0, QStringLiteral("after"));
            EXPECT_TRUE(heard.differences().contains(QStringLiteral("0 after: 1/0"))) << "a removed follower hears nothing";
        }
    }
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
    grid.AddItem({QStringLiteral("3")});
    grid.setFileState(before);
    EXPECT_TRUE(grid.holdsUnchanged(other));
    grid.markUnchangedFrom(path);
    EXPECT_TRUE(grid.holdsUnchanged(path));

    // A file another writer replaced (an undo copy put back, a restore) or removed since is no
    // longer held, even with the very same bytes: a skipped save must never leave it as it is.
    const QByteArray bytes = bm::test::fileBytes(path);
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

} // namespace

namespace {

// Cells holding what a table file escapes, read and changed in place and moved between columns: a
// row keeps its cells as the file writes them, so every way in and out must give the text back.
TEST(GridCells, TextsHoldingTabsLineEndsAndBackslashesReadBackThroughEveryAccessor)
{
    const QStringList texts = {QStringLiteral("a\tb"), QStringLiteral("\\"), QString(), QStringLiteral("line\r\nend\\t"),
                               QStringLiteral("plain"), QStringLiteral("\t\t")};
    Grid grid;
    grid.setCols(static_cast<int>(texts.size()));
    grid.AddItem(texts);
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
    EXPECT_TRUE(bm::serializeTable(grid).contains("\n\t\t\t\t\t\n"));
}

} // namespace
