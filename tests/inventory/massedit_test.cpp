/*
 * Checks mass editing of inventory items at three levels: turning a typed tax rate into text,
 * applying a set of fields to one listing grid and its inventory record, and running the whole
 * dialog over selected rows. The first two levels call the edit functions directly on grids in
 * memory. The dialog runs go through listing files and a saved inventory on disk, with a scripted
 * host that answers each form and message box. A script is queued before massedititems() is
 * called, and a pending count of 0 afterwards shows that all of it was used.
 */
#include "inventorykit.h"

#include "core/hooks.h"
#include "core/windowstate.h"
#include "inventory/massedit.h"
#include "inventory/ui/inventoryeditform.h"
#include "listing/storecategories.h"
#include "platform/dialogs.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

#include <functional>
#include <memory>

namespace bm::massedit_test {

using namespace inventory_test;
using test::ScriptedDialogHost;

namespace {

using Cells = std::vector<std::tuple<int, int, QString>>;

// The rate is rounded to three decimals and written without a leading zero, so text compared
// against it must be ".500" and not "0.500".
TEST(MassEditTaxRate, ApplyChangesWritesTheRateWithThreeDecimals)
{
    // Text that is no number counts as zero ("abc" gives ".000"), and whatever follows a leading
    // number is dropped ("6%" gives "6.000"). Surrounding space is ignored and the fourth decimal
    // rounds: " 12.3456" becomes "12.346". A negative rate keeps its sign.
    const std::pair<const char*, const char*> cases[] = {
        {"7", "7.000"}, {"8.25", "8.250"}, {"0", ".000"},        {"abc", ".000"},
        {"0.5", ".500"}, {" 12.3456", "12.346"}, {"6%", "6.000"}, {"-1", "-1.000"},
    };
    for (const auto& [typed, written] : cases)
        EXPECT_EQ(masstaxrate(QString::fromUtf8(typed)), QString::fromUtf8(written)) << typed;
}

// Shared base of the direct tests and the dialog runs. It builds listings in memory, so the direct
// tests need no listing file.
class MassEditTest : public InventoryTest
{
protected:
    // A listing as the poster saves it, before any mass edit.
    static void fillListing(Grid& listing, const Cells& cells)
    {
        // The standard listing layout comes first and the given cells go on top, so a test names
        // only the cells that matter to it.
        initpostgrid(listing);
        for (const auto& [row, col, text] : cells)
            listing.setTextMatrix(row, col, text);
    }
    // The check state is held apart from the cell's text, which is why the table below lists
    // checks separately from texts.
    static bool ticked(const Grid& listing, int row) { return listing.CellChecked(row, 1) == CellCheck::Checked; }
};

// Each case starts from the same listing and record, fills in one or two fields and compares the
// outcome. An empty field means "leave alone", while 0, "none" or "Off" clears certain fields; the
// cases pin down which word does so for which field.
TEST_F(MassEditTest, EachFieldChangesItsRowsOfTheListingAndTheRecord)
{
    // The spaces around the picture names are deliberate: the gallery cases expect "g.jpg", so
    // they also show that the name is trimmed. Row 23 is not set here, so the code expected there
    // must not depend on this list.
    const Cells before = {{2, 1, "3 Days"},  {2, 2, "3"},         {4, 1, "1"},     {6, 1, "1.00"},
                          {7, 1, "2.00"},    {8, 1, "9.00"},      {10, 1, "Old"},  {10, 2, "1"},
                          {11, 1, "Old2"},   {11, 2, "2"},        {13, 1, " one.jpg "},
                          {18, 1, " g.jpg "}, {35, 1, "1.00"},    {35, 2, "calc"}, {36, 1, ".50"},
                          {39, 1, "CA"},     {40, 1, "8.250"},    {44, 1, "http://old.example/"},
                          {1, 1, "<img src=http://old.example/a.jpg><img src=http://old.example/b.jpg>"},
                          {57, 1, "old@example.com"},             {66, 1, "Pay soon"},
                          {72, 1, "x"}};
    // Only the cells named in a case are compared, so an empty list checks nothing for that part.
    // The code is the one passed to both edit functions: with "0" the quantity decides between
    // Regular and Dutch, with "7" the item's type stays as it was.
    const struct {
        const char* name;
        std::function<void(MassEditFields&)> fields;
        const char* code;
        Cells listing;                      // cells expected afterwards
        std::vector<std::pair<int, bool>> checks;   // check boxes expected afterwards
        Record record;                      // inventory cells expected afterwards
    } cases[] = {
        {"nothing filled in", [](MassEditFields&) {}, "0", {{2, 1, "3 Days"}, {23, 2, "0"}, {40, 1, "8.250"}}, {}, {}},
        {"duration GTC", [](MassEditFields& f) { f.duration = "gtc"; }, "0", {{2, 1, "GTC"}, {2, 2, "GTC"}}, {}, {}},
        {"duration in days", [](MassEditFields& f) { f.duration = "7"; }, "0", {{2, 1, "7 Days"}, {2, 2, "7"}}, {}, {}},
        {"tax rate 0 removes the tax", [](MassEditFields& f) { f.taxrate = ".000"; }, "0",
         {{40, 1, ""}, {39, 1, "none"}}, {}, {}},
        {"tax rate", [](MassEditFields& f) { f.taxrate = "7.000"; }, "0", {{40, 1, "7.000"}, {39, 1, "CA"}}, {}, {}},
        {"starting bid", [](MassEditFields& f) { f.startingbid = "5.00"; }, "0", {{6, 1, "5.00"}}, {},
         {{invcol::StartPrice, "5.00"}}},
        {"a starting bid of 0 is not cleared", [](MassEditFields& f) { f.startingbid = ".00"; }, "0", {{6, 1, "1.00"}},
         {}, {{invcol::StartPrice, "7.00"}}},
        {"a MISC field", [](MassEditFields& f) { f.misckey = "<MISC2>"; f.misc = "Hello"; }, "0",
         {{71, 1, "Hello"}, {72, 1, "x"}}, {}, {}},
        {"a MISC field cleared with 0", [](MassEditFields& f) { f.misckey = "<MISC3>"; f.misc = "0"; }, "0",
         {{72, 1, ""}}, {}, {}},
        {"PayPal address", [](MassEditFields& f) { f.paypal = "me@example.com"; }, "0", {{57, 1, "me@example.com"}},
         {{56, true}}, {}},
        {"PayPal off", [](MassEditFields& f) { f.paypal = "Off"; }, "0", {{57, 1, ""}}, {{56, false}}, {}},
        {"payment instructions", [](MassEditFields& f) { f.instructions = "Within 3 days"; }, "0",
         {{66, 1, "Within 3 days"}}, {}, {}},
        {"reserve", [](MassEditFields& f) { f.reserve = "12"; }, "0", {{7, 1, "12.00"}}, {}, {}},
        {"reserve 0 clears it", [](MassEditFields& f) { f.reserve = "0"; }, "0", {{7, 1, ""}}, {}, {}},
        {"Buy It Now", [](MassEditFields& f) { f.binprice = "3.5"; }, "0", {{8, 1, "3.50"}}, {},
         {{invcol::BinPrice, "3.50"}}},
        {"Buy It Now cleared", [](MassEditFields& f) { f.binprice = "none"; }, "0", {{8, 1, ""}}, {},
         {{invcol::BinPrice, ""}}},
        {"shipping charges", [](MassEditFields& f) { f.shipfirst = "4"; f.shipadditional = "-1"; }, "0",
         {{35, 1, "4.00"}, {35, 2, "calc"}, {36, 1, ""}}, {}, {}},
        {"no gallery sets the picture aside", [](MassEditFields& f) { f.gallery = "NO"; }, "0",
         {{18, 1, ""}, {69, 2, "g.jpg"}}, {}, {}},
        {"gallery keeps the picture there", [](MassEditFields& f) { f.gallery = "YES"; }, "0", {{18, 1, "g.jpg"}}, {},
         {}},
        {"category with its number", [](MassEditFields& f) { f.category = "Art|123"; }, "0",
         {{10, 1, "Art"}, {10, 2, "123"}}, {}, {}},
        {"category without a bar; 0 is a category", [](MassEditFields& f) { f.category = "0"; }, "0",
         {{10, 1, "0"}, {10, 2, "0"}}, {}, {}},
        {"second category split at the first bar", [](MassEditFields& f) { f.category2 = "A|B|C"; }, "0",
         {{11, 1, "A"}, {11, 2, "B|C"}}, {}, {}},
        {"second category cleared with 0", [](MassEditFields& f) { f.category2 = "0"; }, "0",
         {{11, 1, ""}, {11, 2, ""}}, {}, {}},
        {"a lot makes an auction Dutch", [](MassEditFields& f) { f.quantity = "3"; }, "0", {{4, 1, "3"}}, {},
         {{invcol::Type, "Dutch"}}},
        {"one item makes it Regular", [](MassEditFields& f) { f.quantity = "1"; }, "0", {{4, 1, "1"}}, {},
         {{invcol::Type, "Regular"}}},
        {"1.5 is a lot", [](MassEditFields& f) { f.quantity = "1.5"; }, "0", {}, {}, {{invcol::Type, "Dutch"}}},
        {"a store item keeps its type", [](MassEditFields& f) { f.quantity = "3"; }, "7", {{4, 1, "3"}, {23, 2, "7"}},
         {}, {{invcol::Type, "Dutch-before"}}},
        {"picture host, in the description too", [](MassEditFields& f) { f.hosturl = "http://new.example/pics"; }, "0",
         {{44, 1, "http://new.example/pics/"},
          {1, 1, "<img src=http://new.example/pics/a.jpg><img src=http://new.example/pics/b.jpg>"}},
         {}, {}},
        {"immediate payment", [](MassEditFields& f) { f.immediatepay = "YES"; }, "0", {}, {{65, true}}, {}},
        {"no immediate payment", [](MassEditFields& f) { f.immediatepay = "NO"; }, "0", {}, {{65, false}}, {}},
    };
    // Listing and record are rebuilt on every pass, so no case sees what an earlier one changed.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Grid listing;
        fillListing(listing, before);
        Grid& inv = inventorygrid();
        // The inventory grid outlives the loop pass, so it is cut back to its heading row before
        // the item is added.
        inv.setRows(1);
        // "Dutch-before" is a type no edit writes. With it the store case can tell a type left
        // alone from one newly set to "Dutch". The prices likewise differ from the listing's own,
        // 7.00 against 1.00, so a value copied from the listing would show.
        const int row = addItem(inv, {{invcol::Item, "Lamp"}, {invcol::Type, "Dutch-before"},
                                      {invcol::StartPrice, "7.00"}, {invcol::BinPrice, "9.00"}});
        MassEditFields fields;
        // A MISC key is always chosen, as in the dialog, where <MISC1> is preselected. With no
        // MISC text beside it nothing may be written. The case's own function runs afterwards, so
        // it can replace the key.
        fields.misckey = QStringLiteral("<MISC1>");
        c.fields(fields);
        // Listing and record are changed by two separate calls that must be given the same code
        // and fields, or the two would disagree about the item.
        applymassedit(listing, QString::fromUtf8(c.code), fields);
        applymassedittorecord(inv, row, QString::fromUtf8(c.code), fields);
        for (const auto& [r, col, text] : c.listing)
            EXPECT_EQ(listing.TextMatrix(r, col), text) << "row " << r << " column " << col;
        for (const auto& [r, on] : c.checks)
            EXPECT_EQ(ticked(listing, r), on) << "row " << r;
        for (const auto& [key, text] : c.record)
            EXPECT_EQ(invcell(inv, row, key), text) << key.toString().toStdString();
    }
}

// A picture already in the gallery cell wins, then the one set aside in row 69, then the first
// image in row 13.
TEST_F(MassEditTest, YesGalleryBringsBackThePictureSetAsideOrTheFirstImage)
{
    // The first and third cases fill two sources at once, which is what proves the order; the
    // second leaves only the image name, and its spaces must go.
    const std::pair<Cells, const char*> cases[] = {
        {{{69, 2, "aside.jpg"}, {13, 1, "one.jpg"}}, "aside.jpg"},
        {{{13, 1, " one.jpg "}}, "one.jpg"},
        {{{18, 1, " here.jpg "}, {69, 2, "aside.jpg"}}, "here.jpg"},
    };
    MassEditFields fields;
    fields.gallery = QStringLiteral("YES");
    for (const auto& [cells, gallery] : cases) {
        Grid listing;
        fillListing(listing, cells);
        applymassedit(listing, QStringLiteral("0"), fields);
        EXPECT_EQ(listing.TextMatrix(18, 1), QString::fromUtf8(gallery));
    }
}

// Three selected items: a pre-posted one, one without a listing file, a store item.
class MassEditRunTest : public MassEditTest
{
protected:
    // Rows 1 to 3 become Lamp, Clock and Vase, which are selected, and row 4 is Desk, which is
    // not.
    void SetUp() override
    {
        MassEditTest::SetUp();
        // Column 2 of row 23 holds the listing's code: "0" for the auction, "7" for the store
        // item. It decides later whether a quantity of 4 changes the type.
        lampFile = writeListing({{0, 1, "Lamp"}, {23, 2, "0"}, {4, 1, "1"}, {8, 1, "9.00"}});
        vaseFile = writeListing({{0, 1, "Vase"}, {23, 2, "7"}, {4, 1, "1"}});
        Grid& inv = inventorygrid();
        addItem(inv, {{invcol::Item, "Lamp"}, {invcol::Type, "Regular"}, {invcol::PostNumber, "123"}});
        addItem(inv, {{invcol::Item, "Clock"}, {invcol::Type, "Regular"}, {invcol::PostNumber, "-1"}});
        addItem(inv, {{invcol::Item, "Vase"}, {invcol::Type, "Store"}});
        // Desk stays unselected as the control: its post number 9 must survive every run.
        addItem(inv, {{invcol::Item, "Desk"}, {invcol::Type, "Regular"}, {invcol::PostNumber, "9"}});
        // Saved up front so that a run can be judged by the data file, either reloaded or compared
        // byte for byte.
        ASSERT_TRUE(saveinventorygrid());
        // massedititems() opens nothing unless the inventory grid is the one shown.
        windowstate().workarea.show(WorkAreaGrid::Inventory);
        inv.setSelectedRows({1, 2, 3});
    }
    // Queues one answer to the mass edit form. The steps are captured by copy because they run
    // only when massedititems() opens the form, long after the argument passed here is gone. The
    // form's own result goes back to the host, so the button pressed in the steps decides how the
    // form ended.
    static void expectEditForm(ScriptedDialogHost& host, const std::function<void(QDialog&)>& steps)
    {
        host.expectDialog(QStringLiteral("inventoryeditform"), [steps](QDialog& dialog) {
            EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Mass Edit Inventory"));
            steps(dialog);
            return dialog.result();
        });
    }
    static void type(QDialog& dialog, const char* box, const QString& text)
    {
        dialog.findChild<QLineEdit*>(QString::fromUtf8(box))->setText(text);
    }
    static void press(QDialog& dialog, const char* button)
    {
        dialog.findChild<QPushButton*>(QString::fromUtf8(button))->click();
    }
    // Post numbers of all items in row order, with an empty place for an item that has none: the
    // starting state reads "123,-1,,9".
    static QString postNumbers()
    {
        QStringList numbers;
        for (int r = 1; r < inventorygrid().Rows(); ++r)
            numbers << invcell(inventorygrid(), r, invcol::PostNumber);
        return numbers.join(u',');
    }
    // Reads the file into a new grid, so the checks see what was written to disk and not a grid
    // the edit worked on.
    static std::unique_ptr<Grid> listing(const QString& path)
    {
        auto grid = std::make_unique<Grid>();
        initpostgrid(*grid);
        loadpostfile(*grid, path);
        return grid;
    }

    // Clock has no path here because no listing is written for it; it is the item that must fail.
    QString lampFile;
    QString vaseFile;
};

TEST_F(MassEditRunTest, ApplyChangesRewritesTheSelectedListingsAndSavesTheRecords)
{
    ScriptedDialogHost host;
    expectEditForm(host, [](QDialog& dialog) {
        EXPECT_EQ(dialog.findChild<QComboBox*>(QStringLiteral("Combo1"))->currentText(), QStringLiteral("<MISC1>"));
        EXPECT_TRUE(dialog.findChild<QRadioButton*>(QStringLiteral("Option1"))->isChecked());
        EXPECT_TRUE(dialog.findChild<QRadioButton*>(QStringLiteral("Option4"))->isChecked());
        // Text8 is the quantity, Text5 the Buy It Now price and Text13 the tax rate, as the
        // listing cells checked below show. The spaces around the 4 must not reach the listing.
        type(dialog, "Text8", QStringLiteral(" 4 "));
        type(dialog, "Text5", QStringLiteral("15"));
        type(dialog, "Text13", QStringLiteral("7"));
        press(dialog, "Command1");
        // Applying also puts the rate back into its box in the three-decimal form.
        EXPECT_EQ(dialog.findChild<QLineEdit*>(QStringLiteral("Text13"))->text(), QStringLiteral("7.000"));
    });
    host.expectMessage("Confirm Edit Inventory", "Apply Changes to Selected Inventory Items?", MsgResult::Yes);
    // An item that fails does not stop the run: Clock is named here, and Vase, which comes after
    // it, is still changed.
    host.expectMessage("Error Editing Inventory", "These listings could not be changed:\nClock: no saved listing",
                       MsgResult::Ok);
    // The total counts the selected items and the first number only those changed, so Clock makes
    // it 2 of 3.
    host.expectMessage("Inventory Changes Applied", "Changes Applied to 2 of 3 Selected Items", MsgResult::Ok);
    massedititems();
    EXPECT_EQ(host.pending(), 0);

    EXPECT_EQ(postNumbers(), QStringLiteral(",,,9")) << "every selected item is posted anew; the other keeps its own";
    for (const QString& path : {lampFile, vaseFile}) {
        const auto changed = listing(path);
        EXPECT_EQ(changed->TextMatrix(4, 1), QStringLiteral("4"));
        EXPECT_EQ(changed->TextMatrix(8, 1), QStringLiteral("15.00"));
        EXPECT_EQ(changed->TextMatrix(40, 1), QStringLiteral("7.000"));
    }
    EXPECT_EQ(windowstate().status.text(), QStringLiteral("Done"));
    // Reloading replaces the grid in memory, so the values below come from the saved file.
    ASSERT_TRUE(loadinventorygrid());
    const Grid& saved = inventorygrid();
    // A quantity of 4 turns Lamp from Regular into Dutch, while Vase, whose listing has code 7,
    // remains a Store item.
    EXPECT_EQ(invcell(saved, 1, invcol::Type), QStringLiteral("Dutch"));
    EXPECT_EQ(invcell(saved, 3, invcol::Type), QStringLiteral("Store"));
    EXPECT_EQ(invcell(saved, 1, invcol::BinPrice), QStringLiteral("15.00"));
    EXPECT_EQ(invcell(saved, 2, invcol::BinPrice), QString()) << "an item without its listing is not changed";
    EXPECT_EQ(invcell(saved, 1, invcol::PostNumber), QString()) << "saved";
}

TEST_F(MassEditRunTest, AListingThatCannotBeReadIsNamedAndNotCounted)
{
    // The file still exists but cannot be loaded, a different failure from Clock's missing
    // listing.
    writeBytes(vaseFile, QByteArray("not a listing"));
    ScriptedDialogHost host;
    expectEditForm(host, [](QDialog& dialog) {
        type(dialog, "Text8", QStringLiteral("4"));
        press(dialog, "Command1");
    });
    host.expectMessage("Confirm Edit Inventory", "Apply Changes to Selected Inventory Items?", MsgResult::Yes);
    // Matched in part only, because the reason given after Vase is not fixed by this test.
    host.expectMessage("Error Editing Inventory", test::containing(QStringLiteral("Clock: no saved listing\nVase")),
                       MsgResult::Ok);
    host.expectMessage("Inventory Changes Applied", "Changes Applied to 1 of 3 Selected Items", MsgResult::Ok);
    massedititems();
    EXPECT_EQ(host.pending(), 0);
    EXPECT_EQ(readBytes(vaseFile), QByteArray("not a listing")) << "left as it was";
    EXPECT_EQ(listing(lampFile)->TextMatrix(4, 1), QStringLiteral("4"));
}

// Three runs end without applying: Cancel, No at the confirmation, and the Return Policy button.
// Each types a quantity first, so there is something that could wrongly be written.
TEST_F(MassEditRunTest, CancelNoAndAHandedOverOperationApplyNothingTyped)
{
    // Whole files are compared, which also catches a rewrite that changes cells no test names.
    const QByteArray lamp = readBytes(lampFile);
    const QByteArray records = readBytes(inventorydatafile());
    ScriptedDialogHost host;
    expectEditForm(host, [](QDialog& dialog) {
        type(dialog, "Text8", QStringLiteral("4"));
        press(dialog, "Command2");
    });
    expectEditForm(host, [](QDialog& dialog) {
        type(dialog, "Text8", QStringLiteral("4"));
        press(dialog, "Command1");
    });
    host.expectMessage("Confirm Edit Inventory", "Apply Changes to Selected Inventory Items?", MsgResult::No);
    expectEditForm(host, [](QDialog& dialog) {
        type(dialog, "Text8", QStringLiteral("4"));
        press(dialog, "Command3");
    });
    // The Return Policy button hands over to the mass edit of the return policy, which asks for it
    // (and is cancelled) once the dialog has closed.
    host.expectDialog(QStringLiteral("returnpolicyform"), [](QDialog& dialog) {
        // Checked while the second form is open, since a check after the run could not tell when a
        // change was made.
        EXPECT_EQ(postNumbers(), QStringLiteral("123,-1,,9")) << "nothing was applied before it";
        press(dialog, "Command3");
        return dialog.result();
    });
    // Each run takes the next queued form, in the order Cancel, No, Return Policy.
    for (int run = 0; run < 3; ++run)
        massedititems();
    EXPECT_EQ(host.pending(), 0);
    EXPECT_EQ(readBytes(lampFile), lamp);
    EXPECT_EQ(readBytes(inventorydatafile()), records);
    EXPECT_EQ(postNumbers(), QStringLiteral("123,-1,,9"));

    // Not while the records are shown.
    windowstate().workarea.hide(WorkAreaGrid::Inventory);
    massedititems();
    // Three edit forms, one confirmation and one return policy form make five entries; the call
    // with the grid hidden must add none.
    EXPECT_EQ(host.log().size(), 5u);
}

// Unlike the typed fields, a store category is written as soon as it is confirmed, so cancelling
// the form afterwards does not undo it.
TEST_F(MassEditRunTest, TheStoreCategoryOfTheSelectedListingsChangesAtOnceAndIsSaved)
{
    // The empty second name tests the numbering. The chooser leaves it out, so index 1 is Maps,
    // yet Maps keeps its place in the full list and is stored with number 3.
    ASSERT_TRUE(writestorecategories({QStringLiteral("Pottery"), QString(), QStringLiteral("Maps")}));
    // Builds the answer to one category chooser. The values are captured by copy because the
    // returned function runs later, when the chooser opens.
    const auto choose = [](int index, bool unchanged) {
        return [index, unchanged](QDialog& chooser) {
            chooser.findChild<QComboBox*>(QStringLiteral("Combo1"))->setCurrentIndex(index);
            if (unchanged)
                chooser.findChild<QAbstractButton*>(QStringLiteral("Check1"))->setChecked(true);
            chooser.accept();
            return chooser.result();
        };
    };
    ScriptedDialogHost host;
    expectEditForm(host, [](QDialog& dialog) {
        type(dialog, "Text8", QStringLiteral("4"));
        press(dialog, "Command9");   // Store Category II: left unchanged
        press(dialog, "Command7");   // Store Category: No
        press(dialog, "Command7");
        EXPECT_EQ(dialog.result(), 0) << "the dialog stays open";
        press(dialog, "Command2");
    });
    // The choosers open while the edit form is still up, one for each button press. The first is
    // accepted as unchanged, so no confirmation follows it; the second is refused and the third
    // confirmed.
    host.expectDialog(QStringLiteral("storecatform"), choose(0, true));
    host.expectDialog(QStringLiteral("storecatform"), choose(1, false));
    host.expectMessage("Confirm Edit Store Category", "Edit Store Category for Selected Items?", MsgResult::No);
    host.expectDialog(QStringLiteral("storecatform"), choose(1, false));
    host.expectMessage("Confirm Edit Store Category", "Edit Store Category for Selected Items?", MsgResult::Yes);
    host.expectMessage("Error Editing Inventory", test::containing(QStringLiteral("Clock")), MsgResult::Ok);
    host.expectMessage("Store Categories Changed", "Store Category Changed for 2 of 3 Selected Items", MsgResult::Ok);
    massedititems();
    EXPECT_EQ(host.pending(), 0);

    for (const QString& path : {lampFile, vaseFile}) {
        const auto changed = listing(path);
        // Row 24 takes the category's name in column 1 and its number in column 2; row 25, the
        // second category, stays empty because its chooser was left unchanged.
        EXPECT_EQ(changed->TextMatrix(24, 1), QStringLiteral("Maps"));
        EXPECT_EQ(changed->TextMatrix(24, 2), QStringLiteral("3"));
        EXPECT_EQ(changed->TextMatrix(25, 1), QString());
        EXPECT_EQ(changed->TextMatrix(4, 1), QStringLiteral("1")) << "the typed quantity was cancelled";
    }
    ASSERT_TRUE(loadinventorygrid());
    // A category change clears the post numbers of all selected items, Clock included, though its
    // listing could not be changed.
    EXPECT_EQ(postNumbers(), QStringLiteral(",,,9")) << "saved without their pre-posts";
}

} // namespace
} // namespace bm::massedit_test
