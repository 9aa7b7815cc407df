/*
 * Checks what the seller does to many inventory rows at once: searching, sorting a range and
 * deleting. The tests fill the shared grid with short titles, mark rows as selected, call the
 * command, and read the titles back from top to bottom. Selection is both input and result here:
 * sort and delete act on it, and a search adds the rows it finds to it. Row numbers count from 1,
 * since row 0 is the header.
 */
#include "inventorykit.h"

#include "core/windowstate.h"
#include "inventory/inventorydelete.h"
#include "inventory/inventorysearch.h"
#include "inventory/ui/inventorycommands.h"
#include "inventory/ui/inventorysearchform.h"

#include <QComboBox>
#include <QFileInfo>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

namespace bm::inventorysearch_test {

using namespace inventory_test;
using test::ScriptedDialogHost;
using test::TextMatch;

namespace {

class InventorySearchTest : public InventoryTest
{
protected:
    static Grid& inv() { return inventorygrid(); }
    static void addTitles(const QStringList& titles)
    {
        // One type for all titles, so the rows differ only in the column that is searched and
        // sorted.
        for (const QString& title : titles)
            addItem(inv(), {{invcol::Item, title}, {invcol::Type, "Regular"}});
    }
    static QStringList items()
    {
        QStringList texts;
        for (int r = 1; r < inv().Rows(); ++r)
            texts << invcell(inv(), r, invcol::Item);
        return texts;
    }
    // The seller types `text`, picks `key` and presses a button of the search window.
    static std::function<int(QDialog&)> search(const QString& text, const QString& key, const char* button = "Command1")
    {
        // Captured by value, because the function runs later, when the window opens and the
        // arguments of `search` are gone.
        return [=](QDialog& form) {
            EXPECT_EQ(form.windowTitle(), QStringLiteral("Search Inventory"));
            auto* combo = form.findChild<QComboBox*>(QStringLiteral("Combo1"));
            EXPECT_EQ(combo->currentText(), QStringLiteral("Item"));
            EXPECT_EQ(combo->count(), 7);
            QTest::keyClicks(form.findChild<QLineEdit*>(QStringLiteral("Text1")), text);
            combo->setCurrentText(key);
            // The click closes the window with its own result, which is then handed back as the
            // answer.
            form.findChild<QPushButton*>(QString::fromUtf8(button))->click();
            return form.result();
        };
    }
};

TEST_F(InventorySearchTest, MatchesMoveToTheTopInReverseOrderAndAreCounted)
{
    // "box" is found in any letter case and anywhere in the title: in rows 2, 4 and 7.
    addTitles({"Lamp", "Gift Box", "Vase", "BOXES", "Clock", "Chair", "Inbox Tray"});
    inv().setIsSelected(3, true); // "Vase", selected before
    ScriptedDialogHost host;
    host.expectDialog(QStringLiteral("inventorysearchform"), search(QStringLiteral("box"), QStringLiteral("Item")));
    searchinventory();
    EXPECT_EQ(host.pending(), 0);
    // Rows 2, 3, 4 and 7 are taken downwards and each is put on top, so the last one ends first.
    // "Vase" moves along because it was selected before.
    EXPECT_EQ(items(), (QStringList{"Inbox Tray", "BOXES", "Vase", "Gift Box", "Lamp", "Clock", "Chair"}));
    EXPECT_EQ(windowstate().status.text(), QStringLiteral("3 matches"));
    // Four rows are selected although three matched: the count in the status leaves out the
    // earlier selection.
    EXPECT_EQ(inv().SelectedRows(), 4);
}

TEST_F(InventorySearchTest, CancelAndAnEmptyInventorySearchNothing)
{
    // The grid has only its header at this point, so the first call must return without opening
    // the window.
    ScriptedDialogHost host;
    searchinventory();
    EXPECT_TRUE(host.log().empty()) << "no window without records";

    addTitles({"Lamp", "Gift Box"});
    host.expectDialog(QStringLiteral("inventorysearchform"),
                      search(QStringLiteral("box"), QStringLiteral("Item"), "Command2"));
    searchinventory();
    EXPECT_EQ(host.pending(), 0);
    EXPECT_EQ(items(), (QStringList{"Lamp", "Gift Box"}));
    EXPECT_EQ(inv().SelectedRows(), 0);
}

TEST_F(InventorySearchTest, ARangeSortAlternatesAndLeavesTheRowsOutsideAlone)
{
    addTitles({"Zed", "Delta", "Bravo", "Echo", "Alpha"});
    // Only the ends of the range are marked. Row 3 between them is sorted too, while "Zed" and
    // "Alpha" keep their places.
    inv().setIsSelected(2, true);
    inv().setIsSelected(4, true);
    const int item = inv().ColIndex(invcol::Item);
    sortinventorygrid(inv(), item);
    EXPECT_EQ(items(), (QStringList{"Zed", "Bravo", "Delta", "Echo", "Alpha"}));
    sortinventorygrid(inv(), item);
    EXPECT_EQ(items(), (QStringList{"Zed", "Echo", "Delta", "Bravo", "Alpha"}));
    // The selection stays with the row numbers 2 and 4 and does not follow the records that moved.
    EXPECT_EQ(inv().selectedRowsTopDown(), (std::vector<int>{2, 4})) << "the block stays selected";
    sortinventorygrid(inv(), inv().ColIndex(invcol::Type));
    EXPECT_EQ(inventoryg().inventorysortorder, 1);
}

// Builds on the search tests for their helpers and adds real listing files, since deleting an item
// may delete its file.
class InventoryDeleteTest : public InventorySearchTest
{
protected:
    QString listing(const QString& title, const char* code)
    {
        // The title and the type code decide the file's name, and the returned path lets a test
        // ask later whether the file still exists.
        return writeListing({{0, 1, title}, {23, 2, QString::fromUtf8(code)}});
    }
};

TEST_F(InventoryDeleteTest, EachDeletedItemTakesItsOwnListingFileUnlessAnotherItemNamesIt)
{
    const QString lampRegular = listing(QStringLiteral("Lamp"), "0");
    const QString lampStore = listing(QStringLiteral("Lamp"), "7");
    const QString vase = listing(QStringLiteral("Vase"), "0");
    const QString clock = listing(QStringLiteral("Clock"), "9");
    const QString odd = listing(QStringLiteral("Odd"), "0");
    QFile::setPermissions(clock, QFileDevice::ReadOwner);
    addItem(inv(), {{invcol::Item, "Lamp"}, {invcol::Type, "Regular"}});
    addItem(inv(), {{invcol::Item, "Lamp"}, {invcol::Type, "Store"}});
    addItem(inv(), {{invcol::Item, "Vase"}, {invcol::Type, "Dutch"}});
    addItem(inv(), {{invcol::Item, "VASE"}, {invcol::Type, "Regular"}}); // shares the Dutch one's file
    addItem(inv(), {{invcol::Item, "Clock"}, {invcol::Type, "Fixed Price"}});
    addItem(inv(), {{invcol::Item, "Odd"}, {invcol::Type, ""}});
    addItem(inv(), {{invcol::Item, "Gone"}, {invcol::Type, "Regular"}}); // its file is missing
    // Rows 1 and 4 stay. They name the regular lamp's file and the file shared with the deleted
    // "Vase", so those two must survive.
    for (const int row : {2, 3, 5, 6, 7})
        inv().setIsSelected(row, true);

    ScriptedDialogHost host;
    host.expectMessage("Confirm Delete Inventory", "Delete Selected Items from Inventory ?", MsgResult::Yes);
    deleteinventoryitems();
    EXPECT_EQ(host.pending(), 0);
    EXPECT_EQ(items(), (QStringList{"Lamp", "VASE"}));
    EXPECT_TRUE(QFileInfo::exists(lampRegular));
    EXPECT_FALSE(QFileInfo::exists(lampStore));
    EXPECT_TRUE(QFileInfo::exists(vase)) << "the item that stays names it";
    EXPECT_FALSE(QFileInfo::exists(clock)) << "read-only, deleted all the same";
    // Without a type there is no code to build a file name from, so this listing is left on disk.
    EXPECT_TRUE(QFileInfo::exists(odd)) << "no type, no file";
    Grid saved;
    saved.LoadGrid(inventorydatafile());
    // The header and the two rows that stay: the deletion is saved at once.
    EXPECT_EQ(saved.Rows(), 3);
}

TEST_F(InventoryDeleteTest, NoAnswerNoSelectionOrNoRecordsChangeNothing)
{
    ScriptedDialogHost host;
    // The first call finds no records and the next one no selection. Neither may ask, as the empty
    // log shows.
    deleteinventoryitems();
    addTitles({"Lamp", "Vase"});
    deleteinventoryitems();
    EXPECT_TRUE(host.log().empty());
    inv().setIsSelected(1, true);
    host.expectMessage("Confirm Delete Inventory", TextMatch(), MsgResult::No);
    deleteinventoryitems();
    EXPECT_EQ(host.pending(), 0);
    EXPECT_EQ(items(), (QStringList{"Lamp", "Vase"}));
    // The data file was never written in this test, so its absence shows that answering No saves
    // nothing.
    EXPECT_FALSE(QFileInfo::exists(inventorydatafile()));
}

} // namespace
} // namespace bm::inventorysearch_test
