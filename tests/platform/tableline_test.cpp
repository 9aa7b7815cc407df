#include "platform/tableline.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

namespace bm::tableline_test {

using tableline::CellSpan;
using tableline::cellOf;
using tableline::cellsOf;
using tableline::findCells;
using tableline::LineScan;
using tableline::withCells;

namespace {

// The cells of a line as a plain reading gives them: split at the first cols - 1 tabs, the last
// cell running to the end, a cell escaped when it holds a backslash.
struct Cell {
    std::string written;
    bool escaped = false;
    bool operator==(const Cell&) const = default;
};

std::vector<Cell> plainCells(const std::string& line, int cols)
{
    std::vector<Cell> cells;
    size_t start = 0;
    for (int c = 0; c < cols; ++c) {
        const size_t tab = c + 1 < cols ? line.find('\t', start) : std::string::npos;
        const std::string cell = line.substr(start, tab == std::string::npos ? std::string::npos : tab - start);
        cells.push_back({cell, cell.find('\\') != std::string::npos});
        start = tab == std::string::npos ? line.size() : tab + 1;
    }
    return cells;
}

std::vector<Cell> cellsOfLine(const RowBytes& line, int cols)
{
    std::vector<CellSpan> spans;
    cellsOf(line, cols, spans);
    std::vector<Cell> cells;
    for (const CellSpan& span : spans)
        cells.push_back({std::string(span.begin, static_cast<size_t>(span.size)), span.escaped});
    return cells;
}

// A text as a line writes it, one byte at a time.
std::string escapedText(const std::string& text)
{
    std::string out;
    for (char c : text) {
        switch (c) {
        case '\t': out += "\\t"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '\\': out += "\\\\"; break;
        default: out += c; break;
        }
    }
    return out;
}

RowBytes rowOf(const std::string& line)
{
    return RowBytes::copyOf(QByteArrayView(line.data(), static_cast<qsizetype>(line.size())));
}

} // namespace

// The line is read in blocks of many bytes at once: a tab or a backslash on either side of a
// block's edge, cells longer than a block, and escapes that belong to the cell before a tab must
// each land in their own cell.
TEST(TableLineCells, AreTheCellsBetweenTheTabsWhereverTheBlocksOfTheScanEnd)
{
    const std::string a63(63, 'a');
    const std::string b64(64, 'b');
    const std::string c200(200, 'c');
    const struct {
        const char* name;
        std::string line;
        int cols;
    } cases[] = {
        {"a tab as the last byte of the first block", a63 + "\tx\ty", 3},
        {"a tab as the first byte of the second block", b64 + "\tx\ty", 3},
        {"a backslash just before a tab at the block's edge", std::string(62, 'a') + "\\\\\tplain\tz", 3},
        {"a backslash as the first byte of a block, after a tab", a63 + "\t\\t" + b64 + "\tlast", 3},
        {"an escape in a cell that spans three blocks", c200 + "\\n" + c200 + "\tafter", 2},
        {"an escape only in the cell after the last tab", "one\ttwo\t" + c200 + "\\\\", 3},
        {"escapes in every other cell", "\\r\tplain\t\\n\tplain\t\\\\\t\t\\t", 7},
        {"a record's width of short cells", "1\t\t2\t\t3\t\t4\t\t5\t\t6\t\t7\t\t8\t\t9\t\t10\t\t11\t\t12\t\t13\t\t14", 27},
        {"more tabs than cells: the last cell holds the rest", "a\tb\tc\\t\td", 2},
        {"only tabs", std::string(70, '\t'), 71},
        {"one cell", b64 + "\\\\" + b64, 1},
        {"the empty line", "", 5},
        {"late cells across block edges from the end", "x\ty\t" + c200 + "\t" + a63 + "\t\\t" + b64 + "\t\tz\\\\", 7},
        {"a backslash just after the tab a scan from the end stops at", "p\tq\tr\t" + b64 + "\t\\n" + a63, 5},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const RowBytes line = RowBytes::copyOf(QByteArrayView(c.line.data(), static_cast<qsizetype>(c.line.size())));
        EXPECT_EQ(cellsOfLine(line, c.cols), plainCells(c.line, c.cols));
        // A line the grid keeps (cols - 1 tabs, or empty) gives the same cells read from either end.
        if (c.line.empty() || std::count(c.line.begin(), c.line.end(), '\t') == c.cols - 1) {
            const std::vector<Cell> plain = plainCells(c.line, c.cols);
            for (int col = 0; col < c.cols; ++col) {
                const CellSpan span = cellOf(line, c.cols, col);
                EXPECT_EQ((Cell{std::string(span.begin, static_cast<size_t>(span.size)), span.escaped}),
                          plain[static_cast<size_t>(col)])
                    << col;
            }
        }
        // Each cell read alone is the same cell (alone, the last one ends at the next tab).
        std::vector<CellSpan> spans;
        cellsOf(line, c.cols, spans);
        for (int col = 0; col + 1 < c.cols; ++col) {
            const CellSpan alone = cellOf(line, col);
            EXPECT_EQ(alone.written(), spans[static_cast<size_t>(col)].written()) << col;
            EXPECT_EQ(alone.escaped, spans[static_cast<size_t>(col)].escaped) << col;
        }
    }
}

// Escaping is done eight bytes at a time where nothing is to be escaped: a byte to escape at any
// place of such a word, or in the bytes after the last whole word, is still escaped, and reading
// the escapes gives the text back.
TEST(TableLineEscapes, AreWrittenAndReadWhereverTheyFallInTheText)
{
    const std::string filler(13, 'x');
    std::vector<std::string> texts{"", "plain text of more than eight bytes", "Shipped Mar-06-2005\r\nPaid Mar-01-2005\r\n"};
    for (char special : {'\t', '\n', '\r', '\\'}) {
        for (size_t at = 0; at < filler.size(); ++at) {
            std::string text = filler;
            text[at] = special;
            texts.push_back(text);
        }
        texts.push_back(std::string(1, special));
        texts.push_back(std::string(9, special));
    }
    for (const std::string& text : texts) {
        SCOPED_TRACE(escapedText(text));
        const QByteArrayView view(text.data(), static_cast<qsizetype>(text.size()));
        const std::string expected = escapedText(text);
        EXPECT_EQ(tableline::escapedSize(view), static_cast<qsizetype>(expected.size()));
        std::string written(expected.size() + 1, '#');
        const char* end = tableline::writeEscaped(written.data(), view);
        EXPECT_EQ(end - written.data(), static_cast<std::ptrdiff_t>(expected.size()));
        written.resize(expected.size());
        EXPECT_EQ(written, expected);
        const RowBytes line = rowOf(expected);
        EXPECT_EQ(tableline::unescaped(cellOf(line, 0)).toStdString(), text);
    }
}

// A change of a few cells of a row: the cells are found in one pass and spliced in escaped, every
// other cell keeps its bytes; a line that has not its row's count of tabs is left to cellsOf. Lines
// made one after another into shared blocks are the same lines, and each keeps its bytes while the
// ones after it are written past it (a line longer than a block gets one of its own).
TEST(TableLineSplice, ReplacesTheCellsFoundAndKeepsEveryOtherByte)
{
    tableline::LineBlocks blocks;
    std::vector<std::pair<RowBytes, std::string>> madeInBlocks;
    const std::string long70(70, 'l');
    // A hundred cells of one letter each: two bytes a cell, so the 32nd tab is the last byte of the
    // first block of the scan.
    std::string manyCells;
    for (int c = 0; c < 100; ++c)
        manyCells += std::string(c > 0 ? "\t" : "") + static_cast<char>('a' + c % 26);
    const struct {
        const char* name;
        std::string line;
        int cols;
        std::vector<int> replaced;
        std::vector<std::string> texts;
    } cases[] = {
        {"the first, a middle and the last cell", "a\tb\tc\td\te", 5, {0, 2, 4}, {"A", "C", "E"}},
        {"texts with characters to escape", "a\tb\tc", 3, {1}, {"tab\there\r\nnew line\\"}},
        {"escaped neighbours keep their escapes", "x\\t\tb\t\\n\\r", 3, {1}, {"new"}},
        {"cells past several blocks of the scan", long70 + "\t" + long70 + "\t\t" + long70 + "\tz", 5, {1, 2, 4},
         {"one", "two", ""}},
        {"an empty cell made longer and a long one made empty", "\t" + long70 + "\tend", 3, {0, 1}, {"filled", ""}},
        {"the only cell of a one-cell row", "", 1, {0}, {"alone"}},
        {"several cells of one block and cells whose tab ends a block", manyCells, 100, {0, 3, 4, 31, 32, 33, 98, 99},
         {"a", "b", "c", "d", "e", "f", "g", "h"}},
        {"a line longer than a shared block", "a\tb\tc", 3, {1}, {std::string(300 * 1024, 'w')}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const RowBytes line = rowOf(c.line);
        std::vector<CellSpan> spans;
        ASSERT_TRUE(findCells(line, c.cols, c.replaced, spans));
        std::vector<Cell> cells = plainCells(c.line, c.cols);
        std::vector<QByteArrayView> texts;
        for (size_t k = 0; k < c.replaced.size(); ++k) {
            const Cell& old = cells[static_cast<size_t>(c.replaced[k])];
            EXPECT_EQ(std::string(spans[k].begin, static_cast<size_t>(spans[k].size)), old.written);
            EXPECT_EQ(spans[k].escaped, old.escaped);
            cells[static_cast<size_t>(c.replaced[k])].written = escapedText(c.texts[k]);
            texts.emplace_back(c.texts[k].data(), static_cast<qsizetype>(c.texts[k].size()));
        }
        std::string expected;
        for (size_t k = 0; k < cells.size(); ++k)
            expected += (k > 0 ? "\t" : "") + cells[k].written;
        const RowBytes spliced = withCells(line, spans, texts);
        EXPECT_EQ(std::string(spliced.data(), static_cast<size_t>(spliced.size())), expected);
        for (int twice = 0; twice < 2; ++twice)
            madeInBlocks.emplace_back(blocks.withCells(line, spans, texts), expected);
    }
    for (const auto& [made, expected] : madeInBlocks)
        EXPECT_EQ(std::string(made.data(), static_cast<size_t>(made.size())), expected);
    EXPECT_TRUE(madeInBlocks[0].first.sharesBlockWith(madeInBlocks[1].first));

    // Every cell empty after the change: the empty line, as a row of empty cells is kept.
    std::vector<CellSpan> spans;
    const RowBytes tabs = rowOf("\tx\t");
    ASSERT_TRUE(findCells(tabs, 3, {1}, spans));
    EXPECT_TRUE(withCells(tabs, spans, {QByteArrayView()}).isEmpty());
    EXPECT_TRUE(blocks.withCells(tabs, spans, {QByteArrayView()}).isEmpty());

    const struct {
        const char* name;
        std::string line;
        int cols;
        std::vector<int> wanted;
    } refused[] = {
        {"too few tabs", "a\tb", 3, {1}},
        {"too few tabs, the line ending in one", "a\tb\t", 4, {3}},
        {"too many tabs", "a\tb\tc\td", 3, {1}},
        {"the empty line of a row of several cells", "", 5, {2}},
        {"a column past the row", "a\tb", 2, {2}},
        {"columns not in rising order", "a\tb\tc", 3, {2, 1}},
        {"a column twice", "a\tb\tc", 3, {1, 1}},
    };
    for (const auto& c : refused) {
        SCOPED_TRACE(c.name);
        EXPECT_FALSE(findCells(rowOf(c.line), c.cols, c.wanted, spans));
    }
}

// Cells found in one pass are the cells a whole read of the line finds, wherever its tabs fall
// against the blocks of the scan (a line of exactly a block, tabs as a block's last or first byte,
// runs of tabs across an edge, a backslash beside them or at an edge), read thirty-two or sixteen
// bytes a step, and a line with fewer or more tabs than its cells want is refused.
TEST(TableLineSplice, FindsTheCellsAWholeReadFindsAndRefusesALineOfAnotherCount)
{
    std::vector<std::string> lines;
    for (const int length : {1, 63, 64, 65, 127, 128, 129, 200}) {
        for (const int first : {0, 1, 31, 62, 63, 64, 65, 126, 127, 128}) {
            for (const int run : {1, 2, 3, 70}) {
                std::string line(static_cast<size_t>(length), 'x');
                for (int at = first; at < first + run && at < length; ++at)
                    line[static_cast<size_t>(at)] = '\t';
                if (length > 3)
                    line[static_cast<size_t>(length / 2)] = '\\';
                lines.push_back(line);
                // A backslash at either edge of a block, beside the tabs: in the cell before or after.
                for (const int at : {first - 1, first + run, 63, 64}) {
                    if (at >= 0 && at < length && line[static_cast<size_t>(at)] != '\t') {
                        std::string escaped = line;
                        escaped[static_cast<size_t>(at)] = '\\';
                        lines.push_back(escaped);
                    }
                }
            }
        }
    }
    // Lines of every length up to three blocks, a tab every few bytes.
    for (int length = 0; length <= 3 * 64 + 2; ++length) {
        for (const int step : {2, 5, 64}) {
            std::string line(static_cast<size_t>(length), 'y');
            for (int at = step - 1; at < length; at += step)
                line[static_cast<size_t>(at)] = '\t';
            lines.push_back(line);
        }
    }
    for (const std::string& text : lines) {
        SCOPED_TRACE(testing::Message() << "a line of " << text.size() << " bytes: " << text);
        const RowBytes line = rowOf(text);
        const int tabs = static_cast<int>(std::count(text.begin(), text.end(), '\t'));
        const int count = tabs + 1;
        std::vector<CellSpan> whole;
        cellsOf(line, count, whole);
        // Every cell alone, the first and last together, and every third cell.
        std::vector<std::vector<int>> wanted;
        for (int col = 0; col < count; ++col)
            wanted.push_back({col});
        if (count > 1)
            wanted.push_back({0, count - 1});
        std::vector<int> everyThird;
        for (int col = 1; col < count; col += 3)
            everyThird.push_back(col);
        wanted.push_back(everyThird);
        for (const LineScan scan : {LineScan::Best, LineScan::Sixteen}) {
            SCOPED_TRACE(scan == LineScan::Best ? "best scan" : "sixteen bytes a step");
            for (const std::vector<int>& cols : wanted) {
                std::vector<CellSpan> spans;
                ASSERT_TRUE(findCells(line, count, cols, spans, scan)) << cols.size();
                ASSERT_EQ(spans.size(), cols.size());
                for (size_t k = 0; k < cols.size(); ++k) {
                    const CellSpan& expected = whole[static_cast<size_t>(cols[k])];
                    EXPECT_EQ(spans[k].begin, expected.begin) << "cell " << cols[k];
                    EXPECT_EQ(spans[k].size, expected.size) << "cell " << cols[k];
                    EXPECT_EQ(spans[k].escaped, expected.escaped) << "cell " << cols[k];
                }
            }
            // One cell more or fewer than the line holds: not a line of that many cells.
            std::vector<CellSpan> spans;
            EXPECT_FALSE(findCells(line, count + 1, {0}, spans, scan));
            if (tabs > 0) {
                EXPECT_FALSE(findCells(line, count - 1, {0}, spans, scan));
            }
        }
    }
}

// A late cell is read from the line's end, its start taken from the same block of the walk back
// where the tab before it lies there: lines of every length from one cell to several blocks, short
// and long cells, escapes on either side of a tab and empty cells at the line's ends, each cell read
// from the nearer end the same as a plain reading.
TEST(TableLineCells, ALateCellReadFromTheEndIsTheCellAPlainReadingFinds)
{
    const std::vector<std::string> pieces{"", "", "x", "12", "\\t", "a\\\\", "\\n\\r", std::string(30, 'm'),
                                          std::string(63, 'k'), std::string(64, 'q') + "\\\\", "U"};
    std::uint32_t seed = 95;
    const auto next = [&seed] { return seed = seed * 1664525u + 1013904223u, seed >> 8; };
    for (int round = 0; round < 3000; ++round) {
        const int cols = 1 + static_cast<int>(next() % 40);
        std::string line;
        for (int c = 0; c < cols; ++c) {
            if (c > 0)
                line += '\t';
            line += pieces[next() % pieces.size()];
        }
        // An all-empty row is kept as the empty line.
        if (std::count(line.begin(), line.end(), '\t') == static_cast<long>(line.size()))
            line.clear();
        SCOPED_TRACE(line);
        const RowBytes row = rowOf(line);
        const std::vector<Cell> plain = plainCells(line, cols);
        for (int col = 0; col < cols; ++col) {
            const CellSpan span = cellOf(row, cols, col);
            ASSERT_EQ((Cell{std::string(span.begin, static_cast<size_t>(span.size)), span.escaped}),
                      plain[static_cast<size_t>(col)])
                << "cell " << col << " of " << cols;
        }
    }
}

} // namespace bm::tableline_test
