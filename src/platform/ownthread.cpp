/*
 * Runs work on counted threads and keeps a list, guarded by a mutex, of those nobody waits for.
 * runUnwaited() adds to the list and joins the entries whose flag says their work is over;
 * waitForUnwaitedThreads() takes the whole list and joins it.
 */
#include "platform/ownthread.h"

#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <memory>
#include <mutex>
#include <system_error>
#include <utility>
#include <vector>

namespace bm {

namespace {

// Raised before a thread starts and lowered after its join, so it may run ahead of the real number
// but not behind it.
std::atomic<int> g_alive{0};

// The threads runUnwaited started and nobody joined yet, each with the flag its work sets last.
struct Unwaited {
    struct Entry {
        OwnThread thread;
        std::shared_ptr<std::atomic<bool>> ended;
    };
    std::mutex mutex;
    std::vector<Entry> entries;
};

// Never destroyed: a thread still freeing at the program's end is not waited for then.
Unwaited& unwaited()
{
    static Unwaited* all = new Unwaited;
    return *all;
}

} // namespace

OwnThread::OwnThread(std::function<void()> work)
{
    g_alive.fetch_add(1);
    try {
        m_thread = std::thread(std::move(work));
    } catch (...) {
        g_alive.fetch_sub(1);
        throw;
    }
}

OwnThread& OwnThread::operator=(OwnThread&& other) noexcept
{
    // Assigning to a std::thread that is still joinable would end the program.
    waitUntilEnded();
    m_thread = std::move(other.m_thread);
    return *this;
}

OwnThread::~OwnThread()
{
    waitUntilEnded();
}

void OwnThread::waitUntilEnded()
{
    if (!m_thread.joinable())
        return;
    m_thread.join();
    g_alive.fetch_sub(1);
}

int ownThreadsAlive()
{
    return g_alive.load();
}

void runUnwaited(std::function<void()> work)
{
    auto ended = std::make_shared<std::atomic<bool>>(false);
    OwnThread thread;
    try {
        thread = OwnThread([work, ended] {
            work();
            ended->store(true);
        });
    } catch (const std::system_error&) {
        // The lambda took a copy of `work`, so the original can still be run here.
        work();
        return;
    }
    Unwaited& all = unwaited();
    // Declared outside the locked block, so its threads are joined after the mutex is released.
    std::vector<Unwaited::Entry> done;
    {
        std::lock_guard lock(all.mutex);
        // Those whose work has ended are joined here (outside the lock): each only finishes ending.
        for (auto it = all.entries.begin(); it != all.entries.end();) {
            if (it->ended->load()) {
                done.push_back(std::move(*it));
                it = all.entries.erase(it);
            } else {
                ++it;
            }
        }
        all.entries.push_back({std::move(thread), std::move(ended)});
    }
}

void waitForUnwaitedThreads()
{
    Unwaited& all = unwaited();
    std::vector<Unwaited::Entry> entries;
    {
        std::lock_guard lock(all.mutex);
        // Joining happens without the lock, so runUnwaited() is not held up; what it adds after
        // the swap is left for a later call.
        entries.swap(all.entries);
    }
    for (Unwaited::Entry& entry : entries)
        entry.thread.waitUntilEnded();
}

void workBehindCaller()
{
#if defined(__linux__)
    const id_t self = static_cast<id_t>(::gettid());
    // -1 is also a valid niceness, so only errno tells a failure.
    errno = 0;
    const int nice = ::getpriority(PRIO_PROCESS, self);
    if (errno == 0)
        ::setpriority(PRIO_PROCESS, self, std::min(nice + kHashThreadNiceSteps, 19));
#endif
}

} // namespace bm
