#include "mainwindow/windowkit.h"
#include "archive/archivekit.h"

#include "archive/archivegrid.h"
#include "archive/archiveview.h"
#include "buyers/ui/formletterform.h"
#include "core/folderstore.h"
#include "core/foldertree.h"
#include "core/globals.h"
#include "core/hooks.h"
#include "core/recordgrids.h"
#include "core/startup.h"
#include "core/statustable.h"
#include "core/windowstate.h"
#include "inventory/inventorygrid.h"
#include "listing/ui/catselectorform.h"
#include "listing/ui/postform.h"
#include "mainwindow/bookmarks.h"
#include "mainwindow/iconset.h"
#include "mainwindow/treebinder.h"
#include "mainwindow/treecommands.h"
#include "platform/eventloop.h"
#include "platform/grid.h"
#include "support/desktopopener.h"

#include <QAction>
#include <QBuffer>
#include <QComboBox>
#include <QDir>
#include <QTest>
#include <QTreeWidget>

namespace bm::foldertree_test {
namespace {

using archive_test::keysIn;
using archive_test::monthFile;
using archive_test::writeMonth;
using test::AnsweringHost;
using test::containing;
using test::LoadedWindow;
using test::ScriptedDialogHost;

const QStringList kPostingKeys = {
    "AP-Help",          "AP-Inventory",      "AP-Search Inventory",  "AP-Post",          "AP-Sale",
    "AP-Vendors",       "AP-Post Selected",  "AP-Pre-Post Selected", "AP-Clear Prepost", "AP-Update Cats",
    "AP-Update Store",  "AP-Edit Inventory", "AP-Convert",           "AP-Preferences",   "AP-IO",
    "AP-Item Specifics"};

TEST(NodeKind, IsToldByTheKeysPrefixAlone)
{
    const struct {
        const char* key;
        NodeKind kind;
    } cases[] = {
        {"ST-Completed", NodeKind::StatusFolder},
        {"FL-FIRST-Notice", NodeKind::FormLetter}, // holds "ST-": still a letter
        {"FL-Reminder ARC-AP-", NodeKind::FormLetter},
        {"ARC-2024", NodeKind::ArchiveYear},
        {"ARC-2024|Jan_Archive.dat", NodeKind::ArchiveMonth},
        {"AP-Post", NodeKind::PostingCommand},
        {"Auction Posting", NodeKind::Group}, // no "AP-" at its start
        {"http://127.0.0.1:8631/news.htm", NodeKind::Bookmark},
        {"https://www.ups.com/tracking/tracking.html", NodeKind::Bookmark},
        {"Bookmarks", NodeKind::Group},
        {"", NodeKind::Group},
    };
    for (const auto& c : cases)
        EXPECT_EQ(nodekind(QString::fromUtf8(c.key)), c.kind) << c.key;
    EXPECT_EQ(archiveyearofkey(QStringLiteral("ARC-2024|Jan_Archive.dat")), QStringLiteral("2024"));
    EXPECT_EQ(archivefileofkey(QStringLiteral("ARC-2024|Jan_Archive.dat")), QStringLiteral("Jan_Archive.dat"));
    EXPECT_EQ(archivefileofkey(QStringLiteral("ARC-2024")), QString());
}

class FolderTree : public LoadedWindow
{
protected:
    // Archive nodes as the archive's tree builder makes them.
    static void addArchives()
    {
        FolderTreeModel& tree = windowstate().tree;
        for (const char* year : {"2025", "2023"}) {
            const QString key = QStringLiteral("ARC-") + QLatin1String(year);
            tree.addNode(QStringLiteral("Archives"), key, QLatin1String(year), QStringLiteral("archive"));
            for (const char* month : {"Mar", "Jan"})
                tree.addNode(key, key + QLatin1Char('|') + QLatin1String(month) + QStringLiteral("_Archive.dat"),
                             QLatin1String(month), QStringLiteral("archive"));
        }
    }
};

TEST_F(FolderTree, IsBuiltFromTheStatusTableWithLettersArchivesAndBookmarks)
{
    // A table with a letter whose title holds "ST-", and a status whose icon file is missing.
    hooks().archive.buildarchivetree.replaceForTests([] { addArchives(); });
    resetStatusTable();
    brindgrid().AddItem(QStringList{"FIRST-Notice", "Awaiting Payment", "Subject", "paid"});
    brindgrid().AddItem(QStringList{"", "Odd One", "", "nosuchicon"});
    reloadfoldersetup();

    FolderTreeModel& tree = windowstate().tree;
    EXPECT_EQ(tree.children(),
              (QStringList{"Auction Data", "Archives", "Form Letters", "Bookmarks", "Auction Posting"}));
    const QStringList folders = tree.children(QStringLiteral("Auction Data"));
    ASSERT_GE(folders.size(), 3);
    EXPECT_EQ(folders.first(), QStringLiteral("ST-Current & Recent"));
    EXPECT_TRUE(folders.contains(QStringLiteral("ST-Awaiting Payment")));
    EXPECT_EQ(tree.iconKey(QStringLiteral("ST-Odd One")), QString()) << "a missing picture costs only the picture";
    EXPECT_EQ(tree.iconKey(QStringLiteral("ST-Current & Recent")), QStringLiteral("c&r"));
    EXPECT_EQ(tree.children(QStringLiteral("Form Letters")), QStringList{"FL-FIRST-Notice"});
    EXPECT_EQ(statusfoldernodekeys().contains(QStringLiteral("FL-FIRST-Notice")), false);
    EXPECT_EQ(tree.children(QStringLiteral("Auction Posting")), kPostingKeys);
    EXPECT_EQ(tree.caption(QStringLiteral("AP-Post")), QStringLiteral("Create / Post Auction"));
    EXPECT_EQ(tree.iconKey(QStringLiteral("AP-Clear Prepost")), QStringLiteral("paid"));
    // Archive years in year order; months in the order they were added.
    EXPECT_EQ(tree.children(QStringLiteral("Archives")), (QStringList{"ARC-2023", "ARC-2025"}));
    EXPECT_EQ(tree.children(QStringLiteral("ARC-2023")),
              (QStringList{"ARC-2023|Mar_Archive.dat", "ARC-2023|Jan_Archive.dat"}));
    // The six default bookmarks, by title.
    QStringList titles;
    for (const QString& key : tree.children(QStringLiteral("Bookmarks")))
        titles.append(tree.caption(key));
    EXPECT_EQ(titles, (QStringList{"Brindlemark HomePage", "Brindlemark News", "Brindlemark Support",
                                   "Brindlemark Updates", "UPS Tracking", "USPS Tracking"}));
    // Opened and closed as the rebuild leaves them, each group with the picture of its state.
    EXPECT_TRUE(tree.isExpanded(QStringLiteral("Auction Data")));
    EXPECT_EQ(tree.iconKey(QStringLiteral("Auction Data")), QStringLiteral("open"));
    for (const char* closed : {"Archives", "Form Letters", "Bookmarks", "Auction Posting"}) {
        EXPECT_FALSE(tree.isExpanded(QLatin1String(closed))) << closed;
        EXPECT_EQ(tree.iconKey(QLatin1String(closed)), QStringLiteral("close")) << closed;
    }
    EXPECT_TRUE(tree.isEnabled());

    // The window's tree shows it: the seller opening a year node gives it "open", closing "close".
    QTreeWidgetItem* year = window->treeBinder().item(QStringLiteral("ARC-2023"));
    ASSERT_NE(year, nullptr);
    EXPECT_EQ(year->parent()->indexOfChild(year), 0);
    year->setExpanded(true);
    EXPECT_EQ(tree.iconKey(QStringLiteral("ARC-2023")), QStringLiteral("open"));
    EXPECT_TRUE(tree.isExpanded(QStringLiteral("ARC-2023")));
    year->setExpanded(false);
    EXPECT_EQ(tree.iconKey(QStringLiteral("ARC-2023")), QStringLiteral("close"));
    EXPECT_FALSE(window->treeBinder().item(QStringLiteral("Auction Posting"))->isExpanded());
    EXPECT_TRUE(window->treeBinder().item(QStringLiteral("Auction Data"))->isExpanded());
}

TEST_F(FolderTree, AMissingTreePictureEndsTheProgramWithItsMessage)
{
    // The start-up writes a picture file that went missing again; one the icon list could not take
    // (here: removed after that, then the list read again) is missing for the tree.
    QFile::remove(g().apppath + QStringLiteral("/Icons/paid.ico"));
    loadicons(window->ImageList1, window->ImageList2);
    ScriptedDialogHost host;
    host.expectMessage("Error Initializing Treeview", containing(QStringLiteral("paid")), MsgResult::Ok);
    EXPECT_THROW(inittreeview(), StartupStepEnded);
    EXPECT_TRUE(window->endedOnError());
}

TEST_F(FolderTree, TheSellersOwnPicturesNeverPushTheTreesPicturesOutOfItsList)
{
    // Forty of the seller's pictures whose names sort before "paid", and the program starts again.
    const QByteArray ico = [] {
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        drawIcon(QStringLiteral("paid")).toImage().save(&buffer, "ICO");
        return bytes;
    }();
    for (int i = 0; i < 40; ++i) {
        QFile f(g().apppath + QStringLiteral("/Icons/a%1.ico").arg(i, 2, 10, QLatin1Char('0')));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(ico);
    }
    restart(); // a message box at the start (Error Initializing Treeview) would fail the test
    ASSERT_FALSE(window->endedOnError());
    for (const QString& key : treeIconKeys())
        EXPECT_TRUE(window->ImageList1.contains(key)) << key.toStdString();
    EXPECT_TRUE(window->ImageList1.contains(QStringLiteral("a00")));
    EXPECT_LE(window->ImageList1.keys().size(), kMaxTreeIcons);
}

TEST_F(FolderTree, EachNodeClickRunsWhatItsKindCallsFor)
{
    QStringList calls;
    Hooks& h = hooks();
    h.buyers.showformletterform.replaceForTests([&](const QStringList&, const QStringList&, const QString& title, int,
                                                     const QString&, const QString&) { calls << "letter " + title; });
    addArchives();
    writeMonth(monthFile("2025", "Jan"), {{"7", "Jan-05-2025", "100"}});
    const QString folder = statusfoldernodekeys().value(1);
    ASSERT_FALSE(folder.isEmpty());
    const QString letter = windowstate().tree.children(QStringLiteral("Form Letters")).value(0);
    ASSERT_FALSE(letter.isEmpty());
    const QString bookmark = windowstate().tree.children(QStringLiteral("Bookmarks")).value(0);

    treeview_NodeClick(folder);
    EXPECT_EQ(g().currentfolderkey, folder);
    {
        test::PaneNavigations pane;
        treeview_NodeClick(bookmark);
        EXPECT_EQ(pane.asked(), QStringList{bookmark}) << "the bookmark's page, in the pane";
        EXPECT_EQ(test::shownView(), QStringLiteral("BROWSER"));
    }
    treeview_NodeClick(letter);
    treeview_NodeClick(QStringLiteral("ARC-2025|Jan_Archive.dat"));
    for (const char* nothing : {"ARC-2025", "Auction Data", "Archives", "Form Letters", "Bookmarks", "Auction Posting"})
        treeview_NodeClick(QLatin1String(nothing));
    EXPECT_EQ(calls, QStringList{"letter " + letter.mid(3)});
    EXPECT_EQ(shownarchivefile(), monthFile("2025", "Jan")) << "the month node opened its month";
    EXPECT_EQ(windowstate().tree.selectedKey(), QStringLiteral("Auction Posting"));

    // While busy a click shows nothing.
    disabletoolbar();
    treeview_NodeClick(QStringLiteral("ST-Current & Recent"));
    EXPECT_EQ(g().currentfolderkey, folder);
    enabletoolbar();

    // With the archive grid shown, its columns are saved before anything else.
    ASSERT_TRUE(windowstate().workarea.shows(WorkAreaGrid::Archive));
    QFile::remove(archivesetpath());
    calls.clear();
    treeview_NodeClick(QStringLiteral("Archives"));
    EXPECT_TRUE(QFileInfo::exists(archivesetpath()));
    EXPECT_TRUE(calls.isEmpty());
}

TEST_F(FolderTree, ANodeWhoseSubsystemIsNotBuiltYetSaysSoOnTheStatusLineWhenClicked)
{
    addArchives();
    window->resize(900, 700);
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    auto* view = window->findChild<QTreeWidget*>(QStringLiteral("treeview"));
    ASSERT_NE(view, nullptr);
    for (const char* group : {"Archives", "ARC-2023", "Form Letters", "Auction Posting"})
        setnodeexpanded(QLatin1String(group), true);
    const QString letter = windowstate().tree.children(QStringLiteral("Form Letters")).value(0);
    ASSERT_FALSE(letter.isEmpty());
    const auto click = [&](const QString& key) {
        windowstate().status.setText(QStringLiteral("before"));
        QTreeWidgetItem* item = window->treeBinder().item(key);
        view->scrollToItem(item);
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, view->visualItemRect(item).center());
        return windowstate().status.text();
    };
    // An archive month is: one whose file is not there opens nothing and says nothing.
    EXPECT_EQ(click(QStringLiteral("ARC-2023|Jan_Archive.dat")), QStringLiteral("before"));
    EXPECT_EQ(windowstate().tree.selectedKey(), QStringLiteral("ARC-2023|Jan_Archive.dat"));
    // A form letter opens in its editor.
    EXPECT_EQ(click(letter), QStringLiteral("before"));
    ASSERT_NE(formletterformloaded(), nullptr);
    EXPECT_EQ(test::control<QComboBox>(*formletterformloaded(), "Combo1").currentText(), letter.mid(3));
    unloadformletterform();
    // The vendor window opens from its node.
    {
        test::ScriptedDialogHost host;
        host.expectDialog(QStringLiteral("vendorform"), [](QDialog& form) {
            EXPECT_EQ(form.windowTitle(), QStringLiteral("Vendor Info"));
            return 0;
        });
        EXPECT_EQ(click(QStringLiteral("AP-Vendors")), QStringLiteral("before"));
        EXPECT_EQ(host.pending(), 0);
    }
    // The direct sale: nothing while the records are shown; its window for the selected items of
    // the shown inventory.
    EXPECT_EQ(click(QStringLiteral("AP-Sale")), QStringLiteral("before"));
    EXPECT_EQ(click(QStringLiteral("AP-Inventory")), QStringLiteral("before"));
    inventorygrid().setRows(2);
    setinvcell(inventorygrid(), 1, invcol::Item, QStringLiteral("Lamp"));
    inventorygrid().setSelectedRows({1});
    {
        test::ScriptedDialogHost host;
        host.expectDialog(QStringLiteral("inventorysaleform"), [](QDialog& form) {
            EXPECT_EQ(form.windowTitle(), QStringLiteral("Direct Sale of Inventory"));
            return 0;
        });
        EXPECT_EQ(click(QStringLiteral("AP-Sale")), QStringLiteral("before"));
        EXPECT_EQ(host.pending(), 0);
    }
    // The mass edit of the selected items.
    {
        test::ScriptedDialogHost host;
        host.expectDialog(QStringLiteral("inventoryeditform"), [](QDialog& form) {
            EXPECT_EQ(form.windowTitle(), QStringLiteral("Mass Edit Inventory"));
            return 0;
        });
        EXPECT_EQ(click(QStringLiteral("AP-Edit Inventory")), QStringLiteral("before"));
        EXPECT_EQ(host.pending(), 0);
    }
    // The inventory's batch commands each ask before they start (No: nothing goes to eBay).
    {
        test::ScriptedDialogHost host;
        host.expectMessage("Confirm Post Selected Items", "Post Selected Items?", MsgResult::No);
        host.expectMessage("Confirm Pre-Post Items", "Pre-Post Selected Items?", MsgResult::No);
        host.expectMessage("Confirm Clear Pre-Posting", "Clear Pre-Posting for Selected Items ?", MsgResult::No);
        for (const char* key : {"AP-Post Selected", "AP-Pre-Post Selected", "AP-Clear Prepost"})
            EXPECT_EQ(click(QString::fromLatin1(key)), QStringLiteral("before")) << key;
        EXPECT_EQ(host.pending(), 0);
    }
    // The other nodes do what their kind calls for.
    test::openedUrls().clear();
    EXPECT_EQ(click(QStringLiteral("AP-Help")), QStringLiteral("before"));
    EXPECT_EQ(test::openedUrls().size(), 1u);
    const QString folder = statusfoldernodekeys().value(1);
    click(folder);
    EXPECT_EQ(g().currentfolderkey, folder);
    EXPECT_EQ(click(QStringLiteral("Auction Posting")), QStringLiteral("before"));
    EXPECT_EQ(click(QStringLiteral("AP-Inventory")), QStringLiteral("before")) << "the inventory is built";
}

TEST_F(FolderTree, EachPostingCommandReachesItsProcedure)
{
    // Every hook a posting command may call records its name ("AP-Post" opens the poster itself,
    // which posting_test.cpp clicks with the mouse).
    QStringList reached;
    for (const HookBase* hook : hooks().all()) {
        const QString owner = QString::fromLatin1(hook->owner());
        if ((owner == QLatin1String("listing") || owner == QLatin1String("inventory")
             || owner == QLatin1String("publish"))
            && !hook->filled())
            const_cast<HookBase*>(hook)->fillWithProbe(
                [&reached, name = QString::fromStdString(hook->fullName())] { reached << name; });
    }
    // A direct sale sells the inventory's selected items: with the folder's records shown it opens
    // nothing and reaches nothing.
    ASSERT_TRUE(windowstate().workarea.shows(WorkAreaGrid::Folder));
    {
        ScriptedDialogHost host;
        treeview_NodeClick(QStringLiteral("AP-Sale"));
        EXPECT_TRUE(host.log().empty());
        EXPECT_TRUE(reached.isEmpty()) << reached.join(QLatin1Char(' ')).toStdString();
    }
    // The inventory's own commands show it and open its windows over it.
    treeview_NodeClick(QStringLiteral("AP-Inventory"));
    EXPECT_TRUE(windowstate().workarea.shows(WorkAreaGrid::Inventory));
    inventorygrid().setRows(2);
    setinvcell(inventorygrid(), 1, invcol::Item, QStringLiteral("Lamp"));
    inventorygrid().setSelectedRows({1});
    const struct {
        const char* key;
        const char* window;
    } windows[] = {
        {"AP-Sale", "inventorysaleform"},
        {"AP-Search Inventory", "inventorysearchform"},
        {"AP-Vendors", "vendorform"},
        {"AP-Edit Inventory", "inventoryeditform"},
        {"AP-IO", "Inventoryioform"},
        {"AP-Convert", "convertform"},
    };
    for (const auto& w : windows) {
        SCOPED_TRACE(w.key);
        ScriptedDialogHost host;
        host.expectDialog(QString::fromLatin1(w.window), [](QDialog& form) {
            form.reject();
            return form.result();
        });
        treeview_NodeClick(QString::fromLatin1(w.key));
        EXPECT_EQ(host.pending(), 0);
    }
    // The listing editor's own: the store categories are asked for, the preferences shown.
    {
        ScriptedDialogHost host;
        host.expectMessage("Store Categories Required", "Retrieve your eBay Store Categories ?", MsgResult::No);
        host.expectDialog(QStringLiteral("posterprefsform"), [](QDialog& d) {
            d.reject();
            return d.result();
        });
        treeview_NodeClick(QStringLiteral("AP-Update Store"));
        treeview_NodeClick(QStringLiteral("AP-Preferences"));
        EXPECT_EQ(host.pending(), 0);
    }
    // The vendor's pages open in the seller's browser.
    test::openedUrls().clear();
    treeview_NodeClick(QStringLiteral("AP-Help"));
    treeview_NodeClick(QStringLiteral("AP-Item Specifics"));
    ASSERT_EQ(test::openedUrls().size(), 2u);
    EXPECT_TRUE(test::openedUrls()[0].toString().endsWith(QStringLiteral("/Help/createauction.htm")));
    EXPECT_TRUE(test::openedUrls()[1].toString().endsWith(QStringLiteral("/itemspecs.htm")));

    // "Update eBay Categories": No leaves the poster's windows alone; Yes unloads them and opens the
    // page.
    {
        loadpostform();
        loadcatselectorform();
        ScriptedDialogHost host;
        host.expectMessage("Confirm Download eBay Categories", "Download Latest eBay Categories ?", MsgResult::No);
        treeview_NodeClick(QStringLiteral("AP-Update Cats"));
        EXPECT_NE(postformloaded(), nullptr);
        EXPECT_NE(catselectorformloaded(), nullptr);
        host.expectMessage("Confirm Download eBay Categories", "Download Latest eBay Categories ?", MsgResult::Yes);
        treeview_NodeClick(QStringLiteral("AP-Update Cats"));
        EXPECT_EQ(postformloaded(), nullptr);
        EXPECT_EQ(catselectorformloaded(), nullptr);
        EXPECT_EQ(test::openedUrls().size(), 3u);
    }
}

TEST_F(FolderTree, ARightPressMovesTheSelectedRecordsToThePressedFolderOnlyFromTheFolderView)
{
    const QString target = statusfoldernodekeys().value(1);
    Grid& grid = fromgrid();
    grid.setRows(2);
    grid.setText(1, QStringLiteral("Key"), QStringLiteral("1"));
    grid.setSelectedRows({1});

    windowstate().workarea.show(WorkAreaGrid::Inventory);
    treeview_MouseDown(2, target); // the inventory is shown: nothing asked
    windowstate().workarea.show(WorkAreaGrid::Folder);
    treeview_MouseDown(1, target); // not the right button
    {
        ScriptedDialogHost host;
        host.expectMessage(containing(QString()), containing(QStringLiteral("Update Selected Items to")),
                           MsgResult::No);
        treeview_MouseDown(2, target);
        EXPECT_EQ(host.pending(), 0);
    }
}

TEST_F(FolderTree, DeleteRemovesWhatBelongsToTheSelectedNodesKind)
{
    FolderTreeModel& tree = windowstate().tree;
    addArchives();
    // A bookmark: its own question.
    const QString bookmark = tree.children(QStringLiteral("Bookmarks")).value(0);
    tree.select(bookmark);
    {
        ScriptedDialogHost host;
        host.expectMessage("Confirm Bookmark Delete", "Delete " + tree.caption(bookmark) + " Bookmark ?",
                           MsgResult::No);
        deleteselected();
    }
    EXPECT_TRUE(tree.contains(bookmark));
    // A status folder: the records' deletion with its own confirmation.
    tree.select(QStringLiteral("ST-Current & Recent"));
    fromgrid().setRows(2);
    fromgrid().setSelectedRows({1});
    {
        ScriptedDialogHost host;
        host.expectMessage(containing(QString()), "Delete Selected Records ?", MsgResult::No);
        deleteselected();
    }
    // A posting command: the inventory items', with their own confirmation.
    tree.select(QStringLiteral("AP-Post"));
    inventorygrid().setRows(2);
    setinvcell(inventorygrid(), 1, invcol::Item, QStringLiteral("Lamp"));
    inventorygrid().setSelectedRows({1});
    {
        ScriptedDialogHost host;
        host.expectMessage("Confirm Delete Inventory", "Delete Selected Items from Inventory ?", MsgResult::No);
        deleteselected();
        EXPECT_EQ(host.pending(), 0);
    }
    // Groups, archive years and form letters (even one whose title holds a prefix) delete nothing.
    tree.addNode(QStringLiteral("Form Letters"), QStringLiteral("FL-LAST-ST-AP-ARC-"), QStringLiteral("x"));
    for (const char* key : {"Auction Posting", "Bookmarks", "ARC-2025", "FL-LAST-ST-AP-ARC-"}) {
        tree.select(QLatin1String(key));
        deleteselected(); // the strict host fails on any prompt
    }
}

TEST_F(FolderTree, DeletingArchiveRowsRemovesExactlyTheSelectedOnesAndSavesTheMonthFile)
{
    addArchives();
    const QString jan = monthFile("2023", "Jan");
    writeMonth(jan, {{"1", "Jan-02-2023"}, {"2", "Jan-03-2023"}, {"3", "Jan-04-2023"}, {"4", "Jan-05-2023"}});
    const auto saved = [&jan] { return keysIn(jan).join(QLatin1Char('|')).toStdString(); };
    treeview_NodeClick(QStringLiteral("ARC-2023|Jan_Archive.dat"));
    Grid& archive = archivegrid();
    ASSERT_EQ(archive.Rows(), 5);
    archive.setSelectedRows({2, 3});
    {
        ScriptedDialogHost host;
        host.expectMessage("Confirm Delete Records", "Delete Selected Archive Records ?", MsgResult::No);
        deleteselected();
    }
    EXPECT_EQ(archive.Rows(), 5);
    EXPECT_EQ(saved(), "1|2|3|4");
    {
        ScriptedDialogHost host;
        host.expectMessage("Confirm Delete Records", "Delete Selected Archive Records ?", MsgResult::Yes);
        deleteselected();
    }
    ASSERT_EQ(archive.Rows(), 3);
    EXPECT_EQ(archive.text(1, QStringLiteral("Key")), QStringLiteral("1"));
    EXPECT_EQ(archive.text(2, QStringLiteral("Key")), QStringLiteral("4"));
    EXPECT_EQ(saved(), "1|4");
    EXPECT_EQ(windowstate().status.text(), QStringLiteral("Done"));
    EXPECT_EQ(windowstate().progress.value(), 0);

    // Another month chosen while the question is up: nothing is deleted under the first one's name.
    archive.setSelectedRows({1});
    AnsweringHost host;
    host.onMessage = [] { windowstate().tree.select(QStringLiteral("ARC-2023|Mar_Archive.dat")); };
    windowstate().tree.select(QStringLiteral("ARC-2023|Jan_Archive.dat"));
    deleteselected();
    EXPECT_EQ(archive.Rows(), 3);
    EXPECT_EQ(saved(), "1|4");
    EXPECT_EQ(keysIn(monthFile("2023", "Mar")), QStringList{"<no file>"});

    // March chosen while the grid still holds January (its node opened nothing): no question, and
    // January's rows never go into March's file.
    windowstate().tree.select(QStringLiteral("ARC-2023|Mar_Archive.dat"));
    deleteselected(); // the strict host fails on any question
    EXPECT_EQ(archive.Rows(), 3);
    // January failed to load again: the grid holds no month whole, and nothing is saved.
    windowstate().tree.select(QStringLiteral("ARC-2023|Jan_Archive.dat"));
    archiveview().setFile(QString());
    deleteselected();
    EXPECT_EQ(archive.Rows(), 3);
    EXPECT_EQ(saved(), "1|4");
}

// 2023's month files as the archive writes them: January with three records, March with two,
// their keys naming them ("jan 1"). Answers their paths.
std::pair<QString, QString> writeJanuaryAndMarch()
{
    const QString jan = monthFile("2023", "Jan");
    const QString mar = monthFile("2023", "Mar");
    writeMonth(jan, {{"jan 1", "Jan-02-2023"}, {"jan 2", "Jan-03-2023"}, {"jan 3", "Jan-04-2023"}});
    writeMonth(mar, {{"mar 1", "Mar-02-2023"}, {"mar 2", "Mar-03-2023"}});
    return {jan, mar};
}
// The keys of a month file's records as one text, "jan 1|jan 2", for readable failures.
std::string rowsOf(const QString& path)
{
    return keysIn(path).join(QLatin1Char('|')).toStdString();
}

TEST_F(FolderTree, ADeleteTakenInANodeClicksYieldNeverSavesOneMonthsRowsAsAnothers)
{
    addArchives();
    const auto [jan, mar] = writeJanuaryAndMarch();
    Grid& archive = archivegrid();
    treeview_NodeClick(QStringLiteral("ARC-2023|Jan_Archive.dat"));
    ASSERT_EQ(archive.Rows(), 4);
    archive.setSelectedRows({1});

    // The seller chooses March and presses Delete at once: the press is handled in the click's yield,
    // while the grid still holds January.
    AnsweringHost answers; // Yes to any question
    int delivered = 0;
    setYieldProbe([&] {
        if (delivered++ == 0)
            window->commandsBinder().toolbarAction(commandkeys::Delete)->trigger();
    });
    treeview_NodeClick(QStringLiteral("ARC-2023|Mar_Archive.dat"));
    setYieldProbe({});
    ASSERT_GT(delivered, 0);
    EXPECT_EQ(rowsOf(mar), "mar 1|mar 2");
    EXPECT_EQ(rowsOf(jan), "jan 1|jan 2|jan 3");
    ASSERT_EQ(archive.Rows(), 3) << "March is shown";
    EXPECT_EQ(archive.text(1, QStringLiteral("Key")), QStringLiteral("mar 1"));
}

TEST_F(FolderTree, APressLetGoAwayFromAMonthNodeNeverLetsDeleteWriteIntoThatMonth)
{
    addArchives();
    const auto [jan, mar] = writeJanuaryAndMarch();
    Grid& archive = archivegrid();

    window->resize(900, 700);
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    auto* view = window->findChild<QTreeWidget*>(QStringLiteral("treeview"));
    ASSERT_NE(view, nullptr);
    setnodeexpanded(QStringLiteral("Archives"), true);
    setnodeexpanded(QStringLiteral("ARC-2023"), true);
    const auto centre = [&](const char* key) {
        return view->visualItemRect(window->treeBinder().item(QLatin1String(key))).center();
    };
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, centre("ARC-2023|Jan_Archive.dat"));
    ASSERT_EQ(archive.Rows(), 4) << "January is shown";
    archive.setSelectedRows({1});

    // The seller presses on March, slips off the node and lets go below the tree's last node.
    const QPoint off(5, view->viewport()->height() - 3);
    ASSERT_EQ(view->itemAt(off), nullptr);
    QTest::mousePress(view->viewport(), Qt::LeftButton, {}, centre("ARC-2023|Mar_Archive.dat"));
    QTest::mouseMove(view->viewport(), off);
    QTest::mouseRelease(view->viewport(), Qt::LeftButton, {}, off);
    {
        AnsweringHost answers; // Yes
        deleteselected();
    }
    // Whatever the tree counts as chosen, the delete never writes one month's rows into another's file.
    EXPECT_EQ(rowsOf(mar), "mar 1|mar 2");
    EXPECT_TRUE(rowsOf(jan).ends_with("jan 2|jan 3")) << rowsOf(jan);
}

TEST_F(FolderTree, AFolderClickFromTheInventoryOrArchiveViewShowsTheFoldersRecords)
{
    // A folder file that brought no key row gets the record grid's own set-up back.
    fromgrid().setFixedCols(5);
    QPalette odd = window->fromgridView()->palette();
    odd.setColor(QPalette::Highlight, Qt::red);
    window->fromgridView()->setPalette(odd);
    hooks().mainwindow.initfromgrid();
    EXPECT_EQ(fromgrid().FixedCols(), 0);
    EXPECT_EQ(fromgrid().FixedRows(), 1);
    EXPECT_EQ(window->fromgridView()->palette().color(QPalette::Highlight), QColor(120, 200, 220));

    addArchives();
    writeMonth(monthFile("2023", "Jan"), {{"1", "Jan-02-2023"}});
    const QString other = statusfoldernodekeys().value(1);
    ASSERT_FALSE(other.isEmpty());

    treeview_NodeClick(QStringLiteral("AP-Inventory"));
    ASSERT_TRUE(windowstate().workarea.shows(WorkAreaGrid::Inventory));
    treeview_NodeClick(other);
    EXPECT_EQ(g().currentfolderkey, other);
    EXPECT_FALSE(windowstate().workarea.shows(WorkAreaGrid::Inventory)) << "another folder";
    treeview_NodeClick(QStringLiteral("ARC-2023|Jan_Archive.dat"));
    ASSERT_TRUE(windowstate().workarea.shows(WorkAreaGrid::Archive));
    treeview_NodeClick(other);
    EXPECT_FALSE(windowstate().workarea.shows(WorkAreaGrid::Archive)) << "the shown folder again";

    // So the right press moves the records the seller sees, to the folder chosen.
    Grid& grid = fromgrid();
    grid.setRows(2);
    grid.setText(1, QStringLiteral("Key"), QStringLiteral("1"));
    grid.setSelectedRows({1});
    ScriptedDialogHost host;
    host.expectMessage(containing(QString()), containing(QStringLiteral("Update Selected Items to")), MsgResult::No);
    treeview_MouseDown(2, QStringLiteral("ST-Current & Recent"));
    EXPECT_EQ(host.pending(), 0);
}

} // namespace
} // namespace bm::foldertree_test
