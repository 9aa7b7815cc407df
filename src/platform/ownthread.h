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

// How many steps of niceness below the thread that reads a file the thread hashing it beside the
// read works (a save's hash is not: the save waits for it). A busy machine shares its processors out
// by group (a session, a desktop's scope for each program), and the threads of a group split the
// group's share among them: at the reader's own priority, the hash took half of what the reader,
// whom the seller waits for, would have had. Five steps below, it weighs about a third of the reader
// (a quarter of what the two get) while both run, and more once the reader waits or is done; a free
// processor runs it at full speed whatever its priority. Not lower: where a machine shares its
// processors by thread alone, the hash must still end while other programs run; and whoever wants
// the digest takes the hash over at its own priority anyway.
inline constexpr int kHashThreadNiceSteps = 5;
// Lowers the calling thread's priority by kHashThreadNiceSteps. Only on a thread made for a hash
// (a load's, the hash behind an archiving's months): a thread cannot take back a priority it gave
// up, so never on the one that asked for the hash.
void workBehindCaller();

} // namespace bm
