#include "platform/tablefile.h"

#include "gridtestutil.h"
#include "platform/grid.h"
#include "platform/ownthread.h"
#include "platform/rowbytes.h"
#include "platform/savefile.h"
#include "platform/sha256.h"
#include "support/filesizelimit.h"
#include "support/unreadablefile.h"
#include "support/testenv.h"
#include "support/valueprinters.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <linux/audit.h>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <iterator>
#include <optional>
#include <thread>
#include <tuple>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

#include <gtest/gtest.h>

namespace {

using bm::CellCheck;
using bm::Grid;
using bm::TableFileError;
using bm::Twips;
using bm::test::fileBytes;
using bm::test::fillGrid;
using bm::test::gridTexts;
using bm::test::pathIn;
using bm::test::writeBytes;

// Cell texts that break naive table formats.
const std::vector<QStringList> kHostileRows = {
    {QStringLiteral("Item #"), QStringLiteral("Description"), QStringLiteral("Status History"), QStringLiteral("Key")},
    {QStringLiteral("a\tb"), QStringLiteral("line1\r\nline2"), QStringLiteral("back\\slash \\t not a tab"), QStringLiteral("1")},
    {QStringLiteral("\"quoted\", with commas,"), QStringLiteral("Grüße, 日本語 — ünïcödé 🎉"),
     QStringLiteral("Paid - Mar-05-2005 14:30:00\r\nShipped - Mar-06-2005 09:00:00\r\nCompleted - Mar-20-2005 18:45:10"),
     QStringLiteral("2")},
    {QString(), QString(), QString(), QString()},
    {QStringLiteral("\\"), QStringLiteral("\n"), QStringLiteral("\r"), QStringLiteral("trailing blanks   ")},
    {QStringLiteral("\\\\n"), QStringLiteral("ends in backslash\\"), QStringLiteral("\t\t"), QString()},
};

#if defined(__x86_64__)
// From now on, on the calling thread and the threads it starts, every read() of exactly `count`
// bytes fails with EIO, as a disk that fails part way through a file makes it fail. For a child
// process only: it cannot be taken back.
bool failReadsOfCount(std::uint32_t count)
{
    sock_filter filter[] = {
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, arch)),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, AUDIT_ARCH_X86_64, 1, 0),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr)),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, __NR_read, 0, 3),
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, args[2])),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, count, 0, 1),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ERRNO | EIO),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
    };
    const sock_fprog program{static_cast<unsigned short>(std::size(filter)), filter};
    return ::prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) == 0 && ::prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &program) == 0;
}
#endif

// A copy goes through a buffer of 1 MiB: files of every size around it arrive whole, byte for byte;
// a source that cannot be read names itself and leaves the target as it was.
TEST(TableFile, CopiesAFileOfAnySizeByteForByteAndNamesASourceItCannotRead)
{
    const QString source = pathIn(QStringLiteral("source.dat"));
    const QString target = pathIn(QStringLiteral("target.dat"));
    for (const qsizetype size : {qsizetype(0), qsizetype(1), qsizetype(1) << 20, (qsizetype(1) << 20) + 1,
                                 (qsizetype(3) << 20) + 7}) {
        SCOPED_TRACE(size);
        QByteArray bytes(size, Qt::Uninitialized);
        for (qsizetype i = 0; i < size; ++i)
            bytes[i] = static_cast<char>((i * 131 + i / 4096) & 0xff);
        writeBytes(source, bytes);
        bm::copyFileAtomically(target, source);
        EXPECT_TRUE(fileBytes(target) == bytes);
    }
    const QByteArray before = fileBytes(target);
    const QString missing = pathIn(QStringLiteral("missing.dat"));
    try {
        bm::copyFileAtomically(target, missing);
        ADD_FAILURE() << "a copy of a missing file was reported as made";
    } catch (const TableFileError& e) {
        EXPECT_EQ(e.kind(), TableFileError::Kind::Unreadable);
        EXPECT_EQ(e.fileName(), missing);
    }
    EXPECT_TRUE(fileBytes(target) == before);
}

// A table rewritten with rows added after its own copies its bytes a piece (1 MiB) at a time: with
// its end marker on either side of a piece's edge, and added rows that fill several pieces (one of
// them longer than a piece), it writes what a save of the table with those rows writes and answers
// the digest of those bytes. A file with check boxes after its rows, or of other columns, is left as
// it was, and nothing is committed.
TEST(TableFile, ATableRewrittenWithRowsAddedIsWhatASaveOfAllItsRowsWrites)
{
    const QString path = pathIn(QStringLiteral("added.dat"));
    constexpr qsizetype kPiece = qsizetype(1) << 20;
    Grid extra;
    fillGrid(extra, kHostileRows);
    extra.AddItem({QString(600000, QLatin1Char('a')), QString(), QString(), QStringLiteral("3")});
    extra.AddItem({QString(kPiece + 5, QLatin1Char('b')), QStringLiteral("x"), QString(), QStringLiteral("4")});
    extra.AddItem({QString(900000, QLatin1Char('c')), QString(), QString(), QStringLiteral("5")});
    std::vector<QByteArray> lines;
    for (int r = 1; r < extra.Rows(); ++r) {
        Grid one;
        fillGrid(one, {extra.rowTexts(r)});
        const QByteArray bytes = bm::serializeTable(one);
        lines.push_back(bytes.mid(bytes.indexOf('\n') + 1).chopped(5));   // its row line, without "\nEND\n"
    }
    const std::vector<QByteArrayView> views(lines.begin(), lines.end());
    for (const qsizetype size : {qsizetype(4096), kPiece - 5, kPiece - 2, kPiece + 1, 2 * kPiece + 3}) {
        SCOPED_TRACE(size);
        Grid table;
        fillGrid(table, kHostileRows);
        // Padded in its first cell to the size wanted.
        const qsizetype before = bm::serializeTable(table).size();
        table.setTextMatrix(1, 3, QString(size - before + 1, QLatin1Char('k')));
        bm::saveTableFile(path, table);
        ASSERT_EQ(fileBytes(path).size(), size);
        for (int r = 1; r < extra.Rows(); ++r)
            table.AddItem(extra.rowTexts(r));
        const QByteArray expected = bm::serializeTable(table);
        int commits = 0;
        EXPECT_EQ(bm::rewriteTableAddingRows(path, 4, views, [&commits] { ++commits; }), bm::sha256hex(expected));
        EXPECT_TRUE(fileBytes(path) == expected);
        EXPECT_EQ(commits, 1);
    }

    Grid checked;
    fillGrid(checked, kHostileRows);
    checked.setCellChecked(2, 1, CellCheck::Checked);
    bm::saveTableFile(path, checked);
    const QByteArray old = fileBytes(path);
    for (const int cols : {4, 5}) {
        SCOPED_TRACE(cols);
        EXPECT_THROW(bm::rewriteTableAddingRows(path, cols, views, [] { ADD_FAILURE() << "committed"; }), TableFileError);
        EXPECT_TRUE(fileBytes(path) == old);
    }
}

// A save that hashes what it writes names the digest of the file's bytes whatever pieces the writer
// hands on and whichever thread reads them back: a table of a few rows (hashed by the saving thread
// once written), one just past the size from which a thread of its own follows the write, rows of
// their own, a loaded file's rows in one run (a row replaced in it), an empty row, a row larger than
// the writer's buffer and than several of the save's write steps, check boxes after the rows.
TEST(TableFile, ASaveHashingWhatItWritesNamesTheDigestOfTheFilesBytes)
{
    const QString path = pathIn(QStringLiteral("hashed.dat"));
    Grid small;
    fillGrid(small, kHostileRows);
    small.setCellChecked(1, 2, CellCheck::Checked);
    Grid past;
    fillGrid(past, kHostileRows);
    past.AddItem({QString((qsizetype(1) << 20) + 7, QLatin1Char('p')), QString(), QString(), QStringLiteral("8")});
    Grid own;
    fillGrid(own, kHostileRows);
    own.AddItem({QString((qsizetype(9) << 20) + 7, QLatin1Char('w')), QString(), QString(), QStringLiteral("9")});
    own.setCellChecked(2, 1, CellCheck::Checked);
    bm::saveTableFile(path, own);
    Grid loaded;
    loaded.LoadGrid(path);
    loaded.setTextMatrix(3, 1, QStringLiteral("replaced in the run"));
    for (const Grid* grid : {&small, &past, &own, &loaded}) {
        QByteArray digest;
        grid->SaveGrid(path, digest);
        EXPECT_EQ(digest, bm::sha256hex(fileBytes(path))) << grid->Rows() << " rows";
    }
}

// A hashed save whose file is of a size at an edge of how its bytes are read back (one read's
// buffer, the size from which a thread of its own follows the write) names the digest of exactly
// those bytes; one below that size whose file comes back shorter than written when it is read back
// (after its sync, on the saving thread) fails and leaves the old file.
TEST(TableFile, AHashedSaveAtTheEdgesOfItsReadBackNamesTheFilesBytesOrLeavesTheOldFile)
{
    const QString path = pathIn(QStringLiteral("edges.dat"));
    // One column, one row of `length` letters: the file's size is linear in it (a table's file is
    // never empty). Saved hashed when `digest` is given.
    const auto save = [&path](qsizetype length, QByteArray* digest) {
        Grid g;
        g.setCols(1);
        g.setRows(2);
        g.setTextMatrix(0, 0, QStringLiteral("A"));
        g.setTextMatrix(1, 0, QString(length, QLatin1Char('x')));
        if (digest)
            g.SaveGrid(path, *digest);
        else
            g.SaveGrid(path);
    };
    save(1, nullptr);
    const qsizetype frame = QFileInfo(path).size() - 1;
    constexpr qsizetype kKiB = 1024;
    for (const qsizetype size : {frame + 1, 64 * kKiB - 1, 64 * kKiB, 64 * kKiB + 1, 1024 * kKiB - 1, 1024 * kKiB,
                                 1024 * kKiB + 1, 1088 * kKiB}) {
        SCOPED_TRACE(size);
        QByteArray digest;
        save(size - frame, &digest);
        ASSERT_EQ(QFileInfo(path).size(), size);
        EXPECT_EQ(digest, bm::sha256hex(fileBytes(path)));
    }
    // The temporary file cut behind the save's back before it is read back.
    for (const qsizetype size : {64 * kKiB + 1, 1024 * kKiB - 1}) {
        SCOPED_TRACE(size);
        save(1, nullptr);
        const QByteArray old = fileBytes(path);
        bm::setSaveStepFailureForTests([&path](bm::SaveStep step) {
            if (step == bm::SaveStep::SyncData) {
                for (const QString& name : QDir(QFileInfo(path).path()).entryList({QStringLiteral("edges.dat.bmsave-*")}))
                    EXPECT_EQ(::truncate(QFile::encodeName(QFileInfo(path).path() + QLatin1Char('/') + name).constData(), 10), 0);
            }
            return 0;
        });
        QByteArray digest;
        bool failed = false;
        try {
            save(size - frame, &digest);
        } catch (const TableFileError&) {
            failed = true;
        }
        bm::setSaveStepFailureForTests({});
        EXPECT_TRUE(failed) << "a digest named for bytes the file does not hold";
        EXPECT_EQ(fileBytes(path), old);
        EXPECT_EQ(QDir(QFileInfo(path).path()).entryList({QStringLiteral("edges.dat.bmsave-*")}), QStringList());
    }
}

// A load that hashes what it reads names the digest of the file's bytes, whether it is waited for
// at once or handed over unfinished, for a file of a few rows and one of several of the read's
// pieces; a file damaged past its first piece, or missing, is refused without waiting on a hash
// that never ends; and a file whose size cannot be told beforehand (a pipe, read into a block that
// grows as it comes) gets its digest too.
TEST(TableFile, ALoadHashingWhatItReadsNamesTheDigestOfTheFilesBytes)
{
    Grid small;
    fillGrid(small, kHostileRows);
    Grid large;
    fillGrid(large, kHostileRows);
    large.AddItem({QString((qsizetype(9) << 20) + 7, QLatin1Char('w')), QString(), QString(), QStringLiteral("9")});
    for (const Grid* grid : {&small, &large}) {
        const QString path = pathIn(QStringLiteral("read hashed.dat"));
        grid->SaveGrid(path);
        const QByteArray expected = bm::sha256hex(fileBytes(path));
        QByteArray digest;
        Grid loaded;
        loaded.LoadGrid(path, digest);
        EXPECT_EQ(digest, expected);
        EXPECT_EQ(gridTexts(loaded), gridTexts(*grid));
        bm::PendingDigest pending;
        const bm::TableData table = bm::readTableFile(path, pending);
        EXPECT_EQ(table.rows, grid->Rows());
        EXPECT_EQ(pending.get(), expected);
        // One that goes unasked stops its worker; a copy left when the first is replaced finishes the
        // hash on its own.
        {
            bm::PendingDigest unasked;
            bm::readTableFile(path, unasked);
        }
        bm::PendingDigest first;
        bm::readTableFile(path, first);
        bm::PendingDigest copy = first;
        first = bm::PendingDigest();
        EXPECT_FALSE(first.pending());
        EXPECT_EQ(copy.get(), expected);
    }

    const QString damaged = pathIn(QStringLiteral("damaged hashed.dat"));
    large.SaveGrid(damaged);
    writeBytes(damaged, fileBytes(damaged) + "more\n");
    for (const QString& path : {damaged, pathIn(QStringLiteral("missing.dat"))}) {
        QByteArray digest;
        EXPECT_THROW(bm::readTableFile(path, digest), TableFileError) << path.toStdString();
        EXPECT_TRUE(digest.isEmpty());
    }

    const QString pipe = pathIn(QStringLiteral("table.pipe"));
    const QString saved = pathIn(QStringLiteral("piped.dat"));
    large.SaveGrid(saved);
    const QByteArray bytes = fileBytes(saved);
    QFile::remove(pipe);
    ASSERT_EQ(::mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
    std::thread writer([&] {
        QFile out(pipe);
        if (out.open(QIODevice::WriteOnly))
            out.write(bytes);
    });
    QByteArray digest;
    Grid piped;
    piped.LoadGrid(pipe, digest);
    writer.join();
    EXPECT_EQ(digest, bm::sha256hex(bytes));
    EXPECT_EQ(gridTexts(piped), gridTexts(large));
}

// The digest asked for at varied moments of the worker's hash (at once after the load, or after the
// asker did some work of its own first), so that it is taken over sometimes between two of the
// worker's steps, sometimes in the middle of one, sometimes after the last: each names the file's
// bytes, and the worker's thread has ended once it is given.
TEST(TableFile, ADigestTakenOverAtAnyMomentOfItsHashNamesTheFilesBytes)
{
    Grid large;
    fillGrid(large, kHostileRows);
    large.AddItem({QString((qsizetype(3) << 20) + 7, QLatin1Char('t')), QString(), QString(), QStringLiteral("9")});
    const QString path = pathIn(QStringLiteral("taken over.dat"));
    large.SaveGrid(path);
    const QByteArray expected = bm::sha256hex(fileBytes(path));
    const QByteArray aside(qsizetype(64) << 10, 'a');
    const int before = bm::ownThreadsAlive();
    for (int round = 0; round < 48; ++round) {
        SCOPED_TRACE(round);
        bm::PendingDigest digest;
        const bm::TableData table = bm::readTableFile(path, digest);
        ASSERT_EQ(table.rows, large.Rows());
        // The asker's own work before it asks: none, or up to a third of a millisecond of hashing.
        for (int i = 0; i < round % 8; ++i)
            bm::sha256hex(aside);
        bm::PendingDigest copy = digest;
        EXPECT_EQ(digest.get(), expected);
        EXPECT_EQ(bm::ownThreadsAlive(), before);
        EXPECT_EQ(copy.get(), expected);
    }
}

// Copies of a digest handed over unfinished, asked in any order, settled or dropped while the next
// large file is read into the memory the first one's block may leave: each names the bytes of its
// own file, and the worker never reads a block that went.
TEST(TableFile, CopiesOfAnUnfinishedDigestAskedInAnyOrderNameTheirFilesBytes)
{
    const bm::RowBlockReuse reuse;
    QStringList paths;
    QList<QByteArray> expected;
    for (const QChar fill : {QLatin1Char('a'), QLatin1Char('b')}) {
        Grid large;
        fillGrid(large, kHostileRows);
        large.AddItem({QString((qsizetype(9) << 20) + 7, fill), QString(), QString(), QStringLiteral("9")});
        paths.append(pathIn(QStringLiteral("copies %1.dat").arg(fill)));
        large.SaveGrid(paths.back());
        expected.append(bm::sha256hex(fileBytes(paths.back())));
    }
    enum class Step { AskFirst, AskCopy, SettleFirst, DropFirst, DropCopy, ReadOther };
    const struct {
        const char* name;
        std::vector<Step> steps;
    } cases[] = {
        {"the first asks, then its copy", {Step::AskFirst, Step::AskCopy, Step::ReadOther}},
        {"the copy asks, then the first", {Step::AskCopy, Step::AskFirst, Step::ReadOther}},
        {"the first settled, another file read, then the copy asks", {Step::SettleFirst, Step::ReadOther, Step::AskCopy}},
        {"the first dropped unasked, another file read, then the copy asks", {Step::DropFirst, Step::ReadOther, Step::AskCopy}},
        {"both dropped unasked, then another file read", {Step::DropFirst, Step::DropCopy, Step::ReadOther}},
        {"the copy dropped, another file read, then the first asks", {Step::DropCopy, Step::ReadOther, Step::AskFirst}},
    };
    for (int round = 0; round < 3; ++round) {
        for (const auto& c : cases) {
            SCOPED_TRACE(c.name);
            std::optional<bm::PendingDigest> first(std::in_place);
            bm::readTableFile(paths[0], *first);
            std::optional<bm::PendingDigest> copy(*first);
            for (const Step step : c.steps) {
                switch (step) {
                case Step::AskFirst: EXPECT_EQ(first->get(), expected[0]); break;
                case Step::AskCopy: EXPECT_EQ(copy->get(), expected[0]); break;
                case Step::SettleFirst: first->settle(); break;
                case Step::DropFirst: first.reset(); break;
                case Step::DropCopy: copy.reset(); break;
                case Step::ReadOther: {
                    bm::PendingDigest other;
                    bm::readTableFile(paths[1], other);
                    EXPECT_EQ(other.get(), expected[1]);
                    break;
                }
                }
            }
        }
    }
}

// The thread hashing a load has ended, not only stopped, once its digest is taken (with copies of it
// left), once its last copy goes unasked and when the read fails; the one hashing a save, once the
// save returns. Whoever settles every digest before a fork finds no such thread running or ending.
TEST(TableFile, AHashingThreadHasEndedOnceItsDigestIsTakenOrDroppedOrItsReadFails)
{
    Grid large;
    fillGrid(large, kHostileRows);
    large.AddItem({QString((qsizetype(9) << 20) + 7, QLatin1Char('h')), QString(), QString(), QStringLiteral("9")});
    const QString path = pathIn(QStringLiteral("thread ended.dat"));
    const QString damaged = pathIn(QStringLiteral("thread ended damaged.dat"));
    QByteArray saved;
    const int before = bm::ownThreadsAlive();
    large.SaveGrid(path, saved);
    EXPECT_EQ(bm::ownThreadsAlive(), before) << "after a hashed save";
    writeBytes(damaged, fileBytes(path) + "more\n");

    const struct {
        const char* name;
        std::function<void(bm::PendingDigest& digest)> end;
        bool copyLeft;
    } cases[] = {
        {"taken, a copy left", [&](bm::PendingDigest& digest) { EXPECT_EQ(digest.get(), saved); }, true},
        {"settled, a copy left", [](bm::PendingDigest& digest) { digest.settle(); }, true},
        {"every copy dropped unasked", [](bm::PendingDigest& digest) { digest = bm::PendingDigest(); }, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        bm::PendingDigest digest;
        bm::readTableFile(path, digest);
        // Counted until it is joined, even when its hash is done: else the check below proves nothing.
        EXPECT_EQ(bm::ownThreadsAlive(), before + 1);
        std::optional<bm::PendingDigest> copy(digest);
        c.end(digest);
        if (!c.copyLeft)
            copy.reset();
        EXPECT_EQ(bm::ownThreadsAlive(), before);
        if (copy) {
            EXPECT_EQ(copy->get(), saved);
        }
    }
    bm::PendingDigest failed;
    EXPECT_THROW(bm::readTableFile(damaged, failed), TableFileError);
    EXPECT_EQ(bm::ownThreadsAlive(), before) << "after a read that failed";
}

// A load whose disk answers an error part way through the file: the read is refused as
// unreadable, and the thread hashing what was read so far is stopped before the block it reads goes
// (a block this large is given back to the system at once, so a thread still reading it crashes the
// program). The error is made by the system, in a child process: a read of the count the file's last
// read asks for fails with EIO.
TEST(TableFileDeathTest, ALoadWhoseDiskFailsPartWayStopsItsHashBeforeItsBlockGoes)
{
#if !defined(__x86_64__)
    GTEST_SKIP() << "the system-call filter below is written for x86-64";
#else
    QFile actions(QStringLiteral("/proc/sys/kernel/seccomp/actions_avail"));
    if (!actions.open(QIODevice::ReadOnly) || !actions.readAll().contains("errno"))
        GTEST_SKIP() << "this system cannot make a read fail by a filter";
    // The last read asks for the bytes left after whole pieces of 1 MiB, and one more: a count no
    // other read of this process asks for. 24 MiB or more read first, so that the hash lags behind.
    constexpr qsizetype kPiece = qsizetype(1) << 20;
    constexpr qsizetype kLastCount = 0x5a5a5;
    const QString path = pathIn(QStringLiteral("disk fails part way.dat"));
    auto save = [&](qsizetype cell) {
        Grid large;
        fillGrid(large, kHostileRows);
        large.AddItem({QString(cell, QLatin1Char('f')), QString(), QString(), QStringLiteral("9")});
        large.SaveGrid(path);
        return QFileInfo(path).size();
    };
    const qsizetype first = save(qsizetype(24) << 20);
    const qsizetype wanted = (first / kPiece + 1) * kPiece + kLastCount - 1;
    ASSERT_EQ(save((qsizetype(24) << 20) + wanted - first), wanted);
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // In the child: each load refused as unreadable, no hashing thread left, no crash.
    const auto loadsWithTheDiskFailing = [&] {
        if (!failReadsOfCount(static_cast<std::uint32_t>(kLastCount)))
            std::_Exit(10);
        const int before = bm::ownThreadsAlive();
        for (int round = 0; round < 8; ++round) {
            try {
                bm::PendingDigest digest;
                bm::readTableFile(path, digest);
                std::_Exit(11);   // read whole although the disk failed
            } catch (const TableFileError& e) {
                if (e.kind() != TableFileError::Kind::Unreadable)
                    std::_Exit(12);
            }
        }
        std::_Exit(bm::ownThreadsAlive() == before ? 0 : 13);
    };
    EXPECT_EXIT(loadsWithTheDiskFailing(), ::testing::ExitedWithCode(0), "");
#endif
}

// The hash beside a load runs on a thread of its own, behind the one that loads (the window's), which
// keeps its priority (a thread cannot take back a priority it gave up), and so does one that saves.
TEST(TableFile, AHashedLoadOrSaveLeavesTheCallersPriorityAsItWas)
{
    const auto callersNice = [] {
        errno = 0;
        const int nice = ::getpriority(PRIO_PROCESS, static_cast<id_t>(::gettid()));
        EXPECT_EQ(errno, 0);
        return nice;
    };
    const int before = callersNice();
    Grid large;
    fillGrid(large, kHostileRows);
    large.AddItem({QString((qsizetype(9) << 20) + 7, QLatin1Char('w')), QString(), QString(), QStringLiteral("9")});
    const QString path = pathIn(QStringLiteral("priority.dat"));
    QByteArray saved;
    large.SaveGrid(path, saved);
    Grid loaded;
    bm::PendingDigest pending;
    loaded.LoadGrid(path, pending);
    EXPECT_EQ(pending.get(), saved);
    QByteArray waited;
    loaded.LoadGrid(path, waited);
    EXPECT_EQ(waited, saved);
    EXPECT_EQ(saved, bm::sha256hex(fileBytes(path)));
    EXPECT_EQ(callersNice(), before);
}

// A save hashing what it writes that the disk refuses part way (the hash reads the file back beside
// the write) fails naming the file, which keeps its old bytes, and leaves no temporary file: the
// reading back stops with the save rather than waiting for bytes that never come.
TEST(TableFile, AHashedSaveTheDiskRefusesPartWayLeavesTheFileAsItWas)
{
    const QString folder = pathIn(QStringLiteral("hashedfails"));
    QDir().mkpath(folder);
    const QString path = folder + QStringLiteral("/hashed.dat");
    writeBytes(path, QByteArrayLiteral("old file"));
    Grid grid;
    fillGrid(grid, kHostileRows);
    grid.AddItem({QString(qsizetype(3) << 20, QLatin1Char('w')), QString(), QString(), QStringLiteral("9")});
    try {
        const bm::test::FileSizeLimit limit((rlim_t(3) << 19));
        QByteArray digest;
        grid.SaveGrid(path, digest);
        ADD_FAILURE() << "a save beyond the file size limit was reported as made";
    } catch (const TableFileError& e) {
        EXPECT_EQ(e.kind(), TableFileError::Kind::Unwritable);
        EXPECT_EQ(e.fileName(), path);
    }
    EXPECT_EQ(fileBytes(path), QByteArrayLiteral("old file"));
    EXPECT_EQ(QDir(folder).entryList(QDir::Files), QStringList{QStringLiteral("hashed.dat")})
        << "the temporary file was left behind";
}

// A copy the disk refuses part way (the file size limit falls inside the second piece) fails naming
// the target, which keeps its old bytes, and leaves no temporary file beside it.
TEST(TableFile, ACopyTheDiskRefusesPartWayLeavesTheTargetAsItWasAndNoTemporary)
{
    const QString folder = pathIn(QStringLiteral("copyfails"));
    QDir().mkpath(folder);
    const QString source = folder + QStringLiteral("/source.dat");
    const QString target = folder + QStringLiteral("/target.dat");
    QByteArray bytes((qsizetype(3) << 20) + 5, 'x');
    writeBytes(source, bytes);
    writeBytes(target, QByteArrayLiteral("old copy"));
    try {
        const bm::test::FileSizeLimit limit((rlim_t(3) << 19));
        bm::copyFileAtomically(target, source);
        ADD_FAILURE() << "a copy beyond the file size limit was reported as made";
    } catch (const TableFileError& e) {
        EXPECT_EQ(e.kind(), TableFileError::Kind::Unwritable);
        EXPECT_EQ(e.fileName(), target);
    }
    EXPECT_EQ(fileBytes(target), QByteArrayLiteral("old copy"));
    EXPECT_EQ(fileBytes(source), bytes);
    EXPECT_EQ(QDir(folder).entryList(QDir::Files), (QStringList{QStringLiteral("source.dat"), QStringLiteral("target.dat")}))
        << "the temporary file was left behind";
}

TEST(TableFile, RoundTripsHostileCellTextByteForByte)
{
    Grid grid;
    fillGrid(grid, kHostileRows);
    grid.setCellChecked(1, 0, CellCheck::Checked);
    grid.setCellChecked(4, 3, CellCheck::Unchecked);
    const QString first = pathIn(QStringLiteral("first.dat"));
    const QString second = pathIn(QStringLiteral("second.dat"));
    grid.SaveGrid(first);

    Grid loaded;
    loaded.LoadGrid(first);
    EXPECT_EQ(gridTexts(loaded), kHostileRows);
    EXPECT_EQ(loaded.CellChecked(1, 0), CellCheck::Checked);
    EXPECT_EQ(loaded.CellChecked(4, 3), CellCheck::Unchecked);
    EXPECT_EQ(loaded.CellChecked(2, 2), CellCheck::None);

    loaded.SaveGrid(second);
    EXPECT_EQ(fileBytes(first), fileBytes(second));
    // One line per row plus the signature and the end marker: line breaks inside cells are escaped.
    EXPECT_EQ(fileBytes(first).count('\n'), 1 + static_cast<int>(kHostileRows.size()) + 2 + 1);
}

TEST(TableFile, RoundTripsEachEscapedCharacterAtEveryPositionOfARow)
{
    // The writer and reader scan many bytes at a time for the characters they escape; a character
    // at any offset of a row, in any cell, near a cell end or the row end, must still be found.
    const char specials[] = {'\t', '\n', '\r', '\\'};
    for (const char special : specials) {
        for (int pos = 0; pos < 40; ++pos) {
            SCOPED_TRACE(testing::Message() << "character " << int(special) << " at " << pos);
            QString cell(40, QLatin1Char('a'));
            cell[pos] = QLatin1Char(special);
            const std::vector<QStringList> rows = {
                {QStringLiteral("k1"), QStringLiteral("k2"), QStringLiteral("k3")},
                {cell, cell.left(pos + 1), QStringLiteral("x") + cell.mid(pos)},
            };
            Grid grid;
            fillGrid(grid, rows);
            const QByteArray bytes = bm::serializeTable(grid);
            const bm::TableData table = bm::parseTable(bytes, QStringLiteral("x.dat"));
            Grid loaded;
            loaded.replaceAll(table.rows, table.cols, std::vector<bm::RowBytes>(table.packedRows));
            EXPECT_EQ(gridTexts(loaded), rows);
        }
    }
}

TEST(TableFile, RoundTripsEmptyAndColumnlessGrids)
{
    const struct {
        const char* name;
        int rows, cols;
    } cases[] = {{"no rows, no columns", 0, 0}, {"rows without columns", 3, 0}, {"columns without rows", 0, 5},
                 {"one empty cell", 1, 1}, {"empty cells", 4, 3}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Grid grid;
        grid.setCols(c.cols);
        grid.setRows(c.rows);
        const QByteArray bytes = bm::serializeTable(grid);
        const bm::TableData table = bm::parseTable(bytes, QStringLiteral("x.dat"));
        EXPECT_EQ(table.rows, c.rows);
        EXPECT_EQ(table.cols, c.cols);
        Grid loaded;
        loaded.replaceAll(table.rows, table.cols, std::vector<bm::RowBytes>(table.packedRows));
        EXPECT_EQ(bm::serializeTable(loaded), bytes);
    }
}

TEST(TableFile, RefusesBytesThatAreNotAWholeTableFile)
{
    Grid grid;
    fillGrid(grid, kHostileRows);
    const QByteArray good = bm::serializeTable(grid);
    QByteArray crlf = good;
    crlf.replace("\n", "\r\n");
    QByteArray extraCell = good;
    extraCell.replace("Key\n", "Key\textra\n");
    QByteArray missingCell = good;
    missingCell.replace("\tKey\n", "\n");

    const struct {
        const char* name;
        QByteArray bytes;
    } cases[] = {
        {"empty file", ""},
        {"no signature line", "a\tb\n"},
        {"foreign text", "Hello, this is a letter.\r\nBest regards\r\n"},
        {"binary", QByteArray("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16)},
        {"unknown version", "BMTABLE\t99\t0\t0\nEND\n"},
        {"counts that are not numbers", "BMTABLE\t1\tx\t2\nEND\n"},
        {"line ends converted to CR LF", crlf},
        {"a row with a cell too many", extraCell},
        {"a row with a cell too few", missingCell},
        {"no end marker", good.left(good.size() - 4)},
        {"data after the end marker", good + "more\n"},
        {"an unknown escape", "BMTABLE\t1\t1\t1\nab\\q\nEND\n"},
        {"a broken escape at the end of a row", "BMTABLE\t1\t1\t1\nab\\\nEND\n"},
        {"a bare carriage return", "BMTABLE\t1\t1\t1\nab\rc\nEND\n"},
        {"a check box outside the grid", "BMTABLE\t1\t1\t1\nab\nC\t5\t0\t1\nEND\n"},
        {"a check box with an unknown state", "BMTABLE\t1\t1\t1\nab\nC\t0\t0\t7\nEND\n"},
        {"counts far larger than the file", "BMTABLE\t1\t999999999\t3\nEND\n"},
        {"more columns than any grid has", "BMTABLE\t1\t0\t999999999\nEND\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        try {
            bm::parseTable(c.bytes, QStringLiteral("/some/where/Completed.dat"));
            ADD_FAILURE() << "accepted";
        } catch (const TableFileError& e) {
            EXPECT_EQ(e.kind(), TableFileError::Kind::Damaged);
            EXPECT_EQ(e.fileName(), QStringLiteral("/some/where/Completed.dat"));
            EXPECT_TRUE(e.message().startsWith(QStringLiteral("The file Completed.dat is damaged: ")))
                << e.message().toStdString();
        }
    }
}

TEST(TableFile, RefusesAFileCutShortAtAnyByte)
{
    Grid grid;
    fillGrid(grid, kHostileRows);
    grid.setCellChecked(2, 1, CellCheck::Checked);
    const QByteArray good = bm::serializeTable(grid);
    for (qsizetype length = 0; length < good.size(); ++length) {
        SCOPED_TRACE(length);
        EXPECT_THROW(bm::parseTable(good.left(length), QStringLiteral("cut.dat")), TableFileError);
    }
    EXPECT_NO_THROW(bm::parseTable(good, QStringLiteral("whole.dat")));
}

TEST(TableFile, AFailedLoadLeavesTheGridAndTheFileAsTheyWere)
{
    Grid grid;
    fillGrid(grid, {{QStringLiteral("EI"), QStringLiteral("Key")}, {QStringLiteral("x"), QStringLiteral("7")}});
    grid.setCellChecked(1, 0, CellCheck::Checked);
    grid.setIsSelected(1, true);
    grid.setColWidth(1, Twips(0));

    const QByteArray damagedBytes = "BMTABLE\t1\t2\t2\nEI\tKey\nhalf a row";
    const QString path = pathIn(QStringLiteral("Completed.dat"));
    writeBytes(path, damagedBytes);
    try {
        grid.LoadGrid(path);
        ADD_FAILURE() << "a damaged file loaded";
    } catch (const TableFileError& e) {
        EXPECT_EQ(e.kind(), TableFileError::Kind::Damaged);
        EXPECT_EQ(e.fileName(), path);
    }
    EXPECT_EQ(gridTexts(grid), (std::vector<QStringList>{{"EI", "Key"}, {"x", "7"}}));
    EXPECT_EQ(grid.CellChecked(1, 0), CellCheck::Checked);
    EXPECT_TRUE(grid.IsSelected(1));
    EXPECT_EQ(grid.ColWidth(1), Twips(0));
    EXPECT_EQ(fileBytes(path), damagedBytes);

    EXPECT_THROW(grid.LoadGrid(pathIn(QStringLiteral("missing.dat"))), TableFileError);
    EXPECT_EQ(grid.Rows(), 2);
}

TEST(TableFile, ALoadReplacesCellsChecksAndSelectionButKeepsColumnSettings)
{
    Grid source;
    fillGrid(source, {{"a", "b"}, {"c", "d"}, {"e", "f"}});
    source.setCellChecked(2, 1, CellCheck::Unchecked);
    const QString path = pathIn(QStringLiteral("t.dat"));
    source.SaveGrid(path);

    Grid target;
    fillGrid(target, {{"old", "old"}, {"old", "old"}});
    target.setCellChecked(0, 0, CellCheck::Checked);
    target.setIsSelected(1, true);
    target.setColWidth(0, Twips(1234));
    target.LoadGrid(path);
    EXPECT_EQ(gridTexts(target), gridTexts(source));
    EXPECT_EQ(target.CellChecked(0, 0), CellCheck::None);
    EXPECT_EQ(target.CellChecked(2, 1), CellCheck::Unchecked);
    EXPECT_EQ(target.SelectedRows(), 0);
    EXPECT_EQ(target.ColWidth(0), Twips(1234));
}

TEST(TableFile, AFailedSaveLeavesTheOldFileWhole)
{
    const QString path = pathIn(QStringLiteral("Current_&_Recent.dat"));
    Grid small;
    fillGrid(small, {{"EI", "Key"}, {"", "1"}});
    small.SaveGrid(path);
    const QByteArray before = fileBytes(path);

    Grid big;
    big.setCols(4);
    for (int r = 0; r < 2000; ++r)
        big.AddItem({QString::number(r), QStringLiteral("a fairly long description of item %1").arg(r), "x", "y"});
    try {
        const bm::test::FileSizeLimit limit(4096);
        big.SaveGrid(path);
        ADD_FAILURE() << "a write beyond the file size limit was reported as saved";
    } catch (const TableFileError& e) {
        EXPECT_EQ(e.kind(), TableFileError::Kind::Unwritable);
        EXPECT_EQ(e.fileName(), path);
    }
    EXPECT_EQ(fileBytes(path), before);
    EXPECT_EQ(QDir(bm::test::dataHome()).entryList(QDir::Files), QStringList{QStringLiteral("Current_&_Recent.dat")})
        << "the temporary file was left behind";

    // Without the limit the same save goes through and replaces the file.
    big.SaveGrid(path);
    Grid loaded;
    loaded.LoadGrid(path);
    EXPECT_EQ(loaded.Rows(), 2000);
}

TEST(TableFile, ATableFileThatCannotBeReadIsNeverWrittenOver)
{
    const QString path = pathIn(QStringLiteral("Completed.dat"));
    Grid held;
    fillGrid(held, {{"Key"}, {"1"}, {"2"}});
    held.SaveGrid(path);
    const QByteArray before = fileBytes(path);
    Grid empty;
    fillGrid(empty, {{"Key"}});
    {
        const bm::test::UnreadableFile unreadable(path);
        try {
            empty.SaveGrid(path);
            ADD_FAILURE() << "a table that could not be read was written over";
        } catch (const TableFileError& e) {
            EXPECT_EQ(e.kind(), TableFileError::Kind::Unwritable);
            EXPECT_EQ(e.message(), QStringLiteral("The file Completed.dat could not be saved: it cannot be read "
                                                  "(Permission denied), so it is left as it is."));
        }
    }
    EXPECT_EQ(fileBytes(path), before);
    EXPECT_EQ(QDir(bm::test::dataHome()).entryList(QDir::Files), QStringList{QStringLiteral("Completed.dat")});
    // Readable again, it is saved as any other.
    empty.SaveGrid(path);
    EXPECT_NE(fileBytes(path), before);
}

TEST(TableFile, AFileThatHoldsTheBytesAlreadyIsNeitherWrittenNorSynced)
{
    const QString path = bm::test::pathIn(QStringLiteral("settings.cfg"));
    // Every disk step fails while a save runs: a call that wrote or synced anything would throw.
    const auto everyStepFails = [] { bm::setSaveStepFailureForTests([](bm::SaveStep) { return 5; }); };
    const struct {
        const char* name;
        QByteArray onDisk;     // null: no file
        QByteArray saved;
        bool writes;
    } cases[] = {
        {"the same bytes", "a\r\nb\r\n", "a\r\nb\r\n", false},
        {"one byte other", "a\r\nb\r\n", "a\r\nc\r\n", true},
        {"the same bytes and one more", "a\r\n", "a\r\n\r\n", true},
        {"an empty file and nothing", "", "", false},
        {"no file yet", QByteArray(), "", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QFile::remove(path);
        if (!c.onDisk.isNull())
            bm::test::writeBytes(path, c.onDisk);
        const bm::FileStamp before = bm::fileStamp(path);
        everyStepFails();
        if (c.writes) {
            EXPECT_THROW(bm::writeFileIfChanged(path, c.saved), bm::TableFileError);
            bm::setSaveStepFailureForTests({});
            EXPECT_TRUE(bm::writeFileIfChanged(path, c.saved));
            EXPECT_NE(bm::fileStamp(path), before);
        } else {
            EXPECT_FALSE(bm::writeFileIfChanged(path, c.saved));
            bm::setSaveStepFailureForTests({});
            EXPECT_EQ(bm::fileStamp(path), before);
        }
        EXPECT_EQ(bm::test::fileBytes(path), c.saved);
    }
}

TEST(TableFile, ReadsTheRowAndColumnCountsFromTheFirstLine)
{
    Grid grid;
    fillGrid(grid, kHostileRows);
    const QString path = pathIn(QStringLiteral("Shipped.dat"));
    grid.SaveGrid(path);
    EXPECT_EQ(bm::readTableFileSize(path), std::make_pair(static_cast<int>(kHostileRows.size()), 4));

    const QString foreign = pathIn(QStringLiteral("foreign.dat"));
    writeBytes(foreign, "Item #,Description\r\n1,x\r\n");
    try {
        bm::readTableFileSize(foreign);
        ADD_FAILURE() << "a foreign file gave a size";
    } catch (const TableFileError& e) {
        EXPECT_EQ(e.kind(), TableFileError::Kind::Damaged);
    }
    EXPECT_THROW(bm::readTableFileSize(pathIn(QStringLiteral("none.dat"))), TableFileError);
}

// The hostile rows with a check box, saved in the test folder under `name`.
QString savedHostileRowsWithACheckBox(const QString& name)
{
    Grid grid;
    fillGrid(grid, kHostileRows);
    grid.setCellChecked(2, 1, CellCheck::Checked);
    const QString path = pathIn(name);
    grid.SaveGrid(path);
    return path;
}

// The hostile rows' file spoilt as a damaged file is: a row with a cell too many (the row of empty
// cells), cut short, more after its end marker, and no signature.
std::vector<QByteArray> damagedCopiesOf(const QByteArray& good)
{
    QByteArray extraCell = good;
    EXPECT_TRUE(good.contains("\n\t\t\t\n"));
    extraCell.replace("\n\t\t\t\n", "\n\t\t\t\t\n");
    return {extraCell, good.left(good.size() - 4), good + "more\n", good + "m", QByteArray("no table\n") + good};
}

// A search reads only the rows that may hold its text: the key row and those rows come as a whole
// read gives them, and a file damaged in a row passed over is refused as a whole read refuses it.
TEST(TableFile, ARowsReadKeepsTheKeyRowAndTheRowsAskedForAndRefusesDamageAnywhere)
{
    const QString path = savedHostileRowsWithACheckBox(QStringLiteral("Rows.dat"));
    const bm::TableData whole = bm::readTableFile(path);
    const auto holdsBackslash = [](QByteArrayView line) { return line.contains('\\'); };
    std::vector<QByteArrayView> expected{whole.packedRows[0].view()};
    for (size_t r = 1; r < whole.packedRows.size(); ++r)
        if (holdsBackslash(whole.packedRows[r].view()))
            expected.push_back(whole.packedRows[r].view());
    // Read a chunk at a time: lines cut at every place by the chunks' ends.
    const qsizetype chunks[] = {1, 3, 7, 64, 1 << 20};
    for (const qsizetype chunk : chunks) {
        SCOPED_TRACE(chunk);
        const bm::TableData some = bm::readTableFileRows(path, holdsBackslash, chunk);
        std::vector<QByteArrayView> got;
        for (const bm::RowBytes& row : some.packedRows)
            got.push_back(row.view());
        EXPECT_EQ(got, expected);
        EXPECT_EQ(some.rows, static_cast<int>(expected.size()));
        EXPECT_EQ(some.cols, whole.cols);
        EXPECT_TRUE(some.checks.empty()) << "a check mark names a row of the whole file";
    }
    const bm::TableData empty = bm::readTableFileRows(path, [](QByteArrayView line) { return line == "\t\t\t"; });
    ASSERT_EQ(empty.packedRows.size(), 2u);
    EXPECT_TRUE(empty.packedRows[1].isEmpty()) << "a row of empty cells is an empty line, as a whole read gives it";

    // The row of empty cells holds no backslash: it is passed over, but still read.
    for (const QByteArray& damaged : damagedCopiesOf(fileBytes(path))) {
        writeBytes(path, damaged);
        for (const qsizetype chunk : chunks)
            EXPECT_THROW(bm::readTableFileRows(path, [](QByteArrayView) { return false; }, chunk), TableFileError);
    }
}

// A scan hands every row's line, key row first, as the file writes it, whatever the chunks cut; says
// whether check boxes follow; its digest is the file's bytes', read beside it; it refuses damage
// anywhere as a whole read does, with or without the digest, unless its reader ended it before.
TEST(TableFile, AScanSeesEveryRowOnceWithTheFilesDigestAndRefusesDamageAnywhere)
{
    Grid grid;
    fillGrid(grid, kHostileRows);
    const QString path = pathIn(QStringLiteral("Scanned.dat"));
    grid.SaveGrid(path);
    const QByteArray good = fileBytes(path);
    QList<QByteArray> lines = good.split('\n');
    const QList<QByteArray> expected = lines.mid(1, static_cast<qsizetype>(kHostileRows.size()));
    grid.setCellChecked(2, 1, CellCheck::Checked);
    const QString checked = pathIn(QStringLiteral("Checked.dat"));
    grid.SaveGrid(checked);
    for (const qsizetype chunk : {qsizetype(1), qsizetype(7), qsizetype(64), qsizetype(1) << 20}) {
        SCOPED_TRACE(chunk);
        QList<QByteArray> seen;
        QByteArray digest;
        const bm::TableRowsScanned scanned = bm::scanTableFileRows(
            path, [&](int row, QByteArrayView line) {
                EXPECT_EQ(row, seen.size());
                seen.append(line.toByteArray());
                return true;
            },
            &digest, chunk);
        EXPECT_EQ(seen, expected);
        EXPECT_EQ(digest, bm::sha256hex(good));
        EXPECT_EQ(scanned.rows, static_cast<int>(kHostileRows.size()));
        EXPECT_EQ(scanned.cols, 4);
        EXPECT_FALSE(scanned.checks);
        EXPECT_TRUE(bm::scanTableFileRows(checked, [](int, QByteArrayView) { return true; }, nullptr, chunk).checks);
    }
    QByteArray extraCell = good;
    ASSERT_TRUE(good.contains("\n\t\t\t\n"));
    extraCell.replace("\n\t\t\t\n", "\n\t\t\t\t\n");
    for (const QByteArray& damaged : {extraCell, good.left(good.size() - 4), good + "more\n", QByteArray("no table\n") + good}) {
        writeBytes(path, damaged);
        for (const bool withDigest : {false, true}) {
            QByteArray digest;
            EXPECT_THROW(bm::scanTableFileRows(path, [](int, QByteArrayView) { return true; }, withDigest ? &digest : nullptr, 7), TableFileError);
        }
    }
    EXPECT_THROW(bm::scanTableFileRows(pathIn(QStringLiteral("none.dat")), [](int, QByteArrayView) { return true; }), TableFileError);
    // A scan its reader ends reads no further: damage past that row is not met.
    writeBytes(path, good.left(good.size() - 4));
    int seenRows = 0;
    const bm::TableRowsScanned stopped = bm::scanTableFileRows(path, [&](int row, QByteArrayView) {
        ++seenRows;
        return row < 2;
    }, nullptr, 7);
    EXPECT_TRUE(stopped.stopped);
    EXPECT_EQ(seenRows, 3);
}

// A reader that wants a table only when its rows hold something sees each row once, key row first, up
// to the row it wants the table at; a table wanted, at a row or at the end, is the whole read's, rows
// and check boxes, with the digest of every byte; one not wanted is nothing, without a digest. Damage
// is refused anywhere in a table wanted, and anywhere in one not wanted; a file that grows while it
// is read on is refused, never taken for the bytes read.
TEST(TableFile, AReadWantedFromARowOnIsTheWholeReadsTableReadOnceAndOneNotWantedIsNothing)
{
    const QString path = savedHostileRowsWithACheckBox(QStringLiteral("Wanted.dat"));
    const QByteArray good = fileBytes(path);
    const QList<QByteArray> lines = good.split('\n');
    const bm::TableData whole = bm::readTableFile(path);
    const int rows = static_cast<int>(whole.packedRows.size());
    const auto views = [](const bm::TableData& t) {
        std::vector<QByteArrayView> out;
        for (const bm::RowBytes& row : t.packedRows)
            out.push_back(row.view());
        return out;
    };
    const auto checks = [](const bm::TableData& t) {
        std::vector<std::tuple<int, int, CellCheck>> out;
        for (const bm::TableCheck& c : t.checks)
            out.emplace_back(c.row, c.col, c.state);
        return out;
    };
    const struct {
        const char* name;
        int wantedAt;   // the row whose look answers "wanted", or -1
        bool atEnd;
    } cases[] = {
        {"at the key row", 0, false},
        {"at the first record", 1, false},
        {"at the last record", rows - 1, false},
        {"once every row was looked at", -1, true},
        {"not at all", -1, false},
    };
    for (const auto& c : cases) {
        for (const qsizetype chunk : {qsizetype(1), qsizetype(7), qsizetype(64), qsizetype(1) << 20}) {
            SCOPED_TRACE(testing::Message() << c.name << ", read " << chunk << " bytes at a time");
            std::vector<QByteArray> seen;
            bool askedAtEnd = false;
            bm::PendingDigest digest;
            const std::optional<bm::TableData> table = bm::readTableFileIfWanted(
                path,
                [&](int row, QByteArrayView line) {
                    EXPECT_EQ(row, static_cast<int>(seen.size()));
                    seen.push_back(line.toByteArray());
                    return row != c.wantedAt;
                },
                [&] {
                    askedAtEnd = true;
                    return c.atEnd;
                },
                &digest, chunk);
            const int looked = c.wantedAt >= 0 ? c.wantedAt + 1 : rows;
            ASSERT_EQ(static_cast<int>(seen.size()), looked);
            for (int r = 0; r < looked; ++r)
                EXPECT_EQ(seen[static_cast<size_t>(r)], lines[r + 1]) << "as the file holds it: row " << r;
            EXPECT_EQ(askedAtEnd, c.wantedAt < 0);
            if (c.wantedAt < 0 && !c.atEnd) {
                EXPECT_FALSE(table.has_value());
                EXPECT_FALSE(digest.pending());
                EXPECT_TRUE(digest.get().isEmpty());
                continue;
            }
            ASSERT_TRUE(table.has_value());
            EXPECT_EQ(views(*table), views(whole));
            EXPECT_EQ(table->rows, whole.rows);
            EXPECT_EQ(table->cols, whole.cols);
            EXPECT_EQ(checks(*table), checks(whole));
            EXPECT_EQ(digest.get(), bm::sha256hex(good));
        }
    }

    // A file larger than the look's buffer, wanted late or at its end: the bytes the buffer let go
    // are read again, the table still the whole read's.
    Grid large;
    fillGrid(large, kHostileRows);
    for (int i = 0; i < 400; ++i)
        large.AddItem({QStringLiteral("row %1").arg(i), QString(30, QLatin1Char('x')), QString(), QString()});
    const QString largePath = pathIn(QStringLiteral("Large.dat"));
    large.SaveGrid(largePath);
    ASSERT_GT(fileBytes(largePath).size(), 3 * 4096);
    const bm::TableData largeWhole = bm::readTableFile(largePath);
    for (const int wantedAt : {large.Rows() - 3, -1}) {
        SCOPED_TRACE(wantedAt);
        bm::PendingDigest digest;
        const std::optional<bm::TableData> table = bm::readTableFileIfWanted(
            largePath, [&](int row, QByteArrayView) { return row != wantedAt; }, [] { return true; }, &digest, 7);
        ASSERT_TRUE(table.has_value());
        EXPECT_EQ(views(*table), views(largeWhole));
        EXPECT_EQ(digest.get(), bm::sha256hex(fileBytes(largePath)));
        // A reader that knows the file's digest asks for none: the same table.
        const std::optional<bm::TableData> unhashed = bm::readTableFileIfWanted(
            largePath, [&](int row, QByteArrayView) { return row != wantedAt; }, [] { return true; }, nullptr, 7);
        ASSERT_TRUE(unhashed.has_value());
        EXPECT_EQ(views(*unhashed), views(largeWhole));
    }

    // Hashed or not (a reader that knows the file's digest), a damaged file throws alike.
    for (const QByteArray& damaged : damagedCopiesOf(good)) {
        writeBytes(path, damaged);
        for (const bool wanted : {false, true}) {
            for (const bool hashed : {false, true}) {
                bm::PendingDigest digest;
                EXPECT_THROW(bm::readTableFileIfWanted(path, [&](int row, QByteArrayView) { return !wanted || row < 1; },
                                                       [] { return false; }, hashed ? &digest : nullptr, 7),
                             TableFileError);
            }
        }
    }
    bm::PendingDigest none;
    EXPECT_THROW(bm::readTableFileIfWanted(pathIn(QStringLiteral("none.dat")), [](int, QByteArrayView) { return true; },
                                           [] { return true; }, &none),
                 TableFileError);

    // More rows written onto the file while it is read on: the rest read is not the table its first
    // line counts.
    writeBytes(path, good);
    for (const qsizetype chunk : {qsizetype(7), qsizetype(1) << 20}) {
        for (const bool hashed : {false, true}) {
            SCOPED_TRACE(testing::Message() << chunk << (hashed ? " hashed" : " not hashed"));
            writeBytes(path, good);
            bm::PendingDigest digest;
            EXPECT_THROW(bm::readTableFileIfWanted(
                             path,
                             [&](int row, QByteArrayView) {
                                 if (row < 1)
                                     return true;
                                 QFile grown(path);
                                 EXPECT_TRUE(grown.open(QIODevice::Append));
                                 grown.write(QByteArray(5000, 'x') + "\n");
                                 return false;
                             },
                             [] { return true; }, hashed ? &digest : nullptr, chunk),
                         TableFileError);
        }
    }
}

TEST(CommaText, RoundTripsCellsWithCommasQuotesAndLineBreaks)
{
    Grid grid;
    fillGrid(grid, kHostileRows);
    const QString path = pathIn(QStringLiteral("report.csv"));
    grid.SaveGridCommaText(path);
    Grid loaded;
    loaded.LoadGridCommaText(path);
    EXPECT_EQ(gridTexts(loaded), kHostileRows);
}

TEST(CommaText, ReadsQuotedFieldsAndBothLineEnds)
{
    const struct {
        const char* name;
        QByteArray bytes;
        std::vector<QStringList> rows;
    } cases[] = {
        {"plain with CR LF", "a,b\r\nc,d\r\n", {{"a", "b"}, {"c", "d"}}},
        {"LF and no final line end", "a,b\nc", {{"a", "b"}, {"c"}}},
        {"quoted comma and doubled quote", "\"x, y\",\"say \"\"hi\"\"\"\r\n", {{"x, y", "say \"hi\""}}},
        {"line break inside quotes", "\"one\r\ntwo\",3\r\n", {{"one\r\ntwo", "3"}}},
        {"empty fields", ",\r\n,,x,\r\n", {{"", ""}, {"", "", "x", ""}}},
        {"empty line", "a\r\n\r\nb\r\n", {{"a"}, {""}, {"b"}}},
        {"nothing", "", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(bm::parseCommaText(c.bytes), c.rows);
    }
}

TEST(CommaText, WritesOneLinePerRowAndABlankRowAsCommas)
{
    Grid grid;
    fillGrid(grid, {{"Total Fees", "12.50"}, {"", ""}, {"Net, after credits", "say \"x\""}});
    EXPECT_EQ(bm::serializeCommaText(grid), QByteArray("Total Fees,12.50\r\n,\r\n\"Net, after credits\",\"say \"\"x\"\"\"\r\n"));
}

} // namespace

namespace {

const bm::TableScan kScans[] = {bm::TableScan::Best, bm::TableScan::Sixteen, bm::TableScan::Portable,
                                bm::TableScan::ByteByByte};

const char* scanName(bm::TableScan scan)
{
    switch (scan) {
    case bm::TableScan::Best: return "best";
    case bm::TableScan::Sixteen: return "sixteen";
    case bm::TableScan::Portable: return "portable";
    case bm::TableScan::ByteByByte: return "byte by byte";
    }
    return "?";
}

// A table whose escapes, tabs and row ends fall at every offset of the scanners' 8- and 16-byte
// blocks, and whose last row runs right up to the end marker.
QByteArray tableAcrossEveryBlockOffset()
{
    Grid grid;
    grid.setCols(3);
    for (const char special : {'\t', '\n', '\r', '\\'}) {
        for (int pos = 0; pos < 40; ++pos) {
            QString cell(40, QLatin1Char('a'));
            cell[pos] = QLatin1Char(special);
            grid.AddItem({cell, cell.left(pos + 1), QStringLiteral("x") + cell.mid(pos)});
        }
    }
    for (int length = 0; length < 40; ++length)
        grid.AddItem({QString(length, QLatin1Char('r')), QString(), QString(length % 7, QLatin1Char('\\'))});
    grid.AddItem({QString(), QString(), QString()});
    grid.AddItem({QStringLiteral("last"), QString(), QStringLiteral("a long last cell that ends the file\\")});
    return bm::serializeTable(grid);
}

QByteArray reserialized(const bm::TableData& table)
{
    Grid grid;
    grid.replaceAll(table.rows, table.cols, std::vector<bm::RowBytes>(table.packedRows));
    return bm::serializeTable(grid);
}

// The largest resident size the process reached since the last reset, or -1 where the system
// does not tell.
long long peakResidentBytes()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').value(0).toLongLong() * 1024;
    }
    return -1;
}

long long residentBytes()
{
    QFile statm(QStringLiteral("/proc/self/statm"));
    if (!statm.open(QIODevice::ReadOnly))
        return -1;
    return statm.readAll().split(' ').value(1).toLongLong() * 4096;
}

// Gives freed memory back first, so that what the next steps allocate shows in the peak.
bool resetPeakResident()
{
#if defined(__GLIBC__)
    malloc_trim(0);
#endif
    QFile clear(QStringLiteral("/proc/self/clear_refs"));
    return clear.open(QIODevice::WriteOnly) && clear.write("5") == 1;
}

} // namespace

TEST(TableReader, EveryScannerAndChunkSizeReadsEscapesAndRowEndsAtEveryBlockOffset)
{
    const QByteArray bytes = tableAcrossEveryBlockOffset();
    const QString path = pathIn(QStringLiteral("offsets.dat"));
    writeBytes(path, bytes);
    for (const bm::TableScan scan : kScans) {
        SCOPED_TRACE(scanName(scan));
        EXPECT_EQ(reserialized(bm::parseTable(bytes, QStringLiteral("offsets.dat"), scan)), bytes);
        for (const qsizetype chunk : {1, 2, 3, 5, 8, 15, 16, 17, 31, 64, 4096, 1 << 20}) {
            SCOPED_TRACE(chunk);
            EXPECT_EQ(reserialized(bm::readTableFile(path, chunk, scan)), bytes);
        }
    }
    EXPECT_EQ(reserialized(bm::readTableFile(path)), bytes);
}

TEST(TableReader, EveryScannerFindsTheSameDamageAtEveryOffsetOfARow)
{
    const struct {
        const char* name;
        QByteArray fault;
    } faults[] = {
        {"unknown escape", "\\q"}, {"bare carriage return", "\r"}, {"broken escape at the row end", "\\"},
        {"a cell too many", "\tx\ty"},
    };
    for (const auto& f : faults) {
        for (int pos = 0; pos < 40; ++pos) {
            SCOPED_TRACE(testing::Message() << f.name << " at " << pos);
            const QByteArray bytes = "BMTABLE\t1\t1\t2\n" + QByteArray(pos, 'a') + "\tb" + f.fault + "\nEND\n";
            QString expected;
            for (const bm::TableScan scan : kScans) {
                SCOPED_TRACE(scanName(scan));
                try {
                    bm::parseTable(bytes, QStringLiteral("bad.dat"), scan);
                    ADD_FAILURE() << "accepted";
                } catch (const TableFileError& e) {
                    EXPECT_EQ(e.kind(), TableFileError::Kind::Damaged);
                    if (expected.isEmpty())
                        expected = e.detail();
                    EXPECT_EQ(e.detail(), expected);
                }
            }
        }
    }
}

// A header is believed only as far as the file bears it out: counts the file's length cannot hold
// are refused at once, and rows are only made as they are read, so a header that lies about them
// costs no memory.
TEST(TableReader, CraftedHeadersAreRefusedBeforeAnythingIsAllocatedForThem)
{
    const qsizetype body = 4 << 20;
    const struct {
        const char* name;
        QByteArray header;
        QByteArray body;
    } cases[] = {
        {"as many rows as bytes, but no line ends", "BMTABLE\t1\t4194300\t1\n", QByteArray(body, 'x')},
        {"rows without columns, but no line ends", "BMTABLE\t1\t4194300\t0\n", QByteArray(body, 'x')},
        {"a row per byte with no room for the end marker", "BMTABLE\t1\t4194304\t1\n", QByteArray(body, '\n')},
        {"rows times columns one more than the file holds", "BMTABLE\t1\t2\t2097151\n",
         QByteArray(body - 4 - 2 * 2097151 + 1, '\t') + "END\n"},
        {"the most columns of a grid, and rows the file cannot hold", "BMTABLE\t1\t100\t65536\n", QByteArray(body, '\t')},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = pathIn(QStringLiteral("crafted.dat"));
        writeBytes(path, c.header + c.body);
        const bool reset = resetPeakResident();
        const long long before = residentBytes();
        const bool measured = reset && before > 0;
        try {
            bm::readTableFile(path);
            ADD_FAILURE() << "accepted";
        } catch (const TableFileError& e) {
            EXPECT_EQ(e.kind(), TableFileError::Kind::Damaged);
        }
        try {
            Grid grid;
            grid.LoadGrid(path);
            ADD_FAILURE() << "loaded";
        } catch (const TableFileError& e) {
            EXPECT_EQ(e.kind(), TableFileError::Kind::Damaged);
        }
        if (measured) {
            const long long grown = peakResidentBytes() - before;
            // Reading the file takes a buffer as long as its longest line; a row list for the rows the
            // header claims would take 24 bytes for each.
            EXPECT_LT(grown, 3 * body) << "a refused 4 MB file made the process grow by " << grown << " bytes";
        }
    }
}
