#include "inventorybatchkit.h"

#include "core/recordcolumnkeys.h"
#include "core/recordgrids.h"
#include "core/recordkeys.h"
#include "inventory/inventoryhooks.h"
#include "listing/ui/postform.h"
#include "publish/inventoryposting.h"
#include "publish/ui/inventorypostcommands.h"
#include "publish/ui/nextitempreview.h"
#include "publish/sellsteps.h"
#include "support/scripteddialoghost.h"

#include <QFile>

namespace bm::inventorybatchruns_test {

using publish_test::Cell;
using publish_test::kCurrent;
using test::ScriptedDialogHost;

class InventoryBatchRuns : public publish_test::InventoryBatch
{
protected:
    static void post(const char* failNotice = "Failed Posted Items are Highlighted Red")
    {
        ScriptedDialogHost host;
        host.expectMessage("Confirm Post Selected Items", "Post Selected Items?", MsgResult::Yes);
        if (failNotice)
            host.expectMessage("Failed Post Notice", failNotice, MsgResult::Ok);
        postselecteditems();
    }
    static void prepost(bool allDone = true)
    {
        ScriptedDialogHost host;
        host.expectMessage("Confirm Pre-Post Items", "Pre-Post Selected Items?", MsgResult::Yes);
        if (!allDone)
            host.expectMessage("Failed Pre-Post Notice", "Failed Pre-posted Items are Highlighted Red", MsgResult::Ok);
        prepostselecteditems();
    }
    // The running sale "Current & Recent" holds for a title, saved.
    static int recordOf(const QString& title)
    {
        if (!loadtogrid(kCurrent))
            return -1;
        for (int r = 1; r < togrid().Rows(); ++r)
            if (togrid().text(r, u"Description") == title)
                return r;
        return -1;
    }
    static QString cellOf(int row, const char* key) { return togrid().text(row, QString::fromLatin1(key)); }
    static void writeFile(const QString& path, const QByteArray& bytes)
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(bytes);
    }
    static QString listingPath(const char* title) { return inventorylistingpath(QString::fromLatin1(title), QStringLiteral("Regular")); }
};

// Each sale is recorded with its own listing's reserve, shipping, insurance, format, vendor and
// stock number, whether it was posted in full or completed from a pre-post, and whatever the item
// before it carried.
TEST_F(InventoryBatchRuns, EachSaleCarriesItsOwnListingsValues)
{
    const int alpha = addItem(QStringLiteral("Alpha Lantern"), QStringLiteral("1"), QString(), QStringLiteral("Regular"),
                              {{postrow::ReservePrice, QStringLiteral("20.00")},
                               {postrow::ShippingFirst, QStringLiteral("6.50")},
                               {postrow::InsuranceOption, QStringLiteral("Required"), QStringLiteral("2")},
                               {postrow::InsurancePerItem, QStringLiteral("1.25")}});
    // Between them an item whose confirmation eBay garbles, after its reserve, shipping and
    // insurance were taken: it waits pre-posted, unrecorded, and lends its values to no other item.
    const int failing = addItem(QStringLiteral("Failing Lantern"), QStringLiteral("1"), QString(), QStringLiteral("Regular"),
                                {{postrow::ReservePrice, QStringLiteral("30.00")},
                                 {postrow::ShippingFirst, QStringLiteral("8.00")},
                                 {postrow::InsuranceOption, QStringLiteral("Required"), QStringLiteral("2")},
                                 {postrow::InsurancePerItem, QStringLiteral("2.00")}});
    const int beta = addItem(QStringLiteral("Beta Lantern"), QStringLiteral("1"), QString(), QStringLiteral("Regular"),
                             {{postrow::ShippingFirst, QStringLiteral("4.00")}});
    const int gamma = addItem(QStringLiteral("Gamma Lantern"), QStringLiteral("1"), QString(), QStringLiteral("Fixed Price"),
                              {{postrow::AuctionType, QStringLiteral("Fixed Price"), QStringLiteral("9")},
                               {postrow::BuyItNow, QStringLiteral("15.00")},
                               {postrow::ShippingFirst, QStringLiteral("3.25")}});
    Grid& inventory = inventorygrid();
    setinvcell(inventory, failing, invcol::Vendor, QStringLiteral("VF"));
    setinvcell(inventory, failing, invcol::Catalogue, QStringLiteral("SF"));
    setinvcell(inventory, alpha, invcol::Vendor, QStringLiteral("VA"));
    setinvcell(inventory, alpha, invcol::Catalogue, QStringLiteral("SA"));
    setinvcell(inventory, beta, invcol::Vendor, QStringLiteral("VB"));
    setinvcell(inventory, beta, invcol::Catalogue, QStringLiteral("SB"));
    // Beta waits pre-posted: it is completed between two items posted in full.
    inventory.setSelectedRows({beta});
    prepost();
    ASSERT_TRUE(countsasprepost(postnumber(beta)));
    inventory.setSelectedRows({alpha, failing, beta, gamma});
    setYieldProbe([this] {
        const bool failingRuns = windowstate().status.text().contains(QStringLiteral("\"Failing Lantern\""));
        sim->setFailure(sim::Site::Ebay, QStringLiteral("/ws/sellsubmit"), failingRuns ? sim::PageMode::Garbage : sim::PageMode::Normal);
    });
    {
        ScriptedDialogHost host;
        host.expectMessage("Confirm Post Selected Items", "Post Selected Items?", MsgResult::Yes);
        host.expectMessage("Items Not Finished", test::containing(QStringLiteral("\"Failing Lantern\"")), MsgResult::Ok);
        postselecteditems();
    }
    setYieldProbe({});
    EXPECT_EQ(statusLine(), QStringLiteral("3 of 4  Selected Items Posted !"));
    EXPECT_TRUE(countsasprepost(postnumber(failing))) << postnumber(failing).toStdString();
    EXPECT_EQ(recordOf(QStringLiteral("Failing Lantern")), -1);

    const int a = recordOf(QStringLiteral("Alpha Lantern"));
    ASSERT_GT(a, 0);
    EXPECT_EQ(cellOf(a, "Reserve Amount"), QStringLiteral("20.00"));
    EXPECT_EQ(cellOf(a, "Shipping"), QStringLiteral("6.50"));
    EXPECT_EQ(cellOf(a, "Insurance"), QStringLiteral("1.25"));
    EXPECT_EQ(cellOf(a, "Vendor ID"), QStringLiteral("VA"));
    EXPECT_EQ(cellOf(a, "Stock ID"), QStringLiteral("SA"));
    const int b = recordOf(QStringLiteral("Beta Lantern"));
    ASSERT_GT(b, 0);
    EXPECT_EQ(cellOf(b, "Reserve Amount"), QStringLiteral(".00"));
    EXPECT_EQ(cellOf(b, "Shipping"), QStringLiteral("4.00"));
    EXPECT_NE(cellOf(b, "Insurance"), QStringLiteral("1.25"));
    EXPECT_EQ(cellOf(b, "Vendor ID"), QStringLiteral("VB"));
    EXPECT_EQ(cellOf(b, "Stock ID"), QStringLiteral("SB"));
    EXPECT_EQ(cellOf(b, "Store"), QString());
    const int c = recordOf(QStringLiteral("Gamma Lantern"));
    ASSERT_GT(c, 0);
    EXPECT_EQ(cellOf(c, "Reserve Amount"), QStringLiteral(".00"));
    EXPECT_EQ(cellOf(c, "Starting Bid"), QStringLiteral("15.00"));
    EXPECT_EQ(cellOf(c, "Shipping"), QStringLiteral("3.25"));
    EXPECT_NE(cellOf(c, "Insurance"), QStringLiteral("1.25"));
    EXPECT_EQ(cellOf(c, "Vendor ID"), QString());
    EXPECT_EQ(cellOf(c, "Stock ID"), QString());
    EXPECT_EQ(cellOf(c, "Store"), QStringLiteral("1"));
    // eBay was sent no reserve for the fixed-price item.
    const sim::World w = sim->state();
    for (const sim::SimItem& item : w.items) {
        if (item.title == QLatin1String("Gamma Lantern")) {
            EXPECT_EQ(item.reserveCents, 0);
        }
    }
    for (const int row : {alpha, beta, gamma})
        EXPECT_EQ(postnumber(row), QString()) << row;
    EXPECT_TRUE(listingg().prepostsessionid.isEmpty());
}

// Listing files that cannot be read in several ways: each item is failed and the batch goes on,
// the next item posted with its own listing.
TEST_F(InventoryBatchRuns, UnreadableListingFilesFailOnlyTheirItems)
{
    const int first = addItem(QStringLiteral("Alpha Lantern"), QStringLiteral("1"));
    struct Damage {
        const char* title;
        QByteArray bytes;  // empty: the file is a folder
    };
    QFile real(listingPath("Alpha Lantern"));
    ASSERT_TRUE(real.open(QIODevice::ReadOnly));
    const QByteArray whole = real.readAll();
    const std::vector<Damage> damages{
        {"Empty Lantern", QByteArray("")},
        {"Folder Lantern", QByteArray()},
        {"Picture Lantern", QByteArray("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16)},
        {"Halved Lantern", whole.left(whole.size() / 2)},
        {"Huge Lantern", QByteArray(3 * 1024 * 1024, 'x')},
    };
    std::vector<int> damaged;
    for (const Damage& d : damages) {
        damaged.push_back(addItem(QString::fromLatin1(d.title), QStringLiteral("1")));
        const QString path = listingPath(d.title);
        QFile::remove(path);
        if (d.bytes.isNull())
            ASSERT_TRUE(QDir().mkpath(path));
        else
            writeFile(path, d.bytes);
    }
    const int last = addItem(QStringLiteral("Omega Lantern"), QStringLiteral("1"), QString(), QStringLiteral("Regular"),
                             {{postrow::ShippingFirst, QStringLiteral("2.75")}});
    selectAll();
    const size_t before = sim->state().items.size();
    post();

    EXPECT_EQ(listedTitles(before), (QStringList{QStringLiteral("Alpha Lantern"), QStringLiteral("Omega Lantern")}));
    EXPECT_EQ(postnumber(first), QString());
    EXPECT_EQ(postnumber(last), QString());
    for (size_t i = 0; i < damaged.size(); ++i)
        EXPECT_EQ(postnumber(damaged[i]), QStringLiteral("-1")) << damages[i].title;
    const int omega = recordOf(QStringLiteral("Omega Lantern"));
    ASSERT_GT(omega, 0);
    EXPECT_EQ(cellOf(omega, "Shipping"), QStringLiteral("2.75"));
    // The marks are saved with the inventory.
    Grid saved;
    saved.LoadGrid(inventorydatafile());
    saved.setColKeysFromRow0();
    EXPECT_EQ(invcell(saved, damaged.front(), invcol::PostNumber), QStringLiteral("-1"));
    EXPECT_FALSE(webg().postinginprogress);
}

// A stop pressed while an item's last step is on its way: that item ends as eBay answered, and no
// further item is sent; in pre-posting the same.
TEST_F(InventoryBatchRuns, AStopDuringAnItemsLastStepEndsTheBatchAfterThatItem)
{
    for (const bool prepostrun : {false, true}) {
        SCOPED_TRACE(prepostrun ? "pre-post" : "post");
        setupinventorygrid(inventorygrid());
        const int alpha = addItem(QStringLiteral("Alpha Lantern"), QStringLiteral("1"));
        const int beta = addItem(QStringLiteral("Beta Lantern"), QStringLiteral("1"));
        const int gamma = addItem(QStringLiteral("Gamma Lantern"), QStringLiteral("1"));
        selectAll();
        bool pressed = false;
        publish_test::stopOnceWritten(prepostrun ? QStringLiteral("Post_Part6_posttext.txt") : QStringLiteral("Post_Part7_url.txt"),
                                      pressed);
        const size_t before = sim->state().items.size();
        if (prepostrun)
            prepost(false);
        else
            post();
        setYieldProbe({});
        EXPECT_TRUE(pressed);
        if (prepostrun) {
            EXPECT_TRUE(countsasprepost(postnumber(alpha)));
            EXPECT_EQ(statusLine(), QStringLiteral("1 of 3  Selected Items Pre-Posted !"));
        } else {
            EXPECT_EQ(listedTitles(before), QStringList{QStringLiteral("Alpha Lantern")});
            EXPECT_EQ(postnumber(alpha), QString());
            EXPECT_EQ(statusLine(), QStringLiteral("1 of 3  Selected Items Posted !"));
        }
        EXPECT_EQ(postnumber(beta), QString()) << "untouched";
        EXPECT_EQ(postnumber(gamma), QString()) << "untouched";
        EXPECT_FALSE(g().dialogcancelled);
        EXPECT_FALSE(webg().postinginprogress);
        EXPECT_FALSE(postingg().prepostmode);
        EXPECT_EQ(listingg().editinventoryrow, 0);
        EXPECT_EQ(postformloaded(), nullptr) << "the hidden poster unloaded";
        EXPECT_FALSE(windowstate().busy.isBusy());
    }
}

// A batch rewrites "Current & Recent" once, at its end: while it runs the folder file stays as it
// was; afterwards it holds every item listed, beside the inventory's marks, also when a stop ends
// the batch early.
TEST_F(InventoryBatchRuns, TheRecordsOfABatchReachTheDiskTogetherAtItsEnd)
{
    const QString path = folderfilepath(kCurrent);
    const auto onDisk = [&path] {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    };
    for (const bool stop : {false, true}) {
        SCOPED_TRACE(stop ? "stopped after the second item" : "whole batch");
        setupinventorygrid(inventorygrid());
        const QString first = stop ? QStringLiteral("Kappa Lantern") : QStringLiteral("Alpha Lantern");
        const QString second = stop ? QStringLiteral("Lambda Lantern") : QStringLiteral("Beta Lantern");
        const QString third = stop ? QStringLiteral("Mu Lantern") : QStringLiteral("Gamma Lantern");
        addItem(first, QStringLiteral("1"));
        const int middle = addItem(second, QStringLiteral("1"));
        const int last = addItem(third, QStringLiteral("1"));
        selectAll();
        const QByteArray before = onDisk();
        int yields = 0;
        bool rewrittenDuringRun = false;
        bool pressed = false;
        bool secondStarted = false;
        // Named at each look: the copies still on their way are written first.
        const auto lastStep = [] { return troubleshootingPath(QStringLiteral("Post_Part7_url.txt")); };
        setYieldProbe([&] {
            ++yields;
            rewrittenDuringRun = rewrittenDuringRun || onDisk() != before;
            // Stop while the second item's last step is on its way.
            if (!stop || pressed || !windowstate().status.text().contains(QLatin1Char('"') + second + QLatin1Char('"')))
                return;
            if (!std::exchange(secondStarted, true)) {
                QFile::remove(lastStep());
            } else if (QFile::exists(lastStep())) {
                pressed = true;
                g().dialogcancelled = true;
            }
        });
        post(stop ? "Failed Posted Items are Highlighted Red" : nullptr);
        setYieldProbe({});
        EXPECT_GT(yields, 0);
        EXPECT_FALSE(rewrittenDuringRun) << "the folder was saved before the batch ended";
        EXPECT_GE(recordOf(first), 1);
        EXPECT_GE(recordOf(second), 1);
        EXPECT_EQ(recordOf(third) >= 1, !stop);
        // Each record has a key of its own, and the next key taken after the batch is a new one.
        QSet<QString> keys;
        for (const QString& title : {first, second})
            keys.insert(cellOf(recordOf(title), "Key"));
        EXPECT_EQ(keys.size(), 2);
        const QString next = QString::number(getnextkey());
        EXPECT_FALSE(keys.contains(next));
        EXPECT_LT(togrid().FindRow(next, 1, togrid().ColIndex(u"Key")), 1);
        Grid saved;
        saved.LoadGrid(inventorydatafile());
        saved.setColKeysFromRow0();
        EXPECT_EQ(invcell(saved, middle, invcol::PostNumber), QString());
        EXPECT_EQ(invcell(saved, last, invcol::PostNumber), QString());
        EXPECT_EQ(stop, pressed);
    }
}

// A pre-post whose session ran out on eBay before the seller posts: the item fails and is marked;
// the next Post Selected sends it through the whole sell form and lists it once. A pre-post
// cleared then leaves nothing behind.
TEST_F(InventoryBatchRuns, APrePostThatWentStaleFailsThenPostsInFull)
{
    const int alpha = addItem(QStringLiteral("Alpha Lantern"), QStringLiteral("1"));
    selectAll();
    prepost();
    ASSERT_TRUE(countsasprepost(postnumber(alpha)));
    // Three hours later: eBay's selling sessions last two.
    const QDateTime later = bm::clock().now().addSecs(3 * 3600);
    bm::clock().setNow(later);
    sim->setEbayTime(later.toUTC());
    const size_t before = sim->state().items.size();
    post();
    EXPECT_EQ(postnumber(alpha), QStringLiteral("-1"));
    EXPECT_TRUE(listedTitles(before).isEmpty());
    EXPECT_EQ(recordOf(QStringLiteral("Alpha Lantern")), -1);

    const int describes = postsTo("/ws/selldescribe");
    post(nullptr);
    EXPECT_EQ(postsTo("/ws/selldescribe"), describes + 1) << "the whole listing sent again";
    EXPECT_EQ(listedTitles(before), QStringList{QStringLiteral("Alpha Lantern")});
    EXPECT_EQ(postnumber(alpha), QString());
    EXPECT_GT(recordOf(QStringLiteral("Alpha Lantern")), 0);

    // A second pre-post, cleared: nothing of it is left, in the grid or in the saved inventory.
    prepost();
    ASSERT_TRUE(countsasprepost(postnumber(alpha)));
    const size_t requests = sim->requests().size();
    {
        ScriptedDialogHost host;
        host.expectMessage("Confirm Clear Pre-Posting", "Clear Pre-Posting for Selected Items ?", MsgResult::Yes);
        host.expectMessage("Pre-Posted Items Cleared", "Pre-Posting Cleared", MsgResult::Ok);
        clearprepost();
    }
    Grid saved;
    saved.LoadGrid(inventorydatafile());
    saved.setColKeysFromRow0();
    EXPECT_EQ(invcell(saved, alpha, invcol::PostNumber), QString());
    EXPECT_TRUE(listingg().prepostsessionid.isEmpty());
    EXPECT_FALSE(postingg().prepostmode);
    EXPECT_EQ(sim->requests().size(), requests) << "eBay is not asked";
}

// Step 7 asked again for a selling session eBay has listed already answers with the item it listed
// (a run that ended between eBay's answer and noting it sends it again): the batch records that item
// once and eBay lists nothing twice.
TEST_F(InventoryBatchRuns, APrePostWhoseLastStepEbayAnsweredBeforeIsRecordedOnceAndListedOnce)
{
    const int alpha = addItem(QStringLiteral("Alpha Lantern"), QStringLiteral("1"));
    selectAll();
    prepost();
    ASSERT_TRUE(countsasprepost(postnumber(alpha)));
    const size_t before = sim->state().items.size();
    ASSERT_TRUE(postpart7(postnumber(alpha)));
    ASSERT_EQ(listedTitles(before), QStringList{QStringLiteral("Alpha Lantern")});
    const QString listed = sim->state().items.back().itemnumber;

    post(nullptr);
    EXPECT_EQ(listedTitles(before), QStringList{QStringLiteral("Alpha Lantern")}) << "listed once";
    EXPECT_EQ(postnumber(alpha), QString());
    int records = 0;
    for (int r = 1; r < fromgrid().Rows(); ++r) {
        if (fromgrid().text(r, col::Description) == QLatin1String("Alpha Lantern")) {
            ++records;
            EXPECT_EQ(fromgrid().text(r, col::ItemNumber), listed);
        }
    }
    EXPECT_EQ(records, 1);
}

// eBay lists an item but its answer to the submission is lost twice (garbage where the confirmation
// was): the item is not failed but waits pre-posted with its session, and the batch's end says its
// answer was not read. The next batch finishes it with the submission alone, which eBay answers with
// the item it made: the item is listed once and recorded. The same for an item that waited
// pre-posted before (as the next start leaves one after a kill).
TEST_F(InventoryBatchRuns, AnItemWhoseSubmissionAnswerIsLostWaitsPrePostedAndTheNextBatchFinishesItOnce)
{
    const struct {
        const char* lost;
        const char* beside;
        bool prepostedBefore;
    } cases[] = {{"Alpha Lantern", "Beta Lantern", false}, {"Gamma Lantern", "Delta Lantern", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.lost);
        const QString lostTitle = QString::fromLatin1(c.lost);
        const int lost = addItem(lostTitle, QStringLiteral("1"));
        const int beside = addItem(QString::fromLatin1(c.beside), QStringLiteral("1"));
        QString session;
        if (c.prepostedBefore) {
            inventorygrid().setSelectedRows({lost});
            prepost();
            session = postnumber(lost);
            ASSERT_TRUE(countsasprepost(session));
        }
        const size_t before = sim->state().items.size();
        // The submission and the one more ask both come back as garbage; the item beside is answered.
        sim->setFailure(sim::Site::Ebay, QStringLiteral("/ws/sellsubmit"), sim::PageMode::Garbage, QString(), 2);
        inventorygrid().setSelectedRows({lost, beside});
        {
            ScriptedDialogHost host;
            host.expectMessage("Confirm Post Selected Items", "Post Selected Items?", MsgResult::Yes);
            host.expectMessage("Items Not Finished",
                               test::containing(QLatin1Char('"') + lostTitle
                                          + QStringLiteral("\": eBay's answer to its posting was not read; the next post will finish it")),
                               MsgResult::Ok);
            postselecteditems();
        }
        sim->clearFailures();
        EXPECT_EQ(statusLine(), QStringLiteral("1 of 2  Selected Items Posted !"));
        EXPECT_EQ(listedTitles(before), (QStringList{lostTitle, QString::fromLatin1(c.beside)})) << "eBay listed it";
        EXPECT_TRUE(countsasprepost(postnumber(lost))) << postnumber(lost).toStdString();
        if (c.prepostedBefore) {
            EXPECT_EQ(postnumber(lost), session);
        }
        Grid saved;
        saved.LoadGrid(inventorydatafile());
        saved.setColKeysFromRow0();
        EXPECT_EQ(invcell(saved, lost, invcol::PostNumber), postnumber(lost)) << "the session is saved";
        EXPECT_EQ(recordOf(lostTitle), -1);

        const int describes = postsTo("/ws/selldescribe");
        inventorygrid().setSelectedRows({lost});
        post(nullptr);
        EXPECT_EQ(postsTo("/ws/selldescribe"), describes) << "finished with the submission alone";
        EXPECT_EQ(listedTitles(before), (QStringList{lostTitle, QString::fromLatin1(c.beside)})) << "listed once";
        EXPECT_EQ(postnumber(lost), QString());
        const int record = recordOf(lostTitle);
        ASSERT_GT(record, 0);
        EXPECT_EQ(cellOf(record, "Item #"), sim->state().items[before].itemnumber);
    }
}

// An earlier posting that the seller stopped does not stop the next pre-post batch at its first
// unreadable item: the damaged item is failed, the next one pre-posted.
TEST_F(InventoryBatchRuns, AnEarlierStoppedRunDoesNotEndTheNextBatch)
{
    const int damaged = addItem(QStringLiteral("Alpha Lantern"), QStringLiteral("1"));
    writeFile(listingPath("Alpha Lantern"), QByteArray("BMTABLE\t1\t82\t3\nnot a listing"));
    const int beta = addItem(QStringLiteral("Beta Lantern"), QStringLiteral("1"));
    postingg().runcancelled = true;
    selectAll();
    prepost(false);
    EXPECT_EQ(postnumber(damaged), QStringLiteral("-1"));
    EXPECT_TRUE(countsasprepost(postnumber(beta))) << postnumber(beta).toStdString();
}

// The poster's next-item preview over items whose listing cannot be loaded: the seller is told, and
// the preview never shows the item before under this item's row; the walk goes on past them.
TEST_F(InventoryBatchRuns, PreviewNextItemNeverShowsAnotherItemsListing)
{
    settings().promotead = false;
    fillinventoryhooks();
    addItem(QStringLiteral("Alpha Lantern"), QStringLiteral("1"));
    addItem(QStringLiteral("Beta Lantern"), QStringLiteral("1"));
    addItem(QStringLiteral("Gamma Lantern"), QStringLiteral("1"));
    QFile::remove(listingPath("Gamma Lantern"));
    addItem(QStringLiteral("Delta Lantern"), QStringLiteral("1"));
    writeFile(listingPath("Delta Lantern"), QByteArray("BMTABLE\t1\t82\t3\nnot a listing"));
    addItem(QStringLiteral("Omega Lantern"), QStringLiteral("1"));
    inventorygrid().setRow(1);
    loadpostform().show();
    const QString preview = troubleshootingPath(QStringLiteral("preview.htm"));
    const auto previewShown = [&preview] {
        QFile file(preview);
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
    };

    previewnextitem();
    EXPECT_TRUE(previewShown().contains(QStringLiteral("A lantern")));
    QFile::remove(preview);
    {
        ScriptedDialogHost host;
        host.expectMessage("No Listing", "\"Gamma Lantern\" has no saved listing to preview.", MsgResult::Ok);
        previewnextitem();
    }
    EXPECT_EQ(inventorygrid().Row(), 3);
    EXPECT_FALSE(QFile::exists(preview)) << "Beta's listing is not shown as Gamma's";
    {
        ScriptedDialogHost host;
        host.expectMessage("Error Editing Auction", test::TextMatch(), MsgResult::Ok);
        previewnextitem();
    }
    EXPECT_EQ(inventorygrid().Row(), 4);
    EXPECT_FALSE(QFile::exists(preview)) << "Beta's listing is not shown as Delta's";
    previewnextitem();
    EXPECT_EQ(inventorygrid().Row(), 5);
    EXPECT_EQ(postgrid().TextMatrix(0, kValueCol), QStringLiteral("Omega Lantern"));
    EXPECT_TRUE(QFile::exists(preview));
    unloadpostform();
}

// The stock check over odd "Qty In" texts and titles written another way: the rows of one title
// (letter case and outer blanks aside) are added up by their leading numbers as written, so a stock
// of parts that holds less than one whole unit (what sales leave of "2.5") is not in stock.
TEST_F(InventoryBatchRuns, StockIsCountedOverOddQuantitiesAndTitlesWrittenAnotherWay)
{
    settings().failifnotinstock = 1;
    struct Case {
        std::vector<const char*> quantities;
        bool instock;
    };
    const std::vector<Case> cases{
        {{"2.5"}, true},   {{"0.4"}, false},         {{" 3 pcs"}, true},      {{"1.2.3"}, true},
        {{"abc"}, false},  {{"-2", "3"}, true},      {{"-5", "3"}, false},    {{"40000"}, true},
        {{""}, false},     {{"0", "0", "1"}, true},  {{"+1"}, true},          {{"1,000"}, true},
        {{"0.5"}, false},  {{"0.99"}, false},        {{"0.5", "0.5"}, true},  {{"1.5", "-0.6"}, false},
    };
    for (const Case& c : cases) {
        setupinventorygrid(inventorygrid());
        const char* const titles[] = {"Brass Lamp", "  BRASS LAMP ", "brass lamp"};
        for (size_t i = 0; i < c.quantities.size(); ++i) {
            const int row = inventorygrid().Rows();
            inventorygrid().setRows(row + 1);
            setinvcell(inventorygrid(), row, invcol::Item, QString::fromLatin1(titles[i % 3]));
            setinvcell(inventorygrid(), row, invcol::QtyIn, QString::fromLatin1(c.quantities[i]));
        }
        EXPECT_EQ(isinstock(QStringLiteral("Brass Lamp ")), c.instock) << c.quantities.front() << " (" << c.quantities.size() << " rows)";
        EXPECT_FALSE(isinstock(QStringLiteral("Brass  Lamp"))) << "another title";
    }
}

// Two items whose titles the file-name rule joins share one listing file, as an older inventory may
// hold them: the file is posted for the item whose title it carries, once, and the other item is
// failed rather than posted with it.
TEST_F(InventoryBatchRuns, AListingFileOfAnotherItemsTitleIsNotPostedForThisItem)
{
    const int owner = addItem(QStringLiteral("Paid Out Lantern"), QStringLiteral("1"));
    const int twin = inventorygrid().Rows();
    inventorygrid().setRows(twin + 1);
    setinvcell(inventorygrid(), twin, invcol::Item, QStringLiteral("Paid_Out_Lantern"));
    setinvcell(inventorygrid(), twin, invcol::Type, QStringLiteral("Regular"));
    setinvcell(inventorygrid(), twin, invcol::QtyIn, QStringLiteral("1"));
    ASSERT_EQ(inventorylistingpath(QStringLiteral("Paid_Out_Lantern"), QStringLiteral("Regular")), listingPath("Paid Out Lantern"));
    selectAll();
    const size_t before = sim->state().items.size();
    post();
    EXPECT_EQ(listedTitles(before), QStringList{QStringLiteral("Paid Out Lantern")});
    EXPECT_EQ(postnumber(owner), QString());
    EXPECT_EQ(postnumber(twin), QStringLiteral("-1"));

    inventorygrid().setSelectedRows({twin});
    prepost(false);
    EXPECT_EQ(postnumber(twin), QStringLiteral("-1"));
}

// With the already-up check on, a title the batch itself has just put up is up: a second item of that
// title (another format, other letters) is not listed beside it.
TEST_F(InventoryBatchRuns, ATitleTheBatchPutUpIsAlreadyUpForItsNextItem)
{
    settings().failifalreadyup = 1;
    const int first = addItem(QStringLiteral("Twin Lantern"), QStringLiteral("1"));
    const int second = addItem(QStringLiteral("TWIN LANTERN"), QStringLiteral("1"), QString(), QStringLiteral("Fixed Price"),
                               {{postrow::AuctionType, QStringLiteral("Fixed Price"), QStringLiteral("9")},
                                {postrow::BuyItNow, QStringLiteral("15.00")}});
    const int other = addItem(QStringLiteral("Other Lantern"), QStringLiteral("1"));
    selectAll();
    const size_t before = sim->state().items.size();
    {
        ScriptedDialogHost host;
        host.expectMessage("Confirm Post Selected Items", "Post Selected Items?", MsgResult::Yes);
        host.expectMessage("Not Posted", "1 Selected Item(s) Already Up for Sale", MsgResult::Ok);
        host.expectMessage("Failed Post Notice", "Failed Posted Items are Highlighted Red", MsgResult::Ok);
        postselecteditems();
    }
    EXPECT_EQ(listedTitles(before), (QStringList{QStringLiteral("Twin Lantern"), QStringLiteral("Other Lantern")}));
    EXPECT_EQ(postnumber(first), QString());
    EXPECT_EQ(postnumber(second), QStringLiteral("-1"));
    EXPECT_EQ(postnumber(other), QString());
    EXPECT_EQ(isrunninggrid().Rows(), 0) << "the copy is the batch's own";
}

// A stop pressed while the last item, a pre-posted one, is confirmed: the item ends as eBay answered
// and the stop does not outlive the batch.
TEST_F(InventoryBatchRuns, AStopDuringTheLastPrePostedItemDoesNotOutliveTheBatch)
{
    const int alpha = addItem(QStringLiteral("Alpha Lantern"), QStringLiteral("1"));
    selectAll();
    prepost();
    ASSERT_TRUE(countsasprepost(postnumber(alpha)));
    bool pressed = false;
    publish_test::stopOnceWritten(QStringLiteral("Post_Part7_url.txt"), pressed);
    post(nullptr);
    setYieldProbe({});
    EXPECT_TRUE(pressed);
    EXPECT_EQ(postnumber(alpha), QString());
    EXPECT_GT(recordOf(QStringLiteral("Alpha Lantern")), 0);
    EXPECT_FALSE(g().dialogcancelled);
}

} // namespace bm::inventorybatchruns_test
