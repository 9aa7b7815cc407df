#include "platform/ownthread.h"

#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <optional>
#include <vector>

namespace bm::ownthread_test {
namespace {

// A thread of the program's own counts from its start until it is joined, however that comes: a
// join (a second wait does nothing), a thread moved onto it, its end; what is moved away is counted
// once, where it went. A fork checks this count, so a thread it misses, or one counted after it
// ended, would let a fork through with a thread alive, or stop every fork.
TEST(OwnThread, CountsFromItsStartUntilItIsJoinedWhereverItWasMoved)
{
    const int before = ownThreadsAlive();
    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();
    std::atomic<int> ended{0};
    const auto work = [&] {
        released.wait();
        ++ended;
    };
    std::optional<OwnThread> first(std::in_place, work);
    OwnThread second(work);
    EXPECT_EQ(ownThreadsAlive(), before + 2);
    OwnThread moved(std::move(*first));
    first.reset();
    EXPECT_EQ(ownThreadsAlive(), before + 2) << "the moved-from one's end joins nothing";
    release.set_value();
    second = std::move(moved);
    EXPECT_GE(ended.load(), 1);
    EXPECT_EQ(ownThreadsAlive(), before + 1) << "the one moved onto was joined first";
    second.waitUntilEnded();
    second.waitUntilEnded();
    EXPECT_EQ(ended.load(), 2);
    EXPECT_EQ(ownThreadsAlive(), before);
    EXPECT_FALSE(OwnThread().started());
}

// Threads nobody waits for (a kept file's blocks freed) run their work beside the caller and are
// joined once waited for, however many there were, their work done by then.
TEST(OwnThread, UnwaitedThreadsHaveEndedWithTheirWorkDoneOnceWaitedFor)
{
    waitForUnwaitedThreads();
    const int before = ownThreadsAlive();
    std::atomic<int> done{0};
    for (int i = 0; i < 20; ++i)
        runUnwaited([&done] { ++done; });
    EXPECT_GE(ownThreadsAlive(), before + 1) << "the last one at least is not joined yet";
    waitForUnwaitedThreads();
    EXPECT_EQ(done.load(), 20);
    EXPECT_EQ(ownThreadsAlive(), before);
    waitForUnwaitedThreads();
    EXPECT_EQ(ownThreadsAlive(), before);
}

} // namespace
} // namespace bm::ownthread_test
