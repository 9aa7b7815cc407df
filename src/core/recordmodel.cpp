#include "core/recordmodel.h"

#include "core/recordgrids.h"
#include "core/resourcetable.h"

#include <QFile>

#include <stdexcept>

namespace bm {

namespace {

ColAlign alignFrom(const QString& text)
{
    if (text == QLatin1String("left"))
        return ColAlign::Left;
    if (text == QLatin1String("centre"))
        return ColAlign::Center;
    if (text == QLatin1String("right"))
        return ColAlign::Right;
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

std::vector<RecordColumn> loadColumns()
{
    std::vector<RecordColumn> columns;
    for (const QStringList& f : readResourceTable(QStringLiteral(":/core/recordcolumns.tsv"), 6,
                                                  QStringLiteral("record column table")))
        columns.push_back({f[0], f[1].toInt(), f[2].toInt(), alignFrom(f[3]), alignFrom(f[4]), typeFrom(f[5])});
    if (columns.size() != kRecordColumnCount)
        throw std::runtime_error("the record column table does not hold 56 columns");
    return columns;
}

int requireColumn(const Grid& grid, const QString& key)
{
    const int col = grid.ColIndex(key);
    if (col < 0)
        throw std::out_of_range("the grid has no column \"" + key.toStdString() + "\"");
    return col;
}

} // namespace

const std::vector<RecordColumn>& recordColumns()
{
    static const std::vector<RecordColumn> columns = loadColumns();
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
    if (grid.Rows() < 1)
        grid.setRows(1);
    const QStringList& keys = SaleRecordKeys();
    for (int c = 0; c < kRecordColumnCount; ++c)
        grid.setTextMatrix(0, c, keys[c]);
    grid.setColKeysFromRow0();
}

void applyFromGridWidths(Grid& grid)
{
    for (const auto& c : recordColumns())
        grid.setColWidth(requireColumn(grid, c.key), c.fromWidth);
}

void applyToGridWidths(Grid& grid)
{
    for (const auto& c : recordColumns())
        grid.setColWidth(requireColumn(grid, c.key), c.toWidth);
}

void applyFromGridAlignment(Grid& grid)
{
    for (const auto& c : recordColumns()) {
        if (c.fromAlign != ColAlign::General)
            grid.setColAlignment(requireColumn(grid, c.key), c.fromAlign);
    }
}

void applyToGridAlignment(Grid& grid)
{
    for (const auto& c : recordColumns()) {
        if (c.toAlign != ColAlign::General)
            grid.setColAlignment(requireColumn(grid, c.key), c.toAlign);
    }
}

void applyFromGridColumnTypes(Grid& grid)
{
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
    for (const auto& c : recordColumns()) {
        if (c.sortType == ColDataType::Date) {
            const int col = grid.ColIndex(c.key);
            if (col >= 0)
                grid.setColDataType(col, ColDataType::Date);
        }
    }
}

void setfromgridheaders() { writeDefaultKeyRow(fromgrid()); }
void setcolkeys() { fromgrid().setColKeysFromRow0(); }
void setdefaultcolumns() { writeDefaultKeyRow(togrid()); }
void setfromgridcolwidths() { applyFromGridWidths(fromgrid()); }
void setdefaultwidths() { applyToGridWidths(togrid()); }
void setfromgridalignment() { applyFromGridAlignment(fromgrid()); }
void setdefaultalignments() { applyToGridAlignment(togrid()); }
void setcolumntypes() { applyFromGridColumnTypes(fromgrid()); }

} // namespace bm
