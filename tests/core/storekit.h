#pragma once

#include "core/appfolders.h"
#include "core/curitem.h"
#include "core/folderjournal.h"
#include "core/globals.h"
#include "core/hooks.h"
#include "core/recordgrids.h"
#include "core/recordmodel.h"
#include "core/refreshbook.h"
#include "core/settings.h"
#include "core/statustable.h"
#include "core/storetransaction.h"
#include "core/windowstate.h"
#include "start/startsequence.h"
#include "platform/grid.h"
#include "platform/ownthread.h"
#include "platform/savefile.h"
#include "platform/tablefile.h"
#include "platform/transfer.h"
#include "support/childwait.h"
#include "support/scripteddialoghost.h"
#include "support/standins.h"
#include "support/testenv.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QSet>
#include <QNetworkAccessManager>
#include <QString>

#include <functional>
#include <initializer_list>
#include <memory>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include <cerrno>
#include <csignal>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

namespace bm::storekit {

// A fresh application folder with \Data, \Config, \FormLetters and \Sounds, and the record store's
// grids, hooks (the stand-ins filled again) and the current item back at their starting state.
inline void freshRecordStore()
{
    g().apppath = test::dataHome() + QStringLiteral("/app");
    for (const char* sub : {"Data", "Config", "FormLetters", "Sounds"})
        QDir().mkpath(g().apppath + QLatin1Char('/') + QLatin1String(sub));
    test::resetTestHooks();
    resetCurItem();
    resetStatusTable();
    resetRefreshBook();
    writeDefaultKeyRow(fromgrid());
    fromgrid().setFixedRows(1);
    applyFromGridColumnTypes(fromgrid());
    writeDefaultKeyRow(togrid());
}

// A record's cells by key. A vector, not an initializer_list: a row kept past the statement that
// wrote it (pushed into a vector of rows, held in a table of cases) must still hold its cells.
using Cells = std::vector<std::pair<const char*, const char*>>;

// Appends a record with the given cells (by key) and answers its row.
inline int addRecord(Grid& grid, Cells cells)
{
    grid.setRows(grid.Rows() + 1);
    const int row = grid.Rows() - 1;
    for (const auto& [key, text] : cells)
        grid.setText(row, QString::fromUtf8(key), QString::fromUtf8(text));
    return row;
}

inline QString cell(const Grid& grid, int row, const char* key)
{
    return grid.text(row, QString::fromUtf8(key));
}

// A folder file as it is on disk, its columns keyed from its key row.
inline std::unique_ptr<Grid> readFolderFile(const QString& path)
{
    auto grid = std::make_unique<Grid>();
    grid->LoadGrid(path);
    grid->setColKeysFromRow0();
    return grid;
}

// The key counter \Data\Index.dat unusable, so that the next key is rebuilt from every status
// folder, and `path` a folder file of one record (key 9) for the rebuild to read (or fail to).
inline void damageKeyCounter(const QString& path)
{
    Grid folder;
    writeDefaultKeyRow(folder);
    addRecord(folder, {{"Item #", "100"}, {"Key", "9"}});
    folder.SaveGrid(path);
    writeFileAtomically(g().apppath + QStringLiteral("/Data/Index.dat"), QByteArray("x"));
}

// The cells of one column, record rows only.
inline QStringList columnTexts(const Grid& grid, const char* key)
{
    QStringList out;
    for (int r = 1; r < grid.Rows(); ++r)
        out.append(cell(grid, r, key));
    return out;
}

inline QByteArray fileBytes(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

inline void writeBytes(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    file.open(QIODevice::WriteOnly | QIODevice::Truncate);
    file.write(bytes);
}

// The program ended (killed, or closed without saving): its globals, settings, grids, window state
// and hooks back at their starting values, for startProgram to start it again.
inline void endProgram()
{
    resetGlobals();
    resetSettings();
    resetRecordGrids();
    resetWindowState();
    resetRefreshBook();
    test::resetTestHooks();
}

// Whether the folders' change journal ends inside an entry (a program killed while it appended):
// the entries are walked by the lengths their headers give.
inline bool folderJournalTailCut()
{
    // Before a start the application folder is not set yet: the one the start will set.
    const QByteArray bytes = fileBytes(applicationfolder() + QStringLiteral("/Data/folders.changes"));
    qsizetype at = 0;
    while (at < bytes.size()) {
        const qsizetype end = bytes.indexOf('\n', at);
        const QList<QByteArray> header = end < 0 ? QList<QByteArray>() : bytes.mid(at, end - at).split('\t');
        if (header.size() != 4)
            return true;
        at = end + 1 + header[2].toLongLong() + 1;
    }
    return at != bytes.size();
}

// While it lives, the change journal saves the few changed records of every folder, however small.
struct JournalEverySave {
    JournalEverySave() { setFolderJournalMinimumForTests(0); }
    ~JournalEverySave() { setFolderJournalMinimumForTests(-1); }
    JournalEverySave(const JournalEverySave&) = delete;
    JournalEverySave& operator=(const JournalEverySave&) = delete;
};

// While it lives, every checkpoint of the folders' change journal fails as on a full disk (its new
// file cannot be put in place); the journal's appends and every other save still work.
class CheckpointsCannotWrite
{
public:
    CheckpointsCannotWrite()
    {
        setFolderJournalProbe([this](JournalStep step) { m_checkpointing = step == JournalStep::Checkpoint; });
        setSaveStepFailureForTests([this](SaveStep step) {
            if (!m_checkpointing || step != SaveStep::Rename)
                return 0;
            m_checkpointing = false;
            return ENOSPC;
        });
    }
    ~CheckpointsCannotWrite()
    {
        setSaveStepFailureForTests({});
        setFolderJournalProbe({});
    }
    CheckpointsCannotWrite(const CheckpointsCannotWrite&) = delete;
    CheckpointsCannotWrite& operator=(const CheckpointsCannotWrite&) = delete;

private:
    bool m_checkpointing = false;
};

// A start as the main window's load event makes it (initprogram), without the window's own steps;
// the first one accepts the disclaimer. For the tests that kill the program and start it again: a start after a kill in the
// middle of a journal append says that the last change was not saved.
inline StartupResult startProgram(bool first)
{
    setDesktopFolderForTests(test::dataHome() + QStringLiteral("/Desktop"));
    test::ScriptedDialogHost dialogs;
    if (first)
        dialogs.expectMessage("Brindlemark Disclaimer", test::TextMatch(), MsgResult::Yes);
    if (folderJournalTailCut())
        dialogs.expectMessage("Last Change Not Saved", test::TextMatch(), MsgResult::Ok);
    return initprogram(nullptr).result;
}

// The program ends (killed, or closed) and starts again: what it held in memory goes, its files stay.
inline StartupResult restartProgram()
{
    endProgram();
    setCommitProbe({});
    return startProgram(false);
}

// The kill harness, in the child: from now on a byte goes to the pipe `steps` as each step of a
// commit begins, and the process kills itself when the step numbered killAtStep begins (-1: never).
inline void killAtCommitStep(int killAtStep, int steps)
{
    setCommitProbe([killAtStep, steps, calls = 0](CommitStep, int) mutable {
        const char byte = 1;
        if (write(steps, &byte, 1) != 1)
            _exit(4);
        if (calls++ == killAtStep)
            raise(SIGKILL);
    });
}

// The kill harness, in the child: a byte goes to the pipe `steps` as each step of a commit and each
// append, checkpoint write and removal of the change journal begins (killing nowhere itself).
// Answers the teller, for a test that reports steps of its own through the same pipe.
inline std::function<void()> tellEveryStep(int steps)
{
    const auto tell = [steps] {
        const char byte = 1;
        if (write(steps, &byte, 1) != 1)
            _exit(4);
    };
    setCommitProbe([tell](CommitStep, int) { tell(); });
    setFolderJournalProbe([tell](JournalStep) { tell(); });
    return tell;
}

// The kill harness, in the parent: waits until the child has written `stepsToWait` bytes to the
// pipe `steps` (or ended), then, with delayUs >= 0, waits that long and kills it, wherever it is by
// then (inside a write, between two renames). A killed child is reaped without a limit. Answers
// false when the child failed (exited with a status other than 0) or had to be stopped because it
// hung (no step, or no end when not killed, within test::kHangMs).
inline bool killAndReap(pid_t child, int steps, int stepsToWait, int delayUs)
{
    char byte = 0;
    pollfd pipeEnd{steps, POLLIN, 0};
    for (int i = 0; i < stepsToWait; ++i) {
        if (poll(&pipeEnd, 1, test::kHangMs) != 1) {
            test::killAndWait(child);
            return false;
        }
        if (read(steps, &byte, 1) != 1)
            break;
    }
    if (delayUs >= 0) {
        usleep(static_cast<useconds_t>(delayUs));
        const int status = test::killAndWait(child);
        return !(WIFEXITED(status) && WEXITSTATUS(status) != 0);
    }
    // Not killed: it runs to its end, which closes its end of the pipe.
    while (poll(&pipeEnd, 1, test::kHangMs) == 1) {
        if (read(steps, &byte, 1) != 1) {
            int status = 0;
            waitpid(child, &status, 0);
            return !(WIFEXITED(status) && WEXITSTATUS(status) != 0);
        }
    }
    test::killAndWait(child);
    return false;
}

// Before a fork, which copies the forking thread alone: no thread of the program's own may be left.
// A folder's load hands its file's digest over still being worked out on a thread the child does not
// have, on which a save in the child would wait for ever: the digests are worked out first, which
// ends their threads. A kept file's blocks are freed on a thread nobody waits for: waited for. And a
// thread still running or ending at the fork may hold a lock (the allocator's under a sanitizer)
// that the child then waits on for ever: a fork with one left fails here, never by chance in the
// child.
inline bool endOwnThreadsBeforeFork()
{
    settleReadDigests();
    waitForUnwaitedThreads();
    const int alive = ownThreadsAlive();
    EXPECT_EQ(alive, 0) << "threads of the program's own still run at a fork";
    return alive == 0;
}

// Runs `child` in a forked process, given the pipe it reports the commit steps to (see
// killAtCommitStep; it ends with _exit, or 0 when it returns), and kills and reaps it as
// killAndReap does. False when the process could not be started, failed or hung.
inline bool runKilledChild(const std::function<void(int steps)>& child, int stepsToWait, int delayUs)
{
    if (!endOwnThreadsBeforeFork())
        return false;
    int pipeEnds[2];
    if (pipe(pipeEnds) != 0)
        return false;
    const pid_t pid = fork();
    if (pid < 0)
        return false;
    if (pid == 0) {
        close(pipeEnds[0]);
        child(pipeEnds[1]);
        _exit(0);
    }
    close(pipeEnds[1]);
    const bool reaped = killAndReap(pid, pipeEnds[0], stepsToWait, delayUs);
    close(pipeEnds[0]);
    return reaped;
}

// The kill harness's random moments: `runs` runs, each handed the number of commit steps to wait
// for (0 to maxStepsFirst) and the delay after them (0 to maxDelayUs microseconds), drawn from `seed`
// and named in the run's failures.
inline void forRandomKills(unsigned seed, int maxStepsFirst, int maxDelayUs,
                           const std::function<void(int stepsFirst, int delayUs)>& run, int runs = 50)
{
    std::mt19937 random(seed);
    std::uniform_int_distribution<int> stepsFirst(0, maxStepsFirst);
    std::uniform_int_distribution<int> delayUs(0, maxDelayUs);
    for (int i = 0; i < runs; ++i) {
        const int wait = stepsFirst(random);
        const int delay = delayUs(random);
        SCOPED_TRACE("run " + std::to_string(i) + ": killed " + std::to_string(delay) + " us after step "
                     + std::to_string(wait));
        run(wait, delay);
    }
}

// Runs `child` in a forked process to its end, as runKilledChild does but killing it nowhere: how
// many bytes it wrote to its pipe, or -1 when it failed or hung (no byte within test::kHangMs).
inline int stepsOfWholeChild(const std::function<void(int steps)>& child)
{
    if (!endOwnThreadsBeforeFork())
        return -1;
    int ends[2];
    if (pipe(ends) != 0)
        return -1;
    const pid_t pid = fork();
    if (pid < 0)
        return -1;
    if (pid == 0) {
        close(ends[0]);
        child(ends[1]);
        _exit(0);
    }
    close(ends[1]);
    int steps = 0;
    char byte = 0;
    pollfd written{ends[0], POLLIN, 0};
    while (poll(&written, 1, test::kHangMs) == 1 && read(ends[0], &byte, 1) == 1)
        ++steps;
    close(ends[0]);
    const int status = test::killAndWait(pid);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? steps : -1;
}

// Before a fork whose child makes transfers: those must not wait on a thread of this process that
// the child does not have, so the transfer thread goes, and the fork waits until it has ended whole
// (its name gone from the process's threads). A thread still ending holds locks of the libraries
// below while it gives its memory back, which the child would wait on.
inline void forgetTransferThread()
{
    transferNetwork().clearConnectionCache();
    const auto transferThreadLives = [] {
        for (const QString& task : QDir(QStringLiteral("/proc/self/task")).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
            QFile comm(QStringLiteral("/proc/self/task/%1/comm").arg(task));
            if (comm.open(QIODevice::ReadOnly) && comm.readAll().startsWith("QNetworkAccess"))
                return true;
        }
        return false;
    };
    // Without a limit: a fork while it lives could leave the child waiting on its locks for ever.
    while (transferThreadLives())
        usleep(1000);
}

// While it lives, the operations that decide what a power cut keeps (platform savefile.h), in the
// order they were done, for tests of that order.
class FileOperationLog
{
public:
    struct Entry {
        FileOperation operation;
        QString path; // cleaned
    };
    FileOperationLog()
    {
        setFileOperationRecorderForTests([this](FileOperation operation, const QString& path) {
            m_entries.push_back({operation, QDir::cleanPath(path)});
        });
    }
    ~FileOperationLog() { setFileOperationRecorderForTests({}); }
    FileOperationLog(const FileOperationLog&) = delete;
    FileOperationLog& operator=(const FileOperationLog&) = delete;

    QStringList pathsOf(FileOperation operation) const
    {
        QStringList paths;
        for (const Entry& e : m_entries)
            if (e.operation == operation)
                paths.append(e.path);
        return paths;
    }
    // Each folder made whose parent was not synced after it was made and before the store's journal
    // was next written (renamed into place), or not at all: a power cut could keep a journal naming
    // a file of a folder it lost.
    QStringList foldersNotLastingBeforeTheJournal() const
    {
        const QString journal = QDir::cleanPath(storeJournalPath());
        QStringList faults;
        for (size_t i = 0; i < m_entries.size(); ++i) {
            if (m_entries[i].operation != FileOperation::MakeFolder)
                continue;
            const QString parent = QFileInfo(m_entries[i].path).path();
            bool synced = false;
            for (size_t j = i + 1; j < m_entries.size() && !synced; ++j) {
                const Entry& e = m_entries[j];
                if (e.operation == FileOperation::Rename && e.path == journal)
                    break;
                synced = e.operation == FileOperation::SyncFolder && e.path == parent;
            }
            if (!synced)
                faults.append(m_entries[i].path);
        }
        return faults;
    }
    // How many removals of the store's journal were not followed by a sync of \Data before the next
    // journal was written (or the log's end), and how many there were.
    std::pair<int, int> journalRemovalsNotSynced() const
    {
        const QString journal = QDir::cleanPath(storeJournalPath());
        const QString data = QFileInfo(journal).path();
        int removals = 0;
        int unsynced = 0;
        for (size_t i = 0; i < m_entries.size(); ++i) {
            if (m_entries[i].operation != FileOperation::Remove || m_entries[i].path != journal)
                continue;
            ++removals;
            bool synced = false;
            for (size_t j = i + 1; j < m_entries.size() && !synced; ++j) {
                const Entry& e = m_entries[j];
                if (e.operation == FileOperation::Rename && e.path == journal)
                    break;
                synced = e.operation == FileOperation::SyncFolder && e.path == data;
            }
            unsynced += synced ? 0 : 1;
        }
        return {unsynced, removals};
    }

    // Each removal before the one of `last` that did not reach the disk before it: neither its
    // folder synced after it nor its folder removed so in turn. Answers {"<no removal of last>"}
    // when `last` was never removed.
    QStringList removalsNotLastingBeforeRemovalOf(const QString& last) const
    {
        const QString end = QDir::cleanPath(last);
        size_t lastAt = 0;
        while (lastAt < m_entries.size()
               && !(m_entries[lastAt].operation == FileOperation::Remove && m_entries[lastAt].path == end))
            ++lastAt;
        if (lastAt == m_entries.size())
            return {QStringLiteral("<no removal of last>")};
        const std::function<bool(size_t)> lasting = [&](size_t i) {
            const QString parent = QFileInfo(m_entries[i].path).path();
            for (size_t j = i + 1; j < lastAt; ++j) {
                const Entry& e = m_entries[j];
                if (e.path == parent && (e.operation == FileOperation::SyncFolder || (e.operation == FileOperation::Remove && lasting(j))))
                    return true;
            }
            return false;
        };
        QStringList faults;
        for (size_t i = 0; i < lastAt; ++i)
            if (m_entries[i].operation == FileOperation::Remove && !lasting(i))
                faults.append(m_entries[i].path);
        return faults;
    }

private:
    std::vector<Entry> m_entries;
};

// What a power cut leaves of \Data: a name made, replaced or removed there is sure to last only once
// \Data is synced after it; until then each such change may have reached the disk or not. Kept from
// each sync of \Data: its names, each with its file and bytes (a file's bytes last once it is synced,
// and no data file is written in place). `disk` is \Data as a cut now may leave it: each name changed
// since the last sync as it is now where `lasts` says that change reached the disk, else as the sync
// left it.
class DataFolderSyncs
{
public:
    explicit DataFolderSyncs(const QString& dataDir)
        : m_dir(QDir::cleanPath(dataDir))
        , m_synced(names())
    {
        setFileOperationRecorderForTests([this](FileOperation operation, const QString& path) {
            if (operation == FileOperation::SyncFolder && QDir::cleanPath(path) == m_dir)
                m_synced = names();
        });
    }
    ~DataFolderSyncs() { setFileOperationRecorderForTests({}); }
    DataFolderSyncs(const DataFolderSyncs&) = delete;
    DataFolderSyncs& operator=(const DataFolderSyncs&) = delete;

    QHash<QString, QByteArray> disk(const std::function<bool(const QString& name)>& lasts) const
    {
        const QHash<QString, Name> now = names();
        QSet<QString> all;
        for (auto it = now.cbegin(); it != now.cend(); ++it)
            all.insert(it.key());
        for (auto it = m_synced.cbegin(); it != m_synced.cend(); ++it)
            all.insert(it.key());
        QHash<QString, QByteArray> disk;
        for (const QString& name : all) {
            const bool changed = now.contains(name) != m_synced.contains(name)
                                 || (now.contains(name) && now.value(name).inode != m_synced.value(name).inode);
            const QHash<QString, Name>& from = changed && !lasts(name) ? m_synced : now;
            if (from.contains(name))
                disk.insert(name, from.value(name).bytes);
        }
        return disk;
    }

    // The files of \Data become the disk's.
    void putInPlace(const QHash<QString, QByteArray>& disk) const
    {
        for (const QString& name : QDir(m_dir).entryList(QDir::Files | QDir::Hidden))
            ASSERT_TRUE(QFile::remove(m_dir + QLatin1Char('/') + name)) << name.toStdString();
        for (auto it = disk.cbegin(); it != disk.cend(); ++it)
            writeBytes(m_dir + QLatin1Char('/') + it.key(), it.value());
    }

private:
    struct Name {
        quint64 inode = 0;
        QByteArray bytes;
    };
    QHash<QString, Name> names() const
    {
        QHash<QString, Name> names;
        for (const QString& name : QDir(m_dir).entryList(QDir::Files | QDir::Hidden)) {
            const QString file = m_dir + QLatin1Char('/') + name;
            names.insert(name, {fileStamp(file).inode, fileBytes(file)});
        }
        return names;
    }

    QString m_dir;
    QHash<QString, Name> m_synced;
};

} // namespace bm::storekit
