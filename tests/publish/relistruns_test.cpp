#include "relistkit.h"

#include "platform/escapes.h"
#include "postingkit.h"

#include "core/folderstore.h"
#include "platform/eventloop.h"
#include "publish/inventoryposting.h"
#include "publish/listedjournal.h"
#include "publish/relist.h"
#include "publish/repost.h"
#include "publish/sellformbodies.h"
#include "publish/ui/relistcommands.h"
#include "web/pagetext.h"
#include "web/webglobals.h"

#include <QFile>

#include <functional>

namespace bm::relistruns_test {

using test::ScriptedDialogHost;

class RelistRuns : public publish_test::Relist
{
protected:
    void TearDown() override
    {
        settings().failifnotinstock = 0;
        settings().failifalreadyup = 0;
        Relist::TearDown();
    }
    // Every ended item of the seller that "Current & Recent" holds.
    QStringList endedItems() const
    {
        const sim::World w = sim->state();
        QStringList items;
        for (const sim::SimItem& item : w.items)
            if (w.owns(item) && item.endsAt.isValid() && item.endsAt < w.now() && rowOf(item.itemnumber) > 0)
                items << item.itemnumber;
        return items;
    }
    // The relist data row of a new item, -1 when none.
    static int relistRowOf(const QString& newitem)
    {
        for (int r = 1; r < relistgrid().Rows(); ++r)
            if (relistgrid().text(r, u"Item #") == newitem)
                return r;
        return -1;
    }
    static void relistRecords(int n, int relisted)
    {
        ScriptedDialogHost host;
        confirmRelist(host, n);
        host.expectMessage("Relisting Complete", QStringLiteral("Successfully Relisted %1 of %2 Selected Items").arg(relisted).arg(n),
                           MsgResult::Ok);
        relistselecteditems();
    }
};

// Three records relisted at once, eBay refusing the middle one's submission: the other two are
// relisted each with its own links remembered, the middle one left as it was; the refresh hands
// each new item its own old record's links.
TEST_F(RelistRuns, ARefusedRecordInTheMiddleLeavesTheOthersWithTheirOwnLinks)
{
    settings().dontrelistwithoutcredit = 0;
    const QStringList ended = endedItems();
    ASSERT_GE(ended.size(), 3);
    std::vector<int> rows;
    for (int i = 0; i < 3; ++i)
        rows.push_back(linked(ended[i], QStringLiteral("V%1").arg(i)));
    fromgrid().setText(rows[2], u"Reserve Amount", QStringLiteral("7.25"));
    const QString middleStatus = cellOf(rows[1], "Status");
    fromgrid().setSelectedRows(rows);
    sim->setFailure(sim::Site::Ebay, QStringLiteral("/ws/relistsubmit"), sim::PageMode::Garbage, ended[1]);
    relistRecords(3, 2);

    EXPECT_EQ(cellOf(rows[1], "Status"), middleStatus);
    QStringList newitems;
    for (const int i : {0, 2}) {
        const QString status = cellOf(rows[i], "Status");
        ASSERT_TRUE(status.startsWith(QStringLiteral("ReListed - "))) << status.toStdString();
        newitems << status.mid(11);
    }
    ASSERT_EQ(relistgrid().Rows(), 3);
    EXPECT_EQ(relistgrid().text(relistRowOf(newitems[0]), u"Old Item #"), ended[0]);
    EXPECT_EQ(relistgrid().text(relistRowOf(newitems[1]), u"Old Item #"), ended[2]);
    EXPECT_EQ(relistgrid().text(relistRowOf(newitems[1]), u"Vendor ID"), QStringLiteral("V2"));
    EXPECT_EQ(relistgrid().text(relistRowOf(newitems[1]), u"Reserve"), QStringLiteral("7.25"));

    sim->setFailure(sim::Site::Ebay, QStringLiteral("/ws/relistsubmit"), sim::PageMode::Normal, ended[1]);
    refreshdata();
    const int first = rowOf(newitems[0]);
    const int third = rowOf(newitems[1]);
    ASSERT_GT(first, 0);
    ASSERT_GT(third, 0);
    EXPECT_EQ(cellOf(first, "Vendor ID"), QStringLiteral("V0"));
    EXPECT_EQ(cellOf(first, "Status"), QStringLiteral("Relist of #") + ended[0]);
    EXPECT_EQ(cellOf(third, "Vendor ID"), QStringLiteral("V2"));
    EXPECT_EQ(cellOf(third, "Stock ID"), QStringLiteral("V2-S"));
    EXPECT_EQ(cellOf(third, "Reserve Amount"), QStringLiteral("7.25"));
    EXPECT_EQ(relistgrid().Rows(), 1);
    // A second refresh finds nothing left to hand on, and changes nothing.
    fromgrid().setText(third, u"Vendor ID", QStringLiteral("Changed"));
    refreshdata();
    EXPECT_EQ(cellOf(rowOf(newitems[1]), "Vendor ID"), QStringLiteral("Changed"));
}

// eBay's sell-form error page after a submission: the follow-up page is fetched and the
// submission sent once more, which decides; a second error page is not tried a third time. Re-posting
// does the same.
TEST_F(RelistRuns, TheSellFormErrorPageIsRetriedOnce)
{
    settings().dontrelistwithoutcredit = 0;
    const QStringList ended = endedItems();
    ASSERT_GE(ended.size(), 3);
    const auto submits = [this] { return requestsTo("/ws/relistsubmit"); };

    const int once = linked(ended[0], QStringLiteral("V0"));
    fromgrid().setSelectedRows({once});
    sim->updateState([](sim::World& w) { w.relistErrorPages = 1; });
    int before = submits();
    relistRecords(1, 1);
    EXPECT_EQ(submits(), before + 2);
    EXPECT_TRUE(cellOf(once, "Status").startsWith(QStringLiteral("ReListed - ")));

    const int twice = linked(ended[1], QStringLiteral("V1"));
    const int other = linked(ended[2], QStringLiteral("V2"));
    fromgrid().setSelectedRows({twice, other});
    const QString status = cellOf(twice, "Status");
    sim->updateState([](sim::World& w) { w.relistErrorPages = 2; });
    before = submits();
    relistRecords(2, 1);
    EXPECT_EQ(cellOf(twice, "Status"), status) << "neither marked nor counted";
    EXPECT_TRUE(cellOf(other, "Status").startsWith(QStringLiteral("ReListed - ")));
    EXPECT_EQ(submits(), before + 3);

    // Re-posting an item relisted above: one error page, then listed again.
    const int repost = once;
    fromgrid().setSelectedRows({repost});
    sim->updateState([](sim::World& w) { w.relistErrorPages = 1; });
    {
        ScriptedDialogHost host;
        host.expectMessage("Confirm Re-Post", "Re-Post Selected Items?", MsgResult::Yes);
        host.expectMessage("Items RePosted", "1 of 1 Item(s) Successfully Reposted", MsgResult::Ok);
        repostselecteditems();
    }
    EXPECT_EQ(cellOf(repost, "Status"), QStringLiteral("Re-Posted"));
    EXPECT_EQ(requestsTo("/ws/repostsubmit"), 2);
}

// eBay puts an item up again but its answer is lost on the way (garbage where the confirmation
// was), in one run and again in the next: the session stays written down until eBay's answer to it
// is read, so each later run sends that session again, the item is put up once and its record is
// marked. Re-posting does the same. A session eBay refuses is not kept.
TEST_F(RelistRuns, ASubmissionWhoseAnswerIsLostIsSentAgainUntilItsAnswerIsRead)
{
    settings().dontrelistwithoutcredit = 0;
    const QStringList ended = endedItems();
    ASSERT_GE(ended.size(), 4);
    for (int other = 1; other <= 3; ++other)
        ASSERT_NE(cellOf(rowOf(ended[other]), "Description"), cellOf(rowOf(ended[0]), "Description"));
    const struct {
        const char* name;
        const char* submit;
        std::function<void(int selected, int done)> run;
        std::function<QString(const QString& newitem)> mark;
    } runs[] = {
        {"relist", "/ws/relistsubmit", [](int n, int done) { relistRecords(n, done); },
         [](const QString& newitem) { return QStringLiteral("ReListed - ") + newitem; }},
        {"re-post", "/ws/repostsubmit",
         [](int n, int done) {
             ScriptedDialogHost host;
             host.expectMessage("Confirm Re-Post", "Re-Post Selected Items?", MsgResult::Yes);
             host.expectMessage("Items RePosted", QStringLiteral("%1 of %2 Item(s) Successfully Reposted").arg(done).arg(n),
                                MsgResult::Ok);
             repostselecteditems();
         },
         [](const QString&) { return QStringLiteral("Re-Posted"); }},
    };
    for (const auto& r : runs) {
        SCOPED_TRACE(r.name);
        const QString lost = ended[0];
        const size_t before = sim->state().items.size();
        sim->setFailure(sim::Site::Ebay, QString::fromLatin1(r.submit), sim::PageMode::Garbage, lost, 2);
        // Each run with another record beside it, which eBay answers.
        for (int run = 1; run <= 3; ++run) {
            fromgrid().setSelectedRows({rowOf(lost), linked(ended[run], QStringLiteral("V%1").arg(run))});
            r.run(2, run == 3 ? 2 : 1);
        }
        const sim::World w = sim->state();
        EXPECT_EQ(w.items.size(), before + 4) << "the lost one put up once, and one beside it in each run";
        QStringList copies;
        for (size_t i = before; i < w.items.size(); ++i)
            if (w.items[i].title == cellOf(rowOf(lost), "Description"))
                copies << w.items[i].itemnumber;
        ASSERT_EQ(copies.size(), 1);
        EXPECT_EQ(cellOf(rowOf(lost), "Status"), r.mark(copies[0]));
        EXPECT_FALSE(QFile::exists(listedjournalpath())) << "answered at last";
        sim->clearFailures();
    }
    // A submission eBay refuses with a page of its own is not kept for a later run (two listings not
    // relisted yet: eBay relists a listing once).
    ASSERT_GE(ended.size(), 6);
    fromgrid().setSelectedRows({linked(ended[4], QStringLiteral("V4")), linked(ended[5], QStringLiteral("V5"))});
    sim->updateState([](sim::World& w) { w.relistErrorPages = 2; });
    relistRecords(2, 1);
    EXPECT_FALSE(QFile::exists(listedjournalpath()));
}

// An item number is sent as the text it is: characters that would add a field or end the address
// are encoded, so another item is never relisted or re-posted in its place.
TEST_F(RelistRuns, AnOddItemNumberNeverNamesAnotherItem)
{
    settings().dontrelistwithoutcredit = 0;
    const QStringList ended = endedItems();
    ASSERT_FALSE(ended.isEmpty());
    const int row = linked(ended[0], QStringLiteral("V0"));
    const QString odd = ended[0] + QStringLiteral("&x=1#y");
    fromgrid().setText(row, u"Item #", odd);
    const QString status = cellOf(row, "Status");
    fromgrid().setSelectedRows({row});
    const size_t before = sim->state().items.size();
    relistRecords(1, 0);
    {
        ScriptedDialogHost host;
        host.expectMessage("Confirm Re-Post", "Re-Post Selected Items?", MsgResult::Yes);
        host.expectMessage("Items RePosted", "0 of 1 Item(s) Successfully Reposted", MsgResult::Ok);
        repostselecteditems();
    }
    EXPECT_EQ(sim->state().items.size(), before) << "nothing listed again";
    EXPECT_EQ(cellOf(row, "Status"), QStringLiteral("Failed Re-Post"));
    int seen = 0;
    for (const sim::LoggedRequest& r : sim->requests())
        if (r.path.startsWith(QLatin1String("/ws/relist?")) || r.path.startsWith(QLatin1String("/ws/repost?"))) {
            EXPECT_TRUE(r.path.endsWith(QStringLiteral("?item=") + urlencode(odd))) << r.path.toStdString();
            ++seen;
        }
    EXPECT_EQ(seen, 2);
    EXPECT_NE(status, QStringLiteral("ReList Credit UnAvailable"));
}

// A relist form page that is not the form (eBay's error or maintenance page, garbage) holds no credit
// notice either: the record is left unmarked and uncounted, never called without credit.
TEST_F(RelistRuns, APageThatIsNotTheRelistFormIsNoMissingCredit)
{
    const QString unsold = endedItem(false);
    ASSERT_FALSE(unsold.isEmpty());
    const int row = linked(unsold, QStringLiteral("V1"));
    const QString status = cellOf(row, "Status");
    fromgrid().setSelectedRows({row});
    for (const sim::PageMode mode : {sim::PageMode::Garbage, sim::PageMode::Maintenance, sim::PageMode::Missing}) {
        SCOPED_TRACE(sim::pageModeName(mode).toStdString());
        sim->setFailure(sim::Site::Ebay, QStringLiteral("/ws/relist"), mode);
        relistRecords(1, 0);
        EXPECT_EQ(cellOf(row, "Status"), status);
        EXPECT_EQ(requestsTo("/ws/relistsubmit"), 0);
    }
    sim->setFailure(sim::Site::Ebay, QStringLiteral("/ws/relist"), sim::PageMode::Normal);
    relistRecords(1, 1);
    EXPECT_TRUE(cellOf(row, "Status").startsWith(QStringLiteral("ReListed - ")));
}

// eBay relists a listing once. A record whose relist went up but whose marks and relist data the
// seller's files do not have (the answer lost with the run, or the files put back) meets eBay's page
// saying so: it takes that relist's marks and relist data as if confirmed now, and nothing goes up a
// second time.
TEST_F(RelistRuns, AListingRelistedAlreadyIsRecordedAsThatRelistAndGoesUpNoSecondTime)
{
    const QString unsold = endedItem(false);
    ASSERT_FALSE(unsold.isEmpty());
    const int row = linked(unsold, QStringLiteral("V1"));
    const QString status = cellOf(row, "Status");
    fromgrid().setSelectedRows({row});
    relistRecords(1, 1);
    const QString relistedAs = cellOf(row, "Status").mid(QStringLiteral("ReListed - ").size());
    ASSERT_EQ(cellOf(row, "Status"), QStringLiteral("ReListed - ") + relistedAs);
    const size_t listed = sim->state().items.size();
    const int submitted = requestsTo("/ws/relistsubmit");

    fromgrid().setText(row, u"Status", status);
    fromgrid().setText(row, u"Status Date", QString());
    relistgrid().setRows(1);
    ASSERT_TRUE(saverelistdata());
    fromgrid().setSelectedRows({row});
    relistRecords(1, 1);
    EXPECT_EQ(cellOf(row, "Status"), QStringLiteral("ReListed - ") + relistedAs);
    EXPECT_FALSE(cellOf(row, "Status Date").isEmpty());
    ASSERT_GT(relistRowOf(relistedAs), 0);
    EXPECT_EQ(relistgrid().text(relistRowOf(relistedAs), u"Old Item #"), unsold);
    EXPECT_EQ(relistgrid().text(relistRowOf(relistedAs), u"Vendor ID"), QStringLiteral("V1"));
    EXPECT_EQ(sim->state().items.size(), listed);
    EXPECT_EQ(requestsTo("/ws/relistsubmit"), submitted);
    EXPECT_FALSE(QFile::exists(listedjournalpath())) << "the run's closing save holds what it recorded";
}

// Two relist forms of one listing: the first submitted puts it up; the second's submission is
// answered that the listing was relisted already, and names the listing the relist is.
TEST_F(RelistRuns, ASecondFormsSubmissionIsAnsweredWithTheListingTheRelistIs)
{
    const QString unsold = endedItem(false);
    ASSERT_FALSE(unsold.isEmpty());
    const QString first = relistpart1(unsold);
    const QString second = relistpart1(unsold);
    ASSERT_FALSE(first.isEmpty());
    ASSERT_FALSE(second.isEmpty());
    ASSERT_NE(first, second);
    ASSERT_TRUE(relistpart2(first, unsold));
    const QString relistedAs = postitemnumber();
    ASSERT_FALSE(relistedAs.isEmpty());
    const size_t listed = sim->state().items.size();
    postitemnumber().clear();
    bool answered = false;
    EXPECT_TRUE(relistpart2(second, unsold, &answered));
    EXPECT_TRUE(answered);
    EXPECT_EQ(postitemnumber(), relistedAs);
    EXPECT_EQ(sim->state().items.size(), listed);
    // The form asked for now says so too.
    postitemnumber().clear();
    EXPECT_EQ(relistpart1(unsold), kAlreadyRelisted);
    EXPECT_EQ(postitemnumber(), relistedAs);
}

// The seller's checks before relisting and re-posting: a title out of stock and a title already
// running are counted and left alone; the other record goes up. The checks read the saved
// "Current & Recent", so a running copy of a title added there is seen once saved.
TEST_F(RelistRuns, StockAndAlreadyUpChecksLeaveTheirRecordsAlone)
{
    settings().dontrelistwithoutcredit = 0;
    const QStringList ended = endedItems();
    ASSERT_GE(ended.size(), 4);
    std::vector<int> rows;
    for (int i = 0; i < 4; ++i)
        rows.push_back(linked(ended[i], QStringLiteral("V%1").arg(i)));
    QStringList titles;
    for (const int row : rows)
        titles << cellOf(row, "Description");
    ASSERT_EQ(titles.removeDuplicates(), 0) << "four different titles";
    // Stock: the first title has none, the others one each (the third written in other letters).
    Grid& inventory = inventorygrid();
    setupinventorygrid(inventory);
    for (int i = 0; i < 4; ++i) {
        const int row = inventory.Rows();
        inventory.setRows(row + 1);
        setinvcell(inventory, row, invcol::Item, i == 2 ? titles[i].toUpper() + QLatin1Char(' ') : titles[i]);
        setinvcell(inventory, row, invcol::QtyIn, i == 0 ? QStringLiteral("0") : QStringLiteral("1"));
    }
    // The second title runs already, under another number.
    const int running = fromgrid().Rows();
    fromgrid().AddItem(QStringList());
    fromgrid().setText(running, u"Item #", QStringLiteral("990001"));
    fromgrid().setText(running, u"Description", titles[1].toLower());
    fromgrid().setText(running, u"ES", QStringLiteral("0"));
    ASSERT_TRUE(savefolder(webtest::kCurrent));
    settings().failifnotinstock = 1;
    settings().failifalreadyup = 1;
    QStringList before;
    for (const int row : rows)
        before << cellOf(row, "Status");

    fromgrid().setSelectedRows({rows[0], rows[1], rows[2]});
    {
        ScriptedDialogHost host;
        confirmRelist(host, 3);
        host.expectMessage("Relisting Complete", "Successfully Relisted 1 of 3 Selected Items", MsgResult::Ok);
        host.expectMessage("Not Relisted", "Out of Stock for 1 Selected Item(s)", MsgResult::Ok);
        host.expectMessage("Not Relisted", "1 Selected Item(s) Already Up for Sale", MsgResult::Ok);
        relistselecteditems();
    }
    EXPECT_EQ(cellOf(rows[0], "Status"), before[0]);
    EXPECT_EQ(cellOf(rows[1], "Status"), before[1]);
    EXPECT_TRUE(cellOf(rows[2], "Status").startsWith(QStringLiteral("ReListed - ")));

    fromgrid().setSelectedRows({rows[0], rows[1], rows[3]});
    {
        ScriptedDialogHost host;
        host.expectMessage("Confirm Re-Post", "Re-Post Selected Items?", MsgResult::Yes);
        host.expectMessage("Items RePosted", "1 of 3 Item(s) Successfully Reposted", MsgResult::Ok);
        host.expectMessage("Not RePosted", "Out of Stock for 1 Selected Item(s)", MsgResult::Ok);
        host.expectMessage("Not RePosted", "1 Selected Item(s) Already Up for Sale", MsgResult::Ok);
        repostselecteditems();
    }
    EXPECT_EQ(cellOf(rows[0], "Status"), before[0]);
    EXPECT_EQ(cellOf(rows[1], "Status"), before[1]);
    EXPECT_EQ(cellOf(rows[3], "Status"), QStringLiteral("Re-Posted"));
    EXPECT_EQ(isrunninggrid().Rows(), 0);
}

// With the already-up check on, two ended records of one title relisted together put it up once:
// the second finds the title up.
TEST_F(RelistRuns, TwoRecordsOfOneTitleAreRelistedOnce)
{
    settings().dontrelistwithoutcredit = 0;
    settings().failifalreadyup = 1;
    const QStringList ended = endedItems();
    ASSERT_GE(ended.size(), 2);
    const int first = linked(ended[0], QStringLiteral("V0"));
    const int second = linked(ended[1], QStringLiteral("V1"));
    fromgrid().setText(second, u"Description", cellOf(first, "Description").toUpper());
    const QString status = cellOf(second, "Status");
    fromgrid().setSelectedRows({first, second});
    {
        ScriptedDialogHost host;
        confirmRelist(host, 2);
        host.expectMessage("Relisting Complete", "Successfully Relisted 1 of 2 Selected Items", MsgResult::Ok);
        host.expectMessage("Not Relisted", "1 Selected Item(s) Already Up for Sale", MsgResult::Ok);
        relistselecteditems();
    }
    EXPECT_TRUE(cellOf(first, "Status").startsWith(QStringLiteral("ReListed - ")));
    EXPECT_EQ(cellOf(second, "Status"), status);
    EXPECT_EQ(isrunninggrid().Rows(), 0);
}

// A stop pressed while the last record's submission is on its way: that record ends as eBay
// answered, and the stop does not outlive the run to stop the seller's next command at its start.
// Re-posting, which cannot be stopped, leaves no stop behind either.
TEST_F(RelistRuns, AStopDuringTheLastRecordDoesNotOutliveTheRun)
{
    settings().dontrelistwithoutcredit = 0;
    const QStringList ended = endedItems();
    ASSERT_GE(ended.size(), 2);
    const int row = linked(ended[0], QStringLiteral("V0"));
    fromgrid().setSelectedRows({row});
    // The form page's dump is written just before the submission is sent.
    bool pressed = false;
    publish_test::stopOnceWritten(QStringLiteral("relist1.htm"), pressed);
    relistRecords(1, 1);
    setYieldProbe({});
    EXPECT_TRUE(pressed);
    EXPECT_TRUE(cellOf(row, "Status").startsWith(QStringLiteral("ReListed - ")));
    EXPECT_FALSE(g().dialogcancelled);

    const int other = linked(ended[1], QStringLiteral("V1"));
    fromgrid().setSelectedRows({other});
    publish_test::stopOnceWritten(QStringLiteral("repost_part1.htm"), pressed);
    {
        ScriptedDialogHost host;
        host.expectMessage("Confirm Re-Post", "Re-Post Selected Items?", MsgResult::Yes);
        host.expectMessage("Items RePosted", "1 of 1 Item(s) Successfully Reposted", MsgResult::Ok);
        repostselecteditems();
    }
    setYieldProbe({});
    EXPECT_EQ(cellOf(other, "Status"), QStringLiteral("Re-Posted"));
    EXPECT_TRUE(pressed);
    EXPECT_FALSE(g().dialogcancelled);
}

} // namespace bm::relistruns_test
