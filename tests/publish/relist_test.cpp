#include "relistkit.h"

#include "publish/relist.h"
#include "publish/repost.h"
#include "publish/ui/relistcommands.h"
#include "web/webglobals.h"

#include <QFileInfo>

namespace bm::relist_test {

using publish_test::Relist;
using test::ScriptedDialogHost;

// An unsold item is relisted under a new number that the next refresh brings in with the old
// record's links; a sold one has no relist credit and is marked so, with the date.
TEST_F(Relist, CreditRelistsAndNoCreditIsMarkedThenTheRefreshHandsOnTheLinks)
{
    const QString unsold = endedItem(false);
    const QString sold = endedItem(true);
    ASSERT_FALSE(unsold.isEmpty());
    ASSERT_FALSE(sold.isEmpty());
    const int unsoldRow = linked(unsold, QStringLiteral("V1"));
    const int soldRow = linked(sold, QStringLiteral("V2"));
    fromgrid().setSelectedRows({std::min(unsoldRow, soldRow), std::max(unsoldRow, soldRow)});
    const size_t before = sim->state().items.size();

    ScriptedDialogHost host;
    confirmRelist(host, 2);
    host.expectMessage("Relisting Complete", "Successfully Relisted 1 of 2 Selected Items", MsgResult::Ok);
    host.expectMessage("Not Relisted", "Relist Credit Not Available on 1 of 2 Selected Item(s)", MsgResult::Ok);
    relistselecteditems();

    const sim::World w = sim->state();
    ASSERT_EQ(w.items.size(), before + 1);
    const QString newitem = w.items.back().itemnumber;
    EXPECT_EQ(w.items.back().title, w.item(unsold)->title);
    EXPECT_EQ(cellOf(unsoldRow, "Status"), QStringLiteral("ReListed - ") + newitem);
    EXPECT_EQ(cellOf(soldRow, "Status"), QStringLiteral("ReList Credit UnAvailable"));
    EXPECT_EQ(cellOf(soldRow, "Status Date"), formatstatusdate(QDate::currentDate()));
    EXPECT_FALSE(webg().postinginprogress);
    ASSERT_EQ(relistgrid().Rows(), 2);
    EXPECT_TRUE(QFileInfo::exists(relistdatafile()));

    refreshdata();
    const int fresh = rowOf(newitem);
    ASSERT_GT(fresh, 0) << "the relisted item is on the seller's list";
    EXPECT_EQ(cellOf(fresh, "Status"), QStringLiteral("Relist of #") + unsold);
    EXPECT_EQ(cellOf(fresh, "Vendor ID"), QStringLiteral("V1"));
    EXPECT_EQ(cellOf(fresh, "Stock ID"), QStringLiteral("V1-S"));
    EXPECT_EQ(relistgrid().Rows(), 1);
    EXPECT_FALSE(QFileInfo::exists(relistdatafile())) << "the last row gone, the file goes";
}

// An expired eBay session answers the relist form with the sign-in page, which carries no credit
// notice: the record is left unmarked and uncounted, never called without credit.
TEST_F(Relist, AnExpiredSignInIsNotAMissingCredit)
{
    const QString unsold = endedItem(false);
    ASSERT_FALSE(unsold.isEmpty());
    const int row = linked(unsold, QStringLiteral("V1"));
    const QString status = cellOf(row, "Status");
    fromgrid().setSelectedRows({row});
    ASSERT_TRUE(ebaysignin());
    sim->updateState([](sim::World& w) { w.sessionEndsAfter = 1; });

    ScriptedDialogHost host;
    confirmRelist(host, 1);
    host.expectMessage("Relisting Complete", "Successfully Relisted 0 of 1 Selected Items", MsgResult::Ok);
    relistselecteditems();

    EXPECT_EQ(cellOf(row, "Status"), status);
    EXPECT_EQ(requestsTo("/ws/relistsubmit"), 0);
    EXPECT_EQ(relistgrid().Rows(), 1);
}

// Re-posting asks once, needs no credit, marks "Re-Posted" and keeps an old number out of the
// relist data; a record eBay cannot re-post is marked failed and the run goes on.
TEST_F(Relist, RepostingMarksEachRecordAndRemembersTheLinks)
{
    const QString sold = endedItem(true);
    ASSERT_FALSE(sold.isEmpty());
    const int row = linked(sold, QStringLiteral("V2"));
    const int gone = fromgrid().Rows();
    fromgrid().setRows(gone + 1);
    fromgrid().setText(gone, u"Item #", QStringLiteral("123"));
    fromgrid().setSelectedRows({row, gone});

    ScriptedDialogHost host;
    host.expectMessage("Confirm Re-Post", "Re-Post Selected Items?", MsgResult::Yes);
    host.expectMessage("Items RePosted", "1 of 2 Item(s) Successfully Reposted", MsgResult::Ok);
    repostselecteditems();

    const QString newitem = sim->state().items.back().itemnumber;
    EXPECT_EQ(cellOf(row, "Status"), QStringLiteral("Re-Posted"));
    EXPECT_EQ(cellOf(gone, "Status"), QStringLiteral("Failed Re-Post"));
    ASSERT_EQ(relistgrid().Rows(), 2);
    EXPECT_EQ(relistgrid().text(1, u"Item #"), newitem);
    EXPECT_EQ(relistgrid().text(1, u"Old Item #"), QString());
    EXPECT_EQ(relistgrid().text(1, u"Vendor ID"), QStringLiteral("V2"));
}

} // namespace bm::relist_test
