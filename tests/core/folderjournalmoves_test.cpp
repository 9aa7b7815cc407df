// Records moved between folders through the journal, into folders loaded and not loaded, and the keys kept of those.

#include "folderjournalkit.h"

#include "core/keptfolderkeys.h"
#include "core/recordcolumnkeys.h"
#include "core/statusmovesdetail.h"

#include <functional>
#include <stdexcept>

namespace bm::folderjournal_test {
namespace {

// 400 "Paid" records keyed <prefix>1 .. <prefix>400 under the record columns, back to front ("Key"
// first) when `reversed`, else as written by default.
void recordsWithColumns(Grid& target, bool reversed, const char* prefix)
{
    QStringList columns = SaleRecordKeys();
    if (reversed)
        std::reverse(columns.begin(), columns.end());
    target.setCols(static_cast<int>(columns.size()));
    target.setRows(1);
    for (int col = 0; col < columns.size(); ++col)
        target.setTextMatrix(0, col, columns[col]);
    target.setColKeysFromRow0();
    for (int i = 1; i <= 400; ++i)
        addRecord(target, {{"Key", (prefix + QByteArray::number(i)).constData()}, {"Status", "Paid"}});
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
        EXPECT_FALSE(updateselectedstatus(kPaid, askStatusUpdate));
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
// same record over, gives another sale's holder a new key, and doubles nothing. Either way the shown
// folder's kept bid totals count each record that left out once (the move that does not load its
// target counts them out as it copies them, and back in when it gives way to the one that does).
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
        for (int r = 1; r < fromgrid().Rows(); ++r) {
            fromgrid().setText(r, col::ES, QStringLiteral("0"));
            fromgrid().setText(r, col::SubTotal, QStringLiteral("%1.25").arg(r));
        }
        const QString totalsBefore = keptBidTotalsText(fromgrid());   // counted now, then kept by the move
        ASSERT_EQ(totalsBefore, bidTotalsText(fromgrid()));

        moveToPaid(c.rows);
        EXPECT_EQ(holdsfolder(togrid(), kPaid), c.loadsTarget);
        EXPECT_EQ(fromgrid().Rows() - 1, kRecords - static_cast<int>(c.rows.size()));
        EXPECT_NE(keptBidTotalsText(fromgrid()), totalsBefore);
        EXPECT_EQ(keptBidTotalsText(fromgrid()), bidTotalsText(fromgrid()));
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

// A record added to a folder no grid holds is restamped in the target's own copy of it: whatever
// order the target's columns stand in, and back to "Current & Recent" (its payment cleared and its
// totals worked out again), the target's file ends byte for byte as a move that loads it writes it,
// in the same run and after a start that replays the journal.
TEST_F(FolderJournal, ARecordAddedToAFolderNotLoadedIsRestampedAsAMoveThatLoadsItRestampsIt)
{
    const struct {
        const char* name;
        QString shown;
        QString target;
        bool reversed;   // the target's columns back to front
    } cases[] = {
        {"to Paid, its columns as written by default", kCurrent, kPaid, false},
        {"to Paid, its columns back to front", kCurrent, kPaid, true},
        {"back to Current & Recent, its columns as written by default", kPaid, kCurrent, false},
        {"back to Current & Recent, its columns back to front", kPaid, kCurrent, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        fromgrid().setRows(1);
        togrid().setRows(1);
        SetUp();
        // The shown folder: records with a status, its date, a history, a payment and escaped cells.
        Grid shown;
        writeDefaultKeyRow(shown);
        for (int i = 1; i <= kRecords; ++i) {
            const QByteArray n = QByteArray::number(i);
            addRecord(shown, {{"Key", n.constData()}, {"Item #", ("item" + n).constData()}, {"Current Bid", "10"},
                              {"Qty", "1"}, {"Shipping", "2"}, {"Status", "Congratulations Sent"},
                              {"Status Date", "Mar-01-2005"}, {"Paid Via", "Check"}, {"Amount Paid", "3"},
                              {"Item Notes", "a\tnote \\ here"},
                              {"Status History", "Congratulations Sent Mar-01-2005\r\nBid Feb-27-2005\r\n"}});
        }
        saveTableFile(fjRawPath(c.shown), shown);
        Grid target;
        recordsWithColumns(target, c.reversed, "t");
        saveTableFile(fjRawPath(c.target), target);
        const QByteArray oldShown = fileBytes(fjRawPath(c.shown));
        const QByteArray oldTarget = fileBytes(fjRawPath(c.target));

        const auto move = [&] {
            g().currentfolderkey = c.shown;
            togrid().setRows(1);
            ASSERT_TRUE(loadfolder(c.shown));
            fromgrid().setSelectedRows({2, 7});
            test::ScriptedDialogHost host;
            host.expectMessage("Confirm Status Update", test::TextMatch(), MsgResult::Yes);
            EXPECT_FALSE(updateselectedstatus(c.target, askStatusUpdate));
        };
        // The move that loads the target and saves both folders whole.
        setFolderJournalMinimumForTests(-1);
        move();
        ASSERT_EQ(appends, 0);
        const QByteArray wholeTarget = fileBytes(fjRawPath(c.target));
        ASSERT_NE(wholeTarget, oldTarget);
        writeBytes(fjRawPath(c.shown), oldShown);
        writeBytes(fjRawPath(c.target), oldTarget);

        // The same move through the journal, the target not loaded.
        setFolderJournalMinimumForTests(0);
        move();
        EXPECT_EQ(appends, 1);
        EXPECT_FALSE(holdsfolder(togrid(), c.target)) << "the target was loaded for the move";
        for (bool restarted : {false, true}) {
            SCOPED_TRACE(restarted ? "after a start" : "in the same run");
            if (restarted) {
                fjForget();
                recoverFolderJournal();
            }
            togrid().setRows(1);
            ASSERT_TRUE(loadtogrid(c.target));
            EXPECT_EQ(serializeTable(togrid()), wholeTarget);
        }
        checkpointFolderFiles();
        EXPECT_EQ(fileBytes(fjRawPath(c.target)), wholeTarget);
        TearDown();
    }
}

// A large move (thousands of records) into a folder no grid holds, of records of every kind a copy
// meets: restamped, with the status already, an "Item #" to trim or written escaped, an escaped key,
// a status and history beyond ASCII. The target's and the shown
// folder's files end byte for byte as a move that loads the target writes them, in the same run and
// after a start; the shown folder's kept totals see every record leave; and a moved record whose key
// the target holds (an escaped one or not) still sends the move to load it.
TEST_F(FolderJournal, ALargeMoveIntoAFolderNotLoadedEndsAsTheMoveThatLoadsItForEveryKindOfRecord)
{
    const int records = 7000;
    const auto keyOf = [](int i) { return i % 7 == 4 ? QStringLiteral("k\\%1").arg(i) : QStringLiteral("k%1").arg(i); };
    const struct {
        const char* name;
        QString keyInTarget;   // a moved record's key the target holds too
        bool loadsTarget;
    } cases[] = {
        {"new keys", {}, false},
        {"a key the target holds", keyOf(3001), true},
        {"an escaped key the target holds", keyOf(3007), true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        fromgrid().setRows(1);
        togrid().setRows(1);
        SetUp();
        Grid shown;
        writeDefaultKeyRow(shown);
        std::vector<int> rows;
        for (int i = 1; i <= records; ++i) {
            const QByteArray n = QByteArray::number(i);
            const QByteArray key = keyOf(i).toUtf8();
            const int kind = i % 7;
            const QByteArray item = kind == 2 ? " item" + n + " " : kind == 3 ? "it\tem" + n : "item" + n;
            const QByteArray status = kind == 1 ? "Paid" : kind == 5 ? "Geprüft" : "Congratulations Sent";
            const QByteArray history = kind == 5 ? "Geprüft Mar-01-2005\r\nBid Feb-27-2005\r\n"
                                                 : status + " Mar-01-2005\r\nBid Feb-27-2005\r\n";
            addRecord(shown, {{"Key", key.constData()}, {"Item #", item.constData()}, {"Current Bid", "10"}, {"Qty", "1"},
                              {"Status", status.constData()}, {"Status Date", "Mar-01-2005"},
                              {"Item Notes", kind == 6 ? "a\tnote \\ here" : "note"},
                              {"Status History", history.constData()}});
            if (i % 3 != 0)
                rows.push_back(i);
        }
        ASSERT_GE(rows.size(), 4000u);
        saveTableFile(fjRawPath(kCurrent), shown);
        Grid target;
        writeDefaultKeyRow(target);
        for (int i = 1; i <= 400; ++i)
            addRecord(target, {{"Key", QStringLiteral("p%1").arg(i).toUtf8().constData()}, {"Status", "Paid"}});
        if (!c.keyInTarget.isEmpty())
            addRecord(target, {{"Key", c.keyInTarget.toUtf8().constData()}, {"Item #", "other"}, {"Status", "Paid"}});
        saveTableFile(fjRawPath(kPaid), target);
        const QByteArray oldShown = fileBytes(fjRawPath(kCurrent));
        const QByteArray oldTarget = fileBytes(fjRawPath(kPaid));
        // The target's own record whose key a moved one meets is given a new key from a count that
        // runs on from move to move: the files are compared without its line.
        const auto comparable = [](QByteArray bytes) {
            const qsizetype at = bytes.indexOf("\tother\t");
            if (at < 0)
                return bytes;
            const qsizetype start = bytes.lastIndexOf('\n', at) + 1;
            return bytes.remove(start, bytes.indexOf('\n', at) + 1 - start);
        };
        // The move that loads the target and saves both folders whole.
        setFolderJournalMinimumForTests(qint64(1) << 40);
        ASSERT_TRUE(loadfolder(kCurrent));
        appends = 0;
        moveToPaid(rows);
        ASSERT_EQ(appends, 0);
        const QByteArray wholeShown = fileBytes(fjRawPath(kCurrent));
        const QByteArray wholeTarget = fileBytes(fjRawPath(kPaid));
        ASSERT_NE(wholeTarget, oldTarget);
        writeBytes(fjRawPath(kCurrent), oldShown);
        writeBytes(fjRawPath(kPaid), oldTarget);

        // The same move through the journal, the target not loaded unless a key sends it there.
        setFolderJournalMinimumForTests(0);
        togrid().setRows(1);
        ASSERT_TRUE(loadfolder(kCurrent));
        ASSERT_EQ(fromgrid().Rows() - 1, records);
        keptBidTotalsText(fromgrid());   // counted now, then kept by the move
        moveToPaid(rows);
        EXPECT_EQ(appends, 1);
        EXPECT_EQ(holdsfolder(togrid(), kPaid), c.loadsTarget);
        EXPECT_EQ(fromgrid().Rows() - 1, records - static_cast<int>(rows.size()));
        EXPECT_EQ(keptBidTotalsText(fromgrid()), bidTotalsText(fromgrid()));
        for (bool restarted : {false, true}) {
            SCOPED_TRACE(restarted ? "after a start" : "in the same run");
            if (restarted) {
                fjForget();
                recoverFolderJournal();
            }
            togrid().setRows(1);
            ASSERT_TRUE(loadtogrid(kPaid));
            EXPECT_EQ(comparable(serializeTable(togrid())), comparable(wholeTarget));
            if (!c.keyInTarget.isEmpty())
                EXPECT_EQ(columnTexts(togrid(), "Key").count(c.keyInTarget), 1) << "the target's own record kept the key";
        }
        checkpointFolderFiles();
        EXPECT_EQ(comparable(fileBytes(fjRawPath(kPaid))), comparable(wholeTarget));
        EXPECT_EQ(fileBytes(fjRawPath(kCurrent)), wholeShown);
        TearDown();
    }
}

// A folder file cut short (its end line lost, or its last record cut) is no file to add records to
// without loading it: the move that would load it meets the damage. Whatever the move answers, each
// moved record is afterwards in a folder the program can open, in the same run and after a start.
TEST_F(FolderJournal, AMoveIntoAFolderNotLoadedWhoseFileIsCutShortLosesNoRecord)
{
    const struct {
        const char* name;
        int cut;   // bytes cut from the file's end
    } cases[] = {
        {"its end line lost", 4},
        {"its last record cut", 7},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        fromgrid().setRows(1);
        togrid().setRows(1);
        SetUp();
        const QStringList paidKeys = writePaid(400);
        QByteArray bytes = fileBytes(fjRawPath(kPaid));
        ASSERT_TRUE(bytes.endsWith("\nEND\n"));
        bytes.chop(c.cut);
        writeBytes(fjRawPath(kPaid), bytes);

        fromgrid().setSelectedRows({2, 6});
        test::ScriptedDialogHost host;
        host.expectMessage("Confirm Status Update", test::TextMatch(), MsgResult::Yes);
        const std::optional<Failure> told = updateselectedstatus(kPaid, askStatusUpdate);
        for (bool restarted : {false, true}) {
            SCOPED_TRACE(restarted ? "after a start" : "in the same run");
            if (restarted) {
                fjForget();
                recoverFolderJournal();
            }
            togrid().setRows(1);
            std::optional<Failure> loadTold;
            const bool paidOpens = loadtogrid(kPaid, loadTold);
            const QStringList inPaid = paidOpens ? columnTexts(togrid(), "Key") : QStringList();
            togrid().setRows(1);
            const QStringList inCurrent = columnTexts(*storekit::readFolderFile(folderfilepath(kCurrent)), "Key");
            for (const char* key : {"2", "6"})
                EXPECT_EQ(inPaid.count(QLatin1String(key)) + inCurrent.count(QLatin1String(key)), 1)
                    << "record " << key << (told ? " (the move failed)" : " (the move succeeded)")
                    << (paidOpens ? "" : ", Paid does not open");
        }
        checkpointFolderFiles();
        TearDown();
    }
}

// The keys of a folder not loaded are read from its file a piece at a time, each row's key cell found
// from the nearer end of its line: wherever the folder's "Key" column stands and however a key is
// written (its backslash or tab escaped), a moved key already there makes the move load the folder,
// and one that is not there is added without loading it.
TEST_F(FolderJournal, AFolderNotLoadedIsReadForItsKeysWhereverItsKeyColumnStandsAndHoweverItIsWritten)
{
    struct Case {
        const char* name;
        bool keyFirst;      // the target's columns back to front ("Key" first), or as written by default
        QString shownKey;   // given to the moved record
        bool loadsTarget;
    };
    const Case cases[] = {
        {"a new key, Key last", false, QStringLiteral("fresh"), false},
        {"a key with a backslash already there, Key last", false, QStringLiteral("q\\9"), true},
        {"a key with a tab already there, Key last", false, QStringLiteral("k\tz"), true},
        {"a new key, Key first", true, QStringLiteral("fresh"), false},
        {"a key with a backslash already there, Key first", true, QStringLiteral("q\\9"), true},
        {"a key with a tab already there, Key first", true, QStringLiteral("k\tz"), true},
        {"a plain key already there, Key first", true, QStringLiteral("p7"), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fromgrid().setRows(1);
        togrid().setRows(1);
        SetUp();
        Grid target;
        recordsWithColumns(target, c.keyFirst, "p");
        for (const char* key : {"q\\9", "k\tz"})
            addRecord(target, {{"Key", key}, {"Item #", "other"}, {"Status", "Paid"}});
        saveTableFile(fjRawPath(kPaid), target);
        ASSERT_TRUE(fileBytes(fjRawPath(kPaid)).contains("q\\\\9")) << "the key is written escaped";
        fromgrid().setText(3, QStringLiteral("Key"), c.shownKey);

        moveToPaid({3});
        EXPECT_EQ(holdsfolder(togrid(), kPaid), c.loadsTarget);
        togrid().setRows(1);
        ASSERT_TRUE(loadtogrid(kPaid));
        EXPECT_EQ(columnTexts(togrid(), "Item #").count(QStringLiteral("item3")), 1) << "the moved record is there once";
        EXPECT_EQ(togrid().Rows() - 1, 403) << "another sale's record holding the key stays beside it";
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
        EXPECT_FALSE(updateselectedstatus(target, askStatusUpdate));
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

// A move of more records than the keys kept of its target have room for: afterwards every key of
// the folder and of the moves is kept, and a record holding one of the moved keys is met as the
// folder holds it (the next move loads the folder, where that other sale takes a new key).
TEST_F(FolderJournal, AMoveBeyondTheRoomOfTheKeptKeysKeepsEveryKeyAndMeetsItsKeysAgain)
{
    const QStringList paidKeys = writePaid(8);
    QStringList moved = {fromgrid().text(1, u"Key")};
    moveToPaid({1});
    ASSERT_EQ(togrid().Rows(), 1);
    const KeptFolderKeys* kept = keptFolderKeys(fjRawPath(kPaid));
    ASSERT_TRUE(kept) << "the first move keeps Paid's keys";
    std::vector<int> rows;
    for (int row = 1; row <= 30; ++row) {
        rows.push_back(row);
        moved.append(fromgrid().text(row, u"Key"));
    }
    ASSERT_GT(kept->count() + rows.size(), kept->room());

    moveToPaid(rows);
    ASSERT_EQ(togrid().Rows(), 1) << "Paid was not loaded";
    kept = keptFolderKeys(fjRawPath(kPaid));
    ASSERT_TRUE(kept);
    EXPECT_EQ(kept->count(), static_cast<size_t>(paidKeys.size() + moved.size()));
    for (const QString& key : paidKeys + moved)
        EXPECT_TRUE(kept->mayHold(statusmoves_detail::TargetKeyIndex::hashOf(key.toUtf8()))) << key.toStdString();

    const QString item = fromgrid().text(1, u"Item #");
    fromgrid().setText(1, QStringLiteral("Key"), moved.back());
    moveToPaid({1});
    EXPECT_TRUE(holdsfolder(togrid(), kPaid)) << "a key Paid holds loads it";
    const QStringList keys = columnTexts(togrid(), "Key");
    const QStringList items = columnTexts(togrid(), "Item #");
    ASSERT_EQ(keys.size(), paidKeys.size() + moved.size() + 1);
    EXPECT_EQ(keys.count(moved.back()), 1) << "one record under the key";
    const QString newKey = keys[items.indexOf(item)];
    EXPECT_FALSE(newKey.isEmpty() || keys.count(newKey) > 1) << "the other sale took a new key of its own";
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

TEST_F(FolderJournal, AMoveWhoseEntryPassesAMegabyteIsReadBackAsAWholeSaveWritesIt)
{
    // Long notes: the moved rows' entry is written with its checksum worked out beside the write.
    for (int r = 1; r < fromgrid().Rows(); ++r)
        fromgrid().setText(r, QStringLiteral("Item Notes"), QString(150000, QLatin1Char('a' + r % 26)));
    setFolderJournalMinimumForTests(qint64(1) << 40);
    ASSERT_TRUE(savefolder(kCurrent));
    ASSERT_TRUE(loadfolder(kCurrent));
    writePaid(400);
    const QByteArray oldCurrent = fileBytes(fjRawPath(kCurrent));
    const QByteArray oldPaid = fileBytes(fjRawPath(kPaid));
    std::vector<int> rows;
    for (int r = 5; r <= kRecords; r += 5)
        rows.push_back(r);
    // A clean run saves both whole.
    moveToPaid(rows);
    ASSERT_EQ(appends, 0);
    const QByteArray current = fileBytes(fjRawPath(kCurrent));
    const QByteArray paid = fileBytes(fjRawPath(kPaid));
    writeBytes(fjRawPath(kCurrent), oldCurrent);
    writeBytes(fjRawPath(kPaid), oldPaid);
    ASSERT_TRUE(loadfolder(kCurrent));

    // Journaled, and no checkpoint falls due: the start alone reads the entry back.
    setFolderJournalMinimumForTests(oldCurrent.size());
    moveToPaid(rows);
    EXPECT_EQ(appends, 1);
    EXPECT_GT(fileBytes(folderJournalPath()).size(), 1 << 20);
    EXPECT_EQ(fileBytes(fjRawPath(kPaid)), oldPaid);

    fjForget();
    EXPECT_FALSE(recoverFolderJournal().damagedTail);
    checkpointFolderFiles();
    EXPECT_EQ(fileBytes(fjRawPath(kCurrent)), current);
    EXPECT_EQ(fileBytes(fjRawPath(kPaid)), paid);
}

// The first records of a status, moved into its folder while it has no file, go into the journal
// as any move does: the folder's file is written first, its key row alone, and its name is on the
// disk (its folder synced) before the entry that names it is; neither folder is rewritten, and a
// start replays the move as a whole save writes it.
TEST_F(FolderJournal, AMoveIntoAFolderWithNoFileIsJournaledAfterItsKeyRowFileIsOnTheDisk)
{
    const QString paidPath = fjRawPath(kPaid);
    ASSERT_FALSE(QFileInfo::exists(paidPath));
    const QByteArray paid = filesOfACleanMove({2, 6}).second;
    ASSERT_FALSE(QFileInfo::exists(paidPath));
    // Files below the shown folder's size stay in the journal: the new file is not checkpointed at once.
    setFolderJournalMinimumForTests(fileBytes(fjRawPath(kCurrent)).size());
    // A save through the journal first: its file is open and its folder synced before the move.
    fromgrid().setText(10, QStringLiteral("Status"), QStringLiteral("edited"));
    ASSERT_TRUE(savefolder(kCurrent));
    const QByteArray oldCurrent = fileBytes(fjRawPath(kCurrent));
    std::vector<std::pair<FileOperation, QString>> done;
    setFileOperationRecorderForTests(
        [&done](FileOperation operation, const QString& path) { done.emplace_back(operation, QFileInfo(path).fileName()); });
    moveToPaid({2, 6});
    setFileOperationRecorderForTests({});

    EXPECT_EQ(appends, 2);
    EXPECT_EQ(fjEntries(), 2);
    EXPECT_EQ(fileBytes(fjRawPath(kCurrent)), oldCurrent) << "the shown folder was rewritten";
    const TableData keyRowOnly = parseTable(fileBytes(paidPath));
    ASSERT_EQ(keyRowOnly.rows, 1);
    EXPECT_EQ(keyRowOnly.packedRows.front().view(), parseTable(paid).packedRows.front().view());
    const auto at = [&done](FileOperation operation, const char* name, size_t from = 0) {
        const auto it = std::find(done.begin() + static_cast<std::ptrdiff_t>(std::min(from, done.size())), done.end(),
                                  std::make_pair(operation, QString::fromUtf8(name)));
        return static_cast<size_t>(it - done.begin());
    };
    const size_t renamed = at(FileOperation::Rename, "Paid.dat");
    const size_t folderSynced = at(FileOperation::SyncFolder, "Data", renamed);
    const size_t appended = at(FileOperation::SyncFile, "folders.changes");
    ASSERT_LT(renamed, done.size());
    EXPECT_LT(folderSynced, appended) << "the entry names a file whose name a power cut may lose";
    EXPECT_LT(appended, done.size());

    const QByteArray current = serializeTable(fromgrid());
    fjForget();
    recoverFolderJournal();
    checkpointFolderFiles();
    EXPECT_EQ(fileBytes(fjRawPath(kCurrent)), current);
    EXPECT_EQ(fileBytes(paidPath), paid);
}

// A move into a folder with no file that the journal cannot take at one of its disk steps (the new
// file's bytes, its name, the entry) is saved whole, as a clean move saves it, and nothing of either
// folder is left in the journal.
TEST_F(FolderJournal, AMoveIntoAFolderWithNoFileThatTheJournalCannotTakeIsSavedWhole)
{
    const QString paidPath = fjRawPath(kPaid);
    const QByteArray oldCurrent = fileBytes(fjRawPath(kCurrent));
    const auto [current, paid] = filesOfACleanMove({2, 6});
    const struct {
        const char* name;
        SaveStep step;
        int failing;   // of the steps of its kind in the move
        int appends;
    } cases[] = {
        {"the new file's data", SaveStep::SyncData, 0, 0},
        {"the new file's name", SaveStep::SyncFolder, 0, 0},
        {"the entry", SaveStep::SyncData, 1, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        appends = 0;
        int seen = 0;
        setSaveStepFailureForTests([&seen, &c](SaveStep step) { return step == c.step && seen++ == c.failing ? EIO : 0; });
        moveToPaid({2, 6});
        setSaveStepFailureForTests({});
        EXPECT_GT(seen, c.failing) << "the step was reached";
        EXPECT_EQ(appends, c.appends);
        EXPECT_EQ(fileBytes(fjRawPath(kCurrent)), current);
        EXPECT_EQ(fileBytes(paidPath), paid);
        EXPECT_FALSE(folderFileHasJournal(fjRawPath(kCurrent)));
        EXPECT_FALSE(folderFileHasJournal(paidPath));
        EXPECT_EQ(fjEntries(), 0);
        writeBytes(fjRawPath(kCurrent), oldCurrent);
        ASSERT_TRUE(QFile::remove(paidPath));
        ASSERT_TRUE(loadfolder(kCurrent));
    }
}

// Checkpoints held to the end of a command: moves into a small folder that each leave it past its
// share write it no time while the command runs (its rows wait in the journal), and once at the
// end, holding every record moved; without the hold each move rewrites it.
TEST_F(FolderJournal, CheckpointsHeldToTheEndOfACommandWriteADueFolderOnceThen)
{
    const QStringList paidKeys = writePaid(2);
    const QByteArray oldPaid = fileBytes(fjRawPath(kPaid));
    const QString paidPath = fjRawPath(kPaid);
    int checkpoints = 0;
    setFolderJournalProbe([&](JournalStep step) { checkpoints += step == JournalStep::Checkpoint ? 1 : 0; });
    {
        const CheckpointsAtEnd held(paidPath);
        moveToPaid({2});
        moveToPaid({5});
        EXPECT_EQ(checkpoints, 0);
        EXPECT_EQ(fileBytes(fjRawPath(kPaid)), oldPaid) << "the target was rewritten before the end";
        EXPECT_TRUE(folderFileHasJournal(paidPath));
    }
    EXPECT_EQ(checkpoints, 1);
    EXPECT_FALSE(folderFileHasJournal(paidPath));
    EXPECT_EQ(columnTexts(*storekit::readFolderFile(fjRawPath(kPaid)), "Key"), paidKeys + QStringList({"2", "6"}));

    checkpoints = 0;
    ASSERT_TRUE(loadfolder(kCurrent));
    moveToPaid({3});
    moveToPaid({4});
    EXPECT_EQ(checkpoints, 2) << "each move left the small target due";
}

// A checkpoint held to the end of a command, whichever way the command leaves: a due target is
// written once at the end (or not at all when something else wrote it meanwhile), and where it is
// not written its rows stay in the journal, which a start replays. Either way the folder holds the
// records moved, once, and the shown folder lost them once.
TEST_F(FolderJournal, ACheckpointHeldToTheEndIsWrittenOrLeftInTheJournalOnEveryWayOut)
{
    struct Way {
        const char* name;
        std::function<void(const QString& paidPath)> inside;   // after the two moves, in the scope
        bool refusedAtTheEnd;   // the disk refuses the checkpoint at the end
        int beforeTheEnd;       // checkpoints written while the scope lives
        int inAll;              // and in all
        bool partsKnown;        // the folder's rows known in the journal after the scope
        bool fileAsItWas;       // the folder's file untouched after the scope
    };
    const std::vector<Way> ways = {
        {"an exception", [](const QString&) { throw std::runtime_error("the command failed"); }, false, 0, 1, false, false},
        {"a scope for the same file inside, ending first",
         [](const QString& paidPath) { const CheckpointsAtEnd inner(paidPath); }, false, 0, 1, false, false},
        {"a reader from outside the store", [](const QString& paidPath) { checkpointedPath(paidPath); }, false, 1, 1, false,
         false},
        {"a whole save of the folder",
         [](const QString& paidPath) {
             Grid paid;
             loadFolderFile(paid, paidPath);
             saveGridToFolderFile(paid, paidPath);
         },
         false, 0, 0, false, false},
        {"the journal forgotten, as at a start", [](const QString&) { fjForget(); }, false, 0, 0, false, true},
        {"a checkpoint the disk refuses", [](const QString&) {}, true, 0, 1, true, true},
    };
    const QByteArray oldCurrent = fileBytes(fjRawPath(kCurrent));
    for (const Way& way : ways) {
        SCOPED_TRACE(way.name);
        // The folders as they were, nothing of the case before in the journal.
        fjForget();
        QFile::remove(folderJournalPath());
        writeBytes(fjRawPath(kCurrent), oldCurrent);
        ASSERT_TRUE(loadfolder(kCurrent));
        const QStringList paidKeys = writePaid(2);
        const QString paidPath = fjRawPath(kPaid);
        const QByteArray oldPaid = fileBytes(paidPath);
        int checkpoints = 0;
        setFolderJournalProbe([&](JournalStep step) { checkpoints += step == JournalStep::Checkpoint ? 1 : 0; });
        try {
            const CheckpointsAtEnd held(paidPath);
            moveToPaid({2});
            moveToPaid({5});
            ASSERT_TRUE(folderFileHasJournal(paidPath));
            way.inside(paidPath);
            EXPECT_EQ(checkpoints, way.beforeTheEnd);
            if (way.refusedAtTheEnd)
                setSaveStepFailureForTests([](SaveStep step) { return step == SaveStep::Rename ? ENOSPC : 0; });
        } catch (const std::runtime_error&) {
        }
        setSaveStepFailureForTests({});
        EXPECT_EQ(checkpoints, way.inAll);
        EXPECT_EQ(folderFileHasJournal(paidPath), way.partsKnown);
        EXPECT_EQ(fileBytes(paidPath) == oldPaid, way.fileAsItWas);
        // What a start finds.
        fjForget();
        recoverFolderJournal();
        Grid paid;
        loadFolderFile(paid, paidPath);
        paid.setColKeysFromRow0();
        EXPECT_EQ(columnTexts(paid, "Key"), paidKeys + QStringList({"2", "6"}));
        Grid current;
        loadFolderFile(current, fjRawPath(kCurrent));
        EXPECT_EQ(current.Rows() - 1, kRecords - 2);
    }
}

} // namespace
} // namespace bm::folderjournal_test
