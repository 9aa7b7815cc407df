#include "web/refreshtestenv.h"

#include "core/folderstore.h"
#include "core/recordgrids.h"
#include "core/recordmodel.h"
#include "core/refreshbook.h"
#include "core/settings.h"
#include "core/storekit.h"
#include "netexchange/networkexchange.h"
#include "netexchange/ui/networksetupform.h"
#include "platform/grid.h"
#include "platform/tablefile.h"
#include "support/scripteddialoghost.h"
#include "refresh/ui/refreshcommand.h"
#include "web/refreshdriver.h"
#include "web/storewinners.h"

// The receiving copy's own refresh after a network import: the sales the file brought are the ones
// this copy holds, wherever the import's transfer put their records.
namespace bm::importrefresh_test {
namespace {

using namespace bm::webtest;
using test::ScriptedDialogHost;

const QString kStore = QStringLiteral("110245750501"); // the demo's store item: four buyers
const QString kCompleted = QStringLiteral("ST-Completed");

// The item's sale rows (those with a buyer) in a grid, as "buyer|quantity|price".
QStringList salesIn(const Grid& grid, const QString& item = kStore)
{
    QStringList sales;
    for (int r = 1; r < grid.Rows(); ++r)
        if (grid.text(r, QStringLiteral("Item #")) == item && !grid.text(r, QStringLiteral("UserID")).isEmpty())
            sales << grid.text(r, QStringLiteral("UserID")) + QLatin1Char('|') + grid.text(r, QStringLiteral("Qty"))
                         + QLatin1Char('|') + grid.text(r, QStringLiteral("Current Bid"));
    sales.sort();
    return sales;
}

class ImportThenRefresh : public RefreshTest
{
protected:
    void SetUp() override
    {
        RefreshTest::SetUp();
        sim->loadScenario(QStringLiteral("demo"));
        useSeller();
        settings().storeqtyone = 0;
        settings().networksetupdone = 1;
        settings().networkautotransfer = 1;
        settings().keepsamefolder = false;
    }

    // The item's sales as another copy sends them: every record cell in the file's key order, the
    // status one whose folder the import moves them to, no buyer texts.
    static QString networkFileOfSales(const QString& status)
    {
        Grid net;
        writeDefaultKeyRow(net);
        const Grid& from = fromgrid();
        for (int r = 1; r < from.Rows(); ++r) {
            if (from.text(r, QStringLiteral("Item #")) != kStore || from.text(r, QStringLiteral("UserID")).isEmpty())
                continue;
            QStringList cells;
            for (const QString& key : SaleRecordKeys())
                cells << from.text(r, key);
            net.AddItem(cells);
            net.setText(net.Rows() - 1, QStringLiteral("Status"), status);
            net.setText(net.Rows() - 1, QStringLiteral("AR"), QString());
        }
        const QString path = test::dataHome() + QStringLiteral("/Network.dat");
        saveTableFile(path, net);
        return path;
    }
    // This copy as one that never recorded the sales: their rows and list entries gone.
    static void forgetSales()
    {
        Grid& from = fromgrid();
        std::vector<int> rows;
        for (int r = 1; r < from.Rows(); ++r)
            if (from.text(r, QStringLiteral("Item #")) == kStore && !from.text(r, QStringLiteral("UserID")).isEmpty())
                rows.push_back(r);
        from.removeRows(rows);
        ASSERT_TRUE(savefolder(kCurrent));
        QString item = kStore;
        forgetstorewinners(item);
        ASSERT_TRUE(savestorewinners());
    }
    static void importFile(const QString& path, int records)
    {
        ScriptedDialogHost host;
        host.expectOpenFile(path, "Locate Brindlemark Network.dat File");
        host.expectMessage("Confirm Import Data", "Import " + QString::number(records) + " Records?", MsgResult::Yes);
        host.expectMessage("Network Data Imported", QString::number(records) + " Records Imported", MsgResult::Ok);
        importNetworkCommand();
    }
    // The item's sales as another copy sends them (status "Completed"): its rows leave this copy's
    // shown folder; with `forget`, this copy's lists of recorded sales forget the item too.
    static QString sendSalesOf(const QString& item, bool forget)
    {
        Grid net;
        writeDefaultKeyRow(net);
        std::vector<int> rows;
        Grid& from = fromgrid();
        for (int r = 1; r < from.Rows(); ++r) {
            if (from.text(r, QStringLiteral("Item #")) != item)
                continue;
            rows.push_back(r);
            if (from.text(r, QStringLiteral("UserID")).isEmpty())
                continue;
            QStringList cells;
            for (const QString& key : SaleRecordKeys())
                cells << from.text(r, key);
            net.AddItem(cells);
            net.setText(net.Rows() - 1, QStringLiteral("Status"), QStringLiteral("Completed"));
        }
        const QString path = test::dataHome() + QStringLiteral("/Network.dat");
        saveTableFile(path, net);
        from.removeRows(rows);
        EXPECT_TRUE(savefolder(kCurrent));
        if (forget) {
            QString forgotten = item;
            forgetstorewinners(forgotten);
            EXPECT_TRUE(savestorewinners());
            removefromended(forgotten);
            EXPECT_TRUE(saveendedgrid());
        }
        return path;
    }
};

TEST_F(ImportThenRefresh, AStoreSaleImportedAndMovedOnIsNotRecordedAgainByTheNextRefresh)
{
    refreshdata();
    const QStringList sales = salesIn(fromgrid());
    ASSERT_EQ(sales.size(), 4);
    const QString path = networkFileOfSales(QStringLiteral("Completed"));
    forgetSales();

    importFile(path, 4);
    ASSERT_EQ(salesIn(fromgrid()), QStringList()) << "the transfer moved them on";
    ASSERT_EQ(salesIn(*storekit::readFolderFile(folderfilepath(kCompleted))), sales);

    refreshdata();
    EXPECT_EQ(salesIn(fromgrid()), QStringList()) << "no sale is a new record";
    EXPECT_EQ(salesIn(*storekit::readFolderFile(folderfilepath(kCompleted))), sales);
    // The list survives the program: the next start's refresh meets the sales as held too.
    loadstorewin();
    refreshdata();
    EXPECT_EQ(salesIn(fromgrid()), QStringList());
}

// A buyer who bought the same store item twice in one minute, the same quantity at the same price:
// two sales whose records tell nothing apart. Imported into a copy that never read them, or back into
// the copy that recorded them (its list still naming both), each is met by the refresh as held, in
// either order of the page, with or without the page's transaction ids.
TEST_F(ImportThenRefresh, TwinPurchasesOfOneMinuteAreEachMetAsHeld)
{
    const struct {
        const char* order;
        const char* transid;
        bool listKept;
    } cases[] = {
        {"newest first", "", false}, {"oldest first", "", false}, {"newest first", "81", false},
        {"oldest first", "81", false}, {"newest first", "81", true}, {"oldest first", "", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.order) + " transid " + c.transid + (c.listKept ? " list kept" : ""));
        const QByteArray id = c.transid;
        sim->loadScenarioJson(QByteArrayLiteral(R"({"clock": "real", "purchasesListed": ")") + c.order
                              + QByteArrayLiteral(R"(",
            "seller": {"userid": "harborlight_finds", "password": "demo-pass-2468"},
            "buyers": [{"userid": "ann", "email": "ann@example.net", "name": "Ann Lee", "street": "1 Main St",
                        "city": "Salem", "state": "OR", "zip": "97301"}],
            "items": [{"itemnumber": "5501", "title": "Brass Compass", "format": "store", "price": "9.00",
                       "quantity": 10, "starts": "-5d", "ends": "+5d",
                       "purchases": [{"buyer": "ann", "at": "-2d", "transid": ")")
                              + (id.isEmpty() ? id : id + "1") + QByteArrayLiteral(R"("},
                                     {"buyer": "ann", "at": "-2d", "transid": ")")
                              + (id.isEmpty() ? id : id + "2") + "\"}]}]}");
        const QString item = QStringLiteral("5501");
        settings().autocheckout = 0;
        refreshdata();
        const QStringList sales = salesIn(fromgrid(), item);
        ASSERT_EQ(sales.size(), 2);
        const QString path = sendSalesOf(item, !c.listKept);
        QFile::remove(folderfilepath(kCompleted));
        importFile(path, 2);
        EXPECT_EQ(newstorewinnersgrid().Rows(), 2);
        for (int refresh = 0; refresh < 2; ++refresh) {
            loadstorewin();
            refreshdata();
            EXPECT_EQ(salesIn(fromgrid(), item), QStringList()) << "refresh " << refresh;
            EXPECT_EQ(salesIn(*storekit::readFolderFile(folderfilepath(kCompleted)), item), sales);
        }
        // The next case starts from a copy that holds nothing of the item.
        QString forgotten = item;
        forgetstorewinners(forgotten);
        ASSERT_TRUE(savestorewinners());
    }
}

// Every kind of sale the refresh records: an ended auction, a fixed-price item's purchases, a lot of
// a multi-quantity auction and a store item's purchases. Each imported sale is the one this copy's
// refresh meets afterwards, whether or not this copy ever read it itself.
class ImportedSaleOfEveryKind : public ImportThenRefresh, public ::testing::WithParamInterface<const char*>
{
};

TEST_P(ImportedSaleOfEveryKind, IsNotRecordedAgainByTheRefreshesAfterTheImport)
{
    const QString item = QString::fromLatin1(GetParam());
    refreshdata();
    const QStringList sales = salesIn(fromgrid(), item);
    ASSERT_FALSE(sales.isEmpty());
    const QString path = sendSalesOf(item, true);

    importFile(path, static_cast<int>(sales.size()));
    ASSERT_EQ(salesIn(*storekit::readFolderFile(folderfilepath(kCompleted)), item), sales);
    for (int refresh = 0; refresh < 2; ++refresh) {
        loadstorewin();
        loadendedgrid();
        refreshdata();
        EXPECT_EQ(salesIn(fromgrid(), item), QStringList()) << "refresh " << refresh;
        EXPECT_EQ(salesIn(*storekit::readFolderFile(folderfilepath(kCompleted)), item), sales);
    }
}

// This copy read the item while it ran (its listing row is here) and the other copy read its end: the
// sales it sends are the ones the refresh then meets, not new ones for the listing row.
TEST_P(ImportedSaleOfEveryKind, IsNotRecordedAgainForTheListingRowThisCopyHeld)
{
    const QString item = QString::fromLatin1(GetParam());
    refreshdata();
    const QStringList sales = salesIn(fromgrid(), item);
    ASSERT_FALSE(sales.isEmpty());
    const int first = fromgrid().FindRow(item, 1, fromgrid().colIndexOf(QStringLiteral("Item #")));
    ASSERT_GT(first, 0);
    QStringList listing;
    for (const QString& key : SaleRecordKeys())
        listing << fromgrid().text(first, key);
    const QString path = sendSalesOf(item, true);
    // The listing row as a refresh left it while the item ran: no buyer, not ended.
    storekit::addRecord(fromgrid(), {});
    const int row = fromgrid().Rows() - 1;
    for (int c = 0; c < SaleRecordKeys().size(); ++c)
        fromgrid().setText(row, SaleRecordKeys()[c], listing[c]);
    for (const char* key : {"UserID", "Email", "Rating"})
        fromgrid().setText(row, QString::fromLatin1(key), QString());
    fromgrid().setText(row, QStringLiteral("ES"), QStringLiteral("0"));
    fromgrid().setText(row, QStringLiteral("Key"), QStringLiteral("9000"));
    ASSERT_TRUE(savefolder(kCurrent));

    importFile(path, static_cast<int>(sales.size()));
    for (int refresh = 0; refresh < 2; ++refresh) {
        loadstorewin();
        loadendedgrid();
        refreshdata();
        EXPECT_EQ(salesIn(fromgrid(), item), QStringList()) << "refresh " << refresh;
        EXPECT_EQ(salesIn(*storekit::readFolderFile(folderfilepath(kCompleted)), item), sales);
    }
}

INSTANTIATE_TEST_SUITE_P(Kinds, ImportedSaleOfEveryKind,
                         ::testing::Values("110245770201", "110245750505", "110245740601", "110245750508"));

} // namespace
} // namespace bm::importrefresh_test
