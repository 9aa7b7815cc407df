// A refresh's run: its pages, its stops, its keys, its sign-in and credentials, its closing steps and sounds.

#include "refreshdriverkit.h"

#include "dialogs/failurebox.h"
#include "dialogs/recordquestions.h"

namespace bm::refreshdriver_test {

TEST_F(RefreshDriver, ARefreshReadsEveryPageMergesEveryRowAndClosesOnce)
{
    loadMany(120);
    settings().sellerlistchunk = 50;
    windowstate().toolbar.setPressed(commandkeys::RefreshData, true);
    refreshCounted();

    // Every item runs and the count stays: no item can have left the list and moved the others up a
    // page, so no page is read twice.
    EXPECT_EQ(pagesRead(), (QStringList{"1", "2", "3"}));
    EXPECT_EQ(recordsOf(fromgrid()), 120);
    EXPECT_EQ(savedRecords(), 120);
    EXPECT_EQ(played, QStringList{"done"});
    EXPECT_EQ(feedbackDownloads, 0) << "the feedback download is off";
    EXPECT_TRUE(views.contains(QStringLiteral("GRID")));
    EXPECT_EQ(windowstate().status.panel(4), QStringLiteral("42")) << [] { QFile f(troubleshootingPath(QStringLiteral("sellerlist.htm"))); f.open(QIODevice::ReadOnly); return f.readAll().left(1500).toStdString(); }();
    EXPECT_TRUE(QFile::exists(troubleshootingPath(QStringLiteral("sellerlist.htm"))));
    EXPECT_TRUE(windowstate().toolbar.isEnabled(commandkeys::AutoRefresh));
    expectClosed();

    // A second refresh of an unchanged list adds nothing.
    refreshdata();
    EXPECT_EQ(recordsOf(fromgrid()), 120);
}

TEST_F(RefreshDriver, ARowCountBelowFiftyBecomes200AndIsSavedBeforeTheFirstPage)
{
    loadMany(120);
    settings().sellerlistchunk = 30;
    refreshdata();
    EXPECT_EQ(settings().sellerlistchunk, 200);
    EXPECT_EQ(pagesRead(), QStringList{"1"});
    EXPECT_EQ(recordsOf(fromgrid()), 120);
    QFile config(g().apppath + QStringLiteral("/Config/config.cfg"));
    ASSERT_TRUE(config.open(QIODevice::ReadOnly));
}

TEST_F(RefreshDriver, ThePageCountIsReadFromTheThirtyCharactersBeforeTheMarker)
{
    struct Case {
        const char* page;
        int rows;
        int pages;
    };
    const QString pad(40, QLatin1Char('x'));
    const Case cases[] = {
        {"Items found: 450 <!--count-->", 200, 3},
        {"Items found: 200 <!--count-->", 200, 2},
        {"Items found: 37 <!--count-->", 50, 1},
        // eBay writes a count of thousands with its separator; read as the 1 before it, every page
        // after the first would go unread without a word.
        {"Items found: 1,250 <!--count-->", 200, 7},
        {"no count on this page", 200, 0},
        {"Items found: 40000 <!--count-->", 200, 0},
        {"Items found: lots <!--count-->", 200, 0},
    };
    for (const Case& c : cases) {
        QString page = pad + QString::fromUtf8(c.page);
        int rows = c.rows;
        EXPECT_EQ(sellerlistpagecount(page, rows), c.pages) << c.page;
    }
    // The marker within the page's first 30 characters has no window before it.
    QString early = QStringLiteral("found: 9 <!--count-->");
    int rows = 200;
    EXPECT_EQ(sellerlistpagecount(early, rows), 0);
}

TEST_F(RefreshDriver, StopBetweenTheRowsOfTheFirstPageClosesWithoutTheFeedbackDownload)
{
    loadMany(120);
    settings().sellerlistchunk = 50;
    settings().autofeedbackdownload = 1;
    stopAt(QStringLiteral("20 Auctions Processed"));
    refreshCounted();

    // Page 2, asked for while page 1 was merged, may have reached eBay before Stop cancelled it.
    EXPECT_EQ(pagesRead().value(0), QStringLiteral("1"));
    EXPECT_LE(pagesRead().size(), 2);
    EXPECT_EQ(recordsOf(fromgrid()), 20);
    EXPECT_EQ(savedRecords(), 20) << "the rows merged before the stop are kept";
    EXPECT_EQ(feedbackDownloads, 0);
    EXPECT_EQ(played, QStringList{"done"}) << "the closing steps ran once";
    expectClosed();
}

TEST_F(RefreshDriver, StopOnALaterPageRunsTheFeedbackDownloadAndTheClosingStepsOnce)
{
    loadMany(120);
    settings().sellerlistchunk = 50;
    settings().autofeedbackdownload = 1;
    stopAt(QStringLiteral("70 Auctions Processed"));
    refreshCounted();

    EXPECT_EQ(pagesRead().mid(0, 2), (QStringList{"1", "2"}));
    EXPECT_LE(pagesRead().size(), 3) << "page 3 at most asked for, never read";
    EXPECT_EQ(recordsOf(fromgrid()), 70);
    EXPECT_EQ(feedbackDownloads, 1);
    EXPECT_EQ(feedbackWindowUnloads, 1) << "the feedback window is closed once, after its download";
    EXPECT_EQ(played, QStringList{"done"});
    expectClosed();
}

// Each later page of the seller's list is asked for before the rows of the page before it are
// merged, so that its transfer and their merge overlap. Stop meanwhile cancels it: the transfer
// control is free again, and the next refresh reads every page.
TEST_F(RefreshDriver, TheNextPageComesWhileThePageBeforeIsMergedAndStopCancelsIt)
{
    loadMany(120);
    settings().sellerlistchunk = 50;
    std::optional<bool> nextComing;
    onStatus = [&](const QString& shown) {
        if (shown == QLatin1String("1 Auctions Processed") && !nextComing)
            nextComing = getnetform().Inet12->StillExecuting();
        if (shown == QLatin1String("20 Auctions Processed") && !stopped) {
            stopped = true;
            g().dialogcancelled = true;
            requestrefreshstop(RefreshFollowUps{});
        }
    };
    refreshdata();
    onStatus = nullptr;
    ASSERT_TRUE(nextComing.has_value());
    EXPECT_TRUE(*nextComing) << "page 2 on its way while page 1's first row is merged";
    EXPECT_FALSE(getnetform().Inet12->StillExecuting()) << "the page asked for ahead is cancelled";
    EXPECT_EQ(recordsOf(fromgrid()), 20);
    expectClosed();

    sim->clearRequests();
    played.clear();
    refreshdata();
    // The page 2 cancelled by Stop may still reach the simulator after its log was cleared: at most
    // that one request comes before this refresh's own, which read every page once, in order.
    const QStringList pages = pagesRead();
    const qsizetype first = pages.indexOf(QStringLiteral("1"));
    EXPECT_TRUE(first == 0 || (first == 1 && pages.front() == QLatin1String("2")))
        << pages.join(QLatin1Char(',')).toStdString();
    EXPECT_EQ(pages.mid(first), (QStringList{"1", "2", "3"}));
    EXPECT_EQ(recordsOf(fromgrid()), 120);
    EXPECT_EQ(played, QStringList{"done"});
    expectClosed();
}

TEST_F(RefreshDriver, APageThatFailsMidWayKeepsTheRowsBeforeAndSaysFromWhichPage)
{
    loadMany(120);
    settings().sellerlistchunk = 50;
    onStatus = [this](const QString& shown) {
        if (shown == QLatin1String("Reading Seller List Page 2 of 3..."))
            sim->setPageMode(QStringLiteral("/sellerlist"), sim::PageMode::Missing);
    };
    {
        ScriptedDialogHost host;
        host.expectMessage("Refresh Incomplete", test::containing("page 2 of the Seller List"), MsgResult::Ok);
        refreshdata();
    }
    EXPECT_EQ(recordsOf(fromgrid()), 50);
    EXPECT_EQ(savedRecords(), 50);
    EXPECT_TRUE(played.isEmpty()) << "no done sound for an incomplete refresh";
    expectClosed();

    // During auto-refresh nobody may be there to answer: the status line says it.
    sim->setPageMode(QStringLiteral("/sellerlist"), sim::PageMode::Normal);
    onStatus = [this](const QString& shown) {
        if (shown == QLatin1String("Reading Seller List Page 3 of 3..."))
            sim->setPageMode(QStringLiteral("/sellerlist"), sim::PageMode::Down);
    };
    g().autorefreshon = true;
    refreshdata();
    EXPECT_TRUE(windowstate().status.text().contains(QLatin1String("page 3 of the Seller List")))
        << windowstate().status.text().toStdString() << pagesRead().join(QLatin1Char(',')).toStdString();
}

TEST_F(RefreshDriver, ARefreshIssuesDistinctKeysAndLeavesTheCounterAtTheLastOneHoweverItEnds)
{
    enum class End { Whole, Stop, FailedPage };
    struct Case {
        const char* name;
        End end;
        int records;
    };
    const Case cases[] = {
        {"whole refresh", End::Whole, 120},
        {"Stop on a later page", End::Stop, 70},
        {"a page failing", End::FailedPage, 100},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fromgrid().setRows(1);
        QFile::remove(g().apppath + QStringLiteral("/Data/Index.dat"));
        QFile::remove(folderfilepath(kCurrent));
        loadMany(120);
        settings().sellerlistchunk = 50;
        stopped = false;
        played.clear();
        std::int64_t counterMidway = -1;
        onStatus = [&](const QString& shown) {
            if (shown == QLatin1String("20 Auctions Processed"))
                counterMidway = keyCounter();
            if (shown == QLatin1String("70 Auctions Processed") && c.end == End::Stop && !stopped) {
                stopped = true;
                g().dialogcancelled = true;
                requestrefreshstop(RefreshFollowUps{});
            }
            if (shown == QLatin1String("Reading Seller List Page 3 of 3...") && c.end == End::FailedPage)
                sim->setPageMode(QStringLiteral("/sellerlist"), sim::PageMode::Missing);
        };
        {
            ScriptedDialogHost host;
            if (c.end == End::FailedPage)
                host.expectMessage("Refresh Incomplete", test::containing("page 3 of the Seller List"), MsgResult::Ok);
            refreshdata();
        }
        sim->setPageMode(QStringLiteral("/sellerlist"), sim::PageMode::Normal);
        expectClosed();
        ASSERT_EQ(recordsOf(fromgrid()), c.records);
        QSet<std::int64_t> keys;
        std::int64_t largest = 0;
        for (int r = 1; r < fromgrid().Rows(); ++r) {
            bool ok = false;
            const std::int64_t key = fromgrid().text(r, col::Key).toLongLong(&ok);
            EXPECT_TRUE(ok && key > 0) << fromgrid().text(r, col::Key).toStdString();
            keys.insert(key);
            largest = std::max(largest, key);
        }
        EXPECT_EQ(keys.size(), c.records) << "no key is issued twice";
        EXPECT_EQ(largest, c.records) << "no key is skipped";
        // Midway the counter holds the end of a block reserved ahead, not the last key handed out.
        EXPECT_GT(counterMidway, 20);
        EXPECT_EQ(keyCounter(), largest) << "the reserved keys not handed out are given back";
    }
}

TEST_F(RefreshDriver, AMaintenanceNoticeInsteadOfAPageIsAnIncompleteRefreshNotADoneOne)
{
    struct Case {
        const char* name;
        const char* switchAt; // the status text at which the list starts answering with the notice; "" from the start
        const char* page;
        int records;
    };
    const Case cases[] = {
        {"a later page", "Reading Seller List Page 2 of 3...", "page 2 of the Seller List", 50},
        {"the first page", "", "page 1 of the Seller List", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fromgrid().setRows(1);
        loadMany(120);
        settings().sellerlistchunk = 50;
        played.clear();
        const QString switchAt = QString::fromUtf8(c.switchAt);
        if (switchAt.isEmpty())
            sim->setPageMode(QStringLiteral("/sellerlist"), sim::PageMode::Maintenance);
        onStatus = [this, switchAt](const QString& shown) {
            if (!switchAt.isEmpty() && shown == switchAt)
                sim->setPageMode(QStringLiteral("/sellerlist"), sim::PageMode::Maintenance);
        };
        {
            ScriptedDialogHost host;
            host.expectMessage("Refresh Incomplete", test::containing(c.page), MsgResult::Ok);
            refreshdata();
        }
        sim->setPageMode(QStringLiteral("/sellerlist"), sim::PageMode::Normal);
        EXPECT_EQ(recordsOf(fromgrid()), c.records);
        EXPECT_TRUE(played.isEmpty()) << "no done sound when pages were not read";
        expectClosed();
    }
}

// What a refresh is handed runs in its order: the two windows asked before the list is read (only
// while their settings were never set), the feedback download and the closing of its window, then
// the inventory's stock, its costs and the relisted items' data; Stop outside a refresh runs the
// closing ones it is handed. Refresh Data hands every one.
TEST_F(RefreshDriver, WhatARefreshIsHandedRunsInItsOrder)
{
    loadMany(3);
    settings().autofeedbackdownload = 1;
    settings().refreshprefsset = false;
    settings().defaultsset = false;
    QStringList ran;
    const auto noting = [&ran](const char* name) { return [&ran, name] { ran << QString::fromLatin1(name); }; };
    RefreshFollowUps followUps;
    followUps.askRefreshPreferences = noting("preferences");
    followUps.askInvoiceDefaults = noting("defaults");
    followUps.downloadFeedback = [&ran] {
        ran << QStringLiteral("feedback");
        webg().feedbackidle = true;
    };
    followUps.closeFeedbackWindow = noting("feedback window");
    followUps.updateInventory = noting("inventory");
    followUps.updateItemCosts = noting("item costs");
    followUps.applyRelistData = noting("relist data");
    showFailures(runRefresh(followUps));
    EXPECT_EQ(ran, (QStringList{"preferences", "defaults", "feedback", "feedback window", "inventory", "item costs",
                                "relist data"}));
    EXPECT_EQ(played, QStringList{"done"});
    expectClosed();

    ran.clear();
    settings().refreshprefsset = true;
    settings().defaultsset = true;
    showFailures(requestrefreshstop(followUps));
    EXPECT_EQ(ran, (QStringList{"inventory", "item costs", "relist data"}));
    expectClosed();

    const RefreshFollowUps handed = programFollowUps();
    for (const std::function<void()>* followUp :
         {&handed.askRefreshPreferences, &handed.askInvoiceDefaults, &handed.downloadFeedback,
          &handed.closeFeedbackWindow, &handed.updateInventory, &handed.updateItemCosts, &handed.applyRelistData})
        EXPECT_TRUE(static_cast<bool>(*followUp));
}

TEST_F(RefreshDriver, MissingCredentialsStopBeforeAnythingChanges)
{
    settings().ebaypassword.clear();
    int asked = 0;
    hooks().web.showuseridform.fill([&asked](const QString&) { ++asked; });
    windowstate().toolbar.setPressed(commandkeys::RefreshData, true);
    {
        ScriptedDialogHost host;
        host.expectMessage("eBay UserID or Password Not Present",
                           "You must Supply your eBay UserID and Password\n   in order to Access your Seller Data on eBay",
                           MsgResult::Ok);
        refreshdata();
    }
    EXPECT_EQ(asked, 1);
    EXPECT_TRUE(pagesRead().isEmpty());
    EXPECT_FALSE(windowstate().toolbar.isPressed(commandkeys::RefreshData));
    EXPECT_TRUE(g().inetdone);
}

TEST_F(RefreshDriver, ARefreshAskedForWhileOneRunsDoesNothing)
{
    loadMany(60);
    settings().sellerlistchunk = 50;
    int nested = 0;
    onStatus = [&nested](const QString& shown) {
        if (shown == QLatin1String("55 Auctions Processed")) {
            ++nested;
            refreshdata();
        }
    };
    refreshdata();
    EXPECT_EQ(nested, 1);
    EXPECT_EQ(pagesRead(), (QStringList{"1", "2"}));
    EXPECT_EQ(played, QStringList{"done"});
}

TEST_F(RefreshDriver, ARefreshFromAnotherFolderSavesItFirstAndEndsInCurrentAndRecent)
{
    loadMany(5);
    // The status table knows the folder, so the tree can show it.
    g().currentfolderkey = QStringLiteral("ST-Completed");
    storekit::addRecord(fromgrid(), {{"Item #", "999"}, {"Key", "1"}});
    refreshdata();
    EXPECT_EQ(g().currentfolderkey, kCurrent);
    EXPECT_EQ(recordsOf(*storekit::readFolderFile(folderfilepath(QStringLiteral("ST-Completed")))), 1);
    EXPECT_EQ(recordsOf(fromgrid()), 5);
}

TEST_F(RefreshDriver, AFolderThatCannotBeSavedFirstEndsTheRefreshThroughItsClosingStepsBeforeAnyPage)
{
    loadMany(5);
    g().currentfolderkey = QStringLiteral("ST-Completed");
    storekit::addRecord(fromgrid(), {{"Item #", "999"}, {"Key", "1"}});
    // A folder where the Completed file must go: its save fails.
    QDir().mkpath(folderfilepath(QStringLiteral("ST-Completed")));
    {
        ScriptedDialogHost host;
        host.expectMessage("Error Saving Data", test::TextMatch(), MsgResult::Ok);
        refreshdata();
    }
    EXPECT_TRUE(pagesRead().isEmpty());
    EXPECT_EQ(g().currentfolderkey, QStringLiteral("ST-Completed")) << "the seller's records stay shown";
    EXPECT_EQ(fromgrid().text(1, QStringLiteral("Item #")), QStringLiteral("999"));
    // Nothing was refreshed: the refresh ends as failed, not with the sound of one that read everything.
    EXPECT_TRUE(played.isEmpty());
    EXPECT_TRUE(statusLine().startsWith(QLatin1String("Refresh Failed"))) << statusLine().toStdString();
    EXPECT_TRUE(g().inetdone);
    EXPECT_FALSE(refreshrunning());
    EXPECT_FALSE(windowstate().busy.isBusy());
}

TEST_F(RefreshDriver, UndoAfterARefreshBringsBackTheFolderAsItWasBefore)
{
    loadMany(5);
    storekit::addRecord(fromgrid(), {{"Item #", "older"}, {"Key", "1"}});
    ASSERT_TRUE(savefolder(kCurrent));
    refreshdata();
    ASSERT_EQ(recordsOf(fromgrid()), 6);

    ScriptedDialogHost host;
    host.expectMessage("Confirm Undo Refresh", test::TextMatch(), MsgResult::Yes);
    host.expectMessage("Refresh Undone", "Current & Recent Data Restored", MsgResult::Ok);
    showFailures(undorefresh(askUndoRefresh));
    EXPECT_EQ(recordsOf(fromgrid()), 1);
    EXPECT_EQ(fromgrid().text(1, QStringLiteral("Item #")), QStringLiteral("older"));
}

TEST_F(RefreshDriver, DuringAutoRefreshTheBidColoursAndTheAutoRefreshButtonStayAndNoUndoCopyIsMade)
{
    loadMany(3);
    storekit::addRecord(fromgrid(), {{"Item #", "2000000001"}, {"Key", "1"}});
    const int bidCol = fromgrid().colIndexOf(QStringLiteral("Current Bid"));
    fromgrid().setCellBackColor(1, bidCol, QColor(Qt::yellow));
    g().autorefreshon = true;
    windowstate().toolbar.setPressed(commandkeys::AutoRefresh, true);
    windowstate().toolbar.setEnabled(commandkeys::AutoRefresh, true);
    bool disabledMeanwhile = false;
    onStatus = [&](const QString&) {
        disabledMeanwhile |= !windowstate().toolbar.isEnabled(commandkeys::AutoRefresh);
    };
    refreshdata();
    EXPECT_FALSE(disabledMeanwhile);
    EXPECT_FALSE(QFile::exists(g().apppath + QStringLiteral("/Data/undocurrent.dat")));
    const int row = fromgrid().FindRow(QStringLiteral("2000000001"), 1, fromgrid().colIndexOf(QStringLiteral("Item #")));
    ASSERT_GT(row, 0);
    EXPECT_EQ(fromgrid().CellBackColor(row, bidCol), QColor(Qt::yellow));
    EXPECT_EQ(recordsOf(fromgrid()), 3);
}

TEST_F(RefreshDriver, ManuallyAddedItemsAreReadAgainAndLoseTheirMarkOnceEnded)
{
    sim->loadScenario(QStringLiteral("demo"));
    useSeller();
    settings().refreshperiod = QStringLiteral("1");
    // An item the list of one day no longer shows, added by hand and ended since.
    const QString ended = QStringLiteral("110245770201");
    storekit::addRecord(fromgrid(), {{"Item #", "110245770201"}, {"Key", "1"}, {"Manually Added", "1"}});
    refreshdata();
    const int itemCol = fromgrid().colIndexOf(QStringLiteral("Item #"));
    const int row = fromgrid().FindRow(ended, 1, itemCol);
    ASSERT_GT(row, 0);
    EXPECT_FALSE(fromgrid().text(row, QStringLiteral("Description")).isEmpty());
    EXPECT_TRUE(fromgrid().text(row, QStringLiteral("Manually Added")).isEmpty());
}

// The bid totals a refresh shows are kept from the rows it changed: after refreshes with the seller's
// edits, additions, removals and a sort between them, they are the sum over every row.
TEST_F(RefreshDriver, TheBidTotalsAfterEachRefreshAreTheSumOverEveryRow)
{
    sim->loadScenario(QStringLiteral("demo"));
    useSeller();
    const auto expectTotalsOfEveryRow = [] {
        EXPECT_EQ(windowstate().status.text(), bidTotalsText(fromgrid()));
        EXPECT_NE(windowstate().status.text(), QStringLiteral("Total Active Bids: .00     Total Winning Bids: .00"));
    };
    refreshdata();
    expectTotalsOfEveryRow();
    Grid& grid = fromgrid();
    const struct {
        const char* name;
        std::function<void()> change;
    } between[] = {
        {"a running record added", [&] { storekit::addRecord(grid, {{"Item #", "990000001"}, {"ES", "0"}, {"SubTotal", "12.34"}}); }},
        {"a won record added", [&] { storekit::addRecord(grid, {{"Item #", "990000002"}, {"ES", "3"}, {"SubTotal", "7.00"}}); }},
        {"the first row removed", [&] { grid.RemoveItem(1); }},
        {"a SubTotal edited", [&] { grid.setText(grid.Rows() - 1, col::SubTotal, QStringLiteral("70.00")); }},
        {"sorted by SubTotal", [&] { grid.Sort(grid.colIndexOf(col::SubTotal), SortOrder::NumericAscending); }},
    };
    for (const auto& step : between) {
        SCOPED_TRACE(step.name);
        step.change();
        refreshdata();
        expectTotalsOfEveryRow();
    }
}

// The demo seller's list against an eBay clock hours or days away from the program's: hours apart the
// list is read whole (the simulator dates and filters its items by its own clock); more than a
// calendar day apart the clock check tells the seller and ends the program, and the refresh, which
// read nothing, must not end as a finished one. Nor must one that a non-US site's missing time stopped.
TEST_F(RefreshDriver, AClockCheckThatStopsTheRefreshSaysWhyAndPlaysNoDoneSound)
{
    struct Case {
        const char* name;
        qint64 simAheadSeconds;
        const char* site;
        bool timePageMissing;
        const char* title; // the message that stops the refresh; nullptr when the list is read
        const char* text;
        bool endsProgram;
    };
    const char* const offMessage = "Your System Clock/Calendar is Off by more than 24 Hours!";
    const Case cases[] = {
        {"eBay twenty hours ahead", 20 * 3600, "", false, nullptr, nullptr, false},
        {"eBay ten hours behind", -10 * 3600, "", false, nullptr, nullptr, false},
        {"eBay three days ahead", 3 * 86400, "", false, "System Time Inaccurate", offMessage, true},
        {"eBay two days behind", -2 * 86400, "", false, "System Time Inaccurate", offMessage, true},
        {"the UK site without eBay's time", 0, "UK", true, "Refresh Aborted", "Could Not Retrieve eBay Time", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        freshDemoSeller();
        calls().clear();
        webg().programending = false;
        settings().refreshperiod = QStringLiteral("7");
        setSetting(&Settings::ebayserver, QString::fromUtf8(c.site));
        sim->setFailure(Site::Ebay, QStringLiteral("/aw-cgi/eBayISAPI.dll"),
                        c.timePageMissing ? sim::PageMode::Missing : sim::PageMode::Normal);
        sim->advanceClock(c.simAheadSeconds);
        {
            ScriptedDialogHost host;
            if (c.title)
                host.expectMessage(c.title, test::containing(QString::fromUtf8(c.text)), MsgResult::Ok);
            refreshdata();
        }
        expectClosed();
        EXPECT_EQ(calls(), c.endsProgram ? (QStringList{"saveBeforeExit", "endProgram"}) : QStringList());
        if (c.title) {
            EXPECT_EQ(recordsOf(fromgrid()), 0);
            EXPECT_TRUE(pagesRead().isEmpty());
            EXPECT_TRUE(played.isEmpty()) << "nothing was refreshed: no done sound";
        } else {
            EXPECT_GT(recordsOf(fromgrid()), 40);
            EXPECT_EQ(played, QStringList{"done"});
        }
    }
    setSetting(&Settings::ebayserver, QString());
    webg().programending = false;
}

// A checkout page of a site abroad whose session ran out signs the seller in again on the regular
// site, whose pages write eBay time: each listing keeps its end, to the minute, through that refresh
// and the next, read neither in the site's zone nor shifted twice.
TEST_F(RefreshDriver, AListingsEndStaysEbayTimeAfterACheckoutSendsASiteAbroadsSellerToTheRegularSite)
{
    for (const char* site : {"AU", "UK", "CA"}) {
        SCOPED_TRACE(site);
        fromgrid().setRows(1);
        QFile::remove(folderfilepath(kCurrent));
        QFile::remove(g().apppath + QStringLiteral("/Data/Ended.dat"));
        resetRefreshBook();
        sim->loadScenarioJson(QStringLiteral(R"({"site": "%1",
            "seller": {"userid": "far_shore_goods", "password": "far-pass-1"},
            "buyers": [{"userid": "reef_reader", "email": "r@example.net", "name": "Rae Reed", "street": "1 Bay Rd",
                        "city": "Hobart", "zip": "7000", "country": "Australia"}],
            "items": [{"itemnumber": "7701", "title": "Sold Crock", "format": "auction", "startingbid": "10.00",
                       "starts": "-8d", "ends": "-1d", "bids": [{"bidder": "reef_reader", "amount": "12.00", "at": "-3d"}]},
                      {"itemnumber": "7702", "title": "Running Vase", "format": "auction", "startingbid": "20.00",
                       "starts": "-2d", "ends": "+3d"}],
            "checkouts": [{"item": "7701", "buyer": "reef_reader", "shipping": "6.50", "completed": "-2h"}]})")
                                   .arg(QLatin1String(site))
                                   .toUtf8());
        useSeller();
        setSetting(&Settings::ebayserver, QLatin1String(site));
        sim->setFailure(Site::Ebay, QStringLiteral("/checkout"), sim::PageMode::SignedOut, QStringLiteral("7701"), 1);
        const sim::World w = sim->state();
        const QString soldEnd = sim::dateTimeText(w.item(QStringLiteral("7701"))->endsAt);
        const QString runningEnd = sim::dateTimeText(w.item(QStringLiteral("7702"))->endsAt);
        for (const char* pass : {"the refresh that met the sign-in page", "the next refresh"}) {
            SCOPED_TRACE(pass);
            refreshdata();
            ASSERT_GT(rowOf(QStringLiteral("7701")), 0);
            ASSERT_GT(rowOf(QStringLiteral("7702")), 0);
            EXPECT_EQ(fromgrid().text(rowOf(QStringLiteral("7701")), col::AuctionEnd).toStdString(), soldEnd.toStdString());
            EXPECT_EQ(fromgrid().text(rowOf(QStringLiteral("7702")), col::AuctionEnd).toStdString(), runningEnd.toStdString());
            EXPECT_EQ(settings().ebayserver, QString()) << "the checkout sent the seller to the regular site";
        }
        setSetting(&Settings::ebayserver, QString());
    }
}

// A sign-in that stops without a word (a failed transfer leaves only a status text the closing steps
// replace; a clock check of a program already ending stops quietly) ends a refresh that read nothing:
// the seller is told so, by a message or, during auto-refresh, on the status line, never by the done sound.
TEST_F(RefreshDriver, ASignInThatStopsQuietlyEndsTheRefreshAsAbortedNotDone)
{
    enum class Stop { BrokenSignInPage, ProgramAlreadyEnding };
    struct Case {
        const char* name;
        Stop stop;
        bool autorefresh;
    };
    const Case cases[] = {
        {"the sign-in page missing", Stop::BrokenSignInPage, false},
        {"the sign-in page missing, during auto-refresh", Stop::BrokenSignInPage, true},
        {"the program told to end by an earlier clock check", Stop::ProgramAlreadyEnding, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        freshDemoSeller();
        sim->setFailure(Site::Ebay, QStringLiteral("/ws/signinanswer"),
                        c.stop == Stop::BrokenSignInPage ? sim::PageMode::Missing : sim::PageMode::Normal);
        webg().programending = c.stop == Stop::ProgramAlreadyEnding;
        g().autorefreshon = c.autorefresh;
        {
            ScriptedDialogHost host;
            if (!c.autorefresh)
                host.expectMessage("Refresh Aborted", test::containing(QStringLiteral("the Seller List was not read")),
                                   MsgResult::Ok);
            refreshdata();
        }
        EXPECT_EQ(recordsOf(fromgrid()), 0);
        EXPECT_TRUE(pagesRead().isEmpty());
        EXPECT_TRUE(played.isEmpty()) << "nothing was refreshed: no done sound";
        if (c.autorefresh) {
            EXPECT_TRUE(statusLine().contains(QLatin1String("the Seller List was not read")))
                << statusLine().toStdString();
        }
        EXPECT_FALSE(refreshrunning());
        EXPECT_TRUE(g().inetdone);
    }
    g().autorefreshon = false;
    webg().programending = false;

    // A sign-in that said why it stopped is the only word: no second box after it.
    freshDemoSeller();
    sim->setFailure(Site::Ebay, QStringLiteral("/ws/signinanswer"), sim::PageMode::Maintenance);
    {
        ScriptedDialogHost host;
        host.expectMessage("eBay Unavailable", "eBay is Down for Maintenance", MsgResult::Ok);
        refreshdata();
    }
    EXPECT_EQ(recordsOf(fromgrid()), 0);
    EXPECT_TRUE(played.isEmpty());
    EXPECT_FALSE(refreshrunning());
}

TEST_F(RefreshDriver, StopWhileManuallyAddedItemsAreReadAgainEndsBetweenThem)
{
    loadMany(3);
    // Items the seller's list does not show: each is read only by its own pages.
    for (const char* item : {"3000000001", "3000000002", "3000000003"})
        storekit::addRecord(fromgrid(), {{"Item #", item}, {"Manually Added", "1"}});
    int itemsStarted = 0;
    onStatus = [&](const QString& shown) {
        if (shown == QLatin1String("Refreshing Manually Added Items & Second Chance Offers...") && ++itemsStarted == 2) {
            // The Stop command, while the first item's pages have been read.
            g().dialogcancelled = true;
            requestrefreshstop(RefreshFollowUps{});
        }
    };
    {
        // eBay knows none of these numbers: the item read has no page, and the refresh says so.
        ScriptedDialogHost host;
        host.expectMessage("Refresh Incomplete", test::containing("the item page of item 3000000001"), MsgResult::Ok);
        refreshdata();
    }
    const auto asked = [this](const char* item) {
        int n = 0;
        for (const auto& r : sim->requests())
            n += r.path.contains(QLatin1String(item)) ? 1 : 0;
        return n;
    };
    EXPECT_GT(asked("3000000001"), 0);
    EXPECT_EQ(asked("3000000002"), 0) << "nothing after the item being read when Stop came";
    EXPECT_EQ(asked("3000000003"), 0);
    EXPECT_EQ(itemsStarted, 2);
    EXPECT_TRUE(played.isEmpty()) << "an item page was not read";
    EXPECT_EQ(savedRecords(), 6) << "the folder was still saved";
    expectClosed();
}

// The password dialog is a question, not the reason the refresh stopped: a sign-in that asked for
// the password and then failed quietly still ends the refresh as aborted, never in silence.
TEST_F(RefreshDriver, ASignInThatAskedForThePasswordAndThenFailedIsToldAsAborted)
{
    freshDemoSeller();
    const QString right = settings().ebaypassword;
    settings().ebaypassword = QStringLiteral("wrong one");
    settings().rememberpassword = 1; // the dialog opens with the password filled in, for correcting
    fillwebwindowhooks();
    {
        ScriptedDialogHost host;
        host.expectDialog(QStringLiteral("Useridform"), [&](QDialog& dialog) {
            test::control<QLineEdit>(dialog, "Text2").setText(right);
            test::control<QPushButton>(dialog, "Command1").click();
            // eBay goes down before the next attempt.
            sim->setFailure(Site::Ebay, QStringLiteral("/ws/signinanswer"), sim::PageMode::Down);
            return static_cast<int>(QDialog::Accepted);
        });
        host.expectMessage("Refresh Aborted", test::containing(QStringLiteral("the Seller List was not read")),
                           MsgResult::Ok);
        refreshdata();
    }
    EXPECT_TRUE(pagesRead().isEmpty());
    EXPECT_TRUE(played.isEmpty());
    EXPECT_FALSE(refreshrunning());
}

// A refresh that stops because the eBay variables table lacks a key it needs (told by the message
// naming the key, once the download of a fresh table still lacks it) read no seller list: it must
// not end with the done sound, which tells the seller the refresh went well.
TEST_F(RefreshDriver, ARefreshStoppedByAMissingTableKeyPlaysNoDoneSound)
{
    freshDemoSeller();
    // The vendor's table too lacks the row markers of the seller's list.
    Grid& table = ebayvarsgrid();
    for (int r = table.Rows() - 1; r >= 1; --r)
        if (table.TextMatrix(r, 0).compare(QLatin1String("sellerlist_getdata"), Qt::CaseInsensitive) == 0)
            table.RemoveItem(r);
    saveTableFile(ebayvarsPath(), table);
    QFile file(ebayvarsPath());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    sim->setEbayvarsBytes(file.readAll());
    file.close();
    loadebayvars();
    {
        ScriptedDialogHost host;
        host.expectMessage("Variable Not Found", test::containing(QStringLiteral("sellerlist_getdata")), MsgResult::Ok);
        refreshdata();
    }
    EXPECT_TRUE(played.isEmpty()) << played.join(QLatin1Char(',')).toStdString();
    EXPECT_FALSE(refreshrunning());
    EXPECT_TRUE(g().inetdone);
}


// The installed table names the item number's markers in more rows than a marker list holds: the
// first row's reading of its item number fetches the vendor's table and answers nothing. The row is
// read with the fresh table, and the refresh writes the same records as with a sound table.
TEST_F(RefreshDriver, ARowWhoseItemNumberFetchedAFreshTableIsMergedWithIt)
{
    const auto itemNumbers = [] {
        QStringList items;
        for (int r = 1; r < fromgrid().Rows(); ++r)
            items << fromgrid().text(r, QStringLiteral("Item #"));
        items.sort();
        return items;
    };
    freshDemoSeller();
    refreshCounted();
    const QStringList sound = itemNumbers();
    ASSERT_FALSE(sound.isEmpty());

    freshDemoSeller();
    Grid& table = ebayvarsgrid();
    for (int i = 0; i < 26; ++i) {
        table.setRows(table.Rows() + 1);
        table.setTextMatrix(table.Rows() - 1, 0, QStringLiteral("sell_itemnumber"));
        table.setTextMatrix(table.Rows() - 1, 1, QStringLiteral("<no such marker %1>").arg(i));
    }
    saveTableFile(ebayvarsPath(), table);
    loadebayvars();
    refreshCounted();

    int downloads = 0;
    for (const auto& r : sim->requests())
        downloads += r.path == QLatin1String("/ebayvars3.dat") ? 1 : 0;
    EXPECT_EQ(downloads, 1) << "the table is fetched once";
    EXPECT_EQ(itemNumbers().join(QLatin1Char(' ')).toStdString(), sound.join(QLatin1Char(' ')).toStdString());
    EXPECT_EQ(played, QStringList{"done"});
}

} // namespace bm::refreshdriver_test
