#include "web/refreshtestenv.h"

#include "core/folderstore.h"
#include "core/recordgrids.h"
#include "core/recordmodel.h"
#include "core/refreshbook.h"
#include "core/settings.h"
#include "core/storekit.h"
#include "netexchange/networkexchange.h"
#include "platform/grid.h"
#include "platform/tablefile.h"
#include "support/scripteddialoghost.h"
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
QStringList salesIn(const Grid& grid)
{
    QStringList sales;
    for (int r = 1; r < grid.Rows(); ++r)
        if (grid.text(r, QStringLiteral("Item #")) == kStore && !grid.text(r, QStringLiteral("UserID")).isEmpty())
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
        importnetworkdata();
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

} // namespace
} // namespace bm::importrefresh_test
