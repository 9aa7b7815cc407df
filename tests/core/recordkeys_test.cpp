#include "core/recordkeys.h"

#include "core/folderstore.h"
#include "core/globals.h"
#include "core/hooks.h"
#include "core/recordgrids.h"
#include "core/windowstate.h"
#include "platform/grid.h"
#include "storekit.h"
#include "support/mappedbytes.h"
#include "support/scripteddialoghost.h"
#include "support/testenv.h"
#include "support/windowrecorder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <QSet>

#include <gtest/gtest.h>

#include <malloc.h>
#include <pthread.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <optional>
#include <random>
#include <set>
#include <thread>

namespace bm::recordkeys_test {

using storekit::addRecord;
using storekit::fileBytes;
using storekit::writeBytes;

namespace {

// The first number from `from` on that the keys of `model` (a set or multiset) do not hold.
template <typename Keys>
std::int64_t firstFreeIn(const Keys& model, std::int64_t from)
{
    while (model.contains(from))
        ++from;
    return from;
}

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

// A block told how many keys its caller takes (an import of a whole file) reserves them with one
// write of the counter, not one per 256 keys.
TEST(RecordKeys, AKeyBlockToldItsCountWritesTheCounterOnceForAllItsKeys)
{
    rkFresh();
    writeBytes(rkCounterPath(), rkCounterBytes(41));
    QSet<QByteArray> counters;
    {
        RecordKeyBlock block(1000);
        for (int i = 0; i < 1000; ++i) {
            EXPECT_EQ(getnextkey(), 42 + i);
            counters.insert(fileBytes(rkCounterPath()));
        }
    }
    EXPECT_EQ(counters, QSet<QByteArray>{rkCounterBytes(1041)});
    EXPECT_EQ(fileBytes(rkCounterPath()), rkCounterBytes(1041));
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

// After a restart at 1, keys that reach the shown folder by any road after its keys were gathered
// are passed over, with a key block and without, whether or not the grid's signals are held back
// (a store transaction holds them for its whole run).
TEST(RecordKeys, KeysThatReachTheShownFolderAfterItsKeysWereGatheredArePassedOver)
{
    using Change = std::function<void(Grid&)>;
    const struct {
        const char* name;
        Change change;
        std::int32_t expected; // the key after 3
    } cases[] = {
        {"a record appended", [](Grid& g) { addRecord(g, {{"Key", "4"}}); }, 5},
        {"a key cell written", [](Grid& g) { g.setText(1, u"Key", QStringLiteral("4")); }, 5},
        {"a record inserted above the others",
         [](Grid& g) {
             QStringList cells(g.Cols(), QString());
             cells[g.colIndexOf(u"Key")] = QStringLiteral("4");
             g.AddItem(cells, 1);
         },
         5},
        {"a record's cells written at once",
         [](Grid& g) {
             std::vector<QByteArrayView> cells(static_cast<size_t>(g.Cols()));
             cells[static_cast<size_t>(g.colIndexOf(u"Key"))] = "4";
             g.setRows(g.Rows() + 1);
             g.setRowCells(g.Rows() - 1, cells);
         },
         5},
        {"the Key column moved",
         [](Grid& g) {
             g.moveCol(g.colIndexOf(u"Key"), 0);
             g.setText(1, u"Key", QStringLiteral("4"));
         },
         5},
        {"an odd key cell", [](Grid& g) { g.setText(1, u"Key", QStringLiteral("04")); }, 4},
    };
    for (const bool inBlock : {false, true}) {
        for (const bool held : {false, true}) {
            for (const auto& c : cases) {
                SCOPED_TRACE(std::string(c.name) + (inBlock ? ", in a key block" : "") + (held ? ", signals held" : ""));
                rkFresh();
                writeBytes(rkCounterPath(), rkCounterBytes(900000));
                rkKeys(fromgrid(), {"1", "2"});
                std::optional<RecordKeyBlock> block;
                if (inBlock)
                    block.emplace();
                std::optional<Grid::UpdateGuard> guard;
                if (held)
                    guard.emplace(fromgrid());
                EXPECT_EQ(getnextkey(), 3);
                addRecord(fromgrid(), {{"Key", "3"}});
                c.change(fromgrid());
                EXPECT_EQ(getnextkey(), c.expected);
            }
        }
    }
}

TEST(RecordKeys, KeysOfAShownFolderEmptiedOrLoadedAnewAreFreeAgain)
{
    rkFresh();
    writeBytes(rkCounterPath(), rkCounterBytes(900000));
    rkKeys(fromgrid(), {"1", "2"});
    EXPECT_EQ(getnextkey(), 3);
    // Emptied as a folder without a file loads: its keys are no longer in use.
    fromgrid().setRows(1);
    fromgrid().Clear();
    writeDefaultKeyRow(fromgrid());
    writeBytes(rkCounterPath(), rkCounterBytes(900000));
    EXPECT_EQ(getnextkey(), 1);

    // Loaded anew with other records: theirs are the keys in use.
    Grid other;
    writeDefaultKeyRow(other);
    rkKeys(other, {"2"});
    const QString path = g().apppath + QStringLiteral("/Data/other.dat");
    other.SaveGrid(path);
    fromgrid().LoadGrid(path);
    fromgrid().setColKeysFromRow0();
    writeBytes(rkCounterPath(), rkCounterBytes(900000));
    EXPECT_EQ(getnextkey(), 1);
    EXPECT_EQ(getnextkey(), 3);
}

// A large shown folder's keys are read in runs of its rows side by side: a key is passed over
// whichever run holds its record, and a record without a key (here a cell that only starts like
// one) leaves its number free, at the folder's ends and around any run's bounds alike.
TEST(RecordKeys, EveryKeyOfALargeShownFolderIsPassedOverWhicheverPartHoldsIt)
{
    constexpr int kRecords = 99999;
    const int noKeys[] = {1, 24999, 25000, 25001, 33333, 33334, 49999, 50000, 50001, 66667, 66668, 75000, 75001, kRecords};
    std::vector<QByteArray> keys(static_cast<size_t>(kRecords));
    for (int i = 0; i < kRecords; ++i)
        keys[static_cast<size_t>(i)] = QByteArray::number(i + 1);
    const auto folderWithout = [&keys](int noKey) {
        rkFresh();
        writeBytes(rkCounterPath(), rkCounterBytes(900000));
        Grid& grid = fromgrid();
        const size_t keyCol = static_cast<size_t>(grid.colIndexOf(u"Key"));
        const QByteArray odd = QByteArray::number(noKey) + "\n";
        std::vector<std::vector<QByteArrayView>> rows(keys.size(), std::vector<QByteArrayView>(static_cast<size_t>(grid.Cols())));
        for (size_t i = 0; i < keys.size(); ++i)
            rows[i][keyCol] = static_cast<int>(i) + 1 == noKey ? QByteArrayView(odd) : QByteArrayView(keys[i]);
        grid.AddRowCells(rows);
    };
    folderWithout(0);
    EXPECT_EQ(getnextkey(), kRecords + 1) << "every number up to the last record's is in use";
    for (const int noKey : noKeys) {
        SCOPED_TRACE(noKey);
        folderWithout(noKey);
        EXPECT_EQ(getnextkey(), noKey);
        EXPECT_EQ(getnextkey(), kRecords + 1);
    }
}

// The first key after a million-record folder's load, where memory runs short once the folder's
// rows are read side by side: the failure comes back to the caller (a posted record then told as
// not recorded), and the program does not end on it with readers of the rows still running.
TEST(RecordKeysDeathTest, AKeyWithoutTheMemoryToGatherALargeFoldersKeysIsAFailureNotTheProgramsEnd)
{
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "the address sanitizer maps more address space than the limit below leaves";
#else
    if (std::thread::hardware_concurrency() < 2)
        GTEST_SKIP() << "the rows are read by the calling thread alone here";
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            constexpr int kRecords = 1000000;
            // Each large block its own mapping, and small stacks, so that the limit below is counted
            // in the gathering's own blocks: room for the readers and their parts of the keys (a
            // quarter of the folder each), not for the whole folder's keys.
            ::mallopt(M_MMAP_THRESHOLD, 64 * 1024);
            pthread_attr_t attr;
            ::pthread_attr_init(&attr);
            ::pthread_attr_setstacksize(&attr, 256 * 1024);
            ::pthread_setattr_default_np(&attr);
            rkFresh();
            writeBytes(rkCounterPath(), rkCounterBytes(1));
            // The folder's texts are kept: memory they gave back would hold the keys gathered.
            Grid& grid = fromgrid();
            const size_t keyCol = static_cast<size_t>(grid.colIndexOf(u"Key"));
            std::vector<QByteArray> keys(static_cast<size_t>(kRecords));
            std::vector<std::vector<QByteArrayView>> rows(keys.size(),
                                                          std::vector<QByteArrayView>(static_cast<size_t>(grid.Cols())));
            for (size_t i = 0; i < keys.size(); ++i) {
                keys[i] = QByteArray::number(static_cast<int>(i) + 2);
                rows[i][keyCol] = keys[i];
            }
            grid.AddRowCells(rows);
            constexpr rlim_t kKeys = kRecords * sizeof(std::int32_t);
            rlimit was{};
            ::getrlimit(RLIMIT_AS, &was);
            rlimit tight = was;
            tight.rlim_cur = bm::test::mappedBytes() + kKeys * 3 / 4 + 3 * (384 * 1024) + kKeys / 4;
            ::setrlimit(RLIMIT_AS, &tight);
            int outcome = 3; // a key issued: nothing ran short, nothing was tried
            try {
                getnextkey();
            } catch (const std::bad_alloc&) {
                outcome = 0;
            }
            ::setrlimit(RLIMIT_AS, &was);
            std::_Exit(outcome);
        },
        ::testing::ExitedWithCode(0), "");
#endif
}

TEST(RecordKeys, AKeyWhoseRecordLeftTheShownFolderIsFreeAgain)
{
    rkFresh();
    rkKeys(fromgrid(), {"1", "2", "3", "3"});
    writeBytes(rkCounterPath(), rkCounterBytes(900000));
    EXPECT_EQ(getnextkey(), 4);   // handed out; its record never reaches the folder
    {
        const Grid::UpdateGuard held(fromgrid());
        fromgrid().RemoveItem(2);                               // the record keyed 2 moved away
        fromgrid().setText(3, u"Key", QStringLiteral("7"));     // one of the two keyed 3 keyed anew
        fromgrid().removeRows({1});                             // the record keyed 1 deleted
    }
    const std::vector<std::int32_t> expected = {1, 2, 5, 6, 8};
    for (const std::int32_t key : expected) {
        writeBytes(rkCounterPath(), rkCounterBytes(900000));
        EXPECT_EQ(getnextkey(), key);
        addRecord(fromgrid(), {{"Key", QByteArray::number(key).constData()}});
    }
}

// Past the counted range each key is the skip rule's answer, and a key block still writes the
// counter once for many keys.
TEST(RecordKeys, PastTheCountedRangeAKeyBlockWritesTheCounterOnceForManyKeys)
{
    rkFresh();
    // A shown folder holding every key from 1 to 900,010, as a seller's folders do after years.
    Grid& shown = fromgrid();
    shown.setCols(1);
    std::vector<RowBytes> rows;
    rows.push_back(Grid::packRow({QByteArray("Key")}));
    for (int key = 1; key <= 900010; ++key)
        rows.push_back(Grid::packRow({QByteArray::number(key)}));
    shown.replaceAll(static_cast<int>(rows.size()), 1, std::move(rows));
    shown.setColKeysFromRow0();
    writeBytes(rkCounterPath(), rkCounterBytes(900000));

    std::vector<std::int32_t> issued;
    QByteArray reserved;
    {
        RecordKeyBlock block;
        for (int i = 0; i < 10; ++i) {
            issued.push_back(getnextkey());
            if (i == 0)
                reserved = fileBytes(rkCounterPath());
            EXPECT_EQ(fileBytes(rkCounterPath()), reserved) << "the counter was written again for key " << issued.back();
        }
    }
    EXPECT_EQ(issued, (std::vector<std::int32_t>{900011, 900012, 900013, 900014, 900015, 900016, 900017, 900018,
                                                 900019, 900020}));
    EXPECT_EQ(fileBytes(rkCounterPath()), rkCounterBytes(900020));

    // Stopped inside the block, the next start begins again at 1 and passes over the keys in use.
    writeBytes(rkCounterPath(), reserved);
    for (std::int32_t key : issued)
        rkKeys(shown, {QByteArray::number(key).constData()});
    EXPECT_EQ(getnextkey(), 900021);
}

TEST(KeysInUse, TheFirstFreeNumberIsTheOneTheKeysHeldGiveAsKeysComeAndGo)
{
    std::mt19937 rng(45);
    for (int round = 0; round < 200; ++round) {
        SCOPED_TRACE(round);
        // Keys crowded into a small range, so that runs touch, join and bridge each other, holes
        // open and close, and keys are held twice.
        const int range = 1 + static_cast<int>(rng() % 60);
        std::multiset<std::int64_t> model;
        std::vector<std::int32_t> built;
        for (int i = static_cast<int>(rng() % 40); i > 0; --i) {
            const auto key = static_cast<std::int32_t>(1 + rng() % range);
            built.push_back(key);
            model.insert(key);
        }
        KeysInUse keys;
        keys.build(built);
        const auto firstFree = [&model](std::int64_t from) { return firstFreeIn(model, from); };
        for (int i = 0; i < 60; ++i) {
            const std::int64_t key = 1 + static_cast<std::int64_t>(rng() % (range + 2));
            const bool adds = rng() % 2 == 0;
            if (adds) {
                keys.add(key);
                model.insert(key);
            } else {
                keys.remove(key);
                if (const auto held = model.find(key); held != model.end())
                    model.erase(held);
            }
            for (std::int64_t from = 1; from <= range + 4; ++from)
                ASSERT_EQ(keys.firstFreeFrom(from), firstFree(from))
                    << "from " << from << " after " << (adds ? "adding " : "removing ") << key;
        }
    }
    // At the top of the range: a run up to the largest 32-bit key leaves nothing free above it.
    KeysInUse top;
    top.build({2147483646, 2147483647});
    EXPECT_EQ(top.firstFreeFrom(2147483646), 2147483648LL);
    EXPECT_EQ(top.firstFreeFrom(1), 1);
}

// A folder's many keys, anywhere in the 32-bit range, with runs across every power of two and keys
// held twice, give the same free numbers as the keys one by one.
TEST(KeysInUse, ManyKeysFromTheWholeRangeGiveTheFreeNumbersTheyLeave)
{
    std::mt19937 rng(75);
    std::vector<std::int32_t> built;
    for (int i = 0; i < 20000; ++i)
        built.push_back(static_cast<std::int32_t>(1 + rng() % 2147483647u));
    for (std::int64_t edge = 2; edge <= 1073741824; edge *= 2) {
        for (std::int64_t k = edge - 2; k <= edge + 1; ++k)
            built.push_back(static_cast<std::int32_t>(k));
        built.push_back(static_cast<std::int32_t>(edge));
    }
    built.push_back(2147483647);
    const std::set<std::int64_t> model(built.begin(), built.end());
    KeysInUse keys;
    keys.build(built);
    for (const std::int64_t key : model) {
        for (const std::int64_t from : {key - 1, key, key + 1})
            ASSERT_EQ(keys.firstFreeFrom(from), firstFreeIn(model, from)) << "from " << from;
    }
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

TEST(RecordKeys, TheRepairCountsKeysAFoldersChangeJournalHoldsWhileItsCheckpointCannotWrite)
{
    rkFresh();
    storekit::JournalEverySave journal;
    Grid paid;
    writeDefaultKeyRow(paid);
    for (int key = 1; key <= 40; ++key)
        addRecord(paid, {{"Key", QByteArray::number(key).constData()}});
    paid.SaveGrid(folderfilepath(QStringLiteral("ST-Paid")));
    ASSERT_TRUE(loadtogrid(QStringLiteral("ST-Paid")));
    rkKeys(togrid(), {"500"});
    ASSERT_TRUE(savetogrid(QStringLiteral("ST-Paid")));
    ASSERT_TRUE(folderFileHasJournal(togrid().tableFile())) << "the record waits in the change journal";
    writeBytes(rkCounterPath(), QByteArray("xx"));
    g().currentfolderkey = QStringLiteral("ST-Shipped");
    rkTree({"ST-Shipped", "ST-Paid"});

    storekit::CheckpointsCannotWrite fullDisk;
    EXPECT_EQ(getnextkey(), 501);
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
            bm::test::ScriptedDialogHost dialogs;   // the repair shows nothing: the command shows its failure
            try {
                const std::int32_t key = getnextkey();
                ADD_FAILURE() << "issued key " << key;
            } catch (const RecordKeyError& e) {
                EXPECT_TRUE(QString::fromUtf8(e.what()).contains(QString::fromUtf8(c.named))) << e.what();
                EXPECT_EQ(e.failure().title, QStringLiteral("Critical Error"));
                EXPECT_EQ(e.failure().shownText(),
                          QStringLiteral("Cannot Find Keynumber ! Reboot ! ") + QString::fromUtf8(e.what()));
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
