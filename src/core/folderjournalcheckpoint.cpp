// The checkpoint of the folder journal: a folder's parts written into its file, from a record grid
// that holds them, from the start's replay or from the file and the journal, at idle or before a
// reader from outside the store opens the file.
#include "core/folderjournal.h"
#include "core/folderjournaldetail.h"

#include "core/busyscope.h"
#include "core/folderstore.h"
#include "core/keptfolderkeys.h"
#include "core/recordgrids.h"
#include "platform/eventloop.h"
#include "platform/grid.h"

#include <QTimer>

#include <exception>

namespace bm {

namespace folderjournal_detail {

// The checkpoint of the file `path` (as `live` says it is) from the file and the journal's parts that
// count for it. Parts that only add rows (a move's target no grid holds) are written after the file's
// own bytes, which are copied, not parsed: the cost is a copy of the file, not its load. Answers the
// SHA-256 of the new file when it knows it. Throws TableFileError (Damaged when the parts do not fit
// the file).
QByteArray checkpointFromFile(const QString& path, const LiveFile& live)
{
    const ReadJournal read = readJournal(folderJournalPath());
    const std::vector<const Part*> parts = liveParts(read, path, live);
    if (!parts.empty() && onlyAddRows(parts)) {
        const int cols = parts.front()->cols;
        std::vector<QByteArrayView> lines;
        for (const Part* part : parts) {
            if (part->cols != cols)
                throw TableFileError(TableFileError::Kind::Damaged, folderJournalPath(), QStringLiteral("the folder file has other columns"));
            const QByteArrayView rows = part->rows;
            for (qsizetype at = 0; at < rows.size();) {
                qsizetype end = rows.indexOf('\n', at);
                if (end < 0)
                    end = rows.size();
                lines.push_back(rows.sliced(at + 2, end - at - 2));   // past its "A<TAB>"
                at = end + 1;
            }
        }
        step(JournalStep::Checkpoint);
        return saveFolderFileAddingRows(path, cols, lines);
    }
    Applied applied = applyParts(read, path, parts);
    if (!applied.problem.isEmpty())
        throw TableFileError(TableFileError::Kind::Damaged, folderJournalPath(), applied.problem);
    writeApplied(applied, path);
    return {};
}

// The record grids that held the file as it stood before a checkpoint hold the new one: what they
// hold is the file with its parts, which is what the checkpoint wrote.
void followCheckpoint(const QString& path, const FileStamp& before)
{
    for (Grid* grid : {&fromgrid(), &togrid()}) {
        Grid::FileState s = grid->fileState();
        if (s.file == path && s.stamp == before) {
            s.stamp = fileStamp(path);
            grid->setFileState(s);
        }
    }
}

// A record grid that holds the file and exactly its parts (saved by the journal, unchanged since).
const Grid* holderOf(const QString& path, const FileStamp& stamp)
{
    for (const Grid* grid : {&fromgrid(), &togrid()}) {
        const Grid::FileState s = grid->fileState();
        const Grid::RowChanges& c = s.changes;
        if (s.file == path && s.stamp == stamp && !s.modified && !c.whole && c.replaced.empty() && c.removed.empty()
            && c.fileRows == grid->Rows())
            return grid;
    }
    return nullptr;
}

QTimer*& idleTimerMade()
{
    static QTimer* timer = nullptr;
    return timer;
}

QTimer& idleTimer()
{
    QTimer*& timer = idleTimerMade();
    if (!timer) {
        auto* t = new QTimer;
        t->setSingleShot(true);
        t->setInterval(kIdleMs);
        QObject::connect(t, &QTimer::timeout, [] {
            if (StoreOperation::running() || isBusy() || yieldDepth() > 0) {
                idleTimer().start();
                return;
            }
            try {
                checkpointFolderFiles();
            } catch (const std::exception&) {
                // The journal holds the changes; the next checkpoint tries again.
            }
        });
        timer = t;
    }
    return *timer;
}

} // namespace folderjournal_detail

namespace fjd = folderjournal_detail;

void checkpointFolderFile(const QString& path)
{
    fjd::State& s = fjd::state();
    // A file that is not the one its parts extend any more has them set aside (or, put in place by
    // the store, holds them): nothing to write.
    const fjd::LiveFile* live = fjd::liveFileOf(s, path);
    if (!live)
        return;
    // Keys kept of the folder that include every part of it (a move's target no grid holds) describe
    // what the checkpoint writes.
    KeptFolderKeys* keys = keptFolderKeys(path);
    const FileStamp stamp = live->stamp;
    const auto replayed = s.replayed.find(path);
    if (const Grid* holder = fjd::holderOf(path, stamp)) {
        // The grid is the file with its parts: today's save of it is the checkpoint.
        fjd::writeCheckpoint(*holder, path);
    } else if (replayed != s.replayed.end() && replayed->second.stamp == stamp) {
        fjd::Applied applied;
        applied.cols = replayed->second.cols;
        applied.rows = replayed->second.rows;
        fjd::writeApplied(applied, path);
    } else {
        const QByteArray digest = fjd::checkpointFromFile(path, *live);
        // Known from the write: the next journaled save of the file does not hash it again.
        if (!digest.isEmpty())
            s.loaded.insert(path, {fileStamp(path), PendingDigest(digest)});
    }
    fjd::followCheckpoint(path, stamp);
    s.live.remove(path);
    s.replayed.erase(path);
    if (s.live.isEmpty())
        fjd::removeJournal(s);
    if (keys) {
        // They go on to the new file, named by its digest, so that the next move into the folder reads
        // nothing of it; and the next journaled save of it does not hash it again. Worked out here,
        // at idle, from the bytes just written; where that fails they are dropped with the next look.
        try {
            const FileStamp written = fileStamp(path);
            keys->digest = fjd::baseDigestOf(path, written);
            keys->stamp = written;
            keys->mark = folderJournalMark(path);
            s.loaded.insert(path, {written, PendingDigest(keys->digest)});
        } catch (const TableFileError&) {
        }
    }
}

void checkpointFolderFiles()
{
    fjd::State& s = fjd::state();
    const QStringList paths = s.live.keys();
    // A folder that cannot be written (or read) keeps the others from nothing: each is tried, and
    // the first failure is told after.
    std::exception_ptr failure;
    for (const QString& path : paths) {
        try {
            checkpointFolderFile(path);
        } catch (const std::exception&) {
            if (!failure)
                failure = std::current_exception();
        }
    }
    if (s.live.isEmpty() && s.file)
        fjd::removeJournal(s);
    if (failure)
        std::rethrow_exception(failure);
}

QString checkpointedPath(const QString& path)
{
    if (!path.isEmpty() && fjd::state().live.contains(path)) {
        try {
            checkpointFolderFile(path);
        } catch (const std::exception&) {
            // The file stays as it was and its parts in the journal: the reader sees the older file.
        }
    }
    return path;
}

void scheduleIdleCheckpoint()
{
    fjd::idleTimer().start();
}

} // namespace bm
