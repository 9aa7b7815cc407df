/*
 * Fixture for tests that run batches of inventory items against the simulated eBay. Set-up
 * prepares fresh records, a loaded current folder and an empty inventory grid. A test then adds
 * items, selects rows and runs a batch, and afterwards reads the post number cells and the
 * simulator's state to see what became of each item. The grids and settings are reached through
 * global accessors, so tear-down puts back what a test may have switched on.
 */
#pragma once

#include "web/webtestenv.h"

#include "core/storekit.h"
#include "core/windowstate.h"
#include "postingkit.h"

#include "core/folderstore.h"
#include "core/recordgrids.h"
#include "inventory/inventoryfiles.h"
#include "inventory/inventorygrid.h"
#include "listing/postfile.h"
#include "platform/eventloop.h"
#include "web/webglobals.h"

#include <QDir>

namespace bm::publish_test {

// Inventory items posted in a batch to the simulated eBay.
class InventoryBatch : public webtest::WebTest
{
protected:
    void SetUp() override
    {
        WebTest::SetUp();
        storekit::freshRecordStore();
        for (const char* sub : {"Troubleshooting", "Post/Config", "Post/Data"})
            QDir().mkpath(g().apppath + QLatin1Char('/') + QLatin1String(sub));
        useDemoSeller();
        settings().postcurrency = QStringLiteral("1");
        g().currentfolderkey = kCurrent;
        // A failed assertion here returns at once, and GoogleTest then skips the test body.
        ASSERT_TRUE(loadfolder(kCurrent));
        setupinventorygrid(inventorygrid());
        windowstate().workarea.show(WorkAreaGrid::Inventory);
    }
    void TearDown() override
    {
        // A probe often captures a test's locals by reference, and a test that leaves early at an
        // ASSERT never clears it itself.
        setYieldProbe({});
        settings().failifnotinstock = 0;
        settings().failifalreadyup = 0;
        WebTest::TearDown();
    }
    // An inventory record with its listing file: an auction of one item unless `type` and `extra`
    // (listing cells written over the usual ones) say otherwise.
    static int addItem(const QString& title, const QString& qtyin, const QString& postnumber = QString(),
                       const QString& type = QStringLiteral("Regular"), const std::vector<Cell>& extra = {})
    {
        Grid& inventory = inventorygrid();
        // Row 0 holds the headings, so the old row count is the new item's index: with one row,
        // the first item gets row 1.
        const int row = inventory.Rows();
        inventory.setRows(row + 1);
        setinvcell(inventory, row, invcol::Item, title);
        setinvcell(inventory, row, invcol::Type, type);
        setinvcell(inventory, row, invcol::QtyIn, qtyin);
        setinvcell(inventory, row, invcol::PostNumber, postnumber);
        std::vector<Cell> cells{
            {0, title},
            {1, QStringLiteral("A lantern & its hook.")},
            {2, QStringLiteral("7 Days"), QStringLiteral("7")},
            {4, QStringLiteral("1")},
            {6, QStringLiteral("9.99")},
            {10, QStringLiteral("Collectibles"), QStringLiteral("11700")},
            {23, QStringLiteral("Regular Auction"), QStringLiteral("1")},
            {35, QStringLiteral("6.50")},
            {45, QStringLiteral("Portland, ME")},
            {47, QStringLiteral("United States"), QStringLiteral("1")},
            {56, QString(), QString(), true},
            {57, QStringLiteral("seller@example.com")},
        };
        // Appended last, so a cell in `extra` for row 35 replaces the usual 6.50.
        cells.insert(cells.end(), extra.begin(), extra.end());
        Grid listing;
        makeListing(listing, cells);
        // The path comes from title and type, the same pair the record holds.
        savepostfile(listing, inventorylistingpath(title, type));
        return row;
    }
    // Empty for an item untouched or posted, "-1" for a failed one, otherwise the session of a
    // waiting pre-post.
    static QString postnumber(int row) { return invcell(inventorygrid(), row, invcol::PostNumber); }
    static void selectAll()
    {
        std::vector<int> rows;
        for (int r = 1; r < inventorygrid().Rows(); ++r)
            rows.push_back(r);
        inventorygrid().setSelectedRows(rows);
    }
    // The titles of the items listed on the simulated eBay since the scenario started.
    QStringList listedTitles(size_t before) const
    {
        // `before` is the item count taken earlier: with 5 then and 7 now, the titles at 5 and 6
        // are returned.
        const sim::World w = sim->state();
        QStringList titles;
        for (size_t i = before; i < w.items.size(); ++i)
            titles << w.items[i].title;
        return titles;
    }
    // Counts over the simulator's whole request log, so callers compare the counts from before and
    // after a step.
    int postsTo(const char* path) const
    {
        int count = 0;
        for (const sim::LoggedRequest& r : sim->requests())
            count += r.method == QLatin1String("POST") && r.path == QLatin1String(path);
        return count;
    }
};

} // namespace bm::publish_test
