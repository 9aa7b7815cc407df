#pragma once

#include "platform/rowbytes.h"

#include <QByteArray>
#include <QByteArrayView>

#include <optional>
#include <vector>

namespace bm {

// A grid row is kept as the line a table file holds for it: its cells as the file writes them,
// separated by tabs, every tab, line feed, carriage return and backslash inside a cell written as
// "\t", "\n", "\r" and "\\" (tablefile.h). A row of `cols` cells has cols - 1 tabs; an empty line
// stands for a row whose cells are all empty, whatever the count. So a load keeps the file's bytes
// as they are and a save writes them back as they are; a cell is found by counting tabs and read
// through its escapes where it has any.
namespace tableline {

// One cell of a line, as written: `escaped` when it holds a backslash (its text differs from its
// bytes).
struct CellSpan {
    const char* begin = nullptr;
    qsizetype size = 0;
    bool escaped = false;
    QByteArrayView written() const { return {begin, size}; }
};

// Cell `col` of a row line; past the last cell (or in an empty line) an empty cell. The line must
// be a RowBytes: the scan reads whole vectors past its end.
CellSpan cellOf(const RowBytes& line, int col);

// The same in a line the grid keeps (`cols` cells: cols - 1 tabs, or empty), read from whichever
// end of the line is nearer: a record's last columns are found without passing its first ones.
CellSpan cellOf(const RowBytes& line, int cols, int col);

// Every cell of a row line of `cols` cells, in one pass (an empty line gives empty cells).
void cellsOf(const RowBytes& line, int cols, std::vector<CellSpan>& cells);

// The cell's text: its bytes with the escapes read. `buffer` must have room for span.size bytes.
qsizetype unescapeInto(char* buffer, const CellSpan& span);
QByteArray unescaped(const CellSpan& span);

// A cell's text as written into a line: its length, and the bytes written at `out` (room for
// escapedSize bytes); answers the end of what was written.
qsizetype escapedSize(QByteArrayView text);
char* writeEscaped(char* out, QByteArrayView text);

// A line made of cell texts (escaped here); cells past `texts` are empty. All empty: an empty line.
RowBytes lineOf(const std::vector<QByteArrayView>& texts, int cols);
// The line with cell `col` replaced by `text` (escaped here).
RowBytes withCell(const RowBytes& line, int cols, int col, QByteArrayView text);
// Cells `cols` (rising column numbers) of a line of `count` cells, found in one pass without
// reading the others: false when the line has not exactly count - 1 tabs (an empty line, a line
// the grid does not keep), which cellsOf reads instead.
bool findCells(const RowBytes& line, int count, const std::vector<int>& cols, std::vector<CellSpan>& spans);
// How findCells reads the line: thirty-two bytes a compare where the processor has them (Best, else
// sixteen), or sixteen bytes a compare (Sixteen). Both find the same; tests run each.
enum class LineScan { Best, Sixteen };
bool findCells(const RowBytes& line, int count, const std::vector<int>& cols, std::vector<CellSpan>& spans,
               LineScan scan);
// The line with the cells `spans` (findCells of it) replaced by `texts` (escaped here), one text a
// span: the rest of the line is copied as it is, so a change of a few cells of a row makes its new
// line in one allocation.
RowBytes withCells(const RowBytes& line, const std::vector<CellSpan>& spans, const std::vector<QByteArrayView>& texts);
// The same line written at `out` (room for withCellsSize bytes), for a caller that puts many new
// lines into one block of its own; the empty line aside (a line of nothing but tabs is written as
// it is, where withCells gives the empty line): answers the end of what was written.
qsizetype withCellsSize(const RowBytes& line, const std::vector<CellSpan>& spans, const std::vector<QByteArrayView>& texts);
char* writeWithCells(char* out, const RowBytes& line, const std::vector<CellSpan>& spans,
                     const std::vector<QByteArrayView>& texts);

// withCells for a change of many rows whose new lines are made one after another and go together
// (the copies a status move restamps): each line a slice of a block that lines made before it
// share, rather than an allocation of its own, and the lines of neighbouring rows next to each
// other in memory. A block lives while any of its lines does.
class LineBlocks
{
public:
    RowBytes withCells(const RowBytes& line, const std::vector<CellSpan>& spans, const std::vector<QByteArrayView>& texts);

private:
    static constexpr qsizetype kBlockBytes = 256 * 1024;
    std::optional<RowBlock> m_block;
    qsizetype m_used = 0;
};

} // namespace tableline
} // namespace bm
