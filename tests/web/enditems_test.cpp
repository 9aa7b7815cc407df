#include "webtestenv.h"

#include "support/desktopopener.h"

#include "core/recordcolumnkeys.h"
#include "core/recordgrids.h"
#include "core/recordmodel.h"
#include "core/refreshbook.h"
#include "web/ebaysignin.h"
#include "web/enditems.h"
#include "web/netform.h"

#include <QDir>
#include <QFile>
#include <QUrlQuery>

namespace bm::enditems_test {
namespace {

using namespace bm::webtest;
using bm::test::ScriptedDialogHost;
using sim::Site;

const QString kCamera = QStringLiteral("110245780101"); // running, camera_doc leads
const QString kPen = QStringLiteral("110245780105");    // running, pen_pal leads
const QString kBowl = QStringLiteral("110245780102");   // ended yesterday without a bid

// The seller's records of three items against the simulator's eBay, signed in as the world's seller.
class EndItems : public WebTest
{
protected:
    void SetUp() override
    {
        WebTest::SetUp();
        for (const char* sub : {"Data", "Troubleshooting"})
            QDir().mkpath(g().apppath + QLatin1Char('/') + QLatin1String(sub));
        readyForSignIn();
        const sim::World w = sim->state();
        settings().ebayuserid = w.sellerid;
        settings().ebaypassword = w.password;
        settings().ebaypasswordunknown = false;
        sim->updateState([](sim::World& world) {
            const QDateTime now = world.now();
            auto item = [&](const QString& number, const QString& bidder, qint64 endsIn) {
                sim::SimItem it;
                it.itemnumber = number;
                it.title = QStringLiteral("Item ") + number;
                it.startingbidCents = 1000;
                it.currentbidCents = bidder.isEmpty() ? 1000 : 3650;
                it.bids = bidder.isEmpty() ? 0 : 1;
                it.highbidder = bidder;
                it.startsAt = now.addDays(-3);
                it.endsAt = now.addSecs(endsIn);
                return it;
            };
            world.items = {item(kCamera, QStringLiteral("camera_doc"), 2 * 86400),
                           item(kPen, QStringLiteral("pen_pal"), 86400), item(kBowl, QString(), -86400)};
        });
        Grid& from = fromgrid();
        from.setRows(0);
        writeDefaultKeyRow(from);
        from.setFixedRows(1);
        applyFromGridColumnTypes(from);
        from.setRows(4);
        const QStringList bidders{QStringLiteral("camera_doc"), QStringLiteral("pen_pal"), QString()};
        const QStringList items{kCamera, kPen, kBowl};
        for (int r = 1; r <= 3; ++r) {
            from.setText(r, col::Key, QStringLiteral("K%1").arg(r));
            from.setText(r, col::ItemNumber, items[r - 1]);
            from.setText(r, col::UserID, bidders[r - 1]);
            from.setText(r, col::CurrentBid, bidders[r - 1].isEmpty() ? QStringLiteral("10.00") : QStringLiteral("36.50"));
            from.setText(r, col::Email, bidders[r - 1].isEmpty() ? QString() : bidders[r - 1] + QStringLiteral("@example.com"));
            from.setText(r, col::Rating, bidders[r - 1].isEmpty() ? QString() : QStringLiteral("12"));
            from.setText(r, col::ManuallyAdded, QStringLiteral("1"));
        }
        resetRefreshBook();
        hooks().dialogs.askquestion.fill([this](const QString& question, const QString& title) {
            questions << title + QLatin1Char('|') + question;
            return answer;
        });
        hooks().dialogs.inputdialog.fill([this](const QString& prompt, const QString& title, const QString& preset) {
            inputs << title + QLatin1Char('|') + prompt + QLatin1Char('|') + preset;
            return reason;
        });
        hooks().inventory.inventorygridvisible.fill([this] { return inventoryShown; });
        bm::test::openedUrls().clear();
    }

    int requestsTo(const QString& path) const
    {
        int n = 0;
        for (const auto& r : sim->requests())
            n += r.site == QLatin1String("ebay") && (r.path == path || r.path.startsWith(path + QLatin1Char('?'))) ? 1 : 0;
        return n;
    }
    static QString cell(int row, QStringView key) { return fromgrid().text(row, key); }
    static QStringList rowCells(int row)
    {
        QStringList cells;
        for (int c = 0; c < fromgrid().Cols(); ++c)
            cells << fromgrid().TextMatrix(row, c);
        return cells;
    }
    static QString readDump(const QString& name)
    {
        QFile file(troubleshootingPath(name));
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
    }

    int answer = 1;
    bool inventoryShown = false;
    QString reason = QStringLiteral("Mistaken Bid");
    QStringList questions;
    QStringList inputs;
};

TEST_F(EndItems, EndsTheItemsEbayAcceptsAndCountsThem)
{
    fromgrid().setSelectedRows({3, 1, 2});
    // The pass is the one the last fetch left; ending does not fetch it.
    getebaypass();
    ASSERT_FALSE(webg().ebaypass.isEmpty());
    const QStringList bowlBefore = rowCells(3);
    ScriptedDialogHost host;
    host.expectMessage("Ended Auction(s)", "Ended 2 of 3 Selected Auctions", MsgResult::Ok);
    endselectedauctions();

    EXPECT_EQ(questions, QStringList{QStringLiteral("Confirm End Auction(s)|End Auction and Cancel All Bids for 3 "
                                                    "Selected Auctions ?")});
    for (int row : {1, 2}) {
        EXPECT_EQ(cell(row, col::ES), QStringLiteral("1"));
        EXPECT_EQ(cell(row, col::Status), QStringLiteral("Ended Auction"));
        EXPECT_EQ(cell(row, col::UserID), QString());
        EXPECT_EQ(cell(row, col::Email), QString());
        EXPECT_EQ(cell(row, col::Rating), QString());
        EXPECT_EQ(cell(row, col::ManuallyAdded), QString());
        EXPECT_EQ(cell(row, col::CurrentBid), QStringLiteral(".00"));
        EXPECT_EQ(cell(row, col::AuctionEnd), webg().ebayclock);
        EXPECT_GT(endedgrid().FindRow(cell(row, col::ItemNumber), 1, endedgrid().colIndexOf(col::ItemNumber)), 0);
    }
    EXPECT_EQ(rowCells(3), bowlBefore) << "eBay refused to end an ended item: its record is unchanged";
    const sim::World w = sim->state();
    ASSERT_EQ(w.endedItems.size(), 2u);
    EXPECT_EQ(w.endedItems[0].itemnumber, kCamera);
    EXPECT_EQ(w.endedItems[1].itemnumber, kPen);
    EXPECT_TRUE(w.view(*w.item(kCamera)).highbidder.isEmpty());
    EXPECT_EQ(w.view(*w.item(kCamera)).state, sim::ItemState::Unsold);
    EXPECT_TRUE(QFile::exists(troubleshootingPath(QStringLiteral("endauction2.htm"))));
    // The dumps keep the password and the pass out.
    for (const char* dump : {"endauction_signin.htm", "endauction1.htm", "endauction2.htm"}) {
        const QString text = readDump(QLatin1String(dump));
        EXPECT_FALSE(text.isEmpty()) << dump;
        EXPECT_FALSE(text.contains(w.password)) << dump;
        EXPECT_FALSE(text.contains(w.ebayPass())) << dump;
    }
    EXPECT_TRUE(statusLine().isEmpty());
}

TEST_F(EndItems, NothingIsSentWithoutASelectionOrAYesOrWhenAnotherGridIsShown)
{
    struct Case {
        const char* name;
        std::vector<int> selected;
        int answer;
        bool inventoryShown;
        int questions;
        int helpOpened;
    };
    const Case cases[] = {{"nothing selected", {}, 1, false, 0, 0},
                          {"answered No", {1}, 2, false, 1, 0},
                          {"answered Help", {1}, 3, false, 1, 1},
                          {"inventory shown", {1}, 1, true, 0, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        questions.clear();
        opened.clear();
        answer = c.answer;
        fromgrid().setSelectedRows(c.selected);
        inventoryShown = c.inventoryShown;
        const QStringList before = rowCells(1);
        ScriptedDialogHost host;
        endselectedauctions();
        cancelselectedbids();
        EXPECT_EQ(questions.size(), 2 * c.questions);
        EXPECT_EQ(int(opened.size()), 2 * c.helpOpened);
        if (c.helpOpened) {
            EXPECT_EQ(opened.at(0), sim->baseUrl() + QStringLiteral("/Help/endauctions.htm"));
            EXPECT_EQ(opened.at(1), sim->baseUrl() + QStringLiteral("/Help/cancelbid.htm"));
        }
        EXPECT_EQ(rowCells(1), before);
        EXPECT_TRUE(inputs.isEmpty());
        EXPECT_EQ(requestsTo(QStringLiteral("/ws/signinanswer")), 0);
        EXPECT_EQ(requestsTo(QStringLiteral("/ws/enditem")), 0);
    }
}

TEST_F(EndItems, AFailedSignInOfItsOwnStopsEndingWithoutAMessage)
{
    fromgrid().setSelectedRows({1});
    // eBay does not confirm this sign-in: the page lacks the table's marker.
    setTableCell(QStringLiteral("endauction_good"), 1, QStringLiteral("a marker no page carries"));
    ScriptedDialogHost host;
    endselectedauctions();
    EXPECT_EQ(requestsTo(QStringLiteral("/ws/enditemsignin")), 1);
    EXPECT_EQ(requestsTo(QStringLiteral("/ws/enditemconfirm")), 0);
    EXPECT_EQ(requestsTo(QStringLiteral("/ws/enditemdone")), 0);
    EXPECT_EQ(cell(1, col::UserID), QStringLiteral("camera_doc"));
    EXPECT_TRUE(sim->state().endedItems.empty());
}

TEST_F(EndItems, AFailedGeneralSignInStopsBeforeAnyEndingRequest)
{
    fromgrid().setSelectedRows({1});
    sim->setFailure(Site::Ebay, QStringLiteral("/ws/signinanswer"), sim::PageMode::Maintenance);
    ScriptedDialogHost host;
    host.expectMessage("eBay Unavailable", "eBay is Down for Maintenance", MsgResult::Ok);
    endselectedauctions();
    EXPECT_EQ(requestsTo(QStringLiteral("/ws/enditemsignin")), 0);
    EXPECT_EQ(requestsTo(QStringLiteral("/ws/enditemdone")), 0);
    EXPECT_TRUE(sim->state().endedItems.empty());
}

TEST_F(EndItems, AnEndAddressOffTheCredentialListIsNotSentThePass)
{
    fromgrid().setSelectedRows({1});
    setTableCell(QStringLiteral("endauction_url"), 3,
                 QStringLiteral("http://attacker.invalid/end?user=[USERID]&pass=[PASS]&item=[ITEMNUMBER]"));
    ScriptedDialogHost host;
    host.expectMessage("Sign-in Stopped", bm::test::containing(QStringLiteral("\"endauction_url\" (column 3)")),
                       MsgResult::Ok);
    host.expectMessage("Ended Auction(s)", "Ended 0 of 1 Selected Auctions", MsgResult::Ok);
    endselectedauctions();
    EXPECT_EQ(requestsTo(QStringLiteral("/ws/enditemdone")), 0);
    EXPECT_EQ(cell(1, col::UserID), QStringLiteral("camera_doc"));
}

TEST_F(EndItems, CancelsTheHighBidWithTheReasonAsTyped)
{
    fromgrid().setSelectedRows({1, 2});
    // pen_pal's row names another bidder: eBay refuses that one.
    fromgrid().setText(2, col::UserID, QStringLiteral("someone else"));
    const QStringList penBefore = rowCells(2);
    reason = QStringLiteral("Bidder asked & retracted: 100% sure? ") + QString(60, QLatin1Char('x'));
    ScriptedDialogHost host;
    host.expectMessage("Cancel Bid(s) Completed", "Bid(s) Cancelled for 1 of 2 Selected Auctions", MsgResult::Ok);
    cancelselectedbids();

    EXPECT_EQ(questions, QStringList{QStringLiteral("Confirm Cancel Bid(s)|Cancel Current Bidder's Bid for 2 Selected "
                                                    "Auctions ?")});
    EXPECT_EQ(inputs, QStringList{QStringLiteral("Canceling Bid|Enter Reason for Canceling Bid (80 Chars Max)|Mistaken Bid")});
    EXPECT_EQ(cell(1, col::UserID), QString());
    EXPECT_EQ(cell(1, col::Email), QString());
    EXPECT_EQ(cell(1, col::Rating), QString());
    EXPECT_EQ(cell(1, col::CurrentBid), QStringLiteral(".00"));
    EXPECT_EQ(cell(1, col::ES), QString()) << "the item still runs";
    EXPECT_EQ(rowCells(2), penBefore);
    const sim::World w = sim->state();
    ASSERT_EQ(w.cancelledBids.size(), 1u);
    EXPECT_EQ(w.cancelledBids[0].itemnumber, kCamera);
    EXPECT_EQ(w.cancelledBids[0].bidder, QStringLiteral("camera_doc"));
    EXPECT_EQ(w.cancelledBids[0].reason, reason) << "sent whole, longer than 80 characters";
    EXPECT_TRUE(w.view(*w.item(kCamera)).highbidder.isEmpty());
    EXPECT_EQ(w.view(*w.item(kCamera)).state, sim::ItemState::Running);
    // The refused cancel's answer page is opened for the seller.
    ASSERT_FALSE(bm::test::openedUrls().empty());
    EXPECT_TRUE(bm::test::openedUrls().back().toLocalFile().endsWith(QStringLiteral("cancelbid_result.htm")));
    EXPECT_TRUE(readDump(QStringLiteral("cancelbid_result.htm")).contains(QStringLiteral("is not the high bidder")));
    EXPECT_FALSE(readDump(QStringLiteral("cancelbid_signin.htm")).contains(w.password));
}

TEST_F(EndItems, AnEmptyReasonStopsTheCancelBeforeAnyRequest)
{
    fromgrid().setSelectedRows({1});
    reason.clear();
    ScriptedDialogHost host;
    cancelselectedbids();
    EXPECT_EQ(inputs.size(), 1);
    EXPECT_TRUE(sim->requests().empty());
    EXPECT_EQ(cell(1, col::UserID), QStringLiteral("camera_doc"));
}

TEST_F(EndItems, ARefusedCancelSignInOpensEbaysAnswerAndSendsNoCancel)
{
    fromgrid().setSelectedRows({1});
    setTableCell(QStringLiteral("cancelbid_url"), 2,
                 sim->siteUrl(Site::Ebay) + QStringLiteral("/ws/cancelbidsignin?userid=[USERID]&pass=wrong"));
    ScriptedDialogHost host;
    cancelselectedbids();
    EXPECT_EQ(requestsTo(QStringLiteral("/ws/cancelbiddone")), 0);
    ASSERT_EQ(bm::test::openedUrls().size(), 1u);
    EXPECT_TRUE(bm::test::openedUrls().front().toLocalFile().endsWith(QStringLiteral("cancelbid_signin.htm")));
    EXPECT_EQ(cell(1, col::UserID), QStringLiteral("camera_doc"));
    EXPECT_TRUE(sim->state().cancelledBids.empty());
}

} // namespace
} // namespace bm::enditems_test
