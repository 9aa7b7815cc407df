/*
 * Starts each command of a table with a failure in place and checks that the expected box comes up
 * and the files stay as they were. The fixture puts a sales folder with one record, two listings
 * and three inventory items on the disk, and keeps the inventory file's bytes for comparison.
 * rows() describes the commands and test::runOneBoxRow() runs them one after another in the same
 * fixture, so what one row leaves in memory can be there for the next, while the files are
 * compared after each.
 */
#include "inventorykit.h"

#include "support/onebox.h"
#include "support/scripteddialoghost.h"

#include "core/folderstore.h"
#include "core/globals.h"
#include "core/hooks.h"
#include "core/recordgrids.h"
#include "core/storekit.h"
#include "core/windowstate.h"
#include "inventory/inventoryhooks.h"
#include "inventory/ui/directsale.h"
#include "inventory/ui/inventorycommands.h"
#include "inventory/ui/inventoryeditform.h"
#include "invoice/invoicenumbers.h"
#include "platform/savefile.h"

#include <QDialog>
#include <QDir>
#include <QLineEdit>
#include <QPushButton>

#include <gtest/gtest.h>

#include <vector>

// One failure, one box: the inventory's commands that write, started as the seller starts them,
// under a disk that takes nothing or a record key that cannot be issued, show the one box that
// says what happened, and nothing after it.
namespace bm::inventory_onebox_test {
namespace {

using namespace inventory_test;
using test::containing;
using test::OneBoxRow;
using test::ScriptedDialogHost;

const QString kCurrent = QStringLiteral("ST-Current & Recent");
const QString kCompleted = QStringLiteral("ST-Completed");

// Three selected items of the shown inventory, two with their listings, and "Current & Recent"
// shown with one earlier sale.
class InventoryOneBox : public InventoryTest
{
protected:
    void SetUp() override
    {
        InventoryTest::SetUp();
        storekit::freshRecordStore();   // empties the hooks: the inventory's are filled again
        fillinventoryhooks();
        ASSERT_TRUE(QDir().mkpath(g().apppath + QStringLiteral("/Post/Data")));
        setupinventorygrid(inventorygrid());
        g().currentfolderkey = kCurrent;
        storekit::addRecord(fromgrid(), {{"Key", "1"}, {"Item #", "500"}, {"ES", "3"}});
        ASSERT_TRUE(savefolder(kCurrent));
        writeListing({{0, 1, "Lamp"}, {23, 2, "0"}, {4, 1, "1"}});
        writeListing({{0, 1, "Vase"}, {23, 2, "7"}, {4, 1, "1"}});
        Grid& inv = inventorygrid();
        addItem(inv, {{invcol::Item, "Lamp"}, {invcol::Type, "Regular"}, {invcol::QtyIn, "2"}, {invcol::UnitCost, "2.50"}});
        addItem(inv, {{invcol::Item, "Vase"}, {invcol::Type, "Store"}, {invcol::QtyIn, "5"}, {invcol::UnitCost, "4.00"}});
        addItem(inv, {{invcol::Item, "Clock"}, {invcol::Type, "Regular"}, {invcol::QtyIn, "1"}, {invcol::UnitCost, "10.00"}});
        ASSERT_TRUE(saveinventorygrid());
        // Taken after the save, since each row is compared with the inventory file as the setup
        // left it.
        inventoryBefore = readBytes(inventorydatafile());
        windowstate().workarea.show(WorkAreaGrid::Inventory);
        inv.setSelectedRows({1, 2, 3});
        writeFileAtomically(invoicecounterpath(), invoicecounterbytes(1000));
        // Showing the invoices becomes an empty function, so a command that calls this hook opens
        // no window that the script does not expect.
        hooks().invoice.showinvoices.fill([] {});
    }

    // The button is found by its object name, which must exist in the dialog. click() runs the
    // button's handler before it returns, so a box it opens has been answered when press() comes
    // back.
    static void press(QDialog& dialog, const char* button)
    {
        dialog.findChild<QPushButton*>(QString::fromUtf8(button))->click();
    }

    // Each row gives its name, an optional preparation, the dialogs to answer, a function that
    // sets the failure up, the command, and the title and text of the box. The failure is a
    // function and not a ready object, so building the table breaks nothing yet.
    std::vector<OneBoxRow> rows()
    {
        const auto fullDisk = [] { return test::failingSaves(SaveStep::Write); };
        return {
            // The window stays after its box: the seller closes it.
            // The key counter unusable, and "Completed", which its repair must read, unreadable.
            {"Direct Sale, no record key can be issued", [] { storekit::damageKeyCounter(folderfilepath(kCompleted)); },
             [](ScriptedDialogHost& host) {
                 // Command1 asks for the invoice and runs into the failure; the window is still
                 // open after the box, so Command2 has to close it before the result is read.
                 host.expectDialog(QStringLiteral("inventorysaleform"), [](QDialog& form) {
                     form.findChild<QLineEdit*>(QStringLiteral("Text1"))->setText(QStringLiteral("jo@example.com"));
                     press(form, "Command1");
                     press(form, "Command2");
                     return form.result();
                 });
                 host.expectMessage("Confirm Create Invoice", "Create Invoice?", MsgResult::Yes);
             },
             [] { return test::unreadable(folderfilepath(kCompleted)); }, [] { showinventorysaleform(); },
             "Error Creating Direct Sale",
             containing(QStringLiteral("No record key can be issued: the key counter \\Data\\Index.dat is unusable")), {}},
            {"Mass Edit Inventory's Apply Changes, the disk takes nothing", {},
             [](ScriptedDialogHost& host) {
                 host.expectDialog(QStringLiteral("inventoryeditform"), [](QDialog& form) {
                     form.findChild<QLineEdit*>(QStringLiteral("Text8"))->setText(QStringLiteral("4"));
                     press(form, "Command1");
                     return form.result();
                 });
                 host.expectMessage("Confirm Edit Inventory", "Apply Changes to Selected Inventory Items?",
                                    MsgResult::Yes);
             },
             fullDisk, [] { massedititems(); }, "Error Saving Inventory Grid", test::TextMatch(), {}},
            {"a value typed for several items, the disk takes nothing", {},
             [](ScriptedDialogHost& host) {
                 host.expectMessage("Confirm Apply Changes", "Apply Changes to selected Inventory Items?", MsgResult::Yes);
             },
             fullDisk,
             [] {
                 // The cell is filled before inventoryafteredit() is called, as the handler runs
                 // once an edit is in the grid. Row 2 is Vase, one of three selected rows, which
                 // is why the question about the selected items is expected.
                 Grid& inv = inventorygrid();
                 const int col = inv.ColIndex(invcol::QtyMin);
                 inv.setTextMatrix(2, col, QStringLiteral("5"));
                 inventoryafteredit(inv, 2, col);
             },
             "Error Saving Inventory Grid", test::TextMatch(), {}},
        };
    }

    QByteArray inventoryBefore;
};

TEST_F(InventoryOneBox, EachFailureOfACommandThatWritesShowsOneBox)
{
    const std::vector<OneBoxRow> table = rows();
    for (const OneBoxRow& row : table) {
        test::runOneBoxRow(row);
        // Nothing was sold or changed on the disk.
        EXPECT_EQ(readBytes(inventorydatafile()), inventoryBefore) << row.name;
        // Two rows are the heading and the one earlier sale; a direct sale that got as far as the
        // file would make three.
        EXPECT_EQ(storekit::readFolderFile(folderfilepath(kCurrent))->Rows(), 2) << row.name;
    }
}

} // namespace
} // namespace bm::inventory_onebox_test
