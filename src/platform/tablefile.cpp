// Table files: the first line and the rows written from a grid, comma-separated text, whole and
// partial reads of a file, and atomic saves, among them a folder's rows added without a rewrite.
#include "platform/tablefile.h"
#include "platform/tablefiledetail.h"

#include "platform/escapes.h"
#include "platform/ownthread.h"
#include "platform/sha256.h"

#include "platform/savefile.h"

#include <QFile>
#include <QFileInfo>

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <cstdint>
#include <cstring>
#include <exception>
#include <future>
#include <limits>
#include <memory>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

namespace bm {

namespace tablefile_detail {

constexpr char kTableMagic[] = "BMTABLE";

// The first line of a table file: its signature, version, rows and columns.
QByteArray tableHeaderLine(int rows, int cols)
{
    QByteArray header = kTableMagic;
    header.append('\t').append(QByteArray::number(kTableFileVersion));
    header.append('\t').append(QByteArray::number(rows));
    header.append('\t').append(QByteArray::number(cols));
    header.append('\n');
    return header;
}

[[noreturn]] void tableDamaged(const QString& fileName, const QString& detail)
{
    throw TableFileError(TableFileError::Kind::Damaged, fileName, detail);
}

// The SHA-256 of a file being written, worked out on a thread of its own that reads back, through
// a descriptor of its own, what the writer has written so far (from the page cache): the writer
// goes on at its own pace, and nothing it writes is copied or held for the hash. The thread is
// started once the file reaches kBesideFrom bytes: below that the writer hands its bytes over in one
// piece at the end (its buffer is a megabyte), so the thread would overlap nothing but the sync, and
// on a busy machine waiting for a new thread to be given a processor took longer (milliseconds) than
// hashing the few hundred kilobytes on the writer's own. Where no thread is started, or none can be,
// the file is read back and hashed when the digest is asked for.
class HashWritten
{
public:
    static constexpr qint64 kBesideFrom = qint64(1) << 20;

    // Of the file `file` is writing (its temporary file), named as the file it saves.
    explicit HashWritten(const SaveFile& file)
        : m_path(file.path())
        , m_fd(::open(QFile::encodeName(file.temporaryPath()).constData(), O_RDONLY | O_CLOEXEC))
    {
        if (m_fd < 0)
            throw TableFileError(TableFileError::Kind::Unwritable, m_path,
                                 QStringLiteral("it cannot be read back (%1)").arg(QString::fromLocal8Bit(std::strerror(errno))));
    }
    ~HashWritten()
    {
        {
            std::lock_guard lock(m_mutex);
            m_done = m_abandoned = true;
        }
        m_more.notify_one();
        m_worker.waitUntilEnded();
        ::close(m_fd);
    }
    HashWritten(const HashWritten&) = delete;
    HashWritten& operator=(const HashWritten&) = delete;

    // `n` more bytes are in the file.
    void written(qsizetype n)
    {
        qint64 total = 0;
        {
            std::lock_guard lock(m_mutex);
            m_written += n;
            total = m_written;
        }
        if (!m_worker.started() && !m_noThread && total >= kBesideFrom) {
            try {
                m_worker = OwnThread([this] { run(); });
            } catch (const std::system_error&) {
                m_noThread = true;   // tried once: the digest reads the file back at the end
            }
        }
        m_more.notify_one();
    }
    // Once every byte is written: the digest (hex) of them all, waited for; throws what the reading
    // back met.
    QByteArray digest()
    {
        {
            std::lock_guard lock(m_mutex);
            m_done = true;
        }
        m_more.notify_one();
        if (m_worker.started())
            m_worker.waitUntilEnded();
        else
            run();
        if (m_failure)
            std::rethrow_exception(m_failure);
        return m_hash.hex();
    }

private:
    void run()
    {
        try {
            // On the stack, and left as it is: a megabyte zeroed on the heap was a fresh mapping,
            // whose pages cost a fault each, even for a file of a few hundred bytes.
            constexpr qint64 kRead = qint64(64) << 10;
            char buffer[kRead];
            qint64 at = 0;
            for (;;) {
                qint64 until = 0;
                {
                    std::unique_lock lock(m_mutex);
                    m_more.wait(lock, [&] { return m_written > at || m_done; });
                    if (m_abandoned || (m_done && at >= m_written))
                        return;
                    until = m_written;
                }
                while (at < until && !m_abandoned) {
                    const ssize_t n = ::pread(m_fd, buffer, static_cast<size_t>(std::min(kRead, until - at)), at);
                    if (n < 0 && errno == EINTR)
                        continue;
                    if (n <= 0)
                        throw TableFileError(TableFileError::Kind::Unwritable, m_path,
                                             QStringLiteral("it cannot be read back (%1)")
                                                 .arg(n < 0 ? QString::fromLocal8Bit(std::strerror(errno)) : QStringLiteral("it is shorter than written")));
                    m_hash.add(QByteArrayView(buffer, n));
                    at += n;
                }
            }
        } catch (...) {
            m_failure = std::current_exception();
        }
    }

    QString m_path;
    int m_fd;
    Sha256 m_hash;
    std::mutex m_mutex;
    std::condition_variable m_more;
    qint64 m_written = 0;
    bool m_done = false;
    std::atomic<bool> m_abandoned = false;   // the save failed: the digest is not wanted
    std::exception_ptr m_failure;
    bool m_noThread = false;    // the writer's thread only: no thread could be started
    OwnThread m_worker;         // last: started once the file is large enough (written())
};

// The SHA-256 of a file being read into one block, worked out on a thread of its own that follows
// the read a piece at a time: the hash (slower than the read and the parse together) starts with
// the file's first piece instead of after its last, and goes on once the read has returned. That
// thread works behind the reader (workBehindCaller), so whoever asks for the digest takes the rest of
// the hash over on its own thread, at its own priority, from the last step the worker finished,
// without waiting for the worker. Where no thread can be started, the digest is worked out whole
// when it is asked for.
struct ReadHashState {
    // A piece of the read (one read call), after which the worker is told of the bytes read.
    static constexpr qsizetype kPiece = qsizetype(1) << 20;
    // What the worker hashes at a time, ahead of the hash it hands over: one who takes the hash over
    // while a step is in hand hashes that step's bytes again rather than wait for it. On a busy
    // machine the worker, five steps of niceness down, is often off its processor in the middle of a
    // step, and waiting for it to finish one took the asker 1-3 ms (at 100,000 records). 128 KiB is
    // about 0.1 ms of hashing; the hash's state copied once a step (a hundred-odd bytes) costs nothing
    // beside it.
    static constexpr qsizetype kStep = qsizetype(128) << 10;

    std::mutex mutex;
    std::condition_variable more;
    const char* data = nullptr;
    qsizetype published = 0;
    qsizetype hashed = 0;   // the bytes `hash` has taken
    bool busy = false;      // a step is being hashed on the worker (it reads the block)
    bool done = false;      // every byte is read
    bool stop = false;      // the worker takes no further step and hands over no more
    std::exception_ptr failure;
    Sha256 hash;            // the first `hashed` bytes; the worker's until it is stopped
    Sha256 ahead;           // the worker's own: `hash` and the step in hand

    // The worker: hashes what is read, a step at a time, until it is stopped.
    void follow()
    {
        for (;;) {
            QByteArrayView step;
            qsizetype until = 0;
            {
                std::unique_lock lock(mutex);
                more.wait(lock, [&] { return stop || published > hashed || done; });
                if (stop || published == hashed)
                    return;
                until = std::min(published, hashed + kStep);
                step = QByteArrayView(data + hashed, until - hashed);
                busy = true;
            }
            std::exception_ptr failed;
            try {
                ahead.add(step);
            } catch (...) {
                failed = std::current_exception();
            }
            {
                std::lock_guard lock(mutex);
                busy = false;
                if (!failed && !stop) {
                    try {
                        hash.takeStateOf(ahead);
                        hashed = until;
                    } catch (...) {
                        failed = std::current_exception();
                    }
                }
                if (failed) {
                    failure = failed;
                    stop = true;
                }
            }
            more.notify_all();
        }
    }
    // Stops the worker and waits for the step it hashes, if any: it reads the block no more.
    void stopWorker()
    {
        std::unique_lock lock(mutex);
        stop = true;
        more.notify_all();
        more.wait(lock, [&] { return !busy; });
    }
    // Stops the worker without waiting for the step in hand: `hash` is the caller's from then on,
    // and the worker may still read the block until its thread has ended. What `hash` has taken and
    // what was read, or what the worker met.
    struct TakenOver {
        qsizetype hashed = 0;
        qsizetype published = 0;
        std::exception_ptr failure;
    };
    TakenOver takeOver()
    {
        TakenOver taken;
        {
            std::lock_guard lock(mutex);
            stop = true;
            taken = {hashed, published, failure};
        }
        more.notify_all();
        return taken;
    }
};

} // namespace tablefile_detail

// The hash of one read, worked out beside it (ReadHashState); its end waits for the worker.
class PendingDigest::Work
{
public:
    Work(std::shared_ptr<tablefile_detail::ReadHashState> state, OwnThread worker)
        : m_state(std::move(state))
        , m_worker(std::move(worker))
    {
    }
    explicit Work(std::shared_future<QByteArray> hex)
        : m_given(std::move(hex))
    {
    }
    ~Work()
    {
        // Nobody asked for the digest: the worker stops after its piece, never reading the block
        // again, and has ended once this returns.
        if (m_state)
            m_state->stopWorker();
        else if (m_given.valid())
            m_given.wait();
        m_worker.waitUntilEnded();
    }
    Work(const Work&) = delete;
    Work& operator=(const Work&) = delete;

    // The digest (hex): the worker stopped, the rest hashed here, the worker's thread ended. Throws
    // what the hash met.
    QByteArray finish()
    {
        if (!m_state)
            return m_given.get();
        if (m_hex.isEmpty()) {
            tablefile_detail::ReadHashState& s = *m_state;
            const tablefile_detail::ReadHashState::TakenOver taken = s.takeOver();
            std::exception_ptr failed = taken.failure;
            if (!failed) {
                try {
                    s.hash.add(QByteArrayView(s.data + taken.hashed, taken.published - taken.hashed));
                    m_hex = s.hash.hex();
                } catch (...) {
                    failed = std::current_exception();
                }
            }
            // Ended, not only idle: once the digest is taken no thread of the hash is left, so that
            // whoever settles every digest (a fork among others) finds none still running or ending,
            // and the block the worker may still be reading stays until then. Joined once the rest
            // is hashed: by then a worker that was off its processor has long returned.
            m_worker.waitUntilEnded();
            if (failed) {
                s.failure = failed;
                m_hex.clear();
                std::rethrow_exception(failed);
            }
        }
        return m_hex;
    }

private:
    std::shared_ptr<tablefile_detail::ReadHashState> m_state;   // shared with the worker
    OwnThread m_worker;                                         // none where no thread could be started
    std::shared_future<QByteArray> m_given;                     // or a digest worked out elsewhere
    QByteArray m_hex;
};

namespace tablefile_detail {

class HashRead
{
public:
    HashRead()
        : m_state(std::make_shared<ReadHashState>())
    {
        try {
            m_worker = OwnThread([state = m_state] {
                workBehindCaller();
                state->follow();
            });
        } catch (const std::system_error&) {
        }
    }
    ~HashRead() { stopFollowing(); }
    HashRead(const HashRead&) = delete;
    HashRead& operator=(const HashRead&) = delete;

    // The block's first `have` bytes are read (the block at `data`).
    void read(const char* data, qsizetype have)
    {
        {
            std::lock_guard lock(m_state->mutex);
            m_state->data = data;
            m_state->published = have;
        }
        m_state->more.notify_all();
    }
    // The read failed before its end: the worker is done with the block once this returns, before
    // the block goes.
    void stopFollowing()
    {
        if (m_state)
            m_state->stopWorker();
    }
    // The block is about to move: waits until the worker no longer reads it.
    void growing()
    {
        std::unique_lock lock(m_state->mutex);
        m_state->more.wait(lock, [&] {
            return !m_state->busy && (m_state->hashed == m_state->published || m_state->stop || !m_worker.started());
        });
    }
    // Every byte is read: the hash, to be finished by whoever wants the digest, from the block, which
    // must stay until then.
    std::shared_ptr<PendingDigest::Work> finish()
    {
        {
            std::lock_guard lock(m_state->mutex);
            m_state->done = true;
        }
        m_state->more.notify_all();
        auto work = std::make_shared<PendingDigest::Work>(std::move(m_state), std::move(m_worker));
        return work;
    }

private:
    std::shared_ptr<ReadHashState> m_state;   // shared with the worker, which may outlive the read
    OwnThread m_worker;                       // none where no thread could be started
};

// A read whose pieces nobody follows.
struct ReadNotFollowed {
    void read(const char*, qsizetype) {}
    void growing() {}
    void stopFollowing() {}
};

bool parseTableInt(QByteArrayView text, int& out)
{
    if (text.isEmpty() || text.size() > 9)
        return false;
    int v = 0;
    for (char c : text) {
        if (c < '0' || c > '9')
            return false;
        v = v * 10 + (c - '0');
    }
    out = v;
    return true;
}

// Splits a line on tabs into at most `max` parts; answers the count.
int splitTableTabs(QByteArrayView line, QByteArrayView* parts, int max)
{
    int n = 0;
    qsizetype start = 0;
    while (n < max) {
        const qsizetype tab = line.indexOf('\t', start);
        if (tab < 0) {
            parts[n++] = line.sliced(start);
            return n;
        }
        parts[n++] = line.sliced(start, tab - start);
        start = tab + 1;
    }
    return n + 1; // more parts than asked for
}

// The first line, without its line end (anything after a line end in `bytes` is not looked at).
TableHeader parseTableHeader(QByteArrayView bytes, const QString& fileName, qint64 fileSize)
{
    const qsizetype eol = bytes.indexOf('\n');
    const QByteArrayView line = eol < 0 ? bytes : bytes.first(eol);
    QByteArrayView parts[5];
    const int n = splitTableTabs(line, parts, 4);
    if (n != 4 || parts[0] != QByteArrayView(kTableMagic))
        tableDamaged(fileName, QStringLiteral("it has no table signature"));
    int version = 0;
    TableHeader h;
    if (!parseTableInt(parts[1], version) || version != kTableFileVersion)
        tableDamaged(fileName, QStringLiteral("its table format version is not one this program reads"));
    if (!parseTableInt(parts[2], h.rows) || !parseTableInt(parts[3], h.cols))
        tableDamaged(fileName, QStringLiteral("its row and column counts are unreadable"));
    h.bodyStart = line.size() + 1;
    // Every row takes at least one byte per column (its tabs and line end), and the end marker four
    // more, so counts larger than the file are a damaged or foreign header; refusing them here
    // also keeps a bad header from making the reader allocate gigabytes.
    const qint64 body = fileSize - h.bodyStart;
    if (h.cols > kMaxTableColumns || qint64(h.rows) * std::max(h.cols, 1) + 4 > body)
        tableDamaged(fileName, QStringLiteral("its row and column counts do not fit its size"));
    return h;
}

// Writes the table to `sink(const char*, qsizetype)`: rows as the lines the grid keeps, each
// followed by a line feed. Lines that follow one another in one block (a file read and not changed
// since) go out as one piece straight from the grid's memory; the rest is gathered into a buffer of
// about a megabyte. A save never needs a second copy of the whole folder.
template <typename Sink>
void writeTable(const Grid& grid, Sink&& sink)
{
    constexpr qsizetype kChunk = qsizetype(1) << 20;
    const int rows = grid.Rows();
    const int cols = grid.Cols();
    // Left uninitialised: a small table touches a page or two of it, and clearing the whole
    // megabyte first cost a save of a few rows more than its write.
    const std::unique_ptr<char[]> buffer = std::make_unique_for_overwrite<char[]>(static_cast<size_t>(kChunk));
    qsizetype used = 0;
    auto flush = [&] {
        if (used > 0)
            sink(buffer.get(), used);
        used = 0;
    };
    auto put = [&](const char* p, qsizetype n) {
        if (used + n > kChunk) {
            flush();
            if (n >= kChunk / 4) {
                sink(p, n);
                return;
            }
        }
        std::memcpy(buffer.get() + used, p, static_cast<size_t>(n));
        used += n;
    };
    // The lines not yet written that lie one after another in one block, their line feeds between
    // them included (not the last one's).
    const char* runBegin = nullptr;
    const char* runEnd = nullptr;
    const RowBytes* runLine = nullptr;
    auto endRun = [&] {
        if (!runBegin)
            return;
        put(runBegin, runEnd - runBegin);
        put("\n", 1);
        runBegin = runEnd = nullptr;
        runLine = nullptr;
    };

    const QByteArray header = tableHeaderLine(rows, cols);
    put(header.constData(), header.size());

    const QByteArray emptyRow(std::max(cols - 1, 0), '\t');
    std::vector<TableCheck> checks;
    for (int r = 0; r < rows; ++r) {
        const RowBytes& line = grid.packedRow(r);
        if (line.isEmpty()) {
            endRun();
            put(emptyRow.constData(), emptyRow.size());
            put("\n", 1);
        } else if (runBegin && line.data() == runEnd + 1 && *runEnd == '\n' && line.sharesBlockWith(*runLine)) {
            runEnd = line.data() + line.size();
            runLine = &line;
        } else {
            endRun();
            runBegin = line.data();
            runEnd = line.data() + line.size();
            runLine = &line;
        }
        if (grid.hasCellExtras(r)) {
            for (int c = 0; c < cols; ++c) {
                const CellCheck state = grid.CellChecked(r, c);
                if (state != CellCheck::None)
                    checks.push_back({r, c, state});
            }
        }
    }
    endRun();
    for (const auto& check : checks) {
        QByteArray line = "C\t";
        line.append(QByteArray::number(check.row)).append('\t');
        line.append(QByteArray::number(check.col)).append('\t');
        line.append(QByteArray::number(static_cast<int>(check.state))).append('\n');
        put(line.constData(), line.size());
    }
    put("END\n", 4);
    flush();
}

} // namespace tablefile_detail

void writeTable(const Grid& grid, QIODevice& device)
{
    bool ok = true;
    tablefile_detail::writeTable(grid, [&](const char* p, qsizetype n) {
        if (ok && device.write(p, n) != n)
            ok = false;
    });
    if (!ok) {
        const auto* file = qobject_cast<const QFileDevice*>(&device);
        throw TableFileError(TableFileError::Kind::Unwritable, file ? file->fileName() : QString(), device.errorString());
    }
}

QByteArray serializeTable(const Grid& grid)
{
    qsizetype estimate = 64;
    for (int r = 0; r < grid.Rows(); ++r)
        estimate += std::max<qsizetype>(grid.packedRow(r).size(), grid.Cols()) + 1;
    QByteArray out;
    out.reserve(estimate);
    tablefile_detail::writeTable(grid, [&](const char* p, qsizetype n) { out.append(p, n); });
    return out;
}

namespace tablefile_detail {
// The rest of an open file read into `block` after its first `have` bytes, `chunkBytes` at a time.
// `follow` is told of each piece read (`read`) and before the block moves (`growing`).
template <typename Follow>
void readRestOfFile(QFile& file, const QString& path, RowBlock& block, qsizetype& have, qsizetype chunkBytes, Follow& follow)
{
    chunkBytes = std::max<qsizetype>(chunkBytes, 1);
    for (;;) {
        if (have == block.capacity()) {
            follow.growing();
            block.grow(std::max<qsizetype>(2 * have, 4096));   // a file that grew since its size was asked
        }
        const qint64 n = file.read(block.data() + have, std::min(chunkBytes, block.capacity() - have));
        if (n < 0)
            throw TableFileError(TableFileError::Kind::Unreadable, path, file.errorString());
        if (n == 0)
            break;
        have += n;
        follow.read(block.data(), have);
    }
}

// The file's bytes read into one block, handed to `use` with their count.
template <typename Use, typename Follow>
auto withFileBlock(const QString& path, qsizetype chunkBytes, Use&& use, Follow& follow)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Unbuffered))
        throw TableFileError(TableFileError::Kind::Unreadable, path, file.errorString());
    // One byte more than the file holds: the read that finds its end then needs no more room, and
    // a block of twice the file is made only for a file that grew since its size was asked.
    RowBlock block(std::max<qint64>(file.size(), 0) + 1);
    qsizetype have = 0;
    try {
        readRestOfFile(file, path, block, have, chunkBytes, follow);
        return use(block, have);
    } catch (...) {
        // Whoever follows the read is done with the block before it goes.
        follow.stopFollowing();
        throw;
    }
}

template <typename Use>
auto withFileBlock(const QString& path, qsizetype chunkBytes, Use&& use)
{
    ReadNotFollowed none;
    return withFileBlock(path, chunkBytes, std::forward<Use>(use), none);
}

TableData readTableFromFile(const QString& path, qsizetype chunkBytes, TableScan scan)
{
    return withFileBlock(path, chunkBytes,
                         [&](RowBlock& block, qsizetype have) { return readBlock(block, have, path, scan); });
}

} // namespace tablefile_detail

TableData parseTable(const QByteArray& bytes, const QString& fileName, TableScan scan)
{
    RowBlock block(bytes.size());
    std::memcpy(block.data(), bytes.constData(), static_cast<size_t>(bytes.size()));
    return tablefile_detail::readBlock(block, bytes.size(), fileName, scan);
}

TableData parseTable(const QByteArray& bytes, const QString& fileName)
{
    return parseTable(bytes, fileName, TableScan::Best);
}

QByteArray serializeCommaText(const Grid& grid)
{
    QByteArray out;
    for (int r = 0; r < grid.Rows(); ++r) {
        for (int c = 0; c < grid.Cols(); ++c) {
            if (c > 0)
                out.append(',');
            appendCommaCell(out, grid.cellBytes(r, c));
        }
        out.append("\r\n");
    }
    return out;
}

std::vector<QStringList> parseCommaText(const QByteArray& bytes)
{
    std::vector<QStringList> rows;
    QStringList row;
    QByteArray cell;
    const qsizetype n = bytes.size();
    qsizetype i = 0;
    auto lineEndAt = [&](qsizetype at) -> int {
        if (at < n && bytes[at] == '\n')
            return 1;
        if (at + 1 < n && bytes[at] == '\r' && bytes[at + 1] == '\n')
            return 2;
        return 0;
    };
    while (i < n) {
        // One field.
        if (bytes[i] == '"') {
            ++i;
            while (i < n) {
                if (bytes[i] == '"') {
                    if (i + 1 < n && bytes[i + 1] == '"') {
                        cell.append('"');
                        i += 2;
                        continue;
                    }
                    ++i;
                    break;
                }
                cell.append(bytes[i++]);
            }
        }
        // Unquoted text, or anything that follows a closing quote, up to the next comma or line end.
        while (i < n && bytes[i] != ',' && lineEndAt(i) == 0)
            cell.append(bytes[i++]);
        row.append(QString::fromUtf8(cell));
        cell.clear();
        if (i >= n)
            break;
        if (bytes[i] == ',') {
            ++i;
            if (i >= n)
                row.append(QString()); // a line ending in a comma has an empty last field
            continue;
        }
        i += lineEndAt(i);
        rows.push_back(row);
        row.clear();
    }
    if (!row.isEmpty())
        rows.push_back(row);
    return rows;
}

QByteArray readWholeFile(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw TableFileError(TableFileError::Kind::Unreadable, path, file.errorString());
    const QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError)
        throw TableFileError(TableFileError::Kind::Unreadable, path, file.errorString());
    return bytes;
}

QByteArray readFileStart(const QString& path, qint64 maxBytes)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw TableFileError(TableFileError::Kind::Unreadable, path, file.errorString());
    const QByteArray bytes = file.read(maxBytes);
    if (file.error() != QFileDevice::NoError)
        throw TableFileError(TableFileError::Kind::Unreadable, path, file.errorString());
    return bytes;
}

namespace tablefile_detail {

// Lets `produce` write through `put` into a SaveFile and commits it. Any failure deletes the
// temporary file and throws; the old file is then untouched.
template <typename Producer>
void saveAtomically(const QString& path, Producer&& produce)
{
    SaveFile file(path);
    auto put = [&](const char* p, qsizetype n) { file.write(p, n); };
    produce(put);
    file.commit();
}

// The file `source` handed to `put` a piece at a time through one buffer: a folder file is copied
// without holding it whole in memory, and the buffer stays in the processor's cache between the
// read and the write. Throws TableFileError(Unreadable) naming `source`.
template <typename Put>
void copyPieces(const QString& source, Put&& put)
{
    QFile in(source);
    if (!in.open(QIODevice::ReadOnly))
        throw TableFileError(TableFileError::Kind::Unreadable, source, in.errorString());
    constexpr qint64 kPiece = qint64(1) << 20;
    std::vector<char> buffer(static_cast<size_t>(kPiece));
    for (;;) {
        const qint64 n = in.read(buffer.data(), kPiece);
        if (n < 0)
            throw TableFileError(TableFileError::Kind::Unreadable, source, in.errorString());
        if (n == 0)
            break;
        put(buffer.data(), n);
    }
}

} // namespace tablefile_detail

void writeFileAtomically(const QString& path, const QByteArray& bytes)
{
    refuseUnreadableFile(path);
    tablefile_detail::saveAtomically(path, [&](auto& put) { put(bytes.constData(), bytes.size()); });
}

void replaceFileAtomically(const QString& path, const QByteArray& bytes)
{
    tablefile_detail::saveAtomically(path, [&](auto& put) { put(bytes.constData(), bytes.size()); });
}

void copyFileAtomically(const QString& path, const QString& source)
{
    tablefile_detail::saveAtomically(path, [&](auto& put) { tablefile_detail::copyPieces(source, put); });
}

void writeTableFileUnsynced(const QString& path, const Grid& grid, QByteArray& sha256)
{
    Sha256 hash;
    writeFileUnsynced(path, [&](const WritePiece& put) {
        tablefile_detail::writeTable(grid, [&](const char* p, qsizetype n) {
            hash.add(QByteArrayView(p, n));
            put(p, n);
        });
    });
    sha256 = hash.hex();
}

void writeTableFileUnsynced(const QString& path, const Grid& grid)
{
    writeFileUnsynced(path, [&](const WritePiece& put) { tablefile_detail::writeTable(grid, put); });
}

void copyFileUnsynced(const QString& path, const QString& source)
{
    writeFileUnsynced(path, [&](const WritePiece& put) { tablefile_detail::copyPieces(source, put); });
}

QByteArray rewriteTableAddingRows(const QString& path, int cols, const std::vector<QByteArrayView>& lines,
                                  const std::function<void()>& beforeCommit)
{
    QFile in(path);
    if (!in.open(QIODevice::ReadOnly | QIODevice::Unbuffered))
        throw TableFileError(TableFileError::Kind::Unreadable, path, in.errorString());
    const qint64 size = in.size();
    // Two buffers take turns: one is read into or filled while the other's bytes are hashed.
    constexpr qint64 kPiece = qint64(1) << 20;
    std::vector<char> buffers[2] = {std::vector<char>(static_cast<size_t>(kPiece)), std::vector<char>(static_cast<size_t>(kPiece))};
    int turn = 0;
    const auto readPiece = [&]() -> QByteArrayView {
        turn ^= 1;
        const qint64 n = in.read(buffers[turn].data(), kPiece);
        if (n < 0)
            throw TableFileError(TableFileError::Kind::Unreadable, path, in.errorString());
        return QByteArrayView(buffers[turn].data(), n);
    };
    // The header is within the first piece; the rows lie between it and the file's last line.
    const QByteArrayView start = readPiece();
    const qsizetype eol = start.first(std::min<qsizetype>(start.size(), 257)).indexOf('\n');
    if (eol < 0)
        tablefile_detail::tableDamaged(path, QStringLiteral("it has no table signature"));
    const tablefile_detail::TableHeader h = tablefile_detail::parseTableHeader(start.first(eol), path, size);
    const QByteArrayView kEnd("END\n");
    if (h.cols != cols)
        tablefile_detail::tableDamaged(path, QStringLiteral("it has other columns than the rows added to it"));
    if (size - (eol + 1) < kEnd.size() || static_cast<qint64>(h.rows) + static_cast<qint64>(lines.size()) > std::numeric_limits<int>::max())
        tablefile_detail::tableDamaged(path, QStringLiteral("its end marker is missing"));
    // The bytes written are hashed on a thread of their own while the copy goes on, a piece after the
    // one before; waited for before the buffers go, whatever is thrown.
    Sha256 hash;
    std::future<void> hashing;
    struct WaitAtEnd {
        std::future<void>& f;
        ~WaitAtEnd()
        {
            if (f.valid())
                f.wait();
        }
    } waitAtEnd{hashing};
    QByteArray digest;
    tablefile_detail::saveAtomically(path, [&](auto& out) {
        const auto waitHash = [&] {
            if (hashing.valid())
                hashing.get();
        };
        // Bytes of buffers[turn], which stay until the other buffer is hashed.
        const auto putPiece = [&](QByteArrayView bytes) {
            waitHash();
            hashing = std::async(std::launch::async, [&hash, bytes] { hash.add(bytes); });
            out(bytes.data(), bytes.size());
        };
        const auto put = [&](QByteArrayView bytes) {
            waitHash();
            hash.add(bytes);
            out(bytes.data(), bytes.size());
        };
        put(tablefile_detail::tableHeaderLine(h.rows + static_cast<int>(lines.size()), cols));
        // The rows as they are, their line feeds counted: a file whose rows are followed by check-box
        // lines (or hold other than it says) has more or fewer before its end marker.
        qint64 rowsLeft = size - (eol + 1) - kEnd.size();
        qint64 feeds = 0;
        char last = '\n';
        QByteArrayView piece = start.sliced(eol + 1);
        for (;;) {
            const QByteArrayView rows = piece.first(std::min<qint64>(piece.size(), rowsLeft));
            if (!rows.isEmpty()) {
                feeds += std::count(rows.begin(), rows.end(), '\n');
                last = rows.back();
                putPiece(rows);
                rowsLeft -= rows.size();
            }
            if (rowsLeft == 0) {
                // What is left of the piece read is the end marker, or the start of it.
                QByteArray tail = piece.sliced(rows.size()).toByteArray();
                tail.append(readPiece().toByteArray());
                if (tail != kEnd || feeds != h.rows || last != '\n')
                    tablefile_detail::tableDamaged(path,
                                                   QStringLiteral("it holds more than its rows and their end marker"));
                break;
            }
            piece = readPiece();
            if (piece.isEmpty())
                tablefile_detail::tableDamaged(path, QStringLiteral("its end marker is missing"));
        }
        // The added rows gathered a buffer at a time (a write each would cost a call each), into the
        // buffer not being hashed.
        qsizetype used = 0;
        const auto flush = [&] {
            if (used == 0)
                return;
            putPiece(QByteArrayView(buffers[turn].data(), used));
            turn ^= 1;
            used = 0;
        };
        waitHash();
        for (QByteArrayView line : lines) {
            if (used + line.size() + 1 > kPiece)
                flush();
            if (line.size() + 1 > kPiece) {
                put(line);
                put("\n");
                continue;
            }
            std::memcpy(buffers[turn].data() + used, line.data(), static_cast<size_t>(line.size()));
            used += line.size();
            buffers[turn][static_cast<size_t>(used++)] = '\n';
        }
        flush();
        put(kEnd);
        digest = hash.hex();
        beforeCommit();
    });
    return digest;
}

bool fileHolds(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) && file.size() == bytes.size() && file.readAll() == bytes;
}

bool writeFileIfChanged(const QString& path, const QByteArray& bytes)
{
    // Compared with the disk as it is now, never with what was written last: another program may
    // have changed the file since.
    if (fileHolds(path, bytes))
        return false;
    writeFileAtomically(path, bytes);
    return true;
}

std::optional<QString> whyFileCannotBeRead(const QString& path)
{
    if (!QFileInfo(path).isFile())
        return std::nullopt;
    QFile file(path);
    if (file.open(QIODevice::ReadOnly))
        return std::nullopt;
    return file.errorString();
}

void refuseUnreadableFile(const QString& path)
{
    if (const std::optional<QString> why = whyFileCannotBeRead(path))
        throw TableFileError(TableFileError::Kind::Unwritable, path,
                             QStringLiteral("it cannot be read (%1), so it is left as it is").arg(*why));
}

void saveTableFile(const QString& path, const Grid& grid)
{
    refuseUnreadableFile(path);
    tablefile_detail::saveAtomically(path, [&](auto& put) { tablefile_detail::writeTable(grid, put); });
}

void saveTableFile(const QString& path, const Grid& grid, QByteArray& sha256)
{
    refuseUnreadableFile(path);
    // The bytes are hashed beside the write, read back from the file on a thread of its own (a
    // second pass over the grid there would read it beside this one, and a grid lives on one
    // thread: even its reads move the row store's hint of the chunk found last). The hash's last
    // pieces are worked out while the disk syncs the file, and the digest is waited for before the
    // rename, so that one that cannot be worked out leaves the old file.
    SaveFile file(path);
    tablefile_detail::HashWritten hash(file);
    // A long run of rows straight from the grid's memory is written a few megabytes at a time, so
    // that its hash starts as soon as its first bytes are in the file.
    constexpr qsizetype kStep = qsizetype(4) << 20;
    tablefile_detail::writeTable(grid, [&](const char* p, qsizetype n) {
        for (qsizetype at = 0; at < n; at += kStep) {
            const qsizetype step = std::min(kStep, n - at);
            file.write(p + at, step);
            hash.written(step);
        }
    });
    QByteArray digest;
    file.commit([&] { digest = hash.digest(); });
    sha256 = std::move(digest);
}

TableData readTableFile(const QString& path)
{
    return tablefile_detail::readTableFromFile(path, std::numeric_limits<qsizetype>::max(), TableScan::Best);
}

TableData readTableFile(const QString& path, QByteArray& sha256)
{
    PendingDigest digest;
    TableData table = readTableFile(path, digest);
    sha256 = digest.get();
    return table;
}

PendingDigest::PendingDigest(QByteArray hex)
    : m_done(std::move(hex))
{
}

PendingDigest::PendingDigest(std::shared_future<QByteArray> hex, RowBytes block)
    : m_block(std::move(block))
    , m_work(std::make_shared<Work>(std::move(hex)))
{
}

PendingDigest::PendingDigest(std::shared_ptr<Work> work, RowBytes block)
    : m_block(std::move(block))
    , m_work(std::move(work))
{
}

PendingDigest::~PendingDigest() = default;

PendingDigest& PendingDigest::operator=(PendingDigest other)
{
    // This copy's share of the hash goes first: a last one stops the worker before the block goes.
    m_work.reset();
    m_done = std::move(other.m_done);
    m_block = std::move(other.m_block);
    m_work = std::move(other.m_work);
    return *this;
}

const QByteArray& PendingDigest::get()
{
    settle();
    return m_done;
}

void PendingDigest::settle()
{
    if (!pending())
        return;
    m_done = m_work->finish();
    // Nothing reads the block any more: the worker's thread has ended (finish joins it).
    m_block = {};
}

namespace tablefile_detail {

std::shared_ptr<PendingDigest::Work> readRestOfFileHashed(QFile& file, const QString& path, RowBlock& block, qsizetype& have)
{
    HashRead hash;
    hash.read(block.data(), have);
    readRestOfFile(file, path, block, have, ReadHashState::kPiece, hash);
    return hash.finish();
}

void readRestOfFile(QFile& file, const QString& path, RowBlock& block, qsizetype& have)
{
    ReadNotFollowed none;
    readRestOfFile(file, path, block, have, ReadHashState::kPiece, none);
}

} // namespace tablefile_detail

TableData readTableFile(const QString& path, PendingDigest& sha256)
{
    // Read a piece at a time, each piece hashed while the next is read; the reader only reads the
    // block, so the hash goes on beside it. Whatever the reader throws, the worker is stopped before
    // the block goes.
    tablefile_detail::HashRead hash;
    return tablefile_detail::withFileBlock(path, tablefile_detail::ReadHashState::kPiece, [&](RowBlock& block, qsizetype have) {
        std::shared_ptr<PendingDigest::Work> digest = hash.finish();
        TableData table = tablefile_detail::readBlock(block, have, path, TableScan::Best);
        sha256 = PendingDigest(std::move(digest), block.slice(0, have));
        return table;
    }, hash);
}

TableData readTableFile(const QString& path, qsizetype chunkBytes, TableScan scan)
{
    return tablefile_detail::readTableFromFile(path, chunkBytes, scan);
}

std::pair<int, int> readTableFileSize(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw TableFileError(TableFileError::Kind::Unreadable, path, file.errorString());
    const QByteArray first = file.readLine(256);
    const tablefile_detail::TableHeader h = tablefile_detail::parseTableHeader(first, path, file.size());
    return {h.rows, h.cols};
}

std::pair<int, int> tableSizeOf(QByteArrayView bytes, const QString& fileName)
{
    const tablefile_detail::TableHeader h = tablefile_detail::parseTableHeader(bytes, fileName, bytes.size());
    return {h.rows, h.cols};
}

} // namespace bm
