// The folder journal's parts applied to the folder files they extend: when a folder is loaded or read
// for a report, and at a start, which replays what a stopped run saved (recoverFolderJournal).
#include "core/folderjournal.h"
#include "core/folderjournaldetail.h"
#include "core/folderreadahead.h"

#include "core/globals.h"
#include "core/recordgrids.h"
#include "platform/grid.h"
#include "platform/tablefile.h"

#include <QDir>
#include <QFileInfo>

#include <algorithm>
#include <charconv>
#include <optional>

namespace bm {

namespace folderjournal_detail {

// Which rows of a file (and of the rows added after it) are still there, and the position-th of them.
class LiveRows
{
public:
    LiveRows(size_t existing, size_t capacity)
        : m_tree(capacity + 1, 0)
    {
        // Built in one pass: each node adds itself to the node above it. The nodes of the rows still
        // to be added count none of their own but pass on what they hold of the file's rows.
        for (size_t i = 1; i < m_tree.size(); ++i) {
            if (i <= existing)
                m_tree[i] += 1;
            const size_t up = i + (i & (~i + 1));
            if (up < m_tree.size())
                m_tree[up] += m_tree[i];
        }
        m_top = 1;
        while (m_top * 2 <= capacity)
            m_top *= 2;
    }
    void add(size_t index, int delta)
    {
        for (size_t i = index + 1; i < m_tree.size(); i += i & (~i + 1))
            m_tree[i] += delta;
    }
    // The index of the live row at `position` (0-based); the caller keeps position below the rows left.
    size_t at(size_t position) const
    {
        size_t index = 0;
        qint64 rest = static_cast<qint64>(position) + 1;
        for (size_t s = m_top; s > 0; s /= 2) {
            if (index + s < m_tree.size() && m_tree[index + s] < rest) {
                index += s;
                rest -= m_tree[index];
            }
        }
        return index;
    }
private:
    std::vector<qint64> m_tree;
    size_t m_top = 1;
};

// One row of a part, with the row of the file (or added after it) it names.
struct RowChange {
    size_t index;
    char kind;              // 'A', 'R' or 'D'
    int keyCol;
    QByteArrayView key;     // as the part says the row held it
    QByteArrayView line;    // the row's new line ('A', 'R')
};

bool toPosition(QByteArrayView text, size_t& out)
{
    const char* const end = text.data() + text.size();
    const auto [at, error] = std::from_chars(text.data(), end, out);
    return error == std::errc() && at == end && !text.isEmpty();
}

// The changes ordered by the row they name, each row's in the order they were saved: a counting
// sort eleven bits of the row at a time (its counts stay in the first-level cache; a comparison
// sort of ten thousand changes costs several times more).
std::vector<RowChange> inRowOrder(std::vector<RowChange> changes, size_t rowCount)
{
    constexpr unsigned kBits = 11;
    constexpr size_t kMask = (size_t{1} << kBits) - 1;
    std::vector<RowChange> sorted(changes.size());
    std::array<size_t, kMask + 2> starts;
    for (unsigned shift = 0; shift < 64 && rowCount > 1 && ((rowCount - 1) >> shift) > 0; shift += kBits) {
        starts.fill(0);
        for (const RowChange& c : changes)
            ++starts[((c.index >> shift) & kMask) + 1];
        for (size_t i = 1; i < starts.size(); ++i)
            starts[i] += starts[i - 1];
        for (const RowChange& c : changes)
            sorted[starts[(c.index >> shift) & kMask]++] = c;
        changes.swap(sorted);
    }
    return changes;
}

// The parts are applied in two passes, so that the file's rows are met in their order instead of
// the journal's: the first reads the parts in their order and finds the row each change names (a
// position counts the rows the earlier changes left); the second visits those rows by index, each
// row's changes in the order they were saved, checks each key against the row found there and takes
// the new lines as slices of the journal's block.
Applied applyParts(const ReadJournal& read, TableData data, const std::vector<const Part*>& parts)
{
    Applied out;
    out.cols = data.cols;
    auto fail = [&](const QString& why) {
        out.problem = why;
        return out;
    };
    if (!data.checks.empty())
        return fail(QStringLiteral("the folder file has check boxes"));
    // The rows are read once: each change with the position its part gives, and how many rows the
    // parts add and whether any goes.
    size_t adds = 0;
    bool removes = false;
    std::vector<RowChange> changes;
    for (const Part* part : parts) {
        if (part->cols != data.cols || part->keyCol < 0 || part->keyCol >= data.cols)
            return fail(QStringLiteral("the folder file has other columns"));
        qsizetype at = 0;
        const QByteArrayView all = part->rows;
        while (at < all.size()) {
            qsizetype end = all.indexOf('\n', at);
            if (end < 0)
                end = all.size();
            const QByteArrayView line = all.sliced(at, end - at);
            at = end + 1;
            if (line.startsWith("A\t")) {
                ++adds;
                changes.push_back({0, 'A', part->keyCol, {}, line.sliced(2)});
                continue;
            }
            const bool remove = line.startsWith("D\t");
            if (!remove && !line.startsWith("R\t"))
                return fail(QStringLiteral("a row of no known kind"));
            const qsizetype posEnd = line.indexOf('\t', 2);
            size_t position = 0;
            if (posEnd < 0 || !toPosition(line.sliced(2, posEnd - 2), position) || position < 1)
                return fail(QStringLiteral("a row position past the end of the folder"));
            const qsizetype keyEnd = remove ? line.size() : line.indexOf('\t', posEnd + 1);
            if (keyEnd < 0)
                return fail(QStringLiteral("a replaced row without its line"));
            const QByteArrayView key = line.sliced(posEnd + 1, keyEnd - posEnd - 1);
            removes = removes || remove;
            changes.push_back({position, remove ? 'D' : 'R', part->keyCol, key, remove ? QByteArrayView() : line.sliced(keyEnd + 1)});
        }
    }
    const size_t existing = data.packedRows.size();
    std::vector<RowBytes> rows = std::move(data.packedRows);
    rows.resize(existing + adds);
    // Then the row each change names, in the order they were saved. Without a removed row a position
    // is the row's index; the tree that counts the rows left is only made when rows went.
    std::unique_ptr<LiveRows> live = removes ? std::make_unique<LiveRows>(existing, existing + adds) : nullptr;
    size_t count = existing;
    size_t next = existing;
    for (RowChange& c : changes) {
        if (c.kind == 'A') {
            if (live)
                live->add(next, 1);
            c.index = next++;
            ++count;
            continue;
        }
        if (c.index >= count)
            return fail(QStringLiteral("a row position past the end of the folder"));
        if (live)
            c.index = live->at(c.index);
        if (c.kind == 'D') {
            live->add(c.index, -1);
            --count;
        }
    }
    changes = inRowOrder(std::move(changes), next);
    const char* const journal = read.block->data();
    std::vector<char> removed(removes ? next : 0, 0);
    // The rows a few changes ahead are asked for while this one is checked (their handles further
    // ahead, then their bytes): the changed rows lie apart in the file, and each key check would
    // otherwise wait for the memory.
    constexpr size_t kAhead = 8;
    for (size_t i = 0; i < changes.size(); ++i) {
#if defined(__GNUC__)
        if (i + 2 * kAhead < changes.size())
            __builtin_prefetch(&rows[changes[i + 2 * kAhead].index]);
#endif
        if (i + kAhead < changes.size()) {
            // Of a row whose key is read from its end only its end is asked for.
            const RowChange& coming = changes[i + kAhead];
            const RowBytes& ahead = rows[coming.index];
#if defined(__GNUC__)
            if (2 * coming.keyCol >= data.cols && ahead.size() > 0) {
                __builtin_prefetch(ahead.data() + ahead.size() - 1);
                __builtin_prefetch(ahead.data() + std::max<qsizetype>(ahead.size() - 65, 0));
            } else
#endif
                prefetchRowBytes(ahead, ahead.size());
        }
        const RowChange& c = changes[i];
        // A row the file holds (not one this replay changed already) has its key checked from
        // whichever end of the line is nearer.
        const bool asInFile = c.index < existing && (i == 0 || changes[i - 1].index != c.index);
        if (c.kind != 'A'
            && (asInFile ? fileRowKey(rows[c.index], data.cols, c.keyCol) : keyOf(rows[c.index], c.keyCol)) != c.key)
            return fail(QStringLiteral("another record where a changed one was"));
        if (c.kind == 'D') {
            removed[c.index] = 1;
            rows[c.index] = RowBytes();
        } else {
            rows[c.index] = read.block->slice(c.line.data() - journal, c.line.size());
        }
    }
    // The rows left, moved down over the removed ones in place.
    if (removes) {
        size_t kept = 0;
        for (size_t i = 0; i < next; ++i) {
            if (!removed[i]) {
                if (kept != i)
                    rows[kept] = std::move(rows[i]);
                ++kept;
            }
        }
        rows.resize(kept);
    }
    out.rows = std::move(rows);
    return out;
}

Applied applyParts(const ReadJournal& read, const QString& path, const std::vector<const Part*>& parts)
{
    return applyParts(read, readTableFile(path), parts);
}

void writeApplied(Applied& applied, const QString& path)
{
    Grid work;
    const int count = static_cast<int>(applied.rows.size());
    work.replaceAll(count, applied.cols, std::move(applied.rows));
    writeCheckpoint(work, path);
}

// The parts a folder file still lacks, in the order they were written, or that the journal does not
// extend this file at all (`foreign`).
struct Pending {
    std::vector<const Part*> parts;
    bool foreign = false;
};

// Read back from the last event of the file: a part extends the file when it names its digest (or,
// from version 1, its stamp). A marker of another digest than the file's says that file was replaced
// by one holding every part before the marker (a checkpoint, a whole save): those are in it. A
// marker of the file's own digest says the replacement never came (a kill or a failure before its
// rename), or wrote the same bytes again: the parts before it still count. A part of another digest
// that no later marker covers extends a file this one is not (an older copy put back by hand).
// The file's digest is asked for only where a stamp does not say it (a copied folder).
Pending pendingParts(const ReadJournal& read, const QString& relative, const FileStamp& stamp,
                     const std::function<QByteArray()>& digest)
{
    Pending pending;
    std::optional<QByteArray> known;
    auto isFile = [&](const Part& part) {
        if (part.stamp == stamp)
            return true;
        if (part.stamped)
            return false;
        if (!known)
            known = digest();
        return part.base == *known;
    };
    for (auto it = read.parts.rbegin(); it != read.parts.rend(); ++it) {
        const Part& part = *it;
        if (part.relative != relative)
            continue;
        if (part.marker) {
            if (part.base == kNoFileDigest || !isFile(part))
                break;
        } else if (isFile(part)) {
            pending.parts.push_back(&part);
        } else if (part.stamped) {
            break;   // checkpointed since, as a version 1 journal can only say by the stamp
        } else {
            pending.foreign = true;
            break;
        }
    }
    std::reverse(pending.parts.begin(), pending.parts.end());
    return pending;
}

std::vector<const Part*> liveParts(const ReadJournal& read, const QString& path, const LiveFile& live)
{
    Pending pending = pendingParts(read, relativeOf(path), live.stamp, [&live] { return live.digest; });
    if (pending.foreign)
        pending.parts.clear();
    return pending.parts;
}

// Whether the parts only add rows at the end of their file (a move's target): such parts fit any
// file of their columns, so a start need not read the file to know they do.
bool onlyAddRows(const std::vector<const Part*>& parts)
{
    for (const Part* part : parts) {
        const QByteArrayView rows = part->rows;
        for (qsizetype at = 0; at < rows.size();) {
            if (!rows.sliced(at).startsWith("A\t"))
                return false;
            const qsizetype end = rows.indexOf('\n', at);
            at = end < 0 ? rows.size() : end + 1;
        }
    }
    return true;
}

// The rows the parts add less the rows they remove.
qint64 netRows(const std::vector<const Part*>& parts)
{
    qint64 net = 0;
    for (const Part* part : parts) {
        const QByteArrayView rows = part->rows;
        for (qsizetype at = 0; at < rows.size();) {
            if (rows[at] == 'A')
                ++net;
            else if (rows[at] == 'D')
                --net;
            const qsizetype end = rows.indexOf('\n', at);
            at = end < 0 ? rows.size() : end + 1;
        }
    }
    return net;
}

// Each file's net rows as they were last counted, with the mark of the parts they counted: the
// start counts them as it replays, so that the folder tree's counts read no journal again.
struct CountedParts {
    FolderJournalMark mark;
    qint64 net = 0;
};
std::map<QString, CountedParts>& countedParts()
{
    static std::map<QString, CountedParts> counted;
    return counted;
}

} // namespace folderjournal_detail

namespace fjd = folderjournal_detail;

int folderFileRecordCount(const QString& path)
{
    const qint64 fileRows = readTableFileSize(path).first;
    fjd::State& s = fjd::state();
    const auto live = s.live.find(path);
    if (live == s.live.end() || live->bytes == 0 || !fjd::extendsFile(path, *live))
        return static_cast<int>(std::max<qint64>(fileRows - 1, 0));
    const FolderJournalMark mark = folderJournalMark(path);
    fjd::CountedParts& counted = fjd::countedParts()[path];
    if (!(counted.mark == mark)) {
        const fjd::ReadJournal read = fjd::readJournal(folderJournalPath());
        counted = {mark, fjd::netRows(fjd::liveParts(read, path, *live))};
    }
    return static_cast<int>(std::max<qint64>(fileRows - 1 + counted.net, 0));
}

void loadFolderFile(Grid& grid, const QString& path)
{
    if (!loadFolderFileWithJournal(grid, path))
        grid.LoadGrid(path);
}

void loadFolderFileToSave(Grid& grid, const QString& path)
{
    // The file read ahead (the start's shown folder) is the load when no parts extend it; with
    // parts, its rows go before the load reads the file with them.
    std::optional<FolderReadAhead> ahead = takeFolderReadAhead(path);
    if (ahead && folderFileHasJournal(path))
        ahead.reset();
    if (loadFolderFileWithJournal(grid, path))
        return;
    fjd::State& s = fjd::state();
    s.loaded.remove(path);
    if (ahead) {
        const FileStamp read = ahead->stamp;
        const bool hashed = ahead->digest.pending();
        PendingDigest digest = std::move(ahead->digest);
        grid.LoadGrid(std::move(ahead->table), path);
        ahead.reset();
        if (hashed && read.size >= fjd::minimum() && grid.fileState().stamp == read)
            fjd::keepLoadedDigest(path, read, std::move(digest));
        return;
    }
    const FileStamp before = fileStamp(path);
    // A small file is saved whole, or hashed cheaply should it go into an entry beside a large one.
    if (!before.exists || before.size < fjd::minimum()) {
        grid.LoadGrid(path);
        return;
    }
    // The digest is worked out beside the parse and waited for only by the save that needs it.
    PendingDigest digest;
    grid.LoadGrid(path, digest);
    // The digest names the grid's file only if no one wrote the file while it was read.
    if (grid.fileState().stamp == before)
        fjd::keepLoadedDigest(path, before, std::move(digest));
}

TableData loadfolderforreport(const QString& path)
{
    if (folderFileHasJournal(path)) {
        Grid grid;
        if (loadFolderFileWithJournal(grid, path))
            return parseTable(serializeTable(grid), path);
    }
    return readTableFile(path);
}

TableData readFolderFileRows(const QString& path, const std::function<bool(QByteArrayView line)>& keep)
{
    fjd::State& s = fjd::state();
    const fjd::LiveFile* live = fjd::liveFileOf(s, path);
    if (!live)
        return readTableFileRows(path, keep);
    const FileStamp stamp = live->stamp;
    TableData out;
    // The rows the parts left are slices of the file's and the journal's blocks: those kept are
    // shared, not copied, and a start's replay held in memory stays there for the folder's load.
    const auto pick = [&](const std::vector<RowBytes>& rows) {
        for (size_t r = 0; r < rows.size(); ++r)
            if (r == 0 || keep(rows[r].view()))
                out.packedRows.push_back(rows[r]);
    };
    const auto replayed = s.replayed.find(path);
    if (replayed != s.replayed.end() && replayed->second.stamp == stamp) {
        out.cols = replayed->second.cols;
        pick(replayed->second.rows);
    } else {
        const fjd::ReadJournal read = fjd::readJournal(folderJournalPath());
        fjd::Applied applied = fjd::applyParts(read, readTableFile(path), fjd::liveParts(read, path, *live));
        if (!applied.problem.isEmpty())
            throw TableFileError(TableFileError::Kind::Unreadable, folderJournalPath(), applied.problem);
        out.cols = applied.cols;
        pick(applied.rows);
    }
    out.rows = static_cast<int>(out.packedRows.size());
    return out;
}

FolderJournalRecovery recoverFolderJournal()
{
    FolderJournalRecovery recovery;
    fjd::State& s = fjd::state();
    ++fjd::generation();
    fjd::closeJournal(s);
    s.live.clear();
    s.replayed.clear();
    s.named.clear();
    s.unkept.clear();
    const QString journal = folderJournalPath();
    if (!QFileInfo::exists(journal))
        return recovery;
    fjd::ReadJournal read;
    try {
        read = fjd::startReadingJournal(journal);
    } catch (const TableFileError& e) {
        recovery.told.push_back(Failure::inErrorBox(75, e.message(), QStringLiteral("Error Loading Data :(")));
        return recovery;
    }
    auto filesNamed = [](const std::vector<fjd::Part>& parts) {
        QStringList order;
        for (const fjd::Part& part : parts) {
            if (fjd::isDataFile(part.relative) && !order.contains(part.relative))
                order.append(part.relative);
        }
        return order;
    };
    // While the entries' checksums are worked out, the folder files their parts extend are read, each
    // with the digest of its bytes (worked out beside its reading).
    struct FileRead {
        FileStamp stamp;
        QByteArray digest;
        bool hashed = false;
        QString unreadable;
        std::optional<TableData> data;
    };
    std::map<QString, FileRead> readAhead;
    for (const QString& relative : filesNamed(read.parts)) {
        const QString path = g().apppath + QLatin1Char('/') + relative;
        FileRead& ahead = readAhead[relative];
        ahead.stamp = fileStamp(path);
        if (!ahead.stamp.exists)
            continue;   // gone: a marker after its parts says they were covered, else they are kept aside
        // The file is hashed only when its stamps in the journal do not say what it is.
        const fjd::Pending hint = fjd::pendingParts(read, relative, ahead.stamp, [&ahead] {
            ahead.hashed = true;
            return QByteArray();
        });
        if (!ahead.hashed && hint.parts.empty() && !hint.foreign)
            continue;
        // A folder that only gains rows (a move's target) is not read now: the load that first wants
        // it, or the checkpoint, applies its parts to it, and the start holds one folder, not two.
        if (!ahead.hashed && !hint.foreign && fjd::onlyAddRows(hint.parts))
            continue;
        try {
            // The shown folder's file read ahead of the start's load serves here when it is this file.
            std::optional<FolderReadAhead> early = takeFolderReadAhead(path);
            if (early && early->stamp == ahead.stamp && (!ahead.hashed || early->digest.pending())) {
                if (ahead.hashed)
                    ahead.digest = early->digest.get();
                ahead.data = std::move(early->table);
                early.reset();
            } else {
                early.reset();
                ahead.data = ahead.hashed ? readTableFile(path, ahead.digest) : readTableFile(path);
            }
            if (fileStamp(path) != ahead.stamp)
                ahead.unreadable = QStringLiteral("it changed while it was read");
        } catch (const TableFileError& e) {
            ahead.unreadable = e.message();
        }
    }
    // Nothing is applied before every entry read is known whole.
    fjd::finishReadingJournal(read);
    // Every file's parts are applied in memory before any file is written: parts that do not fit
    // change nothing.
    const QStringList order = filesNamed(read.parts);
    struct Replay {
        QString path;
        FileStamp stamp;
        QByteArray digest;
        qint64 partBytes = 0;
        bool deferred = false;   // not applied yet: its parts only add rows
        fjd::Applied applied;
        qint64 netRows = 0;
    };
    bool stampedReplayed = false;
    std::vector<Replay> files;
    for (const QString& relative : order) {
        const QString path = g().apppath + QLatin1Char('/') + relative;
        FileRead& ahead = readAhead[relative];
        const FileStamp stamp = ahead.stamp;
        const fjd::Pending pending = fjd::pendingParts(read, relative, stamp, [&ahead, &path] {
            if (!ahead.hashed && ahead.stamp.exists) {
                ahead.hashed = true;
                try {
                    ahead.digest = fjd::baseDigestOf(path, ahead.stamp);
                } catch (const TableFileError& e) {
                    ahead.unreadable = e.message();
                }
            }
            return ahead.digest;
        });
        const std::vector<const fjd::Part*>& parts = pending.parts;
        if (parts.empty() && !pending.foreign)
            continue;   // checkpointed since, or replaced whole: its file holds them
        fjd::Applied applied;
        const bool deferred = !ahead.data && ahead.unreadable.isEmpty() && !pending.foreign && fjd::onlyAddRows(parts);
        if (!ahead.unreadable.isEmpty()) {
            applied.problem = ahead.unreadable;
        } else if (pending.foreign) {
            applied.problem = QStringLiteral("they extend another file than the folder's");
        } else if (deferred) {
            // Rows added fit a file of their columns, which its first line gives.
            try {
                const int cols = readTableFileSize(path).second;
                if (std::any_of(parts.begin(), parts.end(), [cols](const fjd::Part* p) { return p->cols != cols; }))
                    applied.problem = QStringLiteral("the folder file has other columns");
            } catch (const TableFileError& e) {
                applied.problem = e.message();
            }
        } else {
            try {
                applied = ahead.data ? fjd::applyParts(read, std::move(*ahead.data), parts) : fjd::applyParts(read, path, parts);
                ahead.data.reset();
            } catch (const TableFileError& e) {
                applied.problem = e.message();
            }
        }
        if (!applied.problem.isEmpty()) {
            recovery.keptAs = keepDamagedFileAside(journal);
            recovery.told.push_back(fjd::partsSetAside(relative, applied.problem, recovery.keptAs));
            return recovery;
        }
        qint64 partBytes = 0;
        for (const fjd::Part* part : parts) {
            partBytes += part->rows.size();
            stampedReplayed = stampedReplayed || part->stamped;
        }
        // A part of this version that the stamp matched names the file's digest itself.
        QByteArray digest = ahead.digest;
        for (const fjd::Part* part : parts) {
            if (!part->stamped && digest.isEmpty())
                digest = part->base.toByteArray();
        }
        files.push_back({path, stamp, digest, partBytes, deferred, std::move(applied), fjd::netRows(parts)});
    }
    if (files.empty()) {
        fjd::removeJournal(s);
    } else {
        // The replayed folders are held in memory and written by the checkpoint (at idle, or for the
        // first reader from outside the store), not by the start: until then the journal stays, so a
        // program stopped again before it loses none of its changes. A cut tail goes first, so that
        // what is appended next follows the last whole entry.
        if (read.damagedTail)
            fjd::cutJournal(journal, read.wholeBytes);
        s.journalBytes = read.wholeBytes;
        for (const QString& relative : order)
            s.named.insert(g().apppath + QLatin1Char('/') + relative);
        for (Replay& file : files) {
            // A record grid that held the file before this replay (a start again in the same process)
            // holds no more than its own saves.
            for (Grid* grid : {&fromgrid(), &togrid()}) {
                if (grid->fileState().file == file.path)
                    fjd::forgetHeldFile(*grid);
            }
            fjd::LiveFile& live = s.live[file.path];
            live.stamp = file.stamp;
            live.bytes = file.partBytes;
            live.digest = file.digest;
            fjd::countedParts()[file.path] = {folderJournalMark(file.path), file.netRows};
            if (!file.deferred)
                s.replayed[file.path] = fjd::Replayed{file.stamp, file.applied.cols, std::move(file.applied.rows)};
            recovery.files.append(file.path);
        }
        scheduleIdleCheckpoint();
        // A journal of the version that named files by their stamps is written into its files now,
        // before this run appends parts that name them by their digests: a copy of the folder taken
        // with both in it would find the older parts' stamps gone and apply only the newer ones.
        if (stampedReplayed) {
            try {
                checkpointFolderFiles();
            } catch (const std::exception&) {
            }
        }
    }
    if (read.damagedTail) {
        recovery.damagedTail = true;
        recovery.told.push_back(Failure::inMessageBox(
            QStringLiteral("The program stopped while it saved a change of the records. Every change saved "
                           "before it is in the folders; that last change was not saved whole and is not in them."),
            QStringLiteral("Last Change Not Saved"), MsgIcon::Exclamation));
    }
    return recovery;
}

bool loadFolderFileWithJournal(Grid& grid, const QString& path)
{
    fjd::State& s = fjd::state();
    const fjd::LiveFile* live = fjd::liveFileOf(s, path);
    if (!live)
        return false;
    const FileStamp stamp = live->stamp;
    std::vector<RowBytes> rows;
    int cols = 0;
    const auto replayed = s.replayed.find(path);
    if (replayed != s.replayed.end() && replayed->second.stamp == stamp) {
        cols = replayed->second.cols;
        if (&grid == &fromgrid() || &grid == &togrid()) {
            // A record grid takes them: from now on it (or, once it changed, the file and the
            // journal) is what the checkpoint writes from.
            rows = std::move(replayed->second.rows);
            s.replayed.erase(replayed);
        } else {
            // A reader's grid of its own (the search, the key repair) gets a copy.
            rows = replayed->second.rows;
        }
    } else {
        const fjd::ReadJournal read = fjd::readJournal(folderJournalPath());
        TableData data;
        try {
            data = readTableFile(path);
        } catch (const TableFileError& e) {
            // Saved changes of the folder wait in the journal: a damaged file is not put aside and
            // started empty (its changes would then count for nothing), it stays unloaded instead.
            if (e.kind() != TableFileError::Kind::Damaged)
                throw;
            throw TableFileError(TableFileError::Kind::Unreadable, path,
                                 QStringLiteral("it is damaged (%1), and the changes saved for it since are kept in the "
                                                "change journal")
                                     .arg(e.detail()));
        }
        fjd::Applied applied = fjd::applyParts(read, std::move(data), fjd::liveParts(read, path, *live));
        if (!applied.problem.isEmpty())
            throw TableFileError(TableFileError::Kind::Unreadable, folderJournalPath(), applied.problem);
        rows = std::move(applied.rows);
        cols = applied.cols;
    }
    Grid::UpdateGuard guard(grid);
    const int count = static_cast<int>(rows.size());
    grid.replaceAll(count, cols, std::move(rows));
    // As a load of the file does: the grid holds the file, and its parts as the journal saved them.
    grid.markUnchangedFrom(path);
    grid.resetRowChanges();
    return true;
}

} // namespace bm
