#include "web/troubleshootingcopies.h"

#include "core/globals.h"
#include "platform/ownthread.h"
#include "platform/savefile.h"

#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <system_error>
#include <utility>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace bm {

namespace troubleshootingcopies_detail {

// Writes `bytes` over the earlier copy at `path` in place, when that is a private file of this
// user's with no other name: no file is removed or made, which costs a batch of posts, a dozen
// copies an item, more than writing them. The file is cut to its new length only after it was
// written, never to nothing first: a file system that keeps a file cut and written again from
// ending up empty (ext4) would make its close wait for the disk. Answers false when the copy was not
// written whole there (no such copy, anything else in its place, a link, a pipe or a shared file,
// or a failed write): the caller then makes the copy anew.
bool overwriteCopy(const QString& path, const QByteArray& bytes)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return false;
    struct stat st {};
    bool written = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_nlink == 1 && st.st_uid == ::geteuid()
                   && (st.st_mode & (S_IRWXG | S_IRWXO)) == 0;
    for (qsizetype at = 0; written && at < bytes.size();) {
        const ssize_t n = ::pwrite(fd, bytes.constData() + at, static_cast<size_t>(bytes.size() - at), at);
        if (n < 0 && errno == EINTR)
            continue;
        written = n > 0;
        at += std::max<ssize_t>(n, 0);
    }
    if (written && st.st_size > bytes.size())
        written = ::ftruncate(fd, bytes.size()) == 0;
    ::close(fd);
    return written;
}

// The copy made anew in its folder, whatever stood at its name.
void makeCopy(const QString& path, const QByteArray& bytes)
{
    QFile::remove(path);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly))
        return;
    file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    file.write(bytes);
}

} // namespace troubleshootingcopies_detail

namespace tcd = troubleshootingcopies_detail;

struct TroubleshootingCopiesBehind::Writer
{
    std::mutex lock;
    std::condition_variable changed;
    std::deque<std::pair<QString, QByteArray>> waiting;
    bool writing = false;
    bool ending = false;
    // Copies were handed over since the thread was last woken; the main thread's alone.
    bool unwoken = false;
    OwnThread thread;

    // One copy at a time, in the order handed over: two copies of one name end with the later one.
    void run()
    {
        std::unique_lock held(lock);
        for (;;) {
            changed.wait(held, [this] { return ending || !waiting.empty(); });
            if (waiting.empty())
                return;
            const std::pair<QString, QByteArray> copy = std::move(waiting.front());
            waiting.pop_front();
            writing = true;
            held.unlock();
            if (!tcd::overwriteCopy(copy.first, copy.second))
                tcd::makeCopy(copy.first, copy.second);
            held.lock();
            writing = false;
            if (waiting.empty())
                changed.notify_all();
        }
    }

    // Main thread.
    void wake()
    {
        unwoken = false;
        changed.notify_all();
    }

    void waitUntilWritten()
    {
        if (unwoken)
            wake();
        std::unique_lock held(lock);
        changed.wait(held, [this] { return waiting.empty() && !writing; });
    }
};

namespace {

// The outermost scope's writer; touched by the main thread only.
TroubleshootingCopiesBehind::Writer* active = nullptr;

// Copies waiting unwritten with no request going out: a run of copies that makes no request (a page
// and its parts dumped) bounds the memory they hold.
constexpr size_t kCopiesBeforeWake = 32;

} // namespace

TroubleshootingCopiesBehind::TroubleshootingCopiesBehind()
{
    if (active)
        return;
    makePrivateFolder(g().apppath + QStringLiteral("/Troubleshooting"));
    auto writer = std::make_unique<Writer>();
    try {
        writer->thread = OwnThread([w = writer.get()] { w->run(); });
    } catch (const std::system_error&) {
        return;   // no thread: each copy is written where it is made, as outside a scope
    }
    m_writer = std::move(writer);
    active = m_writer.get();
}

TroubleshootingCopiesBehind::~TroubleshootingCopiesBehind()
{
    if (!m_writer)
        return;
    active = nullptr;
    {
        const std::lock_guard held(m_writer->lock);
        m_writer->ending = true;
    }
    m_writer->changed.notify_all();
    m_writer->thread.waitUntilEnded();   // the copies still waiting are written first
}

bool TroubleshootingCopiesBehind::writeBehind(const QString& path, const QByteArray& bytes)
{
    if (!active)
        return false;
    size_t waiting = 0;
    {
        const std::lock_guard held(active->lock);
        active->waiting.emplace_back(path, bytes);
        waiting = active->waiting.size();
    }
    active->unwoken = true;
    if (waiting >= kCopiesBeforeWake)
        active->wake();
    return true;
}

void TroubleshootingCopiesBehind::startWriting()
{
    if (active && active->unwoken)
        active->wake();
}

void TroubleshootingCopiesBehind::waitForCopies()
{
    if (active)
        active->waitUntilWritten();
}

void writeTroubleshootingCopy(const QString& path, const QByteArray& bytes)
{
    if (tcd::overwriteCopy(path, bytes))
        return;
    makePrivateFolder(QFileInfo(path).absolutePath());
    tcd::makeCopy(path, bytes);
}

} // namespace bm
