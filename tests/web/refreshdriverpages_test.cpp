// A refresh over pages read in part, failing or changing while read, lots whose winners come late, and its undo.

#include "refreshdriverkit.h"

#include "dialogs/failurebox.h"
#include "dialogs/recordquestions.h"

namespace bm::refreshdriver_test {

// A page of the seller's list that arrives but is not a whole one is not read: none of its rows is
// merged, the refresh says from which page on nothing was refreshed, and the done sound, which tells
// the seller that everything was read, does not play. 120 items at 50 a page: a broken page 2
// leaves the 50 of page 1, a broken page 1 nothing.
TEST_F(RefreshDriver, ASellerListPageThatIsNotWholeIsUnreadAndTheRefreshEndsIncomplete)
{
    const struct {
        const char* name;
        sim::PageMode mode;
    } broken[] = {
        {"garbage", sim::PageMode::Garbage},
        {"cut to its first bytes", sim::PageMode::Short},
        {"cut half way", sim::PageMode::Cut},
        {"eBay's sign-in page once the session ran out", sim::PageMode::SignedOut},
    };
    for (const auto& b : broken) {
        for (int page : {1, 2}) {
            SCOPED_TRACE(QStringLiteral("%1 on page %2").arg(QLatin1String(b.name)).arg(page).toStdString());
            fromgrid().setRows(1);
            QFile::remove(folderfilepath(kCurrent));
            loadMany(120);
            settings().sellerlistchunk = 50;
            played.clear();
            if (page == 1)
                sim->setPageMode(QStringLiteral("/sellerlist"), b.mode);
            onStatus = [this, &b, page](const QString& shown) {
                if (page == 2 && shown == QLatin1String("Reading Seller List Page 2 of 3..."))
                    sim->setPageMode(QStringLiteral("/sellerlist"), b.mode);
            };
            {
                ScriptedDialogHost host;
                host.expectMessage("Refresh Incomplete",
                                   test::containing(QStringLiteral("page %1 of the Seller List").arg(page)), MsgResult::Ok);
                refreshdata();
            }
            sim->setPageMode(QStringLiteral("/sellerlist"), sim::PageMode::Normal);
            EXPECT_EQ(recordsOf(fromgrid()), (page - 1) * 50);
            EXPECT_EQ(savedRecords(), (page - 1) * 50) << "the rows merged before the broken page are kept";
            EXPECT_TRUE(played.isEmpty()) << "no done sound";
            expectClosed();
        }
    }
    // The list whole again: the next refresh reads every page and ends well.
    onStatus = nullptr;
    refreshdata();
    EXPECT_EQ(recordsOf(fromgrid()), 120);
    EXPECT_EQ(played, QStringList{"done"});
}

// The demo seller's three buyers with a sold auction, a store sale and a multi-quantity lot won, each
// with its checkout: every sale has a checkout page of its own.
QByteArray threeSales()
{
    return fewItems(R"([{"itemnumber": "1100007001", "title": "Brass Telescope", "startingbid": "20.00", "shipping": "7.50",
                   "starts": "-5d", "ends": "-1d", "bids": [{"bidder": "ann", "amount": "30.00", "at": "-2d"}]},
                  {"itemnumber": "1100007002", "title": "Tin Whistle", "format": "store", "price": "10.00",
                   "shipping": "4.00", "quantity": 5, "starts": "-5d", "purchases": [{"buyer": "bob", "at": "-1d"}]},
                  {"itemnumber": "1100007003", "title": "Lot of Marbles", "startingbid": "5.00", "quantity": 2,
                   "shipping": "3.25", "starts": "-5d", "ends": "-1h",
                   "bids": [{"bidder": "cid", "amount": "6.00", "quantity": 2, "at": "-3h"}]}],
        "checkouts": [{"item": "1100007001", "buyer": "ann", "insurance": "1.25", "completed": "-20h", "paid": "-20h"},
                      {"item": "1100007002", "buyer": "bob", "completed": "-20h", "paid": "-20h"},
                      {"item": "1100007003", "buyer": "cid", "tax": "0.60", "completed": "-30m"}])");
}

// The refresh's lists (the items ended, the store sales recorded) are written only when the file does
// not hold them already: a refresh that finds nothing new leaves both files as they are, and a file
// that another writer replaced or removed meanwhile is written again.
TEST_F(RefreshDriver, TheRefreshsListsAreWrittenAgainOnlyWhenTheFileDoesNotHoldThem)
{
    settings().storeqtyone = 0;
    sim->loadScenarioJson(threeSales());
    useSeller();
    refreshdata();
    const QString ended = g().apppath + QStringLiteral("/Data/Ended.dat");
    const QString storewin = g().apppath + QStringLiteral("/Data/storewin.dat");
    ASSERT_GT(readTableFile(ended).rows, 1) << "the ended items are listed";
    ASSERT_GT(readTableFile(storewin).rows, 0) << "the store sale is listed";
    const FileStamp endedWritten = fileStamp(ended);
    const FileStamp storewinWritten = fileStamp(storewin);
    const QByteArray storewinBytes = storekit::fileBytes(storewin);

    refreshdata();
    EXPECT_EQ(fileStamp(ended), endedWritten) << "nothing new ended";
    EXPECT_EQ(fileStamp(storewin), storewinWritten) << "no new store sale";

    QFile::remove(storewin);
    refreshdata();
    EXPECT_EQ(storekit::fileBytes(storewin), storewinBytes) << "a list whose file went is written again";
    EXPECT_EQ(fileStamp(ended), endedWritten);
}

// A sale whose checkout page (or its item's bid history) cannot be read keeps no made-up charges:
// its charge cells stay as they are, the refresh ends incomplete naming the page, and the next refresh
// that reads it fills them, so that the two refreshes leave the records one good refresh leaves.
TEST_F(RefreshDriver, AnUnreadCheckoutOrHistoryPageChangesNoChargesAndTheNextRefreshFillsThem)
{
    settings().storeqtyone = 0;
    settings().defaultpacking = Cents(50);
    sim->loadScenarioJson(threeSales());
    useSeller();
    refreshdata();
    ASSERT_EQ(played.count(QStringLiteral("done")), 1);
    const QStringList oneGoodRefresh = recordsWithoutKeys();
    const int telescope = rowOf(QStringLiteral("1100007001"));
    ASSERT_GT(telescope, 0);
    ASSERT_EQ(cellOf(telescope, "Shipping"), QStringLiteral("7.50"));
    ASSERT_EQ(cellOf(telescope, "Insurance"), QStringLiteral("1.25"));

    const QStringList checkoutPages = {"the checkout page of item 1100007001 (buyer ann)",
                                       "the checkout page of item 1100007002 (buyer bob)",
                                       "the checkout page of item 1100007003 (buyer cid)"};
    const QStringList histories = {"the bid history of item 1100007002", "the bid history of item 1100007003"};
    // A maintenance notice is a whole page, but no checkout page: it shows no buyer and no charges.
    const struct {
        const char* name;
        const char* path;
        sim::PageMode mode;
        QStringList told;
    } cases[] = {
        {"checkout pages of garbage", "/checkout", sim::PageMode::Garbage, checkoutPages},
        {"a maintenance notice for each checkout page", "/checkout", sim::PageMode::Maintenance, checkoutPages},
        {"bid histories of garbage", "/bids", sim::PageMode::Garbage, histories},
        {"a maintenance notice for each bid history", "/bids", sim::PageMode::Maintenance, histories},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        freshDemoSeller();
        sim->loadScenarioJson(threeSales());
        useSeller();
        sim->setFailure(Site::Ebay, QString::fromLatin1(c.path), c.mode);
        {
            ScriptedDialogHost host;
            host.expectMessage("Refresh Incomplete", test::containing(c.told.join(QLatin1Char('\n'))), MsgResult::Ok);
            refreshdata();
        }
        EXPECT_FALSE(played.contains(QStringLiteral("done")));
        // No sale stands with charges that no checkout page gave (the defaults would add the packing).
        for (int r = 1; r < fromgrid().Rows() && QLatin1String(c.path) == QLatin1String("/checkout"); ++r) {
            if (cellOf(r, "UserID").isEmpty())
                continue;
            SCOPED_TRACE(cellOf(r, "Item #").toStdString());
            EXPECT_EQ(Cents::ofCell(cellOf(r, "Shipping")), Cents(0));
            EXPECT_EQ(Cents::ofCell(cellOf(r, "Packing Charge")), Cents(0));
        }
        EXPECT_EQ(savedRecords(), recordsOf(fromgrid()));

        // The page reads again: the next refresh fills what the first left, and records nothing twice.
        sim->setFailure(Site::Ebay, QString::fromLatin1(c.path), sim::PageMode::Normal);
        played.clear();
        refreshdata();
        EXPECT_EQ(played.count(QStringLiteral("done")), 1);
        EXPECT_EQ(recordsWithoutKeys(), oneGoodRefresh);
    }
}

// A store item of five: ann's purchase listed without its transaction (once paid, by PayPal), bob's
// with one; and a piece sold to cid at a best offer, whose history shows the offers, not a purchase.
QByteArray unlistedAndOffered(const char* annsTransaction)
{
    const QByteArray items = QByteArray(R"([{"itemnumber": "1100008001", "title": "Tin Whistle", "format": "store", "price": "10.00",
                   "shipping": "4.00", "quantity": 5, "starts": "-5d",
                   "purchases": [{"buyer": "ann", "at": "-2d", "transid": ")") + annsTransaction + R"("},
                                 {"buyer": "bob", "at": "-1d", "transid": "8001502"}]},
                  {"itemnumber": "1100008002", "title": "Oak Box", "format": "fixed", "price": "40.00",
                   "shipping": "6.00", "quantity": 1, "starts": "-5d", "ends": "+2d",
                   "purchases": [{"buyer": "cid", "at": "-1d", "offer": "31.00"}]}],
        "checkouts": [{"item": "1100008001", "buyer": "ann", "shipping": "3.10", "completed": "-20h", "paid": "-20h"},
                      {"item": "1100008001", "buyer": "bob", "shipping": "3.20", "completed": "-20h", "paid": "-20h"},
                      {"item": "1100008002", "buyer": "cid", "shipping": "6.50", "insurance": "2.00",
                       "completed": "-20h", "paid": "-20h"}])";
    return fewItems(items.constData());
}

// A purchase the page lists without its transaction has no checkout page the program can ask for (its
// PayPal id finds no sale there): it waits without charges, the refresh names it and is not done, and
// the refresh after the page lists the transaction fills it. A piece sold at a best offer is its
// item's one sale: its checkout answers to the item number, and is read.
TEST_F(RefreshDriver, ASaleWhoseCheckoutNoPageAddressesWaitsNamedAndABestOfferPieceIsCheckedOut)
{
    settings().storeqtyone = 0;
    settings().autocheckout = 1;
    settings().defaultpacking = Cents(50);
    sim->loadScenarioJson(unlistedAndOffered(""));
    useSeller();
    const auto saleRow = [this](const char* item, const char* buyer) {
        for (int r = 1; r < fromgrid().Rows(); ++r)
            if (cellOf(r, "Item #") == QLatin1String(item) && cellOf(r, "UserID") == QLatin1String(buyer))
                return r;
        return -1;
    };
    {
        ScriptedDialogHost host;
        host.expectMessage("Refresh Incomplete",
                           test::containing(QStringLiteral("the checkout page (no transaction listed) of item 1100008001 (buyer ann)")),
                           MsgResult::Ok);
        refreshdata();
    }
    EXPECT_FALSE(played.contains(QStringLiteral("done")));
    // The store item's checkout is asked for bob's transaction alone, never under ann's PayPal id.
    for (const sim::LoggedRequest& r : sim->requests()) {
        if (r.path.startsWith(QLatin1String("/checkout")) && r.path.contains(QLatin1String("1100008001"))) {
            EXPECT_TRUE(r.path.endsWith(QLatin1String("transid=8001502"))) << r.path.toStdString();
        }
    }
    ASSERT_GT(saleRow("1100008001", "ann"), 0);
    EXPECT_EQ(Cents::ofCell(cellOf(saleRow("1100008001", "ann"), "Shipping")), Cents(0));
    EXPECT_EQ(Cents::ofCell(cellOf(saleRow("1100008001", "ann"), "Packing Charge")), Cents(0));
    ASSERT_GT(saleRow("1100008001", "bob"), 0);
    EXPECT_EQ(cellOf(saleRow("1100008001", "bob"), "Shipping"), QStringLiteral("3.20"));
    ASSERT_GT(saleRow("1100008002", "cid"), 0);
    EXPECT_EQ(cellOf(saleRow("1100008002", "cid"), "Current Bid"), QStringLiteral("31.00"));
    EXPECT_EQ(cellOf(saleRow("1100008002", "cid"), "Shipping"), QStringLiteral("6.50"));
    EXPECT_EQ(cellOf(saleRow("1100008002", "cid"), "Insurance"), QStringLiteral("2.00"));

    // The page lists ann's transaction now: her sale gets its charges, and no sale a second record.
    sim->loadScenarioJson(unlistedAndOffered("8001501"));
    played.clear();
    refreshdata();
    EXPECT_EQ(played.count(QStringLiteral("done")), 1);
    EXPECT_EQ(cellOf(saleRow("1100008001", "ann"), "Shipping"), QStringLiteral("3.10"));
    EXPECT_EQ(cellOf(saleRow("1100008001", "ann"), "Packing Charge"), QStringLiteral(".50"));
    int sales = 0;
    for (int r = 1; r < fromgrid().Rows(); ++r)
        sales += cellOf(r, "UserID").isEmpty() ? 0 : 1;
    EXPECT_EQ(sales, 3);
}

// A page that never answers costs the request time-out once: the refresh asks no further page of
// its kind, ends in the time of one time-out, incomplete, and names every page it did not read.
TEST_F(RefreshDriver, APageKindThatDoesNotAnswerCostsOneTimeOutAndTheRefreshEndsIncomplete)
{
    settings().storeqtyone = 0;
    sim->loadScenarioJson(threeSales());
    useSeller();
    settings().inettimeout = netform::kMinTimeoutSeconds;
    applyinetsettings();
    sim->setFailure(Site::Ebay, QStringLiteral("/checkout"), sim::PageMode::NeverAnswers);
    {
        ScriptedDialogHost host;
        // What the request that timed out tells, once.
        host.expectMessage("Internet Connection Problem", test::TextMatch(), MsgResult::Ok);
        host.expectMessage("Refresh Incomplete",
                           test::containing(QStringLiteral("the checkout page of item 1100007001 (buyer ann)\n"
                                                           "the checkout page of item 1100007002 (buyer bob)\n"
                                                           "the checkout page of item 1100007003 (buyer cid)")),
                           MsgResult::Ok);
        refreshdata();
    }
    int checkouts = 0;
    for (const auto& r : sim->requests())
        checkouts += r.path.startsWith(QLatin1String("/checkout")) ? 1 : 0;
    EXPECT_EQ(checkouts, 1) << "one time-out, not one or two for every sale";
    EXPECT_TRUE(played.isEmpty());
    expectClosed();
}

// A refresh whose save fails (the disk is full) has not kept what it read: the save says why, and
// the refresh ends as failed, on the status line too, never with the done sound.
TEST_F(RefreshDriver, ARefreshWhoseSaveFailsEndsAsFailedWithoutTheDoneSound)
{
    // The disk fills up after the rows are merged, just before the closing steps save.
    std::unique_ptr<test::FileSizeLimit> diskFull;
    RefreshFollowUps followUps;
    followUps.updateInventory = [&diskFull] { diskFull = std::make_unique<test::FileSizeLimit>(2048); };
    for (bool automatic : {false, true}) {
        SCOPED_TRACE(automatic ? "during auto-refresh" : "by hand");
        fromgrid().setRows(1);
        loadMany(120);
        settings().sellerlistchunk = 50;
        played.clear();
        g().autorefreshon = automatic;
        {
            ScriptedDialogHost host;
            host.expectMessage("Error Saving Data", test::TextMatch(), MsgResult::Ok);
            showFailures(runRefresh(followUps));
        }
        diskFull.reset();
        EXPECT_TRUE(played.isEmpty()) << "no done sound after a failed save";
        EXPECT_TRUE(windowstate().status.text().startsWith(QLatin1String("Refresh Failed")))
            << windowstate().status.text().toStdString();
        if (automatic) {
            EXPECT_TRUE(webg().refreshproblem.startsWith(QLatin1String("Refresh Failed")));
        }
        g().autorefreshon = false;
    }
}

// An undo takes back everything the refresh did, the files it made from nothing too: a refresh, its
// undo and a refresh again leave every file as one refresh does. (An Ended list left behind by the
// undo would keep the ended sales from coming back.)
TEST_F(RefreshDriver, ARefreshItsUndoAndARefreshLeaveWhatOneRefreshLeaves)
{
    for (bool listsBefore : {false, true}) {
        SCOPED_TRACE(listsBefore ? "lists there before" : "nothing there before");
        freshDemoSeller();
        QFile::remove(g().apppath + QStringLiteral("/Data/storewin.dat"));
        for (const char* copy : {"undocurrent.dat", "undoended.dat", "undostorewin.dat", "undoset.dat"})
            QFile::remove(g().apppath + QStringLiteral("/Data/") + QLatin1String(copy));
        if (listsBefore) {
            // An item that ended long ago and a sale recorded by an earlier refresh.
            endedgrid().AddItem({QStringLiteral("110200000001"), QStringLiteral("Jan-01-2026")});
            saveendedgrid();
            newstorewinnersgrid().AddItem({QStringLiteral("zed0101261200"), QStringLiteral("110200000002")});
            savestorewinners();
        }
        const QStringList listsBeforeRefresh = listFiles();
        refreshdata();
        const QStringList records = recordsWithoutKeys();
        const QStringList lists = listFiles();
        ASSERT_GT(records.size(), 10);
        ASSERT_NE(lists, listsBeforeRefresh) << "the refresh changed the lists";
        {
            ScriptedDialogHost host;
            host.expectMessage("Confirm Undo Refresh", test::TextMatch(), MsgResult::Yes);
            host.expectMessage("Refresh Undone", "Current & Recent Data Restored", MsgResult::Ok);
            showFailures(undorefresh(askUndoRefresh));
        }
        EXPECT_EQ(listFiles(), listsBeforeRefresh) << "every list as it was before the refresh";
        EXPECT_EQ(recordsOf(fromgrid()), 0);
        EXPECT_EQ(QFile::exists(folderfilepath(kCurrent)), false) << "the folder the refresh made from nothing is gone";
        refreshdata();
        EXPECT_EQ(recordsWithoutKeys(), records);
        EXPECT_EQ(listFiles(), lists);
    }
}

// A store item sold once before the last refresh and once in it: an undo brings the folder and the
// store-winner list back together, or neither, however it is stopped. The \Data folder as it stands
// when each step of the undo begins is what a program killed there leaves; the next start puts it
// right, and the next refresh records each sale exactly once.
TEST_F(RefreshDriver, AnUndoStoppedAtAnyStepLosesNoSaleAfterTheNextStartAndRefresh)
{
    settings().storeqtyone = 0;
    settings().autocheckout = 0;
    sim->loadScenarioJson(fewItems(R"([{"itemnumber": "1100009102", "title": "Ship Lantern", "format": "store",
        "price": "25.00", "quantity": 6, "starts": "-5d", "purchases": [{"buyer": "ann", "at": "-2d"}, {"buyer": "bob", "at": "+1h"}]}])"));
    useSeller();
    refreshdata();
    sim->advanceClock(2 * 3600);
    refreshdata(); // bob's sale: the refresh the undo takes back
    const QString dataDir = g().apppath + QStringLiteral("/Data");
    const QString afterRefresh = test::dataHome() + QStringLiteral("/after-refresh");
    const QString atStep = test::dataHome() + QStringLiteral("/at-step");
    copyFolder(dataDir, afterRefresh);
    const auto buyers = [] {
        QStringList found;
        for (int r = 1; r < fromgrid().Rows(); ++r)
            if (!cellOf(r, "UserID").isEmpty())
                found << cellOf(r, "UserID");
        found.sort();
        return found;
    };
    ASSERT_EQ(buyers(), (QStringList{"ann", "bob"}));

    int steps = 0;
    for (int stopAt = 0;; ++stopAt) {
        SCOPED_TRACE("stopped at step " + std::to_string(stopAt));
        copyFolder(afterRefresh, dataDir);
        loadfolder(kCurrent);
        loadendedgrid();
        loadstorewin();
        int step = 0;
        bool taken = false;
        setCommitProbe([&](CommitStep, int) {
            if (step++ == stopAt) {
                copyFolder(dataDir, atStep);
                taken = true;
            }
        });
        {
            ScriptedDialogHost host;
            host.expectMessage("Confirm Undo Refresh", test::TextMatch(), MsgResult::Yes);
            host.expectMessage("Refresh Undone", "Current & Recent Data Restored", MsgResult::Ok);
            showFailures(undorefresh(askUndoRefresh));
        }
        setCommitProbe({});
        if (!taken)
            break; // every step stopped at once: the last run went through
        ++steps;
        // The next start: what the stop left on the disk, put right before anything is read.
        copyFolder(atStep, dataDir);
        recoverStoreTransaction();
        removeleftoverundofiles();
        ASSERT_TRUE(loadfolder(kCurrent));
        loadendedgrid();
        loadstorewin();
        const QStringList shown = buyers();
        EXPECT_TRUE(shown == QStringList{"ann"} || shown == (QStringList{"ann", "bob"}))
            << shown.join(QLatin1Char(',')).toStdString();
        refreshdata();
        EXPECT_EQ(buyers(), (QStringList{"ann", "bob"})) << "every sale once, none lost";
    }
    EXPECT_GE(steps, 8);
}

// A sale whose checkout page was not read is read again at the next refresh. Moved meanwhile to
// another folder (the seller invoiced it), it is a sale recorded already: the next refresh does not
// record it a second time in "Current & Recent".
TEST_F(RefreshDriver, AnUnreadSaleMovedToAnotherFolderIsNotRecordedAgain)
{
    sim->loadScenarioJson(threeSales());
    useSeller();
    sim->setFailure(Site::Ebay, QStringLiteral("/checkout"), sim::PageMode::Garbage);
    {
        ScriptedDialogHost host;
        host.expectMessage("Refresh Incomplete", test::containing("the checkout page of item 1100007001 (buyer ann)"),
                           MsgResult::Ok);
        refreshdata();
    }
    sim->setFailure(Site::Ebay, QStringLiteral("/checkout"), sim::PageMode::Normal);
    const int sale = rowOf(QStringLiteral("1100007001"));
    ASSERT_GT(sale, 0);
    const Grid& from = fromgrid();
    writeFolder(QStringLiteral("ST-Completed"), [&from, sale](Grid& folder) {
        const int row = folder.Rows();
        folder.setRows(row + 1);
        for (int c = 0; c < from.Cols(); ++c)
            folder.setText(row, from.ColKey(c), from.TextMatrix(sale, c));
    });
    fromgrid().RemoveItem(sale);
    ASSERT_TRUE(savefolder(kCurrent));

    refreshdata();
    EXPECT_LT(rowOf(QStringLiteral("1100007001")), 0) << "the sale stands once, in Completed";
    EXPECT_GT(rowOf(QStringLiteral("1100007002")), 0);
    refreshdata();
    EXPECT_LT(rowOf(QStringLiteral("1100007001")), 0);
}

// The seller's list grows while it is read (new listings): the pages its later count gives are read
// too, rather than ending with the done sound while the items pushed past the first count's last page
// were never read.
TEST_F(RefreshDriver, ASellerListThatGrowsWhileItIsReadIsReadToItsNewEnd)
{
    loadMany(120);
    settings().sellerlistchunk = 50;
    onStatus = [this](const QString& shown) {
        if (shown != QLatin1String("Reading Seller List Page 2 of 3..."))
            return;
        onStatus = nullptr;
        sim->updateState([](sim::SimState& w) {
            const sim::SimItem first = w.items.front();
            for (int i = 121; i <= 180; ++i) {
                sim::SimItem added = first;
                added.itemnumber = QString::number(2000000000 + i);
                added.title = QStringLiteral("Lot number %1").arg(i);
                w.items.push_back(added);
            }
        });
    };
    refreshdata();
    // Page 2 shows the new count: page 1 is read again, for an item that may have left the list
    // as they were listed; the count stays from then on.
    EXPECT_EQ(pagesRead(), (QStringList{"1", "2", "1", "3", "4"}));
    EXPECT_EQ(recordsOf(fromgrid()), 180);
    EXPECT_EQ(played, QStringList{"done"});
}

// The refresh saves the folder, then the store-winner list. A program stopped between the two leaves
// a folder that holds the new store sale and a list that does not name it: the next refresh takes the
// sale's row for its record and does not record it a second time, in either order of the page.
TEST_F(RefreshDriver, AStopBetweenTheFolderAndTheStoreWinnerListRecordsNoStoreSaleTwice)
{
    settings().storeqtyone = 0;
    settings().autocheckout = 0;
    const QString list = g().apppath + QStringLiteral("/Data/storewin.dat");
    const QString listBefore = test::dataHome() + QStringLiteral("/storewin-before.dat");
    for (const char* order : {"newest first", "oldest first"}) {
        SCOPED_TRACE(order);
        fromgrid().setRows(1);
        QFile::remove(folderfilepath(kCurrent));
        QFile::remove(list);
        resetRefreshBook();
        QByteArray scenario = fewItems(R"([{"itemnumber": "1100009102", "title": "Ship Lantern", "format": "store",
            "price": "25.00", "quantity": 6, "starts": "-5d",
            "purchases": [{"buyer": "ann", "at": "-2d", "transid": ""}, {"buyer": "bob", "at": "+1h", "transid": ""},
                          {"buyer": "bob", "at": "+1h", "quantity": 2, "transid": ""}]}])");
        scenario.insert(1, QByteArray(R"("purchasesListed": ")") + order + "\", ");
        sim->loadScenarioJson(scenario);
        useSeller();
        refreshdata();
        QFile::remove(listBefore);
        ASSERT_TRUE(QFile::copy(list, listBefore));
        sim->advanceClock(2 * 3600);
        refreshdata(); // bob's two purchases: the folder is saved with them, then the list
        const auto sales = [] {
            QStringList found;
            for (int r = 1; r < fromgrid().Rows(); ++r)
                if (!cellOf(r, "UserID").isEmpty())
                    found << cellOf(r, "UserID") + QLatin1Char('/') + cellOf(r, "Qty");
            found.sort();
            return found;
        };
        const QStringList once = {"ann/1", "bob/1", "bob/2"};
        ASSERT_EQ(sales(), once);

        // The next start: the folder as saved, the list as it was before that refresh.
        QFile::remove(list);
        ASSERT_TRUE(QFile::copy(listBefore, list));
        ASSERT_TRUE(loadfolder(kCurrent));
        loadendedgrid();
        loadstorewin();
        refreshdata();
        EXPECT_EQ(sales(), once);
        refreshdata();
        EXPECT_EQ(sales(), once) << "the list names them again";
    }
}

// `count` bids from ann, bob and cid in turn, each a cent above the one before.
QJsonArray manyBids(int count)
{
    const QStringList bidders = {"ann", "bob", "cid"};
    QJsonArray bids;
    for (int i = 0; i < count; ++i) {
        const int cents = 100 + i;
        bids.append(QJsonObject{{"bidder", bidders.at(i % 3)},
                                {"amount", QStringLiteral("%1.%2").arg(cents / 100).arg(cents % 100, 2, 10, QLatin1Char('0'))},
                                {"at", "-1d"}});
    }
    return bids;
}

// eBay writes counts of thousands with their separator ("1,443"). The records keep the numbers the
// program computes with (a quantity, a count of bids) as plain numbers, whichever page they come
// from; the buyer's feedback score stays as eBay writes it.
TEST_F(RefreshDriver, CountsOfThousandsOnThePagesAreStoredAsPlainNumbers)
{
    const QJsonArray items = {
        QJsonObject{{"itemnumber", "1100008001"}, {"title", "Beeswax Taper"}, {"format", "store"}, {"price", "2.00"},
                    {"quantity", 5000}, {"starts", "-10d"},
                    {"purchases", QJsonArray{QJsonObject{{"buyer", "ann"}, {"quantity", 1200}, {"at", "-5d"}, {"transid", ""}},
                                             QJsonObject{{"buyer", "bob"}, {"quantity", 2}, {"at", "-2d"}}}}},
        QJsonObject{{"itemnumber", "1100008002"}, {"title", "Lot of Marbles"}, {"startingbid", "1.00"},
                    {"quantity", 1500}, {"starts", "-3d"}, {"ends", "+2d"}, {"bids", manyBids(1000)}},
        QJsonObject{{"itemnumber", "1100008003"}, {"title", "Lot of Buttons"}, {"startingbid", "1.00"},
                    {"quantity", 1500}, {"starts", "-5d"}, {"ends", "-1d"},
                    {"bids", QJsonArray{QJsonObject{{"bidder", "ann"}, {"amount", "1.00"}, {"quantity", 1200}, {"at", "-3d"}},
                                        QJsonObject{{"bidder", "bob"}, {"amount", "1.50"}, {"quantity", 300}, {"at", "-2d"}}}}},
        QJsonObject{{"itemnumber", "1100008004"}, {"title", "Pocket Watch"}, {"startingbid", "1.00"},
                    {"starts", "-3d"}, {"ends", "+2d"}, {"bids", manyBids(1000)}},
    };
    QByteArray scenario = fewItems(QJsonDocument(items).toJson(QJsonDocument::Compact).constData());
    scenario.replace(R"("userid": "ann",)", R"("userid": "ann", "feedback": 1500,)");
    sim->loadScenarioJson(scenario);
    useSeller();
    settings().storeqtyone = 0;
    settings().autocheckout = 0;
    refreshdata();
    ASSERT_EQ(played, QStringList{"done"});

    const auto cellOfItem = [](const char* item, const char* buyer, const char* key) {
        for (int r = 1; r < fromgrid().Rows(); ++r)
            if (cellOf(r, "Item #") == QLatin1String(item) && cellOf(r, "UserID") == QLatin1String(buyer))
                return cellOf(r, key);
        return QStringLiteral("<no row>");
    };
    const struct {
        const char* what;
        const char* item;
        const char* buyer;
        const char* key;
        const char* expected;
    } cases[] = {
        {"a store item's pieces left", "1100008001", "", "Qty", "3798"},
        {"a store purchase's pieces", "1100008001", "ann", "Qty", "1200"},
        {"a running lot's bids on the list", "1100008002", "", "Dutch Bids", "1000"},
        {"a lot winner's pieces", "1100008003", "ann", "Qty", "1200"},
        {"the feedback score as eBay writes it", "1100008001", "ann", "Rating", "1,500"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(cellOfItem(c.item, c.buyer, c.key), QString::fromUtf8(c.expected));
    }

    // An earlier version kept a purchase's pieces as the page wrote them, on the store-winner list and
    // in the sale's record: ann's purchase, which the page lists without a transaction, is still the
    // one recorded.
    Grid& list = newstorewinnersgrid();
    int entries = 0;
    for (int r = 0; r < list.Rows(); ++r) {
        if (list.TextMatrix(r, 2).contains(QLatin1String("q:1200 "))) {
            list.setTextMatrix(r, 2, list.TextMatrix(r, 2).replace(QLatin1String("q:1200 "), QLatin1String("q:1,200 ")));
            ++entries;
        }
    }
    ASSERT_EQ(entries, 1);
    for (int r = 1; r < fromgrid().Rows(); ++r)
        if (cellOf(r, "Item #") == QLatin1String("1100008001") && cellOf(r, "UserID") == QLatin1String("ann"))
            fromgrid().setText(r, QStringLiteral("Qty"), QStringLiteral("1,200"));
    ASSERT_TRUE(savefolder(kCurrent));
    refreshdata();
    EXPECT_EQ(itemRows(QStringLiteral("1100008001")).buyers, (QSet<QString>{"ann", "bob"}));
    int annsSales = 0;
    for (int r = 1; r < fromgrid().Rows(); ++r)
        annsSales += cellOf(r, "Item #") == QLatin1String("1100008001") && cellOf(r, "UserID") == QLatin1String("ann");
    EXPECT_EQ(annsSales, 1) << "recorded once";

    // The item pages, which Refresh Selected Items reads: a lot's quantity and an auction's bids.
    std::vector<int> selected;
    for (int r = 1; r < fromgrid().Rows(); ++r)
        if (cellOf(r, "Item #") == QLatin1String("1100008002") || cellOf(r, "Item #") == QLatin1String("1100008004"))
            selected.push_back(r);
    fromgrid().setSelectedRows(selected);
    {
        ScriptedDialogHost host;
        host.expectMessage("Confirm Refresh Selected", "Refresh Selected Items ?", MsgResult::Yes);
        refreshselecteditems();
    }
    EXPECT_EQ(cellOfItem("1100008002", "", "Qty"), QStringLiteral("1500"));
    EXPECT_EQ(cellOfItem("1100008004", "ann", "Bids"), QStringLiteral("1000")) << "ann bid last and leads";
}

// Without its undo copy the refresh could not be taken back: Undo Last Refresh would bring back the
// data from before an earlier refresh. A copy the disk refuses ends the refresh before it reads
// anything: told once, the folder as it was, and an ending that is not the one of a refresh that went well.
TEST_F(RefreshDriver, ARefreshWhoseUndoCopyTheDiskRefusesEndsBeforeItChangesTheFolder)
{
    loadMany(5);
    storekit::addRecord(fromgrid(), {{"Item #", "older"}, {"Key", "1"}});
    ASSERT_TRUE(savefolder(kCurrent));
    // A folder where the copy of the folder file must go: the undo set cannot be made.
    QDir().mkpath(g().apppath + QStringLiteral("/Data/undocurrent.dat"));
    {
        ScriptedDialogHost host;
        host.expectMessage("Error Backing Up Data", test::containing("previous refresh were kept"), MsgResult::Ok);
        refreshdata();
    }
    EXPECT_EQ(recordsOf(fromgrid()), 1) << "the list was not read";
    EXPECT_EQ(savedRecords(), 1);
    EXPECT_TRUE(played.isEmpty());
    EXPECT_TRUE(statusLine().contains(QLatin1String("undo copies"))) << statusLine().toStdString();
    expectClosed();

    // With the copy made, the refresh reads the list and ends as before.
    QDir(g().apppath + QStringLiteral("/Data/undocurrent.dat")).removeRecursively();
    refreshdata();
    EXPECT_EQ(recordsOf(fromgrid()), 6);
    EXPECT_EQ(played, QStringList{"done"});
}

// `count` running auctions as manyItems gives them, and in the tenth place one that ended just under
// the 30 days the seller's list shows: two hours on, it drops off the list. With `oneListed`, a
// listing that starts an hour on joins the end of the list as the other leaves it.
QByteArray itemsWithOneAboutToDropOff(int count, bool oneListed = false)
{
    QJsonObject scenario = QJsonDocument::fromJson(manyItems(count)).object();
    QJsonArray items = scenario.value(QStringLiteral("items")).toArray();
    items.insert(9, QJsonObject{{"itemnumber", "2000000999"},
                                {"title", "Lot that ended a month ago"},
                                {"format", "auction"},
                                {"startingbid", "9.99"},
                                {"starts", "-35d"},
                                {"ends", "-29d23h"}});
    if (oneListed)
        items.append(QJsonObject{{"itemnumber", "2000000998"},
                                 {"title", "Lot listed while the list is read"},
                                 {"format", "auction"},
                                 {"startingbid", "9.99"},
                                 {"starts", "+1h"},
                                 {"ends", "+7d"}});
    scenario.insert(QStringLiteral("items"), items);
    return QJsonDocument(scenario).toJson();
}

// An item that drops off the seller's list while the list is read moves every later item up a place:
// the first item of the next page lands on the page read already. A listing added at the same time
// keeps the list's count as it was, so no count tells of it; the item's end, near the edge of the
// list's period, does. The refresh reads the page before each later one again and merges what it had
// not; when it cannot, it ends incomplete.
TEST_F(RefreshDriver, AnItemDroppingOffTheListWhileItIsReadLeavesNoOtherItemUnread)
{
    const struct {
        const char* name;
        bool oneListed;
        bool readAgainFails;
    } cases[] = {{"the page read again", false, false},
                 {"a listing added as the item drops off", true, false},
                 {"the page read again fails", false, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        fromgrid().setRows(1);
        QFile::remove(folderfilepath(kCurrent));
        QFile::remove(g().apppath + QStringLiteral("/Data/Ended.dat"));
        resetRefreshBook();
        sim->loadScenarioJson(itemsWithOneAboutToDropOff(120, c.oneListed));
        useSeller();
        sim->clearRequests();
        settings().sellerlistchunk = 50;
        played.clear();
        bool dropped = false;
        onStatus = [&](const QString& shown) {
            // Page 1 read: its tenth item leaves the list before page 2 is asked for.
            if (shown.startsWith(QLatin1String("Reading Seller List Page 2 of")) && !dropped) {
                dropped = true;
                sim->advanceClock(2 * 3600);
            }
            if (c.readAgainFails && shown == QLatin1String("Reading Seller List Page 1 Again..."))
                sim->setPageMode(QStringLiteral("/sellerlist"), sim::PageMode::Missing);
        };
        {
            ScriptedDialogHost host;
            if (c.readAgainFails)
                host.expectMessage("Refresh Incomplete", test::containing("page 1 of the Seller List"), MsgResult::Ok);
            refreshdata();
        }
        sim->setPageMode(QStringLiteral("/sellerlist"), sim::PageMode::Normal);
        onStatus = nullptr;
        ASSERT_TRUE(dropped);
        expectClosed();
        if (c.readAgainFails) {
            EXPECT_TRUE(played.isEmpty());
            EXPECT_EQ(recordsOf(fromgrid()), 50);
            continue;
        }
        EXPECT_EQ(pagesRead(), (QStringList{"1", "2", "1", "3", "2"}));
        // Every item the list showed, each once: the one that dropped off was read on page 1.
        const int shown = c.oneListed ? 122 : 121;
        QSet<QString> items;
        for (int r = 1; r < fromgrid().Rows(); ++r)
            items.insert(cellOf(r, "Item #"));
        EXPECT_EQ(items.size(), shown);
        EXPECT_EQ(recordsOf(fromgrid()), shown);
        EXPECT_TRUE(items.contains(QStringLiteral("2000000050"))) << "the item that moved onto page 1";
        EXPECT_EQ(played, QStringList{"done"});
    }
}

// The page before is read again whatever the computer's clock says: when eBay's time page cannot be
// read the sign-in goes on without checking the clock, and a clock some days behind eBay's takes an
// item about to drop off the list (its end near the edge of the list's period) for one far from it.
// Two hours on, the item has left the list and a listing joined its end (the count as it was): the
// first item of page 2 moved onto page 1.
TEST_F(RefreshDriver, AnItemDroppingOffTheListIsCaughtWithTheComputersClockDaysBehindEbays)
{
    const auto restore = qScopeGuard([this] {
        bm::clock().reset();
        sim->setPageMode(QStringLiteral("/aw-cgi/eBayISAPI.dll"), sim::PageMode::Normal);
    });
    fromgrid().setRows(1);
    QFile::remove(folderfilepath(kCurrent));
    resetRefreshBook();
    // eBay's time fixed, the computer's clock four days behind it.
    const QDateTime ebayNow = QDateTime::currentDateTime();
    QJsonObject scenario = QJsonDocument::fromJson(itemsWithOneAboutToDropOff(120, true)).object();
    scenario.insert(QStringLiteral("clock"), formatDateTimeText(ebayNow));
    sim->loadScenarioJson(QJsonDocument(scenario).toJson());
    bm::clock().setNow(ebayNow.addDays(-4));
    useSeller();
    sim->clearRequests();
    settings().sellerlistchunk = 50;
    sim->setPageMode(QStringLiteral("/aw-cgi/eBayISAPI.dll"), sim::PageMode::Missing);
    played.clear();
    bool dropped = false;
    onStatus = [&](const QString& shown) {
        if (shown.startsWith(QLatin1String("Reading Seller List Page 2 of")) && !dropped) {
            dropped = true;
            sim->advanceClock(2 * 3600);
        }
    };
    {
        ScriptedDialogHost host;
        refreshdata();
    }
    onStatus = nullptr;
    ASSERT_TRUE(dropped);
    expectClosed();
    QSet<QString> items;
    for (int r = 1; r < fromgrid().Rows(); ++r)
        items.insert(cellOf(r, "Item #"));
    EXPECT_TRUE(items.contains(QStringLiteral("2000000050")))
        << "the item that moved onto page 1; pages read: " << pagesRead().join(QLatin1Char(',')).toStdString();
    EXPECT_EQ(items.size(), 122);
}

// An ended lot with bids whose winners table lists nobody yet is no unsold lot: its row stays as it
// was, the seller is told the winners were not read, and once eBay lists them they are recorded.
TEST_F(RefreshDriver, AnEndedLotWhoseWinnersAreNotListedYetIsReadAgainUntilTheyAre)
{
    const char* const roads[] = {"Refresh Data", "Refresh Selected Items"};
    for (const char* road : roads) {
        SCOPED_TRACE(road);
        freshDemoSeller();
        sim->loadScenarioJson(lotWithLateWinners());
        useSeller();
        refreshdata();
        const QString lot = QStringLiteral("1100006801");
        ASSERT_GT(rowOf(lot), 0);
        ASSERT_EQ(cellOf(rowOf(lot), "ES"), QStringLiteral("0"));
        const QStringList running = fromgrid().rowTexts(rowOf(lot));

        sim->advanceClock(2 * 3600); // ended, its winners not listed
        played.clear();
        {
            ScriptedDialogHost host;
            const bool selected = QLatin1String(road) == QLatin1String("Refresh Selected Items");
            if (selected)
                host.expectMessage("Confirm Refresh Selected", "Refresh Selected Items ?", MsgResult::Yes);
            host.expectMessage("Refresh Incomplete",
                               test::containing("the winners table of item 1100006801 (no winner listed yet)"),
                               MsgResult::Ok);
            if (selected) {
                fromgrid().setSelectedRows({rowOf(lot)});
                refreshselecteditems();
            } else {
                refreshdata();
            }
        }
        EXPECT_FALSE(played.contains(QStringLiteral("done")));
        ASSERT_EQ(itemRows(lot).listingRows, 1);
        EXPECT_TRUE(itemRows(lot).buyers.isEmpty());
        const int row = rowOf(lot);
        EXPECT_EQ(cellOf(row, "ES"), QStringLiteral("0")) << "not filed as unsold";
        EXPECT_EQ(cellOf(row, "Total Charges"), running.at(fromgrid().colIndexOf(QStringLiteral("Total Charges"))));
        EXPECT_EQ(endedgrid().FindRow(lot, 1, endedgrid().colIndexOf(QStringLiteral("Item #"))), -1)
            << "off the Ended list, to be read again";

        sim->advanceClock(4 * 3600); // the winners listed
        played.clear();
        refreshdata();
        EXPECT_EQ(played.count(QStringLiteral("done")), 1);
        const ItemRows ended = itemRows(lot);
        EXPECT_EQ(ended.buyers, (QSet<QString>{"ann", "bob"}));
        EXPECT_EQ(ended.listingRows, 0);
        for (int r = 1; r < fromgrid().Rows(); ++r) {
            if (cellOf(r, "Item #") != lot)
                continue;
            SCOPED_TRACE(cellOf(r, "UserID").toStdString());
            EXPECT_EQ(cellOf(r, "ES"), QStringLiteral("3"));
            EXPECT_EQ(cellOf(r, "Shipping"), cellOf(r, "UserID") == QLatin1String("ann") ? QStringLiteral("3.10")
                                                                                        : QStringLiteral("3.20"));
        }
    }
}

// A purchase row of more cells than the table holds is skipped alone: the purchases before and after
// it are recorded, the item's history is named as unread and read again, and once the row reads its
// sale is recorded too, every sale once.
TEST_F(RefreshDriver, APurchaseRowThatCannotBeReadSkipsThatPurchaseAloneUntilItReads)
{
    settings().storeqtyone = 0;
    sim->loadScenarioJson(fewItems(R"([{"itemnumber": "1100008101", "title": "Tin Whistle", "format": "store",
                   "price": "10.00", "quantity": 3, "starts": "-5d",
                   "purchases": [{"buyer": "ann", "at": "-3d"}, {"buyer": "bob", "at": "-2d", "extraCells": 10},
                                 {"buyer": "cid", "at": "-1d"}]}])"));
    useSeller();
    const QString item = QStringLiteral("1100008101");
    {
        ScriptedDialogHost host;
        host.expectMessage("Refresh Incomplete", test::containing("the bid history of item 1100008101"), MsgResult::Ok);
        refreshdata();
    }
    EXPECT_EQ(itemRows(item).buyers, (QSet<QString>{"ann", "cid"}));

    sim->updateState([](sim::SimState& w) { w.item(QStringLiteral("1100008101"))->purchases[1].extraCells = 0; });
    played.clear();
    refreshdata();
    EXPECT_EQ(played.count(QStringLiteral("done")), 1);
    EXPECT_EQ(itemRows(item).buyers, (QSet<QString>{"ann", "bob", "cid"}));
    EXPECT_EQ(recordsOf(fromgrid()), 3) << "every sale once";
}

// A winner's row of more cells than the table holds leaves the whole lot as it was (its other
// winners would otherwise be its only sales), named and read again; once the row reads, both
// winners are recorded once, whichever order the table lists them in.
TEST_F(RefreshDriver, AWinnerRowThatCannotBeReadLeavesTheLotAsItWasUntilItReads)
{
    const char* const tables[] = {
        R"([{"bidder": "ann", "won": 2, "wanted": 2, "extraCells": 10}, {"bidder": "bob", "won": 1}])",
        R"([{"bidder": "bob", "won": 1}, {"bidder": "ann", "won": 2, "wanted": 2, "extraCells": 10}])",
    };
    for (const char* table : tables) {
        SCOPED_TRACE(table);
        freshDemoSeller();
        sim->loadScenarioJson(endedLotWithWinners(table));
        useSeller();
        const QString lot = QStringLiteral("1100006901");
        {
            ScriptedDialogHost host;
            host.expectMessage("Refresh Incomplete", test::containing("the bid history of item 1100006901"), MsgResult::Ok);
            refreshdata();
        }
        ASSERT_EQ(itemRows(lot).listingRows, 1);
        EXPECT_TRUE(itemRows(lot).buyers.isEmpty()) << "no winner recorded while one is unread";
        EXPECT_NE(cellOf(rowOf(lot), "ES"), QStringLiteral("1")) << "not filed as unsold";

        sim->updateState([](sim::SimState& w) {
            for (sim::SimLotWinner& winner : *w.item(QStringLiteral("1100006901"))->declaredWinners)
                winner.extraCells = 0;
        });
        played.clear();
        refreshdata();
        EXPECT_EQ(played.count(QStringLiteral("done")), 1);
        expectLotWinnersOnce(lot);
        refreshdata();
        expectLotWinnersOnce(lot);
    }
}

// eBay lists a lot's winners a few at a time: the winners listed later are recorded at a later
// refresh, and none of those recorded before is recorded again or lost.
TEST_F(RefreshDriver, ALotWhoseWinnersAreListedAFewAtATimeRecordsEachOnce)
{
    const char* const tables[] = {
        R"([{"bidder": "ann", "won": 2, "wanted": 2}, {"bidder": "bob", "won": 1, "shownFrom": "+3h"}])",
        R"([{"bidder": "bob", "won": 1}, {"bidder": "ann", "won": 2, "wanted": 2, "shownFrom": "+3h"}])",
    };
    for (const char* table : tables) {
        SCOPED_TRACE(table);
        freshDemoSeller();
        sim->loadScenarioJson(endedLotWithWinners(table));
        useSeller();
        const QString lot = QStringLiteral("1100006901");
        {
            ScriptedDialogHost host;
            host.expectMessage("Refresh Incomplete",
                               test::containing("the winners table of item 1100006901 (not every winner listed yet)"),
                               MsgResult::Ok);
            refreshdata();
        }
        ASSERT_EQ(itemRows(lot).listingRows, 1);
        EXPECT_TRUE(itemRows(lot).buyers.isEmpty()) << "the lot as it was until its table is whole";
        EXPECT_NE(cellOf(rowOf(lot), "ES"), QStringLiteral("1"));
        sim->advanceClock(4 * 3600);
        played.clear();
        refreshdata();
        EXPECT_EQ(played.count(QStringLiteral("done")), 1);
        expectLotWinnersOnce(lot);
        refreshdata();
        expectLotWinnersOnce(lot);
    }
}

// The seller moved the row of a lot waiting for its winners to another folder: once eBay lists them,
// the refresh records each winner once, in "Current & Recent", and the moved row stays where it went.
TEST_F(RefreshDriver, ALotWaitingForItsWinnersMovedToAnotherFolderGetsEachWinnerOnce)
{
    freshDemoSeller();
    sim->loadScenarioJson(lotWithLateWinners());
    useSeller();
    refreshdata();
    const QString lot = QStringLiteral("1100006801");
    sim->advanceClock(2 * 3600);
    {
        ScriptedDialogHost host;
        host.expectMessage("Refresh Incomplete", test::containing("(no winner listed yet)"), MsgResult::Ok);
        refreshdata();
    }
    ASSERT_EQ(itemRows(lot).listingRows, 1);
    const int moved = rowOf(lot);
    const QByteArray key = cellOf(moved, "Key").toUtf8();
    const QByteArray es = cellOf(moved, "ES").toUtf8();
    writeFolder(QStringLiteral("ST-Paid"), [&](Grid& paid) {
        storekit::addRecord(paid, {{"Item #", "1100006801"}, {"Key", key.constData()}, {"DI", "1"}, {"ES", es.constData()}});
    });
    fromgrid().RemoveItem(moved);
    ASSERT_TRUE(savefolder(kCurrent));

    sim->advanceClock(4 * 3600);
    played.clear();
    refreshdata();
    EXPECT_EQ(played.count(QStringLiteral("done")), 1);
    expectLotWinnersOnce(lot);
    EXPECT_EQ(recordsOf(*storekit::readFolderFile(folderfilepath(QStringLiteral("ST-Paid")))), 1);
    refreshdata();
    expectLotWinnersOnce(lot);
}

} // namespace bm::refreshdriver_test
