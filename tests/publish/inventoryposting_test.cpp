#include "inventorybatchkit.h"

#include "core/folderjournal.h"
#include "core/windowstate.h"
#include "inventory/inventoryhooks.h"
#include "listing/postermodel.h"
#include "listing/ui/postform.h"
#include "platform/savefile.h"
#include "platform/tablefile.h"
#include "publish/inventoryposting.h"
#include "publish/listedjournal.h"
#include "publish/ui/inventorypostcommands.h"
#include "publish/ui/nextitempreview.h"
#include "support/scripteddialoghost.h"
#include "web/ebaysignin.h"
#include "web/netform.h"

#include <QFile>

namespace bm::inventoryposting_test {

using publish_test::Cell;
using publish_test::InventoryBatch;
using publish_test::kCurrent;
using sim::Site;
using test::ScriptedDialogHost;

// "Current & Recent" saved with 40 records up for sale: enough that the next save of a row waits in
// the change journal.
bool saveFillers(Grid& current)
{
    for (int key = 1; key <= 40; ++key) {
        const QByteArray k = QByteArray::number(key);
        storekit::addRecord(current, {{"Key", k.constData()}, {"Description", "Filler"}, {"ES", "1"}});
    }
    return savefolder(kCurrent);
}

// Out of stock, a damaged listing file and a step eBay refuses fail their items in the middle of the
// batch; the others are listed and recorded, and the damaged item's neighbour is not posted twice.
TEST_F(InventoryBatch, FailingItemsInTheMiddleAreMarkedAndTheOthersListed)
{
    settings().failifnotinstock = 1;
    const int alpha = addItem(QStringLiteral("Alpha Lantern"), QStringLiteral("2"), QStringLiteral("-1"));
    const int beta = addItem(QStringLiteral("Beta Lantern"), QStringLiteral("0"));
    const int gamma = addItem(QStringLiteral("Gamma Lantern"), QStringLiteral("1"));
    const int delta = addItem(QStringLiteral("Delta Lantern"), QStringLiteral("1"));
    const int epsilon = addItem(QStringLiteral("Epsilon Lantern"), QStringLiteral("1"));
    {
        QFile damaged(inventorylistingpath(QStringLiteral("Delta Lantern"), QStringLiteral("Regular")));
        ASSERT_TRUE(damaged.open(QIODevice::WriteOnly | QIODevice::Truncate));
        damaged.write("BMTABLE\t1\t82\t3\nnot a listing");
    }
    selectAll();
    const size_t before = sim->state().items.size();
    // eBay refuses Gamma's description step.
    setYieldProbe([this] {
        const bool gammaRuns = windowstate().status.text().contains(QStringLiteral("\"Gamma Lantern\""));
        sim->setFailure(Site::Ebay, QStringLiteral("/ws/selldescribe"), gammaRuns ? sim::PageMode::Garbage : sim::PageMode::Normal);
    });
    ScriptedDialogHost host;
    host.expectMessage("Confirm Post Selected Items", "Post Selected Items?", MsgResult::Yes);
    host.expectMessage("Not Posted", "Out of Stock for 1 Selected Item(s)", MsgResult::Ok);
    host.expectMessage("Failed Post Notice", "Failed Posted Items are Highlighted Red", MsgResult::Ok);
    postselecteditems();
    setYieldProbe({});

    EXPECT_EQ(listedTitles(before), (QStringList{QStringLiteral("Alpha Lantern"), QStringLiteral("Epsilon Lantern")}));
    EXPECT_EQ(postnumber(alpha), QString());
    EXPECT_EQ(postnumber(beta), QStringLiteral("-1"));
    EXPECT_EQ(postnumber(gamma), QStringLiteral("-1"));
    EXPECT_EQ(postnumber(delta), QStringLiteral("-1"));
    EXPECT_EQ(postnumber(epsilon), QString());
    EXPECT_EQ(statusLine(), QStringLiteral("2 of 5  Selected Items Posted !"));
    // Both sales run in "Current & Recent", saved; the inventory's marks saved too.
    ASSERT_TRUE(loadtogrid(kCurrent));
    ASSERT_EQ(togrid().Rows(), 3);
    Grid saved;
    saved.LoadGrid(inventorydatafile());
    saved.setColKeysFromRow0();
    EXPECT_EQ(invcell(saved, beta, invcol::PostNumber), QStringLiteral("-1"));
    EXPECT_FALSE(webg().postinginprogress);
    EXPECT_EQ(listingg().editinventoryrow, 0);
}

// "Current & Recent" damaged on the disk while another folder is behind the inventory: the first
// record's load keeps the damaged file aside and goes on; the batch hands that on at its end, and
// both items run in the folder started again.
TEST_F(InventoryBatch, ADamagedCurrentAndRecentIsToldAtTheEndAndTheItemsAreRecordedInItsNewFile)
{
    addItem(QStringLiteral("Alpha Lantern"), QStringLiteral("1"));
    addItem(QStringLiteral("Beta Lantern"), QStringLiteral("1"));
    selectAll();
    g().currentfolderkey = QStringLiteral("ST-Shipped");
    ASSERT_TRUE(loadfolder(g().currentfolderkey));
    writeFileAtomically(folderfilepath(kCurrent), QByteArray("this is not a folder file\n"));
    ScriptedDialogHost host;
    host.expectMessage("Confirm Post Selected Items", "Post Selected Items?", MsgResult::Yes);
    host.expectMessage("Error Loading Data :(", test::containing(QStringLiteral("kept as ")), MsgResult::Ok);
    postselecteditems();
    EXPECT_EQ(host.pending(), 0) << "the damaged folder kept aside was not told";
    EXPECT_EQ(statusLine(), QStringLiteral("2 of 2  Selected Items Posted !"));
    ASSERT_TRUE(loadtogrid(kCurrent));
    EXPECT_EQ(togrid().Rows(), 3);
}

// Pre-posting takes each item up to eBay's review and keeps the session; posting then sends only
// the last step. Clearing forgets a pre-post, so that item is posted in full.
TEST_F(InventoryBatch, PrePostedItemsAreCompletedWithTheLastStepAndClearingForgetsThem)
{
    const int alpha = addItem(QStringLiteral("Alpha Lantern"), QStringLiteral("1"));
    const int beta = addItem(QStringLiteral("Beta Lantern"), QStringLiteral("1"));
    selectAll();
    {
        ScriptedDialogHost host;
        host.expectMessage("Confirm Pre-Post Items", "Pre-Post Selected Items?", MsgResult::Yes);
        prepostselecteditems();
    }
    EXPECT_EQ(statusLine(), QStringLiteral("2 of 2  Selected Items Pre-Posted !"));
    EXPECT_TRUE(countsasprepost(postnumber(alpha))) << postnumber(alpha).toStdString();
    EXPECT_TRUE(countsasprepost(postnumber(beta)));
    EXPECT_NE(postnumber(alpha), postnumber(beta));
    EXPECT_FALSE(postingg().prepostmode);
    EXPECT_EQ(fromgrid().Rows(), 1) << "no sale until posted";

    // Beta's pre-post is forgotten.
    inventorygrid().setSelectedRows({beta});
    {
        ScriptedDialogHost host;
        host.expectMessage("Confirm Clear Pre-Posting", "Clear Pre-Posting for Selected Items ?", MsgResult::Yes);
        host.expectMessage("Pre-Posted Items Cleared", "Pre-Posting Cleared", MsgResult::Ok);
        clearprepost();
    }
    EXPECT_EQ(postnumber(beta), QString());
    EXPECT_TRUE(countsasprepost(postnumber(alpha)));

    selectAll();
    const int describes = postsTo("/ws/selldescribe");
    const size_t before = sim->state().items.size();
    {
        ScriptedDialogHost host;
        host.expectMessage("Confirm Post Selected Items", "Post Selected Items?", MsgResult::Yes);
        postselecteditems();
    }
    EXPECT_EQ(listedTitles(before), (QStringList{QStringLiteral("Alpha Lantern"), QStringLiteral("Beta Lantern")}));
    EXPECT_EQ(postsTo("/ws/selldescribe"), describes + 1) << "only Beta's listing is sent again";
    EXPECT_EQ(postnumber(alpha), QString());
    EXPECT_EQ(postnumber(beta), QString());
    EXPECT_EQ(fromgrid().Rows(), 3);
}

// A stale session id fails step 7 and marks the item; an item already running is not posted again.
TEST_F(InventoryBatch, AStalePrePostAndAnItemAlreadyUpFail)
{
    settings().failifalreadyup = 1;
    const int alpha = addItem(QStringLiteral("Alpha Lantern"), QStringLiteral("1"), QStringLiteral("99999"));
    const int beta = addItem(QStringLiteral("Beta Lantern"), QStringLiteral("1"));
    const int gamma = addItem(QStringLiteral("Gamma Lantern"), QStringLiteral("1"));
    // Beta runs; Gamma has ended.
    Grid& current = fromgrid();
    for (const auto& [title, es] : {std::pair{"BETA LANTERN", "0"}, std::pair{"Gamma Lantern", "1"}}) {
        const int row = current.Rows();
        current.AddItem(QStringList());
        current.setTextMatrix(row, current.colIndexOf(u"Description"), QString::fromLatin1(title));
        current.setTextMatrix(row, current.colIndexOf(u"ES"), QString::fromLatin1(es));
        current.setTextMatrix(row, current.colIndexOf(u"Item #"), QStringLiteral("11%1").arg(row));
    }
    ASSERT_TRUE(savefolder(kCurrent));
    selectAll();
    const size_t before = sim->state().items.size();
    ScriptedDialogHost host;
    host.expectMessage("Confirm Post Selected Items", "Post Selected Items?", MsgResult::Yes);
    host.expectMessage("Not Posted", "1 Selected Item(s) Already Up for Sale", MsgResult::Ok);
    host.expectMessage("Failed Post Notice", "Failed Posted Items are Highlighted Red", MsgResult::Ok);
    postselecteditems();
    EXPECT_EQ(listedTitles(before), QStringList{QStringLiteral("Gamma Lantern")});
    EXPECT_EQ(postnumber(alpha), QStringLiteral("-1"));
    EXPECT_EQ(postnumber(beta), QStringLiteral("-1"));
    EXPECT_EQ(postnumber(gamma), QString());
    EXPECT_EQ(isrunninggrid().Rows(), 0) << "the copy is the batch's own";
}

// The seller stops the batch while the second item is sent: the first keeps its result, the second
// and third are left as they were.
TEST_F(InventoryBatch, AStopRequestLeavesTheRemainingItemsUntouched)
{
    const int alpha = addItem(QStringLiteral("Alpha Lantern"), QStringLiteral("1"));
    const int beta = addItem(QStringLiteral("Beta Lantern"), QStringLiteral("1"), QStringLiteral("-1"));
    const int gamma = addItem(QStringLiteral("Gamma Lantern"), QStringLiteral("1"));
    selectAll();
    bool pressed = false;
    setYieldProbe([&pressed] {
        if (!pressed && windowstate().status.text().contains(QStringLiteral("\"Beta Lantern\""))) {
            pressed = true;
            g().dialogcancelled = true;
        }
    });
    const size_t before = sim->state().items.size();
    ScriptedDialogHost host;
    host.expectMessage("Confirm Post Selected Items", "Post Selected Items?", MsgResult::Yes);
    host.expectMessage("Failed Post Notice", "Failed Posted Items are Highlighted Red", MsgResult::Ok);
    postselecteditems();
    EXPECT_TRUE(pressed);
    EXPECT_EQ(listedTitles(before), QStringList{QStringLiteral("Alpha Lantern")});
    EXPECT_EQ(postnumber(alpha), QString());
    EXPECT_EQ(postnumber(beta), QStringLiteral("-1")) << "untouched";
    EXPECT_EQ(postnumber(gamma), QString());
    EXPECT_EQ(statusLine(), QStringLiteral("1 of 3  Selected Items Posted !"));
    EXPECT_FALSE(g().dialogcancelled);
}

TEST_F(InventoryBatch, NothingSelectedOrNoInventoryShownAsksNothing)
{
    addItem(QStringLiteral("Alpha Lantern"), QStringLiteral("1"));
    {
        ScriptedDialogHost host;
        host.expectMessage("No Items Selected", "You Must Select Items to Post in Inventory Grid", MsgResult::Ok);
        host.expectMessage("No Items Selected", "You Must Select Items to Pre-Post in Inventory Grid", MsgResult::Ok);
        postselecteditems();
        prepostselecteditems();
        clearprepost();
    }
    selectAll();
    windowstate().workarea.hide(WorkAreaGrid::Inventory);
    ScriptedDialogHost silent;
    postselecteditems();
    prepostselecteditems();
    clearprepost();
    EXPECT_TRUE(silent.log().empty());
}

// The checks shared by posting, relisting and re-posting.
TEST_F(InventoryBatch, StockAlreadyUpAndDuplicateChecks)
{
    Grid& inventory = inventorygrid();
    const auto add = [&inventory](const char* item, const char* type, const char* qty) {
        const int row = inventory.Rows();
        inventory.setRows(row + 1);
        setinvcell(inventory, row, invcol::Item, QString::fromLatin1(item));
        setinvcell(inventory, row, invcol::Type, QString::fromLatin1(type));
        setinvcell(inventory, row, invcol::QtyIn, QString::fromLatin1(qty));
    };
    add("Lamp", "Regular", "0");
    add("lamp", "Store", "2");
    add("Vase", "Dutch", "0");
    add("Huge", "Regular", "40000");
    EXPECT_TRUE(isinstock(QStringLiteral("Vase"))) << "the option is off";
    settings().failifnotinstock = 1;
    EXPECT_TRUE(isinstock(QStringLiteral("LAMP"))) << "counted over every type";
    EXPECT_FALSE(isinstock(QStringLiteral("Vase")));
    EXPECT_FALSE(isinstock(QStringLiteral("Nowhere")));
    EXPECT_TRUE(isinstock(QStringLiteral("Huge"))) << "beyond the count's range: not refused";

    EXPECT_TRUE(inventoryitemexists(QStringLiteral("VASE"), QStringLiteral("Regular"), QStringLiteral("3")));
    EXPECT_FALSE(inventoryitemexists(QStringLiteral("Vase"), QStringLiteral("Regular"), QStringLiteral("1")));
    EXPECT_TRUE(inventoryitemexists(QStringLiteral("Lamp"), QStringLiteral("Regular"), QStringLiteral("1")));
    EXPECT_FALSE(inventoryitemexists(QStringLiteral("Lamp"), QStringLiteral("store"), QStringLiteral("1")));

    for (const auto& [text, prepost] : {std::pair{"", false}, std::pair{"-1", false}, std::pair{"-3x", false},
                                        std::pair{"0", false}, std::pair{"4455", true}, std::pair{"SF3+77/x", true}})
        EXPECT_EQ(countsasprepost(QString::fromLatin1(text)), prepost) << text;

    // The already-up copy: no file, no check; a running title is up, an ended one not.
    settings().failifalreadyup = 1;
    loadcurrentforcheck();
    EXPECT_TRUE(isnotupforsale(QStringLiteral("Lamp")));
    Grid& current = fromgrid();
    for (const auto& [title, es] : {std::pair{"Lamp", "2"}, std::pair{"Vase", "0"}, std::pair{"Odd", "x"}}) {
        const int row = current.Rows();
        current.AddItem(QStringList());
        current.setTextMatrix(row, current.colIndexOf(u"Description"), QString::fromLatin1(title));
        current.setTextMatrix(row, current.colIndexOf(u"ES"), QString::fromLatin1(es));
    }
    ASSERT_TRUE(savefolder(kCurrent));
    loadcurrentforcheck();
    EXPECT_TRUE(isnotupforsale(QStringLiteral("Lamp")));
    EXPECT_FALSE(isnotupforsale(QStringLiteral("vase")));
    EXPECT_TRUE(isnotupforsale(QStringLiteral("Odd")));
    settings().failifalreadyup = 0;
    EXPECT_TRUE(isnotupforsale(QStringLiteral("Vase")));
}

// The already-up check reads "Current & Recent" as the store holds it: an item put up and saved into
// the folders' change journal is up even while the folder file cannot be brought up to date (a full
// disk), so a second post of its title is refused.
TEST_F(InventoryBatch, TheAlreadyUpCheckSeesAnItemTheChangeJournalHoldsWhileItsCheckpointCannotWrite)
{
    storekit::JournalEverySave journal;
    Grid& current = fromgrid();
    ASSERT_TRUE(saveFillers(current));
    const int row = current.Rows();
    current.AddItem(QStringList());
    current.setTextMatrix(row, current.colIndexOf(u"Key"), QStringLiteral("41"));
    current.setTextMatrix(row, current.colIndexOf(u"Description"), QStringLiteral("Brass Lamp"));
    current.setTextMatrix(row, current.colIndexOf(u"ES"), QStringLiteral("0"));
    ASSERT_TRUE(savefolder(kCurrent));
    ASSERT_TRUE(folderFileHasJournal(current.tableFile())) << "the new item waits in the change journal";

    storekit::CheckpointsCannotWrite fullDisk;
    settings().failifalreadyup = 1;
    loadcurrentforcheck();
    EXPECT_FALSE(isnotupforsale(QStringLiteral("brass lamp")));
    EXPECT_TRUE(isnotupforsale(QStringLiteral("Filler")));
    settings().failifalreadyup = 0;
}

// Before a batch, neither the already-up check nor a listed item's note of its folder has the folder
// rewritten for the changes the journal holds (at a million records, seconds of the seller's wait):
// the check applies them in memory, the note wants only the file's name.
TEST_F(InventoryBatch, TheAlreadyUpCheckAndAListedItemsNoteWriteNoFolder)
{
    storekit::JournalEverySave journal;
    Grid& current = fromgrid();
    ASSERT_TRUE(saveFillers(current));
    current.setTextMatrix(1, current.colIndexOf(u"ES"), QStringLiteral("0"));
    ASSERT_TRUE(savefolder(kCurrent));
    const QString file = current.tableFile();
    ASSERT_TRUE(folderFileHasJournal(file));
    const FileStamp before = fileStamp(file);

    settings().failifalreadyup = 1;
    loadcurrentforcheck();
    EXPECT_FALSE(isnotupforsale(QStringLiteral("Filler"))) << "the running record the journal holds";
    settings().failifalreadyup = 0;
    EXPECT_EQ(g().apppath + QLatin1Char('/') + listedfolderfile(kCurrent), file);
    EXPECT_EQ(fileStamp(file), before);
    EXPECT_TRUE(folderFileHasJournal(file));
}

} // namespace bm::inventoryposting_test

namespace bm::inventoryposting_test {

// The poster's "Preview Next Item Locally" walks the inventory a row per call, each item loaded as
// the inventory item the poster edits and previewed; past the last row the poster keeps its listing.
TEST_F(InventoryBatch, PreviewNextItemWalksTheInventoryAndStopsAtItsEnd)
{
    settings().promotead = false;
    // The assembled program's inventory: the poster's button then updates the inventory item.
    fillinventoryhooks();
    addItem(QStringLiteral("Alpha Lantern"), QStringLiteral("1"));
    addItem(QStringLiteral("Beta Lantern"), QStringLiteral("1"));
    addItem(QStringLiteral("Gamma Lantern"), QStringLiteral("1"));
    inventorygrid().setRow(1);
    loadpostform().show();
    const QString preview = troubleshootingPath(QStringLiteral("preview.htm"));
    QFile::remove(preview);

    for (const auto& [row, title] : {std::pair{2, "Beta Lantern"}, std::pair{3, "Gamma Lantern"}}) {
        previewnextitem();
        EXPECT_EQ(inventorygrid().Row(), row);
        EXPECT_EQ(listingg().editinventoryrow, row);
        EXPECT_EQ(postgrid().TextMatrix(0, kValueCol), QString::fromLatin1(title));
        EXPECT_EQ(postermodel().toolbar().caption(QStringLiteral("Inventory")), QStringLiteral("Update Inventory"));
        EXPECT_TRUE(QFile::exists(preview));
    }
    ScriptedDialogHost host;
    host.expectMessage("End of List", "Last Item in Inventory", MsgResult::Ok);
    previewnextitem();
    EXPECT_EQ(inventorygrid().Row(), 3);
    EXPECT_EQ(postgrid().TextMatrix(0, kValueCol), QStringLiteral("Gamma Lantern"));
    unloadpostform();
}

} // namespace bm::inventoryposting_test
