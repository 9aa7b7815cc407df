/*
 * Runs the direct sale window from selected inventory rows to saved records, with a scripted host
 * answering as the seller would. The fixture puts an earlier sale and three stock items on disk,
 * sets the invoice counter and fills the invoice hook with a recorder. A sale test first queues
 * its window steps and the messages it expects, then calls showinventorysaleform(), which plays
 * them, and last reads the record grid, the inventory grid, the counter and the files. The grids
 * and hooks are shared globals, so the order of the steps in SetUp matters.
 */
#include "inventorykit.h"

#include "core/folderstore.h"
#include "core/globals.h"
#include "core/helpers.h"
#include "core/hooks.h"
#include "core/recordcolumnkeys.h"
#include "core/recordgrids.h"
#include "core/storekit.h"
#include "core/windowstate.h"
#include "inventory/inventoryhooks.h"
#include "inventory/inventorystock.h"
#include "inventory/ui/directsale.h"
#include "invoice/invoicenumbers.h"
#include "platform/clock.h"
#include "platform/dialogs.h"
#include "platform/tablefile.h"
#include "support/filesizelimit.h"

#include <QFile>
#include <QLineEdit>
#include <QPushButton>

#include <functional>

namespace bm::directsale_test {

using namespace inventory_test;
using test::ScriptedDialogHost;
using test::TextMatch;

namespace {

const QString kCurrent = QStringLiteral("ST-Current & Recent");
const QString kPaid = QStringLiteral("ST-Paid");

// Grid rows 1 to 3 are Lamp (stock 2, cost 2.50), Vase (stock 5, cost 4.00) and Clock (stock 1,
// cost 10.00). The comma lists the tests expect, such as "2,5,1" for the stock, follow this row
// order.
class DirectSaleTest : public InventoryTest
{
protected:
    void SetUp() override
    {
        InventoryTest::SetUp();
        storekit::freshRecordStore();   // empties the hooks: the inventory's are filled again
        fillinventoryhooks();
        setupinventorygrid(inventorygrid());
        // "Current & Recent" holds one earlier sale; "Paid" is shown when the sale starts.
        g().currentfolderkey = kCurrent;
        storekit::addRecord(fromgrid(), {{"Key", "1"}, {"Item #", "500"}, {"ES", "3"}, {"Description", "Old"}});
        // Puts the earlier sale on disk before the same grid is reused for the other folder. The
        // sale has to load it from there, and "Old" in a later result shows that it did.
        EXPECT_TRUE(savefolder(kCurrent));
        g().currentfolderkey = kPaid;
        writeDefaultKeyRow(fromgrid());
        fromgrid().setRows(1);
        // This record exists only in the grid, as no save follows. Finding it in the folder's file
        // after a sale proves that the change of folder saved it.
        storekit::addRecord(fromgrid(), {{"Key", "2"}, {"Item #", "501"}, {"Description", "Paid one"}});

        Grid& inv = inventorygrid();
        addItem(inv, {{invcol::Item, "Lamp"}, {invcol::Type, "Regular"}, {invcol::QtyIn, "2"},
                      {invcol::UnitCost, "2.5"}, {invcol::Vendor, "Acme"}, {invcol::Catalogue, "AC-1"}});
        addItem(inv, {{invcol::Item, "Vase"}, {invcol::Type, "Store"}, {invcol::QtyIn, "5"}, {invcol::UnitCost, "4"}});
        addItem(inv, {{invcol::Item, "Clock"}, {invcol::Type, "Regular"}, {invcol::QtyIn, "1"},
                      {invcol::UnitCost, "10.00"}});
        // The inventory needs a file of its own before a sale, because the tests compare that file
        // or load it again to tell a saved stock from one changed only in the grid.
        EXPECT_TRUE(saveinventorygrid());
        windowstate().workarea.show(WorkAreaGrid::Inventory);
        // All three rows are selected while the inventory is shown. Both are needed for the sale
        // window to open, and each selected row becomes one sale line.
        inv.setSelectedRows({1, 2, 3});

        InvoiceHooks& invoices = hooks().invoice;
        // The invoice counter gave 1000 last: the sale's number is 1001, given without a question.
        writeFileAtomically(invoicecounterpath(), invoicecounterbytes(1000));
        // Notes only the rows selected at the moment of the call, as description/number. A sale of
        // two lines that leaves one entry here has therefore opened one invoice, from one selected
        // record.
        invoices.showinvoices.fill([this] {
            for (const int row : fromgrid().selectedRowsTopDown())
                invoiced << fromgrid().text(row, col::Description) + QLatin1Char('/')
                                + fromgrid().text(row, col::InvoiceNumber);
        });
    }

    // The sale window, when the tree opens it, takes the seller's steps; the questions they bring
    // are expected after it.
    static void expectSaleWindow(ScriptedDialogHost& host, const std::function<void(inventorysaleform&)>& steps)
    {
        // The steps are captured by value: they run later, inside showinventorysaleform(), when
        // the function object passed to this helper is already gone.
        host.expectDialog(QStringLiteral("inventorysaleform"), [steps](QDialog& dialog) {
            auto& form = static_cast<inventorysaleform&>(dialog);
            steps(form);
            return dialog.result();
        });
    }
    static void setLine(inventorysaleform& form, int line, const QString& qty, const QString& price)
    {
        // Setting a cell's text in code does not stand for typing it, so the form's edit handler
        // is called after each cell. That handler is what turns a price of 12.5 into 12.50.
        form.lines().setText(line, salecol::Qty, qty);
        form.salegrid_AfterEdit(line, form.lines().colIndexOf(salecol::Qty));
        form.lines().setText(line, salecol::Price, price);
        form.salegrid_AfterEdit(line, form.lines().colIndexOf(salecol::Price));
    }
    static void press(inventorysaleform& form, const char* button)
    {
        // The button is found by its object name. findChild gives null for a name the form does
        // not have, so the name must match exactly; Command1 makes the sale and Command2 cancels.
        form.findChild<QPushButton*>(QString::fromUtf8(button))->click();
    }
    static void typeEmail(inventorysaleform& form, const QString& email)
    {
        form.findChild<QLineEdit*>(QStringLiteral("Text1"))->setText(email);
    }
    // Joins the cells from the top row down, and an empty cell leaves nothing between its commas:
    // "1,5," means three records, the last without a value.
    static QString column(const Grid& grid, const char* key) { return storekit::columnTexts(grid, key).join(u','); }
    static QString qtyIn() {
        QStringList stock;
        for (int r = 1; r < inventorygrid().Rows(); ++r)
            stock << invcell(inventorygrid(), r, invcol::QtyIn);
        return stock.join(u',');
    }

    // The numbers the counter has given since the test began.
    static int numbersTaken()
    {
        QFile counter(invoicecounterpath());
        // Reads the file, so a number counts only once it is on disk. With the counter at 1001 the
        // result is 1; -1 means that the file could not be opened or held no number, which keeps
        // that case apart from 0, no number taken.
        const auto last = counter.open(QIODevice::ReadOnly) ? invoicecounterof(counter.readAll()).last : std::nullopt;
        return last ? *last - 1000 : -1;
    }
    QStringList invoiced;
};

// A price loses its dollar signs and thousands commas and gets two decimals, and an empty or
// unreadable one becomes .00. A quantity is rounded to a whole number with halves going to the
// even neighbour, so 2.5 gives 2 and 3.5 gives 4. Zero and unreadable quantities become empty,
// while -2 stays. Text in the description column keeps even its outer blanks.
TEST(SaleLines, TypedCellsTakeTheirForm)
{
    const struct {
        QStringView key;
        const char* typed;
        const char* shown;
    } cases[] = {
        {salecol::Price, "12.5", "12.50"}, {salecol::Price, "", ".00"},     {salecol::Price, "abc", ".00"},
        {salecol::Price, "$ 5", "5.00"},   {salecol::Price, "$$5", "5.00"}, {salecol::Price, "$1,250.5", "1250.50"},
        {salecol::Qty, "007", "7"},        {salecol::Qty, "2.5", "2"},      {salecol::Qty, "3.5", "4"},
        {salecol::Qty, "0", ""},           {salecol::Qty, "x", ""},         {salecol::Qty, "-2", "-2"},
        {salecol::Description, " Lamp ", " Lamp "},
    };
    for (const auto& c : cases)
        EXPECT_EQ(saleedittext(c.key, QString::fromUtf8(c.typed)), QString::fromUtf8(c.shown))
            << c.key.toString().toStdString() << " " << c.typed;
}

TEST_F(DirectSaleTest, ASaleWritesARecordPerSoldLineTakesTheStockAndOpensOneInvoice)
{
    ScriptedDialogHost host;
    expectSaleWindow(host, [](inventorysaleform& form) {
        EXPECT_EQ(g().currentfolderkey, kCurrent) << "the sale's folder is shown before the lines";
        EXPECT_EQ(form.windowTitle(), QStringLiteral("Direct Sale of Inventory"));
        // One heading row and a line for each of the three selected items.
        ASSERT_EQ(form.lines().Rows(), 4);
        EXPECT_EQ(column(form.lines(), "Qty"), QStringLiteral("1,1,1"));
        EXPECT_EQ(column(form.lines(), "Price"), QStringLiteral("2.50,4.00,10.00")) << "the unit cost at first";
        EXPECT_EQ(column(form.lines(), "Stock ID"), QStringLiteral("AC-1,,"));
        setLine(form, 1, QStringLiteral("5"), QStringLiteral("12.5"));
        // Vase gets quantity 0, so it must leave no record and its stock must stay at 5, while
        // Lamp sells 5 out of a stock of 2.
        setLine(form, 2, QStringLiteral("0"), QStringLiteral("4"));
        EXPECT_EQ(form.lines().text(1, salecol::Price), QStringLiteral("12.50"));
        typeEmail(form, QStringLiteral("jo@example"));   // no dot is needed
        press(form, "Command1");
    });
    host.expectMessage("Confirm Create Invoice", "Create Invoice?", MsgResult::Yes);
    showinventorysaleform();
    EXPECT_EQ(host.pending(), 0);
    // Two lines were sold, but they share one invoice number, so the counter moves by one only.
    EXPECT_EQ(numbersTaken(), 1);
    // The "Paid" folder shown before was saved on the way.
    EXPECT_EQ(column(*storekit::readFolderFile(folderfilepath(kPaid)), "Description"), QStringLiteral("Paid one"));

    // The last sold line's record on top and selected, the other below it, then the earlier sale.
    const Grid& from = fromgrid();
    EXPECT_EQ(column(from, "Description"), QStringLiteral("Clock,Lamp,Old"));
    EXPECT_EQ(invoiced, QStringList{"Clock/1001"}) << "the invoice brings in the number's other records";
    EXPECT_EQ(column(from, "Item #"), QStringLiteral("N/A,N/A,500"));
    EXPECT_EQ(column(from, "Qty"), QStringLiteral("1,5,"));
    EXPECT_EQ(column(from, "Current Bid"), QStringLiteral("10.00,12.50,")) << "in money form, as the totals write it";
    // The subtotal is quantity times price: 5 x 12.50 = 62.50 for Lamp and 1 x 10.00 for Clock.
    // Only the first two cells are compared, as the third belongs to the earlier sale.
    EXPECT_EQ(column(from, "SubTotal").section(u',', 0, 1), QStringLiteral("10.00,62.50"));
    // Item Cost takes the price the line was sold at: Lamp shows 12.50 here, not its unit cost of
    // 2.50.
    EXPECT_EQ(column(from, "Item Cost"), QStringLiteral("10.00,12.50,"));
    EXPECT_EQ(column(from, "UserID"), QStringLiteral("jo@example,jo@example,"));
    EXPECT_EQ(column(from, "Email"), QStringLiteral("jo@example,jo@example,"));
    EXPECT_EQ(column(from, "Vendor ID"), QStringLiteral(",Acme,"));
    EXPECT_EQ(column(from, "Stock ID"), QStringLiteral(",AC-1,"));
    EXPECT_EQ(column(from, "Invoice #"), QStringLiteral("1001,1001,"));
    EXPECT_EQ(column(from, "ES"), QStringLiteral("3,3,3"));
    EXPECT_EQ(column(from, "Flags"), QStringLiteral("U,U,")) << "the stock was taken: no refresh takes it again";
    const QString today = formatstatusdate(clock().today());
    EXPECT_EQ(column(from, "Status Date"), today + u',' + today + u',');
    const QStringList keys = storekit::columnTexts(from, "Key");
    EXPECT_FALSE(keys[0].isEmpty());
    EXPECT_NE(keys[0], keys[1]);
    EXPECT_NE(keys[0], QStringLiteral("1"));
    EXPECT_NE(keys[1], QStringLiteral("1"));
    EXPECT_EQ(from.selectedRowsTopDown(), std::vector<int>{1});

    // Lamp goes from 2 to 2 - 5 = -3, Vase was not sold and Clock goes from 1 to 0.
    EXPECT_EQ(qtyIn(), QStringLiteral("-3,5,0")) << "more sold than counted goes below 0";
    EXPECT_FALSE(windowstate().workarea.shows(WorkAreaGrid::Inventory)) << "the records are shown";
    EXPECT_EQ(windowstate().status.text(), folderstatustext(QStringLiteral("Current & Recent"), 3));
    EXPECT_EQ(countsolditems(inventorygrid(), fromgrid(), true).counted, 0) << "the next refresh takes nothing more";
    EXPECT_EQ(qtyIn(), QStringLiteral("-3,5,0"));

    // Both are on disk already, together.
    const auto saved = storekit::readFolderFile(folderfilepath(kCurrent));
    EXPECT_EQ(column(*saved, "Description"), QStringLiteral("Clock,Lamp,Old"));
    EXPECT_EQ(column(*saved, "Flags"), QStringLiteral("U,U,"));
    // Loading replaces what the grid holds with the file's content, so the same figures afterwards
    // come from disk.
    ASSERT_TRUE(loadinventorygrid());
    EXPECT_EQ(qtyIn(), QStringLiteral("-3,5,0"));
}

// Three tries in one window show the order of the checks: the buyer's email first, then the
// question, then the quantities. Even after Yes a sale without a quantity stops, and the counter
// must not have moved by then.
TEST_F(DirectSaleTest, ASaleWithoutABuyerOrWithoutAQuantityIsRefusedBeforeANumberIsTaken)
{
    ScriptedDialogHost host;
    expectSaleWindow(host, [](inventorysaleform& form) {
        // This address has dots but no @ and is refused, while the sale above went through with an
        // @ and no dot.
        typeEmail(form, QStringLiteral("jo.example.com"));
        press(form, "Command1");
        typeEmail(form, QStringLiteral("jo@example.com"));
        press(form, "Command1");   // No
        for (int line = 1; line <= 3; ++line)
            setLine(form, line, QStringLiteral("0"), QStringLiteral("1"));
        press(form, "Command1");
        EXPECT_EQ(form.result(), 0) << "the window stays for the seller to correct";
        press(form, "Command2");
    });
    host.expectMessage("Buyer's Email Missing", "Enter Email Address of Buyer", MsgResult::Ok);
    host.expectMessage("Confirm Create Invoice", "Create Invoice?", MsgResult::No);
    host.expectMessage("Confirm Create Invoice", "Create Invoice?", MsgResult::Yes);
    host.expectMessage("Direct Sale of Inventory", "Enter a Quantity above 0 for at least one item.", MsgResult::Ok);
    showinventorysaleform();
    EXPECT_EQ(host.pending(), 0);
    EXPECT_EQ(numbersTaken(), 0);
    EXPECT_TRUE(invoiced.isEmpty());
    // Opening the window had already switched to the sale's folder, and Cancel does not switch
    // back, so the earlier sale is what the grid shows.
    EXPECT_EQ(column(fromgrid(), "Description"), QStringLiteral("Old"));
    EXPECT_EQ(qtyIn(), QStringLiteral("2,5,1"));
    EXPECT_TRUE(windowstate().workarea.shows(WorkAreaGrid::Inventory)) << "Cancel leaves the inventory on screen";
}

TEST_F(DirectSaleTest, AStockWithAFractionKeepsItWhenTheSaleIsTakenOff)
{
    setinvcell(inventorygrid(), 1, invcol::QtyIn, QStringLiteral("2.5"));
    // Only the number at the front counts: 0.75 - 1 = -0.25, and the word behind it is gone after
    // the sale. Lamp's 2.5 becomes 1.5, and Clock, sold at 0, keeps its 1.
    setinvcell(inventorygrid(), 2, invcol::QtyIn, QStringLiteral("0.75 boxes"));
    ScriptedDialogHost host;
    expectSaleWindow(host, [](inventorysaleform& form) {
        setLine(form, 1, QStringLiteral("1"), QStringLiteral("3"));
        setLine(form, 2, QStringLiteral("1"), QStringLiteral("5"));
        setLine(form, 3, QStringLiteral("0"), QStringLiteral("1"));
        typeEmail(form, QStringLiteral("jo@example.com"));
        press(form, "Command1");
    });
    host.expectMessage("Confirm Create Invoice", "Create Invoice?", MsgResult::Yes);
    showinventorysaleform();
    EXPECT_EQ(host.pending(), 0);
    EXPECT_EQ(qtyIn(), QStringLiteral("1.5,-0.25,1"));
    ASSERT_TRUE(loadinventorygrid());
    EXPECT_EQ(qtyIn(), QStringLiteral("1.5,-0.25,1"));
}

TEST_F(DirectSaleTest, ASaleThatCannotBeSavedSellsNothingAndOpensNoInvoice)
{
    const QByteArray folderBefore = readBytes(folderfilepath(kCurrent));
    const QByteArray inventoryBefore = readBytes(inventorydatafile());
    ScriptedDialogHost host;
    expectSaleWindow(host, [&](inventorysaleform& form) {
        typeEmail(form, QStringLiteral("jo@example.com"));
        {
            // The limit lasts for this inner block only, so it makes the saves of this one press
            // fail and is lifted before the window is cancelled and the files are read.
            test::FileSizeLimit diskFull(16);
            press(form, "Command1");
        }
        EXPECT_EQ(form.result(), 0) << "the window stays";
        press(form, "Command2");
    });
    host.expectMessage("Confirm Create Invoice", "Create Invoice?", MsgResult::Yes);
    host.expectMessage("Error Saving Data", TextMatch(), MsgResult::Ok);
    showinventorysaleform();
    EXPECT_EQ(host.pending(), 0);
    EXPECT_TRUE(invoiced.isEmpty());
    // Neither file may change: a saved record without its stock taken off, or the reverse, would
    // leave the two disagreeing.
    EXPECT_EQ(readBytes(folderfilepath(kCurrent)), folderBefore);
    EXPECT_EQ(readBytes(inventorydatafile()), inventoryBefore);
    EXPECT_EQ(column(fromgrid(), "Description"), QStringLiteral("Old")) << "the records went back";
    EXPECT_EQ(qtyIn(), QStringLiteral("2,5,1")) << "and so did the stock";
}

TEST_F(DirectSaleTest, TheWindowOpensOnlyForSelectedItemsOfTheShownInventory)
{
    ScriptedDialogHost host;   // any window fails the test
    inventorygrid().clearSelection();
    showinventorysaleform();
    // The other half of the condition: a row is selected now, but the inventory is hidden.
    inventorygrid().setSelectedRows({1});
    windowstate().workarea.hide(WorkAreaGrid::Inventory);
    showinventorysaleform();
    EXPECT_TRUE(host.log().empty());
    // The folder has not changed either, so both calls gave up before the step that shows the
    // sale's folder.
    EXPECT_EQ(g().currentfolderkey, kPaid);
}

} // namespace
} // namespace bm::directsale_test
