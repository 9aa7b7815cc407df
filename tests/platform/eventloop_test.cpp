/*
 * Checks how nested event processing is counted and how waits come to an end, with short timers on
 * the application object as the awaited events. yieldDepth() is 0 outside a yield and 1 in a
 * handler that a first yield runs. The probe set with setYieldProbe is shared by the different
 * kinds of yield, so the test that sets it also takes it away.
 */
#include "platform/eventloop.h"

#include <QCoreApplication>
#include <QTimer>

#include <gtest/gtest.h>

#include <vector>

namespace bm::eventloop_test {
namespace {

TEST(EventLoop, DoeventsRunsWhatIsPendingOneYieldDeeper)
{
    std::vector<int> depths;
    QTimer::singleShot(0, qApp, [&] { depths.push_back(yieldDepth()); });
    QMetaObject::invokeMethod(
        qApp,
        [&] {
            depths.push_back(yieldDepth());
            doevents(); // a handler that yields again is one level deeper still
        },
        Qt::QueuedConnection);
    EXPECT_EQ(yieldDepth(), 0);
    doevents();
    doevents();
    // A timer started only by the nested doevents would have recorded 2.
    EXPECT_EQ(depths, (std::vector<int>{1, 1})) << "both ran inside the first doevents";
    EXPECT_EQ(yieldDepth(), 0);
}

TEST(EventLoop, TheYieldProbeRunsInsideEveryYieldButNotInsideItself)
{
    std::vector<int> seen;
    setYieldProbe([&] {
        seen.push_back(yieldDepth());
        doevents(); // must not run the probe again
    });
    doevents();
    {
        YieldScope modal;
        EXPECT_EQ(yieldDepth(), 1);
    }
    // The condition holds from the start, yet one yield still takes place and runs the probe.
    doeventsUntil([] { return true; });
    EventWait wait;
    QTimer::singleShot(0, qApp, [&] { wait.finish(); });
    EXPECT_TRUE(wait.wait());
    // The probe refers to the local seen, so it must be gone before the test returns.
    setYieldProbe({});
    doevents();
    EXPECT_EQ(seen, (std::vector<int>{1, 1, 1})) << "doevents, doeventsUntil and EventWait each ran it once";
}

TEST(EventLoop, WaitsEndWhenTheAwaitedEventComes)
{
    bool replied = false;
    QTimer::singleShot(20, qApp, [&] { replied = true; });
    doeventsUntil([&] { return replied; });
    EXPECT_TRUE(replied);

    EventWait wait;
    int depthInside = -1;
    QTimer::singleShot(10, qApp, [&] {
        depthInside = yieldDepth();
        wait.finish();
    });
    EXPECT_TRUE(wait.wait());
    EXPECT_EQ(depthInside, 1);
    EXPECT_TRUE(wait.finished());

    EventWait alreadyDone;
    alreadyDone.finish();
    EXPECT_TRUE(alreadyDone.wait()) << "finished before it waited: returns at once";
}

} // namespace
} // namespace bm::eventloop_test
