/*
 * Drives the category selector as a user would, from a click on a category row of the poster
 * window to the cells, settings and files it leaves behind. The tests write category files below
 * the application folder and script the dialog through a ScriptedDialogHost, whose expectations
 * must be set before the action that opens the dialog. A choice travels as "path|number" and lands
 * in columns 1 and 2 of the category row. Closing only hides the selector, so its tree lasts until
 * unloadcatselectorform is called.
 */
#include "posterwindow.h"

#include "core/hooks.h"
#include "core/settings.h"
#include "listing/ui/catselectorform.h"
#include "listing/categoryselector.h"
#include "listing/listingglobals.h"
#include "listing/postermodel.h"

#include <QDir>
#include <QLabel>
#include <QToolBar>
#include <QTreeWidget>

namespace bm::catselector_test {

using listing_test::ListingTest;
using listing_test::PosterWindowTest;
using listing_test::readBytes;
using listing_test::writeBytes;
using listing_test::writeTable;
using test::ScriptedDialogHost;

namespace {

const QStringList kKeys = {"Name", "Parent", "CatNumber", "ParentNumber"};

// A small US category file: a header over a category over two leaves, and two top-level leaves whose
// names differ from the others in letter case.
void writeUsFile(const QString& apppath)
{
    // Tests address these rows by entry index, counted without the key row: 2 is Art Glass, 4 is
    // Stamps and 5 is apple. Inserting a row moves those indexes.
    writeTable(apppath + QStringLiteral("/Post/Config/ebaycats.dat"),
               {kKeys,
                {"Pottery & Glass", "", "", ""},
                {"Glass", "Pottery & Glass|", "50693", ""},
                {"Art Glass", "Glass|50693", "4700", "50693"},
                {"Paperweights", "Glass|50693", "4704", "50693"},
                {"Stamps", "", "260", ""},
                {"apple", "", "111", ""}});
}

// Shares no name with the US file, so the top-level names alone show which file was read.
void writeUkFile(const QString& apppath)
{
    writeTable(apppath + QStringLiteral("/Post/Config/ebaycats_UK.dat"),
               {kKeys, {"Antiques", "", "", ""}, {"Clocks", "Antiques|", "13", ""}});
}

QTreeWidget& tree(QDialog& selector)
{
    return test::control<QTreeWidget>(selector, "TreeView1");
}

QStringList topLevelNames(QDialog& selector)
{
    QStringList names;
    for (int i = 0; i < tree(selector).topLevelItemCount(); ++i)
        names << tree(selector).topLevelItem(i)->text(0);
    return names;
}

// Clicks the node with the mouse instead of selecting it in code. A collapsed or scrolled-off item
// has no usable rectangle, hence the expanding and scrolling first. The name must be unique in the
// whole tree, and the last check confirms that the click landed on it. A failed ASSERT leaves only
// this helper, not the calling test.
void clickNode(QDialog& selector, const QString& name)
{
    QTreeWidget& view = tree(selector);
    view.expandAll();
    const QList<QTreeWidgetItem*> found = view.findItems(name, Qt::MatchExactly | Qt::MatchRecursive);
    ASSERT_EQ(found.size(), 1) << name.toStdString();
    view.scrollToItem(found[0]);
    QTest::mouseClick(view.viewport(), Qt::LeftButton, {}, view.visualItemRect(found[0]).center());
    ASSERT_EQ(view.currentItem(), found[0]);
}

// An action has no place on screen, so the click goes to the button that the toolbar shows for it.
void pressButton(QDialog& selector, const char* key)
{
    QToolBar& toolbar = test::control<QToolBar>(selector, "Toolbar1");
    QTest::mouseClick(toolbar.widgetForAction(&test::control<QAction>(selector, key)), Qt::LeftButton);
}

QString panel1(QDialog& selector)
{
    return test::control<QLabel>(selector, "Panel1").text();
}

GridView& favoritesView(QDialog& selector)
{
    return test::control<GridView>(selector, "favoritecatsgrid");
}

// Column 0 holds the path and column 1 the number; the rows come in the order shown.
QStringList favoritePaths(QDialog& selector)
{
    QStringList paths;
    const Grid& favorites = *favoritesView(selector).grid();
    for (int row = 0; row < favorites.Rows(); ++row)
        paths << favorites.TextMatrix(row, 0);
    return paths;
}

// With Qt::ControlModifier the click adds the row to the selection instead of replacing it.
void clickFavorite(QDialog& selector, int row, Qt::KeyboardModifiers modifiers = {})
{
    GridView& view = favoritesView(selector);
    QTest::mouseClick(view.viewport(), Qt::LeftButton, modifiers, view.visualRect(view.grid()->index(row, 0)).center());
}

// The selector as the seller meets it: shown, and acted on by `act` before it is left.
std::function<int(QDialog&)> inSelector(std::function<void(QDialog&)> act)
{
    // Mouse clicks need a laid-out window, so `act` waits until the dialog is exposed. The
    // dialog's result code goes back to the host that runs this.
    return [act = std::move(act)](QDialog& selector) {
        selector.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&selector));
        act(selector);
        return selector.result();
    };
}


} // namespace

// Puts category files for both sites in place before each test. The selector outlives its closing,
// so it is unloaded at the end; otherwise the next test would meet this one's tree and favourites.
class CategorySelector : public PosterWindowTest
{
protected:
    void SetUp() override
    {
        PosterWindowTest::SetUp();
        writeUsFile(g().apppath);
        writeUkFile(g().apppath);
    }
    void TearDown() override
    {
        unloadcatselectorform();
        PosterWindowTest::TearDown();
    }
};


// The number is checked before the children: "Pottery & Glass|" is also among the parents, yet
// gets the header message. The set holds keys in lower case, and "GLASS|50693" shows that a key is
// looked up without regard to case. An empty problem means the node may be chosen.
TEST(CategoryChoices, ANodeIsChosenOnlyWhenItIsALeafWithANumber)
{
    const QSet<QString> parents = {QStringLiteral("glass|50693"), QStringLiteral("pottery & glass|")};
    const struct {
        const char* key;
        const char* problem;
    } cases[] = {
        {"Pottery & Glass|", "This isn't a Category, just a Header"},
        {"Glass|50693", "This isn't a Leaf Category"},
        {"GLASS|50693", "This isn't a Leaf Category"},
        {"Art Glass|4700", ""},
        {"Stamps|260", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(categoryproblem(QString::fromUtf8(c.key), parents), QString::fromUtf8(c.problem)) << c.key;
}

TEST_F(ListingTest, FavouritesKeepOneRowANumberInTheOrderOfTheirPathsWithLetterCaseCounting)
{
    writeUsFile(g().apppath);
    const CategoryTable table = readcategorytable(appFile(QStringLiteral("Post/Config/ebaycats.dat")));
    EXPECT_EQ(categorychoice(table, 2), QStringLiteral("Pottery & Glass\\Glass\\Art Glass|4700"));
    EXPECT_EQ(categorychoice(table, 4), QStringLiteral("Stamps|260"));
    Grid favorites;
    initfavoritesgrid(favorites);
    // Added in the reverse of the expected order, so the rows checked below can only come from
    // sorting.
    EXPECT_TRUE(addfavorite(favorites, table, 5));
    EXPECT_TRUE(addfavorite(favorites, table, 4));
    EXPECT_TRUE(addfavorite(favorites, table, 2));
    EXPECT_FALSE(addfavorite(favorites, table, 2)) << "its number is among them already";
    EXPECT_FALSE(addfavorite(favorites, table, 0)) << "a header is no favourite";
    ASSERT_EQ(favorites.Rows(), 3);
    EXPECT_EQ(favorites.TextMatrix(0, 0), QStringLiteral("Pottery & Glass\\Glass\\Art Glass"));
    EXPECT_EQ(favorites.TextMatrix(1, 0), QStringLiteral("Stamps"));
    // The order goes by character codes, where "S" comes before "a".
    EXPECT_EQ(favorites.TextMatrix(2, 0), QStringLiteral("apple")) << "capitals come first";
    EXPECT_EQ(favoritechoice(favorites, 0), QStringLiteral("Pottery & Glass\\Glass\\Art Glass|4700"));
    // The numbers mean the rows as they stand before the call. Taking row 0 away first would move
    // apple up to row 1 and delete it in place of Stamps.
    removefavorites(favorites, {1, 0});
    ASSERT_EQ(favorites.Rows(), 1);
    EXPECT_EQ(favorites.TextMatrix(0, 1), QStringLiteral("111"));
}

// The file holds top, left, height and width, one to a line. A line that is zero, no number or
// missing leaves its measure unset without harming the others.
TEST(CategorySelectorPlace, TheSettingsFileGivesEachMeasureAboveZeroAndRoundTrips)
{
    const WindowPlace place = parsecatselectorconfig("1200\r\n0\r\nabc\r\n");
    EXPECT_EQ(place.top, Twips(1200));
    EXPECT_FALSE(place.left) << "a window at the screen's left edge";
    EXPECT_FALSE(place.height);
    EXPECT_FALSE(place.width) << "a line missing";
    // The initializer goes left, top, width, height, unlike the file's order: 300 and 600 are
    // written as 600 and 300, and 9000 and 7000 as 7000 and 9000. Four empty lines follow.
    const QByteArray bytes = catselectorconfigbytes({Twips(300), Twips(600), Twips(9000), Twips(7000)});
    EXPECT_EQ(bytes, QByteArray("600\r\n300\r\n7000\r\n9000\r\n\r\n\r\n\r\n\r\n"));
    const WindowPlace back = parsecatselectorconfig(bytes);
    EXPECT_EQ(back.top, Twips(600));
    EXPECT_EQ(back.left, Twips(300));
    EXPECT_EQ(back.height, Twips(7000));
    EXPECT_EQ(back.width, Twips(9000));
}

// Follows one choice through: a header and an inner node are refused with a message while the
// selector stays open, and a leaf closes it and fills the row.
TEST_F(CategorySelector, TheTreeOfTheCategoryFileOpensFromTheCategoryRowAndOkTakesOnlyALeaf)
{
    postgrid().setTextMatrix(postrow::ItemSpecifics, 2, QStringLiteral("&attr1=2"));
    ScriptedDialogHost host;
    host.expectDialog(QStringLiteral("catselectorform"), inSelector([&](QDialog& selector) {
        EXPECT_EQ(selector.windowTitle(), QStringLiteral("eBay Category Selector"));
        EXPECT_EQ(topLevelNames(selector), (QStringList{"Pottery & Glass", "Stamps", "apple"}));
        EXPECT_EQ(panel1(selector), QStringLiteral("Select Category from Tree and Click OK or Double Click on Favorite"));
        EXPECT_EQ(cell(postrow::ItemSpecifics, 2), QString()) << "the old item specifics go before a new category";
        // A second edit started while the selector waits starts nothing.
        bool cancel = false;
        // The host has one dialog scripted, and this edit must be cancelled without opening
        // another.
        window->postgrid_BeforeEdit(postrow::Category2, 1, cancel);
        EXPECT_TRUE(cancel);
        clickNode(selector, QStringLiteral("Pottery & Glass"));
        pressButton(selector, "Select");
        EXPECT_EQ(panel1(selector), QStringLiteral("This isn't a Category, just a Header"));
        clickNode(selector, QStringLiteral("Glass"));
        pressButton(selector, "Select");
        EXPECT_EQ(panel1(selector), QStringLiteral("This isn't a Leaf Category"));
        EXPECT_TRUE(selector.isVisible());
        clickNode(selector, QStringLiteral("Art Glass"));
        pressButton(selector, "Select");
        EXPECT_FALSE(selector.isVisible());
    }));
    // False because the selector takes the place of the cell's own text editor.
    EXPECT_FALSE(clickStartsEditor(postrow::Category));
    // Zero pending shows that the scripted dialog really ran; without this check, a selector that
    // did not open would skip the expectations inside it.
    EXPECT_EQ(host.pending(), 0);
    EXPECT_EQ(cell(postrow::Category), QStringLiteral("Pottery & Glass\\Glass\\Art Glass"));
    EXPECT_EQ(cell(postrow::Category, 2), QStringLiteral("4700"));
    EXPECT_EQ(cell(postrow::ItemSpecifics, 2), QString());
    EXPECT_EQ(test::control<QLabel>(*window, "Panel2").text(), QString());
    EXPECT_EQ(listingg().chosencategory, QStringLiteral("Pottery & Glass\\Glass\\Art Glass|4700"));

    // A top-level category is its name alone; the tree built once is kept for the next opening.
    catselectorform* loaded = catselectorformloaded();
    host.expectDialog(QStringLiteral("catselectorform"), inSelector([&](QDialog& selector) {
        // The same address as before shows that the form was hidden, not rebuilt.
        EXPECT_EQ(&selector, loaded);
        EXPECT_EQ(panel1(selector), QStringLiteral("Select Category from Tree and Click OK or Double Click on Favorite"))
            << "every opening starts with the hint";
        clickNode(selector, QStringLiteral("Stamps"));
        // Return in the tree takes the current node just as the Select button does.
        QTest::keyClick(&tree(selector), Qt::Key_Return);
    }));
    EXPECT_FALSE(clickStartsEditor(postrow::Category2));
    EXPECT_EQ(cell(postrow::Category2), QStringLiteral("Stamps"));
    EXPECT_EQ(cell(postrow::Category2, 2), QStringLiteral("260"));
}

// The two rows differ on Cancel: the first category keeps its path and number and gets back the
// item specifics that were blanked on opening, while the second category is emptied, which is how
// a seller can drop it.
TEST_F(CategorySelector, CancellingKeepsTheCategoryAndItsItemSpecificsButEmptiesTheSecondCategory)
{
    postgrid().setTextMatrix(postrow::Category, 1, QStringLiteral("Stamps"));
    postgrid().setTextMatrix(postrow::Category, 2, QStringLiteral("260"));
    postgrid().setTextMatrix(postrow::Category2, 1, QStringLiteral("apple"));
    postgrid().setTextMatrix(postrow::Category2, 2, QStringLiteral("111"));
    postgrid().setTextMatrix(postrow::ItemSpecifics, 2, QStringLiteral("&attr1=2"));
    ScriptedDialogHost host;
    host.expectDialog(QStringLiteral("catselectorform"), inSelector([](QDialog& selector) {
        clickNode(selector, QStringLiteral("Art Glass"));
        pressButton(selector, "Cancel");
    }));
    clickStartsEditor(postrow::Category);
    EXPECT_EQ(cell(postrow::Category), QStringLiteral("Stamps"));
    EXPECT_EQ(cell(postrow::Category, 2), QStringLiteral("260"));
    EXPECT_EQ(cell(postrow::ItemSpecifics, 2), QStringLiteral("&attr1=2"));
    // An empty choice is how cancelling is told apart from choosing.
    EXPECT_EQ(listingg().chosencategory, QString());

    // The close box is Cancel too.
    host.expectDialog(QStringLiteral("catselectorform"), inSelector([](QDialog& selector) { selector.close(); }));
    clickStartsEditor(postrow::Category2);
    EXPECT_EQ(host.pending(), 0);
    EXPECT_EQ(cell(postrow::Category2), QString());
    EXPECT_EQ(cell(postrow::Category2, 2), QString());
    EXPECT_NE(catselectorformloaded(), nullptr) << "closed is only hidden";
}

// Covers the favourites from adding to reloading. Changes are looked up in the file itself after
// the selector closes, and last in a new selector that has only the file to go by.
TEST_F(CategorySelector, FavouritesAreAddedChosenWithADoubleClickRemovedAndKeptInTheirFile)
{
    ScriptedDialogHost host;
    host.expectDialog(QStringLiteral("catselectorform"), inSelector([](QDialog& selector) {
        EXPECT_EQ(favoritesView(selector).toolTip(), QStringLiteral("Double-click to Select Favorite"));
        // Art Glass comes twice but must give one row, and the click order differs from the sorted
        // order expected below.
        for (const char* name : {"apple", "Art Glass", "Stamps", "Art Glass"}) {
            clickNode(selector, QString::fromLatin1(name));
            pressButton(selector, "AddFavorite");
        }
        clickNode(selector, QStringLiteral("Glass"));
        pressButton(selector, "AddFavorite");
        EXPECT_EQ(panel1(selector), QStringLiteral("This isn't a Leaf Category"));
        EXPECT_EQ(favoritePaths(selector), (QStringList{"Pottery & Glass\\Glass\\Art Glass", "Stamps", "apple"}));
        clickFavorite(selector, 1);
        EXPECT_EQ(panel1(selector), QStringLiteral("Stamps"));
        GridView& view = favoritesView(selector);
        // Row 1 is Stamps in the sorted list; the double click both chooses it and closes the
        // selector, with no press of Select.
        QTest::mouseDClick(view.viewport(), Qt::LeftButton, {}, view.visualRect(view.grid()->index(1, 0)).center());
        EXPECT_FALSE(selector.isVisible());
    }));
    clickStartsEditor(postrow::Category);
    EXPECT_EQ(host.pending(), 0);
    EXPECT_EQ(cell(postrow::Category), QStringLiteral("Stamps"));
    EXPECT_EQ(cell(postrow::Category, 2), QStringLiteral("260"));
    Grid saved;
    saved.LoadGrid(favoritesfilepath());
    ASSERT_EQ(saved.Rows(), 3);
    EXPECT_EQ(saved.TextMatrix(2, 1), QStringLiteral("111"));

    host.expectDialog(QStringLiteral("catselectorform"), inSelector([&](QDialog& selector) {
        clickFavorite(selector, 0);
        clickFavorite(selector, 1, Qt::ControlModifier);
        // Set before the button is pressed, because the question comes up during the click.
        host.expectMessage("Confirm Delete Favorites", "Delete Selected Favorites ?", MsgResult::No);
        pressButton(selector, "Remove");
        EXPECT_EQ(favoritePaths(selector).size(), 3) << "No keeps them";
        host.expectMessage("Confirm Delete Favorites", "Delete Selected Favorites ?", MsgResult::Yes);
        pressButton(selector, "Remove");
        EXPECT_EQ(favoritePaths(selector), QStringList{"apple"});
        pressButton(selector, "Cancel");
    }));
    clickStartsEditor(postrow::Category);
    EXPECT_EQ(host.pending(), 0);
    // The removal must have reached the file even though the selector was then left with Cancel.
    saved.LoadGrid(favoritesfilepath());
    ASSERT_EQ(saved.Rows(), 1);
    EXPECT_EQ(saved.TextMatrix(0, 0), QStringLiteral("apple"));

    // A new selector reads them back.
    unloadcatselectorform();
    // Unloading threw away the list in memory, so what shows here was read from the file.
    host.expectDialog(QStringLiteral("catselectorform"), inSelector([](QDialog& selector) {
        EXPECT_EQ(favoritePaths(selector), QStringList{"apple"});
        pressButton(selector, "Cancel");
    }));
    clickStartsEditor(postrow::Category);
    EXPECT_EQ(host.pending(), 0);
}

// Failing to open is not the same as cancelling: Cancel would empty the second category, but here
// its path and number must survive.
TEST_F(CategorySelector, AMissingCategoryFileIsSaidAndLeavesBothCategoryRowsAsTheyWere)
{
    QFile::remove(appFile(QStringLiteral("Post/Config/ebaycats.dat")));
    postgrid().setTextMatrix(postrow::Category2, 1, QStringLiteral("apple"));
    postgrid().setTextMatrix(postrow::Category2, 2, QStringLiteral("111"));
    ScriptedDialogHost host;
    host.expectMessage("eBay Category Datafile Missing", "Close Poster Screen and Download eBay Categories",
                       MsgResult::Ok);
    clickStartsEditor(postrow::Category2);
    EXPECT_EQ(host.pending(), 0);
    EXPECT_EQ(cell(postrow::Category2), QStringLiteral("apple"));
    EXPECT_EQ(cell(postrow::Category2, 2), QStringLiteral("111"));
    EXPECT_EQ(catselectorformloaded(), nullptr) << "the selector unloads itself";
    host.expectMessage("eBay Category Datafile Missing", "Close Poster Screen and Download eBay Categories",
                       MsgResult::Ok);
    // Asked directly, without a poster row, the missing file gives the same message and an empty
    // choice.
    EXPECT_EQ(choosecategory(), QString()) << "as the mass edit asks it";
    EXPECT_EQ(host.pending(), 0);
}

TEST_F(CategorySelector, TheUkSiteReadsItsOwnFileAndASiteChangeReadsTheOtherAtTheNextOpening)
{
    // Set before the first opening, since the file is picked when the tree is built.
    settings().postsite = QStringLiteral("UK");
    ScriptedDialogHost host;
    host.expectDialog(QStringLiteral("catselectorform"), inSelector([](QDialog& selector) {
        EXPECT_EQ(topLevelNames(selector), QStringList{"Antiques"});
        clickNode(selector, QStringLiteral("Clocks"));
        pressButton(selector, "Select");
    }));
    clickStartsEditor(postrow::Category);
    EXPECT_EQ(cell(postrow::Category), QStringLiteral("Antiques\\Clocks"));
    EXPECT_EQ(cell(postrow::Category, 2), QStringLiteral("13"));

    // The poster preference or the eBay site preference changes the site and unloads the selector.
    settings().postsite.clear();
    // Needed after the site change: a selector that is merely hidden would come back with the UK
    // tree. An empty site then reads the US file.
    unloadcatselectorform();
    EXPECT_EQ(catselectorformloaded(), nullptr);
    host.expectDialog(QStringLiteral("catselectorform"), inSelector([](QDialog& selector) {
        EXPECT_EQ(topLevelNames(selector), (QStringList{"Pottery & Glass", "Stamps", "apple"}));
        pressButton(selector, "Cancel");
    }));
    clickStartsEditor(postrow::Category);
    EXPECT_EQ(host.pending(), 0);
}

// Unlike readcategorytable, which refuses the whole file, the selector shows what came before the
// bad row. Vases in row 4 names a parent that is not there, so Stamps and Coins appear, while
// apple in row 5 does not, though its own row is sound.
TEST_F(CategorySelector, APartlyDamagedFileShowsTheCategoriesBeforeTheDamageAndIsReadAgainNextTime)
{
    writeTable(appFile(QStringLiteral("Post/Config/ebaycats.dat")),
               {kKeys, {"Stamps", "", "260", ""}, {"Coins", "", "11116", ""}, {"Vases", "Glass|5", "7", "5"},
                {"apple", "", "111", ""}});
    ScriptedDialogHost host;
    // The message is scripted first because it comes up before the selector is shown.
    host.expectMessage("Error Loading eBay Categories", test::containing(QStringLiteral("row 4")), MsgResult::Ok);
    host.expectDialog(QStringLiteral("catselectorform"), inSelector([](QDialog& selector) {
        // Coins follows Stamps, so the tree keeps the order of the file and does not sort.
        EXPECT_EQ(topLevelNames(selector), (QStringList{"Stamps", "Coins"}));
        pressButton(selector, "Cancel");
    }));
    clickStartsEditor(postrow::Category);
    EXPECT_EQ(host.pending(), 0);
    writeUsFile(g().apppath);
    // No unload comes between the two openings: a tree cut short by damage is not kept the way a
    // complete one is.
    host.expectDialog(QStringLiteral("catselectorform"), inSelector([](QDialog& selector) {
        EXPECT_EQ(topLevelNames(selector), (QStringList{"Pottery & Glass", "Stamps", "apple"}));
        pressButton(selector, "Cancel");
    }));
    clickStartsEditor(postrow::Category);
    EXPECT_EQ(host.pending(), 0);
}

// Adding a favourite writes the file, which would destroy the unreadable one. It is therefore set
// aside under a name of its own first, and its bytes must be unchanged there.
TEST_F(CategorySelector, ADamagedFavouritesFileIsKeptAsideBeforeAnythingWritesOverIt)
{
    writeBytes(appFile(QStringLiteral("Post/Data/ebayfavs.dat")), "GIF89a");
    ScriptedDialogHost host;
    host.expectMessage("Error Loading Favorites", test::containing(QStringLiteral("Error #62 | ")), MsgResult::Ok);
    host.expectDialog(QStringLiteral("catselectorform"), inSelector([](QDialog& selector) {
        EXPECT_TRUE(favoritePaths(selector).isEmpty());
        clickNode(selector, QStringLiteral("Stamps"));
        pressButton(selector, "AddFavorite");
        pressButton(selector, "Cancel");
    }));
    clickStartsEditor(postrow::Category);
    EXPECT_EQ(host.pending(), 0);
    const QStringList kept = QDir(appFile(QStringLiteral("Post/Data")))
                                 .entryList({QStringLiteral("ebayfavs.dat.damaged-*")}, QDir::Files);
    // Must stop the test on failure, because kept[0] is read next.
    ASSERT_EQ(kept.size(), 1);
    EXPECT_EQ(readBytes(appFile(QStringLiteral("Post/Data/") + kept[0])), QByteArray("GIF89a"));
}

// A favourites file larger than any list of favourites is not read into memory: it is said, kept
// aside like any damaged one, and the list starts empty.
TEST_F(CategorySelector, AHugeFavouritesFileIsKeptAsideUnread)
{
    const QString path = appFile(QStringLiteral("Post/Data/ebayfavs.dat"));
    writeBytes(path, QByteArray());
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        // Growing the file gives it a size one byte above the limit without writing that much
        // data. The enclosing braces close it before the selector looks at it.
        ASSERT_TRUE(file.resize(kMaxFavoritesFileBytes + 1));
    }
    ScriptedDialogHost host;
    host.expectMessage("Error Loading Favorites", test::containing(QStringLiteral("larger than any favourites file")),
                       MsgResult::Ok);
    host.expectDialog(QStringLiteral("catselectorform"), inSelector([](QDialog& selector) {
        EXPECT_TRUE(favoritePaths(selector).isEmpty());
        pressButton(selector, "Cancel");
    }));
    clickStartsEditor(postrow::Category);
    EXPECT_EQ(host.pending(), 0);
    const QStringList kept = QDir(appFile(QStringLiteral("Post/Data")))
                                 .entryList({QStringLiteral("ebayfavs.dat.damaged-*")}, QDir::Files);
    EXPECT_EQ(kept.size(), 1);
}

// Focus moves by key only in an active window, so the test activates the selector and waits for
// that before pressing Tab.
TEST_F(CategorySelector, TheKeyboardGoesFromTheTreeToTheFavourites)
{
    ScriptedDialogHost host;
    host.expectDialog(QStringLiteral("catselectorform"), inSelector([](QDialog& selector) {
        selector.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&selector));
        EXPECT_EQ(selector.focusWidget(), &tree(selector)) << "it opens on the tree";
        QTest::keyClick(&tree(selector), Qt::Key_Tab);
        EXPECT_EQ(selector.focusWidget(), &favoritesView(selector));
        pressButton(selector, "Cancel");
    }));
    clickStartsEditor(postrow::Category);
    EXPECT_EQ(host.pending(), 0);
}

TEST_F(ListingTest, UpdatingTheCategoriesUnloadsTheSelectorAndThePosterSoTheNewFileIsRead)
{
    writeUsFile(g().apppath);
    {
        // This host lives only in the inner block, so it is gone before the second one below is
        // set up.
        ScriptedDialogHost host;
        host.expectDialog(QStringLiteral("catselectorform"), inSelector([](QDialog& selector) {
            // The place is changed by hand and the dialog cancelled: its size is to be kept
            // whatever way the selector is left.
            selector.move(40, 30);
            selector.resize(700, 480);
            pressButton(selector, "Cancel");
        }));
        EXPECT_EQ(choosecategory(), QString());
    }
    // The poster is loaded as well, so that the check for its unloading below proves something.
    loadpostform();
    writeTable(appFile(QStringLiteral("Post/Config/ebaycats.dat")), {kKeys, {"Coins", "", "11116", ""}});
    unloadcategorydata();
    EXPECT_EQ(catselectorformloaded(), nullptr);
    EXPECT_EQ(postformloaded(), nullptr);
    const WindowPlace place = parsecatselectorconfig(readBytes(catselectorconfigpath()));
    // The file holds twips while the window was sized in pixels, hence the conversion.
    EXPECT_EQ(place.width, pixelsToTwips(700)) << "the selector's place is kept when it unloads";

    ScriptedDialogHost host;
    host.expectDialog(QStringLiteral("catselectorform"), inSelector([](QDialog& selector) {
        EXPECT_EQ(topLevelNames(selector), QStringList{"Coins"});
        EXPECT_EQ(selector.width(), 700) << "it opens where it was left";
        clickNode(selector, QStringLiteral("Coins"));
        pressButton(selector, "Select");
    }));
    EXPECT_EQ(choosecategory(), QStringLiteral("Coins|11116"));
    // The plain ListingTest fixture is used here, so the test unloads the selector itself, as
    // CategorySelector does in its TearDown.
    unloadcatselectorform();
}

} // namespace bm::catselector_test
