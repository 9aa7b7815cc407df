// Saves through the folder journal: rows appended, random changes, tails cut short and journals that do not fit.

#include "folderjournalkit.h"

namespace bm::folderjournal_test {
namespace {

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
    // length but not its checksum; a large entry's rows go in before its head line, which a kill
    // between leaves zeros.
    const struct {
        const char* what;
        int cut;
        bool changeAByte;
        bool zeroHead = false;
    } damages[] = {
        {"its last line feed cut", 1, false},
        {"its last rows cut", 30, false},
        {"its last 200 bytes cut", 200, false},
        {"a byte of its rows changed", 0, true},
        {"its head line zeros", 0, false, true},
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
        if (damage.zeroHead) {
            const qsizetype head = journal.lastIndexOf("BMCHG\t");
            ASSERT_GT(head, 0);
            journal.replace(head, journal.indexOf('\n', head) + 1 - head,
                            QByteArray(journal.indexOf('\n', head) + 1 - head, '\0'));
        }
        writeBytes(folderJournalPath(), journal.left(journal.size() - cut));
        fjForget();
        {
            test::ScriptedDialogHost host;   // the start shows what the replay tells
            const FolderJournalRecovery recovery = recoverFolderJournal();
            EXPECT_TRUE(recovery.damagedTail);
            ASSERT_EQ(recovery.told.size(), 1u);
            EXPECT_EQ(recovery.told[0].title, QStringLiteral("Last Change Not Saved"));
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
            recovery = recoverFolderJournal();
        }
        ASSERT_EQ(recovery.told.size(), 1u);
        EXPECT_EQ(recovery.told[0].title, QStringLiteral("Error Loading Data :("));
        EXPECT_TRUE(recovery.told[0].text.contains(QStringLiteral("do not fit"))) << recovery.told[0].text.toStdString();
        EXPECT_EQ(fileBytes(fjRawPath(kCurrent)), file) << "no folder changed";
        EXPECT_FALSE(QFileInfo::exists(folderJournalPath()));
        ASSERT_FALSE(recovery.keptAs.isEmpty());
        EXPECT_TRUE(QFileInfo::exists(recovery.keptAs));
        QFile::remove(recovery.keptAs);
    }
}

} // namespace
} // namespace bm::folderjournal_test
