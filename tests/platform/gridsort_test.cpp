// The grid's sort: data types, kept keys, ranges, and what rows take along.

#include "gridkit.h"

#include "platform/ownthread.h"
#include "platform/rowbytes.h"
#include "support/mappedbytes.h"

#include <QSignalSpy>

#include <cstdio>
#include <cstdlib>
#include <random>
#include <tuple>

#include <sys/resource.h>
#include <unistd.h>

namespace {

// A word of `length` letters, each drawn from the first `letters` of the alphabet.
QString randomWord(std::mt19937& random, int length, int letters)
{
    QString w;
    for (int i = 0; i < length; ++i)
        w += QChar(u'a' + static_cast<char16_t>(random() % static_cast<unsigned>(letters)));
    return w;
}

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

// Rows under a key row (row 0, fixed) whose column 0 is read by `type` and column 1 as whole numbers.
std::unique_ptr<Grid> keyedGrid(const std::vector<QStringList>& rows, ColDataType type)
{
    auto grid = std::make_unique<Grid>();
    fillGrid(*grid, rows);
    grid->setFixedRows(1);
    grid->setColDataType(0, type);
    grid->setColDataType(1, ColDataType::WholeNumber);
    return grid;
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
    const auto word = [&] { return randomWord(random, 3, 4); };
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

TEST(GridSort, ASortAgainByOneKeptColumnOrdersAsAFirstSortOfTheSameRowsDoes)
{
    // Each column of many equal keys (equal only without regard to case, "0.1" and "0.10",
    // titles alike in their first thirty-two bytes, empty cells, numbers past 2^39 and past 64
    // bits) is sorted once, the rows then put in another order by the row number column, and the
    // column sorted again each way: the order must be that of a grid sorting the same rows for the
    // first time, equal keys in the rows' order. Also from row 0, the header row then taking part.
    const QString title = QStringLiteral("Vintage Sterling Silver Brooch Pin ");
    const std::vector<QStringList> kinds[] = {
        {{"b"}, {"B"}, {"a"}, {""}, {"A"}, {"b"}, {"c"}, {""}, {"a"}},
        {{"0.1"}, {"0.10"}, {"x"}, {"2"}, {""}, {"0.1"}, {"X"}, {"2.0"}, {"-3"}},
        {{title + "b"}, {title + "B"}, {title + "a"}, {title}, {title + "b"}, {title + "ab"}, {title}},
        {{"Mar-01-2005 10:00:00"}, {"Jan-01-2005"}, {""}, {"Mar-01-2005 10:00:00"}, {"Jan-01-2005"}},
        {{"$1.50"}, {"$1.5"}, {"$999999999999.00"}, {""}, {"$0.25"}, {"$99999999999999999999"}, {"$1.50"}},
    };
    const ColDataType types[] = {ColDataType::Text, ColDataType::Text, ColDataType::Text, ColDataType::Date,
                                 ColDataType::Currency};
    const auto& made = keyedGrid;
    for (size_t k = 0; k < std::size(kinds); ++k) {
        std::vector<QStringList> rows{{"Key", "0"}};
        for (int copy = 0; copy < 3; ++copy) {
            for (const QStringList& cell : kinds[k])
                rows.push_back({cell[0], QString::number(static_cast<int>(rows.size() * 7 % 23))});
        }
        for (const int first : {1, 0}) {
            SCOPED_TRACE(testing::Message() << "kind " << k << ", from row " << first);
            const auto grid = made(rows, types[k]);
            grid->Sort(first, grid->Rows() - 1, 0, SortOrder::GenericAscending);
            for (const SortOrder order : {SortOrder::GenericDescending, SortOrder::GenericAscending,
                                          SortOrder::StringNoCaseDescending}) {
                grid->Sort(first, grid->Rows() - 1, 1, SortOrder::GenericDescending);
                const auto fresh = made(bm::test::gridTexts(*grid), types[k]);
                grid->Sort(first, grid->Rows() - 1, 0, order);
                fresh->Sort(first, fresh->Rows() - 1, 0, order);
                ASSERT_EQ(bm::test::gridTexts(*grid), bm::test::gridTexts(*fresh)) << static_cast<int>(order);
            }
        }
    }
    // Sorted from row 1, then from row 0: the header row, sorted for the first time, takes its place.
    const auto grid = made({{"Key", "0"}, {"c", "1"}, {"a", "2"}, {"b", "3"}}, ColDataType::Text);
    grid->Sort(1, 3, 0, SortOrder::GenericAscending);
    grid->Sort(1, 3, 1, SortOrder::GenericAscending);
    grid->Sort(0, 3, 0, SortOrder::GenericDescending);
    EXPECT_EQ(columnTexts(*grid, 0), (QStringList{"Key", "c", "b", "a"}));
    grid->Sort(1, 3, 0, SortOrder::GenericAscending);
    EXPECT_EQ(columnTexts(*grid, 0), (QStringList{"Key", "a", "b", "c"}));
}

// Sorts with the grid's rows changing between them (cells edited, rows removed and inserted, the
// rows shrunk, a load of other rows as a folder switch brings): each order equals a stable sort of
// the same rows, whatever memory the sort kept from the sorts before; also for no rows and one.
TEST(GridSort, SortsBetweenEditsRemovalsInsertionsAndLoadsMatchAStableSortOfTheRows)
{
    std::mt19937 random(85);
    const auto word = [&] { return randomWord(random, 3, 4); };
    const auto row = [&] {
        return QStringList{QString(QChar(u'a' + static_cast<char16_t>(random() % 3))),
                           QString::number(static_cast<int>(random() % 9)), word()};
    };
    std::vector<QStringList> rows(30);
    for (auto& r : rows)
        r = row();
    Grid grid;
    fillGrid(grid, rows);
    grid.setColDataType(1, ColDataType::WholeNumber);
    // A few cells of a column given other values: the column's kept keys go, the others' stay.
    const auto edit = [&](int col) {
        for (int i = 0; i < 4; ++i) {
            const auto r = static_cast<size_t>(random() % rows.size());
            const QString before = rows[r][col];
            while (rows[r][col] == before)
                rows[r][col] = row()[col];
            grid.setTextMatrix(static_cast<int>(r), col, rows[r][col]);
        }
    };
    const auto sortBoth = [&](int col, bool down) {
        grid.Sort(0, grid.Rows() - 1, col, down ? SortOrder::GenericDescending : SortOrder::GenericAscending);
        std::stable_sort(rows.begin(), rows.end(), [col, down](const QStringList& a, const QStringList& b) {
            const auto key = [col](const QStringList& r) {
                return col == 1 ? QStringLiteral("%1").arg(r[col].toInt(), 3, 10, QChar(u'0')) : r[col];
            };
            return down ? key(b) < key(a) : key(a) < key(b);
        });
    };
    const struct {
        const char* name;
        std::function<void()> change;
        int col;
        bool down;
    } steps[] = {
        {"the first sort", [] {}, 0, false},
        {"cells of the sorted column edited", [&] { edit(0); }, 0, true},
        {"another column, its cells edited", [&] { edit(1); }, 1, false},
        {"the first column again after another's keys were dropped", [&] { edit(1); }, 0, false},
        {"the third column's keys dropped while the others stay", [&] { edit(2); }, 2, true},
        {"rows removed", [&] {
             grid.removeRows({3, 11, 20});
             for (int r : {20, 11, 3})
                 rows.erase(rows.begin() + r);
         }, 1, true},
        {"rows inserted", [&] {
             const QStringList added = row();
             grid.AddItem(added, 5);
             rows.insert(rows.begin() + 5, added);
             grid.AddItem(row());
             rows.push_back(grid.rowTexts(grid.Rows() - 1));
         }, 0, true},
        {"the rows shrunk", [&] {
             grid.setRows(12);
             rows.resize(12);
         }, 1, false},
        {"a load of other rows", [&] {
             std::vector<bm::RowBytes> lines;
             rows.assign(25, {});
             for (auto& r : rows) {
                 r = row();
                 lines.push_back(Grid::packRow(r, 3));
             }
             grid.replaceAll(25, 3, std::move(lines));
             grid.setColDataType(1, ColDataType::WholeNumber);
         }, 1, true},
        {"sorted again by the column sorted before the load", [] {}, 0, false},
        {"one row", [&] {
             grid.setRows(1);
             rows.resize(1);
         }, 0, true},
        {"no rows", [&] {
             grid.setRows(0);
             rows.clear();
         }, 1, false},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.name);
        step.change();
        sortBoth(step.col, step.down);
        ASSERT_EQ(bm::test::gridTexts(grid), rows);
        sortBoth(2, false);   // and by a third column, the kept keys of the others kept
        ASSERT_EQ(bm::test::gridTexts(grid), rows);
    }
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

// A plain row of the random sort tests before its place in a grid sorted by column 0 (its kind,
// number and text) and, in a sort by two, by column 2 (`second`), one way or the other.
template <typename Row>
bool plainRowLess(const Row& a, const Row& b, bool twoKeys, bool down)
{
    const auto key = [&](const Row& r) { return std::tuple(r.kind, r.number, r.text, twoKeys ? r.second : 0); };
    return down ? key(b) < key(a) : key(a) < key(b);
}

// The grid's keys of such a sort: column 0, and column 2 after it in a sort by two.
std::vector<Grid::SortKey> firstAndThirdColumnKeys(bool twoKeys, bool down)
{
    const SortOrder order = down ? SortOrder::GenericDescending : SortOrder::GenericAscending;
    std::vector<Grid::SortKey> keys{{0, order}};
    if (twoKeys)
        keys.push_back({2, order});
    return keys;
}

// A grid of three columns, the first of `type` and the others whole numbers, holding the rows'
// lines under its header row.
template <typename Rows, typename LineOf>
void fillThreeColumns(Grid& grid, ColDataType type, const Rows& rows, const LineOf& lineOf)
{
    grid.setCols(3);
    grid.setRows(1);
    grid.setFixedRows(1);
    for (const auto& r : rows)
        grid.AddItem(lineOf(r));
    grid.setColDataType(0, type);
    grid.setColDataType(1, ColDataType::WholeNumber);
    grid.setColDataType(2, ColDataType::WholeNumber);
}

} // namespace

// Cells written between sorts by a column sorted before (a refresh writing a few thousand cells of
// the columns the group sort reads): the column's keys stay kept, each written cell's key made
// again, and every sort after orders the rows as a first sort of the same rows does. Each kind of
// column is sorted under each kind of order, cells written with keys equal to the old and other
// ones (case, blanks, numbers written as text, long texts, letters outside ASCII, escaped cells),
// and sorted again, as a whole and as a block from row 1 as the group sort does.
TEST(GridSort, CellsWrittenBetweenSortsKeepTheColumnsKeysAndSortAsAFirstSortDoes)
{
    const QString title = QStringLiteral("Vintage Sterling Silver Brooch Pin ");
    const struct {
        const char* name;
        ColDataType type;
        QStringList values;
    } kinds[] = {
        {"texts", ColDataType::Text,
         {"b", "B", "a", "", " ", "A", "0.1", "0.10", "2", "10", "x", "X", "-3", "1e3", title + "b", title + "B", title,
          QStringLiteral("\u00e9t\u00e9"), QStringLiteral("\u00c9T\u00c9"), title + QStringLiteral("\u00e9"),
          "tab\tinside", "back\\slash"}},
        {"end states", ColDataType::Text, {"0", "1", "2", "3", "", "0", "3"}},
        {"whole numbers", ColDataType::WholeNumber, {"1001", "1001B", "1001b", "7", "", "x", "99999999999999999999", "-2"}},
        {"dates", ColDataType::Date, {"Mar-01-2005 10:00:00", "Jan-01-2005", "", "Mar-01-2005", "not a date"}},
        {"amounts", ColDataType::Currency, {"$1.50", "$1.5", "", "$0.25", "$99999999999999999999", "$-2.00", "free"}},
    };
    const SortOrder orders[] = {SortOrder::GenericAscending, SortOrder::GenericDescending,
                                SortOrder::StringNoCaseAscending, SortOrder::StringDescending,
                                SortOrder::NumericAscending};
    const auto& made = keyedGrid;
    std::mt19937 random(96);
    for (const auto& kind : kinds) {
        const auto value = [&] { return kind.values[static_cast<qsizetype>(random() % kind.values.size())]; };
        for (const SortOrder order : orders) {
            SCOPED_TRACE(testing::Message() << kind.name << ", order " << static_cast<int>(order));
            std::vector<QStringList> rows{{"Key", "0"}};
            for (int r = 1; r < 60; ++r)
                rows.push_back({value(), QString::number(r * 7 % 23)});
            const auto grid = made(rows, kind.type);
            const int last = grid->Rows() - 1;
            grid->Sort(1, last, 0, order);
            for (int round = 0; round < 6; ++round) {
                SCOPED_TRACE(round);
                // Some cells written with their own text again, the others with any text of the kind.
                for (int i = 0; i < 12; ++i) {
                    const int r = 1 + static_cast<int>(random() % static_cast<unsigned>(last));
                    grid->setTextMatrix(r, 0, i % 3 == 0 ? grid->TextMatrix(r, 0) : value());
                }
                // A cell of the other column written too: its key must follow the row's new line;
                // every other round together with the sorted column's cell of the same row.
                if (round % 2 == 0)
                    grid->setTextMatrix(1 + round, 1, QString::number(round));
                else
                    grid->setRowTexts(1 + round, {{1, QByteArray::number(round)}, {0, value().toUtf8()}});
                ASSERT_EQ(grid->keptSortKeyColumns().front(), 0) << "the written column's keys stay kept";
                const int end = round % 2 == 0 ? last : last / 2;
                const auto fresh = made(bm::test::gridTexts(*grid), kind.type);
                grid->Sort(1, end, 0, order);
                fresh->Sort(1, end, 0, order);
                ASSERT_EQ(bm::test::gridTexts(*grid), bm::test::gridTexts(*fresh));
                // And again with nothing written: the places the sort noted must give the same order.
                grid->Sort(1, last, 1, SortOrder::GenericDescending);
                fresh->Sort(1, last, 1, SortOrder::GenericDescending);
                grid->Sort(1, end, 0, order);
                fresh->Sort(1, end, 0, order);
                ASSERT_EQ(bm::test::gridTexts(*grid), bm::test::gridTexts(*fresh));
            }
        }
    }
}

// A block sorted by a kept column (the sold records sorted by buyer after the group sort) notes
// places for its own rows only: a later sort of all rows by that column must not take the rows
// outside the block by places noted for none of them, or noted before a cell was written.
TEST(GridSort, ASortOfEveryRowAfterABlockSortByTheSameKeptColumnOrdersAsAFreshSort)
{
    const auto made = [](const std::vector<QStringList>& rows) { return keyedGrid(rows, ColDataType::Text); };
    const std::vector<QStringList> rows{{"Key", "x"}, {"d", "1"}, {"b", "2"}, {"f", "3"}, {"a", "4"},
                                        {"e", "5"}, {"c", "6"}, {"b", "7"}};
    const struct {
        const char* name;
        std::function<void(Grid&)> before;
    } cases[] = {
        {"keys kept by a sort of two columns, then a block",
         [](Grid& g) {
             g.Sort(1, g.Rows() - 1, {{0, SortOrder::GenericAscending}, {1, SortOrder::GenericAscending}});
             g.Sort(1, 4, 0, SortOrder::GenericDescending);
         }},
        {"a whole sort, a cell written, then a block",
         [](Grid& g) {
             g.Sort(1, g.Rows() - 1, 0, SortOrder::GenericAscending);
             g.setTextMatrix(6, 0, QStringLiteral("a"));
             g.Sort(1, 3, 0, SortOrder::GenericDescending);
         }},
        {"a block from row 4, the rows then put in another order",
         [](Grid& g) {
             g.Sort(1, g.Rows() - 1, {{0, SortOrder::GenericAscending}, {1, SortOrder::GenericAscending}});
             g.Sort(4, g.Rows() - 1, 0, SortOrder::GenericDescending);
             g.Sort(1, g.Rows() - 1, 1, SortOrder::GenericDescending);
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto grid = made(rows);
        c.before(*grid);
        const auto fresh = made(bm::test::gridTexts(*grid));
        for (const SortOrder order : {SortOrder::GenericAscending, SortOrder::GenericDescending}) {
            grid->Sort(1, grid->Rows() - 1, 0, order);
            fresh->Sort(1, fresh->Rows() - 1, 0, order);
            EXPECT_EQ(bm::test::gridTexts(*grid), bm::test::gridTexts(*fresh));
        }
    }
}

// Keys prepared ahead on a thread (a refresh reading its pages while the group sort's keys are
// read) from the rows as they were, then rows written, added or sorted before the sort that takes
// them: that sort, and every later one, orders as a first sort of the same rows does.
TEST(GridSort, KeysPreparedAheadSortAsAFirstSortDoesWhateverWasWrittenMeanwhile)
{
    const QString title = QStringLiteral("Vintage Sterling Silver Brooch Pin ");
    const QStringList values{"0", "1", "3", "", "b", "B", title + "a", title + QStringLiteral("\u00e9"), "tab\tin", "10", "0.10"};
    const auto made = [](const std::vector<QStringList>& rows) { return keyedGrid(rows, ColDataType::Text); };
    std::mt19937 random(85);
    const auto value = [&] { return values[static_cast<qsizetype>(random() % values.size())]; };
    const auto writeSome = [&](Grid& g, int col) {
        for (int i = 0; i < 8; ++i)
            g.setTextMatrix(1 + static_cast<int>(random() % static_cast<unsigned>(g.Rows() - 1)), col, value());
    };
    const struct {
        const char* name;
        std::function<void(Grid&)> meanwhile;
        std::vector<int> kept;   // the columns whose keys are kept after the sort by column 0
    } cases[] = {
        {"nothing written", [](Grid&) {}, {0, 2}},
        {"cells of the column written", [&](Grid& g) { writeSome(g, 2); }, {0, 2}},
        {"cells of another column written", [&](Grid& g) { writeSome(g, 1); }, {0, 2}},
        {"a row added", [&](Grid& g) { g.AddItem({value(), "5", value()}); }, {0}},
        {"a row removed", [](Grid& g) { g.RemoveItem(3); }, {0}},
        {"the column read as whole numbers", [](Grid& g) { g.setColDataType(2, ColDataType::WholeNumber); }, {0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<QStringList> rows{{"Key", "0", "x"}};
        for (int r = 1; r < 50; ++r)
            rows.push_back({value(), QString::number(r * 7 % 23), value()});
        const auto grid = made(rows);
        grid->prepareSortKeysAhead(2, SortOrder::GenericDescending);
        c.meanwhile(*grid);
        // The sort of another column takes the keys (rows then move), cells are written after it
        // too, and the column is sorted as a whole and as a block.
        grid->Sort(1, grid->Rows() - 1, 0, SortOrder::GenericAscending);
        EXPECT_EQ(grid->keptSortKeyColumns(), c.kept);
        writeSome(*grid, 2);
        for (const auto& [end, order] : {std::pair{grid->Rows() - 1, SortOrder::GenericDescending},
                                         std::pair{grid->Rows() / 2, SortOrder::GenericAscending},
                                         std::pair{grid->Rows() - 1, SortOrder::GenericAscending}}) {
            const auto fresh = made(bm::test::gridTexts(*grid));
            fresh->setColDataType(2, grid->ColDataTypeOf(2));
            grid->Sort(1, end, 2, order);
            fresh->Sort(1, end, 2, order);
            ASSERT_EQ(bm::test::gridTexts(*grid), bm::test::gridTexts(*fresh)) << end;
        }
    }
    // Taken by the first sort of the column itself, nothing else sorted before.
    std::vector<QStringList> rows{{"Key", "0", "x"}};
    for (int r = 1; r < 50; ++r)
        rows.push_back({value(), QString::number(r), value()});
    const auto grid = made(rows);
    grid->prepareSortKeysAhead(2, SortOrder::GenericAscending);
    writeSome(*grid, 2);
    const auto fresh = made(bm::test::gridTexts(*grid));
    grid->Sort(1, grid->Rows() - 1, 2, SortOrder::GenericDescending);
    fresh->Sort(1, fresh->Rows() - 1, 2, SortOrder::GenericDescending);
    EXPECT_EQ(bm::test::gridTexts(*grid), bm::test::gridTexts(*fresh));
}

// Keys read ahead on a thread (a refresh's closing sort, prepared while its pages come) that cannot
// get the memory for them are no keys: the sort prepares its own, as when no thread can be had. An
// allocation that fails on that thread must not end the program in the middle of a refresh, which
// at a million records, three columns at once, is where memory runs short.
TEST(GridSortDeathTest, KeysPreparedAheadWithoutTheMemoryForThemLeaveTheSortToPrepareItsOwn)
{
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "the address sanitizer maps more address space than the limit below leaves";
#else
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            constexpr int kRows = 600000;
            Grid grid;
            grid.setCols(1);
            grid.setRows(kRows + 1);
            grid.setFixedRows(1);
            for (int r = 1; r <= 5; ++r)
                grid.setTextMatrix(r, 0, QString::number(6 - r));
            // Room for the copy of the rows' lines and the thread's stack, not for the keys (some
            // 70 bytes a row, 40 MB here).
            rlimit was{};
            ::getrlimit(RLIMIT_AS, &was);
            rlimit tight = was;
            tight.rlim_cur = bm::test::mappedBytes() + kRows * sizeof(bm::RowBytes) + (rlim_t(24) << 20);
            ::setrlimit(RLIMIT_AS, &tight);
            const int threads = bm::ownThreadsAlive();
            grid.prepareSortKeysAhead(0, SortOrder::GenericAscending);
            const bool started = bm::ownThreadsAlive() == threads + 1;
            grid.setColDataType(0, ColDataType::WholeNumber);   // drops the keys, their thread joined
            ::setrlimit(RLIMIT_AS, &was);
            if (!started)
                std::_Exit(3);   // the limit left no room for the thread itself: nothing was tried
            grid.Sort(0, SortOrder::GenericAscending);
            std::_Exit(grid.TextMatrix(kRows, 0) == QStringLiteral("5") ? 0 : 4);
        },
        ::testing::ExitedWithCode(0), "");
#endif
}

// A column of a few whole numbers (an end state, a quantity) is put in order by counting its values'
// rows rather than by comparing: empty cells, negative values and runs of equal values land as a
// stable sort puts them, either way, and a sort again by the same kept column (by the places the
// first noted, and after cells were written) agrees. A column of many values is sorted as before.
TEST(GridSort, ColumnsOfAFewValuesSortAsAStableSortDoes)
{
    const struct {
        const char* name;
        int rows;
        int span;   // the values drawn, from -span/2 on
    } columns[] = {
        {"four values", 600, 4},
        {"one value", 50, 1},
        {"values nearly as many as the rows", 600, 590},
        {"more values than rows", 300, 5000},
    };
    std::mt19937 rng(4096);
    for (const auto& column : columns) {
        for (const SortOrder order : {SortOrder::GenericAscending, SortOrder::GenericDescending}) {
            SCOPED_TRACE(std::string(column.name) + (order == SortOrder::GenericDescending ? " going down" : " going up"));
            const bool down = order == SortOrder::GenericDescending;
            std::vector<std::pair<QString, int>> table;   // the cell, and the row's place as added
            const auto cell = [&] {
                return rng() % 7 == 0 ? QString() : QString::number(static_cast<int>(rng() % column.span) - column.span / 2);
            };
            for (int i = 0; i < column.rows; ++i)
                table.emplace_back(cell(), i);
            Grid grid;
            grid.setCols(2);
            grid.setRows(1);
            grid.setFixedRows(1);
            grid.setColDataType(0, ColDataType::WholeNumber);
            for (const auto& [text, place] : table)
                grid.AddItem({text, QString::number(place)});
            const auto expectSorted = [&](const char* when) {
                std::stable_sort(table.begin(), table.end(), [down](const auto& a, const auto& b) {
                    if (a.first.isEmpty() != b.first.isEmpty())
                        return down ? b.first.isEmpty() : a.first.isEmpty();
                    const int x = a.first.toInt(), y = b.first.toInt();
                    return down ? x > y : x < y;
                });
                std::vector<std::pair<QString, int>> sorted;
                for (int r = 1; r < grid.Rows(); ++r)
                    sorted.emplace_back(grid.TextMatrix(r, 0), grid.TextMatrix(r, 1).toInt());
                ASSERT_EQ(sorted, table) << when;
            };
            grid.Sort(0, order);
            expectSorted("the first sort");
            // The rows shuffled by the other column, then sorted by this one again: by its places.
            grid.Sort(1, SortOrder::GenericDescending);
            std::stable_sort(table.begin(), table.end(), [](const auto& a, const auto& b) { return a.second > b.second; });
            grid.Sort(0, order);
            expectSorted("sorted again by its places");
            for (int i = 0; i < 5; ++i) {
                const int row = 1 + static_cast<int>(rng() % static_cast<unsigned>(column.rows));
                const QString text = cell();
                grid.setTextMatrix(row, 0, text);
                const int place = grid.TextMatrix(row, 1).toInt();
                std::find_if(table.begin(), table.end(), [place](const auto& t) { return t.second == place; })->first = text;
            }
            grid.Sort(0, order);
            expectSorted("sorted again after cells were written");
        }
    }
}

// A folder sorted the same way before and written in a few rows since (a file saved in its sorted
// order, loaded afresh): each of the sort's ways of ordering gives what a stable sort of the rows
// gives, going up and down, whatever was done to the rows since: cells written (the first row's to
// the largest key, the last's to the smallest), rows added or removed, a block at the end moved, so
// many written that they are sorted whole, the order turned about. A sort of part of the rows
// leaves the rest where they are, and the rows sorted by another column and back stay right.
TEST(GridSort, RowsNearlyInOrderSortAsAStableSortOfThemDoes)
{
    struct Row {
        int kind;      // 0 a number, 1 a text
        int number;
        QString text;
        int second;    // the second key of a sort by two
        int id;
    };
    std::mt19937 rng(1616);
    const auto word = [&] { return randomWord(rng, 5, 26); };
    const struct {
        const char* name;
        ColDataType type;
        bool twoKeys;
        std::function<Row()> row;
    } ways[] = {
        {"whole numbers of many values", ColDataType::WholeNumber, false,
         [&] { return Row{0, static_cast<int>(rng() % 1000000), {}, 0, 0}; }},
        {"texts", ColDataType::Text, false, [&] { return Row{1, 0, word(), 0, 0}; }},
        {"numbers and texts", ColDataType::Text, false,
         [&] { return rng() % 2 ? Row{0, static_cast<int>(rng() % 1000), {}, 0, 0} : Row{1, 0, word(), 0, 0}; }},
        {"two keys of whole numbers", ColDataType::WholeNumber, true,
         [&] { return Row{0, static_cast<int>(rng() % 50), {}, static_cast<int>(rng() % 1000), 0}; }},
    };
    const auto cellOf = [](const Row& r) { return r.kind == 0 ? QString::number(r.number) : r.text; };
    const auto lineOf = [&](const Row& r) {
        return QStringList{cellOf(r), QString::number(r.id), QString::number(r.second)};
    };
    for (const auto& way : ways) {
        for (const bool down : {false, true}) {
            const auto keyLess = [&](const Row& a, const Row& b) { return plainRowLess(a, b, way.twoKeys, down); };
            const std::vector<Grid::SortKey> keys = firstAndThirdColumnKeys(way.twoKeys, down);
            std::vector<Row> sorted(3000);
            int ids = 0;
            for (Row& r : sorted) {
                r = way.row();
                r.id = ids++;
            }
            std::stable_sort(sorted.begin(), sorted.end(), keyLess);
            const auto rewrite = [&](Row& r) {
                const int id = r.id;
                r = way.row();
                r.id = id;
            };
            const std::pair<const char*, std::function<void(std::vector<Row>&)>> changes[] = {
                {"as sorted", [](std::vector<Row>&) {}},
                {"a few cells written", [&](std::vector<Row>& rows) {
                     for (int i = 0; i < 5; ++i)
                         rewrite(rows[rng() % rows.size()]);
                     rows.front() = *std::max_element(rows.begin(), rows.end(), keyLess);
                     rows.front().id = ids++;
                     rows.back() = *std::min_element(rows.begin(), rows.end(), keyLess);
                     rows.back().id = ids++;
                 }},
                {"rows added at the end", [&](std::vector<Row>& rows) {
                     for (int i = 0; i < 20; ++i) {
                         rows.push_back(way.row());
                         rows.back().id = ids++;
                     }
                 }},
                {"rows removed", [&](std::vector<Row>& rows) {
                     for (int i = 0; i < 10; ++i)
                         rows.erase(rows.begin() + static_cast<std::ptrdiff_t>(rng() % rows.size()));
                 }},
                {"a block at the end moved to the front", [&](std::vector<Row>& rows) {
                     const Row first = rows.front();
                     for (auto r = rows.end() - 30; r != rows.end(); ++r) {
                         const int id = r->id;
                         *r = first;
                         r->id = id;
                     }
                 }},
                {"one row in six written", [&](std::vector<Row>& rows) {
                     for (size_t i = 0; i < rows.size(); i += 6)
                         rewrite(rows[i]);
                 }},
                {"the order turned about", [](std::vector<Row>& rows) { std::reverse(rows.begin(), rows.end()); }},
            };
            for (const auto& [what, change] : changes) {
                SCOPED_TRACE(std::string(way.name) + (down ? ", going down, " : ", going up, ") + what);
                std::vector<Row> rows = sorted;
                change(rows);
                const auto loaded = [&](Grid& grid) { fillThreeColumns(grid, way.type, rows, lineOf); };
                const auto expect = [&](const Grid& grid, const std::vector<Row>& want) {
                    std::vector<QStringList> wanted;
                    for (const Row& r : want)
                        wanted.push_back(lineOf(r));
                    const std::vector<QStringList> got = bm::test::gridTexts(grid);
                    ASSERT_EQ(std::vector<QStringList>(got.begin() + 1, got.end()), wanted);
                };
                Grid grid;
                loaded(grid);
                grid.Sort(1, grid.Rows() - 1, keys);
                std::vector<Row> want = rows;
                std::stable_sort(want.begin(), want.end(), keyLess);
                expect(grid, want);
                // By the rows' ids, then back: the kept keys follow the rows.
                grid.Sort(1, grid.Rows() - 1, {{1, SortOrder::GenericAscending}});
                grid.Sort(1, grid.Rows() - 1, keys);
                std::vector<Row> again = want;
                std::sort(again.begin(), again.end(), [](const Row& a, const Row& b) { return a.id < b.id; });
                std::stable_sort(again.begin(), again.end(), keyLess);
                expect(grid, again);
                // The first half alone.
                Grid part;
                loaded(part);
                const int half = static_cast<int>(rows.size()) / 2;
                part.Sort(1, half, keys);
                std::vector<Row> halves = rows;
                std::stable_sort(halves.begin(), halves.begin() + half, keyLess);
                expect(part, halves);
            }
        }
    }
}

// A sort that leaves every row where it was changes nothing there is to save, and the views are
// still told, as after any sort; one that moves a row is a change.
TEST(GridSort, ASortThatMovesNoRowChangesNothingToSaveAndStillTellsTheViews)
{
    Grid grid;
    fillKeyedColumn(grid, {QStringLiteral("1"), QStringLiteral("5"), QStringLiteral("9"), QStringLiteral("12")},
                    ColDataType::WholeNumber);
    const std::uint64_t version = grid.contentVersion();
    QSignalSpy reset(&grid, &QAbstractItemModel::modelReset);
    // Views forget their current cell and the last sort's arrow after every sort.
    grid.Sort(0, SortOrder::GenericAscending);
    EXPECT_EQ(reset.count(), 1);
    EXPECT_EQ(grid.contentVersion(), version);
    grid.setTextMatrix(2, 0, QStringLiteral("10"));
    const std::uint64_t written = grid.contentVersion();
    grid.Sort(0, SortOrder::GenericAscending);
    EXPECT_EQ(columnTexts(grid, 0, 1), QStringList({"1", "9", "10", "12"}));
    EXPECT_EQ(reset.count(), 2);
    EXPECT_NE(grid.contentVersion(), written);
}

// A search for a cell's exact text among rows just sorted by its column looks only at the rows
// whose key is the text's: it finds what a look at every row in turn finds, whatever the column's
// type and order, rows from any row on, after a block sort, a cell written or a sort by another
// column since (each of which the search must notice).
TEST(GridSort, AnExactSearchOfASortedColumnFindsWhatALookAtEveryRowFinds)
{
    const QStringList values{"0", "1", "2", "3", " 2", "2.0", "", "x", "X", "xy", QStringLiteral("\u00e9t\u00e9"),
                             "99999999999999999999", "10", "tab\tin"};
    std::mt19937 rng(2026);
    const auto value = [&] { return values[static_cast<qsizetype>(rng() % values.size())]; };
    const auto plainFind = [](const Grid& grid, const QString& text, int from, int col) {
        for (int r = std::max(from, 0); r < grid.Rows(); ++r) {
            if (grid.TextMatrix(r, col) == text)
                return r;
        }
        return -1;
    };
    const struct {
        const char* name;
        std::function<void(Grid&)> change;
    } steps[] = {
        {"just sorted", [](Grid&) {}},
        {"a cell of it written", [&](Grid& g) { g.setTextMatrix(1 + static_cast<int>(rng() % 60), 0, value()); }},
        {"a block of it sorted", [](Grid& g) { g.Sort(10, 40, 0, SortOrder::GenericAscending); }},
        {"sorted by another column", [](Grid& g) { g.Sort(1, g.Rows() - 1, 1, SortOrder::GenericAscending); }},
    };
    for (const ColDataType type : {ColDataType::Text, ColDataType::WholeNumber}) {
        for (const SortOrder order : {SortOrder::GenericAscending, SortOrder::GenericDescending, SortOrder::StringAscending,
                                      SortOrder::StringNoCaseDescending}) {
            for (const auto& step : steps) {
                SCOPED_TRACE(std::string(step.name) + " type " + std::to_string(static_cast<int>(type)) + " order "
                             + std::to_string(static_cast<int>(order)));
                std::vector<QStringList> rows{{"Key", "n"}};
                for (int r = 1; r <= 60; ++r)
                    rows.push_back({value(), QString::number(r * 37 % 61)});
                const auto grid = keyedGrid(rows, type);
                grid->Sort(1, grid->Rows() - 1, 0, order);
                step.change(*grid);
                for (const QString& text : values + QStringList{"4", "x "}) {
                    for (const int from : {0, 1, 2, 30, 60, 61}) {
                        ASSERT_EQ(grid->FindRow(text, from, 0, true, true), plainFind(*grid, text, from, 0))
                            << text.toStdString() << " from " << from;
                    }
                }
            }
        }
    }
}

// A sort that runs out of memory after it made the keys of its first column (a second column's
// keys are a million rows more) moves no row, but the keys it made stay kept. When the column was
// read as another type since the last sort by it, those keys order the rows otherwise than that
// sort did: an exact search must not look for the text among them as if they were in their order.
TEST(GridSortDeathTest, ASortOutOfMemoryLeavesNoSearchTrustingTheLastSortByAColumnReadOtherwiseSince)
{
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "the address sanitizer maps more address space than the limit below leaves";
#else
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            constexpr int kRows = 300000;
            Grid grid;
            grid.setCols(3);
            grid.setRows(kRows + 1);
            grid.setFixedRows(1);
            // Column 0 as text: "5" a number, "B7" a word after it; as whole numbers "B7" is 0 "B7",
            // before 5. Column 2 puts the rows in another order first (its keys keep the sort's work).
            for (int r = 1; r <= kRows; ++r)
                grid.setRowTexts(r, {{0, r % 2 ? QByteArray("B7") : QByteArray("5")}, {2, QByteArray::number(kRows - r)}});
            grid.Sort(2, SortOrder::GenericAscending);
            grid.Sort(0, SortOrder::GenericAscending);
            if (grid.TextMatrix(1, 0) != QStringLiteral("5") || grid.TextMatrix(kRows, 0) != QStringLiteral("B7"))
                std::_Exit(2);
            grid.setColDataType(0, ColDataType::WholeNumber);
            // Room for column 0's keys (their memory kept from before), not for column 1's.
            rlimit was{};
            ::getrlimit(RLIMIT_AS, &was);
            rlimit tight = was;
            tight.rlim_cur = bm::test::mappedBytes() + (rlim_t(8) << 20);
            ::setrlimit(RLIMIT_AS, &tight);
            bool threw = false;
            try {
                grid.Sort(1, kRows, {{0, SortOrder::GenericAscending}, {1, SortOrder::GenericAscending}});
            } catch (const std::bad_alloc&) {
                threw = true;
            }
            ::setrlimit(RLIMIT_AS, &was);
            const std::vector<int> kept = grid.keptSortKeyColumns();
            if (!threw || std::find(kept.begin(), kept.end(), 0) == kept.end())
                std::_Exit(3);   // not the failure this is about
            std::_Exit(grid.FindRow(QStringLiteral("5"), 1, 0, true, true) == 1 ? 0 : 4);
        },
        ::testing::ExitedWithCode(0), "");
#endif
}

// Sorts of rows in their order but for a few, against a stable sort of a plain copy of the rows, over
// every way the engine orders (one number key of many values with ties, two number keys, texts
// crossing their first thirty-two bytes, numbers with decimals, numbers and texts together), both
// directions, grids of no rows to a thousand (either side of one row in sixteen out of place), a
// block of the rows or all of them; then cells written and a sort again with the keys kept, a sort
// by another column and back, and searches of the sorted column.
TEST(GridSort, RandomSortsOfRowsNearlyInOrderMatchAStableSortOfThePlainRows)
{
    struct Row {
        int kind; // 0 empty, 1 a number, 2 a text
        long long number;
        QString text;
        int second;
        int id;
    };
    std::mt19937 rng(1812);
    const auto pick = [&](int n) { return static_cast<int>(rng() % static_cast<unsigned>(n)); };
    const auto word = [&] {
        // Many share their first thirty-six letters: their order is decided past the first 32 bytes.
        QString w = pick(3) == 0 ? QStringLiteral("abcdefghijklmnopqrstuvwxyzabcdefghij") : QString();
        return w + randomWord(rng, 1 + pick(4), 4);
    };
    const struct Way {
        const char* name;
        ColDataType type;
        bool twoKeys;
        std::function<Row()> row;
        std::function<QString(const Row&)> cell;
    } ways[] = {
        {"one whole number key, few values far apart", ColDataType::WholeNumber, false,
         [&] { return pick(8) == 0 ? Row{0, 0, {}, 0, 0} : Row{1, pick(6) * 100000LL, {}, 0, 0}; },
         [](const Row& r) { return r.kind ? QString::number(r.number) : QString(); }},
        {"two whole number keys with full ties", ColDataType::WholeNumber, true,
         [&] { return Row{1, pick(5), {}, pick(3), 0}; },
         [](const Row& r) { return QString::number(r.number); }},
        {"texts", ColDataType::Text, false,
         [&] { return pick(10) == 0 ? Row{0, 0, {}, 0, 0} : Row{2, 0, word(), 0, 0}; },
         [](const Row& r) { return r.text; }},
        {"texts with a second key", ColDataType::Text, true, [&] { return Row{2, 0, word(), pick(2), 0}; },
         [](const Row& r) { return r.text; }},
        {"numbers with a decimal", ColDataType::Text, false, [&] { return Row{1, pick(40), {}, 0, 0}; },
         [](const Row& r) { return QString::number(r.number / 10) + u'.' + QString::number(r.number % 10); }},
        {"numbers and texts", ColDataType::Text, true,
         [&] { return pick(2) ? Row{1, pick(7), {}, pick(2), 0} : Row{2, 0, word(), pick(2), 0}; },
         [](const Row& r) { return r.kind == 1 ? QString::number(r.number) : r.text; }},
    };
    for (const Way& way : ways) {
        const auto lineOf = [&](const Row& r) {
            return QStringList{way.cell(r), QString::number(r.id), QString::number(r.second)};
        };
        for (const bool down : {false, true}) {
            const auto keyLess = [&](const Row& a, const Row& b) { return plainRowLess(a, b, way.twoKeys, down); };
            const std::vector<Grid::SortKey> keys = firstAndThirdColumnKeys(way.twoKeys, down);
            for (const int size : {0, 1, 2, 3, 5, 15, 16, 17, 32, 33, 48, 64, 100, 257, 1000}) {
                for (int round = 0; round < 6; ++round) {
                    SCOPED_TRACE(std::string(way.name) + (down ? ", down" : ", up") + ", rows " + std::to_string(size)
                                 + ", round " + std::to_string(round));
                    std::vector<Row> rows(static_cast<size_t>(size));
                    int ids = 0;
                    for (Row& r : rows) {
                        r = way.row();
                        r.id = ids++;
                    }
                    std::stable_sort(rows.begin(), rows.end(), keyLess);
                    // Up to one row in eight written since (each one out of place puts two aside).
                    const int written = size == 0 ? 0 : pick(size / 8 + 2);
                    for (int i = 0; i < written; ++i) {
                        Row& r = rows[static_cast<size_t>(pick(size))];
                        const int id = r.id;
                        r = way.row();
                        r.id = id;
                    }
                    const int first = round % 2 == 0 || size < 4 ? 1 : 1 + pick(size / 2);
                    const int last = round % 2 == 0 || size < 4 ? size : first + pick(size - first + 1);
                    Grid grid;
                    fillThreeColumns(grid, way.type, rows, lineOf);
                    const auto sortBoth = [&](int from, int to) {
                        grid.Sort(from, to, keys);
                        if (to > from)
                            std::stable_sort(rows.begin() + (from - 1), rows.begin() + to, keyLess);
                    };
                    const auto expectRows = [&] {
                        std::vector<QStringList> wanted{grid.rowTexts(0)};
                        for (const Row& r : rows)
                            wanted.push_back(lineOf(r));
                        ASSERT_EQ(bm::test::gridTexts(grid), wanted);
                    };
                    sortBoth(first, last);
                    expectRows();
                    // A few cells written with the keys kept, sorted again.
                    for (int i = 0; i < 1 + pick(3) && size > 0; ++i) {
                        const int at = pick(size);
                        Row r = way.row();
                        r.id = rows[static_cast<size_t>(at)].id;
                        rows[static_cast<size_t>(at)] = r;
                        grid.setTextMatrix(at + 1, 0, way.cell(r));
                        grid.setTextMatrix(at + 1, 2, QString::number(r.second));
                    }
                    sortBoth(first, last);
                    expectRows();
                    // By the ids and back.
                    grid.Sort(1, size, 1, SortOrder::GenericAscending);
                    std::sort(rows.begin(), rows.end(), [](const Row& a, const Row& b) { return a.id < b.id; });
                    expectRows();
                    sortBoth(1, size);
                    expectRows();
                    sortBoth(1, size);
                    expectRows();
                    for (int probe = 0; probe < 4 && size > 0; ++probe) {
                        const QString text = way.cell(rows[static_cast<size_t>(pick(size))]);
                        const int from = pick(size + 2);
                        int plain = -1;
                        for (int r = std::max(from, 0); r < grid.Rows() && plain < 0; ++r)
                            plain = grid.TextMatrix(r, 0) == text ? r : -1;
                        ASSERT_EQ(grid.FindRow(text, from, 0, true, true), plain) << text.toStdString();
                    }
                }
            }
        }
    }
}
