#pragma once

#include <functional>
#include <thread>

namespace bm {

// A thread of the program's own that may outlive the call that starts it (a load's hash, the rows a
// load counts ahead, a kept file's blocks freed), joined when waited for or when it goes. From just
// before it starts until it is joined it counts in ownThreadsAlive(). A fork copies the forking
// thread alone: a thread still running at the fork, or still ending (it gives its memory back under
// the allocator's locks), may leave the child waiting for ever on a lock it held. Whoever forks (the
// kill tests) ends these first and checks that none is left.
class OwnThread
{
public:
    OwnThread() = default;
    // Starts `work`, which must not throw (as for std::thread, what it throws ends the program);
    // throws std::system_error when no thread can be started.
    explicit OwnThread(std::function<void()> work);
    OwnThread(OwnThread&& other) noexcept = default;
    // Joins this one's thread first.
    OwnThread& operator=(OwnThread&& other) noexcept;
    ~OwnThread();
    OwnThread(const OwnThread&) = delete;
    OwnThread& operator=(const OwnThread&) = delete;

    bool started() const { return m_thread.joinable(); }
    // Waits until the thread has ended whole; nothing when none was started or it was joined.
    void waitUntilEnded();

private:
    std::thread m_thread;
};

// How many OwnThreads were started and not yet joined, unwaited ones among them.
int ownThreadsAlive();

// Runs `work` (which must not throw) on a thread nobody waits for, the caller going on at once; on
// the caller's thread when none can be started. Each is joined by a later call once it has ended, or
// by waitForUnwaitedThreads().
void runUnwaited(std::function<void()> work);
// Waits until every thread runUnwaited started has ended whole.
void waitForUnwaitedThreads();

} // namespace bm
