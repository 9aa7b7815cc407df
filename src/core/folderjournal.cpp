// Writing the folder journal: its state, each command's changed rows appended as one entry and
// synced, and the marker that says a folder file is about to be replaced.
#include "core/folderjournal.h"
#include "core/folderjournaldetail.h"

#include "core/folderstore.h"
#include "core/globals.h"
#include "core/helpers.h"
#include "core/recordcolumnkeys.h"
#include "core/recordgrids.h"
#include "platform/dialogs.h"
#include "platform/grid.h"
#include "platform/savefile.h"
#include "platform/sha256.h"
#include "platform/tablefile.h"
#include "platform/tableline.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QTimer>

#include <algorithm>
#include <charconv>
#include <cstring>
#include <exception>
#include <memory>
#include <span>
#include <stdexcept>
#include <vector>

#include <unistd.h>

namespace bm {

namespace folderjournal_detail {

// Counts every new reading of the journal (a start, a reset), for FolderJournalMark.
quint64& generation()
{
    static quint64 n = 0;
    return n;
}

State& state()
{
    static State s;
    if (s.apppath != g().apppath) {
        s = State{};
        s.apppath = g().apppath;
        ++generation();
    }
    return s;
}

qint64& minimum()
{
    static qint64 bytes = kDefaultMinimum;
    return bytes;
}

// A small file's parts count against the size from which files are journaled, so that a few rows
// moved into it do not rewrite it at once.
bool dueForCheckpoint(const LiveFile& live)
{
    return live.bytes > std::max(live.stamp.size, minimum()) / kShareDivisor;
}

// The checkpoints held back by CheckpointsAtEnd: the files held (once for each one alive), and those
// of them found due meanwhile.
struct HeldCheckpoints {
    QStringList held;
    QStringList due;
};

HeldCheckpoints& heldCheckpoints()
{
    static HeldCheckpoints held;
    return held;
}

std::function<void(JournalStep)>& probe()
{
    static std::function<void(JournalStep)> p;
    return p;
}

void step(JournalStep s)
{
    if (probe())
        probe()(s);
}

QString relativeOf(const QString& path)
{
    const QString root = g().apppath + QLatin1Char('/');
    return path.startsWith(root) ? path.mid(root.size()) : QString();
}

// Only a file directly in \Data is ever a part's file.
bool isDataFile(const QString& relative)
{
    return relative.startsWith(QLatin1String("Data/")) && relative.indexOf(QLatin1Char('/'), 5) < 0
           && relative.size() > 5 && relative != QLatin1String("Data/..") && relative != QLatin1String("Data/.");
}

QByteArrayView keyOf(const RowBytes& line, int keyCol)
{
    return tableline::cellOf(line, keyCol).written();
}

// The key of a row as a table file holds it: every line of one has the tabs of all its columns
// (the reader refuses others) or none (a row of empty cells), so a key cell in the latter half of
// the line is found by counting tabs back from its end, which reads little more than its last bytes
// (the record folders' "Key" is their last column but one).
QByteArrayView fileRowKey(const RowBytes& line, int cols, int keyCol)
{
    const int after = cols - 1 - keyCol;   // the cells after the key's
    if (line.isEmpty() || after >= keyCol)
        return keyOf(line, keyCol);
    const char* const begin = line.data();
    const char* cellEnd = begin + line.size();
    int seen = 0;
    for (const char* p = cellEnd; p > begin;) {
        if (*--p != '\t')
            continue;
        if (seen == after)
            return QByteArrayView(p + 1, cellEnd - p - 1);
        ++seen;
        cellEnd = p;
    }
    return keyOf(line, keyCol);
}

// The size of a row's line as the file writes it (an empty row is its tabs).
qsizetype lineSize(const RowBytes& line, int cols)
{
    return line.isEmpty() ? std::max(cols - 1, 0) : line.size();
}

// The last two cache lines of a row's line (the key and the one cell after it, in a record folder).
void prefetchLineEnd(const RowBytes& line)
{
#if defined(__GNUC__)
    if (line.size() > 0)
        __builtin_prefetch(line.data() + line.size() - 1);
    if (line.size() > 64)
        __builtin_prefetch(line.data() + line.size() - 65);
#else
    Q_UNUSED(line);
#endif
}

// A number as the entry writes it in decimal.
qsizetype numberSize(qint64 n)
{
    char digits[24];
    return std::to_chars(digits, digits + sizeof digits, n).ptr - digits;
}

// The pieces of an entry's payload, in order: the lines where they lie, and the bytes between them
// put one after another into a buffer made once for all of them (`between`: their exact count), so
// that a run of them is one piece and no piece moves while the entry is written.
class EntryPieces
{
public:
    explicit EntryPieces(qsizetype between)
        : m_between(between, Qt::Uninitialized)
        , m_at(m_between.data())
        , m_runStart(m_at)
    {
    }

    void put(QByteArrayView bytes)
    {
        std::memcpy(m_at, bytes.data(), static_cast<size_t>(bytes.size()));
        m_at += bytes.size();
    }
    void putNumber(qint64 n) { m_at = std::to_chars(m_at, m_at + 24, n).ptr; }
    void putLine(const RowBytes& line, int cols)
    {
        if (line.isEmpty()) {
            const qsizetype tabs = std::max(cols - 1, 0);
            std::memset(m_at, '\t', static_cast<size_t>(tabs));
            m_at += tabs;
            return;
        }
        endRun();
        m_pieces.push_back(line.view());
    }
    // The pieces, once every byte is put; throws std::logic_error when the bytes between the lines
    // did not come to the count given (nothing was written then).
    std::span<const QByteArrayView> done()
    {
        endRun();
        if (m_at != m_between.data() + m_between.size())
            throw std::logic_error("the change journal's entry was not made to its size");
        return m_pieces;
    }

private:
    void endRun()
    {
        if (m_at != m_runStart)
            m_pieces.emplace_back(m_runStart, m_at - m_runStart);
        m_runStart = m_at;
    }

    QByteArray m_between;
    char* m_at;
    char* m_runStart;
    std::vector<QByteArrayView> m_pieces;
};

void closeJournal(State& s)
{
    s.file.reset();
    s.journalBytes = 0;
}

void removeJournal(State& s)
{
    closeJournal(s);
    step(JournalStep::Remove);
    // Parts set aside while no copy of the journal could be made are in it alone: it goes aside
    // whole instead (where even that fails, a start meets them and keeps it aside itself).
    if (s.unkept.isEmpty()) {
        if (QFile::remove(folderJournalPath()))
            recordFileOperation(FileOperation::Remove, folderJournalPath());
    } else
        keepDamagedFileAside(folderJournalPath());
    // The removal and what the writes before it freed reach the disk now, while nobody waits (a
    // checkpoint runs at idle and at the end), not with the name of the next save's new journal.
    // The journal left on the disk names an older file and is not read over the new one, so a
    // failure here changes nothing but where that wait falls.
    try {
        syncFolder(QFileInfo(folderJournalPath()).absolutePath());
    } catch (const TableFileError&) {
    }
    s.live.clear();
    s.replayed.clear();
    s.named.clear();
    s.unkept.clear();
}

// Cuts the journal back to its whole entries and syncs it. A failure leaves the tail, which the
// next read stops at again.
void cutJournal(const QString& path, qsizetype wholeBytes)
{
    QFile file(path);
    if (file.open(QIODevice::ReadWrite) && file.resize(wholeBytes))
        ::fsync(file.handle());
}

QByteArray stampText(const FileStamp& s)
{
    return QByteArray::number(s.device) + '\t' + QByteArray::number(s.inode) + '\t' + QByteArray::number(s.size) + '\t'
           + QByteArray::number(s.modifiedNs);
}

// The digest of the folder file a part extends: the one its parts already name while it is the same
// file, else worked out from its bytes (once after each load or rewrite of a large folder: a read of
// the file from the cache, several times cheaper than the rewrite the journal saves).
QByteArray baseDigestOf(const QString& path, const FileStamp& stamp)
{
    State& s = state();
    const auto it = s.live.constFind(path);
    if (it != s.live.cend() && it->stamp == stamp && !it->digest.isEmpty())
        return it->digest;
    const auto loaded = s.loaded.find(path);
    if (loaded != s.loaded.end() && loaded->first == stamp)
        return loaded->second.get();
    return hashOfFile(path, stamp);
}

// The SHA-256 of the file's bytes as they are under `stamp`. Throws TableFileError(Unreadable).
QByteArray hashOfFile(const QString& path, const FileStamp& stamp)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw TableFileError(TableFileError::Kind::Unreadable, path, file.errorString());
    // Hashed a megabyte at a time through one buffer: a whole-file copy would cost the folder's size
    // in memory that is new to the process (each page of it faulted in) for bytes read only once.
    constexpr qint64 kChunk = 1 << 20;
    std::vector<char> buffer(kChunk);
    Sha256 hash;
    for (;;) {
        const qint64 n = file.read(buffer.data(), kChunk);
        if (n < 0)
            throw TableFileError(TableFileError::Kind::Unreadable, path, file.errorString());
        if (n == 0)
            break;
        hash.add(QByteArrayView(buffer.data(), n));
    }
    if (fileStamp(path) != stamp)
        throw TableFileError(TableFileError::Kind::Unreadable, path, QStringLiteral("it changed while it was read"));
    return hash.hex();
}

// Whether the folder file at `path` is still the one `live`'s parts extend: the file of their stamp,
// or a copy of it put in its place (the same bytes under another inode and time: a copy to another
// disk and back, a sync tool), known by their digest as a start knows it; the parts then name the
// copy's stamp. Any other file is not theirs.
bool extendsFile(const QString& path, LiveFile& live)
{
    const FileStamp now = fileStamp(path);
    if (now == live.stamp)
        return true;
    if (!now.exists || live.digest.isEmpty() || now.size != live.stamp.size || now == live.other)
        return false;
    try {
        if (hashOfFile(path, now) != live.digest) {
            live.other = now;
            return false;
        }
    } catch (const TableFileError&) {
        return false;
    }
    live.stamp = now;
    return true;
}

// A marker naming no file (kNoFileDigest, and a stamp no file has): the parts of `path` before it
// count for no file from then on.
QByteArray closingMarker(const QString& path)
{
    return "M\t" + relativeOf(path).toUtf8() + '\t' + kNoFileDigest + "\t0\t0\t0\t0\n";
}

Failure partsSetAside(const QString& relative, const QString& why, const QString& keptAs)
{
    const QString kept = keptAs.isEmpty()
                             ? QStringLiteral("they stay in the change journal, which could not be kept aside")
                             : QStringLiteral("the changes were kept as %1").arg(QFileInfo(keptAs).fileName());
    return Failure::inErrorBox(
        62,
        QStringLiteral("The changes saved last for %1 do not fit that folder (%2). No folder was changed; %3.")
            .arg(QDir::toNativeSeparators(relative), why, kept),
        QStringLiteral("Error Loading Data :("));
}

void tellPartsSetAside(const QString& relative, const QString& why, const QString& keptAs)
{
    // Met by whichever reader first reads the folder (a load under any command, a checkpoint at
    // idle), below every command's own failure path: it stays here until the readers hand it on.
    const Failure failure = partsSetAside(relative, why, keptAs);
    showErrorBox(failure.number, failure.text, failure.title);
}

// One entry of `payload` appended and synced; the journal ends as it did when that fails (thrown).
void appendEntry(State& s, QByteArrayView payload)
{
    const QByteArray entry = kEntryMagic + '\t' + kEntryVersion + '\t' + QByteArray::number(payload.size()) + '\t'
                             + sha256hex(payload) + '\n' + payload.toByteArray() + '\n';
    try {
        if (!s.file)
            s.file = std::make_unique<AppendFile>(folderJournalPath());
        s.file->append(entry.constData(), entry.size());
    } catch (const TableFileError&) {
        closeJournal(s);
        throw;
    }
    s.journalBytes += entry.size();
}

// The parts the journal holds for `path`, all taken in by a checkpoint (none waits), ended with a
// marker naming no file before another file takes its place. Parts set aside that no copy of the
// journal keeps stay unended: a start keeps the journal aside for them, which a marker after them
// would keep it from. Throws TableFileError when the marker cannot be written.
void endPartsTakenIn(State& s, const QString& path)
{
    if (!s.named.contains(path) || s.unkept.contains(path))
        return;
    // The checkpoint's file reached the disk with its name (its folder synced) before this marker says
    // the parts are in it.
    appendEntry(s, closingMarker(path));
    s.named.remove(path);
}

// The parts that count for the folder file at `path`, while it is the file they extend; else none.
// A file the store put in place of one with parts (after its marker) holds them: they go. Any other
// file in its place was put there from outside (an older copy put back by hand, a sync tool): the
// parts extend a file that is gone, and are met as a start meets them. The journal is kept aside as
// it stands and the seller told, once; the running journal then ends the file's parts with a marker
// naming no file, so that neither this run nor a start applies them to the file in their place,
// which is read as it is. The other folders' parts still count.
LiveFile* liveFileOf(State& s, const QString& path)
{
    const auto it = s.live.find(path);
    if (it == s.live.end())
        return nullptr;
    if (extendsFile(path, *it)) {
        // A replacement that never came (the save failed): the parts still extend this file.
        it->replacing = false;
        return &*it;
    }
    const bool setAside = !it->replacing && it->bytes > 0;
    s.live.erase(it);
    s.replayed.erase(path);
    ++generation();
    if (!setAside) {
        if (s.live.isEmpty())
            removeJournal(s);
        return nullptr;
    }
    const QString keptAs = keepDamagedCopyAside(folderJournalPath());
    if (keptAs.isEmpty()) {
        s.unkept.insert(path);
    } else if (s.live.isEmpty()) {
        removeJournal(s);
    } else {
        try {
            appendEntry(s, closingMarker(path));
        } catch (const TableFileError&) {
            // The parts stay unended: a start meets them and keeps the journal aside itself.
        }
    }
    tellPartsSetAside(relativeOf(path), QStringLiteral("they extend another file than the folder's"), keptAs);
    return nullptr;
}

// A read-only folder file is made writable first, as every save of a folder does.
void writeCheckpoint(const Grid& grid, const QString& path)
{
    step(JournalStep::Checkpoint);
    saveGridToFolderFile(grid, path);
}

// A record grid that held a folder file holds it without rows the journal has for it: the file's
// unchanged stamp must not let it pass for the folder any more.
void forgetHeldFile(Grid& grid)
{
    Grid::FileState stale = grid.fileState();
    stale.stamp = FileStamp{};
    stale.changes = Grid::RowChanges{};
    grid.setFileState(stale);
}

} // namespace folderjournal_detail

namespace fjd = folderjournal_detail;

void resetFolderJournal()
{
    fjd::State& s = fjd::state();
    ++fjd::generation();
    s = fjd::State{};
    s.apppath = g().apppath;
    if (QTimer* timer = fjd::idleTimerMade())
        timer->stop();
}

QString folderJournalPath()
{
    return g().apppath + QStringLiteral("/Data/folders.changes");
}

void setFolderJournalMinimumForTests(qint64 bytes)
{
    fjd::minimum() = bytes < 0 ? fjd::kDefaultMinimum : bytes;
}

void setFolderJournalProbe(std::function<void(JournalStep)> probe)
{
    fjd::probe() = std::move(probe);
}

void noteFolderFileReplacing(const QString& path)
{
    fjd::State& s = fjd::state();
    fjd::LiveFile* live = fjd::liveFileOf(s, path);
    if (!live) {
        // A file whose parts a checkpoint took in, written whole: its new bytes can be the very ones
        // they extended (the rows they added taken out again).
        fjd::endPartsTakenIn(s, path);
        return;
    }
    if (live->digest.isEmpty())
        live->digest = fjd::baseDigestOf(path, live->stamp);   // replayed from a journal that named it by its stamp
    fjd::appendEntry(s, "M\t" + fjd::relativeOf(path).toUtf8() + '\t' + live->digest + '\t' + fjd::stampText(live->stamp) + '\n');
    live->replacing = true;
}

void noteFolderFileSuperseding(const QString& path)
{
    fjd::State& s = fjd::state();
    // Only parts a checkpoint took in are ended: parts still waiting (a checkpoint that failed) stay.
    if (!folderFileHasJournal(path))
        fjd::endPartsTakenIn(s, path);
}

bool folderFileHasJournal(const QString& path)
{
    const fjd::LiveFile* live = fjd::liveFileOf(fjd::state(), path);
    return live && live->bytes > 0;
}

FolderJournalMark folderJournalMark(const QString& path)
{
    fjd::State& s = fjd::state();
    const auto it = s.live.constFind(path);
    if (it == s.live.cend() || it->bytes == 0)
        return {fjd::generation(), 0, {}};
    return {fjd::generation(), it->bytes, it->digest};
}

QByteArray writtenFolderFileDigest(const QString& path)
{
    fjd::State& s = fjd::state();
    const auto it = s.loaded.find(path);
    return it != s.loaded.end() && it->first == fileStamp(path) ? it->second.get() : QByteArray();
}

void noteFolderFileWritten(const QString& path, const QByteArray& sha256)
{
    const FileStamp written = fileStamp(path);
    if (written.exists && !sha256.isEmpty())
        fjd::state().loaded.insert(path, {written, PendingDigest(sha256)});
}

namespace folderjournal_detail {

void keepLoadedDigest(const QString& path, const FileStamp& stamp, PendingDigest&& sha256)
{
    // Emplaced: a digest already kept for the path is replaced by assignment, which waits for that
    // older one (its block goes), never for this one.
    state().loaded.emplace(path, stamp, std::move(sha256));
}

} // namespace folderjournal_detail

void noteFolderFileRead(const QString& path, const FileStamp& read, PendingDigest sha256)
{
    if (read.exists)
        fjd::keepLoadedDigest(path, read, std::move(sha256));
}

bool folderFileDigestKept(const QString& path, const FileStamp& stamp)
{
    const fjd::State& s = fjd::state();
    const auto it = s.loaded.constFind(path);
    return stamp.exists && it != s.loaded.cend() && it->first == stamp;
}

void settleReadDigests()
{
    for (auto& [stamp, digest] : fjd::state().loaded)
        digest.settle();
}

namespace folderjournal_detail {

// Whether a part for the folder file at `path` (as `stamp` and `digest` name it) may be written, and
// what goes before it in the entry: the first part of a file whose earlier events the journal still
// holds (parts a checkpoint or a whole save took in, or parts set aside) comes after a marker naming
// no file, so that those are never read as extending this file, whose bytes may be the ones an
// earlier marker names (a copy from before a checkpoint put back). No part follows parts set aside
// that no copy of the journal keeps.
bool startsFile(const QString& path, const FileStamp& stamp, const QByteArray& digest, QByteArray& before)
{
    State& s = state();
    const LiveFile* live = liveFileOf(s, path);
    if (live && live->stamp == stamp && live->digest == digest)
        return true;
    if (s.unkept.contains(path))
        return false;
    if (s.named.contains(path))
        before = closingMarker(path);
    return true;
}

// Whether the grid's change of its folder file `path` can be said as rows of a part: the grid holds
// the file it was loaded from or saved to, row for row but for the rows it lists, and a key column
// names them. `newFile`: the folder has no file yet and the grid holds its key row alone with rows
// added after it (a status no record had before), whose file a part can extend once it is written.
bool fitsJournal(const Grid& grid, const QString& path, bool& newFile)
{
    const Grid::FileState st = grid.fileState();
    const Grid::RowChanges& c = st.changes;
    if (c.whole || st.file != path || !isDataFile(relativeOf(path)) || c.fileRows < 1 || grid.ColIndex(col::Key) < 0)
        return false;
    const FileStamp stamp = fileStamp(path);
    newFile = !stamp.exists && !st.stamp.exists && c.fileRows == 1 && c.replaced.empty() && c.removed.empty();
    return newFile || (stamp.exists && stamp == st.stamp);
}

// The folder file of a grid that holds its key row alone as a file (newFile above): that row, saved
// atomically with its folder synced. Answers the SHA-256 of its bytes. Throws TableFileError.
QByteArray writeKeyRowFile(const Grid& grid, const QString& path)
{
    Grid keyRow;
    keyRow.setCols(grid.Cols());
    keyRow.setRows(1);
    keyRow.setPackedRow(0, grid.packedRow(0));
    QByteArray digest;
    saveTableFile(path, keyRow, digest);
    return digest;
}

// journalFolderChanges, which turns what this throws before the append into a whole save.
bool journal(const std::vector<std::pair<Grid*, QString>>& grids, const AddedRows* added)
{
    // Each part's rows are sized first (its head line names their byte count); the entry is then
    // written in one gathered append from the grids' lines where they lie, its head line's checksum
    // worked out from the same pieces (beside the write, for a large entry).
    struct PartPlan {
        const Grid* grid;
        int cols;
        bool onlyAdded;    // rows 1.. of a grid that holds the file's key row and the added rows
        int firstAdded;
        std::vector<Grid::ReplacedRow> replaced;
        std::vector<QByteArrayView> keys;   // of the removed rows, then of the replaced ones
        QByteArray head;   // the part's "F" line
    };
    struct JournaledFile {
        QString path;
        FileStamp stamp;
        qint64 bytes; // of its part
        QByteArray digest;
    };
    std::vector<PartPlan> plans;
    std::vector<JournaledFile> files;
    qsizetype payloadSize = 0;
    // Of the payload, written from the grids' lines where they lie (an empty row's tabs are not).
    qsizetype lineBytes = 0;
    // A change pays for the journal when one of its files is large: a move of a few records from a
    // large folder into a small one journals both, since both must land with one sync.
    bool anyLarge = false;
    // Folders that have no file yet and gain rows: each gets its file (its key row alone) just
    // before the entry is appended, once the change is known to go into the journal.
    struct NewFile {
        Grid* grid;
        QString path;
        qsizetype rowBytes;
    };
    std::vector<NewFile> newFiles;
    for (const auto& [grid, path] : grids) {
        bool newFile = false;
        if (!fitsJournal(*grid, path, newFile))
            return false;
        const Grid::FileState st = grid->fileState();
        const Grid::RowChanges& c = st.changes;
        const QString relative = fjd::relativeOf(path);
        const FileStamp stamp = st.stamp;
        const int keyCol = grid->ColIndex(col::Key);
        const int cols = grid->Cols();
        if (newFile) {
            // Its rows are all added (the key row itself is never a row of a part).
            qsizetype rowBytes = 0;
            for (int r = 1; r < grid->Rows(); ++r) {
                rowBytes += 3 + fjd::lineSize(grid->packedRow(r), cols);
                lineBytes += grid->packedRow(r).size();
            }
            if (rowBytes > 0) {
                newFiles.push_back({grid, path, rowBytes});
                // A file not written yet has no size: large only where files of any size count.
                anyLarge = anyLarge || fjd::minimum() <= 0;
            }
            continue;
        }
        // Each replaced row once, named by the key its file holds (its first entry's line).
        std::vector<Grid::ReplacedRow> replaced = c.replaced;
        std::stable_sort(replaced.begin(), replaced.end(), [](const auto& a, const auto& b) { return a.row < b.row; });
        replaced.erase(std::unique(replaced.begin(), replaced.end(),
                                   [](const auto& a, const auto& b) { return a.row == b.row; }),
                       replaced.end());
        // The key row says what the columns are: a change of it is a change of the whole file.
        if ((!replaced.empty() && replaced.front().row == 0)
            || std::any_of(c.removed.begin(), c.removed.end(), [](const auto& r) { return r.position < 1; }))
            return false;
        // "D<TAB>position<TAB>key", "R<TAB>row<TAB>key<TAB>line", "A<TAB>line", each with its LF.
        qsizetype rowBytes = 0;
        std::vector<QByteArrayView> keys;
        keys.reserve(c.removed.size() + replaced.size());
        // A move of many records meets each removed line long after it copied it: the line's end,
        // where a record's key lies, is asked of the memory eight rows ahead of its reading.
        constexpr size_t kAhead = 8;
        for (size_t i = 0; i < c.removed.size(); ++i) {
            if (i + kAhead < c.removed.size())
                fjd::prefetchLineEnd(c.removed[i + kAhead].line);
            const Grid::RemovedRow& r = c.removed[i];
            keys.push_back(tableline::cellOf(r.line, cols, keyCol).written());
            rowBytes += 4 + fjd::numberSize(r.position) + keys.back().size();
        }
        for (const Grid::ReplacedRow& r : replaced) {
            keys.push_back(tableline::cellOf(r.before, cols, keyCol).written());
            rowBytes += 5 + fjd::numberSize(r.row) + keys.back().size() + fjd::lineSize(grid->packedRow(r.row), cols);
            lineBytes += grid->packedRow(r.row).size();
        }
        for (int r = c.fileRows; r < grid->Rows(); ++r) {
            rowBytes += 3 + fjd::lineSize(grid->packedRow(r), cols);
            lineBytes += grid->packedRow(r).size();
        }
        if (rowBytes == 0)
            continue;
        anyLarge = anyLarge || stamp.size >= fjd::minimum();
        const QByteArray digest = fjd::baseDigestOf(path, stamp);
        QByteArray head;
        if (!fjd::startsFile(path, stamp, digest, head))
            return false;
        head += "F\t" + relative.toUtf8() + '\t' + digest + '\t' + fjd::stampText(stamp) + '\t' + QByteArray::number(cols) + '\t'
                + QByteArray::number(keyCol) + '\t' + QByteArray::number(rowBytes) + '\n';
        files.push_back({path, stamp, head.size() + rowBytes, digest});
        payloadSize += head.size() + rowBytes;
        plans.push_back({grid, cols, false, c.fileRows, std::move(replaced), std::move(keys), std::move(head)});
    }
    if (added) {
        const QString relative = fjd::relativeOf(added->path);
        const int cols = added->rows->Cols();
        const int keyCol = added->rows->ColIndex(col::Key);
        if (!fjd::isDataFile(relative) || keyCol < 0 || !added->stamp.exists || fileStamp(added->path) != added->stamp
            || added->digest.isEmpty() || added->rows->Rows() < 2)
            return false;
        qsizetype rowBytes = 0;
        for (int r = 1; r < added->rows->Rows(); ++r) {
            rowBytes += 3 + fjd::lineSize(added->rows->packedRow(r), cols);
            lineBytes += added->rows->packedRow(r).size();
        }
        anyLarge = anyLarge || added->stamp.size >= fjd::minimum();
        QByteArray head;
        if (!fjd::startsFile(added->path, added->stamp, added->digest, head))
            return false;
        head += "F\t" + relative.toUtf8() + '\t' + added->digest + '\t' + fjd::stampText(added->stamp) + '\t'
                + QByteArray::number(cols) + '\t' + QByteArray::number(keyCol) + '\t' + QByteArray::number(rowBytes) + '\n';
        files.push_back({added->path, added->stamp, head.size() + rowBytes, added->digest});
        payloadSize += head.size() + rowBytes;
        plans.push_back({added->rows, cols, true, 1, {}, {}, std::move(head)});
    }
    if ((payloadSize > 0 || !newFiles.empty()) && !anyLarge)
        return false;
    fjd::State& s = fjd::state();
    for (const NewFile& n : newFiles) {
        if (s.unkept.contains(n.path))
            return false;
    }
    for (const NewFile& n : newFiles) {
        // The file is written and its folder synced before the entry that names it: a start after a
        // kill or a power cut between the two finds the folder's file holding no record, and every
        // record where it was.
        const QByteArray digest = writeKeyRowFile(*n.grid, n.path);
        const FileStamp stamp = fileStamp(n.path);
        Grid::FileState held = n.grid->fileState();
        held.stamp = stamp;
        n.grid->setFileState(held);
        const int cols = n.grid->Cols();
        QByteArray head;
        if (!fjd::startsFile(n.path, stamp, digest, head))
            return false;
        head += "F\t" + fjd::relativeOf(n.path).toUtf8() + '\t' + digest + '\t' + fjd::stampText(stamp) + '\t'
                + QByteArray::number(cols) + '\t' + QByteArray::number(n.grid->ColIndex(col::Key)) + '\t'
                + QByteArray::number(n.rowBytes) + '\n';
        files.push_back({n.path, stamp, head.size() + n.rowBytes, digest});
        payloadSize += head.size() + n.rowBytes;
        plans.push_back({n.grid, cols, true, 1, {}, {}, std::move(head)});
    }
    qint64 entryFrame = 0;   // the entry's bytes beyond its parts (its head line and end)
    if (payloadSize > 0) {
        // Between the lines: the parts' head lines, "D" rows, each row's "A<TAB>" or
        // "R<TAB>row<TAB>key<TAB>" and line feed, the tabs of an empty row.
        fjd::EntryPieces pieces(payloadSize - lineBytes + 1);
        for (const PartPlan& plan : plans) {
            const Grid::RowChanges& c = plan.grid->rowChanges();
            pieces.put(plan.head);
            auto key = plan.keys.begin();
            static const std::vector<Grid::RemovedRow> kNoneRemoved;
            for (const Grid::RemovedRow& r : plan.onlyAdded ? kNoneRemoved : c.removed) {
                pieces.put("D\t");
                pieces.putNumber(r.position);
                pieces.put("\t");
                pieces.put(*key++);
                pieces.put("\n");
            }
            for (const Grid::ReplacedRow& r : plan.replaced) {
                pieces.put("R\t");
                pieces.putNumber(r.row);
                pieces.put("\t");
                pieces.put(*key++);
                pieces.put("\t");
                pieces.putLine(plan.grid->packedRow(r.row), plan.cols);
                pieces.put("\n");
            }
            for (int r = plan.firstAdded; r < plan.grid->Rows(); ++r) {
                pieces.put("A\t");
                pieces.putLine(plan.grid->packedRow(r), plan.cols);
                pieces.put("\n");
            }
        }
        // The entry's closing line feed.
        pieces.put("\n");
        const std::span<const QByteArrayView> payload = pieces.done();
        const QByteArray headStart = fjd::kEntryMagic + '\t' + fjd::kEntryVersion + '\t' + QByteArray::number(payloadSize) + '\t';
        constexpr qsizetype kDigestSize = 64;
        const qsizetype headSize = headStart.size() + kDigestSize + 1;
        const auto makeHead = [&headStart, payload] {
            Sha256 hash;
            // The closing line feed is no part of what the head's checksum covers.
            for (size_t i = 0; i + 1 < payload.size(); ++i)
                hash.add(payload[i]);
            hash.add(payload.back().chopped(1));
            return headStart + hash.hex() + '\n';
        };
        const qsizetype entrySize = headSize + payloadSize + 1;
        try {
            fjd::step(JournalStep::Append);
            if (!s.file)
                s.file = std::make_unique<AppendFile>(folderJournalPath());
            s.file->appendHeaded(headSize, makeHead, payload);
        } catch (const TableFileError&) {
            fjd::closeJournal(s);
            return false;
        }
        s.journalBytes += entrySize;
        entryFrame = entrySize - payloadSize;
    }
    for (const auto& [grid, path] : grids) {
        grid->resetRowChanges();
        grid->markUnchangedFrom(path);
    }
    // Another record grid that held one of these files holds it without these rows: the file's
    // unchanged stamp must not let it pass for the folder any more.
    for (Grid* other : {&fromgrid(), &togrid()}) {
        const bool saved = std::any_of(grids.begin(), grids.end(), [other](const auto& g) { return g.first == other; });
        const bool holds = std::any_of(files.begin(), files.end(),
                                       [other](const auto& f) { return other->fileState().file == f.path; });
        if (!saved && holds)
            fjd::forgetHeldFile(*other);
    }
    std::vector<QString> due;
    for (const auto& [path, stamp, bytes, digest] : files) {
        // What the start replayed for the file lacks these rows.
        s.replayed.erase(path);
        s.named.insert(path);
        fjd::LiveFile& live = s.live[path];
        if (live.stamp != stamp || live.digest != digest) {
            live = fjd::LiveFile{};
            live.stamp = stamp;
            live.digest = digest;
        }
        // Its own part and the entry's frame: the rows a move adds to its target do not make the
        // shown folder's replay any longer.
        live.bytes += bytes + entryFrame;
        if (fjd::dueForCheckpoint(live))
            due.push_back(path);
    }
    // The change is saved; a checkpoint that fails now leaves it in the journal for the next one.
    try {
        fjd::HeldCheckpoints& held = fjd::heldCheckpoints();
        if (s.journalBytes > fjd::kJournalCap) {
            checkpointFolderFiles();
        } else {
            for (const QString& path : due) {
                if (!held.held.contains(path))
                    checkpointFolderFile(path);
                else if (!held.due.contains(path))
                    held.due.append(path);
            }
        }
    } catch (const std::exception&) {
    }
    if (!s.live.isEmpty())
        scheduleIdleCheckpoint();
    return true;
}

} // namespace folderjournal_detail

CheckpointsAtEnd::CheckpointsAtEnd(const QString& path)
    : m_path(path)
{
    fjd::heldCheckpoints().held.append(m_path);
}

CheckpointsAtEnd::~CheckpointsAtEnd()
{
    fjd::HeldCheckpoints& held = fjd::heldCheckpoints();
    held.held.removeOne(m_path);
    if (held.held.contains(m_path) || !held.due.removeOne(m_path))
        return;
    // Checkpointed since (the journal's cap, a reader from outside the store): nothing is due.
    fjd::State& s = fjd::state();
    const auto live = s.live.constFind(m_path);
    if (live == s.live.cend() || !fjd::dueForCheckpoint(*live))
        return;
    try {
        checkpointFolderFile(m_path);
    } catch (const std::exception&) {
        // The parts stay in the journal for the next checkpoint.
    }
}

bool journalFolderChanges(const std::vector<std::pair<Grid*, QString>>& grids)
{
    try {
        return fjd::journal(grids, nullptr);
    } catch (const std::exception&) {
        // Nothing was appended (the entry is made whole before it is written): the save goes whole.
        return false;
    }
}

bool folderChangesMayJournal(const std::vector<std::pair<const Grid*, QString>>& grids)
{
    bool anyLarge = false;
    for (const auto& [grid, path] : grids) {
        bool newFile = false;
        if (!fjd::fitsJournal(*grid, path, newFile) || (newFile && fjd::state().unkept.contains(path)))
            return false;
        anyLarge = anyLarge || (newFile ? 0 : grid->fileState().stamp.size) >= fjd::minimum();
    }
    return anyLarge;
}

bool journalFolderChanges(const std::vector<std::pair<Grid*, QString>>& grids, const AddedRows& added)
{
    try {
        return fjd::journal(grids, &added);
    } catch (const std::exception&) {
        return false;
    }
}

} // namespace bm
