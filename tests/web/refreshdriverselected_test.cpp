// Refreshing selected records from their items' pages.

#include "refreshdriverkit.h"

namespace bm::refreshdriver_test {

// Refreshing selected records from their items' pages.
class RefreshSelected : public ManualAdd
{
protected:
    int itemPageRequests(const QString& item) const
    {
        int n = 0;
        for (const auto& r : sim->requests())
            n += r.site == QLatin1String("ebay") && r.path.contains(item) ? 1 : 0;
        return n;
    }
};

TEST_F(RefreshSelected, NothingSelectedOrNoAsksNothingOfEbay)
{
    storekit::addRecord(fromgrid(), {{"Item #", "110245780101"}, {"Key", "1"}});
    refreshselecteditems();   // no selection: no question either
    fromgrid().setSelectedRows({1});
    {
        ScriptedDialogHost host;
        host.expectMessage("Confirm Refresh Selected", "Refresh Selected Items ?", MsgResult::No);
        refreshselecteditems();
    }
    EXPECT_TRUE(sim->requests().empty());
}

TEST_F(RefreshSelected, OnlyEbayItemsAreReadAndTheirRowsRewrittenKeepingAnEndedState)
{
    storekit::addRecord(fromgrid(), {{"Item #", "110245780101"}, {"Key", "1"}, {"ES", ""}, {"Shipping", "4.00"}});
    storekit::addRecord(fromgrid(), {{"Item #", "N/A"}, {"Key", "2"}});
    storekit::addRecord(fromgrid(), {{"Item #", "110245BA0101"}, {"Key", "3"}});
    storekit::addRecord(fromgrid(), {{"Item #", "110245780106"}, {"Key", "4"}, {"ES", "3"}});
    fromgrid().setSelectedRows({1, 2, 3, 4});
    {
        ScriptedDialogHost host;
        host.expectMessage("Confirm Refresh Selected", "Refresh Selected Items ?", MsgResult::Yes);
        refreshselecteditems();
    }
    EXPECT_GT(itemPageRequests(QStringLiteral("110245780101")), 0);
    EXPECT_EQ(itemPageRequests(QStringLiteral("110245BA0101")), 0);
    EXPECT_EQ(cellOf(1, "Current Bid"), QStringLiteral("36.50"));
    EXPECT_EQ(cellOf(1, "UserID"), QStringLiteral("camera_doc"));
    EXPECT_EQ(cellOf(1, "ES"), QStringLiteral("0"));
    EXPECT_EQ(cellOf(1, "Shipping"), QStringLiteral("4.00")) << "a charge the row holds stays";
    EXPECT_TRUE(cellOf(2, "Description").isEmpty());
    EXPECT_EQ(cellOf(4, "ES"), QStringLiteral("3")) << "a row marked ended keeps its state";
    EXPECT_EQ(windowstate().status.text(), QStringLiteral("Any eBay Store Items or Dutch Auctions were Removed and Replaced"));
    EXPECT_FALSE(windowstate().busy.isBusy());
}

TEST_F(RefreshSelected, AStoreItemWithAnInvoicedSaleKeepsItsRowsAndTheSellerIsTold)
{
    const QString store = QStringLiteral("110245750501");
    storekit::addRecord(fromgrid(), {{"Item #", "110245750501"}, {"Key", "1"}, {"Store", "1"}});
    storekit::addRecord(fromgrid(),
                        {{"Item #", "110245750501"}, {"Key", "2"}, {"Store", "1"}, {"UserID", "camera_doc"},
                         {"Invoice #", "1001"}});
    const QStringList before = {cellOf(1, "Key"), cellOf(2, "Key"), cellOf(2, "Invoice #")};
    fromgrid().setSelectedRows({1});
    {
        ScriptedDialogHost host;
        host.expectMessage("Confirm Refresh Selected", "Refresh Selected Items ?", MsgResult::Yes);
        host.expectMessage("Items Not Refreshed", test::containing(store), MsgResult::Ok);
        refreshselecteditems();
    }
    EXPECT_EQ(recordsOf(fromgrid()), 2);
    EXPECT_EQ((QStringList{cellOf(1, "Key"), cellOf(2, "Key"), cellOf(2, "Invoice #")}), before);
}

TEST_F(RefreshSelected, ARunningMultiQuantityRowKeepsItsDutchBidsAndSubTotal)
{
    sim->loadScenarioJson(fewItems(kRunningLot));
    useSeller();
    // As the seller's list left it, before ann's bid raised the lot's price.
    storekit::addRecord(fromgrid(), {{"Item #", "1100006701"}, {"Key", "1"}, {"DI", "1"}, {"ES", "0"}, {"Qty", "3"},
                                     {"Dutch Bids", "2"}, {"Current Bid", "4.00"}, {"SubTotal", "8.00"}});
    fromgrid().setSelectedRows({1});
    {
        ScriptedDialogHost host;
        host.expectMessage("Confirm Refresh Selected", "Refresh Selected Items ?", MsgResult::Yes);
        refreshselecteditems();
    }
    ASSERT_EQ(recordsOf(fromgrid()), 1);
    EXPECT_EQ(cellOf(1, "Description"), QStringLiteral("Lot of Lamps")) << "the row was read again";
    EXPECT_EQ(cellOf(1, "Current Bid"), QStringLiteral("6.00"));
    EXPECT_EQ(cellOf(1, "Dutch Bids"), QStringLiteral("2")) << "the item page shows no count of bids";
    EXPECT_EQ(cellOf(1, "SubTotal"), QStringLiteral("12.00")) << "the new bid over the count kept";
    EXPECT_EQ(cellOf(1, "ES"), QStringLiteral("0"));
}

// Whether a store or multi-quantity item's sales were moved to another folder is read from the
// folders themselves: neither the store-winner list nor the shown folder's count can tell.
TEST_F(RefreshSelected, AnItemWithASaleInAnotherFolderKeepsItsRowsWhateverTheStoreWinnerListSays)
{
    sim->loadScenarioJson(fewItems(R"([
        {"itemnumber": "1100009102", "title": "Ship Lantern", "format": "store", "price": "25.00", "quantity": 6,
         "starts": "-5d", "purchases": [{"buyer": "ann", "at": "-2d"}, {"buyer": "bob", "at": "-1d"}]},
        {"itemnumber": "1100006701", "title": "Lot of Lamps", "startingbid": "4.00", "quantity": 3, "starts": "-8d",
         "ends": "-1d", "bids": [{"bidder": "bob", "amount": "5.00", "at": "-5d"},
                                 {"bidder": "ann", "amount": "6.00", "quantity": 2, "at": "-4d"}]}])"));
    useSeller();
    settings().storeqtyone = 0;
    struct Case {
        const char* name;
        const char* item;
        bool bobShipped;   // bob's sale moved to "Shipped"
        int listEntries;   // entries of the item on the store-winner list
        bool kept;
        bool damagedFolder = false; // another folder's file cannot be read: it may hold the sale
    } cases[] = {
        {"store sale moved, both sales on the list", "1100009102", true, 2, true},
        {"store sale moved, the list lost its entries", "1100009102", true, 0, true},
        {"lot winner moved (winners are never on the list)", "1100006701", true, 0, true},
        {"store sale deleted by the seller", "1100009102", false, 2, false},
        {"store sale deleted, another folder unreadable", "1100009102", false, 2, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString item = QString::fromLatin1(c.item);
        const bool store = item == QLatin1String("1100009102");
        fromgrid().setRows(1);
        newstorewinnersgrid().setRows(0);
        QFile::remove(folderfilepath(QStringLiteral("ST-Shipped")));
        QFile::remove(folderfilepath(QStringLiteral("ST-Returned")));
        if (c.damagedFolder)
            storekit::writeBytes(folderfilepath(QStringLiteral("ST-Returned")), "not a folder file");
        if (store)
            storekit::addRecord(fromgrid(), {{"Item #", "1100009102"}, {"Key", "1"}, {"Store", "1"}, {"ES", "0"}});
        storekit::addRecord(fromgrid(), {{"Item #", c.item}, {"Key", "2"}, {"UserID", "ann"}, {"ES", "3"},
                                         {"Store", store ? "1" : ""}, {"DI", store ? "" : "1"}});
        if (c.bobShipped)
            writeFolder(QStringLiteral("ST-Shipped"), [&c, store](Grid& shipped) {
                storekit::addRecord(shipped, {{"Item #", c.item}, {"Key", "3"}, {"UserID", "bob"}, {"ES", "3"},
                                              {"Store", store ? "1" : ""}, {"DI", store ? "" : "1"}});
            });
        for (int i = 0; i < c.listEntries; ++i)
            newstorewinnersgrid().AddItem({QStringLiteral("buyer%1").arg(i), item});
        const QStringList before = [] {
            QStringList keys;
            for (int r = 1; r < fromgrid().Rows(); ++r)
                keys << fromgrid().text(r, QStringLiteral("Key"));
            return keys;
        }();
        fromgrid().setSelectedRows({fromgrid().Rows() - 1});
        {
            ScriptedDialogHost host;
            host.expectMessage("Confirm Refresh Selected", "Refresh Selected Items ?", MsgResult::Yes);
            if (c.kept)
                host.expectMessage("Items Not Refreshed", test::containing(item), MsgResult::Ok);
            refreshselecteditems();
        }
        QStringList keys;
        QSet<QString> buyers;
        for (int r = 1; r < fromgrid().Rows(); ++r) {
            keys << fromgrid().text(r, QStringLiteral("Key"));
            if (!fromgrid().text(r, QStringLiteral("UserID")).isEmpty())
                buyers << fromgrid().text(r, QStringLiteral("UserID"));
        }
        if (c.kept) {
            EXPECT_EQ(keys, before) << "the rows stay as they were";
        } else {
            // Rebuilt from the pages: both sales again, the deleted one among them.
            EXPECT_EQ(buyers, (QSet<QString>{"ann", "bob"}));
        }
    }
}

// An item whose pages cannot be read when it is refreshed keeps its rows as they were: a store
// item's sales were dropped before its pages were asked for, so they come back, and so do its
// store-winner entries; a single item's row is not written from a page that was never read.
TEST_F(RefreshSelected, AnItemWhosePagesCannotBeReadKeepsItsRowsAndRecordedSales)
{
    sim->loadScenarioJson(fewItems(R"([{"itemnumber": "1100009102", "title": "Ship Lantern", "format": "store",
        "price": "25.00", "quantity": 6, "starts": "-5d",
        "purchases": [{"buyer": "ann", "at": "-2d"}, {"buyer": "bob", "at": "-1d"}]},
        {"itemnumber": "1100009401", "title": "Oak Chair", "startingbid": "20.00", "starts": "-2d", "ends": "+2d",
         "bids": [{"bidder": "cid", "amount": "25.00", "at": "-1d"}]}])"));
    useSeller();
    settings().storeqtyone = 0;
    const QString store = QStringLiteral("1100009102");
    const QString single = QStringLiteral("1100009401");
    for (const char* page : {"/itm", "/bids"}) {
        SCOPED_TRACE(page);
        fromgrid().setRows(1);
        newstorewinnersgrid().setRows(0);
        // The items as a refresh left them: both sales recorded, the listing row behind them.
        typed = store + QStringLiteral(",") + single;
        addTypedAuctions(typed);
        ASSERT_EQ(itemRows(store).buyers, (QSet<QString>{"ann", "bob"}));
        ASSERT_EQ(cellOf(rowOf(single), "UserID"), QStringLiteral("cid"));
        const std::vector<std::string> before = folderRows();
        const int entries = newstorewinnersgrid().Rows();
        ASSERT_EQ(entries, 2);

        // A single item has no bid-history page to miss: only its item page may fail it.
        const bool itemPage = QLatin1String(page) == QLatin1String("/itm");
        sim->setFailure(Site::Ebay, QString::fromLatin1(page), sim::PageMode::Missing);
        fromgrid().setSelectedRows(itemPage ? std::vector<int>{rowOf(store), rowOf(single)} : std::vector<int>{rowOf(store)});
        {
            ScriptedDialogHost host;
            host.expectMessage("Confirm Refresh Selected", "Refresh Selected Items ?", MsgResult::Yes);
            host.expectMessage("Refresh Incomplete",
                               test::containing(itemPage ? QStringLiteral("the item page of item ") + store
                                                         : QStringLiteral("the bid history of item ") + store),
                               MsgResult::Ok);
            refreshselecteditems();
        }
        sim->setFailure(Site::Ebay, QString::fromLatin1(page), sim::PageMode::Normal);
        EXPECT_EQ(folderRows(), before) << "an item whose pages were not read keeps its rows";
        EXPECT_EQ(newstorewinnersgrid().Rows(), entries) << "and its sales stay recorded";
    }
}

// From the answer to its end, Refresh Selected Items is busy: a command, a tree click or a tick
// that arrives in a yield of its sign-in or of its page reads does nothing (a Refresh Data or a
// folder switch in the middle of the sign-in would otherwise run over the grid it works on).
TEST_F(RefreshSelected, ItIsBusyFromTheSignInToItsEnd)
{
    storekit::addRecord(fromgrid(), {{"Item #", "110245780101"}, {"Key", "1"}});
    fromgrid().setSelectedRows({1});
    QStringList notBusy;
    int yields = 0;
    onStatus = [&](const QString& shown) {
        if (shown.isEmpty() || shown.startsWith(QLatin1String("Any eBay Store Items")))
            return; // the closing word, written as the busy state ends
        ++yields;
        if (!isBusy() || !windowstate().tree.ignoresClicks())
            notBusy << shown;
    };
    {
        ScriptedDialogHost host;
        host.expectMessage("Confirm Refresh Selected", "Refresh Selected Items ?", MsgResult::Yes);
        refreshselecteditems();
    }
    onStatus = nullptr;
    EXPECT_GT(yields, 2);
    EXPECT_TRUE(notBusy.isEmpty()) << notBusy.join(QStringLiteral(" / ")).toStdString();
    EXPECT_FALSE(isBusy());
    EXPECT_EQ(windowstate().status.text(), QStringLiteral("Any eBay Store Items or Dutch Auctions were Removed and Replaced"));
    EXPECT_EQ(cellOf(1, "UserID"), QStringLiteral("camera_doc"));

    // A sign-in that fails leaves the busy state and its word on the status line.
    sim->setFailure(Site::Ebay, QStringLiteral("/ws/signinanswer"), sim::PageMode::Down);
    {
        ScriptedDialogHost host;
        host.expectMessage("Confirm Refresh Selected", "Refresh Selected Items ?", MsgResult::Yes);
        refreshselecteditems();
    }
    EXPECT_FALSE(isBusy());
    EXPECT_FALSE(windowstate().status.text().isEmpty());
}

// A selected record without a key is found by no key: an empty key would find the first other
// record without one and write this item's description, buyer and bid over that sale.
TEST_F(RefreshSelected, ARecordWithoutAKeyIsNeverFoundByItsEmptyKey)
{
    storekit::addRecord(fromgrid(), {{"Item #", "999001"}, {"Description", "A sale typed in by hand"},
                                     {"UserID", "zed"}, {"Current Bid", "5.00"}, {"ES", "3"}});
    storekit::addRecord(fromgrid(), {{"Item #", "110245780101"}});
    const QStringList other = fromgrid().rowTexts(1);
    fromgrid().setSelectedRows({2});
    {
        ScriptedDialogHost host;
        host.expectMessage("Confirm Refresh Selected", "Refresh Selected Items ?", MsgResult::Yes);
        refreshselecteditems();
    }
    EXPECT_EQ(fromgrid().rowTexts(1), other) << "the other record is left as it was";
    EXPECT_GT(itemPageRequests(QStringLiteral("110245780101")), 0) << "the item was read";
}

// A multi-quantity lot that ended without a bid sold nothing: read again it stays unsold, as the
// refresh leaves it, not sold at its starting price with the default charges.
TEST_F(RefreshSelected, AnEndedLotWithoutABidStaysUnsold)
{
    sim->loadScenarioJson(fewItems(R"([{"itemnumber": "1100006601", "title": "Lot of Spoons", "startingbid": "2.00",
        "quantity": 6, "starts": "-8d", "ends": "-1d"}])"));
    useSeller();
    settings().defaultpacking = Cents(50);
    refreshdata();
    const int row = rowOf(QStringLiteral("1100006601"));
    ASSERT_GT(row, 0);
    ASSERT_EQ(cellOf(row, "ES"), QStringLiteral("1"));
    const QStringList asTheRefreshLeftIt = fromgrid().rowTexts(row);
    fromgrid().setSelectedRows({row});
    {
        ScriptedDialogHost host;
        host.expectMessage("Confirm Refresh Selected", "Refresh Selected Items ?", MsgResult::Yes);
        refreshselecteditems();
    }
    ASSERT_EQ(recordsOf(fromgrid()), 1);
    EXPECT_EQ(cellOf(1, "ES"), QStringLiteral("1"));
    EXPECT_EQ(Cents::ofCell(cellOf(1, "Current Bid")), Cents(0));
    EXPECT_EQ(Cents::ofCell(cellOf(1, "Packing Charge")), Cents(0)) << "no default charges for a sale not made";
    EXPECT_EQ(cellOf(1, "Total Charges"), asTheRefreshLeftIt.at(fromgrid().colIndexOf(QStringLiteral("Total Charges"))));
    // Its pieces stay counted, as its page gives them: an empty winners table has no quantity of
    // the lot's to give. Its count of bids stays too: only the seller's list shows it.
    EXPECT_EQ(cellOf(1, "Qty"), QStringLiteral("6"));
    EXPECT_EQ(cellOf(1, "Dutch Bids"), asTheRefreshLeftIt.at(fromgrid().colIndexOf(QStringLiteral("Dutch Bids"))));
    EXPECT_EQ(cellOf(1, "Dutch Bids"), QStringLiteral("0"));
}

// Refresh Selected Items and Manual Add write the lists that say which sales are recorded and which
// items ended. A program that stops right after either (a crash, the power gone) must not leave those
// lists ahead of the folder: the next refresh would take the sales and ends they name for recorded
// and never write them. The \Data folder as the command leaves it is what the next start reads.
TEST_F(RefreshSelected, AStopRightAfterTheCommandLosesNoSaleOrEndItRecorded)
{
    const auto buyersOf = [](const char* item) {
        QStringList found;
        for (int r = 1; r < fromgrid().Rows(); ++r)
            if (cellOf(r, "Item #") == QLatin1String(item) && !cellOf(r, "UserID").isEmpty())
                found << cellOf(r, "UserID") + QLatin1Char('/') + cellOf(r, "ES");
        found.sort();
        return found;
    };
    const auto selectItem = [](const char* item) {
        for (int r = 1; r < fromgrid().Rows(); ++r)
            if (cellOf(r, "Item #") == QLatin1String(item)
                && (cellOf(r, "Store") != QLatin1String("1") || cellOf(r, "UserID").isEmpty()))
                fromgrid().setSelectedRows({r}); // a store item's listing row, an auction's only row
        ASSERT_EQ(fromgrid().SelectedRows(), 1);
        ScriptedDialogHost host;
        host.expectMessage("Confirm Refresh Selected", "Refresh Selected Items ?", MsgResult::Yes);
        refreshselecteditems();
    };
    const struct {
        const char* name;
        const char* item;
        std::function<void()> before; // the state the command starts from, two hours before it
        std::function<void()> command;
        QStringList expected; // buyer/ES of the item's sale rows
    } cases[] = {
        {"a store sale read by Refresh Selected Items", "1100009102", [] { refreshdata(); },
         [&selectItem] { selectItem("1100009102"); }, {"ann/3", "bob/3"}},
        {"an auction ended since, read by Refresh Selected Items", "1100009401", [] { refreshdata(); },
         [&selectItem] { selectItem("1100009401"); }, {"cid/3"}},
        {"a store item added by hand", "1100009102", [] {},
         [this] {
             typed = QStringLiteral("1100009102");
             addTypedAuctions(typed);
         },
         {"ann/3", "bob/3"}},
    };
    const QString dataDir = g().apppath + QStringLiteral("/Data");
    const QString afterCommand = test::dataHome() + QStringLiteral("/after-command");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        fromgrid().setRows(1);
        QDir(dataDir).removeRecursively();
        QDir().mkpath(dataDir);
        resetRefreshBook();
        sim->loadScenarioJson(fewItems(R"([{"itemnumber": "1100009102", "title": "Ship Lantern", "format": "store",
            "price": "25.00", "quantity": 6, "starts": "-5d",
            "purchases": [{"buyer": "ann", "at": "-2d"}, {"buyer": "bob", "at": "+1h"}]},
            {"itemnumber": "1100009401", "title": "Oak Chair", "startingbid": "20.00", "starts": "-5d", "ends": "+1h",
             "bids": [{"bidder": "cid", "amount": "25.00", "at": "-3h"}]}])"));
        useSeller();
        settings().storeqtyone = 0;
        settings().autocheckout = 0;
        c.before();
        sim->advanceClock(2 * 3600);
        c.command();
        ASSERT_EQ(buyersOf(c.item), c.expected) << "the command itself read the item";
        copyFolder(dataDir, afterCommand);

        // The next start finds on the disk what the command left there, and refreshes.
        fromgrid().setRows(1);
        copyFolder(afterCommand, dataDir);
        ASSERT_TRUE(loadfolder(kCurrent));
        loadendedgrid();
        loadstorewin();
        refreshdata();
        EXPECT_EQ(buyersOf(c.item), c.expected);
    }
}

// Refresh Selected Items whose save fails (the disk filled up after its undo copies) kept nothing it
// read: the save says why, and the status line says the refresh failed rather than that the items
// were replaced. The folder's file stays the whole one it was.
TEST_F(RefreshSelected, ARefreshOfSelectedItemsWhoseSaveFailsSaysSo)
{
    loadMany(120);
    refreshdata();
    ASSERT_EQ(savedRecords(), 120);
    std::unique_ptr<test::FileSizeLimit> diskFull;
    onStatus = [&diskFull](const QString& shown) {
        if (!diskFull && !shown.isEmpty() && !shown.startsWith(QLatin1String("Backing Up")))
            diskFull = std::make_unique<test::FileSizeLimit>(2048);
    };
    fromgrid().setSelectedRows({1, 2});
    {
        ScriptedDialogHost host;
        host.expectMessage("Confirm Refresh Selected", "Refresh Selected Items ?", MsgResult::Yes);
        host.expectMessage("Error Saving Data", test::TextMatch(), MsgResult::Ok);
        refreshselecteditems();
    }
    onStatus = nullptr;
    ASSERT_TRUE(diskFull) << "the disk filled up during the command";
    diskFull.reset();
    EXPECT_TRUE(windowstate().status.text().startsWith(QLatin1String("Refresh Failed")))
        << windowstate().status.text().toStdString();
    EXPECT_EQ(savedRecords(), 120);
    EXPECT_FALSE(windowstate().busy.isBusy());
}

// A lot whose only bidder makes the item page say "1 Bidder" (no "Bidders" in it) is a lot with bids
// all the same: read by its item page (Refresh Selected Items), its empty winners table leaves it as
// it was, named and read again, never filed as unsold.
TEST_F(RefreshSelected, ALotOfOneBidderWhoseWinnersAreNotListedYetIsNotFiledUnsold)
{
    sim->loadScenarioJson(fewItems(R"([{"itemnumber": "1100006811", "title": "Lot of Cups", "startingbid": "4.00",
                   "quantity": 3, "starts": "-2d", "ends": "+1h", "winnersShownFrom": "+5h",
                   "bids": [{"bidder": "bob", "amount": "5.00", "at": "-1d"}]}])"));
    useSeller();
    refreshdata();
    const QString lot = QStringLiteral("1100006811");
    ASSERT_EQ(cellOf(rowOf(lot), "ES"), QStringLiteral("0"));
    sim->advanceClock(2 * 3600);
    fromgrid().setSelectedRows({rowOf(lot)});
    {
        ScriptedDialogHost host;
        host.expectMessage("Confirm Refresh Selected", "Refresh Selected Items ?", MsgResult::Yes);
        host.expectMessage("Refresh Incomplete", test::containing("the winners table of item 1100006811 (no winner listed yet)"),
                           MsgResult::Ok);
        refreshselecteditems();
    }
    ASSERT_EQ(itemRows(lot).listingRows, 1);
    EXPECT_NE(cellOf(rowOf(lot), "ES"), QStringLiteral("1")) << "not filed as unsold";

    sim->advanceClock(4 * 3600);
    refreshdata();
    EXPECT_EQ(itemRows(lot).buyers, (QSet<QString>{"bob"}));
    EXPECT_EQ(itemRows(lot).listingRows, 0);
}

// Read by its item page alone (Refresh Selected Items), a lot gives its bidders and not its bids: its
// only bidder's bid cancelled beside a standing one, listed late, leaves it waiting, never unsold, and
// the bidder is recorded once listed.
TEST_F(RefreshSelected, ALotWhoseOnlyBidderHasABidStandingBesideACancelledOneIsNotFiledUnsold)
{
    sim->loadScenarioJson(fewItems(R"([{"itemnumber": "1100006812", "title": "Lot of Cups", "startingbid": "4.00",
                   "quantity": 3, "starts": "-2d", "ends": "-1h",
                   "bids": [{"bidder": "cid", "amount": "4.50", "at": "-1d"},
                            {"bidder": "cid", "amount": "5.50", "at": "-10h", "cancelled": true}],
                   "winners": [{"bidder": "cid", "won": 1, "shownFrom": "+3h"}]}])"));
    useSeller();
    // eBay's clock as the start sets it: the lot's end and the time now read in one zone.
    g().ebayhouroffset = gettimezonebias();
    const QString lot = QStringLiteral("1100006812");
    const char* const waiting = "the winners table of item 1100006812 (no winner listed yet)";
    {
        ScriptedDialogHost host;
        host.expectMessage("Refresh Incomplete", test::containing(waiting), MsgResult::Ok);
        refreshdata();
    }
    ASSERT_EQ(itemRows(lot).listingRows, 1);
    fromgrid().setSelectedRows({rowOf(lot)});
    {
        ScriptedDialogHost host;
        host.expectMessage("Confirm Refresh Selected", "Refresh Selected Items ?", MsgResult::Yes);
        host.expectMessage("Refresh Incomplete", test::containing(waiting), MsgResult::Ok);
        refreshselecteditems();
    }
    ASSERT_EQ(itemRows(lot).listingRows, 1);
    EXPECT_NE(cellOf(rowOf(lot), "ES"), QStringLiteral("1")) << "not filed as unsold";

    bm::clock().advance(4 * 3600);
    refreshdata();
    EXPECT_EQ(itemRows(lot).buyers, (QSet<QString>{"cid"}));
    EXPECT_EQ(itemRows(lot).listingRows, 0);
}

} // namespace bm::refreshdriver_test
