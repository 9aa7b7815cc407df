/*
 * Checks the seller's bookmarks in the three places where they live: the file of address and title
 * lines, the tree under "Bookmarks", and the dialog that adds or edits one. A tree node has the
 * address as its key and the title as its caption. Loading fills the tree from the file, while
 * adding, editing and deleting change the tree and write the file again. The tree shows titles in
 * sorted order, but the file keeps the order in which the nodes were made, so the two are checked
 * separately. Tests that load again within one window first empty the branch, since the tree keeps
 * its nodes between loads.
 */
#include "mainwindow/windowkit.h"

#include "core/foldertree.h"
#include "core/globals.h"
#include "core/windowstate.h"
#include "mainwindow/bookmarks.h"
#include "dialogs/ui/imagelist.h"
#include "mainwindow/treecommands.h"
#include "mainwindow/workarea.h"
#include "platform/browser.h"
#include "support/controls.h"
#include "support/unreadablefile.h"

#include <QDir>
#include <QLineEdit>
#include <QPushButton>

namespace bm::bookmarks_test {
namespace {

using test::containing;
using test::LoadedWindow;
using test::ScriptedDialogHost;

// A file that cannot be opened gives the same empty result as an empty file.
QByteArray fileBytes(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The titles come in the order in which the tree lists its children, which is what the checks on
// the first and last title rely on.
QStringList bookmarkTitles()
{
    const FolderTreeModel& tree = windowstate().tree;
    QStringList titles;
    for (const QString& key : tree.children(QStringLiteral("Bookmarks")))
        titles.append(tree.caption(key));
    return titles;
}

// The dialog's answer: fills the boxes (a null text leaves a box as offered) and presses a button.
std::function<int(QDialog&)> answer(const char* button, std::optional<QString> title = std::nullopt,
                                    std::optional<QString> address = std::nullopt, QStringList* offered = nullptr)
{
    // The captures are copies because the answer runs later, when the dialog opens and this
    // function has long returned. The list behind "offered" is reached through a pointer, so it
    // must outlive the dialog.
    return [=](QDialog& dialog) {
        QLineEdit* titleBox = &test::control<QLineEdit>(dialog, "Text1");
        QLineEdit* addressBox = &test::control<QLineEdit>(dialog, "Text2");
        // Read before the boxes are filled, or the test would see its own text instead of what the
        // program offered. The address goes first, although its box is the second one.
        if (offered)
            *offered = {addressBox->text(), titleBox->text()};
        if (title)
            titleBox->setText(*title);
        if (address)
            addressBox->setText(*address);
        // The click closes the dialog, so its result is read only afterwards. Command1 applies the
        // entry and Command2 cancels it.
        test::control<QPushButton>(dialog, button).click();
        return dialog.result();
    };
}

// A test begins with the list that the first start of the window wrote, the six defaults, unless
// it puts its own file in place.
class Bookmarks : public LoadedWindow
{
protected:
    // The pane shows a page of that title, and the status line the address the bookmark takes.
    void showPage(const QString& address, const QString& title)
    {
        Browser& pane = window->workArea().WebBrowser();
        pane.showHtml(QStringLiteral("<title>%1</title><p>page</p>").arg(title.toHtmlEscaped()));
        // Adding takes the title from the loaded page, so the wait lasts until the browser reports
        // that title and not just until it is idle. An empty title cannot be waited for by name,
        // so idle is enough there.
        ASSERT_TRUE(test::waitFor([&] { return !pane.Busy() && (title.isEmpty() || browsertitle() == title); }, 20000));
        // Set after the page has loaded, so that nothing written to the status line during loading
        // can take the place of the address.
        windowstate().status.setText(address);
    }
};

// The file holds the defaults in their own order, News before HomePage, while the tree lists them
// by title, HomePage before News.
TEST_F(Bookmarks, AFirstStartWritesTheSixDefaultsAndShowsThemByTitle)
{
    QByteArray expected;
    for (const auto& [address, title] : defaultbookmarks())
        expected += address.toUtf8() + "\r\n" + title.toUtf8() + "\r\n";
    EXPECT_EQ(fileBytes(bookmarkfilepath()), expected);
    EXPECT_EQ(defaultbookmarks().size(), 6u);
    EXPECT_EQ(bookmarkTitles(), (QStringList{"Brindlemark HomePage", "Brindlemark News", "Brindlemark Support",
                                             "Brindlemark Updates", "UPS Tracking", "USPS Tracking"}));
    EXPECT_EQ(windowstate().tree.iconKey(defaultbookmarks()[0].first), QStringLiteral("booked"));
    EXPECT_FALSE(windowstate().tree.isExpanded(QStringLiteral("Bookmarks")));
    EXPECT_EQ(windowstate().tree.iconKey(QStringLiteral("Bookmarks")), QStringLiteral("close"));
}

TEST_F(Bookmarks, AnUnreadableFileIsKeptAsideAndTheDefaultsTakeItsPlace)
{
    const QByteArray broken = "http://example.com/a\r\nA page\r\nhttp://example.com/b\r\n"; // no title
    for (const QByteArray& bytes : {broken, QByteArray("not an address\r\nTitle\r\n")}) {
        // The folder is emptied for each case, since a copy kept aside by the first case would
        // make the count of one below fail in the second.
        QDir(g().apppath + QStringLiteral("/Data")).removeRecursively();
        QDir().mkpath(g().apppath + QStringLiteral("/Data"));
        ASSERT_TRUE(QFile(bookmarkfilepath()).open(QIODevice::WriteOnly));
        {
            QFile f(bookmarkfilepath());
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write(bytes);
        }
        for (const QString& key : windowstate().tree.children(QStringLiteral("Bookmarks")))
            windowstate().tree.removeNode(key);
        initbookmarks();
        EXPECT_EQ(bookmarkTitles().size(), 6);
        // The first pair of the broken file is a whole bookmark by itself, yet it must not show
        // up: a damaged file is refused as a whole, not read up to the fault.
        EXPECT_FALSE(windowstate().tree.contains(QStringLiteral("http://example.com/a")));
        const QStringList aside =
            QDir(g().apppath + QStringLiteral("/Data")).entryList({QStringLiteral("bookmark.dat.damaged-*")});
        ASSERT_EQ(aside.size(), 1);
        EXPECT_EQ(fileBytes(g().apppath + QStringLiteral("/Data/") + aside[0]), bytes);
        EXPECT_TRUE(fileBytes(bookmarkfilepath()).startsWith(defaultbookmarks()[0].first.toUtf8()));
    }
}

// A bookmark file its permissions keep from being read is not damaged: it is told and left as it
// is, neither kept aside nor replaced by the defaults, and a change of the bookmarks is not saved
// over it.
TEST_F(Bookmarks, AFileThatCannotBeReadIsToldAndLeftAsItIs)
{
    const QByteArray mine = "http://example.com/mine\r\nMy page\r\n";
    {
        QFile f(bookmarkfilepath());
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(mine);
    }
    for (const QString& key : windowstate().tree.children(QStringLiteral("Bookmarks")))
        windowstate().tree.removeNode(key);
    {
        // The file is unreadable just within this block. The checks below need to read it again to
        // compare its bytes.
        const test::UnreadableFile unreadable(bookmarkfilepath());
        ScriptedDialogHost host;
        host.expectMessage("Error Reading Bookmarks",
                           QStringLiteral("Error #75 | The file bookmark.dat could not be read: Permission denied. "
                                          "It is left as it is."),
                           MsgResult::Ok);
        initbookmarks();
        EXPECT_TRUE(bookmarkTitles().isEmpty());
        host.expectMessage("Error Saving Bookmark Changes", containing(QStringLiteral("bookmark.dat")), MsgResult::Ok);
        // The tree is empty at this point, so a save that went ahead would replace the seller's
        // file with an empty list.
        savebookmarks();
        EXPECT_EQ(host.pending(), 0);
    }
    // The pattern also matches a copy kept aside, so a single hit means that none was made.
    EXPECT_EQ(QDir(g().apppath + QStringLiteral("/Data")).entryList({QStringLiteral("bookmark.dat*")}),
              QStringList{"bookmark.dat"});
    EXPECT_EQ(fileBytes(bookmarkfilepath()), mine);
}

TEST_F(Bookmarks, TheReaderTakesWholeBookmarksOnlyAndLeavesNoHalfLoadedTree)
{
    // A file is read as pairs of lines, address then title, and lines may end with or without a
    // carriage return. The second line may be empty: in the line feeds case the first address has
    // an empty title and the second has "B", which makes 2. The binary case gives its length
    // because the bytes hold zeros, at which a plain C string would end.
    const struct {
        const char* name;
        QByteArray bytes;
        int loaded; // -1: refused
    } cases[] = {
        {"empty file", "", 0},
        {"no line end at the end", "http://a.test/\r\nA", 1},
        {"line feeds only, an empty title", "http://a.test/\n\nhttp://b.test/\nB\n", 2},
        {"an older 8-bit title", "http://a.test/\r\nCaf\xe9\r\n", 1},
        {"an address without its title", "http://a.test/\r\nA\r\nhttp://b.test/\r\n", -1},
        {"a title where an address belongs", "A\r\nhttp://a.test/\r\n", -1},
        {"one address twice", "http://a.test/\r\nA\r\nhttp://a.test/\r\nB\r\n", -1},
        {"binary bytes", QByteArray("\x00\x01\xff\r\n\x00", 6), -1},
    };
    FolderTreeModel& tree = windowstate().tree;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Without this the count below would include the bookmarks of the case before, and an
        // address used again would already be in the tree.
        for (const QString& key : tree.children(QStringLiteral("Bookmarks")))
            tree.removeNode(key);
        {
            QFile f(bookmarkfilepath());
            ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
            f.write(c.bytes);
        }
        if (c.loaded < 0) {
            // The loader itself throws on a damaged file. Keeping the file aside and falling back
            // to the defaults belongs to initbookmarks, which the test before this one covers.
            EXPECT_THROW(loadbookmarks(), std::runtime_error);
            // In the case of one address twice the first pair is good and the fault comes with the
            // second. The tree must still end up empty, so a refused load leaves nothing of what
            // it read.
            EXPECT_TRUE(tree.children(QStringLiteral("Bookmarks")).isEmpty());
        } else {
            loadbookmarks();
            EXPECT_EQ(tree.children(QStringLiteral("Bookmarks")).size(), c.loaded);
        }
    }
    EXPECT_EQ(tree.caption(QStringLiteral("http://a.test/")), QString()) << "the last case left nothing";
    tree.removeNode(QStringLiteral("http://a.test/"));
    QFile f(bookmarkfilepath());
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write("http://a.test/\r\nCaf\xe9\r\n");
    f.close();
    loadbookmarks();
    // The byte E9 followed by a line end is not valid UTF-8, so the title is read as 8-bit text
    // instead, where E9 is the letter é.
    EXPECT_EQ(tree.caption(QStringLiteral("http://a.test/")), QString::fromUtf8("Caf\u00e9"));
}

// Follows one page through three calls: refused for want of an address, cancelled in the dialog,
// then applied.
TEST_F(Bookmarks, AddingOffersThePageWithHyphensForCommasAndCancelWritesNothing)
{
    const QByteArray before = fileBytes(bookmarkfilepath());
    // Not a page address: no dialog at all (the strict host fails on one).
    showPage(QStringLiteral("12345678"), QStringLiteral("x"));
    addbookmark();

    showPage(QStringLiteral("http://127.0.0.2:8631/item?id=1"), QStringLiteral("Lamp, brass, old"));
    QStringList offered;
    {
        ScriptedDialogHost host;
        host.expectDialog(QStringLiteral("bookmarkform"), answer("Command2", std::nullopt, std::nullopt, &offered));
        addbookmark();
    }
    // Only the offered title has its commas replaced, each by a hyphen with the space after it
    // kept. The typed title further down keeps its comma.
    EXPECT_EQ(offered, (QStringList{"http://127.0.0.2:8631/item?id=1", "Lamp- brass- old"}));
    EXPECT_EQ(fileBytes(bookmarkfilepath()), before);
    EXPECT_EQ(bookmarkTitles().size(), 6);

    // Apply with a title typed with commas: kept as typed, written and read back unchanged, shown
    // in title order.
    {
        ScriptedDialogHost host;
        host.expectDialog(QStringLiteral("bookmarkform"), answer("Command1", QStringLiteral("A lamp, brass")));
        addbookmark();
    }
    EXPECT_EQ(bookmarkTitles().first(), QStringLiteral("A lamp, brass"));
    // First in the tree by title, yet last in the file, since its node was made last.
    EXPECT_TRUE(fileBytes(bookmarkfilepath()).endsWith("http://127.0.0.2:8631/item?id=1\r\nA lamp, brass\r\n"));
    // Emptying the branch and loading again proves that the comma survives in the file and not
    // merely in the node made by the dialog.
    for (const QString& key : windowstate().tree.children(QStringLiteral("Bookmarks")))
        windowstate().tree.removeNode(key);
    loadbookmarks();
    EXPECT_EQ(windowstate().tree.caption(QStringLiteral("http://127.0.0.2:8631/item?id=1")),
              QStringLiteral("A lamp, brass"));
}

// The same command edits when the page's address is already bookmarked. As the address is the
// node's key, a new address means that the old key must be gone afterwards.
TEST_F(Bookmarks, EditingOffersThePagesTitleAndReplacesTitleAndAddress)
{
    const QString address = defaultbookmarks()[1].first; // "Brindlemark HomePage"
    showPage(address, QStringLiteral("Home, sweet home"));
    QStringList offered;
    {
        ScriptedDialogHost host;
        host.expectDialog(QStringLiteral("bookmarkform"), answer("Command1", QStringLiteral("  Zebra home  "),
                                                                 QStringLiteral("http://x.test/home  "), &offered));
        addbookmark();
    }
    EXPECT_EQ(offered, (QStringList{address, "Home, sweet home"})) << "the page's title, commas and all";
    FolderTreeModel& tree = windowstate().tree;
    EXPECT_FALSE(tree.contains(address));
    // The spaces around the typed title and after the typed address are trimmed. An address kept
    // with its spaces would be a different key and this lookup would find nothing.
    EXPECT_EQ(tree.caption(QStringLiteral("http://x.test/home")), QStringLiteral("Zebra home"));
    EXPECT_EQ(bookmarkTitles().last(), QStringLiteral("Zebra home")) << "sorted again";
    // The file keeps the order in which the nodes were made: the edited one stays second.
    const QList<QByteArray> lines = fileBytes(bookmarkfilepath()).split('\n');
    ASSERT_GE(lines.size(), 4);
    EXPECT_EQ(lines[2], QByteArray("http://x.test/home\r"));
    EXPECT_EQ(lines[3], QByteArray("Zebra home\r"));

    // An edited address that another bookmark holds changes nothing and says so.
    showPage(QStringLiteral("http://x.test/home"), QStringLiteral("t"));
    const QByteArray before = fileBytes(bookmarkfilepath());
    {
        ScriptedDialogHost host;
        host.expectDialog(QStringLiteral("bookmarkform"),
                          answer("Command1", QString("t"), defaultbookmarks()[0].first));
        host.expectMessage("Unable to Add Bookmark", containing(QStringLiteral("Located in the Icons Folder ?")),
                           MsgResult::Ok);
        addbookmark();
    }
    // The edit fails on the address taken by the other bookmark. The file must be as before, and
    // the check below shows that the edited node was not lost on the way.
    EXPECT_EQ(fileBytes(bookmarkfilepath()), before);
    EXPECT_TRUE(tree.contains(QStringLiteral("http://x.test/home")));
}

TEST_F(Bookmarks, DeletingAsksAndTheFileKeepsTheOrderTheNodesWereMade)
{
    FolderTreeModel& tree = windowstate().tree;
    const QString news = defaultbookmarks()[0].first;
    // The delete command works on the tree's selection, so the bookmark is selected first. After
    // the answer No the same selection serves for the second try.
    tree.select(news);
    const QByteArray before = fileBytes(bookmarkfilepath());
    {
        ScriptedDialogHost host;
        host.expectMessage("Confirm Bookmark Delete", "Delete Brindlemark News Bookmark ?", MsgResult::No);
        deleteselected();
    }
    EXPECT_TRUE(tree.contains(news));
    EXPECT_EQ(fileBytes(bookmarkfilepath()), before);
    {
        ScriptedDialogHost host;
        host.expectMessage("Confirm Bookmark Delete", "Delete Brindlemark News Bookmark ?", MsgResult::Yes);
        deleteselected();
    }
    EXPECT_FALSE(tree.contains(news));
    showPage(QStringLiteral("http://a.test/"), QString());
    {
        ScriptedDialogHost host;
        host.expectDialog(QStringLiteral("bookmarkform"), answer("Command1", QStringLiteral("AAA first by title")));
        addbookmark();
    }
    const QList<QByteArray> lines = fileBytes(bookmarkfilepath()).split('\n');
    // Five defaults are left and one bookmark is added: 6 pairs make 12 lines, and the empty piece
    // after the last line feed makes 13.
    ASSERT_EQ(lines.size(), 13); // six bookmarks and the end of the last line
    EXPECT_EQ(lines[0], defaultbookmarks()[1].first.toUtf8() + '\r');
    EXPECT_EQ(lines[10], QByteArray("http://a.test/\r"));
}

TEST_F(Bookmarks, NoneIsAddedOrEditedWhileTheTreesPicturesLackTheBookmarksOwn)
{
    // With no pictures in the list, a bookmark's node cannot be given its icon, so both adding and
    // editing fail after the dialog was applied.
    window->ImageList1.clear();
    const QByteArray before = fileBytes(bookmarkfilepath());
    const struct {
        const char* name;
        QString address;
    } cases[] = {{"a new page", QStringLiteral("http://a.test/lamp")}, {"a bookmarked page", defaultbookmarks()[0].first}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        showPage(c.address, QStringLiteral("Lamp"));
        ScriptedDialogHost host;
        host.expectDialog(QStringLiteral("bookmarkform"), answer("Command1", QStringLiteral("Brass lamp")));
        host.expectMessage("Unable to Add Bookmark", containing(QStringLiteral("Error #35601 | Element not found")),
                           MsgResult::Ok);
        addbookmark();
    }
    // Checked after both cases: neither the failed add nor the failed edit reached the file, and
    // the bookmarked page still has its old title in the tree.
    EXPECT_EQ(fileBytes(bookmarkfilepath()), before);
    EXPECT_EQ(windowstate().tree.caption(defaultbookmarks()[0].first), defaultbookmarks()[0].second);
}

// A second main window in the same process is refused while the first lives (its commands are
// the first's): the bookmarks' picture check still asks the living window's list, never the list of
// the window that was not made.
TEST_F(Bookmarks, AMainWindowThatCannotBeMadeLeavesThePictureCheckToTheWindowThatLives)
{
    ASSERT_FALSE(window->ImageList1.keys().isEmpty());
    const QString held = window->ImageList1.keys().first();
    // The constructor throws while the first window is alive. The two checks after it belong
    // together: a picture the living window holds is found, and an unknown one is reported
    // missing, so the check is still looking in a filled list.
    EXPECT_THROW(std::make_unique<mainform>(), std::invalid_argument);
    EXPECT_FALSE(treeIconMissing(held));
    EXPECT_TRUE(treeIconMissing(QStringLiteral("no such picture")));
}

TEST_F(Bookmarks, OpeningOneShowsItsPageInTheBrowser)
{
    // Made before the click, so that it is there to note the address the pane is asked for.
    test::PaneNavigations pane;
    const QString ups = defaultbookmarks()[5].first;
    treeview_NodeClick(ups);
    EXPECT_EQ(pane.asked(), QStringList{ups});
    EXPECT_EQ(test::shownView(), QStringLiteral("BROWSER"));
}

// The file has one line for a title and one for an address, so a line break inside either would
// shift every pair after it and make the whole file unreadable at the next start.
TEST_F(Bookmarks, ALineBreakPastedIntoABoxNeverSplitsTheFileAndTheListSurvivesARestart)
{
    // The seller's own list: one default deleted.
    FolderTreeModel& tree = windowstate().tree;
    const QString news = defaultbookmarks()[0].first;
    tree.select(news);
    {
        ScriptedDialogHost host;
        host.expectMessage("Confirm Bookmark Delete", "Delete Brindlemark News Bookmark ?", MsgResult::Yes);
        deleteselected();
    }
    // A title pasted with its line break; an address pasted with one is no address and changes nothing.
    showPage(QStringLiteral("http://a.test/lamp"), QStringLiteral("Lamp"));
    {
        ScriptedDialogHost host;
        host.expectDialog(QStringLiteral("bookmarkform"), answer("Command1", QStringLiteral("Brass lamp\r\nold")));
        addbookmark();
    }
    const QByteArray before = fileBytes(bookmarkfilepath());
    showPage(QStringLiteral("http://a.test/vase"), QStringLiteral("Vase"));
    {
        ScriptedDialogHost host;
        // No message is scripted beside the dialog: an address with a line break in it is dropped
        // without a word.
        host.expectDialog(QStringLiteral("bookmarkform"),
                          answer("Command1", std::nullopt, QStringLiteral("http://a.test/\nvase")));
        addbookmark();
    }
    EXPECT_EQ(fileBytes(bookmarkfilepath()), before);
    // Edited to a title with a line break, it stays one line too.
    showPage(QStringLiteral("http://a.test/lamp"), QStringLiteral("Lamp"));
    {
        ScriptedDialogHost host;
        host.expectDialog(QStringLiteral("bookmarkform"), answer("Command1", QStringLiteral("Brass\nlamp")));
        addbookmark();
    }

    restart();
    EXPECT_FALSE(windowstate().tree.contains(news)) << "the seller's list, not the defaults";
    // The last edit gave "Brass", a line break and "lamp", and the break has become one space. A
    // title cut off at the break would read "Brass".
    EXPECT_EQ(windowstate().tree.caption(QStringLiteral("http://a.test/lamp")), QStringLiteral("Brass lamp"));
    EXPECT_FALSE(windowstate().tree.contains(QStringLiteral("http://a.test/vase")));
    // No copy kept aside means that the restart accepted the file as it was written.
    EXPECT_TRUE(
        QDir(g().apppath + QStringLiteral("/Data")).entryList({QStringLiteral("bookmark.dat.damaged-*")}).isEmpty());
}

TEST_F(Bookmarks, OnlyAWebAddressOpensInTheBrowser)
{
    {
        QFile f(bookmarkfilepath());
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        // All four addresses begin with "http", and the reader keeps them all. Whether one may be
        // opened is decided at the click, where just the full https address passes; the other two
        // schemes and the address without a host do not.
        f.write("https://shop.test/a\r\nShop\r\nhttpx://evil.test/\r\nA\r\nhttp-run:calc\r\nB\r\n"
                "http:no-host\r\nC\r\n");
    }
    // The restart loads the new file into the tree. The watch on the pane is made after it, so
    // that it records the clicks and not the start.
    restart();
    test::PaneNavigations pane;
    const QStringList keys = windowstate().tree.children(QStringLiteral("Bookmarks"));
    ASSERT_EQ(keys.size(), 4) << "kept as the seller's bookmarks";
    for (const QString& key : keys)
        treeview_NodeClick(key);
    // Each of the four was clicked, so a single recorded address shows that the other three never
    // reached the browser.
    EXPECT_EQ(pane.asked(), QStringList{QStringLiteral("https://shop.test/a")});
}

} // namespace
} // namespace bm::bookmarks_test
