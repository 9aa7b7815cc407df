/*
 * Turns a grid's column arrangement into text and puts such text back onto a grid. Both directions
 * walk the columns from left to right, so writer and reader must keep the same line order. Reading
 * works directly on the grid, entry by entry, with no undo, and the small number helpers refuse a
 * bad value before it reaches a setter.
 */
#include "core/columnlayoutfile.h"

#include "platform/grid.h"

#include <QList>

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>

namespace bm {

namespace columnlayoutfile_detail {

// A number line: blanks around the digits are allowed; an empty line reads 0.
std::optional<double> numberOf(const QByteArray& line)
{
    const QByteArray t = line.trimmed();
    if (t.isEmpty())
        return 0.0;
    bool ok = false;
    const double v = t.toDouble(&ok);
    if (!ok || !std::isfinite(v))
        return std::nullopt;
    return v;
}

// Widths and alignment codes are 16-bit whole numbers.
std::optional<int> shortOf(const QByteArray& line)
{
    const std::optional<double> v = numberOf(line);
    if (!v)
        return std::nullopt;
    const double r = std::round(*v);
    // Tested after rounding and before the cast: 32767.4 becomes 32767 and passes, 32767.5 becomes
    // 32768 and is refused.
    if (r < std::numeric_limits<qint16>::min() || r > std::numeric_limits<qint16>::max())
        return std::nullopt;
    return static_cast<int>(r);
}

// Every code is kept as written: one the program does not set itself (a layout written by another
// copy, or by hand) must come back unchanged from a load and a save.
ColAlign alignOf(int code)
{
    return static_cast<ColAlign>(code);
}

} // namespace columnlayoutfile_detail

namespace clfd = columnlayoutfile_detail;

QByteArray columnlayouttext(const Grid& grid, int leftCol)
{
    QByteArray out;
    const auto line = [&out](const QByteArray& text) {
        out += text;
        out += "\r\n";
    };
    for (int c = 0; c < grid.Cols(); ++c) {
        line(grid.Rows() > 0 ? grid.TextMatrix(0, c).toUtf8() : QByteArray());
        line(QByteArray::number(grid.ColWidth(c).count()));
        line(QByteArray::number(static_cast<int>(grid.ColAlignment(c))));
    }
    line(QByteArray::number(grid.FixedCols()));
    line(QByteArray::number(leftCol));
    for (int i = 0; i < 4; ++i)
        line({});
    return out;
}

int applycolumnlayouttext(Grid& grid, const QByteArray& text)
{
    QList<QByteArray> lines = text.split('\n');
    for (QByteArray& l : lines) {
        if (l.endsWith('\r'))
            l.chop(1);
    }
    qsizetype at = 0;
    // Hands out the lines strictly in order, so each call's place in the code decides which value
    // it gets. The last line end leaves one empty piece after the split, which still counts as a
    // line.
    const auto next = [&]() -> const QByteArray& {
        if (at >= lines.size())
            throw ColumnLayoutError("the layout ends early");
        return lines[at++];
    };
    for (int i = 0; i < grid.Cols(); ++i) {
        const QString key = QString::fromUtf8(next());
        int from = -1;
        // Positions before i are already settled, so the search starts at i. Two columns with the
        // same key are therefore matched one after the other, not the first one twice.
        for (int c = i; c < grid.Cols(); ++c) {
            if (grid.TextMatrix(0, c) == key) {
                from = c;
                break;
            }
        }
        if (from < 0)
            throw ColumnLayoutError("a key the grid lacks");
        if (from != i)
            grid.moveCol(from, i);
        const std::optional<int> width = clfd::shortOf(next());
        const std::optional<int> align = clfd::shortOf(next());
        if (!width || !align)
            throw ColumnLayoutError("a number that does not fit");
        // Set only after the move, when i is the column of this entry. A negative width becomes 0.
        grid.setColWidth(i, Twips(std::max(0, *width)));
        grid.setColAlignment(i, clfd::alignOf(*align));
    }
    const std::optional<double> frozen = clfd::numberOf(next());
    const std::optional<double> left = clfd::numberOf(next());
    if (!frozen || !left)
        throw ColumnLayoutError("a number that does not fit");
    // These two numbers are clamped, not refused: with 5 columns, a frozen count of 40000 becomes
    // 5 and a left column of 9 becomes 4. Clamping before the cast also keeps the value within
    // int.
    const int fixedCols = static_cast<int>(std::clamp(std::round(*frozen), 0.0, double(grid.Cols())));
    grid.setFixedCols(fixedCols);
    return static_cast<int>(std::clamp(std::round(*left), 0.0, double(std::max(0, grid.Cols() - 1))));
}

} // namespace bm
