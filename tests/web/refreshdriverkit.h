#pragma once

// The refresh driver's tests' sellers, folders and fixtures, which its parts share.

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
#include "refresh/ui/refreshcommand.h"
#include "web/ebaysignin.h"
#include "web/itempage.h"
#include "web/manualadd.h"
#include "web/netform.h"
#include "web/refreshdriver.h"
#include "web/ui/webcommands.h"
#include "web/refreshselected.h"
#include "web/storewinners.h"
#include "web/ui/webwindowhooks.h"
#include "sim/format.h"

#include <QDialog>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QGroupBox>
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
inline QByteArray manyItems(int count)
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
inline QByteArray fewItems(const char* items)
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
inline void writeFolder(const QString& folderKey, const std::function<void(Grid&)>& records)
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

// The last record key issued, as the key counter \Data\Index.dat holds it (4 bytes, little-endian).
inline std::int64_t keyCounter()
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

// Adding items by number, against the demo seller's pages.
class ManualAdd : public RefreshDriver
{
protected:
    void SetUp() override
    {
        RefreshDriver::SetUp();
        sim->loadScenario(QStringLiteral("demo"));
        useSeller();
    }
    // The seller types `typed` into Manually Add Auctions' one-line window and presses Ok.
    void expectTyped(ScriptedDialogHost& host)
    {
        host.expectDialog("inputform", [this](QDialog& d) {
            EXPECT_EQ(d.windowTitle(), QStringLiteral("Manually Add Auctions"));
            EXPECT_EQ(test::control<QGroupBox>(d, "Frame1").title(), QStringLiteral("Enter Item Numbers Separated by Comma"));
            auto& box = test::control<QLineEdit>(d, "Text1");
            EXPECT_TRUE(box.text().isEmpty());
            box.setText(typed);
            test::control<QPushButton>(d, "Command1").click();
            return d.result();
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

// The rows of one item: buyers of its sale rows, and how many rows without a buyer carry the mark.
struct ItemRows {
    QSet<QString> buyers;
    int listingRows = 0;
    int markedListingRows = 0;
    int markedSales = 0;
};
inline ItemRows itemRows(const QString& item)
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

// The rows of the folder as they stand: every cell of every record, in order.
inline std::vector<std::string> folderRows()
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

// Copies every file of one folder into another, emptied first.
inline void copyFolder(const QString& from, const QString& to)
{
    QDir(to).removeRecursively();
    QDir().mkpath(to);
    for (const QString& name : QDir(from).entryList(QDir::Files | QDir::Hidden))
        QFile::copy(from + QLatin1Char('/') + name, to + QLatin1Char('/') + name);
}

// A lot of three lamps ending in an hour, bob bidding for one and ann for two; eBay's winners table
// lists nobody until five hours from now.
inline QByteArray lotWithLateWinners()
{
    return fewItems(R"([{"itemnumber": "1100006801", "title": "Lot of Lamps", "startingbid": "4.00", "quantity": 3,
                   "starts": "-2d", "ends": "+1h", "winnersShownFrom": "+5h",
                   "bids": [{"bidder": "bob", "amount": "5.00", "at": "-1d"},
                            {"bidder": "ann", "amount": "6.00", "quantity": 2, "at": "-5h"}]}],
        "checkouts": [{"item": "1100006801", "buyer": "ann", "shipping": "3.10", "completed": "+2h"},
                      {"item": "1100006801", "buyer": "bob", "shipping": "3.20", "completed": "+2h"}])");
}

// A lot of three lamps ended an hour ago whose winners table lists ann (two lamps) and bob (one) as
// `winners` gives their rows.
inline QByteArray endedLotWithWinners(const char* winners)
{
    return fewItems((QByteArrayLiteral(R"([{"itemnumber": "1100006901", "title": "Lot of Lamps", "startingbid": "4.00",
                   "quantity": 3, "starts": "-2d", "ends": "-1h",
                   "bids": [{"bidder": "bob", "amount": "5.00", "at": "-1d"},
                            {"bidder": "ann", "amount": "6.00", "quantity": 2, "at": "-5h"}],
                   "winners": )") + winners + "}]")
                        .constData());
}

// The lot's winners as the rows of each buyer: every winner once, and no listing row left.
inline void expectLotWinnersOnce(const QString& lot)
{
    const ItemRows rows = itemRows(lot);
    EXPECT_EQ(rows.buyers, (QSet<QString>{"ann", "bob"}));
    EXPECT_EQ(rows.listingRows, 0);
    int sales = 0;
    for (int r = 1; r < fromgrid().Rows(); ++r)
        sales += fromgrid().text(r, u"Item #") == lot ? 1 : 0;
    EXPECT_EQ(sales, 2) << "every winner once";
}

} // namespace bm::refreshdriver_test
