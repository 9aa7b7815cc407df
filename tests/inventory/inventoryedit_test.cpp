/*
 * Checks what happens when a seller edits or restocks inventory records. One table test fixes
 * which editor a column opens and what follows the edit, depending on how many rows are selected;
 * the grid tests then type into cells and look at the values, the pre-post numbers and the saved
 * file. The restock tests cover the averaging arithmetic first and then the window that feeds it.
 * Grid tests share the one inventory grid and fill it with three records, and a scripted dialog
 * host answers the questions they expect.
 */
#include "inventorykit.h"

#include "inventory/inventoryedit.h"
#include "inventory/restock.h"
#include "inventory/ui/inventorycommands.h"
#include "inventory/ui/restockform.h"
#include "platform/dialogs.h"

#include <QLineEdit>
#include <QPushButton>
#include <QTest>

namespace bm::inventoryedit_test {

using namespace inventory_test;
using test::ScriptedDialogHost;

namespace {

class InventoryEditTest : public InventoryTest
{
protected:
    // Returns a reference to the shared grid, so changes made through it are what the code under
    // test sees.
    static Grid& inv() { return inventorygrid(); }
    // Three pre-posted records.
    static void addThree()
    {
        // Each record starts with a pre-post number of 55, so a test can tell whether an edit
        // cleared it. The records land in rows 1 to 3, below the heading row.
        for (const char* title : {"Lamp", "Vase", "Clock"})
            addItem(inv(), {{invcol::Item, title},
                            {invcol::Type, "Regular"},
                            {invcol::QtyMin, "1"},
                            {invcol::UnitCost, "2.00"},
                            {invcol::PostNumber, "55"}});
    }
    // The seller typed `text` into the cell of `key` in `row`, then the edit ended.
    static void typeInto(int row, QStringView key, const QString& text)
    {
        // The text has to be in the cell before the edit ends, because inventoryafteredit is
        // handed just the row and column and must read the value from the grid.
        const int col = inv().ColIndex(key);
        inv().setTextMatrix(row, col, text);
        inventoryafteredit(inv(), row, col);
    }
    static QStringList column(QStringView key)
    {
        // Starts at row 1 to leave out the headings, so entry 0 of the list belongs to row 1.
        QStringList texts;
        for (int r = 1; r < inv().Rows(); ++r)
            texts << invcell(inv(), r, key);
        return texts;
    }
};

// Selecting several rows turns the vendor and restock editors into plain typing, and most editable
// columns then ask whether to apply the value to all. Up is the exception: with several rows
// selected its edit ends without a question and without clearing the pre-post number.
TEST(InventoryEditRules, EachColumnStartsAndEndsItsEditByItsRule)
{
    using S = InventoryEditStart;
    using E = InventoryEditEnd;
    const struct {
        QStringView key;
        S startOne, startMany;
        E endOne, endMany;
    } cases[] = {
        {invcol::Item, S::Poster, S::Poster, E::Keep, E::Keep},
        {invcol::Type, S::Refused, S::Refused, E::Keep, E::Keep},
        {invcol::PostNumber, S::Refused, S::Refused, E::Keep, E::Keep},
        {invcol::Vendor, S::Vendor, S::InPlace, E::Keep, E::AskApplyText},
        {invcol::VendorPhone, S::Vendor, S::InPlace, E::Keep, E::AskApplyText},
        {invcol::QtyIn, S::Restock, S::InPlace, E::ClearPostNumber, E::AskApplyText},
        {invcol::UnitCost, S::Restock, S::InPlace, E::Money, E::AskApplyMoney},
        {invcol::StartPrice, S::InPlace, S::InPlace, E::Money, E::AskApplyMoney},
        {invcol::BinPrice, S::InPlace, S::InPlace, E::Money, E::AskApplyMoney},
        {invcol::Up, S::InPlace, S::InPlace, E::ClearPostNumber, E::Keep},
        {invcol::QtyMin, S::InPlace, S::InPlace, E::Keep, E::AskApplyText},
        {invcol::Category, S::InPlace, S::InPlace, E::Keep, E::AskApplyText},
        {invcol::Catalogue, S::InPlace, S::InPlace, E::Keep, E::AskApplyText},
        {invcol::MiscA, S::InPlace, S::InPlace, E::Keep, E::AskApplyText},
        {invcol::MiscB, S::InPlace, S::InPlace, E::Keep, E::AskApplyText},
        {invcol::LF, S::InPlace, S::InPlace, E::Keep, E::AskApplyText},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.key.toString().toStdString());
        EXPECT_EQ(inventoryeditstart(c.key, 1), c.startOne);
        EXPECT_EQ(inventoryeditstart(c.key, 3), c.startMany);
        EXPECT_EQ(inventoryeditend(c.key, 1), c.endOne);
        // An edit that ends with nothing selected follows the rule for a single item.
        EXPECT_EQ(inventoryeditend(c.key, 0), c.endOne);
        EXPECT_EQ(inventoryeditend(c.key, 3), c.endMany);
    }
}

// Yes copies the value into the selected rows and clears their pre-post numbers. No leaves the
// typed text in its own cell, neither formatted as money nor clearing a number.
TEST_F(InventoryEditTest, ATypedValueGoesIntoEverySelectedItemOnYesAndOnlyIntoItsCellOnNo)
{
    addThree();
    inv().setSelectedRows({1, 2, 3});
    {
        ScriptedDialogHost host;
        host.expectMessage("Confirm Apply Changes", "Apply Changes to selected Inventory Items?", MsgResult::Yes);
        typeInto(2, invcol::QtyMin, QStringLiteral("5"));
    }
    EXPECT_EQ(column(invcol::QtyMin), QStringList({"5", "5", "5"}));
    EXPECT_EQ(column(invcol::PostNumber), QStringList({"", "", ""}));
    // Reloading replaces what is in memory with the saved records, so the values compared next
    // come from storage.
    EXPECT_TRUE(loadinventorygrid());
    EXPECT_EQ(column(invcol::QtyMin), QStringList({"5", "5", "5"})) << "the edit is saved";

    // The Yes answer has changed and saved the records, so the second half needs a fresh grid with
    // the original costs and pre-post numbers.
    resetInventory();
    setupinventorygrid(inventorygrid());
    addThree();
    inv().setSelectedRows({1, 2, 3});
    {
        ScriptedDialogHost host;
        host.expectMessage("Confirm Apply Changes", "Apply Changes to selected Inventory Items?", MsgResult::No);
        typeInto(2, invcol::UnitCost, QStringLiteral("7"));
    }
    EXPECT_EQ(column(invcol::UnitCost), QStringList({"2.00", "7", "2.00"})) << "kept as typed";
    EXPECT_EQ(column(invcol::PostNumber), QStringList({"55", "55", "55"}));
}

// Row 2 lies between the selected rows but is not selected itself, so it keeps both its cost of
// 2.00 and its pre-post number. The typed 7 becomes 7.00 in rows 1 and 3.
TEST_F(InventoryEditTest, MoneyTypedForSeveralItemsIsWrittenAsMoneyInEach)
{
    addThree();
    inv().setSelectedRows({1, 3});
    ScriptedDialogHost host;
    host.expectMessage("Confirm Apply Changes", "Apply Changes to selected Inventory Items?", MsgResult::Yes);
    typeInto(1, invcol::UnitCost, QStringLiteral("7"));
    EXPECT_EQ(column(invcol::UnitCost), QStringList({"7.00", "2.00", "7.00"}));
    EXPECT_EQ(column(invcol::PostNumber), QStringList({"", "55", ""}));
}

TEST_F(InventoryEditTest, OneSelectedItemTakesItsEditWithoutAQuestion)
{
    addThree();
    inv().setSelectedRows({2});
    ScriptedDialogHost host; // any question fails the test
    typeInto(2, invcol::StartPrice, QStringLiteral("0"));
    EXPECT_EQ(invcell(inv(), 2, invcol::StartPrice), QStringLiteral(".00"));
    // Row 2 is still the selected one, yet the edit applies to row 1, the row it was typed in.
    // Reading stops at the words after the amount, and 12.345 rounds its half cent up to 12.35.
    typeInto(1, invcol::BinPrice, QStringLiteral(" 12.345 dollars"));
    EXPECT_EQ(invcell(inv(), 1, invcol::BinPrice), QStringLiteral("12.35"));
    // Every "$" is dropped before the amount is read, as in the poster's money rows.
    typeInto(1, invcol::StartPrice, QStringLiteral("$ 5"));
    EXPECT_EQ(invcell(inv(), 1, invcol::StartPrice), QStringLiteral("5.00"));
    typeInto(2, invcol::UnitCost, QStringLiteral("$$1,250.5"));
    EXPECT_EQ(invcell(inv(), 2, invcol::UnitCost), QStringLiteral("1250.50"));
    typeInto(3, invcol::Category, QStringLiteral("Lamps"));
    EXPECT_EQ(invcell(inv(), 3, invcol::PostNumber), QStringLiteral("55")) << "a category keeps the pre-post";
    typeInto(3, invcol::Up, QStringLiteral("2"));
    EXPECT_EQ(invcell(inv(), 3, invcol::PostNumber), QString()) << "a count clears it";
    // Rows 1 and 2 lost their numbers through the price and cost edits above, row 3 through the
    // count.
    EXPECT_EQ(column(invcol::PostNumber), QStringList({"", "", ""}));
}

TEST_F(InventoryEditTest, UpForSeveralItemsChangesOnlyItsCell)
{
    addThree();
    inv().setSelectedRows({1, 2, 3});
    ScriptedDialogHost host;
    typeInto(2, invcol::Up, QStringLiteral("4"));
    EXPECT_EQ(column(invcol::Up), QStringList({"", "4", ""}));
    EXPECT_EQ(column(invcol::PostNumber), QStringList({"55", "55", "55"}));
}

// The new cost is (stock x old cost + amount paid) / (stock + bought), rounded to the cent, with
// paid being the total for the purchase and not a unit price. The first case gives (4 x 10.00 +
// 80) / 10 = 12.00. Negative stock still lowers the new quantity but is left out of the average:
// -2 plus 5 makes 3 in stock, while the cost is 30 / 5 = 6.00.
TEST(Restock, AveragesTheCostInExactCents)
{
    const struct {
        const char* name;
        QString qtyin, cost, bought, paid;
        QString newqty, newcost;
    } cases[] = {
        {"averaged", "4", "10.00", "6", "80", "10", "12.00"},
        {"negative stock weighs nothing", "-2", "5.00", "5", "30", "3", "6.00"},
        {"empty record", "", "", "3", "10.00", "3", "3.33"},
        {"half a cent up", "1", ".01", "1", ".00", "2", ".01"},
        {"third of a cent down", "2", "1.00", "1", "1.00", "3", "1.00"},
        {"below one dollar", "0", "4.00", "4", "1.00", "4", ".25"},
        {"words after the quantity", "1", "1.00", "3 boxes", "$3.00", "4", "1.00"},
        {"binary fractions would miss", "3", ".10", "7", ".70", "10", ".10"},
        {"a stock with a fraction keeps it", "2.5", "2.00", "2", "9.00", "4.5", "3.11"},
        {"a negative part weighs nothing", "-0.5", "3.00", "2", "5.00", "1.5", "2.50"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::optional<RestockValues> values = restockvalues(c.qtyin, c.cost, c.bought, c.paid);
        ASSERT_TRUE(values);
        EXPECT_EQ(values->qtyin, c.newqty);
        EXPECT_EQ(values->unitcost, c.newcost);
    }
}

// Both functions return an empty optional for such a quantity. Words after a whole number are
// allowed, as "3 boxes" above shows, but a fraction is not cut down to its whole part.
TEST(Restock, RefusesAQuantityThatIsNoWholeNumberAboveZero)
{
    for (const char* bought : {"0", "-3", "", "boxes", "1.5"}) {
        SCOPED_TRACE(bought);
        EXPECT_FALSE(restockquantity(QString::fromUtf8(bought)));
        EXPECT_FALSE(restockvalues("4", "1.00", QString::fromUtf8(bought), "4.00"));
    }
    // The cost equals 2^63 - 1 cents, the largest signed 64-bit value, so four units of it cannot
    // be held as a whole number of cents.
    EXPECT_FALSE(restockvalues("4", "92233720368547758.07", "1", "1.00")) << "beyond whole cents";
}

TEST_F(InventoryEditTest, TheRestockWindowWritesStockAndCostOnApplyAndNothingOnCancel)
{
    addThree();
    // The window is driven directly: a refused Apply keeps it, a good one accepts it.
    restockform form;
    form.setitem(QStringLiteral("Lamp"));
    QLineEdit* quantity = form.findChild<QLineEdit*>(QStringLiteral("Text1"));
    QLineEdit* paid = form.findChild<QLineEdit*>(QStringLiteral("Text2"));
    {
        ScriptedDialogHost host;
        host.expectMessage("ReStock Inventory", "Enter the Quantity Purchased: a whole number above 0.", MsgResult::Ok);
        quantity->setText(QStringLiteral("0"));
        form.Command1_Click();
        EXPECT_NE(form.result(), QDialog::Accepted);
    }
    quantity->setText(QStringLiteral("6 more"));
    paid->setText(QStringLiteral(".5"));
    // A good Apply also rewrites both fields in the form they were understood: "6 more" becomes 6
    // and ".5" becomes ".50".
    form.Command1_Click();
    EXPECT_EQ(form.result(), QDialog::Accepted);
    EXPECT_EQ(quantity->text(), QStringLiteral("6"));
    EXPECT_EQ(paid->text(), QStringLiteral(".50"));

    // Gives the record stock and cost with a known average: 4 at 10.00 plus 6 for 80 makes 10 at
    // 12.00.
    setinvcell(inv(), 1, invcol::QtyIn, QStringLiteral("4"));
    setinvcell(inv(), 1, invcol::UnitCost, QStringLiteral("10.00"));
    {
        ScriptedDialogHost host;
        // The two scripted answers are used in order: the first call to restockinventoryitem gets
        // Apply, the second gets Cancel after a quantity was already typed.
        host.expectDialog(QStringLiteral("restockform"), [](QDialog& form) {
            form.findChild<QLineEdit*>(QStringLiteral("Text1"))->setText(QStringLiteral("6"));
            form.findChild<QLineEdit*>(QStringLiteral("Text2"))->setText(QStringLiteral("80"));
            form.findChild<QPushButton*>(QStringLiteral("Command1"))->click();
            return form.result();
        });
        host.expectDialog(QStringLiteral("restockform"), [](QDialog& form) {
            form.findChild<QLineEdit*>(QStringLiteral("Text1"))->setText(QStringLiteral("6"));
            form.findChild<QPushButton*>(QStringLiteral("Command2"))->click();
            return form.result();
        });
        restockinventoryitem(1);
        EXPECT_EQ(invcell(inv(), 1, invcol::QtyIn), QStringLiteral("10"));
        EXPECT_EQ(invcell(inv(), 1, invcol::UnitCost), QStringLiteral("12.00"));
        // Restocking through the window leaves the pre-post number alone, unlike a quantity or
        // cost typed into the cell of a single item.
        EXPECT_EQ(invcell(inv(), 1, invcol::PostNumber), QStringLiteral("55"));
        restockinventoryitem(1);
        EXPECT_EQ(invcell(inv(), 1, invcol::QtyIn), QStringLiteral("10")) << "Cancel changes nothing";
    }
    ASSERT_TRUE(loadinventorygrid());
    EXPECT_EQ(invcell(inv(), 1, invcol::UnitCost), QStringLiteral("12.00")) << "the restock is saved";
}

} // namespace

} // namespace bm::inventoryedit_test
