#include "inventorybatchkit.h"
#include "relistkit.h"

#include "support/onebox.h"
#include "support/scripteddialoghost.h"

#include "core/recordkeys.h"
#include "inventory/inventoryfiles.h"
#include "inventory/inventorygrid.h"
#include "inventory/ui/inventorycommands.h"
#include "publish/ui/inventorypostcommands.h"
#include "publish/ui/masseditcommands.h"
#include "publish/ui/relistcommands.h"

#include <gtest/gtest.h>

#include <vector>

// One failure, one box: the commands of the listings that save the seller's records after their
// work on eBay, started as the seller starts them, under a disk that refuses the saves, show the one
// box that says what was not saved, and nothing after it.
namespace bm::publish_onebox_test {
namespace {

using test::containing;
using test::OneBoxRow;
using test::ScriptedDialogHost;

// The whole-file saves and the store's commit refused; the journal's appends go on.
test::FailureGuard refusedSaves()
{
    return test::failingSaves(SaveStep::Rename);
}

class BatchOneBox : public publish_test::InventoryBatch
{
};

TEST_F(BatchOneBox, EachInventoryCommandShowsOneBoxForARefusedSave)
{
    const auto twoItems = [] {
        addItem(QStringLiteral("Alpha Lantern"), QStringLiteral("1"));
        addItem(QStringLiteral("Beta Lantern"), QStringLiteral("1"));
        ASSERT_TRUE(saveinventorygrid());
        selectAll();
    };
    const std::vector<OneBoxRow> rows = {
        // The inventory's marks and the records of the items listed: the disk refuses both.
        {"post selected items", twoItems,
         [](ScriptedDialogHost& host) {
             host.expectMessage("Confirm Post Selected Items", "Post Selected Items?", MsgResult::Yes);
         },
         refusedSaves, &postselecteditems, "Error Saving Inventory Grid", containing(QStringLiteral("Error #")), {}},
        // The disk full: the journal stops the batch before its first item, and the inventory's save
        // fails too; its box says where the batch stopped.
        {"post selected items on a full disk", twoItems,
         [](ScriptedDialogHost& host) {
             host.expectMessage("Confirm Post Selected Items", "Post Selected Items?", MsgResult::Yes);
         },
         [] { return test::failingSaves(SaveStep::Write); }, &postselecteditems, "Error Saving Inventory Grid",
         containing(QStringLiteral("Error # | ")), {}},
        // The pre-post marks not saved are no "Pre-Posting Cleared".
        {"clear pre-posting", twoItems,
         [](ScriptedDialogHost& host) {
             host.expectMessage("Confirm Clear Pre-Posting", "Clear Pre-Posting for Selected Items ?", MsgResult::Yes);
         },
         refusedSaves, &clearprepost, "Error Saving Inventory Grid", containing(QStringLiteral("Error #")), {}},
        {"delete selected items", twoItems,
         [](ScriptedDialogHost& host) {
             host.expectMessage("Confirm Delete Inventory", "Delete Selected Items from Inventory ?", MsgResult::Yes);
         },
         refusedSaves, &deleteinventoryitems, "Error Deleting Inventory", containing(QStringLiteral("Error #")), {}},
        // The listings rewritten and the records: one store change, refused whole.
        {"change the template of selected items", twoItems,
         [](ScriptedDialogHost& host) {
             host.expectOpenFile(QString(), QStringLiteral("Choose Template File"));
             host.expectMessage("Confirm Clear Template File", "Clear Template File for Selected Items?", MsgResult::Yes);
         },
         refusedSaves, &changetemplateselected, "Error Saving Inventory Grid", containing(QStringLiteral("Error #")), {}},
    };
    // Keys for the records of the items listed, reserved before the disk refuses: the record counter's
    // own box is another failure's.
    const RecordKeyBlock keys;
    ASSERT_GT(getnextkey(), 0);
    for (const OneBoxRow& row : rows) {
        inventorygrid().setRows(1);
        runOneBoxRow(row);
    }
}

class RelistOneBox : public publish_test::Relist
{
};

// The relisted or re-posted record's new status cannot be saved: the store's box says so and how many
// went up, in place of the store's box and then "Relisting Complete" or "Items RePosted".
TEST_F(RelistOneBox, RelistAndRepostShowOneBoxForAFolderThatCannotBeSaved)
{
    const QString unsold = endedItem(false);
    const QString sold = endedItem(true);
    ASSERT_FALSE(unsold.isEmpty());
    ASSERT_FALSE(sold.isEmpty());
    const auto selectUnsold = [unsold] { fromgrid().setSelectedRows({rowOf(unsold)}); };
    const auto selectSold = [sold] { fromgrid().setSelectedRows({rowOf(sold)}); };
    const std::vector<OneBoxRow> rows = {
        {"relist selected items", selectUnsold, [](ScriptedDialogHost& host) { confirmRelist(host, 1); }, refusedSaves,
         &relistselecteditems, "Error Saving Data", containing(QStringLiteral("Successfully Relisted 1 of 1 Selected Items")),
         {}},
        {"re-post selected items", selectSold,
         [](ScriptedDialogHost& host) { host.expectMessage("Confirm Re-Post", "Re-Post Selected Items?", MsgResult::Yes); },
         refusedSaves, &repostselecteditems, "Error Saving Data",
         containing(QStringLiteral("1 of 1 Item(s) Successfully Reposted")), {}},
    };
    for (const OneBoxRow& row : rows)
        runOneBoxRow(row);
}

} // namespace
} // namespace bm::publish_onebox_test
