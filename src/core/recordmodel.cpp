/*
 * Loads the table of sale record columns from a program resource and applies its defaults to a
 * grid. The table is parsed once, when recordColumns is first called, and the other functions
 * share it read-only. A grid needs its column keys first, from writeDefaultKeyRow or from
 * setColKeysFromRow0 on a row already filled, because widths, alignments and the table's types
 * find their columns by key. They therefore also fit a grid whose columns stand in another order.
 */
#include "core/recordmodel.h"

#include "core/recordgrids.h"
#include "core/resourcetable.h"
#include "platform/textvalues.h"

#include <QFile>

#include <stdexcept>

namespace bm {

namespace recordmodel_detail {

ColAlign alignFrom(const QString& text)
{
    if (text == QLatin1String("left"))
        return ColAlign::Left;
    if (text == QLatin1String("centre"))
        return ColAlign::Center;
    if (text == QLatin1String("right"))
        return ColAlign::Right;
    // Any other text, an empty one included, gives General, which both alignment functions pass
    // over.
    return ColAlign::General;
}

ColDataType typeFrom(const QString& text)
{
    if (text == QLatin1String("date"))
        return ColDataType::Date;
    if (text == QLatin1String("currency"))
        return ColDataType::Currency;
    if (text == QLatin1String("whole"))
        return ColDataType::WholeNumber;
    return ColDataType::Text;
}

// A width of the table: whole twips, nothing else.
Twips widthFrom(const QString& text)
{
    const std::optional<DecimalNumber> number = wholeDecimal(text, NumberRule::Plain);
    const std::optional<std::int64_t> twips = number ? number->exactWhole() : std::nullopt;
    // Both ends are allowed: 0 (a hidden column) and 100000 pass, while -1 and 100001 throw. The
    // bound also keeps the cast to int below exact.
    if (!twips || *twips < 0 || *twips > 100000)
        throw std::runtime_error("the record column table has a width that is no number of twips: "
                                 + text.toStdString());
    return Twips(static_cast<int>(*twips));
}

std::vector<RecordColumn> loadColumns()
{
    std::vector<RecordColumn> columns;
    // The order of the table's rows becomes the default column order: its first row is column 0 in
    // writeDefaultKeyRow.
    for (const QStringList& f : readResourceTable(QStringLiteral(":/core/recordcolumns.tsv"), 6,
                                                  QStringLiteral("record column table")))
        columns.push_back({f[0], widthFrom(f[1]), widthFrom(f[2]), alignFrom(f[3]), alignFrom(f[4]), typeFrom(f[5])});
    if (columns.size() != kRecordColumnCount)
        throw std::runtime_error("the record column table does not hold 56 columns");
    return columns;
}

} // namespace recordmodel_detail

namespace rmd = recordmodel_detail;

const std::vector<RecordColumn>& recordColumns()
{
    // If loading throws, the static stays uninitialised and the next call loads again.
    static const std::vector<RecordColumn> columns = rmd::loadColumns();
    return columns;
}

const QStringList& SaleRecordKeys()
{
    static const QStringList keys = [] {
        QStringList out;
        for (const auto& c : recordColumns())
            out.append(c.key);
        return out;
    }();
    return keys;
}

void writeDefaultKeyRow(Grid& grid)
{
    Grid::UpdateGuard guard(grid);
    if (grid.Cols() != kRecordColumnCount)
        grid.setCols(kRecordColumnCount);
    // Only a grid without rows gets one, so record rows already there stay.
    if (grid.Rows() < 1)
        grid.setRows(1);
    const QStringList& keys = SaleRecordKeys();
    for (int c = 0; c < kRecordColumnCount; ++c)
        grid.setTextMatrix(0, c, keys[c]);
    // Has to follow the loop: the column keys are taken from the texts just written to row 0.
    grid.setColKeysFromRow0();
}

void applyFromGridWidths(Grid& grid)
{
    for (const auto& c : recordColumns())
        grid.setColWidth(grid.colIndexOf(c.key), c.fromWidth);
}

void applyToGridWidths(Grid& grid)
{
    for (const auto& c : recordColumns())
        grid.setColWidth(grid.colIndexOf(c.key), c.toWidth);
}

void applyFromGridAlignment(Grid& grid)
{
    for (const auto& c : recordColumns()) {
        // A General column keeps whatever alignment the grid already gave it; nothing is reset.
        if (c.fromAlign != ColAlign::General)
            grid.setColAlignment(grid.colIndexOf(c.key), c.fromAlign);
    }
}

void applyToGridAlignment(Grid& grid)
{
    for (const auto& c : recordColumns()) {
        if (c.toAlign != ColAlign::General)
            grid.setColAlignment(grid.colIndexOf(c.key), c.toAlign);
    }
}

void applyFromGridColumnTypes(Grid& grid)
{
    // Every column goes back to text first, so a type set under an earlier column order does not
    // linger on a column that now holds something else.
    for (int c = 0; c < grid.Cols(); ++c)
        grid.setColDataType(c, ColDataType::Text);
    for (const auto& c : recordColumns()) {
        if (c.sortType != ColDataType::Text) {
            const int col = grid.ColIndex(c.key);
            if (col >= 0)
                grid.setColDataType(col, c.sortType);
        }
    }
}

void applyToGridColumnTypes(Grid& grid)
{
    // Without a reset to text, a column that is not a date here keeps the type it had.
    for (const auto& c : recordColumns()) {
        if (c.sortType == ColDataType::Date) {
            const int col = grid.ColIndex(c.key);
            if (col >= 0)
                grid.setColDataType(col, ColDataType::Date);
        }
    }
}

void setfromgridheaders() { writeDefaultKeyRow(fromgrid()); }
// Takes row 0 as it stands, keeping its column order, where setfromgridheaders would overwrite it
// with the default keys.
void setcolkeys() { fromgrid().setColKeysFromRow0(); }
void setdefaultcolumns() { writeDefaultKeyRow(togrid()); }
void setfromgridcolwidths() { applyFromGridWidths(fromgrid()); }
void setdefaultwidths() { applyToGridWidths(togrid()); }
void setfromgridalignment() { applyFromGridAlignment(fromgrid()); }
void setdefaultalignments() { applyToGridAlignment(togrid()); }
void setcolumntypes() { applyFromGridColumnTypes(fromgrid()); }

} // namespace bm
