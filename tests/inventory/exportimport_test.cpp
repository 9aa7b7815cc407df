/*
 * Moves inventory items with their listing files into zip export files and back, and checks what
 * is left on both sides after success, refusal and failed saves. An export writes the archive,
 * saves the inventory without the items and removes their listings; an import does the reverse and
 * deletes the archive once its last item is taken. Refusals arrive as ExportImportError, which the
 * fixture turns into text to compare. Archives come from the program's own export, from libzip
 * directly or from outside tools. The grid, the application folder and the save failure hook are
 * global, so tests that change the hook must clear it.
 */
#include "inventorykit.h"

#include "core/globals.h"
#include "core/helpers.h"
#include "inventory/exportimport.h"
#include "platform/ziparchive.h"
#include "support/testenv.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>

#include "platform/savefile.h"

#include <cerrno>
#include <memory>

#include <zip.h>

namespace bm::exportimport_test {

using namespace inventory_test;

namespace {

// The helpers are static and work on the global inventory grid and on the folders below
// g().apppath. After switchToSecondCopy() the same calls therefore reach the second copy's files.
class ExportImportTest : public InventoryTest
{
protected:
    // An item of the inventory with its listing file (Starting Bid 5.00, Buy it Now 9.00).
    static int listedItem(const QString& item, const QString& type, const Record& more = {})
    {
        // The listing file takes its name from the title and the type code: "Blue Vase" of type
        // Regular is stored as Blue_Vase__0.dat. The item needs this file, as an export leaves out
        // an item without one.
        writeListing({{postrow::Title, kValueCol, item},
                      {postrow::AuctionType, kCodeCol, inventorytypecode(type)},
                      {postrow::StartingBid, kValueCol, "5.00"},
                      {postrow::BuyItNow, kValueCol, "9.00"}});
        // "Up" starts at 1 so that the tests can see the export empty it. The caller's own cells
        // are added behind these four.
        Record cells{{invcol::Item, item}, {invcol::Type, type}, {invcol::QtyIn, "4"}, {invcol::Up, "1"}};
        cells.insert(cells.end(), more.begin(), more.end());
        return addItem(inventorygrid(), cells);
    }
    // The name is used as it stands, without exportfilename(), so the tests can also place files
    // the program would not have named that way.
    static QString exportFile(const QString& name) { return exportfolder() + QLatin1Char('/') + name; }
    static QStringList items(const Grid& grid)
    {
        // Title and type together tell items apart, so both go into the text. Row 0 holds the
        // column headings and is skipped.
        QStringList names;
        for (int row = 1; row < grid.Rows(); ++row)
            names << invcell(grid, row, invcol::Item) + QLatin1Char('|') + invcell(grid, row, invcol::Type);
        return names;
    }
    static std::unique_ptr<Grid> readTable(const QString& path)
    {
        // Reads into a new grid, so the result shows what the archive stores and the inventory
        // grid is not touched.
        auto grid = std::make_unique<Grid>();
        readitemtable(ZipArchive(path), *grid);
        return grid;
    }
    // A second copy of the program: its own application folder, folders made, an empty inventory.
    static void switchToSecondCopy()
    {
        // The path changes first, so that the folders and the empty inventory saved below belong
        // to the second copy and the first copy's files stay as they are.
        g().apppath = test::dataHome() + QStringLiteral("/second-copy");
        makefolders();
        resetInventory();
        setupinventorygrid(inventorygrid());
        saveinventorygrid();
    }
    static int exportRows(const std::vector<int>& rows, const QString& name)
    {
        // Returns how many items were moved, which can be fewer than the rows given; a refusal
        // leaves as an exception. The empty last argument means that no progress is reported.
        return exportinventoryitems(inventorygrid(), rows, exportFile(name), {});
    }
    static int importItems(const QString& name, const std::vector<ExportItem>& chosen)
    {
        return importinventoryitems(inventorygrid(), exportFile(name), chosen, {});
    }
    // What the seller is told, or "" when nothing was refused.
    template <typename F>
    static QString refusal(F&& run)
    {
        // Only the error meant for the seller is caught; another exception goes on to the test
        // framework and fails the test. The count that the call returns is dropped, so this helper
        // suits the refused cases.
        try {
            run();
        } catch (const ExportImportError& e) {
            return e.title() + QStringLiteral(": ") + e.message();
        }
        return QString();
    }
};

// An archive made by another zip writer, with any member names.
QByteArray foreignArchive(const std::vector<std::pair<QByteArray, QByteArray>>& members)
{
    // The file is made outside the export folder and removed after reading. The caller gets the
    // bytes and writes them under the name its case needs.
    const QString path = test::dataHome() + QStringLiteral("/foreign.zip");
    int error = 0;
    zip_t* archive = zip_open(QFile::encodeName(path).constData(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    EXPECT_NE(archive, nullptr);
    for (const auto& [name, content] : members) {
        // libzip does not copy the buffer, and the final 0 tells it not to free it. The bytes must
        // stay alive until zip_close(), which they do, as the loop refers to the caller's own
        // vector.
        zip_source_t* source = zip_source_buffer(archive, content.constData(), static_cast<zip_uint64_t>(content.size()), 0);
        EXPECT_GE(zip_file_add(archive, name.constData(), source, ZIP_FL_ENC_UTF_8), 0);
    }
    // libzip writes the file only when the archive is closed, so reading its bytes any earlier
    // would miss the members.
    EXPECT_EQ(zip_close(archive), 0);
    const QByteArray bytes = readBytes(path);
    QFile::remove(path);
    return bytes;
}

// The paths under the test's data folder that `before` did not list.
QStringList addedSince(const QStringList& before)
{
    // Only new paths are found. A file that was overwritten or removed does not show up here, so
    // tests that care about those compare bytes or check existence.
    QStringList added;
    for (const QString& path : test::everythingUnder(test::dataHome())) {
        if (!before.contains(path))
            added << path;
    }
    return added;
}

QByteArray itemTable(const std::vector<QStringList>& rows)
{
    Grid grid;
    // The first row sets the number of columns and must be there. Each further row needs at least
    // as many cells, because the loop reads every column of every row.
    grid.setCols(static_cast<int>(rows.front().size()));
    grid.setRows(static_cast<int>(rows.size()));
    for (int r = 0; r < grid.Rows(); ++r)
        for (int c = 0; c < grid.Cols(); ++c)
            grid.setTextMatrix(r, c, rows[static_cast<size_t>(r)][c]);
    return serializeTable(grid);
}

// One ".dat" at the end is cut in any letter case, the outer blanks go, and one ".dat" is put
// back, so "stock.dat.dat" comes out unchanged. Blanks and characters such as / : * become
// underscores, which turns "../../outside" into one plain name without folders. When nothing is
// left before the ending there is no name at all.
TEST(ExportNames, TheTypedNameBecomesASafeFileNameWithOneDatAtTheEnd)
{
    const struct {
        const char* typed;
        std::optional<QString> file;
    } cases[] = {
        {"Spring Stock.DAT", QStringLiteral("Spring_Stock.dat")},
        {"  Spring Stock  ", QStringLiteral("Spring_Stock.dat")},
        {"stock.dat.dat", QStringLiteral("stock.dat.dat")},
        {"a/b:c*d", QStringLiteral("a_b_c_d.dat")},
        {"../../outside", QStringLiteral(".._.._outside.dat")},
        {".dat", std::nullopt},
        {" .DaT ", std::nullopt},
        {"   ", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        EXPECT_EQ(exportfilename(QString::fromUtf8(c.typed)), c.file);
    }
}

TEST_F(ExportImportTest, TheListShowsEveryExportFileWithoutItsLastFourCharacters)
{
    EXPECT_TRUE(listexportfiles().empty());
    for (const char* name : {"Spring_Stock.dat", "abc", "stock.dat.dat"})
        writeBytes(exportFile(QString::fromUtf8(name)), "x");
    std::vector<std::pair<QString, QString>> listed;
    // An entry carries both names, because the shown one cannot be turned back into the file's:
    // "stock.dat" stands for stock.dat.dat, while "abc" is too short to lose four characters and
    // is shown whole.
    for (const ExportFileEntry& e : listexportfiles())
        listed.emplace_back(e.shown, e.fileName);
    const std::vector<std::pair<QString, QString>> expected{
        {"Spring_Stock", "Spring_Stock.dat"}, {"abc", "abc"}, {"stock.dat", "stock.dat.dat"}};
    EXPECT_EQ(listed, expected);
}

// Follows two of three items through the whole trip: out of the first copy, into the second one at
// a time, with the listing bytes compared at the end. Lamp is never chosen and must stay, with its
// listing, in the first copy.
TEST_F(ExportImportTest, ItemsTravelWithTheirListingsToASecondCopyAndBack)
{
    const int vase = listedItem("Blue Vase", "Regular", {{invcol::Category, "Glass"}, {invcol::UnitCost, "2.50"}});
    listedItem("Lamp", "Store");
    const int oak = listedItem("Oak Table", "Fixed Price", {{invcol::StartPrice, "12.00"}, {invcol::Vendor, "Acme"}});
    ASSERT_TRUE(saveinventorygrid());
    const QString vaseListing = inventorylistingpath("Blue Vase", "Regular");
    const QByteArray vaseBytes = readBytes(vaseListing);
    const QByteArray tableBytes = readBytes(inventorylistingpath("Oak Table", "Fixed Price"));

    std::vector<int> counts;
    const QString file = exportFile(*exportfilename("Spring Stock.DAT"));
    EXPECT_EQ(exportinventoryitems(inventorygrid(), {vase, oak}, file, [&](int n) { counts.push_back(n); }), 2);
    // The progress callback gets the running count, once per item.
    EXPECT_EQ(counts, (std::vector<int>{1, 2}));
    // Each listing is a member under its own file name, and the item rows travel together in the
    // table member _invexport.dat.
    EXPECT_EQ(ZipArchive(file).members(), (QStringList{"Blue_Vase__0.dat", "Oak_Table__9.dat", "_invexport.dat"}));
    const auto stored = readTable(file);
    EXPECT_EQ(items(*stored), (QStringList{"Blue Vase|Regular", "Oak Table|Fixed Price"}));
    EXPECT_EQ(invcell(*stored, 1, invcol::Up), "");
    EXPECT_EQ(invcell(*stored, 1, invcol::UnitCost), "2.50");
    EXPECT_EQ(invcell(*stored, 2, invcol::Vendor), "Acme");
    // Gone from this copy, on disk too.
    EXPECT_EQ(items(inventorygrid()), QStringList{"Lamp|Store"});
    EXPECT_FALSE(QFileInfo::exists(vaseListing));
    // Loading the grid again shows that the removal was saved and not only made on screen.
    loadinventorygrid();
    EXPECT_EQ(items(inventorygrid()), QStringList{"Lamp|Store"});
    EXPECT_TRUE(QFileInfo::exists(inventorylistingpath("Lamp", "Store")));

    // The seller carries the file to another copy and takes one item in, then the other.
    const QByteArray archive = readBytes(file);
    switchToSecondCopy();
    writeBytes(exportFile("Spring_Stock.dat"), archive);
    EXPECT_EQ(importItems("Spring_Stock.dat", {{"Oak Table", "Fixed Price"}}), 1);
    // The imported item leaves the archive, both its row and its listing member, so it cannot be
    // imported a second time.
    EXPECT_EQ(items(*readTable(exportFile("Spring_Stock.dat"))), QStringList{"Blue Vase|Regular"});
    EXPECT_EQ(ZipArchive(exportFile("Spring_Stock.dat")).members(), (QStringList{"Blue_Vase__0.dat", "_invexport.dat"}));
    EXPECT_EQ(importItems("Spring_Stock.dat", {{"Blue Vase", "Regular"}}), 1);
    // Taking the last item out deletes the archive instead of leaving an empty one in the list.
    EXPECT_FALSE(QFileInfo::exists(exportFile("Spring_Stock.dat")));
    EXPECT_TRUE(listexportfiles().empty());

    // The last one imported is the first row, and both arrive with "Up" empty and their values.
    EXPECT_EQ(items(inventorygrid()), (QStringList{"Blue Vase|Regular", "Oak Table|Fixed Price"}));
    EXPECT_EQ(invcell(inventorygrid(), 1, invcol::Category), "Glass");
    EXPECT_EQ(invcell(inventorygrid(), 1, invcol::Up), "");
    EXPECT_EQ(invcell(inventorygrid(), 1, invcol::QtyIn), "4");
    EXPECT_TRUE(inventorygrid().IsSelected(1));
    EXPECT_EQ(invcell(inventorygrid(), 2, invcol::StartPrice), "12.00");
    EXPECT_EQ(readBytes(inventorylistingpath("Blue Vase", "Regular")), vaseBytes);
    EXPECT_EQ(readBytes(inventorylistingpath("Oak Table", "Fixed Price")), tableBytes);
    loadinventorygrid();
    EXPECT_EQ(items(inventorygrid()), (QStringList{"Blue Vase|Regular", "Oak Table|Fixed Price"}));
}

TEST_F(ExportImportTest, AnItemIsTheSameWhateverTheLetterCaseOfItsTitle)
{
    // Exporting Widget into a file that holds WIDGET of the same type overwrites its row and member.
    const int upper = listedItem("WIDGET", "Store", {{invcol::Category, "old"}});
    ASSERT_TRUE(saveinventorygrid());
    ASSERT_EQ(exportRows({upper}, "w.dat"), 1);
    // The export above took WIDGET out of the inventory, so this is a new row and the only clash
    // is with the row inside the file.
    const int lower = listedItem("Widget", "Store", {{invcol::Category, "new"}});
    ASSERT_TRUE(saveinventorygrid());
    ASSERT_EQ(exportRows({lower}, "w.dat"), 1);
    const auto stored = readTable(exportFile("w.dat"));
    EXPECT_EQ(items(*stored), QStringList{"Widget|Store"});
    EXPECT_EQ(invcell(*stored, 1, invcol::Category), "new");
    EXPECT_EQ(ZipArchive(exportFile("w.dat")).members(), (QStringList{"Widget__7.dat", "_invexport.dat"}));

    // Importing Widget over an inventory that holds WIDGET of the same type writes over that item:
    // its prices stay, as the file's row has none.
    listedItem("WIDGET", "Store", {{invcol::StartPrice, "3.00"}, {invcol::BinPrice, "7.00"}});
    listedItem("Other", "Regular");
    ASSERT_TRUE(saveinventorygrid());
    ASSERT_EQ(importItems("w.dat", {{"Widget", "Store"}}), 1);
    // The existing row is written over where it stands, so Other stays below it, and the title
    // takes the imported spelling.
    EXPECT_EQ(items(inventorygrid()), (QStringList{"Widget|Store", "Other|Regular"}));
    EXPECT_EQ(invcell(inventorygrid(), 1, invcol::Category), "new");
    EXPECT_EQ(invcell(inventorygrid(), 1, invcol::StartPrice), "3.00");
    EXPECT_EQ(invcell(inventorygrid(), 1, invcol::BinPrice), "7.00");
    // One listing file for the one item.
    EXPECT_EQ(QDir(g().apppath + "/Post/Data").entryList({"*idget*"}, QDir::Files).size(), 1);
}

// The slash and the colon both become underscores, so "A/B" and "A:B" would both be stored as
// A_B__0.dat and one listing would overwrite the other. The rule is checked within one export,
// against the items a file already holds, and against the inventory on import.
TEST_F(ExportImportTest, TwoItemsThatWouldShareAListingFileAreRefusedNamingBoth)
{
    const int slash = listedItem("A/B", "Regular");
    // This item and the next have no listing file of their own. The clash is judged by the name a
    // listing would have, not by the files present.
    const int colon = addItem(inventorygrid(), {{invcol::Item, "A:B"}, {invcol::Type, "Regular"}});
    const int dutch = addItem(inventorygrid(), {{invcol::Item, "Lamp"}, {invcol::Type, "Dutch"}});
    const int regular = listedItem("Lamp", "Regular");
    ASSERT_TRUE(saveinventorygrid());
    const QByteArray inventoryBefore = readBytes(inventorydatafile());

    EXPECT_EQ(refusal([&] { exportRows({slash, colon}, "clash.dat"); }),
              "Export Aborted: \"A/B\" (Regular) and \"A:B\" (Regular) would share one listing file, A_B__0.dat. "
              "Nothing was exported.");
    // "Regular" and "Dutch" share the listing code.
    EXPECT_TRUE(refusal([&] { exportRows({dutch, regular}, "clash.dat"); })
                    .contains("\"Lamp\" (Dutch) and \"Lamp\" (Regular) would share one listing file, Lamp__0.dat."));
    EXPECT_FALSE(QFileInfo::exists(exportFile("clash.dat")));
    EXPECT_EQ(readBytes(inventorydatafile()), inventoryBefore);
    EXPECT_EQ(inventoryrecords(inventorygrid()), 4);

    // An item the file holds already under another name of the same listing file.
    ASSERT_EQ(exportRows({slash}, "clash.dat"), 1);
    const QByteArray fileBefore = readBytes(exportFile("clash.dat"));
    // Exporting "A/B" removed its row and moved the others up, so the old row number no longer
    // holds. The list counts from 0 and the first item is grid row 1, hence the added 1.
    const int colonNow = 1 + items(inventorygrid()).indexOf("A:B|Regular");
    EXPECT_EQ(refusal([&] { exportRows({colonNow}, "clash.dat"); }),
              "Export Aborted: \"A:B\" (Regular) and \"A/B\" (Regular) would share one listing file, A_B__0.dat. "
              "Nothing was exported.");
    EXPECT_EQ(readBytes(exportFile("clash.dat")), fileBefore);

    // The import meets the same rule against the inventory: "A/B" would take the listing of "A:B".
    EXPECT_TRUE(refusal([&] { importItems("clash.dat", {{"A/B", "Regular"}}); })
                    .startsWith("Import Aborted: \"A/B\" (Regular) and \"A:B\" (Regular) would share one listing file"));
    EXPECT_EQ(readBytes(exportFile("clash.dat")), fileBefore);
    EXPECT_TRUE(items(inventorygrid()).contains("A:B|Regular"));
    EXPECT_FALSE(items(inventorygrid()).contains("A/B|Regular"));
}

// An archive that cannot be read is refused by export as well as import. Treating it as empty on
// export would overwrite whatever could still be recovered from it.
TEST_F(ExportImportTest, ADamagedExportFileIsReportedAndNothingMoves)
{
    const int vase = listedItem("Vase", "Regular");
    ASSERT_TRUE(saveinventorygrid());
    const QByteArray inventoryBefore = readBytes(inventorydatafile());
    // A zip file ends with its directory and an end record of at least 22 bytes, so dropping the
    // last 30 bytes of the second case takes that record away. The last two cases are readable
    // archives whose item table is absent or unreadable.
    const struct {
        const char* name;
        QByteArray bytes;
    } cases[] = {
        {"not a zip file", "this is no archive"},
        {"cut short", foreignArchive({{"_invexport.dat", itemTable({inventorycolumnkeys()})}}).chopped(30)},
        {"no item table", foreignArchive({{"Vase__0.dat", "x"}})},
        {"item table that is no table", foreignArchive({{"_invexport.dat", "garbage"}})},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        writeBytes(exportFile("bad.dat"), c.bytes);
        const QString exported = refusal([&] { exportRows({vase}, "bad.dat"); });
        EXPECT_TRUE(exported.startsWith("Export Aborted: The archive bad.dat is damaged")) << exported.toStdString();
        EXPECT_TRUE(exported.endsWith("Nothing was exported.")) << exported.toStdString();
        const QString imported = refusal([&] { importItems("bad.dat", {{"Vase", "Regular"}}); });
        EXPECT_TRUE(imported.startsWith("Import Aborted: The archive bad.dat is damaged")) << imported.toStdString();
        // The damaged file itself must also stay byte for byte as it was, along with the inventory
        // and the listing.
        EXPECT_EQ(readBytes(exportFile("bad.dat")), c.bytes);
        EXPECT_EQ(readBytes(inventorydatafile()), inventoryBefore);
        EXPECT_TRUE(QFileInfo::exists(inventorylistingpath("Vase", "Regular")));
    }
    // A listing member that is no listing never replaces the item's listing file here.
    QStringList vaseRow(16);
    // Cells 0 and 2 are the title and the type, in the order of inventorycolumnkeys(). The other
    // cells stay empty.
    vaseRow[0] = "Vase";
    vaseRow[2] = "Regular";
    const QByteArray listingBefore = readBytes(inventorylistingpath("Vase", "Regular"));
    // Here the archive and its table are sound and only the listing member is bad, so the error
    // names the item and not the archive.
    writeBytes(exportFile("bad.dat"), foreignArchive({{"_invexport.dat", itemTable({inventorycolumnkeys(), vaseRow})},
                                                       {"Vase__0.dat", "not a listing"}}));
    EXPECT_EQ(refusal([&] { importItems("bad.dat", {{"Vase", "Regular"}}); }),
              "Import Aborted: The listing of \"Vase\" (Regular) in the export file bad.dat is damaged. Nothing was imported.");
    EXPECT_EQ(readBytes(inventorylistingpath("Vase", "Regular")), listingBefore);
    EXPECT_EQ(readBytes(inventorydatafile()), inventoryBefore);
}

// Member names that climb out of a folder must not decide where a file is written. The import
// looks for the name it works out from an item's title and type, and writes the listing under that
// name, so the two members with ../ match no item.
TEST_F(ExportImportTest, AHostileMemberNameWritesNothingOutsideTheListingFolder)
{
    QStringList header = inventorycolumnkeys();
    QStringList widget(16);
    widget[0] = "Widget";
    widget[2] = "Regular";
    QStringList climber(16);
    climber[0] = "../../Climber";
    climber[2] = "Regular";
    writeBytes(exportFile("hostile.dat"),
               foreignArchive({{"_invexport.dat", itemTable({header, widget, climber})},
                               {"../../Widget__0.dat", "payload"},
                               {"../../../escape.dat", "payload"},
                               {".._.._Climber__0.dat", readBytes(writeListing({{postrow::Title, kValueCol, "c"}}))}}));
    // Taken after the archive is in place and after writeListing() has left its own file, so
    // neither counts as something the import added.
    const QStringList before = test::everythingUnder(test::dataHome());

    ASSERT_EQ(importItems("hostile.dat", {{"Widget", "Regular"}, {"../../Climber", "Regular"}}), 2);
    // Each imported item goes in as the first row, so the one chosen last stands on top.
    EXPECT_EQ(items(inventorygrid()), (QStringList{"../../Climber|Regular", "Widget|Regular"}));
    // Widget's listing was not in the file under its own name: it arrives without one.
    EXPECT_FALSE(QFileInfo::exists(inventorylistingpath("Widget", "Regular")));
    // The climber's listing is in \Post\Data under its safe name.
    EXPECT_TRUE(QFileInfo(inventorylistingpath("../../Climber", "Regular")).path().endsWith("/Post/Data"));
    EXPECT_TRUE(QFileInfo::exists(inventorylistingpath("../../Climber", "Regular")));
    // What the import may add lies in the listing, data and configuration folders. The second
    // check looks for the names of the two members with ../ in case they landed inside those
    // folders after all.
    for (const QString& path : addedSince(before)) {
        SCOPED_TRACE(path.toStdString());
        EXPECT_TRUE(path.contains("/Post/Data/") || path.contains("/Data/") || path.contains("/Config/"));
        EXPECT_FALSE(path.contains("escape") || path.endsWith("Widget__0.dat"));
    }
}

TEST_F(ExportImportTest, AnOldItemTableIsReadByKeyAndItsRowsGetTheListingsPrices)
{
    QStringList header = inventorycolumnkeys().mid(0, 13);
    QStringList old(13);
    old[0] = "Vase";
    old[2] = "Regular";
    old[3] = "2";
    const QString listing = writeListing({{postrow::Title, kValueCol, "Vase"},
                                          {postrow::StartingBid, kValueCol, "4.25"},
                                          {postrow::BuyItNow, kValueCol, "8.50"}});
    const QByteArray listingBytes = readBytes(listing);
    // The listing must reach the inventory from the archive, so the copy that writeListing() left
    // in this application folder is removed first.
    QFile::remove(listing);
    writeBytes(exportFile("old.dat"),
               foreignArchive({{"_invexport.dat", itemTable({header, old})}, {"Vase__0.dat", listingBytes}}));
    const auto read = readTable(exportFile("old.dat"));
    EXPECT_EQ(headers(*read), inventorycolumnkeys());
    EXPECT_EQ(read->Cols(), 16);

    ASSERT_TRUE(saveinventorygrid());
    ASSERT_EQ(importItems("old.dat", {{"Vase", "Regular"}}), 1);
    EXPECT_EQ(invcell(inventorygrid(), 1, invcol::QtyIn), "2");
    EXPECT_EQ(invcell(inventorygrid(), 1, invcol::StartPrice), "4.25");
    EXPECT_EQ(invcell(inventorygrid(), 1, invcol::BinPrice), "8.50");
}

// An export moves the items it can and leaves the rest: one of two here. When it can move none at
// all it is refused, so that no archive without items is made.
TEST_F(ExportImportTest, AnItemWhoseListingFileIsMissingStaysInTheInventoryUnselected)
{
    const int vase = listedItem("Vase", "Regular");
    const int ghost = addItem(inventorygrid(), {{invcol::Item, "Ghost"}, {invcol::Type, "Store"}});
    ASSERT_TRUE(saveinventorygrid());
    inventorygrid().setSelectedRows({vase, ghost});
    EXPECT_EQ(exportRows({vase, ghost}, "g.dat"), 1);
    EXPECT_EQ(items(inventorygrid()), QStringList{"Ghost|Store"});
    // The row left behind is no longer selected, so pressing export again does not silently try
    // the same item.
    EXPECT_EQ(inventorygrid().SelectedRows(), 0);
    EXPECT_EQ(items(*readTable(exportFile("g.dat"))), QStringList{"Vase|Regular"});
    // Nothing to move: the seller is told why, and no file is made.
    inventorygrid().setSelectedRows({1});
    EXPECT_EQ(refusal([&] { exportRows({1}, "none.dat"); }),
              "Export Aborted: None of the 1 selected items has a saved listing file that can be read, and an item is "
              "exported only with its listing. Nothing was exported.");
    EXPECT_FALSE(QFileInfo::exists(exportFile("none.dat")));
    EXPECT_EQ(items(inventorygrid()), QStringList{"Ghost|Store"});
    EXPECT_EQ(inventorygrid().SelectedRows(), 0);
}

// One save that fails with a full disk, once `passing` files have been written whole.
void failSavesAfter(int passing)
{
    // The counters are shared pointers because the hook lives on after this function returns, and
    // copies of it must count together.
    auto renames = std::make_shared<int>(0);
    auto failed = std::make_shared<bool>(false);
    setSaveStepFailureForTests([renames, failed, passing](SaveStep step) {
        // The test comes before the counting. With passing = 1 the steps of the first file go
        // through, its SyncFolder step raises the count to 1, and the first step of the second
        // file fails. The failed flag lets later saves succeed, so the program can still write
        // when it puts files back.
        if (*renames >= passing && !*failed) {
            *failed = true;
            // ENOSPC is the system's error number for a full disk, so the program takes the same
            // path as with a real one.
            return ENOSPC;
        }
        if (step == SaveStep::SyncFolder)
            ++*renames;
        return 0;
    });
}

// Clears the hook when the test ends, also when a failed ASSERT leaves it early. Otherwise the
// failure would reach the saves of a later test.
struct SavesFailUntilEnd {
    ~SavesFailUntilEnd() { setSaveStepFailureForTests({}); }
};

// The export writes the archive first and the inventory second, so a failure in between leaves the
// item in both places and not in neither. The two halves of the test stop it before the first
// write and before the second.
TEST_F(ExportImportTest, AnExportThatFailsPartWayLosesNoItemAndKeepsTheOldFile)
{
    SavesFailUntilEnd restore;
    const int vase = listedItem("Vase", "Regular");
    listedItem("Lamp", "Store");
    ASSERT_TRUE(saveinventorygrid());
    // Vase leaves the inventory here, which makes Lamp row 1 for the two failing exports below.
    ASSERT_EQ(exportRows({vase}, "s.dat"), 1);
    const QByteArray fileBefore = readBytes(exportFile("s.dat"));
    const QByteArray inventoryBefore = readBytes(inventorydatafile());
    const QByteArray lampListing = readBytes(inventorylistingpath("Lamp", "Store"));
    ASSERT_EQ(items(inventorygrid()), QStringList{"Lamp|Store"});

    // The disk is full before the export file is written: the old file stays whole, nothing moves.
    failSavesAfter(0);
    const QString full = refusal([&] { exportRows({1}, "s.dat"); });
    EXPECT_TRUE(full.startsWith("Export Aborted: The archive s.dat cannot be written")) << full.toStdString();
    setSaveStepFailureForTests({});
    EXPECT_EQ(readBytes(exportFile("s.dat")), fileBefore);
    EXPECT_EQ(readBytes(inventorydatafile()), inventoryBefore);
    EXPECT_EQ(items(inventorygrid()), QStringList{"Lamp|Store"});
    EXPECT_EQ(readBytes(inventorylistingpath("Lamp", "Store")), lampListing);

    // The export file is written but the inventory cannot be saved: the item is in both, its listing
    // file stays here, and the seller is told so.
    failSavesAfter(1);
    const QString told = refusal([&] { exportRows({1}, "s.dat"); });
    setSaveStepFailureForTests({});
    EXPECT_TRUE(told.startsWith("Error Exporting Inventory: The items were stored in the export file, but the inventory "
                                "could not be saved, so they stay in the inventory too"))
        << told.toStdString();
    EXPECT_EQ(readBytes(inventorydatafile()), inventoryBefore);
    EXPECT_EQ(items(inventorygrid()), QStringList{"Lamp|Store"});
    // The listing is removed only after the inventory is saved, so the item that stays in the
    // inventory still has its file.
    EXPECT_EQ(readBytes(inventorylistingpath("Lamp", "Store")), lampListing);
    EXPECT_EQ(items(*readTable(exportFile("s.dat"))), (QStringList{"Vase|Regular", "Lamp|Store"}));
}

// An import writes the listing files before it saves the inventory, so a failed save has to undo
// them: a listing that was overwritten gets its old bytes back and a new one is removed.
TEST_F(ExportImportTest, AnImportWhoseInventoryCannotBeSavedLeavesEveryListingAsItWas)
{
    SavesFailUntilEnd restore;
    // Two items go out to a file; this copy then gets its own, different Vase listing back.
    const int vase = listedItem("Vase", "Regular");
    const int lamp = listedItem("Lamp", "Store");
    ASSERT_TRUE(saveinventorygrid());
    const QByteArray vaseExported = readBytes(inventorylistingpath("Vase", "Regular"));
    ASSERT_EQ(exportRows({vase, lamp}, "s.dat"), 2);
    // The starting bid of 1.00 differs from the 5.00 in the exported listing. Without a difference
    // the test could not tell a restored file from an overwritten one.
    const QString vaseListing = writeListing({{postrow::Title, kValueCol, "Vase"},
                                              {postrow::AuctionType, kCodeCol, inventorytypecode("Regular")},
                                              {postrow::StartingBid, kValueCol, "1.00"}});
    ASSERT_EQ(vaseListing, inventorylistingpath("Vase", "Regular")) << "this copy's own listing of the same item";
    ASSERT_NE(readBytes(vaseListing), vaseExported);
    addItem(inventorygrid(), {{invcol::Item, "Vase"}, {invcol::Type, "Regular"}, {invcol::QtyIn, "9"}});
    ASSERT_TRUE(saveinventorygrid());
    const QByteArray vaseBefore = readBytes(vaseListing);
    const QByteArray inventoryBefore = readBytes(inventorydatafile());
    const QByteArray fileBefore = readBytes(exportFile("s.dat"));
    const QStringList dataBefore = QDir(g().apppath + "/Post/Data").entryList(QDir::Files);

    // The two listing files are written, then the disk is full when the inventory is saved.
    failSavesAfter(2);
    const QString told = refusal([&] { importItems("s.dat", {{"Vase", "Regular"}, {"Lamp", "Store"}}); });
    setSaveStepFailureForTests({});
    EXPECT_TRUE(told.startsWith("Error Importing Inventory: The inventory could not be saved, so nothing was imported"))
        << told.toStdString();
    // Nothing was imported, so no listing file here changed or came: this copy's Vase keeps its own.
    EXPECT_EQ(readBytes(vaseListing), vaseBefore);
    // Lamp had no listing here before the import, so the same list of files means that its new one
    // was taken away again.
    EXPECT_EQ(QDir(g().apppath + "/Post/Data").entryList(QDir::Files), dataBefore);
    EXPECT_EQ(readBytes(inventorydatafile()), inventoryBefore);
    EXPECT_EQ(items(inventorygrid()), QStringList{"Vase|Regular"});
    EXPECT_EQ(readBytes(exportFile("s.dat")), fileBefore);

    // With room on the disk the same import goes through.
    EXPECT_EQ(importItems("s.dat", {{"Vase", "Regular"}, {"Lamp", "Store"}}), 2);
    EXPECT_EQ(items(inventorygrid()), (QStringList{"Lamp|Store", "Vase|Regular"}));
    // Vase was already in the inventory with a quantity of 9. The import writes over that row with
    // the archive's 4 instead of adding a second one.
    EXPECT_EQ(invcell(inventorygrid(), 2, invcol::QtyIn), "4");
    EXPECT_EQ(readBytes(vaseListing), vaseExported) << "the imported item brings its own listing";
    EXPECT_FALSE(QFileInfo::exists(exportFile("s.dat")));
}

// Letter case is ignored when an item's listing is looked up, so both members fit the title
// "widget". The import refuses to choose between them, even though their bytes are equal.
TEST_F(ExportImportTest, AListingStoredTwiceUnderNamesThatDifferOnlyInLetterCaseIsRefused)
{
    QStringList widget(16);
    widget[0] = "widget";
    widget[2] = "Store";
    // The listing is written only to get valid bytes for the two members. Its file is removed
    // again, so the last check can expect no listing in the folder.
    const QString listing = writeListing({{postrow::Title, kValueCol, "Widget"}, {postrow::AuctionType, kCodeCol, "7"}});
    const QByteArray listingBytes = readBytes(listing);
    QFile::remove(listing);
    const QByteArray archive = foreignArchive({{"_invexport.dat", itemTable({inventorycolumnkeys(), widget})},
                                               {"Widget__7.dat", listingBytes},
                                               {"WIDGET__7.dat", listingBytes}});
    writeBytes(exportFile("twice.dat"), archive);
    ASSERT_TRUE(saveinventorygrid());
    const QByteArray inventoryBefore = readBytes(inventorydatafile());
    // Neither member is the item's own name: which one is its listing cannot be told, and importing
    // it without one would delete both with the emptied file.
    EXPECT_EQ(refusal([&] { importItems("twice.dat", {{"widget", "Store"}}); }),
              "Import Aborted: The export file twice.dat holds the listing of \"widget\" (Store) twice, as Widget__7.dat "
              "and WIDGET__7.dat. Nothing was imported.");
    EXPECT_EQ(readBytes(exportFile("twice.dat")), archive);
    EXPECT_EQ(readBytes(inventorydatafile()), inventoryBefore);
    EXPECT_TRUE(QDir(g().apppath + "/Post/Data").entryList({"*idget*"}, QDir::Files).isEmpty());
}

// Another zip tool's copy of an export file: the seller unpacked it and packed it again.
TEST_F(ExportImportTest, AnExportFileRepackedByOtherZipToolsImportsAndItsOddEntriesWriteNothing)
{
    const QString zipTool = QStandardPaths::findExecutable("zip");
    const QString python = QStandardPaths::findExecutable("python3");
    // The test depends on tools of the machine it runs on, so it is skipped, not failed, where one
    // of them is absent.
    if (zipTool.isEmpty() || python.isEmpty())
        GTEST_SKIP() << "zip or python3 is not installed here, so no archive of another writer can be made";
    const int vase = listedItem("Blue Vase", "Regular");
    const int lamp = listedItem("Lamp", "Store");
    ASSERT_TRUE(saveinventorygrid());
    const QByteArray vaseBytes = readBytes(inventorylistingpath("Blue Vase", "Regular"));
    ASSERT_EQ(exportRows({vase, lamp}, "ours.dat"), 2);

    // Unpacked into a folder and packed with `zip -j` (names without folders, as ours).
    const QString unpacked = test::dataHome() + "/unpacked";
    QDir().mkpath(unpacked);
    const ZipArchive ours(exportFile("ours.dat"));
    // Unpacks each member under its own name into one folder, which then feeds both outside
    // writers.
    for (const QString& member : ours.members())
        ours.extractInto(member, unpacked);
    QProcess zip;
    zip.setWorkingDirectory(unpacked);
    zip.start(zipTool, {"-q", "-j", "-9", exportFile("byzip.zip"), "Blue_Vase__0.dat", "Lamp__7.dat", "_invexport.dat"});
    ASSERT_TRUE(zip.waitForFinished(60000));
    ASSERT_EQ(zip.exitCode(), 0) << zip.readAllStandardError().toStdString();
    // The tool writes to a .zip name, and the file then gets the .dat ending that export files
    // carry.
    QFile::rename(exportFile("byzip.zip"), exportFile("byzip.dat"));
    EXPECT_EQ(importItems("byzip.dat", {{"Blue Vase", "Regular"}}), 1);
    EXPECT_EQ(readBytes(inventorylistingpath("Blue Vase", "Regular")), vaseBytes);
    // The program has also rewritten the other tool's archive: the imported listing is gone, and
    // the remaining item and the table are still there.
    EXPECT_EQ(ZipArchive(exportFile("byzip.dat")).members(), (QStringList{"Lamp__7.dat", "_invexport.dat"}));

    // Python's writer with a folder entry, a link to a file outside and a member in a folder beside
    // the real ones: the items come in, and nothing is written but their listings.
    const QString script = QStringLiteral(
        "import sys, zipfile, stat\n"
        "src, out = sys.argv[1], sys.argv[2]\n"
        "with zipfile.ZipFile(out, 'w', zipfile.ZIP_DEFLATED) as z:\n"
        "    z.writestr('Post/', '')\n"
        "    link = zipfile.ZipInfo('Lamp__7.dat')\n"
        "    link.external_attr = (stat.S_IFLNK | 0o777) << 16\n"
        "    link.create_system = 3\n"
        "    z.writestr(link, '/etc/passwd')\n"
        "    z.writestr('Post/Data/Blue_Vase__0.dat', 'elsewhere')\n"
        "    for name in ('Blue_Vase__0.dat', '_invexport.dat'):\n"
        "        z.write(src + '/' + name, name)\n");
    QProcess py;
    // With -c the script's arguments start at sys.argv[1], here the unpacked folder and then the
    // archive to write. The upper 16 bits of a member's external_attr hold its Unix mode, which is
    // how the script marks Lamp's member as a symbolic link.
    py.start(python, {"-c", script, unpacked, exportFile("bypython.dat")});
    ASSERT_TRUE(py.waitForFinished(60000));
    ASSERT_EQ(py.exitCode(), 0) << py.readAllStandardError().toStdString();
    const QStringList before = test::everythingUnder(test::dataHome());
    // The link's member holds a path, not a listing: refused, and no link is made.
    EXPECT_EQ(refusal([&] { importItems("bypython.dat", {{"Lamp", "Store"}}); }),
              "Import Aborted: The listing of \"Lamp\" (Store) in the export file bypython.dat is damaged. Nothing was imported.");
    // Blue Vase is in the inventory already from the first archive, so this import writes over it.
    // The member Post/Data/Blue_Vase__0.dat has the right file name but sits in a folder, and the
    // bytes compared next show that it was not the one used.
    EXPECT_EQ(importItems("bypython.dat", {{"Blue Vase", "Regular"}}), 1);
    EXPECT_EQ(readBytes(inventorylistingpath("Blue Vase", "Regular")), vaseBytes);
    // Entries with folders in their names would show up as a Post folder below one of the
    // program's own, and the marked member as a symbolic link.
    for (const QString& path : addedSince(before)) {
        SCOPED_TRACE(path.toStdString());
        EXPECT_FALSE(path.contains("/Post/Post") || path.contains("/Post/Data/Post") || path.contains("/Data/Post"));
        EXPECT_FALSE(QFileInfo(path).isSymLink());
    }
    EXPECT_FALSE(QFileInfo(inventorylistingpath("Lamp", "Store")).isSymLink());
}

} // namespace

} // namespace bm::exportimport_test
