#include "core/folderjournal.h"

#include "core/folderstore.h"
#include "core/globals.h"
#include "core/helpers.h"
#include "core/recordgrids.h"
#include "core/recordmodel.h"
#include "core/recordtotals.h"
#include "core/settings.h"
#include "core/statusmoves.h"
#include "core/storetransaction.h"
#include "platform/clock.h"
#include "platform/grid.h"
#include "platform/linescan.h"
#include "platform/savefile.h"
#include "platform/sha256.h"
#include "platform/tablefile.h"
#include "storekit.h"
#include "support/scripteddialoghost.h"
#include "support/testenv.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <cerrno>
#include <random>
#include <string>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace bm::folderjournal_test {
namespace {

using storekit::addRecord;
using storekit::cell;
using storekit::columnTexts;
using storekit::fileBytes;
using storekit::writeBytes;

const QString kCurrent = QStringLiteral("ST-Current & Recent");
const QString kPaid = QStringLiteral("ST-Paid");

// The folder file of a key as it lies on disk (folderfilepath would bring it up to date first).
QString fjRawPath(const QString& folderKey)
{
    return g().apppath + QStringLiteral("/Data/") + safefilename(statusnameofkey(folderKey)) + QStringLiteral(".dat");
}

// How many entries the journal holds (each begins a line with its magic word).
int fjEntries()
{
    const QByteArray bytes = fileBytes(folderJournalPath());
    return static_cast<int>(bytes.startsWith("BMCHG\t")) + static_cast<int>(bytes.count("\nBMCHG\t"));
}

// The program's memory of the journal goes, as in a kill; its file stays for the next start.
void fjForget()
{
    resetFolderJournal();
}

class FolderJournal : public ::testing::Test
{
protected:
    static constexpr int kRecords = 40;
    int appends = 0;

    void SetUp() override
    {
        storekit::freshRecordStore();
        clock().setNow(QDateTime(QDate(2005, 3, 5), QTime(9, 0)));
        setFolderJournalMinimumForTests(0);
        setFolderJournalProbe([this](JournalStep step) { appends += step == JournalStep::Append ? 1 : 0; });
        g().currentfolderkey = kCurrent;
        // Enough records that a few changed rows stay well within a quarter of the file.
        for (int i = 1; i <= kRecords; ++i) {
            const QByteArray n = QByteArray::number(i);
            addRecord(fromgrid(), {{"Key", n.constData()}, {"Item #", ("item" + n).constData()}, {"Current Bid", "10"},
                                   {"Qty", "1"}, {"Status", "Congratulations Sent"}});
        }
        ASSERT_TRUE(savefolder(kCurrent));
        // Loaded, the grid holds its file row for row: its saves can name their rows.
        ASSERT_TRUE(loadfolder(kCurrent));
        appends = 0;
    }
    void TearDown() override
    {
        setFolderJournalMinimumForTests(-1);
        setFolderJournalProbe({});
        setSaveStepFailureForTests({});
    }

    // The seller's move of `rows` of the shown folder to "Paid".
    static void moveToPaid(const std::vector<int>& rows)
    {
        fromgrid().setSelectedRows(rows);
        test::ScriptedDialogHost host;
        host.expectMessage("Confirm Status Update", test::TextMatch(), MsgResult::Yes);
        updateselectedstatus(kPaid);
    }

    // The files a clean run writes for the move (saved whole); then both files as they were, the
    // shown folder loaded again.
    std::pair<QByteArray, QByteArray> filesOfACleanMove(const std::vector<int>& rows)
    {
        const QByteArray oldCurrent = fileBytes(fjRawPath(kCurrent));
        const QByteArray oldPaid = fileBytes(fjRawPath(kPaid));
        setFolderJournalMinimumForTests(-1);
        moveToPaid(rows);
        EXPECT_EQ(appends, 0);
        const std::pair<QByteArray, QByteArray> files{fileBytes(fjRawPath(kCurrent)), fileBytes(fjRawPath(kPaid))};
        writeBytes(fjRawPath(kCurrent), oldCurrent);
        writeBytes(fjRawPath(kPaid), oldPaid);
        setFolderJournalMinimumForTests(0);
        EXPECT_TRUE(loadfolder(kCurrent));
        return files;
    }

    // "Paid" with records p1 .. p<records>.
    QStringList writePaid(int records = kRecords)
    {
        Grid target;
        writeDefaultKeyRow(target);
        QStringList keys;
        for (int i = 1; i <= records; ++i) {
            keys.append(QStringLiteral("p%1").arg(i));
            addRecord(target, {{"Key", keys.back().toUtf8().constData()}, {"Status", "Paid"}});
        }
        saveTableFile(fjRawPath(kPaid), target);
        return keys;
    }
};

TEST_F(FolderJournal, AFewChangedRowsAreAppendedAndTheFileIsUpToDateAfterTheCheckpoint)
{
    const QByteArray before = fileBytes(fjRawPath(kCurrent));
    fromgrid().setText(3, QStringLiteral("Current Bid"), QStringLiteral("12.50"));
    ASSERT_TRUE(savefolder(kCurrent));

    EXPECT_EQ(appends, 1);
    EXPECT_EQ(fileBytes(fjRawPath(kCurrent)), before) << "the save is the journal's entry";
    EXPECT_EQ(fjEntries(), 1);
    EXPECT_TRUE(folderFileHasJournal(fjRawPath(kCurrent)));

    checkpointFolderFiles();
    EXPECT_EQ(fileBytes(fjRawPath(kCurrent)), serializeTable(fromgrid()));
    EXPECT_FALSE(QFileInfo::exists(folderJournalPath())) << "at rest there is no journal";
    EXPECT_TRUE(fromgrid().holdsUnchanged(fjRawPath(kCurrent))) << "the grid holds the checkpointed file";
}

TEST_F(FolderJournal, RandomChangesReachTheFileAsAWholeSaveWritesThemByCheckpointAndByReplay)
{
    std::mt19937 random(63);
    int nextKey = 100;
    const QStringList texts{QStringLiteral("plain"), QStringLiteral("tab\there"), QStringLiteral("two\nlines"),
                            QStringLiteral("back\\slash"), QString(), QStringLiteral("ünïcode")};
    const QStringList columns{QStringLiteral("Current Bid"), QStringLiteral("Status"), QStringLiteral("Key"),
                              QStringLiteral("Item Notes")};
    QByteArray saved = fileBytes(fjRawPath(kCurrent));
    for (int round = 0; round < 40; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        Grid& grid = fromgrid();
        const int changes = 1 + static_cast<int>(random() % 4);
        for (int i = 0; i < changes; ++i) {
            const int rows = grid.Rows() - 1;
            switch (random() % 4) {
            case 0: // a cell edited (a key too)
                if (rows > 0)
                    grid.setText(1 + static_cast<int>(random() % rows), columns[static_cast<int>(random() % 4)],
                                 texts[static_cast<int>(random() % texts.size())]);
                break;
            case 1: { // a few records removed, an edited one among them now and then
                std::vector<int> going;
                for (int n = 0; n < 3 && rows > 2; ++n)
                    going.push_back(1 + static_cast<int>(random() % rows));
                std::sort(going.begin(), going.end());
                going.erase(std::unique(going.begin(), going.end()), going.end());
                grid.removeRows(going);
                break;
            }
            case 2: // a record added at the end
                addRecord(grid, {{"Key", QByteArray::number(nextKey++).constData()}, {"Status", "new"}});
                break;
            default: // a record edited, then removed
                if (rows > 2) {
                    const int row = 1 + static_cast<int>(random() % rows);
                    grid.setText(row, QStringLiteral("Key"), QStringLiteral("renamed"));
                    grid.RemoveItem(row);
                }
                break;
            }
        }
        const int before = appends;
        const QByteArray whole = serializeTable(grid);
        ASSERT_TRUE(savefolder(kCurrent));
        // Rows added and removed again between two saves change nothing the file holds.
        EXPECT_EQ(appends - before, whole != saved ? 1 : 0) << "a save that changes the folder is one append";
        saved = whole;
        if (round % 10 == 9) {
            checkpointFolderFiles();
            EXPECT_EQ(fileBytes(fjRawPath(kCurrent)), whole) << "checkpointed";
        } else if (round % 10 == 4) {
            // A start after a kill: the file and the journal alone.
            fjForget();
            const QByteArray file = fileBytes(fjRawPath(kCurrent));
            // The folder shrinks as the rounds remove records: its last save may have passed a
            // quarter of it and been checkpointed with the save.
            const bool journaled = QFileInfo::exists(folderJournalPath());
            FolderJournalRecovery recovery = recoverFolderJournal();
            EXPECT_EQ(recovery.files, journaled ? QStringList{fjRawPath(kCurrent)} : QStringList{});
            EXPECT_EQ(fileBytes(fjRawPath(kCurrent)), file) << "the start writes no folder";
            ASSERT_TRUE(loadfolder(kCurrent));
            EXPECT_EQ(serializeTable(fromgrid()), whole) << "replayed into the loaded folder";
            checkpointFolderFiles();
            EXPECT_EQ(fileBytes(fjRawPath(kCurrent)), whole) << "replayed and checkpointed";
            EXPECT_FALSE(QFileInfo::exists(folderJournalPath()));
        }
    }
}

TEST_F(FolderJournal, ATailCutShortIsIgnoredFromTheLastWholeEntryAndSaidOnce)
{
    // A kill cuts the last append short; a byte of it that never reached the disk whole leaves its
    // length but not its checksum.
    const struct {
        const char* what;
        int cut;
        bool changeAByte;
    } damages[] = {
        {"its last line feed cut", 1, false},
        {"its last rows cut", 30, false},
        {"its last 200 bytes cut", 200, false},
        {"a byte of its rows changed", 0, true},
    };
    for (const auto& damage : damages) {
        SCOPED_TRACE(damage.what);
        const int cut = damage.cut;
        ASSERT_TRUE(loadfolder(kCurrent));
        fromgrid().setText(2, QStringLiteral("Status"), QStringLiteral("first %1").arg(damage.what));
        ASSERT_TRUE(savefolder(kCurrent));
        const QByteArray afterFirst = serializeTable(fromgrid());
        fromgrid().setText(5, QStringLiteral("Status"), QStringLiteral("second"));
        addRecord(fromgrid(), {{"Key", "77"}});
        ASSERT_TRUE(savefolder(kCurrent));
        ASSERT_EQ(fjEntries(), 2);

        QByteArray journal = fileBytes(folderJournalPath());
        if (damage.changeAByte) {
            const qsizetype at = journal.lastIndexOf("second");
            ASSERT_GT(at, journal.indexOf("\nBMCHG\t"));
            journal[at] = 'S';
        }
        writeBytes(folderJournalPath(), journal.left(journal.size() - cut));
        fjForget();
        {
            test::ScriptedDialogHost host;
            host.expectMessage("Last Change Not Saved", test::TextMatch(), MsgResult::Ok);
            EXPECT_TRUE(recoverFolderJournal().damagedTail);
        }
        // Cut back to the whole entry, so that a change saved now follows it and a start says it once.
        EXPECT_EQ(fjEntries(), 1);
        fjForget();
        EXPECT_FALSE(recoverFolderJournal().damagedTail);
        checkpointFolderFiles();
        EXPECT_EQ(fileBytes(fjRawPath(kCurrent)), afterFirst);
        EXPECT_FALSE(QFileInfo::exists(folderJournalPath()));
    }
}

TEST_F(FolderJournal, AJournalWhoseRowsDoNotFitTheirFileChangesNothingAndIsKeptAside)
{
    fromgrid().setText(4, QStringLiteral("Status"), QStringLiteral("changed"));
    ASSERT_TRUE(savefolder(kCurrent));
    const QByteArray file = fileBytes(fjRawPath(kCurrent));
    const QByteArray journal = fileBytes(folderJournalPath());
    const qsizetype headerEnd = journal.indexOf('\n');
    const QByteArray saved = journal.mid(headerEnd + 1, journal.size() - headerEnd - 2);
    ASSERT_TRUE(saved.contains("\nR\t4\t4\t"));
    const struct {
        const char* what;
        const char* row;
    } cases[] = {
        {"another key at that row: the row there is not the one it changed", "\nR\t4\t5\t"},
        {"a row past the end of the folder", "\nR\t4000\t4\t"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        QByteArray payload = saved;
        payload.replace("\nR\t4\t4\t", c.row);
        // The part's line ends with its rows' byte count.
        const qsizetype partEnd = payload.indexOf('\n');
        QList<QByteArray> part = payload.left(partEnd).split('\t');
        part.last() = QByteArray::number(part.last().toLongLong() + payload.size() - saved.size());
        payload = part.join('\t') + payload.mid(partEnd);
        QList<QByteArray> header = journal.left(headerEnd).split('\t');
        header[2] = QByteArray::number(payload.size());
        header[3] = sha256hex(payload);
        writeBytes(folderJournalPath(), header.join('\t') + '\n' + payload + '\n');
        fjForget();

        FolderJournalRecovery recovery;
        {
            test::ScriptedDialogHost host;
            host.expectMessage("Error Loading Data :(", test::containing("do not fit"), MsgResult::Ok);
            recovery = recoverFolderJournal();
        }
        EXPECT_EQ(fileBytes(fjRawPath(kCurrent)), file) << "no folder changed";
        EXPECT_FALSE(QFileInfo::exists(folderJournalPath()));
        ASSERT_FALSE(recovery.keptAs.isEmpty());
        EXPECT_TRUE(QFileInfo::exists(recovery.keptAs));
        QFile::remove(recovery.keptAs);
    }
}

TEST_F(FolderJournal, AStatusMoveOfAFewRecordsIsOneEntryNamingBothFolders)
{
    const QStringList paidKeys = writePaid();
    const QByteArray oldPaid = fileBytes(fjRawPath(kPaid));
    const QByteArray oldCurrent = fileBytes(fjRawPath(kCurrent));
    const auto [current, paid] = filesOfACleanMove({2, 6});

    moveToPaid({2, 6});
    EXPECT_EQ(appends, 1);
    EXPECT_EQ(fjEntries(), 1);
    EXPECT_EQ(fileBytes(folderJournalPath()).count("\nF\t"), 2) << "both folders in the one entry";
    EXPECT_EQ(fileBytes(fjRawPath(kCurrent)), oldCurrent);
    EXPECT_EQ(fileBytes(fjRawPath(kPaid)), oldPaid);

    // Replayed at the next start and checkpointed, as the clean run wrote them.
    fjForget();
    recoverFolderJournal();
    checkpointFolderFiles();
    EXPECT_EQ(fileBytes(fjRawPath(kCurrent)), current);
    EXPECT_EQ(fileBytes(fjRawPath(kPaid)), paid);
    EXPECT_EQ(columnTexts(*storekit::readFolderFile(fjRawPath(kPaid)), "Key"), paidKeys + QStringList({"2", "6"}));
}

TEST_F(FolderJournal, AFewRecordsMovedFromALargeFolderIntoASmallOneRewriteNeither)
{
    writePaid(2);
    const auto [current, paid] = filesOfACleanMove({2, 6});
    const QByteArray oldPaid = fileBytes(fjRawPath(kPaid));
    const QByteArray oldCurrent = fileBytes(fjRawPath(kCurrent));
    // The shown folder is large enough to be journaled; the target lies far below that size.
    setFolderJournalMinimumForTests(oldCurrent.size());
    ASSERT_LT(oldPaid.size() * 4, oldCurrent.size());

    moveToPaid({2, 6});
    EXPECT_EQ(appends, 1);
    EXPECT_EQ(fileBytes(fjRawPath(kCurrent)), oldCurrent) << "the large folder is not rewritten";
    EXPECT_EQ(fileBytes(fjRawPath(kPaid)), oldPaid) << "nor the small one, whose rows came in the same entry";

    // A small folder's own change alone is still saved whole.
    ASSERT_TRUE(loadfolder(kPaid));
    fromgrid().setText(1, QStringLiteral("Status"), QStringLiteral("small"));
    ASSERT_TRUE(savefolder(kPaid));
    EXPECT_EQ(appends, 1);
    EXPECT_EQ(fileBytes(fjRawPath(kPaid)), serializeTable(fromgrid()));
    fromgrid().setText(1, QStringLiteral("Status"), QStringLiteral("Paid"));
    ASSERT_TRUE(savefolder(kPaid));

    fjForget();
    recoverFolderJournal();
    checkpointFolderFiles();
    EXPECT_EQ(fileBytes(fjRawPath(kCurrent)), current);
    EXPECT_EQ(fileBytes(fjRawPath(kPaid)), paid);
}

// The first journaled save after a load names its file by the bytes that load read, not by reading
// the file again: bytes put in place under the same stamp (inode, size, time written) after the load
// are not what the digest names (a copy of the data folder is matched to its parts by it).
TEST_F(FolderJournal, TheFirstSaveAfterALoadNamesTheBytesTheLoadRead)
{
    const QString path = fjRawPath(kCurrent);
    const QByteArray loaded = fileBytes(path);
    struct stat st {};
    ASSERT_EQ(::stat(QFile::encodeName(path).constData(), &st), 0);
    const qsizetype at = loaded.indexOf("Congratulations Sent");
    ASSERT_GE(at, 0);
    const int fd = ::open(QFile::encodeName(path).constData(), O_WRONLY);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::pwrite(fd, "X", 1, at), 1);
    ::close(fd);
    const struct timespec times[2] = {st.st_atim, st.st_mtim};
    ASSERT_EQ(::utimensat(AT_FDCWD, QFile::encodeName(path).constData(), times, 0), 0);
    ASSERT_NE(fileBytes(path), loaded);

    fromgrid().setText(3, QStringLiteral("Current Bid"), QStringLiteral("12.50"));
    ASSERT_TRUE(savefolder(kCurrent));
    ASSERT_EQ(appends, 1);
    const QByteArray journal = fileBytes(folderJournalPath());
    const qsizetype head = journal.indexOf("\nF\t");
    ASSERT_GE(head, 0);
    EXPECT_EQ(journal.mid(head + 1).split('\t').value(2), sha256hex(loaded));
}

TEST_F(FolderJournal, MovesIntoALargeFolderSaveTheirRowsWithoutRewritingOrRereadingIt)
{
    // Large enough that the moved rows stay within a quarter of it.
    const QStringList paidKeys = writePaid(400);
    const QByteArray oldPaid = fileBytes(fjRawPath(kPaid));
    const auto move = [](std::vector<int> rows) {
        fromgrid().setSelectedRows(rows);
        test::ScriptedDialogHost host;
        host.expectMessage("Confirm Status Update", test::TextMatch(), MsgResult::Yes);
        updateselectedstatus(kPaid);
    };
    move({2, 6});
    EXPECT_FALSE(holdsfolder(togrid(), kPaid)) << "the rows were added to the target without loading it";
    // Record 9 now holds key "2", which the first move put into the target for another sale: the
    // target's copy takes a new key and both stay.
    fromgrid().setText(7, QStringLiteral("Key"), QStringLiteral("2"));
    move({7, 8});
    move({1});

    EXPECT_EQ(appends, 3);
    EXPECT_EQ(fileBytes(fjRawPath(kPaid)), oldPaid) << "each move is its entry; the target is not checkpointed";
    EXPECT_EQ(fjEntries(), 3);
    checkpointFolderFiles();
    const std::unique_ptr<Grid> paid = storekit::readFolderFile(fjRawPath(kPaid));
    const QStringList keys = columnTexts(*paid, "Key");
    ASSERT_EQ(keys.size(), paidKeys.size() + 5);
    EXPECT_EQ(keys.mid(0, paidKeys.size()), paidKeys);
    EXPECT_EQ(keys.mid(paidKeys.size() + 1), QStringList({"6", "2", "10", "1"}));
    EXPECT_NE(keys[paidKeys.size()], QStringLiteral("2")) << "the earlier holder of key 2 took a new key";
    EXPECT_EQ(columnTexts(*paid, "Item #").mid(paidKeys.size()),
              QStringList({"item2", "item6", "item9", "item10", "item1"}));
    EXPECT_EQ(columnTexts(*storekit::readFolderFile(fjRawPath(kCurrent)), "Key"), columnTexts(fromgrid(), "Key"));
    EXPECT_EQ(fromgrid().Rows() - 1, kRecords - 5);
}

// A move into a folder not loaded adds its rows without loading it only while none of the moved
// keys is in the target already or twice among them; else it loads the target, which writes the
// same record over, gives another sale's holder a new key, and doubles nothing.
TEST_F(FolderJournal, AMoveIntoAFolderNotLoadedMeetsTheKeysItHoldsAsALoadedOneDoes)
{
    struct Case {
        const char* name;
        std::vector<std::pair<int, QString>> shownKeys;   // rows of the shown folder given another key
        std::vector<std::pair<QString, QString>> paid;     // extra records of "Paid": key, item
        std::vector<int> rows;
        bool loadsTarget;
        QStringList addedKeys;    // after "Paid"'s own records, as a load finds them; "*" a new key
        QStringList addedItems;
    };
    const std::vector<Case> cases = {
        {"new keys", {}, {}, {3, 5, 8}, false, {"3", "5", "8"}, {"item3", "item5", "item8"}},
        {"the same record in either letter case", {{3, "Q9"}}, {{"q9", "item3"}}, {3, 8}, true, {"Q9", "8"},
         {"item3", "item8"}},
        {"another sale's key", {}, {{"5", "other"}}, {5, 8}, true, {"*", "5", "8"}, {"other", "item5", "item8"}},
        {"two moved records sharing a key", {{10, "8"}}, {}, {8, 10}, true, {"*", "8"}, {"item8", "item10"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fromgrid().setRows(1);
        togrid().setRows(1);
        SetUp();
        Grid target;
        writeDefaultKeyRow(target);
        for (int i = 1; i <= 400; ++i)
            addRecord(target, {{"Key", QStringLiteral("p%1").arg(i).toUtf8().constData()}, {"Status", "Paid"}});
        for (const auto& [key, item] : c.paid)
            addRecord(target, {{"Key", key.toUtf8().constData()}, {"Item #", item.toUtf8().constData()}, {"Status", "Paid"}});
        saveTableFile(fjRawPath(kPaid), target);
        const QStringList paidKeys = columnTexts(target, "Key");
        for (const auto& [row, key] : c.shownKeys)
            fromgrid().setText(row, QStringLiteral("Key"), key);

        moveToPaid(c.rows);
        EXPECT_EQ(holdsfolder(togrid(), kPaid), c.loadsTarget);
        EXPECT_EQ(fromgrid().Rows() - 1, kRecords - static_cast<int>(c.rows.size()));
        const qsizetype kept = paidKeys.size() - static_cast<qsizetype>(c.paid.size());
        for (bool restarted : {false, true}) {
            if (restarted) {
                fjForget();
                recoverFolderJournal();
            }
            togrid().setRows(1);
            ASSERT_TRUE(loadtogrid(kPaid));
            QStringList keys = columnTexts(togrid(), "Key");
            EXPECT_EQ(keys.mid(0, kept), paidKeys.mid(0, kept));
            keys = keys.mid(kept);
            for (qsizetype k = 0; k < keys.size() && k < c.addedKeys.size(); ++k) {
                if (c.addedKeys[k] == QLatin1String("*")) {
                    EXPECT_FALSE(keys[k].isEmpty() || keys.count(keys[k]) > 1) << "a new key of its own";
                    keys[k] = QStringLiteral("*");
                }
            }
            EXPECT_EQ(keys, c.addedKeys);
            EXPECT_EQ(columnTexts(togrid(), "Item #").mid(kept), c.addedItems);
        }
        checkpointFolderFiles();   // the next case starts without a journal
        TearDown();
    }
}

// A folder that no grid holds takes record after record without being loaded: its keys, read once
// with the first move, are kept and grow with what the moves add; a move into another folder in
// between does not lose them. A load, before and after a start, then shows every record once.
TEST_F(FolderJournal, MovesIntoFoldersNotLoadedOneAfterAnotherNeverLoadThem)
{
    const QString shipped = QStringLiteral("ST-Item Shipped");
    const QStringList paidKeys = writePaid(400);
    Grid other;
    writeDefaultKeyRow(other);
    for (int i = 1; i <= 400; ++i)
        addRecord(other, {{"Key", QStringLiteral("s%1").arg(i).toUtf8().constData()}, {"Status", "Item Shipped"}});
    saveTableFile(fjRawPath(shipped), other);
    const QStringList shippedKeys = columnTexts(other, "Key");

    QStringList toPaid, toShipped;
    const auto move = [](const std::vector<int>& rows, const QString& target, QStringList& keys) {
        for (int row : rows)
            keys.append(fromgrid().text(row, u"Key"));
        fromgrid().setSelectedRows(rows);
        test::ScriptedDialogHost host;
        host.expectMessage("Confirm Status Update", test::TextMatch(), MsgResult::Yes);
        updateselectedstatus(target);
        EXPECT_EQ(togrid().Rows(), 1) << "no folder was loaded for the move";
    };
    move({2, 6}, kPaid, toPaid);
    move({3}, shipped, toShipped);
    move({8, 9}, kPaid, toPaid);
    move({1}, kPaid, toPaid);
    move({4, 5}, shipped, toShipped);
    EXPECT_EQ(appends, 5);
    EXPECT_EQ(fromgrid().Rows() - 1, kRecords - 8);

    for (bool restarted : {false, true}) {
        SCOPED_TRACE(restarted ? "after a start" : "in the same run");
        if (restarted) {
            fjForget();
            recoverFolderJournal();
        }
        ASSERT_TRUE(loadtogrid(kPaid));
        EXPECT_EQ(columnTexts(togrid(), "Key"), paidKeys + toPaid);
        togrid().setRows(1);
        ASSERT_TRUE(loadtogrid(shipped));
        EXPECT_EQ(columnTexts(togrid(), "Key"), shippedKeys + toShipped);
        togrid().setRows(1);
    }
}

// The checkpoint writes the file the kept keys describe (its file and the moves' parts): they go on
// to the new file, whose digest it works out, so the next move names the bytes the checkpoint wrote
// without reading the folder again (bytes put in place under the same stamp are not what it names);
// whether the checkpoint ran by itself or within the move whose rows passed a quarter of the folder.
TEST_F(FolderJournal, TheKeysKeptOfAFolderNotLoadedOutliveItsCheckpoint)
{
    const struct {
        const char* name;
        int paidRecords;
        std::vector<int> rows;
        bool checkpointAfter;
    } cases[] = {{"a checkpoint of its own", 400, {2, 6}, true}, {"the move's checkpoint", 40, {2, 3, 4, 5, 6, 7, 8, 9, 10, 11}, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        fromgrid().setRows(1);
        togrid().setRows(1);
        SetUp();
        const QStringList paidKeys = writePaid(c.paidRecords);
        QStringList moved;
        for (int row : c.rows)
            moved.append(fromgrid().text(row, u"Key"));
        moveToPaid(c.rows);
        ASSERT_EQ(togrid().Rows(), 1) << "the move did not load the target";
        if (c.checkpointAfter)
            checkpointFolderFiles();
        const QString path = fjRawPath(kPaid);
        ASSERT_FALSE(folderFileHasJournal(path));
        const QByteArray written = fileBytes(path);
        struct stat st {};
        ASSERT_EQ(::stat(QFile::encodeName(path).constData(), &st), 0);
        const int fd = ::open(QFile::encodeName(path).constData(), O_WRONLY);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(::pwrite(fd, "X", 1, written.indexOf("\tPaid\t") + 1), 1);
        ::close(fd);
        const struct timespec times[2] = {st.st_atim, st.st_mtim};
        ASSERT_EQ(::utimensat(AT_FDCWD, QFile::encodeName(path).constData(), times, 0), 0);
        ASSERT_NE(fileBytes(path), written);

        moved.append(fromgrid().text(1, u"Key"));
        moveToPaid({1});
        EXPECT_EQ(togrid().Rows(), 1) << "no folder was loaded for the move";
        const QByteArray journal = fileBytes(folderJournalPath());
        const qsizetype part = journal.lastIndexOf("\nF\tData/Paid.dat\t");
        ASSERT_GE(part, 0);
        EXPECT_EQ(journal.mid(part + 1).split('\t').value(2), sha256hex(written));
        writeBytes(path, written);
        fjForget();
        recoverFolderJournal();
        ASSERT_TRUE(loadtogrid(kPaid));
        EXPECT_EQ(columnTexts(togrid(), "Key"), paidKeys + moved);
        checkpointFolderFiles();
        TearDown();
    }
}

// The checkpoint of a folder that only gained rows (a move's target no grid holds) copies its file's
// bytes and puts the added rows after them: it writes what a whole save of the folder writes, in the
// same run and from a start's replay, and the next move in the same run names the file by the digest
// of those bytes.
TEST_F(FolderJournal, TheCheckpointOfAFolderThatOnlyGainedRowsWritesWhatAWholeSaveWrites)
{
    for (bool restarted : {false, true}) {
        SCOPED_TRACE(restarted ? "after a start" : "in the same run");
        fromgrid().setRows(1);
        togrid().setRows(1);
        SetUp();
        writePaid(400);
        const QString path = fjRawPath(kPaid);
        // Cells the file writes escaped.
        fromgrid().setText(2, QStringLiteral("Item #"), QStringLiteral("tab\there, back\\slash"));
        moveToPaid({2, 6});
        moveToPaid({1});
        ASSERT_EQ(togrid().Rows(), 1) << "no move loaded the target";
        Grid whole;
        loadFolderFile(whole, path);
        const QByteArray expected = serializeTable(whole);
        ASSERT_EQ(whole.Rows(), 404);
        if (restarted) {
            fjForget();
            recoverFolderJournal();
        }
        checkpointFolderFiles();
        EXPECT_EQ(fileBytes(path), expected);
        EXPECT_FALSE(QFileInfo::exists(folderJournalPath()));

        moveToPaid({3});
        if (!restarted) {
            // The keys kept for the next move name the file by what the copy wrote.
            const QByteArray journal = fileBytes(folderJournalPath());
            const qsizetype part = journal.indexOf("\nF\tData/Paid.dat\t");
            ASSERT_GE(part, 0);
            EXPECT_EQ(journal.mid(part + 1).split('\t').value(2), sha256hex(expected));
        }
        checkpointFolderFiles();
        EXPECT_EQ(columnTexts(*storekit::readFolderFile(path), "Key").mid(400), QStringList({"2", "6", "1", "5"}));
        TearDown();
    }
}

// A folder file with check boxes, which only a whole save writes (the checkpoint that copies a file
// and adds rows after it refuses one), takes moved records as a loaded folder does: it opens
// afterwards, in the same run and after a start, with its records, its check box and the moved
// records once each.
TEST_F(FolderJournal, AFolderFileWithCheckBoxesOpensWithTheRecordsMovedIntoIt)
{
    Grid target;
    writeDefaultKeyRow(target);
    for (int i = 1; i <= 400; ++i)
        addRecord(target, {{"Key", QStringLiteral("p%1").arg(i).toUtf8().constData()}, {"Status", "Paid"}});
    target.setCellChecked(3, 1, CellCheck::Checked);
    saveTableFile(fjRawPath(kPaid), target);
    const QStringList paidKeys = columnTexts(target, "Key");
    moveToPaid({2, 6});
    moveToPaid({1});
    for (bool restarted : {false, true}) {
        SCOPED_TRACE(restarted ? "after a start" : "in the same run");
        if (restarted) {
            fjForget();
            recoverFolderJournal();
        }
        togrid().setRows(1);
        ASSERT_TRUE(loadtogrid(kPaid));
        EXPECT_EQ(columnTexts(togrid(), "Key"), paidKeys + QStringList({"2", "6", "1"}));
        EXPECT_EQ(togrid().CellChecked(3, 1), CellCheck::Checked);
    }
    checkpointFolderFiles();
    const std::unique_ptr<Grid> paid = storekit::readFolderFile(fjRawPath(kPaid));
    EXPECT_EQ(columnTexts(*paid, "Key"), paidKeys + QStringList({"2", "6", "1"}));
    EXPECT_EQ(paid->CellChecked(3, 1), CellCheck::Checked);
    EXPECT_FALSE(QFileInfo::exists(folderJournalPath()));
}

// A folder file whose moved-in records wait in the journal, put back by the seller as a copy of
// itself (the same bytes under another inode and time, as a copy to another disk and back leaves
// it), still holds them: its load in the same run shows them, and the checkpoint writes them.
TEST_F(FolderJournal, AFolderFilePutBackAsACopyOfItselfKeepsTheRecordsTheJournalHoldsForIt)
{
    const QStringList paidKeys = writePaid(400);
    moveToPaid({2, 6});
    ASSERT_EQ(togrid().Rows(), 1) << "the move did not load the target";
    const QString path = fjRawPath(kPaid);
    const QByteArray bytes = fileBytes(path);
    ASSERT_TRUE(QFile::rename(path, path + ".away"));
    writeBytes(path, bytes);
    ASSERT_TRUE(QFile::remove(path + ".away"));

    const QStringList moved{"2", "6"};
    ASSERT_TRUE(loadtogrid(kPaid));
    QStringList keys = columnTexts(togrid(), "Key");
    EXPECT_EQ(keys.mid(0, paidKeys.size()), paidKeys);
    EXPECT_EQ(keys.mid(paidKeys.size()), moved);
    togrid().setRows(1);
    checkpointFolderFiles();
    keys = columnTexts(*storekit::readFolderFile(path), "Key");
    EXPECT_EQ(keys.mid(0, paidKeys.size()), paidKeys);
    EXPECT_EQ(keys.mid(paidKeys.size()), moved);
    EXPECT_FALSE(columnTexts(*storekit::readFolderFile(fjRawPath(kCurrent)), "Key").contains(moved.front()));
}

// The keys kept of a folder not loaded count only while its file is the one they were read from and
// the journal holds for it exactly what the moves added: else the move meets the folder's records as
// a load finds them, and a record holding a moved key there (another sale) takes a new key.
TEST_F(FolderJournal, KeysKeptOfAFolderNotLoadedAreNotTrustedOnceItChangedOtherwise)
{
    const struct {
        const char* name;
        std::function<void()> change;   // puts a record of another sale under key "5" into "Paid"
    } cases[] = {
        {"its file put back from elsewhere",
         [] {
             checkpointFolderFiles();
             const std::unique_ptr<Grid> paid = storekit::readFolderFile(fjRawPath(kPaid));
             addRecord(*paid, {{"Key", "5"}, {"Item #", "other"}, {"Status", "Paid"}});
             saveTableFile(fjRawPath(kPaid) + ".restored", *paid);
             ASSERT_TRUE(QFile::remove(fjRawPath(kPaid)));
             ASSERT_TRUE(QFile::rename(fjRawPath(kPaid) + ".restored", fjRawPath(kPaid)));
         }},
        {"a record of it edited where it was shown and saved through the journal",
         [] {
             ASSERT_TRUE(loadfolder(kPaid));
             fromgrid().setText(7, QStringLiteral("Key"), QStringLiteral("5"));
             fromgrid().setText(7, QStringLiteral("Item #"), QStringLiteral("other"));
             const int before = static_cast<int>(fileBytes(folderJournalPath()).size());
             ASSERT_TRUE(savefolder(kPaid));
             ASSERT_GT(fileBytes(folderJournalPath()).size(), before) << "saved through the journal";
             ASSERT_TRUE(loadfolder(kCurrent));
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        fromgrid().setRows(1);
        togrid().setRows(1);
        SetUp();
        writePaid(400);
        moveToPaid({2});
        ASSERT_EQ(togrid().Rows(), 1) << "the first move keeps Paid's keys without loading it";
        ASSERT_NO_FATAL_FAILURE(c.change());
        ASSERT_EQ(fromgrid().text(4, u"Key"), QStringLiteral("5"));

        moveToPaid({4});
        togrid().setRows(1);
        ASSERT_TRUE(loadtogrid(kPaid));
        const QStringList keys = columnTexts(togrid(), "Key");
        const QStringList items = columnTexts(togrid(), "Item #");
        EXPECT_EQ(keys.count(QStringLiteral("5")), 1) << "one record under the key";
        ASSERT_EQ(items.count(QStringLiteral("other")), 1);
        EXPECT_EQ(keys[items.indexOf(QStringLiteral("item5"))], QStringLiteral("5"));
        EXPECT_FALSE(keys[items.indexOf(QStringLiteral("other"))].isEmpty()) << "the other sale took a new key";
        checkpointFolderFiles();
        TearDown();
    }
}

TEST_F(FolderJournal, AMoveOfAShareOfTheFolderIsOneEntryAndEachFileCountsOnlyItsOwnRows)
{
    // 12 of 40 records: their rows are more than a quarter of the shown folder's file, but all the
    // shown folder's part says is which rows went; the large target takes them well within its quarter.
    writePaid(400);
    const QByteArray oldPaid = fileBytes(fjRawPath(kPaid));
    const QByteArray oldCurrent = fileBytes(fjRawPath(kCurrent));
    std::vector<int> rows;
    for (int r = 1; r <= kRecords; r += 3)
        rows.push_back(r);
    ASSERT_GT(rows.size() * fromgrid().packedRow(1).size(), static_cast<size_t>(oldCurrent.size() / 4));
    const auto [current, paid] = filesOfACleanMove(rows);

    moveToPaid(rows);
    EXPECT_EQ(appends, 1);
    EXPECT_EQ(fromgrid().Rows() - 1, kRecords - static_cast<int>(rows.size()));
    EXPECT_EQ(fileBytes(fjRawPath(kCurrent)), oldCurrent) << "the shown folder was rewritten";
    EXPECT_EQ(fileBytes(fjRawPath(kPaid)), oldPaid) << "the target was rewritten";

    fjForget();
    recoverFolderJournal();
    checkpointFolderFiles();
    EXPECT_EQ(fileBytes(fjRawPath(kCurrent)), current);
    EXPECT_EQ(fileBytes(fjRawPath(kPaid)), paid);
}

// A start after a move reads the folder that lost records; the folder that gained them (rows added
// at its end, which fit any file of its columns) is read by its first load. So its file, damaged in
// place behind the program's back, is found by that load, which keeps the moved records waiting.
TEST_F(FolderJournal, AStartAfterAMoveReadsOnlyTheShownFolderAndTheTargetsLoadKeepsItsRows)
{
    const QStringList paidKeys = writePaid(400);
    moveToPaid({2, 6});
    const QByteArray current = serializeTable(fromgrid());
    const QString paidPath = fjRawPath(kPaid);
    const QByteArray paid = fileBytes(paidPath);
    fjForget();

    // Its last line spoilt in place: same file, size and time written, so the journal's parts still
    // name it by its stamp.
    struct stat before {};
    ASSERT_EQ(::stat(QFile::encodeName(paidPath).constData(), &before), 0);
    {
        QFile file(paidPath);
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        ASSERT_TRUE(file.seek(paid.size() - 4));
        ASSERT_EQ(file.write("XYZ\n"), 4);
    }
    const timespec times[2] = {before.st_atim, before.st_mtim};
    ASSERT_EQ(::utimensat(AT_FDCWD, QFile::encodeName(paidPath).constData(), times, 0), 0);
    const QByteArray spoilt = fileBytes(paidPath);

    {
        test::ScriptedDialogHost quiet;   // nothing to tell: the shown folder's part fits it
        EXPECT_EQ(recoverFolderJournal().files.size(), 2);
        ASSERT_TRUE(loadfolder(kCurrent));
    }
    EXPECT_EQ(serializeTable(fromgrid()), current);
    {
        test::ScriptedDialogHost host;
        host.expectMessage("Error Loading Data :(", test::containing("kept in the change journal"), MsgResult::Ok);
        EXPECT_FALSE(loadtogrid(kPaid));
    }
    EXPECT_EQ(fileBytes(paidPath), spoilt) << "not put aside, nor started empty";
    EXPECT_THROW(checkpointFolderFiles(), TableFileError);
    EXPECT_EQ(fileBytes(fjRawPath(kCurrent)), current) << "the folder that can be checkpointed is";
    ASSERT_TRUE(QFileInfo::exists(folderJournalPath())) << "the moved records wait for their folder";

    // Its file put back whole (another file by its stamp, the same by its content): the next start
    // finds the moved records for it.
    writeBytes(paidPath, paid);
    fjForget();
    recoverFolderJournal();
    ASSERT_TRUE(loadtogrid(kPaid));
    EXPECT_EQ(columnTexts(togrid(), "Key"), paidKeys + QStringList({"2", "6"}));
}

TEST_F(FolderJournal, AStartReplaysInMemoryAndAStopBeforeTheCheckpointLosesNothing)
{
    const QByteArray file = fileBytes(fjRawPath(kCurrent));
    fromgrid().setText(3, QStringLiteral("Status"), QStringLiteral("first"));
    fromgrid().removeRows({5});
    ASSERT_TRUE(savefolder(kCurrent));
    const QByteArray first = serializeTable(fromgrid());

    // A start: the folder is shown with its change, and its file is not written.
    fjForget();
    ASSERT_EQ(recoverFolderJournal().files, QStringList{fjRawPath(kCurrent)});
    ASSERT_TRUE(loadfolder(kCurrent));
    EXPECT_EQ(serializeTable(fromgrid()), first);
    EXPECT_EQ(fileBytes(fjRawPath(kCurrent)), file);
    EXPECT_TRUE(folderFileHasJournal(fjRawPath(kCurrent)));

    // A change saved after the start follows the replayed ones in the same journal.
    addRecord(fromgrid(), {{"Key", "90"}, {"Item #", "item90"}});
    ASSERT_TRUE(savefolder(kCurrent));
    const QByteArray second = serializeTable(fromgrid());
    EXPECT_EQ(fjEntries(), 2);

    // Stopped again before the checkpoint: the next start still finds both changes.
    fjForget();
    recoverFolderJournal();
    ASSERT_TRUE(loadfolder(kCurrent));
    EXPECT_EQ(serializeTable(fromgrid()), second);
    // A reader from outside the store finds the file up to date.
    EXPECT_EQ(fileBytes(folderfilepath(kCurrent)), second);
    EXPECT_FALSE(QFileInfo::exists(folderJournalPath()));
}

TEST_F(FolderJournal, AReplayFindsTheLastRecordsOfTheFileWhenRecordsWereBothRemovedAndAdded)
{
    // The rows a replay counts live reach past the file's end by the rows the journal adds; a record
    // near the file's end is found among them only if both are counted right.
    const QByteArray file = fileBytes(fjRawPath(kCurrent));
    for (const int adds : {1, 3, 8}) {
        for (int fromEnd = 1; fromEnd <= 8; ++fromEnd) {
            SCOPED_TRACE(std::to_string(adds) + " added, record " + std::to_string(fromEnd) + " from the end edited");
            fjForget();
            QFile::remove(folderJournalPath());
            writeBytes(fjRawPath(kCurrent), file);
            ASSERT_TRUE(loadfolder(kCurrent));
            Grid& grid = fromgrid();
            grid.removeRows({2});
            grid.setText(grid.Rows() - fromEnd, QStringLiteral("Status"), QStringLiteral("edited"));
            for (int i = 0; i < adds; ++i)
                addRecord(grid, {{"Key", QByteArray::number(500 + i).constData()}});
            const QByteArray whole = serializeTable(grid);
            const int before = appends;
            ASSERT_TRUE(savefolder(kCurrent));
            ASSERT_EQ(appends - before, 1);

            fjForget();
            ASSERT_EQ(recoverFolderJournal().files, QStringList{fjRawPath(kCurrent)});
            ASSERT_TRUE(loadfolder(kCurrent));
            EXPECT_EQ(serializeTable(fromgrid()), whole) << "replayed";
            checkpointFolderFiles();
            EXPECT_EQ(fileBytes(fjRawPath(kCurrent)), whole) << "replayed and checkpointed";
        }
    }
}

TEST_F(FolderJournal, ALargeFolderReplaysThousandsOfChangesOverSeveralEntriesAsTheGridSavedThem)
{
    // Thousands of rows and thousands of changes of every kind over several entries; the rows are
    // long so that the changes stay within a quarter of the file and are replayed, not checkpointed.
    constexpr int kRows = 8000;
    {
        Grid big;
        writeDefaultKeyRow(big);
        const QByteArray notes(400, 'n');
        for (int i = 1; i <= kRows; ++i) {
            const QByteArray n = QByteArray::number(i);
            addRecord(big, {{"Key", n.constData()}, {"Item #", ("item" + n).constData()}, {"Status", "Sold"},
                            {"Item Notes", notes.constData()}});
        }
        saveTableFile(fjRawPath(kCurrent), big);
    }
    ASSERT_TRUE(loadfolder(kCurrent));
    appends = 0;
    Grid& grid = fromgrid();
    // Three saves: removals spread over the file; edits and records added; edits again (some of the
    // same rows, now elsewhere) and removals among the last rows.
    std::vector<int> going;
    for (int r = 5; r < grid.Rows(); r += 5)
        going.push_back(r);
    grid.removeRows(going);
    ASSERT_TRUE(savefolder(kCurrent));
    for (int r = 3; r < grid.Rows(); r += 9)
        grid.setText(r, QStringLiteral("Status"), QStringLiteral("first\tedit"));
    for (int i = 0; i < 50; ++i)
        addRecord(grid, {{"Key", QByteArray::number(kRows + 1 + i).constData()}, {"Status", "added"}});
    ASSERT_TRUE(savefolder(kCurrent));
    for (int r = 3; r < grid.Rows(); r += 15)
        grid.setText(r, QStringLiteral("Status"), QStringLiteral("second"));
    going.clear();
    for (int r = grid.Rows() - 400; r < grid.Rows(); r += 2)
        going.push_back(r);
    grid.removeRows(going);
    ASSERT_TRUE(savefolder(kCurrent));
    ASSERT_EQ(appends, 3) << "each save journaled, none checkpointed";
    const QByteArray whole = serializeTable(grid);

    fjForget();
    recoverFolderJournal();
    ASSERT_TRUE(loadfolder(kCurrent));
    // (Compared as one truth value: a difference of a 3 MB text is no help printed.)
    EXPECT_TRUE(serializeTable(fromgrid()) == whole) << "replayed as the grid saved it";
    checkpointFolderFiles();
    EXPECT_TRUE(fileBytes(fjRawPath(kCurrent)) == whole) << "checkpointed as a whole save writes it";
}

TEST_F(FolderJournal, PartsACheckpointTookInAreNeverAppliedAgain)
{
    fromgrid().setText(1, QStringLiteral("Status"), QStringLiteral("edited"));
    fromgrid().removeRows({3});
    addRecord(fromgrid(), {{"Key", "50"}});
    ASSERT_TRUE(savefolder(kCurrent));
    // The journal as the checkpoint leaves it just before it is removed.
    QByteArray journal;
    setFolderJournalProbe([&journal](JournalStep step) {
        if (step == JournalStep::Remove)
            journal = fileBytes(folderJournalPath());
    });
    checkpointFolderFiles();
    const QByteArray checkpointed = fileBytes(fjRawPath(kCurrent));
    ASSERT_EQ(checkpointed, serializeTable(fromgrid()));

    // Stopped between the checkpoint's rename and the journal's removal.
    ASSERT_FALSE(journal.isEmpty());
    writeBytes(folderJournalPath(), journal);
    fjForget();
    const FolderJournalRecovery recovery = recoverFolderJournal();
    EXPECT_TRUE(recovery.files.isEmpty());
    EXPECT_EQ(fileBytes(fjRawPath(kCurrent)), checkpointed) << "the record added once, the removed one gone once";
    EXPECT_FALSE(QFileInfo::exists(folderJournalPath()));
}

// A copy of the data folder (a backup tool, a move to another computer) gives every file a new inode
// and time; the journal's parts still extend those files by their content.
TEST_F(FolderJournal, ADataFolderCopiedWithAPendingJournalReplaysItWholeOnTheCopy)
{
    const QStringList paidKeys = writePaid(3);
    fromgrid().setText(4, QStringLiteral("Status"), QStringLiteral("edited before the copy"));
    ASSERT_TRUE(savefolder(kCurrent));
    moveToPaid({2, 6});
    const QByteArray current = serializeTable(fromgrid());
    // One folder checkpointed, the other still waiting in the journal (a checkpoint's marker passed).
    checkpointFolderFile(fjRawPath(kPaid));
    ASSERT_TRUE(QFileInfo::exists(folderJournalPath()));

    const QString copy = test::dataHome() + QStringLiteral("/copied");
    QDir().mkpath(copy + QStringLiteral("/Data"));
    for (const QString& name : QDir(g().apppath + QStringLiteral("/Data")).entryList(QDir::Files))
        writeBytes(copy + QStringLiteral("/Data/") + name, fileBytes(g().apppath + QStringLiteral("/Data/") + name));
    fjForget();
    g().apppath = copy;
    resetRecordGrids();
    writeDefaultKeyRow(fromgrid());
    fromgrid().setFixedRows(1);

    ASSERT_EQ(recoverFolderJournal().files, QStringList{fjRawPath(kCurrent)});
    ASSERT_TRUE(loadfolder(kCurrent));
    EXPECT_EQ(serializeTable(fromgrid()), current);
    EXPECT_EQ(cell(fromgrid(), 3, "Status"), QStringLiteral("edited before the copy"));
    // Every record once: the moved ones in "Paid" only, and "Paid" not given them a second time.
    checkpointFolderFiles();
    EXPECT_EQ(columnTexts(*storekit::readFolderFile(fjRawPath(kPaid)), "Key"), paidKeys + QStringList({"2", "6"}));
    EXPECT_FALSE(columnTexts(*storekit::readFolderFile(fjRawPath(kCurrent)), "Key").contains(QStringLiteral("6")));
    EXPECT_EQ(storekit::readFolderFile(fjRawPath(kCurrent))->Rows() + storekit::readFolderFile(fjRawPath(kPaid))->Rows(),
              2 + kRecords + 3);
}

TEST_F(FolderJournal, AJournalThatExtendsAnotherFileThanTheFolderHoldsIsKeptAsideAndSaid)
{
    fromgrid().setText(4, QStringLiteral("Status"), QStringLiteral("saved to the journal"));
    ASSERT_TRUE(savefolder(kCurrent));
    // The folder file replaced by other means behind the program's back (an older copy put back by
    // hand): the journal's rows no longer extend it, whatever their keys say.
    const std::unique_ptr<Grid> other = storekit::readFolderFile(fjRawPath(kCurrent));
    other->setText(9, QStringLiteral("Status"), QStringLiteral("another file"));
    saveTableFile(fjRawPath(kCurrent), *other);
    const QByteArray file = fileBytes(fjRawPath(kCurrent));
    const QByteArray journal = fileBytes(folderJournalPath());
    fjForget();

    FolderJournalRecovery recovery;
    {
        test::ScriptedDialogHost host;
        host.expectMessage("Error Loading Data :(", test::containing("do not fit"), MsgResult::Ok);
        recovery = recoverFolderJournal();
    }
    EXPECT_TRUE(recovery.files.isEmpty());
    EXPECT_EQ(fileBytes(fjRawPath(kCurrent)), file) << "no folder changed";
    EXPECT_FALSE(QFileInfo::exists(folderJournalPath()));
    ASSERT_FALSE(recovery.keptAs.isEmpty());
    EXPECT_EQ(fileBytes(recovery.keptAs), journal);
}

// A journal left by the version that named each part's file by its stamp (device, inode, size,
// time written) is still replayed, and written into its files at once.
TEST_F(FolderJournal, AJournalOfTheVersionThatNamedFilesByTheirStampIsStillReplayed)
{
    fromgrid().setText(4, QStringLiteral("Status"), QStringLiteral("saved by the older version"));
    ASSERT_TRUE(savefolder(kCurrent));
    const QByteArray expected = serializeTable(fromgrid());
    const QByteArray journal = fileBytes(folderJournalPath());
    const qsizetype headEnd = journal.indexOf('\n');
    QByteArray payload = journal.mid(headEnd + 1, journal.size() - headEnd - 2);
    const qsizetype partEnd = payload.indexOf('\n');
    QList<QByteArray> part = payload.left(partEnd).split('\t');
    // "F", the file, its digest and stamp, the columns, the key column, the rows' bytes: the older
    // version had no digest.
    ASSERT_EQ(part.size(), 10);
    ASSERT_EQ(part[2], sha256hex(fileBytes(fjRawPath(kCurrent))));
    part.removeAt(2);
    payload = part.join('\t') + payload.mid(partEnd);
    writeBytes(folderJournalPath(),
               "BMCHG\t1\t" + QByteArray::number(payload.size()) + '\t' + sha256hex(payload) + '\n' + payload + '\n');
    fjForget();

    EXPECT_EQ(recoverFolderJournal().files, QStringList{fjRawPath(kCurrent)});
    EXPECT_EQ(fileBytes(fjRawPath(kCurrent)), expected);
    EXPECT_FALSE(QFileInfo::exists(folderJournalPath()));
}

TEST_F(FolderJournal, PartsPassingAQuarterOfTheirFileAreCheckpointedWithTheSave)
{
    const qint64 size = QFileInfo(fjRawPath(kCurrent)).size();
    int saves = 0;
    while (QFileInfo::exists(folderJournalPath()) || saves == 0) {
        fromgrid().setText(2, QStringLiteral("Status"), QStringLiteral("pass %1").arg(saves));
        ASSERT_TRUE(savefolder(kCurrent));
        ++saves;
        if (QFileInfo::exists(folderJournalPath())) {
            EXPECT_LE(QFileInfo(folderJournalPath()).size(), size / 4) << "a journal past a quarter is checkpointed";
        }
        ASSERT_LT(saves, 100);
    }
    EXPECT_GT(saves, 1);
    EXPECT_EQ(fileBytes(fjRawPath(kCurrent)), serializeTable(fromgrid()));
}

TEST_F(FolderJournal, WhatOnlyTheWholeFileCanSayIsSavedWhole)
{
    struct Case {
        const char* what;
        std::function<void(Grid&)> change;
    };
    const std::vector<Case> cases{
        {"rows sorted into another order", [](Grid& g) { g.Sort(1, g.Rows() - 1, g.ColIndex(u"Key"), SortOrder::GenericDescending); }},
        {"a row put between others", [](Grid& g) { g.AddItem({QStringLiteral("x")}, 2); }},
        {"a column moved", [](Grid& g) { g.moveCol(0, 3); }},
        {"a row moved", [](Grid& g) { g.moveRow(1, 4); }},
        // Last: the file keeps them, and each later load of it is saved whole for them.
        {"the key row", [](Grid& g) { g.setTextMatrix(0, g.Cols() - 1, QStringLiteral("Renamed")); }},
        {"a check box", [](Grid& g) { g.setCellChecked(2, 1, CellCheck::Checked); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(loadfolder(kCurrent));
        c.change(fromgrid());
        ASSERT_TRUE(savefolder(kCurrent));
        EXPECT_EQ(fileBytes(fjRawPath(kCurrent)), serializeTable(fromgrid()));
        EXPECT_FALSE(QFileInfo::exists(folderJournalPath()));
    }
    EXPECT_EQ(appends, 0);

    // A folder below the size from which a journal pays is rewritten whole too.
    setFolderJournalMinimumForTests(-1);
    ASSERT_TRUE(loadfolder(kCurrent));
    fromgrid().setText(2, QStringLiteral("Status"), QStringLiteral("small"));
    ASSERT_TRUE(savefolder(kCurrent));
    EXPECT_EQ(fileBytes(fjRawPath(kCurrent)), serializeTable(fromgrid()));
    EXPECT_EQ(appends, 0);
}

TEST_F(FolderJournal, AJournalThatCannotBeWrittenLeavesTheSaveToTheWholeFile)
{
    int syncs = 0;
    setSaveStepFailureForTests([&syncs](SaveStep step) { return step == SaveStep::SyncData && syncs++ == 0 ? EIO : 0; });
    fromgrid().setText(2, QStringLiteral("Status"), QStringLiteral("kept"));
    ASSERT_TRUE(savefolder(kCurrent));
    EXPECT_EQ(appends, 1) << "the journal was tried first";
    EXPECT_EQ(fileBytes(fjRawPath(kCurrent)), serializeTable(fromgrid()));
    EXPECT_FALSE(folderFileHasJournal(fjRawPath(kCurrent)));
    EXPECT_EQ(fjEntries(), 0);
}

TEST_F(FolderJournal, ReadersFromOutsideTheStoreFindEveryChangeInTheFile)
{
    fromgrid().setText(7, QStringLiteral("Status"), QStringLiteral("for the reader"));
    ASSERT_TRUE(savefolder(kCurrent));
    ASSERT_TRUE(folderFileHasJournal(fjRawPath(kCurrent)));
    const QByteArray expected = serializeTable(fromgrid());

    // A search, a report, the archiving: the folder's file through folderfilepath.
    EXPECT_EQ(cell(*storekit::readFolderFile(folderfilepath(kCurrent)), 7, "Status"), QStringLiteral("for the reader"));
    EXPECT_EQ(fileBytes(fjRawPath(kCurrent)), expected);
    EXPECT_FALSE(QFileInfo::exists(folderJournalPath()));

    // An undo copy: a copy of a whole data file.
    fromgrid().setText(7, QStringLiteral("Status"), QStringLiteral("for the copy"));
    ASSERT_TRUE(savefolder(kCurrent));
    ASSERT_TRUE(folderFileHasJournal(fjRawPath(kCurrent)));
    {
        DataFileSet copy(QStringLiteral("copying"));
        copy.copy(g().apppath + QStringLiteral("/Data/undocurrent.dat"), fjRawPath(kCurrent));
        copy.commit();
    }
    EXPECT_EQ(fileBytes(g().apppath + QStringLiteral("/Data/undocurrent.dat")), serializeTable(fromgrid()));
}

// A search reads of a folder only the key row and the rows whose line holds its text; those must be
// the rows the whole folder holds with its journal applied, as the parts stand after the save and
// as a start replays them: a replaced row with its new text, a removed row gone though its file
// still holds it, an added row, escaped and non-ASCII cells.
TEST_F(FolderJournal, ASearchReadsTheRowsHoldingItsTextAsTheWholeFolderWithItsJournalHoldsThem)
{
    Grid& grid = fromgrid();
    grid.setText(7, QStringLiteral("Status"), QStringLiteral("Journaled \xc3\xa9dition"));
    grid.setText(3, QStringLiteral("Item #"), QStringLiteral("tab\there \"quoted\" back\\slash"));
    grid.removeRows({9});
    addRecord(grid, {{"Key", "99"}, {"Item #", "added one"}, {"Status", "Congratulations Sent"}});
    ASSERT_TRUE(savefolder(kCurrent));
    const QString path = fjRawPath(kCurrent);
    ASSERT_TRUE(folderFileHasJournal(path));
    ASSERT_TRUE(fileBytes(path).contains("item9\t")) << "the file still holds the removed row";

    const struct {
        const char* name;
        QStringList texts;
    } cases[] = {
        {"a removed row's text", {"item9"}},
        {"a replaced row's new text", {"journaled"}},
        {"a replaced row's old text", {"item7"}},
        {"an added row", {"ADDED"}},
        {"an escaped tab, quote and backslash", {"b\there \"q", "k\\s"}},
        {"a text across two cells", {"item5\t"}},
        {"a non-ASCII text", {"\xc3\x89" "dition"}},
        {"every row", {"congratulations"}},
        {"no row", {"nobody"}},
    };
    for (const bool replayed : {false, true}) {
        if (replayed) {
            fjForget();
            ASSERT_EQ(recoverFolderJournal().files, QStringList{path});
        }
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(c.name) + (replayed ? ", replayed" : ", as saved"));
            const LineTextScan scan(c.texts);
            const auto keep = [&scan](QByteArrayView line) { return scan.mayHold(line); };
            const TableData whole = loadfolderforreport(path);
            QList<QByteArray> expected;
            for (size_t r = 0; r < whole.packedRows.size(); ++r)
                if (r == 0 || keep(whole.packedRows[r].view()))
                    expected.append(whole.packedRows[r].view().toByteArray());
            const TableData read = readFolderFileRows(path, keep);
            QList<QByteArray> rows;
            for (const RowBytes& row : read.packedRows)
                rows.append(row.view().toByteArray());
            EXPECT_EQ(rows, expected);
            EXPECT_EQ(read.rows, static_cast<int>(expected.size()));
            EXPECT_EQ(read.cols, whole.cols);
        }
        EXPECT_TRUE(folderFileHasJournal(path)) << "reading writes no checkpoint";
    }
}

TEST_F(FolderJournal, AFolderLoadedWhileItsCheckpointCannotWriteShowsItsJournaledChangesAndKeepsThem)
{
    writePaid();
    fromgrid().setText(3, QStringLiteral("Current Bid"), QStringLiteral("12.50"));
    ASSERT_TRUE(savefolder(kCurrent));
    const QByteArray saved = serializeTable(fromgrid());
    g().currentfolderkey = kPaid;
    ASSERT_TRUE(loadfolder(kPaid));

    {
        // The checkpoint the load asks for cannot put its file in place.
        storekit::CheckpointsCannotWrite fullDisk;
        g().currentfolderkey = kCurrent;
        ASSERT_TRUE(loadfolder(kCurrent));
        EXPECT_TRUE(serializeTable(fromgrid()) == saved) << "the folder as it was saved, not its older file";
        fromgrid().setText(5, QStringLiteral("Status"), QStringLiteral("later"));
        ASSERT_TRUE(savefolder(kCurrent));
    }
    // Checkpointed once the disk has room again: both changes are in the file.
    checkpointFolderFiles();
    const std::unique_ptr<Grid> file = storekit::readFolderFile(fjRawPath(kCurrent));
    EXPECT_EQ(cell(*file, 3, "Current Bid"), QStringLiteral("12.50"));
    EXPECT_EQ(cell(*file, 5, "Status"), QStringLiteral("later"));
    EXPECT_EQ(fileBytes(fjRawPath(kCurrent)), serializeTable(fromgrid()));
}

// ---- killed for real ----------------------------------------------------------------------------

// Commands saved through the journal and checkpoints, killed at random moments: after the next
// start every record is in exactly one folder, and each folder file is what a clean run writes,
// before the change or after it.
class FolderJournalKilled : public ::testing::Test
{
protected:
    QByteArray oldCurrent;
    QByteArray oldPaid;

    void SetUp() override
    {
        ASSERT_EQ(storekit::startProgram(true), StartupResult::Ready);
        setFolderJournalMinimumForTests(0);
        ASSERT_NO_FATAL_FAILURE(writeFolders(40));
    }

    // "Current & Recent" with records 1 .. n and "Paid" with p1 .. pn, saved whole: the files every
    // run starts from. The shown folder loaded, so that its saves can name their rows.
    void writeFolders(int records)
    {
        fromgrid().setRows(1);
        for (int i = 1; i <= records; ++i) {
            const QByteArray n = QByteArray::number(i);
            addRecord(fromgrid(), {{"Key", n.constData()}, {"Item #", ("item" + n).constData()},
                                   {"Qty", "1"}, {"Current Bid", "10.00"}});
        }
        setFolderJournalMinimumForTests(-1);
        ASSERT_TRUE(savefolder(kCurrent));
        setFolderJournalMinimumForTests(0);
        Grid target;
        writeDefaultKeyRow(target);
        for (int i = 1; i <= records; ++i) {
            const QByteArray n = "p" + QByteArray::number(i);
            addRecord(target, {{"Key", n.constData()}, {"Item #", ("item" + n).constData()}, {"Status", "Paid"}});
        }
        saveTableFile(fjRawPath(kPaid), target);
        oldCurrent = fileBytes(fjRawPath(kCurrent));
        oldPaid = fileBytes(fjRawPath(kPaid));
        ASSERT_FALSE(QFileInfo::exists(folderJournalPath()));
        ASSERT_TRUE(loadfolder(kCurrent));
    }
    void TearDown() override
    {
        setFolderJournalMinimumForTests(-1);
        setFolderJournalProbe({});
        setDesktopFolderForTests(QString());
    }

    // In the child: a byte goes to `steps` as each append, checkpoint write and journal removal begins.
    static void tellSteps(int steps)
    {
        setFolderJournalProbe([steps](JournalStep) {
            const char byte = 1;
            if (write(steps, &byte, 1) != 1)
                _exit(4);
        });
    }

    void restart() { ASSERT_EQ(storekit::restartProgram(), StartupResult::Ready); }

    void restoreFiles()
    {
        const QDir data(g().apppath + QStringLiteral("/Data"));
        for (const QString& name : data.entryList({QStringLiteral("folders.changes*")}, QDir::Files))
            QFile::remove(data.filePath(name));
        writeBytes(fjRawPath(kCurrent), oldCurrent);
        writeBytes(fjRawPath(kPaid), oldPaid);
        restart();
    }

    // Both files as they are after a start, and every record once in them.
    std::pair<QByteArray, QByteArray> filesAfterStart(int records)
    {
        // What the start replayed the idle checkpoint writes; the target of a move, which the start
        // does not read, loads before it with what the journal holds for it.
        const QStringList held = columnTexts(fromgrid(), "Key");
        Grid target;
        loadFolderFile(target, fjRawPath(kPaid));
        target.setColKeysFromRow0();
        const QStringList targetKeys = columnTexts(target, "Key");
        checkpointFolderFiles();
        EXPECT_EQ(columnTexts(fromgrid(), "Key"), held);
        EXPECT_EQ(columnTexts(*storekit::readFolderFile(fjRawPath(kPaid)), "Key"), targetKeys);
        const QStringList shown = columnTexts(*storekit::readFolderFile(fjRawPath(kCurrent)), "Key");
        QStringList all = shown + columnTexts(*storekit::readFolderFile(fjRawPath(kPaid)), "Key");
        const qsizetype found = all.size();
        all.removeDuplicates();
        EXPECT_EQ(found, all.size()) << "nothing twice";
        EXPECT_EQ(all.size(), records) << "nothing lost: " << all.join(QLatin1Char(',')).toStdString();
        EXPECT_EQ(columnTexts(fromgrid(), "Key"), shown) << "the start shows the folder as its file holds it";
        EXPECT_FALSE(QFileInfo::exists(folderJournalPath())) << "the checkpoint leaves no journal";
        return {fileBytes(fjRawPath(kCurrent)), fileBytes(fjRawPath(kPaid))};
    }

    // Runs `command` in a child `runs` times, killed at random moments (a fixed seed: up to
    // maxDelayUs after the command began or after one of its first stepChoices - 1 steps began), and expects the files after
    // each start to be the old ones or the new ones, the new ones being what the run that was not
    // killed left. Answers how many runs ended with the new files. A command of two saves gives the
    // first as `first`: what a run of it alone leaves counts as a clean run's too.
    int killRuns(const std::function<void()>& command, int runs, int records, unsigned seed, int maxDelayUs = 2500,
                 const std::function<void()>& first = {}, int stepChoices = 2)
    {
        // A run nobody kills, and the files a start after it leaves.
        const auto cleanRun = [this, records](const std::function<void(int)>& run) {
            EXPECT_TRUE(storekit::runKilledChild(run, 0, -1));
            restart();
            const std::pair<QByteArray, QByteArray> files = filesAfterStart(records);
            restoreFiles();
            return files;
        };
        auto child = [&command, &first](int steps) {
            tellSteps(steps);
            if (first)
                first();
            command();
            _exit(0);
        };
        const std::pair<QByteArray, QByteArray> changed = cleanRun(child);
        EXPECT_NE(changed.first, oldCurrent) << "the command changed the folder";
        const std::pair<QByteArray, QByteArray> midway = first ? cleanRun([&first](int steps) {
            tellSteps(steps);
            first();
            _exit(0);
        })
                                                               : changed;
        std::mt19937 random(seed);
        int after = 0;
        for (int run = 0; run < runs; ++run) {
            const int stepsToWait = static_cast<int>(random() % static_cast<unsigned>(stepChoices));
            const int delayUs = static_cast<int>(random() % static_cast<unsigned>(maxDelayUs));
            SCOPED_TRACE("run " + std::to_string(run) + ": killed " + std::to_string(delayUs) + " us after step "
                         + std::to_string(stepsToWait));
            EXPECT_TRUE(storekit::runKilledChild(child, stepsToWait, delayUs)) << "the child hung or failed";
            restart();
            const std::pair<QByteArray, QByteArray> files = filesAfterStart(records);
            const bool old = files == std::make_pair(oldCurrent, oldPaid);
            EXPECT_TRUE(old || files == changed || files == midway) << "a folder file a clean run would not have written";
            after += old ? 0 : 1;
            restoreFiles();
        }
        return after;
    }
};

TEST_F(FolderJournalKilled, ARecordEditedAndKilledAtAnyMomentIsSavedWholeOrNotAtAll)
{
    const int saved = killRuns(
        [] {
            fromgrid().setText(3, QStringLiteral("Status"), QStringLiteral("edited"));
            fromgrid().setText(3, QStringLiteral("Current Bid"), QStringLiteral("11.00"));
            if (!savefolder(kCurrent) || !QFileInfo::exists(folderJournalPath()))
                _exit(3);
        },
        50, 80, 6301);
    RecordProperty("saved / not saved", std::to_string(saved) + " / " + std::to_string(50 - saved));
}

TEST_F(FolderJournalKilled, AStatusMoveKilledAtAnyMomentLeavesEveryRecordInExactlyOneFolder)
{
    const int moved = killRuns(
        [] {
            fromgrid().setSelectedRows({2, 5, 7});
            test::ScriptedDialogHost host;
            host.expectMessage("Confirm Status Update", test::TextMatch(), MsgResult::Yes);
            updateselectedstatus(kPaid);
            if (fromgrid().Rows() != 38 || !QFileInfo::exists(folderJournalPath()))
                _exit(3);
        },
        50, 80, 6302);
    RecordProperty("moved / not moved", std::to_string(moved) + " / " + std::to_string(50 - moved));
}

TEST_F(FolderJournalKilled, AMoveOfAShareOfTheFolderKilledAtAnyMomentLeavesEveryRecordInExactlyOneFolder)
{
    // A tenth of the folder, journaled; and three tenths, whose rows pass a quarter of the target,
    // which the move then checkpoints while the shown folder's part stays in the journal.
    const struct {
        const char* name;
        int every;
    } cases[] = {{"a tenth", 10}, {"three tenths", 3}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<int> rows;
        for (int r = 1; r <= 40; r += c.every)
            rows.push_back(r);
        const int left = 40 - static_cast<int>(rows.size());
        const int moved = killRuns(
            [&rows, left] {
                fromgrid().setSelectedRows(rows);
                test::ScriptedDialogHost host;
                host.expectMessage("Confirm Status Update", test::TextMatch(), MsgResult::Yes);
                updateselectedstatus(kPaid);
                if (fromgrid().Rows() - 1 != left || !QFileInfo::exists(folderJournalPath()))
                    _exit(3);
            },
            40, 80, 6304);
        RecordProperty(std::string(c.name) + " moved / not moved", std::to_string(moved) + " / " + std::to_string(40 - moved));
    }
}

TEST_F(FolderJournalKilled, ACheckpointKilledAtAnyMomentLosesNothingAndAppliesNothingTwice)
{
    std::mt19937 random(6303);
    QByteArray expected;
    for (int run = 0; run < 60; ++run) {
        // Every other run the grid has changed again since, so the checkpoint works from the file.
        const bool fromFile = run % 2 == 1;
        SCOPED_TRACE("run " + std::to_string(run) + (fromFile ? " from the file" : " from the grid"));
        fromgrid().setText(2, QStringLiteral("Status"), QStringLiteral("journaled"));
        fromgrid().removeRows({4});
        addRecord(fromgrid(), {{"Key", "60"}, {"Item #", "item60"}});
        ASSERT_TRUE(savefolder(kCurrent));
        ASSERT_TRUE(QFileInfo::exists(folderJournalPath()));
        expected = serializeTable(fromgrid());
        if (fromFile)
            fromgrid().setText(1, QStringLiteral("Status"), QStringLiteral("not saved"));
        const int stepsToWait = static_cast<int>(random() % 3);
        const int delayUs = static_cast<int>(random() % 3000);
        EXPECT_TRUE(storekit::runKilledChild(
            [](int steps) {
                tellSteps(steps);
                checkpointFolderFiles();
                _exit(QFileInfo::exists(folderJournalPath()) ? 3 : 0);
            },
            stepsToWait, delayUs))
            << "the child hung or failed";
        restart();
        EXPECT_EQ(filesAfterStart(80).first, expected);
        restoreFiles();
        ASSERT_TRUE(loadfolder(kCurrent));
    }
}

TEST_F(FolderJournalKilled, AStatusMoveOfATenthOfTheFolderKilledAtAnyMomentLeavesEveryRecordInExactlyOneFolder)
{
    ASSERT_NO_FATAL_FAILURE(writeFolders(400));
    const int moved = killRuns(
        [] {
            std::vector<int> tenth;
            for (int row = 1; row < fromgrid().Rows(); row += 10)
                tenth.push_back(row);
            fromgrid().setSelectedRows(tenth);
            test::ScriptedDialogHost host;
            host.expectMessage("Confirm Status Update", test::TextMatch(), MsgResult::Yes);
            updateselectedstatus(kPaid);
            // The target, never loaded, took the rows without a load.
            if (fromgrid().Rows() != 361 || !QFileInfo::exists(folderJournalPath()) || holdsfolder(togrid(), kPaid))
                _exit(3);
        },
        // The move and its append take milliseconds: the kills reach past their end too.
        50, 800, 6304, 12000);
    RecordProperty("moved / not moved", std::to_string(moved) + " / " + std::to_string(50 - moved));
}

// The second move into a folder not loaded adds its records through the keys the first one kept;
// the two moves' rows pass a quarter of the target (its records are shorter), which the second move
// then checkpoints by copying the target's file with the moved rows after it: the kills reach into
// that copy too.
TEST_F(FolderJournalKilled, ASecondMoveIntoAFolderNotLoadedKilledAtAnyMomentLeavesEveryRecordInExactlyOneFolder)
{
    ASSERT_NO_FATAL_FAILURE(writeFolders(400));
    const auto moveEvery = [](int from, bool checkpoints) {
        std::vector<int> rows;
        for (int row = from; row < fromgrid().Rows(); row += 10)
            rows.push_back(row);
        fromgrid().setSelectedRows(rows);
        test::ScriptedDialogHost host;
        host.expectMessage("Confirm Status Update", test::TextMatch(), MsgResult::Yes);
        updateselectedstatus(kPaid);
        if (holdsfolder(togrid(), kPaid) || !QFileInfo::exists(folderJournalPath()))
            _exit(3);   // the target was loaded, or nothing saved through the journal
        if (folderFileHasJournal(fjRawPath(kPaid)) == checkpoints)
            _exit(5);   // the target was checkpointed by another move than the one meant to
    };
    // Killed after the first move's append, the second's, or the target's checkpoint began.
    const int moved = killRuns([&moveEvery] { moveEvery(3, true); }, 50, 800, 6307, 12000,
                               [&moveEvery] { moveEvery(1, false); }, 4);
    RecordProperty("moved / not moved", std::to_string(moved) + " / " + std::to_string(50 - moved));
}

TEST_F(FolderJournalKilled, AMassEditOfSelectedRecordsKilledAtAnyMomentIsSavedWholeOrNotAtAll)
{
    // Large enough that the edited rows stay in the journal rather than being checkpointed at once.
    ASSERT_NO_FATAL_FAILURE(writeFolders(200));
    const int saved = killRuns(
        [] {
            Grid& grid = fromgrid();
            grid.setSelectedRows({2, 3, 5, 8, 13, 21, 34});
            grid.setRow(2);
            int col = grid.ColIndex(u"Shipping");
            grid.setTextMatrix(2, col, QStringLiteral("4.5"));
            test::ScriptedDialogHost host;
            host.expectMessage("Confirm Apply Mass Changes", test::TextMatch(), MsgResult::Yes);
            massedit(col);
            if (grid.text(34, u"Shipping") != QLatin1String("4.50") || !savefolder(kCurrent)
                || !QFileInfo::exists(folderJournalPath()))
                _exit(3);
        },
        50, 400, 6305, 8000);
    RecordProperty("saved / not saved", std::to_string(saved) + " / " + std::to_string(50 - saved));
}

// A program stopped with saves in the journal starts again and is killed while it replays them or
// while the idle checkpoint after the start writes them: the next start still has every one of them.
TEST_F(FolderJournalKilled, AStartKilledWhileItReplaysOrCheckpointsTheJournalLosesNoSavedChange)
{
    fromgrid().setText(3, QStringLiteral("Status"), QStringLiteral("edited"));
    ASSERT_TRUE(savefolder(kCurrent));
    fromgrid().setSelectedRows({2, 5, 7});
    {
        test::ScriptedDialogHost host;
        host.expectMessage("Confirm Status Update", test::TextMatch(), MsgResult::Yes);
        updateselectedstatus(kPaid);
    }
    ASSERT_EQ(fjEntries(), 2) << "the edit and the move wait in the journal";
    const QByteArray journal = fileBytes(folderJournalPath());
    // Half the runs start from a journal whose last entry a kill cut short: the start also cuts it off.
    const QByteArray cut = journal.left(journal.size() - 20);
    // The journal's parts name their files by device, inode, size and time written: the files are put
    // back as the very files they extend (hard links kept aside; a checkpoint renames a new file
    // over the folder's name and never writes into the old one).
    const QStringList folders{fjRawPath(kCurrent), fjRawPath(kPaid)};
    for (const QString& file : folders)
        ASSERT_EQ(link(QFile::encodeName(file).constData(), QFile::encodeName(file + ".kept").constData()), 0);
    const auto putBack = [&folders](const QByteArray& left) {
        const QDir data(g().apppath + QStringLiteral("/Data"));
        for (const QString& name : data.entryList({QStringLiteral("folders.changes*")}, QDir::Files))
            QFile::remove(data.filePath(name));
        for (const QString& file : folders) {
            QFile::remove(file);
            ASSERT_EQ(link(QFile::encodeName(file + ".kept").constData(), QFile::encodeName(file).constData()), 0);
        }
        writeBytes(folderJournalPath(), left);
    };
    // What a start that nobody kills leaves, once its checkpoint has run.
    std::pair<QByteArray, QByteArray> clean[2];
    for (int cutShort = 0; cutShort < 2; ++cutShort) {
        ASSERT_NO_FATAL_FAILURE(putBack(cutShort ? cut : journal));
        restart();
        clean[cutShort] = filesAfterStart(80);
    }
    EXPECT_NE(clean[0].second, oldPaid) << "the move reached the files";
    EXPECT_NE(clean[1].first, oldCurrent) << "the edit reached the files";
    EXPECT_EQ(clean[1].second, oldPaid) << "the move cut short did not";

    std::mt19937 random(6306);
    for (int run = 0; run < 50; ++run) {
        const int cutShort = run % 2;
        // The checkpoint of each file and the journal's removal are the steps; the replay comes before them.
        const int stepsToWait = static_cast<int>(random() % 4);
        const int delayUs = static_cast<int>(random() % 3000);
        SCOPED_TRACE("run " + std::to_string(run) + (cutShort ? ", tail cut" : "") + ": killed "
                     + std::to_string(delayUs) + " us after step " + std::to_string(stepsToWait));
        ASSERT_NO_FATAL_FAILURE(putBack(cutShort ? cut : journal));
        EXPECT_TRUE(storekit::runKilledChild(
            [](int steps) {
                tellSteps(steps);
                if (storekit::restartProgram() != StartupResult::Ready)
                    _exit(5);
                // What the idle checkpoint after the start does.
                checkpointFolderFiles();
                _exit(QFileInfo::exists(folderJournalPath()) ? 3 : 0);
            },
            stepsToWait, delayUs))
            << "the child hung or failed";
        restart();
        EXPECT_TRUE(filesAfterStart(80) == clean[cutShort]) << "a folder file a clean start would not have written";
    }
}

} // namespace
} // namespace bm::folderjournal_test
