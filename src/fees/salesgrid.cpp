/*
 * Describes the sales grid's columns in one table and sets a grid up from it. The gathering builds
 * its lines in the table's order, while the report finds cells by the column keys registered here,
 * so both depend on this table. Two key tests tell the gathering which cells to replace when a
 * record did not sell.
 */
#include "fees/salesgrid.h"

#include "core/recordcolumnkeys.h"
#include "platform/grid.h"
#include "platform/twips.h"

#include <QStringList>

namespace bm {

namespace salesgrid_detail {

// One column of the table. The table has kSalesGridCols entries: a row too many does not compile,
// but a row too few leaves an entry with an empty key and zero width, so change the constant
// together with the table.
struct SalesColumn {
    QStringView key;
    int width;
    ColAlign align;
    ColDataType type;
};

// The columns in their order, with their widths in twips.
const std::array<SalesColumn, kSalesGridCols> kColumns = {{
    {col::ItemNumber, 1000, ColAlign::Center, ColDataType::Text},
    {col::Description, 2500, ColAlign::Center, ColDataType::Text},
    {col::StatusDate, 1000, ColAlign::Center, ColDataType::Date},
    {col::Qty, 400, ColAlign::Center, ColDataType::WholeNumber},
    {col::SubTotal, 800, ColAlign::Right, ColDataType::Currency},
    {col::Shipping, 750, ColAlign::Right, ColDataType::Currency},
    {col::Insurance, 800, ColAlign::Right, ColDataType::Currency},
    {col::PackingCharge, 700, ColAlign::Right, ColDataType::Currency},
    {col::SalesTax, 650, ColAlign::Right, ColDataType::Currency},
    {col::OtherCharge, 650, ColAlign::Right, ColDataType::Currency},
    {col::TotalCharges, 750, ColAlign::Right, ColDataType::Currency},
    {col::AmountPaid, 650, ColAlign::Right, ColDataType::Currency},
    {col::AmountDue, 650, ColAlign::Right, ColDataType::Currency},
    {col::PaidVia, 850, ColAlign::Center, ColDataType::Text},
    {col::AuctionEnd, 1800, ColAlign::Center, ColDataType::Date},
    {col::InvoiceNumber, 750, ColAlign::Right, ColDataType::WholeNumber},
    {col::UserID, 1000, ColAlign::Center, ColDataType::Text},
    {col::ShipVia, 1000, ColAlign::Center, ColDataType::Text},
    {col::Commission, 1000, ColAlign::Right, ColDataType::Currency},
    {col::ItemCost, 650, ColAlign::Right, ColDataType::Currency},
    {col::MiscFees, 500, ColAlign::Right, ColDataType::Currency},
    {col::Profit, 650, ColAlign::Right, ColDataType::Currency},
    {col::Key, 0, ColAlign::Left, ColDataType::WholeNumber},
}};

} // namespace salesgrid_detail

namespace sgd = salesgrid_detail;

// Built once, on the first call, from the column table. Position i is grid column i, and the
// gathering relies on that when it lays out a line.
const std::array<QStringView, kSalesGridCols>& salesgridkeys()
{
    static const std::array<QStringView, kSalesGridCols> keys = [] {
        std::array<QStringView, kSalesGridCols> k;
        for (size_t i = 0; i < k.size(); ++i)
            k[i] = sgd::kColumns[i].key;
        return k;
    }();
    return keys;
}

// Compares with a fixed list, not with the table's Currency type, because "Commission" and "Item
// Cost" are Currency too but are left empty. A new money column has to be added here as well.
bool issalesmoneycolumn(QStringView key)
{
    for (const QStringView money : {col::SubTotal, col::Shipping, col::Insurance, col::PackingCharge, col::SalesTax,
                                    col::OtherCharge, col::TotalCharges, col::AmountPaid, col::AmountDue,
                                    col::MiscFees, col::Profit}) {
        if (key == money)
            return true;
    }
    return false;
}

bool issalescostcolumn(QStringView key)
{
    return key == col::Commission || key == col::ItemCost;
}

// Removes the former contents, then sets the column count before any column is described and
// creates row 0 before its headings are written.
void initializesalesgrid(Grid& grid)
{
    Grid::UpdateGuard guard(grid);
    grid.Clear();
    grid.setCols(kSalesGridCols);
    grid.setRows(1);
    grid.setFixedRows(1);
    for (int c = 0; c < kSalesGridCols; ++c) {
        const sgd::SalesColumn& column = sgd::kColumns[static_cast<size_t>(c)];
        // The key is stored twice: as the heading in row 0, which the gathering carries over, and
        // as the column key, by which the report looks cells up.
        grid.setTextMatrix(0, c, column.key.toString());
        grid.setColKey(c, column.key.toString());
        grid.setColWidth(c, Twips(column.width));
        grid.setColAlignment(c, column.align);
        grid.setColDataType(c, column.type);
    }
    grid.setRowHeight(0, Twips(450));
}

} // namespace bm
