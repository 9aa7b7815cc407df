#include "platform/tableline.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace bm::tableline_test {

using tableline::CellSpan;
using tableline::cellOf;
using tableline::cellsOf;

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
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const RowBytes line = RowBytes::copyOf(QByteArrayView(c.line.data(), static_cast<qsizetype>(c.line.size())));
        EXPECT_EQ(cellsOfLine(line, c.cols), plainCells(c.line, c.cols));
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

} // namespace bm::tableline_test
