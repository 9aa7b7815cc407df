/*
 * Plays a seller typing into the mass edit dialog and checks what reaches the disk. The fixture
 * writes one listing file and one inventory row of the same title, saves the inventory and selects
 * the row. A scripted host holds the answers to the dialog and the message boxes, so they must be
 * queued before massedititems() runs. Wrong entries come first and must leave the listing's bytes
 * as they were; then one set of right entries is applied, and both the listing and the inventory
 * are read back from the disk.
 */
#include "inventorykit.h"

#include "core/hooks.h"
#include "core/windowstate.h"
#include "inventory/massedit.h"
#include "inventory/ui/inventoryeditform.h"
#include "platform/dialogs.h"

#include <QLineEdit>
#include <QPushButton>

#include <memory>

// What the seller types into the "Mass Edit Inventory" dialog before it reaches every selected
// listing: a price, charge, quantity or duration that is not one is refused in the dialog.
namespace bm::masseditinput_test {

using namespace inventory_test;
using test::ScriptedDialogHost;

class MassEditInput : public InventoryTest
{
protected:
    void SetUp() override
    {
        InventoryTest::SetUp();
        // Each entry is row, column and text. The test reads the same cells back: reserve at (7,
        // 1), BIN price at (8, 1), starting bid at (6, 1), first item's shipping at (35, 1),
        // quantity at (4, 1) and duration at (2, 1).
        lampFile = writeListing({{0, 1, "Lamp"}, {23, 2, "0"}, {2, 1, "7 Days"}, {2, 2, "7"}, {4, 1, "1"},
                                 {6, 1, "5.00"}, {7, 1, "20.00"}, {8, 1, "30.00"}, {35, 1, "4.00"}, {36, 1, "1.00"}});
        Grid& inv = inventorygrid();
        addItem(inv, {{invcol::Item, "Lamp"}, {invcol::Type, "Regular"}, {invcol::StartPrice, "5.00"},
                      {invcol::BinPrice, "30.00"}});
        ASSERT_TRUE(saveinventorygrid());
        windowstate().workarea.show(WorkAreaGrid::Inventory);
        inv.setSelectedRows({1});
    }
    // Loads the file into a new grid, set up by initpostgrid() first, so the checks see what was
    // saved and not a grid that the edit had in memory.
    static std::unique_ptr<Grid> listing(const QString& path)
    {
        auto grid = std::make_unique<Grid>();
        initpostgrid(*grid);
        loadpostfile(*grid, path);
        return grid;
    }

    QString lampFile;
};

// Each wrong entry is named, the dialog stays open with its box to type again, and nothing reaches
// the listing; what is typed right then is applied as typed ("$1,250.50" is 1250.50).
TEST_F(MassEditInput, ANumberTypedWrongIsRefusedInTheDialog)
{
    // A comma is taken in "$1,250.50" further down but not in "94,50", and "7 Days" is refused in
    // the box although the listing's own cell (2, 1) holds that text.
    const struct {
        const char* box;
        const char* typed;
        const char* title;
        const char* field;
    } cases[] = {
        {"Text4", "12abc", "Invalid Amount", "Reserve"},
        {"Text4", "94,50", "Invalid Amount", "Reserve"},
        {"Text5", "-5", "Invalid Amount", "BIN Price"},
        {"Text5", "$", "Invalid Amount", "BIN Price"},
        {"Text3", "ten", "Invalid Amount", "Starting Bid"},
        {"Text6", "4.5.0", "Invalid Amount", "S&H 1st Item"},
        {"Text7", "1..", "Invalid Amount", "S&H Additional Items"},
        {"Text8", "three", "Invalid Number", "Quantity"},
        {"Text8", "2 or 3", "Invalid Number", "Quantity"},
        {"Text1", "seven", "Invalid Number", "duration"},
        {"Text1", "7 Days", "Invalid Number", "duration"},
    };
    const QByteArray before = readBytes(lampFile);
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.box) + " " + c.typed);
        ScriptedDialogHost host;
        // The steps run inside massedititems(), while the dialog is open; the click on Command1
        // brings up the message box queued below, and its Ok returns here.
        host.expectDialog(QStringLiteral("inventoryeditform"), [&](QDialog& d) {
            QLineEdit* box = d.findChild<QLineEdit*>(QString::fromUtf8(c.box));
            box->setText(QString::fromUtf8(c.typed));
            d.findChild<QPushButton*>(QStringLiteral("Command1"))->click();
            EXPECT_EQ(d.result(), 0) << "still open";
            EXPECT_EQ(box->text(), QString::fromUtf8(c.typed)) << "left to be typed again";
            d.findChild<QPushButton*>(QStringLiteral("Command2"))->click();
            return d.result();
        });
        host.expectMessage(c.title, test::containing(QStringLiteral("\"%1\" is not").arg(QString::fromUtf8(c.typed))),
                           MsgResult::Ok);
        massedititems();
        EXPECT_EQ(host.pending(), 0);
        // The expected message matches on the typed text; the field's name is looked for here, in
        // the text of the box that was shown.
        for (const test::ShownPrompt& shown : host.log()) {
            if (shown.title == QString::fromUtf8(c.title)) {
                EXPECT_TRUE(shown.text.contains(QString::fromUtf8(c.field))) << shown.text.toStdString();
            }
        }
        EXPECT_EQ(readBytes(lampFile), before);
    }

    // Right entries, as the poster reads them.
    ScriptedDialogHost host;
    host.expectDialog(QStringLiteral("inventoryeditform"), [](QDialog& d) {
        d.findChild<QLineEdit*>(QStringLiteral("Text4"))->setText(QStringLiteral(" $1,250.50 "));
        d.findChild<QLineEdit*>(QStringLiteral("Text5"))->setText(QStringLiteral("0"));
        d.findChild<QLineEdit*>(QStringLiteral("Text3"))->setText(QStringLiteral("$ 12"));
        d.findChild<QLineEdit*>(QStringLiteral("Text6"))->setText(QStringLiteral("$$4.5"));
        d.findChild<QLineEdit*>(QStringLiteral("Text8"))->setText(QStringLiteral("3"));
        d.findChild<QLineEdit*>(QStringLiteral("Text1"))->setText(QStringLiteral("gtc"));
        d.findChild<QPushButton*>(QStringLiteral("Command1"))->click();
        return d.result();
    });
    host.expectMessage("Confirm Edit Inventory", "Apply Changes to Selected Inventory Items?", MsgResult::Yes);
    host.expectMessage("Inventory Changes Applied", "Changes Applied to 1 of 1 Selected Items", MsgResult::Ok);
    massedititems();
    EXPECT_EQ(host.pending(), 0);
    const auto after = listing(lampFile);
    EXPECT_EQ(after->TextMatrix(7, 1), QStringLiteral("1250.50"));
    EXPECT_EQ(after->TextMatrix(8, 1), QString()) << "0 removes the Buy It Now";
    EXPECT_EQ(after->TextMatrix(6, 1), QStringLiteral("12.00"));
    EXPECT_EQ(after->TextMatrix(35, 1), QStringLiteral("4.50")) << "every \"$\" dropped, as the poster's rows read it";
    // A quantity of 3 where the listing had 1 also turns the inventory row's type from Regular to
    // Dutch, checked after the reload below.
    EXPECT_EQ(after->TextMatrix(4, 1), QStringLiteral("3"));
    EXPECT_EQ(after->TextMatrix(2, 1), QStringLiteral("GTC"));
    // Reloaded from the disk, so a change made in the grid but not saved would fail the checks
    // that follow.
    ASSERT_TRUE(loadinventorygrid());
    EXPECT_EQ(invcell(inventorygrid(), 1, invcol::Type), QStringLiteral("Dutch"));
    EXPECT_EQ(invcell(inventorygrid(), 1, invcol::StartPrice), QStringLiteral("12.00"));
    EXPECT_EQ(invcell(inventorygrid(), 1, invcol::BinPrice), QString());
}

} // namespace bm::masseditinput_test
