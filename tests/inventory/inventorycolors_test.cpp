/*
 * Checks the colours and pictures the inventory list derives from a record: row colour from the
 * pre-post number, picture key from the item type, and a colour per category. The first two are
 * plain lookups over tables of cases. Category colours are shared state backed by a file, so those
 * tests load the table before they set or look up a colour.
 */
#include "inventorykit.h"

#include "inventory/inventorycolors.h"
#include "inventory/ui/inventorycommands.h"

#include <QFileInfo>

namespace bm::inventorycolors_test {

using namespace inventory_test;
using test::ScriptedDialogHost;
using test::TextMatch;

namespace {

using InventoryColorsTest = InventoryTest;

// Only an empty number leaves the row uncoloured. A value of -1 or below means failure, even with
// a leading blank, while -0.5 still counts as pre-posted, and so does text that holds no number.
TEST_F(InventoryColorsTest, TheRowColourFollowsThePrePostNumber)
{
    const struct {
        const char* postnumber;
        QColor back;
    } cases[] = {
        {"", QColor()},
        {"-1", kPrepostFailedColor},
        {"-7", kPrepostFailedColor},
        {" -1.0", kPrepostFailedColor},
        {"-0.5", kPrepostedColor},
        {"0", kPrepostedColor},
        {"123456", kPrepostedColor},
        {"abc", kPrepostedColor},
        {"-", kPrepostedColor},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.postnumber);
        EXPECT_EQ(inventoryrowcolor(QString::fromUtf8(c.postnumber)), c.back);
    }
}

// The type must match exactly, case included: "Store" gives "stores", but "store" gives an empty
// key, as an unlisted type does.
TEST_F(InventoryColorsTest, TheItemPictureFollowsTheType)
{
    const struct {
        const char* type;
        const char* picture;
    } cases[] = {{"Store", "stores"}, {"Fixed Price", "fixed"}, {"Dutch", "dutchs"},
                 {"Regular", ""},     {"store", ""},            {"", ""}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.type);
        EXPECT_EQ(inventorypicturekey(QString::fromUtf8(c.type)), QString::fromUtf8(c.picture));
    }
}

TEST_F(InventoryColorsTest, ACategoryColourIsFoundWithoutRegardToCaseButBlanksCount)
{
    loadcategorycolors();
    EXPECT_FALSE(setcategorycolor(QStringLiteral("  "), Qt::red));
    EXPECT_FALSE(setcategorycolor(QStringLiteral("glass"), Qt::white)) << "white is no colour to choose";
    ASSERT_TRUE(setcategorycolor(QStringLiteral("glass"), QColor(10, 20, 30)));
    EXPECT_EQ(categorycolor(QStringLiteral("GLASS")), QColor(10, 20, 30));
    EXPECT_FALSE(categorycolor(QStringLiteral("Glass ")).isValid());
    EXPECT_FALSE(setcategorycolor(QStringLiteral("Glass"), Qt::white));
    // This replaces the colour stored under "glass" and takes over the new spelling, which is why
    // the saved table below has just one data row, named "Glass".
    ASSERT_TRUE(setcategorycolor(QStringLiteral("Glass"), QColor(1, 2, 3)));

    // Saved as the table the program always wrote: one row per category, colours as numbers.
    Grid saved;
    saved.LoadGrid(categorycolorfile());
    ASSERT_EQ(saved.Rows(), 2);
    EXPECT_EQ(saved.TextMatrix(0, 1), QStringLiteral("Color"));
    EXPECT_EQ(saved.TextMatrix(1, 0), QStringLiteral("Glass"));
    // Red sits in the lowest byte, then green, then blue: 1 + 512 + 196608 = 197121.
    EXPECT_EQ(saved.TextMatrix(1, 1), QString::number(1 + 256 * 2 + 65536 * 3));

    // Dropping the colours in memory first proves that the next lookup is answered from the file.
    resetcategorycolors();
    loadcategorycolors();
    EXPECT_EQ(categorycolor(QStringLiteral("glass")), QColor(1, 2, 3));
}

TEST_F(InventoryColorsTest, TheSellerChoosesACategoryColourInTheColourDialog)
{
    loadcategorycolors();
    ScriptedDialogHost host;
    host.expectColor(std::nullopt);
    savecategorycolor(QStringLiteral("Pens"));
    EXPECT_FALSE(categorycolor(QStringLiteral("Pens")).isValid()) << "cancelled";
    host.expectColor(QColor(200, 0, 0));
    savecategorycolor(QStringLiteral("Pens"));
    EXPECT_EQ(host.pending(), 0);
    EXPECT_EQ(categorycolor(QStringLiteral("pens")), QColor(200, 0, 0));
    savecategorycolor(QStringLiteral(" "));
    EXPECT_EQ(host.log().size(), 2U) << "a blank category asks nothing";
}

TEST_F(InventoryColorsTest, AnUnreadableColourTableIsKeptAsideAndTheColoursStartEmpty)
{
    writeBytes(categorycolorfile(), "not a table at all");
    ScriptedDialogHost host;
    loadcategorycolors();
    EXPECT_TRUE(host.log().empty());
    EXPECT_FALSE(categorycolor(QStringLiteral("Glass")).isValid());
    // The bad table no longer stands under its own name, so saving the next colour creates a fresh
    // file there.
    EXPECT_FALSE(QFileInfo::exists(categorycolorfile()));
    ASSERT_TRUE(setcategorycolor(QStringLiteral("Glass"), QColor(1, 2, 3)));
    EXPECT_TRUE(QFileInfo::exists(categorycolorfile()));
}

} // namespace
} // namespace bm::inventorycolors_test
