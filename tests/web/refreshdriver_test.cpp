#include "refreshtestenv.h"
#include "webtestenv.h"

#include "support/controls.h"
#include "support/filesizelimit.h"

#include "core/busyscope.h"
#include "core/folderstore.h"
#include "core/recordcolumnkeys.h"
#include "core/recordgrids.h"
#include "core/recordtotals.h"
#include "core/refreshbook.h"
#include "core/storetransaction.h"
#include "core/statustable.h"
#include "core/storekit.h"
#include "core/windowstate.h"
#include "platform/clock.h"
#include "platform/grid.h"
#include "web/ebaysignin.h"
#include "web/itempage.h"
#include "web/manualadd.h"
#include "web/netform.h"
#include "web/refreshdriver.h"
#include "web/refreshselected.h"
#include "web/storewinners.h"
#include "web/ui/webwindowhooks.h"
#include "sim/format.h"

#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLineEdit>
#include <QPushButton>
#include <QSet>
#include <QTimeZone>
#include <QUrlQuery>

#include <functional>

using bm::test::ScriptedDialogHost;
using namespace bm;
using namespace bm::webtest;
using sim::Site;

namespace bm::refreshdriver_test {


// A seller with `count` running auctions and no bids: item numbers 2000000001, 2000000002, ...
QByteArray manyItems(int count)
{
    QJsonArray items;
    for (int i = 1; i <= count; ++i) {
        items.append(QJsonObject{{"itemnumber", QString::number(2000000000 + i)},
                                 {"title", QStringLiteral("Lot number %1").arg(i)},
                                 {"format", "auction"},
                                 {"startingbid", "9.99"},
                                 {"starts", "-3d"},
                                 {"ends", "+2d"}});
    }
    const QJsonObject seller{{"userid", "paged_seller"}, {"password", "paged-pass-1"}, {"email", "paged@example.com"},
                             {"feedback", 42}};
    return QJsonDocument(QJsonObject{{"clock", "real"}, {"seller", seller}, {"items", items}}).toJson();
}

// The demo seller with three buyers and the given items (a JSON array's text, which may be followed
// by more fields of the scenario: `[...], "checkouts": [...]`).
QByteArray fewItems(const char* items)
{
    return QByteArrayLiteral(R"({"seller": {"userid": "harborlight_finds", "password": "demo-pass-2468"},
        "buyers": [{"userid": "ann", "email": "ann@example.net", "name": "Ann Lee", "street": "1 Main St",
                    "city": "Salem", "state": "OR", "zip": "97301"},
                   {"userid": "bob", "email": "bob@example.net", "name": "Bob Ray", "street": "9 Elm St",
                    "city": "Ely", "state": "NV", "zip": "89301"},
                   {"userid": "cid", "email": "cid@example.net", "name": "Cid Moe", "street": "4 Oak St",
                    "city": "Troy", "state": "NY", "zip": "12180"}],
        "items": )") + QByteArray(items) + "}";
}

// A multi-quantity auction of 3 lamps, running a day more: bob bid for one, ann for two since.
const char* const kRunningLot = R"([{"itemnumber": "1100006701", "title": "Lot of Lamps", "startingbid": "4.00",
    "quantity": 3, "starts": "-2d", "ends": "+1d",
    "bids": [{"bidder": "bob", "amount": "5.00", "at": "-1d"},
             {"bidder": "ann", "amount": "6.00", "quantity": 2, "at": "-5h"}]}])";

// Writes records into another status folder's file, as a move there leaves them.
void writeFolder(const QString& folderKey, const std::function<void(Grid&)>& records)
{
    Grid folder;
    writeDefaultKeyRow(folder);
    folder.setFixedRows(1);
    records(folder);
    saveTableFile(folderfilepath(folderKey), folder);
}

class RefreshDriver : public RefreshTest
{
protected:
    void loadMany(int count)
    {
        sim->loadScenarioJson(manyItems(count));
        useSeller();
    }
};

TEST_F(RefreshDriver, ARefreshReadsEveryPageMergesEveryRowAndClosesOnce)
{
    loadMany(120);
    settings().sellerlistchunk = 50;
    windowstate().toolbar.setPressed(commandkeys::RefreshData, true);
    refreshdata();

    // Each page after the first is followed by the page before it once more, for the items an
    // item dropping off the list moved onto it.
    EXPECT_EQ(pagesRead(), (QStringList{"1", "2", "1", "3", "2"}));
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
    refreshdata();

    EXPECT_EQ(pagesRead(), QStringList{"1"});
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
    refreshdata();

    EXPECT_EQ(pagesRead(), (QStringList{"1", "2", "1"}));
    EXPECT_EQ(recordsOf(fromgrid()), 70);
    EXPECT_EQ(feedbackDownloads, 1);
    EXPECT_EQ(feedbackWindowUnloads, 1) << "the feedback window is closed once, after its download";
    EXPECT_EQ(played, QStringList{"done"});
    expectClosed();
}

TEST_F(RefreshDriver, APageThatFailsMidWayKeepsTheRowsBeforeAndSaysFromWhichPage)
{
    loadMany(120);
    settings().sellerlistchunk = 50;
    onStatus = [this](const QString& shown) {
        if (shown == QLatin1String("50 Auctions Processed"))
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
        if (shown == QLatin1String("100 Auctions Processed"))
            sim->setPageMode(QStringLiteral("/sellerlist"), sim::PageMode::Down);
    };
    g().autorefreshon = true;
    refreshdata();
    EXPECT_TRUE(windowstate().status.text().contains(QLatin1String("page 3 of the Seller List")))
        << windowstate().status.text().toStdString() << pagesRead().join(QLatin1Char(',')).toStdString();
}

// The last record key issued, as the key counter \Data\Index.dat holds it (4 bytes, little-endian).
std::int64_t keyCounter()
{
    QFile file(g().apppath + QStringLiteral("/Data/Index.dat"));
    if (!file.open(QIODevice::ReadOnly))
        return -1;
    const QByteArray bytes = file.readAll();
    if (bytes.size() != 4)
        return -1;
    std::uint32_t v = 0;
    for (int i = 0; i < 4; ++i)
        v |= std::uint32_t(static_cast<unsigned char>(bytes[i])) << (8 * i);
    return static_cast<std::int32_t>(v);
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
                hooks().web.finishrefresh();
            }
            if (shown == QLatin1String("100 Auctions Processed") && c.end == End::FailedPage)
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
        {"a later page", "50 Auctions Processed", "page 2 of the Seller List", 50},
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
    EXPECT_EQ(pagesRead(), (QStringList{"1", "2", "1"}));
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
    undorefresh();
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
            hooks().web.finishrefresh();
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

// Adding items by number, against the demo seller's pages.
class ManualAdd : public RefreshDriver
{
protected:
    void SetUp() override
    {
        RefreshDriver::SetUp();
        sim->loadScenario(QStringLiteral("demo"));
        useSeller();
        hooks().dialogs.inputdialog.fill([this](const QString& prompt, const QString& title, const QString&) {
            EXPECT_EQ(prompt, QStringLiteral("Enter Item Numbers Separated by Comma"));
            EXPECT_EQ(title, QStringLiteral("Manually Add Auctions"));
            return typed;
        });
    }
    // Refresh Selected Items of the typed item's listing row (its row without a buyer), the seller
    // answering Yes.
    void refreshSelectedListingRow()
    {
        for (int r = 1; r < fromgrid().Rows(); ++r)
            if (cellOf(r, "Item #") == typed && cellOf(r, "UserID").isEmpty())
                fromgrid().setSelectedRows({r});
        ScriptedDialogHost host;
        host.expectMessage("Confirm Refresh Selected", "Refresh Selected Items ?", MsgResult::Yes);
        refreshselecteditems();
    }
    QString typed;
};

TEST_F(ManualAdd, ItemNumbersAreSplitAtCommasWithoutBlanks)
{
    EXPECT_EQ(manualitemnumbers(QStringLiteral(" 1, 2 ,,3 ")), (QStringList{"1", "2", "3"}));
    EXPECT_TRUE(manualitemnumbers(QStringLiteral("   ")).isEmpty());
    typed = QStringLiteral("   ");
    manuallyaddauctions();
    EXPECT_TRUE(sim->requests().empty()) << "blanks only: nothing is asked of eBay";
}

TEST_F(ManualAdd, ARunningItemIsMarkedAtTheTopAndAnEndedSaleIsNot)
{
    storekit::addRecord(fromgrid(), {{"Item #", "1"}, {"Key", "1"}});
    typed = QStringLiteral("110245780101, 110245770201");
    manuallyaddauctions();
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
        manuallyaddauctions();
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
        manuallyaddauctions();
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
    manuallyaddauctions();
    EXPECT_GT(reads, 0);
    EXPECT_EQ(readsWhileBusy, reads);
    EXPECT_GT(rowOf(first), 0);
    EXPECT_LT(rowOf(second), 0) << "the item after Stop is not read";
    EXPECT_FALSE(g().dialogcancelled) << "no stop is left for the next operation";
    EXPECT_FALSE(isBusy());
    EXPECT_FALSE(windowstate().tree.ignoresClicks());
    EXPECT_TRUE(windowstate().status.text().isEmpty());
}

// The rows of one item: buyers of its sale rows, and how many rows without a buyer carry the mark.
struct ItemRows {
    QSet<QString> buyers;
    int listingRows = 0;
    int markedListingRows = 0;
    int markedSales = 0;
};
ItemRows itemRows(const QString& item)
{
    ItemRows out;
    const Grid& from = fromgrid();
    const int itemCol = from.colIndexOf(QStringLiteral("Item #"));
    for (int r = from.FindRow(item, 1, itemCol); r > 0; r = from.FindRow(item, r + 1, itemCol)) {
        const bool marked = from.text(r, QStringLiteral("Manually Added")) == QLatin1String("1");
        const QString buyer = from.text(r, QStringLiteral("UserID"));
        if (buyer.isEmpty()) {
            ++out.listingRows;
            out.markedListingRows += marked ? 1 : 0;
        } else {
            out.buyers.insert(buyer);
            out.markedSales += marked ? 1 : 0;
        }
    }
    return out;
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
    manuallyaddauctions();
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
    manuallyaddauctions();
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
        manuallyaddauctions();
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


// The rows of the folder as they stand: every cell of every record, in order.
std::vector<std::string> folderRows()
{
    std::vector<std::string> rows;
    const Grid& from = fromgrid();
    for (int r = 1; r < from.Rows(); ++r) {
        QStringList cells;
        for (int c = 0; c < from.Cols(); ++c)
            cells << from.TextMatrix(r, c);
        rows.push_back(cells.join(QLatin1Char('|')).toStdString());
    }
    return rows;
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
        manuallyaddauctions();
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
        host.expectMessage("Update Available", "Please Update your Brindlemark!", MsgResult::Ok);
        host.expectMessage("eBay Sign-in Failed", test::containing("Couldn't Sign in to eBay"), MsgResult::Ok);
        manuallyaddauctions();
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
        manuallyaddauctions();
    }
    onStatus = nullptr;
    EXPECT_EQ(reads, 0);
    EXPECT_EQ(recordsOf(fromgrid()), 0);
    EXPECT_FALSE(g().dialogcancelled);
    EXPECT_FALSE(isBusy());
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
        manuallyaddauctions();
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
    manuallyaddauctions();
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
    manuallyaddauctions();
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

// A manually added item whose pages cannot be read when the refresh reads it again keeps its rows
// as they were: nothing is merged from a page that was never read.
TEST_F(ManualAdd, AManuallyAddedItemWhosePagesCannotBeReadKeepsItsRowsAtTheNextRefresh)
{
    settings().storeqtyone = 0;
    typed = QStringLiteral("110245780101, 110245750501"); // a single item and a store item with sales
    manuallyaddauctions();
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

} // namespace bm::refreshdriver_test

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
                if (page == 2 && shown == QLatin1String("50 Auctions Processed"))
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
    hooks().inventory.updateinventoryup.fill([&diskFull] { diskFull = std::make_unique<test::FileSizeLimit>(2048); });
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
            refreshdata();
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

} // namespace bm::refreshdriver_test

namespace bm::refreshdriver_test {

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
    manuallyaddauctions();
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
    manuallyaddauctions();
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
        manuallyaddauctions();
    }
    EXPECT_TRUE(sim->requests().empty()) << "No: nothing is read or added";
    EXPECT_EQ(recordsOf(fromgrid()), 0);
    {
        ScriptedDialogHost host;
        host.expectMessage("Manually Add Auctions", test::containing(QStringLiteral("\"Current & Recent\"")),
                           MsgResult::Yes);
        manuallyaddauctions();
    }
    EXPECT_EQ(recordsOf(fromgrid()), 1);
    EXPECT_EQ(cellOf(1, "Manually Added"), QStringLiteral("1"));
}

} // namespace bm::refreshdriver_test

namespace bm::refreshdriver_test {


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
            undorefresh();
        }
        EXPECT_EQ(listFiles(), listsBeforeRefresh) << "every list as it was before the refresh";
        EXPECT_EQ(recordsOf(fromgrid()), 0);
        EXPECT_EQ(QFile::exists(folderfilepath(kCurrent)), false) << "the folder the refresh made from nothing is gone";
        refreshdata();
        EXPECT_EQ(recordsWithoutKeys(), records);
        EXPECT_EQ(listFiles(), lists);
    }
}

// Copies every file of one folder into another, emptied first.
void copyFolder(const QString& from, const QString& to)
{
    QDir(to).removeRecursively();
    QDir().mkpath(to);
    for (const QString& name : QDir(from).entryList(QDir::Files | QDir::Hidden))
        QFile::copy(from + QLatin1Char('/') + name, to + QLatin1Char('/') + name);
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
            undorefresh();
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

} // namespace bm::refreshdriver_test

namespace bm::refreshdriver_test {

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
        manuallyaddauctions();
    }
    ASSERT_EQ(itemRows(typed).buyers, QSet<QString>{"ann"});
    for (int r = 1; r < fromgrid().Rows(); ++r)
        if (cellOf(r, "Item #") == typed)
            fromgrid().setSelectedRows({r});
    {
        ScriptedDialogHost host;
        host.expectMessage("Confirm Refresh Selected", "Refresh Selected Items ?", MsgResult::Yes);
        // The list's undo copy cannot be made either.
        host.expectMessage("Error Backing Up Data", test::containing(QStringLiteral("storewin.dat")), MsgResult::Ok);
        host.expectMessage("Error Saving Data", test::containing(QStringLiteral("storewin.dat")), MsgResult::Ok);
        refreshselecteditems();
    }
    EXPECT_EQ(itemRows(typed).buyers, QSet<QString>{"ann"});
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
        manuallyaddauctions();
        ASSERT_GT(rowOf(typed), 0);
        c.refresh();
        {
            ScriptedDialogHost host;
            host.expectMessage("Confirm Undo Refresh", test::TextMatch(), MsgResult::Yes);
            host.expectMessage("Refresh Undone", "Current & Recent Data Restored", MsgResult::Ok);
            undorefresh();
        }
        const int row = rowOf(typed);
        ASSERT_GT(row, 0) << "the item added before the refresh is there again";
        EXPECT_EQ(cellOf(row, "Manually Added"), QStringLiteral("1"));
        EXPECT_EQ(recordsOf(fromgrid()), 1);
    }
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
    EXPECT_EQ(pagesRead(), (QStringList{"1", "2", "1", "3", "2", "4", "3"}));
    EXPECT_EQ(recordsOf(fromgrid()), 180);
    EXPECT_EQ(played, QStringList{"done"});
}

} // namespace bm::refreshdriver_test

namespace bm::refreshdriver_test {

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
             manuallyaddauctions();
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

} // namespace bm::refreshdriver_test

namespace bm::refreshdriver_test {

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

} // namespace bm::refreshdriver_test

namespace bm::refreshdriver_test {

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

} // namespace bm::refreshdriver_test

namespace bm::refreshdriver_test {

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

} // namespace bm::refreshdriver_test

namespace bm::refreshdriver_test {

// Without its undo copy the refresh cannot be taken back: Undo Last Refresh would bring back the
// data from before an earlier refresh. The seller is told when the copy fails and when the refresh
// ends, which is then not the ending of one that went well.
TEST_F(RefreshDriver, ARefreshWhoseUndoCopyCouldNotBeMadeSaysSoAndPlaysNoDoneSound)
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
    EXPECT_EQ(recordsOf(fromgrid()), 6) << "the list was read";
    EXPECT_EQ(savedRecords(), 6);
    EXPECT_TRUE(played.isEmpty());
    EXPECT_TRUE(statusLine().contains(QLatin1String("no undo copy"))) << statusLine().toStdString();
    expectClosed();

    // With the copy made, the refresh ends as before.
    QDir(g().apppath + QStringLiteral("/Data/undocurrent.dat")).removeRecursively();
    refreshdata();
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
// keeps the list's count as it was, so no count tells of it. The refresh reads the page before each
// later one again and merges what it had not; when it cannot, it ends incomplete.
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
            // Page 1 merged: its tenth item leaves the list before page 2 is asked for.
            if (shown == QLatin1String("50 Auctions Processed") && !dropped) {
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

// A lot of three lamps ending in an hour, bob bidding for one and ann for two; eBay's winners table
// lists nobody until five hours from now.
QByteArray lotWithLateWinners()
{
    return fewItems(R"([{"itemnumber": "1100006801", "title": "Lot of Lamps", "startingbid": "4.00", "quantity": 3,
                   "starts": "-2d", "ends": "+1h", "winnersShownFrom": "+5h",
                   "bids": [{"bidder": "bob", "amount": "5.00", "at": "-1d"},
                            {"bidder": "ann", "amount": "6.00", "quantity": 2, "at": "-5h"}]}],
        "checkouts": [{"item": "1100006801", "buyer": "ann", "shipping": "3.10", "completed": "+2h"},
                      {"item": "1100006801", "buyer": "bob", "shipping": "3.20", "completed": "+2h"}])");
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


// A lot of three lamps ended an hour ago whose winners table lists ann (two lamps) and bob (one) as
// `winners` gives their rows.
QByteArray endedLotWithWinners(const char* winners)
{
    return fewItems((QByteArrayLiteral(R"([{"itemnumber": "1100006901", "title": "Lot of Lamps", "startingbid": "4.00",
                   "quantity": 3, "starts": "-2d", "ends": "-1h",
                   "bids": [{"bidder": "bob", "amount": "5.00", "at": "-1d"},
                            {"bidder": "ann", "amount": "6.00", "quantity": 2, "at": "-5h"}],
                   "winners": )") + winners + "}]")
                        .constData());
}

// The lot's winners as the rows of each buyer: every winner once, and no listing row left.
void expectLotWinnersOnce(const QString& lot)
{
    const ItemRows rows = itemRows(lot);
    EXPECT_EQ(rows.buyers, (QSet<QString>{"ann", "bob"}));
    EXPECT_EQ(rows.listingRows, 0);
    int sales = 0;
    for (int r = 1; r < fromgrid().Rows(); ++r)
        sales += fromgrid().text(r, u"Item #") == lot ? 1 : 0;
    EXPECT_EQ(sales, 2) << "every winner once";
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
            manuallyaddauctions();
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
