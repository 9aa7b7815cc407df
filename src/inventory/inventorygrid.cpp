/*
 * Holds the one inventory grid with its shared globals, and reads and writes cells by column key.
 * One table of defaults gives the key list, the set-up, the widths and the alignments, so a column
 * added there reaches them all. Set-up writes the keys into row 0 and keys the columns first,
 * since widths, alignments and sort types find their columns through those keys. An item and its
 * type also lead from here to the path and the comparable name of the listing file.
 */
#include "inventory/inventorygrid.h"

#include "core/windowstate.h"
#include "inventory/inventorycolors.h"
#include "listing/postfile.h"

#include <memory>

namespace bm {

namespace inventorygrid_detail {

struct ColumnDefault {
    QStringView key;
    std::optional<Twips> width;   // none: the grid's default
    std::optional<ColAlign> align; // none: the grid's default
};

// The columns of a new inventory, in their order. "Item" holds a title of eBay's full 55 characters
// with its type picture beside it: at the narrower width of earlier versions two items whose titles
// differ only at the end were cut to the same text.
const ColumnDefault kColumns[] = {
    {invcol::Item, Twips(5400), ColAlign::Left},       {invcol::Category, Twips(1000), ColAlign::Left},
    {invcol::Type, Twips(1000), std::nullopt},         {invcol::QtyIn, Twips(400), ColAlign::Right},
    {invcol::Up, Twips(400), ColAlign::Right},         {invcol::QtyMin, Twips(400), ColAlign::Right},
    {invcol::UnitCost, Twips(600), ColAlign::Right},   {invcol::Vendor, Twips(1000), ColAlign::Left},
    {invcol::VendorPhone, Twips(1400), ColAlign::Left}, {invcol::Catalogue, Twips(1000), ColAlign::Left},
    {invcol::PostNumber, Twips(0), ColAlign::Left},    {invcol::MiscA, std::nullopt, std::nullopt},
    {invcol::MiscB, std::nullopt, std::nullopt},       {invcol::StartPrice, std::nullopt, std::nullopt},
    {invcol::BinPrice, std::nullopt, std::nullopt},    {invcol::LF, std::nullopt, std::nullopt},
};

struct InventoryState {
    Grid grid;
    InventoryGlobals globals;
};

// Hands out the owning pointer itself, so that resetInventory can replace grid and globals in one
// assignment. A reference got earlier from inventorygrid() or inventoryg() dangles after that and
// must be fetched again.
std::unique_ptr<InventoryState>& state()
{
    static std::unique_ptr<InventoryState> instance = std::make_unique<InventoryState>();
    return instance;
}

} // namespace inventorygrid_detail

namespace igd = inventorygrid_detail;

const QStringList& inventorycolumnkeys()
{
    static const QStringList keys = [] {
        QStringList list;
        for (const auto& column : igd::kColumns)
            list << column.key.toString();
        return list;
    }();
    return keys;
}

Grid& inventorygrid()
{
    return igd::state()->grid;
}

InventoryGlobals& inventoryg()
{
    return igd::state()->globals;
}

// Row 0 passes the check and gives the column's key. A row out of range gives an empty text, which
// a caller cannot tell from an empty cell.
QString invcell(const Grid& grid, int row, QStringView key)
{
    const int col = grid.ColIndex(key);
    return col < 0 || row < 0 || row >= grid.Rows() ? QString() : grid.TextMatrix(row, col);
}

void setinvcell(Grid& grid, int row, QStringView key, const QString& text)
{
    const int col = grid.ColIndex(key);
    if (col >= 0 && row >= 0 && row < grid.Rows())
        grid.setTextMatrix(row, col, text);
}

void setupinventorygrid(Grid& grid)
{
    Grid::UpdateGuard guard(grid);
    grid.setRows(1);
    grid.setCols(static_cast<int>(std::size(igd::kColumns)));
    grid.Clear();
    grid.setFixedRows(1);
    grid.setFixedCols(0);
    grid.setEditable(true);
    for (int c = 0; c < grid.Cols(); ++c)
        grid.setTextMatrix(0, c, inventorycolumnkeys().at(c));
    grid.setColKeysFromRow0();
    setinventorywidths(grid);
    // Columns without a default width get 1000 twips here, because setinventorywidths passes them
    // over. col needs no check, as every key was just written to row 0.
    for (const auto& column : igd::kColumns) {
        const int col = grid.ColIndex(column.key);
        if (!column.width)
            grid.setColWidth(col, Twips(1000));
        grid.setColAlignment(col, column.align.value_or(ColAlign::General));
    }
    setinventorysorttypes(grid);
}

void setinventorywidths(Grid& grid)
{
    for (const auto& column : igd::kColumns) {
        const int col = grid.ColIndex(column.key);
        // Tests that a width is given, not that it is above 0, so the 0 of "PostNumber" is set
        // too.
        if (column.width && col >= 0)
            grid.setColWidth(col, *column.width);
    }
}

void setinventorywidths()
{
    setinventorywidths(inventorygrid());
}

void setinventorysorttypes(Grid& grid)
{
    // Text goes to every column first, so the loops below name only the exceptions and no column
    // keeps an earlier sort type.
    for (int c = 0; c < grid.Cols(); ++c)
        grid.setColDataType(c, ColDataType::Text);
    for (const QStringView key : {invcol::QtyIn, invcol::Up, invcol::QtyMin}) {
        if (const int col = grid.ColIndex(key); col >= 0)
            grid.setColDataType(col, ColDataType::WholeNumber);
    }
    // Amounts sort by their exact value (the grid's amount sort reads the decimal text itself).
    for (const QStringView key : {invcol::UnitCost, invcol::StartPrice, invcol::BinPrice}) {
        if (const int col = grid.ColIndex(key); col >= 0)
            grid.setColDataType(col, ColDataType::Currency);
    }
}

// The match is exact, letter case included: "store" falls through to "0", as an empty type does.
QString inventorytypecode(const QString& type)
{
    if (type == QLatin1String("Store"))
        return QStringLiteral("7");
    if (type == QLatin1String("Fixed Price"))
        return QStringLiteral("9");
    return QStringLiteral("0");
}

QString inventorylistingpath(const QString& item, const QString& type)
{
    return postfilepath(item, inventorytypecode(type));
}

QString inventorylistingname(const QString& item, const QString& type)
{
    return postfilename(item, inventorytypecode(type)).toCaseFolded();
}

InventoryView& inventoryview()
{
    static InventoryView view;
    return view;
}

// The InventoryView object is kept, so connections made to its signals outlast the reset.
void resetInventory()
{
    igd::state() = std::make_unique<igd::InventoryState>();
    windowstate().workarea.hide(WorkAreaGrid::Inventory);
    resetcategorycolors();
}

} // namespace bm
