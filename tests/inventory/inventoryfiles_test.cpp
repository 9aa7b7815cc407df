/*
 * Checks how the inventory grid comes up from its files at program start and how it goes back to
 * them on a save. The tests lay down a data file, a column order file or a width file, run
 * initinventorygrid, and then compare the shared grid from inventorygrid() with what stands on
 * disk. Messages are scripted beforehand through ScriptedDialogHost, so an expectation has to be
 * set before the call that raises it. Grid and files live on between two starts in one test, which
 * is how a second start is tried over what the first one left.
 */
#include "inventorykit.h"

#include "platform/dialogs.h"
#include "support/unreadablefile.h"

#include <QFileInfo>

#include <memory>

namespace bm::inventoryfiles_test {

using namespace inventory_test;
using test::ScriptedDialogHost;
using test::TextMatch;

namespace {

// writeOlder and readData work on the file on disk, while width looks at the shared grid, so a
// test can tell what a start showed from what it saved.
class InventoryFilesTest : public InventoryTest
{
protected:
    // The keys of a file of `cols` columns of an earlier version: the first `cols` of today's.
    static QStringList olderKeys(int cols) { return inventorycolumnkeys().mid(0, cols); }
    // A data file of an earlier version with one record ("Vase", "Regular").
    void writeOlder(int cols, bool withRecord = true)
    {
        // The record is as wide as the header, with blanks everywhere but in columns 0 and 2, so
        // `cols` has to be at least 3.
        QStringList record(cols);
        record[0] = QStringLiteral("Vase");
        record[2] = QStringLiteral("Regular");
        std::vector<QStringList> rows{olderKeys(cols)};
        if (withRecord)
            rows.push_back(record);
        writeTable(inventorydatafile(), rows);
    }
    // The column is looked up by its key, so the result holds after a layout file has moved the
    // columns.
    static int width(QStringView key) { return inventorygrid().ColWidth(inventorygrid().ColIndex(key)).count(); }
    static std::unique_ptr<Grid> readData()
    {
        // A separate grid takes the file, so the checks see the saved cells and not those still in
        // the shared grid.
        auto grid = std::make_unique<Grid>();
        grid->LoadGrid(inventorydatafile());
        return grid;
    }
};

TEST_F(InventoryFilesTest, AFirstStartShowsTheSixteenColumnsWithPostNumberHiddenAndWritesNothing)
{
    // Nothing is scripted here; the empty log further down shows that a missing data file raises
    // no message.
    ScriptedDialogHost host;
    initinventorygrid();
    EXPECT_EQ(headers(inventorygrid()), inventorycolumnkeys());
    EXPECT_EQ(inventorygrid().Rows(), 1);
    // Hidden means a width of 0: the column is still in the header and keeps its place among the
    // sixteen.
    EXPECT_EQ(width(invcol::PostNumber), 0);
    EXPECT_EQ(width(invcol::Item), 5400);
    EXPECT_EQ(inventorygrid().ColAlignment(inventorygrid().ColIndex(invcol::QtyIn)), ColAlign::Right);
    EXPECT_TRUE(host.log().empty());
    EXPECT_FALSE(QFileInfo::exists(inventorydatafile()));
}

TEST_F(InventoryFilesTest, OlderFilesGainTheirMissingColumnsInOrder)
{
    const QStringList all = inventorycolumnkeys();
    // An 11 column file brings the question, shows 15 columns after the first start and 16 after
    // the second. A 15 column file brings no question and shows 16 at once.
    const struct {
        const char* name;
        int cols;
        bool asked;          // the price question
        int colsAfterStart;  // "LF" waits for the next start after an 11 or 13 column upgrade
    } cases[] = {
        {"without Misc fields", 11, true, 15},
        {"without prices", 13, true, 15},
        {"without LF", 15, false, 16},
        {"today's", 16, false, 16},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A layout file left by the round before would decide the order and widths of this one, so
        // both are removed before the start.
        QFile::remove(inventorycolumnsfile());
        QFile::remove(inventorysetfile());
        writeOlder(c.cols);
        ScriptedDialogHost host;
        // Cancel declines only the filling in of prices. The new columns are added all the same,
        // as the header check below shows.
        if (c.asked)
            host.expectMessage("Expanding Inventory DataFields",
                               "Adding Two New Fields to Inventory!\nClick OK to Proceed or Cancel to Abort", MsgResult::Cancel);
        initinventorygrid();
        EXPECT_EQ(host.pending(), 0);
        // "LF" is the last key, so taking 15 of the 16 leaves out just that one.
        EXPECT_EQ(headers(inventorygrid()), all.mid(0, c.colsAfterStart));
        EXPECT_EQ(invcell(inventorygrid(), 1, invcol::Item), QStringLiteral("Vase"));
        if (c.cols < 15) {
            // Upgraded columns come 1000 wide, and the file is written upgraded at once.
            EXPECT_EQ(width(invcol::BinPrice), 1000);
            // Read from disk with no save called by the test: the start itself wrote the wider
            // file.
            EXPECT_EQ(readData()->Cols(), 15);
            EXPECT_TRUE(QFileInfo::exists(inventorycolumnsfile()));
            EXPECT_TRUE(QFileInfo::exists(inventorysetfile()));
            // The next start adds "LF".
            initinventorygrid();
            EXPECT_EQ(headers(inventorygrid()), all);
        }
        if (c.cols == 15) {
            // The layout file takes "LF" at once; the data file keeps 15 columns until the next save.
            EXPECT_EQ(parseinventorycolumns(readBytes(inventorycolumnsfile())).size(), 16U);
            EXPECT_EQ(readData()->Cols(), 15);
        }
    }
}

TEST_F(InventoryFilesTest, TheUpgradeFillsThePricesFromTheListingsWhenTheSellerAgrees)
{
    // Row 0 holds the title, row 6 the start price, row 8 the BIN price and row 23 the type code.
    // Code "0" belongs to type "Regular", which is how the "Vase" record finds this file. "Gone"
    // has no listing on purpose.
    writeListing({{0, 1, "Vase"}, {6, 1, "12.50"}, {8, 1, ""}, {23, 2, "0"}});
    writeTable(inventorydatafile(), {olderKeys(13), {"Vase", "", "Regular"}, {"Gone", "", "Store"}});
    ScriptedDialogHost host;
    host.expectMessage("Expanding Inventory DataFields", TextMatch(), MsgResult::Ok);
    initinventorygrid();
    EXPECT_EQ(host.pending(), 0);
    const auto saved = readData();
    // Columns 13 and 14 are the two price columns added behind the old thirteen; they take the
    // listing's rows 6 and 8, and the empty row 8 gives an empty cell.
    EXPECT_EQ(saved->TextMatrix(1, 13), QStringLiteral("12.50"));
    EXPECT_EQ(saved->TextMatrix(1, 14), QString());
    EXPECT_EQ(saved->TextMatrix(2, 13), QString()) << "no listing file: prices stay empty";
}

TEST_F(InventoryFilesTest, AnUpgradeKeepsTheSellersSavedWidthsAndOrder)
{
    writeOlder(11);
    // The seller had "Type" first and "Item" 2222 wide.
    QByteArray columns;
    // An entry of the column order file is four lines: key, width and two that are blank here.
    // Only two of the eleven columns are listed, so the start must place the others itself.
    for (const auto& [key, w] : std::vector<std::pair<QString, int>>{{"Type", 1500}, {"Item", 2222}})
        columns += key.toUtf8() + "\r\n" + QByteArray::number(w) + "\r\n\r\n\r\n";
    writeBytes(inventorycolumnsfile(), columns);
    ScriptedDialogHost host;
    host.expectMessage("Expanding Inventory DataFields", TextMatch(), MsgResult::Cancel);
    initinventorygrid();
    EXPECT_EQ(inventorygrid().TextMatrix(0, 0), QStringLiteral("Type"));
    EXPECT_EQ(width(invcol::Item), 2222);
    const auto saved = parseinventorycolumns(readBytes(inventorycolumnsfile()));
    // The two listed columns come first and the thirteen others follow, which makes 15. The check
    // stops the test here because entry 14 is read below.
    ASSERT_EQ(saved.size(), 15U);
    EXPECT_EQ(saved[0].key, QStringLiteral("Type"));
    EXPECT_EQ(saved[1].width, Twips(2222));
    EXPECT_EQ(saved[14].key, QStringLiteral("BIN Price"));
}

TEST_F(InventoryFilesTest, TheColumnOrderFileWinsOverTheWidthFileAtStartUp)
{
    writeOlder(16);
    // An entry of the width file is three lines: key, width and alignment, where 7 reads as right
    // aligned. "Nonesuch" is no column of the grid and must do no harm.
    QByteArray set;
    for (const auto& [key, w] : std::vector<std::pair<QString, int>>{
             {"Item", 2000}, {"Category", 10}, {"Qty In", 900}, {"PostNumber", 700}, {"Nonesuch", 5}})
        set += key.toUtf8() + "\r\n" + QByteArray::number(w) + "\r\n7\r\n";
    writeBytes(inventorysetfile(), set);

    {
        SCOPED_TRACE("the width file alone");
        initinventorygrid();
        EXPECT_EQ(width(invcol::Item), 2000);
        EXPECT_EQ(width(invcol::QtyIn), 900);
        // The 10 in the file is not used as it stands; a width under the limit is replaced by
        // 1000.
        EXPECT_EQ(width(invcol::Category), 1000) << "below 50 twips";
        EXPECT_EQ(width(invcol::PostNumber), 0) << "hidden without the column order file too";
        EXPECT_EQ(inventorygrid().ColAlignment(inventorygrid().ColIndex(invcol::Item)), ColAlign::Right);
    }
    QByteArray columns;
    // These widths are chosen to part the cases. A 0 becomes 500 for "Up" and 1000 for "Type" but
    // stays 0 for "Misc A"; the 10 of "Start Price" becomes 1000, and the 900 of "PostNumber"
    // becomes 0.
    for (const auto& [key, w] : std::vector<std::pair<QString, int>>{
             {"Up", 0}, {"Item", 2500}, {"Type", 0}, {"Start Price", 10}, {"PostNumber", 900}, {"Misc A", 0}})
        columns += key.toUtf8() + "\r\n" + QByteArray::number(w) + "\r\n\r\n\r\n";
    writeBytes(inventorycolumnsfile(), columns);
    {
        SCOPED_TRACE("both files");
        initinventorygrid();
        EXPECT_EQ(headers(inventorygrid()).mid(0, 5),
                  (QStringList{"Up", "Item", "Type", "Start Price", "PostNumber"}));
        // The width file written above said 2000, so 2500 can only come from the column order
        // file.
        EXPECT_EQ(width(invcol::Item), 2500);
        EXPECT_EQ(width(invcol::Up), 500);
        EXPECT_EQ(width(invcol::Type), 1000);
        EXPECT_EQ(width(invcol::StartPrice), 1000);
        EXPECT_EQ(width(invcol::PostNumber), 0);
        EXPECT_EQ(width(invcol::MiscA), 0) << "a column the seller dragged shut stays shut";
    }
}

// Layout files their permissions keep from being read are told at the start; the grid takes the
// default layout, and no save of the records or of the columns writes over the seller's layout.
TEST_F(InventoryFilesTest, LayoutFilesThatCannotBeReadAreToldAndNeverWrittenOver)
{
    writeOlder(16);
    // The two files give "Item" 2000 and 2222, both unlike the default 5400, so a width taken from
    // either would show.
    const QByteArray set = "Item\r\n2000\r\n7\r\n";
    const QByteArray columns = "Type\r\n1500\r\n\r\n\r\nItem\r\n2222\r\n\r\n\r\n";
    writeBytes(inventorysetfile(), set);
    writeBytes(inventorycolumnsfile(), columns);
    {
        // Both guards end with this block, before the bytes are read back: readBytes needs the
        // files readable again.
        const test::UnreadableFile unreadableSet(inventorysetfile());
        const test::UnreadableFile unreadableColumns(inventorycolumnsfile());
        ScriptedDialogHost host;
        for (const char* name : {"_inventory_set.cfg", "Inventory_Set.cfg"})
            host.expectMessage("Error Reading Inventory Layout",
                               QStringLiteral("Error #75 | The file %1 could not be read: Permission denied. "
                                              "It is left as it is.")
                                   .arg(QString::fromUtf8(name)),
                               MsgResult::Ok);
        initinventorygrid();
        EXPECT_EQ(host.pending(), 0);
        EXPECT_EQ(width(invcol::Item), 5400) << "the default width";
        EXPECT_EQ(inventorygrid().TextMatrix(1, 0), QStringLiteral("Vase"));
        // The records are still saved and the call reports success, although the layout beside
        // them cannot be written.
        ASSERT_TRUE(saveinventorygrid());
        saveinventorycolumns();
        saveinventorylayout();
        // The two entries are the messages from the start, so the three saves added none.
        EXPECT_EQ(host.log().size(), 2u) << "the saves ask nothing";
    }
    EXPECT_EQ(readBytes(inventorysetfile()), set);
    EXPECT_EQ(readBytes(inventorycolumnsfile()), columns);
}

TEST_F(InventoryFilesTest, SavesWriteBothFilesAndNothingWithoutAHeader)
{
    Grid& grid = inventorygrid();
    addItem(grid, {{invcol::Item, "Lamp"}, {invcol::Type, "Store"}});
    writeBytes(inventorydatafile(), "old");
    // The old data file is made read-only, and the save has to replace it all the same.
    QFile::setPermissions(inventorydatafile(), QFileDevice::ReadOwner);
    ASSERT_TRUE(saveinventorygrid());
    EXPECT_EQ(readData()->TextMatrix(1, 0), QStringLiteral("Lamp"));
    // One call to saveinventorygrid writes the width file too, with an entry for each of the
    // sixteen columns.
    EXPECT_EQ(parseinventoryset(readBytes(inventorysetfile())).size(), 16U);

    // The round trip keeps the cells.
    setupinventorygrid(grid);
    // The grid was emptied just before, so the cell checked next can only come from the file.
    ASSERT_TRUE(loadinventorygrid());
    EXPECT_EQ(invcell(grid, 1, invcol::Type), QStringLiteral("Store"));

    const QByteArray before = readBytes(inventorydatafile());
    // A blank first header cell marks a grid without its columns. The save then returns false and
    // leaves the good file on disk as it was.
    grid.setTextMatrix(0, 0, QString());
    EXPECT_FALSE(saveinventorygrid());
    EXPECT_EQ(readBytes(inventorydatafile()), before);
}

TEST_F(InventoryFilesTest, ADamagedDataFileIsKeptAsideAndTheInventoryStartsEmpty)
{
    // A file of no bytes counts as damaged and is told, unlike a missing file, which is a silent
    // first start.
    const struct {
        const char* name;
        QByteArray bytes;
    } cases[] = {{"garbage", "GIF89a not a table"}, {"truncated", QByteArray()}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The start moves the bad file away, so each round has to write its own.
        writeBytes(inventorydatafile(), c.bytes);
        ScriptedDialogHost host;
        host.expectMessage("Error Loading Inventory Data", TextMatch(), MsgResult::Ok);
        initinventorygrid();
        EXPECT_EQ(host.pending(), 0);
        EXPECT_EQ(headers(inventorygrid()), inventorycolumnkeys());
        EXPECT_EQ(inventorygrid().Rows(), 1);
        EXPECT_FALSE(QFileInfo::exists(inventorydatafile())) << "kept aside under another name";
    }
    // A folder file copied over the inventory is no inventory either.
    writeTable(inventorydatafile(), {{"Bidder", "Item #"}, {"joe", "123"}});
    ScriptedDialogHost host;
    host.expectMessage("Error Loading Inventory Data", TextMatch(), MsgResult::Ok);
    initinventorygrid();
    EXPECT_EQ(host.pending(), 0);
    EXPECT_EQ(inventorygrid().Rows(), 1);
}

TEST_F(InventoryFilesTest, LayoutReadersTakeOnlyWhatTheRuleReads)
{
    // An entry keeps what could be read and leaves the rest unset: "99999" gives no width, yet the
    // alignment 1 behind it is still taken. The reader passes a width of 10 through; the 50 twips
    // limit is applied later, when the grid is laid out.
    const struct {
        const char* name;
        QByteArray bytes;
        size_t entries;
        std::optional<Twips> firstWidth;
        std::optional<int> firstAlign;
    } cases[] = {
        {"whole", "Item\r\n3000\r\n1\r\n", 1, Twips(3000), 1},
        {"blanks around numbers", "Item\n 3000 \n 7 \n", 1, Twips(3000), 7},
        {"cut short after the key", "Item\r\n", 1, std::nullopt, std::nullopt},
        {"a width beyond 16 bits", "Item\r\n99999\r\n1\r\n", 1, std::nullopt, 1},
        {"a negative width", "Item\r\n-5\r\n1\r\n", 1, std::nullopt, 1},
        {"words for numbers", "Item\r\nwide\r\nleft\r\n", 1, std::nullopt, std::nullopt},
        {"an alignment out of range", "Item\r\n10\r\n12\r\n", 1, Twips(10), std::nullopt},
        {"empty", "", 0, std::nullopt, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto entries = parseinventoryset(c.bytes);
        ASSERT_EQ(entries.size(), c.entries);
        if (c.entries == 0)
            continue;
        EXPECT_EQ(entries[0].key, QStringLiteral("Item"));
        EXPECT_EQ(entries[0].width, c.firstWidth);
        EXPECT_EQ(entries[0].alignment, c.firstAlign);
    }
    // A file larger than any layout is not read.
    writeOlder(16);
    // One byte over the limit is enough for the file to be passed over, and "Item" then has its
    // default width.
    writeBytes(inventorysetfile(), QByteArray(kMaxInventoryLayoutBytes + 1, 'x'));
    initinventorygrid();
    EXPECT_EQ(width(invcol::Item), 5400);
}

} // namespace
} // namespace bm::inventoryfiles_test
