#include "core/storekit.h"

#include "buyers/buyerkit.h"
#include "core/folderstore.h"
#include "core/foldertree.h"
#include "core/globals.h"
#include "core/hooks.h"
#include "core/recordgrids.h"
#include "core/settings.h"
#include "core/statustable.h"
#include "core/windowstate.h"
#include "invoice/ui/invoiceform.h"
#include "platform/clock.h"
#include "platform/eventloop.h"
#include "platform/savefile.h"
#include "platform/tablefile.h"
#include "mainwindow/recordsearch.h"
#include "support/controls.h"
#include "support/scripteddialoghost.h"
#include "mainwindow/commandsbinder.h"
#include "mainwindow/windowkit.h"
#include "platform/gridview.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QMainWindow>
#include <QPushButton>
#include <QApplication>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <optional>
#include <string>

namespace bm::recordsearch_test {
namespace {

using storekit::addRecord;
using test::containing;
using test::control;
using test::ScriptedDialogHost;

// What the invoice window was handed: the shown folder and the Item # of each selected row.
struct InvoiceCall {
    QString folder;
    QStringList items;
    bool operator==(const InvoiceCall&) const = default;
};
void PrintTo(const InvoiceCall& call, std::ostream* os)
{
    *os << call.folder.toStdString() << " [" << call.items.join(QLatin1Char(',')).toStdString() << "]";
}

class RecordSearch : public ::testing::Test
{
protected:
    void SetUp() override
    {
        storekit::freshRecordStore();
        hooks().mainwindow.resetfromgridscroll.fill([] {});
        // What the settings read of the window.
        MainWindowModel::State window;
        window.innerWidth = Twips(9000);
        window.gridHeight = Twips(4000);
        windowstate().mainwindow.setState(window);
        inittreeview();
        initformletters();
        hooks().invoice.showinvoices.fill([this] {
            InvoiceCall call{g().currentfolderkey, {}};
            for (const int r : fromgrid().selectedRowsTopDown())
                call.items << fromgrid().text(r, QStringLiteral("Item #"));
            calls.push_back(call);
            if (invoiceWindowActs)
                invoiceWindowActs();
            if (stopAt == static_cast<int>(calls.size()))
                g().dialogcancelled = true;
        });
    }
    void TearDown() override { unloadsearchform(); }

    // Writes a folder file with records of (Item #, field, value).
    static void writeFolder(const QString& status, std::initializer_list<std::pair<const char*, const char*>> records,
                            const char* field)
    {
        Grid& grid = status == QLatin1String("Current & Recent") ? fromgrid() : togrid();
        writeDefaultKeyRow(grid);
        grid.setRows(1);
        // Each record with a key of its own, as every record the program makes has.
        for (const auto& [item, value] : records)
            addRecord(grid, {{"Item #", item}, {field, value}, {"Key", item}});
        const QString key = QStringLiteral("ST-") + status;
        ASSERT_TRUE(&grid == &fromgrid() ? savefolder(key) : savetogrid(key));
    }
    // "Payment Received" whose record "b" got the invoice number 777 saved in the change journal (the
    // caller makes every save journaled), and "Current & Recent" with "a" of invoice 9, shown.
    static void journalInvoice777()
    {
        writeFolder("Payment Received", {{"b", "5"}}, "Invoice #");
        // Enough records that one edited stays in the journal.
        for (int i = 0; i < 40; ++i) {
            const QByteArray item = "f" + QByteArray::number(i);
            addRecord(togrid(), {{"Item #", item.constData()}, {"Invoice #", "6"}, {"Key", item.constData()}});
        }
        ASSERT_TRUE(savetogrid(QStringLiteral("ST-Payment Received")));
        togrid().setText(1, QStringLiteral("Invoice #"), QStringLiteral("777"));
        ASSERT_TRUE(savetogrid(QStringLiteral("ST-Payment Received")));
        ASSERT_TRUE(folderFileHasJournal(togrid().tableFile())) << "the edit waits in the change journal";
        writeFolder("Current & Recent", {{"a", "9"}}, "Invoice #");
    }
    static QStringList selectedItems()
    {
        QStringList items;
        for (const int r : fromgrid().selectedRowsTopDown())
            items << fromgrid().text(r, QStringLiteral("Item #"));
        return items;
    }

    // The invoice window, over the folder `shown`, adds a record to the folder `into` and saves it.
    void invoicesAddRecord(const char* shown, const char* into, const char* item, const char* description)
    {
        invoiceWindowActs = [=] {
            if (g().currentfolderkey != QLatin1String(shown))
                return;
            ASSERT_TRUE(loadtogrid(QString::fromLatin1(into)));
            addRecord(togrid(), {{"Item #", item}, {"Description", description}, {"Key", item}});
            ASSERT_TRUE(savetogrid(QString::fromLatin1(into)));
        };
    }

    std::vector<InvoiceCall> calls;
    int stopAt = 0;
    // What the invoice window does to the shown folder each time it is called.
    std::function<void()> invoiceWindowActs;
};

TEST(SearchTerms, CommasCutTheTrimmedTextAndThePiecesKeepTheirBlanks)
{
    EXPECT_EQ(searchterms(QStringLiteral("  A, B ")), (QStringList{"A", " B"}));
    EXPECT_EQ(searchterms(QStringLiteral("123,456")), (QStringList{"123", "456"}));
    EXPECT_EQ(searchterms(QStringLiteral("red")), (QStringList{"red"}));
}

TEST_F(RecordSearch, OneFolderByInvoiceNumberSelectsByPrefixWithoutSavingOrReloading)
{
    writeFolder("Current & Recent", {{"a", "12"}, {"b", "312"}, {"c", "120"}, {"d", "1200"}, {"e", "13"}}, "Invoice #");
    const QByteArray before = storekit::fileBytes(folderfilepath(QStringLiteral("ST-Current & Recent")));
    fromgrid().setText(1, QStringLiteral("Description"), QStringLiteral("not saved"));
    searchcolumn(QStringLiteral("12"), QStringLiteral("Invoice #"), false);
    EXPECT_EQ(calls, (std::vector<InvoiceCall>{{"ST-Current & Recent", {"a", "c", "d"}}}));
    EXPECT_EQ(storekit::fileBytes(folderfilepath(QStringLiteral("ST-Current & Recent"))), before);
    EXPECT_EQ(fromgrid().text(1, QStringLiteral("Description")), QStringLiteral("not saved"));
    EXPECT_EQ(selectedItems(), (QStringList{"a", "c", "d"}));
    EXPECT_EQ(windowstate().status.text(), QStringLiteral("3 records found"));
}

TEST_F(RecordSearch, InvoiceNumbersOverAllFoldersAreSoughtUntilEachIsFound)
{
    writeFolder("Payment Received", {{"b", "123"}, {"c", "456"}}, "Invoice #");
    writeFolder("Item Shipped", {{"d", "456"}}, "Invoice #");
    writeFolder("Current & Recent", {{"a", "123"}, {"x", "9"}}, "Invoice #");
    searchcolumn(QStringLiteral("123,456"), QStringLiteral("Invoice #"), true);
    // Only folders holding a match are shown; "Item Shipped" is not, 456 being found before it.
    EXPECT_EQ(calls, (std::vector<InvoiceCall>{{"ST-Current & Recent", {"a"}}, {"ST-Payment Received", {"c"}}}));
    EXPECT_EQ(g().currentfolderkey, QStringLiteral("ST-Current & Recent"));
    EXPECT_EQ(fromgrid().text(1, QStringLiteral("Item #")), QStringLiteral("a")) << "the first folder is shown again";
    EXPECT_EQ(windowstate().tree.selectedKey(), std::optional<QString>(QStringLiteral("ST-Current & Recent")));
}

TEST_F(RecordSearch, EachSearchEndsWithTheFirstFoldersMatchesSelectedAndWhatItFoundTold)
{
    const struct {
        const char* name;
        bool description;
        const char* term;
        bool allfolders;
        QStringList selected;
        const char* told;
    } cases[] = {
        {"description, this folder", true, "red", false, {"a", "c"}, "2 records found"},
        {"description, all folders", true, "red", true, {"a", "c"},
         "4 records found in all folders, 2 of them in this folder"},
        {"description, one match", true, "blue", false, {"b"}, "1 record found"},
        {"description, no match", true, "green", false, {}, "No records found"},
        {"description, nowhere", true, "green", true, {}, "No records found in any folder"},
        {"description, only elsewhere", true, "vase", true, {},
         "1 record found in all folders, 0 of them in this folder"},
        {"column, all folders", false, "r", true, {"a"}, "3 records found in all folders, 1 of them in this folder"},
        {"column, no match", false, "x", false, {}, "No records found"},
    };
    writeFolder("Item Shipped", {{"s", "red vase"}, {"t", "Red mug"}}, "Description");
    writeFolder("Current & Recent", {{"a", "red lamp"}, {"b", "blue lamp"}, {"c", "old RED cup"}}, "Description");
    // The column search reads the same words from UserID.
    for (int r = 1; r < fromgrid().Rows(); ++r)
        fromgrid().setText(r, QStringLiteral("UserID"), fromgrid().text(r, QStringLiteral("Description")));
    ASSERT_TRUE(savefolder(QStringLiteral("ST-Current & Recent")));
    {
        Grid& work = togrid();
        ASSERT_TRUE(loadtogrid(QStringLiteral("ST-Item Shipped")));
        for (int r = 1; r < work.Rows(); ++r)
            work.setText(r, QStringLiteral("UserID"), work.text(r, QStringLiteral("Description")));
        ASSERT_TRUE(savetogrid(QStringLiteral("ST-Item Shipped")));
    }
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        fromgrid().clearSelection();
        if (c.description)
            searchdescription(QString::fromUtf8(c.term), c.allfolders);
        else
            searchcolumn(QString::fromUtf8(c.term), QStringLiteral("UserID"), c.allfolders);
        EXPECT_EQ(g().currentfolderkey, QStringLiteral("ST-Current & Recent"));
        EXPECT_EQ(selectedItems(), c.selected);
        EXPECT_EQ(windowstate().status.text(), QString::fromUtf8(c.told));
    }
}

// The first folder, read again after the walk, has its matches selected again by their keys as the
// selection took them: blanks around a key do not count, and a key with an accent is found too.
TEST_F(RecordSearch, TheFirstFoldersMatchesAreFoundAgainByKeysWithBlanksOrAccents)
{
    writeFolder("Item Shipped", {{"s", "red vase"}}, "Description");
    writeDefaultKeyRow(fromgrid());
    fromgrid().setRows(1);
    addRecord(fromgrid(), {{"Item #", "a"}, {"Description", "red lamp"}, {"Key", " k1 "}});
    addRecord(fromgrid(), {{"Item #", "b"}, {"Description", "old red cup"}, {"Key", "k\xc3\xa9"}});
    addRecord(fromgrid(), {{"Item #", "c"}, {"Description", "blue lamp"}, {"Key", "k1x"}});
    addRecord(fromgrid(), {{"Item #", "d"}, {"Description", "red mug"}, {"Key", "k4\t"}});
    ASSERT_TRUE(savefolder(QStringLiteral("ST-Current & Recent")));

    searchdescription(QStringLiteral("red"), true);
    ASSERT_EQ(calls.size(), 2u) << "the walk left the first folder";
    EXPECT_EQ(selectedItems(), (QStringList{"a", "b", "d"}));
}

// The first folder, shown again from the rows the walk held of it, has exactly its matches selected,
// as found: a match without a key too, and no other record that shares a match's key. Only when the
// invoice window changed the selection over it are they found again by their keys.
TEST_F(RecordSearch, TheFirstFolderHeldThroughTheWalkComesBackWithItsMatchesSelectedAsFound)
{
    const struct {
        const char* name;
        bool description;
        bool invoiceWindowSelects;
        QStringList selected;
    } cases[] = {
        {"description", true, false, {"a", "c"}},
        {"column", false, false, {"a", "c"}},
        {"the invoice window selected another record", true, true, {"b", "c"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        calls.clear();
        writeFolder("Item Shipped", {{"s", "red vase"}}, "Description");
        ASSERT_TRUE(loadtogrid(QStringLiteral("ST-Item Shipped")));
        togrid().setText(1, QStringLiteral("UserID"), QStringLiteral("red"));
        ASSERT_TRUE(savetogrid(QStringLiteral("ST-Item Shipped")));
        writeDefaultKeyRow(fromgrid());
        fromgrid().setRows(1);
        addRecord(fromgrid(), {{"Item #", "a"}, {"Description", "red lamp"}, {"UserID", "red"}, {"Key", ""}});
        addRecord(fromgrid(), {{"Item #", "b"}, {"Description", "blue lamp"}, {"UserID", "blue"}, {"Key", "k1"}});
        addRecord(fromgrid(), {{"Item #", "c"}, {"Description", "old red cup"}, {"UserID", "red"}, {"Key", "k1"}});
        ASSERT_TRUE(savefolder(QStringLiteral("ST-Current & Recent")));
        invoiceWindowActs = [&] {
            if (c.invoiceWindowSelects && g().currentfolderkey == QLatin1String("ST-Current & Recent"))
                fromgrid().setSelectedRows({2});
        };
        if (c.description)
            searchdescription(QStringLiteral("red"), true);
        else
            searchcolumn(QStringLiteral("red"), QStringLiteral("UserID"), true);
        ASSERT_EQ(calls.size(), 2u) << "the walk left the first folder";
        EXPECT_EQ(selectedItems(), c.selected);
    }
}

TEST_F(RecordSearch, TermsThatAreAllEmptySearchNothingAndKeepTheShownFoldersEdits)
{
    // "," passes as a search text but leaves no term: the walk searches no folder, and the shown
    // folder, never saved, must not be read again over what the seller changed in it.
    writeFolder("Current & Recent", {{"a", "12"}}, "Invoice #");
    fromgrid().setText(1, QStringLiteral("Description"), QStringLiteral("typed, not saved yet"));
    for (const char* text : {",", ",,"}) {
        SCOPED_TRACE(text);
        searchcolumn(QString::fromUtf8(text), QStringLiteral("Invoice #"), true);
        EXPECT_TRUE(calls.empty());
        EXPECT_EQ(g().currentfolderkey, QStringLiteral("ST-Current & Recent"));
        EXPECT_EQ(fromgrid().text(1, QStringLiteral("Description")), QStringLiteral("typed, not saved yet"));
    }
}

TEST_F(RecordSearch, ATermAfterACommaAndBlankMatchesOnlyCellsBeginningWithABlank)
{
    writeFolder("Current & Recent", {{"a", "A1"}, {"b", "B2"}, {"c", " B3"}, {"d", "a4"}}, "UserID");
    searchcolumn(QStringLiteral("A, B"), QStringLiteral("UserID"), false);
    EXPECT_EQ(calls.at(0).items, (QStringList{"a", "c", "d"}));
}

TEST_F(RecordSearch, AnyColumnKeyTypedIntoTheFieldIsSearchedAndAnythingElseFindsNothing)
{
    writeFolder("Current & Recent", {{"a", "Paid"}, {"b", "Shipped"}}, "Status");
    searchcolumn(QStringLiteral("pa"), QStringLiteral("Status"), false);
    searchcolumn(QStringLiteral("pa"), QStringLiteral("Bidder's Name"), false);
    EXPECT_EQ(calls, (std::vector<InvoiceCall>{{"ST-Current & Recent", {"a"}}, {"ST-Current & Recent", {}}}));
}

TEST_F(RecordSearch, DescriptionsAreSearchedForTheWholeUpperCasedTextInEveryFolder)
{
    writeFolder("Item Shipped", {{"s", "old red, blue vase"}}, "Description");
    writeFolder("Payment Received", {{"p", "red vase, blue cup"}}, "Description");
    writeFolder("Completed", {{"z", "RED, BLUEBELL"}}, "Description");
    writeFolder("Current & Recent", {{"a", "Big RED, BLUE lamp"}, {"b", "red lamp"}, {"c", "blue lamp"}}, "Description");
    searchdescription(QStringLiteral("red, blue"), true);
    ASSERT_EQ(searchfolderlist(true).size(), 8) << "every status folder of the tree";
    EXPECT_EQ(searchfolderlist(true).back(), QStringLiteral("ST-Completed"));
    // The walk shows the folders holding a match, down to the last folder of the tree.
    EXPECT_EQ(calls, (std::vector<InvoiceCall>{{"ST-Current & Recent", {"a"}},
                                               {"ST-Item Shipped", {"s"}},
                                               {"ST-Completed", {"z"}}}));
    EXPECT_EQ(g().currentfolderkey, QStringLiteral("ST-Current & Recent"));
}

// Each folder the walk shows is drawn once, with its matches selected, as the invoice window opens
// over it (or after the walk): its load lets no event run, so it is not drawn unsorted and then
// sorted on the way, which costs a redraw of the whole window each time.
TEST_F(RecordSearch, TheWalkLetsNoEventRunWhileItLoadsTheFoldersItShows)
{
    writeDefaultKeyRow(togrid());
    togrid().setRows(1);
    for (const char* item : {"s2", "s1"})
        addRecord(togrid(), {{"Item #", item}, {"UserID", "ann"}, {"Invoice #", item + 1}, {"Key", item}});
    ASSERT_TRUE(savetogrid(QStringLiteral("ST-Item Shipped")));
    writeFolder("Completed", {{"z", "annie"}}, "UserID");
    writeFolder("Current & Recent", {{"a", "ann"}}, "UserID");
    setSetting(&Settings::defaultfoldersort, std::int16_t{1});   // by invoice number
    int yields = 0;
    setYieldProbe([&yields] { ++yields; });
    for (const bool byColumn : {true, false}) {
        SCOPED_TRACE(byColumn ? "column" : "description");
        calls.clear();
        yields = 0;
        if (byColumn)
            searchcolumn(QStringLiteral("ann"), QStringLiteral("UserID"), true);
        else
            searchdescription(QStringLiteral("no such words"), true);
        EXPECT_EQ(yields, 0);
    }
    setYieldProbe({});
    EXPECT_EQ(calls, (std::vector<InvoiceCall>{{"ST-Current & Recent", {}}}));
    calls.clear();
    searchcolumn(QStringLiteral("ann"), QStringLiteral("UserID"), true);
    EXPECT_EQ(calls, (std::vector<InvoiceCall>{{"ST-Current & Recent", {"a"}},
                                               {"ST-Item Shipped", {"s1", "s2"}},
                                               {"ST-Completed", {"z"}}}))
        << "each folder sorted as its load sorts it";
}

TEST_F(RecordSearch, StatusesSharingAFolderFileAreOneFolderToTheWalk)
{
    // "Paid" and "paid" (an older table) keep their records in one file, Paid.dat, as "Item Shipped"
    // and "Item_Shipped" do: each file is searched, and its buyers' invoices shown, once.
    {
        ScriptedDialogHost quiet;
        quiet.expectMessage("Statuses Share a Folder File", containing(QStringLiteral("paid")), MsgResult::Ok);
        brindgrid().AddItem({QString(), QStringLiteral("Paid"), QString(), QString()});
        brindgrid().AddItem({QString(), QStringLiteral("Item_Shipped"), QString(), QString()});
        brindgrid().AddItem({QString(), QStringLiteral("paid"), QString(), QString()});
        reloadfoldersetup();
    }
    writeFolder("Paid", {{"p", "red lamp"}}, "Description");
    writeFolder("Item Shipped", {{"s", "red vase"}}, "Description");
    writeFolder("Current & Recent", {{"a", "red cup"}}, "Description");
    searchdescription(QStringLiteral("red"), true);
    QStringList found;
    for (const InvoiceCall& call : calls)
        found << call.items;
    EXPECT_EQ(found, (QStringList{"a", "s", "p"}));
    EXPECT_EQ(searchfolderlist(true).size(), statusfoldernodekeys().size() - 2);
    calls.clear();
    g().currentfolderkey = QStringLiteral("ST-paid");
    ASSERT_TRUE(loadfolder(g().currentfolderkey));
    searchcolumn(QStringLiteral("p"), QStringLiteral("Item #"), true);
    ASSERT_FALSE(calls.empty());
    EXPECT_EQ(calls.front(), (InvoiceCall{"ST-paid", {"p"}})) << "the shown folder first";
    found.clear();
    for (const InvoiceCall& call : calls)
        found << call.items;
    EXPECT_EQ(found, QStringList{"p"}) << "the shown folder's twin is not searched again";
}

TEST_F(RecordSearch, StoppingTheInvoiceWindowsEndsTheWalkAndShowsTheFirstFolderAgain)
{
    writeFolder("Payment Received", {{"ab", "lamp"}}, "Description");
    writeFolder("Item Shipped", {{"ac", "lamp"}}, "Description");
    writeFolder("Current & Recent", {{"a", "lamp"}}, "Description");
    stopAt = 2;
    searchdescription(QStringLiteral("lamp"), true);
    EXPECT_EQ(calls.size(), 2u);
    EXPECT_FALSE(g().dialogcancelled);
    EXPECT_EQ(g().currentfolderkey, QStringLiteral("ST-Current & Recent"));
    calls.clear();
    stopAt = 1;
    searchcolumn(QStringLiteral("a"), QStringLiteral("Item #"), true);
    EXPECT_EQ(calls.size(), 1u);
    EXPECT_FALSE(g().dialogcancelled);
}

TEST_F(RecordSearch, AFolderThatCannotBeSavedEndsTheWalkWithThatFolderShown)
{
    writeFolder("Payment Received", {{"b", "lamp"}}, "Description");
    writeFolder("Current & Recent", {{"a", "lamp"}}, "Description");
    // The disk refuses every save: the first folder cannot be saved after its invoices changed it.
    invoiceWindowActs = [] { fromgrid().setText(1, QStringLiteral("Invoice #"), QStringLiteral("1001")); };
    ScriptedDialogHost host;
    host.expectMessage("Error Saving Data", containing(QString()), MsgResult::Ok);
    setSaveStepFailureForTests([](SaveStep step) { return step == SaveStep::Write ? 28 : 0; });
    searchdescription(QStringLiteral("lamp"), true);
    setSaveStepFailureForTests({});
    EXPECT_EQ(calls.size(), 1u) << "no further folder was loaded over the unsaved one";
    EXPECT_EQ(g().currentfolderkey, QStringLiteral("ST-Current & Recent"));
}

TEST_F(RecordSearch, AWalkWritesNoFolderItLeftUnchangedAndAChangedOneReachesTheDiskBeforeTheNext)
{
    writeFolder("Payment Received", {{"b", "lamp"}}, "Description");
    writeFolder("Item Shipped", {{"c", "lamp"}}, "Description");
    writeFolder("Current & Recent", {{"a", "lamp"}}, "Description");
    const QString shown = folderfilepath(QStringLiteral("ST-Current & Recent"));
    const QString paid = folderfilepath(QStringLiteral("ST-Payment Received"));
    const QString shipped = folderfilepath(QStringLiteral("ST-Item Shipped"));
    // Once to make the layout files, then every disk step of every save fails: a walk that tried to
    // write any file would end with "Error Saving Data", which no host answers here.
    searchdescription(QStringLiteral("lamp"), true);
    const FileStamp before[] = {fileStamp(shown), fileStamp(paid), fileStamp(shipped)};
    setSaveStepFailureForTests([](SaveStep) { return 5; });
    for (const bool byColumn : {false, true}) {
        SCOPED_TRACE(byColumn ? "column" : "description");
        calls.clear();
        if (byColumn)
            searchcolumn(QStringLiteral("a,b,c"), QStringLiteral("Item #"), true);
        else
            searchdescription(QStringLiteral("lamp"), true);
        EXPECT_EQ(calls.size(), 3u) << "every folder holding a match was shown";
        EXPECT_EQ(g().currentfolderkey, QStringLiteral("ST-Current & Recent"));
    }
    setSaveStepFailureForTests({});
    EXPECT_EQ(fileStamp(shown), before[0]);
    EXPECT_EQ(fileStamp(paid), before[1]);
    EXPECT_EQ(fileStamp(shipped), before[2]);

    // The invoice window numbers a record of "Payment Received": its file holds the number by the
    // time the walk shows the next folder, and the others are still not written.
    const QStringList walk = searchfolderlist(true);
    ASSERT_LT(walk.indexOf(QStringLiteral("ST-Payment Received")), walk.indexOf(QStringLiteral("ST-Item Shipped")));
    QStringList heldWhenTheNextWasShown;
    invoiceWindowActs = [&] {
        if (g().currentfolderkey == QLatin1String("ST-Payment Received"))
            fromgrid().setText(1, QStringLiteral("Invoice #"), QStringLiteral("1002"));
        if (g().currentfolderkey == QLatin1String("ST-Item Shipped")) {
            Grid onDisk;
            onDisk.LoadGrid(paid);
            onDisk.setColKeysFromRow0();
            heldWhenTheNextWasShown << onDisk.text(1, QStringLiteral("Invoice #"));
        }
    };
    calls.clear();
    searchdescription(QStringLiteral("lamp"), true);
    EXPECT_EQ(calls.size(), 3u);
    EXPECT_EQ(heldWhenTheNextWasShown, QStringList{"1002"});
    EXPECT_NE(fileStamp(paid), before[1]);
    EXPECT_EQ(fileStamp(shown), before[0]);
    EXPECT_EQ(fileStamp(shipped), before[2]);
}

// A folder the walk shows from the rows it read to look for a match stands as its load would leave
// it: its rows and cells, holding its file unchanged (a switch away writes nothing), its rows the
// file's row for row (the next save names only the rows it changed) unless a check box makes every
// save whole; the journal's parts in it.
TEST_F(RecordSearch, AFolderTheWalkShowsStandsAsItsLoadLeavesIt)
{
    storekit::JournalEverySave journal;
    journalInvoice777();   // "Payment Received" with a record the journal changed
    writeFolder("Item Shipped", {{"s", "777"}, {"t", "7"}}, "Invoice #");
    ASSERT_TRUE(loadtogrid(QStringLiteral("ST-Item Shipped")));
    togrid().setCellChecked(2, 1, CellCheck::Checked);
    ASSERT_TRUE(savetogrid(QStringLiteral("ST-Item Shipped")));
    writeFolder("Completed", {{"c", "777"}}, "Invoice #");
    struct Held {
        QString folder;
        bool holdsFile;
        bool whole;
        int fileRows;   // of a list of rows that is not whole
        std::vector<QStringList> cells;
        bool operator==(const Held&) const = default;
    };
    const auto held = [] {
        const Grid& grid = fromgrid();
        const Grid::RowChanges& changes = grid.rowChanges();
        Held h{g().currentfolderkey, grid.holdsUnchanged(storedfolderfile(g().currentfolderkey)), changes.whole,
               changes.whole ? -1 : changes.fileRows, {}};
        for (int r = 0; r < grid.Rows(); ++r)
            h.cells.push_back(grid.rowTexts(r));
        return h;
    };
    std::vector<Held> walked;
    invoiceWindowActs = [&] {
        if (g().currentfolderkey != QLatin1String("ST-Current & Recent"))
            walked.push_back(held());
    };
    searchcolumn(QStringLiteral("b,s,c"), QStringLiteral("Item #"), true);
    ASSERT_EQ(walked.size(), 3u);
    invoiceWindowActs = {};
    for (const Held& w : walked) {
        SCOPED_TRACE(w.folder.toStdString());
        g().currentfolderkey = w.folder;
        ASSERT_TRUE(loadfolder(w.folder));
        EXPECT_EQ(w, held());
    }
    EXPECT_TRUE(walked[0].holdsFile);
    EXPECT_TRUE(std::any_of(walked.begin(), walked.end(), [](const Held& w) { return w.whole; })) << "the folder with a check box";
    EXPECT_TRUE(std::any_of(walked.begin(), walked.end(), [](const Held& w) { return !w.whole && w.fileRows > 1; }));
}

TEST_F(RecordSearch, AllFoldersMeansEveryStatusFolderAlsoAboveFifty)
{
    for (int i = 0; i < 60; ++i)
        brindgrid().AddItem({QString(), QStringLiteral("Status %1").arg(i), QString(), QString()});
    reloadfoldersetup();
    writeFolder("Status 59", {{"z", "zed"}}, "UserID");
    writeFolder("Current & Recent", {}, "UserID");
    searchcolumn(QStringLiteral("zed"), QStringLiteral("UserID"), true);
    EXPECT_EQ(searchfolderlist(true).size(), statusfoldernodekeys().size());
    EXPECT_GT(searchfolderlist(true).size(), 60);
    EXPECT_EQ(calls, (std::vector<InvoiceCall>{{"ST-Current & Recent", {}}, {"ST-Status 59", {"z"}}}));
}

// The walk reads each other folder's file before it shows the folder, and shows only those holding a
// match: what it shows and selects must be what showing every folder found, however the cells are
// written in the file.
TEST_F(RecordSearch, OnlyFoldersHoldingAMatchAreShownAndTheirFilesAreReadAsTheFolderWouldBe)
{
    const auto folder = [](const char* status, const char* item, const char* user, const char* description) {
        Grid& grid = QLatin1String(status) == QLatin1String("Current & Recent") ? fromgrid() : togrid();
        writeDefaultKeyRow(grid);
        grid.setRows(1);
        addRecord(grid, {{"Item #", item}, {"UserID", user}, {"Description", description}, {"Key", item}});
        const QString key = QStringLiteral("ST-") + QString::fromUtf8(status);
        ASSERT_TRUE(&grid == &fromgrid() ? savefolder(key) : savetogrid(key));
    };
    folder("Address Requested", "b", "zed", "tin box");
    folder("Congratulations Sent", "f", "fred", "Strasse map");
    folder("Payment Received", "c", "back\\slash", "lamp\\shade\twith a tab");
    folder("Item Shipped", "d", "\xc3\xbclrich", "Stra\xc3\x9f" "e sign");
    folder("Completed", "e", "ed", "zed's lamp");
    folder("Current & Recent", "a", "anna", "plain lamp");
    ASSERT_TRUE(storekit::fileBytes(folderfilepath(QStringLiteral("ST-Payment Received"))).contains("lamp\\\\shade\\t"))
        << "the cells are written escaped";
    // An older file's eight-bit letter, which reads as no letter at all.
    const QString requested = folderfilepath(QStringLiteral("ST-Address Requested"));
    writeFileAtomically(requested, storekit::fileBytes(requested).replace("tin box", "tin b\xe9x"));
    const struct {
        const char* name;
        bool description;
        const char* term;
        std::vector<InvoiceCall> shown;
    } cases[] = {
        {"a description holding the term", true, "lamp",
         {{"ST-Current & Recent", {"a"}}, {"ST-Payment Received", {"c"}}, {"ST-Completed", {"e"}}}},
        {"the term only in the buyer column", true, "zed", {{"ST-Current & Recent", {}}, {"ST-Completed", {"e"}}}},
        {"the term only in the description", false, "zed",
         {{"ST-Current & Recent", {}}, {"ST-Address Requested", {"b"}}}},
        {"an escaped backslash and tab", true, "P\\SHADE\tW", {{"ST-Current & Recent", {}}, {"ST-Payment Received", {"c"}}}},
        {"an escaped backslash at a cell's start", false, "BACK\\", {{"ST-Current & Recent", {}}, {"ST-Payment Received", {"c"}}}},
        {"a plain term against a letter that upper-cases to two", true, "strasse",
         {{"ST-Current & Recent", {}}, {"ST-Congratulations Sent", {"f"}}, {"ST-Item Shipped", {"d"}}}},
        {"a term with a letter that upper-cases to two", true, "tra\xc3\x9f" "e",
         {{"ST-Current & Recent", {}}, {"ST-Congratulations Sent", {"f"}}, {"ST-Item Shipped", {"d"}}}},
        {"a buyer beginning with another case", false, "\xc3\x9cL", {{"ST-Current & Recent", {}}, {"ST-Item Shipped", {"d"}}}},
        {"nowhere", true, "vase", {{"ST-Current & Recent", {}}}},
        {"a text across two cells", true, "lamp\te", {{"ST-Current & Recent", {}}}},
        {"a buyer's text across two cells", false, "zed\tt", {{"ST-Current & Recent", {}}}},
        {"the letters before an eight-bit byte", true, "TIN B",
         {{"ST-Current & Recent", {}}, {"ST-Address Requested", {"b"}}}},
        {"an accented letter where an eight-bit byte stands", true, "tin b\xc3\xa9x", {{"ST-Current & Recent", {}}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        calls.clear();
        if (c.description)
            searchdescription(QString::fromUtf8(c.term), true);
        else
            searchcolumn(QString::fromUtf8(c.term), QStringLiteral("UserID"), true);
        EXPECT_EQ(calls, c.shown);
        EXPECT_EQ(g().currentfolderkey, QStringLiteral("ST-Current & Recent"));
        EXPECT_EQ(selectedItems(), c.shown.front().items);
    }
}

// The walk looks at each other folder's rows as its file is read and reads on from the first possible
// match, each file read once: a match far into a file larger than a piece of the read, one in a
// file's first record, one found only once every row was looked at (a row before it holds the text
// in another column), a large file holding the text but no match, and a damaged file are found and
// shown as they always were, each folder shown whole, as its load reads it.
TEST_F(RecordSearch, AWalkReadingEachFileOnceFindsMatchesLateEarlyOrAtTheEndAndShowsEachFolderWhole)
{
    const std::string description(400, 'w');
    const auto folder = [&](const char* status, const char* prefix, int records, int userAt, int descriptionAt) {
        Grid& grid = togrid();
        writeDefaultKeyRow(grid);
        grid.setRows(1);
        for (int i = 1; i <= records; ++i) {
            const std::string item = prefix + std::to_string(i);
            addRecord(grid, {{"Item #", item.c_str()},
                             {"UserID", i == userAt ? "zed" : "anna"},
                             {"Description", i == descriptionAt ? "zed's lamp" : description.c_str()},
                             {"Key", item.c_str()}});
        }
        ASSERT_TRUE(savetogrid(QStringLiteral("ST-") + QLatin1String(status)));
    };
    folder("Payment Received", "p", 3000, 2990, 0);
    folder("Item Shipped", "s", 3, 1, 0);
    folder("Congratulations Sent", "c", 3000, 2000, 5);
    folder("Completed", "e", 3000, 0, 2500);
    writeFolder("Current & Recent", {{"a", "anna"}}, "UserID");
    ASSERT_GT(QFileInfo(folderfilepath(QStringLiteral("ST-Payment Received"))).size(), 1 << 20);
    clock().setNow(QDateTime(QDate(2005, 3, 5), QTime(14, 30)));
    const QString damaged = folderfilepath(QStringLiteral("ST-Address Requested"));
    storekit::writeBytes(damaged, "BMTABLE\t1\t5\t56\nzed, cut short");

    // Each folder shown, as its rows' bytes.
    const auto shownBytes = [] {
        QByteArray bytes;
        for (int r = 0; r < fromgrid().Rows(); ++r)
            bytes += fromgrid().packedRow(r).view().toByteArray() + '\n';
        return bytes;
    };
    std::map<QString, std::pair<QByteArray, bool>> walked;   // the rows, and whether the grid holds its file
    invoiceWindowActs = [&] {
        walked[g().currentfolderkey] = {shownBytes(), fromgrid().holdsUnchanged(storedfolderfile(g().currentfolderkey))};
    };
    {
        ScriptedDialogHost host;
        host.expectMessage("Error Loading Data :(", containing(QStringLiteral(".dat.damaged-Mar-05-2005")), MsgResult::Ok);
        searchcolumn(QStringLiteral("zed"), QStringLiteral("UserID"), true);
    }
    std::vector<InvoiceCall> expected{{"ST-Current & Recent", {}},
                                      {"ST-Address Requested", {}},
                                      {"ST-Payment Received", {"p2990"}},
                                      {"ST-Item Shipped", {"s1"}},
                                      {"ST-Congratulations Sent", {"c2000"}}};
    const QStringList walk = searchfolderlist(true);
    std::sort(expected.begin(), expected.end(),
              [&](const InvoiceCall& a, const InvoiceCall& b) { return walk.indexOf(a.folder) < walk.indexOf(b.folder); });
    EXPECT_EQ(calls, expected);
    EXPECT_EQ(windowstate().status.text(), QStringLiteral("3 records found in all folders, 0 of them in this folder"));

    invoiceWindowActs = {};
    for (const char* key : {"ST-Payment Received", "ST-Item Shipped", "ST-Congratulations Sent"}) {
        SCOPED_TRACE(key);
        ASSERT_EQ(walked.count(QLatin1String(key)), 1u);
        g().currentfolderkey = QLatin1String(key);
        ASSERT_TRUE(loadfolder(QLatin1String(key)));
        EXPECT_EQ(walked[QLatin1String(key)].first, shownBytes());
        EXPECT_TRUE(walked[QLatin1String(key)].second);
    }
}

TEST_F(RecordSearch, ARecordSavedInTheChangeJournalIsFoundWhileItsFolderCannotBeCheckpointed)
{
    storekit::JournalEverySave journal;
    journalInvoice777();

    storekit::CheckpointsCannotWrite fullDisk;
    searchcolumn(QStringLiteral("777"), QStringLiteral("Invoice #"), true);
    EXPECT_EQ(calls, (std::vector<InvoiceCall>{{"ST-Current & Recent", {}}, {"ST-Payment Received", {"b"}}}));
}

// A search reads a folder as its file with the journal's parts applied in memory: it finds the
// journaled record and writes nothing, neither the folder file nor a checkpoint of the journal.
TEST_F(RecordSearch, ASearchFindsAJournaledRecordWithoutCheckpointingItsFolder)
{
    storekit::JournalEverySave journal;
    journalInvoice777();
    const QString paid = togrid().tableFile();
    const FileStamp before = fileStamp(paid);

    for (const bool byColumn : {true, false}) {
        SCOPED_TRACE(byColumn ? "column" : "description");
        calls.clear();
        if (byColumn)
            searchcolumn(QStringLiteral("777"), QStringLiteral("Invoice #"), true);
        else
            searchdescription(QStringLiteral("no such words"), true);
        EXPECT_EQ(fileStamp(paid), before);
        EXPECT_TRUE(folderFileHasJournal(paid)) << "the journal's parts were not checkpointed";
    }
    searchcolumn(QStringLiteral("777"), QStringLiteral("Invoice #"), true);
    EXPECT_EQ(calls.back(), (InvoiceCall{"ST-Payment Received", {"b"}}));
    // The file still holds the invoice number the journal changed away.
    ASSERT_TRUE(storekit::fileBytes(paid).contains("\t5\t"));
    calls.clear();
    searchcolumn(QStringLiteral("5"), QStringLiteral("Invoice #"), true);
    EXPECT_EQ(calls, (std::vector<InvoiceCall>{{"ST-Current & Recent", {}}}));
}

// A record removed through the change journal is gone from the search though its file still holds
// it; one the journal added is found.
TEST_F(RecordSearch, ARecordTheJournalRemovedIsNotFoundAndOneItAddedIs)
{
    storekit::JournalEverySave journal;
    journalInvoice777();
    Grid& paid = togrid();
    paid.removeRows({paid.FindRow(QStringLiteral("b"), 1, paid.ColIndex(QStringLiteral("Item #")), false, true)});
    addRecord(paid, {{"Item #", "g"}, {"Invoice #", "778"}, {"Key", "g"}});
    ASSERT_TRUE(savetogrid(QStringLiteral("ST-Payment Received")));
    const QString file = paid.tableFile();
    ASSERT_TRUE(folderFileHasJournal(file));
    ASSERT_TRUE(storekit::fileBytes(file).contains("\tb\t")) << "the file still holds the removed record";

    searchcolumn(QStringLiteral("777"), QStringLiteral("Invoice #"), true);
    EXPECT_EQ(calls, (std::vector<InvoiceCall>{{"ST-Current & Recent", {}}}));
    calls.clear();
    searchcolumn(QStringLiteral("778"), QStringLiteral("Invoice #"), true);
    EXPECT_EQ(calls, (std::vector<InvoiceCall>{{"ST-Current & Recent", {}}, {"ST-Payment Received", {"g"}}}));
}

TEST_F(RecordSearch, ADamagedFolderFileIsShownAsItsLoadShowsItAndTheWalkGoesOn)
{
    writeFolder("Item Shipped", {{"s", "red vase"}}, "Description");
    writeFolder("Current & Recent", {{"a", "blue lamp"}}, "Description");
    clock().setNow(QDateTime(QDate(2005, 3, 5), QTime(14, 30)));
    const QString damaged = folderfilepath(QStringLiteral("ST-Payment Received"));
    const QByteArray junk("BMTABLE\t1\t5\t56\nred vase, cut short");
    storekit::writeBytes(damaged, junk);
    {
        ScriptedDialogHost host;
        host.expectMessage("Error Loading Data :(", containing(QStringLiteral(".dat.damaged-Mar-05-2005")),
                           MsgResult::Ok);
        searchdescription(QStringLiteral("red"), true);
    }
    EXPECT_EQ(calls, (std::vector<InvoiceCall>{{"ST-Current & Recent", {}},
                                               {"ST-Payment Received", {}},
                                               {"ST-Item Shipped", {"s"}}}));
    EXPECT_EQ(storekit::fileBytes(damaged + QStringLiteral(".damaged-Mar-05-2005")), junk);
    EXPECT_EQ(g().currentfolderkey, QStringLiteral("ST-Current & Recent"));
    EXPECT_EQ(windowstate().status.text(), QStringLiteral("1 record found in all folders, 0 of them in this folder"));
}

TEST_F(RecordSearch, ARecordAnInvoiceMovedIntoALaterFolderIsFoundThere)
{
    // Each folder's file is read when the walk reaches it, after the invoices of the folders before
    // it moved their records.
    writeFolder("Current & Recent", {{"a", "red lamp"}}, "Description");
    invoicesAddRecord("ST-Current & Recent", "ST-Completed", "m", "red mug");
    searchdescription(QStringLiteral("red"), true);
    EXPECT_EQ(calls, (std::vector<InvoiceCall>{{"ST-Current & Recent", {"a"}}, {"ST-Completed", {"m"}}}));
}

// The first folder, kept aside while the walk shows the others, is shown at the end as its file and
// the change journal hold it then: a record the invoices of a later folder added to it (its file
// rewritten, or the row added through the journal) is there, and its own matches are selected.
TEST_F(RecordSearch, TheFirstFolderShownAgainHoldsWhatALaterFoldersInvoicesWroteIntoIt)
{
    for (const bool journaled : {false, true}) {
        SCOPED_TRACE(journaled ? "through the change journal" : "its file rewritten");
        std::optional<storekit::JournalEverySave> journal;
        if (journaled)
            journal.emplace();
        writeFolder("Item Shipped", {{"s", "red vase"}}, "Description");
        writeFolder("Current & Recent", {{"a", "red lamp"}, {"b", "blue lamp"}}, "Description");
        // Enough records that one added goes into the journal.
        QStringList before{"a", "b"};
        for (int i = 0; i < 40; ++i) {
            const QByteArray item = "f" + QByteArray::number(i);
            addRecord(fromgrid(), {{"Item #", item.constData()}, {"Key", item.constData()}});
            before << QString::fromLatin1(item);
        }
        ASSERT_TRUE(savefolder(QStringLiteral("ST-Current & Recent")));
        invoicesAddRecord("ST-Item Shipped", "ST-Current & Recent", "n", "new mug");
        searchdescription(QStringLiteral("red"), true);
        ASSERT_EQ(g().currentfolderkey, QStringLiteral("ST-Current & Recent"));
        QStringList shown;
        for (int r = 1; r < fromgrid().Rows(); ++r)
            shown << fromgrid().text(r, QStringLiteral("Item #"));
        shown.sort();
        before << QStringLiteral("n");
        before.sort();
        EXPECT_EQ(shown, before);
        EXPECT_EQ(selectedItems(), QStringList{"a"});
        if (journaled) {
            EXPECT_TRUE(folderFileHasJournal(fromgrid().tableFile())) << "the added row waits in the journal";
        }
    }
}

TEST_F(RecordSearch, TheDialogSavesChangedCheckBoxesComesBackWhenKeptOpenAndCancelUnloadsIt)
{
    writeFolder("Current & Recent", {{"a", "12"}, {"b", "77"}}, "Invoice #");
    QMainWindow main;
    ScriptedDialogHost host;
    host.expectDialog("searchform", [&main](QDialog& d) {
        main.showMinimized();   // meanwhile the seller minimised the main window
        EXPECT_EQ(d.windowTitle(), QStringLiteral("Search Database"));
        EXPECT_EQ(control<QComboBox>(d, "Combo1").currentText(), QStringLiteral("Invoice #"));
        EXPECT_FALSE(control<QCheckBox>(d, "Check2").isChecked());
        control<QLineEdit>(d, "Text1").setText(QStringLiteral(" 12 "));
        control<QCheckBox>(d, "Check2").setChecked(true);
        control<QPushButton>(d, "Command1").click();
        return d.result();
    });
    host.expectDialog("searchform", [&main](QDialog& d) {
        EXPECT_FALSE(main.isMinimized()) << "the dialog comes back over the restored window";
        // Kept open: the last text and field are offered again.
        EXPECT_EQ(control<QLineEdit>(d, "Text1").text(), QStringLiteral(" 12 "));
        EXPECT_TRUE(control<QCheckBox>(d, "Check2").isChecked());
        control<QPushButton>(d, "Command2").click();
        return d.result();
    });
    searchentry();
    EXPECT_EQ(settings().keepsearchopen, 1);
    EXPECT_EQ(settings().searchallfolders, 0);
    EXPECT_TRUE(QFile::exists(g().apppath + QStringLiteral("/Config/config.cfg"))) << "the settings were saved";
    EXPECT_EQ(calls, (std::vector<InvoiceCall>{{"ST-Current & Recent", {"a"}}}));
    EXPECT_TRUE(g().dialogcancelled);
    EXPECT_TRUE(searchforminstance().searchText().isEmpty()) << "Cancel unloaded the dialog";
}

TEST_F(RecordSearch, AnEmptyTextSearchesNothingAndDoesNotComeBackEvenKeptOpen)
{
    setSetting(&Settings::keepsearchopen, std::int16_t(1));
    ScriptedDialogHost host;
    host.expectDialog("searchform", [](QDialog& d) {
        control<QLineEdit>(d, "Text1").setText(QStringLiteral("   "));
        control<QPushButton>(d, "Command1").click();
        return d.result();
    });
    searchentry();
    EXPECT_TRUE(calls.empty());
}

TEST_F(RecordSearch, ABiddersNameBecomesTheUserIdTheNameIndexGives)
{
    writeFolder("Current & Recent", {{"a", "jsmith"}, {"b", "other"}}, "UserID");
    // The name index gives the user ID as the address book has it, in other letters than the folder's.
    test::makebuyerfolders();
    storeaddress(QStringLiteral("JSMITH"), QStringLiteral("Smith John\r\n1 Main St\r\nTown"));
    ScriptedDialogHost host;
    host.expectDialog("searchform", [](QDialog& d) {
        control<QLineEdit>(d, "Text1").setText(QStringLiteral("Smith"));
        control<QComboBox>(d, "Combo1").setCurrentIndex(5);
        control<QPushButton>(d, "Command1").click();
        return d.result();
    });
    searchentry();
    EXPECT_EQ(calls, (std::vector<InvoiceCall>{{"ST-Current & Recent", {"a"}}}));
}

// A name of fewer than three characters is the search window's own refusal, one box; the name
// index is not searched for it.
TEST_F(RecordSearch, ABiddersNameTooShortIsRefusedInOneBox)
{
    writeFolder("Current & Recent", {{"a", "jsmith"}}, "UserID");
    test::makebuyerfolders();
    storeaddress(QStringLiteral("JSMITH"), QStringLiteral("Sm John\r\n1 Main St\r\nTown"));
    ScriptedDialogHost host;
    host.expectDialog("searchform", [](QDialog& d) {
        control<QLineEdit>(d, "Text1").setText(QStringLiteral(" Sm "));
        control<QComboBox>(d, "Combo1").setCurrentIndex(5);
        control<QPushButton>(d, "Command1").click();
        return d.result();
    });
    host.expectMessage("Insufficient Parameter Supplied",
                       QStringLiteral("You must enter at least 3 characters for a Name Search\r\n"
                                      "              Name Search is Not Case Sensitive"),
                       MsgResult::Ok);
    searchentry();
    EXPECT_EQ(host.pending(), 0);
    for (const InvoiceCall& call : calls)
        EXPECT_TRUE(call.items.isEmpty()) << "no buyer was found by the short name";
}

// The search as the seller starts it: the toolbar's Search button on the assembled window.
class RecordSearchWindow : public test::LoadedWindow
{
protected:
    void SetUp() override
    {
        LoadedWindow::SetUp();
        Grid& grid = fromgrid();
        for (int i = 0; i < 300; ++i) {
            const QByteArray item = QByteArray::number(1000 + i);
            addRecord(grid, {{"Item #", item.constData()},
                             {"Description", i == 280 ? "a brass lamp" : "a chair"},
                             {"Key", item.constData()}});
        }
        ASSERT_TRUE(savefolder(g().currentfolderkey));
        window->resize(1000, 700);
        window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
        // The records found open as invoices, in the window shown modally, which the seller closes.
        settings().showinvoicemodal = 1;
    }
    void search() { window->commandsBinder().toolbarAction(QStringLiteral("Search"))->trigger(); }
    // Whether the row shows in the record grid's viewport.
    bool inView(int row) const
    {
        GridView& view = *window->fromgridView();
        const QRect cell = view.visualRect(fromgrid().index(row - 1, 1));
        return cell.isValid() && view.viewport()->rect().intersects(cell);
    }
};

TEST_F(RecordSearchWindow, EnterInTheTextOrTheFieldBoxSearchesAndTheMatchIsSelectedInView)
{
    const int match = 281; // the 281st record, far below the first screen
    ASSERT_FALSE(inView(match));
    for (const bool inFieldBox : {false, true}) {
        SCOPED_TRACE(inFieldBox ? "Enter in the field box" : "Enter in the text box");
        window->fromgridView()->scrollToTop();
        ScriptedDialogHost host;
        host.expectDialog("searchform", [inFieldBox](QDialog& d) {
            d.show();
            d.activateWindow();
            EXPECT_TRUE(QTest::qWaitForWindowActive(&d));
            auto& text = control<QLineEdit>(d, "Text1");
            auto& field = control<QComboBox>(d, "Combo1");
            text.setText(QStringLiteral("BRASS"));
            // The seller starts typing the field's name, the box completes it, and Enter is pressed:
            // the keys go to the focused box as the window system delivers them.
            field.setCurrentIndex(0);
            field.setFocus();
            field.lineEdit()->clear();
            QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("desc"));
            if (!inFieldBox) {
                QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
                text.setFocus();
            }
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
            EXPECT_EQ(field.currentText(), QStringLiteral("Description"));
            // Enter ended the dialog with Search; a dialog still open is one the seller gives up on.
            EXPECT_FALSE(d.isVisible());
            if (d.isVisible())
                d.reject();
            return d.result();
        });
        QStringList invoiced;
        host.expectDialog("invoiceform", [&invoiced](QDialog& d) {
            invoiced.append(static_cast<invoiceform&>(d).items().text(1, QStringLiteral("Key")));
            return 0;
        });
        search();
        EXPECT_EQ(host.pending(), 0);
        EXPECT_EQ(invoiced, QStringList{QStringLiteral("1280")});
        EXPECT_EQ(fromgrid().selectedRowsTopDown(), std::vector<int>{match});
        EXPECT_EQ(windowstate().status.text(), QStringLiteral("1 record found"));
        EXPECT_TRUE(inView(match));
    }
    // Nothing found says so, and leaves nothing selected.
    ScriptedDialogHost host;
    host.expectDialog("searchform", [](QDialog& d) {
        d.show();
        control<QLineEdit>(d, "Text1").setText(QStringLiteral("copper"));
        QTest::keyClick(&control<QLineEdit>(d, "Text1"), Qt::Key_Return);
        EXPECT_FALSE(d.isVisible());
        return d.result();
    });
    search();
    EXPECT_TRUE(fromgrid().selectedRowsTopDown().empty());
    EXPECT_EQ(windowstate().status.text(), QStringLiteral("No records found"));
}

} // namespace
} // namespace bm::recordsearch_test
