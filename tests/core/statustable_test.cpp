/*
 * Checks how the table of form letters and statuses is loaded from disk, given defaults, turned
 * into folder nodes and matched to folder files. Tests share state through brindgrid(),
 * windowstate().tree and the hooks, which the fixture sets up again before each one. A test that
 * starts with initformletters() has to put its table on disk first, since the load starts from the
 * file. Reloading works the other way round: it takes the grid in memory and writes it out.
 * Results are read back from the tree, from the grid, or from the file through a separate Grid.
 */
#include "core/statustable.h"

#include "core/folderstore.h"
#include "core/foldertree.h"
#include "core/hooks.h"
#include "core/windowstate.h"
#include "platform/tablefile.h"
#include "storekit.h"
#include "support/scripteddialoghost.h"
#include "support/unreadablefile.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

namespace bm {
namespace {

class StatusTable : public ::testing::Test
{
protected:
    // One log for the tree's signals and for the hooks a test fills, so a single comparison checks
    // their order relative to each other.
    QStringList calls;
    // Declared after calls and so destroyed before it: the connection is cut while the list that
    // its lambda appends to still exists.
    QObject context; // the fixture's connections to the tree end with it

    void SetUp() override
    {
        storekit::freshRecordStore();
        // Runs before the connection below, so a signal sent while the tree is first built is not
        // in the log.
        inittreeview();
        QObject::connect(&windowstate().tree, &FolderTreeModel::enabledChanged, &context,
                         [this](bool on) { calls << (on ? "enable" : "disable"); });
    }

    // Answers the child keys in tree order, so comparing the lists checks the order of the folders
    // too.
    static QStringList keysUnder(const char* parent)
    {
        QStringList keys = windowstate().tree.children(QString::fromUtf8(parent));
        keys.removeOne(QStringLiteral("ST-Current & Recent")); // the tree's own, before the table's
        return keys;
    }

    // Fills the grid in memory only and writes no file. A row is letter, status, subject, icon,
    // and row 0 is already a record: this table has no key row. The reset comes first so that a
    // loop over cases does not pile up rows.
    static void setTable(std::initializer_list<QStringList> rows)
    {
        resetStatusTable();
        for (const QStringList& row : rows)
            brindgrid().AddItem(row);
    }
};

TEST_F(StatusTable, FirstRunWritesTheSixDefaultRowsAndBuildsTheTree)
{
    initformletters();

    // A second grid reads the file back, so the check does not pass merely because brindgrid()
    // holds the defaults.
    Grid written;
    written.LoadGrid(statustablepath());
    ASSERT_EQ(written.Rows(), 6);
    // This row has a status but no letter name. That is why six rows give six status folders, with
    // Completed added after them, but only five form letters.
    EXPECT_EQ(written.rowTexts(5), (QStringList{"", "Check Deposited", "", "Check"}));
    EXPECT_EQ(written.rowTexts(0), (QStringList{"Address Request", "Address Requested",
                                                "I need your your Address re: eBay Item# <ITEMNUMBER>", "address"}));
    EXPECT_EQ(keysUnder("Auction Data"),
              (QStringList{"ST-Address Requested", "ST-Congratulations Sent", "ST-Payment Received", "ST-Not Paid!",
                           "ST-Item Shipped", "ST-Check Deposited", "ST-Completed"}));
    EXPECT_EQ(keysUnder("Form Letters"), (QStringList{"FL-Address Request", "FL-Congratulatory", "FL-Payment Received",
                                                      "FL-Not Paid", "FL-Item Shipped"}));
    EXPECT_EQ(windowstate().tree.children(QStringLiteral("Auction Data")).first(), QStringLiteral("ST-Current & Recent"));
    EXPECT_EQ(windowstate().tree.iconKey(QStringLiteral("ST-Check Deposited")), QStringLiteral("check")); // lower-cased
    EXPECT_EQ(windowstate().tree.caption(QStringLiteral("FL-Not Paid")), QStringLiteral("Not Paid"));
    EXPECT_EQ(calls, QStringList{"enable"});
}

TEST_F(StatusTable, AnExistingTableGetsNoDefaultRowAdded)
{
    setTable({{"Letter", "Mine", "subject", "paid"}});
    // Without this file the load would find no table and take the first-run path with its six
    // default rows.
    saveTableFile(statustablepath(), brindgrid());
    initformletters();
    EXPECT_EQ(brindgrid().Rows(), 1);
    EXPECT_EQ(keysUnder("Auction Data"), (QStringList{"ST-Mine", "ST-Completed"}));
}

// The nodes are computed from the grid alone, without touching the tree. Repeated statuses are
// matched exactly, blanks included, while the check for an existing Completed ignores letter case.
TEST_F(StatusTable, FolderNodesFollowTheRulesOfTheTable)
{
    const struct {
        const char* name;
        std::initializer_list<QStringList> rows;
        QStringList keys;
    } cases[] = {
        {"two letters with one status give one folder at the first",
         {{"A", "Sent", "", ""}, {"B", "Other", "", ""}, {"C", "Sent", "", ""}},
         {"ST-Sent", "ST-Other", "ST-Completed"}},
        {"a letter without a status gives no folder", {{"A", "", "", ""}, {"", "Only", "", ""}},
         {"ST-Only", "ST-Completed"}},
        {"a lower-case completed stands in its place and no other is added",
         {{"", "completed", "", ""}, {"", "Later", "", ""}}, {"ST-completed", "ST-Later"}},
        {"a leading blank makes another folder", {{"", "Paid", "", ""}, {"", " Paid", "", ""}},
         {"ST-Paid", "ST- Paid", "ST-Completed"}},
        {"blanks give no folder", {{"", "   ", "", ""}}, {"ST-Completed"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        setTable(c.rows);
        QStringList keys;
        for (const FolderTreeNode& node : statusFolderNodes(brindgrid()))
            keys << node.key;
        EXPECT_EQ(keys, c.keys);
    }
}

// The blank status is the first distinct one and S1 to S99 bring the count to 100, so S100 is the
// 101st and ends the list. The blank gives no node, which leaves 99. The last node is S99, so
// Completed is not added either when the list ends this way.
TEST_F(StatusTable, TheHundredAndFirstDistinctStatusEndsTheFolderList)
{
    resetStatusTable();
    brindgrid().AddItem({"", "   ", "", ""});   // blanks count among the hundred
    for (int i = 1; i <= 100; ++i)
        brindgrid().AddItem({"", QStringLiteral("S%1").arg(i), "", ""});
    const std::vector<FolderTreeNode> nodes = statusFolderNodes(brindgrid());
    ASSERT_EQ(nodes.size(), 99u);
    EXPECT_EQ(nodes.back().key, QStringLiteral("ST-S99"));
}

TEST_F(StatusTable, AMissingIconCostsOnlyThePicture)
{
    // The icon list is keyed by lower-case names and looked up ignoring case.
    hooks().mainwindow.iconmissing.fill(
        [](const QString& key) { return key.compare(QLatin1String("ghost"), Qt::CaseInsensitive) == 0; });
    // The icon is written with a capital and the second row has no letter: the node ST-First must
    // lose its picture alone, and Form Letters gets one node, not two.
    setTable({{"Letter", "First", "", "Ghost"}, {"", "Second", "", "paid"}});
    saveTableFile(statustablepath(), brindgrid());
    initformletters();
    const FolderTreeModel& tree = windowstate().tree;
    EXPECT_EQ(keysUnder("Auction Data"), (QStringList{"ST-First", "ST-Second", "ST-Completed"}));
    EXPECT_EQ(tree.caption(QStringLiteral("ST-First")), QStringLiteral("First"));
    EXPECT_EQ(tree.iconKey(QStringLiteral("ST-First")), QString());
    EXPECT_EQ(tree.iconKey(QStringLiteral("ST-Second")), QStringLiteral("paid"));
    EXPECT_EQ(keysUnder("Form Letters"), QStringList{"FL-Letter"});
    EXPECT_EQ(tree.iconKey(QStringLiteral("FL-Letter")), QString());
}

TEST_F(StatusTable, ADamagedTableIsKeptAsideAndTheSellerToldBeforeDefaultsAreWritten)
{
    storekit::writeBytes(statustablepath(), "Letter,Status\r\nnot a table\r\n");
    test::ScriptedDialogHost host;
    // Expected before the load, which is when the message appears. Only the start of the new file
    // name is fixed, so the text is matched in part and the folder is searched by pattern below.
    host.expectMessage("Error Loading Status Table", test::containing("brind.cfg.damaged-"), MsgResult::Ok);
    initformletters();

    const QStringList kept = QDir(g().apppath + QStringLiteral("/Config")).entryList({"brind.cfg.damaged-*"});
    // Stops the test here if no copy was kept, since kept[0] is read next.
    ASSERT_EQ(kept.size(), 1);
    EXPECT_EQ(storekit::fileBytes(g().apppath + QStringLiteral("/Config/") + kept[0]),
              QByteArray("Letter,Status\r\nnot a table\r\n"));
    Grid written;
    written.LoadGrid(statustablepath());
    EXPECT_EQ(written.Rows(), 6);
}

// Unlike a damaged table, an unreadable one may still be good, so it is neither renamed nor
// replaced: the defaults live in memory alone.
TEST_F(StatusTable, ATableThatCannotBeReadIsToldAndLeftAsItIs)
{
    setTable({{"Letter", "Paid"}});
    saveTableFile(statustablepath(), brindgrid());
    // Taken while the file can still be read. The block below ends the unreadable state before the
    // bytes are compared again.
    const QByteArray before = storekit::fileBytes(statustablepath());
    {
        const test::UnreadableFile unreadable(statustablepath());
        test::ScriptedDialogHost host;
        host.expectMessage("Error Loading Status Table",
                           QStringLiteral("The file brind.cfg could not be read: Permission denied.\r\n"
                                          "It is left as it is, and the default status table is used for now."),
                           MsgResult::Ok);
        initformletters();
        EXPECT_EQ(brindgrid().Rows(), 6) << "the defaults, in memory, not written over the file";
    }
    // The pattern would also match a copy set aside as damaged, so a single entry shows that none
    // was made.
    EXPECT_EQ(QDir(g().apppath + QStringLiteral("/Config")).entryList({"brind.cfg*"}), QStringList{"brind.cfg"});
    EXPECT_EQ(storekit::fileBytes(statustablepath()), before);
}

TEST_F(StatusTable, ReloadWritesTheTableAndRebuildsTheTreeInOrder)
{
    hooks().mainwindow.initbookmarks.fill([this] { calls << "initbookmarks"; });
    hooks().archive.buildarchivetree.fill([this] { calls << "buildarchivetree"; });
    // A node with no row in the table: it has to disappear, which shows that the reload does not
    // just add to the old tree.
    windowstate().tree.addNode(QStringLiteral("Auction Data"), QStringLiteral("ST-Gone"), QStringLiteral("Gone"));
    // A folder file of a key row and two records. The caption must read "Mine (2)", so the key row
    // is not counted.
    Grid mine;
    writeDefaultKeyRow(mine);
    storekit::addRecord(mine, {{"Key", "1"}});
    storekit::addRecord(mine, {{"Key", "2"}});
    saveTableFile(folderfilepath(QStringLiteral("ST-Mine")), mine);
    setTable({{"Letter", "Mine", "s", ""}, {"", "Paid via PayPal", "", "paid"}});
    // The table was set in memory and not saved, so the rows read back below can only come from
    // the reload's own write.
    reloadfoldersetup();

    Grid written;
    written.LoadGrid(statustablepath());
    EXPECT_EQ(written.rowTexts(1), (QStringList{"", "Paid via PayPal", "", "paid"}));
    EXPECT_EQ(brindgrid().Rows(), 2);
    // The tree was built again from nothing, and every status folder shows its count.
    EXPECT_EQ(calls, (QStringList{"initbookmarks", "enable", "buildarchivetree"}));
    EXPECT_EQ(keysUnder("Auction Data"), (QStringList{"ST-Mine", "ST-Paid via PayPal", "ST-Completed"}));
    EXPECT_EQ(windowstate().tree.caption(QStringLiteral("ST-Mine")), QStringLiteral("Mine (2)"));
    EXPECT_EQ(windowstate().tree.caption(QStringLiteral("ST-Current & Recent")), QStringLiteral("Current & Recent (0)"));
    // Still the key row alone: counting the two records of ST-Mine must not leave them in this
    // shared grid.
    EXPECT_EQ(togrid().Rows(), 1);
}

// Two results mean different things: -1 is a status that was looked for by name and is not in the
// table, while nullopt means the table has no status to open on.
TEST_F(StatusTable, StatusEditorOpensOnTheChosenStatus)
{
    setTable({{"A", "", "", ""}, {"B", "Sent", "", ""}, {"", "Mine", "", ""}});
    // setTable does not build the tree, so the nodes to be selected are added by hand. Row 0 has a
    // letter but no status, which makes row 1 the first status.
    windowstate().tree.addNode(QStringLiteral("Auction Data"), QStringLiteral("ST-Mine"), QStringLiteral("Mine"));
    windowstate().tree.addNode(QStringLiteral("Form Letters"), QStringLiteral("FL-A"), QStringLiteral("A"));
    const struct {
        const char* name;
        std::optional<QString> selected;
        int row;
    } cases[] = {
        {"a status folder node", QStringLiteral("ST-Mine"), 2},
        {"Current & Recent opens the first status", QStringLiteral("ST-Current & Recent"), 1},
        {"another kind of node opens the first status", QStringLiteral("FL-A"), 1},
        {"no selected node opens Address Requested, not in this table", std::nullopt, -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.selected)
            ASSERT_TRUE(windowstate().tree.select(*c.selected));
        else
            windowstate().tree.clearSelection();
        EXPECT_EQ(statusrowtoedit(), c.row);
    }
    // A table without a status has none to open on for a node that names none.
    setTable({{"A", "", "", ""}});
    ASSERT_TRUE(windowstate().tree.select(QStringLiteral("FL-A")));
    EXPECT_EQ(statusrowtoedit(), std::nullopt);
}

// Different statuses can share one file: "Paid" and "paid" do, and so do "Paid Out" and
// "Paid_Out". Deleting it for one would lose the records of the other.
TEST_F(StatusTable, AStatusFolderFileGoesOnlyWhenNoStatusMapsToItAnyMore)
{
    const struct {
        const char* name;
        const char* removed;
        bool deleted;
    } cases[] = {
        {"another letter carries the same status", "Shared", false},
        {"another status differs only in letter case", "Paid", false},
        {"another status differs only by a blank and an underscore", "Paid Out", false},
        {"the fixed folder Completed uses the file", "completed", false},
        {"the fixed folder Current & Recent uses the file", "Current_&_Recent", false},
        {"nothing else uses the file", "Alone", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        setTable({{"A", "Shared", "", ""}, {"B", "Shared", "", ""}, {"", "Paid", "", ""}, {"", "paid", "", ""},
                  {"", "Paid Out", "", ""}, {"", "Paid_Out", "", ""}, {"", "completed", "", ""},
                  {"", "Current_&_Recent", "", ""}, {"", "Alone", "", ""}});
        const QString status = QString::fromUtf8(c.removed);
        // The row is still in the table when the deletion is asked for. It is passed along so that
        // it does not count as a user of its own file; otherwise "Alone" could not be deleted.
        const int row = statusTableRow(brindgrid(), status);
        ASSERT_GE(row, 0);
        const QString path = folderfilepath(QStringLiteral("ST-") + status);
        // Written anew for each case, so the check for existence afterwards depends on this call
        // alone.
        storekit::writeBytes(path, "records");
        EXPECT_EQ(deleteStatusFolderFileIfUnused(brindgrid(), status, row), c.deleted);
        EXPECT_EQ(QFile::exists(path), !c.deleted);
    }
}

TEST_F(StatusTable, ATableWhoseStatusesShareFilesLoadsAndTheSellerIsToldOnce)
{
    setTable({{"Thanks", "Paid", "s", ""}, {"", "Shipped", "", ""}, {"", "paid", "", ""}, {"", "Paid Out", "", ""},
              {"", "current & recent", "", ""}, {"", "Paid_Out", "", ""}});
    saveTableFile(statustablepath(), brindgrid());
    // Empties the grid in memory, so the six rows found after the load come from the file.
    resetStatusTable();

    {
        test::ScriptedDialogHost host;
        host.expectMessage("Statuses Share a Folder File",
                           test::containing("\"Current & Recent\" and \"current & recent\" (\\Data\\Current_&_Recent.dat)\r\n"
                                            "\"Paid\" and \"paid\" (\\Data\\Paid.dat)\r\n"
                                            "\"Paid Out\" and \"Paid_Out\" (\\Data\\Paid_Out.dat)\r\n"),
                           MsgResult::Ok);
        initformletters();
    }
    EXPECT_EQ(brindgrid().Rows(), 6);
    EXPECT_EQ(keysUnder("Auction Data"),
              (QStringList{"ST-Paid", "ST-Shipped", "ST-paid", "ST-Paid Out", "ST-current & recent", "ST-Paid_Out",
                           "ST-Completed"}));
    // Pairs with a fixed folder count as well: "current & recent" clashes with Current & Recent,
    // which is not a row of the table.
    EXPECT_EQ(statusesSharingAFile(brindgrid()).size(), 3u);

    // Rebuilding the tree (after any change of the table) does not tell again; a new pair is told.
    reloadfoldersetup();
    // The blank at the end makes this a status of its own, yet it maps to the same file as
    // "Shipped", a pair not told before.
    brindgrid().AddItem({"", "Shipped ", "", ""});
    test::ScriptedDialogHost host;
    host.expectMessage("Statuses Share a Folder File", test::containing("\"Shipped\" and \"Shipped \""), MsgResult::Ok);
    reloadfoldersetup();
}

} // namespace
} // namespace bm
