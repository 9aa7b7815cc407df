#include "simclient.h"
#include "platform/escapes.h"
#include "webtestenv.h"

#include "core/curitem.h"
#include "core/recordcolumnkeys.h"
#include "core/recordgrids.h"
#include "core/recordmodel.h"
#include "core/refreshbook.h"
#include "platform/clock.h"
#include "platform/savefile.h"
#include "web/checkout.h"
#include "web/ebaytime.h"
#include "web/itempage.h"
#include "web/pagecells.h"
#include "web/pagereads.h"
#include "web/pagetext.h"
#include "web/sellerrows.h"
#include "web/storewinners.h"

#include <QRegularExpression>
#include <QUrl>

namespace bm::refreshitems_test {
namespace {

using namespace bm::webtest;
using sim::Site;

const QString kRunning = QStringLiteral("110245780101"); // camera_doc leads at 36.50
const QString kSold = QStringLiteral("110245770201");    // camera_doc won at 141.50, checked out
const QString kUnsold = QStringLiteral("110245760301");  // no bid
const QString kReserveNotMet = QStringLiteral("110245760401");
const QString kHidden = QStringLiteral("110245780111");     // a private bidder leads
const QString kNewListing = QStringLiteral("110245780106"); // listed a day ago
const QString kStore = QStringLiteral("110245750501");      // 25 pieces, four buyers
const QString kLot = QStringLiteral("110245740601");        // 5 pieces: 3 and 2 won, one bidder outbid
const QString kLionel = QStringLiteral("110245780110");     // a bid due in two hours, the end in nine

// One refresh's part that these readers own: every row of the seller's list, cut and merged.
class RefreshItems : public WebTest
{
protected:
    void SetUp() override
    {
        WebTest::SetUp();
        for (const char* sub : {"Data", "Troubleshooting", "Sounds"})
            QDir().mkpath(g().apppath + QLatin1Char('/') + QLatin1String(sub));
        sim->loadScenario(QStringLiteral("demo"));
        installServedTable();
        freshGrid();
        resetCurItem();
        resetRefreshBook();
        hooks().web.readitempage.fill([](QString& item) { return readitempage(item); });
        hooks().web.ebaysignin.fill([this] {
            ++signIns;
            return signInAgain && signIn();
        });
        hooks().buyers.addressmagic.fill([this](const QString& userid, const QString& address, bool store) {
            if (store)
                stored[userid] = address;
            return stored.contains(userid) ? QStringLiteral("1") : QString();
        });
        ASSERT_TRUE(signIn());
    }

    static void freshGrid()
    {
        fromgrid().setRows(0);
        writeDefaultKeyRow(fromgrid());
        fromgrid().setFixedRows(1);
        applyFromGridColumnTypes(fromgrid());
    }

    bool signIn()
    {
        const sim::World w = sim->state();
        inetPost(sim->siteUrl(Site::Ebay) + QStringLiteral("/signin"),
                 QStringLiteral("userid=%1&pass=%2").arg(urlencode(w.sellerid), urlencode(w.password)), QString(),
                 QString());
        return inetGetText(*getnetform().Inet1, sim->siteUrl(Site::Ebay) + QStringLiteral("/myebay"))
            .contains(w.sellerid);
    }

    // The rows of the seller's list as the page shows them now.
    QStringList sellerListRows()
    {
        const QString page =
            normalizehtml(inetGetText(*getnetform().Inet1, sim->siteUrl(Site::Ebay) + QStringLiteral("/sellerlist")));
        QStringList rows;
        for (const QString& part : page.split(QStringLiteral("<TR")))
            if (part.startsWith(QLatin1String(" class=\"listing\"")))
                rows.append(QStringLiteral("<TR") + part);
        return rows;
    }

    void refresh()
    {
        beginsellerlistmerge();
        mergeRows();
    }
    // The rows merged through the index as it stands.
    // A refresh that reads every checkout; the item's one sale then holds the charges its checkout
    // page gave, and no page was left unread.
    void refreshAndExpectTheSaleCheckedOut(const QString& item, const QString& shipping, const QString& insurance)
    {
        ASSERT_TRUE(signIn());
        settings().autocheckout = 1;
        settings().storeqtyone = 0;
        settings().reservepriceinfo = 1;
        beginitempagereads();
        refresh();
        ASSERT_EQ(rowsOf(item).size(), 1u);
        EXPECT_EQ(cellOf(item, col::ES), QStringLiteral("3"));
        EXPECT_EQ(cellOf(item, col::Shipping), shipping);
        EXPECT_EQ(cellOf(item, col::Insurance), insurance);
        EXPECT_TRUE(unreaditempages().isEmpty()) << unreaditempages().join(QLatin1Char('\n')).toStdString();
    }
    void mergeRows()
    {
        for (QString row : sellerListRows())
            parsesellerrow(row, webg().dateparsehouroffset);
    }

    static std::vector<int> rowsOf(const QString& item)
    {
        std::vector<int> rows;
        const Grid& from = fromgrid();
        for (int r = 1; r < from.Rows(); ++r)
            if (from.text(r, col::ItemNumber) == item)
                rows.push_back(r);
        return rows;
    }
    static QString cellOf(const QString& item, QStringView key)
    {
        const std::vector<int> rows = rowsOf(item);
        return rows.empty() ? QStringLiteral("<no row>") : fromgrid().text(rows.front(), key);
    }
    // Every cell of every record, and the colour of every bid cell.
    static QStringList snapshot()
    {
        QStringList out;
        const Grid& from = fromgrid();
        for (int r = 1; r < from.Rows(); ++r) {
            QStringList cells;
            for (int c = 0; c < from.Cols(); ++c)
                cells.append(from.TextMatrix(r, c));
            out.append(cells.join(QLatin1Char('|')) + QLatin1Char('#')
                       + from.CellBackColor(r, from.colIndexOf(col::CurrentBid)).name());
        }
        return out;
    }
    static bool onEndedList(const QString& item)
    {
        return endedgrid().FindRow(item, 1, endedgrid().colIndexOf(col::ItemNumber)) > 0;
    }

    int signIns = 0;
    bool signInAgain = true;
    QHash<QString, QString> stored; // the address book: user id to address
};

TEST_F(RefreshItems, TheSellersListBecomesRowsOfRunningSoldUnsoldAndReserveNotMetItems)
{
    settings().reservepriceinfo = 1; // the reserve is read from the item page at the end
    refresh();

    EXPECT_EQ(cellOf(kRunning, col::UserID), QStringLiteral("camera_doc"));
    EXPECT_EQ(cellOf(kRunning, col::Email), QStringLiteral("camera.doc@example.net"));
    // The score as eBay writes it, with its thousands separator.
    EXPECT_EQ(cellOf(kRunning, col::Rating), QStringLiteral("1,120"));
    EXPECT_EQ(cellOf(kRunning, col::CurrentBid), QStringLiteral("36.50"));
    EXPECT_EQ(cellOf(kRunning, col::ES), QStringLiteral("0"));
    EXPECT_EQ(cellOf(kRunning, col::Qty), QStringLiteral("1"));
    EXPECT_FALSE(cellOf(kRunning, col::Key).isEmpty());
    EXPECT_EQ(cellOf(kRunning, col::Description), sim->state().item(kRunning)->title);
    // The list marks a new listing after its title; the mark is cut off.
    EXPECT_EQ(cellOf(kNewListing, col::Description), sim->state().item(kNewListing)->title);

    // Sold: end state 3 with the buyer's checkout charges; the address goes to the book.
    EXPECT_EQ(cellOf(kSold, col::ES), QStringLiteral("3"));
    EXPECT_EQ(cellOf(kSold, col::CurrentBid), QStringLiteral("141.50"));
    EXPECT_EQ(cellOf(kSold, col::Insurance), QStringLiteral("2.30"));
    EXPECT_EQ(cellOf(kSold, col::Shipping), QStringLiteral("12.00"));
    EXPECT_EQ(stored.value(QStringLiteral("camera_doc")),
              QStringLiteral("Raymond Okafor\r\n77 Linden St Apt 3b\r\nSOMERVILLE, MA 02143\r\n"));
    // Unsold: no bid, the starting price kept.
    EXPECT_EQ(cellOf(kUnsold, col::ES), QStringLiteral("1"));
    EXPECT_EQ(cellOf(kUnsold, col::CurrentBid), QStringLiteral(".00"));
    EXPECT_EQ(cellOf(kUnsold, col::StartingBid), QStringLiteral("49.99"));
    // Reserve not met: a bid, and the item page says the reserve was not reached.
    EXPECT_EQ(cellOf(kReserveNotMet, col::RS), QStringLiteral("1"));
    EXPECT_EQ(cellOf(kReserveNotMet, col::ES), QStringLiteral("2"));

    // The seller's own score from the top of the list.
    getrating(
        normalizehtml(inetGetText(*getnetform().Inet1, sim->siteUrl(Site::Ebay) + QStringLiteral("/sellerlist"))));
    EXPECT_EQ(curitem().rating, QStringLiteral("1,287"));

    int records = 0;
    for (const sim::SimItem& item : sim->state().items)
        records += item.format == sim::ListingFormat::Auction && item.quantity == 1 ? 1 : 0;
    EXPECT_GE(fromgrid().Rows() - 1, records);
    EXPECT_EQ(webg().auctionsprocessed, static_cast<long>(sellerListRows().size()));
}

TEST_F(RefreshItems, ARefreshOfAWorldThatHasNotChangedChangesNoRecord)
{
    // Store sales as rows of their own, reserve never read; store items as one running row, the
    // reserve read on each new bid (a new row's first bid reads the page of a hidden bidder).
    for (const auto& [storeqtyone, reservepriceinfo] : {std::pair{0, 0}, std::pair{1, 2}}) {
        SCOPED_TRACE(reservepriceinfo);
        freshGrid();
        resetRefreshBook();
        settings().storeqtyone = storeqtyone;
        settings().reservepriceinfo = reservepriceinfo;
        refresh();
        const QStringList before = snapshot();
        const int listEntries = newstorewinnersgrid().Rows();
        ASSERT_GT(before.size(), 30);

        refresh();
        EXPECT_EQ(snapshot(), before);
        EXPECT_EQ(newstorewinnersgrid().Rows(), listEntries);
    }
}

TEST_F(RefreshItems, ANewBidAndAnEndInTheWorldReachTheRow)
{
    refresh();
    const int records = fromgrid().Rows();
    const int row = rowsOf(kLionel).front();
    fromgrid().setCellBackColor(row, fromgrid().colIndexOf(col::CurrentBid), QColor());
    EXPECT_EQ(cellOf(kLionel, col::CurrentBid), QStringLiteral("66.00"));

    sim->advanceClock(3 * 3600);
    refresh();
    EXPECT_EQ(cellOf(kLionel, col::CurrentBid), QStringLiteral("70.00"));
    EXPECT_EQ(cellOf(kLionel, col::UserID), QStringLiteral("mid_century_max"));
    EXPECT_EQ(fromgrid().CellBackColor(rowsOf(kLionel).front(), fromgrid().colIndexOf(col::CurrentBid)),
              QColor(200, 250, 200));
    EXPECT_EQ(fromgrid().Rows(), records);
    EXPECT_EQ(rowsOf(kLionel).size(), 1u);

    sim->advanceClock(7 * 3600);
    refresh();
    EXPECT_EQ(cellOf(kLionel, col::ES), QStringLiteral("3"));
    EXPECT_TRUE(onEndedList(kLionel));
}

TEST_F(RefreshItems, TheItemIndexFollowsSortsAndEditsBetweenRefreshes)
{
    refresh();
    const int records = fromgrid().Rows();
    // A sort moves every row: no item may be merged into another item's row, none gets a second row.
    beginsellerlistmerge();
    fromgrid().Sort(1, fromgrid().Rows() - 1, fromgrid().colIndexOf(col::Description), SortOrder::GenericAscending);
    QStringList sorted = snapshot();
    mergeRows();
    EXPECT_EQ(fromgrid().Rows(), records);
    EXPECT_EQ(snapshot(), sorted);

    // The seller renames a record's item number: the listing gets a row of its own again, and the
    // renamed record is left alone.
    const int row = rowsOf(kRunning).front();
    fromgrid().setText(row, col::ItemNumber, QStringLiteral("999"));
    fromgrid().setText(row, col::UserID, QStringLiteral("kept"));
    mergeRows();
    EXPECT_EQ(fromgrid().Rows(), records + 1);
    EXPECT_EQ(fromgrid().text(row, col::UserID), QStringLiteral("kept"));
    EXPECT_EQ(cellOf(kRunning, col::UserID), QStringLiteral("camera_doc"));
}

TEST_F(RefreshItems, APrivateBidderIsNamedFromTheListAndFoundThroughTheItemPage)
{
    refresh();
    EXPECT_EQ(cellOf(kHidden, col::UserID), QStringLiteral("(Private)"));
    EXPECT_EQ(cellOf(kHidden, col::CurrentBid), QStringLiteral("42.00"));

    resetCurItem();
    QString item = kHidden;
    ASSERT_TRUE(readitempage(item));
    EXPECT_EQ(curitem().userid, QStringLiteral("quiet_collector"));
    EXPECT_EQ(curitem().email, QStringLiteral("quiet.collector@example.net"));
    EXPECT_EQ(curitem().rating, QStringLiteral("?"));
    EXPECT_EQ(curitem().bid, QStringLiteral("42.00"));
    EXPECT_EQ(curitem().seller, sim->state().sellerid);
    EXPECT_TRUE(curitem().store.isEmpty());
}

TEST_F(RefreshItems, TheItemPageMarksStoreAndMultiQuantityItems)
{
    struct Case {
        QString item;
        const char* store;
        const char* dutch;
        const char* quantity;
        const char* bids;
    } cases[] = {
        {kRunning, "", "", "1", "3"},
        {kStore, "1", "", "18", ""},
        {kLot, "", "1", "5", "Dutch"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.item.toStdString());
        resetCurItem();
        QString item = c.item;
        ASSERT_TRUE(readitempage(item));
        EXPECT_EQ(curitem().store, QLatin1String(c.store));
        EXPECT_EQ(curitem().dutch, QLatin1String(c.dutch));
        EXPECT_EQ(curitem().quantity, QLatin1String(c.quantity));
        EXPECT_EQ(curitem().bids, QLatin1String(c.bids));
    }

    // A single item's history is its item page, and a won one's checkout details.
    resetCurItem();
    QString item = kSold;
    ASSERT_TRUE(readbidhistory(item));
    EXPECT_TRUE(curitem().ended);
    EXPECT_EQ(curitem().userid, QStringLiteral("camera_doc"));
    EXPECT_EQ(curitem().transid, QStringLiteral("0"));
    EXPECT_EQ(curitem().insurance, QStringLiteral("2.30"));
    EXPECT_EQ(curitem().enddate.left(7), sim->state().item(kSold)->endsAt.toString(QStringLiteral("MMM-dd-")));
}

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

TEST_F(RefreshItems, MultiQuantityWinnersReplaceTheLotsRowsAndAreNotMergedOver)
{
    refresh();
    std::vector<int> rows = rowsOf(kLot);
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(fromgrid().text(rows[0], col::UserID), QStringLiteral("gulfcoastgadgets"));
    EXPECT_EQ(fromgrid().text(rows[0], col::Qty), QStringLiteral("3"));
    EXPECT_EQ(fromgrid().text(rows[1], col::UserID), QStringLiteral("northwoods_angler"));
    EXPECT_EQ(fromgrid().text(rows[1], col::Qty), QStringLiteral("2"));
    for (int r : rows) {
        EXPECT_EQ(fromgrid().text(r, col::ES), QStringLiteral("3"));
        EXPECT_EQ(fromgrid().text(r, col::DI), QStringLiteral("1"));
        EXPECT_EQ(fromgrid().text(r, col::CurrentBid), QStringLiteral("10.50"));
    }
    const QStringList before = snapshot();

    // Even off the Ended list the lot's winners stay as they are: nothing of the listing is
    // written over the first winner.
    QString item = kLot;
    removefromended(item);
    for (int r : rowsOf(kLot))
        fromgrid().setText(r, col::ES, QStringLiteral("3"));
    refresh();
    EXPECT_EQ(snapshot(), before);
}

TEST_F(RefreshItems, ALotWithoutAWinnerStaysUnsold)
{
    // A winners table whose bidders won no piece leaves the listing row alone.
    const int row = fromgrid().Rows();
    fromgrid().setRows(row + 1);
    fromgrid().setText(row, col::ItemNumber, kLot);
    fromgrid().setText(row, col::VendorID, QStringLiteral("V7"));
    curitem().itemnumber = kLot;
    QString page =
        QStringLiteral("<TABLE><TR class=\"winner\"><!--row--><TD><SPAN class=\"dutch_userid\"><I>ann</I></SPAN></TD>"
                       "<TD></TD><TD><SPAN class=\"dutch_qty\"><I>0</I></SPAN></TD><!--/row--></TR></TABLE>");
    parsedutchwinners(page);
    EXPECT_EQ(dutchwinnersadded(), 0);
    ASSERT_EQ(rowsOf(kLot).size(), 1u);
    EXPECT_EQ(fromgrid().text(rowsOf(kLot).front(), col::VendorID), QStringLiteral("V7"));

    // A lot that ended without a bid ends unsold, its row kept.
    freshGrid();
    sim->loadScenarioJson(QByteArrayLiteral(R"({
        "seller": {"userid": "harborlight_finds", "password": "demo-pass-2468"},
        "items": [{"itemnumber": "6601", "title": "Lot of Spoons", "startingbid": "2.00", "quantity": 6,
                   "starts": "-8d", "ends": "-1d"}]})"));
    ASSERT_TRUE(signIn());
    refresh();
    ASSERT_EQ(rowsOf(QStringLiteral("6601")).size(), 1u);
    EXPECT_EQ(cellOf(QStringLiteral("6601"), col::ES), QStringLiteral("1"));
    EXPECT_EQ(cellOf(QStringLiteral("6601"), col::DI), QStringLiteral("1"));
}

TEST_F(RefreshItems, CheckoutDetailsAreReadOnlyFromThePageOfTheSalesBuyer)
{
    CurItem& item = curitem();
    item.itemnumber = kSold;
    item.transid = QStringLiteral("0");
    item.userid = QStringLiteral("camera_doc");
    getcheckoutdetails();
    EXPECT_EQ(item.shipping, QStringLiteral("12.00"));
    EXPECT_EQ(item.insurance, QStringLiteral("2.30"));
    EXPECT_EQ(item.salestax, QStringLiteral(".00"));
    EXPECT_FALSE(item.paypalid.isEmpty());
    // The buyer had no stored address: it is stored now, so the ZIP code is not kept.
    EXPECT_TRUE(stored.contains(QStringLiteral("camera_doc")));
    EXPECT_TRUE(item.zip.isEmpty());

    settings().noinsurancecheckout = 1;
    getcheckoutdetails();
    EXPECT_TRUE(item.insurance.isEmpty());

    // The page of another buyer changes nothing, the shipping neither: it is an unread page.
    item.userid = QStringLiteral("vintagevault77");
    item.shipping = QStringLiteral("1.11");
    item.insurance = QStringLiteral("2.22");
    item.zip = QStringLiteral("99999");
    beginitempagereads();
    EXPECT_FALSE(getcheckoutdetails());
    EXPECT_EQ(unreaditempages(),
              QStringList{QStringLiteral("the checkout page of item %1 (buyer vintagevault77)").arg(kSold)});
    EXPECT_EQ(statusLine(), QStringLiteral("eBay Error"));
    EXPECT_EQ(item.shipping, QStringLiteral("1.11"));
    EXPECT_EQ(item.insurance, QStringLiteral("2.22"));
    EXPECT_EQ(item.zip, QStringLiteral("99999"));
    EXPECT_FALSE(stored.contains(QStringLiteral("vintagevault77")));

    // Without "Retrieve on Auction End" no page is read, but PayPal's address still reaches the book.
    settings().autocheckout = 0;
    settings().paypalgetaddress = 1;
    hooks().paypal.getpaypaladdress.fill([](const QString& id) {
        return id == QLatin1String("PP-1") ? QStringLiteral("Ann Lee\r\n1 Main St\r\n") : QString();
    });
    item.userid = QStringLiteral("ann");
    item.paypalid = QStringLiteral("PP-1");
    sim->clearRequests();
    getcheckoutdetails();
    EXPECT_TRUE(sim->requests().empty());
    EXPECT_EQ(stored.value(QStringLiteral("ann")), QStringLiteral("Ann Lee\r\n1 Main St\r\n"));
}

// A piece sold at a best offer to a buyer whose name eBay hides: the seller's list and the offers
// show "Private", the item page names the member, and so does the checkout page.
TEST_F(RefreshItems, AHiddenBuyersCheckoutIsReadAndAnotherBuyersPageLeavesTheChargesUnread)
{
    sim->loadScenarioJson(QByteArrayLiteral(R"({
        "seller": {"userid": "harborlight_finds", "password": "demo-pass-2468"},
        "buyers": [{"userid": "meadow_292", "email": "m@example.net", "name": "Mae Dow", "street": "2 Oak St",
                    "city": "Salem", "state": "OR", "zip": "97301", "private": true}],
        "items": [{"itemnumber": "6901", "title": "Brass Lantern", "format": "fixed", "price": "40.00", "quantity": 1,
                   "shipping": "9.00", "starts": "-6d", "ends": "+1d",
                   "purchases": [{"buyer": "meadow_292", "offer": "35.00", "at": "-2d"}]}],
        "checkouts": [{"item": "6901", "buyer": "meadow_292", "shipping": "6.50", "insurance": "1.25",
                       "completed": "-1d"}]})"));
    refreshAndExpectTheSaleCheckedOut(QStringLiteral("6901"), QStringLiteral("6.50"), QStringLiteral("1.25"));
    // The address is the member's, not shared by every hidden buyer under "(Private)".
    EXPECT_TRUE(stored.contains(QStringLiteral("meadow_292")));
    EXPECT_FALSE(stored.contains(QStringLiteral("(Private)")));

    // A hidden buyer whose item page names no member beside "Private" (here it names camera_doc
    // openly): the checkout page names another buyer, so it is unread and nothing is taken from it.
    sim->loadScenario(QStringLiteral("demo"));
    ASSERT_TRUE(signIn());
    CurItem& item = curitem();
    item = CurItem{};
    item.itemnumber = kSold;
    item.userid = QStringLiteral("(Private)");
    item.shipping = QStringLiteral("1.11");
    beginitempagereads();
    EXPECT_FALSE(getcheckoutdetails());
    EXPECT_EQ(item.shipping, QStringLiteral("1.11"));
    EXPECT_EQ(unreaditempages(),
              QStringList{QStringLiteral("the checkout page of item %1 (buyer (Private))").arg(kSold)});
}

// eBay's user IDs know no letter case: a checkout page may write the buyer's ID in other letters
// than the seller's list and the item page, and it is still that buyer's page.
TEST_F(RefreshItems, ACheckoutPageWritingTheBuyersIdInOtherLettersIsTheBuyersOwn)
{
    sim->loadScenarioJson(QByteArrayLiteral(R"({
        "seller": {"userid": "harborlight_finds", "password": "demo-pass-2468"},
        "buyers": [{"userid": "meadow_292", "email": "m@example.net", "name": "Mae Dow", "street": "2 Oak St",
                    "city": "Salem", "state": "OR", "zip": "97301"}],
        "items": [{"itemnumber": "6902", "title": "Brass Lantern", "format": "fixed", "price": "40.00", "quantity": 1,
                   "shipping": "9.00", "starts": "-6d", "ends": "+1d",
                   "purchases": [{"buyer": "meadow_292", "at": "-2d"}]}],
        "checkouts": [{"item": "6902", "buyer": "meadow_292", "buyerShown": "Meadow_292", "shipping": "6.50",
                       "insurance": "1.25", "completed": "-1d"}]})"));
    refreshAndExpectTheSaleCheckedOut(QStringLiteral("6902"), QStringLiteral("6.50"), QStringLiteral("1.25"));
}

TEST_F(RefreshItems, TheSignInPageMetDuringCheckoutSignsInAgainAndReadsThePage)
{
    for (bool signsIn : {true, false}) {
        SCOPED_TRACE(signsIn);
        clearTransferSession();
        signIns = 0;
        signInAgain = signsIn;
        setSetting(&Settings::ebayserver, QStringLiteral("UK"));
        CurItem& item = curitem();
        item = CurItem{};
        item.itemnumber = kSold;
        item.transid = QStringLiteral("0");
        item.userid = QStringLiteral("camera_doc");
        getcheckoutdetails();
        EXPECT_EQ(settings().ebayserver, QString());
        EXPECT_EQ(signIns, 1);
        EXPECT_EQ(item.insurance, signsIn ? QStringLiteral("2.30") : QString());
    }
}

TEST_F(RefreshItems, AddressesCarryPageValuesUrlEncoded)
{
    CurItem& item = curitem();
    item.itemnumber = kSold;
    item.transid = QStringLiteral("12&34 5");
    item.userid = QStringLiteral("camera_doc");
    sim->clearRequests();
    getcheckoutdetails();
    bool seen = false;
    for (const sim::LoggedRequest& r : sim->requests())
        seen = seen || r.path.contains(QStringLiteral("transid=12%2634%205"));
    EXPECT_TRUE(seen);

    item.userid = QStringLiteral("quiet collector&x");
    sim->clearRequests();
    QString number = kHidden;
    getprivateemail(number);
    seen = false;
    for (const sim::LoggedRequest& r : sim->requests())
        seen = seen || r.path.contains(QStringLiteral("user=quiet%20collector%26x"));
    EXPECT_TRUE(seen);
}

TEST_F(RefreshItems, NoSaleTakesChargesOrAnInventoryLinkFromTheSaleOrItemBefore)
{
    settings().autocheckout = 0;
    settings().defaultshipping = Cents(450);
    const int listing = fromgrid().Rows();
    fromgrid().setRows(listing + 1);
    fromgrid().setText(listing, col::ItemNumber, QStringLiteral("7001"));
    fromgrid().setText(listing, col::VendorID, QStringLiteral("V1"));
    fromgrid().setText(listing, col::StockID, QStringLiteral("S1"));

    CurItem& item = curitem();
    const auto sale = [&](const char* number, const char* buyer) {
        item.itemnumber = QLatin1String(number);
        item.userid = QLatin1String(buyer);
        item.purchasedate = QStringLiteral("Mar-01-2026 10:00:00");
        item.bid = QStringLiteral("5.00");
        // What a sale before left behind.
        item.shipping = QStringLiteral("9.99");
        item.insurance = QStringLiteral("3.33");
        item.salestax = QStringLiteral("1.11");
        bool isnew = true;
        addstorewinner(isnew);
        return fromgrid().Rows() - 1;
    };
    int row = sale("7001", "ann");
    EXPECT_EQ(fromgrid().text(row, col::VendorID), QStringLiteral("V1"));
    EXPECT_EQ(fromgrid().text(row, col::Shipping), QStringLiteral("4.50"));
    EXPECT_NE(fromgrid().text(row, col::SalesTax), QStringLiteral("1.11"));
    row = sale("7001", "bob");
    EXPECT_EQ(fromgrid().text(row, col::VendorID), QStringLiteral("V1"));
    row = sale("7002", "cid");
    EXPECT_EQ(fromgrid().text(row, col::VendorID), QString());
    EXPECT_EQ(fromgrid().text(row, col::StockID), QString());
    EXPECT_EQ(fromgrid().text(row, col::Insurance), QStringLiteral(".00"));
}

TEST_F(RefreshItems, ARelistingNeverOverwritesASoldRow)
{
    const int sold = fromgrid().Rows();
    fromgrid().setRows(sold + 1);
    setrecordcells(fromgrid(), sold,
                   {{col::ItemNumber, kRunning},
                    {col::UserID, QStringLiteral("oldbookworm")},
                    {col::ES, QStringLiteral("3")},
                    {col::CurrentBid, QStringLiteral("20.00")},
                    {col::AuctionEnd, QStringLiteral("Jan-02-2026 10:00:00")}});
    const QStringList before = snapshot();
    refresh();
    const std::vector<int> rows = rowsOf(kRunning);
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(snapshot().front(), before.front());
    EXPECT_EQ(fromgrid().text(rows[1], col::UserID), QStringLiteral("camera_doc"));
    EXPECT_EQ(fromgrid().text(rows[1], col::ES), QStringLiteral("0"));
}

// eBay lists an item again under its number once it has ended: the sale made before keeps its row,
// end state and date, whatever the new listing does.
TEST_F(RefreshItems, ASaleKeepsItsRowWhenItsItemIsListedAgainUnderTheSameNumber)
{
    const QByteArray buyers = R"("buyers": [
        {"userid": "ann", "email": "ann@example.net", "name": "Ann Lee", "street": "1 Main St", "city": "Salem",
         "state": "OR", "zip": "97301"},
        {"userid": "bob", "email": "bob@example.net", "name": "Bob Ray", "street": "9 Elm St", "city": "Ely",
         "state": "NV", "zip": "89301"}])";
    const QByteArray seller = R"("seller": {"userid": "harborlight_finds", "password": "demo-pass-2468"})";
    sim->loadScenarioJson("{" + seller + "," + buyers + R"(, "items": [
        {"itemnumber": "9401", "title": "Oak Chair", "startingbid": "20.00", "starts": "-9d", "ends": "-2d",
         "bids": [{"bidder": "ann", "amount": "25.00", "at": "-3d"}]},
        {"itemnumber": "9402", "title": "Tin Sign", "format": "store", "price": "15.00", "quantity": 1,
         "starts": "-9d", "purchases": [{"buyer": "ann", "at": "-3d"}]}]})");
    ASSERT_TRUE(signIn());
    settings().storeqtyone = 0;
    refresh();
    ASSERT_EQ(cellOf(QStringLiteral("9401"), col::ES), QStringLiteral("3"));
    ASSERT_EQ(cellOf(QStringLiteral("9402"), col::ES), QStringLiteral("3"));
    const QStringList sales = snapshot();
    ASSERT_EQ(sales.size(), 2);

    // Both listed again: bob bids on the chair, and later buys the sign.
    sim->loadScenarioJson("{" + seller + "," + buyers + R"(, "items": [
        {"itemnumber": "9401", "title": "Oak Chair", "startingbid": "20.00", "starts": "-1d", "ends": "+3d",
         "bids": [{"bidder": "bob", "amount": "30.00", "at": "-1h"}]},
        {"itemnumber": "9402", "title": "Tin Sign", "format": "store", "price": "15.00", "quantity": 1,
         "starts": "-1d", "ends": "+5d", "purchases": [{"buyer": "bob", "at": "+1d"}]}]})");
    ASSERT_TRUE(signIn());
    refresh();
    sim->advanceClock(2 * 86400);
    refresh();
    sim->advanceClock(4 * 86400);
    refresh();
    const QStringList after = snapshot();
    ASSERT_GE(after.size(), 4);
    EXPECT_EQ(after.mid(0, 2), sales);
    EXPECT_EQ(fromgrid().text(rowsOf(QStringLiteral("9401")).back(), col::UserID), QStringLiteral("bob"));
    EXPECT_EQ(fromgrid().text(rowsOf(QStringLiteral("9402")).back(), col::UserID), QStringLiteral("bob"));
}

// A letter whose capital is two letters (ß) comes before the mark the list puts after a new
// listing's title: the title is cut where the mark is.
TEST_F(RefreshItems, ATitleWithALetterThatCapitalisesToTwoIsCutWhereTheNewListingMarkIs)
{
    sim->loadScenarioJson(QByteArrayLiteral(R"({
        "seller": {"userid": "harborlight_finds", "password": "demo-pass-2468"},
        "items": [{"itemnumber": "9501", "title": "Weißbier Glas", "startingbid": "5.00", "starts": "-1d", "ends": "+5d"},
                  {"itemnumber": "9502", "title": "Straße Schild", "startingbid": "5.00", "starts": "-3d", "ends": "+5d"}]})"));
    ASSERT_TRUE(signIn());
    refresh();
    EXPECT_EQ(cellOf(QStringLiteral("9501"), col::Description), QStringLiteral("Weißbier Glas"));
    EXPECT_EQ(cellOf(QStringLiteral("9502"), col::Description), QStringLiteral("Straße Schild"));
}

TEST_F(RefreshItems, PagesThatCannotBeReadLeaveTheRowsAsTheyWere)
{
    settings().storeqtyone = 0;
    settings().reservepriceinfo = 1; // a sold item merged again reads its page for the reserve
    refresh();
    for (const BrokenPage& broken : kBrokenPages) {
        SCOPED_TRACE(broken.name);
        const QStringList before = snapshot();
        const int listEntries = newstorewinnersgrid().Rows();

        // The item page: curitem stays, the item leaves the Ended list for the next refresh.
        sim->setFailure(Site::Ebay, QStringLiteral("/itm"), broken.mode);
        if (!onEndedList(kSold))
            endedgrid().AddItem({kSold, QStringLiteral("Jan-01-2026")});
        curitem() = CurItem{};
        curitem().userid = QStringLiteral("someone");
        QString item = kSold;
        EXPECT_FALSE(readitempage(item));
        EXPECT_EQ(curitem().userid, QStringLiteral("someone"));
        EXPECT_TRUE(curitem().description.isEmpty());
        EXPECT_FALSE(onEndedList(kSold));

        // The bid history: store sales and winners stay, and so does every other row.
        sim->setFailure(Site::Ebay, QStringLiteral("/bids"), broken.mode);
        refresh();
        EXPECT_EQ(snapshot(), before);
        EXPECT_EQ(newstorewinnersgrid().Rows(), listEntries);
        sim->setFailure(Site::Ebay, QStringLiteral("/bids"), sim::PageMode::Normal);
        sim->setFailure(Site::Ebay, QStringLiteral("/itm"), sim::PageMode::Normal);
    }
}

TEST_F(RefreshItems, ARecordThatCannotHaveAKeyIsNotWrittenAtAll)
{
    sim->loadScenarioJson(QByteArrayLiteral(R"({
        "seller": {"userid": "harborlight_finds", "password": "demo-pass-2468"},
        "buyers": [{"userid": "ann", "email": "ann@example.net", "name": "Ann Lee", "street": "1 Main St", "city": "Salem",
                    "state": "OR", "zip": "97301"}],
        "items": [{"itemnumber": "9101", "title": "Brass Sextant", "startingbid": "40.00", "starts": "-2d", "ends": "+2d",
                   "bids": [{"bidder": "ann", "amount": "45.00", "at": "-1d"}]},
                  {"itemnumber": "9102", "title": "Ship Lantern", "format": "store", "price": "25.00", "quantity": 3,
                   "starts": "-5d", "purchases": [{"buyer": "ann", "at": "-2d"}]}]})"));
    ASSERT_TRUE(signIn());
    settings().storeqtyone = 0;
    // The key counter cannot be written: no item gets a key, and none leaves a row or a sale behind.
    // The store item's sale and its listing row each tell the seller.
    {
        test::ScriptedDialogHost host;
        for (int i = 0; i < 2; ++i)
            host.expectMessage(QStringLiteral("Error AddStoreWinner"),
                               test::TextMatch::containing(QStringLiteral("Index.dat")), MsgResult::Ok);
        setSaveStepFailureForTests([](SaveStep step) { return step == SaveStep::Rename ? ENOSPC : 0; });
        refresh();
        setSaveStepFailureForTests({});
    }
    EXPECT_EQ(fromgrid().Rows(), 1);
    EXPECT_EQ(newstorewinnersgrid().Rows(), 0);

    // With keys to be had again, the next refresh writes every record.
    refresh();
    EXPECT_EQ(rowsOf(QStringLiteral("9102")).size(), 2u);
    EXPECT_EQ(cellOf(QStringLiteral("9101"), col::UserID), QStringLiteral("ann"));
}

TEST_F(RefreshItems, ASellerListRowThatCannotBeCutIsDroppedAndTheNextIsMerged)
{
    QStringList rows = sellerListRows();
    ASSERT_GE(rows.size(), 2);
    // An eleventh cell (the trim marker gone); a row without an end date.
    QString eleven = rows[0];
    eleven.replace(QStringLiteral("<!--row end-->"), QString());
    QString noEnd = rows[1];
    noEnd.remove(QRegularExpression(QStringLiteral("<SPAN class=\"sell_enddate\">.*</SPAN>")));
    beginsellerlistmerge();
    parsesellerrow(eleven, webg().dateparsehouroffset);
    parsesellerrow(noEnd, webg().dateparsehouroffset);
    EXPECT_EQ(fromgrid().Rows(), 1);
    parsesellerrow(rows[0], webg().dateparsehouroffset);
    EXPECT_EQ(fromgrid().Rows(), 2);
}

TEST_F(RefreshItems, ANonUsSiteIsRefreshedOnlyAfterThisSignInsClockCheckSetItsOffset)
{
    setSetting(&Settings::ebayserver, QStringLiteral("UK"));
    sim->setFailure(Site::Ebay, QStringLiteral("/aw-cgi/eBayISAPI.dll"), sim::PageMode::Missing);
    EXPECT_TRUE(checkebaytime());
    EXPECT_FALSE(refreshsiteallowed());
    sim->setFailure(Site::Ebay, QStringLiteral("/aw-cgi/eBayISAPI.dll"), sim::PageMode::Normal);
    EXPECT_TRUE(checkebaytime());
    EXPECT_TRUE(refreshsiteallowed());
    // The offset found is the UK site's: another site chosen since has none yet.
    setSetting(&Settings::ebayserver, QStringLiteral("AU"));
    EXPECT_FALSE(refreshsiteallowed());
    setSetting(&Settings::ebayserver, QString());
    sim->setFailure(Site::Ebay, QStringLiteral("/aw-cgi/eBayISAPI.dll"), sim::PageMode::Missing);
    checkebaytime();
    EXPECT_TRUE(refreshsiteallowed());
}

TEST_F(RefreshItems, AUsAddressComesOutInItsThreeLineForm)
{
    struct Case {
        const char* page;
        const char* cleaned;
    } cases[] = {
        {"JOHN DOE<BR>123 MAIN ST<BR>SPRINGFIELD IL 62701<BR>USA",
         "John Doe\r\n123 Main St\r\nSPRINGFIELD, IL 62701\r\n"},
        {"JOHN DOE<BR>123 MAIN ST<BR>Springfield, IL 62701<BR>USA",
         "John Doe\r\n123 Main St\r\nSPRINGFIELD, IL 62701\r\n"},
        {"JOHN DOE<BR>FLAT 2<BR>123 MAIN ST<BR>SPRINGFIELD IL 62701<BR>USA",
         "JOHN DOE\r\nFLAT 2\r\n123 MAIN ST\r\nSPRINGFIELD IL 62701\r\n"},
        {"ANNA BERG<BR>KUNGSGATAN 4<BR>STOCKHOLM<BR>", "ANNA BERG\r\nKUNGSGATAN 4\r\nSTOCKHOLM\r\n"},
        // The letters U, S, A inside a name, a street or a city are no country: only the word is.
        {"SUSAN MARQUEZ<BR>16 WILLOW LN<BR>SANTA FE NM 87501<BR>USA",
         "Susan Marquez\r\n16 Willow Ln\r\nSANTA FE, NM 87501\r\n"},
        {"JOHN DOE<BR>9 MAUSAM RD<BR>TUSCALOOSA AL 35401<BR>USA",
         "John Doe\r\n9 Mausam Rd\r\nTUSCALOOSA, AL 35401\r\n"},
        {"ANNA BERG<BR>9 ELM ST<BR>JERUSALEM 9100001<BR>ISRAEL", "ANNA BERG\r\n9 ELM ST\r\nJERUSALEM 9100001\r\nISRAEL"},
        {"KIM MIN<BR>45 HAEUNDAE-RO<BR>BUSAN 48094<BR>SOUTH KOREA", "KIM MIN\r\n45 HAEUNDAE-RO\r\nBUSAN 48094\r\nSOUTH KOREA"},
        {"ANN LEE<BR>1 MAIN ST<BR>SALEM OR 97301<BR>UNITED STATES", "Ann Lee\r\n1 Main St\r\nSALEM, OR 97301\r\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.page);
        QString address = QString::fromUtf8(c.page);
        EXPECT_EQ(cleanaddress(address), QString::fromUtf8(c.cleaned));
    }
    // A text of the table's unusable list makes the address unusable.
    QString unusable = QStringLiteral("Address not available<BR>USA");
    EXPECT_EQ(cleanaddress(unusable), QString());
}

// Lot 6701 of three lamps, ended: bob won one, ann two; with these checkouts.
QByteArray lotOfLamps(const char* checkouts)
{
    return QByteArrayLiteral(R"({
        "seller": {"userid": "harborlight_finds", "password": "demo-pass-2468"},
        "buyers": [{"userid": "ann", "email": "ann@example.net", "name": "Ann Lee", "street": "1 Main St", "city": "Salem",
                    "state": "OR", "zip": "97301"},
                   {"userid": "bob", "email": "bob@example.net", "name": "Bob Ray", "street": "9 Elm St", "city": "Ely",
                    "state": "NV", "zip": "89301"}],
        "items": [{"itemnumber": "6701", "title": "Lot of Lamps", "startingbid": "4.00", "quantity": 3,
                   "starts": "-8d", "ends": "-1d",
                   "bids": [{"bidder": "bob", "amount": "5.00", "at": "-5d"},
                            {"bidder": "ann", "amount": "6.00", "quantity": 2, "at": "-4d"}]}],
        "checkouts": )")
           + checkouts + "}";
}

TEST_F(RefreshItems, EachLotWinnersAddressComesFromThatWinnersOwnPayment)
{
    // ann paid through PayPal; bob has not checked out, so his checkout page names no payment.
    sim->loadScenarioJson(
        lotOfLamps(R"([{"item": "6701", "buyer": "ann", "completed": "-1d", "paid": "-1d", "paypalTransid": "PP-ANN"}])"));
    ASSERT_TRUE(signIn());
    settings().paypalgetaddress = 1;
    QStringList asked;
    hooks().paypal.getpaypaladdress.fill([&asked](const QString& id) {
        asked.append(id);
        return id == QLatin1String("PP-ANN") ? QStringLiteral("Ann Lee\r\n1 Main St\r\nSalem, OR 97301\r\n") : QString();
    });
    refresh();
    ASSERT_EQ(rowsOf(QStringLiteral("6701")).size(), 2u);
    EXPECT_EQ(asked, QStringList{QStringLiteral("PP-ANN")});
    EXPECT_EQ(stored.value(QStringLiteral("ann")), QStringLiteral("Ann Lee\r\n1 Main St\r\nSalem, OR 97301\r\n"));
    // bob's address is the one his own checkout page shows, never ann's from her payment.
    EXPECT_EQ(stored.value(QStringLiteral("bob")), QStringLiteral("Bob Ray\r\n9 Elm St\r\nELY, NV 89301\r\n"));
}

// bob's checkout page names ann: the lot is still replaced by both winners, bob with nothing of that
// page (the defaults, no address), and the lot, read whole, is not read again.
TEST_F(RefreshItems, ALotWinnerWhoseCheckoutPageNamesAnotherMemberIsRecordedWithoutThatPage)
{
    sim->loadScenarioJson(lotOfLamps(R"([{"item": "6701", "buyer": "ann", "shipping": "4.50", "completed": "-1d"},
        {"item": "6701", "buyer": "bob", "buyerShown": "ann", "shipping": "9.99", "insurance": "1.11", "completed": "-1d"}])"));
    ASSERT_TRUE(signIn());
    settings().autocheckout = 1;
    settings().defaultshipping = Cents(700);
    settings().defaultinsurance = Cents(0);
    const QString lot = QStringLiteral("6701");
    beginitempagereads();
    refresh();

    const auto rowOfBuyer = [&](const char* buyer) {
        for (int r : rowsOf(lot))
            if (fromgrid().text(r, col::UserID) == QLatin1String(buyer))
                return r;
        return -1;
    };
    ASSERT_EQ(rowsOf(lot).size(), 2u);
    const int ann = rowOfBuyer("ann");
    const int bob = rowOfBuyer("bob");
    ASSERT_GT(ann, 0);
    ASSERT_GT(bob, 0);
    EXPECT_EQ(fromgrid().text(ann, col::Qty), QStringLiteral("2"));
    EXPECT_EQ(fromgrid().text(bob, col::Qty), QStringLiteral("1"));
    for (int r : {ann, bob}) {
        EXPECT_EQ(fromgrid().text(r, col::ES), QStringLiteral("3"));
        EXPECT_EQ(fromgrid().text(r, col::DI), QStringLiteral("1"));
    }
    EXPECT_EQ(fromgrid().text(ann, col::Shipping), QStringLiteral("4.50"));
    EXPECT_EQ(fromgrid().text(bob, col::Shipping), QStringLiteral("7.00"));
    EXPECT_NE(fromgrid().text(bob, col::Insurance), QStringLiteral("1.11"));
    EXPECT_EQ(stored.value(QStringLiteral("ann")), QStringLiteral("Ann Lee\r\n1 Main St\r\nSALEM, OR 97301\r\n"));
    EXPECT_FALSE(stored.contains(QStringLiteral("bob")));
    EXPECT_TRUE(unreaditempages().isEmpty()) << unreaditempages().join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(onEndedList(lot));

    // Read whole, the lot is not read again: its winners stay as they are.
    const QStringList before = snapshot();
    sim->clearRequests();
    refresh();
    EXPECT_EQ(snapshot(), before);
    for (const auto& r : sim->requests())
        EXPECT_FALSE(r.path.contains(QLatin1String("/checkout"))) << r.path.toStdString();
}

TEST_F(RefreshItems, AnEndedAuctionWhosePageCannotBeReadForItsReserveIsLeftRunningForTheNextRefresh)
{
    sim->loadScenarioJson(QByteArrayLiteral(R"({
        "seller": {"userid": "harborlight_finds", "password": "demo-pass-2468"},
        "buyers": [{"userid": "ann", "email": "ann@example.net", "name": "Ann Lee", "street": "1 Main St", "city": "Salem",
                    "state": "OR", "zip": "97301"}],
        "items": [{"itemnumber": "6801", "title": "Oak Desk", "startingbid": "50.00", "reserve": "200.00",
                   "starts": "-6d", "ends": "+1h", "bids": [{"bidder": "ann", "amount": "80.00", "at": "-2d"}]}]})"));
    ASSERT_TRUE(signIn());
    settings().reservepriceinfo = 1; // the reserve is read from the item page once the auction ends
    settings().defaultshipping = Cents(700);
    refresh();
    ASSERT_EQ(cellOf(QStringLiteral("6801"), col::ES), QStringLiteral("0"));
    const QStringList before = snapshot();

    // The auction ends; its page cannot be had at this refresh: nothing says it sold.
    sim->advanceClock(2 * 3600);
    for (const BrokenPage& broken : kBrokenPages) {
        SCOPED_TRACE(broken.name);
        sim->setFailure(Site::Ebay, QStringLiteral("/itm"), broken.mode);
        refresh();
        EXPECT_EQ(snapshot(), before);
        EXPECT_FALSE(onEndedList(QStringLiteral("6801")));
    }

    // With its page back, the next refresh ends it with the reserve not met.
    sim->setFailure(Site::Ebay, QStringLiteral("/itm"), sim::PageMode::Normal);
    refresh();
    ASSERT_EQ(rowsOf(QStringLiteral("6801")).size(), 1u);
    EXPECT_EQ(cellOf(QStringLiteral("6801"), col::RS), QStringLiteral("1"));
    EXPECT_EQ(cellOf(QStringLiteral("6801"), col::ES), QStringLiteral("2"));
    // Never treated as sold: no default charges were put on it.
    EXPECT_NE(cellOf(QStringLiteral("6801"), col::Shipping), QStringLiteral("7.00"));

    // Met for the first time already ended, with its page unreadable: no record is made of it yet.
    freshGrid();
    QString item = QStringLiteral("6801");
    removefromended(item);
    sim->setFailure(Site::Ebay, QStringLiteral("/itm"), sim::PageMode::Missing);
    refresh();
    EXPECT_EQ(fromgrid().Rows(), 1);
    EXPECT_FALSE(onEndedList(QStringLiteral("6801")));
    sim->setFailure(Site::Ebay, QStringLiteral("/itm"), sim::PageMode::Normal);
    refresh();
    EXPECT_EQ(cellOf(QStringLiteral("6801"), col::ES), QStringLiteral("2"));
}

TEST(MailtoAddress, TheAddressRunsToTheQuoteAfterMailto)
{
    EXPECT_EQ(getmailtoaddress(QStringLiteral("<A href=\"mailto:ann@example.net\">ann</A>")),
              QStringLiteral("ann@example.net"));
    EXPECT_EQ(getmailtoaddress(QStringLiteral("write to mailto:ann@example.net")), QString());
    EXPECT_EQ(getmailtoaddress(QStringLiteral("no link")), QString());
}

} // namespace
} // namespace bm::refreshitems_test

namespace bm::refreshitems_test {
namespace {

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
