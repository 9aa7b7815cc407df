#include "platform/writtendigests.h"

#include "platform/ownthread.h"
#include "platform/sha256.h"
#include "platform/tablefileerror.h"

#include <QFile>

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <exception>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <system_error>

namespace bm {

namespace writtendigests_detail {

// What is read and hashed at a time: the thread looks for a stop between two steps, so whoever
// takes its files over waits at most for one (about 0.1 ms of hashing).
constexpr qsizetype kStep = qsizetype(128) << 10;

[[noreturn]] void unreadable(const QString& path, const QString& why)
{
    throw TableFileError(TableFileError::Kind::Unwritable, path, QStringLiteral("it cannot be read back (%1)").arg(why));
}

// The digest (hex) of the file as it lies, read a step at a time; none when `stop` is set between
// two steps. Throws TableFileError(Unwritable) naming the file.
std::optional<QByteArray> hashFile(const QString& path, const std::atomic<bool>* stop)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        unreadable(path, QString::fromLocal8Bit(std::strerror(errno)));
    struct Closing {
        int fd;
        ~Closing() { ::close(fd); }
    } closing{fd};
    // On the stack and left as it is: a fresh buffer on the heap costs a fault a page.
    char buffer[kStep];
    Sha256 hash;
    for (;;) {
        if (stop && stop->load(std::memory_order_relaxed))
            return std::nullopt;
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            unreadable(path, QString::fromLocal8Bit(std::strerror(errno)));
        if (n == 0)
            return hash.hex();
        hash.add(QByteArrayView(buffer, n));
    }
}

} // namespace writtendigests_detail

namespace wdd = writtendigests_detail;

struct WrittenFileDigests::State {
    struct File {
        QString path;
        bool taken = false;  // by the thread, which may still be hashing it
        bool hashed = false; // `hex` or `failure` is its outcome
        QByteArray hex;
        std::exception_ptr failure;
    };

    std::mutex mutex;
    std::condition_variable more;
    std::deque<File> files; // a file's place stays while others are added
    std::size_t next = 0;   // the first file the thread has not taken
    std::atomic<bool> stop = false;
    bool settled = false;   // the caller's own: every file hashed, the thread ended
    bool noThread = false;  // the caller's own: none could be started
    OwnThread worker;       // last: it uses the rest

    // The thread: each file in turn, until it is stopped.
    void follow()
    {
        workBehindCaller();
        for (;;) {
            std::size_t index = 0;
            QString path;
            {
                std::unique_lock lock(mutex);
                more.wait(lock, [this] { return stop.load() || next < files.size(); });
                if (stop.load())
                    return;
                index = next++;
                files[index].taken = true;
                path = files[index].path;
            }
            std::optional<QByteArray> hex;
            std::exception_ptr failure;
            try {
                hex = wdd::hashFile(path, &stop);
            } catch (...) {
                failure = std::current_exception();
            }
            std::lock_guard lock(mutex);
            // Stopped meanwhile: the file is the caller's now, hashed there again.
            if (stop.load())
                return;
            files[index].hex = hex.value_or(QByteArray());
            files[index].failure = failure;
            files[index].hashed = true;
        }
    }
};

WrittenFileDigests::WrittenFileDigests()
    : m_state(std::make_unique<State>())
{
}

WrittenFileDigests::~WrittenFileDigests()
{
    {
        std::lock_guard lock(m_state->mutex);
        m_state->stop = true;
    }
    m_state->more.notify_all();
    m_state->worker.waitUntilEnded();
}

std::size_t WrittenFileDigests::add(const QString& path)
{
    State& s = *m_state;
    if (s.settled)
        throw std::logic_error("a digest of the written files was already asked for");
    std::size_t index = 0;
    {
        std::lock_guard lock(s.mutex);
        index = s.files.size();
        s.files.push_back({path});
    }
    if (!s.worker.started() && !s.noThread) {
        try {
            s.worker = OwnThread([&s] { s.follow(); });
        } catch (const std::system_error&) {
            s.noThread = true; // tried once: the first digest asked for hashes them all
        }
    }
    s.more.notify_one();
    return index;
}

void WrittenFileDigests::settle()
{
    State& s = *m_state;
    if (s.settled)
        return;
    std::vector<std::size_t> left;
    {
        std::lock_guard lock(s.mutex);
        s.stop = true;
        for (std::size_t i = 0; i < s.files.size(); ++i) {
            if (!s.files[i].hashed)
                left.push_back(i);
        }
    }
    s.more.notify_all();
    // The thread writes no outcome once stopped: these are the caller's alone.
    for (const std::size_t i : left) {
        State::File& file = s.files[i];
        try {
            file.hex = *wdd::hashFile(file.path, nullptr);
        } catch (...) {
            file.failure = std::current_exception();
        }
        file.hashed = true;
    }
    // By now a thread that was off its processor has long seen the stop.
    s.worker.waitUntilEnded();
    s.settled = true;
}

QByteArray WrittenFileDigests::digest(std::size_t file)
{
    settle();
    const State::File& f = m_state->files.at(file);
    if (f.failure)
        std::rethrow_exception(f.failure);
    return f.hex;
}

} // namespace bm
