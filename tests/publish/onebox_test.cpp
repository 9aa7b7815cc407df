#include "inventorybatchkit.h"
#include "posterpostkit.h"
#include "relistkit.h"

#include "support/filesizelimit.h"
#include "support/onebox.h"
#include "support/scripteddialoghost.h"

#include "core/appfolders.h"
#include "core/recordkeys.h"
#include "ftp/ftpsettings.h"
#include "inventory/inventoryfiles.h"
#include "inventory/inventorygrid.h"
#include "inventory/ui/inventorycommands.h"
#include "inventory/ui/inventoryeditform.h"
#include "listing/postertable.h"
#include "listing/storecategories.h"
#include "publish/listedjournal.h"
#include "publish/ui/listingpreviewform.h"
#include "publish/ui/inventorypostcommands.h"
#include "publish/ui/masseditcommands.h"
#include "publish/ui/findreplaceform.h"
#include "publish/ui/relistcommands.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>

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
        // The pre-post numbers eBay gave and the records: the disk refuses both.
        {"pre-post selected items", twoItems,
         [](ScriptedDialogHost& host) {
             host.expectMessage("Confirm Pre-Post Items", "Pre-Post Selected Items?", MsgResult::Yes);
         },
         refusedSaves, &prepostselecteditems, "Error Saving Inventory Grid", containing(QStringLiteral("Error #")), {}},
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

// The last folder shown stays behind the inventory: each item's record saves it first, and the disk
// refuses that as it refuses the inventory's marks. One refusal, one box, whatever the items: the
// first item's, and every item posted waits in the batch's journal for its record.
TEST_F(BatchOneBox, PostSelectedWithAnotherFolderBehindTheInventoryShowsOneBoxForARefusedSave)
{
    const OneBoxRow row = {"post selected items with another folder behind the inventory",
                           [] {
                               addItem(QStringLiteral("Alpha Lantern"), QStringLiteral("1"));
                               addItem(QStringLiteral("Beta Lantern"), QStringLiteral("1"));
                               ASSERT_TRUE(saveinventorygrid());
                               selectAll();
                               g().currentfolderkey = QStringLiteral("ST-Shipped");
                               ASSERT_TRUE(loadfolder(g().currentfolderkey));
                           },
                           [](ScriptedDialogHost& host) {
                               host.expectMessage("Confirm Post Selected Items", "Post Selected Items?", MsgResult::Yes);
                           },
                           refusedSaves,
                           &postselecteditems,
                           "Error Saving Data",
                           containing(QStringLiteral(" Alpha Lantern Posted !")),
                           {},
                           true};
    const RecordKeyBlock keys;
    ASSERT_GT(getnextkey(), 0);
    const size_t listed = sim->state().items.size();
    runOneBoxRow(row);
    EXPECT_EQ(listedTitles(listed), (QStringList{"Alpha Lantern", "Beta Lantern"}));
    QStringList waiting;
    for (const ListedEntry& entry : readlistedjournal()) {
        if (entry.state == EffectState::Confirmed && !entry.itemnumber.isEmpty())
            waiting << entry.title;
    }
    EXPECT_EQ(waiting, (QStringList{"Alpha Lantern", "Beta Lantern"}));
}

// No record key can be issued (the key counter unusable and "Completed", which its repair reads,
// unreadable): one failure for every item the batch lists, told once, with the first item.
TEST_F(BatchOneBox, PostSelectedWithNoRecordKeyShowsOneBoxForTheWholeBatch)
{
    const QString completed = folderfilepath(QStringLiteral("ST-Completed"));
    const OneBoxRow row = {"post selected items, no record key can be issued",
                           [&completed] {
                               addItem(QStringLiteral("Alpha Lantern"), QStringLiteral("1"));
                               addItem(QStringLiteral("Beta Lantern"), QStringLiteral("1"));
                               ASSERT_TRUE(saveinventorygrid());
                               selectAll();
                               storekit::damageKeyCounter(completed);
                           },
                           [](ScriptedDialogHost& host) {
                               host.expectMessage("Confirm Post Selected Items", "Post Selected Items?", MsgResult::Yes);
                           },
                           [&completed] { return test::unreadable(completed); },
                           &postselecteditems,
                           "Auction Posted",
                           containing(QStringLiteral("No record key can be issued")),
                           {},
                           true};
    const size_t listed = sim->state().items.size();
    runOneBoxRow(row);
    EXPECT_EQ(listedTitles(listed), (QStringList{"Alpha Lantern", "Beta Lantern"})) << "both items listed on eBay";
}

// The mass edits rewrite the selected listings and their records in one store change: a store that
// refuses it shows its one box, with no "Done!" or count after it.
TEST_F(BatchOneBox, EachMassEditShowsOneBoxForARefusedListingSave)
{
    ASSERT_TRUE(writestorecategories({QStringLiteral("Pottery")}));
    const auto twoItems = [] {
        inventorygrid().setRows(1);
        addItem(QStringLiteral("Alpha Lantern"), QStringLiteral("1"));
        addItem(QStringLiteral("Beta Lantern"), QStringLiteral("1"));
        ASSERT_TRUE(saveinventorygrid());
        selectAll();
    };
    const auto click = [](QDialog& d, const char* button) {
        d.findChild<QAbstractButton*>(QString::fromUtf8(button))->click();
        return d.result();
    };
    const auto firstStoreCategory = [](ScriptedDialogHost& host) {
        host.expectDialog(QStringLiteral("storecatform"), [](QDialog& chooser) {
            chooser.findChild<QComboBox*>(QStringLiteral("Combo1"))->setCurrentIndex(0);
            chooser.accept();
            return chooser.result();
        });
    };
    const auto inventoryGridBox = [](const char* name, std::function<void(ScriptedDialogHost&)> asks,
                                     std::function<void()> command) {
        return OneBoxRow{name,          {},   std::move(asks), refusedSaves, std::move(command),
                         "Error Saving Inventory Grid", containing(QStringLiteral("Error #")), {}};
    };
    const std::vector<OneBoxRow> rows = {
        inventoryGridBox("return policy",
                         [click](ScriptedDialogHost& host) {
                             host.expectDialog(QStringLiteral("returnpolicyform"), [click](QDialog& d) {
                                 d.findChild<QPlainTextEdit*>(QStringLiteral("Text1"))->setPlainText(QStringLiteral("30 days"));
                                 return click(d, "Command1");
                             });
                         },
                         &masseditreturnpolicy),
        inventoryGridBox("advanced shipping",
                         [click](ScriptedDialogHost& host) {
                             host.expectDialog(QStringLiteral("advancedshippingform"), [click](QDialog& d) {
                                 d.findChild<QLineEdit*>(QStringLiteral("Text1"))->setText(QStringLiteral("4.50"));
                                 d.findChild<QLineEdit*>(QStringLiteral("Text2"))->setText(QStringLiteral("1"));
                                 return click(d, "Command1");
                             });
                             host.expectMessage("Confirm Mass Edit Advanced Shipping",
                                                "Apply Advanced Shipping Options to Selected Item(s)?", MsgResult::Yes);
                         },
                         &masseditadvshipping),
        inventoryGridBox("convert to the store format",
                         [click, firstStoreCategory](ScriptedDialogHost& host) {
                             host.expectDialog(QStringLiteral("convertform"), [click](QDialog& d) {
                                 d.findChild<QRadioButton*>(QStringLiteral("Option3"))->click();
                                 return click(d, "Command2");
                             });
                             firstStoreCategory(host);
                             host.expectMessage("Confirm Convert Items", "Convert Selected Items to Store Auction Format?",
                                                MsgResult::Yes);
                         },
                         &convertselecteditems),
        inventoryGridBox("find and replace in the titles",
                         [](ScriptedDialogHost& host) {
                             host.expectMessage("Confirm Find & Replace", "Find and Replace Text in Selected Items ?",
                                                MsgResult::Yes);
                         },
                         [] { findreplaceselected(QStringLiteral("Title"), {QStringLiteral("Lantern"), QStringLiteral("Lamp"), false, false}); }),
        inventoryGridBox("edit the store category",
                         [firstStoreCategory](ScriptedDialogHost& host) {
                             firstStoreCategory(host);
                             host.expectMessage("Confirm Edit Store Category", "Edit Store Category for Selected Items?",
                                                MsgResult::Yes);
                         },
                         [] { editstorecategory(false); }),
    };
    for (OneBoxRow row : rows) {
        row.arrange = twoItems;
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

// Relist with Changes opens one item's relist form: with two selected it refuses in one box, signs
// in nowhere and marks neither record.
TEST_F(RelistOneBox, RelistWithChangesOfTwoSelectedItemsIsOneRefusal)
{
    const QString unsold = endedItem(false);
    const QString sold = endedItem(true);
    ASSERT_FALSE(unsold.isEmpty());
    ASSERT_FALSE(sold.isEmpty());
    const QString before[] = {fromgrid().text(rowOf(unsold), u"Status"), fromgrid().text(rowOf(sold), u"Status")};
    const size_t requests = sim->requests().size();
    const OneBoxRow row{"relist with changes of two items",
                        [unsold, sold] { fromgrid().setSelectedRows({rowOf(unsold), rowOf(sold)}); },
                        {},
                        [] { return test::FailureGuard(); },
                        &relistwithchanges,
                        "More than One Item Selected",
                        "You can Only Relist One Item at a time if you are making changes. You have more than one item "
                        "selected.",
                        {}};
    runOneBoxRow(row);
    EXPECT_EQ(fromgrid().text(rowOf(unsold), u"Status"), before[0]);
    EXPECT_EQ(fromgrid().text(rowOf(sold), u"Status"), before[1]);
    EXPECT_EQ(sim->requests().size(), requests) << "nothing asked of eBay";
}

// The preview of a listing whose two pictures go to the seller's own FTP program first, on a disk
// that stays full: the upload folder's refusal once, and the preview still shows (from memory, its
// file unwritten).
TEST(PreviewOneBox, PicturesTheUploadFolderRefusesAreOneBoxAndThePreviewShows)
{
    g().apppath = applicationfolder();
    makefolders();
    settings().promotead = false;
    ftpsettings().ftpownclient = 1;
    postgrid().setCols(kPosterCols);
    postgrid().setRows(kPosterRows);
    postgrid().setTextMatrix(postrow::Description, kValueCol, QStringLiteral("Brass lamp"));
    for (const int row : {postrow::Image1, postrow::Image4}) {
        const QString path = g().apppath + QStringLiteral("/Post/Pixes/bmk_%1.jpg").arg(row);
        QFile picture(path);
        ASSERT_TRUE(picture.open(QIODevice::WriteOnly));
        picture.write("picture");
        postgrid().setTextMatrix(row, kValueCol, QStringLiteral("bmk_%1.jpg").arg(row));
        postgrid().setTextMatrix(row, kCodeCol, path);
    }
    test::runOneBoxRow({"preview with pictures for the seller's own FTP program on a full disk", {}, {},
                        [] { return test::failingSaves(SaveStep::Write); }, [] { previewlisting(); },
                        "Error Moving Pixes to Upload Folder", containing(QStringLiteral("Error #75")), {},
                        /*staysUntilTheEnd=*/true});
    listingpreviewform* window = listingpreviewformloaded();
    ASSERT_NE(window, nullptr);
    EXPECT_TRUE(window->isVisible());
    window->close();
}

// The poster's own Post, clicked as the seller clicks it (no preview question): each failure of
// the run is one box, and the item eBay listed is listed once.
class PostOneBox : public publish_test::PostFromPoster
{
protected:
    void SetUp() override
    {
        PostFromPoster::SetUp();
        QFile option(g().apppath + QStringLiteral("/Config/nopreviewoption.cfg"));
        ASSERT_TRUE(option.open(QIODevice::WriteOnly));
    }
};

TEST_F(PostOneBox, EachFailureOfThePostIsOneBox)
{
    const auto confirmed = [](ScriptedDialogHost& host) {
        host.expectDialog(QStringLiteral("postconfirmform"), [](QDialog& d) {
            d.show();
            clickConfirmPost(d);
            return d.result();
        });
        host.expectMessage("Confirm Post", "Post Item to eBay?", MsgResult::Yes);
    };
    // eBay listed the item each time; its record cannot be stored, and that box says it was posted,
    // with no "Posted !" after it.
    const std::vector<OneBoxRow> rows = {
        // The record's key cannot be counted.
        {"a disk that stays full", [] { listing({}); }, confirmed, [] { return test::failingSaves(SaveStep::Write); },
         [this] { clickPost(); }, "Auction Posted",
         containing(QStringLiteral("was posted to eBay but could not be recorded in \"Current & Recent\"")), {},
         /*staysUntilTheEnd=*/true},
        // The key is counted; "Current & Recent" cannot be written.
        {"a disk that takes the key counter only", [] { listing({}); }, confirmed,
         [] { return test::FailureGuard(std::make_shared<test::FileSizeLimit>(64)); }, [this] { clickPost(); },
         "Error Saving Data", containing(QStringLiteral(" Brass Ship Lantern Posted !")), {}, /*staysUntilTheEnd=*/true},
    };
    for (const OneBoxRow& row : rows) {
        const size_t listed = listedWithTitle(QStringLiteral("Brass Ship Lantern"));
        test::runOneBoxRow(row);
        EXPECT_EQ(listedWithTitle(QStringLiteral("Brass Ship Lantern")), listed + 1) << "listed once";
        EXPECT_EQ(fromgrid().Rows(), 1) << "no record kept in memory beside the file";
        EXPECT_TRUE(test::control<QWidget>(*window, "postgrid").isEnabled());
    }
}

} // namespace
} // namespace bm::publish_onebox_test
