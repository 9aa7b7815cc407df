// Store and multi-quantity sales: one row each exactly once, the store winner list and its entries of earlier versions.

#include "refreshitemskit.h"

namespace bm::refreshitems_test {
namespace {

TEST_F(RefreshItems, StoreSalesBecomeOneRowEachExactlyOnce)
{
    settings().storeqtyone = 0;
    refresh();
    const std::vector<int> rows = rowsOf(kStore);
    ASSERT_EQ(rows.size(), 5u);
    QStringList buyers;
    QStringList keys;
    for (int r : rows) {
        buyers.append(fromgrid().text(r, col::UserID));
        keys.append(fromgrid().text(r, col::Key));
    }
    // In the order the page lists them, eBay's: the newest purchase first.
    EXPECT_EQ(buyers, (QStringList{QStringLiteral("ridge_runner_88"), QStringLiteral("gulfcoastgadgets"),
                                   QStringLiteral("vintagevault77"), QStringLiteral("camera_doc"), QString()}));
    EXPECT_EQ(keys.removeDuplicates(), 0);
    const int listing = rows.back();
    EXPECT_EQ(fromgrid().text(listing, col::ES), QStringLiteral("0"));
    EXPECT_EQ(fromgrid().text(listing, col::Qty), QStringLiteral("18"));
    EXPECT_EQ(fromgrid().text(rows[1], col::Qty), QStringLiteral("3"));
    EXPECT_EQ(fromgrid().text(rows[1], col::ES), QStringLiteral("3"));
    EXPECT_EQ(fromgrid().text(rows[1], col::CurrentBid), QStringLiteral("12.95"));
    EXPECT_TRUE(fromgrid().text(rows[1], col::ItemNotes).contains(QStringLiteral("ZipCode=33629")));
    int entries = 0;
    for (int r = 0; r < newstorewinnersgrid().Rows(); ++r)
        entries += newstorewinnersgrid().TextMatrix(r, 1) == kStore ? 1 : 0;
    EXPECT_EQ(entries, 4);

    // Read again: every sale is recorded already.
    refresh();
    EXPECT_EQ(rowsOf(kStore).size(), 5u);
    savestorewinners();
    Grid saved;
    saved.LoadGrid(g().apppath + QStringLiteral("/Data/storewin.dat"));
    EXPECT_EQ(saved.Rows(), newstorewinnersgrid().Rows());
}

TEST_F(RefreshItems, AStoreItemOfSingleQuantitySalesKeepsOnlyItsRunningRowWhileItRuns)
{
    settings().storeqtyone = 1;
    sim->clearRequests();
    refresh();
    ASSERT_EQ(rowsOf(kStore).size(), 1u);
    EXPECT_EQ(cellOf(kStore, col::ES), QStringLiteral("0"));
    EXPECT_TRUE(cellOf(kStore, col::UserID).isEmpty());
    EXPECT_EQ(cellOf(kStore, col::Store), QStringLiteral("1"));
    for (const sim::LoggedRequest& r : sim->requests())
        EXPECT_FALSE(r.path.contains(QStringLiteral("/bids?item=") + kStore));
}

TEST_F(RefreshItems, AnEndedStoreItemWithoutASaleEndsUnsoldAndOneWithSalesKeepsThem)
{
    sim->loadScenarioJson(QByteArrayLiteral(R"({
        "seller": {"userid": "harborlight_finds", "password": "demo-pass-2468"},
        "buyers": [{"userid": "ann", "email": "ann@example.net", "name": "Ann Lee", "street": "1 Main St", "city": "Salem",
                    "state": "OR", "zip": "97301"}],
        "items": [{"itemnumber": "8801", "title": "Tin Toy Robot", "format": "fixed", "price": "30.00", "quantity": 2,
                   "starts": "-9d", "ends": "-1d"},
                  {"itemnumber": "8802", "title": "Tin Toy Car", "format": "fixed", "price": "20.00", "quantity": 2,
                   "starts": "-9d", "ends": "-1d", "purchases": [{"buyer": "ann", "at": "-3d"}]}]})"));
    ASSERT_TRUE(signIn());
    settings().storeqtyone = 0;
    refresh();
    ASSERT_EQ(rowsOf(QStringLiteral("8801")).size(), 1u);
    EXPECT_EQ(cellOf(QStringLiteral("8801"), col::ES), QStringLiteral("1"));
    EXPECT_EQ(cellOf(QStringLiteral("8801"), col::CurrentBid), QStringLiteral(".00"));
    EXPECT_FALSE(cellOf(QStringLiteral("8801"), col::Key).isEmpty());
    ASSERT_EQ(rowsOf(QStringLiteral("8802")).size(), 1u);
    EXPECT_EQ(cellOf(QStringLiteral("8802"), col::UserID), QStringLiteral("ann"));
    EXPECT_EQ(cellOf(QStringLiteral("8802"), col::ES), QStringLiteral("3"));
    // An ended item's sales leave the list: the item is done.
    EXPECT_EQ(newstorewinnersgrid().Rows(), 0);
    const QStringList before = snapshot();
    refresh();
    EXPECT_EQ(snapshot(), before);
}

TEST_F(RefreshItems, TwoPurchasesOfOneBuyerInOneMinuteAreTwoSales)
{
    sim->loadScenarioJson(QByteArrayLiteral(R"({
        "seller": {"userid": "harborlight_finds", "password": "demo-pass-2468"},
        "buyers": [{"userid": "ann", "email": "ann@example.net", "name": "Ann Lee", "street": "1 Main St", "city": "Salem",
                    "state": "OR", "zip": "97301"}],
        "items": [{"itemnumber": "5501", "title": "Brass Compass", "format": "store", "price": "9.00", "quantity": 10,
                   "starts": "-5d", "purchases": [{"buyer": "ann", "at": "-2d"}, {"buyer": "ann", "quantity": 2, "at": "-2d"}]}]})"));
    ASSERT_TRUE(signIn());
    settings().storeqtyone = 0;
    refresh();
    std::vector<int> rows = rowsOf(QStringLiteral("5501"));
    ASSERT_EQ(rows.size(), 3u);
    // The newest first, as the page lists them.
    EXPECT_EQ(fromgrid().text(rows[0], col::Qty), QStringLiteral("2"));
    EXPECT_EQ(fromgrid().text(rows[1], col::Qty), QStringLiteral("1"));
    refresh();
    EXPECT_EQ(rowsOf(QStringLiteral("5501")).size(), 3u);
    EXPECT_EQ(newstorewinnersgrid().Rows(), 2);
}

// A store-winner file of one column (keys alone, written elsewhere or cut down) is read as it is:
// the sales of the page are recorded once, and an ended item with sales is not taken as unsold.
TEST_F(RefreshItems, AStoreWinnerFileOfOneColumnStillRecordsEachSaleOnce)
{
    sim->loadScenarioJson(QByteArrayLiteral(R"({
        "seller": {"userid": "harborlight_finds", "password": "demo-pass-2468"},
        "buyers": [{"userid": "ann", "email": "ann@example.net", "name": "Ann Lee", "street": "1 Main St", "city": "Salem",
                    "state": "OR", "zip": "97301"}],
        "items": [{"itemnumber": "9601", "title": "Tin Toy Boat", "format": "store", "price": "30.00", "quantity": 3,
                   "starts": "-9d", "ends": "+2d", "purchases": [{"buyer": "ann", "at": "-3d"}]}]})"));
    ASSERT_TRUE(signIn());
    settings().storeqtyone = 0;
    Grid old;
    old.setCols(1);
    old.AddItem({QStringLiteral("zed0101051200")});
    saveTableFile(g().apppath + QStringLiteral("/Data/storewin.dat"), old);
    loadstorewin();
    refresh();
    refresh();
    ASSERT_EQ(rowsOf(QStringLiteral("9601")).size(), 2u);
    EXPECT_EQ(cellOf(QStringLiteral("9601"), col::UserID), QStringLiteral("ann"));
    // Ended: its sale stays a sale, the item is done.
    sim->advanceClock(3 * 86400);
    refresh();
    ASSERT_EQ(rowsOf(QStringLiteral("9601")).size(), 1u);
    EXPECT_EQ(cellOf(QStringLiteral("9601"), col::UserID), QStringLiteral("ann"));
    EXPECT_EQ(cellOf(QStringLiteral("9601"), col::ES), QStringLiteral("3"));
    savestorewinners();
    Grid saved;
    saved.LoadGrid(g().apppath + QStringLiteral("/Data/storewin.dat"));
    EXPECT_EQ(saved.TextMatrix(0, 0), QStringLiteral("zed0101051200"));
}

TEST_F(RefreshItems, TheStoreWinnerListKeepsTheNewest9999WhenItHoldsMoreThan10000)
{
    for (int rows : {10000, 10001, 10003}) {
        SCOPED_TRACE(rows);
        Grid& list = newstorewinnersgrid();
        list.setRows(0);
        list.setCols(2);
        for (int i = 0; i < rows; ++i)
            list.AddItem({QStringLiteral("buyer%1").arg(i), QString::number(7000 + i)});
        savestorewinners();
        loadstorewin();
        const int kept = rows > 10000 ? 9999 : rows;
        ASSERT_EQ(newstorewinnersgrid().Rows(), kept);
        EXPECT_EQ(newstorewinnersgrid().TextMatrix(0, 0), QStringLiteral("buyer%1").arg(rows - kept));
        EXPECT_EQ(newstorewinnersgrid().TextMatrix(kept - 1, 0), QStringLiteral("buyer%1").arg(rows - 1));
    }
}

TEST_F(RefreshItems, TheWinnerKeyIsTheBuyerAndThePurchaseMinuteOnTheChosenSitesClock)
{
    curitem().userid = QStringLiteral("ann");
    curitem().purchasedate = QStringLiteral("Jan-15-2005 18:30:00");
    webg().siteoffsethours = 8;
    settings().viewonselectedserver = 0;
    EXPECT_EQ(storewinnerkey(), QStringLiteral("ann0115051830"));
    settings().viewonselectedserver = 1;
    EXPECT_EQ(storewinnerkey(), QStringLiteral("ann0116050230"));

    // A purchase date that is no date still records its sale once.
    settings().autocheckout = 0;
    curitem().itemnumber = QStringLiteral("7100");
    curitem().purchasedate = QStringLiteral("soon");
    newstorewinnerkey();
    newstorewinnerkey();
    EXPECT_EQ(rowsOf(QStringLiteral("7100")).size(), 1u);
    EXPECT_EQ(newstorewinnersgrid().Rows(), 1);
}

// A buyer's two purchases of one item in one minute share a winner key. Which of them is new is
// told by what identifies it, the transaction id where the page gives one and otherwise its
// quantity and price, never by the place the page lists it in: eBay lists the newest first.
TEST_F(RefreshItems, TwoPurchasesOfOneBuyerInOneMinuteAreEachRecordedOnceInEitherOrderOfThePage)
{
    const struct {
        const char* name;
        const char* order;
        const char* transids; // the purchases' "transid" fields ("" for none on the page)
    } cases[] = {
        {"newest first, with transaction ids", "newest first", R"("transid": "71001")"},
        {"oldest first, with transaction ids", "oldest first", R"("transid": "71001")"},
        {"newest first, without transaction ids", "newest first", R"("transid": "")"},
        {"oldest first, without transaction ids", "oldest first", R"("transid": "")"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        freshGrid();
        resetRefreshBook();
        QByteArray second = QByteArray(c.transids).replace("71001", "71002");
        sim->loadScenarioJson(QByteArrayLiteral(R"({"clock": "Mar-04-2024 12:00:30", "purchasesListed": ")")
                              + c.order + QByteArrayLiteral(R"(",
            "seller": {"userid": "harborlight_finds", "password": "demo-pass-2468"},
            "buyers": [{"userid": "ann", "email": "ann@example.net", "name": "Ann Lee", "street": "1 Main St",
                        "city": "Salem", "state": "OR", "zip": "97301"}],
            "items": [{"itemnumber": "5501", "title": "Brass Compass", "format": "store", "price": "9.00",
                       "quantity": 10, "starts": "-5d", "ends": "+5d",
                       "purchases": [{"buyer": "ann", "at": "Mar-04-2024 12:00:10", )") + c.transids
                              + QByteArrayLiteral(R"(},
                                     {"buyer": "ann", "quantity": 2, "at": "Mar-04-2024 12:00:50", )") + second
                              + "}]}]}");
        ASSERT_TRUE(signIn());
        settings().storeqtyone = 0;
        settings().autocheckout = 0;
        refresh();
        const auto sales = [] {
            QStringList quantities;
            for (int r : rowsOf(QStringLiteral("5501")))
                if (!fromgrid().text(r, col::UserID).isEmpty())
                    quantities << fromgrid().text(r, col::Qty);
            quantities.sort();
            return quantities;
        };
        EXPECT_EQ(sales(), QStringList{"1"});
        // The second purchase is made in the same minute, and read with the first.
        sim->advanceClock(30);
        refresh();
        EXPECT_EQ(sales(), (QStringList{"1", "2"}));
        refresh();
        EXPECT_EQ(sales(), (QStringList{"1", "2"})) << "read again, nothing is recorded twice";
        EXPECT_EQ(newstorewinnersgrid().Rows(), 2);
    }
}

// An earlier version numbered the second purchase of a buyer in one minute "~2" by its place on the
// page and kept no identity: such entries still answer for the purchases they recorded, and take
// their identity, so that the page read in the other order records nothing again.
TEST_F(RefreshItems, EntriesOfAnEarlierVersionStillRecordTheirPurchasesOnce)
{
    sim->loadScenarioJson(QByteArrayLiteral(R"({"clock": "Mar-04-2024 12:00:55", "purchasesListed": "newest first",
        "seller": {"userid": "harborlight_finds", "password": "demo-pass-2468"},
        "buyers": [{"userid": "ann", "email": "ann@example.net", "name": "Ann Lee", "street": "1 Main St",
                    "city": "Salem", "state": "OR", "zip": "97301"}],
        "items": [{"itemnumber": "5501", "title": "Brass Compass", "format": "store", "price": "9.00",
                   "quantity": 10, "starts": "-5d", "ends": "+5d",
                   "purchases": [{"buyer": "ann", "at": "Mar-04-2024 12:00:10"},
                                 {"buyer": "ann", "quantity": 2, "at": "Mar-04-2024 12:00:50"}]}]})"));
    ASSERT_TRUE(signIn());
    settings().storeqtyone = 0;
    settings().autocheckout = 0;
    Grid old;
    old.setCols(2);
    old.AddItem({QStringLiteral("ann0304241200"), QStringLiteral("5501")});
    old.AddItem({QStringLiteral("ann0304241200~2"), QStringLiteral("5501")});
    saveTableFile(g().apppath + QStringLiteral("/Data/storewin.dat"), old);
    loadstorewin();
    refresh();
    int sales = 0;
    for (int r : rowsOf(QStringLiteral("5501")))
        sales += fromgrid().text(r, col::UserID).isEmpty() ? 0 : 1;
    EXPECT_EQ(sales, 0) << "both purchases were recorded before";
    ASSERT_EQ(newstorewinnersgrid().Rows(), 2);
    for (int r = 0; r < 2; ++r) {
        EXPECT_EQ(newstorewinnersgrid().TextMatrix(r, 0), QStringLiteral("ann0304241200"));
        EXPECT_FALSE(newstorewinnersgrid().TextMatrix(r, 2).isEmpty()) << "the entry has its purchase's identity now";
    }
}

// An earlier version recorded a buyer's first purchase with an entry of the key alone. A second
// purchase in the same minute shares that key; a page listing the newest first shows it before the
// one recorded. The entry answers for the purchase whose record the folder holds (its quantity and
// price), not for the one the page happens to list first, so the new purchase is recorded and the old
// one is not recorded again, in either order of the page, with or without transaction ids.
TEST_F(RefreshItems, AnEntryOfAnEarlierVersionAnswersForThePurchaseItRecordedWhateverThePageListsFirst)
{
    const struct {
        const char* name;
        const char* order;
        const char* transid; // the purchases' "transid" field ("" for none on the page)
    } cases[] = {
        {"newest first, without transaction ids", "newest first", ""},
        {"oldest first, without transaction ids", "oldest first", ""},
        {"newest first, with transaction ids", "newest first", "7100"},
        {"oldest first, with transaction ids", "oldest first", "7100"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        freshGrid();
        resetRefreshBook();
        const QByteArray id = c.transid;
        sim->loadScenarioJson(QByteArrayLiteral(R"({"clock": "Mar-04-2024 12:00:30", "purchasesListed": ")") + c.order
                              + QByteArrayLiteral(R"(",
            "seller": {"userid": "harborlight_finds", "password": "demo-pass-2468"},
            "buyers": [{"userid": "ann", "email": "ann@example.net", "name": "Ann Lee", "street": "1 Main St",
                        "city": "Salem", "state": "OR", "zip": "97301"}],
            "items": [{"itemnumber": "5501", "title": "Brass Compass", "format": "store", "price": "9.00",
                       "quantity": 10, "starts": "-5d", "ends": "+5d",
                       "purchases": [{"buyer": "ann", "at": "Mar-04-2024 12:00:10", "transid": ")")
                              + (id.isEmpty() ? id : id + "1") + QByteArrayLiteral(R"("},
                                     {"buyer": "ann", "quantity": 2, "at": "Mar-04-2024 12:00:50", "transid": ")")
                              + (id.isEmpty() ? id : id + "2") + "\"}]}]}");
        ASSERT_TRUE(signIn());
        settings().storeqtyone = 0;
        settings().autocheckout = 0;
        refresh();
        // The list as the earlier version wrote it: the winner key and the item, nothing more.
        Grid old;
        old.setCols(2);
        old.AddItem({QStringLiteral("ann0304241200"), QStringLiteral("5501")});
        saveTableFile(g().apppath + QStringLiteral("/Data/storewin.dat"), old);
        loadstorewin();
        sim->advanceClock(30);
        const auto quantities = [] {
            QStringList found;
            for (int r : rowsOf(QStringLiteral("5501")))
                if (!fromgrid().text(r, col::UserID).isEmpty())
                    found << fromgrid().text(r, col::Qty);
            found.sort();
            return found;
        };
        refresh();
        EXPECT_EQ(quantities(), (QStringList{"1", "2"}));
        refresh();
        EXPECT_EQ(quantities(), (QStringList{"1", "2"})) << "read again, nothing is recorded twice";
    }
}

// The listing row a store sale puts back behind the item's sales carries no inventory link: the sale
// that replaced the listing took it (the inventory gives the running row its link again).
TEST_F(RefreshItems, TheListingRowPutBackAfterAStoreSaleHasNoInventoryLink)
{
    sim->loadScenarioJson(QByteArrayLiteral(R"({
        "seller": {"userid": "harborlight_finds", "password": "demo-pass-2468"},
        "buyers": [{"userid": "ann", "email": "ann@example.net", "name": "Ann Lee", "street": "1 Main St", "city": "Salem",
                    "state": "OR", "zip": "97301"}],
        "items": [{"itemnumber": "5601", "title": "Tin Lantern", "format": "store", "price": "12.00", "quantity": 4,
                   "starts": "-5d", "ends": "+5d", "purchases": [{"buyer": "ann", "at": "+1h"}]}]})"));
    ASSERT_TRUE(signIn());
    settings().storeqtyone = 0;
    settings().autocheckout = 0;
    refresh();
    ASSERT_EQ(rowsOf(QStringLiteral("5601")).size(), 1u);
    const int listing = rowsOf(QStringLiteral("5601")).front();
    fromgrid().setText(listing, col::VendorID, QStringLiteral("Harbor Supply"));
    fromgrid().setText(listing, col::StockID, QStringLiteral("HS-77"));
    sim->advanceClock(2 * 3600);
    refresh();
    const std::vector<int> rows = rowsOf(QStringLiteral("5601"));
    ASSERT_EQ(rows.size(), 2u);
    const int sale = fromgrid().text(rows[0], col::UserID).isEmpty() ? rows[1] : rows[0];
    const int putBack = sale == rows[0] ? rows[1] : rows[0];
    EXPECT_EQ(fromgrid().text(sale, col::VendorID), QStringLiteral("Harbor Supply"));
    EXPECT_EQ(fromgrid().text(sale, col::StockID), QStringLiteral("HS-77"));
    EXPECT_TRUE(fromgrid().text(putBack, col::VendorID).isEmpty());
    EXPECT_TRUE(fromgrid().text(putBack, col::StockID).isEmpty());
    EXPECT_EQ(fromgrid().text(putBack, col::ES), QStringLiteral("0"));
}

} // namespace
} // namespace bm::refreshitems_test
