#pragma once

#include "listing/listingkit.h"

#include "inventory/inventoryfiles.h"
#include "inventory/inventorygrid.h"
#include "listing/postertable.h"
#include "listing/postfile.h"
#include "platform/grid.h"
#include "platform/tablefile.h"

#include <QString>
#include <QStringList>

#include <gtest/gtest.h>

#include <tuple>
#include <vector>

namespace bm::inventory_test {

using listing_test::readBytes;
using listing_test::writeBytes;
using listing_test::writeTable;

// A test with its own application folder, its folders made, and a new empty inventory.
class InventoryTest : public listing_test::ListingTest
{
protected:
    void SetUp() override
    {
        ListingTest::SetUp();
        setupinventorygrid(inventorygrid());
    }
};

// Records appended to `grid` by key: each a list of (key, text).
using Record = std::vector<std::pair<QStringView, QString>>;
inline int addItem(Grid& grid, const Record& cells)
{
    grid.setRows(grid.Rows() + 1);
    const int row = grid.Rows() - 1;
    for (const auto& [key, text] : cells)
        setinvcell(grid, row, key, text);
    return row;
}

// A listing file with the given values (row, column, text) under the name of its title and code.
inline QString writeListing(const std::vector<std::tuple<int, int, QString>>& cells)
{
    Grid listing;
    initpostgrid(listing);
    for (const auto& [row, col, text] : cells)
        listing.setTextMatrix(row, col, text);
    const QString path = postfilepath(listing);
    savepostfile(listing, path);
    return path;
}

// The header row of a grid, left to right.
inline QStringList headers(const Grid& grid)
{
    QStringList keys;
    for (int c = 0; c < grid.Cols(); ++c)
        keys << grid.TextMatrix(0, c);
    return keys;
}

} // namespace bm::inventory_test
