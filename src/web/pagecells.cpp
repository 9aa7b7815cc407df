#include "web/pagecells.h"

#include "platform/textvalues.h"
#include "web/ebayvars.h"
#include "web/pagetext.h"

#include <utility>
#include <vector>

namespace bm {

QStringList cutpagecells(const QString& row, const QString& start, const QString& end, int maxCells)
{
    QStringList cells;
    if (start.isEmpty() || end.isEmpty())
        return cells;
    qsizetype from = 0;
    for (;;) {
        const qsizetype at = findMarker(row, start, from);
        if (at < 0)
            break;
        const qsizetype close = findMarker(row, end, at);
        if (close < 0)
            break;
        if (cells.size() == maxCells)
            throw PageRowError("the row has more cells than its table");
        const qsizetype after = close + end.size();
        cells.append(row.mid(at, after - at));
        from = after;
    }
    return cells;
}

int pagecellnumber(const QString& key, int maxCells, int col)
{
    const std::optional<DecimalNumber> n = wholeDecimal(getebayvar(key, col).trimmed(), NumberRule::Plain);
    const std::optional<std::int64_t> whole = n ? n->rounded() : std::nullopt;
    if (!whole || *whole < 1 || *whole > maxCells)
        throw PageRowError("the cell number of " + key.toStdString() + " is outside its table");
    return static_cast<int>(*whole);
}

QString pagecell(const QStringList& cells, int number)
{
    return number >= 1 && number <= cells.size() ? cells.at(number - 1) : QString();
}

void setRecordCell(Grid& grid, int row, QStringView key, const QString& text)
{
    const int col = grid.colIndexOf(key);
    const QByteArray bytes = text.toUtf8();
    if (grid.cellView(row, col) != QByteArrayView(bytes))
        grid.setTextMatrix(row, col, text);
}

void setrecordcells(Grid& grid, int row, const RecordCells& cells)
{
    // The cells that change are written together: the row's line is made once, not once a cell.
    std::vector<std::pair<int, QByteArray>> changed;
    for (const auto& [key, text] : cells) {
        const int col = grid.colIndexOf(key);
        QByteArray bytes = text.toUtf8();
        if (grid.cellView(row, col) != QByteArrayView(bytes))
            changed.emplace_back(col, std::move(bytes));
    }
    grid.setRowTexts(row, std::move(changed));
}

} // namespace bm
