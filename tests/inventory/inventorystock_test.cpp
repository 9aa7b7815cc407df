#include "inventorykit.h"

#include "core/folderstore.h"
#include "core/globals.h"
#include "core/helpers.h"
#include "core/recordcolumnkeys.h"
#include "core/storekit.h"
#include "core/windowstate.h"
#include "core/recordmodel.h"
#include "core/recordtotals.h"
#include "inventory/inventorystock.h"
#include "support/filesizelimit.h"

#include <QFileInfo>

#include <cstdint>
#include <functional>
#include <limits>
#include <map>
#include <optional>
#include <random>
#include <string_view>
#include <vector>

namespace bm::inventorystock_test {

using namespace inventory_test;
using test::ScriptedDialogHost;
using test::TextMatch;

namespace {

// Sale records by key, as a refresh leaves them in "Current & Recent".
class Records
{
public:
    Records() { writeDefaultKeyRow(grid); }
    int add(const char* es, const QString& description, const QString& qty, const char* store = "", const char* di = "",
            const QString& flags = QString())
    {
        grid.setRows(grid.Rows() + 1);
        const int row = grid.Rows() - 1;
        grid.setText(row, col::ItemNumber.toString(), QString::number(1000 + row));
        grid.setText(row, col::ES.toString(), QString::fromUtf8(es));
        grid.setText(row, col::Description.toString(), description);
        grid.setText(row, col::Qty.toString(), qty);
        grid.setText(row, col::Store.toString(), QString::fromUtf8(store));
        grid.setText(row, col::DI.toString(), QString::fromUtf8(di));
        grid.setText(row, col::Flags.toString(), flags);
        return row;
    }
    QString at(int row, QStringView key) const { return grid.text(row, key.toString()); }
    Grid grid;
};

class InventoryStockTest : public InventoryTest
{
protected:
    Grid& inv() { return inventorygrid(); }
    QString qtyIn(int row) { return invcell(inv(), row, invcol::QtyIn); }
    QString up(int row) { return invcell(inv(), row, invcol::Up); }
    // "Current & Recent" shown and saved with a sale of two lamps (its flags `soldFlags`) and a
    // running listing of three, and the lamp (10 in stock, from Acme) saved in the inventory.
    void showLampSales(const char* soldFlags)
    {
        storekit::freshRecordStore();
        g().currentfolderkey = kCurrent;
        storekit::addRecord(fromgrid(), {{"Key", "1"}, {"Item #", "601"}, {"ES", "3"}, {"Description", "Lamp"},
                                         {"Qty", "2"}, {"Flags", soldFlags}});
        storekit::addRecord(fromgrid(), {{"Key", "2"}, {"Item #", "602"}, {"ES", "0"}, {"Description", "Lamp"},
                                         {"Qty", "3"}});
        ASSERT_TRUE(savefolder(kCurrent));
        ASSERT_TRUE(loadfolder(kCurrent));
        addItem(inv(), {{invcol::Item, "Lamp"}, {invcol::Type, "Regular"}, {invcol::QtyIn, "10"},
                        {invcol::UnitCost, "1.50"}, {invcol::Vendor, "Acme"}});
        ASSERT_TRUE(saveinventorygrid());
    }
    // A cell of the inventory as its data file holds it.
    static QString savedCell(int row, QStringView key)
    {
        Grid saved;
        saved.LoadGrid(inventorydatafile());
        saved.setColKeysFromRow0();
        return invcell(saved, row, key);
    }
    const QString kCurrent = QStringLiteral("ST-Current & Recent");
};

TEST_F(InventoryStockTest, ASaleIsTakenFromTheFirstItemOfItsTitleAndTypeOnce)
{
    const int vase = addItem(inv(), {{invcol::Item, "BLUE VASE"}, {invcol::Type, "Regular"}, {invcol::QtyIn, "5"},
                                     {invcol::UnitCost, "2.50"}, {invcol::Vendor, "Acme"}, {invcol::Catalogue, "AC-1"}});
    Records sales;
    const int sold = sales.add("3", "  Blue Vase ", "2");
    const int running = sales.add("0", "Blue Vase", "1");

    StockUpdate update = countsolditems(inv(), sales.grid, false);
    EXPECT_EQ(update.counted, 1);
    EXPECT_EQ(qtyIn(vase), QStringLiteral("3"));
    EXPECT_EQ(sales.at(sold, col::ItemCost), QStringLiteral("5.00")) << "the cost of the whole quantity";
    EXPECT_EQ(sales.at(sold, col::Flags), QStringLiteral("U"));
    EXPECT_EQ(sales.at(sold, col::VendorID), QStringLiteral("Acme"));
    EXPECT_EQ(sales.at(sold, col::StockID), QStringLiteral("AC-1"));
    EXPECT_EQ(sales.at(running, col::Flags), QString()) << "running records are not sold";

    // Counted once: a second update, and a changed quantity, take nothing more.
    sales.grid.setText(sold, col::Qty.toString(), QStringLiteral("4"));
    update = countsolditems(inv(), sales.grid, false);
    EXPECT_EQ(update.counted, 0);
    EXPECT_EQ(qtyIn(vase), QStringLiteral("3"));
}

// Many sales of a few items, in mixed order: each takes the cost, vendor and catalogue number of its
// own item and type, however many sales of other items came between.
TEST_F(InventoryStockTest, EachOfManySalesTakesItsOwnItemsCellsAndStock)
{
    const int lamp = addItem(inv(), {{invcol::Item, "Lamp"}, {invcol::Type, "Regular"}, {invcol::QtyIn, "9"},
                                     {invcol::UnitCost, "1.00"}, {invcol::Vendor, "Lampco"}, {invcol::Catalogue, "L-1"}});
    const int vase = addItem(inv(), {{invcol::Item, "Vase"}, {invcol::Type, "Regular"}, {invcol::QtyIn, "9"},
                                     {invcol::UnitCost, "3.00"}, {invcol::Vendor, "Vaseco"}, {invcol::Catalogue, "V-1"}});
    const int storeVase = addItem(inv(), {{invcol::Item, "vase"}, {invcol::Type, "Fixed Price"}, {invcol::QtyIn, "9"},
                                          {invcol::UnitCost, "5.00"}, {invcol::Catalogue, "V-2"}});
    Records sales;
    const struct {
        int row;
        const char* cost;
        const char* vendor;
        const char* stock;
    } expected[] = {
        {sales.add("3", "Vase", "2"), "6.00", "Vaseco", "V-1"},
        {sales.add("3", "LAMP", "1"), "1.00", "Lampco", "L-1"},
        {sales.add("3", "vase", "1", "1"), "5.00", "", "V-2"},
        {sales.add("3", "Vase", "1"), "3.00", "Vaseco", "V-1"},
        {sales.add("3", "Lamp", "3"), "3.00", "Lampco", "L-1"},
    };
    EXPECT_EQ(countsolditems(inv(), sales.grid, false).counted, 5);
    for (const auto& e : expected) {
        SCOPED_TRACE(e.row);
        EXPECT_EQ(sales.at(e.row, col::ItemCost), QString::fromUtf8(e.cost));
        EXPECT_EQ(sales.at(e.row, col::VendorID), QString::fromUtf8(e.vendor));
        EXPECT_EQ(sales.at(e.row, col::StockID), QString::fromUtf8(e.stock));
    }
    EXPECT_EQ(qtyIn(lamp), QStringLiteral("5"));
    EXPECT_EQ(qtyIn(vase), QStringLiteral("6"));
    EXPECT_EQ(qtyIn(storeVase), QStringLiteral("8"));
}

// Hundreds of titles of one length sharing their first words (more than the title index holds at
// first): each sale finds its own item and none of the others, in any letter case; a title the
// inventory lacks finds none.
TEST_F(InventoryStockTest, EachOfManyTitlesSharingTheirFirstWordsFindsItsOwnItem)
{
    constexpr int kTitles = 300;
    const auto title = [](int i) { return QStringLiteral("Inventory Item Number %1 Vintage").arg(i, 3, 10, QLatin1Char('0')); };
    std::vector<int> items;
    for (int i = 0; i < kTitles; ++i)
        items.push_back(addItem(inv(), {{invcol::Item, title(i)}, {invcol::Type, "Regular"}, {invcol::QtyIn, "500"},
                                        {invcol::UnitCost, "1.00"}}));
    Records sales;
    for (int i = kTitles - 1; i >= 0; --i)
        sales.add("3", i % 2 ? title(i).toUpper() : title(i), QString::number(1 + i % 7));
    const int unknown = sales.add("3", QStringLiteral("Inventory Item Number 300 Vintage"), QStringLiteral("1"));
    EXPECT_EQ(countsolditems(inv(), sales.grid, false).counted, kTitles);
    for (int i = 0; i < kTitles; ++i)
        EXPECT_EQ(qtyIn(items[static_cast<size_t>(i)]), QString::number(500 - (1 + i % 7))) << title(i).toStdString();
    EXPECT_EQ(sales.at(unknown, col::Flags), QString());
}

TEST_F(InventoryStockTest, MatchingRulesForSoldRecords)
{
    const struct {
        const char* name;
        std::vector<Record> items;
        const char* store;
        const char* di;
        QString qty;
        bool ignoreType;
        QStringList qtyInAfter; // per item
        bool counted;
    } cases[] = {
        {"dutch sale, regular item, option off",
         {{{invcol::Item, "Lamp"}, {invcol::Type, "Regular"}, {invcol::QtyIn, "4"}}}, "", "1", "1", false, {"4"}, false},
        {"dutch sale, regular item, option on",
         {{{invcol::Item, "Lamp"}, {invcol::Type, "Regular"}, {invcol::QtyIn, "4"}}}, "", "1", "1", true, {"3"}, true},
        {"store sale finds the fixed-price item above the store item",
         {{{invcol::Item, "Lamp"}, {invcol::Type, "Fixed Price"}, {invcol::QtyIn, "4"}},
          {{invcol::Item, "Lamp"}, {invcol::Type, "Store"}, {invcol::QtyIn, "4"}}},
         "1", "", "1", false, {"3", "4"}, true},
        {"option on: every item of the title loses the sale",
         {{{invcol::Item, "Lamp"}, {invcol::Type, "Store"}, {invcol::QtyIn, "4"}},
          {{invcol::Item, "Lamp"}, {invcol::Type, "Regular"}, {invcol::QtyIn, "4"}},
          {{invcol::Item, "LAMP"}, {invcol::Type, "Fixed Price"}, {invcol::QtyIn, ""}}},
         "", "", "2", true, {"2", "2", "-2"}, true},
        {"stock goes below zero", {{{invcol::Item, "Lamp"}, {invcol::Type, "Regular"}, {invcol::QtyIn, "1"}}}, "", "",
         "3", false, {"-2"}, true},
        {"a half rounds to the even number (down)",
         {{{invcol::Item, "Lamp"}, {invcol::Type, "Regular"}, {invcol::QtyIn, "10"}}}, "", "", "2.5", false, {"8"}, true},
        {"a half rounds to the even number (up)",
         {{{invcol::Item, "Lamp"}, {invcol::Type, "Regular"}, {invcol::QtyIn, "10"}}}, "", "", "3.5", false, {"6"}, true},
        {"a stock with a fraction keeps it",
         {{{invcol::Item, "Lamp"}, {invcol::Type, "Regular"}, {invcol::QtyIn, "2.5"}},
          {{invcol::Item, "Lamp"}, {invcol::Type, "Fixed Price"}, {invcol::QtyIn, "0.25 rolls"}}},
         "", "", "1", true, {"1.5", "-0.75"}, true},
        {"no item of the title", {{{invcol::Item, "Lamp Shade"}, {invcol::Type, "Regular"}, {invcol::QtyIn, "4"}}}, "",
         "", "1", true, {"4"}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        setupinventorygrid(inv());
        for (const Record& item : c.items)
            addItem(inv(), item);
        Records sales;
        const int row = sales.add("3", "lamp", c.qty, c.store, c.di);
        countsolditems(inv(), sales.grid, c.ignoreType);
        QStringList after;
        for (int r = 1; r < inv().Rows(); ++r)
            after << qtyIn(r);
        EXPECT_EQ(after, c.qtyInAfter);
        EXPECT_EQ(sales.at(row, col::Flags), c.counted ? QStringLiteral("U") : QString())
            << "a record no item takes is tried again next time";
    }
}

// A record's title is folded from its cell's bytes where it is plain ASCII and as text otherwise:
// either way it finds the items whose title folds to the same, and only those.
TEST_F(InventoryStockTest, ARecordFindsItsItemByTitleInAnyLetterCaseAndAlphabet)
{
    const struct {
        const char* name;
        QString item;
        QString description;
        bool found;
    } cases[] = {
        {"other letter case and blanks around", "Blue Vase", "  bLUE VASE  ", true},
        {"accented letters in other case", QStringLiteral("Été Lamp"), QStringLiteral(" éTÉ LAMP"), true},
        {"a sign that folds to an ASCII letter", QStringLiteral("\u212Aettle"), "kettle", true},
        {"a tab and a backslash inside the title", "Tab\tSlash\\", "TAB\tSLASH\\", true},
        {"blanks inside differ", "Blue Vase", "Blue  Vase", false},
        {"a tab around is no blank", "Blue Vase", "Blue Vase\t", false},
        {"only blanks", " ", "   ", false},
        {"a longer title", "Blue Vase", "Blue Vases", false},
        {"the signs beside the capitals kept", "@[`{ Tag", "@[`{ TAG", true},
        {"the signs beside the capitals are no capitals", "`{ Tag", "@[ TAG", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        setupinventorygrid(inv());
        const int item = addItem(inv(), {{invcol::Item, c.item}, {invcol::Type, "Regular"}, {invcol::QtyIn, "5"}});
        Records sales;
        sales.add("0", c.description, "1");
        const int sold = sales.add("3", c.description, "2");
        countrunningitems(inv(), sales.grid);
        EXPECT_EQ(countsolditems(inv(), sales.grid, false).counted, c.found ? 1 : 0);
        EXPECT_EQ(up(item), c.found ? QStringLiteral("1") : QString());
        EXPECT_EQ(qtyIn(item), c.found ? QStringLiteral("3") : QStringLiteral("5"));
        EXPECT_EQ(sales.at(sold, col::Flags), c.found ? QStringLiteral("U") : QString());
    }
}

TEST_F(InventoryStockTest, UpIsRecountedFromTheRunningRecordsAndTheirLinkComesFromTheirOwnType)
{
    const int regular = addItem(inv(), {{invcol::Item, "Clock"}, {invcol::Type, "Regular"}, {invcol::Up, "9"},
                                        {invcol::Vendor, "Acme"}});
    const int fixed = addItem(inv(), {{invcol::Item, "Clock"}, {invcol::Type, "Fixed Price"}, {invcol::Vendor, "Bolt"},
                                      {invcol::Catalogue, "B-7"}});
    const int store = addItem(inv(), {{invcol::Item, "Clock"}, {invcol::Type, "Store"}, {invcol::Catalogue, "S-1"}});
    const int idle = addItem(inv(), {{invcol::Item, "Kettle"}, {invcol::Type, "Regular"}, {invcol::Up, "3"}});
    Records records;
    const int auction = records.add("0", "Clock", "1");
    const int shop = records.add("0", " CLOCK", "4", "1");
    records.grid.setText(shop, col::VendorID.toString(), QStringLiteral("Own"));
    records.add("3", "Kettle", "1");

    countrunningitems(inv(), records.grid);
    EXPECT_EQ(up(regular), QStringLiteral("1"));
    EXPECT_EQ(up(fixed), QStringLiteral("4")) << "a running store listing counts for a fixed-price item";
    EXPECT_EQ(up(store), QStringLiteral("4"));
    EXPECT_EQ(up(idle), QString()) << "nothing running: empty, not 0";
    EXPECT_EQ(records.at(auction, col::VendorID), QStringLiteral("Acme"));
    EXPECT_EQ(records.at(shop, col::VendorID), QStringLiteral("Own")) << "the store item has no vendor";
    EXPECT_EQ(records.at(shop, col::StockID), QStringLiteral("S-1")) << "not the fixed-price item's";
}

TEST_F(InventoryStockTest, ARunningRecordThatHoldsItsLinksAlreadyIsLeftAsItIs)
{
    const int item = addItem(inv(), {{invcol::Item, "Clock"}, {invcol::Type, "Regular"}, {invcol::Vendor, "Acme"},
                                     {invcol::Catalogue, "A-1"}});
    Records records;
    const int running = records.add("0", "Clock", "2");
    records.grid.setText(running, col::VendorID.toString(), QStringLiteral("Acme"));
    records.grid.setText(running, col::StockID.toString(), QStringLiteral("A-1"));
    const std::uint64_t version = records.grid.contentVersion();

    countrunningitems(inv(), records.grid);
    EXPECT_EQ(up(item), QStringLiteral("2"));
    EXPECT_EQ(records.grid.contentVersion(), version) << "each refresh would change the record again";

    records.grid.setText(running, col::StockID.toString(), QStringLiteral("A-0"));
    countrunningitems(inv(), records.grid);
    EXPECT_EQ(records.at(running, col::VendorID), QStringLiteral("Acme"));
    EXPECT_EQ(records.at(running, col::StockID), QStringLiteral("A-1")) << "one link differing is written";
}

// A sale's "U" is looked for in its own flags only, wherever the columns lie, past cells between
// the status and the flags that hold a tab, a backslash or a "U" of their own.
TEST_F(InventoryStockTest, ASaleCountedBeforeIsPassedOverWhereverItsFlagsLie)
{
    addItem(inv(), {{invcol::Item, "Lamp"}, {invcol::Type, "Regular"}, {invcol::QtyIn, "10"}, {invcol::UnitCost, "1.00"}});
    for (const bool flagsFirst : {false, true}) {
        SCOPED_TRACE(flagsFirst ? "the flags before the status" : "the flags after the status");
        Records sales;
        if (flagsFirst) {
            sales.grid.setTextMatrix(0, sales.grid.colIndexOf(col::ES), col::Flags.toString());
            sales.grid.setTextMatrix(0, sales.grid.colIndexOf(col::Flags), col::ES.toString());
            sales.grid.setColKeysFromRow0();
        }
        const int before = sales.add("3", "Lamp", "1", "", "", QStringLiteral("xU"));
        const int fresh = sales.add("3", "Lamp", "2");
        for (const int row : {before, fresh}) {
            sales.grid.setText(row, QStringLiteral("AR"), QStringLiteral("a\tb\\"));
            sales.grid.setText(row, QStringLiteral("FGS"), QStringLiteral("U"));
        }
        EXPECT_EQ(countsolditems(inv(), sales.grid, false).counted, 1);
        EXPECT_EQ(sales.at(before, col::Flags), QStringLiteral("xU"));
        EXPECT_EQ(sales.at(fresh, col::Flags), QStringLiteral("U"));
        EXPECT_EQ(sales.at(fresh, col::ItemCost), QStringLiteral("2.00"));
    }
}

TEST_F(InventoryStockTest, AQuantityTooLargeForAWholeNumberIsLeftOutAndTheRestCounted)
{
    const int lamp = addItem(inv(), {{invcol::Item, "Lamp"}, {invcol::Type, "Regular"}, {invcol::QtyIn, "10"},
                                     {invcol::UnitCost, "1.00"}});
    Records sales;
    const int huge = sales.add("3", "Lamp", "99999999999999999999");
    const int fine = sales.add("3", "Lamp", "2");
    sales.add("0", "Lamp", "99999999999999999999");

    const StockUpdate sold = countsolditems(inv(), sales.grid, false);
    EXPECT_EQ(sold.oversized, QStringList{sales.at(huge, col::ItemNumber)});
    EXPECT_EQ(sales.at(huge, col::Flags), QString());
    EXPECT_EQ(sales.at(fine, col::Flags), QStringLiteral("U"));
    EXPECT_EQ(qtyIn(lamp), QStringLiteral("8"));
    const StockUpdate running = countrunningitems(inv(), sales.grid);
    EXPECT_EQ(running.oversized.size(), 1);
}

TEST_F(InventoryStockTest, AShoppingCartSaleFindsItsItemByCatalogueNumberOrExactTitle)
{
    const int vase = addItem(inv(), {{invcol::Item, "BLUE VASE"}, {invcol::Type, "Regular"}, {invcol::QtyIn, "1"},
                                     {invcol::UnitCost, "4.25"}, {invcol::Catalogue, "V-1"}});
    const int empty = addItem(inv(), {{invcol::Item, "Bowl"}, {invcol::Type, "Store"}, {invcol::QtyIn, "0"},
                                      {invcol::UnitCost, "3.00"}});
    const int jug = addItem(inv(), {{invcol::Item, "Jug"}, {invcol::QtyIn, "5"}, {invcol::UnitCost, "1.00"}});
    const int twine = addItem(inv(), {{invcol::Item, "Twine"}, {invcol::QtyIn, "2.5"}, {invcol::UnitCost, ".50"}});
    const struct {
        const char* name;
        QString quantity, item, catalogue;
        Cents cost;
        int row;
        QString qtyInAfter;
    } cases[] = {
        {"title differs in case: not found", "1", "Blue Vase", "", Cents(0), vase, "1"},
        {"by catalogue number, more than in stock", "3", "anything", "V-1", Cents(425), vase, "-2"},
        {"stock at or below 0 is left alone", "1", "Bowl", "", Cents(0), empty, "0"},
        {"an unknown catalogue number falls back to the title", "1", "Jug", "X-9", Cents(100), jug, "4"},
        {"a stock with a fraction keeps it", "2", "Twine", "", Cents(50), twine, "0.5"},
        {"a part above 0 is stock to sell from", "1", "Twine", "", Cents(50), twine, "-0.5"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(sellinventoryitem(inv(), c.quantity, c.item, c.catalogue), c.cost);
        EXPECT_EQ(qtyIn(c.row), c.qtyInAfter);
    }
}

// "Qty In" is the number its text begins with, fraction and all; only the units sold are whole.
TEST(StockAfterSale, TheStockKeepsItsFractionWhenWholeUnitsAreTakenOff)
{
    const std::optional<QString> beyond;
    const struct {
        const char* qtyin;
        std::int64_t sold;
        std::optional<QString> after;
    } cases[] = {
        {"2.5", 1, QStringLiteral("1.5")},
        {"2.50", 1, QStringLiteral("1.5")},
        {"0.5", 1, QStringLiteral("-0.5")},
        {"2.25", 3, QStringLiteral("-0.75")},
        {"-2.5", 1, QStringLiteral("-3.5")},
        {"3", 1, QStringLiteral("2")},
        {"3.0", 3, QStringLiteral("0")},
        {"7 pcs", 2, QStringLiteral("5")},
        {" 1,000.5", 1, QStringLiteral("999.5")},
        {"", 1, QStringLiteral("-1")},
        {"some", 2, QStringLiteral("-2")},
        {"0.000000000000000001", 0, QStringLiteral("0.000000000000000001")},
        {"99999999999999999999", 1, beyond},
        {"9.5", std::numeric_limits<std::int64_t>::max(), beyond},
    };
    for (const auto& c : cases)
        EXPECT_EQ(stockaftersale(QString::fromUtf8(c.qtyin), c.sold), c.after) << c.qtyin << " less " << c.sold;
}

// The stock update's rules read through the grid one cell text at a time, with no index, no
// folding of bytes and no splicing of lines: what the update writes must be this, byte for byte.
namespace plain {

QString text(const Grid& grid, int row, QStringView key)
{
    const int col = grid.ColIndex(key);
    return col < 0 ? QString() : grid.TextMatrix(row, col);
}

// The items of a record's title, top to bottom.
std::vector<int> itemsOf(const Grid& inventory, const Grid& records, int row)
{
    QString title = text(records, row, col::Description);
    while (title.startsWith(QLatin1Char(' ')))
        title.remove(0, 1);
    while (title.endsWith(QLatin1Char(' ')))
        title.chop(1);
    std::vector<int> rows;
    for (int item = 1; item < inventory.Rows() && !title.isEmpty(); ++item) {
        const QString name = text(inventory, item, invcol::Item);
        if (!name.isEmpty() && name.toCaseFolded() == title.toCaseFolded())
            rows.push_back(item);
    }
    return rows;
}

QString kindOf(const Grid& records, int row)
{
    if (text(records, row, col::Store) == QLatin1String("1"))
        return QStringLiteral("Store");
    return text(records, row, col::DI) == QLatin1String("1") ? QStringLiteral("Dutch") : QStringLiteral("Regular");
}

bool typeMatches(const QString& item, const QString& record)
{
    static const QStringList types{"Regular", "Dutch", "Store", "Fixed Price"};
    return types.contains(item)
           && (item == record || (record == QLatin1String("Store") && item == QLatin1String("Fixed Price")));
}

void countRunning(Grid& inventory, Grid& records)
{
    std::map<int, std::int64_t> up;
    for (int row = 1; row < records.Rows(); ++row) {
        const std::vector<int> items = itemsOf(inventory, records, row);
        const std::optional<int> qty = cellWholeNumber(text(records, row, col::Qty));
        if (text(records, row, col::ES) != QLatin1String("0") || items.empty() || !qty)
            continue;
        const QString kind = kindOf(records, row);
        QString vendor, catalogue;
        for (const int item : items) {
            const QString type = text(inventory, item, invcol::Type);
            if (!typeMatches(type, kind))
                continue;
            up[item] += *qty;
            if (type != kind)
                continue;
            if (!text(inventory, item, invcol::Vendor).isEmpty())
                vendor = text(inventory, item, invcol::Vendor);
            if (!text(inventory, item, invcol::Catalogue).isEmpty())
                catalogue = text(inventory, item, invcol::Catalogue);
        }
        if (!vendor.isEmpty())
            records.setText(row, col::VendorID.toString(), vendor);
        if (!catalogue.isEmpty())
            records.setText(row, col::StockID.toString(), catalogue);
    }
    for (int item = 1; item < inventory.Rows(); ++item)
        setinvcell(inventory, item, invcol::Up, up.contains(item) ? QString::number(up[item]) : QString());
}

void countSold(Grid& inventory, Grid& records, bool ignoreType)
{
    for (int row = 1; row < records.Rows(); ++row) {
        if (text(records, row, col::ES) != QLatin1String("3") || text(records, row, col::Flags).contains(QLatin1Char('U')))
            continue;
        const std::vector<int> items = itemsOf(inventory, records, row);
        const QString kind = kindOf(records, row);
        int found = -1;
        for (const int item : items) {
            if (found < 0 && typeMatches(text(inventory, item, invcol::Type), kind))
                found = item;
        }
        if (found < 0 && ignoreType && !items.empty())
            found = items.front();
        if (found < 0)
            continue;
        const std::optional<int> qty = cellWholeNumber(text(records, row, col::Qty));
        const std::optional<Cents> unit = Cents::addendOfCell(text(inventory, found, invcol::UnitCost));
        const std::optional<Cents> cost = qty && unit ? unit->times(*qty) : std::nullopt;
        // Nothing is written of a sale that cannot be counted whole.
        bool fits = cost.has_value();
        std::vector<std::pair<int, QString>> stock;
        for (const int item : items) {
            if (fits && (item == found || ignoreType)) {
                const std::optional<QString> after = stockaftersale(text(inventory, item, invcol::QtyIn), *qty);
                fits = after.has_value();
                stock.emplace_back(item, after.value_or(QString()));
            }
        }
        if (!fits)
            continue;
        for (const auto& [item, after] : stock)
            setinvcell(inventory, item, invcol::QtyIn, after);
        records.setText(row, col::ItemCost.toString(), formatmoney(*cost));
        records.setText(row, col::Flags.toString(), text(records, row, col::Flags) + QLatin1Char('U'));
        if (text(records, row, col::VendorID).isEmpty())
            records.setText(row, col::VendorID.toString(), text(inventory, found, invcol::Vendor));
        if (text(records, row, col::StockID).isEmpty())
            records.setText(row, col::StockID.toString(), text(inventory, found, invcol::Catalogue));
    }
}

} // namespace plain

// A varied inventory and folder (titles in other cases, beyond ASCII, with escapes and blanks
// around; items of every type and of none, several of one title; stocks with fractions, units and
// beyond 64 bits; quantities with halves, letters and beyond an int; records already counted,
// running or neither; empty rows) counted by the update and by the plain rules above: both files
// come out byte for byte the same, the update's walk on one thread or shared by three walkers
// (each taking runs of a few thousand records; the folder holds three such runs).
TEST_F(InventoryStockTest, AnUpdateWritesWhatThePlainRulesWriteByteForByte)
{
    std::mt19937 rng(85);
    const auto pick = [&rng](const QStringList& among) { return among[static_cast<qsizetype>(rng() % among.size())]; };
    const QStringList titles{"Blue Vase", QStringLiteral("Été Lamp"), "Tab\tand\\Slash", "Oak Mantel Clock Signed",
                             "Lot of 12 Pottery Vases Hand Painted", QStringLiteral("\u212Aettle"), "x"};
    Grid inventory;
    setupinventorygrid(inventory);
    for (int i = 0; i < 40; ++i) {
        QString title = pick(titles);
        title = rng() % 2 ? title.toUpper() : title;
        addItem(inventory, {{invcol::Item, i % 13 == 0 ? QString() : title},
                            {invcol::Type, pick({"Regular", "Dutch", "Store", "Fixed Price", "regular", ""})},
                            {invcol::QtyIn, pick({"5", "2.5", "", "7 pcs", "0.25", "-3", "99999999999999999999"})},
                            {invcol::UnitCost, pick({"2.50", "", ".99", "$1,000.10", "none", "-1.25", "0.04"})},
                            {invcol::Vendor, pick({"", "Acme", "Tab\tVendor"})},
                            {invcol::Catalogue, pick({"", "C-1", "Back\\slash"})},
                            {invcol::Up, pick({"", "4"})}});
    }
    Records sales;
    for (int i = 0; i < 4600; ++i) {
        QString title = pick(titles);
        title = rng() % 2 ? title.toLower() : title;
        title = pick({"", " ", "  "}) + title + pick({"", " "});
        const int row = sales.add(rng() % 10 < 6 ? "3" : rng() % 2 ? "0" : "1", rng() % 9 ? title : QString(),
                                  pick({"1", "2", "0012", "2.5", "3.5", "", "abc", "99999999999999999999", "4 pcs"}),
                                  rng() % 3 ? "" : "1", rng() % 4 ? "0" : "1", pick({"", "", "U", "X", "u"}));
        sales.grid.setText(row, col::VendorID.toString(), pick({"", "", "V\\1", "Acme"}));
        sales.grid.setText(row, col::StockID.toString(), pick({"", "", "C-1"}));
        if (i % 50 == 0)
            sales.grid.setRows(sales.grid.Rows() + 1); // a row of empty cells, kept as an empty line
    }
    const QString inventoryFile = g().apppath + QStringLiteral("/stock-inventory.dat");
    const QString salesFile = g().apppath + QStringLiteral("/stock-sales.dat");
    saveTableFile(inventoryFile, inventory);
    saveTableFile(salesFile, sales.grid);
    const auto loaded = [](const QString& path, Grid& grid) {
        grid.LoadGrid(path);
        grid.setColKeysFromRow0();
    };
    const QString written = g().apppath + QStringLiteral("/stock-written.dat");
    // Each count alone, one after the other, and both as the refresh's steps make them (the sold
    // records planned in the walk that counts what is up, then put in): the same files and the same
    // records told about.
    const auto sameFiles = [&written](const Grid& fast, const Grid& slow) {
        saveTableFile(written, fast);
        const QByteArray fastBytes = readBytes(written);
        saveTableFile(written, slow);
        EXPECT_EQ(fastBytes, readBytes(written));
    };
    // The same records in another column order: the status last and the flags first (read from
    // the line's end, and the flags before the status), the title and quantity near the end.
    const QString movedFile = g().apppath + QStringLiteral("/stock-sales-moved.dat");
    {
        Grid moved;
        loaded(salesFile, moved);
        moved.moveCol(moved.colIndexOf(col::ES), moved.Cols() - 1);
        moved.moveCol(moved.colIndexOf(col::Flags), 0);
        moved.moveCol(moved.colIndexOf(col::Description), moved.Cols() - 2);
        moved.moveCol(moved.colIndexOf(col::Qty), moved.Cols() - 3);
        saveTableFile(movedFile, moved);
    }
    for (const auto& [file, ignoreType] : {std::pair{salesFile, false}, std::pair{salesFile, true},
                                           std::pair{movedFile, false}, std::pair{movedFile, true}}) {
        SCOPED_TRACE(ignoreType ? "the type ignored" : "the type compared");
        SCOPED_TRACE(file.toStdString());
        Grid twoItems, twoSales, oneItems, oneSales, sharedItems, sharedSales, plainItems, plainSales;
        for (Grid* items : {&twoItems, &oneItems, &sharedItems, &plainItems})
            loaded(inventoryFile, *items);
        for (Grid* records : {&twoSales, &oneSales, &sharedSales, &plainSales})
            loaded(file, *records);
        const StockUpdate running = countrunningitems(twoItems, twoSales);
        const StockUpdate sold = countsolditems(twoItems, twoSales, ignoreType);
        StockPlan plan;
        const StockUpdate walkedRunning = planStockItems(oneItems, oneSales, ignoreType, plan, 1);
        const std::optional<StockUpdate> walkedSold = applyStockPlan(plan, oneItems, oneSales, ignoreType);
        ASSERT_TRUE(walkedSold.has_value());
        StockPlan sharedPlan;
        const StockUpdate sharedRunning = planStockItems(sharedItems, sharedSales, ignoreType, sharedPlan, 3);
        const std::optional<StockUpdate> sharedSold = applyStockPlan(sharedPlan, sharedItems, sharedSales, ignoreType);
        ASSERT_TRUE(sharedSold.has_value());
        plain::countRunning(plainItems, plainSales);
        plain::countSold(plainItems, plainSales, ignoreType);
        EXPECT_GT(running.counted, 20);
        EXPECT_GT(sold.counted, 50);
        EXPECT_FALSE(running.oversized.isEmpty());
        EXPECT_FALSE(sold.oversized.isEmpty());
        EXPECT_EQ(walkedRunning.counted, running.counted);
        EXPECT_EQ(walkedRunning.oversized, running.oversized);
        EXPECT_EQ(walkedSold->counted, sold.counted);
        EXPECT_EQ(walkedSold->oversized, sold.oversized);
        EXPECT_EQ(sharedRunning.counted, running.counted);
        EXPECT_EQ(sharedRunning.oversized, running.oversized);
        EXPECT_EQ(sharedSold->counted, sold.counted);
        EXPECT_EQ(sharedSold->oversized, sold.oversized);
        for (const Grid* items : {&twoItems, &oneItems, &sharedItems})
            sameFiles(*items, plainItems);
        for (const Grid* records : {&twoSales, &oneSales, &sharedSales})
            sameFiles(*records, plainSales);
    }
}

// The plan's new lines lie many to a block: sales whose lines fill several blocks, one line longer
// than a block, an empty row and sales left as they are between them. Put in, and the plan gone
// (the grid alone keeps the blocks), the folder reads and saves as the count alone writes it, the
// plan made on one thread or by walkers sharing the walk.
TEST_F(InventoryStockTest, APlansNewLinesFillingManyBlocksAreWhatTheCountWrites)
{
    Grid inventory;
    setupinventorygrid(inventory);
    addItem(inventory, {{invcol::Item, "Lamp"}, {invcol::Type, "Regular"}, {invcol::QtyIn, "5000"}, {invcol::UnitCost, "1.50"},
                        {invcol::Vendor, "Acme"}});
    Records sales;
    for (int i = 0; i < 4500; ++i) {
        const int row = sales.add(i % 7 == 3 ? "1" : "3", QStringLiteral("Lamp"), QString::number(1 + i % 3));
        // Notes of 300 bytes with escapes, one of them longer than a block of lines.
        const QString notes = QStringLiteral("note %1 \\ tab\t ").arg(row).repeated(i == 700 ? 20000 : 15).left(i == 700 ? 300000 : 300);
        sales.grid.setText(row, col::ItemNotes.toString(), notes);
        if (i == 900)
            sales.grid.setRows(sales.grid.Rows() + 1);
    }
    const QString inventoryFile = g().apppath + QStringLiteral("/lines-inventory.dat");
    const QString salesFile = g().apppath + QStringLiteral("/lines-sales.dat");
    saveTableFile(inventoryFile, inventory);
    saveTableFile(salesFile, sales.grid);
    Grid countedItems, countedSales;
    countedItems.LoadGrid(inventoryFile);
    countedItems.setColKeysFromRow0();
    countedSales.LoadGrid(salesFile);
    countedSales.setColKeysFromRow0();
    const StockUpdate counted = countsolditems(countedItems, countedSales, false);
    EXPECT_GT(counted.counted, 3600);
    const QString written = g().apppath + QStringLiteral("/lines-written.dat");
    saveTableFile(written, countedSales);
    const QByteArray countedBytes = readBytes(written);
    for (const int walkers : {1, 3}) {
        SCOPED_TRACE(walkers);
        Grid plannedItems, plannedSales;
        plannedItems.LoadGrid(inventoryFile);
        plannedItems.setColKeysFromRow0();
        plannedSales.LoadGrid(salesFile);
        plannedSales.setColKeysFromRow0();
        {
            StockPlan plan;
            planStockItems(plannedItems, plannedSales, false, plan, walkers);
            const std::optional<StockUpdate> put = applyStockPlan(plan, plannedItems, plannedSales, false);
            ASSERT_TRUE(put.has_value());
            EXPECT_EQ(put->counted, counted.counted);
        }
        for (int row = 1; row < countedSales.Rows(); ++row) {
            for (int col = 0; col < countedSales.Cols(); ++col) {
                if (plannedSales.TextMatrix(row, col) != countedSales.TextMatrix(row, col))
                    ADD_FAILURE() << "row " << row << ", column " << col;
            }
        }
        saveTableFile(written, plannedSales);
        EXPECT_EQ(readBytes(written), countedBytes);
        // A line changed after is a line of its own: its neighbours in the block stay as they were.
        plannedSales.setText(2, col::Flags.toString(), QStringLiteral("X"));
        EXPECT_EQ(plannedSales.text(1, col::Flags.toString()), QStringLiteral("U"));
        EXPECT_EQ(plannedSales.text(3, col::Flags.toString()), QStringLiteral("U"));
    }
}

// A plan is put in only over the very grids it was made over, neither changed since, and under the
// same type rule; any other call writes nothing and gives nothing back.
TEST_F(InventoryStockTest, APlanIsPutInOnlyOverTheGridsItWasMadeOverUnchanged)
{
    struct Case {
        const char* name;
        std::function<void(Grid& items, Records& sales, bool& ignoreType, Grid*& putOver)> between;
    };
    Records other;
    const std::vector<Case> cases{
        {"nothing changed", [](Grid&, Records&, bool&, Grid*&) {}},
        {"a sale's quantity changed", [](Grid&, Records& sales, bool&, Grid*&) { sales.grid.setText(1, col::Qty.toString(), QStringLiteral("4")); }},
        {"an item's stock changed", [](Grid& items, Records&, bool&, Grid*&) { items.setText(1, invcol::QtyIn.toString(), QStringLiteral("20")); }},
        {"a record added", [](Grid&, Records& sales, bool&, Grid*&) { sales.grid.setRows(sales.grid.Rows() + 1); }},
        {"the type ignored now", [](Grid&, Records&, bool& ignoreType, Grid*&) { ignoreType = true; }},
        {"other records", [&other](Grid&, Records&, bool&, Grid*& putOver) { putOver = &other.grid; }},
        // Changes of the rows' order or the cells' places, with every text and the row count kept.
        {"the records sorted", [](Grid&, Records& sales, bool&, Grid*&) { sales.grid.Sort(sales.grid.colIndexOf(col::ES), SortOrder::GenericAscending); }},
        {"a record moved", [](Grid&, Records& sales, bool&, Grid*&) { sales.grid.moveRow(2, 1); }},
        {"a column moved", [](Grid&, Records& sales, bool&, Grid*&) { sales.grid.moveCol(sales.grid.colIndexOf(col::Flags), 0); }},
        // The inventory read again from a file that holds another stock, as many rows as before.
        {"the inventory reloaded", [](Grid& items, Records&, bool&, Grid*&) {
             Grid other;
             other.setRows(items.Rows());
             other.setCols(items.Cols());
             for (int row = 0; row < items.Rows(); ++row)
                 other.setPackedRow(row, items.packedRow(row));
             other.setColKeysFromRow0();
             other.setText(1, invcol::QtyIn.toString(), QStringLiteral("30"));
             const QString file = g().apppath + QStringLiteral("/stock-reloaded.dat");
             saveTableFile(file, other);
             items.LoadGrid(file);
             items.setColKeysFromRow0();
         }},
    };
    other.add("3", "Lamp", "2");
    other.add("0", "Lamp", "3");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        resetInventory();
        setupinventorygrid(inv());
        addItem(inv(), {{invcol::Item, "Lamp"}, {invcol::Type, "Regular"}, {invcol::QtyIn, "10"}, {invcol::UnitCost, "1.50"}});
        Records sales;
        const int sold = sales.add("3", "Lamp", "2");
        sales.add("0", "Lamp", "3");
        StockPlan plan;
        EXPECT_EQ(planStockItems(inv(), sales.grid, false, plan).counted, 1);
        // Worked out, not written: the sale waits for the plan to be put in.
        EXPECT_EQ(up(1), QStringLiteral("3"));
        EXPECT_EQ(sales.at(sold, col::Flags), QString());
        EXPECT_EQ(qtyIn(1), QStringLiteral("10"));
        bool ignoreType = false;
        Grid* putOver = &sales.grid;
        c.between(inv(), sales, ignoreType, putOver);
        const QString stockBefore = qtyIn(1);
        const std::optional<StockUpdate> put = applyStockPlan(plan, inv(), *putOver, ignoreType);
        if (std::string_view(c.name) == "nothing changed") {
            ASSERT_TRUE(put.has_value());
            EXPECT_EQ(put->counted, 1);
            EXPECT_EQ(qtyIn(1), QStringLiteral("8"));
            EXPECT_EQ(sales.at(sold, col::Flags), QStringLiteral("U"));
            EXPECT_EQ(sales.at(sold, col::ItemCost), QStringLiteral("3.00"));
            continue;
        }
        EXPECT_FALSE(put.has_value());
        EXPECT_EQ(qtyIn(1), stockBefore);
        EXPECT_EQ(putOver->text(sold, col::Flags.toString()), QString());
        EXPECT_EQ(putOver->text(sold, col::ItemCost.toString()), QString());
    }
}

// The grids changed between the refresh's two steps (an edit while the first step's message was
// up): the second counts the sales as they stand, the first step's plan dropped.
TEST_F(InventoryStockTest, TheSecondRefreshStepCountsTheSalesAgainWhereTheGridsChangedAfterTheFirst)
{
    struct Case {
        const char* name;
        std::function<void()> between;
        const char* qtyIn;
        const char* itemCost;
    };
    const std::vector<Case> cases{
        {"the sale's quantity", [] { fromgrid().setText(1, QStringLiteral("Qty"), QStringLiteral("4")); }, "6", "6.00"},
        {"the item's cost", [this] { inv().setText(1, invcol::UnitCost.toString(), QStringLiteral("2.00")); }, "8", "4.00"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        resetInventory();
        setupinventorygrid(inv());
        fromgrid().setRows(1);
        ASSERT_NO_FATAL_FAILURE(showLampSales(""));
        updateinventoryup();
        ASSERT_TRUE(inventoryg().stockPlan);
        c.between();
        updateitemcosts();
        EXPECT_FALSE(inventoryg().stockPlan);
        EXPECT_EQ(savedCell(1, invcol::QtyIn), QString::fromUtf8(c.qtyIn));
        EXPECT_EQ(savedCell(1, invcol::Up), QStringLiteral("3"));
        const auto records = storekit::readFolderFile(folderfilepath(kCurrent));
        EXPECT_EQ(storekit::columnTexts(*records, "Flags"), (QStringList{"U", ""}));
        EXPECT_EQ(storekit::columnTexts(*records, "Item Cost"), (QStringList{QString::fromUtf8(c.itemCost), ""}));
    }
}

TEST_F(InventoryStockTest, TheRefreshStepsSaveTheStockWithTheSalesMarksAndTakeASaleOffOnce)
{
    // "Current & Recent" shown, with a running and a sold record of a store item, as a refresh
    // leaves it.
    storekit::freshRecordStore();
    const QString folder = QStringLiteral("ST-Current & Recent");
    g().currentfolderkey = folder;
    storekit::addRecord(fromgrid(), {{"Key", "1"}, {"Item #", "501"}, {"ES", "0"}, {"Description", "Strap"},
                                     {"Qty", "18"}, {"Store", "1"}});
    storekit::addRecord(fromgrid(), {{"Key", "2"}, {"Item #", "501"}, {"ES", "3"}, {"Description", "Strap"},
                                     {"Qty", "7"}, {"Store", "1"}});
    ASSERT_TRUE(savefolder(folder));
    ASSERT_TRUE(loadfolder(folder));
    setupinventorygrid(inv());
    addItem(inv(), {{invcol::Item, "Strap"}, {invcol::Type, "Fixed Price"}, {invcol::QtyIn, "25"},
                    {invcol::UnitCost, "3.10"}});
    ASSERT_TRUE(saveinventorygrid());

    for (int refresh = 0; refresh < 2; ++refresh) {
        SCOPED_TRACE(refresh == 0 ? "first refresh" : "second refresh");
        updateinventoryup();
        ASSERT_TRUE(inventoryg().stockPlan);
        updateitemcosts();
        EXPECT_FALSE(inventoryg().stockPlan);
        EXPECT_EQ(windowstate().status.text(), QString());
        EXPECT_EQ(savedCell(1, invcol::QtyIn), QStringLiteral("18"));
        EXPECT_EQ(savedCell(1, invcol::Up), QStringLiteral("18"));
        const auto records = storekit::readFolderFile(folderfilepath(folder));
        EXPECT_EQ(storekit::columnTexts(*records, "Flags"), (QStringList{"", "U"}));
        EXPECT_EQ(storekit::columnTexts(*records, "Item Cost"), (QStringList{"", "21.70"}));
    }
}

TEST_F(InventoryStockTest, AStockUpdateWhoseSaveFailsTakesNothingOffAndTheNextOneTakesTheSaleOffOnce)
{
    ASSERT_NO_FATAL_FAILURE(showLampSales(""));
    const QString folder = kCurrent;
    const QByteArray folderBefore = readBytes(folderfilepath(folder));
    const QByteArray inventoryBefore = readBytes(inventorydatafile());
    {
        // The disk is full: neither the sale's mark nor the stock it took is written, and neither
        // stays in memory to be written by a later save of the one without the other.
        ScriptedDialogHost host;
        host.expectMessage("Error Saving Data", TextMatch(), MsgResult::Ok);
        test::FileSizeLimit diskFull(16);
        updateinventoryup();
        updateitemcosts();
        EXPECT_EQ(host.pending(), 0);
    }
    EXPECT_EQ(readBytes(folderfilepath(folder)), folderBefore);
    EXPECT_EQ(readBytes(inventorydatafile()), inventoryBefore);
    EXPECT_EQ(qtyIn(1), QStringLiteral("10"));
    EXPECT_EQ(fromgrid().text(1, QStringLiteral("Flags")), QString());
    // What is up is no sale: its count and its record's link stay, as where nothing was sold.
    EXPECT_EQ(up(1), QStringLiteral("3"));
    EXPECT_EQ(fromgrid().text(2, QStringLiteral("Vendor ID")), QStringLiteral("Acme"));
    // A later save of the folder alone (the refresh's own) writes no mark without its stock.
    ASSERT_TRUE(savefolder(folder));
    ASSERT_TRUE(saveinventorygrid());

    for (int refresh = 0; refresh < 2; ++refresh) {
        updateinventoryup();
        updateitemcosts();
    }
    EXPECT_EQ(savedCell(1, invcol::QtyIn), QStringLiteral("8"));
    const auto records = storekit::readFolderFile(folderfilepath(folder));
    EXPECT_EQ(storekit::columnTexts(*records, "Flags"), (QStringList{"U", ""}));
}

TEST_F(InventoryStockTest, AStockUpdateWithNoNewSaleSavesWhatIsUpAndLeavesTheLinksToTheFoldersSave)
{
    ASSERT_NO_FATAL_FAILURE(showLampSales("U"));
    const QString folder = kCurrent;
    const QByteArray folderBefore = readBytes(folderfilepath(folder));

    updateinventoryup();
    updateitemcosts();
    EXPECT_EQ(windowstate().status.text(), QString());
    EXPECT_EQ(savedCell(1, invcol::Up), QStringLiteral("3"));
    EXPECT_EQ(savedCell(1, invcol::QtyIn), QStringLiteral("10"));
    // No sale to write with the stock: the folder waits for its own save, its link kept till then.
    EXPECT_EQ(readBytes(folderfilepath(folder)), folderBefore);
    EXPECT_EQ(fromgrid().text(2, QStringLiteral("Vendor ID")), QStringLiteral("Acme"));
    ASSERT_TRUE(savefolder(folder));
    const auto records = storekit::readFolderFile(folderfilepath(folder));
    EXPECT_EQ(storekit::columnTexts(*records, "Vendor ID"), (QStringList{"", "Acme"}));
}

// Records whose lines are odd where finding a record's cells from both ends of its line could go
// wrong, counted by the refresh's two steps from a real folder file: escapes (tabs, line feeds,
// backslashes, a backslash ending a cell) in the cells read and in every cell passed over between
// them, cells longer than the scan's blocks, text beyond ASCII, empty cells at the line's end, a
// status or flags of odd text, empty rows, and the folder in other column layouts (fewer columns,
// as an older file has, and the status and flags moved). The grids, and the folder as loaded again,
// are what the plain rules make of the same file, byte for byte; and so is the plan of walkers
// sharing the walk.
TEST_F(InventoryStockTest, TheRefreshStepsCountRecordsOfOddLinesAsThePlainRulesDo)
{
    std::mt19937 rng(1207);
    const auto pick = [&rng](const QStringList& among) { return among[static_cast<qsizetype>(rng() % among.size())]; };
    const QString long70 = QStringLiteral("n").repeated(70);
    const QStringList fillers{"", "", "\t", "\\", "a\\", "\\\\\t\\", "\n\r", QStringLiteral("Éa\tü"), long70,
                              long70 + "\t" + long70 + "\\", "U", "3", "0", QStringLiteral("\t").repeated(40)};
    const QStringList titles{"Lamp", " lamp ", "LAMP\\", "Lamp\\", "Tab\tLamp", QStringLiteral("Été Lamp"),
                             "Lamp\n", "", long70 + "\\"};
    const struct {
        const char* name;
        std::function<void(Grid&)> layout;
        std::function<bool(const Grid&)> loadedAsLaidOut;
    } layouts[] = {
        {"the program's columns", [](Grid&) {}, [](const Grid& grid) { return grid.Cols() == kRecordColumnCount; }},
        {"an older file of fewer columns",
         [](Grid& grid) {
             const QStringList read{"ES", "Description", "Qty", "Flags", "Item Cost", "Vendor ID", "Stock ID",
                                    "Item #", "Store", "DI", "Key"};
             for (int cut = 0, col = grid.Cols() / 2; cut < 6 && col > 0; --col) {
                 if (!read.contains(grid.ColKey(col))) {
                     grid.removeCol(col);
                     ++cut;
                 }
             }
         },
         [](const Grid& grid) { return grid.Cols() == kRecordColumnCount - 6; }},
        {"the status last, the flags first",
         [](Grid& grid) {
             grid.moveCol(grid.colIndexOf(col::ES), grid.Cols() - 1);
             grid.moveCol(grid.colIndexOf(col::Flags), 0);
             grid.moveCol(grid.colIndexOf(col::Description), grid.Cols() / 2);
         },
         [](const Grid& grid) { return grid.colIndexOf(col::ES) == grid.Cols() - 1 && grid.colIndexOf(col::Flags) == 0; }},
    };
    for (const auto& layout : layouts) {
        SCOPED_TRACE(layout.name);
        resetInventory();
        setupinventorygrid(inv());
        storekit::freshRecordStore();
        g().currentfolderkey = kCurrent;
        for (const char* title : {"Lamp", "Lamp\\", "Tab\tLamp", "Été Lamp", "Lamp\n", "nnnn"}) {
            for (const char* type : {"Regular", "Store", "Dutch"})
                addItem(inv(), {{invcol::Item, QString::fromUtf8(title)}, {invcol::Type, type},
                                {invcol::QtyIn, "5000"}, {invcol::UnitCost, pick({"1.50", "0.04", "2"})},
                                {invcol::Vendor, pick({"", "Ac\\me", "V\tx"})}, {invcol::Catalogue, pick({"", "C-1"})}});
        }
        Grid& records = fromgrid();
        for (int i = 0; i < 2600; ++i) {
            records.setRows(records.Rows() + 1);
            const int row = records.Rows() - 1;
            if (i % 97 == 5)
                continue; // a row of empty cells
            for (int col = 0; col < records.Cols(); ++col)
                records.setTextMatrix(row, col, rng() % 3 ? QString() : pick(fillers));
            const auto set = [&](QStringView key, const QString& text) { records.setText(row, key.toString(), text); };
            set(col::Key, QString::number(i + 1));
            set(col::ItemNumber, QString::number(5000 + i));
            set(col::ES, pick({"3", "3", "3", "0", "0", "1", " 3", "3 ", "03", "0\t", "\\", "", QStringLiteral("３")}));
            set(col::Description, pick(titles));
            set(col::Qty, pick({"1", "2", " 2", "2\t", "0012", "1.5", "", "9"}));
            set(col::Flags, pick({"", "", "U", "xUy", "u", "\\U", "\tU", "U\\", "\\", "X"}));
            set(col::Store, pick({"", "", "1", "1\\"}));
            set(col::DI, pick({"", "0", "1"}));
            set(col::ItemCost, pick({"", "", "1.00", "\\"}));
            set(col::VendorID, pick({"", "", "", "Ac\\me", "zz"}));
            set(col::StockID, pick({"", "", "C-1", "\t"}));
            // Trailing cells empty now and then (the last columns written as nothing).
            if (i % 5 == 0) {
                for (int col = records.Cols() - 1; col > records.Cols() - 4; --col)
                    records.setTextMatrix(row, col, QString());
            }
        }
        layout.layout(records);
        ASSERT_TRUE(savefolder(kCurrent));
        ASSERT_TRUE(loadfolder(kCurrent));
        ASSERT_TRUE(layout.loadedAsLaidOut(fromgrid()));
        ASSERT_TRUE(saveinventorygrid());

        // The plain rules over the same files, and the walk shared by three walkers.
        const QString inventoryCopy = g().apppath + QStringLiteral("/odd-inventory.dat");
        const QString salesCopy = g().apppath + QStringLiteral("/odd-sales.dat");
        saveTableFile(inventoryCopy, inv());
        saveTableFile(salesCopy, fromgrid());
        const auto loaded = [](const QString& path, Grid& grid) {
            grid.LoadGrid(path);
            grid.setColKeysFromRow0();
        };
        Grid plainItems, plainSales, sharedItems, sharedSales;
        loaded(inventoryCopy, plainItems);
        loaded(salesCopy, plainSales);
        loaded(inventoryCopy, sharedItems);
        loaded(salesCopy, sharedSales);
        plain::countRunning(plainItems, plainSales);
        plain::countSold(plainItems, plainSales, false);
        StockPlan shared;
        planStockItems(sharedItems, sharedSales, false, shared, 3);
        ASSERT_TRUE(applyStockPlan(shared, sharedItems, sharedSales, false).has_value());

        updateinventoryup();
        updateitemcosts();
        EXPECT_FALSE(inventoryg().stockPlan);

        const QString written = g().apppath + QStringLiteral("/odd-written.dat");
        const auto bytesOf = [&written](const Grid& grid) {
            saveTableFile(written, grid);
            return readBytes(written);
        };
        const QByteArray plainRecords = bytesOf(plainSales);
        const QByteArray plainInventory = bytesOf(plainItems);
        EXPECT_NE(plainRecords, readBytes(salesCopy)) << "the plain rules counted nothing";
        EXPECT_EQ(bytesOf(fromgrid()), plainRecords);
        EXPECT_EQ(bytesOf(inv()), plainInventory);
        EXPECT_EQ(bytesOf(sharedSales), plainRecords);
        EXPECT_EQ(bytesOf(sharedItems), plainInventory);
        // What the steps saved: the folder loaded again, and the inventory's file.
        ASSERT_TRUE(loadfolder(kCurrent));
        EXPECT_EQ(bytesOf(fromgrid()), plainRecords);
        Grid savedItems;
        loaded(inventorydatafile(), savedItems);
        EXPECT_EQ(bytesOf(savedItems), plainInventory);
    }
}

TEST_F(InventoryStockTest, TheRefreshStepsDoNothingWithoutRecords)
{
    ScriptedDialogHost host;
    updateinventoryup();
    updateitemcosts();
    EXPECT_TRUE(host.log().empty());
    EXPECT_FALSE(QFileInfo::exists(inventorydatafile()));
}

} // namespace
} // namespace bm::inventorystock_test
