#include "core/folderjournal.h"

#include "core/busyscope.h"
#include "core/folderstore.h"
#include "core/globals.h"
#include "core/helpers.h"
#include "core/keptfolderkeys.h"
#include "core/recordcolumnkeys.h"
#include "core/recordgrids.h"
#include "platform/dialogs.h"
#include "platform/eventloop.h"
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
#include <array>
#include <charconv>
#include <cstring>
#include <exception>
#include <future>
#include <map>
#include <memory>
#include <optional>
#include <stdexcept>
#include <vector>

#include <unistd.h>

namespace bm {

namespace folderjournal_detail {

const QByteArray kEntryMagic = QByteArrayLiteral("BMCHG");
// Version 2 names the file a part extends by the SHA-256 of its bytes; version 1, still read, by its
// stamp, which a copy of the data folder does not keep.
const QByteArray kEntryVersion = QByteArrayLiteral("2");
const QByteArray kStampedVersion = QByteArrayLiteral("1");
constexpr qint64 kDefaultMinimum = 512 * 1024;
// A folder's parts are checkpointed once they pass a quarter of its file: replaying them then costs
// less than a share of the file's own reading, and the journal stays small beside the files.
constexpr qint64 kShareDivisor = 4;
// The journal as a whole (stale parts of checkpointed folders included) is emptied past this.
constexpr qint64 kJournalCap = 64 * 1024 * 1024;
constexpr int kIdleMs = 3000;

struct LiveFile {
    FileStamp stamp;     // of the folder file the parts extend
    qint64 bytes = 0;    // of those parts
    QByteArray digest;   // of that file's bytes (what the parts name it by)
    FileStamp other;     // a file in its place found to hold other bytes (not hashed again)
};

// A folder file with its parts applied by the start's replay, kept until a load or the checkpoint
// takes it, so that neither reads the file and the journal again.
struct Replayed {
    FileStamp stamp;
    int cols = 0;
    std::vector<RowBytes> rows;
};

struct State {
    QString apppath;
    std::unique_ptr<AppendFile> file;
    qint64 journalBytes = 0;
    QHash<QString, LiveFile> live;   // folder file (absolute) -> its parts that count
    // Folder file -> the digest of the bytes the store's last load of it read, with the stamp the
    // file had before and after that read: the first journaled save after the load names its file
    // by it without reading the file again.
    QHash<QString, std::pair<FileStamp, QByteArray>> loaded;
    std::map<QString, Replayed> replayed;
};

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

// A row's line as the file writes it (an empty row is its tabs): its size, and the bytes put at w.
qsizetype lineSize(const RowBytes& line, int cols)
{
    return line.isEmpty() ? std::max(cols - 1, 0) : line.size();
}

char* putBytes(char* w, QByteArrayView bytes)
{
    std::memcpy(w, bytes.data(), static_cast<size_t>(bytes.size()));
    return w + bytes.size();
}

char* putLine(char* w, const RowBytes& line, int cols)
{
    if (!line.isEmpty())
        return putBytes(w, line.view());
    const qsizetype tabs = std::max(cols - 1, 0);
    std::memset(w, '\t', static_cast<size_t>(tabs));
    return w + tabs;
}

// A number as the entry writes it in decimal: its size, and the digits put at w.
qsizetype numberSize(qint64 n)
{
    char digits[24];
    return std::to_chars(digits, digits + sizeof digits, n).ptr - digits;
}

char* putNumber(char* w, qint64 n)
{
    return std::to_chars(w, w + 24, n).ptr;
}

void closeJournal(State& s)
{
    s.file.reset();
    s.journalBytes = 0;
}

void removeJournal(State& s)
{
    closeJournal(s);
    step(JournalStep::Remove);
    QFile::remove(folderJournalPath());
    s.live.clear();
    s.replayed.clear();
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

QByteArray hashOfFile(const QString& path, const FileStamp& stamp);

// The digest of the folder file a part extends: the one its parts already name while it is the same
// file, else worked out from its bytes (once after each load or rewrite of a large folder: a read of
// the file from the cache, several times cheaper than the rewrite the journal saves).
QByteArray baseDigestOf(const QString& path, const FileStamp& stamp)
{
    State& s = state();
    const auto it = s.live.constFind(path);
    if (it != s.live.cend() && it->stamp == stamp && !it->digest.isEmpty())
        return it->digest;
    const auto loaded = s.loaded.constFind(path);
    if (loaded != s.loaded.cend() && loaded->first == stamp)
        return loaded->second;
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

// A read-only folder file is made writable first, as every save of a folder does.
void writeCheckpoint(const Grid& grid, const QString& path)
{
    step(JournalStep::Checkpoint);
    saveGridToFolderFile(grid, path);
}

// ---- reading ---------------------------------------------------------------------------------

struct Part {
    QString relative;
    // A version 2 part names the file it extends by its digest and its stamp (the same file on this
    // computer, read without hashing it); a marker ("M") says that file was about to be replaced by
    // one that holds every part before it.
    bool marker = false;
    bool stamped = false;   // version 1: by its stamp alone
    QByteArrayView base;
    FileStamp stamp;
    int cols = 0;
    int keyCol = 0;
    QByteArrayView rows;   // its "D", "R" and "A" lines
    size_t entry = 0;      // the journal entry it belongs to
};

// An entry as its head line frames it: its payload and the checksum the head line gives for it.
struct Entry {
    QByteArrayView payload;
    QByteArrayView sum;
    bool stamped = false;
    qsizetype end = 0;     // past its closing line feed
};

struct ReadJournal {
    // The journal's bytes in one block: the rows the replay takes are slices of it, not copies.
    std::unique_ptr<RowBlock> block;
    QByteArrayView bytes;
    std::vector<Part> parts;
    bool damagedTail = false;
    qsizetype wholeBytes = 0;   // up to the end of the last whole entry
    // Until finishReadingJournal: the entries framed, whether a head line that does not hold ended
    // them, the first whose payload is not parts, and the first whose checksum fails (worked out on
    // a thread of its own; declared last, so that it is waited for before the block goes).
    std::vector<Entry> entries;
    bool headBroke = false;
    size_t firstUnparsed = 0;
    std::future<size_t> firstMismatch;
};

bool toNumber(QByteArrayView text, qint64& out)
{
    bool ok = false;
    out = text.toLongLong(&ok);
    return ok;
}

bool toUnsigned(QByteArrayView text, quint64& out)
{
    bool ok = false;
    out = text.toULongLong(&ok);
    return ok;
}

// The tab-separated fields of a line, as views of it; false unless there are exactly N.
template <size_t N>
bool fieldsOf(QByteArrayView line, std::array<QByteArrayView, N>& out)
{
    qsizetype at = 0;
    for (size_t i = 0; i + 1 < N; ++i) {
        const qsizetype tab = line.indexOf('\t', at);
        if (tab < 0)
            return false;
        out[i] = line.sliced(at, tab - at);
        at = tab + 1;
    }
    out[N - 1] = line.sliced(at);
    return !out[N - 1].contains('\t');
}

// The parts of one entry's payload; false when it is not one (never written so: a damaged entry).
// Four fields from `first` on: device, inode, size, time written.
template <size_t N>
bool toStamp(const std::array<QByteArrayView, N>& f, size_t first, FileStamp& out)
{
    qint64 size = 0, ns = 0;
    if (!toUnsigned(f[first], out.device) || !toUnsigned(f[first + 1], out.inode) || !toNumber(f[first + 2], size)
        || !toNumber(f[first + 3], ns))
        return false;
    out.exists = true;
    out.size = size;
    out.modifiedNs = ns;
    return true;
}

bool stampedPartsOf(QByteArrayView payload, size_t entry, std::vector<Part>& out)
{
    const size_t before = out.size();
    qsizetype at = 0;
    while (at < payload.size()) {
        const qsizetype end = payload.indexOf('\n', at);
        std::array<QByteArrayView, 9> f;
        Part part;
        qint64 size = 0, ns = 0, cols = 0, keyCol = 0, rowBytes = 0;
        // The rows' byte count ends the part's head line; they follow it.
        if (end < 0 || !fieldsOf(payload.sliced(at, end - at), f) || f[0] != "F" || !toUnsigned(f[2], part.stamp.device)
            || !toUnsigned(f[3], part.stamp.inode) || !toNumber(f[4], size) || !toNumber(f[5], ns)
            || !toNumber(f[6], cols) || !toNumber(f[7], keyCol) || !toNumber(f[8], rowBytes) || rowBytes < 0
            || end + 1 + rowBytes > payload.size()) {
            out.resize(before);
            return false;
        }
        part.relative = QString::fromUtf8(f[1]);
        part.stamp.exists = true;
        part.stamp.size = size;
        part.stamp.modifiedNs = ns;
        part.cols = static_cast<int>(cols);
        part.keyCol = static_cast<int>(keyCol);
        part.stamped = true;
        part.rows = payload.sliced(end + 1, static_cast<qsizetype>(rowBytes));
        part.entry = entry;
        out.push_back(part);
        at = end + 1 + static_cast<qsizetype>(rowBytes);
    }
    return true;
}

bool isDigest(QByteArrayView text)
{
    return text.size() == 64 && std::all_of(text.begin(), text.end(), [](char c) {
        return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f');
    });
}

// "F" file digest stamp cols keyCol rowBytes, then the rows; "M" file digest stamp.
bool partsOf(QByteArrayView payload, size_t entry, bool stamped, std::vector<Part>& out)
{
    if (stamped)
        return stampedPartsOf(payload, entry, out);
    const size_t before = out.size();
    qsizetype at = 0;
    while (at < payload.size()) {
        const qsizetype end = payload.indexOf('\n', at);
        const QByteArrayView line = end < 0 ? QByteArrayView() : payload.sliced(at, end - at);
        Part part;
        part.entry = entry;
        std::array<QByteArrayView, 7> m;
        if (line.startsWith("M\t") && fieldsOf(line, m) && isDigest(m[2]) && toStamp(m, 3, part.stamp)) {
            part.marker = true;
            part.relative = QString::fromUtf8(m[1]);
            part.base = m[2];
            out.push_back(part);
            at = end + 1;
            continue;
        }
        std::array<QByteArrayView, 10> f;
        qint64 cols = 0, keyCol = 0, rowBytes = 0;
        if (end < 0 || !fieldsOf(line, f) || f[0] != "F" || !isDigest(f[2]) || !toStamp(f, 3, part.stamp)
            || !toNumber(f[7], cols) || !toNumber(f[8], keyCol) || !toNumber(f[9], rowBytes) || rowBytes < 0
            || end + 1 + rowBytes > payload.size()) {
            out.resize(before);
            return false;
        }
        part.relative = QString::fromUtf8(f[1]);
        part.base = f[2];
        part.cols = static_cast<int>(cols);
        part.keyCol = static_cast<int>(keyCol);
        part.rows = payload.sliced(end + 1, static_cast<qsizetype>(rowBytes));
        out.push_back(part);
        at = end + 1 + static_cast<qsizetype>(rowBytes);
    }
    return true;
}

// Reads the journal whole and frames its entries; their checksums are worked out on another thread
// (the bulk of the reading: a start replaying 10,000 changes hashes megabytes) while this one parses
// the parts and the caller reads the folder files they name. Nothing read may be applied before
// finishReadingJournal.
ReadJournal startReadingJournal(const QString& path)
{
    ReadJournal read;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw TableFileError(TableFileError::Kind::Unreadable, path, file.errorString());
    const qint64 size = file.size();
    read.block = std::make_unique<RowBlock>(static_cast<qsizetype>(size));
    qint64 got = 0;
    while (got < size) {
        const qint64 n = file.read(read.block->data() + got, size - got);
        if (n < 0)
            throw TableFileError(TableFileError::Kind::Unreadable, path, file.errorString());
        if (n == 0)
            break;
        got += n;
    }
    read.bytes = QByteArrayView(read.block->data(), static_cast<qsizetype>(got));
    const QByteArrayView all = read.bytes;
    qsizetype at = 0;
    while (at < all.size()) {
        const qsizetype end = all.indexOf('\n', at);
        std::array<QByteArrayView, 4> h;
        qint64 length = 0;
        if (end < 0 || !fieldsOf(all.sliced(at, end - at), h) || h[0] != kEntryMagic
            || (h[1] != kEntryVersion && h[1] != kStampedVersion) || !toNumber(h[2], length) || length < 0 || end + 1 + length + 1 > all.size()
            || all[end + 1 + length] != '\n') {
            read.headBroke = true;
            break;
        }
        at = end + 1 + static_cast<qsizetype>(length) + 1;
        read.entries.push_back({all.sliced(end + 1, static_cast<qsizetype>(length)), h[3], h[1] == kStampedVersion, at});
    }
    std::vector<std::pair<QByteArrayView, QByteArrayView>> sums;
    sums.reserve(read.entries.size());
    for (const Entry& entry : read.entries)
        sums.emplace_back(entry.payload, entry.sum);
    read.firstMismatch = firstSha256Mismatch(std::move(sums));
    read.firstUnparsed = read.entries.size();
    for (size_t i = 0; i < read.entries.size(); ++i) {
        if (!partsOf(read.entries[i].payload, i, read.entries[i].stamped, read.parts)) {
            read.firstUnparsed = i;
            break;
        }
    }
    return read;
}

// What is read ends at the first entry whose length, checksum or parts do not hold (a kill cut the
// append short there); the parts of the entries from it on are dropped.
void finishReadingJournal(ReadJournal& read)
{
    const size_t whole = std::min(read.firstMismatch.get(), read.firstUnparsed);
    read.damagedTail = read.headBroke || whole < read.entries.size();
    read.wholeBytes = whole > 0 ? read.entries[whole - 1].end : 0;
    read.parts.erase(std::find_if(read.parts.begin(), read.parts.end(), [whole](const Part& p) { return p.entry >= whole; }),
                     read.parts.end());
}

ReadJournal readJournal(const QString& path)
{
    ReadJournal read = startReadingJournal(path);
    finishReadingJournal(read);
    return read;
}

// ---- applying ----------------------------------------------------------------------------------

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

// A folder file with its parts applied, or a reason why they do not fit it.
struct Applied {
    std::vector<RowBytes> rows;
    int cols = 0;
    QString problem;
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
            if (!isFile(part))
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

// A record grid that held a folder file holds it without rows the journal has for it: the file's
// unchanged stamp must not let it pass for the folder any more.
void forgetHeldFile(Grid& grid)
{
    Grid::FileState stale = grid.fileState();
    stale.stamp = FileStamp{};
    stale.changes = Grid::RowChanges{};
    grid.setFileState(stale);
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
    const auto it = s.live.find(path);
    if (it == s.live.end() || !fjd::extendsFile(path, *it))
        return;
    if (it->digest.isEmpty())
        it->digest = fjd::baseDigestOf(path, it->stamp);   // replayed from a journal that named it by its stamp
    fjd::appendEntry(s, "M\t" + fjd::relativeOf(path).toUtf8() + '\t' + it->digest + '\t' + fjd::stampText(it->stamp) + '\n');
}

bool folderFileHasJournal(const QString& path)
{
    fjd::State& s = fjd::state();
    const auto it = s.live.find(path);
    return it != s.live.end() && it->bytes > 0 && fjd::extendsFile(path, *it);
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
    const auto it = s.loaded.constFind(path);
    return it != s.loaded.cend() && it->first == fileStamp(path) ? it->second : QByteArray();
}

namespace folderjournal_detail {

// journalFolderChanges, which turns what this throws before the append into a whole save.
bool journal(const std::vector<std::pair<Grid*, QString>>& grids, const AddedRows* added)
{
    // The entry is made in one buffer: each part's rows sized first (its head line names their byte
    // count), then every row written straight into place, the payload hashed in one pass, and the
    // entry's head line put in the room left before it.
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
    // A change pays for the journal when one of its files is large: a move of a few records from a
    // large folder into a small one journals both, since both must land with one sync.
    bool anyLarge = false;
    for (const auto& [grid, path] : grids) {
        const Grid::FileState st = grid->fileState();
        const Grid::RowChanges& c = st.changes;
        const QString relative = fjd::relativeOf(path);
        if (c.whole || st.file != path || !fjd::isDataFile(relative) || c.fileRows < 1)
            return false;
        const FileStamp stamp = fileStamp(path);
        if (!stamp.exists || stamp != st.stamp)
            return false;
        const int keyCol = grid->ColIndex(col::Key);
        const int cols = grid->Cols();
        if (keyCol < 0)
            return false;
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
        for (const Grid::RemovedRow& r : c.removed) {
            keys.push_back(fjd::keyOf(r.line, keyCol));
            rowBytes += 4 + fjd::numberSize(r.position) + keys.back().size();
        }
        for (const Grid::ReplacedRow& r : replaced) {
            keys.push_back(fjd::keyOf(r.before, keyCol));
            rowBytes += 5 + fjd::numberSize(r.row) + keys.back().size() + fjd::lineSize(grid->packedRow(r.row), cols);
        }
        for (int r = c.fileRows; r < grid->Rows(); ++r)
            rowBytes += 3 + fjd::lineSize(grid->packedRow(r), cols);
        if (rowBytes == 0)
            continue;
        anyLarge = anyLarge || stamp.size >= fjd::minimum();
        const QByteArray digest = fjd::baseDigestOf(path, stamp);
        QByteArray head = "F\t" + relative.toUtf8() + '\t' + digest + '\t' + fjd::stampText(stamp) + '\t' + QByteArray::number(cols) + '\t'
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
        for (int r = 1; r < added->rows->Rows(); ++r)
            rowBytes += 3 + fjd::lineSize(added->rows->packedRow(r), cols);
        anyLarge = anyLarge || added->stamp.size >= fjd::minimum();
        QByteArray head = "F\t" + relative.toUtf8() + '\t' + added->digest + '\t' + fjd::stampText(added->stamp) + '\t'
                          + QByteArray::number(cols) + '\t' + QByteArray::number(keyCol) + '\t' + QByteArray::number(rowBytes)
                          + '\n';
        files.push_back({added->path, added->stamp, head.size() + rowBytes, added->digest});
        payloadSize += head.size() + rowBytes;
        plans.push_back({added->rows, cols, true, 1, {}, {}, std::move(head)});
    }
    if (payloadSize > 0 && !anyLarge)
        return false;
    fjd::State& s = fjd::state();
    qint64 entryFrame = 0;   // the entry's bytes beyond its parts (its head line and end)
    if (payloadSize > 0) {
        // Room for the head line: magic, version, a size of up to 20 digits, 64 hex digits, 4 separators.
        constexpr qsizetype kHeadRoom = 128;
        QByteArray entry(kHeadRoom + payloadSize + 1, Qt::Uninitialized);
        char* const payload = entry.data() + kHeadRoom;
        char* w = payload;
        for (const PartPlan& plan : plans) {
            const Grid::RowChanges& c = plan.grid->rowChanges();
            w = fjd::putBytes(w, plan.head);
            auto key = plan.keys.begin();
            static const std::vector<Grid::RemovedRow> kNoneRemoved;
            for (const Grid::RemovedRow& r : plan.onlyAdded ? kNoneRemoved : c.removed) {
                w = fjd::putBytes(w, "D\t");
                w = fjd::putNumber(w, r.position);
                *w++ = '\t';
                w = fjd::putBytes(w, *key++);
                *w++ = '\n';
            }
            for (const Grid::ReplacedRow& r : plan.replaced) {
                w = fjd::putBytes(w, "R\t");
                w = fjd::putNumber(w, r.row);
                *w++ = '\t';
                w = fjd::putBytes(w, *key++);
                *w++ = '\t';
                w = fjd::putLine(w, plan.grid->packedRow(r.row), plan.cols);
                *w++ = '\n';
            }
            for (int r = plan.firstAdded; r < plan.grid->Rows(); ++r) {
                w = fjd::putBytes(w, "A\t");
                w = fjd::putLine(w, plan.grid->packedRow(r), plan.cols);
                *w++ = '\n';
            }
        }
        if (w != payload + payloadSize)
            throw std::logic_error("the change journal's entry was not made to its size");
        *w = '\n';
        const QByteArray head = fjd::kEntryMagic + '\t' + fjd::kEntryVersion + '\t' + QByteArray::number(payloadSize)
                                + '\t' + sha256hex(QByteArrayView(payload, payloadSize)) + '\n';
        char* const start = payload - head.size();
        fjd::putBytes(start, head);
        const qsizetype entrySize = head.size() + payloadSize + 1;
        try {
            fjd::step(JournalStep::Append);
            if (!s.file)
                s.file = std::make_unique<AppendFile>(folderJournalPath());
            s.file->append(start, entrySize);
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
        fjd::LiveFile& live = s.live[path];
        if (live.stamp != stamp || live.digest != digest)
            live = fjd::LiveFile{stamp, 0, digest};
        // Its own part and the entry's frame: the rows a move adds to its target do not make the
        // shown folder's replay any longer.
        live.bytes += bytes + entryFrame;
        // A small file's parts count against the size from which files are journaled, so that a
        // few rows moved into it do not rewrite it at once.
        if (live.bytes > std::max(stamp.size, fjd::minimum()) / fjd::kShareDivisor)
            due.push_back(path);
    }
    // The change is saved; a checkpoint that fails now leaves it in the journal for the next one.
    try {
        if (s.journalBytes > fjd::kJournalCap) {
            checkpointFolderFiles();
        } else {
            for (const QString& path : due)
                checkpointFolderFile(path);
        }
    } catch (const std::exception&) {
    }
    if (!s.live.isEmpty())
        scheduleIdleCheckpoint();
    return true;
}

} // namespace folderjournal_detail

bool journalFolderChanges(const std::vector<std::pair<Grid*, QString>>& grids)
{
    try {
        return fjd::journal(grids, nullptr);
    } catch (const std::exception&) {
        // Nothing was appended (the entry is made whole before it is written): the save goes whole.
        return false;
    }
}

bool journalFolderChanges(const std::vector<std::pair<Grid*, QString>>& grids, const AddedRows& added)
{
    try {
        return fjd::journal(grids, &added);
    } catch (const std::exception&) {
        return false;
    }
}

void checkpointFolderFile(const QString& path)
{
    fjd::State& s = fjd::state();
    const auto it = s.live.find(path);
    if (it == s.live.end())
        return;
    // Keys kept of the folder that include every part of it (a move's target no grid holds) describe
    // what the checkpoint writes.
    KeptFolderKeys* keys = keptFolderKeys(path);
    const bool extended = fjd::extendsFile(path, *it);
    const FileStamp stamp = it->stamp;
    if (extended) {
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
            const QByteArray digest = fjd::checkpointFromFile(path, *it);
            // Known from the write: the next journaled save of the file does not hash it again.
            if (!digest.isEmpty())
                s.loaded.insert(path, {fileStamp(path), digest});
        }
        fjd::followCheckpoint(path, stamp);
    } else {
        keys = nullptr;
    }
    s.live.erase(it);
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
            s.loaded.insert(path, {written, keys->digest});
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

void loadFolderFile(Grid& grid, const QString& path)
{
    if (!loadFolderFileWithJournal(grid, path))
        grid.LoadGrid(path);
}

void loadFolderFileToSave(Grid& grid, const QString& path, bool withDigest)
{
    if (loadFolderFileWithJournal(grid, path))
        return;
    fjd::State& s = fjd::state();
    s.loaded.remove(path);
    const FileStamp before = fileStamp(path);
    // A small file is saved whole, or hashed cheaply should it go into an entry beside a large one.
    if (!withDigest || !before.exists || before.size < fjd::minimum()) {
        grid.LoadGrid(path);
        return;
    }
    QByteArray digest;
    grid.LoadGrid(path, digest);
    // The digest names the grid's file only if no one wrote the file while it was read.
    if (grid.fileState().stamp == before)
        s.loaded.insert(path, {before, digest});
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
    const auto live = s.live.find(path);
    if (live == s.live.end() || !fjd::extendsFile(path, *live))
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
    const QString journal = folderJournalPath();
    if (!QFileInfo::exists(journal))
        return recovery;
    fjd::ReadJournal read;
    try {
        read = fjd::startReadingJournal(journal);
    } catch (const TableFileError& e) {
        showErrorBox(75, e.message(), QStringLiteral("Error Loading Data :("));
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
            ahead.data = ahead.hashed ? readTableFile(path, ahead.digest) : readTableFile(path);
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
            showErrorBox(62,
                         QStringLiteral("The changes saved last for %1 do not fit that folder (%2). No folder was "
                                        "changed; the changes were kept as %3.")
                             .arg(QDir::toNativeSeparators(relative), applied.problem,
                                  QFileInfo(recovery.keptAs).fileName()),
                         QStringLiteral("Error Loading Data :("));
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
        files.push_back({path, stamp, digest, partBytes, deferred, std::move(applied)});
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
        for (Replay& file : files) {
            // A record grid that held the file before this replay (a start again in the same process)
            // holds no more than its own saves.
            for (Grid* grid : {&fromgrid(), &togrid()}) {
                if (grid->fileState().file == file.path)
                    fjd::forgetHeldFile(*grid);
            }
            s.live.insert(file.path, fjd::LiveFile{file.stamp, file.partBytes, file.digest});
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
        msgbox(QStringLiteral("The program stopped while it saved a change of the records. Every change saved "
                              "before it is in the folders; that last change was not saved whole and is not in them."),
               MsgButtons::OkOnly, QStringLiteral("Last Change Not Saved"), MsgIcon::Exclamation);
    }
    return recovery;
}

bool loadFolderFileWithJournal(Grid& grid, const QString& path)
{
    fjd::State& s = fjd::state();
    const auto live = s.live.find(path);
    if (live == s.live.end() || !fjd::extendsFile(path, *live))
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

void scheduleIdleCheckpoint()
{
    fjd::idleTimer().start();
}

} // namespace bm
