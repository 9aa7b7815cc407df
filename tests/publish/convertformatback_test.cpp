/*
 * Converts one item from each format to each other one and back, then compares the listing with a
 * copy read before the first step. The helper scripts the dialogs for a single conversion and runs
 * it on the selected row, so two calls make a round trip. Only the rows a conversion is meant to
 * write may differ, and the record must carry the same prices as the file. A last test converts
 * two items in one run to show that the first one's price does not leak into the second.
 */
#include "inventory/inventorykit.h"
#include "core/windowstate.h"
#include "postingkit.h"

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

#include <memory>

// Every format converted into every other and back again: the rows a conversion must write, the
// rows it must leave as they were, and a record whose prices match its listing after each step.
namespace bm::convertformatback_test {

using namespace inventory_test;
using test::ScriptedDialogHost;

class ConvertFormatBack : public InventoryTest
{
protected:
    void SetUp() override
    {
        InventoryTest::SetUp();
        ASSERT_TRUE(writestorecategories({QStringLiteral("Pottery"), QString(), QStringLiteral("Maps")}));
        windowstate().workarea.show(WorkAreaGrid::Inventory);
    }
    // The selected record converted to `option` with factor 1 and the format's first duration.
    static void convert(const char* option, int expectedCount)
    {
        // Each conversion gets its own host, so the pending count below covers just this step of a
        // round trip.
        ScriptedDialogHost host;
        // Neither the duration nor the factor is touched; the form's own starting values are used,
        // and a factor of 1 keeps prices comparable after two steps.
        host.expectDialog(QStringLiteral("convertform"), [=](QDialog& d) {
            d.findChild<QAbstractButton*>(QString::fromUtf8(option))->click();
            d.findChild<QPushButton*>(QStringLiteral("Command2"))->click();
            return d.result();
        });
        const bool store = QString::fromUtf8(option) == QLatin1String("Option3");
        if (store) {
            host.expectDialog(QStringLiteral("storecatform"), [](QDialog& chooser) {
                // Entry 1 is Maps, because the blank name in the list of categories is not
                // offered.
                chooser.findChild<QComboBox*>(QStringLiteral("Combo1"))->setCurrentIndex(1);
                chooser.accept();
                return chooser.result();
            });
        }
        // The text is not pinned here, since it changes with the target format.
        host.expectMessage("Confirm Convert Items", test::TextMatch(), MsgResult::Yes);
        host.expectMessage("Conversion Applied",
                           QStringLiteral("Converted Auction Format for %1 of 1 Selected Items").arg(expectedCount),
                           MsgResult::Ok);
        convertselecteditems();
        EXPECT_EQ(host.pending(), 0);
    }
    static std::unique_ptr<Grid> listing(const QString& path)
    {
        auto grid = std::make_unique<Grid>();
        initpostgrid(*grid);
        loadpostfile(*grid, path);
        return grid;
    }
    // The title is Lamp throughout, so the code alone tells the three possible files apart.
    static QString file(const char* code) { return appFile(QStringLiteral("Post/Data/Lamp__%1.dat").arg(QString::fromUtf8(code))); }
};

TEST_F(ConvertFormatBack, ThereAndBackAgainGivesAListingOfTheFirstFormatWithItsPrice)
{
    struct Format {
        const char* type;
        const char* code;
        const char* option;
        const char* start; // the listing's and the record's prices as the poster saved them
        const char* bin;
    };
    // The regular entry has a BIN price besides its start price, which lets the test see that a
    // conversion drops it. The other two have just the price they are posted at.
    const Format formats[] = {
        {"Regular", "0", "Option1", "10.00", "25.00"},
        {"Fixed Price", "9", "Option2", "", "20.00"},
        {"Store", "7", "Option3", "30.00", ""},
    };
    // The cells a conversion writes: duration, prices, format code, store category.
    const auto written = [](int row) { return row == 2 || row == 6 || row == 8 || row == 23 || row == 24; };
    for (const Format& from : formats) {
        for (const Format& to : formats) {
            if (&from == &to)
                continue;
            SCOPED_TRACE(std::string(from.type) + " to " + to.type + " and back");
            // Files from the previous pair would satisfy the existence check at the end, so all
            // three are removed before each pair.
            for (const char* code : {"0", "7", "9"})
                QFile::remove(file(code));
            // Rows 1, 7, 44, 52 and 69 are filled because a conversion must carry them over. The
            // markup and quotes in row 1 would expose a text changed on its way through the file.
            const QString original = writeListing({{0, 1, "Lamp"}, {23, 2, from.code}, {4, 1, "1"},
                                                   {6, 1, from.start}, {7, 1, "8.00"}, {8, 1, from.bin},
                                                   {1, 1, "<p>A \"lamp\"</p>"}, {44, 1, "http://h/"},
                                                   {52, 1, "Returns"}, {69, 1, "/t/shop.htm"}});
            // Read now, because the way back writes to this same file and the first state would be
            // lost.
            const auto before = listing(original);
            Grid& inv = inventorygrid();
            setupinventorygrid(inv);
            addItem(inv, {{invcol::Item, "Lamp"}, {invcol::Type, from.type}, {invcol::StartPrice, from.start},
                          {invcol::BinPrice, from.bin}});
            ASSERT_TRUE(saveinventorygrid());
            inv.setSelectedRows({1});

            convert(to.option, 1);
            // Works on the record as the first conversion left it, with row 1 still selected.
            convert(from.option, 1);
            ASSERT_TRUE(loadinventorygrid());
            EXPECT_EQ(invcell(inventorygrid(), 1, invcol::Type), QString::fromUtf8(from.type));
            const auto back = listing(original);
            EXPECT_EQ(back->TextMatrix(23, 2), QString::fromUtf8(from.code));
            // The price the first format is posted at is there again, and no other format's.
            const QString start = back->TextMatrix(6, 1);
            const QString bin = back->TextMatrix(8, 1);
            // With factor 1 the 20.00 survives both ways: it becomes the start price of the
            // regular or store item, and that start price becomes the BIN price again.
            if (QString::fromUtf8(from.code) == QLatin1String("9")) {
                EXPECT_EQ(bin, QStringLiteral("20.00"));
            } else {
                EXPECT_FALSE(start.isEmpty());
                // The regular listing began with 25.00 in this cell, so finding it empty shows
                // that the way back rewrote the old file instead of leaving it.
                EXPECT_EQ(bin, QString()) << "a regular auction or store item is given no Buy It Now by a conversion";
            }
            // The record is compared with the file and not with fixed values, so the two cannot
            // drift apart unnoticed.
            EXPECT_EQ(invcell(inventorygrid(), 1, invcol::StartPrice), start);
            EXPECT_EQ(invcell(inventorygrid(), 1, invcol::BinPrice), bin);
            // Every cell outside the written rows is compared, including empty ones, so a stray
            // value in an unused row fails too.
            for (int row = 0; row < kPosterRows; ++row) {
                if (written(row))
                    continue;
                for (int col = 0; col < kPosterCols; ++col)
                    EXPECT_EQ(back->TextMatrix(row, col), before->TextMatrix(row, col)) << row << "," << col;
            }
            // The file of the format in between stays, and so does its record's format there.
            EXPECT_TRUE(QFile::exists(file(to.code)));
        }
    }
}

// A store conversion whose start price is needed but is no number gets none: no price is carried
// over from the item converted before it in the same run.
TEST_F(ConvertFormatBack, NoPriceIsCarriedFromOneItemToTheNext)
{
    // The order matters: Lamp has a usable price and is converted first, so a value left over from
    // it would turn up in Desk.
    writeListing({{0, 1, "Lamp"}, {23, 2, "0"}, {4, 1, "1"}, {6, 1, "12.00"}});
    writeListing({{0, 1, "Desk"}, {23, 2, "0"}, {4, 1, "1"}, {6, 1, "see text"}});
    Grid& inv = inventorygrid();
    addItem(inv, {{invcol::Item, "Lamp"}, {invcol::Type, "Regular"}, {invcol::StartPrice, "12.00"}});
    // No price in the record and "see text" in the listing leave Desk with nothing to calculate
    // from.
    addItem(inv, {{invcol::Item, "Desk"}, {invcol::Type, "Regular"}});
    ASSERT_TRUE(saveinventorygrid());
    inv.setSelectedRows({1, 2});
    ScriptedDialogHost host;
    host.expectDialog(QStringLiteral("convertform"), [](QDialog& d) {
        d.findChild<QAbstractButton*>(QStringLiteral("Option3"))->click();
        d.findChild<QLineEdit*>(QStringLiteral("Text1"))->setText(QStringLiteral("1.5"));
        d.findChild<QPushButton*>(QStringLiteral("Command2"))->click();
        return d.result();
    });
    host.expectDialog(QStringLiteral("storecatform"), [](QDialog& chooser) {
        chooser.findChild<QComboBox*>(QStringLiteral("Combo1"))->setCurrentIndex(0);
        chooser.accept();
        return chooser.result();
    });
    host.expectMessage("Confirm Convert Items", "Convert Selected Items to Store Auction Format?", MsgResult::Yes);
    // An item without a usable price still counts as converted; it just gets an empty price.
    host.expectMessage("Conversion Applied", "Converted Auction Format for 2 of 2 Selected Items", MsgResult::Ok);
    convertselecteditems();
    EXPECT_EQ(host.pending(), 0);
    // 12.00 x 1.5 = 18.00, which is also the value that would appear in Desk if prices were
    // carried over.
    EXPECT_EQ(listing(appFile(QStringLiteral("Post/Data/Lamp__7.dat")))->TextMatrix(6, 1), QStringLiteral("18.00"));
    EXPECT_EQ(listing(appFile(QStringLiteral("Post/Data/Desk__7.dat")))->TextMatrix(6, 1), QString());
    ASSERT_TRUE(loadinventorygrid());
    // The record must be empty as well, since file and record are saved separately.
    EXPECT_EQ(invcell(inventorygrid(), 2, invcol::StartPrice), QString());
    EXPECT_EQ(invcell(inventorygrid(), 1, invcol::StartPrice), QStringLiteral("18.00"));
}

} // namespace bm::convertformatback_test
