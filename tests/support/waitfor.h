#pragma once

#include <QCoreApplication>
#include <QElapsedTimer>

#include <algorithm>
#include <functional>

namespace bm::test {

// How long a condition a test waits for may keep it waiting before the test calls it never coming:
// a bound for a hang, not a measure. A step that takes moments alone takes many times that on a
// loaded machine (a parallel ctest beside builds, the sanitizers), so no wait gives up sooner.
inline constexpr int kWaitHangMs = 120 * 1000;

// Lets events run until the condition holds; answers whether it held. `ms` says how long the step
// takes at most on a quiet machine; the wait gives up only after kWaitHangMs when that is longer.
// Asked every few milliseconds: QTest::qWaitFor hands the event loop its whole remaining time, and
// a browser page that keeps posting events then holds it there until the time is up.
inline bool waitFor(const std::function<bool()>& condition, int ms)
{
    const qint64 bound = std::max(ms, kWaitHangMs);
    QElapsedTimer timer;
    timer.start();
    while (!condition()) {
        if (timer.elapsed() > bound)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    return true;
}

} // namespace bm::test
