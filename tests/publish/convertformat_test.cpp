/*
 * Runs the command that converts selected inventory items between regular, fixed price and store
 * formats, with its dialogs answered by a script. Each test writes listing files and inventory
 * records, selects rows, queues the expected dialogs and messages in the order they appear, and
 * then calls the command. Results are read back from disk: the listing through a fresh grid, the
 * records by loading the inventory again. One test walks a table of format pairs, and the other
 * mixes convertible, damaged, missing and already converted items in one run.
 */
#include "inventory/inventorykit.h"
#include "postingkit.h"

#include "core/windowstate.h"
#include "listing/storecategories.h"
#include "platform/dialogs.h"
#include "publish/convertformat.h"
#include "publish/ui/masseditcommands.h"
#include "support/scripteddialoghost.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

#include <memory>

namespace bm::convertformat_test {

using namespace inventory_test;
using test::ScriptedDialogHost;

class ConvertFormat : public InventoryTest
{
protected:
    void SetUp() override
    {
        InventoryTest::SetUp();
        // The empty second name matters. The chooser's entry 1 turns out to be Maps, stored with
        // number 3, so the blank is left out of the list while the numbers still count it.
        ASSERT_TRUE(writestorecategories({QStringLiteral("Pottery"), QString(), QStringLiteral("Maps")}));
        windowstate().workarea.show(WorkAreaGrid::Inventory);
    }
    // The dialog answered: the format's option clicked, the duration and factor typed, Convert.
    static void expectConvertForm(ScriptedDialogHost& host, const char* option, const char* duration,
                                  const char* factor)
    {
        // The callback runs after this helper has returned, so it captures by value. That copies
        // only the pointers, so the texts passed in must outlive the run, as string literals do.
        host.expectDialog(QStringLiteral("convertform"), [=](QDialog& d) {
            // The factor box must open at 1, which leaves prices as they are when the user types
            // nothing.
            EXPECT_EQ(d.findChild<QLineEdit*>(QStringLiteral("Text1"))->text(), QStringLiteral("1"));
            d.findChild<QRadioButton*>(QString::fromUtf8(option))->click();
            d.findChild<QComboBox*>(QStringLiteral("Combo1"))->setCurrentText(QString::fromUtf8(duration));
            d.findChild<QLineEdit*>(QStringLiteral("Text1"))->setText(QString::fromUtf8(factor));
            d.findChild<QPushButton*>(QStringLiteral("Command2"))->click();
            return d.result();
        });
    }
    // The store category chooser: the entry at `index`, or "leave unchanged".
    static void expectStoreCategory(ScriptedDialogHost& host, int index, bool unchanged)
    {
        // The index is set even when the category is to stay unchanged; the check box then has to
        // win over the selected entry.
        host.expectDialog(QStringLiteral("storecatform"), [=](QDialog& chooser) {
            chooser.findChild<QComboBox*>(QStringLiteral("Combo1"))->setCurrentIndex(index);
            if (unchanged)
                chooser.findChild<QAbstractButton*>(QStringLiteral("Check1"))->setChecked(true);
            chooser.accept();
            return chooser.result();
        });
    }
    static std::unique_ptr<Grid> listing(const QString& path)
    {
        // A new grid is filled from the file for each call, so the checks see what was saved and
        // not what a grid in memory still holds.
        auto grid = std::make_unique<Grid>();
        initpostgrid(*grid);
        loadpostfile(*grid, path);
        return grid;
    }
};

// Every format into every other, and into itself (left alone): the prices, the file of the new
// format beside the old one, the record's Type and prices.
TEST_F(ConvertFormat, EveryFormatConvertsIntoEveryOther)
{
    // All fields are text as it stands in a cell, and an empty string means an empty cell. The
    // record's and the listing's prices are separate so that a case can make them differ.
    struct Case {
        const char* name;
        const char* type;        // the record's Type before
        const char* code;        // its listing's
        const char* quantity;
        // When the record has a price of its own it can decide the result: 8.00 here with factor
        // 1.25 gives a store price of 10.00, although the listing's start price is empty.
        const char* recordStart; // the record's Start Price and BIN Price
        const char* recordBin;
        const char* listingStart;
        const char* listingBin;
        const char* option;      // Option1 regular, Option2 fixed price, Option3 store
        const char* duration;
        const char* factor;
        // after: the new Type ("" when left alone), the code of its file, the prices, row 2
        const char* newType;
        const char* newCode;
        const char* start;
        const char* bin;
        // The first word of the duration, without its unit or trailing blank: "7 Days" gives 7 and
        // "GTC " gives GTC.
        const char* days;
    };
    // The factor applies only in some directions. Regular to fixed price keeps the start price and
    // sets the BIN price to 10.00 x 1.5 = 15.00. Regular to store gives 10.00 x 2 = 20.00, and
    // fixed price to regular gives 20.00 x 0.5 = 10.00. Fixed price to store takes a BIN price of
    // 20.00 unchanged despite factor 2 when there is no start price, and store to regular keeps
    // 30.00. A quantity of 3 makes the regular result Dutch. A price that is no number, such as
    // abc, ends up empty.
    const Case cases[] = {
        {"regular to regular", "Regular", "0", "1", "10.00", "", "10.00", "", "Option1", "5 Days", "1", "", "0", "10.00", "", ""},
        {"regular to fixed price", "Regular", "0", "1", "10.00", "", "10.00", "", "Option2", "7 Days", "1.5", "Fixed Price", "9", "10.00", "15.00", "7"},
        {"regular to store", "Regular", "0", "1", "10.00", "", "10.00", "", "Option3", "GTC ", "2", "Store", "7", "20.00", "", "GTC"},
        {"fixed price to regular, a lot", "Fixed Price", "9", "3", "", "20.00", "", "20.00", "Option1", "3 Days", "0.5", "Dutch", "0", "10.00", "", "3"},
        {"fixed price to fixed price", "Fixed Price", "9", "1", "", "20.00", "", "20.00", "Option2", "7 Days", "1", "", "9", "", "20.00", ""},
        {"fixed price to store", "Fixed Price", "9", "1", "", "20.00", "", "20.00", "Option3", "30 Days", "2", "Store", "7", "20.00", "", "30"},
        {"fixed price with a start to store", "Fixed Price", "9", "1", "8.00", "20.00", "", "20.00", "Option3", "30 Days", "1.25", "Store", "7", "10.00", "", "30"},
        {"store to regular", "Store", "7", "1", "30.00", "", "30.00", "", "Option1", "7 Days", "2", "Regular", "0", "30.00", "", "7"},
        {"store to fixed price", "Store", "7", "1", "30.00", "", "30.00", "", "Option2", "10 Days", "1", "Fixed Price", "9", "30.00", "30.00", "10"},
        {"store to store", "Store", "7", "1", "30.00", "", "30.00", "", "Option3", "30 Days", "1", "", "7", "30.00", "", ""},
        {"regular without a price to store", "Regular", "0", "1", "", "", "abc", "", "Option3", "30 Days", "2", "Store", "7", "", "", "30"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each entry is row, column and text. The duration "1 Days" and the category Old are
        // values no case asks for, so a cell the conversion failed to write stands out.
        const QString oldFile =
            writeListing({{0, 1, "Lamp"}, {23, 2, c.code}, {4, 1, c.quantity}, {6, 1, c.listingStart},
                          {8, 1, c.listingBin}, {2, 1, "1 Days"}, {2, 2, "1"}, {24, 1, "Old"}, {24, 2, "1"}});
        const QByteArray oldBytes = readBytes(oldFile);
        Grid& inv = inventorygrid();
        // The grid still holds the record loaded at the end of the previous case. Setting it up
        // again makes the new item row 1, the row selected below.
        setupinventorygrid(inv);
        addItem(inv, {{invcol::Item, "Lamp"}, {invcol::Type, c.type}, {invcol::StartPrice, c.recordStart},
                      {invcol::BinPrice, c.recordBin}, {invcol::PostNumber, "55"}});
        ASSERT_TRUE(saveinventorygrid());
        inv.setSelectedRows({1});

        const bool converts = *c.newType != '\0';
        // Taken from the option clicked and not from the resulting Type, because a lot becomes
        // Dutch while the confirmation still says Regular.
        const QString target = QString::fromUtf8(c.option) == QLatin1String("Option1")   ? QStringLiteral("Regular")
                               : QString::fromUtf8(c.option) == QLatin1String("Option2") ? QStringLiteral("Fixed Price")
                                                                                         : QStringLiteral("Store");
        ScriptedDialogHost host;
        expectConvertForm(host, c.option, c.duration, c.factor);
        // The chooser depends on the target alone: a store item converted to store is asked for a
        // category too, though nothing is converted.
        if (target == QLatin1String("Store"))
            expectStoreCategory(host, 1, false);
        host.expectMessage("Confirm Convert Items", "Convert Selected Items to " + target + " Auction Format?",
                           MsgResult::Yes);
        // An item already in the target format still counts among the selected, so its run reports
        // 0 of 1.
        host.expectMessage("Conversion Applied",
                           QStringLiteral("Converted Auction Format for %1 of 1 Selected Items").arg(converts ? 1 : 0),
                           MsgResult::Ok);
        convertselecteditems();
        // Zero means every scripted dialog and message did appear.
        EXPECT_EQ(host.pending(), 0);

        ASSERT_TRUE(loadinventorygrid());
        const Grid& saved = inventorygrid();
        // The post number 55 is gone whether or not the item was converted, so this check stands
        // before the branch.
        EXPECT_EQ(invcell(saved, 1, invcol::PostNumber), QString());
        if (!converts) {
            EXPECT_EQ(readBytes(oldFile), oldBytes) << "already of that format";
            EXPECT_EQ(invcell(saved, 1, invcol::Type), QString::fromUtf8(c.type));
            continue;
        }
        // A listing's file is named after its title and format code, so Lamp as a store item is
        // Lamp__7.dat.
        const QString newFile = appFile(QStringLiteral("Post/Data/Lamp__%1.dat").arg(QString::fromUtf8(c.newCode)));
        ASSERT_TRUE(QFile::exists(newFile));
        if (newFile != oldFile) {
            EXPECT_EQ(readBytes(oldFile), oldBytes) << "the old file stays beside the new one";
        }
        const auto converted = listing(newFile);
        EXPECT_EQ(converted->TextMatrix(23, 2), QString::fromUtf8(c.newCode));
        EXPECT_EQ(converted->TextMatrix(6, 1), QString::fromUtf8(c.start));
        EXPECT_EQ(converted->TextMatrix(8, 1), QString::fromUtf8(c.bin));
        EXPECT_EQ(converted->TextMatrix(2, 1), QString::fromUtf8(c.duration));
        EXPECT_EQ(converted->TextMatrix(2, 2), QString::fromUtf8(c.days));
        // Only a store conversion touches the category: Maps with number 3 comes from the
        // chooser's entry 1, while other targets keep Old and 1.
        EXPECT_EQ(converted->TextMatrix(24, 1), target == QLatin1String("Store") ? QStringLiteral("Maps") : QStringLiteral("Old"));
        EXPECT_EQ(converted->TextMatrix(24, 2), target == QLatin1String("Store") ? QStringLiteral("3") : QStringLiteral("1"));
        EXPECT_EQ(invcell(saved, 1, invcol::Type), QString::fromUtf8(c.newType));
        EXPECT_EQ(invcell(saved, 1, invcol::StartPrice), QString::fromUtf8(c.start));
        EXPECT_EQ(invcell(saved, 1, invcol::BinPrice), QString::fromUtf8(c.bin));
        // Several cases lead to the same format. Without this, a later one could find this file
        // and pass the existence check with nothing written.
        QFile::remove(newFile);
    }
}

// Several items at once: a damaged and a missing listing are named and left alone, an item whose
// title has the target format already is left alone, an unchanged store category stays.
TEST_F(ConvertFormat, ARunSkipsWhatCannotBeConvertedAndCountsTheRest)
{
    const QString lamp = writeListing({{0, 1, "Lamp"}, {23, 2, "0"}, {4, 1, "1"}, {6, 1, "4.00"}, {24, 1, "Old"}});
    const QString desk = writeListing({{0, 1, "Desk"}, {23, 2, "0"}, {4, 1, "1"}, {6, 1, "9.00"}});
    // A second listing of the same title, already in store format. Its 12.00 differs from the 9.00
    // of the regular one, so overwriting it would show.
    writeListing({{0, 1, "Desk"}, {23, 2, "7"}, {4, 1, "1"}, {6, 1, "12.00"}});
    const QString vase = appFile(QStringLiteral("Post/Data/Vase__0.dat"));
    writeBytes(vase, QByteArray("not a listing"));
    // Read before the run, to prove afterwards that the skipped item's listing was not touched.
    const QByteArray deskBytes = readBytes(desk);
    Grid& inv = inventorygrid();
    // The records carry no prices, so the 4.00 expected for the converted lamp has to come from
    // its listing.
    addItem(inv, {{invcol::Item, "Lamp"}, {invcol::Type, "Regular"}});
    addItem(inv, {{invcol::Item, "Clock"}, {invcol::Type, "Regular"}});
    addItem(inv, {{invcol::Item, "Vase"}, {invcol::Type, "Regular"}});
    addItem(inv, {{invcol::Item, "Desk"}, {invcol::Type, "Regular"}, {invcol::PostNumber, "8"}});
    // Differs from row 4 only in letter case and format, and is not selected. It makes the title
    // Desk a store item already, so row 4 has to be left alone.
    addItem(inv, {{invcol::Item, "desk"}, {invcol::Type, "Store"}});
    ASSERT_TRUE(saveinventorygrid());
    inv.setSelectedRows({1, 2, 3, 4});

    ScriptedDialogHost host;
    // A cancelled store chooser, and a dialog closed without a format, change nothing.
    expectConvertForm(host, "Option3", "30 Days", "1");
    host.expectDialog(QStringLiteral("storecatform"), [](QDialog& chooser) {
        chooser.reject();
        return chooser.result();
    });
    // No option is clicked before Command2, so this run has no target format and ends there.
    host.expectDialog(QStringLiteral("convertform"), [](QDialog& d) {
        d.findChild<QPushButton*>(QStringLiteral("Command2"))->click();
        return d.result();
    });
    // Two runs use up the three dialogs above: the first stops at the chooser, the second at the
    // form. No confirmation is scripted because neither gets that far.
    convertselecteditems();
    convertselecteditems();
    EXPECT_EQ(host.pending(), 0);
    // A finished run clears post numbers, so the 8 still being there shows that the abandoned runs
    // did not begin to change records.
    EXPECT_EQ(invcell(inventorygrid(), 4, invcol::PostNumber), QStringLiteral("8"));

    expectConvertForm(host, "Option3", "30 Days", "1");
    expectStoreCategory(host, 0, true);
    host.expectMessage("Confirm Convert Items", "Convert Selected Items to Store Auction Format?", MsgResult::Yes);
    // Problems are reported before the total, in row order. The match stops after "Vase: ", which
    // leaves the wording of the load failure open.
    host.expectMessage("Error Editing Inventory",
                       test::containing(QStringLiteral("could not be changed:\nClock: no saved listing\nVase: ")),
                       MsgResult::Ok);
    // Only Lamp counts. Clock has no file, Vase cannot be read and Desk is skipped, yet all four
    // remain in the total.
    host.expectMessage("Conversion Applied", "Converted Auction Format for 1 of 4 Selected Items", MsgResult::Ok);
    convertselecteditems();
    EXPECT_EQ(host.pending(), 0);
    EXPECT_EQ(windowstate().status.text(), QStringLiteral("Done"));

    EXPECT_EQ(readBytes(vase), QByteArray("not a listing"));
    EXPECT_FALSE(QFile::exists(appFile(QStringLiteral("Post/Data/Clock__7.dat"))));
    EXPECT_EQ(readBytes(desk), deskBytes) << "its title is a store item already";
    EXPECT_EQ(listing(appFile(QStringLiteral("Post/Data/Desk__7.dat")))->TextMatrix(6, 1), QStringLiteral("12.00"));
    const auto converted = listing(appFile(QStringLiteral("Post/Data/Lamp__7.dat")));
    EXPECT_EQ(converted->TextMatrix(6, 1), QStringLiteral("4.00"));
    EXPECT_EQ(converted->TextMatrix(24, 1), QStringLiteral("Old")) << "left unchanged";
    EXPECT_TRUE(QFile::exists(lamp));
    ASSERT_TRUE(loadinventorygrid());
    EXPECT_EQ(invcell(inventorygrid(), 1, invcol::Type), QStringLiteral("Store"));
    EXPECT_EQ(invcell(inventorygrid(), 4, invcol::Type), QStringLiteral("Regular"));
    // Row 4 held the 8. It is cleared although that item was not converted, just as in the single
    // item runs.
    for (int row = 1; row <= 4; ++row)
        EXPECT_EQ(invcell(inventorygrid(), row, invcol::PostNumber), QString()) << row;
}

} // namespace bm::convertformat_test
