#include "core/recordkeys.h"

#include "core/folderstore.h"
#include "core/globals.h"
#include "core/hooks.h"
#include "core/recordgrids.h"
#include "core/windowstate.h"
#include "platform/grid.h"
#include "storekit.h"
#include "support/scripteddialoghost.h"
#include "support/testenv.h"
#include "support/windowrecorder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>

namespace bm::recordkeys_test {

using storekit::addRecord;
using storekit::fileBytes;
using storekit::writeBytes;

namespace {

void rkFresh()
{
    resetRecordGrids();
    QDir(test::dataHome() + QStringLiteral("/app")).removeRecursively();
    storekit::freshRecordStore();
    windowstate().tree.clear();
}

// A folder tree of these nodes, all at the top.
void rkTree(std::initializer_list<const char*> keys)
{
    windowstate().tree.clear();
    for (const char* key : keys)
        windowstate().tree.addNode(QString(), QString::fromUtf8(key), QString::fromUtf8(key));
}

QString rkCounterPath()
{
    return g().apppath + QStringLiteral("/Data/Index.dat");
}

QByteArray rkCounterBytes(std::int32_t key)
{
    const auto v = static_cast<std::uint32_t>(key);
    QByteArray bytes(4, '\0');
    for (int i = 0; i < 4; ++i)
        bytes[i] = static_cast<char>((v >> (8 * i)) & 0xFF);
    return bytes;
}

// Adds records with these keys to the grid.
void rkKeys(Grid& grid, std::initializer_list<const char*> keys)
{
    for (const char* key : keys)
        addRecord(grid, {{"Key", key}});
}

// A status folder file holding records with these keys.
void rkFolder(const char* status, std::initializer_list<const char*> keys)
{
    Grid grid;
    writeDefaultKeyRow(grid);
    rkKeys(grid, keys);
    grid.SaveGrid(folderfilepath(QStringLiteral("ST-") + QString::fromUtf8(status)));
}

} // namespace

TEST(RecordKeys, TheFirstKeyIsOneAndTheCounterFileHoldsTheLastKeyIssued)
{
    rkFresh();
    EXPECT_EQ(getnextkey(), 1);
    EXPECT_EQ(fileBytes(rkCounterPath()), rkCounterBytes(1));
    EXPECT_EQ(getnextkey(), 2);
    EXPECT_EQ(fileBytes(rkCounterPath()), rkCounterBytes(2));
}

TEST(RecordKeys, PassesOverKeysInUseInTheShownFolderAndWrapsAfter900000)
{
    const struct { const char* name; std::int32_t stored; std::initializer_list<const char*> shown; std::int32_t expected; } cases[] = {
        {"next free after 41", 41, {"42", "43"}, 44},
        {"wraps to 1", 900000, {}, 1},
        {"wraps to the first free key", 900000, {"1", "2", "4"}, 3},
        {"the skip may pass 900000", 899999, {"900000", "900001"}, 900002},
        {"after a skipped key above 900000, back to 1", 900002, {}, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        rkFresh();
        writeBytes(rkCounterPath(), rkCounterBytes(c.stored));
        rkKeys(fromgrid(), c.shown);
        EXPECT_EQ(getnextkey(), c.expected);
        EXPECT_EQ(fileBytes(rkCounterPath()), rkCounterBytes(c.expected));
    }
}

// Many keys at once: one counter write per block, and after a stop at any moment no key already
// issued is issued again.
TEST(RecordKeys, AKeyBlockIssuesTheSameKeysAndAfterAStopAtAnyMomentNoneTwice)
{
    rkFresh();
    writeBytes(rkCounterPath(), rkCounterBytes(41));
    rkKeys(fromgrid(), {"42", "43"});
    std::vector<std::int32_t> issued;
    QByteArray counterMeanwhile;
    {
        RecordKeyBlock block;
        for (int i = 0; i < 300; ++i) {
            issued.push_back(getnextkey());
            // A stop now leaves this counter behind: it covers every key handed out so far.
            const QByteArray now = fileBytes(rkCounterPath());
            ASSERT_EQ(now.size(), 4);
            std::int32_t held = 0;
            std::memcpy(&held, now.constData(), 4);
            ASSERT_GE(held, issued.back());
            if (i == 10)
                counterMeanwhile = now;
        }
    }
    // The keys of one at a time, the counter back at the last one issued.
    std::vector<std::int32_t> expected;
    for (std::int32_t k = 44; k < 344; ++k)
        expected.push_back(k);
    EXPECT_EQ(issued, expected);
    EXPECT_EQ(fileBytes(rkCounterPath()), rkCounterBytes(343));

    // Stopped after the eleventh key: the next start goes on past the block, never back inside it.
    writeBytes(rkCounterPath(), counterMeanwhile);
    EXPECT_GT(getnextkey(), issued[10]);
}

TEST(RecordKeys, AKeyBlockPassesOverKeysInUseAlsoAfterTheFolderIsReloaded)
{
    rkFresh();
    writeBytes(rkCounterPath(), rkCounterBytes(900000));
    rkKeys(fromgrid(), {"1", "2", "4", " 5"});
    RecordKeyBlock block;
    EXPECT_EQ(getnextkey(), 3);
    EXPECT_EQ(getnextkey(), 5);   // " 5" is not the key "5", as without a block
    EXPECT_EQ(getnextkey(), 6);
    // The shown folder is loaded anew with other records: their keys are passed over too.
    Grid other;
    writeDefaultKeyRow(other);
    rkKeys(other, {"7", "8", "10"});
    const QString path = g().apppath + QStringLiteral("/Data/other.dat");
    other.SaveGrid(path);
    fromgrid().LoadGrid(path);
    fromgrid().setColKeysFromRow0();
    EXPECT_EQ(getnextkey(), 9);
    EXPECT_EQ(getnextkey(), 11);

    // A counter that became unusable meanwhile is repaired as without a block.
    writeBytes(rkCounterPath(), QByteArray("\x01", 1));
    g().currentfolderkey = QStringLiteral("ST-Completed");
    rkTree({"ST-Completed"});
    test::WindowRecorder window;
    const std::int32_t repaired = getnextkey();
    EXPECT_EQ(repaired, 12);
    EXPECT_EQ(getnextkey(), 13);
}

TEST(RecordKeys, AKeyInUseOnlyInAnotherFolderIsNotPassedOver)
{
    rkFresh();
    writeBytes(rkCounterPath(), rkCounterBytes(41));
    rkFolder("Completed", {"42"});
    rkKeys(togrid(), {"42"});
    EXPECT_EQ(getnextkey(), 42);
}

TEST(RecordKeys, AnUnusableCounterIsRebuiltFromEveryStatusFolder)
{
    const struct { const char* name; QByteArray counter; } cases[] = {
        {"too short", QByteArray("\x01\x02", 2)},
        {"empty", QByteArray()},
        {"too long", QByteArray(8, '\0')},
        {"negative", rkCounterBytes(-5)},
        {"no room for the next key", rkCounterBytes(2147483647)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        rkFresh();
        writeBytes(rkCounterPath(), c.counter);
        g().currentfolderkey = QStringLiteral("ST-Completed");
        rkFolder("Completed", {"900"});   // stale on disk: fromgrid is the shown folder
        rkKeys(fromgrid(), {"17.5", "3"});
        rkFolder("Shipped", {"40", "0012", "abc"});
        rkFolder("Paid", {"7"});
        rkFolder("Not In The Tree", {"5000"});
        rkTree({"ST-Completed", "FL-Letters", "ST-Shipped", "ST-Paid", "ST-Never Saved"});
        test::WindowRecorder window;
        // The work grid of another procedure, holding rows not saved yet.
        rkKeys(togrid(), {"77777"});
        const QStringList togridBefore = togrid().rowTexts(1);

        EXPECT_EQ(getnextkey(), 41);
        EXPECT_EQ(fileBytes(rkCounterPath()), rkCounterBytes(41));
        EXPECT_EQ(window.statusTexts, (QStringList{QStringLiteral("Error with Keynumber file. Repairing...."), QString()}));
        EXPECT_EQ(togrid().Rows(), 2);
        EXPECT_EQ(togrid().rowTexts(1), togridBefore);
        EXPECT_EQ(getnextkey(), 42);   // and on from the rebuilt counter
    }
}

TEST(RecordKeys, WithoutTheTreeTheRepairReadsEveryFolderFileButTheProgramsOwn)
{
    rkFresh();
    rkFolder("Completed", {"12"});
    rkFolder("Current_&_Recent", {"30"});
    // The undo copy of a folder is the program's own file, not a folder of its own.
    Grid undo;
    writeDefaultKeyRow(undo);
    rkKeys(undo, {"5000"});
    undo.SaveGrid(g().apppath + QStringLiteral("/Data/undocurrent.dat"));
    writeBytes(rkCounterPath(), QByteArray("xx"));
    g().currentfolderkey = QStringLiteral("ST-Shipped");

    EXPECT_EQ(statusfolderkeysforrepair(),
              (QStringList{QStringLiteral("ST-Completed"), QStringLiteral("ST-Current_&_Recent")}));
    EXPECT_EQ(getnextkey(), 31);
}

TEST(RecordKeys, ARepairThatCannotReadEveryFolderIssuesNoKeyAndKeepsTheCounterFile)
{
    const struct { const char* name; bool damagedFolder; bool shownFolderUnread; const char* named; } cases[] = {
        {"another folder's file is damaged", true, false, "Paid.dat"},
        {"the shown folder was not loaded whole", false, true, "Current_&_Recent.dat"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        rkFresh();
        const QByteArray counter("x");
        writeBytes(rkCounterPath(), counter);
        rkFolder("Shipped", {"40"});
        if (c.damagedFolder)
            writeBytes(folderfilepath(QStringLiteral("ST-Paid")), "not a table");
        rkKeys(fromgrid(), {"8"});
        g().currentfolderkey = QStringLiteral("ST-Current & Recent");
        if (c.shownFolderUnread) {
            QDir().mkpath(folderfilepath(g().currentfolderkey));   // cannot be opened
            bm::test::ScriptedDialogHost dialogs;
            dialogs.expectMessage("Error Loading Data :(", bm::test::TextMatch(), MsgResult::Ok);
            ASSERT_FALSE(loadfolder(g().currentfolderkey));
        }
        rkTree({"ST-Current & Recent", "ST-Shipped", "ST-Paid"});
        // Asked twice: a failed repair must not leave the counter looking like a new installation's.
        for (int call = 0; call < 2; ++call) {
            SCOPED_TRACE(call);
            bm::test::ScriptedDialogHost dialogs;
            dialogs.expectMessage("Critical Error", "Cannot Find Keynumber ! Reboot !", MsgResult::Ok);
            try {
                const std::int32_t key = getnextkey();
                ADD_FAILURE() << "issued key " << key;
            } catch (const RecordKeyError& e) {
                EXPECT_TRUE(QString::fromUtf8(e.what()).contains(QString::fromUtf8(c.named))) << e.what();
            }
            EXPECT_EQ(fileBytes(rkCounterPath()), counter);
        }
    }
}

TEST(RecordKeys, AShownFolderWhoseNameHasNoFolderFileDoesNotStopTheRepair)
{
    // A status of an older table whose file would be one of the program's own: it has no folder file,
    // shown or not, so the repair goes over the folders that have one.
    for (const char* shown : {"ST-Index", "ST-Invoice"}) {
        SCOPED_TRACE(shown);
        rkFresh();
        writeBytes(rkCounterPath(), QByteArray("x"));
        rkFolder("Shipped", {"40"});
        g().currentfolderkey = QString::fromUtf8(shown);
        {
            bm::test::ScriptedDialogHost dialogs;
            dialogs.expectMessage("Error Loading Data :(", bm::test::containing("cannot be a status folder"),
                                  MsgResult::Ok);
            ASSERT_FALSE(loadfolder(g().currentfolderkey));
        }
        windowstate().tree.clear();
        for (const QString& key : {QStringLiteral("ST-Current & Recent"), QStringLiteral("ST-Shipped"), QString::fromUtf8(shown)})
            windowstate().tree.addNode(QString(), key, key);
        EXPECT_EQ(getnextkey(), 41);
        EXPECT_EQ(fileBytes(rkCounterPath()), rkCounterBytes(41));
    }
}

TEST(RecordKeys, AKeyCellCountsAsItsLeadingNumberRoundedHalfToEven)
{
    const struct { const char* text; std::int64_t expected; } cases[] = {
        {"1207", 1207}, {"0012", 12}, {"17.5", 18}, {"16.5", 16}, {"16.51", 17}, {"16.49", 16},
        {"  7", 7}, {"7 apples", 7}, {"abc", 0}, {"", 0}, {"-3", -3}, {".5", 0}, {"99999999999", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(keycellvalue(QString::fromUtf8(c.text)), c.expected);
    }
}

} // namespace bm::recordkeys_test
