/*
 * Checks the inventory report at three depths: built in memory from rows and listings, written to
 * disk as a page and a CSV file from saved listing files, and started from its chooser window. The
 * page is parsed as strict XML and compared cell by cell, so text that breaks out of its markup
 * shows up as a wrong cell or a parse error. Listings reach the report through a loader function
 * in the first group and through files named after title and type in the others. Failures are
 * collected in a list, which the window shows before it opens the page.
 */
#include "reportkit.h"

#include "core/settings.h"
#include "core/windowstate.h"
#include "inventory/inventorygrid.h"
#include "listing/postertable.h"
#include "listing/postfile.h"
#include "platform/tablefile.h"
#include "reports/inventoryreport.h"
#include "reports/ui/inventoryreportform.h"
#include "support/controls.h"
#include "support/desktopopener.h"
#include "support/filesizelimit.h"
#include "support/scripteddialoghost.h"
#include "support/unreadablefile.h"
#include "support/valueprinters.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QListWidget>
#include <QRadioButton>
#include <QXmlStreamReader>

#include <map>

namespace bm::inventoryreport_test {

using reports_test::csvFileRows;
using reports_test::ReportTest;
using test::control;
using test::ScriptedDialogHost;

// One cell of the page as a reader takes it: its text (a text box's content included, the closing
// no-break space dropped), and the link it holds.
struct PageCell {
    QString text;
    QString href;
    // The size attribute of the last FONT element inside the cell, empty when there is none.
    QString font;
};

// The page read as XML: it must be well-formed (every tag closed, every attribute quoted), else the
// test fails; then the cells of its table, row by row.
std::vector<std::vector<PageCell>> pageRows(const QByteArray& page)
{
    // Walks the page once and keeps appending to the last row and its last cell, so a TD has to
    // stand inside a TR.
    std::vector<std::vector<PageCell>> rows;
    QXmlStreamReader xml(page);
    // Used as a flag: 1 from the start of a cell to its end, 0 elsewhere, so text and tags between
    // cells are passed over.
    int depthInCell = 0;
    while (!xml.atEnd()) {
        xml.readNext();
        if (xml.isStartElement()) {
            // XML tells letter cases apart where a browser does not; raising the tag names lets
            // the page use either. The attribute names below are still matched as written, in
            // small letters.
            const QString name = xml.name().toString().toUpper();
            if (name == QLatin1String("TR"))
                rows.emplace_back();
            else if (name == QLatin1String("TD")) {
                rows.back().emplace_back();
                depthInCell = 1;
            } else if (depthInCell > 0) {
                // Tags nested in a cell, a text box for one, add no cell of their own; their text
                // runs into the cell round them.
                if (name == QLatin1String("A"))
                    rows.back().back().href = xml.attributes().value(QLatin1String("href")).toString();
                if (name == QLatin1String("FONT"))
                    rows.back().back().font = xml.attributes().value(QLatin1String("size")).toString();
            }
        } else if (xml.isEndElement() && xml.name().toString().toUpper() == QLatin1String("TD")) {
            depthInCell = 0;
            // The text is complete only at the closing tag. Just one no-break space is taken off,
            // so a value that ends in one of its own keeps it.
            QString& text = rows.back().back().text;
            if (text.endsWith(QChar(0xA0)))
                text.chop(1);
        } else if (xml.isCharacters() && depthInCell > 0 && !rows.empty() && !rows.back().empty()) {
            // An XML reader gives every CR LF as LF; a browser's text box reads them alike.
            rows.back().back().text += xml.text().toString();
        }
    }
    // A parse error also ends the loop, so it has to be asked for here. The rows read up to that
    // point are still returned, and the size checks of the callers then fail as well.
    EXPECT_FALSE(xml.hasError()) << xml.errorString().toStdString() << " at line " << xml.lineNumber();
    return rows;
}

// A value as the page's reader gives it back: its CR LF pairs as LF.
QString asRead(QString value)
{
    // A lone LF stays as it is, so "a\r\nb\nc" becomes "a\nb\nc". CSV rows are compared without
    // this, since there the pairs must survive.
    return value.replace(QLatin1String("\r\n"), QLatin1String("\n"));
}

// Leaves out links and fonts, so that a row can be compared with a plain list of strings.
QStringList texts(const std::vector<PageCell>& row)
{
    QStringList list;
    for (const PageCell& cell : row)
        list << cell.text;
    return list;
}

// An inventory row and its listing, as the report reads them.
struct Item {
    // Column key and text. The keys are views that own no text, so what they point at has to
    // outlive the item; the tests use the invcol names.
    std::vector<std::pair<QStringView, QString>> inventory;
    std::map<int, QString> listing;     // row -> column 1
    std::map<int, QString> codes = {};  // row -> column 2
    // False makes the loader of build answer that there is no listing, which is not the same as a
    // listing with empty cells.
    bool hasListing = true;
};

// Builds reports in memory, with no listing files: the tests describe items, and build turns them
// into inventory rows and a loader that hands out their listings.
class InventoryReport : public ReportTest
{
protected:
    void SetUp() override
    {
        ReportTest::SetUp();
        setupinventorygrid(inventorygrid());
        // The listing files that the later tests save and rename lie in this folder.
        QDir().mkpath(g().apppath + QStringLiteral("/Post/Data"));
        QDir().mkpath(g().apppath + QStringLiteral("/Post/Config"));
    }

    // Appends one row and returns its number, which the tests need to select the item. With the
    // grid grown by one, the new row is the last, Rows() - 1.
    static int addItem(const Item& item)
    {
        Grid& grid = inventorygrid();
        grid.setRows(grid.Rows() + 1);
        const int row = grid.Rows() - 1;
        for (const auto& [key, text] : item.inventory)
            setinvcell(grid, row, key, text);
        return row;
    }

    // Sets the grid up first and then writes the given cells, so it can be handed a fresh grid.
    // Cells not named by the item keep what initpostgrid gives them.
    static void fillListing(Grid& listing, const Item& item)
    {
        initpostgrid(listing);
        for (const auto& [row, text] : item.listing)
            listing.setTextMatrix(row, kValueCol, text);
        // The category numbers are read from the code column, not from the value column that the
        // other fields use.
        for (const auto& [row, text] : item.codes)
            listing.setTextMatrix(row, kCodeCol, text);
    }

    // The report of the items (all selected, in order) built with their listings in memory.
    static InventoryReportOutput build(const std::vector<Item>& items, const QStringList& fields, bool strip = false)
    {
        // The loader is given a title, so the titles of the items in one call must differ: with
        // two alike the later item would answer for both. The map points into the caller's items,
        // which stay alive because the report is built before this returns.
        std::map<QString, const Item*> byTitle;
        InventoryReportInput input;
        for (const Item& item : items) {
            input.rows.push_back(addItem(item));
            // The title is read back from the grid rather than taken from the item, so the key is
            // the text the inventory really holds.
            byTitle[invcell(inventorygrid(), input.rows.back(), invcol::Item)] = &item;
        }
        input.inventory = &inventorygrid();
        input.fields = fields;
        input.stripReturns = strip;
        // A fixed size that the field test looks for again in the FONT tags of the page.
        input.fontSize = 4;
        input.loadlisting = [byTitle](const QString& title, const QString&, Grid& listing) {
            // A title that belongs to no item makes at throw, so a request for the wrong listing
            // cannot pass as an empty one.
            const Item* item = byTitle.at(title);
            if (!item->hasListing)
                return false;
            fillListing(listing, *item);
            return true;
        };
        return buildinventoryreport(input);
    }
};

TEST_F(InventoryReport, EachFieldTakesItsValueFromTheInventoryRowOrTheListing)
{
    // Where both sources hold a price the inventory wins: the starting bid must come out as 9.99,
    // not the listing's 1.00. The template is stored with its folders, and just "plain.htm" is
    // reported.
    const Item item{{{invcol::Item, "Blue Vase"}, {invcol::Type, "Store"}, {invcol::Category, "Glass"},
                     {invcol::Vendor, "Acme"}, {invcol::Catalogue, "C-1"}, {invcol::MiscA, "ma"}, {invcol::MiscB, "mb"},
                     {invcol::QtyIn, "7"}, {invcol::Up, "3"}, {invcol::UnitCost, "2.50"}, {invcol::LF, "lf"},
                     {invcol::StartPrice, "9.99"}},
                    {{postrow::Title, "Blue Vase"}, {postrow::SubTitle, "sub"}, {postrow::Duration, "7"},
                     {postrow::Quantity, "1"}, {postrow::StartingBid, "1.00"}, {postrow::BuyItNow, "20.00"},
                     {postrow::ReservePrice, "5.00"}, {postrow::StoreCategory, "Vases"}, {postrow::ShippingFirst, "4.00"},
                     {postrow::ShippingAdditional, "1.00"}, {postrow::InsuranceOption, "Optional"},
                     {postrow::InsurancePerItem, "1.30"}, {postrow::Misc1, "m1"}, {postrow::Misc5, "m5"},
                     {postrow::TemplateFile, "C:\\Templates\\Old\\plain.htm"}},
                    {{postrow::Category, "12345"}, {postrow::Category2, "678"}}};
    // The last two names test the lookup itself: "title" in small letters is no field and gives an
    // empty cell, while a second "Title" is filled again.
    const QStringList fields{"Title", "Sub-Title", "Type", "Duration", "Start Bid", "Qty", "BIN", "Reserve",
                             "eBay Cat#", "eBay Cat#II", "Store Cat", "Inv Cat", "Vendor", "Catalog", "Misc A",
                             "Misc B", "Template Filename", "Qty In", "Qty Up", "Unit Cost", "S&H 1st", "S&H add",
                             "Ins Opt", "Insure", "MISC1", "MISC5", "LF", "title", "Title"};
    const QStringList values{"Blue Vase", "sub", "Store", "7", "9.99", "1", "20.00", "5.00", "12345", "678",
                             "Vases", "Glass", "Acme", "C-1", "ma", "mb", "plain.htm", "7", "3", "2.50", "4.00",
                             "1.00", "Optional", "1.30", "m1", "m5", "lf", "", "Blue Vase"};
    const InventoryReportOutput out = build({item}, fields);

    const auto rows = pageRows(out.page);
    // One row of headings and one for the item. The CSV rows must carry the same texts, since both
    // outputs are checked against the same two lists.
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(texts(rows[0]), fields);
    EXPECT_EQ(texts(rows[1]), values);
    EXPECT_EQ(rows[1][0].font, QStringLiteral("4"));
    ASSERT_EQ(out.csvRows.size(), 2u);
    EXPECT_EQ(out.csvRows[0], fields);
    EXPECT_EQ(out.csvRows[1], values);
}

TEST_F(InventoryReport, PricesPicturesAndTemplatesFollowTheirOwnRules)
{
    // The picture is a bare file name, to be joined to the host address, and the blank and the "#"
    // in it have to be escaped: "a b#1.jpg" becomes "a%20b%231.jpg".
    Item withHost{{{invcol::Item, "one"}},
                  {{postrow::StartingBid, "1.00"}, {postrow::BuyItNow, "20.00"}, {postrow::ImageHostUrl, "http://pix.example/"},
                   {postrow::Image1, "a b#1.jpg"}, {postrow::TemplateFile, "templates/plain.htm"}}};
    // The picture is a full address already and must stay as it is. The inventory gives a price of
    // 25.00 for "BIN" but none for the start, so that one comes from the listing.
    Item noHost{{{invcol::Item, "two"}, {invcol::BinPrice, "25.00"}},
                {{postrow::StartingBid, "2.00"}, {postrow::Image1, "http://elsewhere.example/x.jpg"}}};
    const InventoryReportOutput out =
        build({withHost, noHost}, {"Start Bid", "BIN", "Image 1", "Image 2", "Template Filename", "Template Description"});

    const auto rows = pageRows(out.page);
    ASSERT_EQ(rows.size(), 3u);
    // The listing's own price while the inventory has none; the picture's name made an address.
    EXPECT_EQ(texts(rows[1]), (QStringList{"1.00", "20.00", "", "", "plain.htm", "No Template"}));
    // In the page the picture's address is in the link while the cell's text stays empty; the CSV
    // row has no links and carries the address as its value.
    EXPECT_EQ(rows[1][2].href, QStringLiteral("http://pix.example/a%20b%231.jpg"));
    EXPECT_EQ(texts(rows[2]), (QStringList{"2.00", "25.00", "", "", "", "No Template"}));
    EXPECT_EQ(rows[2][2].href, QStringLiteral("http://elsewhere.example/x.jpg"));
    EXPECT_EQ(out.csvRows[1], (QStringList{"1.00", "20.00", "http://pix.example/a%20b%231.jpg", "", "plain.htm",
                                           "No Template"}));
    EXPECT_EQ(out.csvRows[2][2], QStringLiteral("http://elsewhere.example/x.jpg"));
}

TEST_F(InventoryReport, HostileValuesStayTextInThePageAndTheTextBoxesAndTheStripTakesOnlyLineBreakPairs)
{
    // The closing textarea tag matters most: unescaped, it would end the text box early and let
    // the script after it become part of the page.
    const QString hostile = QStringLiteral("A & B <b>x</b> </textarea><script>alert(1)</script> #1? 50% \"q\" 'a' =1+2");
    // Holds one CR LF pair and one lone LF, so that the strip can be seen to treat them
    // differently.
    const QString description = QStringLiteral("first\r\nsecond\nthird ") + hostile;
    const Item item{{{invcol::Item, hostile}, {invcol::Vendor, hostile}},
                    {{postrow::Title, hostile}, {postrow::Description, description}, {postrow::Misc1, hostile}}};
    // The hostile text also serves as a field name. As a heading it must be escaped like a value,
    // and as an unknown field it gives an empty cell.
    const QStringList fields{"Title", "Vendor", "Description", "MISC1", hostile};
    for (const bool strip : {false, true}) {
        SCOPED_TRACE(strip);
        const InventoryReportOutput out = build({item}, fields, strip);
        // Stripping removes the pair and puts nothing in its place, so "first\r\nsecond" joins to
        // "firstsecond", while the lone LF before "third" stays.
        const QString expectedDescription = strip ? QStringLiteral("firstsecond\nthird ") + hostile : description;
        // Searched in the raw bytes, because the reader below turns escaped text back into the
        // characters it stands for.
        EXPECT_FALSE(out.page.contains("<script>"));
        EXPECT_FALSE(out.page.contains("<b>"));
        const auto rows = pageRows(out.page);
        ASSERT_EQ(rows.size(), 2u);
        EXPECT_EQ(texts(rows[0]), fields);
        // The page comes back with LF for each pair, hence asRead; the CSV row must still hold the
        // pairs unless they were stripped.
        EXPECT_EQ(texts(rows[1]), (QStringList{hostile, hostile, asRead(expectedDescription), hostile, ""}));
        EXPECT_EQ(out.csvRows[1], (QStringList{hostile, hostile, expectedDescription, hostile, ""}));
    }
}

TEST_F(InventoryReport, AnItemWithoutAListingHasNoPageRowButKeepsAnEmptyCsvLine)
{
    const Item listed{{{invcol::Item, "listed"}}, {{postrow::Title, "listed"}}};
    const Item unlisted{{{invcol::Item, "unlisted"}}, {}, {}, false};
    // The item without a listing comes first, so a report that stopped at it would lose the second
    // one too.
    const InventoryReportOutput out = build({unlisted, listed}, {"Title", "Qty"});
    const auto rows = pageRows(out.page);
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(texts(rows[1]), (QStringList{"listed", ""}));
    ASSERT_EQ(out.csvRows.size(), 3u);
    // The empty line holds the item's place: in the CSV rows, item n of the input stays at row n
    // below the headings, while the page simply leaves the item out.
    EXPECT_EQ(out.csvRows[1], (QStringList{"", ""}));
    EXPECT_EQ(out.csvRows[2], (QStringList{"listed", ""}));
}

// Works with real listing files and the shared inventory grid, as the report does when it is run
// from the window.
class InventoryReportRun : public InventoryReport
{
protected:
    // An item with its listing file under the name its title and type give.
    static int listedItem(const QString& title, const QString& type, const QString& description)
    {
        // The title goes into the inventory row and the listing alike. The file is saved under the
        // path that title and type give, so the report can find it from the row alone.
        Item item{{{invcol::Item, title}, {invcol::Type, type}}, {{postrow::Title, title}, {postrow::Description, description}}};
        Grid listing;
        fillListing(listing, item);
        savepostfile(listing, inventorylistingpath(title, type));
        return addItem(item);
    }
    // What a report that should go through answers for the window: nothing.
    void TearDown() override
    {
        // A test that expects failures passes a list of its own and leaves this one empty. The
        // text after the check is evaluated only when the check fails, so front() is not called on
        // an empty list.
        EXPECT_TRUE(untold.empty()) << untold.front().shownText().toStdString();
        InventoryReport::TearDown();
    }
    // Collects what the report could not do, for the check in TearDown.
    std::vector<Failure> untold;
};

TEST_F(InventoryReportRun, WritesBothFilesFromTheListingFilesOfTheSelectedItemsForTheWindowToOpenThePage)
{
    windowstate().workarea.show(WorkAreaGrid::Inventory);
    std::vector<int> selected;
    // Dealt out in turn by i % 6, the empty type among them, so item 1 is "Fixed Price" and item
    // 149, with remainder 5, is "Other".
    const char* types[] = {"Store", "Fixed Price", "Regular", "Dutch", "", "Other"};
    // The titles hold "<", ">" and "?", which some file systems refuse in a file name, so saving
    // and finding the listings has to cope with them.
    for (int i = 0; i < 150; ++i)
        selected.push_back(listedItem(QStringLiteral("Item %1 & <co>?").arg(i), QString::fromUtf8(types[i % 6]),
                                      QStringLiteral("line\r\n\"%1\", done").arg(i)));
    // Has a listing of its own but is not selected; the 151 rows expected below are the headings
    // and the 150 selected items.
    const int unselected = listedItem(QStringLiteral("not chosen"), QStringLiteral("Store"), QString());
    inventorygrid().setSelectedRows(selected);
    ASSERT_GT(unselected, 0);
    // Keeps the highest value seen, so the check does not depend on where the progress stands once
    // the report is done.
    int progressShown = 0;
    // The progress model outlives the test: the connection ends with this context.
    QObject context;
    QObject::connect(&windowstate().progress, &ProgressModel::changed, &context,
                     [&progressShown] { progressShown = std::max(progressShown, windowstate().progress.value()); });

    EXPECT_EQ(writeinventoryreport({"Title", "Description", "Type"}, false, untold), InventoryReportWritten::WithPage);

    // The progress reaches the number of selected items.
    EXPECT_EQ(progressShown, 150);
    const auto rows = pageRows(storekit::fileBytes(inventorypagepath()));
    ASSERT_EQ(rows.size(), 151u);
    // The same kind of description reads with LF from the page and, below, with its CR LF whole
    // from the CSV file.
    EXPECT_EQ(texts(rows[1]), (QStringList{"Item 0 & <co>?", "line\n\"0\", done", "Store"}));
    EXPECT_EQ(texts(rows[150]), (QStringList{"Item 149 & <co>?", "line\n\"149\", done", "Other"}));
    const std::vector<QStringList> csv = csvFileRows(inventorycsvpath());
    ASSERT_EQ(csv.size(), 151u);
    EXPECT_EQ(csv[0], (QStringList{"Title", "Description", "Type"}));
    EXPECT_EQ(csv[2], (QStringList{"Item 1 & <co>?", "line\r\n\"1\", done", "Fixed Price"}));
    // The window opens the page, once it has told what the report met.
    EXPECT_TRUE(test::openedUrls().empty());
}

TEST_F(InventoryReportRun, NothingIsWrittenWithoutASelectionOrWhileTheInventoryIsHidden)
{
    const int row = listedItem(QStringLiteral("vase"), QStringLiteral("Store"), QString());
    windowstate().workarea.show(WorkAreaGrid::Inventory);
    // The inventory is shown but has no selection; the second call has the selection but a hidden
    // grid. Either one alone must be enough to write nothing.
    EXPECT_EQ(writeinventoryreport({"Title"}, false, untold), InventoryReportWritten::Nothing);
    inventorygrid().setSelectedRows({row});
    windowstate().workarea.hide(WorkAreaGrid::Inventory);
    EXPECT_EQ(writeinventoryreport({"Title"}, false, untold), InventoryReportWritten::Nothing);
    EXPECT_FALSE(QFile::exists(inventorypagepath()));
    EXPECT_FALSE(QFile::exists(inventorycsvpath()));
    EXPECT_TRUE(test::openedUrls().empty());
}

// An older page and CSV file the program cannot read are replaced by the new report, which it can
// read back: the report of the inventory is not refused now and at every later run.
TEST_F(InventoryReportRun, AnOlderPageAndCsvFileThatCannotBeReadAreReplacedByTheNewReport)
{
    windowstate().workarea.show(WorkAreaGrid::Inventory);
    inventorygrid().setSelectedRows({listedItem(QStringLiteral("vase"), QStringLiteral("Store"), QString())});
    storekit::writeBytes(inventorypagepath(), "old page");
    storekit::writeBytes(inventorycsvpath(), "old,csv\r\n");
    // Both guards last to the end of the test, so the old files are unreadable while the report
    // replaces them.
    test::UnreadableFile oldPage(inventorypagepath());
    test::UnreadableFile oldCsv(inventorycsvpath());
    EXPECT_EQ(writeinventoryreport({"Title"}, false, untold), InventoryReportWritten::WithPage);
    // Read while the program still cannot pass over a file's permissions.
    const auto rows = pageRows(readWholeFile(inventorypagepath()));
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(texts(rows[1]), QStringList{"vase"});
    // Parsed from the program's own reading of the file, so the new CSV file is shown to be
    // readable as well as correct.
    EXPECT_EQ(parseCommaText(readWholeFile(inventorycsvpath())), (std::vector<QStringList>{{"Title"}, {"vase"}}));
}

TEST_F(InventoryReportRun, AnUnreadableListingOrAPageThatCannotBeWrittenIsToldAndTheOldPageIsNotOpened)
{
    windowstate().workarea.show(WorkAreaGrid::Inventory);
    // The long description takes the page past the limit of 100000, so this listing is readable
    // but its report cannot be written.
    const int good = listedItem(QStringLiteral("good"), QStringLiteral("Store"), QString(200000, QLatin1Char('x')));
    const int bad = addItem({{{invcol::Item, "bad"}, {invcol::Type, "Store"}}, {}});
    // The file exists under the right name but its content is no listing. That is to be told,
    // unlike a listing that is simply not there.
    storekit::writeBytes(inventorylistingpath(QStringLiteral("bad"), QStringLiteral("Store")), "not a listing");
    inventorygrid().setSelectedRows({good, bad});
    storekit::writeBytes(inventorypagepath(), "old page");
    ScriptedDialogHost host;   // nothing shown: the report's window shows what comes back
    std::vector<Failure> told;
    {
        test::FileSizeLimit limit(100000);
        // The unreadable listing does not stop the run: the report goes on to the page and meets
        // the second failure there.
        EXPECT_EQ(writeinventoryreport({"Description"}, false, told), InventoryReportWritten::WithoutPage);
    }
    // The unreadable listing, then the page; its CSV file is not tried on the disk that refused it.
    ASSERT_EQ(told.size(), 2u);
    const struct {
        const char* title;
        const char* names;
    } expected[] = {{"Listing Not Read", "bad__7.dat"}, {"Error Writing Report", "Inventory.htm"}};
    for (size_t i = 0; i < told.size(); ++i) {
        EXPECT_EQ(told[i].title, QLatin1String(expected[i].title)) << i;
        EXPECT_TRUE(told[i].text.contains(QLatin1String(expected[i].names))) << told[i].text.toStdString();
    }
    // The page that failed must leave the older one as it was, and that older page must not be
    // opened as if it were the new report.
    EXPECT_EQ(storekit::fileBytes(inventorypagepath()), QByteArray("old page"));
    EXPECT_TRUE(test::openedUrls().empty());
}

// The window tells of an unreadable listing, or of a report file it could not write, before the
// page opens: told after, the seller reads a page whose empty items look like items without a
// description, or takes the page for the whole report, before hearing why.
TEST_F(InventoryReportRun, TheChooserTellsOfAnUnreadableListingBeforeThePageOpens)
{
    windowstate().workarea.show(WorkAreaGrid::Inventory);
    const int good = listedItem(QStringLiteral("good"), QStringLiteral("Store"), QStringLiteral("fine"));
    const int bad = addItem({{{invcol::Item, "bad"}, {invcol::Type, "Store"}}, {}});
    storekit::writeBytes(inventorylistingpath(QStringLiteral("bad"), QStringLiteral("Store")), "not a listing");
    // The order of the cases matters: the second removes the CSV file that the first has written.
    const struct {
        const char* title;
        const char* names;
        std::vector<int> selected;
        bool csvUnwritable; // the page is written, its CSV file is not
    } cases[] = {{"Listing Not Read", "bad__7.dat", {good, bad}, false},
                 {"Error Writing Report", "Inventory.csv", {good}, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.title);
        // The list of opened addresses carries over from the pass before, and each pass expects
        // exactly one.
        test::openedUrls().clear();
        if (c.csvUnwritable) {
            ASSERT_TRUE(QFile::remove(inventorycsvpath()));
            // A folder under the file's name keeps the CSV file from being written, while the page
            // beside it still can be.
            ASSERT_TRUE(QDir().mkpath(inventorycsvpath()));
        }
        inventorygrid().setSelectedRows(c.selected);
        inventoryreportform chooser;
        control<QListWidget>(chooser, "List1").setCurrentRow(static_cast<int>(chooser.availableFields().indexOf("Description")));
        control<QPushButton>(chooser, "Command1").click();
        ScriptedDialogHost host;
        // Starts as true, so the check fails too if the box is never shown. When the box appears,
        // it takes note of whether a page has been opened by then.
        bool pageOpenedFirst = true;
        host.expectMessage(c.title, test::containing(QLatin1String(c.names)), MsgResult::Ok)
            .whenShown([&pageOpenedFirst] { pageOpenedFirst = !test::openedUrls().empty(); });
        control<QPushButton>(chooser, "Command5").click();
        EXPECT_EQ(host.pending(), 0);
        EXPECT_FALSE(pageOpenedFirst) << "the report page opened before the box that says what it lacks";
        // The failure delays the page but does not hold it back: it opens once, after the box.
        ASSERT_EQ(test::openedUrls().size(), 1u);
        EXPECT_EQ(test::openedUrls()[0].toLocalFile(), inventorypagepath());
    }
}

TEST_F(InventoryReportRun, FindsEachListingWhateverTheLetterCaseOfItsFileName)
{
    windowstate().workarea.show(WorkAreaGrid::Inventory);
    const int upper = listedItem(QStringLiteral("Blue Vase"), QStringLiteral("Store"), QStringLiteral("from upper"));
    const int lower = listedItem(QStringLiteral("Green Jug"), QStringLiteral("Regular"), QStringLiteral("from lower"));
    const int exact = listedItem(QStringLiteral("Red Cup"), QStringLiteral("Regular"), QStringLiteral("from exact"));
    const QString folder = g().apppath + QStringLiteral("/Post/Data/");
    const QString vase = inventorylistingpath(QStringLiteral("Blue Vase"), QStringLiteral("Store"));
    const QString jug = inventorylistingpath(QStringLiteral("Green Jug"), QStringLiteral("Regular"));
    // One file name is raised to capitals and one lowered, while "Red Cup" keeps its own, so a
    // lookup that merely tried another fixed case would miss one of them.
    ASSERT_TRUE(QFile::rename(vase, folder + QFileInfo(vase).fileName().toUpper()));
    ASSERT_TRUE(QFile::rename(jug, folder + QFileInfo(jug).fileName().toLower()));
    // Has no listing file under any spelling. As TearDown finds nothing told, a missing listing
    // counts as no failure.
    const int missing = addItem({{{invcol::Item, "Grey Bowl"}}, {}});
    // The item without a listing is named first but was added last. Its empty line is expected at
    // the end, so the report follows the order of the grid rows and not that of this list.
    inventorygrid().setSelectedRows({missing, upper, lower, exact});

    EXPECT_EQ(writeinventoryreport({"Title", "Description"}, false, untold), InventoryReportWritten::WithPage);

    const std::vector<QStringList> csv = csvFileRows(inventorycsvpath());
    ASSERT_EQ(csv.size(), 5u);
    EXPECT_EQ(csv[1], (QStringList{"Blue Vase", "from upper"}));
    EXPECT_EQ(csv[2], (QStringList{"Green Jug", "from lower"}));
    EXPECT_EQ(csv[3], (QStringList{"Red Cup", "from exact"}));
    EXPECT_EQ(csv[4], (QStringList{"", ""}));
}

TEST_F(InventoryReportRun, ListingsAreReadWithoutTouchingTheirFilesOrThePostersListing)
{
    windowstate().workarea.show(WorkAreaGrid::Inventory);
    const int row = listedItem(QStringLiteral("vase"), QStringLiteral("Store"), QStringLiteral("old"));
    // Gives the inventory prices that the listing lacks. The report shows them, and the checks
    // below make sure they were written neither to the listing's file nor to the poster's grid.
    setinvcell(inventorygrid(), row, invcol::StartPrice, QStringLiteral("9.99"));
    setinvcell(inventorygrid(), row, invcol::BinPrice, QStringLiteral("19.99"));
    const QString path = inventorylistingpath(QStringLiteral("vase"), QStringLiteral("Store"));
    const QByteArray before = storekit::fileBytes(path);
    // Stands for a listing the seller is still working on; a report that loaded its listings into
    // this shared grid would wipe it out.
    initpostgrid(postgrid());
    postgrid().setTextMatrix(postrow::Title, kValueCol, QStringLiteral("the listing being edited"));
    inventorygrid().setSelectedRows({row});

    EXPECT_EQ(writeinventoryreport({"Title", "Start Bid", "BIN"}, false, untold), InventoryReportWritten::WithPage);

    EXPECT_EQ(csvFileRows(inventorycsvpath())[1], (QStringList{"vase", "9.99", "19.99"}));
    EXPECT_EQ(storekit::fileBytes(path), before);
    EXPECT_EQ(postgrid().TextMatrix(postrow::Title, kValueCol), QStringLiteral("the listing being edited"));
    // A starting bid here would mean that the report had put the inventory's 9.99 into the
    // poster's listing.
    EXPECT_EQ(postgrid().TextMatrix(postrow::StartingBid, kValueCol), QString());
}

// ---- the chooser ---------------------------------------------------------------------------------

TEST_F(InventoryReportRun, TheChooserKeepsEachLayoutWhenLeftAndWritesTheReportWithTheFontSizeChosen)
{
    // Written before the chooser is made, as an earlier session would have left it.
    storekit::writeBytes(inventorylayoutpath(2), "Vendor\r\nNot A Field\r\nVendor\r\n");
    inventoryreportform chooser;
    EXPECT_EQ(chooser.availableFields(), inventoryreportfields());
    EXPECT_TRUE(chooser.chosenFields().isEmpty());
    EXPECT_EQ(control<QComboBox>(chooser, "Combo1").count(), 5);

    // Layout Two as its file holds it: a name twice, one the report does not know.
    control<QRadioButton>(chooser, "Option2").click();
    EXPECT_EQ(chooser.chosenFields(), (QStringList{"Vendor", "Not A Field", "Vendor"}));
    // The doubled "Vendor" can leave the available list just once, and the unknown name was never
    // in it.
    EXPECT_EQ(chooser.availableFields().size(), 36);
    control<QListWidget>(chooser, "List1").setCurrentRow(0);
    control<QPushButton>(chooser, "Command1").click();
    // Switching to another layout is what saves the one being left, with no question and no other
    // button. The doubled and the unknown name are kept, and the field just added goes to the end.
    control<QRadioButton>(chooser, "Option3").click();
    EXPECT_EQ(storekit::fileBytes(inventorylayoutpath(2)), QByteArray("Vendor\r\nNot A Field\r\nVendor\r\nTitle\r\n"));

    // Write Report with no field asks for one; with fields it keeps the layout and the font size.
    ScriptedDialogHost host;
    host.expectMessage("No Fields Selected", "Select Fields for this Report", MsgResult::Ok);
    control<QPushButton>(chooser, "Command5").click();
    // A refused report must not save the empty layout either.
    EXPECT_FALSE(QFile::exists(inventorylayoutpath(3)));
    const int row = listedItem(QStringLiteral("vase"), QStringLiteral("Regular"), QStringLiteral("a\r\nb"));
    inventorygrid().setSelectedRows({row});
    windowstate().workarea.show(WorkAreaGrid::Inventory);
    control<QListWidget>(chooser, "List1").setCurrentRow(static_cast<int>(chooser.availableFields().indexOf("Description")));
    control<QPushButton>(chooser, "Command1").click();
    // This box strips line breaks: the description "a\r\nb" of the item above has to reach the
    // page as "ab".
    control<QCheckBox>(chooser, "Check1").setChecked(true);
    // The size chosen here is expected in two places, the saved setting and the FONT tags of the
    // page.
    control<QComboBox>(chooser, "Combo1").setCurrentText(QStringLiteral("5"));
    control<QPushButton>(chooser, "Command5").click();
    EXPECT_EQ(chooser.result(), QDialog::Accepted);
    EXPECT_EQ(storekit::fileBytes(inventorylayoutpath(3)), QByteArray("Description\r\n"));
    EXPECT_EQ(settings().reportfontsize, 5);
    const auto rows = pageRows(storekit::fileBytes(inventorypagepath()));
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[1][0].text, QStringLiteral("ab"));
    EXPECT_EQ(rows[0][0].font, QStringLiteral("5"));
}

TEST_F(InventoryReportRun, WriteReportWithNoItemSelectedOrTheInventoryHiddenKeepsTheChooserOpen)
{
    const int row = listedItem(QStringLiteral("vase"), QStringLiteral("Store"), QString());
    inventoryreportform chooser;
    chooser.show();
    control<QListWidget>(chooser, "List1").setCurrentRow(0);
    control<QPushButton>(chooser, "Command1").click();
    // First the inventory is shown with nothing selected, then the item is selected while the
    // folder is shown in its place.
    const struct {
        bool shown;
        std::vector<int> selected;
    } cases[] = {{true, {}}, {false, {row}}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.shown);
        windowstate().workarea.show(c.shown ? WorkAreaGrid::Inventory : WorkAreaGrid::Folder);
        inventorygrid().setSelectedRows(c.selected);
        control<QPushButton>(chooser, "Command5").click();
        // The chooser must stay usable after a refusal, so that the seller can select an item and
        // press the button again.
        EXPECT_TRUE(chooser.isVisible());
        EXPECT_TRUE(chooser.isEnabled());
        EXPECT_FALSE(QFile::exists(inventorypagepath()));
    }
    // The selection of the second case still stands, so showing the inventory is all that was
    // lacking, and the same window now writes the report and closes.
    windowstate().workarea.show(WorkAreaGrid::Inventory);
    control<QPushButton>(chooser, "Command5").click();
    EXPECT_FALSE(chooser.isVisible());
    EXPECT_EQ(chooser.result(), QDialog::Accepted);
    EXPECT_TRUE(QFile::exists(inventorypagepath()));
}

// Leaving by Cancel drops the field just chosen, unlike a change of layout, which saves it. The
// shared flag for a cancelled dialog is not set either.
TEST_F(InventoryReportRun, CancelKeepsNothing)
{
    inventoryreportform chooser;
    control<QListWidget>(chooser, "List1").setCurrentRow(0);
    control<QPushButton>(chooser, "Command1").click();
    control<QPushButton>(chooser, "Command6").click();
    EXPECT_EQ(chooser.result(), QDialog::Rejected);
    EXPECT_FALSE(QFile::exists(inventorylayoutpath(1)));
    EXPECT_FALSE(g().dialogcancelled);
}

} // namespace bm::inventoryreport_test
