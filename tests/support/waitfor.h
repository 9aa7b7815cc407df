#pragma once

#include <QCoreApplication>
#include <QElapsedTimer>

#include <functional>

namespace bm::test {

// Lets events run until the condition holds, at most `ms` milliseconds; answers whether it held.
// Asked every few milliseconds: QTest::qWaitFor hands the event loop its whole remaining time, and
// a browser page that keeps posting events then holds it there until the time is up.
inline bool waitFor(const std::function<bool()>& condition, int ms)
{
    QElapsedTimer timer;
    timer.start();
    while (!condition()) {
        if (timer.elapsed() > ms)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    return true;
}

} // namespace bm::test
