/*
 * Checks the archive branch of the folder tree and what opening one of its nodes does. A year's
 * node key looks like "ARC-2024" and a month's like "ARC-2024|Jan_Archive.dat"; openarchive takes
 * such a key, finds the file, loads it into the archive grid and shows that grid in the work area.
 * The later cases are about the state left by a node that cannot be opened: after a failed load
 * the grid is still shown while shownarchivefile() is empty, and the saved column layout must not
 * change.
 */
#include "archive/archivekit.h"

#include "core/hooks.h"
#include "support/scripteddialoghost.h"
#include "core/windowstate.h"

namespace bm::archive_test {
namespace {

using test::containing;
using test::ScriptedDialogHost;

class ArchiveTree : public ArchiveTest
{
protected:
    static QStringList captions(const QStringList& keys)
    {
        QStringList out;
        for (const QString& key : keys)
            out << windowstate().tree.caption(key);
        return out;
    }
    // An empty file will do where only the tree is built: loadarchive would refuse it, so its node
    // shows that listing does not need a readable month.
    static void touch(const QString& path)
    {
        QDir().mkpath(QFileInfo(path).path());
        storekit::writeBytes(path, "");
    }
};

TEST_F(ArchiveTree, AnEmptyArchiveFolderGivesNoNodeUnderArchives)
{
    buildarchivetree();
    EXPECT_EQ(windowstate().tree.children(QStringLiteral("Archives")), QStringList());
}

TEST_F(ArchiveTree, ListsEachYearFolderWithItsMonthFilesInTheOrderOfTheirCaptions)
{
    // Created out of order, so the sorted result cannot come from the order of creation. The year
    // 2022 stays without files, and readme.txt must get no node because it is not a *.dat file.
    for (const char* month : {"Mar", "Jan", "Dec"})
        touch(monthFile("2023", month));
    touch(monthFile("2021", "Jun"));
    touch(archiveFolder() + QStringLiteral("/2023/notes.dat"));
    touch(archiveFolder() + QStringLiteral("/2023/readme.txt"));
    QDir().mkpath(archiveFolder() + QStringLiteral("/2022"));
    buildarchivetree();

    FolderTreeModel& tree = windowstate().tree;
    EXPECT_EQ(tree.children(QStringLiteral("Archives")), (QStringList{"ARC-2021", "ARC-2022", "ARC-2023"}));
    EXPECT_EQ(captions(tree.children(QStringLiteral("Archives"))), (QStringList{"2021", "2022", "2023"}));
    EXPECT_EQ(tree.children(QStringLiteral("ARC-2022")), QStringList()) << "a year without month files";
    // Alphabetical, as the captions read: Dec, Jan, Mar; any *.dat gets a node ("not" of notes.dat).
    EXPECT_EQ(tree.children(QStringLiteral("ARC-2023")),
              (QStringList{"ARC-2023|Dec_Archive.dat", "ARC-2023|Jan_Archive.dat", "ARC-2023|Mar_Archive.dat",
                           "ARC-2023|notes.dat"}));
    EXPECT_EQ(captions(tree.children(QStringLiteral("ARC-2023"))), (QStringList{"Dec", "Jan", "Mar", "not"}));
    EXPECT_EQ(tree.iconKey(QStringLiteral("ARC-2023|Jan_Archive.dat")), QStringLiteral("archive"));
    EXPECT_EQ(tree.iconKey(QStringLiteral("ARC-2023")), QStringLiteral("archive"));

    // A second build adds only what is missing.
    const int count = tree.count();
    // The nodes of the first build are still there, so the count may grow by one only. Apr sorts
    // ahead of Dec and becomes the first child.
    touch(monthFile("2023", "Apr"));
    buildarchivetree();
    EXPECT_EQ(tree.count(), count + 1);
    EXPECT_EQ(tree.children(QStringLiteral("ARC-2023")).first(), QStringLiteral("ARC-2023|Apr_Archive.dat"));
}

TEST_F(ArchiveTree, ArchivingAddsTheNodesOfANewMonthOnceEach)
{
    // None of these files exists on disk: the nodes are made from the path alone. Three calls give
    // one year and two months, with Feb before Jan although it was added later.
    addarchivenodes(monthFile("2024", "Jan"));
    addarchivenodes(monthFile("2024", "Jan"));
    addarchivenodes(monthFile("2024", "Feb"));
    FolderTreeModel& tree = windowstate().tree;
    EXPECT_EQ(tree.children(QStringLiteral("Archives")), QStringList{"ARC-2024"});
    EXPECT_EQ(tree.children(QStringLiteral("ARC-2024")),
              (QStringList{"ARC-2024|Feb_Archive.dat", "ARC-2024|Jan_Archive.dat"}));
    EXPECT_EQ(tree.caption(QStringLiteral("ARC-2024|Jan_Archive.dat")), QStringLiteral("Jan"));
}

TEST_F(ArchiveTree, OpeningAMonthShowsItsRecordsInTheSavedColumnOrder)
{
    std::vector<QByteArray> keys;
    for (int i = 1; i <= 40; ++i)
        keys.push_back(QByteArray::number(i));
    std::vector<Rec> records;
    for (const QByteArray& k : keys)
        records.push_back({k.constData(), "Jan-15-2024"});
    writeMonth(monthFile("2024", "Jan"), records);
    // The month was written before any layout was saved, so "Item #" in column 0 and the left
    // column 3 can come only from the layout applied on opening.
    Grid layout;
    initarchivegrid(layout);
    layout.moveCol(layout.colIndexOf(QStringLiteral("Item #")), 0);
    savearchivecolumns(layout, 3);
    // The inventory was shown: it gives way.
    windowstate().workarea.show(WorkAreaGrid::Inventory);
    buildarchivetree();

    openarchive(QStringLiteral("2024"), QStringLiteral("ARC-2024|Jan_Archive.dat"));
    EXPECT_TRUE(windowstate().workarea.shows(WorkAreaGrid::Archive));
    EXPECT_FALSE(windowstate().workarea.shows(WorkAreaGrid::Inventory));
    EXPECT_EQ(archiveview().file(), monthFile("2024", "Jan"));
    EXPECT_EQ(archiveview().leftCol(), 3);
    EXPECT_EQ(archivegrid().Rows(), 41);
    EXPECT_EQ(archivegrid().TextMatrix(0, 0), QStringLiteral("Item #"));
    EXPECT_EQ(windowstate().status.text(), QStringLiteral("Archive Data - 40 Records"));
    EXPECT_FALSE(isBusy());
    EXPECT_EQ(shownarchivegrid(), &archivegrid());
    EXPECT_EQ(shownarchivefile(), monthFile("2024", "Jan"));

    // A month that holds only its key row leaves the status line as it was.
    writeMonth(monthFile("2024", "Feb"), {});
    windowstate().status.setText(QStringLiteral("before"));
    openarchive(QStringLiteral("2024"), QStringLiteral("ARC-2024|Feb_Archive.dat"));
    EXPECT_EQ(archivegrid().Rows(), 1);
    EXPECT_EQ(windowstate().status.text(), QStringLiteral("before"));

    // Once the grid is hidden, neither it nor its file is reported, so code that asks for the
    // shown archive finds nothing to work on.
    hidearchivegrid();
    EXPECT_EQ(shownarchivegrid(), nullptr);
    EXPECT_EQ(shownarchivefile(), QString());
}

TEST_F(ArchiveTree, ANodeThatNamesNoMonthFileOpensNothingAndSaysNothing)
{
    writeMonth(monthFile("2024", "Jan"), {{"1", "Jan-15-2024"}});
    touch(archiveFolder() + QStringLiteral("/2024/notes.dat"));
    // January is opened first so that a refused node has something to disturb: view, file, rows
    // and status line must all stay.
    openarchive(QStringLiteral("2024"), QStringLiteral("ARC-2024|Jan_Archive.dat"));
    ASSERT_TRUE(windowstate().workarea.shows(WorkAreaGrid::Archive));
    // The strict dialog host fails the test on any message.
    const struct {
        const char* name;
        const char* year;
        const char* key;
    } cases[] = {
        {"a file not named like a month", "2024", "ARC-2024|notes.dat"},
        {"a month whose file was deleted", "2024", "ARC-2024|Feb_Archive.dat"},
        {"a year that climbs out", "..", "ARC-..|Jan_Archive.dat"},
        {"a file name with a folder in it", "2024", "ARC-2024|../2024/Jan_Archive.dat"},
        {"a year node", "Archives", "ARC-2024"},
    };
    // notes.dat does exist, and the name with "../2024/" in it would lead to January's real file,
    // so these two are refused for their names and not because nothing is there. The year node has
    // no "|" part and so names no file.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        windowstate().status.setText(QStringLiteral("before"));
        openarchive(QLatin1String(c.year), QLatin1String(c.key));
        EXPECT_TRUE(windowstate().workarea.shows(WorkAreaGrid::Archive));
        EXPECT_EQ(archiveview().file(), monthFile("2024", "Jan")) << "January stays shown";
        EXPECT_EQ(archivegrid().Rows(), 2);
        EXPECT_EQ(windowstate().status.text(), QStringLiteral("before"));
    }
}

TEST_F(ArchiveTree, AMonthThatCannotBeReadIsToldAndTheViewHoldsNoMonthWhole)
{
    writeMonth(monthFile("2024", "Jan"), {{"1", "Jan-15-2024"}});
    openarchive(QStringLiteral("2024"), QStringLiteral("ARC-2024|Jan_Archive.dat"));
    const QString broken = monthFile("2024", "Feb");
    storekit::writeBytes(broken, "BMTABLE\t1\t5\t56\ncut short");
    {
        ScriptedDialogHost host;
        host.expectMessage("Error Loading Archive Data", containing(QStringLiteral("Feb_Archive.dat")), MsgResult::Ok);
        openarchive(QStringLiteral("2024"), QStringLiteral("ARC-2024|Feb_Archive.dat"));
        // The failure is told once, under the same number 62 that a damaged layout gets.
        ASSERT_EQ(host.log().size(), 1u);
        EXPECT_TRUE(host.log()[0].text.startsWith(QStringLiteral("Error #62 | "))) << host.log()[0].text.toStdString();
    }
    EXPECT_TRUE(windowstate().workarea.shows(WorkAreaGrid::Archive)) << "the view stays as it was";
    EXPECT_EQ(shownarchivefile(), QString()) << "but holds no month to save";
    EXPECT_EQ(storekit::fileBytes(broken), QByteArray("BMTABLE\t1\t5\t56\ncut short"));
    EXPECT_FALSE(isBusy());
}

TEST_F(ArchiveTree, LeavingAViewWhoseMonthFailedToLoadKeepsTheSellersColumnLayout)
{
    writeMonth(monthFile("2024", "Jan"), {{"1", "Jan-15-2024"}});
    openarchive(QStringLiteral("2024"), QStringLiteral("ARC-2024|Jan_Archive.dat"));
    // Leaving a whole month comes first: the moved column reaches the layout file through
    // saveshownarchivecolumns, and the bytes read back are the measure for both failures below.
    archivegrid().moveCol(archivegrid().ColIndex(QStringLiteral("Description")), 0);
    saveshownarchivecolumns();
    const QByteArray layout = storekit::fileBytes(archivesetpath());
    ASSERT_TRUE(layout.startsWith("Description")) << "the seller's layout is saved on leaving a whole month";

    Grid odd;
    initarchivegrid(odd);
    // March will be a readable table with 57 columns, one too many, while February is cut short:
    // two different ways for a load to fail.
    odd.setCols(kRecordColumnCount + 1);
    odd.setTextMatrix(0, kRecordColumnCount, QStringLiteral("Extra"));
    saveTableFile(monthFile("2024", "Mar"), odd);
    storekit::writeBytes(monthFile("2024", "Feb"), "BMTABLE\t1\t5\t56\ncut short");
    for (const char* month : {"Feb", "Mar"}) {
        SCOPED_TRACE(month);
        // January is opened again in each round, so that both failures start from a view that
        // holds a whole month.
        openarchive(QStringLiteral("2024"), QStringLiteral("ARC-2024|Jan_Archive.dat"));
        {
            ScriptedDialogHost host;
            host.expectMessage("Error Loading Archive Data", containing(QString()), MsgResult::Ok);
            openarchive(QStringLiteral("2024"), QStringLiteral("ARC-2024|") + QLatin1String(month)
                                                    + QStringLiteral("_Archive.dat"));
        }
        // The archive grid must still be shown here; if it were hidden, the unchanged layout would
        // prove nothing about a failed month.
        ASSERT_TRUE(windowstate().workarea.shows(WorkAreaGrid::Archive));
        // The tree click that leaves the view saves its layout first: a grid without its month
        // whole has none of the seller's to save.
        saveshownarchivecolumns();
        EXPECT_EQ(storekit::fileBytes(archivesetpath()), layout);
    }
}

} // namespace
} // namespace bm::archive_test
