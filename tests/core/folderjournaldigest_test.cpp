// The digest a journaled save names its folder file by: kept from the store's own last whole read or
// write of the file, never worked out by reading the file again (the folder's load:
// TheFirstSaveAfterALoadNamesTheBytesTheLoadRead).

#include "folderjournalkit.h"

#include <cctype>
#include <chrono>
#include <condition_variable>
#include <future>
#include <mutex>
#include <thread>

namespace bm::folderjournal_test {
namespace {

// The digest the journal's last part for the file names it by.
QByteArray lastPartDigest(const QString& path)
{
    const QByteArray head = "\nF\tData/" + QFileInfo(path).fileName().toUtf8() + '\t';
    const QByteArray journal = fileBytes(folderJournalPath());
    const qsizetype at = journal.lastIndexOf(head);
    return at < 0 ? QByteArray() : journal.mid(at + head.size(), 64);
}

TEST_F(FolderJournal, TheFirstJournaledSaveAfterTheStoreReadOrWroteTheFileWholeNamesItWithoutReadingItAgain)
{
    const QString current = fjRawPath(kCurrent);
    const struct {
        const char* what;
        std::function<void()> readOrWrite;
    } cases[] = {
        {"a load in passing (a search's walk)", [] { ASSERT_TRUE(loadfolderwithoutyielding(kCurrent, true)); }},
        {"a folder shown from what a search's walk read of it",
         [] {
             // What the folder's own load kept is forgotten: the walk's reading alone must keep it.
             fjForget();
             HeldFolder held = holdFolderFromFile(kCurrent);
             ASSERT_NE(heldFolderRows(held), nullptr);
             ASSERT_TRUE(loadfolderwithoutyielding(kCurrent, std::move(held), true));
         }},
        {"a folder the walk wanted at a row as it read it, and read on",
         [] {
             fjForget();
             WantedFolder walked = holdFolderFromFileIfWanted(kCurrent, [](int row, QByteArrayView) { return row < 3; },
                                                              [] { return false; });
             ASSERT_TRUE(walked.wanted);
             ASSERT_TRUE(loadfolderwithoutyielding(kCurrent, std::move(walked.rows), true));
         }},
        {"a folder the walk wanted once it had looked at every row",
         [] {
             fjForget();
             WantedFolder walked = holdFolderFromFileIfWanted(kCurrent, [](int, QByteArrayView) { return true; },
                                                              [] { return true; });
             ASSERT_TRUE(walked.wanted);
             ASSERT_TRUE(loadfolderwithoutyielding(kCurrent, std::move(walked.rows), true));
         }},
        {"the checkpoint from the grid that holds the folder",
         [&current] {
             fromgrid().setText(3, QStringLiteral("Status"), QStringLiteral("journaled"));
             ASSERT_TRUE(savefolder(kCurrent));
             checkpointFolderFile(current);
         }},
        {"the checkpoint from the file and its parts",
         [&current] {
             fromgrid().setText(3, QStringLiteral("Status"), QStringLiteral("journaled"));
             ASSERT_TRUE(savefolder(kCurrent));
             // Changed since, the shown folder's grid holds the file and its parts no more.
             fromgrid().setText(4, QStringLiteral("Status"), QStringLiteral("not saved yet"));
             checkpointFolderFile(current);
         }},
        {"a whole save",
         [] {
             fromgrid().Sort(1, fromgrid().Rows() - 1, fromgrid().ColIndex(u"Key"), SortOrder::GenericDescending);
             ASSERT_TRUE(savefolder(kCurrent));
         }},
        {"a status move written whole",
         [] {
             setFolderJournalMinimumForTests(-1);
             moveToPaid({2, 6});
             setFolderJournalMinimumForTests(0);
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(loadfolder(kCurrent));
        c.readOrWrite();
        ASSERT_FALSE(folderFileHasJournal(current));
        const QByteArray digest = sha256hex(fileBytes(current));
        EXPECT_EQ(writtenFolderFileDigest(current), digest);

        spoilKeepingStamp(current);
        fromgrid().setText(5, QStringLiteral("Status"), QStringLiteral("saved after"));
        ASSERT_TRUE(savefolder(kCurrent));
        EXPECT_EQ(lastPartDigest(current), digest) << "named by the bytes it read or wrote, not read again";

        // Back to a sound file and no journal for the next case.
        fjForget();
        QFile::remove(folderJournalPath());
        QFile::remove(current);
        saveTableFile(current, fromgrid());
    }
}

// A folder file replaced while a search's walk reads it (the walk's look at its rows lets other work
// run, an invoice saved in between): what was read is neither named by the new file's stamp, which
// would make the next journaled save extend the new file as if it were the bytes read, nor shown as
// the folder; the folder shown is the new file's. One not wanted is not held.
TEST_F(FolderJournal, AFolderFileReplacedWhileTheWalkReadsItIsNeitherNamedNorShownByTheBytesRead)
{
    const QString current = fjRawPath(kCurrent);
    Grid replacement;
    replacement.LoadGrid(current);
    replacement.setColKeysFromRow0();
    replacement.setTextMatrix(2, replacement.ColIndex(u"Status"), QStringLiteral("written meanwhile"));
    const QByteArray replaced = serializeTable(replacement);
    fjForget();
    WantedFolder walked = holdFolderFromFileIfWanted(
        kCurrent,
        [&](int row, QByteArrayView) {
            if (row < 2)
                return true;
            writeFileAtomically(current, replaced);
            return false;
        },
        [] { return false; });
    ASSERT_TRUE(walked.wanted);
    ASSERT_NE(heldFolderRows(walked.rows), nullptr);
    const QByteArray named = writtenFolderFileDigest(current);
    EXPECT_TRUE(named.isEmpty() || named == sha256hex(replaced)) << "the new file named by the bytes read";
    ASSERT_TRUE(loadfolderwithoutyielding(kCurrent, std::move(walked.rows), true));
    EXPECT_EQ(cell(fromgrid(), 2, "Status"), QStringLiteral("written meanwhile"));

    WantedFolder notWanted = holdFolderFromFileIfWanted(kCurrent, [](int, QByteArrayView) { return true; }, [] { return false; });
    EXPECT_FALSE(notWanted.wanted);
    EXPECT_EQ(heldFolderRows(notWanted.rows), nullptr);
}

// A cell's letter changed in place behind the program's back while the file's stamp stays (same file,
// size and time written): a reader that hashes the file again names it by these bytes.
void changeCellKeepingStamp(const QString& path)
{
    struct stat before {};
    ASSERT_EQ(::stat(QFile::encodeName(path).constData(), &before), 0);
    QByteArray bytes = fileBytes(path);
    const qsizetype rowTwo = bytes.indexOf('\n', bytes.indexOf('\n', bytes.indexOf('\n') + 1) + 1) + 1;
    qsizetype at = rowTwo;
    while (at < bytes.size() && !std::isalpha(static_cast<unsigned char>(bytes[at])))
        ++at;
    ASSERT_LT(at, bytes.size());
    const char changed = static_cast<char>(bytes[at] ^ 0x20);   // the letter's other case
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        ASSERT_TRUE(file.seek(at));
        ASSERT_EQ(file.write(&changed, 1), 1);
    }
    const timespec times[2] = {before.st_atim, before.st_mtim};
    ASSERT_EQ(::utimensat(AT_FDCWD, QFile::encodeName(path).constData(), times, 0), 0);
    ASSERT_EQ(fileStamp(path).modifiedNs, static_cast<qint64>(before.st_mtim.tv_sec) * 1000000000 + before.st_mtim.tv_nsec);
}

// A search's walk's two reads of a folder file: the look that reads on once it wants the folder, and
// the whole read.
struct WalkRead {
    const char* what;
    HeldFolder (*read)();
};
const WalkRead kWalkReads[] = {
    {"the look, wanted at a row",
     [] {
         return holdFolderFromFileIfWanted(kCurrent, [](int row, QByteArrayView) { return row < 3; }, [] { return false; }).rows;
     }},
    {"the whole read", [] { return holdFolderFromFile(kCurrent); }},
};

// A search reads every folder at each search: a file read again under the stamp its digest was kept
// for (an earlier search's read, a load) is named by that digest, not hashed again; one written since
// is hashed as it is read.
TEST_F(FolderJournal, AWalkReadingAFileAgainUnderTheStampItsDigestWasKeptForNamesItByThatDigest)
{
    const QString current = fjRawPath(kCurrent);
    for (const WalkRead& r : kWalkReads) {
        SCOPED_TRACE(r.what);
        ASSERT_TRUE(loadfolder(kCurrent));
        fjForget();
        const QByteArray original = sha256hex(fileBytes(current));
        ASSERT_NE(heldFolderRows(r.read()), nullptr);
        settleReadDigests();
        EXPECT_EQ(writtenFolderFileDigest(current), original);

        changeCellKeepingStamp(current);
        ASSERT_NE(heldFolderRows(r.read()), nullptr);
        settleReadDigests();
        EXPECT_EQ(writtenFolderFileDigest(current), original) << "the file hashed again";

        // Written since (another stamp): the read's own digest.
        Grid written;
        written.LoadGrid(current);
        written.setColKeysFromRow0();
        written.setTextMatrix(2, written.ColIndex(u"Status"), QStringLiteral("written since"));
        writeFileAtomically(current, serializeTable(written));
        ASSERT_NE(heldFolderRows(r.read()), nullptr);
        settleReadDigests();
        EXPECT_EQ(writtenFolderFileDigest(current), sha256hex(fileBytes(current)));
        fjForget();
    }
}

// `bytes` written back in place over a file of their size, its stamp kept (spoilKeepingStamp undone).
void putBackKeepingStamp(const QString& path, const QByteArray& bytes)
{
    struct stat before {};
    ASSERT_EQ(::stat(QFile::encodeName(path).constData(), &before), 0);
    ASSERT_EQ(before.st_size, bytes.size());
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        ASSERT_EQ(file.write(bytes), bytes.size());
    }
    const timespec times[2] = {before.st_atim, before.st_mtim};
    ASSERT_EQ(::utimensat(AT_FDCWD, QFile::encodeName(path).constData(), times, 0), 0);
}

// A search that reads a folder file without hashing it (its digest kept by the store's last load or
// write of it) while another folder is shown hands that digest on: the folder shown from what the
// search read, changed and saved, names its file by it (not read again, not left without one), and
// a start after a kill replays the change onto the file.
TEST_F(FolderJournal, AFolderShownFromASearchsUnhashedReadNamesItsFileByTheDigestKeptAndReplaysAfterAKill)
{
    const QString current = fjRawPath(kCurrent);
    const struct {
        const char* what;
        std::function<void()> keep;
    } kept[] = {
        {"by the load", [] {}},
        {"by a whole save",
         [] {
             fromgrid().Sort(1, fromgrid().Rows() - 1, fromgrid().ColIndex(u"Key"), SortOrder::GenericDescending);
             ASSERT_TRUE(savefolder(kCurrent));
         }},
        {"by a checkpoint",
         [&current] {
             fromgrid().setText(3, QStringLiteral("Status"), QStringLiteral("journaled"));
             ASSERT_TRUE(savefolder(kCurrent));
             checkpointFolderFile(current);
         }},
        {"by a status move out of it written whole",
         [] {
             setFolderJournalMinimumForTests(-1);
             moveToPaid({2, 6});
             setFolderJournalMinimumForTests(0);
         }},
    };
    int round = 0;
    for (const auto& k : kept) {
        for (const WalkRead& r : kWalkReads) {
            SCOPED_TRACE(testing::Message() << "kept " << k.what << ", read by " << r.what);
            ASSERT_TRUE(loadfolder(kCurrent));
            k.keep();
            ASSERT_FALSE(folderFileHasJournal(current));
            ASSERT_TRUE(folderFileDigestKept(current, fileStamp(current)));
            const QByteArray bytes = fileBytes(current);

            ASSERT_TRUE(loadfolder(kPaid));
            HeldFolder held = r.read();
            ASSERT_NE(heldFolderRows(held), nullptr);
            ASSERT_TRUE(loadfolderwithoutyielding(kCurrent, std::move(held), true));
            ASSERT_EQ(serializeTable(fromgrid()), bytes);
            spoilKeepingStamp(current);
            fromgrid().setText(5, QStringLiteral("Status"), QStringLiteral("saved after the search %1").arg(++round));
            ASSERT_TRUE(savefolder(kCurrent));
            EXPECT_EQ(lastPartDigest(current), sha256hex(bytes)) << "named by the digest kept";
            const QByteArray saved = serializeTable(fromgrid());

            putBackKeepingStamp(current, bytes);
            fjForget();
            recoverFolderJournal();
            ASSERT_TRUE(loadfolder(kCurrent));
            EXPECT_EQ(serializeTable(fromgrid()), saved) << "replayed onto the file the search read";

            // Back to a sound file and no journal for the next case.
            fjForget();
            QFile::remove(folderJournalPath());
            QFile::remove(current);
            saveTableFile(current, fromgrid());
        }
    }
}

// A read's digest is handed to the journal unfinished: neither keeping it nor replacing it with a
// later read's waits for the thread working it out (a search's walk, a switch and the start would
// otherwise wait for each file's SHA-256 after all). Here the workers are promises nothing fulfils
// until the test does; a watchdog fulfils one only if the test hangs on it.
TEST_F(FolderJournal, AReadsDigestIsKeptUnfinishedUntilTheSaveThatNeedsItAsks)
{
    ASSERT_TRUE(loadfolder(kCurrent));
    const QString current = fjRawPath(kCurrent);
    const FileStamp stamp = fileStamp(current);
    std::promise<QByteArray> first;
    std::promise<QByteArray> second;
    std::mutex m;
    std::condition_variable cv;
    bool done = false;
    bool hung = false;
    std::thread watchdog([&] {
        std::unique_lock lock(m);
        if (cv.wait_for(lock, std::chrono::seconds(20), [&] { return done; }))
            return;
        hung = true;
        first.set_value("hung");
        second.set_value("hung");   // the lock held: the test's fulfil then gives none
    });
    // The test's own answers, given only while the watchdog has not given them.
    const auto fulfil = [&](std::promise<QByteArray>& worker, const char* digest) {
        const std::lock_guard lock(m);
        if (!hung)
            worker.set_value(digest);
    };
    const auto release = [&] {
        {
            const std::lock_guard lock(m);
            done = true;
        }
        cv.notify_one();
        watchdog.join();
    };
    noteFolderFileRead(current, stamp, PendingDigest(first.get_future().share(), RowBytes()));
    // A later read of the same file: the first digest is waited for as it is replaced (done by then,
    // as a read takes longer than its hash), the new one is not.
    fulfil(first, "first");
    noteFolderFileRead(current, stamp, PendingDigest(second.get_future().share(), RowBytes()));
    fulfil(second, "second");
    release();
    const bool keptUnfinished = !hung;   // the watchdog has ended
    EXPECT_TRUE(keptUnfinished) << "keeping or replacing a digest waited for its worker";
    EXPECT_EQ(writtenFolderFileDigest(current), QByteArray("second")) << "the save asks for the later read's";
    fjForget();
}

} // namespace
} // namespace bm::folderjournal_test
