#include "core/storekit.h"
#include "core/windowstate.h"
#include "inventory/inventorykit.h"

#include "core/appfolders.h"
#include "core/storetransaction.h"
#include "inventory/exportimport.h"
#include "inventory/massedit.h"
#include "inventory/ui/inventoryeditform.h"
#include "listing/postertable.h"
#include "listing/postfile.h"
#include "platform/dialogs.h"
#include "platform/tablefile.h"
#include "publish/convertformat.h"
#include "publish/ui/findreplaceform.h"
#include "publish/ui/masseditcommands.h"
#include "publish/findreplace.h"
#include "support/scripteddialoghost.h"

#include <QDir>
#include <QFile>
#include <QHash>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

#include <functional>
#include <optional>
#include <random>
#include <string>

#include <unistd.h>

// The mass rewrites of saved listings killed for real, in a child process, at every step of their
// store change and at random moments: after the next start's recovery every item has its old
// listing, record and pre-post mark, or its new ones, never a mix.
namespace bm::massrewritekilled_test {

using namespace inventory_test;
using test::ScriptedDialogHost;

// The inventory file and every file of \Post\Data, by name.
using Files = QHash<QString, QByteArray>;
const QString kInventory = QStringLiteral("_inventory.dat");

// One item as a state of the files holds it: its record (every column), and the listing files its
// record names before the rewrite and after it (the same file, unless the rewrite renames it).
struct ItemState {
    QStringList record;
    std::optional<QByteArray> listingBefore;
    std::optional<QByteArray> listingAfter;
    bool operator==(const ItemState&) const = default;
};

// A rewrite as the seller runs it, its questions answered; and the steps of its store change: each
// listing staged, the journal, the inventory staged, the commit point, each file kept (when it
// existed) and switched, the clean-up and the end.
struct Rewrite {
    const char* name;
    std::function<void()> run;
    int steps;
};

class MassRewriteKilled : public InventoryTest
{
protected:
    static constexpr int kItems = 2;
    // Up to the commit point (the two listings staged, the journal, the inventory staged, the
    // commit point itself) the old files stand.
    static constexpr int kStepsBeforeCommitPoint = kItems + 3;

    void SetUp() override
    {
        InventoryTest::SetUp();
        Grid& inventory = inventorygrid();
        for (const char* title : {"Old Lamp", "Old Vase"}) {
            writeListing({{postrow::Title, kValueCol, QString::fromUtf8(title)},
                          {postrow::AuctionType, kCodeCol, QStringLiteral("0")},
                          {postrow::StartingBid, kValueCol, QStringLiteral("5.00")},
                          {postrow::Description, kValueCol, QStringLiteral("An old thing")}});
            // Pre-posted: a rewrite takes the mark off.
            addItem(inventory, {{invcol::Item, QString::fromUtf8(title)},
                                {invcol::Type, QStringLiteral("Regular")},
                                {invcol::StartPrice, QStringLiteral("5.00")},
                                {invcol::PostNumber, QStringLiteral("5001")}});
        }
        ASSERT_TRUE(saveinventorygrid());
        before = files();
    }

    static QString listingFolder() { return g().apppath + QStringLiteral("/Post/Data"); }

    static Files files()
    {
        Files set;
        set.insert(kInventory, readBytes(inventorydatafile()));
        const QDir folder(listingFolder());
        for (const QString& name : folder.entryList(QDir::Files | QDir::Hidden))
            set.insert(name, readBytes(folder.filePath(name)));
        return set;
    }

    // The disk as `set` has it; the inventory loaded from it, shown, every item selected.
    static void put(const Files& set)
    {
        QFile::remove(storeJournalPath());
        QDir folder(listingFolder());
        for (const QString& name : folder.entryList(QDir::Files | QDir::Hidden))
            folder.remove(name);
        for (auto it = set.cbegin(); it != set.cend(); ++it)
            writeBytes(it.key() == kInventory ? inventorydatafile() : folder.filePath(it.key()), it.value());
        ASSERT_TRUE(loadinventorygrid());
        windowstate().workarea.show(WorkAreaGrid::Inventory);
        inventorygrid().setSelectedRows({1, 2});
    }

    // What the start does before anything is read: an interrupted change finished or undone, the
    // temporary files of interrupted saves removed.
    static void nextStart()
    {
        recoverStoreTransaction();
        removeleftoversaves();
    }

    // What could be left of a change beside the files: staged and kept files, the journal.
    static QStringList leftovers()
    {
        const QStringList patterns{QStringLiteral("*.txn-*"), QStringLiteral("store.journal*")};
        return QDir(g().apppath + QStringLiteral("/Data")).entryList(patterns, QDir::Files)
               + QDir(listingFolder()).entryList(patterns, QDir::Files);
    }

    // The records of a state, each as its cells in the inventory's column order.
    static std::vector<QStringList> records(const Files& set)
    {
        TableData table = parseTable(set.value(kInventory));
        Grid grid;
        grid.replaceAll(table.rows, table.cols, std::move(table.packedRows));
        grid.setColKeysFromRow0();
        std::vector<QStringList> rows;
        for (int r = 1; r < grid.Rows(); ++r) {
            QStringList cells;
            for (const QString& key : inventorycolumnkeys())
                cells << invcell(grid, r, key);
            rows.push_back(cells);
        }
        return rows;
    }

    static QString listingName(const QStringList& record)
    {
        const QStringList keys = inventorycolumnkeys();
        return postfilename(record[keys.indexOf(invcol::Item)], inventorytypecode(record[keys.indexOf(invcol::Type)]));
    }

    ItemState item(const Files& set, size_t index) const
    {
        auto listing = [&set](const QStringList& record) {
            const QString name = listingName(record);
            return set.contains(name) ? std::optional<QByteArray>(set.value(name)) : std::nullopt;
        };
        const std::vector<QStringList> rows = records(set);
        return {index < rows.size() ? rows[index] : QStringList(), listing(records(before)[index]),
                listing(records(after)[index])};
    }

    // The rewrite in a child process that reports the steps of its change to `steps` and kills itself
    // as the step numbered killAtStep begins (-1: never).
    static void rewriteInChild(const Rewrite& rewrite, int killAtStep, int steps)
    {
        storekit::killAtCommitStep(killAtStep, steps);
        try {
            rewrite.run();
        } catch (...) {
            _exit(3); // never back into the test runner
        }
        _exit(::testing::Test::HasFailure() ? 3 : 0);
    }

    // Every item wholly as before or wholly as after; answers how many were new.
    int expectEachItemWhole(const std::string& what) const
    {
        SCOPED_TRACE(what);
        EXPECT_EQ(leftovers(), QStringList());
        const Files found = files();
        int renewed = 0;
        for (size_t i = 0; i < kItems; ++i) {
            const ItemState state = item(found, i);
            const bool old = state == item(before, i);
            const bool renewedNow = state == item(after, i);
            EXPECT_TRUE(old || renewedNow)
                << "item " << i << " is a mix of old and new: " << state.record.join(u'|').toStdString();
            renewed += renewedNow ? 1 : 0;
        }
        EXPECT_EQ(found.keys().size(), (renewed == 0 ? before : after).keys().size())
            << "no other file in \\Post\\Data";
        return renewed;
    }

    // The rewrite killed at each step of its change, then at random moments (a fixed seed, so that a
    // failure can be run again); after each, the next start and the check of every item.
    void killEverywhere(const Rewrite& rewrite, int randomKills)
    {
        // Not killed: the state after the rewrite.
        ASSERT_NO_FATAL_FAILURE(put(before));
        ASSERT_TRUE(storekit::runKilledChild([&](int steps) { rewriteInChild(rewrite, -1, steps); }, 0, -1));
        after = files();
        const std::vector<QStringList> old = records(before);
        const std::vector<QStringList> renewed = records(after);
        const int postNumber = static_cast<int>(inventorycolumnkeys().indexOf(invcol::PostNumber));
        for (size_t i = 0; i < kItems; ++i) {
            ASSERT_NE(old[i], renewed[i]) << "the rewrite changes every record";
            ASSERT_EQ(old[i][postNumber], QStringLiteral("5001"));
            ASSERT_EQ(renewed[i][postNumber], QString()) << "and takes its pre-post mark off";
            ASSERT_NE(item(before, i), item(after, i));
        }

        auto trial = [&](const std::string& what, int killAtStep, int stepsToWait, int delayUs) {
            put(before);
            EXPECT_TRUE(storekit::runKilledChild([&](int steps) { rewriteInChild(rewrite, killAtStep, steps); },
                                                 stepsToWait, delayUs))
                << what << ": the child hung or failed";
            nextStart();
            return expectEachItemWhole(what);
        };
        int oldRuns = 0;
        for (int step = 0; step <= rewrite.steps; ++step) {
            const int renewedItems = trial("killed at step " + std::to_string(step), step, 0, -1);
            EXPECT_EQ(renewedItems, step < kStepsBeforeCommitPoint ? 0 : kItems) << "killed at step " << step;
            oldRuns += renewedItems == 0 ? 1 : 0;
        }
        EXPECT_EQ(oldRuns, kStepsBeforeCommitPoint) << "up to the commit point the old files stand";

        std::mt19937 random(19990901);
        std::uniform_int_distribution<int> stepsToWait(0, rewrite.steps);
        std::uniform_int_distribution<int> pause(0, 3000);
        int newRuns = 0;
        for (int i = 0; i < randomKills; ++i)
            newRuns += trial("random kill " + std::to_string(i), -1, stepsToWait(random), pause(random)) > 0 ? 1 : 0;
        RecordProperty(std::string(rewrite.name) + " random kills: old / new",
                       std::to_string(randomKills - newRuns) + " / " + std::to_string(newRuns));
    }

    Files before;
    Files after;
};

TEST_F(MassRewriteKilled, AMassEditKilledAtAnyMomentLeavesEveryItemWhollyOldOrWhollyNew)
{
    killEverywhere(
        {"mass edit",
         [] {
             ScriptedDialogHost host;
             host.expectDialog(QStringLiteral("inventoryeditform"), [](QDialog& d) {
                 d.findChild<QLineEdit*>(QStringLiteral("Text3"))->setText(QStringLiteral("12.50"));
                 d.findChild<QPushButton*>(QStringLiteral("Command1"))->click();
                 return d.result();
             });
             host.expectMessage("Confirm Edit Inventory", "Apply Changes to Selected Inventory Items?", MsgResult::Yes);
             host.expectMessage("Inventory Changes Applied", "Changes Applied to 2 of 2 Selected Items", MsgResult::Ok);
             massedititems();
             EXPECT_EQ(host.pending(), 0);
         },
         // Every file existed: each is kept and switched.
         kStepsBeforeCommitPoint + 2 * (kItems + 1) + 2},
        50);
}

TEST_F(MassRewriteKilled, AFindAndReplaceOfTheTitleKilledAtAnyMomentLeavesEveryItemWhollyOldOrWhollyNew)
{
    killEverywhere({"find and replace",
                    [] {
                        ScriptedDialogHost host;
                        host.expectMessage("Confirm Find & Replace", "Find and Replace Text in Selected Items ?",
                                           MsgResult::Yes);
                        host.expectMessage("Find & Replace Complete", "Done!", MsgResult::Ok);
                        findreplaceselected(QStringLiteral("Title"), {QStringLiteral("Old"), QStringLiteral("New")});
                        EXPECT_EQ(host.pending(), 0);
                    },
                    // The renamed listings are new files: only the inventory is kept before its switch.
                    kStepsBeforeCommitPoint + 2 + kItems + 2},
                   50);
}

TEST_F(MassRewriteKilled, AFormatConversionKilledAtAnyStepLeavesEveryItemWhollyOldOrWhollyNew)
{
    killEverywhere({"conversion",
                    [] {
                        ScriptedDialogHost host;
                        host.expectDialog(QStringLiteral("convertform"), [](QDialog& d) {
                            d.findChild<QRadioButton*>(QStringLiteral("Option2"))->click();
                            d.findChild<QPushButton*>(QStringLiteral("Command2"))->click();
                            return d.result();
                        });
                        host.expectMessage("Confirm Convert Items",
                                           "Convert Selected Items to Fixed Price Auction Format?", MsgResult::Yes);
                        host.expectMessage("Conversion Applied", "Converted Auction Format for 2 of 2 Selected Items",
                                           MsgResult::Ok);
                        convertselecteditems();
                        EXPECT_EQ(host.pending(), 0);
                    },
                    kStepsBeforeCommitPoint + 2 + kItems + 2},
                   0);
}

// An import that writes its items over the inventory's own: their listings from the export file and
// their records change together.
TEST_F(MassRewriteKilled, AnImportOverTheSameItemsKilledAtAnyMomentLeavesEveryItemWhollyOldOrWhollyNew)
{
    // The export file holds the same two items, with other prices and no pre-post mark.
    Grid& inventory = inventorygrid();
    for (int row = 1; row <= kItems; ++row) {
        const QString item = invcell(inventory, row, invcol::Item);
        writeListing({{postrow::Title, kValueCol, item},
                      {postrow::AuctionType, kCodeCol, QStringLiteral("0")},
                      {postrow::StartingBid, kValueCol, QStringLiteral("9.00")},
                      {postrow::Description, kValueCol, QStringLiteral("A thing as exported")}});
        setinvcell(inventory, row, invcol::StartPrice, QStringLiteral("9.00"));
        setinvcell(inventory, row, invcol::PostNumber, QString());
    }
    ASSERT_TRUE(saveinventorygrid());
    ASSERT_TRUE(QDir().mkpath(exportfolder()));
    const QString exportFile = exportfolder() + QStringLiteral("/both.zip");
    ASSERT_EQ(exportinventoryitems(inventory, {1, 2}, exportFile, {}), kItems);
    const QByteArray exported = readBytes(exportFile);
    killEverywhere({"import",
                    [exportFile, exported] {
                        // Each run from the export file as it was made.
                        writeBytes(exportFile, exported);
                        const int moved = importinventoryitems(inventorygrid(), exportFile,
                                                               {{QStringLiteral("Old Lamp"), QStringLiteral("Regular")},
                                                                {QStringLiteral("Old Vase"), QStringLiteral("Regular")}},
                                                               {});
                        EXPECT_EQ(moved, kItems);
                    },
                    // Every file existed: each is kept and switched.
                    kStepsBeforeCommitPoint + 2 * (kItems + 1) + 2},
                   50);
}

} // namespace bm::massrewritekilled_test
