// Adding items by their numbers, against the demo seller's pages.

#include "refreshdriverkit.h"

#include "dialogs/failurebox.h"
#include "dialogs/recordquestions.h"

namespace bm::refreshdriver_test {

TEST_F(ManualAdd, ItemNumbersAreSplitAtCommasWithoutBlanks)
{
    EXPECT_EQ(manualitemnumbers(QStringLiteral(" 1, 2 ,,3 ")), (QStringList{"1", "2", "3"}));
    EXPECT_TRUE(manualitemnumbers(QStringLiteral("   ")).isEmpty());
    typed = QStringLiteral("   ");
    {
        ScriptedDialogHost host;
        expectTyped(host);
        manuallyaddauctions();
    }
    EXPECT_TRUE(sim->requests().empty()) << "blanks only: nothing is asked of eBay";
}

// The numbers typed into the command's window are the ones added; a cancel adds nothing.
TEST_F(ManualAdd, TheCommandAddsTheNumbersTypedIntoItsWindow)
{
    {
        ScriptedDialogHost host;
        host.expectDialog("inputform", [](QDialog& d) {
            test::control<QLineEdit>(d, "Text1").setText(QStringLiteral("110245780101"));
            test::control<QPushButton>(d, "Command2").click();
            return d.result();
        });
        manuallyaddauctions();
    }
    EXPECT_TRUE(sim->requests().empty()) << "cancelled: nothing is asked of eBay";
    typed = QStringLiteral("110245780101");
    {
        ScriptedDialogHost host;
        expectTyped(host);
        manuallyaddauctions();
    }
    EXPECT_GT(fromgrid().FindRow(typed, 1, fromgrid().colIndexOf(u"Item #")), 0);
}

TEST_F(ManualAdd, ARunningItemIsMarkedAtTheTopAndAnEndedSaleIsNot)
{
    storekit::addRecord(fromgrid(), {{"Item #", "1"}, {"Key", "1"}});
    typed = QStringLiteral("110245780101, 110245770201");
    addTypedAuctions(typed);
    ASSERT_EQ(recordsOf(fromgrid()), 3);
    // Each new single item goes to the top: the second one added stands first.
    EXPECT_EQ(cellOf(1, "Item #"), QStringLiteral("110245770201"));
    EXPECT_EQ(cellOf(1, "ES"), QStringLiteral("3"));
    EXPECT_TRUE(cellOf(1, "Manually Added").isEmpty());
    EXPECT_EQ(cellOf(2, "Item #"), QStringLiteral("110245780101"));
    EXPECT_EQ(cellOf(2, "ES"), QStringLiteral("0"));
    EXPECT_EQ(cellOf(2, "Manually Added"), QStringLiteral("1"));
    EXPECT_FALSE(cellOf(2, "Description").isEmpty());
    EXPECT_FALSE(webg().manualadding);
    // Each item added has a key of its own, and the counter is left at the last one issued.
    EXPECT_EQ((QSet<QString>{cellOf(1, "Key"), cellOf(2, "Key"), cellOf(3, "Key")}),
              (QSet<QString>{"1", "2", "3"}));
    EXPECT_EQ(keyCounter(), 3);

    // The next refresh reads the marked item again, by its number.
    const int before = sim->requests().size();
    refreshmanualitems();
    int itemPages = 0;
    const auto requests = sim->requests();
    for (size_t i = before; i < requests.size(); ++i)
        itemPages += requests[i].path.contains(QLatin1String("110245780101")) ? 1 : 0;
    EXPECT_GT(itemPages, 0);
    EXPECT_EQ(cellOf(rowOf(QStringLiteral("110245780101")), "Manually Added"), QStringLiteral("1"));
}

TEST_F(ManualAdd, AnItemAlreadyInTheFolderIsRefusedBeforeTheEndedListIsTouched)
{
    const QString sold = QStringLiteral("110245770201");
    storekit::addRecord(fromgrid(), {{"Item #", "1"}, {"Key", "1"}});
    storekit::addRecord(fromgrid(), {{"Item #", "110245770201"}, {"Key", "2"}, {"ES", "3"}});
    loadendedgrid();
    endedgrid().AddItem({sold, QStringLiteral("Mar-01-2026")});
    saveendedgrid();
    typed = sold;
    {
        ScriptedDialogHost host;
        host.expectMessage("Item Previously Processed", "110245770201 found in Current & Recent List", MsgResult::Ok);
        addTypedAuctions(typed);
    }
    EXPECT_EQ(recordsOf(fromgrid()), 2);
    EXPECT_EQ(cellOf(1, "Item #"), sold) << "brought to the top";
    EXPECT_EQ(fromgrid().Row(), 1);
    loadendedgrid();
    EXPECT_GT(endedgrid().FindRow(sold, 1, endedgrid().colIndexOf(QStringLiteral("Item #"))), 0)
        << "its Ended entry stays";
}

TEST_F(ManualAdd, AnItemWithoutThePagesOfTheSellersItemIsRefused)
{
    typed = QStringLiteral("999999999999");
    {
        ScriptedDialogHost host;
        host.expectMessage("Manually Add Item Failed", test::containing("You aren't the Seller for Item #999999999999"),
                           MsgResult::Ok);
        addTypedAuctions(typed);
    }
    EXPECT_EQ(recordsOf(fromgrid()), 0);
}

TEST_F(ManualAdd, ItRunsInTheBusyStateAndStopEndsItBetweenItems)
{
    const QString first = QStringLiteral("110245780101");
    const QString second = QStringLiteral("110245780106");
    typed = first + QStringLiteral(", ") + second;
    int readsWhileBusy = 0;
    int reads = 0;
    onStatus = [&](const QString& shown) {
        if (!shown.startsWith(QLatin1String("Accessing Item #")))
            return;
        ++reads;
        // While busy the tree ignores clicks: no folder can be shown in place of this one.
        readsWhileBusy += isBusy() && windowstate().tree.ignoresClicks() && windowstate().busy.isBusy() ? 1 : 0;
        if (shown.endsWith(first))
            g().dialogcancelled = true; // Stop, as the command sets it while the window is busy
    };
    addTypedAuctions(typed);
    EXPECT_GT(reads, 0);
    EXPECT_EQ(readsWhileBusy, reads);
    EXPECT_GT(rowOf(first), 0);
    EXPECT_LT(rowOf(second), 0) << "the item after Stop is not read";
    EXPECT_FALSE(g().dialogcancelled) << "no stop is left for the next operation";
    EXPECT_FALSE(isBusy());
    EXPECT_FALSE(windowstate().tree.ignoresClicks());
    EXPECT_TRUE(windowstate().status.text().isEmpty());
}

TEST_F(ManualAdd, AStoreItemAddedByHandKeepsItsMarkOnItsListingRowAsNewSalesArrive)
{
    sim->loadScenarioJson(fewItems(R"([{"itemnumber": "1100009102", "title": "Ship Lantern", "format": "store",
        "price": "25.00", "quantity": 6, "starts": "-5d",
        "purchases": [{"buyer": "ann", "at": "-2d"}, {"buyer": "bob", "at": "+1h"}, {"buyer": "cid", "at": "+3h"}]}])"));
    useSeller();
    settings().storeqtyone = 0;
    typed = QStringLiteral("1100009102");
    // A row for each sale, and one listing row that alone carries the mark.
    const auto expectRows = [this](const QSet<QString>& buyers) {
        const ItemRows rows = itemRows(typed);
        EXPECT_EQ(rows.buyers, buyers);
        EXPECT_EQ(rows.listingRows, 1);
        EXPECT_EQ(rows.markedListingRows, 1);
        EXPECT_EQ(rows.markedSales, 0);
    };
    addTypedAuctions(typed);
    expectRows({"ann"});

    // bob buys: the re-read of manually added items records his sale, and the listing row that
    // replaced the old one keeps the mark.
    sim->advanceClock(2 * 3600);
    refreshmanualitems();
    expectRows({"ann", "bob"});

    // cid buys: a whole refresh, where the seller's list shows the item too.
    sim->advanceClock(2 * 3600);
    refreshdata();
    expectRows({"ann", "bob", "cid"});

    // Its rows rebuilt by Refresh Selected Items: the listing row read again keeps the mark.
    refreshSelectedListingRow();
    expectRows({"ann", "bob", "cid"});
}

TEST_F(ManualAdd, ARunningMultiQuantityAuctionAddedByHandGetsItsOwnMarkedRowUntilItsWinnersReplaceIt)
{
    sim->loadScenarioJson(fewItems(kRunningLot));
    useSeller();
    typed = QStringLiteral("1100006701");
    addTypedAuctions(typed);
    const int row = rowOf(typed);
    ASSERT_GT(row, 0);
    EXPECT_EQ(itemRows(typed).buyers.size() + itemRows(typed).listingRows, 1u) << "one row for the running lot";
    EXPECT_EQ(cellOf(row, "Manually Added"), QStringLiteral("1"));
    EXPECT_EQ(cellOf(row, "ES"), QStringLiteral("0"));
    EXPECT_FALSE(cellOf(row, "Key").isEmpty());
    EXPECT_FALSE(cellOf(row, "Description").isEmpty());

    refreshmanualitems();
    ASSERT_GT(rowOf(typed), 0);
    EXPECT_EQ(itemRows(typed).buyers.size() + itemRows(typed).listingRows, 1u);
    EXPECT_EQ(cellOf(rowOf(typed), "Manually Added"), QStringLiteral("1"));

    // Ended: its winners' rows replace it, and none is read again.
    sim->advanceClock(2 * 86400);
    refreshmanualitems();
    const ItemRows ended = itemRows(typed);
    EXPECT_EQ(ended.buyers, (QSet<QString>{"ann", "bob"}));
    EXPECT_EQ(ended.listingRows, 0);
    EXPECT_EQ(ended.markedSales, 0);
}

TEST_F(ManualAdd, AStoreOrMultiQuantityItemWithASaleInAnotherFolderIsNotAddedAgain)
{
    sim->loadScenarioJson(fewItems(R"([
        {"itemnumber": "1100009102", "title": "Ship Lantern", "format": "store", "price": "25.00", "quantity": 6,
         "starts": "-5d", "purchases": [{"buyer": "ann", "at": "-2d"}]},
        {"itemnumber": "1100006701", "title": "Lot of Lamps", "startingbid": "4.00", "quantity": 3, "starts": "-8d",
         "ends": "-1d", "bids": [{"bidder": "bob", "amount": "5.00", "at": "-5d"},
                                 {"bidder": "ann", "amount": "6.00", "quantity": 2, "at": "-4d"}]},
        {"itemnumber": "1100009401", "title": "Oak Chair", "startingbid": "20.00", "starts": "-9d", "ends": "-2d",
         "bids": [{"bidder": "ann", "amount": "25.00", "at": "-3d"}]}])"));
    useSeller();
    settings().storeqtyone = 0;
    // The seller moved the store sale (its listing row stayed behind in no folder) and one winner of
    // the lot to "Shipped"; the single item's sale too.
    writeFolder(QStringLiteral("ST-Shipped"), [](Grid& shipped) {
        storekit::addRecord(shipped, {{"Item #", "1100009102"}, {"Key", "40"}, {"UserID", "ann"}, {"Store", "1"}});
        storekit::addRecord(shipped, {{"Item #", "1100006701"}, {"Key", "41"}, {"UserID", "bob"}, {"DI", "1"}});
        storekit::addRecord(shipped, {{"Item #", "1100009401"}, {"Key", "42"}, {"UserID", "ann"}});
    });
    newstorewinnersgrid().AddItem({QStringLiteral("ann0101260000"), QStringLiteral("1100009102")});
    const int listEntries = newstorewinnersgrid().Rows();
    typed = QStringLiteral("1100009102, 1100006701, 1100009401");
    {
        ScriptedDialogHost host;
        host.expectMessage("Items Not Added", test::containing(QStringLiteral("Moved to another Folder:\n1100009102, 1100006701")),
                           MsgResult::Ok);
        addTypedAuctions(typed);
    }
    EXPECT_LT(rowOf(QStringLiteral("1100009102")), 0);
    EXPECT_LT(rowOf(QStringLiteral("1100006701")), 0);
    EXPECT_EQ(newstorewinnersgrid().Rows(), listEntries) << "its recorded sales are not forgotten";
    for (const auto& r : sim->requests())
        EXPECT_FALSE(r.path.startsWith(QLatin1String("/bids"))) << r.path.toStdString();
    // A single item is added as the seller asks, wherever its sale lives.
    EXPECT_GT(rowOf(QStringLiteral("1100009401")), 0);
    EXPECT_FALSE(isBusy());
}

// The update notice is the first thing the seller meets of it: before its page opens in the browser
// and before the items are read on, not after the whole run. Refresh Data stops at it: it shows
// where the refresh stops, before the closing steps, not after them.
TEST_F(ManualAdd, TheUpdateNoticeComesBeforeItsPageOpensAndTheItemsAreRead)
{
    settings().checkupdate = true;
    sim->setUpdateVersion(QStringLiteral("99.0"));
    const struct {
        const char* name;
        std::function<void()> command;
        bool readsItems; // the items are read anyway after a failed sign-in
    } rows[] = {
        {"Manually Add Auctions",
         [] { addTypedAuctions(QStringLiteral("110245780101")); },
         true},
        {"Refresh Data", [] { refreshdata(); }, false},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        settings().updatecheckdate = QStringLiteral("Mar-03-2026");
        opened.clear();
        int reads = 0;
        onStatus = [&reads](const QString& shown) { reads += shown.startsWith(QLatin1String("Accessing Item #")) ? 1 : 0; };
        size_t pagesOpenedBefore = 0;
        int readsBefore = 0;
        bool refreshRunningAtTheNotice = false;
        {
            ScriptedDialogHost host;
            host.expectMessage("Update Available", "Please Update your Brindlemark!", MsgResult::Ok)
                .whenShown([&] {
                    pagesOpenedBefore = opened.size();
                    readsBefore = reads;
                    refreshRunningAtTheNotice = refreshrunning();
                });
            row.command();
            EXPECT_EQ(host.pending(), 0);
        }
        onStatus = nullptr;
        EXPECT_EQ(pagesOpenedBefore, 0u) << "the update page opened before the notice";
        EXPECT_EQ(readsBefore, 0) << "the items were read before the notice";
        ASSERT_EQ(opened.size(), 1u);
        EXPECT_TRUE(opened[0].endsWith(QLatin1String("/update.htm")));
        if (row.readsItems) {
            EXPECT_GT(reads, 0);
        } else {
            EXPECT_TRUE(refreshRunningAtTheNotice) << "the notice came after the refresh's closing steps";
            EXPECT_FALSE(refreshrunning());
        }
    }
}

// The day's update check, run by the sign-in, finds a newer version: the sign-in stops, and by the
// rule of a failed sign-in the items are read anyway. The check's stop of the refresh it thinks it
// runs is not a Stop of the adding, and it must not end the busy state the adding runs in.
TEST_F(ManualAdd, AnUpdateNoticeAtTheSignInStillAddsTheItemsWhileBusy)
{
    settings().checkupdate = true;
    settings().updatecheckdate = QStringLiteral("Mar-03-2026");
    sim->setUpdateVersion(QStringLiteral("99.0"));
    typed = QStringLiteral("110245780101, 110245780106");
    int reads = 0;
    int readsWhileBusy = 0;
    onStatus = [&](const QString& shown) {
        if (!shown.startsWith(QLatin1String("Accessing Item #")))
            return;
        ++reads;
        readsWhileBusy += isBusy() && windowstate().busy.isBusy() ? 1 : 0;
    };
    {
        ScriptedDialogHost host;
        // The update notice is the sign-in's one word: no "eBay Sign-in Failed" after it.
        host.expectMessage("Update Available", "Please Update your Brindlemark!", MsgResult::Ok);
        addTypedAuctions(typed);
    }
    onStatus = nullptr;
    EXPECT_GT(rowOf(QStringLiteral("110245780101")), 0);
    EXPECT_GT(rowOf(QStringLiteral("110245780106")), 0);
    EXPECT_GT(reads, 0);
    EXPECT_EQ(readsWhileBusy, reads) << "the grids stay closed to edits while the pages are read";
    EXPECT_FALSE(g().dialogcancelled);
    EXPECT_FALSE(isBusy());

    // The seller's own Stop during a sign-in that then fails is still a Stop: nothing is read.
    fromgrid().setRows(1);
    reads = 0;
    sim->setFailure(Site::Ebay, QStringLiteral("/ws/signinanswer"), sim::PageMode::Down);
    onStatus = [&](const QString& shown) {
        if (shown == QLatin1String("Signing in to eBay..."))
            g().dialogcancelled = true; // Stop, as the command sets it while the window is busy
        reads += shown.startsWith(QLatin1String("Accessing Item #")) ? 1 : 0;
    };
    {
        ScriptedDialogHost host;
        host.expectMessage("eBay Sign-in Failed", test::containing("Couldn't Sign in to eBay"), MsgResult::Ok);
        addTypedAuctions(typed);
    }
    onStatus = nullptr;
    EXPECT_EQ(reads, 0);
    EXPECT_EQ(recordsOf(fromgrid()), 0);
    EXPECT_FALSE(g().dialogcancelled);
    EXPECT_FALSE(isBusy());
}

// Whether an item with a sale in another folder is a store or multi-quantity one is read from its
// page. A page that could not be read says nothing: the item is not added, or a second read that
// succeeds would record the sale that lives in the other folder here once more.
TEST_F(ManualAdd, AnItemWithASaleElsewhereWhosePageFailsOnceIsNotAddedAgain)
{
    sim->loadScenarioJson(fewItems(R"([{"itemnumber": "1100009102", "title": "Ship Lantern", "format": "store",
        "price": "25.00", "quantity": 6, "starts": "-5d", "purchases": [{"buyer": "ann", "at": "-2d"}]}])"));
    useSeller();
    settings().storeqtyone = 0;
    writeFolder(QStringLiteral("ST-Shipped"), [](Grid& shipped) {
        storekit::addRecord(shipped, {{"Item #", "1100009102"}, {"Key", "40"}, {"UserID", "ann"}, {"Store", "1"}});
    });
    typed = QStringLiteral("1100009102");
    // The item page fails for the first look (both its attempts, under one status text) and
    // answers from then on.
    sim->setFailure(Site::Ebay, QStringLiteral("/itm"), sim::PageMode::Garbage);
    int looks = 0;
    onStatus = [&](const QString& shown) {
        if (shown.startsWith(QLatin1String("Accessing Item #")) && ++looks == 2)
            sim->setFailure(Site::Ebay, QStringLiteral("/itm"), sim::PageMode::Normal);
    };
    {
        ScriptedDialogHost host;
        host.expectMessage("Items Not Added", test::containing(QStringLiteral("1100009102")), MsgResult::Ok);
        addTypedAuctions(typed);
    }
    onStatus = nullptr;
    EXPECT_TRUE(itemRows(typed).buyers.isEmpty()) << "ann's sale lives in Shipped";
    EXPECT_LT(rowOf(typed), 0);
}

// Manual add ended early (here the program is told to end while the second item is read, so every
// web step stops): the sales recorded before stay in the folder, which the program saves as it
// closes, so the store-winner file must hold them too, or the next refresh records them again.
TEST_F(ManualAdd, AnAddingEndedEarlySavesTheStoreSalesItRecorded)
{
    sim->loadScenarioJson(fewItems(R"([{"itemnumber": "1100009102", "title": "Ship Lantern", "format": "store",
        "price": "25.00", "quantity": 6, "starts": "-5d", "purchases": [{"buyer": "ann", "at": "-2d"}]},
        {"itemnumber": "1100009401", "title": "Oak Chair", "startingbid": "20.00", "starts": "-2d", "ends": "+2d"}])"));
    useSeller();
    settings().storeqtyone = 0;
    typed = QStringLiteral("1100009102, 1100009401");
    onStatus = [](const QString& shown) {
        if (shown == QLatin1String("Accessing Item #1100009401"))
            webg().programending = true;
    };
    addTypedAuctions(typed);
    onStatus = nullptr;
    webg().programending = false;
    ASSERT_EQ(itemRows(QStringLiteral("1100009102")).buyers, (QSet<QString>{"ann"}));
    Grid saved;
    ASSERT_TRUE(QFile::exists(g().apppath + QStringLiteral("/Data/storewin.dat")));
    saved.LoadGrid(g().apppath + QStringLiteral("/Data/storewin.dat"));
    EXPECT_EQ(saved.Rows(), 1);
    EXPECT_FALSE(webg().manualadding);
    EXPECT_FALSE(isBusy());
}

// The mark a sale carries from a manually added store item's listing row to the one added again
// behind it belongs to that listing: an item that sold out and ended takes it nowhere, not even to
// a listing of the same number that the seller's list brings later.
TEST_F(ManualAdd, AStoreItemThatSoldOutLeavesNoMarkForALaterListingOfItsNumber)
{
    sim->loadScenarioJson(fewItems(R"([{"itemnumber": "9402", "title": "Tin Sign", "format": "store",
        "price": "15.00", "quantity": 1, "starts": "-9d", "purchases": [{"buyer": "ann", "at": "+1h"}]}])"));
    useSeller();
    settings().storeqtyone = 0;
    typed = QStringLiteral("9402");
    addTypedAuctions(typed);
    ASSERT_EQ(itemRows(typed).markedListingRows, 1);
    // ann buys the only one: the item ends sold.
    sim->advanceClock(2 * 3600);
    refreshmanualitems();
    ASSERT_EQ(itemRows(typed).buyers, (QSet<QString>{"ann"}));
    ASSERT_EQ(itemRows(typed).listingRows, 0);

    // Listed again under the same number, found by the seller's list.
    sim->loadScenarioJson(fewItems(R"([{"itemnumber": "9402", "title": "Tin Sign", "format": "store",
        "price": "15.00", "quantity": 1, "starts": "-1h", "ends": "+5d"}])"));
    useSeller();
    refreshdata();
    const ItemRows rows = itemRows(typed);
    EXPECT_EQ(rows.listingRows, 1);
    EXPECT_EQ(rows.markedListingRows, 0) << "the seller's list shows it; no one added it by hand";
}

// A manually added item whose pages cannot be read when the refresh reads it again keeps its rows
// as they were: nothing is merged from a page that was never read.
TEST_F(ManualAdd, AManuallyAddedItemWhosePagesCannotBeReadKeepsItsRowsAtTheNextRefresh)
{
    settings().storeqtyone = 0;
    typed = QStringLiteral("110245780101, 110245750501"); // a single item and a store item with sales
    addTypedAuctions(typed);
    ASSERT_EQ(cellOf(rowOf(QStringLiteral("110245780101")), "Manually Added"), QStringLiteral("1"));
    ASSERT_EQ(itemRows(QStringLiteral("110245750501")).markedListingRows, 1);
    const std::vector<std::string> before = folderRows();
    for (const char* page : {"/itm", "/bids"}) {
        for (const BrokenPage& broken : kBrokenPages) {
            SCOPED_TRACE(std::string(page) + ": " + broken.name);
            sim->setFailure(Site::Ebay, QString::fromLatin1(page), broken.mode);
            refreshmanualitems();
            sim->setFailure(Site::Ebay, QString::fromLatin1(page), sim::PageMode::Normal);
            EXPECT_EQ(folderRows(), before);
        }
    }
}

// A running store item added by hand is read again at every refresh; its listing row keeps the
// starting bid it was added with, as an item the seller's list brings does.
TEST_F(ManualAdd, ARunningStoreItemAddedByHandKeepsItsStartingBidAtEveryRefresh)
{
    sim->loadScenarioJson(fewItems(R"([{"itemnumber": "1100009102", "title": "Ship Lantern", "format": "store",
        "price": "25.00", "quantity": 6, "starts": "-5d", "purchases": [{"buyer": "ann", "at": "-2d"}]}])"));
    useSeller();
    settings().storeqtyone = 0;
    typed = QStringLiteral("1100009102");
    const auto listingStartingBid = [this] {
        for (int r = 1; r < fromgrid().Rows(); ++r)
            if (cellOf(r, "Item #") == typed && cellOf(r, "UserID").isEmpty())
                return cellOf(r, "Starting Bid");
        return QStringLiteral("<no listing row>");
    };
    addTypedAuctions(typed);
    const QString added = listingStartingBid();
    ASSERT_FALSE(added.isEmpty());
    for (int refresh = 1; refresh <= 2; ++refresh) {
        SCOPED_TRACE(refresh);
        refreshdata();
        EXPECT_EQ(listingStartingBid(), added);
    }
    // The same as the starting bid of the item brought by the seller's list alone.
    fromgrid().setRows(1);
    resetRefreshBook();
    refreshdata();
    EXPECT_EQ(listingStartingBid(), added);
}

// A store item added by hand, refreshed every way while it sells, at its own price, at a best
// offer and at prices the seller revised, until it sells out: its listing row
// keeps the listing's starting bid, and each sale its own price.
TEST_F(ManualAdd, AStoreItemAddedByHandKeepsTheListingsStartingBidThroughATimelineOfSalesAtOtherPrices)
{
    sim->loadScenarioJson(fewItems(R"([{"itemnumber": "1100009103", "title": "Ship Lantern", "format": "store",
        "price": "25.00", "quantity": 6, "starts": "-5d",
        "purchases": [{"buyer": "ann", "at": "-2d"}, {"buyer": "bob", "offer": "20.00", "at": "+1h"},
                      {"buyer": "cid", "price": "30.00", "at": "+3h"}, {"buyer": "ann", "quantity": 2, "at": "+5h"},
                      {"buyer": "bob", "price": "19.50", "at": "+7h"}]}])"));
    useSeller();
    settings().storeqtyone = 0;
    typed = QStringLiteral("1100009103");
    const auto expectPrices = [this](const char* step, const QStringList& sales) {
        SCOPED_TRACE(step);
        QStringList seen;
        int listingRows = 0;
        for (int r = 1; r < fromgrid().Rows(); ++r) {
            if (cellOf(r, "Item #") != typed)
                continue;
            if (cellOf(r, "UserID").isEmpty()) {
                ++listingRows;
                EXPECT_EQ(Cents::ofCell(cellOf(r, "Starting Bid")), Cents(2500)) << "the listing row";
            } else {
                seen << cellOf(r, "UserID") + QLatin1Char(' ') + Cents::ofCell(cellOf(r, "Current Bid")).text();
                EXPECT_EQ(Cents::ofCell(cellOf(r, "Starting Bid")), Cents(2500)) << "the sale of " << cellOf(r, "UserID").toStdString();
            }
        }
        seen.sort();
        EXPECT_EQ(seen.join(QStringLiteral(", ")).toStdString(), sales.join(QStringLiteral(", ")).toStdString());
        return listingRows;
    };
    addTypedAuctions(typed);
    EXPECT_EQ(expectPrices("added", {"ann 25.00"}), 1);
    sim->advanceClock(2 * 3600);
    refreshmanualitems();
    EXPECT_EQ(expectPrices("the manual items read again", {"ann 25.00", "bob 20.00"}), 1);
    sim->advanceClock(2 * 3600);
    refreshdata();
    EXPECT_EQ(expectPrices("a refresh", {"ann 25.00", "bob 20.00", "cid 30.00"}), 1);
    sim->advanceClock(2 * 3600);
    refreshSelectedListingRow();
    EXPECT_EQ(expectPrices("Refresh Selected", {"ann 25.00", "ann 25.00", "bob 20.00", "cid 30.00"}), 1);
    sim->advanceClock(2 * 3600);
    refreshdata();
    EXPECT_EQ(expectPrices("sold out", {"ann 25.00", "ann 25.00", "bob 19.50", "bob 20.00", "cid 30.00"}), 0);
    refreshdata();
    EXPECT_EQ(expectPrices("a refresh after", {"ann 25.00", "ann 25.00", "bob 19.50", "bob 20.00", "cid 30.00"}), 0);
}

// Manual Add adds to the folder shown, but the refresh reads again only the items added to
// "Current & Recent": shown another folder, the seller is asked first.
TEST_F(ManualAdd, AddingToAFolderTheRefreshDoesNotReadAgainAsksFirst)
{
    g().currentfolderkey = QStringLiteral("ST-Completed");
    typed = QStringLiteral("110245780101");
    {
        ScriptedDialogHost host;
        host.expectMessage("Manually Add Auctions", test::containing(QStringLiteral("\"Completed\"")), MsgResult::No);
        addTypedAuctions(typed);
    }
    EXPECT_TRUE(sim->requests().empty()) << "No: nothing is read or added";
    EXPECT_EQ(recordsOf(fromgrid()), 0);
    {
        ScriptedDialogHost host;
        host.expectMessage("Manually Add Auctions", test::containing(QStringLiteral("\"Current & Recent\"")),
                           MsgResult::Yes);
        addTypedAuctions(typed);
    }
    EXPECT_EQ(recordsOf(fromgrid()), 1);
    EXPECT_EQ(cellOf(1, "Manually Added"), QStringLiteral("1"));
}

// Adding items by hand or refreshing selected ones records store sales on the store-winner list, which
// says they are recorded. A list that cannot be written is told, as a refresh tells it: kept silent,
// the folder saved later holds the sales while the list on the disk does not, and the next refresh
// records them a second time.
TEST_F(ManualAdd, AStoreWinnerListThatCannotBeSavedIsToldAfterAddingOrRefreshingSelectedItems)
{
    sim->loadScenarioJson(fewItems(R"([{"itemnumber": "1100009102", "title": "Ship Lantern", "format": "store",
        "price": "25.00", "quantity": 6, "starts": "-5d", "purchases": [{"buyer": "ann", "at": "-2d"}]}])"));
    useSeller();
    settings().storeqtyone = 0;
    settings().autocheckout = 0;
    typed = QStringLiteral("1100009102");
    // A folder where the list's file must go: every write of it fails.
    QDir().mkpath(g().apppath + QStringLiteral("/Data/storewin.dat"));
    {
        ScriptedDialogHost host;
        host.expectMessage("Error Saving Data", test::containing(QStringLiteral("storewin.dat")), MsgResult::Ok);
        addTypedAuctions(typed);
    }
    ASSERT_EQ(itemRows(typed).buyers, QSet<QString>{"ann"});
    for (int r = 1; r < fromgrid().Rows(); ++r)
        if (cellOf(r, "Item #") == typed)
            fromgrid().setSelectedRows({r});
    {
        ScriptedDialogHost host;
        host.expectMessage("Confirm Refresh Selected", "Refresh Selected Items ?", MsgResult::Yes);
        // The list's undo copy cannot be made either: the refresh ends there, told once.
        host.expectMessage("Error Backing Up Data", test::containing(QStringLiteral("storewin.dat")), MsgResult::Ok);
        refreshselecteditems();
    }
    EXPECT_EQ(itemRows(typed).buyers, QSet<QString>{"ann"});
}

// The undo copies hold the records the seller had when the refresh began, also those not saved yet
// (items just added by hand): an undo gives them back, not an older file without them.
TEST_F(ManualAdd, AnUndoGivesBackTheItemsAddedByHandJustBeforeTheRefresh)
{
    const struct {
        const char* name;
        std::function<void()> refresh;
    } cases[] = {
        {"a refresh", [] { refreshdata(); }},
        {"Refresh Selected Items",
         [] {
             fromgrid().setSelectedRows({1});
             ScriptedDialogHost host;
             host.expectMessage("Confirm Refresh Selected", "Refresh Selected Items ?", MsgResult::Yes);
             refreshselecteditems();
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        freshDemoSeller();
        for (const char* copy : {"undocurrent.dat", "undoended.dat", "undostorewin.dat", "undoset.dat"})
            QFile::remove(g().apppath + QStringLiteral("/Data/") + QLatin1String(copy));
        ASSERT_TRUE(loadfolder(kCurrent));
        typed = QStringLiteral("110245780101");
        addTypedAuctions(typed);
        ASSERT_GT(rowOf(typed), 0);
        c.refresh();
        {
            ScriptedDialogHost host;
            host.expectMessage("Confirm Undo Refresh", test::TextMatch(), MsgResult::Yes);
            host.expectMessage("Refresh Undone", "Current & Recent Data Restored", MsgResult::Ok);
            showFailures(undorefresh(askUndoRefresh));
        }
        const int row = rowOf(typed);
        ASSERT_GT(row, 0) << "the item added before the refresh is there again";
        EXPECT_EQ(cellOf(row, "Manually Added"), QStringLiteral("1"));
        EXPECT_EQ(recordsOf(fromgrid()), 1);
    }
}

// Manual Add of an ended lot whose winners cannot be read yet (its table lists nobody, or its bid
// history does not come) keeps the lot's row, marked, so that the refresh reads it again as the
// message says; once its winners are listed they are recorded once.
TEST_F(ManualAdd, AnEndedLotWhoseWinnersAreNotReadKeepsARowTheRefreshReadsAgain)
{
    for (const bool historyMissing : {false, true}) {
        SCOPED_TRACE(historyMissing ? "bid history missing" : "winners not listed");
        freshDemoSeller();
        sim->loadScenarioJson(lotWithLateWinners());
        useSeller();
        sim->advanceClock(2 * 3600); // ended, its winners not listed
        if (historyMissing)
            sim->setFailure(Site::Ebay, QStringLiteral("/bids"), sim::PageMode::Missing);
        const QString lot = QStringLiteral("1100006801");
        typed = lot;
        {
            ScriptedDialogHost host;
            host.expectMessage("Manual Add Incomplete",
                               test::containing(historyMissing ? QStringLiteral("the bid history of item 1100006801")
                                                               : QStringLiteral("the winners table of item 1100006801")),
                               MsgResult::Ok);
            addTypedAuctions(typed);
        }
        sim->setFailure(Site::Ebay, QStringLiteral("/bids"), sim::PageMode::Normal);
        ASSERT_EQ(itemRows(lot).listingRows, 1) << "a row the next refresh reads again";
        EXPECT_EQ(itemRows(lot).markedListingRows, 1);
        EXPECT_TRUE(itemRows(lot).buyers.isEmpty());
        EXPECT_NE(cellOf(rowOf(lot), "ES"), QStringLiteral("1")) << "not filed as unsold";
        EXPECT_EQ(cellOf(rowOf(lot), "DI"), QStringLiteral("1"));

        sim->advanceClock(4 * 3600); // the winners listed
        refreshmanualitems();
        expectLotWinnersOnce(lot);
        refreshmanualitems();
        expectLotWinnersOnce(lot);
    }
}

} // namespace bm::refreshdriver_test
