#pragma once

// The seller's items the refresh readers' tests read, and their fixture, which the tests' parts share.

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
#include "platform/textvalues.h"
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

    QHash<QString, QString> stored; // the address book: user id to address
};

} // namespace bm::refreshitems_test
