#include "platform/eventloop.h"

#include <QCoreApplication>

#include <utility>

namespace bm {

namespace eventloop_detail {

int& depth()
{
    static int value = 0;
    return value;
}

std::function<void()>& probe()
{
    static std::function<void()> fn;
    return fn;
}

// The probe may itself yield; it does not run again inside its own yield.
void runProbe()
{
    static bool running = false;
    if (running || !probe())
        return;
    struct Running {
        Running() { running = true; }
        ~Running() { running = false; }
    } guard;
    probe()();
}

} // namespace eventloop_detail

namespace eld = eventloop_detail;

YieldScope::YieldScope()
{
    ++eld::depth();
}

YieldScope::~YieldScope()
{
    --eld::depth();
}

int yieldDepth()
{
    return eld::depth();
}

void doevents()
{
    YieldScope scope;
    eld::runProbe();
    QCoreApplication::processEvents(QEventLoop::AllEvents);
}

void doeventsUntil(const std::function<bool()>& done)
{
    YieldScope scope;
    eld::runProbe();
    // Sleeps until the next event instead of polling, so a long wait keeps no processor busy.
    while (!done())
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
}

EventWait::EventWait(Input input)
    : m_flags(input == Input::Excluded ? QEventLoop::ExcludeUserInputEvents : QEventLoop::AllEvents)
{
}

bool EventWait::wait()
{
    if (m_finished)
        return true;
    YieldScope scope;
    eld::runProbe();
    if (!m_finished)
        m_loop.exec(m_flags);
    return m_finished;
}

void EventWait::finish()
{
    m_finished = true;
    m_loop.quit();
}

void setYieldProbe(std::function<void()> probe)
{
    eld::probe() = std::move(probe);
}

} // namespace bm
