/*
 * Checks the defaults files that the poster keeps for each listing type: how they are first
 * written, how loading one fills the grid and decides which rows show, and how saving one asks
 * first. The tests work through shared state, namely the global poster grid, the model's status
 * text and listingg().auctiontype, which picks the file for a load or a save. So the grid is set
 * up first, then the type, and only then is the load or save called. Written files are read back
 * into a separate Grid, so the check rests on what reached the disk and not on what the poster
 * still holds.
 */
#include "listingkit.h"

#include "listing/listingglobals.h"
#include "listing/listingtypes.h"
#include "listing/postdefaults.h"
#include "listing/postermodel.h"
#include "listing/postfile.h"
#include "listing/ui/postertoolbar.h"

#include <QFileInfo>

namespace bm::postdefaults_test {

using listing_test::ListingTest;
using listing_test::readBytes;
using listing_test::writeBytes;
using test::ScriptedDialogHost;

namespace {

QString defaultsOf(const char* text)
{
    // The optional is dereferenced unchecked, so the text must be a known type name such as
    // "Store"; one like "Dutch" gives an empty optional.
    return defaultsfilepath(*listingtypeoftext(QString::fromUtf8(text)));
}

// The defaults file of a type, read back.
void readDefaults(const char* type, Grid& grid)
{
    grid.LoadGrid(defaultsOf(type));
}

} // namespace

TEST(ListingTypes, TheThreeFormsOfEachTypeCorrespond)
{
    // The order counts: this table is compared with listingtypes() by index, so swapping two types
    // fails the test just as a changed name does.
    const struct {
        const char* text;
        const char* caption;
        const char* code;
        const char* file;
    } types[] = {
        {"Store", "Store Item", "7", "post_store_defaults.cfg"},
        {"Regular", "Auction Item", "0", "post_regular_defaults.cfg"},
        {"Fixed Price", "Fixed Price Item", "9", "post_fixed_defaults.cfg"},
    };
    // Stops the test here on a wrong count, as the loop below indexes the list up to 2.
    ASSERT_EQ(listingtypes().size(), 3u);
    for (size_t i = 0; i < 3; ++i) {
        const ListingType& type = listingtypes()[i];
        EXPECT_EQ(type.text, QString::fromUtf8(types[i].text));
        EXPECT_EQ(type.caption, QString::fromUtf8(types[i].caption));
        EXPECT_EQ(type.code, QString::fromUtf8(types[i].code));
        EXPECT_EQ(type.defaultsFile, QString::fromUtf8(types[i].file));
        EXPECT_EQ(listingtypeofcode(type.code)->text, type.text);
    }
    // The two lookups treat empty input differently: an empty code counts as Regular, while an
    // empty text names no type at all.
    EXPECT_EQ(listingtypeofcode(QString())->text, QStringLiteral("Regular"));
    EXPECT_FALSE(listingtypeofcode(QStringLiteral("5")));
    EXPECT_FALSE(listingtypeoftext(QStringLiteral("Dutch")));
    EXPECT_FALSE(listingtypeoftext(QString()));
    // Opening a listing has to end up with some type, so code 5, which listingtypeofcode refuses
    // above, falls back to Regular.
    EXPECT_EQ(listingtypeforopening(QStringLiteral("5")).text, QStringLiteral("Regular"));
}

TEST_F(ListingTest, FirstUseWritesTheThreeDefaultsFilesWithTheirBuiltInValues)
{
    Grid grid;
    initpostgrid(grid);
    createpostdefaults(grid);
    for (const char* type : {"Store", "Regular", "Fixed Price"})
        ASSERT_TRUE(QFileInfo::exists(defaultsOf(type))) << type;

    Grid store;
    readDefaults("Store", store);
    // Asserted before single cells are read, since the row numbers used below go up to 65.
    ASSERT_EQ(store.Rows(), 82);
    // Column 0 holds a row's label, column 1 the text shown and column 2 the coded value behind
    // it: row 2 pairs "30 Days" with "30". The last entry makes sure that the title itself starts
    // out empty.
    const struct {
        int row, col;
        const char* text;
    } storeCells[] = {
        {0, 0, "Title"}, {2, 1, "30 Days"}, {2, 2, "30"}, {4, 1, "1"}, {17, 1, "Riroved Ide"}, {21, 1, "Green LED"},
        {21, 2, "2"}, {23, 1, "Store Item"}, {23, 2, "7"}, {37, 1, "Not offered"}, {37, 2, "0"}, {39, 1, "none"},
        {42, 1, "I Won't Accept Escrow"}, {42, 2, "0"}, {45, 1, "Your City, State"},
        {46, 1, "Do Not List Regionally"}, {46, 2, "0"}, {47, 1, "United States"}, {47, 2, "1"},
        {49, 1, "WorldWide"}, {49, 2, "worldwide"}, {57, 1, "Enter Your Paypal Email Address"}, {0, 1, ""},
    };
    for (const auto& c : storeCells)
        EXPECT_EQ(store.TextMatrix(c.row, c.col), QString::fromUtf8(c.text)) << c.row << "," << c.col;
    EXPECT_TRUE(store.TextMatrix(44, 1).startsWith(QLatin1String("http://")));
    EXPECT_TRUE(store.TextMatrix(44, 1).endsWith(QLatin1Char('/')));
    for (const int row : {58, 59, 61, 64, 65})
        EXPECT_EQ(store.CellChecked(row, 1), CellCheck::Checked) << row;
    for (const int row : {26, 27, 28, 29, 31, 32, 33, 56, 60, 62, 63})
        EXPECT_EQ(store.CellChecked(row, 1), CellCheck::Unchecked) << row;
    // None is a third state beside checked and unchecked. A store item gives these rows no check
    // state, while Regular leaves row 54 checked and row 52 unchecked.
    for (const int row : {51, 52, 53, 54})
        EXPECT_EQ(store.CellChecked(row, 1), CellCheck::None) << row;

    Grid regular;
    readDefaults("Regular", regular);
    EXPECT_EQ(regular.TextMatrix(2, 1), QStringLiteral("7 Days"));
    EXPECT_EQ(regular.TextMatrix(23, 1), QStringLiteral("Auction Item"));
    EXPECT_EQ(regular.TextMatrix(23, 2), QStringLiteral("0"));
    // The store file has rows 61 and 65 checked, and it is made from the same grid, so these two
    // lines show that the regular values really replace the store ones.
    EXPECT_EQ(regular.CellChecked(61, 1), CellCheck::Unchecked);
    EXPECT_EQ(regular.CellChecked(65, 1), CellCheck::Unchecked);
    EXPECT_EQ(regular.CellChecked(54, 1), CellCheck::Checked);
    EXPECT_EQ(regular.CellChecked(52, 1), CellCheck::Unchecked);
    // Made in the same run as the store file, without the grid emptied between them.
    EXPECT_EQ(regular.TextMatrix(17, 1), QStringLiteral("Riroved Ide"));
    Grid fixed;
    readDefaults("Fixed Price", fixed);
    EXPECT_EQ(fixed.TextMatrix(23, 1), QStringLiteral("Fixed Price Item"));
    EXPECT_EQ(fixed.TextMatrix(23, 2), QStringLiteral("9"));
    EXPECT_EQ(fixed.TextMatrix(17, 1), QStringLiteral("Riroved Ide"));
}

TEST_F(ListingTest, LaterUsesReadTheDefaultsFilesAndMakeOnlyAMissingOne)
{
    Grid grid;
    initpostgrid(grid);
    createpostdefaults(grid);
    // Existing files must come through byte for byte, because they may hold settings the seller
    // saved; only the one removed below may be written again.
    const QByteArray store = readBytes(defaultsOf("Store"));
    const QByteArray fixed = readBytes(defaultsOf("Fixed Price"));
    QFile::remove(defaultsOf("Regular"));
    // The first grid still holds cells from the run that wrote all three files, so a new one is
    // used to see what Regular gets by itself.
    Grid fresh;
    initpostgrid(fresh);
    createpostdefaults(fresh);
    EXPECT_EQ(readBytes(defaultsOf("Store")), store);
    EXPECT_EQ(readBytes(defaultsOf("Fixed Price")), fixed);
    Grid regular;
    readDefaults("Regular", regular);
    EXPECT_EQ(regular.TextMatrix(17, 1), QString()) << "made alone, its PIC URL stays empty";
    EXPECT_EQ(regular.TextMatrix(23, 2), QStringLiteral("0"));
}

TEST_F(ListingTest, LoadingATypesDefaultsFillsThePosterAndShowsItsRows)
{
    initpostgrid();
    createpostdefaults();
    Grid& grid = postgrid();
    // The seller's own regular defaults, saved earlier.
    grid.setTextMatrix(45, 1, QStringLiteral("Springfield, IL"));
    listingg().auctiontype = QStringLiteral("Regular");
    savepostfile(grid, defaultsOf("Regular"));
    // Overwritten after the save, so "Springfield, IL" can only come back from the file.
    grid.setTextMatrix(45, 1, QStringLiteral("typed since"));

    // The steps run in order on one grid, so each load must also undo the rows of the type before
    // it: row 7 is hidden for Store, shown for Regular and hidden again for Fixed Price.
    const struct {
        const char* type;
        std::vector<int> shown;
        std::vector<int> hidden;
        const char* location;
    } steps[] = {
        {"Store", {6, 31, 32, 33}, {7, 8, 26, 27, 28, 29, 19, 51, 54}, "Your City, State"},
        {"Regular", {6, 7, 8, 18, 25, 26, 27, 28, 29}, {30, 31, 32, 33, 19, 51, 54}, "Springfield, IL"},
        {"Fixed Price", {8, 10, 11, 18, 25, 26, 29}, {6, 7, 30, 31, 32, 33}, "Your City, State"},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.type);
        listingg().auctiontype = QString::fromUtf8(step.type);
        loadpostdefaults();
        EXPECT_EQ(postermodel().statusText(), QString::fromUtf8(step.type) + QStringLiteral(" Auction Defaults Loaded"));
        EXPECT_EQ(grid.TextMatrix(45, 1), QString::fromUtf8(step.location));
        for (const int row : step.shown)
            EXPECT_FALSE(posterrowhidden(grid, row)) << row;
        for (const int row : step.hidden)
            EXPECT_TRUE(posterrowhidden(grid, row)) << row;
    }
    // Fixed Price was loaded last and hides row 31, so this shows that hiding a row leaves its
    // label in place.
    EXPECT_EQ(grid.TextMatrix(31, 0), QStringLiteral("Featured Store"));
}

TEST_F(ListingTest, WithoutADefaultsFileThePreviousValuesStayAndTheRowsFollowTheType)
{
    initpostgrid();
    Grid& grid = postgrid();
    grid.setTextMatrix(0, 1, QStringLiteral("Previous listing"));
    // No file was created, so the load has no values to bring in. The row visibility comes from
    // the type alone and must still be set.
    listingg().auctiontype = QStringLiteral("Store");
    loadpostdefaults();
    EXPECT_EQ(grid.TextMatrix(0, 1), QStringLiteral("Previous listing"));
    EXPECT_EQ(postermodel().statusText(), QStringLiteral("Store Auction Defaults Loaded"));
    EXPECT_TRUE(posterrowhidden(grid, 8));
    EXPECT_FALSE(posterrowhidden(grid, 31));
}

TEST_F(ListingTest, RowsShownByTypeStayHiddenWhenTheSellerHidesThemAndHidingOneRowHidesOnlyIt)
{
    // The seller's list holds one row label per line, so rows are hidden by their text and not by
    // number.
    writeBytes(appFile(QStringLiteral("Post/Config/hiderows.cfg")), "Quantity for Sale\r\nReserve Price\r\n");
    initpostgrid();
    createpostdefaults();
    // Done before the load, because the load then shows the rows of the type and must leave out
    // those on the seller's list. Regular would otherwise show row 7, as the test of the three
    // types has it.
    hiderows(postgrid(), *readhiddenrowlabels());
    listingg().auctiontype = QStringLiteral("Regular");
    loadpostdefaults();
    Grid& grid = postgrid();
    EXPECT_FALSE(posterrowhidden(grid, 6)) << "shown although the quantity row is hidden";
    EXPECT_FALSE(posterrowhidden(grid, 8));
    EXPECT_TRUE(posterrowhidden(grid, 7)) << "the seller hides the reserve";
}

TEST_F(ListingTest, ADamagedDefaultsFileIsReportedAndKeptAsideForTheNextOpening)
{
    initpostgrid();
    writeBytes(defaultsOf("Regular"), "not a table");
    listingg().auctiontype = QStringLiteral("Regular");
    ScriptedDialogHost host;
    // Scripted before the load, as the message comes up inside that call. Only a part of its text
    // is matched, so the rest may vary.
    host.expectMessage("Error Loading Post Defaults", test::containing(QStringLiteral("Error #62 | ")), MsgResult::Ok);
    loadpostdefaults();
    EXPECT_EQ(host.pending(), 0);
    // The unreadable file is renamed, not deleted: its content stays under a *.damaged-* name
    // while the proper name becomes free, which lets createpostdefaults write a new one below.
    EXPECT_FALSE(QFileInfo::exists(defaultsOf("Regular")));
    EXPECT_EQ(QDir(appFile(QStringLiteral("Post/Config"))).entryList({QStringLiteral("*.damaged-*")}).size(), 1);
    createpostdefaults();
    EXPECT_TRUE(QFileInfo::exists(defaultsOf("Regular")));
}

TEST_F(ListingTest, SavingDefaultsAsksAndAStoreItemKeepsNoBuyItNowPrice)
{
    initpostgrid();
    Grid& grid = postgrid();
    grid.setTextMatrix(8, 1, QStringLiteral("25.00"));
    grid.setTextMatrix(45, 1, QStringLiteral("Leeds"));
    listingg().auctiontype = QStringLiteral("Store");
    ScriptedDialogHost host;
    host.expectMessage("Confirm Save Defaults", "Save Current Settings as Store Auction Default Settings ?",
                       MsgResult::No);
    // After No neither the file nor the grid may change. Clearing the price before the answer
    // would lose the 25.00 the seller typed.
    savepostdefaults();
    EXPECT_FALSE(QFileInfo::exists(defaultsOf("Store")));
    EXPECT_EQ(grid.TextMatrix(8, 1), QStringLiteral("25.00"));

    host.expectMessage("Confirm Save Defaults", "Save Current Settings as Store Auction Default Settings ?",
                       MsgResult::Yes);
    savepostdefaults();
    // After Yes the price is gone from the open grid as well as from the saved file, while other
    // rows, such as the location, are saved as they stand.
    EXPECT_EQ(grid.TextMatrix(8, 1), QString());
    Grid store;
    store.LoadGrid(defaultsOf("Store"));
    EXPECT_EQ(store.TextMatrix(8, 1), QString());
    EXPECT_EQ(store.TextMatrix(45, 1), QStringLiteral("Leeds"));
    EXPECT_EQ(host.pending(), 0);
}

} // namespace bm::postdefaults_test
